/*
 * Checks file and folder helpers against a real temporary folder, because their answers depend on
 * what the file system reports: size, type, permissions and the letter case of names. The message
 * tests replace the dialogs with a scripted host and compare the recorded text. Two tests switch
 * the file-system user of the thread and one relies on the current folder, so the order of steps
 * inside those tests matters.
 */
#include "core/fileutils.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/scripteddialogs.h"
#include "support/testutil.h"

using testsupport::S;
using testsupport::WriteFile;

using namespace core;

namespace {

class FileUtils : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const char *name) const { return dir.filePath(S(name)); }
  QTemporaryDir dir;
};

TEST_F(FileUtils, QueryFileSizeTellsMissingFromEmpty) {
  WriteFile(path("empty"), {});
  WriteFile(path("five"), "12345");
  QDir(dir.path()).mkdir(S("folder"));

  struct Case {
    QString name;
    bool ok;
    qint32 size;
  };
  const Case cases[] = {
      {QString(), false, -7},  {path("missing"), false, -7}, {path("empty"), true, 0},
      {path("five"), true, 5}, {path("folder"), false, -7},
  };
  for (const Case &c : cases) {
    // The odd starting value shows whether the size was written: a missing file leaves -7, while
    // an empty file succeeds and sets 0.
    qint32 size = -7;  // untouched on failure
    EXPECT_EQ(QueryFileSize(c.name, size), c.ok) << c.name.toStdString();
    EXPECT_EQ(size, c.size) << c.name.toStdString();
  }
}

TEST_F(FileUtils, FileHasDataNeedsAReadableFileWithAByte) {
  WriteFile(path("empty"), {});
  WriteFile(path("one"), "x");
  QDir(dir.path()).mkdir(S("folder"));
  // Opening a FIFO for reading waits until some process opens it for writing, and none does here.
  // A helper that opened it before looking at its type would hang the whole test run.
  ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo")).constData(), 0644), 0);

  EXPECT_FALSE(FileHasData(QString()));
  EXPECT_FALSE(FileHasData(path("missing")));
  EXPECT_FALSE(FileHasData(path("empty")));
  EXPECT_TRUE(FileHasData(path("one")));
  EXPECT_FALSE(FileHasData(path("folder")));
  EXPECT_FALSE(FileHasData(path("fifo")));  // must not block on the open
  qint32 size = -1;
  EXPECT_FALSE(QueryFileSize(path("fifo"), size));
}

TEST_F(FileUtils, EightBitNameIsWindows1250) {
  WriteFile(dir.filePath(S("žluť.txt")), "data");
  // The file is created under its Unicode name and asked for in bytes: 0x9E is ž and 0x9D is ť in
  // Windows-1250. The folder part is put in front as the file system encodes it.
  const QByteArray name = QFile::encodeName(dir.path()) + "/\x9Elu\x9D.txt";
  EXPECT_TRUE(FileHasData(name));
  EXPECT_FALSE(FileHasData(QByteArray()));
}

// Root may write any file, so the read-only case drops the file-system
// identity of this thread to "nobody" (setfsuid), which also drops the
// capability that overrides permissions, and takes it back afterwards.
TEST_F(FileUtils, ReadOnlyFileHasDataButNoWritableSize) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch the file-system user";
  // A temporary folder is created for its owner alone. Without read and search rights for others,
  // the switched user could not reach the file at all, and the test would measure the folder's
  // mode instead of the file's.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther));
  WriteFile(path("ro"), "abc");
  ASSERT_TRUE(QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::ReadOther));

  setfsgid(65534);
  setfsuid(65534);
  qint32 size = -1;
  // The answers are kept in locals and checked after the identity is back, so that nothing but the
  // two calls runs as the other user.
  const bool writable = QueryFileSize(path("ro"), size);
  const bool hasData = FileHasData(path("ro"));
  setfsuid(0);
  setfsgid(0);

  EXPECT_FALSE(writable);
  EXPECT_EQ(size, -1);
  EXPECT_TRUE(hasData);
  EXPECT_TRUE(QueryFileSize(path("ro"), size));  // root again
  EXPECT_EQ(size, 3);
}

// What a save that puts a new file in the place of the old one asks first.
TEST_F(FileUtils, ReadOnlyFileIsTheOneThisUserMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch the file-system user";
  // Here others may write in the folder too, so a new file could be put in the old one's place.
  // The answer has to come from the mode of the file itself.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
  WriteFile(path("ro"), "abc");
  WriteFile(path("rw"), "abc");
  ASSERT_TRUE(QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::ReadOther));
  ASSERT_TRUE(QFile::setPermissions(path("rw"), QFile::ReadOwner | QFile::ReadOther | QFile::WriteOther));

  EXPECT_FALSE(ReadOnlyFile(path("ro")));  // root may write it

  setfsgid(65534);
  setfsuid(65534);
  const bool ro = ReadOnlyFile(path("ro"));
  const bool rw = ReadOnlyFile(path("rw"));
  // A missing file or an empty name does not count as read-only, so a first save under a new name
  // is not held up.
  const bool missing = ReadOnlyFile(path("missing"));
  const bool empty = ReadOnlyFile(QString());
  setfsuid(0);
  setfsgid(0);

  EXPECT_TRUE(ro);
  EXPECT_FALSE(rw);
  EXPECT_FALSE(missing);
  EXPECT_FALSE(empty);
}

TEST(FileMessages, FileNotFoundAndSyntaxErrorTexts) {
  testsupport::ScriptedDialogs d;
  ShowFileNotFound(S("C:\\X.PAR"));
  // The byte form of the name is read as Windows-1250, where 0x8A is Š.
  ShowFileNotFound(QByteArray("/cfg/\x8Aum.PAR"));

  ParReadPosition state;
  state.JmenoNormal = S("ListMod.PAR");
  state.NumLineNormal = 12;
  state.JmenoInc = S("Inc.PAR");
  state.NumLineInc = 3;
  ShowParSyntaxError(state);
  state.JeInclude = true;
  ShowParSyntaxError(state);

  ASSERT_EQ(d.messages.size(), 4);
  EXPECT_EQ(d.messages[0].text, S("File not found C:\\X.PAR."));
  EXPECT_EQ(d.messages[0].buttons, mbOk);
  EXPECT_EQ(d.messages[1].text, S("File not found /cfg/Šum.PAR."));
  EXPECT_EQ(d.messages[2].text, S("Syntactic error in file ListMod.PAR at line 12."));
  EXPECT_EQ(d.messages[3].text, S("Syntactic error in file Inc.PAR at line 3."));
}

TEST_F(FileUtils, NormalizeDirAddsTheSeparatorToExistingFolders) {
  QDir(dir.path()).mkpath(S("Sta/Sub"));
  const QString program = QCoreApplication::applicationDirPath();
  // The current folder is moved away first, since otherwise the change back to the program folder,
  // made even for an empty name, would not show.
  QDir::setCurrent(dir.path());

  EXPECT_EQ(NormalizeDir(QString()), QString());
  EXPECT_EQ(QDir::currentPath(), program);  // the program folder becomes current
  EXPECT_EQ(NormalizeDir(dir.path()), dir.path() + u'/');
  EXPECT_EQ(NormalizeDir(dir.path() + u'/'), dir.path() + u'/');
  EXPECT_EQ(NormalizeDir(path("missing")), QString());
  EXPECT_EQ(NormalizeDir(path("STA/sub")), path("Sta/Sub/"));  // letter case as on disk
  WriteFile(path("file"), "x");
  EXPECT_EQ(NormalizeDir(path("file")), QString());

  // Relative folders are taken relative to the program folder.
  QTemporaryDir beside(program + S("/normdir-XXXXXX"));
  // This folder lies in the program folder while the current folder is set elsewhere, so its bare
  // name resolves only if the program folder is used as the base. The result stays relative and
  // gains just the separator.
  ASSERT_TRUE(beside.isValid());
  const QString name = QFileInfo(beside.path()).fileName();
  QDir::setCurrent(dir.path());
  EXPECT_EQ(NormalizeDir(name), name + u'/');
  EXPECT_TRUE(QFileInfo(NormalizeDir(name)).isDir());
}

TEST_F(FileUtils, FindPathCaseInsensitive) {
  QDir(dir.path()).mkpath(S("Konfig"));
  WriteFile(path("Konfig/ListMod.PAR"), "x");
  EXPECT_EQ(FindPathCaseInsensitive(path("KONFIG/listmod.par")), path("Konfig/ListMod.PAR"));
  EXPECT_EQ(FindPathCaseInsensitive(path("Konfig/ListMod.PAR")), path("Konfig/ListMod.PAR"));
  // When the last part is not found the path comes back exactly as given: even "konfig" keeps its
  // letter case, although the folder Konfig exists.
  EXPECT_EQ(FindPathCaseInsensitive(path("konfig/none.par")), path("konfig/none.par"));
  EXPECT_EQ(FindPathCaseInsensitive(QString()), QString());
}

}  // namespace
