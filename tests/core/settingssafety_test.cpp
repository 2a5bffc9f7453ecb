// The settings file as a user lives with it: a file cut short, a disk that
// refuses the save, a FIFO or an oversized file in place of "Tavrim.ini".
// Each case runs the real start (StartConfig) and the real save at close
// (SaveIniConfig) in a program folder of its own, and looks at what the user
// was told and what the two files hold afterwards.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <ctime>
#include <random>

#include "core/corelog.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/userfilesbeside.h"
#include "support/logcapture.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace core;

namespace {

// As a string, so that a failed comparison shows the lines that differ.
std::string readText(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

void writeBytes(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

// Runs Body while the kernel refuses any write past 512 bytes (EFBIG), as a
// full disk would; root ignores read-only folders, so this is how a failed
// save is made real here.
class SettingsSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetConfigFolder(dir.path());
    oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    Settings = FCFG{};
    ResetState();
    SetNetworkTypeChooser([this] {
      ++asked;
      toldBeforeAsked = int(dialogs.messages.size());
      return quint8(2);
    });
    testsupport::CaptureLog(log);
  }
  void TearDown() override {
    SetNetworkTypeChooser({});
    SetLogWriter({});
    SetConfigFolder(QString());
    QDir::setCurrent(oldCurrent);
    Settings = FCFG{};
    ResetState();
  }
  QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
  std::string ini() const { return readText(path("Tavrim.ini")); }
  std::string bak() const { return readText(path("Tavrim.bak")); }

  // A new user's first run: the type question, a few settings of their own
  // (histories included), and the save when the program closes.
  void firstRunWithOwnSettings() {
    StartConfig();
    Settings.ParZaradSim.kJmenoAPN = QStringLiteral("mycompany.apn");
    Settings.AktuDbf = QStringLiteral("plant.xml");
    Settings.HistTelCis[0] = QStringLiteral("+420123456789");
    Settings.HistTelCis[1] = QStringLiteral("+420987654321");
    Settings.PocetHistTelCis = 2;
    Settings.ParObec.TimeDelayReset = 12345;
    Settings.ParLadovani.MaxOpak = 7;  // the last value of the file
    ASSERT_TRUE(SaveIniConfig());
    ASSERT_EQ(asked, 1);
    asked = 0;
    // One more plain run: the reader trims the blanks of the default
    // time-outs, so from here on a start and close rewrite the same bytes.
    nextRun();
    ASSERT_EQ(ini(), bak());
    ASSERT_EQ(asked, 0);
    dialogs.messages.clear();
  }

  // The next run: start, then close.
  void nextRun() {
    Settings = FCFG{};
    StartConfig();
    SaveIniConfig();
  }

  QString told() const {
    QStringList texts;
    for (const MessageRequest &m : dialogs.messages) texts << m.text;
    return texts.join(u'\n');
  }

  QTemporaryDir dir;
  QString oldCurrent;
  testsupport::ScriptedDialogs dialogs;
  int asked = 0;
  int toldBeforeAsked = -1;  // messages shown when the type question came
  QStringList log;
};

TEST_F(SettingsSafety, SettingsFileCutShortTakesTheRestFromTheBackup) {
  firstRunWithOwnSettings();
  const QByteArray saved = QByteArray::fromStdString(ini());
  const qsizetype history = saved.indexOf("HistTelCis=2\r\n");
  ASSERT_GT(history, 1000);
  const struct {
    const char *name;
    qsizetype cut;
  } cases[] = {
      {"first 1,000 bytes", 1000},
      {"at a line end", saved.indexOf("\r\n", 1000) + 2},
      {"inside a value", saved.indexOf("AktuDBF=plant") + 11},
      {"after a history's count", history + 14},
      {"inside a history's entries", history + 14 + 16},
      {"inside the last value", saved.size() - 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path("Tavrim.ini"), saved.left(c.cut));
    writeBytes(path("Tavrim.bak"), saved);
    dialogs.messages.clear();

    Settings = FCFG{};
    StartConfig();

    EXPECT_EQ(asked, 0);  // the type came from the backup
    EXPECT_EQ(Settings.ParZaradSim.kJmenoAPN, QStringLiteral("mycompany.apn"));
    EXPECT_EQ(Settings.AktuDbf, QStringLiteral("plant.xml"));
    EXPECT_EQ(Settings.PocetHistTelCis, 2);
    EXPECT_EQ(Settings.HistTelCis[1], QStringLiteral("+420987654321"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(told().contains(QStringLiteral("incomplete"))) << told().toStdString();

    ASSERT_TRUE(SaveIniConfig());  // the close
    EXPECT_EQ(ini(), saved.toStdString());
    EXPECT_EQ(bak(), saved.toStdString());
  }
}

TEST_F(SettingsSafety, ValuesOfTheSettingsFileWinOverTheBackup) {
  firstRunWithOwnSettings();
  const QByteArray older = QByteArray::fromStdString(ini());
  // A later run changed the APN; then the file lost its tail.
  Settings.ParZaradSim.kJmenoAPN = QStringLiteral("newer.apn");
  Settings.AktuDbf = QStringLiteral("newer.xml");
  ASSERT_TRUE(SaveIniConfig());
  const QByteArray newer = QByteArray::fromStdString(ini());
  writeBytes(path("Tavrim.bak"), older);
  writeBytes(path("Tavrim.ini"), newer.left(newer.indexOf("simJmenoAPN=")));

  Settings = FCFG{};
  StartConfig();

  EXPECT_EQ(Settings.AktuDbf, QStringLiteral("newer.xml"));                    // held in full by the file
  EXPECT_EQ(Settings.ParZaradSim.kJmenoAPN, QStringLiteral("mycompany.apn"));  // only the backup has it
}

TEST_F(SettingsSafety, CompleteFileIsReadAsItStandsAndNobodyIsTold) {
  firstRunWithOwnSettings();
  QByteArray edited = QByteArray::fromStdString(ini());
  edited.replace("TimeDelayReset=12345", "TimeDelayReset=500");
  edited.replace("Ladovani=0,4,0,5000,0,7\r\n", "Ladovani=0,4,0,5000,0,9");  // edited by hand, no line break
  writeBytes(path("Tavrim.ini"), edited);
  Settings = FCFG{};
  StartConfig();
  EXPECT_EQ(Settings.ParObec.TimeDelayReset, 500);
  EXPECT_EQ(Settings.ParLadovani.MaxOpak, 9);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SettingsSafety, FailedSaveIsShownOncePerRunAndLogged) {
  const bool saved = testsupport::WithFileSizeLimit(512, [] {
    StartConfig();  // the first start saves
    QString error;
    const bool ok = SaveIniConfig(&error);  // and so does the close
    EXPECT_FALSE(error.isEmpty());
    return ok;
  });

  EXPECT_FALSE(saved);
  EXPECT_FALSE(QFileInfo::exists(path("Tavrim.ini")));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].kind, MsgKind::Error);
  EXPECT_TRUE(told().contains(path("Tavrim.ini"))) << told().toStdString();
  EXPECT_EQ(log.filter(QStringLiteral("could not be saved")).size(), 2);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);  // no leftovers

  // A full disk at the close leaves the earlier files as they were.
  ResetState();
  ASSERT_TRUE(SaveIniConfig());
  const std::string before = ini();
  Settings.AktuDbf = QStringLiteral("lost.xml");
  EXPECT_FALSE(testsupport::WithFileSizeLimit(512, [] { return SaveIniConfig(); }));
  EXPECT_EQ(ini(), before);
  EXPECT_EQ(bak(), before);
  EXPECT_EQ(dialogs.messages.size(), 2);
}

TEST_F(SettingsSafety, OnlyRegularFilesAreReadAndAnOversizedOneIsKept) {
  firstRunWithOwnSettings();
  const QByteArray saved = QByteArray::fromStdString(ini());
  QByteArray oversized = saved;
  while (oversized.size() <= 1024 * 1024) oversized += "AktuDBF=padding\r\n";

  const struct {
    const char *name;
    bool fifo;
    QByteArray content;
  } cases[] = {
      {"FIFO", true, {}},
      {"oversized file", false, oversized},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path("Tavrim.ini"));
    QFile::remove(path("Tavrim.ini.unread"));
    if (c.fifo)
      ASSERT_EQ(::mkfifo(QFile::encodeName(path("Tavrim.ini")).constData(), 0600), 0);
    else
      writeBytes(path("Tavrim.ini"), c.content);
    writeBytes(path("Tavrim.bak"), saved);
    dialogs.messages.clear();

    nextRun();  // would hang on a FIFO opened for reading

    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Settings.ParZaradSim.kJmenoAPN, QStringLiteral("mycompany.apn"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(told().contains(QStringLiteral("Tavrim.bak"))) << told().toStdString();
    EXPECT_EQ(ini(), saved.toStdString());
    EXPECT_EQ(bak(), saved.toStdString());
    if (!c.fifo) {
      EXPECT_EQ(readText(path("Tavrim.ini.unread")),
                oversized.toStdString());  // neither half-read nor overwritten
      EXPECT_TRUE(told().contains(QStringLiteral("Tavrim.ini.unread"))) << told().toStdString();
    }
  }

  // An oversized backup is kept aside as well before the save replaces it.
  writeBytes(path("Tavrim.bak"), oversized);
  dialogs.messages.clear();
  nextRun();
  EXPECT_EQ(readText(path("Tavrim.bak.unread")), oversized.toStdString());
  EXPECT_TRUE(told().contains(QStringLiteral("Tavrim.bak.unread"))) << told().toStdString();
  EXPECT_EQ(bak(), saved.toStdString());

  // A FIFO in place of the backup does not hang the start or the save either.
  QFile::remove(path("Tavrim.bak"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("Tavrim.bak")).constData(), 0600), 0);
  dialogs.messages.clear();
  nextRun();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(bak(), saved.toStdString());
}

TEST_F(SettingsSafety, UserIsToldWhenBothFilesAreUnusableAndTheSettingsReset) {
  const struct {
    const char *name;
    QByteArray ini, bak;
    bool fifoIni;
  } cases[] = {
      {"garbage and empty backup", QByteArray("\x00\x01\x02", 3), QByteArray(), false},
      {"empty file, no backup", QByteArray(), QByteArray("no settings here"), false},
      {"FIFO, no backup", {}, {}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path("Tavrim.ini"));
    QFile::remove(path("Tavrim.bak"));
    if (c.fifoIni)
      ASSERT_EQ(::mkfifo(QFile::encodeName(path("Tavrim.ini")).constData(), 0600), 0);
    else
      writeBytes(path("Tavrim.ini"), c.ini);
    if (!c.bak.isEmpty() || !c.fifoIni) writeBytes(path("Tavrim.bak"), c.bak);
    dialogs.messages.clear();
    asked = 0;
    Settings = FCFG{};

    StartConfig();

    EXPECT_EQ(asked, 1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(told().contains(QStringLiteral("reset"))) << told().toStdString();
    EXPECT_EQ(toldBeforeAsked, 1);  // the user learns of the reset before the question
  }

  // A true first start asks without any word of a reset.
  QFile::remove(path("Tavrim.ini"));
  QFile::remove(path("Tavrim.bak"));
  dialogs.messages.clear();
  StartConfig();
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A file the user saves keeps the mode of the one it replaces, and a new one
// gets what the umask gives: a shared folder's files stay readable to the
// others. The settings, which hold passwords, stay the owner's alone.
TEST(SafeSave, KeepsTheReplacedFilesModeAndTheUmaskForANewOne) {
  QTemporaryDir dir;
  const QString shared = dir.filePath(QStringLiteral("shared.da4"));
  const QByteArray name = QFile::encodeName(shared);
  const auto mode = [](const QByteArray &n) {
    struct stat st {};
    return ::stat(n.constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const mode_t before = ::umask(022);
  EXPECT_TRUE(WriteFileSafely(shared, "new"));
  EXPECT_EQ(mode(name), 0644u);
  for (const mode_t kept : {0640u, 0664u}) {
    ASSERT_EQ(::chmod(name.constData(), kept), 0);
    EXPECT_TRUE(WriteFileSafely(shared, "again"));
    EXPECT_EQ(mode(name), kept);
  }
  EXPECT_TRUE(WriteFileSafely(shared, "secret", nullptr, true));
  EXPECT_EQ(mode(name), 0600u);
  ::umask(before);
  EXPECT_EQ(testsupport::ReadAll(shared), QByteArray("secret"));
  // No temporary is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("shared.da4")});
}

}  // namespace

// What saves killed at random points left goes at the next start once
// unchanged for ten minutes, logged by name; beside it only files the
// program can prove it made go: the marked name, this user's, mode 0600,
// unlocked.
TEST_F(SettingsSafety, KilledSavesLeaveNoTemporaryPastTheNextStart) {
  firstRunWithOwnSettings();
  const std::string saved = ini();
  auto temps = [this] {
    return QDir(dir.path())
        .entryList({QStringLiteral("Tavrim.ini.qxtmp.*"), QStringLiteral("Tavrim.bak.qxtmp.*")},
                   QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  };
  // Saves killed at random points, over and over.
  std::mt19937 random(36);
  for (int round = 0; round < 200; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that failed
      for (;;) SaveIniConfig();
    }
    ::usleep(useconds_t(random() % 3000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  // A save has its temporary only a small part of the time, so two more are
  // killed while they write it for sure: by the file-size limit, whose
  // signal ends a process as SIGKILL does.
  for (const auto save : {+[] { SaveIniConfig(); }, +[] { BackupIniFile(); }}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const struct rlimit noCore {
      }, small{1024, 1024};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setrlimit(RLIMIT_FSIZE, &small);
      std::signal(SIGXFSZ, SIG_DFL);
      save();
      std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  }
  const QStringList killed = temps();
  ASSERT_FALSE(killed.filter(QStringLiteral("Tavrim.ini.")).isEmpty()) << killed.join(u' ').toStdString();
  ASSERT_FALSE(killed.filter(QStringLiteral("Tavrim.bak.")).isEmpty()) << killed.join(u' ').toStdString();
  for (const QString &name : killed) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(dir.filePath(name)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name.toStdString();
  }
  // A killed save's temporary is not taken while it may still be a save's
  // on another machine.
  Settings = FCFG{};
  StartConfig();
  EXPECT_EQ(temps(), killed);

  const auto age = [this](const QString &name, int seconds) {
    const struct timeval when[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(dir.filePath(name)).constData(), when), 0) << name.toStdString();
  };
  for (const QString &name : killed) age(name, testsupport::kHoursAgo);
  const QByteArray secret = "[CONFIG]\r\nMySqlPassword=secret\r\n";
  const struct {
    const char *name;
    mode_t mode;
    int age;
    bool removed;
  } marked[] = {
      {"Tavrim.ini.qxtmp.dead00", 0600, testsupport::kHoursAgo, true},  // as a killed save leaves it
      {"Tavrim.bak.qxtmp.dEAd01", 0600, 11 * 60, true},
      {"Tavrim.ini.qxtmp.fresh0", 0600, 5 * 60, false},                  // a save on another machine
      {"Tavrim.ini.qxtmp.mode44", 0644, testsupport::kHoursAgo, false},  // not one the program made
      {"Tavrim.ini.qxtmp.mode40", 0400, testsupport::kHoursAgo, false},
      {"Tavrim.ini.qxtmp.short", 0600, testsupport::kHoursAgo, false},
      {"Tavrim.ini.qxtmp.longer7", 0600, testsupport::kHoursAgo, false},
      {"Other.ini.qxtmp.dead02", 0600, testsupport::kHoursAgo, false},
  };
  for (const auto &m : marked) testsupport::PlantFile(path(m.name), secret + m.name, m.mode, m.age);
  // One of a save running now in another program; special files of the
  // marked shape neither hold up the start nor go.
  testsupport::PlantFile(path("Tavrim.bak.qxtmp.alive0"), secret, 0600, testsupport::kHoursAgo);
  const int running = ::open(QFile::encodeName(path("Tavrim.bak.qxtmp.alive0")).constData(), O_RDWR);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("Tavrim.ini.qxtmp.fIfO01")).constData(), 0600), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(path("Other.ini.qxtmp.dead02")).constData(),
                      QFile::encodeName(path("Tavrim.bak.qxtmp.lInK01")).constData()),
            0);
  // Another user's file of that shape stays (only root can make one here).
  testsupport::PlantFile(path("Tavrim.ini.qxtmp.owner1"), secret, 0600, testsupport::kHoursAgo);
  const bool otherOwner =
      ::geteuid() == 0 &&
      ::chown(QFile::encodeName(path("Tavrim.ini.qxtmp.owner1")).constData(), 65534, 65534) == 0;

  log.clear();
  Settings = FCFG{};
  StartConfig();
  const QString logged = log.join(u'\n');
  for (const QString &name : killed) {
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("Removed ") + dir.filePath(name) + u':'))
        << name.toStdString();
  }
  for (const auto &m : marked) {
    EXPECT_EQ(!QFileInfo::exists(path(m.name)), m.removed) << m.name;
    EXPECT_EQ(logged.contains(path(m.name) + u':'), m.removed) << m.name << "\n" << logged.toStdString();
    if (!m.removed) EXPECT_EQ(readText(path(m.name)), (secret + m.name).toStdString()) << m.name;
  }
  EXPECT_TRUE(QFileInfo::exists(path("Tavrim.bak.qxtmp.alive0")));
  EXPECT_TRUE(QFileInfo(path("Tavrim.ini.qxtmp.fIfO01")).exists());
  EXPECT_TRUE(QFileInfo(path("Tavrim.bak.qxtmp.lInK01")).isSymLink());
  if (otherOwner) EXPECT_TRUE(QFileInfo::exists(path("Tavrim.ini.qxtmp.owner1")));
  EXPECT_EQ(ini(), saved);
  EXPECT_EQ(Settings.ParZaradSim.kJmenoAPN, QStringLiteral("mycompany.apn"));

  // The running save has ended: the next save of that file takes its
  // temporary.
  ::close(running);
  ASSERT_TRUE(SaveIniConfig());
  EXPECT_FALSE(QFileInfo::exists(path("Tavrim.bak.qxtmp.alive0")));
}

// A name cannot tell a copy the user keeps ("MyCopy", "aB3dE9") from a
// random suffix, and a cp of the 0600 settings file is 0600 too: every file
// beside the settings that is not the program's marked temporary stays
// through a start and a save, whatever its name, mode and age.
TEST_F(SettingsSafety, CopiesBesideTheSettingsStayThroughTheStartAndTheSave) {
  firstRunWithOwnSettings();
  const std::string saved = ini();
  for (const testsupport::PlantedKind &kind : testsupport::kPlantedKinds) {
    SCOPED_TRACE(kind.name);
    const QStringList planted = testsupport::PlantUserFiles(
        dir.path(), {QStringLiteral("Tavrim.ini"), QStringLiteral("Tavrim.bak")}, kind);
    log.clear();
    Settings = FCFG{};
    StartConfig();
    ASSERT_TRUE(SaveIniConfig());
    EXPECT_TRUE(log.filter(QStringLiteral("Removed")).isEmpty()) << log.join(u'\n').toStdString();
    testsupport::ExpectUserFilesKeptAndClear(dir.path(), planted, "a start and a save");
    EXPECT_EQ(ini(), saved);
  }
}
