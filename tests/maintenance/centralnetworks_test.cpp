/*
 * Checks the pieces behind the central network list: the query text and its rows, the clock
 * question, the rule for synchronised fields, and the copying of stations out of the registry
 * tables. The first three tests need no server, since they call plain functions and at most build
 * SQL on an unconnected TMyDB. The fixture tests run on freshly filled tables of a MariaDB server,
 * pass the connection and a target TDBXML to TakeCentralStations, and gather its progress texts in
 * status. The order of those texts shows that the tables are locked first and unlocked last.
 */
#include "maintenance/centralnetworks.h"

#include <gtest/gtest.h>

#include "core/cp1250.h"
#include "maintenance/centralregistry.h"
#include "maintenance/tmydb.h"
#include "network/tdbxml.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

TEST(CentralNetworkList, QueryAndRows) {
  TMyDB offline;  // not connected: texts go as hexadecimal literals
  // A filter of blanks alone counts as no filter, so no WHERE is written.
  EXPECT_EQ(NetworkListQuery(offline, u"  "_s, false),
            "SELECT projekt,jmeno,cislo,povoleni,titul1,kmitocet FROM site");
  EXPECT_EQ(NetworkListQuery(offline, QString(), true),
            "SELECT projekt,jmeno,cislo,povoleni,titul1,kmitocet FROM site WHERE  (jmeno NOT LIKE \"x%\") ");
  // The filter is trimmed and upper-cased to AB"C, then wrapped in % signs: 25 41 42 22 43 25. As
  // hexadecimal, the quote inside it cannot end the literal.
  const QByteArray q = NetworkListQuery(offline, u" ab\"c "_s, true);
  EXPECT_TRUE(
      q.contains("WHERE (( UPPER(projekt)  LIKE X'254142224325') OR ( UPPER(jmeno)    LIKE X'254142224325')"))
      << q.constData();
  // The OR group closes before the AND, so the name exclusion applies whichever column matched.
  EXPECT_TRUE(q.endsWith("( UPPER(kmitocet) LIKE X'254142224325')) AND  (jmeno NOT LIKE \"x%\") "));

  // Rejected rows are emptied rather than removed, so an index still points at the row the query
  // returned.
  const QList<TCentralNetwork> rows = NetworkListRows({{"P", "Sit", "1A2BH", "ok", "T", "F"},
                                                       {"P", "SIT", "2222H", "", "", ""},
                                                       {"P", "Other", "", "", "", ""},
                                                       {"Q", "Other", "0033", "", "", ""}});
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].Jmeno, u"Sit"_s);
  EXPECT_TRUE(rows[1].Empty());  // the same name in other letters
  EXPECT_TRUE(rows[2].Empty());  // no number
  EXPECT_EQ(rows[3].Projekt, u"Q"_s);
  // At most four hexadecimal digits count: 123456H gives 1234, and shorter numbers need no leading
  // zeros.
  EXPECT_EQ(NetworkNa(u"1A2BH"_s), 0x1A2B);
  EXPECT_EQ(NetworkNa(u"1a2b"_s), 0x1A2B);
  EXPECT_EQ(NetworkNa(u"33"_s), 0x33);
  EXPECT_EQ(NetworkNa(u"123456H"_s), 0x1234);
}

TEST(CentralNetworkList, ServerTimeBeyondTheLimitIsAskedAboutNotSet) {
  // A difference of exactly 600 seconds passes in both directions; 601 is the first to ask. The
  // first argument is the PC's time.
  EXPECT_TRUE(ServerTimeQuestion(1000000, 1000000).isEmpty());
  EXPECT_TRUE(ServerTimeQuestion(1000600, 1000000).isEmpty());
  EXPECT_TRUE(ServerTimeQuestion(1000000, 1000600).isEmpty());
  const QString ahead = ServerTimeQuestion(1000601, 1000000);
  EXPECT_TRUE(ahead.contains(QStringLiteral(" 601 sekund (PC napřed)"))) << ahead.toStdString();
  EXPECT_TRUE(ahead.endsWith(QStringLiteral("Chcete přesto pokračovat?")));
  EXPECT_TRUE(ServerTimeQuestion(1000000, 1090000).contains(QStringLiteral(" 90000 sekund (PC pozadu)")));
}

TEST(CentralNetworkList, SynchronisedSections) {
  for (const char *s : {"ZM", "VF", "EX", "RT", "ST", "P1", "P15"})
    EXPECT_TRUE(IsSynchronizedField(s, "X")) << s;
  EXPECT_TRUE(IsSynchronizedField("ZP", "ZARIZENI"));
  EXPECT_FALSE(IsSynchronizedField("ZP", "OTHER"));
  EXPECT_FALSE(IsSynchronizedField("P", "X"));
  EXPECT_FALSE(IsSynchronizedField("P100", "X"));
  // A name without a section is refused here, although TakeCentralStations does carry the
  // TIMESTAMP row over as the record's timestamp.
  EXPECT_FALSE(IsSynchronizedField("", "TIMESTAMP"));
  EXPECT_FALSE(IsSynchronizedField("XX", "X"));
}

namespace {

// The registry tables with two stations of network 1A2B and one of 0099.
class CentralRegistry : public centraltest::CentralDbTest<> {
 protected:
  // The base must run first: it takes the registry lock and connects db, and FillRegistry then
  // drops and creates the shared tables through that connection.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CentralDbTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(centraltest::FillRegistry(db));
  }
  QStringList status;
  std::function<void(const QString &)> report = [this](const QString &s) { status.append(s); };
};

}  // namespace

TEST_F(CentralRegistry, StationsOfTheNetworkAreCopiedWithTheirIdsAndTimestamps) {
  network::TDBXML target;
  target.SetActive(true);
  ASSERT_TRUE(TakeCentralStations(db, target, 0x1A2B, report));
  ASSERT_EQ(target.Count(), 2);  // 9 has the address only as an IA
  // Records come in ID order, although the rows of station 7 were inserted before those of station
  // 3.
  target.First();
  EXPECT_EQ(target.GetID(), 3);
  EXPECT_EQ(target.GetTimeStamp(), u"2023-01-01 00:00:00"_s);
  target.Next();
  EXPECT_EQ(target.GetID(), 7);
  EXPECT_EQ(target.GetTimeStamp(), u"2024-05-06 07:08:09"_s);
  EXPECT_EQ(target.GetPol("ZM", "NAZEV"), u"Žďár"_s);
  EXPECT_EQ(target.GetPol("P3", "RYCHLOST"), u"9600"_s);
  EXPECT_EQ(target.GetPol("ZP", "ZARIZENI"), u"Q"_s);
  EXPECT_FALSE(target.PolExist("ZP", "JINE"));
  EXPECT_FALSE(target.PolExist("XX", "Y"));
  EXPECT_EQ(target.GetPol("VF", "ADR1"), u"1A2BH"_s);
  EXPECT_EQ(target.GetPol("VF", "LADR1"), u"5"_s);
  EXPECT_EQ(status.first(), u"Zakmnutí tabulky parametry"_s);
  EXPECT_EQ(status.last(), u"Odemknutí tabulky parametry"_s);
  // The tables are unlocked again: another statement on a table not locked works.
  EXPECT_TRUE(db.ExecQuery(QByteArray("SELECT COUNT(*) FROM site")));
  // The result has to be taken before the connection can run its next statement.
  MYSQL_RES *r = db.StoreResult();
  db.FreeMyResult(r);

  ASSERT_TRUE(WriteSynchroLog(db, QString(), 1, u"1A2B"_s, u"Sit \"a\""_s, QString()));
  ASSERT_TRUE(db.ExecQuery(QByteArray("SELECT autor,kod,sit_cislo,sit_jmeno,popis FROM synchro_log")));
  r = db.StoreResult();
  auto row = db.FetchRow(r);
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, (QList<QByteArray>{"", "1", "1A2B", "Sit \"a\"", ""}));
  db.FreeMyResult(r);
}

TEST_F(CentralRegistry, AFailedLockAddsNothing) {
  // LOCK TABLES fails as a whole when one named table is absent, so this stops the copy before any
  // station is added.
  ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TABLE synchro_log")));
  network::TDBXML target;
  target.SetActive(true);
  EXPECT_FALSE(TakeCentralStations(db, target, 0x1A2B, report));
  EXPECT_EQ(target.Count(), 0);
  EXPECT_TRUE(status.last().contains(u"synchro_log"_s)) << status.last().toStdString();
}
