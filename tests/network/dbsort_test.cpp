/*
 * Checks the sorting of a network database by address, name or shortcut, and the station search.
 * The sort takes its keys from the rows of a FakeNetwork while the records sit in a temporary
 * file, so the fixture fills both in the same order and row p stands for record p. The sorting
 * tests open that file through a TDBXML, run the sort and then read the file afresh to see what
 * was stored. The search tests need the rows alone.
 */
#include "network/dbsort.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "network/tdbxml.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace network;

namespace {

using testsupport::ReadAll;

class DbSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.filePath(QStringLiteral("net.xml"));
    // The sort test calls SetUp again for each case, so the file of the case before has to go, or
    // its sorted records would mix with the new ones.
    QFile::remove(path);
    TDBXML db;
    db.ZipFileEn(false);
    db.SetTableName(path);
    db.SetActive(true);
    db.Edit();
    const char *names[] = {"Zulu", "alpha", "Mike"};
    for (const char *n : names) {
      db.Add();
      db.SetPol("ZM", "NAZEV", n);
    }
    // A value outside the records; the sort test reads it back to see that reordering the records
    // keeps it.
    db.SetGlob("MAPA", "Mapa1", QStringLiteral("49.15.30"));
    ASSERT_TRUE(db.Save());
    // A row is shortcut, name and addresses split by tabs. The order Zulu, alpha, Mike is that of
    // the records added above, which is what lets a sorted position serve as a record number.
    net.setRows(
        {QStringLiteral("Z\tZulu\t12"), QStringLiteral("A\talpha\t5,40"), QStringLiteral("M\tMike\t7")},
        {1, 2, 3});
  }
  QStringList namesInFile() {
    TDBXML db;
    db.ZipFileEn(false);
    db.SetTableName(path);
    db.SetActive(true);
    QStringList out;
    for (db.First(); !db.Eof(); db.Next()) out << db.GetPol("ZM", "NAZEV");
    return out;
  }

  QTemporaryDir dir;
  QString path;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST(DbSortKeys, AddressesArePaddedAndTiesKeepRecordNumbersAsText) {
  // Each address is padded to five digits and the list is sorted, so that comparing texts gives
  // number order. A part that is not a plain number leaves the whole text as it was.
  EXPECT_EQ(NormalizeIaList(QStringLiteral("40,5")), QStringLiteral("00005,00040"));
  EXPECT_EQ(NormalizeIaList(QStringLiteral("40,x")), QStringLiteral("40,x"));
  EXPECT_EQ(NormalizeIaList(QStringLiteral("-1")), QStringLiteral("-1"));
  testsupport::FakeNetwork net;
  QStringList rows;
  QList<qint32> serials;
  for (int p = 1; p <= 10; ++p) {
    rows << QStringLiteral("S%1\t%2\t%1")
                .arg(p)
                .arg(p == 2 || p == 10 ? QStringLiteral("Same") : QStringLiteral("X"));
    serials << p;
  }
  net.setRows(rows, serials);
  const QList<int> byName = SortedPositions(1, 10);
  EXPECT_EQ(byName.mid(0, 2), QList<int>({10, 2}));  // "Same\t10" before "Same\t2"
}

TEST_F(DbSortTest, SortsRecordsByAddressNameAndShortcutKeepingTheNetworkFields) {
  TDBXML unnamed;
  EXPECT_FALSE(SortDatabase(unnamed, 0, {}, {}));  // no file name: refused
  struct Case {
    int kind;
    QStringList order;
  } cases[] = {
      {0,
       {QStringLiteral("alpha"), QStringLiteral("Mike"),
        QStringLiteral("Zulu")}},  // 00005,00040 < 00007 < 00012
      {1, {QStringLiteral("alpha"), QStringLiteral("Mike"), QStringLiteral("Zulu")}},  // case-insensitive
      {2, {QStringLiteral("alpha"), QStringLiteral("Mike"), QStringLiteral("Zulu")}},
  };
  for (const Case &c : cases) {
    SetUp();
    TDBXML db;
    db.ZipFileEn(false);
    db.SetTableName(path);
    db.SetActive(true);
    QList<int> progress;
    ASSERT_TRUE(SortDatabase(db, c.kind, [&](int p) { progress << p; }, {}));
    EXPECT_EQ(namesInFile(), c.order);
    EXPECT_EQ(progress.last(), 100);
    TDBXML again;
    again.ZipFileEn(false);
    again.SetTableName(path);
    again.SetActive(true);
    EXPECT_EQ(again.GetGlob("MAPA", "Mapa1"), QStringLiteral("49.15.30"));
  }
}

TEST_F(DbSortTest, StoppedSortLeavesTheFileUntouched) {
  const QByteArray before = ReadAll(path);
  TDBXML db;
  db.ZipFileEn(false);
  db.SetTableName(path);
  db.SetActive(true);
  int polls = 0;
  // The second poll answers true, so the sort has already begun when it is told to stop; it must
  // return false with nothing written.
  EXPECT_FALSE(SortDatabase(db, 0, {}, [&] { return ++polls == 2; }));
  EXPECT_EQ(ReadAll(path), before);
}

TEST(StationSearch, CriteriaCaseAndWrapping) {
  testsupport::FakeNetwork net;
  // Results are positions counted from 1, and 0 means no match. Criteria given together must all
  // match: "pump" with serial 102 finds nothing, because 102 is Tower.
  net.setRows({QStringLiteral("PH1\tPump HOUSE\t3,4"), QStringLiteral("TW\tTower\t12"),
               QStringLiteral("PH2\tPump house two\t20")},
              {101, 102, 103});
  struct Case {
    TSearchCriteria c;
    int current, found;
  } cases[] = {
      {{.Name = QStringLiteral("house")}, 0, 1},
      {{.Name = QStringLiteral("house"), .CaseSensitive = true}, 0, 3},
      {{.Name = QStringLiteral("house"), .FromNext = true}, 1, 3},
      {{.Name = QStringLiteral("tower"), .FromNext = true}, 3, 2},  // from the last: wraps to 1
      {{.Shortcut = QStringLiteral("ph"), .Ia = QStringLiteral("4")}, 0, 1},
      {{.Ia = QStringLiteral("12")}, 0, 2},
      {{.Serial = QStringLiteral("103")}, 0, 3},
      {{.Name = QStringLiteral("pump"), .Serial = QStringLiteral("102")}, 0, 0},
      {{.Ia = QStringLiteral("x1")}, 0, 0},
      {{.Ia = QStringLiteral("-5")}, 0, 0},  // a number given must match
      {{.Serial = QStringLiteral("-1")}, 0, 0},
      {{}, 0, 0},
  };
  for (const Case &k : cases)
    EXPECT_EQ(FindStation(k.c, k.current), k.found)
        << k.c.Name.toStdString() << k.c.Ia.toStdString() << k.c.Serial.toStdString();
}

}  // namespace
