#include "diag/cio.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

namespace {

using diag::TCioInput;
using diag::TDataCio;

// Answer bytes 1..n at positions 1..n.
TDataCio take(const QByteArray &answer, TDataCio data = {}) {
  QByteArray at1 = QByteArray(1, '\0') + answer;
  EXPECT_TRUE(
      diag::TakeCioAnswer(reinterpret_cast<const quint8 *>(at1.constData()), int(answer.size()), data));
  return data;
}

TEST(CioAnswer, ValuesGoToTheirPairsInMaskOrder) {
  // Mask 0x3F05: UNI1, UNI3, 12V, 230V, TEMP and the three hidden inputs.
  const TDataCio d =
      take(QByteArray::fromHex("04"
                               "3f05"
                               "aabb"
                               "00c1"
                               "0100"
                               "0200"
                               "0300"
                               "0400"
                               "0500"
                               "0600"
                               "0700"
                               "0262"));
  EXPECT_EQ(diag::CioMask(d), 0x3F05);
  EXPECT_EQ(diag::CioOutputs(d), 0x00C1);
  EXPECT_EQ(d[3], 0xAA);
  EXPECT_EQ(d[4], 0xBB);
  EXPECT_EQ(diag::CioRawText(d, TCioInput::Uni1), QStringLiteral("0100"));
  EXPECT_EQ(diag::CioRawText(d, TCioInput::Uni3), QStringLiteral("0200"));
  EXPECT_EQ(diag::CioRawText(d, TCioInput::Uni2), QStringLiteral("----"));
  EXPECT_EQ(diag::CioRawText(d, TCioInput::V12), QStringLiteral("0300"));
  EXPECT_EQ(diag::CioRawText(d, TCioInput::V230), QStringLiteral("0400"));
  EXPECT_EQ(diag::CioRawText(d, TCioInput::Temp), QStringLiteral("0500"));
  // Bits 11..13 at [17..22].
  EXPECT_EQ(d[17], 0x06);
  EXPECT_EQ(d[19], 0x07);
  EXPECT_EQ(d[21], 0x02);
  EXPECT_EQ(d[22], 0x62);
}

TEST(CioAnswer, OnlyTempPresent) {
  const TDataCio d =
      take(QByteArray::fromHex("04"
                               "0400"
                               "0000"
                               "0000"
                               "0262"));
  EXPECT_EQ(diag::CioRawText(d, TCioInput::Temp), QStringLiteral("0262"));
  EXPECT_EQ(diag::CioValueText(d, TCioInput::Temp), QStringLiteral(" 24.9 \u00B0C"));
  for (TCioInput i : {TCioInput::Uni1, TCioInput::Uni5, TCioInput::V12, TCioInput::V230}) {
    EXPECT_EQ(diag::CioRawText(d, i), QStringLiteral("----"));
    EXPECT_EQ(diag::CioValueText(d, i), QStringLiteral("---- V"));
  }
  for (int o = 0; o < diag::CioOutputCount; ++o) EXPECT_EQ(diag::CioOutputIndex(d, o), 2);
}

TEST(CioAnswer, ScaledTexts) {
  struct Case {
    const char *hex;
    TCioInput input;
    const char *text;
  } cases[] = {
      {"04"
       "0001"
       "0000"
       "0000"
       "0333",
       TCioInput::Uni1, " 4.0 V"},  // 819 / 1024 * 5
      {"04"
       "0100"
       "0000"
       "0000"
       "029b",
       TCioInput::V12, "14.0 V"},  // 667 / 1024 * 21.5
      {"04"
       "0200"
       "0000"
       "0000"
       "03ff",
       TCioInput::V230, "21.5 V"},  // 1023
      {"04"
       "0400"
       "0000"
       "0000"
       "0000",
       TCioInput::Temp, "-273.0 \u00B0C"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(diag::CioValueText(take(QByteArray::fromHex(c.hex)), c.input), QString::fromUtf8(c.text))
        << c.hex;
}

TEST(CioAnswer, OutputListsFollowTheWordWhereTheMaskHasThem) {
  // Mask: OUT1, OUT2, Battery, PWSAV; word: OUT2 and PWSAV on, OUT4 on but absent.
  const TDataCio d =
      take(QByteArray::fromHex("04"
                               "00c3"
                               "0000"
                               "008a"
                               "0000"
                               "0000"));
  const int expected[] = {0, 1, 2, 2, 2, 1, 0};
  for (int o = 0; o < diag::CioOutputCount; ++o) EXPECT_EQ(diag::CioOutputIndex(d, o), expected[o]) << o;
}

TEST(CioAnswer, ShortAnswersAreNeverReadPastAndKeepOlderValues) {
  TDataCio d =
      take(QByteArray::fromHex("04"
                               "0003"
                               "0000"
                               "0000"
                               "1111"
                               "2222"));
  // The next answer announces both inputs but carries only the first.
  d = take(QByteArray::fromHex("04"
                               "0003"
                               "0000"
                               "0001"
                               "3333"
                               "44"),
           d);
  EXPECT_EQ(diag::CioRawText(d, TCioInput::Uni1), QStringLiteral("3333"));
  EXPECT_EQ(diag::CioRawText(d, TCioInput::Uni2), QStringLiteral("2222"));
  EXPECT_EQ(diag::CioOutputs(d), 1);
  // Too short for the output word: nothing taken.
  TDataCio before = d;
  const QByteArray tiny = QByteArray::fromHex("0004ffff");
  EXPECT_FALSE(diag::TakeCioAnswer(reinterpret_cast<const quint8 *>(tiny.constData()), 3, d));
  EXPECT_EQ(d, before);
}

TEST(CioWrite, RequestKeepsTheReadBytesAndOnlyOneSetsABit) {
  const TDataCio d =
      take(QByteArray::fromHex("04"
                               "00c5"
                               "abcd"
                               "00ff"
                               "1234"
                               "5678"));
  core::Pole2048 req{};
  // OUT1 "1", OUT2 "0", OUT3 "-", OUT4 "1", OUT5 "-", PWSAV "1", Battery "0".
  const int len = diag::BuildCioWrite(d, {1, 0, 2, 1, 2, 1, 0}, req);
  ASSERT_EQ(len, 10);
  const QByteArray sent(reinterpret_cast<const char *>(req.data() + 1), len);
  // DataCIO[6..9]: the word's low byte, UNI1 and the empty UNI2 pair.
  EXPECT_EQ(sent, QByteArray::fromHex("05"
                                      "00c5abcd"
                                      "89"
                                      "ff123400"));
  // No UNI input: just the six bytes.
  const TDataCio none =
      take(QByteArray::fromHex("04"
                               "00c0"
                               "0000"
                               "0000"));
  EXPECT_EQ(diag::BuildCioWrite(none, {2, 2, 2, 2, 2, 0, 1}, req), 6);
  EXPECT_EQ(req[6], 0x40);
}

TEST(CioPause, ThousandMillisecondsLastNineteenTicksAndTheBarDropsPastHalf) {
  quint16 counter = 0;
  int ticks = 0, barOffAt = 0;
  bool over = false;
  while (!over && ticks < 100) {
    bool barOff = false;
    over = diag::CioPauseTick(counter, 1000, barOff);
    ++ticks;
    if (barOff && !barOffAt) barOffAt = ticks;
  }
  EXPECT_EQ(ticks, 19);
  EXPECT_EQ(counter, 1045);
  EXPECT_EQ(barOffAt, 10);  // 550 > 500
  // The counter stops short of wrapping; the longest pause still ends.
  counter = 65370;
  bool barOff = false;
  EXPECT_FALSE(diag::CioPauseTick(counter, 65535, barOff));
  EXPECT_TRUE(diag::CioPauseTick(counter, 65535, barOff));
  EXPECT_EQ(counter, 65480);
}

}  // namespace

#include "link/livelink.h"
#include "params/samplestation_test.h"
#include "support/brokenparfile.h"

namespace {

// The cable station (NA 0x8001 on its port 1) answers its configuration: a
// QX-200E whose address table lists the ports given.
class CioCablePort : public ::testing::Test {
 protected:
  void SetUp() override {
    const core::FCFG linkSettings = core::Settings;  // the module table resets them
    paramstest::LoadModules();
    const QString folder = core::Settings.Adresare.KONFIG;
    core::Settings = linkSettings;
    core::Settings.Adresare.KONFIG = folder;
    ASSERT_TRUE(link.startPty());
    // Only what the check itself says counts (a busy machine can make the
    // first open of the terminal fail before a later one succeeds).
    dialogs.messages.clear();
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
  }
  void TearDown() override { paramstest::UnloadModules(); }

  // Entries of NA, IA, route at block position 12, module id at 48, the
  // serial number at 9..11; block byte k is reply byte k + 6.
  void answerConfig(const QList<std::array<quint16, 3>> &entries) {
    QByteArray reply(6 + 60, '\0');
    reply[0] = 1;
    reply[1] = 5;
    reply[6 + 9 - 1] = 0x40, reply[6 + 10 - 1] = 0x01, reply[6 + 11 - 1] = 0x01;
    reply[6 + 48 - 1] = 6;
    int at = 6 + 12 - 1;
    for (const auto &e : entries) {
      reply[at] = char(e[0] >> 8), reply[at + 1] = char(e[0]);
      reply[at + 2] = char(e[1] >> 8), reply[at + 3] = char(e[1]);
      reply[at + 4] = char(e[2]);
      at += 5;
    }
    link.sim.setAnswer(1, 5, reply);
  }

  testsupport::LiveLink link;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(CioCablePort, TheCablesPortCarriesTheNetwork) {
  answerConfig({{0x8001, 1, 0}, {0x8101, 2, 1}});
  EXPECT_TRUE(diag::CheckCioPort());
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
  ASSERT_EQ(link.sim.requests.size(), 1);
  const QByteArray &wire = link.sim.requests[0].wire;
  ASSERT_EQ(wire.size(), 12);  // the simulator checked its CRC
  QByteArray head = QByteArray::fromHex("6dab19000300000105 10");
  head[3] = char(qlink::State().MessageNumber * 32);
  EXPECT_EQ(wire.left(10), head);
}

TEST_F(CioCablePort, OtherwiseTellsWhichPortsWouldDo) {
  struct Case {
    QList<std::array<quint16, 3>> entries;
    const char *text;
  } cases[] = {
      {{{0x8001, 1, 2}, {0x8201, 1, 0}, {0x8001, 3, 1}},
       "Function is unavailable, on the port 1 private network address is not available 8001. Connect cable "
       "to "
       "port 2 or 3 and start function again."},
      {{{0x8201, 1, 0}},
       "Function is unavailable, on the port 1 private network address is not available 8001."},
  };
  for (const Case &c : cases) {
    dialogs.messages.clear();
    answerConfig(c.entries);
    EXPECT_FALSE(diag::CheckCioPort());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.text));
  }
}

// A module whose addresses carry no route byte (QX-90, id 38): each entry is
// NA (2 bytes) and IA (2 bytes), and every address leads to port 1.
TEST_F(CioCablePort, AddressesWithoutRouteByteAreFourBytesAndLeadToPortOne) {
  const int entry = params::FindModuleEntry(38);
  ASSERT_GT(entry, 0);
  struct Case {
    int entries;
    const char *blockFrom12;  // block bytes 12 onward
    bool found;
  } cases[] = {
      // One entry; byte 16 is the next parameter's, not a route.
      {1,
       "80010005"
       "02",
       true},
      // Two entries: the second starts at byte 16.
      {2,
       "82000001"
       "80010007"
       "03",
       true},
      {2,
       "82000001"
       "80020007"
       "00",
       false},
  };
  for (const Case &c : cases) {
    params::ModuleTable[size_t(entry - 1)].numaddr = quint8(c.entries);
    dialogs.messages.clear();
    QByteArray reply(6 + 60, '\0');
    reply[0] = 1;
    reply[1] = 5;
    reply[6 + 9 - 1] = 0x40, reply[6 + 10 - 1] = 0x01, reply[6 + 11 - 1] = 0x01;
    reply[6 + 48 - 1] = 38;
    const QByteArray block = QByteArray::fromHex(c.blockFrom12);
    reply.replace(6 + 12 - 1, block.size(), block);
    link.sim.setAnswer(1, 5, reply);
    EXPECT_EQ(diag::CheckCioPort(), c.found) << c.blockFrom12;
    if (c.found) {
      EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
    } else {
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text,
                QStringLiteral("Function is unavailable, on the port 1 private network address is not "
                               "available 8001."));
    }
  }
}

TEST_F(CioCablePort, SilentCableStation) {
  core::Settings.ParObec.TimeOutInst = QStringLiteral("700");  // the time-out is the event now
  link.sim.behaviour.silent = true;
  EXPECT_FALSE(diag::CheckCioPort());
  QStringList texts = dialogs.texts();
  ASSERT_EQ(dialogs.messages.size(), 1) << texts.join(u'|').toStdString();
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Missing configuration, function is canceled"));
}

}  // namespace

namespace {

// The station type's description stops at a syntax error: before ADR1 the
// addresses cannot be read, and the error is what the user is told (not an
// address said to be missing); after it the check reads them as before.
TEST_F(CioCablePort, DescriptionWithASyntaxErrorBeforeTheAddressesIsTold) {
  struct Case {
    const char *before;  // the broken line goes after this one
    bool found;
  } cases[] = {{"PARAMETR ADRUNI;", false}, {"PARAMETR ROUTTAB1;", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before);
    QTemporaryDir dir;
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                {QStringLiteral("-r"),
                                 qxtest::SourcePath("/data/config") + QStringLiteral("/."), dir.path()}),
              0);
    const QString path = dir.filePath(QStringLiteral("QX200E.PAR"));
    const int errorLine = testsupport::InsertLineAfter(path, c.before);
    ASSERT_GT(errorLine, 0);
    const core::FCFG linkSettings = core::Settings;
    paramstest::LoadModules(dir.path());
    core::Settings = linkSettings;
    core::Settings.Adresare.KONFIG = dir.path();
    answerConfig({{0x8001, 1, 0}});
    dialogs.messages.clear();
    EXPECT_EQ(diag::CheckCioPort(), c.found);
    QStringList told = dialogs.texts();
    if (c.found)
      EXPECT_EQ(told, QStringList());
    else
      EXPECT_EQ(told, QStringList{QStringLiteral("Syntactic error in file ") + path +
                                  QStringLiteral(" at line ") + QString::number(errorLine) + u'.'});
    paramstest::UnloadModules();
  }
}

}  // namespace
