// The service records window on a real display with a window manager: it
// stays on top, and what it asks for stands over it and takes the user's
// clicks. The main window is there, the station is the simulator on UDP,
// and the service database is not reachable. With QX_SCREENSHOT_DIR set,
// pictures of the screen are left there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <memory>

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "core/ui/widgetdialoghost.h"
#include "link/connection.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "maintenance/mysqlclient.h"
#include "maintenance/ui/tfevidservis.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "params/sampleconfig_test.h"
#include "params/stationimage.h"
#include "params/ui/tfparam.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/simconfig.h"
#include "support/windowmanager.h"

namespace {

using maintenance::TfEvidServis;
using testsupport::RealClick;
using testsupport::StackedOver;
using testsupport::WaitFor;

// A loopback port nobody listens on: a connection there is refused at once.
quint16 ClosedPort() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

class RecordsWindowOnScreen : public paramstest::SampleConfig {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    SampleConfig::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(wm.Start()) << "openbox";
    previous = core::SetDialogHost(&host);
    ASSERT_TRUE(maintenance::LoadMySqlLibrary());
    core::SetConfigFolder(dir_.path());
    link = std::make_unique<testsupport::LiveLink>();
    core::Settings.Adresare.KONFIG = dir_.path();
    ASSERT_TRUE(link->startUdp());
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    cfg.basic = QByteArray(60, '\0');
    cfg.basic[8] = 0x01;  // serial number 123456
    cfg.basic[9] = char(0xE2);
    cfg.basic[10] = 0x40;
    cfg.basic[params::ModuleTypeIdByte - 1] = 24;
    cfg.attach(link->sim);
    link->sim.config.PortStats.Ports = 2;
    terminal = std::make_unique<qlink::TMonCom>();
    // The station acknowledges every packet: a late acknowledgement under
    // load must not make the engine send the packet again.
    terminal->DataPacketEngine()->SetACKTimeout(20000);
    const core::FCFG settings = core::Settings;
    main = std::make_unique<network::TKestun>();
    core::Settings = settings;  // the window read its own settings file
    const quint16 port = ClosedPort();
    ASSERT_NE(port, 0);
    core::Settings.ParEvidServis.kEvSvsHostname = QStringLiteral("127.0.0.1:%1").arg(port);
    main->resize(900, 700);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  }
  void TearDown() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TfEvidServis *>(w)) w->close();
    QApplication::processEvents();
    main.reset();
    terminal.reset();
    link.reset();
    core::SetConfigFolder(QString());
    core::SetDialogHost(previous);
    SampleConfig::TearDown();
  }
  static TfEvidServis *Records() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *s = qobject_cast<TfEvidServis *>(w); s && s->isVisible()) return s;
    return nullptr;
  }
  // The records window closes with a real click on its Quit, and the main
  // window is whole again.
  void QuitByClick(TfEvidServis *records) {
    QPointer<TfEvidServis> open = records;
    auto *quit = records->findChild<QPushButton *>(QStringLiteral("butKonec"));
    ASSERT_NE(quit, nullptr);
    ASSERT_TRUE(RealClick(quit));
    EXPECT_TRUE(WaitFor([&] { return !open || !open->isVisible(); }, 30000)) << "Quit did not close it";
    EXPECT_TRUE(main->centralWidget()->isEnabled());
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::WindowManager wm;
  core::WidgetDialogHost host;
  core::DialogHost *previous = nullptr;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<qlink::TMonCom> terminal;
  std::unique_ptr<network::TKestun> main;
  testsupport::SimConfig cfg;
};

}  // namespace

// Check-out with the service database out of reach: its error comes at once,
// before the records window is the active one. The box stands over the
// records window; a click on the window's Quit meanwhile does nothing and
// leaves the box over it; a click on Ok closes the box, and then Quit closes
// the window.
TEST_F(RecordsWindowOnScreen, TheCheckOutErrorStandsOverTheRecordsWindowAndTakesTheClick) {
  QString text;
  bool clicked = false;
  testsupport::AnswerModal<QMessageBox>(
      [&](QMessageBox *box) {
        text = box->text();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        TfEvidServis *records = Records();
        ASSERT_NE(records, nullptr);
        if (!StackedOver(*box, *records)) {
          ADD_FAILURE() << "the box is under the records window";
          box->reject();
          return;
        }
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            << "on top like the records window";
        testsupport::Screenshot("records-checkout-error");
        auto *quit = records->findChild<QPushButton *>(QStringLiteral("butKonec"));
        ASSERT_TRUE(RealClick(quit));
        ASSERT_TRUE(testsupport::ManagerRoundTrip());  // the click has been handled
        EXPECT_TRUE(records->isVisible());
        if (!StackedOver(*box, *records)) {
          ADD_FAILURE() << "a click on the records window buried the box";
          box->reject();
          return;
        }
        clicked = RealClick(box->button(QMessageBox::Ok));
      },
      60000);
  maintenance::CheckOutServicedStation();
  EXPECT_EQ(text, QStringLiteral("No connection to SQL datatbase."));
  EXPECT_TRUE(clicked);
  TfEvidServis *records = Records();
  ASSERT_NE(records, nullptr);
  QuitByClick(records);
}

// After a check-in, "Configuration" opens the station editor over the
// records window, whole on the screen; its Close takes a real click.
TEST_F(RecordsWindowOnScreen, TheStationEditorFromTheRecordsWindowIsWholeAndOnTop) {
  // "Station enrol": the modem on the link becomes the main window's
  // current station, which the check-in then reads (through the views the
  // program's start installs).
  qlink::InstallLinkView();
  network::InstallStationTablesView();
  ASSERT_TRUE(qlink::ConnectionHooks.StationEnrol);
  qlink::ConnectionHooks.StationEnrol();
  ASSERT_TRUE(WaitFor([] { return network::StationTables.ModifikovanyObjekt.value_or(0) > 0; }));
  maintenance::CheckInServicedStation();
  TfEvidServis *records = Records();
  ASSERT_NE(records, nullptr);
  ASSERT_TRUE(records->findChild<QPushButton *>(QStringLiteral("butVlozit"))->isEnabled())
      << "check-in incomplete";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(records));
  auto *configuration = records->findChild<QPushButton *>(QStringLiteral("butParam"));
  ASSERT_TRUE(configuration->isVisible() && configuration->isEnabled());

  bool answered = false, closed = false;
  testsupport::AnswerModal<params::TfParam>(
      [&](params::TfParam *editor) {
        answered = true;
        ASSERT_TRUE(testsupport::ShownAndSettled(*editor));
        if (!StackedOver(*editor, *records)) {
          ADD_FAILURE() << "the editor is under the records window";
          editor->reject();
          return;
        }
        EXPECT_TRUE(editor->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            << "on top like the records window";
        testsupport::Screenshot("records-station-editor");
        EXPECT_TRUE(editor->screen()->availableGeometry().contains(testsupport::ScreenFrame(*editor)))
            << "the editor is not whole on the screen";
        auto *close = editor->findChild<QPushButton *>(QStringLiteral("butZavrit"));
        ASSERT_TRUE(close && close->isVisible());
        ASSERT_TRUE(RealClick(close));
        closed = WaitFor([&] { return !editor->isVisible(); }, 30000);
        if (!closed) editor->reject();
      },
      60000);
  ASSERT_TRUE(RealClick(configuration));
  ASSERT_TRUE(WaitFor([&] { return answered && !QApplication::activeModalWidget(); }, 60000));
  EXPECT_TRUE(closed) << "Close did not close the editor";
  QuitByClick(records);
}
