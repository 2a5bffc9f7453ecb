/*
 * Tests sending a scrambled eight-byte password to a station, first as exact frame bytes, then
 * through a live link to the simulated station. The simulator's PasswordStatus picks the station's
 * answer, and the tests compare the returned outcome with the dialogs, the log and the requests
 * the simulator recorded. The serial path uses request 16; the network path uses request 45, whose
 * data is eight bytes longer.
 */
#include "link/stationpassword.h"

#include <gtest/gtest.h>

#include "core/dialoghost.h"
#include "link/accesscode.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "link/requestengine.h"
#include "support/chosenstation.h"
#include "support/scripteddialogs.h"

using namespace qlink;

namespace {

const QByteArray kPassword = QByteArray::fromHex("AC9099467C4CE7B6");  // "abc" scrambled

TEST(StationPasswordFrame, SerialFrameIsByteExact) {
  // The message number sits in the top three bits of the fourth byte: 1 gives 20 and 3 gives 60.
  // The 0A after it is the data length, 01 10 plus eight password bytes.
  EXPECT_EQ(StationPasswordFrame(1, kPassword).toHex().toUpper(),
            QByteArray("6DAB19200A00000110AC9099467C4CE7B6B172"));
  EXPECT_EQ(StationPasswordFrame(3, kPassword).toHex().toUpper(),
            QByteArray("6DAB19600A00000110AC9099467C4CE7B69ACD"));
  EXPECT_EQ(StationPasswordFrame(3, kPassword + "extra").size(), 19);  // only 8 bytes go
}

class StationPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_unique<testsupport::LiveLink>();
    // Only status 0 passes as ok. The lambda holds this, so TearDown must take the checker out
    // before the fixture goes.
    SetWriteReplyChecker([this](quint8 status, bool &ok, bool, quint16 &, bool) {
      checked << status;
      ok = status == 0;
    });
  }
  void TearDown() override {
    SetWriteReplyChecker(nullptr);
    link.reset();
  }
  std::unique_ptr<testsupport::LiveLink> link;
  testsupport::ScriptedDialogs dialogs;
  QList<quint8> checked;
};

TEST_F(StationPasswordTest, SerialStoresIntoTheStationOnTheCable) {
  ASSERT_TRUE(link->startPty());
  link->sim.config.PasswordStatus = 0;
  EXPECT_EQ(SendStationPassword(kPassword), TPasswordOutcome::Saved);
  ASSERT_EQ(link->requestsOf(16).size(), 1);
  // The expected frame is built after the send, so it matches only if sending left MessageNumber
  // as it was.
  EXPECT_EQ(link->requestsOf(16)[0].wire, StationPasswordFrame(State().MessageNumber, kPassword));
  EXPECT_EQ(link->sim.lastPassword, kPassword);
  EXPECT_EQ(checked, QList<quint8>{0});

  link->sim.config.PasswordStatus = 10;
  EXPECT_EQ(SendStationPassword(kPassword), TPasswordOutcome::Refused);
  EXPECT_EQ(checked.last(), 10);
}

TEST_F(StationPasswordTest, NetworkAnswersAreShown) {
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  ASSERT_TRUE(link->startUdp());
  State().NetworkPassword = ScrambledPasswordFromEntry("abc");
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseAlpha(net));  // as the password item takes it
  const struct {
    quint8 status;
    TPasswordOutcome outcome;
    const char *message;
  } cases[] = {{0, TPasswordOutcome::Saved, "Data is saved into station."},
               {8, TPasswordOutcome::Refused, "Invalid password."},
               {9, TPasswordOutcome::Refused, "Empty password."},
               {15, TPasswordOutcome::Refused, nullptr}};
  for (const auto &c : cases) {
    link->sim.config.PasswordStatus = c.status;
    dialogs.messages.clear();
    EXPECT_EQ(SendStationPassword(kPassword), c.outcome) << int(c.status);
    // Status 15 is refused without a dialog, which the null message stands for.
    if (c.message) {
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.message));
    } else {
      EXPECT_TRUE(dialogs.messages.isEmpty());
    }
  }
  const auto sent = link->requestsOf(45);
  ASSERT_EQ(sent.size(), 4);
  const testsupport::SimRequest &r = sent[0];
  EXPECT_EQ(r.code(), 45);
  // 18 bytes: two for the request code, then two blocks of eight.
  EXPECT_EQ(r.frame.data.size(), 18);
  // The mask drops the two address mode bits. Serial has 0x19 here; 0x09 lacks the confirmation
  // bit 0x10.
  EXPECT_EQ(quint8(r.wire[2]) & 0x3F, 0x09);
  EXPECT_EQ(link->sim.lastPassword, kPassword);
  // The same message number each time: it is not advanced.
  EXPECT_EQ(sent[3].frame.number, r.frame.number);
  EXPECT_FALSE(link->log().contains(kPassword));

  link->sim.behaviour.silent = true;
  // the time-out is the event now
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");
  dialogs.messages.clear();
  EXPECT_EQ(SendStationPassword(kPassword), TPasswordOutcome::NoReply);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Comm. error."));
  EXPECT_TRUE(link->log().contains("Comm. error."));
}

}  // namespace
