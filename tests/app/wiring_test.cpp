// What the start sequence's hooks do in the running program: the link
// reaches the main window, the terminal and the port dialog through them,
// whichever window was created first.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

#include "app/startfixture.h"
#include "controls/ui/tcomdisplay.h"
#include "controls/ui/tenhgauge.h"
#include "core/fcfg.h"
#include "diag/ui/tfviewlog.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkmachinery.h"
#include "link/linktick.h"
#include "link/portsettings.h"
#include "link/tavrimtcpsocket.h"
#include "link/ui/tfmoncom.h"
#include "link/ui/tfnascom.h"
#include "network/stationtables.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

class Wiring : public apptest::StartSequence, public ::testing::WithParamInterface<bool> {
 protected:
  int Gauge(const char *name) {
    for (auto *g : qlink::fMonCom->findChildren<controls::TEnhGauge *>())
      if (g->Text() == QString::fromLatin1(name)) return g->Progress();
    ADD_FAILURE() << "no gauge " << name;
    return -1;
  }
};

// A serial port whose modem lines the test scripts (a pseudo-terminal has
// none): the terminal's gauges follow them.
TEST_P(Wiring, TerminalGaugesFollowTheModemLines) {
  CreateWindows(GetParam());
  ASSERT_NE(qlink::fMonCom, nullptr);
  int lines = 0x10 | 0x80;
  auto &t = qlink::LinkTickHooks;
  t.SerialOpen = [] { return true; };
  t.ModemStatus = [&lines] { return lines; };
  t.SerialLost = [] { return false; };
  qlink::CarrierWatchStep();
  EXPECT_EQ(Gauge("CTS"), 100);
  EXPECT_EQ(Gauge("DSR"), 0);
  EXPECT_EQ(Gauge("CD"), 100);
  lines = 0x20;
  qlink::CarrierWatchStep();
  EXPECT_EQ(Gauge("CTS"), 0);
  EXPECT_EQ(Gauge("DSR"), 100);
  EXPECT_EQ(Gauge("CD"), 0);
}

// A new identification ends an address typed for the previous modem.
TEST_P(Wiring, ReconnectClearsTheTypedAddress) {
  CreateWindows(GetParam());
  network::StationTables.TypedAddressActive = true;
  qlink::State().ConnectionState = 11;
  qlink::RunConnectionStateMachine();
  EXPECT_FALSE(network::StationTables.TypedAddressActive);
}

// Ok in the port dialog starts "Station enrol": the machine identifies the
// modem on the new port again.
TEST_P(Wiring, PortDialogOkIdentifiesTheModemAgain) {
  CreateWindows(GetParam());
  core::Settings.ParObec.SpojPripojObecne = 1;
  qlink::State().ConnectionState = 3;
  testsupport::AnswerModal<qlink::TfNasCom>([](qlink::TfNasCom *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  qlink::ShowPortSettings(windows->mainWindow());
  EXPECT_EQ(qlink::State().ConnectionState, 11);
}

// The traffic display keeps the recent traffic: above 500000 bytes the first
// 50000 go before the next append.
TEST_P(Wiring, TerminalTrafficDisplayIsTrimmed) {
  CreateWindows(GetParam());
  auto *display = qlink::fMonCom->findChild<controls::TComDisplay *>(S("ComMon"));
  ASSERT_NE(display, nullptr);
  const QByteArray big(500001, 'a'), flags(500001, '\0');
  qlink::LinkTickHooks.ShowCapture(big, flags);
  EXPECT_EQ(display->Count(), 500001);
  qlink::LinkTickHooks.ShowCapture(QByteArray("xyz"), QByteArray(3, char(0x80)));
  EXPECT_EQ(display->Count(), 500001 - 50000 + 3);
  EXPECT_TRUE(display->Chars().endsWith("xyz"));
}

// The TCP client's events repaint the main window's port button.
TEST_P(Wiring, TcpEventsRepaintThePortButton) {
  CreateWindows(GetParam());
  core::Settings.ParPrenos.TypPortu = 2;
  qlink::TTavrimTcpSocket client;
  qlink::ClientSocketConnecting(client);
  EXPECT_EQ(qlink::PortStatusStyle(), qlink::TPortButtonStyle::Normal);
  qlink::ClientSocketDisconnect(client);
  EXPECT_EQ(qlink::PortStatusStyle(), qlink::TPortButtonStyle::Tcp);
  auto *button = windows->mainWindow()->findChild<QPushButton *>(S("SpeedButtonPort2"));
  ASSERT_NE(button, nullptr);
  EXPECT_NE(button->palette().color(QPalette::ButtonText), QColor(Qt::black));
  qlink::ClientSocketConnect(client);
  EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::black));
}

// The terminal and the LOG window belong to the main window, over which
// they open; they stay windows of their own.
TEST_P(Wiring, TerminalAndLogAreOwnedByTheMainWindow) {
  CreateWindows(GetParam());
  ASSERT_NE(qlink::fMonCom, nullptr);
  ASSERT_NE(diag::fViewLog, nullptr);
  for (QWidget *w : {static_cast<QWidget *>(qlink::fMonCom), static_cast<QWidget *>(diag::fViewLog)}) {
    EXPECT_EQ(w->parentWidget(), windows->mainWindow()) << w->objectName().toStdString();
    EXPECT_TRUE(w->isWindow()) << w->objectName().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(EitherWindowOrder, Wiring, ::testing::Bool());

using UdpPort = apptest::StartSequence;

// A UDP port that another program holds, for itself or shared as an older
// copy of this program held it: the program names the port and says it is
// in use, in a message and in the log, and the status says so instead of
// "Connecting modem".
TEST_F(UdpPort, InUseIsReported) {
  CreateWindows();
  for (const auto mode : {QAbstractSocket::BindMode(QAbstractSocket::DontShareAddress),
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint}) {
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, 0, mode));
    const quint16 port = other.localPort();
    core::Settings.ParPrenos.TypPortu = 1;
    core::Settings.ParPrenos.UdpPort = port;
    qlink::fKomun->UDPSocket->CloseUDP();
    qlink::fKomun->UDPSocket->SetLocalPort(port);
    testsupport::ScriptedDialogs shown;
    EXPECT_FALSE(qlink::OpenUdpPort());
    ASSERT_EQ(shown.messages.size(), 1);
    const QString text = shown.messages.last().text;
    EXPECT_EQ(text, S("UDP port %1 is used by another program.").arg(port));
    qlink::State().ConnectionState = 11;
    qlink::State().LinkStateTimer = 10;
    qlink::RunConnectionStateMachine();
    EXPECT_EQ(qlink::StatusPanel3(), text);
    EXPECT_FALSE(qlink::fKomun->UDPSocket->Bound());
    qlink::UdpPortError.clear();
  }
}

// At start the program opens the port its settings name and no other: a
// program on the usual port is none of its business when its own is another.
TEST_F(UdpPort, StartOpensOnlyTheConfiguredPort) {
  QUdpSocket usual;
  if (!usual.bind(QHostAddress::AnyIPv4, 30294, QAbstractSocket::DontShareAddress))
    GTEST_SKIP() << "port 30294 is in use on this computer";
  // UDP to 127.0.0.1, the program's own end on a free port.
  testsupport::WriteFile(
      dir.filePath(S("Tavrim.ini")),
      (S("AdresarKONFIG=") + qxtest::SourcePath("/data/config\n") + S("RS232=1,0,0,0,0,0,2130706433,0,0,0\n"))
          .toUtf8());
  testsupport::ScriptedDialogs shown;
  CreateWindows();
  EXPECT_TRUE(shown.messages.isEmpty()) << shown.messages.first().text.toStdString();
  ASSERT_TRUE(qlink::fKomun->UDPSocket->Bound());
  EXPECT_NE(qlink::fKomun->UDPSocket->BoundPort(), 30294);
  EXPECT_TRUE(qlink::UdpPortError.isEmpty()) << qlink::UdpPortError.toStdString();
}

}  // namespace
