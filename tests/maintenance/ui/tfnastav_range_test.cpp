// "Range" of the options dialog against the real MariaDB server.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/ui/tfnastav.h"
#include "core/ui/waitwindows.h"
#include "maintenance/centralregistry.h"
#include "maintenance/mariadbserver.h"
#include "maintenance/tmydb.h"
#include "maintenance/ui/centralsession.h"
#include "maintenance/ui/stalledserver.h"
#include "maintenance/ui/tflogsql.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

namespace {
// The SIM register's database account set to the test server; the
// server's own port comes with the host.
auto &SimRegisterOn(const testsupport::MariaDbServer &server) {
  auto &sim = core::Settings.ParZaradSim;
  sim.kJmenoHostname = server.host + u':' + QString::number(server.port);
  sim.kUzivJmeno = server.user;
  sim.kHeslo = server.password;
  sim.kJmenoSQLDatabaze = server.db;
  return sim;
}

// The SIM register's APN list on the test server.
void MakeApnTable(const testsupport::MariaDbServer &server) {
  maintenance::TMyDB db;
  ASSERT_TRUE(db.Connect(server.host.toUtf8(), server.port, 10, server.user.toUtf8(),
                         server.password.toUtf8(), false, server.db.toUtf8()));
  ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TABLE IF EXISTS APN_STATE")));
  ASSERT_TRUE(db.ExecQuery(QByteArray("CREATE TABLE APN_STATE (ID INT, APN VARCHAR(120))")));
  ASSERT_TRUE(db.ExecQuery(QByteArray(
      "INSERT INTO APN_STATE VALUES (1,'internet.t-mobile.cz'),(2,'private.o2'),(3,'m2m.vodafone')")));
}

// The login database's table of people, with one row.
void MakePersonTable(const testsupport::MariaDbServer &server, const char *row) {
  maintenance::TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, server));
  for (const QByteArray &q : {QByteArray("DROP TABLE IF EXISTS TD_PERSON"),
                              QByteArray("CREATE TABLE TD_PERSON (ID VARCHAR(10), CELEJMENO VARCHAR(60), "
                                         "HASH CHAR(40), FUNKCE VARCHAR(20))"),
                              QByteArray("INSERT INTO TD_PERSON VALUES ") + row})
    ASSERT_TRUE(db.ExecQuery(q)) << q.constData() << db.GetErrorText().toStdString();
}

// The login box lists Person, the one person of the login server the
// settings name; the central database is reached with the settings.
void ExpectLoginListsAndCentralReached(const QString &person) {
  // The persons are read once the box runs: it is answered once it has them.
  testsupport::AnswerModal<maintenance::TfLogSql>(
      [person](maintenance::TfLogSql *d) {
        auto *names = d->findChild<QComboBox *>(QStringLiteral("cJmenoUziv"));
        EXPECT_EQ(names->count(), 1);
        EXPECT_EQ(names->currentText(), person);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butStorno")), Qt::LeftButton);
      },
      60000,
      [](maintenance::TfLogSql *d) {
        return d->findChild<QPushButton *>(QStringLiteral("butOk"))->isEnabled();
      });
  QString name;
  EXPECT_FALSE(maintenance::ShowSqlLogin(name));
  maintenance::TMyDB central;
  bool connected = false;
  QStringList lines;
  EXPECT_TRUE(maintenance::ConnectCentralDb(central, connected, [&](const QString &l) { lines << l; }))
      << lines.join(u'\n').toStdString();
  EXPECT_TRUE(connected);
}

// The central and login servers on the test server's own port, not the
// default one.
class OptionsDialogServers : public centraltest::CentralDbTest<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CentralDbTest::SetUp());
    ASSERT_NE(server->port, 3306);
    // The time-outs a fresh install's settings file gives: Ok refuses empty ones.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral(" 3000");
  }
};
}  // namespace

TEST(OptionsDialogRange, ListsTheApnRowsOfTheSimRegisterDatabase) {
  ASSERT_TRUE(maintenance::LoadMySqlLibrary());
  const testsupport::MariaDbServer *server = testsupport::TestMariaDb();
  ASSERT_NE(server, nullptr);
  centraltest::RegistryLock lock(*server);  // the table is shared with the test below
  ASSERT_TRUE(lock.Held());
  ASSERT_NO_FATAL_FAILURE(MakeApnTable(*server));
  maintenance::InstallCentralDb();
  const core::FCFG saved = core::Settings;
  auto &sim = SimRegisterOn(*server);

  core::TfNastav d;
  auto *list = d.findChild<QListWidget *>(QStringLiteral("ListAPN"));
  ASSERT_NE(list, nullptr);
  d.NaplnOvlPrvky();
  d.show();
  d.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
  QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("butVyberAPN")), Qt::LeftButton);
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("internet.t-mobile.cz"));
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("m2m.vodafone"));
  EXPECT_EQ(d.PoleAPN[1].ID, 2u);
  EXPECT_EQ(list->currentRow(), 0);
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("eAPNZarSIM"))->text(), QStringLiteral("private.o2"));
  // A Ctrl+click takes the highlight off the row clicked: Enter then
  // takes no APN and keeps the one typed.
  QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("butVyberAPN")), Qt::LeftButton);
  ASSERT_TRUE(list->isVisible());
  const QPoint at = list->visualItemRect(list->item(2)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  ASSERT_TRUE(list->selectedItems().isEmpty());
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("eAPNZarSIM"))->text(), QStringLiteral("private.o2"));

  // A wrong password: the client's text, which never holds the password.
  testsupport::ScriptedDialogs dialogs;
  sim.kHeslo = QStringLiteral("wrong-pass-99");
  QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("butVyberAPN")), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("Access denied")));
  EXPECT_FALSE(dialogs.messages[0].text.contains(QStringLiteral("wrong-pass-99")));
  EXPECT_FALSE(list->isVisible());
  core::Settings = saved;
  core::SetCentralDbFactory({});
}

// The central and login databases' servers typed into the options dialog
// reach the windows that connect to them, on the test server's own port.
TEST_F(OptionsDialogServers, TheCentralAndLoginServersAreSetWithTheirPortsAndUsed) {
  ASSERT_NO_FATAL_FAILURE(MakePersonTable(*server, "('A1','Adam',SHA1('A1x'),'')"));
  const core::FCFG saved = core::Settings;
  core::TParQelEvid &p = core::Settings.ParQelEvid;
  p.kQelEvidHostname = QStringLiteral("localhost");
  p.kLoginSqlHostname = QStringLiteral("localhost");
  p.kLoginSqlUzivatel = p.kQelEvidUzivatel = server->user;
  p.kLoginSqlHeslo = p.kQelEvidHeslo = server->password;
  p.kLoginSqlJmenoDB = p.kQelEvidJmenoSQLDB = server->db;

  {
    core::TfNastav d;
    d.NaplnOvlPrvky();
    d.show();
    auto *pages = d.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    QWidget *tab = d.findChild<QWidget *>(QStringLiteral("tabQelEvid"));
    ASSERT_NE(tab, nullptr);
    pages->setCurrentWidget(tab);
    auto type = [&](const char *name, const QString &text) {
      QWidget *w = d.findChild<QWidget *>(QString::fromLatin1(name));
      ASSERT_NE(w, nullptr) << name;
      EXPECT_TRUE(w->isVisible()) << name;
      w->setFocus();
      QTest::keyClick(w, Qt::Key_End);
      for (int i = 0; i < 40; ++i) QTest::keyClick(w, Qt::Key_Backspace);
      QTest::keyClicks(w, text);
    };
    EXPECT_EQ(d.findChild<QSpinBox *>(QStringLiteral("eQelEvidPort"))->value(), 3306);
    const QString port = QString::number(server->port);
    type("eQelEvidHostname", server->host);
    type("eQelEvidPort", port);
    type("eLoginSqlHostname", server->host);
    type("eLoginSqlPort", port);
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
  }
  const QString expected = server->host + u':' + QString::number(server->port);
  EXPECT_EQ(p.kQelEvidHostname, expected);
  EXPECT_EQ(p.kLoginSqlHostname, expected);

  ExpectLoginListsAndCentralReached(QStringLiteral("Adam"));
  core::Settings = saved;
}

// The walk of a new user: every server keeps its default host "localhost";
// only the ports and the accounts are set, in the dialog alone.
TEST_F(OptionsDialogServers, LocalhostWithOnlyThePortAndTheAccountsTypedReachesEveryDatabase) {
  ASSERT_NO_FATAL_FAILURE(MakeApnTable(*server));
  ASSERT_NO_FATAL_FAILURE(MakePersonTable(*server, "('B2','Berta',SHA1('B2y'),'')"));
  const core::FCFG saved = core::Settings;
  core::SetConfigDefaults();
  core::TParQelEvid &p = core::Settings.ParQelEvid;
  ASSERT_EQ(p.kQelEvidHostname, QStringLiteral("localhost"));
  ASSERT_EQ(p.kLoginSqlHostname, QStringLiteral("localhost"));
  ASSERT_EQ(core::Settings.ParZaradSim.kJmenoHostname, QStringLiteral("localhost"));
  maintenance::InstallCentralDb();
  testsupport::ScriptedDialogs dialogs;
  {
    core::TfNastav d;
    d.NaplnOvlPrvky();
    d.show();
    auto *pages = d.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    auto type = [&](const char *name, const QString &text) {
      QWidget *w = d.findChild<QWidget *>(QString::fromLatin1(name));
      ASSERT_NE(w, nullptr) << name;
      pages->setCurrentWidget(w->parentWidget());
      EXPECT_TRUE(w->isVisible()) << name;
      w->setFocus();
      QTest::keyClick(w, Qt::Key_End);
      for (int i = 0; i < 40; ++i) QTest::keyClick(w, Qt::Key_Backspace);
      QTest::keyClicks(w, text);
    };
    const QString port = QString::number(server->port);
    for (const char *prefix : {"eQelEvid", "eLoginSql"}) {
      const QByteArray f(prefix);
      ASSERT_NO_FATAL_FAILURE(type((f + "Port").constData(), port));
      ASSERT_NO_FATAL_FAILURE(type((f + "JmenoSQL").constData(), server->db));
      ASSERT_NO_FATAL_FAILURE(type((f + "UzivJmeno").constData(), server->user));
      ASSERT_NO_FATAL_FAILURE(type((f + "Heslo").constData(), server->password));
    }
    ASSERT_NO_FATAL_FAILURE(type("ePortZarSIM", port));
    ASSERT_NO_FATAL_FAILURE(type("eJmenoSQLZarSIM", server->db));
    ASSERT_NO_FATAL_FAILURE(type("eUzivJmenoSIM", server->user));
    ASSERT_NO_FATAL_FAILURE(type("eHesloZarSIM", server->password));
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
    ASSERT_TRUE(d.Ok);

    // The SIM register's APN list, from the dialog shown again.
    d.NaplnOvlPrvky();
    d.show();
    pages->setCurrentIndex(1);
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("butVyberAPN")), Qt::LeftButton);
    EXPECT_EQ(d.findChild<QListWidget *>(QStringLiteral("ListAPN"))->count(), 3);
    d.reject();
  }
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
  const QString expected = QStringLiteral("localhost:") + QString::number(server->port);
  EXPECT_EQ(p.kQelEvidHostname, expected);
  EXPECT_EQ(p.kLoginSqlHostname, expected);
  EXPECT_EQ(p.kQelEvidHeslo, server->password);
  EXPECT_EQ(p.kLoginSqlJmenoDB, server->db);

  ExpectLoginListsAndCentralReached(QStringLiteral("Berta"));
  core::Settings = saved;
  core::SetCentralDbFactory({});
}

// Another session holds the APN table locked: the list's query waits on the
// server. Enter in the wait window ends that wait at once, without a word,
// and leaves the dialog open with its list closed.
TEST_F(OptionsDialogServers, EnterEndsTheWaitForAnApnTableAnotherSessionHolds) {
  ASSERT_NO_FATAL_FAILURE(MakeApnTable(*server));
  ASSERT_TRUE(db.ExecQuery(QByteArray("LOCK TABLES APN_STATE WRITE"))) << db.GetErrorText().toStdString();
  const core::FCFG saved = core::Settings;
  SimRegisterOn(*server);
  maintenance::InstallCentralDb();
  core::InstallWaitWindows();
  testsupport::ScriptedDialogs dialogs;

  // The server's list of sessions, read over a handle of the test's own
  // (not a client of the program, whose waits this one would join).
  const maintenance::MySqlApi *api = maintenance::MySql();
  maintenance::MYSQL *watcher = api->mysql_init(nullptr);
  ASSERT_NE(api->mysql_real_connect(watcher, server->host.toUtf8().constData(),
                                    server->user.toUtf8().constData(), server->password.toUtf8().constData(),
                                    nullptr, unsigned(server->port), nullptr, 0),
            nullptr);
  auto selectWaits = [&] {
    if (api->mysql_query(watcher,
                         "SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                         "WHERE INFO LIKE 'SELECT ID,APN FROM APN_STATE%'") != 0)
      return false;
    maintenance::MYSQL_RES *r = api->mysql_store_result(watcher);
    maintenance::MYSQL_ROW row = r ? api->mysql_fetch_row(r) : nullptr;
    const bool waits = row && row[0] && QByteArray(row[0]) != "0";
    if (r) api->mysql_free_result(r);
    return waits;
  };
  bool ended = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    core::TfWait *wait = core::CurrentWaitWindow();
    if (ended || !wait || !wait->isVisible() || !selectWaits()) return;
    ended = true;
    QTest::keyClick(wait, Qt::Key_Return);
  });
  {
    core::TfNastav d;
    d.NaplnOvlPrvky();
    d.show();
    QTabBar *tabs = d.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    watch.start();
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("butVyberAPN")), Qt::LeftButton);
    EXPECT_LT(t.elapsed(), testsupport::kBackFromStallMs);  // old: the client's read time-out of 30 s
    watch.stop();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.findChild<QListWidget *>(QStringLiteral("ListAPN"))->isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty())  // old: "Lost connection to server during query"
        << dialogs.messages.value(0).text.toStdString();
    EXPECT_FALSE(core::WaitEndedByUser);
  }
  api->mysql_close(watcher);
  // The query left behind ends with the lock.
  EXPECT_TRUE(db.ExecQuery(QByteArray("UNLOCK TABLES")));
  EXPECT_TRUE(testsupport::WaitUntil([] { return maintenance::CentralDbCallsUnderWay() == 0; }, 60000));
  core::SetWaitWindows(nullptr);
  core::SetCentralDbFactory({});
  core::Settings = saved;
}
