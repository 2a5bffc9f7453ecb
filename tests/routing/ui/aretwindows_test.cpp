// The ARET windows: the firmware format question, the Download ARET
// window's run with its buttons, Save and the complete ARET listing,
// against the station simulator over UDP.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "routing/aretfile.h"
#include "routing/ui/tfdretab.h"
#include "routing/ui/tffwaret.h"
#include "routing/ui/tfkompletaret.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::S;

// The memo is found by object name, and the name must exist, as the result is used unchecked. An
// empty memo gives a list of one empty string, not an empty list.
QStringList MemoLines(QWidget *w, const char *name) {
  return w->findChild<QPlainTextEdit *>(S(name))->toPlainText().split(u'\n');
}

// Station 1 gets the firmware for which the question is asked, with no link behind it. The station
// state and OldAretFormat are global, so both are reset before and after each test.
struct FirmwareCheck : ::testing::Test {
  void SetUp() override {
    qlink::ResetState();
    OldAretFormat = false;
    auto &st = qlink::State().ConnectedStations[1];
    st.Valid = true;
    st.FwVersion = 0x2006;
    st.FwBuild = 0x05;
    st.FwFlags = 0x15;
  }
  void TearDown() override {
    qlink::ResetState();
    OldAretFormat = false;
  }
};

TEST_F(FirmwareCheck, OldFirmwareAsksForTheFormat) {
  const std::pair<const char *, bool> answers[] = {{"Button1", true}, {"Button2", false}};
  for (const auto &[button, old] : answers) {
    // Starting from the opposite value proves that the button set the format; an untouched flag
    // would fail the check below.
    OldAretFormat = !old;
    // The answer has to be prepared before CheckAretFirmware, which does not return until the
    // question is closed.
    testsupport::AnswerModal<TfFW_ARET>([button = button](TfFW_ARET *d) {
      EXPECT_EQ(d->windowTitle(), S("Incompatible firmware in station"));
      QTest::mouseClick(d->findChild<QPushButton *>(S(button)), Qt::LeftButton);
    });
    EXPECT_TRUE(CheckAretFirmware()) << button;
    EXPECT_EQ(OldAretFormat, old) << button;
  }
}

TEST_F(FirmwareCheck, CancelAndEscapeRefuseTheFunction) {
  // Set to true so that the last check can tell a flag left alone from one cleared by either
  // refusal.
  OldAretFormat = true;
  testsupport::AnswerModal<TfFW_ARET>(
      [](TfFW_ARET *d) { QTest::mouseClick(d->findChild<QPushButton *>(S("Button3")), Qt::LeftButton); });
  EXPECT_FALSE(CheckAretFirmware());
  testsupport::AnswerModal<TfFW_ARET>([](TfFW_ARET *d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_FALSE(CheckAretFirmware());
  EXPECT_TRUE(OldAretFormat);
}

TEST_F(FirmwareCheck, NewerFirmwareIsNotAsked) {
  // One above the 0x15 from SetUp, with version and build unchanged, is enough to skip the
  // question.
  qlink::State().ConnectedStations[1].FwFlags = 0x16;
  EXPECT_TRUE(CheckAretFirmware());  // a question would fail: nobody answers it
}

// Fixture with a live UDP link to the simulator, while the station list and the file dialogs are
// scripted. The simulator's IA 5 and NA 1 match the first row and the active network, so choosing
// station 1 reaches it.
class AretWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_unique<testsupport::LiveLink>();
    link->sim.config.IA = 5;
    link->sim.config.NA = 0x0001;
    ASSERT_TRUE(link->startUdp());
    // Long enough that a run ending early with a single request was given up by the user, not by a
    // time-out.
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    core::Settings.ParObec.ProdlevaZprav = S("10");
    core::Settings.Adresare.ARET = link->dir.path() + S("/ARET/");
    QDir().mkpath(link->dir.filePath(S("ARET")));
    // The name proposed by Save comes from this one: North.DBR leads to North.A01.
    core::Settings.AktuDbf = link->dir.filePath(S("North.DBR"));
    core::ProgramDir = QDir::currentPath() + u'/';
    // The third tab-separated field of a row is the station's IA.
    net.setRows({S("A\tFive\t5"), S("B\tSix\t6")}, {1, 2});
    net.activeNa = 0x0001;
  }
  void TearDown() override {
    link.reset();
    // These flags are global and Cancel leaves StopRequest set, which would carry over into the
    // next test.
    core::SkipStation = false;
    core::StopRequest = false;
  }
  testsupport::ViewsRemovedAtEnd views;
  std::unique_ptr<testsupport::LiveLink> link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(AretWindow, NeighboursRunListsTheTableAndSavesACopy) {
  // The last three groups are read by column. Column 6 holds 06, 01 and 46 hex, listed as
  // 6:6:1:70; columns 1 to 4, with ff in the middle group, do not appear in the listing.
  link->sim.setAnswer(1, 7, QByteArray::fromHex("01070000 06 43 000000000006 ffffffff0001 000000000046"));
  ASSERT_TRUE(testsupport::ChooseStation(net, 1));
  TfDRetab window;
  // Returns only when the run is over, so the memos can be compared at once.
  window.ZjistiARetSousedy(5);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(MemoLines(&window, "Memo1"), (QStringList{S("LOG=5..OK"), S("Done")}));
  EXPECT_EQ(MemoLines(&window, "Memo2"),
            (QStringList{S("LOG 5,Unknown=0,Changes=1,Age=3"), S("        5:0:0:0,       6:6:1:70")}));
  EXPECT_EQ(window.findChild<QPushButton *>(S("Button4"))->text(), S("&Quit"));
  ASSERT_EQ(link->requestsOf(7).size(), 1);
  EXPECT_EQ(link->requestsOf(7)[0].frame.data, QByteArray::fromHex("01070001"));

  const QString copy = link->dir.filePath(S("ARET/North.A01"));
  // Queued before the click, because Save asks for the file name while the click is being handled.
  dialogs.answerFile(copy);
  QTest::mouseClick(window.findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  ASSERT_EQ(dialogs.fileRequests.size(), 1);
  EXPECT_EQ(dialogs.fileRequests[0].fileName, S("North.A01"));
  QFile f(copy);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file opens with a TRACE line that the memo does not show, and its lines end in CR LF.
  EXPECT_TRUE(f.readAll().startsWith("TRACE AR=5\r\nLOG 5,"));

  // Cancel closes the window and stops whatever runs.
  QTest::mouseClick(window.findChild<QPushButton *>(S("Button4")), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(core::StopRequest);
}

// Next clicked once the run has ended, while the window stays to be read,
// gives up nothing: the next function's request waits for its answer.
TEST_F(AretWindow, NextAfterTheRunLeavesTheNextRequestAlone) {
  link->sim.setAnswer(1, 7, QByteArray::fromHex("01070000 06 43 000000000006 ffffffff0001 000000000046"));
  link->sim.setAnswer(1, 0x36, QByteArray::fromHex("0136000000 05 01 0341 01 0703010402"));
  ASSERT_TRUE(testsupport::ChooseStation(net, 1));
  TfDRetab window;
  window.ZjistiARetSousedy(5);
  // A skip request left behind by this click would make the complete listing below give up its own
  // request.
  QTest::mouseClick(window.findChild<QPushButton *>(S("Button3")), Qt::LeftButton);
  QStringList memo;
  testsupport::AnswerModal<TfKompletARET>([this, &memo](TfKompletARET *w) {
    auto *m = w->findChild<QPlainTextEdit *>(S("Memo1"));
    // A message also ends the wait, so a failed request shows up below with its text instead of as
    // a time-out here.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m->blockCount() >= 3 || !dialogs.messages.isEmpty(); }));
    // Copied now, since the checks run after the window has closed.
    memo = m->toPlainText().split(u'\n');
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button4")), Qt::LeftButton);
  });
  ShowCompleteAret();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages[0].text.toStdString();
  EXPECT_EQ(memo.size(), 3);
}

// Next while the station's request waits gives the station up: no further
// attempt, though the reply time-out is far from over.
TEST_F(AretWindow, NextDuringTheRunGivesUpTheStation) {
  ASSERT_TRUE(testsupport::ChooseStation(net, 1));
  TfDRetab window;
  QPointer<QPushButton> next = window.findChild<QPushButton *>(S("Button3"));
  link->sim.setHandler(1, 7, [next](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    // The click is posted to the event loop, so it arrives after the handler has returned without
    // an answer and the request is still waiting.
    QTimer::singleShot(0, next, [next] { QTest::mouseClick(next, Qt::LeftButton); });
    return std::nullopt;
  });
  window.ZjistiARetSousedy(5);
  EXPECT_EQ(link->requestsOf(7).size(), 1);
  EXPECT_EQ(MemoLines(&window, "Memo1"), (QStringList{S("LOG=5..error"), S("Done")}));
  // The skip applies to one station and must be cleared by the end of the run.
  EXPECT_FALSE(core::SkipStation);
}

TEST_F(AretWindow, NeighboursRefuseAnAddressAbove254) {
  net.setRows({S("A\tFive\t5"), S("B\tSix\t6"), S("C\tBig\t255")}, {1, 2, 3});
  ASSERT_TRUE(testsupport::ChooseStation(net, 3));
  // Makes sure the refusal below concerns the chosen station's own address.
  ASSERT_EQ(qlink::State().TargetIa, 255);
  TfDRetab window;
  window.ZjistiARetSousedy(255);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Interface address out of range"));
  // The address is refused before anything is sent.
  EXPECT_TRUE(link->requestsOf(7).isEmpty());
}

TEST_F(AretWindow, CompleteAretIsReadOnceAfterOpening) {
  // The 05 after the zeros appears as Age=5, and 41 hex as the 65 in the entry for 7.
  link->sim.setAnswer(1, 0x36, QByteArray::fromHex("0136000000 05 01 0341 01 0703010402"));
  ASSERT_TRUE(testsupport::ChooseStation(net, 1));
  QStringList memo;
  testsupport::AnswerModal<TfKompletARET>([&memo](TfKompletARET *w) {
    auto *m = w->findChild<QPlainTextEdit *>(S("Memo1"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m->blockCount() >= 3; }));
    memo = m->toPlainText().split(u'\n');
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button4")), Qt::LeftButton);
  });
  ShowCompleteAret();
  ASSERT_EQ(memo.size(), 3);
  EXPECT_EQ(memo[0], S("A (IA=5)"));
  EXPECT_EQ(memo[1], S("Unknown=0,Changes=0,Age=5"));
  EXPECT_TRUE(memo[2].startsWith(S("  7 - 3:1:65")));
  // A second request would mean that opening the window started the reading twice.
  EXPECT_EQ(link->requestsOf(0x36).size(), 1);
}

}  // namespace
