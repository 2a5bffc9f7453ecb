// The central login against table TD_PERSON of the real MariaDB server.
#include "maintenance/ui/tflogsql.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include "controls/ui/tpasswordedit.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "maintenance/centralregistry.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

namespace {

// The fixture gives each test a freshly created three-row TD_PERSON and login settings that point
// at the server holding it. Settings are global, so they are reset both before and after a test;
// otherwise the account or the chosen index would carry over to the next one.
class SqlLogin : public ::testing::Test, protected centraltest::CentralServer {
 protected:
  void SetUp() override {
    core::ResetState();
    // A fatal assertion inside a helper returns only from that helper. The wrapper stops SetUp as
    // well, before `server` is dereferenced below.
    ASSERT_NO_FATAL_FAILURE(ReachServer());
    TMyDB db;
    ASSERT_TRUE(centraltest::Connect(db, *server));
    // Blanks around ID and name; Eva's hash is stored in upper case.
    const QByteArray adam = Sha1Hex(
                         "A1"
                         "tajne heslo"),
                     bara = Sha1Hex("B2");
    // ID and password are joined with nothing between them before hashing, so this is the digest
    // of "E3eva". The ID used is the trimmed one: Adam's digest is made from "A1", though his row
    // holds " A1 ".
    const QByteArray eva = Sha1Hex(
                               "E3"
                               "eva")
                               .toUpper();
    // The statements depend on their order: a table left by an earlier test goes first, then the
    // new one is made and filled. The source text is UTF-8 and is converted to code page 1250
    // before sending, which matters for "Novák" and "Bára".
    for (const QByteArray &q :
         {QByteArray("DROP TABLE IF EXISTS TD_PERSON"),
          QByteArray("CREATE TABLE TD_PERSON (ID VARCHAR(10), CELEJMENO VARCHAR(60), HASH CHAR(40), "
                     "FUNKCE VARCHAR(20))"),
          "INSERT INTO TD_PERSON VALUES (' A1 ','  Adam Novák ','" + adam + "','tech'),('B2','Bára','" +
              bara + "',''),('E3','Eva','" + eva + "','')"})
      ASSERT_TRUE(db.ExecQuery(core::ToCp1250(QString::fromUtf8(q)))) << db.GetErrorText().toStdString();
    core::TParQelEvid &p = core::Settings.ParQelEvid;
    // Host and port share one setting in the form host:port, so the login does not depend on a
    // default port.
    p.kLoginSqlHostname = server->host + u':' + QString::number(server->port);
    p.kLoginSqlUzivatel = server->user;
    p.kLoginSqlHeslo = server->password;
    p.kLoginSqlJmenoDB = server->db;
    // The name matters although the persons are read from kLoginSqlJmenoDB: with "qelevid_test"
    // here, EnsureCentralLogin succeeds without asking.
    p.kQelEvidJmenoSQLDB = u"qelevid"_s;
    core::Settings.kIdxUser = 0;
  }
  void TearDown() override { core::ResetState(); }

  // The dialog reads the persons once it runs; it is answered once it has
  // them (its OK enabled), as the user sees the list.
  static void AnswerLogin(std::function<void(TfLogSql *)> answer) {
    // This must be arranged before the call that shows the dialog, because that call returns only
    // after the dialog has closed.
    testsupport::AnswerModal<TfLogSql>(std::move(answer), 60000, [](TfLogSql *d) {
      return d->findChild<QPushButton *>(u"butOk"_s)->isEnabled();
    });
  }
  // Chooses the name at `index`, types the password and presses OK.
  static void Answer(QDialog *d, int index, const QString &password) {
    d->findChild<QComboBox *>(u"cJmenoUziv"_s)->setCurrentIndex(index);
    auto *edit = d->findChild<controls::TPasswordEdit *>(u"PasswordEdit1"_s);
    // An empty password produces no key presses, so without this the text of a rejected attempt
    // would still be in the field when OK is pressed again.
    edit->clear();
    QTest::keyClicks(edit, password);
    QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
  }
};

}  // namespace

TEST(Sha1, DigestsAreFortyLowerCaseDigits) {
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // 1000 bytes fill 15 blocks of 64 and leave 40 over, so this covers hashing across several
  // blocks and the padding of a partly filled last one.
  EXPECT_EQ(Sha1Hex(QByteArray(1000, 'a')), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
}

TEST_F(SqlLogin, PersonsAreReadTrimmedAndPasswordsChecked) {
  TMyDB db;
  // The connection is handed over unopened; reading the persons includes connecting with the login
  // settings from SetUp.
  const QList<TSqlPerson> persons = ReadSqlPersons(db);
  ASSERT_EQ(persons.size(), 3);
  EXPECT_EQ(persons[0].Id, u"A1"_s);
  EXPECT_EQ(persons[0].Name, u"Adam Novák"_s);
  EXPECT_EQ(persons[1].Name, u"Bára"_s);
  const struct {
    int person;
    QString password;
    bool ok;
  } cases[] = {
      {0, u"tajne heslo"_s, true},  // blanks typed are part of the text
      {0, u"tajneheslo"_s, false}, {0, u" tajne heslo"_s, false},
      {1, QString(), true},                               // an empty password hashes the ID alone
      {1, u"x"_s, false},          {2, u"eva"_s, false},  // the stored hash is upper case
  };
  // The comparison is case-sensitive: "E3eva" yields the same forty digits as Eva's row, but in
  // lower case, so even her right password is refused.
  for (const auto &c : cases)
    EXPECT_EQ(SqlPasswordMatches(persons[c.person], c.password), c.ok)
        << c.person << " " << c.password.toStdString();
}

TEST_F(SqlLogin, AWrongPasswordIsRetriedAndTheRightOneLogsIn) {
  testsupport::ScriptedDialogs dialogs;
  core::Settings.kIdxUser = 7;  // beyond a shorter list: the first name
  AnswerLogin([](TfLogSql *d) {
    auto *combo = d->findChild<QComboBox *>(u"cJmenoUziv"_s);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(d->findChild<controls::TPasswordEdit *>(u"PasswordEdit1"_s)->echoMode(), QLineEdit::Password);
    // A refused attempt must leave the dialog open with all five characters of "wrong" selected,
    // so that typing replaces them.
    Answer(d, 1, u"wrong"_s);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->findChild<controls::TPasswordEdit *>(u"PasswordEdit1"_s)->selectedText().size(), 5);
    // Bára's stored hash is that of "B2" alone, so the empty password is her right one and closes
    // the dialog with success.
    Answer(d, 1, QString());
  });
  QString name;
  EXPECT_TRUE(ShowSqlLogin(name));
  EXPECT_EQ(name, u"Bára"_s);
  EXPECT_EQ(core::Settings.kIdxUser, 1);
  // Two attempts were made, but only the refused one may produce a message.
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"Chybné jméno nebo heslo"_s);

  // The next time the last chosen name is offered.
  AnswerLogin([](TfLogSql *d) {
    EXPECT_EQ(d->findChild<QComboBox *>(u"cJmenoUziv"_s)->currentIndex(), 1);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowSqlLogin(name));
}

// Restored from the task bar, the dialog keeps the name chosen: the list
// is not read again over it.
TEST_F(SqlLogin, MinimisedAndRestoredDialogKeepsTheChosenName) {
  // The values start at -1, so the checks at the end also fail if the answer never ran or stopped
  // early.
  int index = -1, count = -1;
  AnswerLogin([&](TfLogSql *d) {
    auto *combo = d->findChild<QComboBox *>(u"cJmenoUziv"_s);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), 1);
    ASSERT_TRUE(testsupport::MinimiseAndRestore(d));
    auto *ok = d->findChild<QPushButton *>(u"butOk"_s);
    // OK is enabled once the persons are there. Waiting for it lets a repeated read, if there were
    // one, finish before the index and count are taken.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ok->isEnabled(); }));
    index = combo->currentIndex();
    count = combo->count();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  QString name;
  EXPECT_FALSE(ShowSqlLogin(name));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(index, 1);
}

TEST_F(SqlLogin, WithoutTheDatabaseOkNamesTheServerAndTheReasonAndOnlyQuitEnds) {
  // A port nobody listens on: the one a closed listener just had.
  int closedPort = 0;
  {
    // The system picks a free port, and the listener closes at the end of the block, before the
    // login tries to connect there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  core::TParQelEvid &p = core::Settings.ParQelEvid;
  // The table copies the settings before the loop overwrites them. The second case therefore still
  // has the valid password after the first has put a wrong one into `p`.
  const struct {
    QString host, password, server, reason;
  } cases[] = {
      {p.kLoginSqlHostname, u"not-the-password"_s, p.kLoginSqlHostname, u"Access denied"_s},
      {u"127.0.0.1:"_s + QString::number(closedPort), p.kLoginSqlHeslo,
       u"127.0.0.1:"_s + QString::number(closedPort), u"Can't connect"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason.toStdString());
    testsupport::ScriptedDialogs dialogs;
    p.kLoginSqlHostname = c.host;
    p.kLoginSqlHeslo = c.password;
    // OK becomes enabled even when no person could be read. Pressing it must not close the dialog;
    // only butStorno does.
    AnswerLogin([](TfLogSql *d) {
      EXPECT_EQ(d->findChild<QComboBox *>(u"cJmenoUziv"_s)->count(), 0);
      QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
      EXPECT_TRUE(d->isVisible());
      QTest::mouseClick(d->findChild<QPushButton *>(u"butStorno"_s), Qt::LeftButton);
    });
    // A preset value shows that a failed login leaves the caller's name untouched.
    QString name = u"kept"_s;
    EXPECT_FALSE(ShowSqlLogin(name));
    EXPECT_EQ(name, u"kept"_s);
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString text = dialogs.messages[0].text;
    EXPECT_TRUE(text.contains(c.server)) << text.toStdString();
    EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"not-the-password"_s));
  }
}

TEST_F(SqlLogin, TheLoginIsAskedOncePerRunAndNotForTheTestDatabase) {
  AnswerLogin([](TfLogSql *d) { Answer(d, 0, u"tajne heslo"_s); });
  EXPECT_TRUE(EnsureCentralLogin());
  EXPECT_EQ(core::ProgramSwitches.JmenoPrihlaseneho, u"Adam Novák"_s);
  // No dialog the second time: one that opened would be turned away here.
  bool opened = false;
  // A second dialog would block the call below in its own event loop. The timer also fires inside
  // that loop, so it can note the dialog and close it.
  QTimer guard;
  guard.setInterval(10);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (auto *d = qobject_cast<TfLogSql *>(QApplication::activeModalWidget())) {
      opened = true;
      d->reject();
    }
  });
  guard.start();
  EXPECT_TRUE(EnsureCentralLogin());

  // The reset forgets the logged-in name, so the next call succeeds because of the database name
  // and not the earlier login. The guard is still running and covers this call too.
  core::ResetState();
  core::Settings.ParQelEvid.kQelEvidJmenoSQLDB = u"qelevid_test"_s;
  EXPECT_TRUE(EnsureCentralLogin());
  EXPECT_TRUE(core::ProgramSwitches.JmenoPrihlaseneho.isEmpty());
  EXPECT_FALSE(opened);
}
