// "Range" of the options dialog against the real MariaDB server.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "core/fcfg.h"
#include "core/ui/tfnastav.h"
#include "maintenance/mariadbserver.h"
#include "maintenance/tmydb.h"
#include "support/scripteddialogs.h"

TEST(OptionsDialogRange, ListsTheApnRowsOfTheSimRegisterDatabase) {
  ASSERT_TRUE(maintenance::LoadMySqlLibrary());
  const testsupport::MariaDbServer *server = testsupport::TestMariaDb();
  ASSERT_NE(server, nullptr);
  {
    maintenance::TMyDB db;
    ASSERT_TRUE(db.Connect(server->host.toUtf8(), server->port, 10, server->user.toUtf8(),
                           server->password.toUtf8(), false, server->db.toUtf8()));
    ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TABLE IF EXISTS APN_STATE")));
    ASSERT_TRUE(db.ExecQuery(QByteArray("CREATE TABLE APN_STATE (ID INT, APN VARCHAR(120))")));
    ASSERT_TRUE(db.ExecQuery(QByteArray(
        "INSERT INTO APN_STATE VALUES (1,'internet.t-mobile.cz'),(2,'private.o2'),(3,'m2m.vodafone')")));
  }
  maintenance::InstallCentralDb();
  const core::FCFG saved = core::Settings;
  auto &sim = core::Settings.ParZaradSim;
  // The dialog connects on port 3306; the test server's own port comes
  // with the host.
  sim.kJmenoHostname = server->host + u':' + QString::number(server->port);
  sim.kUzivJmeno = server->user;
  sim.kHeslo = server->password;
  sim.kJmenoSQLDatabaze = server->db;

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
