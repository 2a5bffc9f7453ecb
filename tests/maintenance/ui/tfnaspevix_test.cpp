/*
 * Runs the test-mode operations against simulated stations and checks what was sent and what state
 * is left behind. Most tests set how the station on the service cable behaves, arrange the answer
 * to the window, start the operation, and then examine the recorded writes, port openings and line
 * changes. The answer has to come first, because the operation waits in its window. The last test
 * replaces the cable by a UDP link, over which the same operations must send no test-mode traffic.
 * All of them share the global settings and the TestModeLink flag, so the port and the flag are
 * checked or restored at the end.
 */
#include "maintenance/ui/tfnaspevix.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "diag/rfcalibration.h"
#include "diag/ui/tfkalibvf.h"
#include "link/livelink.h"
#include "maintenance/ui/servicecable.h"
#include "support/modalanswer.h"

namespace {

using testsupport::S;
using testsupport::SerialStation;

// The length is given explicitly because an image may contain zero bytes, at which a conversion
// from a plain C string would stop.
QByteArray Bytes(const std::array<quint8, 128> &image) {
  return QByteArray(reinterpret_cast<const char *>(image.data()), 128);
}

QString LabelText(maintenance::TfNasPevix *w) { return w->findChild<QLabel *>(S("Label1"))->text(); }

// Waits in the modal window until its status text reads Text, then quits.
void QuitWhen(const char *text, bool *seen) {
  // The answer runs later, inside the modal window, so `seen` must point to a variable that
  // outlives the operation. The text check does not abort: the button is clicked even when the
  // text never came, since otherwise the window would stay open and block the test.
  testsupport::AnswerModal<maintenance::TfNasPevix>([=](maintenance::TfNasPevix *w) {
    *seen = testsupport::WaitUntil([&] { return LabelText(w) == S(text); });
    EXPECT_TRUE(*seen) << text << " / " << LabelText(w).toStdString();
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
}

class ServiceCableTestMode : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so station settings and recorded traffic do not carry
  // over.
  testsupport::ServiceCable cable;
};

TEST_F(ServiceCableTestMode, SetToPevixWritesTheBitAndLeavesTestMode) {
  SerialStation &st = *cable.station;
  const auto original = testsupport::Image(0x05);
  st.eeprom = original;
  st.confirmationPrefix = "Yabcd";  // one group of five that is not the answer
  st.ctsHigh = false;
  bool seen = false;
  QuitWhen("PEVIX is set", &seen);
  maintenance::SetPevixBit();
  ASSERT_TRUE(seen);

  // The service request 01 0B 6E went out on the user's line, before test mode.
  int request = -1, firstRaw = -1;
  // Only the first match of each kind is kept. The request is searched for within a write because
  // it travels inside a larger frame, while the first write at 2400 baud marks the start of the
  // test-mode traffic.
  for (int i = 0; i < st.writes.size(); ++i) {
    if (request < 0 && st.writes[i].bytes.contains(QByteArray::fromHex("010b6e"))) request = i;
    if (firstRaw < 0 && st.writes[i].format.baud == 2400) firstRaw = i;
  }
  ASSERT_GE(request, 0);
  EXPECT_EQ(st.writes[request].format.baud, 38400);
  EXPECT_LT(request, firstRaw);
  // Reopened on the user's COM3 at 2400 8N1.
  ASSERT_GE(st.opens.size(), 2);
  EXPECT_EQ(st.opens[0], cable.userDevice);

  // Written as the commands stand: read, load with bit 0x20 of byte 21 set
  // and the checksum byte untouched, program, read back, leave.
  auto written = original;
  // The original 0x05 has bit 0x20 clear, and 0x05 | 0x20 = 0x25; the other bits of the byte must
  // survive.
  written[21] = 0x25;
  // 10 34 reads, 10 31 loads the 128 bytes that follow it, 10 33 programs and 10 37 leaves test
  // mode. Comparing the whole stream of 138 bytes also rules out extra, repeated or reordered
  // commands.
  const QByteArray expected = QByteArray::fromHex("1034") + QByteArray::fromHex("1031") + Bytes(written) +
                              QByteArray::fromHex("10331034") + QByteArray::fromHex("1037");
  EXPECT_EQ(st.rawCommands.toHex(), expected.toHex());
  for (const SerialStation::Written &w : st.writes) {
    if (w.bytes.startsWith("\x10")) {
      EXPECT_EQ(w.format.baud, 2400);
    }
  }
  EXPECT_EQ(st.programCount, 1);
  EXPECT_EQ(st.eeprom[21], 0x25);
  EXPECT_FALSE(st.testMode);

  // RTS high, then low, high, low, high; DTR followed CTS (low), then high.
  const QList<bool> pulses{true, false, true, false, true};
  // The five levels may stand anywhere in the record, since opening and closing the port can
  // change RTS too. With seven changes the starts 0, 1 and 2 are tried; with fewer than five, none
  // is, and the check fails.
  bool found = false;
  for (int i = 0; i + pulses.size() <= st.rtsChanges.size() && !found; ++i)
    found = st.rtsChanges.mid(i, pulses.size()) == pulses;
  EXPECT_TRUE(found);
  EXPECT_TRUE(st.dtrChanges.contains(false));
  EXPECT_FALSE(qlink::State().TestModeLink);
  EXPECT_TRUE(cable.atUserPort());
  EXPECT_TRUE(cable.dialogs.messages.isEmpty());
}

TEST_F(ServiceCableTestMode, RefusalsWriteNothingAndRestoreThePort) {
  // Each case sets either `label` or `message`. That choice decides whether a window has to be
  // answered or a single message is expected.
  struct Case {
    const char *name;
    std::function<void(SerialStation &)> station;
    const char *label;    // the window's text, or
    const char *message;  // a message instead of the window
  } cases[] = {
      {"bit already set", [](SerialStation &s) { s.eeprom = testsupport::Image(0x25); },
       "PEVIX is already set.", nullptr},
      {"bad checksum",
       [](SerialStation &s) {
         s.eeprom = testsupport::Image(0x05);
         // Flipping one bit of the last byte is enough to make the image's checksum wrong.
         s.eeprom[127] ^= 1;
       },
       "Invalid EEPROM checksum.", nullptr},
      {"no EEPROM",
       [](SerialStation &s) {
         s.eeprom = testsupport::Image(0x05);
         s.answerRead = false;
       },
       "It is not possible to switch station to install mode.", nullptr},
      {"no test mode",
       [](SerialStation &s) {
         s.eeprom = testsupport::Image(0x05);
         s.answerTestP = false;
       },
       nullptr, "It is not possible to switch station to install mode."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SerialStation &st = *cable.station;
    // All cases use the same station, so the switched-off answers and the recorded traffic of the
    // previous case have to go first.
    st.Reset();
    c.station(st);
    cable.dialogs.messages.clear();
    bool seen = false;
    // When test mode is not reached, no window waits for an answer, so none is arranged for the
    // message case.
    if (c.label) QuitWhen(c.label, &seen);
    maintenance::SetPevixBit();
    if (c.label) {
      EXPECT_TRUE(seen);
      EXPECT_TRUE(cable.dialogs.messages.isEmpty());
    } else {
      ASSERT_EQ(cable.dialogs.messages.size(), 1);
      EXPECT_EQ(cable.dialogs.messages[0].text, S(c.message));
    }
    EXPECT_EQ(st.programCount, 0);
    // Reading is allowed in a refused case, but neither the load nor the program command may go
    // out. Together with the program count this shows the EEPROM was left alone.
    EXPECT_FALSE(st.rawCommands.contains(QByteArray::fromHex("1031")));
    EXPECT_FALSE(st.rawCommands.contains(QByteArray::fromHex("1033")));
    EXPECT_FALSE(st.testMode);
    EXPECT_FALSE(qlink::State().TestModeLink);
    EXPECT_TRUE(cable.atUserPort());
  }
}

TEST_F(ServiceCableTestMode, StationThatNeverResetsIsCancelledWithoutAMessage) {
  SerialStation &st = *cable.station;
  // Without this answer the handshake never completes, and the window stays at its request to
  // reset the station until the user quits.
  st.answerY = false;
  QString shown;
  testsupport::ServiceCable::When(
      [] {
        return maintenance::NasPevix()
            .findChild<QLabel *>(S("Label1"))
            ->text()
            .startsWith(S("Reset connected"));
      },
      [&] {
        // The text is copied before the click and compared after the operation has returned, when
        // the window may already show something else.
        shown = maintenance::NasPevix().findChild<QLabel *>(S("Label1"))->text();
        QTest::mouseClick(maintenance::NasPevix().findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
      });
  maintenance::SetPevixBit();
  EXPECT_EQ(shown,
            S("Reset connected station\n(switch off and on or\ndisconnect and connect service cable)"));
  EXPECT_TRUE(cable.dialogs.messages.isEmpty());
  // Test mode was never entered, so even the command for leaving it must not be sent.
  EXPECT_TRUE(st.rawCommands.isEmpty());
  EXPECT_TRUE(cable.atUserPort());
  EXPECT_FALSE(qlink::State().TestModeLink);
}

TEST_F(ServiceCableTestMode, ReadKeepsTestModeAndTakesTheFirst128Bytes) {
  SerialStation &st = *cable.station;
  st.eeprom = testsupport::Image(0x05);
  // Two surplus bytes follow the image. They must neither spoil the read nor end up in ObsahEEP.
  st.afterRead = "zz";
  ASSERT_TRUE(maintenance::ReadStationEeprom());
  EXPECT_EQ(Bytes(maintenance::NasPevix().ObsahEEP), Bytes(st.eeprom));
  EXPECT_TRUE(qlink::State().TestModeLink);
  EXPECT_TRUE(st.testMode);
  // Leaving on the serial transport gives the user's port back.
  maintenance::NasPevix().NavratZTestModu();
  // The flag is global and is cleared here so that it does not outlast this test.
  qlink::State().TestModeLink = false;
  EXPECT_TRUE(st.rawCommands.endsWith(QByteArray::fromHex("1037")));
  EXPECT_TRUE(cable.atUserPort());
}

TEST_F(ServiceCableTestMode, PortAbove11CannotBeUsed) {
  // The setting counts from zero, so the COM number is one higher. 10 is the highest value that
  // opens, and 11 must fail without leaving a port open.
  core::Settings.ParPrenos.BOX1 = 11;  // COM12
  maintenance::ReopenPortAt2400();
  EXPECT_FALSE(cable.station->open);
  ASSERT_EQ(cable.dialogs.messages.size(), 1);
  EXPECT_EQ(cable.dialogs.messages[0].text, S("Serial port inicialization failed."));
  core::Settings.ParPrenos.BOX1 = 10;  // COM11
  maintenance::ReopenPortAt2400();
  EXPECT_TRUE(cable.station->open);
  EXPECT_EQ(cable.station->format.baud, 2400);
}

// Away from the serial port every test-mode user is refused before anything
// leaves: the handshake's reset request would reach a station far away.
TEST(TestModeOverUdp, IsRefusedWithoutSendingAnything) {
  testsupport::LiveLink link;
  testsupport::ScriptedDialogs dialogs;
  ASSERT_TRUE(link.startUdp());
  // The automatic calibration waits out the station's silence first.
  core::Settings.ParObec.TimeOutPrijem = S("2000");
  QByteArray raw;
  // The hook collects bytes that arrive outside the station's message frames, so test-mode
  // commands would be noticed as well as ordinary requests.
  link.sim.setRawHook([&](testsupport::SimTransport, const QByteArray &bytes, QByteArray &) {
    raw += bytes;
    return false;
  });
  link.sim.setAnswer(1, 0x33, QByteArray::fromHex("01210000"));  // no calibration by messages
  maintenance::InstallTestMode();
  diag::InstallRfCalibration();
  const QString refused = S(
      "Test mode needs the station on the service cable: choose the serial port as the communication port.");
  // Each entry starts one operation that needs test mode; a new one belongs in this table so that
  // its refusal is checked too.
  const struct {
    const char *name;
    std::function<void()> run;
  } users[] = {
      {"Set to PEVIX", &maintenance::SetPevixBit},
      {"EEPROM read", [] { EXPECT_FALSE(maintenance::ReadStationEeprom()); }},
      {"RF calibration by test mode",
       [] {
         core::Settings.kKalibraceVF = 0;
         diag::StartRfCalibration();
       }},
      {"RF calibration, automatic",
       [] {
         core::Settings.kKalibraceVF = 2;
         diag::StartRfCalibration();
       }},
  };
  for (const auto &user : users) {
    SCOPED_TRACE(user.name);
    link.sim.requests.clear();
    raw.clear();
    dialogs.messages.clear();
    user.run();
    // A refusal may arrive after the call has returned, as with the automatic calibration, which
    // has to wait for the station first.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !dialogs.messages.isEmpty(); }));
    testsupport::Pump(300);  // no second message
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The automatic calibration tries the station's messages first; here it
    // says why those failed, and test mode is not tried.
    if (std::string(user.name) != "RF calibration, automatic") {
      EXPECT_EQ(dialogs.messages[0].text, refused);
    }
    // Requests as such are not forbidden, because the automatic calibration sends its own
    // messages. Only those beginning with 01 0B, the service request that precedes test mode,
    // count as a failure.
    for (const auto &r : link.sim.requests) EXPECT_NE(r.frame.data.left(2).toHex(), QByteArray("010b"));
    EXPECT_FALSE(raw.contains(QByteArray::fromHex("1037")));
    EXPECT_FALSE(raw.contains(QByteArray::fromHex("1034")));
    EXPECT_FALSE(qlink::State().TestModeLink);
    EXPECT_FALSE(maintenance::NasPevix().isVisible());
  }
  // The routines are registered globally, so they are taken out again for the tests that follow.
  diag::SetTestModeRoutines({});
}

}  // namespace
