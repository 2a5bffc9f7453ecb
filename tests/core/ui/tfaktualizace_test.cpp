// The update check against a local HTTP server (Python's file server).
#include "core/ui/tfaktualizace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/ui/waitwindows.h"
#include "core/update.h"
#include "core/waits.h"
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "support/modalanswer.h"
#include "support/recordingwaits.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace core;
using testsupport::WriteFile;

namespace {

using testsupport::ReadAll;

// Runs the update check against a local server and a program folder made for the test. A test
// first puts packages and a version page on the server, then arms WhenShown or NeverShown, and
// last calls CheckForUpdates, which keeps control while the update window is open. Settings and
// ProgramDir are globals, saved in SetUp and restored in TearDown.
class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.filePath(QStringLiteral("server"));
    program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(root + QStringLiteral("/files"));
    QDir().mkpath(program + QStringLiteral("/KONFIG"));
    const int port = server.Start(root);
    // A port of 0 means the server did not start; its output is shown as the reason.
    ASSERT_GT(port, 0) << server.Output().toStdString();
    savedSettings = Settings;
    savedProgramDir = ProgramDir;
    Settings.kAktuServer = QStringLiteral("http://127.0.0.1:") + QString::number(port);
    Settings.kAktuTimeout = 20;
    Settings.kProxyHost.clear();
    Settings.Adresare.KONFIG = QStringLiteral("KONFIG");
    ProgramDir = program + u'/';
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1.0.5"));
    ProgramSwitches.EndTavrim = false;
  }
  void TearDown() override {
    server.Stop();
    Settings = savedSettings;
    ProgramDir = savedProgramDir;
    QCoreApplication::setApplicationVersion(QString());
    SetInstallerStarter({});
    QDir::setCurrent(QCoreApplication::applicationDirPath());
  }

  // A version page: the English keys carry Latest/Minimum; the keys without
  // suffix always announce a far newer program, which must not be used.
  void Page(const char *latest, const char *minimum, int par, const QString &sha = QString(),
            const QByteArray &extra = {}) {
    // The checksum given as sha belongs to the installer. Lines for other packages come in through
    // extra, which is placed inside the first list, before the firmware list begins.
    QByteArray page = "<html><dl>\r\n<dt>TAVRIMAKT</dt>\r\n<dd>9.9.9.9</dd>\r\n<dt>TAVRIMAKT_E</dt>\r\n<dd>";
    page += latest;
    page += "</dd>\r\n<dt>TAVRIMMIN_E</dt>\r\n<dd>";
    page += minimum;
    page += "</dd>\r\n<dt>PAR</dt>\r\n<dd>" + QByteArray::number(par) + "</dd>\r\n";
    if (!sha.isEmpty()) page += "<dt>SHA256 instal_e.zip</dt>\r\n<dd>" + sha.toLatin1() + "</dd>\r\n";
    page += extra;
    page +=
        "</dl>\r\n<p>Aktualni verze firmware</p>\r\n<dl>\r\n<dt>33 modem</dt>\r\n<dd>FW "
        "4.0</dd>\r\n</dl>\r\n";
    WriteFile(root + QStringLiteral("/files/version.htm"), page);
  }

  // Zips Files (written first with their names as content) from a scratch
  // folder under the given name into the server's files.
  void Package(const QString &zipName, const QStringList &entries) {
    // Two levels deep, so that an entry such as "../x" still stays within the test's temporary
    // folder. The folder is shared by the packages of a test, but zip takes just the entries it is
    // given.
    const QString src = dir.filePath(QStringLiteral("pkg/a"));
    QDir().mkpath(src);
    for (const QString &e : entries) {
      QDir().mkpath(QFileInfo(src + u'/' + e).path());
      // With its own name as content, an unpacked file tells which entry it came from.
      WriteFile(src + u'/' + e, e.toUtf8());
    }
    QProcess zip;
    // Entries are named relative to this folder, so they are stored in the archive exactly as the
    // test lists them.
    zip.setWorkingDirectory(src);
    zip.start(QStringLiteral("zip"),
              QStringList{QStringLiteral("-q"), root + QStringLiteral("/files/") + zipName} + entries);
    ASSERT_TRUE(zip.waitForFinished(10000));
    ASSERT_EQ(zip.exitCode(), 0);
  }

  // The checksum line of a package on the server, name and value on one line.
  QByteArray SumLine(const QString &zipName) {
    // Reads the package from the server's folder, so Package has to run first, and a later change
    // to the file needs a new line.
    return "<dt>SHA256 " + zipName.toLatin1() + "</dt><dd>" +
           FileSha256(root + QStringLiteral("/files/") + zipName).toLatin1() + "</dd>\r\n";
  }

  // Acts on the update window once it is shown; a window the action
  // leaves open is rejected after the time-out and fails the test.
  void WhenShown(std::function<void(TfAktualizace *)> action) {
    // Must be called before CheckForUpdates, since the action runs inside the modal loop of the
    // window. Actions may therefore write to the test's local variables, which are read after the
    // check returns.
    testsupport::AnswerModal<TfAktualizace>(std::move(action), 30000);
  }

  // Rejects the update window should it ever be shown; set by tests that
  // expect none.
  void NeverShown(bool &shown) {
    // Looks every 20 ms while events are processed. The timer belongs to watchers and goes with
    // the fixture; it holds shown by reference.
    auto *t = new QTimer(&watchers);
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [&shown] {
      // The pointer is null while no update window exists, so it is tested first.
      if (fAktualizace && fAktualizace->isVisible()) {
        shown = true;
        // Without this an unexpected window would hold the check in its modal loop, and the test
        // would hang instead of failing.
        fAktualizace->reject();
      }
    });
    t->start();
  }

  // The progress lines of the update window. They must be read while the window is open, as it is
  // gone once the check returns.
  QStringList listLines(TfAktualizace *w) {
    QStringList l;
    auto *list = w->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    for (int i = 0; i < list->count(); ++i) l << list->item(i)->text();
    return l;
  }

  QTemporaryDir dir;
  QString root, program;
  testsupport::LocalHttpServer server;
  QObject watchers;
  FCFG savedSettings;
  QString savedProgramDir;
};

}  // namespace

TEST_F(UpdateCheck, OffersNewerConfigurationFilesAndUnpacksThemIntoTheConfigurationFolder) {
  Package(QStringLiteral("KestunPar.zip"), {QStringLiteral("ListMod.PAR"), QStringLiteral("MOD/Modem.par")});
  Package(QStringLiteral("instal_e.zip"), {QStringLiteral("setup.sh")});
  Page("2.1.0.5", "2.0", 57, QString(), SumLine(QStringLiteral("KestunPar.zip")));
  testsupport::ScriptedDialogs dialogs;
  QString offer;
  bool closed = false;
  WhenShown([&](TfAktualizace *w) {
    offer = w->findChild<QLabel *>(QStringLiteral("labText"))->text();
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butAno")), Qt::LeftButton);
    // Read right after the click: a successful installation has finished and closed the window by
    // the time the click returns.
    closed = !w->isVisible();
  });
  CheckForUpdates(true);
  EXPECT_EQ(offer,
            QStringLiteral("New version of configuration files is available.\nAre you sure to update?"));
  EXPECT_TRUE(closed);
  EXPECT_EQ(fAktualizace, nullptr);
  const QString konfig = program + QStringLiteral("/KONFIG/");
  EXPECT_EQ(ReadAll(konfig + QStringLiteral("MOD/Modem.par")), QByteArray("MOD/Modem.par"));
  EXPECT_EQ(ReadAll(konfig + QStringLiteral("ListMod.PAR")), QByteArray("ListMod.PAR"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Configuration files are saved to ") + konfig + u'.');
  // The server's page is now the installed one: the next check offers nothing.
  EXPECT_TRUE(ReadAll(konfig + QStringLiteral("version.htm")).contains("<dd>57</dd>"));
  ASSERT_FALSE(FirmwareVersions.isEmpty());
  // Comes from the second list of the page, where "33 modem" gives the number 33 and the line
  // below it the version.
  EXPECT_EQ(FirmwareVersions.last(), (TFirmwareVersion{33, QStringLiteral("FW 4.0")}));
  // Now the installed page and the server's both say 57, so the user who asked for the check is
  // told there is nothing new.
  CheckForUpdates(true);
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("No new verison available."));
}

TEST_F(UpdateCheck, RefusesAPackageThatReachesOutsideTheConfigurationFolder) {
  // Made from inside "pkg/a": the entry "../x" points at "pkg/x".
  Package(QStringLiteral("KestunPar.zip"), {QStringLiteral("ListMod.PAR"), QStringLiteral("../x")});
  Package(QStringLiteral("instal_e.zip"), {QStringLiteral("setup.sh")});
  // The checksum matches the package as it is, so the refusal must come from the entry's path and
  // not from the download.
  Page("2.1.0.5", "2.0", 3, QString(), SumLine(QStringLiteral("KestunPar.zip")));
  testsupport::ScriptedDialogs dialogs;
  QStringList lines;
  WhenShown([&](TfAktualizace *w) {
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butAno")), Qt::LeftButton);
    // A failed installation leaves the window open with its reason as the last line, so the lines
    // can be read before the second button closes it.
    lines = listLines(w);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butKonec")), Qt::LeftButton);
  });
  CheckForUpdates(false);
  EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("Extraction error in configuration files."));
  // The harmless entry is missing too: one bad path refuses the whole package.
  EXPECT_FALSE(QFile::exists(program + QStringLiteral("/KONFIG/ListMod.PAR")));
  // This is where "../x" would land when unpacked from the configuration folder.
  EXPECT_FALSE(QFile::exists(program + QStringLiteral("/x")));
  // The version page is not taken over either, so the files do not pass for installed.
  EXPECT_FALSE(QFile::exists(program + QStringLiteral("/KONFIG/version.htm")));
}

// A package damaged before the server took its checksum: the log names the
// damaged archive, not the disk, and the folder keeps its files.
TEST_F(UpdateCheck, ADamagedPackageIsLoggedAsDamagedAndInstallsNothing) {
  // Two entries are needed: the first is sound and the second gets damaged, which shows that the
  // sound one is not installed on its own.
  Package(QStringLiteral("KestunPar.zip"), {QStringLiteral("ListMod.PAR"), QStringLiteral("MOD/Modem.par")});
  Package(QStringLiteral("instal_e.zip"), {QStringLiteral("setup.sh")});
  const QString file = root + QStringLiteral("/files/KestunPar.zip");
  QByteArray bytes = ReadAll(file);
  // The checksum of the second entry, in its local and central header.
  const qsizetype local = bytes.indexOf("PK\x03\x04", 4),
                  central = bytes.indexOf("PK\x01\x02", bytes.indexOf("PK\x01\x02") + 4);
  // The first search starts at 4 to pass over the local header at the very start of the archive;
  // the other takes the second central header, which lies behind the local ones.
  ASSERT_TRUE(local > 0 && central > local);
  // One bit is flipped the same way in both headers, at the offsets where the zip format keeps the
  // checksum. The headers still agree with each other, so the fault appears when the data are
  // unpacked and summed.
  bytes[local + 14] = char(bytes[local + 14] ^ 1);
  bytes[central + 16] = char(bytes[central + 16] ^ 1);
  WriteFile(file, bytes);
  // Taken after the damage, so the package matches its listed checksum and gets as far as the
  // unpacking.
  Page("2.1.0.5", "2.0", 57, QString(), SumLine(QStringLiteral("KestunPar.zip")));
  const QString konfig = program + QStringLiteral("/KONFIG");
  // An older file of the same name, which a partial installation would overwrite.
  WriteFile(konfig + QStringLiteral("/ListMod.PAR"), "old list");
  QStringList log;
  testsupport::CaptureLog(log);
  // Removes the log writer even when an ASSERT leaves the test early. Declared after log, it is
  // destroyed before it, so the writer does not outlast the list it fills.
  const struct Unset {
    ~Unset() { core::SetLogWriter({}); }
  } unset;
  testsupport::ScriptedDialogs dialogs;
  QStringList lines;
  WhenShown([&](TfAktualizace *w) {
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butAno")), Qt::LeftButton);
    lines = listLines(w);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butKonec")), Qt::LeftButton);
  });
  CheckForUpdates(false);
  EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("Extraction error in configuration files."));
  const QString archive = program + QStringLiteral("/TempTavrimWWW/KestunPar.zip");
  EXPECT_TRUE(log.contains(QStringLiteral("Damaged archive ") + archive +
                           QStringLiteral(": MOD/Modem.par: CRC error")))
      << log.join(u'\n').toStdString();
  // Hidden entries are listed as well, so a half-written or temporary file left in the folder
  // would show.
  EXPECT_EQ(QDir(konfig).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("ListMod.PAR")});
  EXPECT_EQ(ReadAll(konfig + QStringLiteral("/ListMod.PAR")), "old list");
  // Beside the configuration folder just the download folder remains; no other folder used for
  // unpacking may be left behind.
  EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("KONFIG"), QStringLiteral("TempTavrimWWW")}));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The configuration files decide what the parameter editor writes to
// stations: a wrong checksum, or none over plain http, installs nothing.
TEST_F(UpdateCheck, ConfigurationFilesWithoutAMatchingChecksumAreNotInstalled) {
  Package(QStringLiteral("KestunPar.zip"), {QStringLiteral("ListMod.PAR")});
  Package(QStringLiteral("instal_e.zip"), {QStringLiteral("setup.sh")});
  // In the case "cut short" the closing tag is taken out and three characters are chopped, the
  // line end and one digit. That leaves 63 of 64 digits, which must count as a wrong checksum and
  // not as a missing one.
  struct Case {
    const char *name;
    QByteArray listed;
    const char *message;
  } cases[] = {
      {"wrong", "<dt>SHA256 KestunPar.zip</dt><dd>" + QByteArray(64, '0') + "</dd>\r\n",
       "do not match their checksum"},
      {"cut short", SumLine(QStringLiteral("KestunPar.zip")).replace("</dd>", "").chopped(3) + "</dd>\r\n",
       "do not match their checksum"},
      {"none over http", {}, "not reached over https"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The number stays 57 in each round and is offered again, because a refused package leaves no
    // version page behind.
    Page("2.1.0.5", "2.0", 57, QString(), c.listed);
    testsupport::ScriptedDialogs dialogs;
    QStringList lines;
    WhenShown([&](TfAktualizace *w) {
      QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butAno")), Qt::LeftButton);
      lines = listLines(w);
      QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butKonec")), Qt::LeftButton);
    });
    CheckForUpdates(false);
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("The configuration files were not installed."));
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The message gives the reason for the refusal, while the window's last line is the same in
    // the three cases.
    EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromUtf8(c.message)))
        << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/KONFIG/ListMod.PAR")));
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/KONFIG/version.htm")));
    // The refused package is also removed from the download folder.
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/TempTavrimWWW/KestunPar.zip")));
  }
  // Over https a package without a listed checksum goes in only on the
  // user's yes; No is the default.
  Settings.kAktuServer = QStringLiteral("https://updates.example");
  // These cases ask the decision function directly, without a window or a download.
  const struct {
    const char *what;
    int answer;  // mbNone: the default button
    bool installed;
  } answers[] = {{"yes", mbYes, true}, {"no", mbNo, false}, {"default", mbNone, false}};
  for (const auto &a : answers) {
    SCOPED_TRACE(a.what);
    testsupport::ScriptedDialogs dialogs;
    // For mbNone no answer is scripted, so the message falls to its default button and nothing is
    // installed.
    if (a.answer != mbNone) dialogs.answerMessage(a.answer);
    EXPECT_EQ(ConfigPackageMayInstall(root + QStringLiteral("/files/KestunPar.zip"), QString()), a.installed);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].buttons, mbYes | mbNo);
    EXPECT_EQ(dialogs.messages[0].defaultButton, mbNo);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("cannot be verified")))
        << dialogs.messages[0].text.toStdString();
  }
}

TEST_F(UpdateCheck, ServerMinimumAboveItsLatestNeverOffersConfigurationFiles) {
  Page("2.1.0.5", "2.2", 99);
  Package(QStringLiteral("KestunPar.zip"), {QStringLiteral("ListMod.PAR")});
  Package(QStringLiteral("instal_e.zip"), {QStringLiteral("setup.sh")});
  testsupport::ScriptedDialogs dialogs;
  testsupport::RecordingWaits waits;
  bool shown = false;
  NeverShown(shown);
  CheckForUpdates(true);
  // Gives the 20 ms timer time to notice a window that opens after the check has returned.
  testsupport::Pump(50);
  EXPECT_FALSE(shown);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("No new verison available."));
  // The wait is announced once and ended once; the dash marks its end.
  EXPECT_EQ(waits.events, (QStringList{QStringLiteral("Checking new version..."), QStringLiteral("-")}));

  // The silent check shows no wait.
  waits.events.clear();
  CheckForUpdates(false);
  EXPECT_TRUE(waits.events.isEmpty());
}

TEST_F(UpdateCheck, MissingFilesOnTheServerEndTheCheckWithTheRepeatQuestion) {
  // The page promises newer files but neither package is on the server.
  Page("2.1.0.5", "2.0", 3);  // no packages: the HEADs fail
  testsupport::ScriptedDialogs dialogs;
  CheckForUpdates(true);
  EXPECT_TRUE(dialogs.messages.isEmpty());  // a failed HEAD ends silently
  // Now the page itself cannot be fetched. Unlike a missing package, this brings the question
  // whether to repeat.
  QFile::remove(root + QStringLiteral("/files/version.htm"));
  dialogs.answerMessage(mbYes);  // repeat once, then give up
  dialogs.answerMessage(mbNo);
  CheckForUpdates(true);
  // Yes causes a second attempt, which fails and asks again; No then ends the check, so two
  // messages are expected.
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Updating is not seccessful, are you want to repeat?"));
  EXPECT_EQ(fAktualizace, nullptr);
}

TEST_F(UpdateCheck, CancelOfTheProgramOfferTurnsToTheConfigurationOffer) {
  Package(QStringLiteral("KestunPar.zip"), {QStringLiteral("ListMod.PAR")});
  Package(QStringLiteral("instal_e.zip"), {QStringLiteral("setup.sh")});
  // Running 2.1.0.5: a minimum of 2.0 leaves the program update optional,
  // 2.1.0.9 makes it follow the configuration files at once.
  for (const bool needed : {false, true}) {
    SCOPED_TRACE(needed);
    // The first round installs the page with the number 8, so the second needs 9 to have its
    // configuration files offered again.
    Page("2.2", needed ? "2.1.0.9" : "2.0", needed ? 9 : 8, QString(),
         SumLine(QStringLiteral("KestunPar.zip")));
    // Removed so that finding it after the second round proves that this round installed it.
    QFile::remove(program + QStringLiteral("/KONFIG/ListMod.PAR"));
    testsupport::ScriptedDialogs dialogs;  // the installer's save dialog is cancelled
    QStringList offers;
    bool yesEnabled = false;
    // The steps follow one window through its offers: the program is declined, the configuration
    // files are accepted, and the text is read again to see what comes next. The window must stay
    // open after the first button, as the second offer appears in it.
    WhenShown([&](TfAktualizace *w) {
      offers << w->findChild<QLabel *>(QStringLiteral("labText"))->text();
      QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butKonec")),
                        Qt::LeftButton);  // not now: the configuration files instead
      offers << w->findChild<QLabel *>(QStringLiteral("labText"))->text();
      EXPECT_TRUE(w->isVisible());
      QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butAno")), Qt::LeftButton);
      offers << w->findChild<QLabel *>(QStringLiteral("labText"))->text();
      yesEnabled = w->findChild<QPushButton *>(QStringLiteral("butAno"))->isEnabled();
      // Closes the window when the program is offered once more.
      QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butKonec")), Qt::LeftButton);
    });
    CheckForUpdates(true);
    // Three texts show that the action ran through to its end, and once only.
    ASSERT_EQ(offers.size(), 3);
    EXPECT_EQ(offers[0], ProgramOfferText());
    EXPECT_EQ(offers[1], ConfigOfferText(needed));
    EXPECT_EQ(ReadAll(program + QStringLiteral("/KONFIG/ListMod.PAR")), QByteArray("ListMod.PAR"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    if (needed) {
      // The program download was asked for at once.
      EXPECT_EQ(dialogs.fileRequests.size(), 1);
    } else {
      // The program is offered again.
      EXPECT_TRUE(dialogs.fileRequests.isEmpty());
      EXPECT_EQ(offers[2], ProgramOfferText());
      // The button must be usable again after the configuration files have been installed.
      EXPECT_TRUE(yesEnabled);
    }
    EXPECT_EQ(fAktualizace, nullptr);
  }
}

TEST_F(UpdateCheck, AnOversizedVersionPageIsRefusedWithItsReasonAndLeavesNoPage) {
  Package(QStringLiteral("KestunPar.zip"), {QStringLiteral("ListMod.PAR")});
  Package(QStringLiteral("instal_e.zip"), {QStringLiteral("setup.sh")});
  // A page that would offer configuration files, padded past its limit.
  Page("2.1.0.5", "2.0", 57, QString(), QByteArray(VersionPageMaxBytes, ' ') + "\r\n");
  testsupport::ScriptedDialogs dialogs;
  // Declines to repeat; otherwise the same page would be fetched again.
  dialogs.answerMessage(mbNo);
  bool shown = false;
  NeverShown(shown);
  CheckForUpdates(true);
  EXPECT_FALSE(shown);
  ASSERT_EQ(dialogs.messages.size(), 1);
  // The reason stands on a line of its own above the usual question.
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("version.htm is larger than 1 MiB and was refused\n"
                                                     "Updating is not seccessful, are you want to repeat?"));
  // Neither the download folder nor the configuration folder may keep the page, since a stored one
  // could be read as the server's answer or as the installed state.
  EXPECT_FALSE(QFile::exists(program + QStringLiteral("/TempTavrimWWW/version.htm")));
  EXPECT_FALSE(QFile::exists(program + QStringLiteral("/KONFIG/version.htm")));
  EXPECT_FALSE(QFile::exists(program + QStringLiteral("/KONFIG/ListMod.PAR")));
  EXPECT_EQ(fAktualizace, nullptr);
}

// Enter, Esc or the close box of "Checking new version..." ends the check
// at once, at whichever request it waits for: nothing further is asked or
// offered.
TEST_F(UpdateCheck, LeavingTheWaitWindowEndsTheCheck) {
  // The system accepts the connection for the listening server, so the check gets through and then
  // waits for a reply.
  QTcpServer silent;  // takes the request and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  Settings.kAktuServer = QStringLiteral("http://127.0.0.1:") + QString::number(silent.serverPort());
  // Short, so that a check which ignores the user still ends by itself after three seconds.
  Settings.kAktuTimeout = 3;
  // The real wait windows are needed here, because the test presses keys in one and closes it.
  InstallWaitWindows();
  enum Way { Enter, Esc, CloseBox };
  for (const Way way : {Enter, Esc, CloseBox}) {
    SCOPED_TRACE(way == Enter ? "Enter" : way == Esc ? "Esc" : "close box");
    testsupport::ScriptedDialogs dialogs;
    // Used only if leaving fails: the time-out would then ask to repeat, and this answer ends the
    // check so that the test fails instead of hanging.
    dialogs.answerMessage(mbNo);
    bool left = false;
    QTimer poll;
    poll.setInterval(20);
    // Runs inside the event loop of the waiting check, as CheckForUpdates does not return before
    // the wait is over.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // Left once the request has reached the server.
      if (left || !silent.hasPendingConnections()) return;
      for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() != u"fWait" || !w->isVisible()) continue;
        // Set before the window is acted on, so a later tick does not act a second time.
        left = true;
        if (way == CloseBox)
          w->close();
        else
          QTest::keyClick(w, way == Enter ? Qt::Key_Return : Qt::Key_Escape);
      }
    });
    poll.start();
    CheckForUpdates(true);
    poll.stop();
    EXPECT_TRUE(left);
    EXPECT_TRUE(dialogs.messages.isEmpty());  // old: the repeat question after the time-out
    EXPECT_EQ(fAktualizace, nullptr);
    // The flag must be down again after the check, or the next wait would look as if the user had
    // already ended it.
    EXPECT_FALSE(WaitEndedByUser);
    while (silent.hasPendingConnections()) delete silent.nextPendingConnection();
  }
  // The wait windows are installed for the whole process, so they are taken out for the tests that
  // follow.
  SetWaitWindows(nullptr);
}
