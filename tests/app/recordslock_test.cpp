// The service records window over the running program: a check-in on a
// station that answers its journal, read through the hook the start
// sequence installs, leaves the main window locked until the window closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "app/startfixture.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "core/globprom.h"
#include "link/connectedstations.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/ui/tfnascom.h"
#include "maintenance/centralregistry.h"
#include "maintenance/mariadbserver.h"
#include "maintenance/mysqlclient.h"
#include "maintenance/servicedata.h"
#include "maintenance/ui/stalledserver.h"
#include "maintenance/ui/tfevidservis.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "support/menucommands.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/simconfig.h"
#include "support/sourcedir.h"
#include "support/stationsim.h"
#include "support/testutil.h"

namespace {

using testsupport::S;
using testsupport::WaitUntil;

class RecordsLock : public apptest::StartSequence {
 protected:
  static maintenance::TfEvidServis *RecordsWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *r = qobject_cast<maintenance::TfEvidServis *>(w); r && r->isVisible()) return r;
    return nullptr;
  }
  static QStringList Lines(const maintenance::TfEvidServis *w) {
    QStringList out;
    auto *list = w->findChild<QListWidget *>(S("List"));
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // The program started on a serviced station and one check-in kept
  // offline.
  void StartWithOfflineCheckIn() {
    ServicedStation(sim, cfg);
    main = StartConnected(sim);
    ASSERT_NE(main, nullptr);
    Action("MPrijDoSevisu")->trigger();
    QPointer<maintenance::TfEvidServis> records = RecordsWindow();
    ASSERT_FALSE(records.isNull());
    auto *mode = records->findChild<QComboBox *>(S("chRezim"));
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    ASSERT_EQ(mode->currentText(), S("Offline"));
    InTestFolder();
    QTest::mouseClick(records->findChild<QPushButton *>(S("butVlozit")), Qt::LeftButton);
    ASSERT_EQ(Lines(records).constLast(), S("Station data saved to local disc"));
    records->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(records.isNull());
    queued = Queue();
    ASSERT_FALSE(queued.isEmpty());
  }
  // The queue goes to the current folder, which the program keeps at its
  // own, shared by every test process: the test's folder stands in for it.
  void InTestFolder() {
    core::ProgramDir = dir.path() + u'/';
    QDir::setCurrent(dir.path());
  }
  QByteArray Queue() const {
    QFile f(dir.filePath(QFileInfo(maintenance::ServiceQueueFileName()).fileName()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  const QString cwd = QDir::currentPath();
  const QScopeGuard<std::function<void()>> back{[cwd = cwd] { QDir::setCurrent(cwd); }};
  testsupport::StationSim sim;
  testsupport::SimConfig cfg;
  network::TKestun *main = nullptr;
  QByteArray queued;  // the queue file after the check-in
};

// A station with a configuration, statistics and a journal of 30 records.
// The records window holds the lock through the whole check-in: the journal
// read takes and gives back a lock of its own inside it. While the window
// is open, Enter on the main window starts nothing, and no control of it
// can be used; closing the window gives everything back.
TEST_F(RecordsLock, TheMainWindowStaysLockedAfterACheckInThatReadsTheJournal) {
  testsupport::StationSim sim;
  testsupport::SimConfig cfg;
  int journalReads = 0;
  ServicedStation(sim, cfg, &journalReads);
  network::TKestun *main = StartConnected(sim);
  ASSERT_NE(main, nullptr);

  // Service > Check in station under service: it runs to its end here.
  Action("MPrijDoSevisu")->trigger();
  QPointer<maintenance::TfEvidServis> records = RecordsWindow();
  ASSERT_FALSE(records.isNull());
  const QStringList lines = Lines(records);
  ASSERT_EQ(lines.value(lines.size() - 1), S("Using button INSERT data into database"))
      << lines.join(u'|').toStdString();
  const QString journalLine = lines.value(lines.size() - 2);
  EXPECT_TRUE(journalLine.startsWith(S("Checking journal")) && journalLine.endsWith(S(" ok")))
      << lines.join(u'|').toStdString();
  EXPECT_GT(journalReads, 0);

  const QStringList controls = {S("ZaklPopis"), S("CSeznamFunkci"), S("CDruhAdr"),     S("IkonaStartStop"),
                                S("Velikost"),  S("Cont"),          S("butZobrazMapu")};
  const auto locked = [&](const char *when) {
    EXPECT_TRUE(core::FunctionRunning) << when;
    EXPECT_TRUE(core::ServiceRecordMode) << when;
    EXPECT_FALSE(main->centralWidget()->isEnabled()) << when;
    for (const QString &name : controls)
      if (auto *w = main->findChild<QWidget *>(name))
        EXPECT_FALSE(w->isEnabled()) << when << ": " << name.toStdString();
  };
  locked("after the check-in");

  // Enter on the main window, the station's configuration chosen: no
  // function starts, so no window opens and nothing is asked of the station.
  auto *functions = main->findChild<QComboBox *>(S("CSeznamFunkci"));
  ASSERT_NE(functions, nullptr);
  functions->setCurrentIndex(0);
  const qsizetype asked = sim.requests.size();
  const QStringList opened = ModalsDuring([&] { QTest::keyClick(main, Qt::Key_Return); }, records);
  EXPECT_TRUE(opened.isEmpty()) << "opened: " << opened.join(u' ').toStdString();
  EXPECT_EQ(sim.requests.size(), asked) << "a request reached the station";
  locked("after Enter on the main window");

  records->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(records.isNull());
  EXPECT_FALSE(core::FunctionRunning);
  EXPECT_FALSE(core::ServiceRecordMode);
  EXPECT_TRUE(main->centralWidget()->isEnabled());
  for (const QString &name : controls) {
    auto *w = main->findChild<QWidget *>(name);
    // The map button stays as the network has it: without a map, disabled.
    if (w && name != S("butZobrazMapu")) EXPECT_TRUE(w->isEnabled()) << name.toStdString();
  }
}

// A check-in kept offline, then Transfer offline stations data against a
// server that takes the connection and never answers. Left by Esc while it
// connects, the window goes and the item, chosen again at once, opens it
// again (it did nothing until the first connect had timed out); the queued
// record stays as it was through both.
TEST_F(RecordsLock, TheTransferLeftWhileItConnectsOpensAgainAtOnce) {
  ASSERT_TRUE(maintenance::LoadMySqlLibrary());
  ASSERT_NO_FATAL_FAILURE(StartWithOfflineCheckIn());
  testsupport::StalledServer stalled;
  core::Settings.ParEvidServis.kEvSvsHostname = stalled.Host();
  testsupport::ScriptedDialogs dialogs;
  // Esc on each window once its connect is held; the first time the item
  // is chosen again, as the user does once the window has gone.
  int escaped = 0;
  bool again = false, againReturned = false;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    maintenance::TfEvidServis *w = RecordsWindow();
    if (!w || stalled.Held() <= escaped) return;
    QTest::keyClick(w, Qt::Key_Escape);
    if (++escaped > 1) return;
    QTimer::singleShot(0, main, [&] {
      again = true;
      InTestFolder();
      Action("MPresunDatServis")->trigger();
      againReturned = true;
    });
  });
  watch.start();
  InTestFolder();
  Action("MPresunDatServis")->trigger();
  EXPECT_EQ(escaped, 1);
  EXPECT_FALSE(again) << "the item was chosen again before the left transfer had returned";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return againReturned; }, testsupport::kBackFromStallMs));
  watch.stop();
  EXPECT_EQ(escaped, 2) << "the item chosen again opened no window";
  EXPECT_FALSE(core::ServiceRecordMode);
  EXPECT_TRUE(main->centralWidget()->isEnabled());
  EXPECT_EQ(Queue(), queued);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
}

// Left while its record waits on the server (the table held by another
// session), the transfer finishes that record before it ends: the item
// chosen meanwhile says so instead of doing nothing. Once the table is
// free the record is stored and the queue emptied.
TEST_F(RecordsLock, TheTransferChosenAgainWhileItsLeftRecordEndsSaysSo) {
  ASSERT_TRUE(maintenance::LoadMySqlLibrary());
  const testsupport::MariaDbServer *server = testsupport::TestMariaDb();
  ASSERT_NE(server, nullptr);
  centraltest::RegistryLock registry(*server);
  ASSERT_TRUE(registry.Held());
  maintenance::TMyDB blocker, watcher;
  ASSERT_TRUE(centraltest::Connect(blocker, *server));
  ASSERT_TRUE(centraltest::Connect(watcher, *server));
  ASSERT_TRUE(centraltest::CreateStationsTable(blocker)) << blocker.GetErrorText().toStdString();
  ASSERT_NO_FATAL_FAILURE(StartWithOfflineCheckIn());
  auto &p = core::Settings.ParEvidServis;
  p.kEvSvsHostname = server->host + u':' + QString::number(server->port);
  p.kEvSvsUzivatel = server->user;
  p.kEvSvsHeslo = server->password;
  p.kEvSvsJmenoSQLDB = server->db;
  ASSERT_TRUE(blocker.ExecQuery(QByteArray("LOCK TABLES STATIONS READ")));
  testsupport::ScriptedDialogs dialogs;
  bool left = false, againReturned = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    maintenance::TfEvidServis *w = RecordsWindow();
    if (left || !w ||
        centraltest::Rows(watcher,
                          "SELECT 1 FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                          "'INSERT INTO STATIONS%' AND STATE LIKE 'Waiting%'")
            .isEmpty())
      return;
    left = true;
    QTest::keyClick(w, Qt::Key_Escape);
    QTimer::singleShot(0, main, [&] {
      InTestFolder();
      Action("MPresunDatServis")->trigger();
      againReturned = true;
      EXPECT_TRUE(blocker.ExecQuery(QByteArray("UNLOCK TABLES")));
    });
  });
  watch.start();
  InTestFolder();
  Action("MPresunDatServis")->trigger();
  watch.stop();
  EXPECT_TRUE(left);
  EXPECT_TRUE(againReturned);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("This function has not ended yet; choose it again once it has: "
                                        "Transfer offline stations data to service"));
  EXPECT_EQ(RecordsWindow(), nullptr);
  EXPECT_FALSE(core::ServiceRecordMode);
  EXPECT_EQ(centraltest::Rows(watcher, "SELECT ID FROM STATIONS").size(), 1);
  EXPECT_TRUE(Queue().isEmpty()) << Queue().toStdString();
}

}  // namespace
