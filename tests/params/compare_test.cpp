// Comparison of a station read with its database record and the report.
#include "params/compare.h"

#include <QFile>
#include <functional>

#include "core/cp1250.h"
#include "core/fcfg.h"
#include "network/tdbxml.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/paramformat.h"
#include "params/paramwindowfill.h"
#include "sampleconfig_test.h"
#include "support/testutil.h"

using namespace params;
using namespace paramstest;

namespace {

class Compare : public SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    core::Settings.Adresare.Sestavy = dir_.filePath(QStringLiteral("reports"));
    RelayTableList.clear();
    RoutingTableList.clear();
    DbStoreState() = {};
    db.Add();
  }
  void TearDown() override {
    RelayTableList.clear();
    RoutingTableList.clear();
    SampleConfig::TearDown();
  }
  // A complete QX-300B record, and the station read as that record.
  void recordAndStation() {
    db.SetPol("VF", "MODUL", "24");
    db.SetSevatAddr(1, 0x8001, 5, 0);
    ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
    DbStoreState().ImageFromRecord = false;  // stored whole, as a station read is
    QString error;
    ASSERT_TRUE(SaveImageToDb(false, db, nullptr, &error)) << error.toStdString();
    ResetImageState();
    ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
  }
  static std::string text(const QStringList &l) { return l.join(u'\n').toStdString(); }
  static QStringList report() {
    QFile f(DifferenceFilePath());
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing>")};
    QStringList lines = core::FromCp1250(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  network::TDBXML db;
};

TEST_F(Compare, UnchangedStationGivesAnEmptyReportInTheReportsFolder) {
  recordAndStation();
  EXPECT_FALSE(CompareWithDbRecord(db, 1, nullptr));
  EXPECT_TRUE(DifferenceFilePath().startsWith(dir_.filePath(QStringLiteral("reports"))));
  EXPECT_TRUE(QFile::exists(DifferenceFilePath()));
  EXPECT_EQ(text(report()), text(QStringList()));
  EXPECT_FALSE(DbStoreState().DifferencesFound);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
}

TEST_F(Compare, OneParameterAndOneRelayEntryGiveExactlyTheirLines) {
  recordAndStation();
  TEditPar *freq = FindParam(fileOf("QX300B.PAR"), QStringLiteral("KMITOCET"));
  ASSERT_NE(freq, nullptr);
  QString before;
  ParamStoreText(*freq, before);
  SetParamFromText(*freq, fileOf("QX300B.PAR"), QStringLiteral("433200"));
  QString after;
  ParamStoreText(*freq, after);
  ASSERT_NE(before, after);
  ASSERT_EQ(StationImage.RelayTables[1].Count, 4);
  StationImage.RelayTables[1].Data[2] ^= 0x01;
  const TImageSnapshot station = TakeImageSnapshot();

  const testsupport::ScopedUmask usual(022);
  EXPECT_TRUE(CompareWithDbRecord(db, 1, nullptr));
  EXPECT_EQ(report(),
            QStringList({freq->Popis.leftJustified(50) + u'\t' + after.trimmed() + u'\t' + before.trimmed(),
                         QStringLiteral("Relay table content")}));
  // The report lists the station's values, a differing password among them.
  EXPECT_EQ(testsupport::FileMode(DifferenceFilePath()), 0600);
  EXPECT_TRUE(DbStoreState().DifferencesFound);
  // The station image is what it was before the comparison.
  EXPECT_EQ(BasicConfigBlock, station.BasicConfigBlock);
  EXPECT_EQ(StationImage.RelayTables[1].Data, station.StationImage.RelayTables[1].Data);
}

// Station and record share a relay and a routing table of their own (not
// the defaults): only a changed byte gives a line.
TEST_F(Compare, SharedRealTablesGiveNoLineAndAChangedByteItsContentLine) {
  struct Case {
    const char *name;
    std::function<void()> change;
    QStringList lines;
  };
  const Case cases[] = {
      {"same", [] {}, {}},
      {"relay byte",
       [] { StationImage.RelayTables[1].Data[3] = 0x03; },
       {QStringLiteral("Relay table content")}},
      {"routing byte",
       [] { StationImage.RouteTables[1].Data[4] = 0x02; },
       {QStringLiteral("Routing table content")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    recordAndStation();
    // Relay record of NA 8001: count, flags, NA, FF 83 02 08 09 FF 80, check.
    db.SetPol("RT", "RT1", "07008001FF83020809FF8064");
    // Routing record of port 1: count, port, 01 FF 90 01, check.
    db.SetPol("ST", "ST1", "040101FF90016A");
    ResetImageState();
    ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
    DbStoreState().ImageFromRecord = false;
    ASSERT_EQ(StationImage.RelayTables[1].Count, 7);
    ASSERT_EQ(StationImage.RouteTables[1].Delka, 4);
    c.change();
    EXPECT_EQ(CompareWithDbRecord(db, 1, nullptr), !c.lines.isEmpty());
    EXPECT_EQ(text(report()), text(c.lines));
    db.DelSekce("RT");
    db.DelSekce("ST");
  }
}

TEST_F(Compare, RecordWithoutModuleGivesTheModuleLine) {
  recordAndStation();
  network::TDBXML other;
  other.Add();
  EXPECT_TRUE(CompareWithDbRecord(other, 1, nullptr));
  EXPECT_EQ(text(report()), text(QStringList({QStringLiteral("Modul \t24\t0")})));
}

// A record's address value its field cannot hold: the entry counts as
// missing in the record, never as the value's low bits.
TEST_F(Compare, RecordAddressOutOfItsFieldIsLeftOut) {
  for (const auto &[field, value] : {std::pair{"LADR1", "70000"}, {"ADR1", "18001H"}, {"ROUTTAB1", "256"}}) {
    SCOPED_TRACE(field);
    db.Clear();
    db.Add();
    recordAndStation();  // the station has NA 8001, IA 5 on port 1
    db.SetPol("VF", field, QString::fromLatin1(value));
    EXPECT_TRUE(CompareWithDbRecord(db, 1, nullptr));
    EXPECT_EQ(text(report()), text({QStringLiteral("Network address\t8001(Port=1)\t-"),
                                    QStringLiteral("Interface address\t5(Port=1)\t-")}));
  }
}

// A record of a type with fewer ports: its side is read where the
// station's type places each port's protocol, and no port it lacks is
// reported as a broken description.
TEST_F(Compare, RecordOfATypeWithFewerPortsGivesNoPortMessage) {
  recordAndStation();  // a QX-300B: three COM ports
  network::TDBXML other;
  other.Add();
  other.SetPol("VF", "MODUL", "1");  // a QX-100: two
  other.SetSevatAddr(1, 0x8001, 5, 0);
  EXPECT_TRUE(CompareWithDbRecord(other, 1, nullptr));
  for (const core::MessageRequest &m : dialogs_.messages)
    EXPECT_FALSE(m.text.startsWith(QStringLiteral("Invalid port identification"))) << m.text.toStdString();
}

TEST_F(Compare, AddressEntriesAndPerPortRules) {
  TAddrSide s, d;
  for (int i = 1; i <= MaxAddrEntries; ++i) {
    s.Na[size_t(i)] = d.Na[size_t(i)] = quint16(0x8000 + i);
    s.Ia[size_t(i)] = d.Ia[size_t(i)] = quint16(i);
    s.Port[size_t(i)] = d.Port[size_t(i)] = 1;
  }
  d.Ia[20] = 99;  // the last of twenty entries still counts
  SortAddressEntries(s);
  SortAddressEntries(d);
  QStringList lines;
  CompareAddressEntries(s, d, lines);
  EXPECT_EQ(lines, QStringList({QStringLiteral("Interface address\t20(Port=1)\t99(Port=1)")}));

  s.Na[21 - 1] = 0x8200;  // a free entry leaves the list
  SortAddressEntries(s);
  lines.clear();
  CompareAddressEntries(s, d, lines);
  EXPECT_EQ(lines, QStringList({QStringLiteral("Network address\t-\t8014(Port=1)"),
                                QStringLiteral("Interface address\t-\t99(Port=1)")}));

  EXPECT_EQ(ComPortOfParam(QStringLiteral("BITRATECOM6")), 6);
  EXPECT_EQ(ComPortOfParam(QStringLiteral("IDLECOM21")), 1);
  EXPECT_EQ(ComPortOfParam(QStringLiteral("KMITOCET")), 0);
}

}  // namespace

namespace {

// The database check completes what a record lacks, once.
TEST_F(Compare, DatabaseCheckCompletesMissingParametersOnce) {
  recordAndStation();  // record 1 complete
  db.Append();
  db.SetPol("VF", "MODUL", "24");  // record 2 holds its module only
  db.SetTableName(dir_.filePath(QStringLiteral("net.xml")));
  db.ZipFileEn(false);
  const TImageSnapshot station = TakeImageSnapshot();
  QString error;
  EXPECT_EQ(CheckConfigurationDatabase(db, &error), 1) << error.toStdString();
  ASSERT_TRUE(QFile::exists(db.TableName()));
  db.First();
  db.Next();
  EXPECT_TRUE(db.PolExist("VF", "KMITOCET"));
  EXPECT_EQ(db.GetPol("VF", "KMITOCET"), [&] {
    db.First();
    return db.GetPol("VF", "KMITOCET");
  }());
  EXPECT_EQ(BasicConfigBlock, station.BasicConfigBlock);  // the edited station is untouched

  QFile::remove(db.TableName());
  EXPECT_EQ(CheckConfigurationDatabase(db, &error), 0);
  EXPECT_FALSE(QFile::exists(db.TableName()));  // nothing posted
}

// A record of a module no module-table entry lists would be completed with
// another module's parameters, losing its own: the check leaves it as it is.
TEST_F(Compare, DatabaseCheckLeavesARecordOfAnUnknownModuleAsItIs) {
  recordAndStation();
  db.SetPol("VF", "MODUL", "99");
  db.DelParam("VF", "KANAL");
  db.SetTableName(dir_.filePath(QStringLiteral("net.xml")));
  db.ZipFileEn(false);
  QStringList names, values;
  db.VyberSeznam("VF", names, values);
  QString error;
  EXPECT_EQ(CheckConfigurationDatabase(db, &error), 0) << error.toStdString();
  EXPECT_FALSE(QFile::exists(db.TableName()));  // nothing posted
  db.First();
  QStringList namesAfter, valuesAfter;
  db.VyberSeznam("VF", namesAfter, valuesAfter);
  EXPECT_EQ(namesAfter, names);
  EXPECT_EQ(valuesAfter, values);
  bool changed = true;
  EXPECT_TRUE(CompleteDbRecordDefaults(db, changed, &error));
  EXPECT_FALSE(changed);
}

}  // namespace

namespace {

// The module file's "MODUL" made a list that knows only module id 24.
void listOnlyModule24(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray text = f.readAll();
  f.close();
  const QByteArray from = "POZICE=48; FORMAT=DEC;";
  ASSERT_EQ(text.count(from), 1);
  text.replace(from, "POZICE=48; FORMAT=LISTING[QX-300B(24)];");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

TEST_F(Compare, ListingSaysWhenTheModuleIdIsNotInItsList) {
  listOnlyModule24(dir_.filePath(QStringLiteral("QX300B.PAR")));
  TCompareList list;
  setModule(24);
  ListVfParams(100, list);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_EQ(list.Values.value(list.Find(QStringLiteral("VF.MODUL"))), QStringLiteral("24"));

  setModule(25);  // the same module type, an id its list lacks
  ListVfParams(100, list);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text, QStringLiteral("ERR - MODUL"));
  EXPECT_EQ(list.Names.value(0), QStringLiteral("VF.DELKA"));
  EXPECT_EQ(list.Values.value(list.Find(QStringLiteral("VF.MODUL"))), QStringLiteral("?"));
  ListExParams(100, list);  // the extended block has no module id
  EXPECT_EQ(dialogs_.messages.size(), 1);
}

TEST_F(Compare, ListingWithoutTheModuleFileSaysSoAndListsNothing) {
  const QString path = dir_.filePath(QStringLiteral("QX300B.PAR"));
  ASSERT_TRUE(QFile::remove(path));
  setModule(24);
  TCompareList list;
  ListVfParams(100, list);
  EXPECT_TRUE(list.Names.isEmpty());
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text, QStringLiteral("File not found ") + path + u'.');
}

// A module file that stops on a syntax error lists nothing read by the part
// before it, and tells the error with its line once in the action.
TEST_F(Compare, ListingFromABrokenModuleFileTellsItsLineOnce) {
  const QString path = dir_.filePath(QStringLiteral("QX300B.PAR"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const int lines = int(f.readAll().count('\n'));
  f.close();
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("PARAMETR ZZ;\r\n  DELKA=2\r\nEND\r\n");
  f.close();
  setModule(24);
  TCompareList list;
  {
    const TParFileReports action;
    ListVfParams(100, list);
    EXPECT_TRUE(list.Names.isEmpty()) << list.Names.join(u' ').toStdString();
    ListExParams(100, list);
    EXPECT_TRUE(list.Names.isEmpty()) << list.Names.join(u' ').toStdString();
  }
  QStringList texts;
  for (const auto &m : dialogs_.messages) texts << m.text;
  EXPECT_EQ(texts, QStringList{QStringLiteral("Syntactic error in file ") + path +
                               QStringLiteral(" at line ") + QString::number(lines + 2) + u'.'});
}

}  // namespace
// A record whose type the module table lacks, otherwise holding the
// station's parameters: its parameters are read by no other type's
// description, and the report gives the two types alone.
TEST_F(Compare, RecordOfAnUnknownModuleGivesTheModuleLineAlone) {
  const struct {
    const char *modul;
    QString line;
  } cases[] = {{"77", QStringLiteral("Modul \t24\t77")}, {"", QStringLiteral("Modul \t24\t0")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.modul);
    recordAndStation();
    network::TDBXML other;
    other.Add();
    db.First();
    for (const char *section : {"VF", "EX", "P1", "P2", "P3"}) {
      QStringList names, values;
      db.VyberSeznam(section, names, values);
      for (int i = 0; i < names.size(); ++i) other.SetPol(section, names[i].toLatin1(), values[i]);
    }
    other.SetPol("VF", "MODUL", QString::fromLatin1(c.modul));
    const TImageSnapshot station = TakeImageSnapshot();
    dialogs_.messages.clear();
    EXPECT_TRUE(CompareWithDbRecord(other, 1, nullptr));
    EXPECT_EQ(text(report()), text({c.line}));
    EXPECT_TRUE(DbStoreState().DifferencesFound);
    EXPECT_EQ(BasicConfigBlock, station.BasicConfigBlock);
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
  }
}
