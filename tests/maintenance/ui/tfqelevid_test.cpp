// Taking networks from the central database, against the real MariaDB
// server and the main window.
#include "maintenance/ui/tfqelevid.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "core/fcfg.h"
#include "core/fileutils.h"
#include "maintenance/centralregistry.h"
#include "maintenance/registrystatements.h"
#include "maintenance/tmydb.h"
#include "maintenance/ui/centralsession.h"
#include "maintenance/ui/tfevidservis.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "support/menucommands.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace maintenance;
using testsupport::S;

namespace {

// The local TCP ports of this process's sockets, as decimal texts.
QSet<QByteArray> OwnTcpPorts() {
  QSet<QByteArray> inodes, ports;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
    const QByteArray target = QFile::encodeName(fd.symLinkTarget());
    if (target.contains("socket:[")) inodes << target.mid(target.indexOf('[') + 1).chopped(1);
  }
  for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray &line : f.readAll().split('\n')) {
      const QList<QByteArray> cols = line.simplified().split(' ');
      if (cols.size() < 10 || !inodes.contains(cols[9])) continue;
      bool ok = false;
      const uint port = cols[1].mid(cols[1].lastIndexOf(':') + 1).toUInt(&ok, 16);
      if (ok) ports << QByteArray::number(port);
    }
  }
  return ports;
}

class CentralSelection : public kestuntest::NetworkWindowTest, protected centraltest::CentralServer {
 protected:
  void SetUp() override {
    NetworkWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(ReachServer());
    {
      TMyDB db;
      ASSERT_TRUE(centraltest::Connect(db, *server));
      ASSERT_NO_FATAL_FAILURE(centraltest::FillRegistry(db));
    }
    const QString extra = QStringLiteral(
                              "AdresarDBF=%1\nQelEvidHostname=%2:%3\nQelEvidUzivatel=%4\n"
                              "QelEvidHeslo=%5\nQelEvidJmenoSQLDB=%6\n")
                              .arg(dir.path(), server->host)
                              .arg(server->port)
                              .arg(server->user, server->password, server->db);
    ASSERT_NO_FATAL_FAILURE(
        WriteNetworkAndSettings(S("Local.DBR"), kestuntest::RadioAndCableNetwork(), extra));
    ASSERT_NO_FATAL_FAILURE(StartWindow(w));
    ASSERT_TRUE(w->NetworkOpen());
  }
  void TearDown() override {
    window.reset();
    w.reset();
    lock.reset();
    NetworkWindowTest::TearDown();
  }
  // The window open, its list loaded.
  void Open() {
    window = std::make_unique<TfQelEvid>(w.get());
    window->show();
    grid = window->findChild<QTableWidget *>(S("Grid"));
    chosen = window->findChild<QTableWidget *>(S("GridVyber"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return grid->rowCount() > 0; }, 30000)) << Status().toStdString();
  }
  QString Status() const {
    QStringList lines;
    auto *list = window->findChild<QListWidget *>(S("ListVyber"));
    for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
    return lines.join(u'\n');
  }
  QString Cell(QTableWidget *g, int r, int c) const {
    return g->item(r, c) ? g->item(r, c)->text() : QString();
  }
  void Click(const char *name) {
    QTest::mouseClick(window->findChild<QPushButton *>(S(name)), Qt::LeftButton);
  }
  int Records(const QString &file) {
    network::TDBXML db;
    db.SetTableName(file);
    db.SetActive(true);
    return db.Count();
  }
  // The sessions of the test server's user other than the caller's.
  static QList<QByteArray> Sessions(TMyDB &admin) {
    QList<QByteArray> ids;
    for (const auto &r : centraltest::Rows(admin,
                                           "SELECT ID FROM information_schema.PROCESSLIST WHERE "
                                           "ID<>CONNECTION_ID() AND USER=SUBSTRING_INDEX(USER(),'@',1)"))
      ids << r.value(0);
    return ids;
  }
  // The server drops the window's line (restarted, or the connection
  // killed): the session new since `before` and from this process's own
  // sockets (the test programs beside it share the server and its user).
  // The number of sessions killed.
  static int DropWindowLine(TMyDB &admin, const QList<QByteArray> &before) {
    const QSet<QByteArray> own = OwnTcpPorts();
    int killed = 0;
    for (const auto &r : centraltest::Rows(admin,
                                           "SELECT ID, HOST FROM information_schema.PROCESSLIST WHERE "
                                           "ID<>CONNECTION_ID() AND USER=SUBSTRING_INDEX(USER(),'@',1)")) {
      const QByteArray port = r.value(1).mid(r.value(1).lastIndexOf(':') + 1);
      if (!before.contains(r.value(0)) && own.contains(port))
        killed += admin.ExecQuery("KILL " + r.value(0)) ? 1 : 0;
    }
    return killed;
  }
  QList<QByteArray> LastLog() {
    TMyDB db;
    EXPECT_TRUE(centraltest::Connect(db, *server));
    EXPECT_TRUE(db.ExecQuery(QByteArray("SELECT kod,sit_cislo,sit_jmeno FROM synchro_log")));
    MYSQL_RES *r = db.StoreResult();
    QList<QByteArray> last;
    while (auto row = db.FetchRow(r)) last = *row;
    db.FreeMyResult(r);
    return last;
  }

  std::unique_ptr<network::TKestun> w;
  std::unique_ptr<TfQelEvid> window;
  QTableWidget *grid = nullptr, *chosen = nullptr;
};

}  // namespace

TEST_F(CentralSelection, ListsSortsAndChoosesNetworks) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Status().contains(S("Čas ok")));
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(Cell(grid, 0, 1), S("Sit"));
  EXPECT_TRUE(Cell(grid, 1, 1).isEmpty());  // "SIT" again: an empty row
  EXPECT_EQ(window->findChild<QLabel *>(S("LabCelkemSite"))->text(), S("List of all networks (4)"));
  QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(grid->columnViewportPosition(1) + 5, 5));
  EXPECT_EQ(Cell(grid, 1, 1), S("Druha"));  // the empty row first, then by name
  EXPECT_EQ(Cell(grid, 3, 1), S("xTest"));

  grid->setCurrentCell(2, 0);
  Click("butPridat");
  Click("butPridat");  // the same number again: nothing
  EXPECT_EQ(chosen->rowCount(), 1);
  EXPECT_EQ(window->findChild<QLabel *>(S("labVybrSite"))->text(), S("Selected networks (1)"));
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(chosen->rowCount(), 3);
  chosen->setCurrentCell(0, 0);
  Click("butOdebrat");
  EXPECT_EQ(chosen->rowCount(), 2);
  Click("butOdebratVse");
  EXPECT_EQ(chosen->rowCount(), 1);
  EXPECT_EQ(window->findChild<QLabel *>(S("labVybrSite"))->text(), S("Selected networks (0)"));

  // The filter and the option reload the list.
  auto *filter = window->findChild<QLineEdit *>(S("eFiltr"));
  filter->setText(S("alp"));
  QTest::keyClick(filter, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([this] { return grid->rowCount() == 1; }, 30000));
  EXPECT_EQ(Cell(grid, 0, 1), S("Druha"));
}

// ">", "<" and Range act on the current row: a Ctrl+click on it leaves it
// highlighted, so the row acted on is the one the user sees.
TEST_F(CentralSelection, ACtrlClickLeavesTheRowActedOnHighlighted) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto ctrlClick = [](QTableWidget *g, int row) {
    const QPoint at = g->visualRect(g->model()->index(row, 1)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    return g->selectionModel()->isRowSelected(row, {});
  };
  EXPECT_TRUE(ctrlClick(grid, 2));
  Click("butPridat");
  EXPECT_EQ(Cell(chosen, 0, 1), Cell(grid, 2, 2));
  EXPECT_TRUE(ctrlClick(chosen, 0));
  Click("butOdebrat");
  EXPECT_TRUE(Cell(chosen, 0, 1).isEmpty());

  // Nothing chosen: Range takes the row shown highlighted.
  EXPECT_TRUE(ctrlClick(grid, 0));  // Sit
  Click("butVyber");
  EXPECT_EQ(QFileInfo(core::Settings.AktuDbf), QFileInfo(QDir(dir.path()).filePath(S("Sit.DBR"))))
      << Status().toStdString();
}

TEST_F(CentralSelection, AFailedConnectionIsNotConnectedAndACorrectedHostLoads) {
  const QString good = core::Settings.ParQelEvid.kQelEvidHostname;
  core::Settings.ParQelEvid.kQelEvidHostname = server->host + S(":1");  // nothing listens there
  window = std::make_unique<TfQelEvid>(w.get());
  window->show();
  grid = window->findChild<QTableWidget *>(S("Grid"));
  // The failure's line ends the attempt; what it queued is handled here.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Status().split(u'\n').size() >= 2; }, 30000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(Status().split(u'\n').contains(S("Connected"))) << Status().toStdString();
  EXPECT_FALSE(window->PripojenoSQL);
  EXPECT_EQ(grid->rowCount(), 0);
  // The host corrected, reloading connects and lists the networks.
  core::Settings.ParQelEvid.kQelEvidHostname = good;
  QTest::keyClick(window->findChild<QLineEdit *>(S("eFiltr")), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([this] { return grid->rowCount() > 0; }, 30000)) << Status().toStdString();
  EXPECT_TRUE(window->PripojenoSQL);
  EXPECT_TRUE(Status().split(u'\n').contains(S("Connected")));
}

// The server drops the window's line (restarted, or the connection
// killed): the next press opens a new line and loads the list.
TEST_F(CentralSelection, ADroppedLineIsOpenedAnewByTheNextPress) {
  TMyDB admin;
  ASSERT_TRUE(centraltest::Connect(admin, *server));
  const QList<QByteArray> before = Sessions(admin);  // the registry lock's and other tests'
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(DropWindowLine(admin, before), 1);
  const QString charset = QString::fromLatin1(SqlCharacterSet());
  auto *filter = window->findChild<QLineEdit *>(S("eFiltr"));
  filter->setText(S("alp"));
  QTest::keyClick(filter, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Status().count(charset) == 2; }, 30000)) << Status().toStdString();
  EXPECT_TRUE(window->PripojenoSQL);
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(Status().count(S("Connecting to server..")), 2) << Status().toStdString();
}

// After the server dropped the window's line, "Range" over several
// networks opens it anew once and takes every one of them.
TEST_F(CentralSelection, ARangeAfterADroppedLineTakesEveryNetwork) {
  TMyDB admin;
  ASSERT_TRUE(centraltest::Connect(admin, *server));
  const QList<QByteArray> before = Sessions(admin);
  ASSERT_NO_FATAL_FAILURE(Open());
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(chosen->rowCount(), 3);
  ASSERT_EQ(DropWindowLine(admin, before), 1);
  Click("butVyber");
  EXPECT_FALSE(Status().contains(S("Network not taken"))) << Status().toStdString();
  EXPECT_EQ(Status().count(S("Connecting to server..")), 2) << Status().toStdString();
  EXPECT_EQ(Records(QDir(dir.path()).filePath(S("Sit.DBR"))), 2);
  EXPECT_EQ(Records(QDir(dir.path()).filePath(S("Druha.DBR"))), 1);
  EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(S("xTest.DBR"))));
  QList<QByteArray> taken;
  for (const auto &r : centraltest::Rows(admin, "SELECT sit_jmeno FROM synchro_log WHERE kod=1 ORDER BY 1"))
    taken << r.value(0);
  EXPECT_EQ(taken, (QList<QByteArray>{"Druha", "Sit", "xTest"}));
  EXPECT_TRUE(window->PripojenoSQL);
}

// The service records lock the whole main window, not only its menu, and
// stay open while their journal window is.
TEST_F(CentralSelection, ServiceRecordsLockTheMainWindow) {
  testsupport::ScriptedDialogs dialogs;
  auto *bar = w->findChild<QToolBar *>(S("ToolBar1"));
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(w->centralWidget()->isEnabled());
  const auto enabledCommands = [this] { return testsupport::EnabledMenuCommands(w->menuBar()); };
  const QStringList commands = enabledCommands();
  ASSERT_GT(commands.size(), 10);
  CheckOutServicedStation();
  TfEvidServis *records = nullptr;
  for (QWidget *t : QApplication::topLevelWidgets())
    if (auto *r = qobject_cast<TfEvidServis *>(t); r && r->isVisible()) records = r;
  ASSERT_NE(records, nullptr);
  EXPECT_FALSE(w->centralWidget()->isEnabled());
  EXPECT_FALSE(bar->isEnabled());
  EXPECT_TRUE(records->isEnabled());
  EXPECT_EQ(enabledCommands(), QStringList());
  {
    QWidget journal;
    journal.setObjectName(S("fZurnal"));
    journal.show();
    dialogs.answerMessage(core::mbOk);
    records->close();
    EXPECT_TRUE(records->isVisible());
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages.last().text, S("Close the journal window first."));
  }
  QPointer<TfEvidServis> gone = records;
  records->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
  EXPECT_TRUE(w->centralWidget()->isEnabled());
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_EQ(enabledCommands(), commands) << "every command enabled before is again";
}

TEST_F(CentralSelection, OneNetworkBecomesTheMainWindowsNetwork) {
  ASSERT_NO_FATAL_FAILURE(Open());
  grid->setCurrentCell(0, 0);  // Sit, 1A2BH
  Click("butVyber");
  const QString file = QDir(dir.path()).filePath(S("Sit.DBR"));
  EXPECT_EQ(QFileInfo(core::Settings.AktuDbf), QFileInfo(file)) << Status().toStdString();
  EXPECT_TRUE(w->NetworkOpen());
  EXPECT_EQ(network::Stations().Count(), 2);
  EXPECT_EQ(Records(file), 2);
  EXPECT_TRUE(Status().endsWith(S("Done\nHotovo")));
  EXPECT_EQ(LastLog(), (QList<QByteArray>{"1", "1A2B", "Sit"}));

  // Taken again, the existing file is kept when the answer is No, and the
  // main window has no network open then.
  dialogs.answerMessage(core::mbNo);
  Click("butVyber");
  EXPECT_EQ(dialogs.messages.last().text,
            S("File ") + core::NormalizeDir(dir.path()) + S("Sit.DBR exist, overwrite?"));
  EXPECT_FALSE(w->NetworkOpen());
  EXPECT_EQ(core::Settings.AktuDbf, S(" "));
  EXPECT_EQ(Records(file), 2);
}

TEST_F(CentralSelection, AFailedTakeLeavesTheLocalFileAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Open());
  grid->setCurrentCell(0, 0);  // Sit, 1A2BH
  Click("butVyber");
  const QString file = QDir(dir.path()).filePath(S("Sit.DBR"));
  ASSERT_EQ(Records(file), 2);
  const QList<QByteArray> log = LastLog();
  {
    TMyDB db;
    ASSERT_TRUE(centraltest::Connect(db, *server));
    ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TABLE parametry")));
  }
  dialogs.answerMessage(core::mbYes);  // overwrite the local file
  Click("butVyber");
  EXPECT_EQ(Records(file), 2);
  EXPECT_TRUE(Status().contains(S("Network not taken: Sit"))) << Status().toStdString();
  EXPECT_EQ(LastLog(), log);  // nothing logged as taken
}

TEST_F(CentralSelection, SeveralNetworksAskBeforeOverwritingEachFile) {
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const char *name : {"Sit.DBR", "Druha.DBR", "xTest.DBR"}) {
    QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(chosen->rowCount(), 3);
  // "Přepsat vše" at the first question overwrites every later file unasked.
  int asked = 0;
  testsupport::AnswerModal<QDialog>([&](QDialog *d) {
    ++asked;
    QTest::mouseClick(d->findChild<QPushButton *>(S("butPrepsatVse")), Qt::LeftButton);
  });
  Click("butVyber");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Records(QDir(dir.path()).filePath(S("Sit.DBR"))), 2);
  EXPECT_EQ(Records(QDir(dir.path()).filePath(S("Druha.DBR"))), 1);  // station 9 of 0099
  EXPECT_EQ(Records(QDir(dir.path()).filePath(S("xTest.DBR"))), 0);
  EXPECT_TRUE(w->NetworkOpen());  // the open network was left alone
  EXPECT_EQ(QFileInfo(core::Settings.AktuDbf), QFileInfo(net));
  // Its requests still go to its own network address, the one its title shows.
  EXPECT_EQ(network::Net().ActiveNa, 0x1234);
  EXPECT_TRUE(w->windowTitle().endsWith(S("(1234)"))) << w->windowTitle().toStdString();

  // "&Cancel" ends the run at once; "Přeskočit" keeps one file.
  for (const char *name : {"Sit.DBR", "Druha.DBR"}) {
    QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  testsupport::AnswerModal<QDialog>([&](QDialog *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(S("butPreskocit")), Qt::LeftButton);
    testsupport::AnswerModal<QDialog>(
        [](QDialog *d2) { QTest::mouseClick(d2->findChild<QPushButton *>(S("butStorno")), Qt::LeftButton); });
  });
  Click("butVyber");
  QFile sit(QDir(dir.path()).filePath(S("Sit.DBR"))), druha(QDir(dir.path()).filePath(S("Druha.DBR")));
  ASSERT_TRUE(sit.open(QIODevice::ReadOnly) && druha.open(QIODevice::ReadOnly));
  EXPECT_EQ(sit.readAll(), "old");
  EXPECT_EQ(druha.readAll(), "old");
}

// Esc while the first of several networks waits for the tables ends the
// whole run: no question about a later network's file, nothing written.
TEST_F(CentralSelection, LeavingDuringATakeEndsTheRunOfSeveralNetworks) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const QString druha = QDir(dir.path()).filePath(S("Druha.DBR"));
  {
    QFile f(druha);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(chosen->rowCount(), 3);
  // Another session holds the tables: the take of the first network waits.
  TMyDB holder;
  ASSERT_TRUE(centraltest::Connect(holder, *server));
  ASSERT_TRUE(holder.ExecQuery(QByteArray("LOCK TABLES parametry WRITE")));
  bool left = false;
  QStringList asked;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!left && Status().contains(S("Zakmnutí tabulky parametry")) && CentralDbCallsUnderWay() > 0) {
      left = true;
      QTest::keyClick(window.get(), Qt::Key_Escape);
    }
    auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (modal && modal != window.get() && modal->isVisible()) {
      asked << modal->objectName();
      modal->reject();
    }
  });
  watch.start();
  Click("butVyber");
  watch.stop();
  ASSERT_TRUE(holder.ExecQuery(QByteArray("UNLOCK TABLES")));
  EXPECT_TRUE(testsupport::WaitUntil([] { return CentralDbCallsUnderWay() == 0; }, 30000));
  EXPECT_TRUE(left);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(asked.isEmpty()) << asked.join(u',').toStdString();
  QFile f(druha);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "old");
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(S("Sit.DBR"))));
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(S("xTest.DBR"))));
}

TEST_F(CentralSelection, TheEntryKeepsTheFilterAndTheOptionForNextTime) {
  core::Settings.ParQelEvid.kQelEvidFiltr = S("old");
  testsupport::AnswerModal<TfQelEvid>([](TfQelEvid *d) {
    auto *filter = d->findChild<QLineEdit *>(S("eFiltr"));
    EXPECT_EQ(filter->text(), S("old"));
    filter->setText(S("new"));
    d->findChild<QCheckBox *>(S("chVynechatX"))->setChecked(true);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  core::ProgramSwitches.PrihlaseniSQL = true;
  ShowCentralNetworkSelection();
  EXPECT_EQ(core::Settings.ParQelEvid.kQelEvidFiltr, S("new"));
  EXPECT_TRUE(core::Settings.ParQelEvid.kQelEvidVynechX);
}

namespace {

// The server's clock far from the PC's: the operator is shown the
// difference and decides; the PC clock stays as it was.
TEST(CentralServerClock, ADifferenceBeyondTheLimitIsAskedAboutAndThePcClockStays) {
  ASSERT_TRUE(LoadMySqlLibrary());
  const testsupport::MariaDbServer *server = testsupport::TestMariaDb();
  ASSERT_NE(server, nullptr);
  TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, *server)) << db.GetErrorText().toStdString();
  // For this session only, the server's clock stands 5000 s ahead.
  ASSERT_TRUE(db.ExecQuery(QByteArray("SET timestamp = UNIX_TIMESTAMP() + 5000")));
  testsupport::ScriptedDialogs dialogs;
  QStringList status;
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  dialogs.answerMessage(core::mbNo);
  EXPECT_FALSE(CheckCentralServerTime(db, [&](const QString &s) { status << s; }));
  ASSERT_EQ(dialogs.messages.size(), 1);
  const QString question = dialogs.messages[0].text;
  EXPECT_TRUE(question.contains(S(" sekund (PC pozadu)"))) << question.toStdString();
  EXPECT_TRUE(question.endsWith(S("Chcete přesto pokračovat?"))) << question.toStdString();
  EXPECT_TRUE(status.contains(question));
  EXPECT_LT(qAbs(QDateTime::currentSecsSinceEpoch() - before), 600);
}

}  // namespace
