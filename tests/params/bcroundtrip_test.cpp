// Block configurations stored in a network file and built again from it:
// every kind of value the descriptions can express comes back as the editor
// left it, an empty one as empty and a removed one not at all.
#include <QFile>
#include <QSet>
#include <random>

#include "bcblock_test.h"
#include "network/tdbxml.h"
#include "params/bcstorage.h"
#include "params/dbstore.h"
#include "sampleconfig_test.h"

using namespace params;
using namespace paramstest;

namespace {

// A port protocol of its own next to the sample module QX-300B: a block of
// routes (a counted list of structures with every kind of member, a nested
// list of gateways, names sharing a prefix or held inside another name) and
// a structure of lists only; and a type with two instances.
constexpr char kRichPar[] =
    "PARAMETR ROUTES;\nFUNKCE=BC; BCTYPE=7; ZDROJ=C;\nEND\n"
    "PARAMETR MODE;\nBCTYPE=7; POZICE=1; FORMAT=HEX; LEN=2; INIT=0x10; ZDROJ=C;\nEND\n"
    "PARAMETR TITLE;\nBCTYPE=7; POZICE=2; FORMAT=CHARSTR; LEN=8; ZDROJ=C;\nEND\n"
    "PARAMETR PHONES;\nBCTYPE=7; POZICE=3; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; BCITEMNR=0; "
    "BCITEMNRCHRS=1; ZDROJ=C;\nEND\n"
    "PARAMETR LEVELS;\nBCTYPE=7; POZICE=4; FORMAT=DEC; LEN=1; BCITEMNR=3; ZDROJ=C;\nEND\n"
    "PARAMETR R;\nBCTYPE=7; POZICE=5; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1; ZDROJ=C;\nEND\n"
    "PARAMETR HOPS;\nBCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=DEC; LEN=1; ZDROJ=C;\nEND\n"
    "PARAMETR NAME;\nBCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=CHARSTR; LEN=4; ZDROJ=C;\nEND\n"
    "PARAMETR NAMEX;\nBCTYPE=7; STRUCTREF=1; POZICE=3; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; "
    "ZDROJ=C;\nEND\n"
    "PARAMETR ID;\nBCTYPE=7; STRUCTREF=1; POZICE=4; FORMAT=HEX; LEN=2; ZDROJ=C;\nEND\n"
    "PARAMETR RID;\nBCTYPE=7; STRUCTREF=1; POZICE=5; FORMAT=DEC; LEN=2; ZDROJ=C;\nEND\n"
    "PARAMETR GAIN;\nBCTYPE=7; STRUCTREF=1; POZICE=6; FORMAT=FLOAT; LEN=4; ZDROJ=C;\nEND\n"
    "PARAMETR NUMS;\nBCTYPE=7; STRUCTREF=1; POZICE=7; FORMAT=DEC; LEN=1; BCITEMNR=0; BCITEMNRCHRS=1; "
    "ZDROJ=C;\nEND\n"
    "PARAMETR TAGS;\nBCTYPE=7; STRUCTREF=1; POZICE=8; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; BCITEMNR=0; "
    "BCITEMNRCHRS=1; ZDROJ=C;\nEND\n"
    "PARAMETR VIA;\nBCTYPE=7; STRUCTREF=1; POZICE=9; STRUCTNODE=2; BCITEMNR=0; BCITEMNRCHRS=1; "
    "ZDROJ=C;\nEND\n"
    "PARAMETR GW;\nBCTYPE=7; STRUCTREF=2; POZICE=1; FORMAT=IP; LEN=4; ZDROJ=C;\nEND\n"
    "PARAMETR NOTE;\nBCTYPE=7; STRUCTREF=2; POZICE=2; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; ZDROJ=C;\nEND\n"
    "PARAMETR G;\nBCTYPE=7; POZICE=6; STRUCTNODE=3; BCITEMNR=0; BCITEMNRCHRS=1; ZDROJ=C;\nEND\n"
    "PARAMETR GNUMS;\nBCTYPE=7; STRUCTREF=3; POZICE=1; FORMAT=DEC; LEN=2; BCITEMNR=0; BCITEMNRCHRS=1; "
    "ZDROJ=C;\nEND\n"
    "PARAMETR OBIS;\nBCTYPE=7; POZICE=7; FORMAT=DLMS; LEN=4; ZDROJ=C;\nEND\n"
    "PARAMETR LIMITA;\nFUNKCE=BC; BCTYPE=9; ZDROJ=C;\nEND\n"
    "PARAMETR LIMITB;\nFUNKCE=BC; BCTYPE=9; ZDROJ=C;\nEND\n"
    "PARAMETR LIM;\nBCTYPE=9; POZICE=1; FORMAT=DEC; LEN=2; ZDROJ=C;\nEND\n";

// A protocol whose one block type holds two lists of structures, the
// second with a list in each structure.
constexpr char kTwinPar[] =
    "PARAMETR TWIN;\nFUNKCE=BC; BCTYPE=8; ZDROJ=C;\nEND\n"
    "PARAMETR MODE;\nBCTYPE=8; POZICE=1; FORMAT=DEC; LEN=1; ZDROJ=C;\nEND\n"
    "PARAMETR A;\nBCTYPE=8; POZICE=2; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1; ZDROJ=C;\nEND\n"
    "PARAMETR AX;\nBCTYPE=8; STRUCTREF=1; POZICE=1; FORMAT=DEC; LEN=2; ZDROJ=C;\nEND\n"
    "PARAMETR AN;\nBCTYPE=8; STRUCTREF=1; POZICE=2; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; ZDROJ=C;\nEND\n"
    "PARAMETR B;\nBCTYPE=8; POZICE=3; STRUCTNODE=2; BCITEMNR=0; BCITEMNRCHRS=1; ZDROJ=C;\nEND\n"
    "PARAMETR BX;\nBCTYPE=8; STRUCTREF=2; POZICE=1; FORMAT=DEC; LEN=2; ZDROJ=C;\nEND\n"
    "PARAMETR BT;\nBCTYPE=8; STRUCTREF=2; POZICE=2; FORMAT=DEC; LEN=1; BCITEMNR=0; BCITEMNRCHRS=1; "
    "ZDROJ=C;\nEND\n";

// One block of a station: its ids and its values, member by member (each
// member's pairs as the editor gives them). Tail, when set, is the count
// of the block's last structure G followed by its instances' bytes: a
// structure whose lists are all empty has no value that could say so.
struct TBlock {
  bool port = false;
  quint16 type = 0, mainId = 1;
  QList<QStringList> members;
  QByteArray tail;
};
using TStation = QList<TBlock>;

// A list as one text, for messages that can be read.
std::string J(const QStringList &l) { return l.join(u' ').toStdString(); }

QStringList L(std::initializer_list<const char *> pairs) {
  QStringList out;
  for (const char *p : pairs) out << QString::fromUtf8(p);
  return out;
}

TBlock Alarm(quint16 id, const char *inputs, std::initializer_list<const char *> numbers) {
  const QString tel = QStringLiteral("ALARMTEL_M%1").arg(id);
  QStringList list;
  int k = 0;
  for (const char *n : numbers) list << tel + QStringLiteral("_O%1=").arg(++k) + QString::fromUtf8(n);
  return {
      false, 5, id, {{QStringLiteral("ALARMVSTUPY_M%1=%2").arg(id).arg(QLatin1String(inputs))}, list}, {}};
}

TBlock ModuleRoutes(int count) {
  TBlock b{false, 7, 1, {{}, {}, {}, {}}, {}};
  for (int s = 1; s <= count; ++s) {
    b.members[0] << QStringLiteral("CILIP_M1_S%1=10.0.%1.0").arg(s);
    b.members[1] << QStringLiteral("CILMASKA_M1_S%1=255.255.255.0").arg(s);
    b.members[2] << QStringLiteral("PRES_M1_S%1=10.1.1.%1").arg(s);
    b.members[3] << QStringLiteral("METRIKA_M1_S%1=%1").arg(s);
  }
  return b;
}

// The port's route block: the values of its plain members, then per route
// its name and lists.
struct TRoute {
  const char *name = "R";
  const char *tag = "";
  QStringList nums, tags;
  QList<std::pair<const char *, const char *>> gateways;
};

TBlock PortRoutes(const char *title, QStringList phones, const QList<TRoute> &routes, QByteArray tail = {}) {
  TBlock b{true, 7, 1, {}, tail};
  auto &m = b.members;
  m << L({"MODE_M1=1234H"}) << QStringList{QStringLiteral("TITLE_M1=") + QString::fromUtf8(title)};
  QStringList ph;
  for (int k = 0; k < phones.size(); ++k) ph << QStringLiteral("PHONES_M1_O%1=").arg(k + 1) + phones[k];
  m << ph << L({"LEVELS_M1_O1=1", "LEVELS_M1_O2=0", "LEVELS_M1_O3=3"}) << L({"OBIS_M1=1.0.99*2"});
  QStringList hops, name, namex, rid, id, gain, nums, tags, gw, note;
  for (int s = 1; s <= routes.size(); ++s) {
    const TRoute &r = routes[s - 1];
    const QString S = QStringLiteral("_M1_S%1").arg(s);
    hops << QStringLiteral("HOPS") + S + QStringLiteral("=%1").arg(s);
    name << QStringLiteral("NAME") + S + u'=' + QString::fromUtf8(r.name);
    namex << QStringLiteral("NAMEX") + S + u'=' + QString::fromUtf8(r.tag);
    rid << QStringLiteral("RID") + S + QStringLiteral("=%1").arg(1000 + s);
    id << QStringLiteral("ID") + S + QStringLiteral("=%1H").arg(0xa0 + s, 0, 16);
    gain << QStringLiteral("GAIN") + S + QStringLiteral("=%1.5000").arg(s);
    for (int k = 0; k < r.nums.size(); ++k)
      nums << QStringLiteral("NUMS") + S + QStringLiteral("_O%1=").arg(k + 1) + r.nums[k];
    for (int k = 0; k < r.tags.size(); ++k)
      tags << QStringLiteral("TAGS") + S + QStringLiteral("_O%1=").arg(k + 1) + r.tags[k];
    for (int v = 1; v <= r.gateways.size(); ++v) {
      gw << QStringLiteral("GW") + S + QStringLiteral("_S%1=").arg(v) +
                QString::fromUtf8(r.gateways[v - 1].first);
      note << QStringLiteral("NOTE") + S + QStringLiteral("_S%1=").arg(v) +
                  QString::fromUtf8(r.gateways[v - 1].second);
    }
  }
  m << hops << name << namex << rid << id << gain << nums << tags << gw << note;
  return b;
}

TBlock Limit(quint16 id, int value) {
  return {true, 9, id, {{QStringLiteral("LIM_M%1=%2").arg(id).arg(value)}}, {}};
}

const QList<TRoute> kThreeRoutes{
    {"ONE", "first", {QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("a")}, {{"10.0.0.1", "up"}}},
    {"TWO", "", {}, {QStringLiteral("b"), QStringLiteral("c")}, {}},
    {"AB", "x", {QStringLiteral("7")}, {}, {{"10.0.0.2", ""}, {"10.0.0.3", "z"}}}};

TStation FullStation() {
  return {Alarm(1, "101H", {"+420600000001", "+420600000002", "+420600000003"}),
          Alarm(2, "202H", {"+420777000002"}),
          ModuleRoutes(3),
          PortRoutes("Main", {QStringLiteral("111"), QStringLiteral("222")}, kThreeRoutes),
          Limit(1, 5),
          Limit(2, 6)};
}

class BcRoundTrip : public SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    QFile list(dir_.filePath(QStringLiteral("LISTCOM.PAR")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write("\r\nPROTOKOL\r\n  NAME=Rich; ID=0x78; FILE=RICH.PAR;\r\n  TYPPROT=SERLINE;\r\nEND\r\n");
    list.write("\r\nPROTOKOL\r\n  NAME=Twin; ID=0x79; FILE=TWIN.PAR;\r\n  TYPPROT=SERLINE;\r\nEND\r\n");
    list.close();
    write(QStringLiteral("RICH.PAR"), kRichPar);
    write(QStringLiteral("TWIN.PAR"), kTwinPar);
    setModule(24);
    BasicConfigBlock[98] = 0x00;  // port 1 runs protocol 0x78
    BasicConfigBlock[99] = 0x78;
    StationImage.PortLength[1] = 5;
    moduleFile_ = fileOf("QX300B.PAR");
    ASSERT_TRUE(FindOrLoadParFile(dir_.filePath(QStringLiteral("RICH.PAR")), ProtoParFile, portFile_));
    path_ = dir_.filePath(QStringLiteral("net.xml"));
    openDb(db_);
    db_.Add();
    db_.First();
  }

  void openDb(network::TDBXML &db) {
    db.SetTableName(path_);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
  }

  // The record holds an alarm block whose inputs value its description
  // refuses, beside its routes.
  void storeRefusedAlarmInputs() {
    edit({Alarm(1, "101H", {"+420600000001"}), ModuleRoutes(1)});
    SaveBcToDb(db_);
    ASSERT_TRUE(db_.Post());
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_EQ(text.count(" 101H\r\n"), 1) << text.toStdString();
    text.replace(" 101H\r\n", " 12345H\r\n");  // three bytes in a two-byte field
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
  }

  // The editor's blocks for a station, as BcInfo holds them.
  void edit(const TStation &station) {
    ClearBcInfo(BcInfo);
    for (const TBlock &b : station) {
      const int file = b.port ? portFile_ : moduleFile_;
      ASSERT_TRUE(AddDescribedBcBlock(file, b.type, b.mainId, b.port ? 1 : 0));
      TStanConfData &d = BcInfo.DataBC.back();
      for (const QStringList &member : b.members) {
        if (member.isEmpty()) continue;
        QStringList pairs = member;
        const QString name = pairs.first().section(u'_', 0, 0) + QStringLiteral("_M%1").arg(b.mainId);
        ASSERT_TRUE(d.SetParam1(name, true, &pairs)) << pairs.join(u' ').toStdString();
      }
      if (!b.tail.isEmpty()) {
        QByteArray bytes = d.Bytes();
        // The block ends with G's count (none yet) and OBIS.
        ASSERT_EQ(bytes.right(5).toHex(), "0001006302");
        bytes.chop(5);
        bytes += b.tail + QByteArray::fromHex("01006302");
        d.AssignFromMem(bytes.constData(), quint32(bytes.size()));
        ASSERT_TRUE(d.AssignPar(file, false)) << bytes.toHex().toStdString();
      }
      ASSERT_TRUE(d.IsConsistent());
      ASSERT_TRUE(d.AddFrame());
    }
  }

  // Every value of every block, as "<type>/<main id>/<sub id> <pair>", and
  // each block's bytes.
  QStringList valuesOf(const TInfoBC &info) {
    QStringList out;
    for (size_t i = 0; i < info.DataBC.size(); ++i) {
      TStanConfData d = info.DataBC[i];
      const QString id = QStringLiteral("%1/%2/%3 ").arg(d.BcType()).arg(d.BcMainId()).arg(d.BcSubsId());
      if (d.Framed()) d.CutOffFrame();
      if (!d.AssignPar(info.IdxRam[i], false)) {
        out << id + QStringLiteral("does not parse");
        continue;
      }
      out << id + QStringLiteral("bytes ") + QString::fromLatin1(d.Bytes().toHex());
      for (const TEditPar &p : ParamFile(info.IdxRam[i])->Par) {
        if (p.BcType != d.BcType() || p.BcMainId != d.BcMainId() || p.Funkce != 0 || p.StructNode != 0)
          continue;
        QStringList pairs;
        d.GetParam1(p.JmenoPar, false, pairs);
        for (const QString &pair : pairs)
          if (pair.section(u'=', 0, 0).section(u'_', 0, 0) + QStringLiteral("_M") +
                  QString::number(d.BcMainId()) ==
              p.JmenoPar)
            out << id + pair;
      }
    }
    out.sort();
    return out;
  }

  int moduleFile_ = 0, portFile_ = 0;
  QString path_;
  network::TDBXML db_;
};

int Differences(const QStringList &a, const QStringList &b, QString &shown) {
  int n = 0;
  for (const QString &s : a)
    if (!b.contains(s)) {
      ++n;
      shown += QStringLiteral("\n  - ") + s;
    }
  for (const QString &s : b)
    if (!a.contains(s)) {
      ++n;
      shown += QStringLiteral("\n  + ") + s;
    }
  return n;
}

// Each row is what the editor holds when the station is stored over the row
// before it; the record is written to the file, read again and the blocks
// built from it. Every value of every block must come back.
TEST_F(BcRoundTrip, WhatTheEditorStoredLoadsBackExactly) {
  const QByteArray twoStructuresOfEmptyLists = QByteArray::fromHex(
      "02"
      "00"
      "00");
  QList<TRoute> blankFirst = kThreeRoutes;
  blankFirst[0].name = "";
  QList<TRoute> emptyItems = kThreeRoutes;
  emptyItems[0].nums = {QStringLiteral("9"), QStringLiteral("8")};
  emptyItems[0].tags = {QString(), QStringLiteral("m"), QString()};
  emptyItems[1].tags = {QStringLiteral("b"), QString(), QStringLiteral("c")};
  QList<TRoute> emptied = kThreeRoutes;
  for (TRoute &r : emptied) {
    r.nums.clear();
    r.tags.clear();
    r.gateways.clear();
  }
  QList<TRoute> blanks = kThreeRoutes;
  for (TRoute &r : blanks) {
    r.name = "";
    r.tag = "";
    r.tags = {QString()};
    r.gateways = {{"0.0.0.0", ""}};
  }
  const struct {
    const char *what;
    TStation station;
  } rows[] = {
      {"a whole station", FullStation()},
      {"the same again", FullStation()},
      {"a blank name in the first route",
       {Alarm(1, "101H", {"+420600000001"}), Alarm(2, "202H", {"+420777000002"}), ModuleRoutes(3),
        PortRoutes("Main", {QStringLiteral("111")}, blankFirst), Limit(1, 5), Limit(2, 6)}},
      {"empty list items first, middle and last",
       {Alarm(1, "101H", {"", "+420600000002", "+420600000003"}), Alarm(2, "202H", {"+420777000002", ""}),
        ModuleRoutes(3),
        PortRoutes("Main", {QStringLiteral("111"), QString(), QStringLiteral("333")}, emptyItems),
        Limit(1, 5), Limit(2, 6)}},
      {"lists emptied to nothing",
       {Alarm(1, "101H", {}), Alarm(2, "202H", {}), ModuleRoutes(3), PortRoutes("Main", {}, emptied),
        Limit(1, 5), Limit(2, 6)}},
      {"the module's routes erased",
       {Alarm(1, "101H", {"+420600000001"}), Alarm(2, "202H", {"+420777000002"}), ModuleRoutes(0),
        PortRoutes("Main", {QStringLiteral("111")}, kThreeRoutes), Limit(1, 5), Limit(2, 6)}},
      {"a route removed from the middle and one from the end",
       {Alarm(1, "101H", {"+420600000001"}), Alarm(2, "202H", {"+420777000002"}), ModuleRoutes(1),
        PortRoutes("Main", {QStringLiteral("111")}, {kThreeRoutes[0]}), Limit(1, 5), Limit(2, 6)}},
      {"structures holding only empty lists",
       {Alarm(1, "101H", {"+420600000001"}), Alarm(2, "202H", {"+420777000002"}), ModuleRoutes(1),
        PortRoutes("Main", {QStringLiteral("111")}, {kThreeRoutes[0]}, twoStructuresOfEmptyLists),
        Limit(1, 5), Limit(2, 6)}},
      {"every route removed",
       {Alarm(1, "101H", {"+420600000001"}), Alarm(2, "202H", {"+420777000002"}), ModuleRoutes(0),
        PortRoutes("", {}, {}), Limit(1, 0), Limit(2, 6)}},
      {"blank texts everywhere",
       {Alarm(1, "101H", {""}), Alarm(2, "202H", {""}), ModuleRoutes(2), PortRoutes("", {QString()}, blanks),
        Limit(1, 5), Limit(2, 6)}},
      {"a whole station again", FullStation()},
  };
  int total = 0;
  QString shown;
  for (const auto &row : rows) {
    edit(row.station);
    if (HasFatalFailure()) return;
    const QStringList saved = valuesOf(BcInfo);
    SaveBcToDb(db_);
    ASSERT_TRUE(db_.Save());
    network::TDBXML read;
    openDb(read);
    TInfoBC loaded;
    LoadBcFromDb(loaded, read);
    QString rowShown;
    const int n = Differences(saved, valuesOf(loaded), rowShown);
    if (n > 0) shown += QStringLiteral("\n%1 (%2):").arg(QLatin1String(row.what)).arg(n) + rowShown;
    total += n;
  }
  EXPECT_EQ(total, 0) << shown.toStdString();
}

// The values of one parameter of the loaded block of Type and MainId, of
// the module (Port 0) or a port (nothing when there is no such block).
QStringList LoadedValues(const TInfoBC &info, int port, quint16 type, quint16 mainId, const char *param) {
  for (size_t i = 0; i < info.DataBC.size(); ++i) {
    TStanConfData d = info.DataBC[i];
    if (d.BcType() != type || d.BcMainId() != mainId || d.BcSubsId() != port) continue;
    if (d.Framed()) d.CutOffFrame();
    if (!d.AssignPar(info.IdxRam[i], false)) return {QStringLiteral("does not parse")};
    QStringList pairs;
    d.GetParam1(QString::fromLatin1(param), false, pairs);
    return pairs;
  }
  return {};
}

// A route whose name is blank (its bytes are zeros, its text empty) in the
// first structure: every route keeps its name, and the block still reads.
TEST_F(BcRoundTrip, ABlankNameInTheFirstRouteKeepsEveryName) {
  QList<TRoute> routes = kThreeRoutes;
  routes[0].name = "";
  edit({PortRoutes("Main", {}, routes)});
  SaveBcToDb(db_);
  EXPECT_TRUE(db_.PolExist("P1", "NAME_M1_S1"));
  EXPECT_EQ(db_.GetPol("P1", "NAME_M1_S1").toStdString(), "");
  TInfoBC loaded;
  LoadBcFromDb(loaded, db_);
  EXPECT_EQ(J(LoadedValues(loaded, 1, 7, 1, "NAME_M1")),
            J(L({"NAME_M1_S1=", "NAME_M1_S2=TWO", "NAME_M1_S3=AB"})));
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
}

// An empty phone number first, in the middle or last keeps its place and
// the numbers after it; a list emptied to nothing has no field left.
TEST_F(BcRoundTrip, EmptyListItemsKeepTheirPlace) {
  edit({Alarm(1, "101H", {"+420600000001", "", "+420600000003"}),
        Alarm(2, "202H", {"", "+420777000002", ""})});
  SaveBcToDb(db_);
  TInfoBC loaded;
  LoadBcFromDb(loaded, db_);
  EXPECT_EQ(J(LoadedValues(loaded, 0, 5, 1, "ALARMTEL_M1")),
            J(L({"ALARMTEL_M1_O1=+420600000001", "ALARMTEL_M1_O2=", "ALARMTEL_M1_O3=+420600000003"})));
  EXPECT_EQ(J(LoadedValues(loaded, 0, 5, 2, "ALARMTEL_M2")),
            J(L({"ALARMTEL_M2_O1=", "ALARMTEL_M2_O2=+420777000002", "ALARMTEL_M2_O3="})));

  edit({Alarm(1, "101H", {}), Alarm(2, "202H", {"+420777000002"})});
  SaveBcToDb(db_);
  for (const char *gone : {"ALARMTEL_M1_O1", "ALARMTEL_M1_O2", "ALARMTEL_M1_O3", "ALARMTEL_M2_O2"})
    EXPECT_FALSE(db_.PolExist("VF", gone)) << gone;
  LoadBcFromDb(loaded, db_);
  EXPECT_EQ(J(LoadedValues(loaded, 0, 5, 1, "ALARMTEL_M1")), J(QStringList()));
  EXPECT_EQ(J(LoadedValues(loaded, 0, 5, 2, "ALARMTEL_M2")), J(L({"ALARMTEL_M2_O1=+420777000002"})));
}

// The module's last static route erased in the editor: the record still
// holds the route block, with no route, so an installation from it removes
// the station's routes too.
TEST_F(BcRoundTrip, TheModulesRoutesErasedStayErased) {
  edit({ModuleRoutes(2)});
  SaveBcToDb(db_);
  edit({ModuleRoutes(0)});
  SaveBcToDb(db_);
  TInfoBC loaded;
  LoadBcFromDb(loaded, db_);
  // The module's route block, then the port's three blocks.
  ASSERT_EQ(loaded.DataBC.size(), 4u);
  EXPECT_EQ(loaded.DataBC[0].BcType(), 7);
  EXPECT_EQ(loaded.DataBC[0].BcSubsId(), 0);
  TStanConfData routes = loaded.DataBC[0];
  ASSERT_TRUE(routes.CutOffFrame());
  EXPECT_EQ(routes.Bytes().toHex(), "00");  // no route
}

// Storing a block touches only the block's own fields: a field whose name
// begins with a member's name, a parameter of the module and the other
// instance of the type stay as they are.
TEST_F(BcRoundTrip, StoringABlockLeavesTheOtherFieldsAlone) {
  db_.SetPol("VF", "ALARMTEL_M1_OLD", "kept?");
  db_.SetPol("VF", "ALARMTEL_M1_SX", "kept too");
  db_.SetPol("VF", "ALARMTEL_M2_O1", "+420777000002");
  db_.SetPol("VF", "KMITOCET", "433125");
  edit({Alarm(1, "101H", {"+420600000001"})});
  SaveBcToDb(db_);
  EXPECT_EQ(db_.GetPol("VF", "ALARMTEL_M1_OLD").toStdString(), "kept?");
  EXPECT_EQ(db_.GetPol("VF", "ALARMTEL_M1_SX").toStdString(), "kept too");
  EXPECT_EQ(db_.GetPol("VF", "ALARMTEL_M2_O1").toStdString(), "+420777000002");
  EXPECT_EQ(db_.GetPol("VF", "KMITOCET").toStdString(), "433125");
  edit({Alarm(1, "101H", {})});
  SaveBcToDb(db_);
  EXPECT_EQ(db_.GetPol("VF", "ALARMTEL_M1_OLD").toStdString(), "kept?");
  EXPECT_FALSE(db_.PolExist("VF", "ALARMTEL_M1_O1"));
}

// Records stored by the earlier versions, which emptied the fields of the
// values a block no longer held: those still count as removed; an empty
// field with a value after it in its list or in a later structure is an
// empty value.
TEST_F(BcRoundTrip, RecordsOfEarlierVersionsLoadAsBefore) {
  const std::pair<const char *, const char *> fields[] = {// A list of three numbers cut to one.
                                                          {"ALARMVSTUPY_M1", "101H"},
                                                          {"ALARMTEL_M1_O1", "+420600000001"},
                                                          {"ALARMTEL_M1_O2", ""},
                                                          {"ALARMTEL_M1_O3", ""},
                                                          // A list with an empty number in the middle.
                                                          {"ALARMVSTUPY_M2", "202H"},
                                                          {"ALARMTEL_M2_O1", "+420777000001"},
                                                          {"ALARMTEL_M2_O2", ""},
                                                          {"ALARMTEL_M2_O3", "+420777000003"},
                                                          // Every static route erased.
                                                          {"CILIP_M1_S1", ""},
                                                          {"CILMASKA_M1_S1", ""},
                                                          {"PRES_M1_S1", ""},
                                                          {"METRIKA_M1_S1", ""}};
  for (const auto &[name, value] : fields) db_.SetPol("VF", name, value);
  // Routes of the port: the first name blank, the third route removed.
  const std::pair<const char *, const char *> port[] = {
      {"MODE_M1", "1234H"},     {"TITLE_M1", "Main"},   {"PHONES_M1_O1", "111"},  {"LEVELS_M1_O1", "1"},
      {"LEVELS_M1_O2", "2"},    {"LEVELS_M1_O3", "3"},  {"OBIS_M1", "1.0.99*2"},  {"HOPS_M1_S1", "1"},
      {"NAME_M1_S1", ""},       {"NAMEX_M1_S1", "a"},   {"RID_M1_S1", "1001"},    {"ID_M1_S1", "a1H"},
      {"GAIN_M1_S1", "1.5000"}, {"HOPS_M1_S2", "2"},    {"NAME_M1_S2", "AB"},     {"NAMEX_M1_S2", ""},
      {"RID_M1_S2", "1002"},    {"ID_M1_S2", "a2H"},    {"GAIN_M1_S2", "2.5000"}, {"HOPS_M1_S3", ""},
      {"NAME_M1_S3", ""},       {"NAMEX_M1_S3", ""},    {"RID_M1_S3", ""},        {"ID_M1_S3", ""},
      {"GAIN_M1_S3", ""},       {"TAGS_M1_S1_O1", "t"}, {"TAGS_M1_S1_O2", ""},    {"TAGS_M1_S2_O1", ""},
      {"TAGS_M1_S2_O2", "u"}};
  for (const auto &[name, value] : port) db_.SetPol("P1", name, value);
  TInfoBC loaded;
  LoadBcFromDb(loaded, db_);
  EXPECT_EQ(J(LoadedValues(loaded, 0, 5, 1, "ALARMTEL_M1")), J(L({"ALARMTEL_M1_O1=+420600000001"})));
  EXPECT_EQ(J(LoadedValues(loaded, 0, 5, 2, "ALARMTEL_M2")),
            J(L({"ALARMTEL_M2_O1=+420777000001", "ALARMTEL_M2_O2=", "ALARMTEL_M2_O3=+420777000003"})));
  EXPECT_EQ(J(LoadedValues(loaded, 0, 7, 1, "CILIP_M1")), J(QStringList()));  // no route block
  EXPECT_EQ(J(LoadedValues(loaded, 1, 7, 1, "NAME_M1")), J(L({"NAME_M1_S1=", "NAME_M1_S2=AB"})));
  EXPECT_EQ(J(LoadedValues(loaded, 1, 7, 1, "TAGS_M1")),
            J(L({"TAGS_M1_S1_O1=t", "TAGS_M1_S2_O1=", "TAGS_M1_S2_O2=u"})));
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();

  // Stored again unchanged, the record takes the new form without a new
  // time stamp, and says the same.
  db_.SetTimeStamp(QStringLiteral("2020-01-01 00:00:00"));
  BcInfo = loaded;
  network::DbStampOnChange = true;
  SaveBcToDb(db_);
  EXPECT_EQ(db_.GetTimeStamp().toStdString(), "2020-01-01 00:00:00");
  EXPECT_FALSE(db_.PolExist("VF", "ALARMTEL_M1_O2"));
  EXPECT_TRUE(db_.PolExist("VF", "ALARMTEL_M2_O2"));
  TInfoBC again;
  LoadBcFromDb(again, db_);
  EXPECT_EQ(J(valuesOf(again)), J(valuesOf(loaded)));
}

// Records of the earlier versions whose block type holds two lists of
// structures: each list keeps the structures its own values hold, whatever
// the other list holds, so every such record loads with its values.
TEST_F(BcRoundTrip, EarlierRecordsWithTwoStructureListsInOneTypeLoadWhole) {
  BasicConfigBlock[99] = 0x79;  // port 1 runs the twin protocol
  ASSERT_TRUE(FindOrLoadParFile(dir_.filePath(QStringLiteral("TWIN.PAR")), ProtoParFile, portFile_));
  std::mt19937 random(20261215);
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const auto word = [&pick] {
    QString w;
    for (int n = pick(1, 4); n > 0; --n) w += QChar(u'a' + pick(0, 25));
    return w;
  };
  int failed = 0;
  QString first;
  for (int record = 0; record < 400; ++record) {
    // As the earlier versions left a record: the values of the structures
    // and items now held, and emptied fields of those removed since.
    network::TDBXML db;
    db.SetActive(true);
    db.Add();
    TBlock block{true, 8, 1, {{}, {}, {}, {}, {}}, {}};
    const auto put = [&db, &block](int member, const QString &name, const QString &value, bool held) {
      db.SetPol("P1", name.toLatin1(), held ? value : QString());
      if (held) block.members[member] << name + u'=' + value;
    };
    put(0, QStringLiteral("MODE_M1"), QString::number(pick(0, 255)), true);
    const int a = pick(0, 4), aWas = a + pick(0, 3);
    for (int s = 1; s <= aWas; ++s) {
      put(1, QStringLiteral("AX_M1_S%1").arg(s), QString::number(pick(0, 65535)), s <= a);
      put(2, QStringLiteral("AN_M1_S%1").arg(s), word(), s <= a);
    }
    const int b = pick(0, 4), bWas = b + pick(0, 3);
    for (int s = 1; s <= bWas; ++s) {
      put(3, QStringLiteral("BX_M1_S%1").arg(s), QString::number(pick(0, 65535)), s <= b);
      const int items = s <= b ? pick(0, 3) : 0, itemsWas = items + pick(0, 2);
      for (int k = 1; k <= itemsWas; ++k)
        put(4, QStringLiteral("BT_M1_S%1_O%2").arg(s).arg(k), QString::number(pick(0, 255)), k <= items);
    }
    edit({block});
    const QStringList want = valuesOf(BcInfo);
    TInfoBC loaded;
    LoadBcFromDb(loaded, db);
    QString shown;
    if (Differences(want, valuesOf(loaded), shown) != 0 || !dialogs_.messages.isEmpty()) {
      if (++failed == 1)
        first = QStringLiteral("record %1, lists of %2 (%3) and %4 (%5):")
                    .arg(record)
                    .arg(a)
                    .arg(aWas)
                    .arg(b)
                    .arg(bWas) +
                shown + QStringLiteral("\n  told: ") + dialogs_.messages.value(0).text;
    }
    dialogs_.messages.clear();
  }
  EXPECT_EQ(failed, 0) << "of 400; the first: " << first.toStdString();
}

// How the earlier versions stored the editor's blocks: every value the
// block yields a field, and the fields of values it no longer holds emptied
// (the record had no way to remove a field); no mark.
void SaveAsEarlierVersion(network::TDBXML &db) {
  for (size_t i = 0; i < BcInfo.DataBC.size(); ++i) {
    TStanConfData d = BcInfo.DataBC[i];
    if (d.Framed()) d.CutOffFrame();
    const int file = BcInfo.IdxRam[i];
    const bool parsed = d.AssignPar(file, false);
    const QByteArray section =
        (d.BcSubsId() & 0xFF) != 0 ? "P" + QByteArray::number(d.BcSubsId()) : QByteArray("VF");
    const TSeznamParametru *f = ParamFile(file);
    QSet<QString> written;
    if (f)
      for (const TEditPar &p : f->Par) {
        if (p.BcType != d.BcType() || p.Funkce != 0) continue;
        QStringList pairs;
        d.GetParam1(p.JmenoPar, false, pairs);
        for (const QString &line : pairs) {
          QString name, value;
          SplitNameValue(line, name, value);
          if (name.isEmpty()) continue;
          db.SetPol(section, name.toLatin1(), value);
          written.insert(name);
        }
      }
    if (f && parsed) {
      QStringList names, values;
      db.VyberSeznam(section, names, values);
      for (int n = 0; n < names.size(); ++n) {
        const QString &name = names[n];
        if (written.contains(name) || values[n].isEmpty()) continue;
        for (const TEditPar &p : f->Par) {
          if (p.BcType != d.BcType() || p.BcMainId != d.BcMainId() || p.Funkce != 0) continue;
          if (name == p.JmenoPar || name.startsWith(p.JmenoPar + QStringLiteral("_S")) ||
              name.startsWith(p.JmenoPar + QStringLiteral("_O"))) {
            db.DelParam(section, name.toLatin1());
            break;
          }
        }
      }
    }
  }
}

// Random stations of the module's alarm groups and routes and the rich
// port block, with lists of every length down to none and structures
// nested in structures. Earlier: only what the earlier form can tell apart
// (no trailing empty item, no route block emptied to nothing).
class RandomStations {
 public:
  explicit RandomStations(unsigned seed) : random_(seed) {}

  TStation next(bool earlier) {
    TStation st;
    for (quint16 id : {1, 2}) {
      const QString tel = QStringLiteral("ALARMTEL_M%1").arg(id);
      QStringList numbers;
      const QStringList values =
          list(3, earlier, [this] { return QStringLiteral("+420%1").arg(pick(100000, 999999)); });
      for (qsizetype k = 0; k < values.size(); ++k)
        numbers << tel + QStringLiteral("_O%1=").arg(k + 1) + values[k];
      st << TBlock{false,
                   5,
                   id,
                   {{QStringLiteral("ALARMVSTUPY_M%1=%2H").arg(id).arg(pick(1, 0xfff), 0, 16)}, numbers},
                   {}};
    }
    st << ModuleRoutes(pick(earlier ? 1 : 0, 3));
    TBlock port{true, 7, 1, {}, {}};
    auto &m = port.members;
    m << QStringList{QStringLiteral("MODE_M1=%1H").arg(pick(0, 0xffff), 0, 16)}
      << QStringList{QStringLiteral("TITLE_M1=") + word(0, 8)};
    QStringList phones;
    const QStringList numbers = list(3, earlier, [this] { return word(1, 6); });
    for (qsizetype k = 0; k < numbers.size(); ++k)
      phones << QStringLiteral("PHONES_M1_O%1=").arg(k + 1) + numbers[k];
    m << phones
      << QStringList{QStringLiteral("LEVELS_M1_O1=%1").arg(pick(0, 255)),
                     QStringLiteral("LEVELS_M1_O2=%1").arg(pick(0, 255)),
                     QStringLiteral("LEVELS_M1_O3=%1").arg(pick(0, 255))}
      << L({"OBIS_M1=1.0.99*2"});
    QStringList hops, name, namex, rid, id, gain, nums, tags, gw, note, gnums;
    for (int s = 1, routes = pick(0, 3); s <= routes; ++s) {
      const QString S = QStringLiteral("_M1_S%1").arg(s);
      hops << QStringLiteral("HOPS") + S + QStringLiteral("=%1").arg(pick(0, 255));
      name << QStringLiteral("NAME") + S + u'=' + word(0, 4);
      namex << QStringLiteral("NAMEX") + S + u'=' + word(0, 6);
      rid << QStringLiteral("RID") + S + QStringLiteral("=%1").arg(pick(0, 65535));
      id << QStringLiteral("ID") + S + QStringLiteral("=%1H").arg(pick(0, 0xffff), 0, 16);
      gain << QStringLiteral("GAIN") + S +
                  QStringLiteral("=%1.%2").arg(pick(0, 999)).arg(pick(0, 9999), 4, 10, QChar(u'0'));
      const QStringList n = list(3, earlier, [this] { return QString::number(pick(0, 255)); });
      for (qsizetype k = 0; k < n.size(); ++k)
        nums << QStringLiteral("NUMS") + S + QStringLiteral("_O%1=").arg(k + 1) + n[k];
      const QStringList t = list(3, earlier, [this] { return word(1, 5); });
      for (qsizetype k = 0; k < t.size(); ++k)
        tags << QStringLiteral("TAGS") + S + QStringLiteral("_O%1=").arg(k + 1) + t[k];
      for (int v = 1, gateways = pick(0, 3); v <= gateways; ++v) {
        gw << QStringLiteral("GW") + S +
                  QStringLiteral("_S%1=10.%2.%3.%4")
                      .arg(v)
                      .arg(pick(0, 255))
                      .arg(pick(0, 255))
                      .arg(pick(1, 254));
        note << QStringLiteral("NOTE") + S + QStringLiteral("_S%1=").arg(v) + word(0, 5);
      }
    }
    for (int g = 1, count = pick(0, 2); g <= count; ++g)
      for (int k = 1, items = pick(1, 3); k <= items; ++k)
        gnums << QStringLiteral("GNUMS_M1_S%1_O%2=%3").arg(g).arg(k).arg(pick(0, 65535));
    m << hops << name << namex << rid << id << gain << nums << tags << gw << note << gnums;
    st << port << Limit(1, pick(0, 999)) << Limit(2, pick(0, 999));
    return st;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  QString word(int shortest, int longest) {
    QString w;
    for (int n = pick(shortest, longest); n > 0; --n) w += QChar(u'a' + pick(0, 25));
    return w;
  }
  // Up to Most values, now and then an empty one (never last for Earlier).
  template <class F>
  QStringList list(int most, bool earlier, F value) {
    QStringList out;
    for (int k = 0, n = pick(0, most); k < n; ++k)
      out << (pick(0, 4) == 0 && !(earlier && k == n - 1) ? QString() : value());
    return out;
  }

  std::mt19937 random_;
};

// Generated stations, each stored over two earlier ones, in the earlier
// form and in today's: every value of every block loads back, and a record
// of the earlier form stored again by today's writer says the same.
TEST_F(BcRoundTrip, GeneratedStationsLoadBackInBothForms) {
  RandomStations stations(20261217);
  int failed[2] = {0, 0};
  QString first[2];
  for (int record = 0; record < 200; ++record) {
    for (int earlier = 0; earlier < 2; ++earlier) {
      network::TDBXML db;
      db.SetActive(true);
      db.Add();
      QStringList saved;
      for (int over = 0; over < 3; ++over) {
        edit(stations.next(earlier));
        if (HasFatalFailure()) return;
        saved = valuesOf(BcInfo);
        if (earlier)
          SaveAsEarlierVersion(db);
        else
          SaveBcToDb(db);
      }
      TInfoBC loaded;
      LoadBcFromDb(loaded, db);
      QString shown;
      int n = Differences(saved, valuesOf(loaded), shown);
      if (earlier && n == 0) {
        BcInfo = loaded;
        SaveBcToDb(db);
        TInfoBC again;
        LoadBcFromDb(again, db);
        n = Differences(saved, valuesOf(again), shown);
        if (n) shown.prepend(QStringLiteral("\n  stored again:"));
      }
      if ((n || !dialogs_.messages.isEmpty()) && ++failed[earlier] == 1)
        first[earlier] = QStringLiteral("record %1:").arg(record) + shown + QStringLiteral("\n  told: ") +
                         dialogs_.messages.value(0).text;
      dialogs_.messages.clear();
    }
  }
  EXPECT_EQ(failed[0], 0) << "of 200 in today's form; the first: " << first[0].toStdString();
  EXPECT_EQ(failed[1], 0) << "of 200 in the earlier form; the first: " << first[1].toStdString();
}

// The parameters of a section rewritten on their own (a configuration
// check completing missing ones, a matched record, an installation): the
// block configurations in the same sections stay whole.
TEST_F(BcRoundTrip, ARewriteOfTheParametersKeepsTheBlocks) {
  edit(FullStation());
  const QStringList saved = valuesOf(BcInfo);
  SaveBcToDb(db_);
  QString error;
  ASSERT_TRUE(SaveVfExToDb(db_, StationImage.BasicLength, StationImage.ExtendedLength, &error))
      << error.toStdString();
  ASSERT_TRUE(SavePortParamsToDb(db_, 1, StationImage.PortLength[1], &error)) << error.toStdString();
  TInfoBC loaded;
  LoadBcFromDb(loaded, db_);
  QString shown;
  EXPECT_EQ(Differences(saved, valuesOf(loaded), shown), 0) << shown.toStdString();
}

// A record file holding a value the block refuses (written by hand, or by
// a version whose description allowed more): the user is told which block,
// and a save of the untouched block leaves the record's values as they are.
TEST_F(BcRoundTrip, ARefusedStoredValueStaysInTheRecordFile) {
  storeRefusedAlarmInputs();
  const auto reopened = [this](network::TDBXML &db) {
    openDb(db);
    ClearBcInfo(BcInfo);
    LoadBcFromDb(BcInfo, db);
  };
  network::TDBXML db;
  reopened(db);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text, QStringLiteral("SMS alarm: ErrBC: ALARMVSTUPY_M1"));
  SaveBcToDb(db);
  ASSERT_TRUE(db.Post());
  network::TDBXML after;
  reopened(after);
  EXPECT_EQ(after.GetPol("VF", "ALARMVSTUPY_M1"), QStringLiteral("12345H"));
  EXPECT_EQ(after.GetPol("VF", "ALARMTEL_M1_O1"), QStringLiteral("+420600000001"));
  EXPECT_EQ(after.GetPol("VF", "METRIKA_M1_S1"), QStringLiteral("1"));

  // Once the user changes the block, it is stored as it now stands.
  TStanConfData &d = BcInfo.DataBC[0];
  ASSERT_EQ(d.BcType(), 5);
  ASSERT_TRUE(d.CutOffFrame());
  ASSERT_TRUE(d.AssignPar(BcInfo.IdxRam[0], false));
  QStringList pairs{QStringLiteral("ALARMVSTUPY_M1=0x0203")};
  ASSERT_TRUE(d.SetParam1(QStringLiteral("ALARMVSTUPY_M1"), true, &pairs));
  ASSERT_TRUE(d.AddFrame());
  SaveBcToDb(after);
  EXPECT_EQ(after.GetPol("VF", "ALARMVSTUPY_M1"), QStringLiteral("203H"));
  EXPECT_EQ(after.GetPol("VF", "ALARMTEL_M1_O1"), QStringLiteral("+420600000001"));
}

// The blocks shown go to a record that holds none of them (a station
// duplicated from the one shown) as they stand: only the record a block was
// loaded from keeps its own values in place of the defaults.
TEST_F(BcRoundTrip, ABlockNotWholeGoesAsShownToARecordWithoutIt) {
  storeRefusedAlarmInputs();
  network::TDBXML db;
  openDb(db);
  ClearBcInfo(BcInfo);
  LoadBcFromDb(BcInfo, db);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  db.Add();
  SaveBcToDb(db);
  EXPECT_TRUE(db.PolExist("VF", BcBlockMarker(5, 1)));
  EXPECT_EQ(db.GetPol("VF", "ALARMTEL_M1_O1"), QStringLiteral("+420600000001"));
  EXPECT_EQ(db.GetPol("VF", "METRIKA_M1_S1"), QStringLiteral("1"));
}

}  // namespace
