#pragma once
// The program's start sequence run in the test's process: the modules, the
// hooks, then the windows that live for the whole run, in a configuration
// folder of the test's own.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHostAddress>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/startsequence.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/startup.h"
#include "core/ui/windowtable.h"
#include "diag/diagstate.h"
#include "link/connection.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "link/ui/tfnascom.h"
#include "maintenance/maintenancestate.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "params/paramwindowfill.h"
#include "params/stationimage.h"
#include "routing/ui/tfpret.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/simconfig.h"
#include "support/sourcedir.h"
#include "support/stationsim.h"
#include "support/testutil.h"

namespace apptest {

class StartSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleStates();
    // The program's log in its own folder: the relative default would be
    // shared by every test process started in the same directory.
    qlink::SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
    network::ClearNetwork();
    network::StationTables.Clear();
    core::SetConfigFolder(dir.path());
    // As the program with its dialogs answered: the network type is not asked.
    core::SetNetworkTypeChooser([] { return quint8(1); });
    app::InitializeModules();
    app::InstallHooks();
  }
  void TearDown() override {
    // Windows that live as long as the program (the watchdog's among them)
    // stay behind the test; a shown one would be brought to the front by
    // the next test, which then sees no new showing of it.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->hide();
    windows.reset();
    core::FinalizeModules();
    core::SetNetworkTypeChooser({});
    core::SetConfigFolder(QString());
    network::ClearNetwork();
    network::StationTables.Clear();
    ResetModuleStates();
  }
  // The program starts with every module in its start state, whatever an
  // earlier test's program left running in the background (the end of an
  // RF calibration, for one, goes on after its window has closed).
  static void ResetModuleStates() {
    core::ResetState();
    qlink::ResetState();
    qlink::ResetReceiveState();
    qlink::ResetConnectionState();
    diag::ResetState();
    maintenance::ResetState();
    params::ResetImageState();
    params::ResetFillRecords();
    params::FillRecords().FeatureTable.fill({});
  }
  // The windows in the program's order, or with the main window and the
  // network selection first and the others the other way round.
  void CreateWindows(bool reversed = false) {
    rows.assign(app::StartupWindowRows().begin(), app::StartupWindowRows().end());
    if (reversed) {
      const auto selection = std::find_if(rows.begin(), rows.end(), [](const core::StartupWindow &r) {
        return QLatin1String(r.name) == QLatin1String("VybSit");
      });
      if (selection != rows.end()) std::rotate(rows.begin() + 1, selection, selection + 1);
      std::reverse(rows.begin() + 2, rows.end());
    }
    windows = std::make_unique<core::StartupWindows>(rows);
    windows->createAll();
  }
  // The program's windows made and its main window shown, with what the
  // program keeps beside itself going to the test's folder; null without a
  // main window.
  network::TKestun *ShowMainWindow() {
    CreateWindows();
    auto *main = qobject_cast<network::TKestun *>(windows->mainWindow());
    if (!main) return nullptr;
    core::ProgramDir = dir.path() + u'/';
    main->show();
    return main;
  }
  QAction *Action(const char *name) {
    return windows->mainWindow()->findChild<QAction *>(QString::fromLatin1(name));
  }
  // "&Communication port" of the main window: UDP to the address, Ok.
  void ChooseUdp(const char *ip, quint16 port) {
    const quint32 address = QHostAddress(QString::fromLatin1(ip)).toIPv4Address();
    testsupport::AnswerModal<qlink::TfNasCom>([address, port](qlink::TfNasCom *d) {
      QTest::mouseClick(d->findChild<QRadioButton *>(QStringLiteral("rTypPortu1")), Qt::LeftButton);
      d->findChild<controls::TIPEdit *>(QStringLiteral("eUDPIP"))->setLong(address);
      auto *edit = d->findChild<controls::TNumEdit *>(QStringLiteral("eUDPPort"));
      edit->selectAll();
      QTest::keyClicks(edit, QString::number(port));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    Action("Com1")->trigger();
  }
  // A station to service: its configuration (serial number 0x01E240,
  // module 24), statistics of two ports and a journal of 30 records. The
  // journal read 01 27 asks a start and a count; the answer carries the
  // total, the memory size, the start and the records (8 bytes each).
  void ServicedStation(testsupport::StationSim &sim, testsupport::SimConfig &cfg,
                       int *journalReads = nullptr) {
    sim.config.SN = 0x01E240;
    sim.config.NA = 0x2345;
    sim.config.IA = 11;
    sim.config.ModuleId = 24;
    sim.config.PortStats.Ports = 2;
    cfg.basic = QByteArray(60, '\0');
    cfg.basic[8] = 0x01;  // serial number 0x01E240
    cfg.basic[9] = char(0xE2);
    cfg.basic[10] = 0x40;
    cfg.basic[47] = 24;  // module type
    cfg.attach(sim);
    sim.setHandler(1, 0x27, [journalReads](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      const QByteArray d = r.frame.data;
      if (d.size() < 6) return std::nullopt;
      if (journalReads) ++*journalReads;
      const int total = 30, start = quint8(d[2]) << 8 | quint8(d[3]),
                count = quint8(d[4]) << 8 | quint8(d[5]);
      const int n = qMax(0, qMin(count, total - start));
      QByteArray a = QByteArray::fromHex("0127");
      for (int v : {total, 1000, start, n}) a += char(v >> 8), a += char(v);
      for (int i = start; i < start + n; ++i) a += QByteArray::fromHex("00000000810202") + char(i);
      return a;
    });
  }
  // The program's windows with the sample modules, the main one shown, on
  // UDP to the station at 127.0.0.2, which becomes the current station;
  // null when it did not.
  network::TKestun *StartConnected(testsupport::StationSim &sim) {
    if (!sim.startUdp(0, QHostAddress(QStringLiteral("127.0.0.2")))) return nullptr;
    // UDP to the station from the start: the default serial port is the
    // machine's own, which may be missing or held by another program.
    testsupport::WriteFile(
        dir.filePath(QStringLiteral("Tavrim.ini")),
        (QStringLiteral("AdresarKONFIG=") +
         qxtest::SourcePath("/data/config\nTimeOutUDP= 1000\nTimeOutPrijem=20000\nTimeOutInst=20000\n") +
         QStringLiteral("RS232=1,5,0,3,0,2,%1,%2,0,0\n")
             .arg(QHostAddress(QStringLiteral("127.0.0.2")).toIPv4Address())
             .arg(sim.udpPort()))
            .toUtf8());
    CreateWindows();
    auto *main = qobject_cast<network::TKestun *>(windows->mainWindow());
    if (!main) return nullptr;
    main->show();
    ChooseUdp("127.0.0.2", sim.udpPort());
    const bool connected = testsupport::WaitUntil(
        [] { return LinkHasStation() && network::StationTables.ModifikovanyObjekt.value_or(0) > 0; },
        testsupport::kLinkUpMs);
    EXPECT_TRUE(connected) << qlink::StatusPanel3().toStdString();
    return connected ? main : nullptr;
  }
  // The link is up and holds its station.
  static bool LinkHasStation() {
    const auto &link = qlink::State();
    return link.ConnectionState == 3 && link.ConnectedStations[size_t(link.ActiveStationIndex)].Valid;
  }
  // The windows other than Open that come modal while Fn runs, by class;
  // each is closed at once.
  static QStringList ModalsDuring(const std::function<void()> &fn, const QWidget *open = nullptr) {
    QStringList opened;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&opened, open] {
      QWidget *modal = QApplication::activeModalWidget();
      if (!modal || modal == open) return;
      opened << QString::fromLatin1(modal->metaObject()->className());
      modal->close();
    });
    watch.start(10);
    fn();
    QCoreApplication::processEvents();
    return opened;
  }
  // Build FRET of the map, its window left by the button named; the relay
  // table file goes to the test's folder. False when the window never came.
  bool RunBuildFret(const char *button) {
    auto *main = qobject_cast<network::TKestun *>(windows->mainWindow());
    if (!main) return false;
    const QString programDir = core::ProgramDir;
    core::ProgramDir = dir.path() + u'/';  // RetrTab.txt goes there
    auto shown = std::make_shared<bool>(false);
    // Its last window, once the build is over (modal during the build too).
    testsupport::AnswerModal<routing::TfPRET>(
        [shown, button](routing::TfPRET *d) {
          *shown = true;
          QTest::mouseClick(d->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        },
        60000,
        [](routing::TfPRET *d) {
          return d->findChild<QPushButton *>(QStringLiteral("butUlozit"))->isEnabled();
        });
    main->Interaction()->VytvoreniPRETClick();
    core::ProgramDir = programDir;
    return *shown;
  }

  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  std::vector<core::StartupWindow> rows;
  std::unique_ptr<core::StartupWindows> windows;
};

}  // namespace apptest
