#include "network/dbprefetch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "network/tdbxml.h"
#include "network/xmltree.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace network;
using testsupport::S;

namespace {

// A zipped network of Count stations named Prefix1, Prefix2, ...
void WriteNetwork(const QString &path, int count, const char *prefix) {
  TDBXML db;
  db.SetTableName(path);
  for (int i = 1; i <= count; ++i) {
    db.Add();
    db.SetPol("ZM", "ZKRATKA", S(prefix) + QString::number(i));
    db.SetSevatAddr(1, 0x1234, quint16(i), 0);
  }
  ASSERT_TRUE(db.Save());
}

QStringList Shortcuts(TDBXML &db) {
  QStringList out;
  for (db.First(); !db.Eof(); db.Next()) out << db.GetPol("ZM", "ZKRATKA");
  return out;
}

class PrefetchTest : public ::testing::Test {
 protected:
  QString Path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(PrefetchTest, TheDatabaseTakesTheTreeReadInAdvance) {
  const QString path = Path("Net.DBR");
  ASSERT_NO_FATAL_FAILURE(WriteNetwork(path, 3, "A"));
  PrefetchNetworkFile(path);
  TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  ASSERT_TRUE(db.Active());
  EXPECT_EQ(Shortcuts(db), QStringList({S("A1"), S("A2"), S("A3")}));
  // Handed out once: nothing is left to take.
  EXPECT_EQ(TakePrefetchedNetwork(path), nullptr);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(PrefetchTest, AnotherOrAChangedFileIsReadAfresh) {
  const QString path = Path("Net.DBR"), other = Path("Other.DBR");
  ASSERT_NO_FATAL_FAILURE(WriteNetwork(path, 2, "A"));
  ASSERT_NO_FATAL_FAILURE(WriteNetwork(other, 1, "O"));

  PrefetchNetworkFile(path);
  EXPECT_EQ(TakePrefetchedNetwork(other), nullptr) << "not the file read";
  ASSERT_NO_FATAL_FAILURE(WriteNetwork(path, 2, "B"));  // the same size, written anew
  TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  EXPECT_EQ(Shortcuts(db), QStringList({S("B1"), S("B2")}));

  // A file that cannot be read is read again by the database, which
  // reports it as ever and opens nothing.
  const QString bad = Path("Bad.DBR");
  testsupport::WriteFile(bad, "this is not a zip archive at all");
  PrefetchNetworkFile(bad);
  TDBXML broken;
  broken.SetTableName(bad);
  broken.SetActive(true);
  EXPECT_FALSE(broken.Active());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(bad));

  // No file, an empty name: nothing is read in advance.
  PrefetchNetworkFile(Path("Missing.DBR"));
  EXPECT_EQ(TakePrefetchedNetwork(Path("Missing.DBR")), nullptr);
  PrefetchNetworkFile(S(" "));
  EXPECT_EQ(TakePrefetchedNetwork(S(" ")), nullptr);
}

}  // namespace
