#include "routing/fretbuild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "network/linkmatrix.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/samplestation_test.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::H;

// Three QX-100 stations in network 8001: IAs 1, 5, 7, a line 1-2-3; a
// fourth station has no address in the network.
class FretBuild : public paramstest::SampleModules {
 protected:
  void SetUp() override {
    SampleModules::SetUp();
    ASSERT_TRUE(dir.isValid());
    db.SetTableName(dir.filePath(QStringLiteral("net.dbr")));
    db.SetActive(true);
    const int ias[] = {1, 5, 7, 9};
    for (int i = 0; i < 4; ++i) {
      db.Add();
      db.SetPol("VF", "MODUL", "1");
      db.SetPol("VF", "ADR1", i == 3 ? "8002H" : "8001H");
      db.SetPol("VF", "LADR1", QByteArray::number(ias[i]));
      db.SetPol("VF", "ROUTTAB1", "0");
    }
    auto link = [&](int a, int b) { m(a, b) = m(b, a) = 1; };
    link(1, 2);
    link(2, 3);
    build.Shortcut = [](int s) { return s == 4 ? QStringLiteral("-------") : QStringLiteral("S%1").arg(s); };
    build.Message = [this](const QString &text) { messages << text; };
    build.Progress = [this](int p) { progress << p; };
  }
  void TearDown() override {
    params::RelayTableList.clear();
    SampleModules::TearDown();
  }
  QByteArray file(const char *name) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  network::TDBXML db;
  network::TLinkMatrix m;
  TFretBuild build;
  QStringList messages;
  QList<int> progress;
};

}  // namespace

TEST_F(FretBuild, InputFromTheDatabase) {
  db.First();
  QList<quint8> ias, ports;
  CollectStationPorts(db, 0x8001, ias, ports);
  EXPECT_EQ(ias, QList<quint8>{1});
  EXPECT_EQ(ports, QList<quint8>{1});
  db.Last();
  CollectStationPorts(db, 0x8001, ias, ports);  // another network
  EXPECT_TRUE(ias.isEmpty());
  // A module the table does not list is read as its first entry.
  db.SetPol("VF", "MODUL", "250");
  db.SetPol("VF", "ADR1", "8001H");
  testsupport::ScriptedDialogs dialogs;
  CollectStationPorts(db, 0x8001, ias, ports);
  EXPECT_EQ(ias, QList<quint8>{9});
  EXPECT_EQ(ports, QList<quint8>{1});
}

TEST_F(FretBuild, AStationOfNoKnownModuleKeepsItsPlaceInEveryTable) {
  db.First();
  db.MoveBy(2);
  db.DelParam("VF", "MODUL");  // IA 7 at the end of the line
  QString error;
  ASSERT_TRUE(build.Run(db, m, 4, 0x8001, dir.path(), &error)) << error.toStdString();
  EXPECT_EQ(file("Retrtab.txt"), QByteArray("Re,1,Ve,5\r\nRe,5,De\r\nRe,7,Ve,5\r\n"));
  EXPECT_EQ(build.FretRecordStation, (QList<int>{1, 2, 3}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(FretBuild, FilesOfTheTablesAndStoringThemKeepsTheAutomaticFlag) {
  QString error;
  ASSERT_TRUE(build.Run(db, m, 4, 0x8001, dir.path(), &error)) << error.toStdString();
  // Station 4 shows "-------": no table.
  EXPECT_EQ(file("Retrtab.txt"), QByteArray("Re,1,Ve,5\r\nRe,5,De\r\nRe,7,Ve,5\r\n"));
  const QByteArray records = file("Retr.tx1");
  ASSERT_EQ(records.size(), 3 * FretRecordSize);
  EXPECT_EQ(records.left(7), H("05ff8405ff8000"));
  EXPECT_EQ(records.mid(FretRecordSize, 6), H("04ff86ff8000"));
  EXPECT_EQ(build.FretRecordStation, (QList<int>{1, 2, 3}));
  EXPECT_EQ(progress, (QList<int>{33, 67, 100}));
  EXPECT_TRUE(messages.isEmpty());

  // Station 2 had an automatic table of this network: its flags survive.
  db.First();
  db.MoveBy(1);
  db.SetPol("RT", "RT1", "05138001FF8301FF8065");
  ASSERT_TRUE(StoreFretToDb(dir.filePath(QStringLiteral("Retr.tx1")), build.FretRecordStation, db, 0x8001, 4,
                            &error));
  db.First();
  EXPECT_EQ(db.GetPol("RT", "RT1"), u"05008001FF8405FF8073");
  db.Next();
  EXPECT_EQ(db.GetPol("RT", "RT1"), u"04138001FF86FF8064");
  QStringList names, values;
  db.VyberSeznam("RT", names, values);
  EXPECT_EQ(names.size(), 1);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("net.dbr"))));  // saved
}

TEST_F(FretBuild, AmbiguousAndMissingPathsAreListed) {
  db.Last();
  db.SetPol("VF", "ADR1", "8001H");  // station 4 in the network too
  build.Shortcut = [](int s) { return QStringLiteral("S%1").arg(s); };
  network::TLinkMatrix sq;  // a square 1-2-4-3-1
  auto link = [&](int a, int b) { sq(a, b) = sq(b, a) = 1; };
  link(1, 2);
  link(1, 3);
  link(2, 4);
  link(3, 4);
  QString error;
  ASSERT_TRUE(build.Run(db, sq, 4, 0x8001, dir.path(), &error));
  // Each names both stations, the neighbours of the equal ways, and what to do.
  const QString advice =
      u" Add or remove a link so that one path is the shortest, then build again; until then the station "
      u"keeps "
      "its table."_qs;
  EXPECT_EQ(
      messages,
      (QStringList{
          u"Error: ambiguous link from S1 to S4: equally short paths lead there through S2, S3."_qs + advice,
          u"Error: ambiguous link from S2 to S3: equally short paths lead there through S1, S4."_qs + advice,
          u"Error: ambiguous link from S3 to S2: equally short paths lead there through S1, S4."_qs + advice,
          u"Error: ambiguous link from S4 to S1: equally short paths lead there through S2, S3."_qs +
              advice}));
  EXPECT_EQ(build.WithoutTable, 4);
  EXPECT_EQ(build.Unreachable, 0);
  EXPECT_TRUE(build.FretRecordStation.isEmpty());
  EXPECT_TRUE(file("Retrtab.txt").isEmpty());

  // Station 4 keeps only one-way links: no path to it, the tables still made.
  sq(4, 2) = sq(4, 3) = 0;
  messages.clear();
  ASSERT_TRUE(build.Run(db, sq, 4, 0x8001, dir.path(), &error));
  EXPECT_TRUE(messages.contains(u"Path not found from S1 to S4"_qs));
  EXPECT_EQ(build.FretRecordStation, (QList<int>{1, 2, 3, 4}));
  EXPECT_EQ(build.WithoutTable, 0);
  EXPECT_EQ(build.Unreachable, 6);  // 1, 2 and 3 to 4; 4 to 1, 2 and 3
}

TEST_F(FretBuild, TheShippedSampleNetworkGetsEveryStationsTable) {
  const QString copy = dir.filePath(QStringLiteral("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), copy));
  network::InstallStationTablesView();
  network::TDBXML sample;
  sample.SetTableName(copy);
  ASSERT_TRUE(network::ReadNetwork(sample));
  const int n = network::Net().DbStationCount;
  ASSERT_EQ(n, 20);
  network::BuildLinkMatrices(sample);
  // ST19 and ST20 are joined by a cable on their port 2 (route 1) and name
  // their own address in their relay groups ("Ce,19,20" and "Ce,20,19"):
  // each is entered as linked with itself, a link no path ever uses.
  for (int s = 1; s <= n; ++s) EXPECT_EQ(network::RelayLinkMatrix(s, s), s >= 19 ? 1 : 0) << "ST" << s;
  EXPECT_EQ(network::RelayLinkMatrix(19, 20), 0x22);
  EXPECT_EQ(network::RelayLinkMatrix(20, 19), 0x22);
  build.Shortcut = [](int s) { return QStringLiteral("ST%1").arg(s); };
  // Whichever matrix the settings choose: the relay tables' links, or the
  // ways each table reaches.
  for (const network::TLinkMatrix *matrix : {&network::RelayLinkMatrix, &network::RelayPathMatrix}) {
    messages.clear();
    QString error;
    ASSERT_TRUE(build.Run(sample, *matrix, n, network::Net().ActiveNa, dir.path(), &error))
        << error.toStdString();
    EXPECT_EQ(messages, QStringList()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(build.FretRecordStation.size(), n);
    if (matrix != &network::RelayLinkMatrix) continue;
    // ST20 reaches everything over its cable, through its own port
    // address; ST19 reaches ST20 over the cable and the rest through ST7.
    const QList<QByteArray> lines = file("Retrtab.txt").split('\n');
    ASSERT_GE(lines.size(), 20);
    EXPECT_EQ(lines[18].trimmed(), "Re,19,Ce,19,20,Ve,7");
    EXPECT_EQ(lines[19].trimmed(), "Re,20,Ve,20");
  }
  network::ClearNetwork();
}

TEST_F(FretBuild, CancelBetweenPairsKeepsTheFilesOfTheLastBuild) {
  QString error;
  ASSERT_TRUE(build.Run(db, m, 4, 0x8001, dir.path(), &error));
  const QByteArray text = file("Retrtab.txt"), records = file("Retr.tx1");
  int asked = 0;
  build.Stopped = [&] { return ++asked > 3; };
  network::TLinkMatrix other = m;
  other(1, 3) = other(3, 1) = 1;  // tables that would differ
  EXPECT_FALSE(build.Run(db, other, 4, 0x8001, dir.path(), &error));
  EXPECT_TRUE(build.Cancelled);
  EXPECT_EQ(asked, 4);  // stopped at the fourth pair
  EXPECT_TRUE(build.FretRecordStation.isEmpty());
  EXPECT_EQ(file("Retrtab.txt"), text);
  EXPECT_EQ(file("Retr.tx1"), records);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{u"Retr.tx1"_qs, u"Retrtab.txt"_qs}));
}

TEST_F(FretBuild, ARelayTableTooLongForItsRecordIsRefusedNotCut) {
  // Station 1 with 65 neighbours, one station behind each: 64 groups
  // "Ce v x" and "Ve v" make 261 relay bytes, more than a record holds.
  network::TDBXML big;
  big.SetTableName(dir.filePath(QStringLiteral("big.dbr")));
  big.SetActive(true);
  const int hubs = 65, n = 1 + 2 * hubs;
  for (int s = 1; s <= n; ++s) {
    big.Add();
    big.SetPol("VF", "MODUL", "1");
    big.SetPol("VF", "ADR1", "8001H");
    big.SetPol("VF", "LADR1", QByteArray::number(s));
    big.SetPol("VF", "ROUTTAB1", "0");
  }
  network::TLinkMatrix star;
  for (int h = 2; h <= 1 + hubs; ++h) {
    star(1, h) = star(h, 1) = 1;
    star(h, h + hubs) = star(h + hubs, h) = 1;
  }
  build.Shortcut = [](int s) { return QStringLiteral("S%1").arg(s); };
  QString error;
  ASSERT_TRUE(build.Run(big, star, n, 0x8001, dir.path(), &error));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], u"Error: relay table too long for S1 (261 bytes)"_qs);
  EXPECT_EQ(build.FretRecordStation.size(), n - 1);
  EXPECT_EQ(build.FretRecordStation.first(), 2);
  // Every record written is whole: it ends with its end token.
  const QByteArray records = file("Retr.tx1");
  ASSERT_EQ(records.size(), (n - 1) * FretRecordSize);
  for (int r = 0; r < n - 1; ++r) {
    const int count = quint8(records[r * FretRecordSize]);
    EXPECT_EQ(records.mid(r * FretRecordSize + 1 + count - 2, 2), H("ff80")) << r;
  }
}
