// Extended configurations: the default blocks and their stored form, the
// one-record database made from the station image, and the read-out and
// write of the blocks against the station simulator over UDP, answers
// taken from the radio packets the terminal's decoder sees.
#include "extconf/extconftransfer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <iostream>

#include "core/globprom.h"
#include "extconf/extconfig.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "link/requestengine.h"
#include "network/tdbxml.h"
#include "params/configread.h"
#include "params/moduletable.h"
#include "params/sampleconfig_test.h"
#include "support/chosenstation.h"
#include "support/recordinggauge.h"
#include "support/scripteddialogs.h"
#include "support/simconfig.h"
#include "support/testutil.h"

using namespace extconf;

namespace {

using testsupport::H;
QString Hx(const QByteArray &b) { return QString::fromLatin1(b.toHex().toUpper()); }

using Gauge = testsupport::RecordingGauge;

TEST(ExtConfStorage, DefaultBlocksAndTheirCheckBytes) {
  struct Case {
    quint16 id;
    int bytes;
    const char *start;
    const char *check;
  } cases[] = {
      {61, 3, "010000", "FF"},
      {68, 19, "02000C0000000C20080729000000006F8C3EAA", "AB"},
      {69, 1571, "0100", "FF"},
      {2915, 189, "010000020000030006432E38312E31", "FC"},
  };
  for (const Case &c : cases) {
    QString text;
    MakeDefaultExtConf(c.id, text);
    EXPECT_EQ(text.size(), c.bytes * 2) << c.id;
    EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.start))) << c.id;
    network::TDBXML db;
    db.SetActive(true);
    db.Add();
    db.SetPol("P1", "EXTCONF", text);
    ASSERT_TRUE(db.AddPolHexSum("P1", "EXTCONF"));
    EXPECT_TRUE(db.GetPol("P1", "EXTCONF").endsWith(QString::fromLatin1(c.check))) << c.id;
  }
  QString text;
  MakeDefaultExtConf(62, text);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(IecCrc32(QByteArray("123456789"), 0), 0x373C5870u);
  EXPECT_EQ(IecCrc32(H("2008072900000000") + H("6F8C3EAA"), 1), 0u);
  EXPECT_EQ(IecCrc32(H("010203"), 0), 0xFFFFFFFFu);

  bool ok = true;
  EXPECT_EQ(HexToConfigBytes(QStringLiteral("0aFF"), &ok), H("0aff"));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(HexToConfigBytes(QStringLiteral("0a0")).isEmpty());
  HexToConfigBytes(QStringLiteral("0aZZ"), &ok);
  EXPECT_FALSE(ok);
}

TEST(ExtConfMessages, WriteMessagesAndTheirEchoes) {
  QList<QByteArray> m;
  // Meter list with two meters: the structure byte is left out.
  ASSERT_TRUE(BuildExtConfWriteMessages(61, H("010002aabb"), m));
  ASSERT_EQ(m.size(), 1);
  EXPECT_EQ(m[0], H("0132") + QByteArray(17, '\0') + H("0002aabb"));
  EXPECT_EQ(WriteEchoBytes(61, m[0]), H("0002"));

  // The default SMS block goes whole behind its length.
  QString sms;
  MakeDefaultExtConf(69, sms);
  ASSERT_TRUE(BuildExtConfWriteMessages(69, HexToConfigBytes(sms), m));
  ASSERT_EQ(m.size(), 1);
  EXPECT_EQ(m[0].size(), 1575);
  EXPECT_EQ(m[0].left(5), H("0132062301"));
  EXPECT_EQ(WriteEchoBytes(69, m[0]), H("0623"));

  // An IEC block of 2100 bytes in three parts.
  QByteArray iec = H("020834") + H("0000") + H("0834");
  for (int i = 0; i < 2100; ++i) iec.append(char(i));
  ASSERT_TRUE(BuildExtConfWriteMessages(68, iec, m));
  ASSERT_EQ(m.size(), 3);
  const char *heads[] = {
      "0132020834"
      "0000"
      "0400",
      "0132020834"
      "0400"
      "0400",
      "0132020834"
      "0800"
      "0034"};
  const char *echoes[] = {"0400", "0400", "0034"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m[i].left(9), H(heads[i])) << i;
    EXPECT_EQ(WriteEchoBytes(68, m[i]), H(echoes[i])) << i;
  }
  EXPECT_EQ(m[1].mid(9), iec.mid(7 + 1024, 1024));
  EXPECT_EQ(m[2].size(), 9 + 52);

  // What cannot be sent is refused with a reason.
  QString why;
  EXPECT_FALSE(BuildExtConfWriteMessages(68, H("0200"), m, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(BuildExtConfWriteMessages(68, H("02ffff0000ffff00"), m, &why));  // shorter than its total
  QByteArray huge = H("021c00"
                      "0000"
                      "1c00") +
                    QByteArray(0x1C00, '\0');  // 7 parts
  EXPECT_FALSE(BuildExtConfWriteMessages(68, huge, m, &why));
  EXPECT_FALSE(BuildExtConfWriteMessages(9, H("01"), m, &why));
}

TEST(ExtConfMessages, AnswersAndTheirStorage) {
  QList<TExtConfEntry> e;
  ASSERT_TRUE(ParseExtConfAnswer(H("01310000"
                                   "02"
                                   "00003d0003010000"
                                   "0100090001ee"),
                                 e));
  ASSERT_EQ(e.size(), 2);
  EXPECT_EQ(e[0].Port, 1);
  EXPECT_EQ(e[0].ProtId, 61);
  EXPECT_EQ(e[0].Data, H("010000"));
  EXPECT_EQ(e[1].Port, 2);
  // An entry claiming more than arrived ends the answer; the whole ones stay.
  EXPECT_FALSE(ParseExtConfAnswer(H("01310000"
                                    "02"
                                    "00003d0003010000"
                                    "0100090009ee"),
                                  e));
  EXPECT_EQ(e.size(), 1);
  EXPECT_FALSE(ParseExtConfAnswer(H("01210000"), e));

  network::TDBXML db;
  db.SetActive(true);
  db.Add();
  // Port 2's protocol has none: its field is emptied.
  db.SetPol("P2", "EXTCONF", "AA55");
  ASSERT_TRUE(ParseExtConfAnswer(H("01310000"
                                   "02"
                                   "00003d0003010000"
                                   "0100090001ee"),
                                 e));
  StoreAnswerToDbxml(db, e);
  EXPECT_EQ(db.GetPol("P1", "EXTCONF"), u"010000FF"_qs);
  EXPECT_TRUE(db.GetPol("P2", "EXTCONF").isEmpty());

  // IEC parts: one that continues the stored part is joined, one that does not is dropped.
  const QByteArray first =
      H("020006"
        "0000"
        "0004"
        "11223344");
  StoreAnswerToDbxml(db, {{3, 68, first}});
  StoreAnswerToDbxml(db, {{3, 68,
                           H("020006"
                             "0003"
                             "0002"
                             "5566")}});  // offset 3 does not follow 4
  QString stored;
  ASSERT_TRUE(db.GetExtConf(3, true, false, stored));
  EXPECT_EQ(stored, Hx(first));
  StoreAnswerToDbxml(db, {{3, 68,
                           H("020006"
                             "0004"
                             "0002"
                             "5566")}});
  ASSERT_TRUE(db.GetExtConf(3, true, false, stored));
  EXPECT_EQ(stored, Hx(H("020006"
                         "0000"
                         "0006"
                         "112233445566")));
}

// Module 24: three serial ports and one Ethernet port, three addresses.
class ExtConfLive : public paramstest::SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    link = std::make_unique<testsupport::LiveLink>();
    core::Settings.Adresare.KONFIG = dir_.path();
    ASSERT_TRUE(link->startUdp());
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    terminal = std::make_unique<qlink::TMonCom>();
    // The station acknowledges every packet: a late acknowledgement under
    // load must not make the engine send the packet again.
    terminal->DataPacketEngine()->SetACKTimeout(20000);
    ASSERT_TRUE(chooseTheSimulatedStation());
    core::ProgramSwitches.PovolitHlaseni = true;
  }
  void TearDown() override {
    terminal.reset();
    link.reset();
    SampleConfig::TearDown();
  }

  // Ports 1..3 run 68, 61 and 9; addresses route port 1 and 2 in the link's network.
  void station() {
    setModule(24);
    using params::BasicConfigBlock;
    const quint16 ids[] = {68, 61, 9};
    for (int n = 0; n < 3; ++n) {
      BasicConfigBlock[size_t(98 + 9 * n)] = quint8(ids[n] >> 8);
      BasicConfigBlock[size_t(99 + 9 * n)] = quint8(ids[n]);
    }
    params::StationImage.AddrCount = 3;
    params::StationImage.AddrNa = {0, 0x8001, 0x8001, 0x8200};
    params::StationImage.AddrIa = {0, 5, 6, 1};
    params::StationImage.AddrRoute = {0, 0, 1, 0};
  }

  QList<QByteArray> sent(quint8 code) const {
    QList<QByteArray> out;
    for (const auto &r : link->requestsOf(code)) out << r.frame.data;
    return out;
  }

  ::testing::AssertionResult chooseTheSimulatedStation() {
    return testsupport::ChooseOnlyStation(net, link->sim.config.IA, qint32(link->sim.config.SN));
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<qlink::TMonCom> terminal;
  testsupport::ScriptedDialogs dialogs_;
};

class ExtConfAddresses : public paramstest::SampleConfig {};

// A port's address is found in any entry, also after an unused one.
TEST_F(ExtConfAddresses, APortsAddressAfterAnUnusedEntryIsFound) {
  network::TDBXML db;
  db.SetActive(true);
  db.Add();
  db.SetPol("VF", "MODUL", "24");
  db.SetSevatAddr(1, 0x8001, 5, 0);
  db.SetSevatAddr(3, 0x8001, 7, 1);  // port 2; entry 2 unused
  TExtConfTransfer transfer;
  ASSERT_TRUE(transfer.InitFromDbxml(db));
  quint16 na = 0, ia = 0;
  quint8 route = 0;
  ASSERT_TRUE(transfer.FindPortAddress(2, na, ia, route));
  EXPECT_EQ(na, 0x8001);
  EXPECT_EQ(ia, 7);
  EXPECT_FALSE(transfer.FindPortAddress(3, na, ia, route));
}

TEST_F(ExtConfLive, DatabaseOfTheStationImage) {
  station();
  network::TDBXML db;
  ASSERT_TRUE(WriteModulePortsToDbxml(db, true, false));
  EXPECT_EQ(db.GetPol("VF", "MODUL"), u"24"_qs);
  EXPECT_EQ(db.GetPol("VF", "SOFTFUNKCECOM1"), u"68"_qs);
  EXPECT_EQ(db.GetPol("VF", "SOFTFUNKCECOM2"), u"61"_qs);
  EXPECT_TRUE(db.PolExist("VF", "SOFTFUNKCEEVP1"));
  EXPECT_EQ(db.GetPol("VF", "ADR2"), u"8001H"_qs);
  EXPECT_EQ(db.GetPol("VF", "LADR2"), u"6"_qs);
  EXPECT_EQ(db.GetPol("VF", "ROUTTAB2"), u"1"_qs);
  for (int p = 1; p <= 4; ++p) EXPECT_TRUE(db.GetPol("P" + QByteArray::number(p), "EXTCONF").isEmpty()) << p;

  // Copied from the image, the ports with a protocol that has one get its default.
  network::TDBXML copy;
  ASSERT_TRUE(WriteModulePortsToDbxml(copy, true, true));
  EXPECT_EQ(copy.GetPol("P2", "EXTCONF"), u"010000FF"_qs);
  EXPECT_TRUE(copy.GetPol("P1", "EXTCONF").endsWith(u"AB"_qs));
  EXPECT_TRUE(copy.GetPol("P3", "EXTCONF").isEmpty());

  setModule(0);
  network::TDBXML none;
  EXPECT_FALSE(WriteModulePortsToDbxml(none, true, false));
}

TEST_F(ExtConfLive, ReadOutOfEveryPortWithAnIecBlockInTwoParts) {
  station();
  network::TDBXML db;
  ASSERT_TRUE(WriteModulePortsToDbxml(db, true, false));
  // The IEC block: payload of 3000 bytes ending with its CRC.
  QByteArray payload(2996, '\0');
  for (int i = 0; i < payload.size(); ++i) payload[i] = char(i * 3);
  const quint32 crc = IecCrc32(payload, 0);
  for (int s = 24; s >= 0; s -= 8) payload.append(char(crc >> s));
  const QByteArray header = H("020bb8");
  link->sim.setHandler(1, 0x31, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    if (r.frame.data.size() == 2)
      return H("01310000"
               "02") +
             H("00"
               "0044") +
             char(0x04) + char(0x07) + header +
             H("0000"
               "0400") +
             payload.left(1024) + H("01003d0003010000");
    const quint16 offset = quint16(quint8(r.frame.data[4]) << 8 | quint8(r.frame.data[5]));
    const quint16 rest = quint16(quint8(r.frame.data[6]) << 8 | quint8(r.frame.data[7]));
    QByteArray entry = header + r.frame.data.mid(4, 4) + payload.mid(offset, rest);
    return H("01310000"
             "01") +
           H("00"
             "0044") +
           char(entry.size() >> 8) + char(entry.size()) + entry;
  });
  EXPECT_TRUE(ReadAllExtConfigs(db)) << dialogs_.messages.value(0).text.toStdString();
  const QList<QByteArray> asked = sent(0x31);
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0], H("0131"));
  EXPECT_EQ(asked[1], H("0131"
                        "00"
                        "02"
                        "0400"
                        "07b8"));
  QString iec;
  ASSERT_TRUE(db.GetExtConf(1, true, false, iec));
  EXPECT_EQ(iec, Hx(header +
                    H("0000"
                      "0bb8") +
                    payload));
  EXPECT_EQ(db.GetPol("P2", "EXTCONF"), u"010000FF"_qs);
}

TEST_F(ExtConfLive, ReadOutFailures) {
  station();
  network::TDBXML db;
  ASSERT_TRUE(WriteModulePortsToDbxml(db, true, false));
  // A station without the function.
  link->sim.setAnswer(1, 0x31, H("012100"));
  EXPECT_FALSE(ReadAllExtConfigs(db));
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.back().text, u"Unsupported function"_qs);
  // A damaged IEC block fails its check.
  link->sim.setAnswer(1, 0x31,
                      H("01310000"
                        "01"
                        "00"
                        "0044"
                        "0010"
                        "020009"
                        "0000"
                        "0009"
                        "200807290000000000"));
  EXPECT_FALSE(ReadAllExtConfigs(db));
  // A silent station: the time gauge counts the wait down, which ends
  // with the communication error.
  link->sim.clearAnswers();
  link->sim.behaviour.silent = true;
  // the time-out is the event now
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");
  dialogs_.messages.clear();
  Gauge gauge;
  EXPECT_FALSE(ReadAllExtConfigs(db));
  EXPECT_TRUE(gauge.countedDown()) << gauge.progress.size();
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.back().text, u"Comm. error."_qs);
}

TEST_F(ExtConfLive, WriteOfOnePortIsAcknowledgedPartByPart) {
  QByteArray iec =
      H("020834"
        "0000"
        "0834");
  for (int i = 0; i < 2100; ++i) iec.append(char(i));
  int answered = 0;
  link->sim.setHandler(1, 0x32, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    ++answered;
    if (answered == 2) return std::nullopt;  // the second part is lost once
    return H("0132") + r.frame.data.mid(7, 2);
  });
  // Where every answer comes, a fresh install's reply time-out: a shorter
  // one would take a late answer for a lost one and send again.
  auto replyTimeout = [](const char *ms) { core::Settings.ParObec.TimeOutPrijem = QString::fromLatin1(ms); };
  replyTimeout("20000");
  EXPECT_TRUE(SendExtConfig(1, 5, 68, Hx(iec)));
  const QList<QByteArray> w = sent(0x32);
  ASSERT_EQ(w.size(), 4);
  EXPECT_EQ(w[0], H("0132020834"
                    "0000"
                    "0400") +
                      iec.mid(7, 1024));
  EXPECT_EQ(w[1], H("0132020834"
                    "0400"
                    "0400") +
                      iec.mid(7 + 1024, 1024));
  EXPECT_EQ(w[1], w[2]);  // sent again after its time-out
  EXPECT_EQ(w[3].mid(5, 4), H("0800"
                              "0034"));
  for (const auto &r : link->requestsOf(0x32)) EXPECT_EQ(r.frame.address.dest, 5);

  // Acknowledgements that echo the wrong bytes: three tries, then false
  // (every answer is refused, so the tries do not hang on its time).
  replyTimeout("400");
  link->sim.requests.clear();
  link->sim.setAnswer(1, 0x32, H("01320000"));
  {
    Gauge gauge;
    EXPECT_FALSE(SendExtConfig(2, 6, 61, QStringLiteral("010002AABB")));
    EXPECT_TRUE(
        std::any_of(gauge.progress.begin(), gauge.progress.end(), [](int p) { return p > 0 && p < 100; }));
  }
  const QList<QByteArray> tries = sent(0x32);
  ASSERT_EQ(tries.size(), 3);
  for (const QByteArray &t : tries) EXPECT_EQ(t, H("0132") + QByteArray(17, '\0') + H("0002aabb"));

  // A right acknowledgement from a station that was not written to counts for nothing.
  link->sim.requests.clear();
  link->sim.setHandler(1, 0x32, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    return H("0132") + r.frame.data.mid(19, 2);
  });
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, 9));  // another station chosen
  EXPECT_FALSE(SendExtConfig(2, 6, 61, QStringLiteral("010002AABB")));
  EXPECT_EQ(sent(0x32).size(), 3);
  ASSERT_TRUE(chooseTheSimulatedStation());
  replyTimeout("20000");
  link->sim.requests.clear();
  EXPECT_TRUE(SendExtConfig(2, 6, 61, QStringLiteral("010002AABB")));
  EXPECT_EQ(sent(0x32).size(), 1);

  // With no target station set, only the station written to acknowledges.
  ASSERT_NE(link->sim.config.IA, 6);
  // Deliberately by hand: no choice of a station gives target 0 (the state
  // of a fresh start, before any function has set one).
  qlink::State().TargetIa = 0;
  replyTimeout("400");
  link->sim.requests.clear();
  EXPECT_FALSE(SendExtConfig(2, 6, 61, QStringLiteral("010002AABB")));
  EXPECT_EQ(sent(0x32).size(), 3);
  replyTimeout("20000");
  link->sim.requests.clear();
  EXPECT_TRUE(SendExtConfig(2, link->sim.config.IA, 61, QStringLiteral("010002AABB")));
  EXPECT_EQ(sent(0x32).size(), 1);
}

// The whole configuration read of a station whose port 1 runs the meter
// list protocol brings that port's block into the extended database.
// The user's stop (StopRequest) ends the read-out and the write where they
// wait for a station that does not answer: at once, with nothing sent after
// it; Esc in the wait window alone does not end the write.
TEST_F(ExtConfLive, StopEndsTheWaitsOfReadAndWrite) {
  station();
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  link->sim.setHandler(1, 0x31, [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  link->sim.setHandler(1, 0x32, [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read-out");
    link->sim.requests.clear();
    core::StopRequest = false;
    QElapsedTimer sinceStop;
    const quint8 code = write ? 0x32 : 0x31;
    if (write) {
      // Esc first: the write waits on.
      QTimer::singleShot(200, [] { core::WaitAborted = true; });
    }
    QTimer::singleShot(600, [&] {
      core::StopRequest = true;
      sinceStop.start();
    });
    network::TDBXML db;
    ASSERT_TRUE(WriteModulePortsToDbxml(db, true, false));
    EXPECT_FALSE(write ? SendExtConfig(2, 6, 61, QStringLiteral("010002AABB")) : ReadAllExtConfigs(db));
    ASSERT_TRUE(sinceStop.isValid()) << "ended before the stop";
    std::cout << "[ figure ] " << (write ? "write" : "read-out") << " ended " << sinceStop.elapsed()
              << " ms after the stop\n";
    EXPECT_LT(sinceStop.elapsed(), 10000);  // well inside the reply time-out
    EXPECT_EQ(sent(code).size(), 1) << "sent after the stop";
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
    testsupport::Pump(300);
    EXPECT_EQ(sent(code).size(), 1) << "sent after the stop";
  }
  core::StopRequest = false;
}

TEST_F(ExtConfLive, ConfigurationReadTakesTheExtendedConfigurations) {
  testsupport::SimConfig cfg;
  cfg.basic = QByteArray(120, '\0');
  cfg.basic[params::ModuleTypeIdByte - 1] = 24;
  cfg.basic[99] = 61;
  cfg.basic[108] = 9;
  cfg.basic[117] = 9;
  cfg.ports[1] = {61, H("00140d")};
  cfg.attach(link->sim);
  link->sim.setAnswer(1, 0x31,
                      H("01310000"
                        "01"
                        "00003d0005010001aabb"));
  InstallExtConfigView();
  network::TDBXML ext;
  EXPECT_TRUE(params::ReadConfigFromStation(0, true, &ext)) << dialogs_.messages.value(0).text.toStdString();
  EXPECT_EQ(ext.GetPol("VF", "MODUL"), u"24"_qs);
  EXPECT_EQ(ext.GetPol("VF", "SOFTFUNKCECOM1"), u"61"_qs);
  EXPECT_EQ(ext.GetPol("P1", "EXTCONF"), u"010001AABB99"_qs);
  EXPECT_EQ(params::BasicConfigBlock[99], 61);  // the configuration itself is as read
  params::SetExtConfigView(nullptr);
}

}  // namespace
