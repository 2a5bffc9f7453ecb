// Runs the built program as separate processes, each from a program folder
// of its own, offscreen, with a private runtime folder, and its dialogs
// answered and printed on standard error.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstring>

#include "app/programrun.h"
#include "core/cp1250.h"

namespace {

using testsupport::ProgramRun;

QString refusal(const QString &folder) {
  return QStringLiteral("dialog: Aplikace ve složce ") + folder + QStringLiteral("/ již běží.");
}

QString unknownTexts(const QTemporaryDir &folder) {
  QFile f(folder.filePath(QStringLiteral("Quendrax.unk")));
  return f.open(QIODevice::ReadOnly) ? core::FromCp1250(f.readAll()) : QString();
}

// Whether Sig is in a signal set of /proc/<pid>/status ("SigIgn", "SigCgt").
bool inSignalSet(qint64 pid, const char *set, int sig) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray key = QByteArray(set) + ':';
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return (line.mid(key.size()).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
  return false;
}

class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid() && runtime.isValid());
    exe = testsupport::InstallProgram(folder);
  }
  QTemporaryDir folder, runtime;
  QString exe;
};

}  // namespace

TEST_F(ProgramStart, ASecondStartInTheSameFolderIsRefusedAndTheFirstRunsOn) {
  ProgramRun first(exe, runtime.path());
  ASSERT_TRUE(first.waitForMessageLoop());
  std::printf("program start to message loop: %lld ms (the program's own count: %s)\n",
              static_cast<long long>(first.loopReachedMs()), first.errors().trimmed().constData());

  ProgramRun second(exe, runtime.path());
  ASSERT_TRUE(second.waitForEnd());
  EXPECT_TRUE(QString::fromUtf8(second.errors()).contains(refusal(folder.path()))) << second.report();
  EXPECT_FALSE(second.errors().contains("message loop")) << second.report();
  EXPECT_TRUE(first.running()) << first.report();

  // The refused start also wrote the texts it met.
  EXPECT_TRUE(unknownTexts(folder).contains(QStringLiteral("\"Aplikace ve složce\",\r\n \"\"\r\n")));

  // The instance that ends last writes the file: the first's texts.
  ASSERT_TRUE(first.endOrderly());
  const QString unk = unknownTexts(folder);
  for (const char *text : {"\"Quendrax\",", "\"About\",", "\"Initializing program\",", "\"Version X.XX\","})
    EXPECT_TRUE(unk.contains(QString::fromUtf8(text))) << text << "\n" << unk.toStdString();
}

TEST_F(ProgramStart, TheRefusalIsTranslatedByTheDictionary) {
  QFile dct(folder.filePath(QStringLiteral("Quendrax.dct")));
  ASSERT_TRUE(dct.open(QIODevice::WriteOnly));
  dct.write(
      core::ToCp1250(QStringLiteral("\"Aplikace ve slozce\"\r\n \"Application in folder\"\r\n"
                                    "\"již běží\"\r\n \"is already running\"\r\n")));
  dct.close();
  ProgramRun first(exe, runtime.path());
  ASSERT_TRUE(first.waitForMessageLoop());
  ProgramRun second(exe, runtime.path());
  ASSERT_TRUE(second.waitForEnd());
  EXPECT_TRUE(QString::fromUtf8(second.errors())
                  .contains(QStringLiteral("dialog: Application in folder ") + folder.path() +
                            QStringLiteral("/ is already running.")))
      << second.report();
  ASSERT_TRUE(first.endOrderly());
  EXPECT_FALSE(unknownTexts(folder).contains(QStringLiteral("již")));
}

TEST_F(ProgramStart, AnyArgumentLetsAFurtherInstanceRunAndItKeepsTheFolderTaken) {
  ProgramRun first(exe, runtime.path());
  ASSERT_TRUE(first.waitForMessageLoop());
  ProgramRun second(exe, runtime.path(), {QStringLiteral("resource")});
  ASSERT_TRUE(second.waitForMessageLoop());
  EXPECT_TRUE(first.running()) << first.report();

  // The first ends; the second still holds the folder, so a plain start is
  // refused until the second ends too.
  ASSERT_TRUE(first.endOrderly());
  {
    ProgramRun third(exe, runtime.path());
    ASSERT_TRUE(third.waitForEnd());
    EXPECT_TRUE(QString::fromUtf8(third.errors()).contains(refusal(folder.path()))) << third.report();
  }
  ASSERT_TRUE(second.endOrderly());
  ProgramRun fourth(exe, runtime.path());
  EXPECT_TRUE(fourth.waitForMessageLoop());
  EXPECT_TRUE(fourth.endOrderly());
}

TEST_F(ProgramStart, TwoInstallationFoldersBothRun) {
  QTemporaryDir otherFolder;
  const QString otherExe = testsupport::InstallProgram(otherFolder);
  ProgramRun first(exe, runtime.path());
  ASSERT_TRUE(first.waitForMessageLoop());
  ProgramRun second(otherExe, runtime.path());
  ASSERT_TRUE(second.waitForMessageLoop());
  EXPECT_TRUE(first.endOrderly());
  EXPECT_TRUE(second.endOrderly());
}

// Started in the background of a script, or under nohup, the program has
// SIGINT or SIGHUP ignored from its start: an interrupt or hang-up meant for
// its starter (a whole test run's process group, say) does not end it, while
// SIGTERM still ends it in order.
TEST_F(ProgramStart, SignalsIgnoredAtItsStartStayIgnored) {
  ProgramRun program(exe, runtime.path(), {}, QDir::tempPath(), [] {
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
  });
  ASSERT_TRUE(program.waitForMessageLoop());
  for (int sig : {SIGINT, SIGHUP}) {
    EXPECT_TRUE(inSignalSet(program.pid(), "SigIgn", sig)) << ::strsignal(sig);
    ASSERT_EQ(::kill(pid_t(program.pid()), sig), 0);
  }
  EXPECT_TRUE(inSignalSet(program.pid(), "SigCgt", SIGTERM));
  EXPECT_TRUE(program.running()) << program.report();
  EXPECT_TRUE(program.endOrderly());
}

// A fresh installation started from another folder (a desktop launcher, a
// shell in the home folder) takes its station icons from the program folder
// and saves those paths, so that later starts find them too.
TEST_F(ProgramStart, StartedFromAnotherFolderTheIconsAreTheProgramFolders) {
  const QDir program(folder.path());
  ASSERT_TRUE(program.mkdir(QStringLiteral("bmp")));
  const QString data = qxtest::SourcePath("/data/");
  for (int n = 1; n <= 5; ++n) {
    const QString bmp = QStringLiteral("bmp/Bitmap%1.bmp").arg(n);
    ASSERT_TRUE(QFile::copy(data + bmp, program.filePath(bmp))) << bmp.toStdString();
  }
  for (const char *file : {"Tavrim.ini", "Sample.DBR"})
    ASSERT_TRUE(QFile::copy(data + QString::fromLatin1(file), program.filePath(QString::fromLatin1(file))));
  QTemporaryDir start;
  ProgramRun run(exe, runtime.path(), {}, start.path());
  ASSERT_TRUE(run.waitForMessageLoop());
  ASSERT_TRUE(run.endOrderly());

  QFile ini(program.filePath(QStringLiteral("Tavrim.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  QHash<QString, QString> saved;
  for (const QByteArray &line : ini.readAll().split('\n')) {
    const QString text = core::FromCp1250(line.trimmed());
    const qsizetype eq = text.indexOf(u'=');
    if (eq > 0) saved.insert(text.left(eq), text.mid(eq + 1));
  }
  const char *keys[] = {"IkonaNormal", "IkonaVybr", "IkonalNul", "IkonaVybrNul", "IkonaPrip"};
  for (int n = 1; n <= 5; ++n)
    EXPECT_EQ(saved.value(QString::fromLatin1(keys[n - 1])).toStdString(),
              program.filePath(QStringLiteral("bmp/Bitmap%1.bmp").arg(n)).toStdString())
        << keys[n - 1];
  EXPECT_TRUE(QDir(start.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A user who made the settings file read-only keeps it as it is: the save at
// the end is refused with its message, not carried out by putting a new
// file in its place. Run as an ordinary user: root may write any file.
TEST_F(ProgramStart, AReadOnlySettingsFileIsKeptAndTheUserTold) {
  const QDir program(folder.path());
  const QString data = qxtest::SourcePath("/data/");
  for (const char *file : {"Tavrim.ini", "Sample.DBR"})
    ASSERT_TRUE(QFile::copy(data + QString::fromLatin1(file), program.filePath(QString::fromLatin1(file))));
  const QString ini = program.filePath(QStringLiteral("Tavrim.ini"));
  ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  const QByteArray before = [&ini] {
    QFile f(ini);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_FALSE(before.isEmpty());

  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    for (const QString &path :
         {folder.path(), runtime.path(), exe, ini, program.filePath(QStringLiteral("Sample.DBR"))})
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0) << path.toStdString();
  }
  ProgramRun run(exe, runtime.path(), {}, folder.path(), [asRoot] {
    if (asRoot && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                   ::setresuid(65534, 65534, 65534) != 0))
      ::_exit(127);
  });
  ASSERT_TRUE(run.waitForMessageLoop());
  ASSERT_TRUE(run.endOrderly());

  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  EXPECT_EQ(f.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());
  EXPECT_TRUE(QString::fromUtf8(run.errors())
                  .contains(QStringLiteral("dialog: The settings could not be saved to \"") + ini +
                            QStringLiteral("\": ")))
      << run.report();
  EXPECT_FALSE(program.exists(QStringLiteral("Tavrim.bak")));
}
