// The program update against a local HTTP server: the trust decision comes
// before anything is unpacked, and the archive never lands on the program.
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/ui/tfaktualizace.h"
#include "core/update.h"
#include "support/modalanswer.h"
#include "support/recordingwaits.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace core;
using testsupport::S;
using testsupport::WriteFile;

namespace {

// A file server on 127.0.0.1 that looks up no names: it prints its port
// and serves the folder given as its argument.
const char *kServer =
    "import functools, http.server, socketserver, sys\n"
    "class Server(http.server.ThreadingHTTPServer):\n"
    "    def server_bind(self):\n"
    "        socketserver.TCPServer.server_bind(self)\n"
    "        self.server_name, self.server_port = self.server_address[:2]\n"
    "class Handler(http.server.SimpleHTTPRequestHandler):\n"
    "    def address_string(self):\n"
    "        return self.client_address[0]\n"
    "    def log_message(self, *args):\n"
    "        pass\n"
    "s = Server(('127.0.0.1', 0), functools.partial(Handler, directory=sys.argv[1]))\n"
    "print('port', s.server_address[1], flush=True)\n"
    "s.serve_forever()\n";

using testsupport::ReadAll;

// Every file below Root with its content.
QMap<QString, QByteArray> Files(const QString &root) {
  // Keys are paths relative to the root, so comparing two maps shows a file added, removed or
  // changed.
  QMap<QString, QByteArray> out;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out[QDir(root).relativeFilePath(path)] = ReadAll(path);
  }
  return out;
}

// Gives each test a Python file server and a program folder of its own below one temporary folder,
// and points the global settings at them. SetUp keeps the previous settings and program folder,
// and TearDown puts them back, since the update code reads both as globals.
class ProgramUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.filePath(S("server"));
    program = dir.filePath(S("program"));
    QDir().mkpath(root + S("/files"));
    QDir().mkpath(program + S("/KONFIG"));
    WriteFile(program + S("/setup.sh"), "the program's own");
    WriteFile(program + S("/KONFIG/ListMod.PAR"), "modules");
    // Python's own errors go to the test's error output, so the port line is read from standard
    // output alone.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(S("python3"), {S("-c"), QString::fromLatin1(kServer), root});
    ASSERT_TRUE(server.waitForStarted(30000));
    QByteArray out;
    // The server binds to port 0 and prints the number the system gave it. Its output may come in
    // pieces, so it is gathered up to the line end.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          out += server.readAllStandardOutput();
          return out.contains('\n');
        },
        60000));
    // From "port 40123" the second word gives 40123. A line without a number gives 0, which the
    // next check refuses.
    const int port = out.trimmed().split(' ').value(1).toInt();
    ASSERT_GT(port, 0) << out.toStdString();
    savedSettings = Settings;
    savedProgramDir = ProgramDir;
    Settings.kAktuServer = S("http://127.0.0.1:") + QString::number(port);
    Settings.kAktuTimeout = 20;
    Settings.kProxyHost.clear();
    Settings.Adresare.KONFIG = S("KONFIG");
    // The program folder is kept with its closing slash, unlike the fixture's own path.
    ProgramDir = program + u'/';
    QCoreApplication::setApplicationVersion(S("2.1.0.5"));
    ProgramSwitches.EndTavrim = false;
  }
  void TearDown() override {
    server.kill();
    server.waitForFinished();
    Settings = savedSettings;
    ProgramDir = savedProgramDir;
    QCoreApplication::setApplicationVersion(QString());
    SetInstallerStarter({});
    ProgramSwitches.EndTavrim = false;
    // Leaves the temporary folder, should a test have ended inside it, before that folder is
    // removed.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
  }

  // The version page as the update server writes it: a newer program, no
  // newer configuration files; a checksum line only when one is given.
  void Page(const QByteArray &sha = {}) {
    QByteArray page =
        "<html><dl>\r\n<dt>TAVRIMAKT_E</dt>\r\n<dd>2.2.0.0</dd>\r\n<dt>TAVRIMMIN_E</dt>\r\n<dd>2.0</dd>\r\n"
        "<dt>PAR</dt>\r\n<dd>0</dd>\r\n";
    if (!sha.isEmpty()) page += "<dt>SHA256 instal_e.zip</dt>\r\n<dd>" + sha + "</dd>\r\n";
    page +=
        "</dl>\r\n<p>Aktualni verze firmware</p>\r\n<dl>\r\n<dt>33 modem</dt>\r\n<dd>FW "
        "4.0</dd>\r\n</dl>\r\n";
    WriteFile(root + S("/files/version.htm"), page);
  }

  // Builds the installer archive with the same two file names the program folder already holds but
  // with other content, so unpacking it over the program would show in Files.
  void Installer() {
    int code = 0;
    const QByteArray path = QFile::encodeName(root + S("/files/instal_e.zip"));
    zip_t *z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    for (const char *name : {"setup.sh", "KONFIG/ListMod.PAR"}) {
      const QByteArray data = QByteArray("new ") + name;
      // libzip reads the buffer when the archive is closed, after data has gone out of scope. The
      // last argument of zip_source_buffer hands the copy over, and libzip frees it, which is why
      // it comes from malloc.
      char *copy = static_cast<char *>(malloc(size_t(data.size())));
      memcpy(copy, data.constData(), size_t(data.size()));
      ASSERT_GE(zip_file_add(z, name, zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1), 0), 0);
    }
    // The archive is written here; until then the entries are merely noted.
    ASSERT_EQ(zip_close(z), 0);
    WriteFile(root + S("/files/KestunPar.zip"), "not needed");
  }

  // Declared first and so destroyed last: the server object goes before the folder it serves.
  QTemporaryDir dir;
  QString root, program;
  QProcess server;
  FCFG savedSettings;
  QString savedProgramDir;
};

}  // namespace

// Runs the whole check once for each case and compares the program folder before and after.
// Without a checksum the archive is kept but not started, with a wrong one it is not kept, and
// with the right one it is unpacked beside the program and started.
TEST_F(ProgramUpdate, TheChecksumDecidesBeforeAnythingIsUnpacked) {
  Installer();
  const QByteArray archive = ReadAll(root + S("/files/instal_e.zip"));
  const QByteArray sha = FileSha256(root + S("/files/instal_e.zip")).toLatin1();
  enum Listed { None, Wrong, Right };
  struct Case {
    const char *what;
    Listed listed;
    int answer;  // to "start installation?"
  };
  // The two cases without a checksum differ in the answer alone: after Yes a second message must
  // explain why nothing starts.
  for (const Case &c : {Case{"no checksum, not now", None, mbNo}, Case{"no checksum, start", None, mbYes},
                        Case{"wrong checksum", Wrong, mbYes}, Case{"right checksum", Right, mbYes}}) {
    SCOPED_TRACE(c.what);
    // The wrong checksum has the proper length of 64 digits, so it fails by its value. The right
    // one is listed in capitals although FileSha256 may write it otherwise, so the comparison must
    // ignore case.
    Page(c.listed == None ? QByteArray() : c.listed == Wrong ? QByteArray(64, '0') : sha.toUpper());
    // An earlier round may have saved the archive here; it must be gone before the folder is
    // recorded.
    QFile::remove(program + S("/instal_e.zip"));
    // The server's page is fetched into the update's own folder and becomes
    // the installed one whatever is chosen.
    auto filesNow = [&] {
      QMap<QString, QByteArray> f = Files(program);
      f.remove(S("KONFIG/version.htm"));
      f.remove(S("TempTavrimWWW/version.htm"));
      return f;
    };
    QMap<QString, QByteArray> before = filesNow();
    QStringList started;
    // Stands in for the real start: it notes the path and reports success. It holds this round's
    // list by reference, so each round sets it anew.
    SetInstallerStarter([&](const QString &path) {
      started << path;
      return true;
    });
    ProgramSwitches.EndTavrim = false;
    testsupport::ScriptedDialogs dialogs;
    testsupport::RecordingWaits waits;
    dialogs.answerFile(program + S("/instal_e.zip"));  // the proposed place
    dialogs.answerMessage(c.answer);
    // Armed before the check, because CheckForUpdates shows the window modally and returns after
    // it has closed.
    testsupport::AnswerModal<TfAktualizace>(
        [](TfAktualizace *w) {
          QTest::mouseClick(w->findChild<QPushButton *>(S("butAno")), Qt::LeftButton);
          if (w->isVisible()) w->reject();  // left open after a refused download
        },
        60000);
    CheckForUpdates(false);
    QStringList texts;
    for (const MessageRequest &m : dialogs.messages) texts << m.text;

    if (c.listed == Wrong) {
      // Neither kept nor unpacked nor started, and the user is told.
      EXPECT_EQ(filesNow(), before);
      // A single message means that the question to start the installation was not put.
      ASSERT_EQ(texts.size(), 1);
      EXPECT_TRUE(texts[0].contains(S("does not match its checksum"))) << texts[0].toStdString();
      EXPECT_TRUE(started.isEmpty());
      continue;
    }
    // The archive is kept where the user asked; nothing else changed.
    before[S("instal_e.zip")] = archive;
    ASSERT_GE(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(S("Installation file instal_e.zip of program")))
        << texts[0].toStdString();
    if (c.listed == None) {
      EXPECT_EQ(filesNow(), before);
      EXPECT_TRUE(started.isEmpty());
      EXPECT_FALSE(ProgramSwitches.EndTavrim);
      if (c.answer == mbYes) {
        // Plain http without a checksum: told, not asked.
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[1].contains(S("cannot be verified"))) << texts[1].toStdString();
        EXPECT_TRUE(texts[1].contains(program + S("/instal_e.zip")));
      } else {
        EXPECT_EQ(texts.size(), 1);
      }
      continue;
    }
    // Started from a folder of its own; the program's files are untouched.
    ASSERT_EQ(started.size(), 1);
    // The expected path has the form program/instal_e-.../setup.sh: a new folder directly below
    // the program folder, named after the archive.
    const QFileInfo installer(started[0]);
    EXPECT_EQ(installer.fileName(), S("setup.sh"));
    EXPECT_EQ(QFileInfo(installer.path()).path(), program);
    EXPECT_TRUE(QFileInfo(installer.path()).fileName().startsWith(S("instal_e-")));
    EXPECT_EQ(ReadAll(started[0]), "new setup.sh");
    // The running program has to end so that the started installer can replace it.
    EXPECT_TRUE(ProgramSwitches.EndTavrim);
    // The name of the new folder differs from run to run, so it is taken from the started path
    // before the two unpacked files are added to the expected ones.
    const QString fresh = QDir(program).relativeFilePath(installer.path());
    before[fresh + S("/setup.sh")] = "new setup.sh";
    before[fresh + S("/KONFIG/ListMod.PAR")] = "new KONFIG/ListMod.PAR";
    EXPECT_EQ(filesNow(), before);
  }
}

// Asks the decision function directly. The path names a file this test does not create, so the
// cases differ by the server's scheme and the answer alone.
TEST_F(ProgramUpdate, WithoutAChecksumOnlyHttpsLetsTheUserDecide) {
  struct Case {
    const char *server;
    // Left empty, no answer is scripted and the message gets its default button, which is No.
    QList<int> answers;
    bool start;
    bool asked;
  };
  for (const Case &c : {Case{"https://updates.example", {}, false, true},
                        Case{"https://updates.example", {mbYes}, true, true},
                        Case{"http://updates.example", {mbYes}, false, false}}) {
    SCOPED_TRACE(std::string(c.server) + (c.answers.isEmpty() ? " default" : " yes"));
    Settings.kAktuServer = QString::fromLatin1(c.server);
    testsupport::ScriptedDialogs dialogs;
    for (int a : c.answers) dialogs.answerMessage(a);
    EXPECT_EQ(UnverifiedInstallerMayStart(S("/x/instal_e.zip")), c.start);
    ASSERT_EQ(dialogs.messages.size(), 1);
    const MessageRequest &m = dialogs.messages[0];
    EXPECT_TRUE(m.text.contains(S("cannot be verified"))) << m.text.toStdString();
    // Over https the message is a question with No preselected; over http it has just an OK
    // button, so the Yes scripted there changes nothing.
    if (c.asked) {
      EXPECT_EQ(m.buttons, mbYes | mbNo);
      EXPECT_EQ(m.defaultButton, mbNo);
    } else {
      EXPECT_EQ(m.buttons, mbOk);
    }
  }
}
