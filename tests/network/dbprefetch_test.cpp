#include "network/dbprefetch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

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

// Name.xml zipped by the zip tool into Name.DBR (Level "-0": stored as it is).
void Zip(const QString &dir, const char *name, const char *level) {
  QProcess zip;
  zip.setWorkingDirectory(dir);
  zip.start(S("zip"), {S("-q"), S(level), S(name) + S(".DBR"), S(name) + S(".xml")});
  ASSERT_TRUE(zip.waitForFinished(60000) && zip.exitCode() == 0) << zip.readAllStandardError().toStdString();
}

// A network of Count stations, each with a note of a kilobyte, as its plain
// text in Name.xml and zipped into Name.DBR.
QByteArray WriteLargeNetwork(const QString &dir, int count, const char *name, const char *level) {
  const QString xml = QDir(dir).filePath(S(name) + S(".xml"));
  TDBXML db;
  db.ZipFileEn(false);
  db.SetTableName(xml);
  for (int i = 1; i <= count; ++i) {
    db.Add();
    db.SetPol("ZM", "ZKRATKA", S("L%1").arg(i));
    db.SetPol("ZM", "POZNAMKA", QString(1000, QChar(u'a' + i % 26)));
  }
  EXPECT_TRUE(db.Save());
  Zip(dir, name, level);
  return db.XmlText();
}

TEST_F(PrefetchTest, ALargeFileIsUnzippedAndParsedTogetherAndHandedOverOnlyWhenWhole) {
  // Some megabytes: the unzipping goes in several steps ahead of the parse.
  const QByteArray text = WriteLargeNetwork(dir.path(), 3500, "Large", "-6");
  const QString path = Path("Large.DBR");
  PrefetchNetworkFile(path);
  const std::unique_ptr<TXmlDocument> tree = TakePrefetchedNetwork(path);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(WriteXmlText(*tree->Root(), false), text);

  // Stored as it is, a changed letter leaves the text well-formed; only the
  // check at the entry's end finds it, when the parse may be done already.
  WriteLargeNetwork(dir.path(), 3500, "Stored", "-0");
  QByteArray archive = testsupport::ReadAll(Path("Stored.DBR"));
  const qsizetype last = archive.lastIndexOf("L3500");
  ASSERT_GT(last, 0);
  archive[last] = 'M';
  testsupport::WriteFile(Path("Damaged.DBR"), archive);
  PrefetchNetworkFile(Path("Damaged.DBR"));
  EXPECT_EQ(TakePrefetchedNetwork(Path("Damaged.DBR")), nullptr);

  // A fault near the start ends the parse while the unzipping goes on; the
  // database reads the file again and reports it.
  QByteArray bad = testsupport::ReadAll(Path("Large.xml"));
  const qsizetype first = bad.indexOf("<ZKRATKA>");
  ASSERT_GT(first, 0);
  bad[first + 1] = ' ';  // a tag without a name
  testsupport::WriteFile(Path("Bad.xml"), bad);
  ASSERT_NO_FATAL_FAILURE(Zip(dir.path(), "Bad", "-6"));
  PrefetchNetworkFile(Path("Bad.DBR"));
  TDBXML broken;
  broken.SetTableName(Path("Bad.DBR"));
  broken.SetActive(true);
  EXPECT_FALSE(broken.Active());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(S("a tag without a name")))
      << dialogs.messages[0].text.toStdString();
}

// The zip tool's archive of a large network, then damaged: each is refused
// with its reason, whether read in advance at start-up or on opening, and
// nothing of it is loaded. Sizes and checksum are changed in both headers,
// as a reader meets them.
TEST_F(PrefetchTest, DamagedArchivesAreRefusedWithTheirReason) {
  const QByteArray text = WriteLargeNetwork(dir.path(), 3500, "Large", "-6");
  const QByteArray good = testsupport::ReadAll(Path("Large.DBR"));
  const qsizetype local = good.indexOf("PK\x03\x04"), central = good.indexOf("PK\x01\x02");
  ASSERT_TRUE(local >= 0 && central > local);
  // Offsets of the checksum, compressed and full size in each header.
  const auto add = [](QByteArray &b, qsizetype at, qint32 delta) {
    qToLittleEndian(qFromLittleEndian<quint32>(b.constData() + at) + quint32(delta), b.data() + at);
  };
  const auto both = [&](QByteArray &b, int field, qint32 delta) {
    add(b, local + 14 + field * 4, delta);
    add(b, central + 16 + field * 4, delta);
  };
  const qsizetype data = local + 30 + qFromLittleEndian<quint16>(good.constData() + local + 26) +
                         qFromLittleEndian<quint16>(good.constData() + local + 28);
  struct Case {
    const char *name;
    std::function<void(QByteArray &)> damage;
    const char *reason;  // null: any
  } cases[] = {
      {"checksum", [&](QByteArray &b) { both(b, 0, 1); }, "CRC error"},
      {"data cut short", [&](QByteArray &b) { both(b, 1, -1000); }, "CRC error"},
      {"size said larger", [&](QByteArray &b) { both(b, 2, 10); }, "shorter than its header says"},
      {"size said smaller", [&](QByteArray &b) { both(b, 2, -10); }, "longer than its header says"},
      {"a byte of the data", [&](QByteArray &b) { b[data + (central - data) / 2] ^= 0x10; }, nullptr},
  };
  const QString path = Path("Damaged.DBR");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes = good;
    c.damage(bytes);
    testsupport::WriteFile(path, bytes);
    for (const bool early : {true, false}) {
      SCOPED_TRACE(early ? "read in advance" : "opened");
      dialogs.messages.clear();
      if (early) PrefetchNetworkFile(path);
      TDBXML db;
      db.SetTableName(path);
      db.SetActive(true);
      EXPECT_FALSE(db.Active());
      EXPECT_EQ(db.Count(), 0);
      ASSERT_EQ(dialogs.messages.size(), 1);
      const QString shown = dialogs.messages[0].text;
      EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
      if (c.reason) EXPECT_TRUE(shown.contains(S(c.reason))) << shown.toStdString();
    }
  }

  // Written through a pipe, the sizes follow the data: read as ever.
  QProcess zip;
  zip.setWorkingDirectory(dir.path());
  zip.setStandardInputFile(Path("Large.xml"));
  zip.start(S("zip"), {S("-q"), S("Piped.DBR"), S("-")});
  ASSERT_TRUE(zip.waitForFinished(60000) && zip.exitCode() == 0);
  for (const bool early : {true, false}) {
    if (early) PrefetchNetworkFile(Path("Piped.DBR"));
    TDBXML db;
    db.SetTableName(Path("Piped.DBR"));
    db.SetActive(true);
    ASSERT_TRUE(db.Active());
    EXPECT_EQ(db.Count(), 3500);
    EXPECT_EQ(db.XmlText(), text);
  }
}

// The name the settings hold is the program folder's, in any letter case.
TEST_F(PrefetchTest, TheSettingsNameIsFoundInTheFolderInAnyCase) {
  ASSERT_NO_FATAL_FAILURE(WriteNetwork(Path("Net.DBR"), 2, "A"));
  PrefetchNetworkNamed(S("net.dbr"), dir.path());
  const std::unique_ptr<TXmlDocument> tree = TakePrefetchedNetwork(Path("Net.DBR"));
  ASSERT_NE(tree, nullptr);
  EXPECT_NE(tree->Root()->FindDescendant("ZKRATKA"), nullptr);
}

}  // namespace
