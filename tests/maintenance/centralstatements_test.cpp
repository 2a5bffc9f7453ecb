// The registry statements, run on the real MariaDB server where their
// effect is what matters.
#include <gtest/gtest.h>

#include "maintenance/centralnetworks.h"
#include "maintenance/centralregistry.h"
#include "maintenance/registrystatements.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

namespace {

// Each test gets newly filled tables, so it may delete or drop rows and tables freely. Rows and
// Column read the effect back through SelectRows, with the error text discarded: a failed query
// shows as a failed expectation.
class RegistryStatements : public centraltest::CentralDbTest<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CentralDbTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(centraltest::FillRegistry(db));
  }
  // The rows of a station as "name=value", sorted.
  QStringList Rows(int id) {
    QList<QList<QByteArray>> rows;
    EXPECT_TRUE(SelectRows(db, SqlStationRows(id), rows, [](const QString &) {}));
    QStringList out;
    for (const auto &r : rows) out.append(core::FromCp1250(r.value(0) + '=' + r.value(1)));
    // The statement's row order is not what the tests check; sorting lets them compare the whole
    // record with a fixed list.
    out.sort();
    return out;
  }
  QList<QByteArray> Column(const QByteArray &q) {
    QList<QList<QByteArray>> rows;
    EXPECT_TRUE(SelectRows(db, q, rows, [](const QString &) {})) << q.constData();
    QList<QByteArray> out;
    for (const auto &r : rows) out.append(r.value(0));
    return out;
  }
};

}  // namespace

TEST(RegistryRules, TimestampsCompareFieldByField) {
  // The result is 2 for equal times, 1 when the local one is newer and 0 when the central one is.
  const struct {
    const char *local, *central;
    int result;
  } cases[] = {
      {"2024-05-06 07:08:09", "2024-05-06 07:08:09", 2},
      {"2024-05-06 07:08:10", "2024-05-06 07:08:09", 1},
      {"2024-05-06 07:08:09", "2024-12-01 00:00:00", 0},
      {"2024-5-6 7:8:9", "2024-05-06 07:08:09", 2},
      {"2024-05-06", "2024-05-06 00:00:01", 0},  // missing parts count 0
      {"", "2000-01-01 00:00:00", 0},
      {"2000-01-01 00:00:00", "", 1},
      // parts compared as unsigned 16-bit numbers
      {"67536-01-01 00:00:00", "2024-01-01 00:00:00", 0},
      {"2024-01-01 02:00:00", "2024-01-01 65537:00:00", 1},
  };
  // Parts compare as numbers, so 2024-5-6 equals 2024-05-06. In the 16-bit cases 67536 wraps to
  // 2000, which is below 2024, and hour 65537 wraps to 1, which is below 2.
  for (const auto &c : cases)
    EXPECT_EQ(CompareTimestamps(QString::fromLatin1(c.local), QString::fromLatin1(c.central)), c.result)
        << c.local << " / " << c.central;
}

TEST(RegistryRules, ProjectionFieldsBelongToTheListedModulesOnly) {
  // Both the field and the module number decide: NAZEV is refused for module 5, yet its ZM row
  // counts for module 3.
  EXPECT_TRUE(IsProjectionField("SMER_ANTEN", 104));
  EXPECT_FALSE(IsProjectionField("DATUM", 104));  // ninth ZM field
  EXPECT_FALSE(IsProjectionField("NAZEV", 5));
  EXPECT_TRUE(IsProjectionRow("ZM.NAZEV", 3));
  EXPECT_FALSE(IsProjectionRow("VF.NAZEV", 3));
  // The split is at the first dot; a name without one has an empty section.
  EXPECT_EQ(SplitRowName("ZM.A.B"), std::make_pair(QByteArray("ZM"), QByteArray("A.B")));
  EXPECT_EQ(SplitRowName("TIMESTAMP"), std::make_pair(QByteArray(), QByteArray("TIMESTAMP")));
  // IDs of zero or below are dropped. With none left the statement is empty, so a caller must
  // check for that before running it.
  EXPECT_TRUE(SqlRowsOfStations({0, -1}).isEmpty());
  EXPECT_EQ(SqlRowsOfStations({3, 0, 7}),
            "SELECT id,nazev,hodnota FROM parametry WHERE ID=3 OR ID=7 ORDER BY ID");
}

TEST_F(RegistryStatements, StationsOfANetworkAreFoundByTheirAdrRowsOnly) {
  // Station 3 holds 1A2BH in VF.ADR2, station 9 only in VF.LADR1.
  EXPECT_EQ(Column(SqlNetworkStationIds(0x1A2B)), (QList<QByteArray>{"3", "7"}));
  // The number 0x99 has to be padded to four digits to find the stored 0099H.
  EXPECT_EQ(Column(SqlNetworkStationIds(0x99)), (QList<QByteArray>{"9"}));
}

TEST_F(RegistryStatements, NewIdsComeFromTableStanice) {
  QStringList lines;
  const quint32 first = GenerateStationId(db, [&](const QString &s) { lines.append(s); });
  const quint32 second = GenerateStationId(db, [&](const QString &) {});
  EXPECT_GT(first, 0u);
  // Consecutive numbers can be expected because the registry lock keeps other tests off table
  // stanice.
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(lines, (QStringList{u"Generování unikátního ID .."_s, u"ID = "_s + QString::number(first)}));
  // Without the table no ID can be made: the result is 0, and the last reported line carries the
  // server's text, which names the table.
  ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TABLE stanice")));
  lines.clear();
  EXPECT_EQ(GenerateStationId(db, [&](const QString &s) { lines.append(s); }), 0u);
  EXPECT_TRUE(lines.last().contains(u"stanice"_s));
}

TEST_F(RegistryStatements, BulkRewriteKeepsZpAndCentralProjectionData) {
  // Two rows with opposite fates: P3.A is not among the new fields and must vanish, while the
  // central POLOHA_VD must outlive the local value.
  ASSERT_TRUE(
      db.ExecQuery(QByteArray("INSERT INTO parametry VALUES (7,'ZM.POLOHA_VD','central'),(7,'P3.A','old')")));
  const QList<TRegistryField> fields = {{"P3", "RYCHLOST", "19200"},  {"ZM", "NAZEV", "Nový 'q' \\"},
                                        {"ZM", "POLOHA_VD", "local"}, {"ZP", "ZARIZENI", "ignored"},
                                        {"VF", "ADR1", "1A2BH"},      {"ZM", "DATUM", "2025"}};
  // With the projection rule on, the delete spares the ZP rows, the unknown section XX and the ZM
  // projection rows. VF.LADR1 goes and does not return, as the new fields lack it.
  ASSERT_TRUE(db.ExecQuery(SqlBulkDelete(7, true)));
  // The insert must leave out just what the delete spared. Table parametry has no key, so the
  // server would accept a second row of the same name.
  const QByteArray insert = SqlBulkInsert(db, 7, "2025-01-02 03:04:05", fields, true, 3);
  // The sections go in their fixed order, TIMESTAMP first.
  EXPECT_TRUE(insert.startsWith(
      "INSERT INTO parametry (ID,nazev,hodnota) VALUES(7,'TIMESTAMP','2025-01-02 03:04:05'),"
      "(7,'ZM.DATUM','2025'),(7,'VF.ADR1','1A2BH'),(7,'P3.RYCHLOST','19200')"))
      << insert.constData();
  // The statement is built in UTF-8 but the table holds CP1250 bytes, hence the conversion before
  // it is sent.
  ASSERT_TRUE(db.ExecQuery(core::ToCp1250(QString::fromUtf8(insert))));
  EXPECT_EQ(Rows(7),
            (QStringList{u"P3.RYCHLOST=19200"_s, u"TIMESTAMP=2025-01-02 03:04:05"_s, u"VF.ADR1=1A2BH"_s,
                         u"XX.Y=no"_s, u"ZM.DATUM=2025"_s, u"ZM.NAZEV=Žďár"_s, u"ZM.POLOHA_VD=central"_s,
                         u"ZM.ZKRATKA=ZD"_s, u"ZP.JINE=no"_s, u"ZP.ZARIZENI=Q"_s}));

  // Without the projection rule every ZM row is replaced; quotes and
  // backslashes survive.
  ASSERT_TRUE(db.ExecQuery(SqlBulkDelete(7, false)));
  ASSERT_TRUE(db.ExecQuery(core::ToCp1250(QString::fromUtf8(SqlBulkInsert(db, 7, "t", fields, false, 3)))));
  EXPECT_TRUE(Rows(7).contains(u"ZM.NAZEV=Nový 'q' \\"_s));
  EXPECT_TRUE(Rows(7).contains(u"ZM.POLOHA_VD=local"_s));
  // A record without synchronised fields inserts nothing.
  EXPECT_TRUE(SqlBulkInsert(db, 7, "t", {{"ZP", "ZARIZENI", "x"}}, false, 0).isEmpty());
}

TEST_F(RegistryStatements, DetailStatementsDeleteInsertAndReadSections) {
  ASSERT_TRUE(db.ExecQuery(SqlDetailInsert(db, 9, {{"P12.X", "1"}, {"P1.Y", "it's"}, {"EX.Z", "3"}})));
  // Port 12 must not bring in the rows of port 1, although both names start with P1.
  EXPECT_EQ(Column(SqlPortSection(9, 12)), (QList<QByteArray>{"P12.X"}));
  EXPECT_EQ(Column(SqlModuleSections(9)).size(), 5);  // VF.ADR1, VF.LADR1, P12.X, P1.Y, EX.Z; no ZM
  // A row goes when either term matches: the first takes P12.X and P1.Y, the second only VF.ADR1,
  // so VF.LADR1 stays.
  ASSERT_TRUE(db.ExecQuery(SqlDetailDelete(9, {DeleteTermAllPorts(), DeleteTermRow(db, "VF.ADR1")})));
  EXPECT_EQ(Rows(9), (QStringList{u"EX.Z=3"_s, u"VF.LADR1=1A2BH"_s, u"ZM.NAZEV=Other"_s}));
  ASSERT_TRUE(db.ExecQuery(SqlDetailDelete(9, {DeleteTermSection(db, "EX")})));
  EXPECT_EQ(Column(SqlCentralName(9)), (QList<QByteArray>{"Other"}));
  EXPECT_EQ(Column(SqlCentralTimestamp(3)), (QList<QByteArray>{"2023-01-01 00:00:00"}));
  ASSERT_TRUE(db.ExecQuery(SqlTouchTimestamp(3)));
  // The new time depends on when the test runs, so only the change from the old value is checked.
  EXPECT_NE(Column(SqlCentralTimestamp(3)), (QList<QByteArray>{"2023-01-01 00:00:00"}));
  // While the lock is in force this connection can use only the locked tables, so each lock needs
  // its unlock.
  ASSERT_TRUE(db.ExecQuery(SqlLockTables()));
  ASSERT_TRUE(db.ExecQuery(SqlUnlockTables()));
}
