// The network synchronisation against the real MariaDB server: a local
// network and its central copy compared, synchronised and checked by
// SELECT.
#include "maintenance/networksync.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "core/cp1250.h"
#include "core/fcfg.h"
#include "maintenance/centralnetworks.h"
#include "maintenance/centralregistry.h"
#include "maintenance/cuttingproxy.h"
#include "maintenance/registrystatements.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

namespace {

using Fields = QList<std::pair<QByteArray, QByteArray>>;  // "SEC.FIELD", value

// Quotes, a double quote and a backslash in one value.
const QByteArray kAwkward = "it's \"q\" \\ back\\";
// Ends a backslash-escaped literal early on a server without backslash
// escapes, adds a row for another station and comments out the rest.
const QByteArray kInjection = "a' ), (99, 0x5A4D2E4E415A4556, 0x70776E6564) #";

class NetworkSync : public centraltest::CentralDbTest<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CentralDbTest::SetUp());
    for (const char *q :
         {"DROP TABLE IF EXISTS parametry", "DROP TABLE IF EXISTS stanice",
          "DROP TABLE IF EXISTS synchro_log",
          "CREATE TABLE parametry (ID INT NOT NULL, nazev VARCHAR(64) NOT NULL, hodnota TEXT, "
          "KEY (ID)) ENGINE=InnoDB",
          "CREATE TABLE stanice (ID INT AUTO_INCREMENT PRIMARY KEY) ENGINE=InnoDB AUTO_INCREMENT=500",
          "CREATE TABLE synchro_log (autor VARCHAR(40), kod INT, sit_cislo VARCHAR(10), "
          "sit_jmeno VARCHAR(64), popis VARCHAR(128), datum DATETIME) ENGINE=InnoDB"})
      ASSERT_TRUE(db.ExecQuery(QByteArray(q))) << q << db.GetErrorText().toStdString();

    auto write = [&](const QString &name, const QByteArray &text) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(text).replace("\n", "\r\n"));
    };
    write(u"ListMod.PAR"_s,
          "MODUL\n  MODNAME=Tee; RADNAME=T; IDMOD=7; RFFILE=T.PAR; COM=1; ETH=0; TYPADDR=1; NUMADDR=1;\nEND\n"
          "MODUL\n  MODNAME=Narrow; RADNAME=N; IDMOD=38; RFFILE=N.PAR; COM=0; ETH=0; TYPADDR=1; "
          "NUMADDR=1;\nEND\n"
          "MODUL\n  MODNAME=Hexa; RADNAME=H; IDMOD=1; RFFILE=H.PAR; COM=0; ETH=0; TYPADDR=1; "
          "NUMADDR=1;\nEND\n");
    write(u"T.PAR"_s, "PARAMETR VYKON;\n  TEXT_E=Power; POZICE=10;\nEND\n");
    write(u"N.PAR"_s, "PARAMETR VYKON;\n  TEXT_E=Power; POZICE=10;\nEND\n");
    write(u"H.PAR"_s,
          "PARAMETR ADR1;\n  TEXT_E=NA 1; POZICE=12; DELKA=2; FORMAT=HEX;\nEND\n"
          "PARAMETR LADR1;\n  TEXT_E=IA 1; POZICE=14; DELKA=2; FORMAT=DEC;\nEND\n");
    core::SetConfigDefaults();
    core::Settings.Adresare.KONFIG = dir.path();
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ClearModuleTable();
    params::TVlastnostiPar state;
    ASSERT_TRUE(params::LoadModuleTable(state));

    local.SetTableName(dir.filePath(u"Sit.DBR"_s));
    local.SetActive(true);
    ASSERT_TRUE(local.Active());
    network::DbStampOnChange = false;
    TSyncCallbacks hooks;
    hooks.Status = [this](const QString &s) { status << s; };
    hooks.AskYesNo = [this](const QString &q) {
      questions << q;
      return yes;
    };
    hooks.AskSaveForAll = [this](const QString &q, const QString &, bool &forAll) {
      questions << q;
      forAll = true;
      return saveProjection;
    };
    hooks.Warning = hooks.Error = [this](const QString &t) { boxes << t; };
    hooks.SaveAndReload = [this] {
      ++reloads;
      if (saveOnReload) EXPECT_TRUE(local.Save()) << local.LastError().toStdString();
    };
    sync = std::make_unique<TNetworkSync>(db, local, hooks);
    sync->ActiveNa = 0x1A2B;
    sync->NetworkName = u"Sit"_s;
    sync->Author = u"Operátor"_s;
  }
  void TearDown() override {
    network::DbStampOnChange = true;
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ClearModuleTable();
    core::SetConfigDefaults();
  }

  void AddLocal(int id, const QByteArray &ts, const Fields &fields) {
    local.Append();
    local.SetID(id);
    local.SetTimeStamp(ts);
    for (const auto &[name, value] : fields) {
      const auto [s, f] = SplitRowName(name);
      local.SetPol(s, f, value);
    }
  }
  void AddCentral(int id, const Fields &rows) {
    for (const auto &[name, value] : rows)
      ASSERT_TRUE(db.ExecQuery("INSERT INTO parametry VALUES (" + QByteArray::number(id) + "," +
                               db.Quote(name) + "," + db.Quote(value) + ")"))
          << db.GetErrorText().toStdString();
  }
  // A station's central rows as sorted "name=value".
  QList<QByteArray> Central(int id) {
    QList<QList<QByteArray>> rows;
    EXPECT_TRUE(SelectRows(db, SqlStationRows(id), rows, [](const QString &) {}));
    QList<QByteArray> out;
    for (const auto &r : rows) out << r.value(0) + '=' + r.value(1);
    std::sort(out.begin(), out.end());
    return out;
  }
  static QList<QByteArray> Sorted(const Fields &f) {
    QList<QByteArray> out;
    for (const auto &[n, v] : f) out << n + '=' + v;
    std::sort(out.begin(), out.end());
    return out;
  }
  QList<QList<QByteArray>> Log() {
    QList<QList<QByteArray>> rows;
    EXPECT_TRUE(SelectRows(db,
                           "SELECT autor,kod,sit_cislo,sit_jmeno,popis FROM synchro_log ORDER BY kod,popis",
                           rows, [](const QString &) {}));
    return rows;
  }
  QList<int> RowIds() const {
    QList<int> ids;
    for (const TSyncRow &r : sync->Rows) ids << r.Id;
    return ids;
  }
  quint8 Dir(const TSyncRow &r) { return sync->State(r.Key).Direction; }
  bool SelectLocal(int id) { return local.SelDevId(id); }

  // The network of the main scenario.
  void BuildScenario() {
    const Fields addr = {{"VF.ADR1", "1A2BH"}, {"VF.LADR1", "5"}};
    // 10: changed on both sides, the local side newer.
    local10 = {{"ZM.NAZEV", "Alpha'new"}, {"ZM.POZNAMKA", kAwkward}, {"ZM.ZKRATKA", kInjection},
               {"VF.MODUL", "7"},         {"VF.ADR1", "1A2BH"},      {"VF.LADR1", "5"},
               {"VF.VYKON", "5"}};
    AddLocal(10, "2025-01-02 03:04:05", local10);
    ASSERT_NO_FATAL_FAILURE(AddCentral(10, {{"TIMESTAMP", "2024-01-01 00:00:00"},
                                            {"ZM.NAZEV", "Alpha"},
                                            {"VF.MODUL", "7"},
                                            {"VF.ADR1", "1A2BH"},
                                            {"VF.LADR1", "5"},
                                            {"VF.VYKON", "9"},
                                            {"VF.STARE", "gone"}}));
    // 11: the central side newer, with the awkward value.
    AddLocal(11, "2024-01-01 00:00:00",
             {{"ZM.NAZEV", "Beta"}, {"VF.MODUL", "7"}, {"VF.ADR1", "1A2BH"}, {"VF.LADR1", "6"}});
    central11 = {{"TIMESTAMP", "2025-06-01 12:00:00"},
                 {"ZM.NAZEV", "Beta"},
                 {"ZM.POZNAMKA", kAwkward},
                 {"VF.MODUL", "7"},
                 {"VF.ADR1", "1A2BH"},
                 {"VF.LADR1", "6"}};
    ASSERT_NO_FATAL_FAILURE(AddCentral(11, central11));
    // 12: a projection module; only its position differs, the local side
    // newer.
    AddLocal(12, "2025-02-02 00:00:00",
             {{"ZM.NAZEV", "Gamma"},
              {"ZM.POLOHA_VD", "16.00.00"},
              {"VF.MODUL", "38"},
              {"VF.ADR1", "1A2BH"},
              {"VF.LADR1", "7"}});
    ASSERT_NO_FATAL_FAILURE(AddCentral(12, {{"TIMESTAMP", "2024-02-02 00:00:00"},
                                            {"ZM.NAZEV", "Gamma"},
                                            {"ZM.POLOHA_VD", "17.00.00"},
                                            {"VF.MODUL", "38"},
                                            {"VF.ADR1", "1A2BH"},
                                            {"VF.LADR1", "7"}}));
    // 0: not registered yet.
    AddLocal(0, "2025-03-03 00:00:00",
             {{"ZM.NAZEV", "Fresh\"one"}, {"VF.MODUL", "7"}, {"VF.ADR1", "1A2BH"}, {"VF.LADR1", "8"}});
    // 13: removed centrally.
    AddLocal(13, "2024-01-01 00:00:00",
             {{"ZM.NAZEV", "Removed"}, {"VF.MODUL", "7"}, {"VF.ADR1", "1A2BH"}, {"VF.LADR1", "9"}});
    // 14: equal on both sides.
    const Fields equal = {{"ZM.NAZEV", "Same"}, {"VF.MODUL", "7"}, {"VF.ADR1", "1A2BH"}, {"VF.LADR1", "10"}};
    AddLocal(14, "2024-04-04 00:00:00", equal);
    Fields central14 = equal;
    central14.prepend({"TIMESTAMP", "2024-04-04 00:00:00"});
    ASSERT_NO_FATAL_FAILURE(AddCentral(14, central14));
    // 15: new in the centre; 16 belongs to another network.
    central15 = {{"TIMESTAMP", "2025-05-05 05:05:05"},
                 {"ZM.NAZEV", "New\\central"},
                 {"VF.MODUL", "7"},
                 {"VF.ADR2", "1A2BH"},
                 {"VF.LADR2", "11"},
                 {"ZP.ZARIZENI", "Q"},
                 {"XX.JINE", "no"}};
    ASSERT_NO_FATAL_FAILURE(AddCentral(15, central15));
    ASSERT_NO_FATAL_FAILURE(AddCentral(16, {{"TIMESTAMP", "2025-05-05 05:05:05"},
                                            {"ZM.NAZEV", "Elsewhere"},
                                            {"VF.ADR1", "0099H"},
                                            {"VF.LADR1", "1A2BH"}}));
    (void)addr;
  }

  QTemporaryDir dir;
  network::TDBXML local;
  std::unique_ptr<TNetworkSync> sync;
  QStringList status, questions, boxes;
  bool yes = true, saveProjection = true, saveOnReload = false;
  int reloads = 0;
  Fields local10, central11, central15;
};

TEST_F(NetworkSync, ComparesEveryKindOfStationToItsRowAndDirection) {
  ASSERT_NO_FATAL_FAILURE(BuildScenario());
  ASSERT_TRUE(sync->CompareOrSynchronize(false)) << status.join(u'\n').toStdString();

  // Local records in order (14 equal, not shown), then the new central one.
  ASSERT_EQ(RowIds(), (QList<int>{10, 11, 12, 0, 13, 15}));
  const QList<TSyncRow> &r = sync->Rows;
  EXPECT_EQ(Dir(r[0]), kToCentral);
  EXPECT_FALSE(sync->State(r[0].Key).Projection);
  EXPECT_EQ(r[0].LocalName, u"Alpha'new"_s);
  EXPECT_EQ(r[0].CentralName, u"Alpha"_s);
  EXPECT_EQ(r[0].LocalIa, u"5"_s);
  EXPECT_EQ(r[0].CentralIa, u"5"_s);
  EXPECT_EQ(r[0].LocalTime, u"2025-01-02 03:04:05"_s);
  EXPECT_EQ(r[0].CentralTime, u"2024-01-01 00:00:00"_s);
  EXPECT_EQ(Dir(r[1]), kToLocal);
  // Only projection data differ: shown to the local side, coloured.
  EXPECT_EQ(Dir(r[2]), kToLocal);
  EXPECT_TRUE(sync->State(r[2].Key).Projection);
  EXPECT_EQ(Dir(r[3]), kToCentral);
  EXPECT_EQ(r[3].LocalName, u"Fresh\"one"_s);
  EXPECT_TRUE(r[3].CentralName.isEmpty());
  EXPECT_EQ(Dir(r[4]), kToLocal);
  EXPECT_EQ(r[4].LocalName, u"Removed"_s);
  EXPECT_TRUE(r[4].CentralName.isEmpty());
  EXPECT_TRUE(r[4].CentralTime.isEmpty());
  EXPECT_EQ(Dir(r[5]), kToLocal);
  EXPECT_TRUE(r[5].LocalName.isEmpty());
  EXPECT_EQ(r[5].CentralName, u"New\\central"_s);
  EXPECT_EQ(r[5].CentralIa, u"11"_s);
  for (const TSyncRow &row : r) EXPECT_EQ(sync->State(row.Key).Flags, kSyncMarkable);
  ASSERT_TRUE(local.SelDevId(14));
  EXPECT_EQ(sync->State(TSyncKey{14, local.GetAktuNode()}).Direction, kSyncEqual);
  // The compare wrote nothing.
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_EQ(local.Count(), 6);
  EXPECT_TRUE(status.contains(u"Zakmnutí tabulky parametry"_s));
  EXPECT_TRUE(status.contains(u"Odemknutí tabulky parametry"_s));
}

// Run with the server's usual mode and with NO_BACKSLASH_ESCAPES, where
// quotes are doubled instead.
class NetworkSyncModes : public NetworkSync, public ::testing::WithParamInterface<bool> {};

TEST_P(NetworkSyncModes, SynchronisesTheMarkedStationsBothWaysAndLogsThem) {
  if (GetParam()) {
    ASSERT_TRUE(
        db.ExecQuery(QByteArray("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')")));
  }
  ASSERT_NO_FATAL_FAILURE(BuildScenario());
  ASSERT_TRUE(sync->CompareOrSynchronize(false));
  sync->MarkAll();
  ASSERT_TRUE(sync->CompareOrSynchronize(true)) << status.join(u'\n').toStdString();
  EXPECT_EQ(reloads, 1);
  // Stored direction 0 or a mark was consent enough: only the projection
  // question was asked.
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith(u"Projekční údaje"_s));

  // 10: the central rows are the local record's, VF.STARE gone.
  Fields expected10 = local10;
  expected10.prepend({"TIMESTAMP", "2025-01-02 03:04:05"});
  EXPECT_EQ(Central(10), Sorted(expected10));
  // 11: the local record is the central one, quotes and backslashes intact.
  ASSERT_TRUE(SelectLocal(11));
  EXPECT_EQ(local.GetPolBytes("ZM", "POZNAMKA"), kAwkward);
  EXPECT_EQ(local.GetTimeStamp(), u"2025-06-01 12:00:00"_s);
  // 12: the central position stays and was copied into the local record.
  EXPECT_TRUE(Central(12).contains("ZM.POLOHA_VD=17.00.00"));
  EXPECT_TRUE(Central(12).contains("TIMESTAMP=2025-02-02 00:00:00"));
  ASSERT_TRUE(SelectLocal(12));
  EXPECT_EQ(local.GetPolBytes("ZM", "POLOHA_VD"), "17.00.00");
  // 0: registered under the ID table's next number.
  ASSERT_TRUE(SelectLocal(500));
  EXPECT_EQ(Central(500), Sorted({{"TIMESTAMP", "2025-03-03 00:00:00"},
                                  {"ZM.NAZEV", "Fresh\"one"},
                                  {"VF.MODUL", "7"},
                                  {"VF.ADR1", "1A2BH"},
                                  {"VF.LADR1", "8"}}));
  // 13 removed; 15 added with its synchronised rows only.
  EXPECT_FALSE(SelectLocal(13));
  ASSERT_TRUE(SelectLocal(15));
  EXPECT_EQ(local.GetPolBytes("ZM", "NAZEV"), "New\\central");
  EXPECT_EQ(local.GetPolBytes("ZP", "ZARIZENI"), "Q");
  EXPECT_FALSE(local.PolExist("XX", "JINE"));
  EXPECT_EQ(local.GetTimeStamp(), u"2025-05-05 05:05:05"_s);
  EXPECT_FALSE(SelectLocal(16));

  const QList<QList<QByteArray>> log = Log();
  const QByteArray author = core::ToCp1250(u"Operátor"_s);
  ASSERT_EQ(log.size(), 3);
  EXPECT_EQ(log[0], (QList<QByteArray>{author, "2", "1A2B", "Sit", "Alpha'new(10)"}));
  EXPECT_EQ(log[1], (QList<QByteArray>{author, "2", "1A2B", "Sit", "Gamma(12)"}));
  EXPECT_EQ(log[2], (QList<QByteArray>{author, "3", "1A2B", "Sit", "Fresh\"one(500)"}));

  // Afterwards nothing differs, and nothing else was written.
  ASSERT_TRUE(sync->CompareOrSynchronize(false));
  EXPECT_TRUE(sync->Rows.isEmpty()) << RowIds().size();
  EXPECT_TRUE(Central(99).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ServerModes, NetworkSyncModes, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "NoBackslashEscapes" : "Default"; });

// The registration of "Fresh\"one" loses its COMMIT answer (`plan`); later
// passes run on a sound line. It is stored under its first ID only.
class NetworkSyncLostCommit : public NetworkSync {
 protected:
  // The first pass, through the broken line: the record stays unregistered,
  // and its network file holds the ID it was sent under.
  void RegisterThrough(centraltest::CutPlan plan) {
    ASSERT_NO_FATAL_FAILURE(BuildScenario());
    ASSERT_TRUE(sync->CompareOrSynchronize(false));
    sync->MarkAll();
    plan.marker = "VALUES(500,";
    proxy = std::make_unique<centraltest::CuttingProxy>(server->port, plan);
    ASSERT_NE(proxy->port(), 0);
    ASSERT_TRUE(db.Connect(server->host.toUtf8(), proxy->port(), 10, server->user.toUtf8(),
                           server->password.toUtf8(), false, server->db.toUtf8()));
    EXPECT_FALSE(sync->CompareOrSynchronize(true));
    ASSERT_TRUE(proxy->cut());
    EXPECT_FALSE(SelectLocal(500));
    network::TDBXML saved;
    saved.SetTableName(dir.filePath(u"Sit.DBR"_s));
    saved.SetActive(true);
    bool found = false;
    for (saved.First(); !saved.Eof(); saved.Next())
      if (saved.GetPolBytes("ZM", "NAZEV") == "Fresh\"one") {
        found = true;
        EXPECT_EQ(saved.GetID(), 0);
        EXPECT_EQ(saved.GetPendingID(), 500);
      }
    EXPECT_TRUE(found);
  }
  // Compare and synchronise on a sound line: the record is paired with the
  // rows it stored, and nothing is registered again.
  void ResolveOnASoundLine() {
    ASSERT_TRUE(centraltest::Connect(db, *server));
    ASSERT_TRUE(sync->CompareOrSynchronize(false)) << status.join(u'\n').toStdString();
    if (SelectLocal(500)) {
      EXPECT_EQ(local.GetPendingID(), 0);
      EXPECT_EQ(local.GetPolBytes("ZM", "NAZEV"), "Fresh\"one");
    } else {
      ADD_FAILURE() << "the compare did not pair the record with ID 500";
    }
    for (const TSyncRow &r : sync->Rows) EXPECT_NE(r.LocalName, u"Fresh\"one"_s);
    sync->MarkAll();
    ASSERT_TRUE(sync->CompareOrSynchronize(true)) << status.join(u'\n').toStdString();
    EXPECT_EQ(centraltest::Rows(
                  db, "SELECT DISTINCT ID FROM parametry WHERE nazev='ZM.NAZEV' AND hodnota='Fresh\"one'"),
              (QList<QList<QByteArray>>{{"500"}}));
    EXPECT_EQ(centraltest::Rows(db, "SELECT ID FROM stanice"), (QList<QList<QByteArray>>{{"500"}}));
    EXPECT_EQ(Central(500), Sorted({{"TIMESTAMP", "2025-03-03 00:00:00"},
                                    {"ZM.NAZEV", "Fresh\"one"},
                                    {"VF.MODUL", "7"},
                                    {"VF.ADR1", "1A2BH"},
                                    {"VF.LADR1", "8"}}));
    EXPECT_FALSE(SelectLocal(0));
    ASSERT_TRUE(SelectLocal(500));
    EXPECT_EQ(local.GetPendingID(), 0);
  }
  std::unique_ptr<centraltest::CuttingProxy> proxy;
};

TEST_F(NetworkSyncLostCommit, WhileTheLineStaysDownNothingIsAskedAndTheNextRunPairsIt) {
  centraltest::CutPlan plan;
  plan.lineStaysDown = true;  // a second connection fails as well
  ASSERT_NO_FATAL_FAILURE(RegisterThrough(plan));
  ASSERT_NO_FATAL_FAILURE(ResolveOnASoundLine());
}

TEST_F(NetworkSyncLostCommit, AHalfOpenSessionHoldingTheLockIsWaitedOutNotWrittenAround) {
  centraltest::CutPlan plan;
  plan.halfOpen = true;  // the server's session lives on with LOCK TABLES
  ASSERT_NO_FATAL_FAILURE(RegisterThrough(plan));
  // While that session lives the tables stay locked: a pass cannot start,
  // and writes nothing.
  ASSERT_TRUE(db.Connect(server->host.toUtf8(), server->port, 3, server->user.toUtf8(),
                         server->password.toUtf8(), false, server->db.toUtf8()));
  EXPECT_FALSE(sync->CompareOrSynchronize(false));
  proxy->ReleaseServerSide();
  ASSERT_NO_FATAL_FAILURE(ResolveOnASoundLine());
}

TEST_F(NetworkSyncLostCommit, ARegistrationThatNeverCommittedIsMadeAgainUnderANewId) {
  centraltest::CutPlan plan;
  plan.lost = centraltest::CutPlan::Lost::Request;  // the COMMIT never arrives
  plan.lineStaysDown = true;
  ASSERT_NO_FATAL_FAILURE(RegisterThrough(plan));
  ASSERT_TRUE(centraltest::Connect(db, *server));
  ASSERT_TRUE(sync->CompareOrSynchronize(false)) << status.join(u'\n').toStdString();
  sync->MarkAll();
  ASSERT_TRUE(sync->CompareOrSynchronize(true)) << status.join(u'\n').toStdString();
  EXPECT_EQ(centraltest::Rows(
                db, "SELECT DISTINCT ID FROM parametry WHERE nazev='ZM.NAZEV' AND hodnota='Fresh\"one'"),
            (QList<QList<QByteArray>>{{"501"}}));
  EXPECT_TRUE(Central(500).isEmpty());
  ASSERT_TRUE(SelectLocal(501));
  EXPECT_EQ(local.GetPendingID(), 0);
}

// A pass that registers one or two stations saves the network before each
// registration's COMMIT and once more at its end, as the window does.
class NetworkSyncBackup : public NetworkSync, public ::testing::WithParamInterface<int> {};

TEST_P(NetworkSyncBackup, AfterAPassTheBackupIsTheNetworkAsItWasBeforeIt) {
  ASSERT_NO_FATAL_FAILURE(BuildScenario());
  if (GetParam() == 2)
    AddLocal(0, "2025-03-04 00:00:00",
             {{"ZM.NAZEV", "Second"}, {"VF.MODUL", "7"}, {"VF.ADR1", "1A2BH"}, {"VF.LADR1", "12"}});
  const QString file = dir.filePath(u"Sit.DBR"_s), backup = dir.filePath(u"Sit.BAK"_s);
  auto bytes = [](const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  };
  // An older backup than the file the pass starts from.
  ASSERT_TRUE(local.Save());
  local.First();
  local.SetPol("ZM", "POZNAMKA", QByteArray("before the pass"));
  ASSERT_TRUE(local.Save());
  const QByteArray before = bytes(file);
  ASSERT_NE(bytes(backup), before);

  saveOnReload = true;
  ASSERT_TRUE(sync->CompareOrSynchronize(false));
  sync->MarkAll();
  ASSERT_TRUE(sync->CompareOrSynchronize(true)) << status.join(u'\n').toStdString();
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(SelectLocal(500));
  EXPECT_EQ(SelectLocal(501), GetParam() == 2);
  // Opened as a network, the backup shows the mid-pass state it may hold.
  int pending = 0;
  network::TDBXML kept;
  kept.SetTableName(backup);
  kept.SetActive(true);
  for (kept.First(); !kept.Eof(); kept.Next()) pending += kept.GetPendingID() > 0;
  EXPECT_TRUE(bytes(backup) == before)
      << "the backup (" << bytes(backup).size() << " bytes, " << pending
      << " pending IDs) is not the network as it was before the pass (" << before.size() << " bytes)";
  const QByteArray after = bytes(file);
  EXPECT_NE(after, before);

  // A save of its own makes the backup as it always does.
  ASSERT_TRUE(local.Save());
  EXPECT_TRUE(bytes(backup) == after) << "a save after the pass kept the old backup";
}

INSTANTIATE_TEST_SUITE_P(NewStations, NetworkSyncBackup, ::testing::Values(1, 2),
                         [](const auto &info) { return info.param == 1 ? "One" : "Two"; });

TEST_F(NetworkSync, OnlyMarkedStationsAreTakenAndAStationNewSinceTheCompareIsNot) {
  ASSERT_NO_FATAL_FAILURE(BuildScenario());
  ASSERT_TRUE(sync->CompareOrSynchronize(false));
  sync->ToggleMark(1);  // 11 only
  // Between the passes a station appears centrally and 10 is removed there.
  ASSERT_NO_FATAL_FAILURE(AddCentral(17, {{"TIMESTAMP", "2025-01-01 00:00:00"}, {"VF.ADR1", "1A2BH"}}));
  ASSERT_TRUE(db.ExecQuery(QByteArray("DELETE FROM parametry WHERE ID=10")));
  sync->ToggleMark(0);  // 10: marked for upload
  ASSERT_TRUE(sync->CompareOrSynchronize(true)) << status.join(u'\n').toStdString();
  ASSERT_TRUE(SelectLocal(11));
  EXPECT_EQ(local.GetPolBytes("ZM", "POZNAMKA"), kAwkward);
  // 10 was meant for upload: it is not deleted locally because it vanished.
  EXPECT_TRUE(SelectLocal(10));
  EXPECT_FALSE(SelectLocal(17));
  EXPECT_FALSE(SelectLocal(15));
  EXPECT_TRUE(SelectLocal(13));
  EXPECT_FALSE(SelectLocal(500));
}

TEST_F(NetworkSync, AFailedInsertLeavesThatStationsCentralRowsUnchanged) {
  ASSERT_NO_FATAL_FAILURE(BuildScenario());
  ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TRIGGER IF EXISTS refuse_ten")));
  ASSERT_TRUE(db.ExecQuery(QByteArray(
      "CREATE TRIGGER refuse_ten BEFORE INSERT ON parametry FOR EACH ROW BEGIN IF NEW.ID = 10 THEN "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'station 10 refused'; END IF; END")))
      << db.GetErrorText().toStdString();
  const QList<QByteArray> before = Central(10);
  ASSERT_TRUE(sync->CompareOrSynchronize(false));
  sync->MarkAll();
  EXPECT_FALSE(sync->CompareOrSynchronize(true));
  ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TRIGGER refuse_ten")));
  EXPECT_EQ(Central(10), before);
  EXPECT_TRUE(status.contains(u"Chyba - nelze přidat záznamy."_s));
  EXPECT_TRUE(status.contains(u"station 10 refused"_s)) << status.join(u'\n').toStdString();
  EXPECT_TRUE(Log().isEmpty());
  // The error stopped the local records; the new central station still came.
  ASSERT_TRUE(SelectLocal(11));
  EXPECT_TRUE(local.GetPolBytes("ZM", "POZNAMKA").isEmpty());
  EXPECT_TRUE(SelectLocal(15));
  // The tables are unlocked again: another connection can write.
  TMyDB other;
  ASSERT_TRUE(centraltest::Connect(other, *server));
  EXPECT_TRUE(other.ExecQuery(QByteArray("INSERT INTO parametry VALUES (99,'ZM.NAZEV','x')")));
}

TEST_F(NetworkSync, TheBulkLogNamesAStationAsItsLocalRecordSpellsIt) {
  AddLocal(30, "2025-01-01 00:00:00", {{"ZM.NAZEV", "Kappa "}, {"VF.MODUL", "7"}, {"VF.VYKON", "5"}});
  ASSERT_NO_FATAL_FAILURE(AddCentral(
      30,
      {{"TIMESTAMP", "2024-01-01 00:00:00"}, {"ZM.NAZEV", "Kappa"}, {"VF.MODUL", "7"}, {"VF.VYKON", "1"}}));
  AddLocal(0, "2025-01-01 00:00:00", {{"ZM.NAZEV", " Lambda"}, {"VF.MODUL", "7"}});
  ASSERT_TRUE(sync->CompareOrSynchronize(false));
  sync->MarkAll();
  ASSERT_TRUE(sync->CompareOrSynchronize(true)) << status.join(u'\n').toStdString();
  const QList<QList<QByteArray>> log = Log();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].value(4), "Kappa (30)");
  EXPECT_EQ(log[1].value(4), " Lambda(500)");
}

TEST_F(NetworkSync, DetailPageCopiesEachParameterItsOwnWay) {
  AddLocal(
      20, "2025-01-01 00:00:00",
      {{"ZM.NAZEV", "Delta"}, {"VF.MODUL", "7"}, {"VF.VYKON", "5"}, {"VF.ADR1", "1A2BH"}, {"VF.LADR1", "3"}});
  ASSERT_NO_FATAL_FAILURE(AddCentral(20, {{"TIMESTAMP", "2024-01-01 00:00:00"},
                                          {"ZM.NAZEV", "Delta"},
                                          {"ZM.POZNAMKA", kAwkward},
                                          {"VF.MODUL", "7"},
                                          {"VF.VYKON", "7"},
                                          {"VF.ADR1", "1A2BH"},
                                          {"VF.LADR1", "3"},
                                          {"RT.RT2", "0102"}}));
  ASSERT_TRUE(sync->CompareOrSynchronize(false));
  ASSERT_TRUE(sync->OpenDetails(20));
  QStringList names;
  for (const TShownDifference &d : sync->Shown) names << d.Display + u'=' + QString::number(d.Direction);
  // Missing locally or differing: the newer (local) side; the note is taken
  // down to the local side by hand.
  EXPECT_EQ(names, (QStringList{u"POZNAMKA=1"_s, u"Power=1"_s, u"Relay table 2=1"_s}));
  sync->Shown[0].Direction = kToLocal;
  network::DbStampOnChange = true;
  ASSERT_TRUE(sync->DetailSynchronize()) << status.join(u'\n').toStdString();
  network::DbStampOnChange = false;
  for (const TShownDifference &d : sync->Shown) EXPECT_EQ(d.Direction, kSyncEqual) << d.Display.toStdString();
  const QList<QByteArray> central = Central(20);
  EXPECT_TRUE(central.contains("VF.VYKON=5"));
  EXPECT_FALSE(central.contains("RT.RT2=0102"));
  EXPECT_FALSE(central.contains("TIMESTAMP=2024-01-01 00:00:00"));
  ASSERT_TRUE(SelectLocal(20));
  EXPECT_EQ(local.GetPolBytes("ZM", "POZNAMKA"), kAwkward);
  EXPECT_TRUE(sync->LocalChanged);
  const QList<QList<QByteArray>> log = Log();
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0].value(4), "Delta(20)");
}

// A value cleared on one side is an empty value, not a missing one: it is
// copied as empty in the station's direction, and a field that one side
// lacks is removed on the other side, not emptied.
TEST_F(NetworkSync, DetailPageCopiesAClearedValueAsCleared) {
  // 23: cleared locally, the local side newer.
  AddLocal(
      23, "2025-01-01 00:00:00",
      {{"ZM.NAZEV", "Eta"}, {"ZM.POZNAMKA", ""}, {"VF.MODUL", "7"}, {"VF.POPIS", ""}, {"VF.STARE", "x"}});
  ASSERT_NO_FATAL_FAILURE(AddCentral(23, {{"TIMESTAMP", "2024-01-01 00:00:00"},
                                          {"ZM.NAZEV", "Eta"},
                                          {"ZM.POZNAMKA", "old note"},
                                          {"VF.MODUL", "7"},
                                          {"VF.POPIS", "old"}}));
  ASSERT_TRUE(sync->OpenDetails(23));
  QStringList shown;
  for (const TShownDifference &d : sync->Shown) shown << d.Display + u'=' + QString::number(d.Direction);
  EXPECT_EQ(shown, (QStringList{u"POZNAMKA=1"_s, u"VF:POPIS=1"_s, u"VF:STARE=1"_s}));
  ASSERT_TRUE(sync->DetailSynchronize()) << status.join(u'\n').toStdString();
  QList<QByteArray> central = Central(23);
  EXPECT_TRUE(central.contains("ZM.POZNAMKA=")) << central.join(' ').toStdString();
  EXPECT_TRUE(central.contains("VF.POPIS=")) << central.join(' ').toStdString();
  ASSERT_TRUE(SelectLocal(23));
  EXPECT_TRUE(local.PolExist("ZM", "POZNAMKA"));
  EXPECT_EQ(local.GetPolBytes("ZM", "POZNAMKA"), QByteArray());

  // 24: cleared centrally, the central side newer; a field the centre no
  // longer has goes locally too.
  AddLocal(24, "2024-01-01 00:00:00",
           {{"ZM.NAZEV", "Theta"}, {"VF.MODUL", "7"}, {"VF.POPIS", "kept?"}, {"VF.STARE", "gone"}});
  ASSERT_NO_FATAL_FAILURE(AddCentral(24, {{"TIMESTAMP", "2025-01-01 00:00:00"},
                                          {"ZM.NAZEV", "Theta"},
                                          {"ZM.POZNAMKA", ""},
                                          {"VF.MODUL", "7"},
                                          {"VF.POPIS", ""},
                                          {"VF.NOVE", ""}}));
  ASSERT_TRUE(sync->OpenDetails(24));
  shown.clear();
  for (const TShownDifference &d : sync->Shown) shown << d.Display + u'=' + QString::number(d.Direction);
  EXPECT_EQ(shown, (QStringList{u"VF:POPIS=0"_s, u"VF:STARE=0"_s, u"VF:NOVE=0"_s}));
  ASSERT_TRUE(sync->DetailSynchronize()) << status.join(u'\n').toStdString();
  ASSERT_TRUE(SelectLocal(24));
  EXPECT_TRUE(local.PolExist("VF", "POPIS"));
  EXPECT_EQ(local.GetPolBytes("VF", "POPIS"), QByteArray());
  EXPECT_TRUE(local.PolExist("VF", "NOVE"));
  EXPECT_FALSE(local.PolExist("VF", "STARE"));
  central = Central(24);
  EXPECT_TRUE(central.contains("VF.POPIS=")) << central.join(' ').toStdString();
}

// An address entry the centre lacks, taken over locally below a kept one,
// stays as empty fields: the network loader ends a station's entries at the
// first missing one. The emptied entry and the missing one are then the
// same (no address), so nothing is left to synchronise.
TEST_F(NetworkSync, AnAddressEntryTakenAwayBelowAKeptOneIsEmptiedNotRemoved) {
  AddLocal(25, "2024-01-01 00:00:00",
           {{"ZM.NAZEV", "Iota"},
            {"VF.MODUL", "7"},
            {"VF.ADR1", "8001H"},
            {"VF.LADR1", "5"},
            {"VF.ROUTTAB1", "0"},
            {"VF.ADR2", "8001H"},
            {"VF.LADR2", "6"},
            {"VF.ROUTTAB2", "0"}});
  ASSERT_NO_FATAL_FAILURE(AddCentral(25, {{"TIMESTAMP", "2025-01-01 00:00:00"},
                                          {"ZM.NAZEV", "Iota"},
                                          {"VF.MODUL", "7"},
                                          {"VF.ADR2", "8001H"},
                                          {"VF.LADR2", "6"},
                                          {"VF.ROUTTAB2", "0"}}));
  ASSERT_TRUE(sync->OpenDetails(25));
  QStringList shown;
  for (TShownDifference &d : sync->Shown) {
    shown << d.Display;
    d.Direction = kToLocal;
  }
  EXPECT_EQ(shown, (QStringList{u"VF:ADR1"_s, u"VF:LADR1"_s, u"VF:ROUTTAB1"_s}));
  ASSERT_TRUE(sync->DetailSynchronize()) << status.join(u'\n').toStdString();
  ASSERT_TRUE(SelectLocal(25));
  for (const char *f : {"ADR1", "LADR1", "ROUTTAB1"}) {
    EXPECT_TRUE(local.PolExist("VF", f)) << f;
    EXPECT_EQ(local.GetPolBytes("VF", f), QByteArray()) << f;
  }
  EXPECT_EQ(LocalIaList(local, 0x8001), u"6"_s);
}

// A station's hex NA emptied on one side is a change like any other: the
// station is listed, in the direction of the newer record.
TEST_F(NetworkSync, AnNaEmptiedOnEitherSideIsListed) {
  sync->ActiveNa = 0x1234;
  const Fields hexa = {{"ZM.NAZEV", "Hexa"}, {"VF.MODUL", "1"}, {"VF.ADR1", "1234H"}, {"VF.LADR1", "5"}};
  // 30: the centre cleared the NA later; 31: the local side did.
  AddLocal(30, "2025-01-01 10:00:00", hexa);
  ASSERT_NO_FATAL_FAILURE(AddCentral(30, {{"TIMESTAMP", "2026-02-01 10:00:00"},
                                          {"ZM.NAZEV", "Hexa"},
                                          {"VF.MODUL", "1"},
                                          {"VF.ADR1", ""},
                                          {"VF.LADR1", "5"}}));
  AddLocal(31, "2026-02-01 10:00:00",
           {{"ZM.NAZEV", "Hexb"}, {"VF.MODUL", "1"}, {"VF.ADR1", ""}, {"VF.LADR1", "6"}});
  ASSERT_NO_FATAL_FAILURE(AddCentral(31, {{"TIMESTAMP", "2025-01-01 10:00:00"},
                                          {"ZM.NAZEV", "Hexb"},
                                          {"VF.MODUL", "1"},
                                          {"VF.ADR1", "1234H"},
                                          {"VF.LADR1", "6"}}));
  // 32: the same NA on both sides, written alike: equal.
  AddLocal(32, "2025-01-01 10:00:00", hexa);
  Fields central32 = hexa;
  central32.prepend({"TIMESTAMP", "2025-01-01 10:00:00"});
  ASSERT_NO_FATAL_FAILURE(AddCentral(32, central32));
  ASSERT_TRUE(sync->CompareOrSynchronize(false)) << status.join(u'\n').toStdString();
  ASSERT_EQ(RowIds(), (QList<int>{30, 31}));
  EXPECT_EQ(Dir(sync->Rows[0]), kToLocal);
  EXPECT_EQ(Dir(sync->Rows[1]), kToCentral);
  EXPECT_EQ(sync->Rows[0].LocalIa, u"5"_s);
  EXPECT_EQ(sync->Rows[0].CentralIa, QString());
  ASSERT_TRUE(sync->OpenDetails(30));
  ASSERT_EQ(sync->Shown.size(), 1);
  EXPECT_EQ(sync->Shown[0].Display, u"NA 1"_s);
  EXPECT_EQ(sync->Shown[0].Local, "1234H");
  EXPECT_EQ(sync->Shown[0].Central, QByteArray());
}

// A garbled NA text names no network: its IA is not listed under the
// network its stray digits would spell.
TEST_F(NetworkSync, LocalIaListLeavesOutAnEntryWhoseNaIsNotHex) {
  AddLocal(26, "2025-01-01 00:00:00",
           {{"ZM.NAZEV", "Kappa"},
            {"VF.MODUL", "7"},
            {"VF.ADR1", "ZZ90H"},
            {"VF.LADR1", "5"},
            {"VF.ADR2", "0090H"},
            {"VF.LADR2", "6"}});
  ASSERT_TRUE(SelectLocal(26));
  EXPECT_EQ(LocalIaList(local, 0x0090), u"6"_s);
}

TEST_F(NetworkSync, AFailedDetailInsertRollsBackItsDelete) {
  AddLocal(21, "2025-01-01 00:00:00", {{"ZM.NAZEV", "Eps"}, {"VF.MODUL", "7"}, {"VF.VYKON", "5"}});
  ASSERT_NO_FATAL_FAILURE(AddCentral(
      21, {{"TIMESTAMP", "2024-01-01 00:00:00"}, {"ZM.NAZEV", "Eps"}, {"VF.MODUL", "7"}, {"VF.VYKON", "7"}}));
  ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TRIGGER IF EXISTS refuse_21")));
  ASSERT_TRUE(db.ExecQuery(
      QByteArray("CREATE TRIGGER refuse_21 BEFORE INSERT ON parametry FOR EACH ROW BEGIN IF NEW.ID = 21 THEN "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF; END")));
  const QList<QByteArray> before = Central(21);
  ASSERT_TRUE(sync->OpenDetails(21));
  EXPECT_FALSE(sync->DetailSynchronize());
  ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TRIGGER refuse_21")));
  EXPECT_EQ(Central(21), before);
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_EQ(boxes.last(), u"Při práci s SQL databází došlo k chybě. Synchronizace nebyla dokončena"_s);
}

TEST_F(NetworkSync, ADifferentModuleTypeIsOneDifferenceThatMovesTheModuleSections) {
  AddLocal(22, "2025-01-01 00:00:00",
           {{"ZM.NAZEV", "Zeta"}, {"VF.MODUL", "7"}, {"VF.VYKON", "5"}, {"P1.RYCHLOST", "9600"}});
  ASSERT_NO_FATAL_FAILURE(AddCentral(22, {{"TIMESTAMP", "2024-01-01 00:00:00"},
                                          {"ZM.NAZEV", "Zeta"},
                                          {"VF.MODUL", "38"},
                                          {"VF.VYKON", "1"},
                                          {"EX.NECO", "x"},
                                          {"P2.RYCHLOST", "1200"}}));
  ASSERT_TRUE(sync->OpenDetails(22));
  ASSERT_EQ(sync->Shown.size(), 1);
  EXPECT_EQ(sync->Shown[0].Display, u"Typ modulu"_s);
  EXPECT_EQ(sync->Shown[0].Local, "Tee");
  EXPECT_EQ(sync->Shown[0].Central, "Narrow");
  ASSERT_TRUE(sync->DetailSynchronize()) << status.join(u'\n').toStdString();
  const QList<QByteArray> central = Central(22);
  EXPECT_TRUE(central.contains("VF.MODUL=7"));
  EXPECT_TRUE(central.contains("VF.VYKON=5"));
  EXPECT_TRUE(central.contains("P1.RYCHLOST=9600"));
  EXPECT_FALSE(central.contains("P2.RYCHLOST=1200"));
  EXPECT_FALSE(central.contains("EX.NECO=x"));
  EXPECT_TRUE(central.contains("ZM.NAZEV=Zeta"));
}

// Two local copies of one network and the centre. Each round one copy
// changes a station (a new value, a cleared one, a field removed: a date
// emptied on the database page), passes it up in bulk or on the detail
// page with its default directions, and the other copy takes it the same
// way; then all three hold what the changing copy holds, a removal
// included. The records' time stamps and the server's NOW() follow one
// clock, ten seconds a step.
TEST_F(NetworkSync, ARemovedFieldTravelsLikeAnyChangeThroughBothPages) {
  ASSERT_TRUE(db.ExecQuery(QByteArray("SET time_zone = '+00:00'")));
  qint64 clock = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
  auto stamp = [&] {
    clock += 10;
    return QDateTime::fromSecsSinceEpoch(clock, Qt::UTC).toString(u"yyyy-MM-dd HH:mm:ss"_s).toLatin1();
  };
  const QList<QByteArray> fields = {"ZM.DATUM", "ZM.POZNAMKA", "VF.VYKON", "VF.POPIS"};
  const QList<int> ids = {31, 32, 33};
  network::TDBXML other;
  other.SetTableName(dir.filePath(u"Jina.DBR"_s));
  other.SetActive(true);
  ASSERT_TRUE(other.Active());
  const QByteArray start = stamp();
  for (int id : ids) {
    const Fields f = {{"ZM.NAZEV", "S" + QByteArray::number(id)},
                      {"ZM.DATUM", "1.2.2024"},
                      {"ZM.POZNAMKA", "note"},
                      {"VF.MODUL", "7"},
                      {"VF.ADR1", "1A2BH"},
                      {"VF.LADR1", QByteArray::number(id)},
                      {"VF.VYKON", "5"},
                      {"VF.POPIS", "first"}};
    AddLocal(id, start, f);
    other.Append();
    other.SetID(id);
    other.SetTimeStamp(start);
    for (const auto &[name, value] : f)
      other.SetPol(SplitRowName(name).first, SplitRowName(name).second, value);
    Fields rows = f;
    rows.prepend({"TIMESTAMP", start});
    ASSERT_NO_FATAL_FAILURE(AddCentral(id, rows));
  }
  // A field as each side holds it: none when absent. The ZM texts are
  // compared trimmed, an empty one as absent (the compare does so too).
  auto value = [](const QByteArray &name, const std::optional<QByteArray> &v) -> std::optional<QByteArray> {
    if (!name.startsWith("ZM.") || !v) return v;
    const QByteArray t = v->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
  };
  auto localValue = [&](network::TDBXML &net, int id, const QByteArray &name) -> std::optional<QByteArray> {
    if (!net.SelDevId(id)) return QByteArray("<no record>");
    const auto [s, f] = SplitRowName(name);
    return value(name, net.PolExist(s, f) ? std::optional(net.GetPolBytes(s, f)) : std::nullopt);
  };
  auto centralValue = [&](int id, const QByteArray &name) -> std::optional<QByteArray> {
    for (const QByteArray &row : Central(id))
      if (row.startsWith(name + '=')) return value(name, row.mid(name.size() + 1));
    return value(name, std::nullopt);
  };
  auto show = [](const std::optional<QByteArray> &v) {
    return v ? "'" + v->toStdString() + "'" : std::string("absent");
  };
  // One pass of a copy: the bulk page, or the detail page of the station
  // with the directions it offers; a window of its own each time.
  auto pass = [&](network::TDBXML &net, int id, bool detail) {
    TSyncCallbacks hooks;
    hooks.Status = [this](const QString &s) { status << s; };
    hooks.AskYesNo = [](const QString &) { return true; };
    hooks.AskSaveForAll = [](const QString &, const QString &, bool &forAll) { return forAll = true; };
    hooks.Warning = hooks.Error = [this](const QString &t) { boxes << t; };
    hooks.SaveAndReload = [] {};
    TNetworkSync s(db, net, hooks);
    s.ActiveNa = 0x1A2B;
    s.NetworkName = u"Sit"_s;
    EXPECT_TRUE(db.ExecQuery("SET timestamp = " + QByteArray::number(clock += 10)));
    if (!detail) {
      EXPECT_TRUE(s.CompareOrSynchronize(false)) << status.join(u'\n').toStdString();
      s.MarkAll();
      EXPECT_TRUE(s.CompareOrSynchronize(true)) << status.join(u'\n').toStdString();
    } else if (s.OpenDetails(id)) {
      const bool ok = s.DetailSynchronize();
      QStringList left;
      for (const TShownDifference &d : s.Shown)
        left << d.Display + u'=' + QString::number(d.Direction) + u' ' + QString::fromLatin1(d.Local) + u'/' +
                    QString::fromLatin1(d.Central);
      EXPECT_TRUE(ok) << left.join(u", "_s).toStdString() << status.join(u'\n').toStdString();
    }
  };

  QRandomGenerator random(20261215);
  int failed = 0;
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    const bool first = random.bounded(2) == 0;
    network::TDBXML &editing = first ? local : other, &taking = first ? other : local;
    const int id = ids[random.bounded(ids.size())];
    ASSERT_TRUE(editing.SelDevId(id));
    QStringList edits;
    for (int n = 1 + random.bounded(3); n > 0; --n) {
      const QByteArray name = fields[random.bounded(fields.size())];
      const auto [s, f] = SplitRowName(name);
      switch (random.bounded(3)) {
        case 0: {
          const QByteArray v = name == "ZM.DATUM"   ? QByteArray::number(1 + random.bounded(28)) + ".3.2025"
                               : name == "VF.VYKON" ? QByteArray::number(10 + round)  // a number of its file
                                                    : "v" + QByteArray::number(round);
          editing.SetPol(s, f, v);
          edits << QString::fromLatin1(name + '=' + v);
          break;
        }
        case 1:
          editing.SetPol(s, f, QByteArray());
          edits << QString::fromLatin1(name + " cleared");
          break;
        default:
          editing.RemovePol(s, f);
          edits << QString::fromLatin1(name + " removed");
      }
    }
    editing.SetTimeStamp(stamp());
    QMap<QByteArray, std::optional<QByteArray>> expected;
    for (const QByteArray &name : fields) expected[name] = localValue(editing, id, name);
    const bool editingDetail = random.bounded(3) == 0, takingDetail = random.bounded(3) == 0;
    pass(editing, id, editingDetail);
    pass(taking, id, takingDetail);
    bool ok = true;
    for (const QByteArray &name : fields) {
      const std::optional<QByteArray> e = expected[name], c = centralValue(id, name),
                                      a = localValue(editing, id, name), b = localValue(taking, id, name);
      if (a == e && c == e && b == e) continue;
      ok = false;
      ADD_FAILURE() << "round " << round << " station " << id << " (" << edits.join(u", "_s).toStdString()
                    << "; " << (editingDetail ? "detail" : "bulk") << " then "
                    << (takingDetail ? "detail" : "bulk") << "): " << name.toStdString() << " should be "
                    << show(e) << ", changing copy " << show(a) << ", centre " << show(c) << ", other copy "
                    << show(b);
    }
    failed += ok ? 0 : 1;
  }
  EXPECT_EQ(failed, 0) << "of " << kRounds << " rounds";
}

TEST(NetworkSyncRules, IaListsTakeOnlyTheActiveNetworksAddresses) {
  const TCentralRows rows = {{"VF.ADR1", "1A2BH"}, {"VF.LADR1", "5"}, {"VF.ADR2", "0099H"},
                             {"VF.LADR2", "6"},    {"VF.LADR3", "7"}, {"VF.ADR4", "1A2B"},
                             {"VF.LADR4", "10H"}};
  EXPECT_EQ(CentralIaList(rows, 0x1A2B), u"5,16"_s);
}

}  // namespace
