/*
 * Checks the file helpers that depend on the global Settings or on a real folder: result file
 * names derived from the open database, small copy and delete functions, the list of recent
 * networks and the input histories. Every test runs in its own temporary folder and starts from
 * default settings, which are restored afterwards because Settings is shared by the whole process.
 * The list tests fill the lists through the functions themselves or directly in Settings and then
 * compare single slots, so the order of the steps inside a test matters.
 */
#include "core/derivedfiles.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "core/fileutils.h"
#include "support/testutil.h"

using testsupport::S;
using testsupport::WriteFile;

using namespace core;

namespace {

// The marker text tells a file that can't be opened from one that is empty.
QByteArray readOrMissing(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class DerivedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Tests write to Settings freely, so entries left by an earlier one would shift the expected
    // positions.
    SetConfigDefaults();
  }
  void TearDown() override { SetConfigDefaults(); }
  QString path(const char *name) const { return dir.filePath(S(name)); }
  QTemporaryDir dir;
};

TEST_F(DerivedFiles, ResultFileNamesFollowTheOpenDatabase) {
  QDir(dir.path()).mkdir(S("STA"));
  // Any content will do: the database counts as open when its file exists and is not empty, which
  // the empty file on the next line does not meet.
  WriteFile(path("Vodarna.net.zip"), "PK");
  WriteFile(path("Empty.zip"), {});
  const QString sta = path("STA/");

  struct Case {
    QString folder, database;
    QString sta, log, gsm, mer, sou;
  };
  // Without a usable database each kind of file falls back to its own fixed name, and these
  // differ. Without an existing result folder the name stands alone with no path. The two
  // conditions act independently.
  const Case cases[] = {
      {path("STA"), path("Vodarna.net.zip"), sta + S("Vodarna.net.STA"), sta + S("Vodarna.net.LOG"),
       sta + S("Vodarna.net.GSM"), sta + S("Vodarna.net.MER"), sta + S("Vodarna.net.SOU")},
      {path("STA"), S("NEEXIST.$$$"), sta + S("NONAME.STA"), sta + S("NONAME.LOG"), sta + S("NODBF.GSM"),
       sta + S("NENI.MER"), sta + S("NENI.SOU")},
      {path("STA"), path("Empty.zip"), sta + S("NONAME.STA"), sta + S("NONAME.LOG"), sta + S("NODBF.GSM"),
       sta + S("NENI.MER"), sta + S("NENI.SOU")},
      {path("nofolder"), path("Vodarna.net.zip"), S("Vodarna.net.STA"), S("Vodarna.net.LOG"),
       S("Vodarna.net.GSM"), S("Vodarna.net.MER"), S("Vodarna.net.SOU")},
      {QString(), QString(), S("NONAME.STA"), S("NONAME.LOG"), S("NODBF.GSM"), S("NENI.MER"), S("NENI.SOU")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.database.toStdString());
    Settings.Adresare.STA = c.folder;
    Settings.AktuDbf = c.database;
    EXPECT_EQ(GetStaFileName(), c.sta);
    EXPECT_EQ(GetLogFileName(), c.log);
    EXPECT_EQ(GetGsmFileName(), c.gsm);
    EXPECT_EQ(GetMerFileName(), c.mer);
    EXPECT_EQ(GetSouFileName(), c.sou);
  }
}

TEST_F(DerivedFiles, FileSizeOrZero) {
  WriteFile(path("four"), "1234");
  EXPECT_EQ(GetFileSizeOrZero(path("four")), 4);
  EXPECT_EQ(GetFileSizeOrZero(path("missing")), 0);
  // A folder, like a missing file, counts as 0 bytes.
  EXPECT_EQ(GetFileSizeOrZero(dir.path()), 0);
  EXPECT_EQ(GetFileSizeOrZero(QString()), 0);
}

TEST_F(DerivedFiles, CopyTextFileWritesEveryLineWithCrLf) {
  // Mixes all three line ends, an empty line and a last line without an end; the byte E8 must pass
  // through unconverted.
  WriteFile(path("src"), "a\r\nb\nc\rd\xE8\n\ne");
  // Longer than the result, so leftover bytes would show if the old file were not cut.
  WriteFile(path("dst"), "old content that is longer than the copy");
  EXPECT_TRUE(CopyTextFile(path("src"), path("dst")));
  EXPECT_EQ(readOrMissing(path("dst")), QByteArray("a\r\nb\r\nc\r\nd\xE8\r\n\r\ne\r\n"));

  WriteFile(path("empty"), {});
  EXPECT_TRUE(CopyTextFile(path("empty"), path("new")));  // nothing to copy is no failure
  EXPECT_TRUE(CopyTextFile(path("missing"), path("new")));
  // Neither an empty nor a missing source may create the target.
  EXPECT_FALSE(QFile::exists(path("new")));

  QString error;
  EXPECT_FALSE(CopyTextFile(path("src"), path("nofolder/dst"), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(DerivedFiles, DeleteFileIfDataKeepsEmptyFiles) {
  WriteFile(path("data"), "x");
  WriteFile(path("empty"), {});
  EXPECT_TRUE(DeleteFileIfData(path("data")));
  // An empty file is left in place and this still counts as success, so true does not mean that
  // the file is gone.
  EXPECT_TRUE(DeleteFileIfData(path("empty")));
  EXPECT_TRUE(DeleteFileIfData(path("missing")));
  EXPECT_FALSE(QFile::exists(path("data")));
  EXPECT_TRUE(QFile::exists(path("empty")));
}

// A refused delete: as "nobody" (setfsuid, see fileutils_test) in a folder
// only root may write.
TEST_F(DerivedFiles, RefusedDeleteReportsTheIoError) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch the file-system user";
  // Others may read and enter the folder but not write to it. Deleting depends on the rights of
  // the folder, not on those of the file.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther));
  WriteFile(path("data"), "x");
  setfsgid(65534);
  // Leaving user 0 here also drops root's right to override file permissions, while the effective
  // user remains root and can switch back.
  setfsuid(65534);
  QString error;
  // The result is only stored; the checks wait until the user is restored, so that they and the
  // removal of the folder run with normal rights.
  const bool deleted = DeleteFileIfData(path("data"), &error);
  setfsuid(0);
  setfsgid(0);
  EXPECT_FALSE(deleted);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(QFile::exists(path("data")));
}

TEST_F(DerivedFiles, RecentNetworks) {
  // Fills all ten slots, so that the next new entry has to push one out.
  for (int i = 0; i < 10; ++i) Settings.Hist[i] = QStringLiteral("/db/n%1.zip").arg(i);
  // An entry that is already known is neither added again nor moved to the front.
  AddRecentFile(S("/DB/N3.ZIP"));  // already there in another letter case
  EXPECT_EQ(Settings.Hist[0], S("/db/n0.zip"));
  EXPECT_EQ(Settings.Hist[3], S("/db/n3.zip"));
  EXPECT_TRUE(IsRecentFile(S("/DB/n9.zip")));

  RemoveRecentFile(S("/DB/N3.ZIP"));  // removal respects letter case
  EXPECT_EQ(Settings.Hist[3], S("/db/n3.zip"));

  AddRecentFile(S("/db/new.zip"));
  EXPECT_EQ(Settings.Hist[0], S("/db/new.zip"));
  EXPECT_EQ(Settings.Hist[1], S("/db/n0.zip"));
  EXPECT_EQ(Settings.Hist[9], S("/db/n8.zip"));  // n9 dropped
  EXPECT_FALSE(IsRecentFile(S("/db/n9.zip")));

  // Slot 5 held n4, which is overwritten, so the new name now stands at 0 and 5. Removing both
  // moves n0 to n3 up by one and n5 to n8 up by two, and leaves slots 8 and 9 empty.
  Settings.Hist[5] = S("/db/new.zip");
  RemoveRecentFile(S("/db/new.zip"));  // every equal entry, gaps closed
  EXPECT_EQ(Settings.Hist[0], S("/db/n0.zip"));
  EXPECT_EQ(Settings.Hist[3], S("/db/n3.zip"));
  EXPECT_EQ(Settings.Hist[4], S("/db/n5.zip"));
  EXPECT_EQ(Settings.Hist[7], S("/db/n8.zip"));
  EXPECT_EQ(Settings.Hist[8], QString());
  EXPECT_EQ(Settings.Hist[9], QString());

  RemoveRecentFile(QString());  // removes nothing, not the empty entries' neighbours
  EXPECT_EQ(Settings.Hist[7], S("/db/n8.zip"));
}

TEST_F(DerivedFiles, HistoriesKeepTwentyNewestFirst) {
  // One more than the list holds, so the oldest falls out.
  for (int i = 1; i <= 21; ++i) AddHistoryEntry(HistoryAt, QStringLiteral("AT%1").arg(i));
  EXPECT_EQ(Settings.PocetHistAT, 20);
  EXPECT_EQ(Settings.HistAT[0].str(), S("AT21"));
  EXPECT_EQ(Settings.HistAT[19].str(), S("AT2"));  // AT1 dropped
  // Positions count from 1, so slot 0 is position 1, and 0 means not found. Subtract 1 before
  // using the result as an index.
  EXPECT_EQ(FindHistoryEntry(HistoryAt, S("AT21")), 1);
  EXPECT_EQ(FindHistoryEntry(HistoryAt, S("AT2")), 20);
  EXPECT_EQ(FindHistoryEntry(HistoryAt, S("AT1")), 0);
  EXPECT_EQ(FindHistoryEntry(HistoryObecZpr, S("AT21")), 0);
  // 4 is not a known list, which is answered like a missing entry.
  EXPECT_EQ(FindHistoryEntry(4, S("AT21")), 0);

  AddHistoryEntry(HistoryTelCis, QString(40, u'7'));
  EXPECT_EQ(Settings.PocetHistTelCis, 1);
  // Phone numbers are cut to 30 characters when stored, so searching for a longer original would
  // have to allow for that.
  EXPECT_EQ(Settings.HistTelCis[0].str(), QString(30, u'7'));
  AddHistoryEntry(HistoryAtCmd, S("ATI"));
  AddHistoryEntry(HistoryObecZpr, S("hello"));
  EXPECT_EQ(FindHistoryEntry(HistoryAtCmd, S("ATI")), 1);
  EXPECT_EQ(FindHistoryEntry(HistoryObecZpr, S("hello")), 1);
  AddHistoryEntry(-1, S("x"));  // unknown list: nothing
}

TEST_F(DerivedFiles, MoveHistoryEntryToTop) {
  // Each new entry goes to the front, so adding in reverse gives a to e.
  for (const char *t : {"e", "d", "c", "b", "a"}) AddHistoryEntry(HistoryObecZpr, S(t));  // a b c d e
  // The entry d is found at position 4; a, b and c move down by one to make room, e keeps its
  // place and the count stays 5.
  MoveHistoryEntryToTop(HistoryObecZpr, S("d"), FindHistoryEntry(HistoryObecZpr, S("d")));
  QStringList now;
  for (int i = 0; i < 5; ++i) now << Settings.HistObecZpr[i].str();
  EXPECT_EQ(now, (QStringList{S("d"), S("a"), S("b"), S("c"), S("e")}));
  EXPECT_EQ(Settings.PocetHistObecZpr, 5);

  MoveHistoryEntryToTop(HistoryObecZpr, S("zzz"), 0);  // not found: the newest stays
  EXPECT_EQ(Settings.HistObecZpr[0].str(), S("d"));

  AddHistoryEntry(HistoryTelCis, S("1"));
  AddHistoryEntry(HistoryTelCis, S("2"));
  // The position is right, yet the order must stay 2, 1.
  MoveHistoryEntryToTop(HistoryTelCis, S("1"), 2);  // phone numbers are not handled
  EXPECT_EQ(Settings.HistTelCis[0].str(), S("2"));
}

}  // namespace
