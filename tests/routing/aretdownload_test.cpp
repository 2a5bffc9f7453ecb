// ARET download: replies decoded into the memo, the ARET text file and the
// download file; cable data; the network runs against the station simulator
// over UDP; the firmware date check.
#include "routing/aretdownload.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "routing/aretcheck.h"
#include "routing/aretfile.h"
#include "routing/completearet.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::S;

// An ARET reply as a station sends it: class, code, two bytes, n, header,
// then via, state and level of IA 1..n.
QByteArray AretReply(quint8 header, const QList<std::array<int, 3>> &entries) {
  QByteArray r("\x01\x07\x00\x00", 4);
  r += char(entries.size());
  r += char(header);
  for (int f = 0; f < 3; ++f)
    for (const auto &e : entries) r += char(e[size_t(f)]);
  return r;
}
constexpr std::array<int, 3> None{0, 255, 0};

// A cable reply: ports of NA, IA, SN and up to nine neighbour NA/IA pairs.
struct CablePort {
  quint16 na, ia;
  quint32 sn;
  QList<std::pair<quint16, quint16>> nb;
};
QByteArray CableReply(const QList<CablePort> &ports, int announced = -1) {
  QByteArray r("\x01\x35\x00", 3);
  r += char(announced < 0 ? ports.size() : announced);
  r += QByteArray(4, '\0');
  auto w = [&r](quint16 v) { r += char(v >> 8), r += char(v); };
  for (const CablePort &p : ports) {
    w(p.na), w(p.ia), w(quint16(p.sn >> 16)), w(quint16(p.sn));
    for (int j = 0; j < 9; ++j) {
      w(j < p.nb.size() ? p.nb[j].first : 0);
      w(j < p.nb.size() ? p.nb[j].second : 0);
    }
  }
  return r;
}

QStringList Lines(const QString &file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList out = QString::fromLatin1(f.readAll()).split(S("\r\n"));
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out;
}

class AretFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Settings = core::FCFG{};
    core::Settings.Adresare.ARET = dir.path() + S("/ARET/");
    QDir().mkpath(dir.filePath(S("ARET")));
    core::Settings.AktuDbf = dir.filePath(S("North.DBR"));
    core::Settings.ParObec.ProdlevaZprav = S("10");
    QDir::setCurrent(dir.path());
    net.activeNa = 0x0001;
    TAretView view;
    view.AddLine1 = [this](const QString &l) { memo1 << l; };
    view.SetLastLine1 = [this](const QString &l) { memo1.last() = l; };
    view.AddLine2 = [this](const QString &l) { memo2 << l; };
    d.SetView(view);
  }
  void TearDown() override {
    core::Settings = core::FCFG{};
    core::ResetState();
  }
  QString cop() const { return dir.filePath(S("ARET/North.COP")); }
  QString dta() const { return dir.filePath(S("ARET/North.DTA")); }
  void decode(const QByteArray &reply) {
    d.TakeAretReply(reply);
    d.DecodeAretReply(false);
  }

  QTemporaryDir dir;
  testsupport::FakeNetwork net;
  TAretDownload d;
  QStringList memo1, memo2;
};

TEST(AretHeader, BitsAndAge) {
  EXPECT_EQ(AretHeaderText(0x43), S("Unknown=0,Changes=1,Age=3"));
  EXPECT_EQ(AretHeaderText(0x7F), S("Unknown=1,Changes=1,Age=31"));
  EXPECT_EQ(AretHeaderText(0xA0), S("Unknown=1,Changes=0,Age=0"));
}

TEST_F(AretFiles, FileNamesFollowTheOpenNetwork) {
  EXPECT_EQ(GetDtaFileName(), dir.path() + S("/ARET/North.DTA"));
  core::Settings.AktuDbf.clear();
  EXPECT_EQ(GetDtaFileName(), dir.path() + S("/ARET/NENI.DTA"));
  EXPECT_EQ(GetCopFileName(), dir.path() + S("/ARET/NENI.COP"));
}

TEST_F(AretFiles, ReplyIsListedStoredAndRecorded) {
  ASSERT_TRUE(d.StartAretText(12, 0, 0));
  // Station 3 (own entry) hears 1 and 2 by radio and 5 by cable; 4 has no entry.
  decode(AretReply(0x43, {{2, 1, 65}, {2, 2, 70}, {0, 0, 0}, None, {3, 1, 10}}));
  EXPECT_EQ(memo2, (QStringList{S("LOG 3,Unknown=0,Changes=1,Age=3"),
                                S("       1:2:1:65,       2:2:2:70,        3:0:0:0,       5:3:1:10")}));
  EXPECT_TRUE(d.KabelExistuje);
  EXPECT_EQ(Lines(cop()), (QStringList{S("TRACE ALL"), S("LOG 3,Unknown=0,Changes=1,Age=3"),
                                       S("  1:2:1:65,  2:2:2:70,  3:0:0:0,  5:3:1:10")}));
  // The record keeps the entry without state too.
  QFile f(dta());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray rec = f.readAll();
  ASSERT_EQ(rec.size(), AretRecordSize);
  EXPECT_EQ(quint8(rec[0]), 3);
  EXPECT_EQ(quint8(rec[1]), 5);
  EXPECT_EQ(quint8(rec[2 + 3]), 0);      // Pres[4]
  EXPECT_EQ(quint8(rec[257 + 3]), 255);  // Stat[4]
  EXPECT_EQ(quint8(rec[512 + 4]), 10);   // Lev[5]
}

TEST_F(AretFiles, TableWithoutOwnEntryLeavesNoTrace) {
  ASSERT_TRUE(d.StartAretText(12, 0, 0));
  decode(AretReply(0, {{2, 1, 65}, {2, 0, 70}}));
  EXPECT_TRUE(memo2.isEmpty());
  EXPECT_EQ(Lines(cop()), QStringList{S("TRACE ALL")});
  EXPECT_FALSE(QFile::exists(dta()));
}

TEST_F(AretFiles, LowestOwnEntryNamesTheStation) {
  ASSERT_TRUE(d.StartAretText(12, 0, 0));
  decode(AretReply(0, {{1, 1, 60}, {0, 0, 0}, {0, 0, 0}}));
  ASSERT_FALSE(memo2.isEmpty());
  EXPECT_EQ(memo2[0], S("LOG 2,Unknown=0,Changes=0,Age=0"));
}

TEST_F(AretFiles, SecondDownloadInOneRunAddsOnlyNewDestinations) {
  ASSERT_TRUE(d.StartAretText(12, 0, 0));
  decode(AretReply(0, {{0, 0, 0}, {2, 1, 65}}));
  const QStringList listed = memo2;
  decode(AretReply(0x20, {{0, 0, 0}, {9, 9, 99}, {3, 2, 80}}));
  EXPECT_EQ(memo2, listed);  // already listed in this run
  EXPECT_EQ(Lines(cop()), (QStringList{S("TRACE ALL"), S("LOG 1,Unknown=0,Changes=0,Age=0"),
                                       S("  1:0:0:0,  2:2:1:65,  3:3:2:80")}));
  // A second record, which lookups never reach.
  EXPECT_EQ(QFile(dta()).size(), 2 * AretRecordSize);
  bool found = false;
  ASSERT_TRUE(d.ZjistiDataZeSouboru(1, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(d.MaxLC, 2);
  EXPECT_EQ(d.Lev[2], 65);
  ASSERT_TRUE(d.ZjistiDataZeSouboru(7, found));
  EXPECT_FALSE(found);
}

TEST_F(AretFiles, EntryLineGrowsToFiftyCharacters) {
  const QString line49 = S("  1:0:0:0,") + QString(39, u'x');
  const QString line50 = line49 + u'x';
  for (const QString &line : {line49, line50}) {
    ASSERT_TRUE(
        WriteAretLines(cop(), {S("TRACE "), S("LOG 1,h"), line, S("CAB 1"), S("0001/1:5,0001/2")}, false));
    ASSERT_TRUE(d.ZaznamDoPres(1, 7, S("  7:2:1:60")));
    const QStringList lines = Lines(cop());
    if (line.size() < 50)
      EXPECT_EQ(lines, (QStringList{S("TRACE "), S("LOG 1,h"), line + S(",  7:2:1:60"), S("CAB 1"),
                                    S("0001/1:5,0001/2")}));
    else
      EXPECT_EQ(lines, (QStringList{S("TRACE "), S("LOG 1,h"), line, S("  7:2:1:60"), S("CAB 1"),
                                    S("0001/1:5,0001/2")}));
  }
  // No block of station 4: nothing changes.
  const QStringList before = Lines(cop());
  ASSERT_TRUE(d.ZaznamDoPres(4, 7, S("  7:2:1:60")));
  EXPECT_EQ(Lines(cop()), before);
}

TEST_F(AretFiles, ATableIsStoredInOneRewriteOfTheTextFile) {
  ASSERT_TRUE(WriteAretLines(cop(), {S("TRACE ALL"), S("LOG 9,h"), S("  1:1:1:60"), S("CAB 9")}, false));
  // IA 12 answers for itself and lists 10..19: a line takes entries while
  // it is shorter than 50 characters, so five make a line.
  QList<std::array<int, 3>> entries(9, None);
  for (int k = 10; k <= 19; ++k) entries << std::array<int, 3>{k, 1, 70};
  entries[11] = {0, 0, 0};
  decode(AretReply(0, entries));
  EXPECT_EQ(Lines(cop()), (QStringList{S("TRACE ALL"), S("LOG 9,h"), S("  1:1:1:60"), S("CAB 9"),
                                       S("LOG 12,Unknown=0,Changes=0,Age=0"),
                                       S(" 10:10:1:70, 11:11:1:70, 12:0:0:0, 13:13:1:70, 14:14:1:70"),
                                       S(" 15:15:1:70, 16:16:1:70, 17:17:1:70, 18:18:1:70, 19:19:1:70")}));
  EXPECT_FALSE(QFile::exists(dir.filePath(S("ARET/ARETPOM.TXT"))));
  // The same table again adds nothing and leaves the file alone.
  const QDateTime written = QFileInfo(cop()).lastModified();
  const qint64 size = QFileInfo(cop()).size();
  decode(AretReply(0, entries));
  EXPECT_EQ(QFileInfo(cop()).size(), size);
  EXPECT_EQ(QFileInfo(cop()).lastModified(), written);
}

TEST_F(AretFiles, TraceLineNamesTheFunction) {
  const std::pair<int, const char *> cases[] = {
      {9, "TRACE AR=5"}, {10, "TRACE AR=5 ALL"}, {11, "TRACE AR=5 AR=9"}, {12, "TRACE ALL"}, {3, "TRACE "}};
  for (const auto &[function, line] : cases) {
    ASSERT_TRUE(d.StartAretText(function, 5, 9));
    EXPECT_EQ(Lines(cop()), QStringList{S(line)}) << function;
  }
}

TEST_F(AretFiles, CableReplyKeepsFifteenPortsAndRealNeighbours) {
  QList<CablePort> ports;
  ports << CablePort{0x0001, 3, 4194561, {{0x0001, 4}, {0x8200, 9}, {0, 5}, {0x0001, 0}, {0x0002, 6}}};
  ports << CablePort{0x0001, 8, 77, {}};  // no neighbours: no line
  for (int p = 3; p <= 20; ++p)
    ports << CablePort{0x0001, quint16(p + 20), quint32(p), {{0x0001, quint16(p)}}};
  const QString text = d.DecodeCableReply(3, CableReply(ports));
  EXPECT_EQ(d.PocPortuKab, 15);
  const QStringList lines = text.split(S("\r\n"));
  ASSERT_EQ(lines.size(), 14);
  EXPECT_EQ(lines[0], S("0001/3:4194561,0001/4,0002/6"));
  EXPECT_EQ(lines[13], S("0001/35:15,0001/15"));
  EXPECT_EQ(memo2.first(), S("CAB 3"));
  EXPECT_EQ(memo2.size(), 15);
}

TEST_F(AretFiles, ProposedCopyNamesCountUp) {
  QDir().mkpath(dir.filePath(S("ARET")));
  for (const char *name : {"ARET/North.A01", "ARET/North.A02"}) {
    QFile f(dir.filePath(S(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TRACE ALL\r\n");
  }
  EXPECT_EQ(ProposedAretCopyName(), S("North.A03"));
  core::Settings.AktuDbf = dir.filePath(S("North"));
  EXPECT_EQ(ProposedAretCopyName(), S("A01"));
  core::Settings.AktuDbf.clear();
  EXPECT_EQ(ProposedAretCopyName(), S("A01"));
}

TEST_F(AretFiles, EraseRemovesFilesCacheAndMatrix) {
  ASSERT_TRUE(d.StartAretText(12, 0, 0));
  decode(AretReply(0, {{0, 0, 0}, {2, 1, 65}}));
  d.ZalohaDatKabelu << QByteArray("\x01\x01\x35", 3);
  AretMatrix(1, 2) = aretRadio;
  core::Settings.AktuAret = S("x.A01");
  EraseAretFiles(d);
  EXPECT_FALSE(QFile::exists(cop()));
  EXPECT_FALSE(QFile::exists(dta()));
  EXPECT_TRUE(d.ZalohaDatKabelu.isEmpty());
  EXPECT_EQ(AretMatrix(1, 2), 0);
  EXPECT_TRUE(core::Settings.AktuAret.isEmpty());
}

TEST(AretFirmware, DateDecidesWhetherToAsk) {
  struct Case {
    quint16 version;
    quint8 build, flags;
    bool valid, compatible;
  };
  const Case cases[] = {
      {0x2006, 0x05, 0x16, true, true},                                     // 2006-05-16
      {0x2006, 0x05, 0x15, true, false},                                    // 2006-05-15
      {0x2005, 0x12, 0x31, true, false}, {0x2006, 0x05, 0x96, true, true},  // 2006-05-16 of "(u)" firmware
      {0x2006, 0x05, 0x90, true, false},                                    // 2006-05-10 of "(u)" firmware
      {0x1999, 0x01, 0x01, false, true},                                    // record not in use
      {0x20A6, 0x05, 0x16, true, false},                                    // not digits: counts as 0
  };
  for (const Case &c : cases) {
    qlink::TConnectedStation st;
    st.Valid = c.valid;
    st.FwVersion = c.version;
    st.FwBuild = c.build;
    st.FwFlags = c.flags;
    EXPECT_EQ(AretFirmwareCompatible(st), c.compatible)
        << std::hex << c.version << int(c.build) << int(c.flags);
  }
}

// --- runs against the simulator

class AretRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_unique<testsupport::LiveLink>();
    link->sim.config.IA = 5;
    link->sim.config.NA = 0x0001;
    ASSERT_TRUE(link->startUdp());
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    core::Settings.ParObec.ProdlevaZprav = S("10");
    core::Settings.Adresare.ARET = link->dir.path() + S("/ARET/");
    QDir().mkpath(link->dir.filePath(S("ARET")));
    core::Settings.AktuDbf = link->dir.filePath(S("North.DBR"));
    QDir::setCurrent(link->dir.path());
    core::ProgramDir = link->dir.path() + u'/';
    // Database stations with IAs 5, 6 and 8; IA 7 belongs to none.
    net.setRows({S("A\tFive\t5"), S("B\tSix\t6"), S("C\tEight\t8")}, {1, 2, 3});
    net.activeNa = 0x0001;
    TAretView view;
    view.AddLine1 = [this](const QString &l) { memo1 << l; };
    view.SetLastLine1 = [this](const QString &l) { memo1.last() = l; };
    view.AddLine2 = [this](const QString &l) { memo2 << l; };
    d.SetView(view);
    link->sim.setHandler(1, 7, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      const quint16 ia = r.frame.address.dest;
      asked << ia;
      if (!tables.contains(ia)) return std::nullopt;
      return tables[ia];
    });
  }
  void TearDown() override {
    // The route walk's record file lies in the working folder.
    QFile::remove(routing::RecordFileName());
    core::ProgramDir.clear();
    link.reset();
  }

  std::unique_ptr<testsupport::LiveLink> link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  TAretDownload d;
  QStringList memo1, memo2;
  QMap<quint16, QByteArray> tables;
  QList<quint16> asked;
};

TEST_F(AretRuns, WholeNetworkAsksEachKnownStationOnce) {
  // 5 hears 6, 7 and 8; 6 hears 5 and 8; 8 does not answer.
  tables[5] = AretReply(0, {None, None, None, None, {0, 0, 0}, {6, 1, 60}, {7, 1, 70}, {8, 2, 80}});
  tables[6] = AretReply(0, {None, None, None, None, {5, 1, 60}, {0, 0, 0}, None, {8, 1, 80}});
  // 8's silence is the event: its time-out is set once 6, the last one
  // answered, is asked (6's own wait was fixed as it was sent).
  link->sim.setFrameHook([](const testsupport::SimRequest &r, QByteArray &) {
    if (r.cls() == 1 && r.code() == 7 && r.frame.address.dest == 6)
      core::Settings.ParObec.TimeOutPrijem = S("2000");
    return false;
  });
  ASSERT_TRUE(d.StartAretText(12, 0, 0));
  d.RunNetwork(5);
  EXPECT_EQ(asked, (QList<quint16>{5, 6, 8, 8, 8}));
  EXPECT_TRUE(d.IoError.isEmpty());
  EXPECT_EQ(memo1.count(S("LOG=8..error")), 3);
  EXPECT_EQ(memo1.first(), S("LOG=5..OK"));
  const QStringList cop = Lines(GetCopFileName());
  EXPECT_TRUE(cop.contains(S("LOG 5,Unknown=0,Changes=0,Age=0")));
  EXPECT_TRUE(cop.contains(S("LOG 6,Unknown=0,Changes=0,Age=0")));

  // A second run takes both tables from the download file: 8 is asked again.
  core::Settings.ParObec.TimeOutPrijem = S("300");  // only the silent station is asked
  asked.clear();
  ASSERT_TRUE(d.StartAretText(12, 0, 0));
  d.RunNetwork(5);
  EXPECT_EQ(asked, (QList<quint16>{8, 8, 8}));
  EXPECT_EQ(QFile(GetDtaFileName()).size(), 2 * AretRecordSize);
}

TEST_F(AretRuns, NextGivesUpTheStation) {
  tables[5] = AretReply(0, {None, None, None, None, {0, 0, 0}, {6, 1, 60}, None, {8, 1, 80}});
  tables[8] = AretReply(0, {None, None, None, None, {5, 1, 60}, None, None, {0, 0, 0}});
  link->sim.setHandler(1, 7, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    const quint16 ia = r.frame.address.dest;
    asked << ia;
    // 6's silence is the event: its attempts wait a short time-out, set
    // while 5 is asked (5's own wait was fixed as it was sent); 8, asked
    // after the skip, waits a fresh install's again.
    if (ia == 5) core::Settings.ParObec.TimeOutPrijem = S("2000");
    if (ia == 6 && asked.count(6) == 2) {
      core::SkipStation = true;  // during the second attempt
      core::Settings.ParObec.TimeOutPrijem = S("20000");
    }
    if (!tables.contains(ia)) return std::nullopt;
    return tables[ia];
  });
  ASSERT_TRUE(d.StartAretText(12, 0, 0));
  d.RunNetwork(5);
  EXPECT_EQ(asked, (QList<quint16>{5, 6, 6, 8}));
  EXPECT_FALSE(core::SkipStation);
}

TEST_F(AretRuns, NeighboursFetchCableDataOncePerRun) {
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  tables[5] = AretReply(0x01, {None, None, None, None, {0, 0, 0}, {6, 1, 10}});
  int cableRequests = 0;
  link->sim.setHandler(1, 0x35,
                       [&cableRequests](const testsupport::SimRequest &) -> std::optional<QByteArray> {
                         ++cableRequests;
                         return CableReply({{0x0001, 5, 1234, {{0x0001, 6}}}});
                       });
  ASSERT_TRUE(d.StartAretText(9, 5, 0));
  d.RunNeighbours(5);
  EXPECT_EQ(cableRequests, 1);
  EXPECT_EQ(Lines(GetCopFileName()),
            (QStringList{S("TRACE AR=5"), S("LOG 5,Unknown=0,Changes=0,Age=1"), S("  5:0:0:0,  6:6:1:10"),
                         S("CAB 5"), S("0001/5:1234,0001/6")}));
  EXPECT_EQ(memo2.mid(2), (QStringList{S("CAB 5"), S("0001/5:1234,0001/6")}));
  // Asked again in the same run: served from the cache, written no more.
  ASSERT_TRUE(d.ZjistiKabelyZpravou0135(core::SitZnamaAdr, 5));
  EXPECT_EQ(cableRequests, 1);
  EXPECT_EQ(Lines(GetCopFileName()).count(S("CAB 5")), 1);
}

TEST_F(AretRuns, CableRequestStopsWhenTheStationDoesNotKnowIt) {
  link->sim.setAnswer(1, 0x35, QByteArray("\x01\x21\x01\x35", 4));
  ASSERT_TRUE(d.StartAretText(9, 5, 0));
  EXPECT_FALSE(d.ZjistiKabelyZpravou0135(core::SitZnamaAdr, 5));
  EXPECT_EQ(link->requestsOf(0x35).size(), 1);
  EXPECT_TRUE(d.ZalohaDatKabelu.isEmpty());
}

}  // namespace

namespace {

TEST_F(AretRuns, RouteBetweenTwoWalksTheViasBothWays) {
  // 5 reaches 8 through 6 and back; 6 hears both directly.
  tables[5] = AretReply(0, {None, None, None, None, {0, 0, 0}, {6, 2, 60}, None, {6, 2, 70}});
  tables[6] = AretReply(0, {None, None, None, None, {5, 2, 60}, {0, 0, 0}, None, {8, 3, 75}});
  tables[8] = AretReply(0, {None, None, None, None, {6, 1, 70}, {6, 3, 75}, None, {0, 0, 0}});
  ASSERT_TRUE(d.StartAretText(11, 5, 8));
  d.RunBetweenTwo(5, 8);
  // The way back finds 6 in the download file.
  EXPECT_EQ(asked, (QList<quint16>{5, 6, 8}));
  const QStringList cop = Lines(GetCopFileName());
  ASSERT_GE(cop.size(), 3);
  EXPECT_EQ(cop[0], S("TRACE AR=5 AR=8"));
  EXPECT_EQ(cop[1], S("LOG 5,Unknown=0,Changes=0,Age=0"));
  EXPECT_EQ(cop[2], S("        5:0:0:0,       6:6:2:60,       8:6:2:70"));
  // Every table decoded on the way leaves its header in the record file.
  const QString record = routing::RecordFileName();
  EXPECT_TRUE(record.startsWith(link->dir.path()));
  EXPECT_EQ(Lines(record).size(), 4);
  QFile::remove(record);
  EXPECT_FALSE(core::StopRequest);
}

TEST_F(AretRuns, RouteWalkStopsAtTheStepLimitOnALoop) {
  // 5 sends 8's traffic to 6 and 6 sends it back to 5; nothing answers for 8.
  tables[5] = AretReply(0, {None, None, None, None, {0, 0, 0}, {6, 2, 60}, None, {6, 2, 70}});
  tables[6] = AretReply(0, {None, None, None, None, {5, 2, 60}, {0, 0, 0}, None, {5, 2, 70}});
  ASSERT_TRUE(d.StartAretText(11, 5, 8));
  d.WalkPass(5, 8);
  // Two radio requests, then the file serves the loop until the limit.
  EXPECT_EQ(asked, (QList<quint16>{5, 6}));
}

TEST_F(AretRuns, RouteWalkCrossesAPointToPointCable) {
  // 5 reaches 8 over its cable port 20, whose only peer is 6; 6 hears 8 by
  // radio, and reaches 5 back over its port 21.
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  tables[5] = AretReply(0, {None, None, None, None, {0, 0, 0}, {20, 1, 10}, None, {20, 1, 10}});
  tables[6] = AretReply(0, {None, None, None, None, {21, 1, 10}, {0, 0, 0}, None, {8, 2, 70}});
  tables[8] = AretReply(0, {None, None, None, None, {6, 2, 70}, {6, 2, 70}, None, {0, 0, 0}});
  QList<quint16> cableAsked;
  link->sim.setHandler(1, 0x35, [&cableAsked](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    const quint16 ia = r.frame.address.dest;
    cableAsked << ia;
    if (ia == 5) return CableReply({{0x0001, 20, 111, {{0x0001, 6}}}});
    if (ia == 6) return CableReply({{0x0001, 21, 222, {{0x0001, 5}}}});
    return std::nullopt;
  });
  ASSERT_TRUE(d.StartAretText(11, 5, 8));
  d.RunBetweenTwo(5, 8);
  // Over the cable to 6, which hears 8; back from 8 through 6 and its cable
  // to 5, both tables then coming from the download file.
  EXPECT_EQ(asked, (QList<quint16>{5, 6, 8}));
  EXPECT_EQ(cableAsked, (QList<quint16>{5, 6}));
  EXPECT_EQ(d.AR_PrvniKabel, 5);
  const QStringList cop = Lines(GetCopFileName());
  EXPECT_TRUE(cop.contains(S("CAB 5")));
  EXPECT_TRUE(cop.contains(S("0001/20:111,0001/6")));
  EXPECT_TRUE(cop.contains(S("LOG 6,Unknown=0,Changes=0,Age=0")));
}

TEST(CompleteAret, RecordsTwoALine) {
  QByteArray r("\x01\x36\x00\x00\x00", 5);
  r += '\x43';
  r += "\x02\x03\x41\x04\x50";  // neighbours 3 (65) and 4 (80)
  r += '\x03';
  r += QByteArray("\x07\x03\x01\x04\x02", 5);
  r += QByteArray("\x08\x04\x02\x03\xff", 5);
  r += QByteArray("\x0c\x03\x00\xff\x01", 5);
  const QStringList lines = CompleteAretLines(r);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], S("Unknown=0,Changes=1,Age=3"));
  EXPECT_EQ(lines[1], S("  7 - 3:1:65       - 4:2:80             8 - 4:2:80       - --.--.--        "));
  EXPECT_EQ(lines[2], S(" 12 - 3:0:65       - --.--.--        "));
}

}  // namespace
