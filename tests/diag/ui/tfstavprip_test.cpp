/*
 * Tests the window that polls a station for its GPRS state, shows it as flags, lists changes as
 * events and logs them to NONAME.STA. Each test installs a handler for request 0x81/0x04 on the
 * simulated station before it opens the window. That handler decides the replies and also closes
 * the window after a set number of requests, which ends the polling. The checks then read the
 * closed window and the log, which must stay empty when no usable state word arrived.
 */
#include "diag/ui/tfstavprip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "link/livelink.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"

namespace {

using testsupport::S;

// Builds a 162-byte reply, zero but for its header and the state word, stored high byte first at
// offsets 67 to 70. For example, 1u << 19 | 1u << 17 is 0x000A0000, so only a[68] becomes
// non-zero, 0x0A.
QByteArray StatAnswer(quint32 word) {
  QByteArray a = QByteArray::fromHex("810400");
  a.resize(37 + 125, '\0');
  for (int i = 0; i < 4; ++i) a[67 + i] = char(word >> (24 - 8 * i));
  return a;
}

class GprsStateWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.ProdlevaZprav = QStringLiteral("100");
    core::Settings.Adresare.STA = link.dir.path();
    net.setRows({S("A1\tAlpha\t1")}, {0x400101});
    net.naIa = {1};
    net.itemIndex = 0;
  }
  // Runs before the fixture's members are destroyed, so the window goes while link and net still
  // exist.
  void TearDown() override { delete diag::StavPripWindow(); }
  // A file that cannot be opened also gives an empty array, so isEmpty() holds when no log was
  // created.
  QByteArray sta() const {
    QFile f(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(GprsStateWindow, PollsListsChangesAndLogsThem) {
  // Initial: GAT and DNS; then Dupl appears with "Dialing"; then Dupl clears
  // and roaming turns on (no events); the fourth request closes the window
  // and is answered with the last state, so that its wait ends at once.
  const QList<quint32> words = {1u << 19 | 1u << 17, 1u << 19 | 1u << 17 | 1u << 18 | 4,
                                1u << 19 | 1u << 17 | 1u << 20 | 4};
  int asked = 0;
  diag::TfStavPrip *w = diag::StavPripWindow();
  link.sim.setHandler(0x81, 0x04, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    if (asked >= words.size()) {
      w->close();
      return StatAnswer(words.last());
    }
    return StatAnswer(words[asked++]);
  });
  w->OknoStavPripojeniGPRS();
  // The closing request does not raise the count, so 3 means each word was served once.
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(w->isVisible());
  // The low value 4 is in both the second and third words, yet dialing is listed once: an
  // unchanged state adds no event.
  EXPECT_EQ(w->Events(),
            (QStringList{S("Invalid connection - duplicate address"), S("Dialing phone number")}));
  EXPECT_EQ(w->FlagText(S("Roaming")), S("X"));
  EXPECT_EQ(w->FlagText(S("Dupl")), S(" "));
  EXPECT_EQ(w->FlagText(S("Gat")), S("X"));
  EXPECT_EQ(w->findChild<QLineEdit *>(S("SyncTout"))->text(), QString::number(words[2]));

  const QList<QByteArray> lines = sta().split('\n');
  // Guards the indexing below, which goes up to lines[16].
  ASSERT_GE(lines.size(), 17);
  EXPECT_EQ(lines[1], QByteArray(54, '-') + '\r');
  EXPECT_TRUE(lines[2].startsWith("GPRS state:  "));
  EXPECT_TRUE(lines[3].startsWith("SN="));
  EXPECT_EQ(lines[4], "Initial state\r");
  EXPECT_EQ(lines[5], "GSMAT protocol active\r");
  EXPECT_EQ(lines[6], "DNS connection is not established\r");
  EXPECT_EQ(lines[10], "Roaming disabled\r");
  EXPECT_EQ(lines[11], "PPP connection established\r");
  EXPECT_EQ(lines[12], "Serial connection established\r");
  EXPECT_EQ(lines[13], "\r");
  EXPECT_TRUE(lines[14].startsWith("Invalid connection - duplicate address  "));
  EXPECT_TRUE(lines[15].startsWith("Dialing phone number" + QByteArray(20, ' ')));
  EXPECT_EQ(lines[16], QByteArray(77, '-') + '\r');
}

TEST_F(GprsStateWindow, AShortReplyShowsNoStateOfAnOlderOne) {
  // An older reply left a state word with "Dupl" in the buffer.
  auto &rb = qlink::State().ReplyBuffer;
  const quint32 stale = 1u << 19 | 1u << 17 | 1u << 18;
  // The word lies one byte further on than in StatAnswer: 0x000E0000 puts 0x0E in rb[69].
  for (int i = 0; i < 4; ++i) rb[size_t(1 + 67 + i)] = quint8(stale >> (24 - 8 * i));
  int asked = 0;
  diag::TfStavPrip *w = diag::StavPripWindow();
  link.sim.setHandler(0x81, 0x04, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    if (++asked >= 3) w->close();
    return StatAnswer(0).left(40);  // too short to hold the state word
  });
  w->OknoStavPripojeniGPRS();
  EXPECT_GE(asked, 3);
  EXPECT_TRUE(sta().isEmpty());
  // Rules out only the set mark, so a flag that was never filled in passes too.
  EXPECT_NE(w->FlagText(S("Dupl")), S("X"));
  EXPECT_TRUE(w->Events().isEmpty());
}

TEST_F(GprsStateWindow, ASilentStationWritesNoLog) {
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");  // the time-out is the event now
  core::Settings.ParObec.TimeOutInst = QStringLiteral("400");
  int asked = 0;
  diag::TfStavPrip *w = diag::StavPripWindow();
  link.sim.setHandler(0x81, 0x04, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    if (++asked >= 2) w->close();
    // No reply is sent, so each wait has to run into the time-out.
    return std::nullopt;
  });
  w->OknoStavPripojeniGPRS();
  EXPECT_GE(asked, 2);
  EXPECT_TRUE(sta().isEmpty());
  EXPECT_TRUE(w->Events().isEmpty());
}

}  // namespace
