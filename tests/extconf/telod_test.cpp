// TELOD: the query frame with its CRC (checked by the simulator's own
// codec), answers, history lines and the slave instruction table.
#include "extconf/telod.h"

#include <gtest/gtest.h>

#include "support/simcodec.h"
#include "support/testutil.h"

using namespace extconf;
using namespace Qt::StringLiterals;

namespace {

using testsupport::H;

// The last two arguments share the two bytes before the CRC: 0x90 gives the upper half of the
// first byte and 0x777 fills the twelve bits after it, hence 97 77. The CRC covers the nine bytes
// before it and is sent high byte first.
TEST(Telod, QueryFrameAndItsCrc) {
  const QByteArray f = TelodQueryFrame(5, 0x90, 0x777);
  ASSERT_EQ(f.size(), 11);
  EXPECT_EQ(f.left(9), H("6dab38000205009777"));
  const quint16 crc = testsupport::simcodec::Crc16(f.left(9));
  EXPECT_EQ(quint8(f[9]), crc >> 8);
  EXPECT_EQ(quint8(f[10]), crc & 0xFF);
  const auto d = testsupport::simcodec::Decode(f);
  ASSERT_EQ(d.status, testsupport::simcodec::Status::Complete);
  EXPECT_TRUE(d.crcOk);
  EXPECT_EQ(d.frame.address.dest, 5);
  EXPECT_EQ(TelodQueryFrame(1, 0x10, 0x23).mid(7, 2), H("1023"));
}

// The first byte picks the kind: 09 and 01 are counters, 08 and 00 inputs, 02 an output. A
// counter's text has three bytes, and those that did not arrive read as 00, so 01 07 gives 070000.
TEST(Telod, Answers) {
  const struct {
    const char *hex;
    TelodAnswerKind kind;
    const char *text;
  } cases[] = {
      {"090012ab", TelodAnswerKind::Counter, "0012AB"},
      {"0107", TelodAnswerKind::Counter, "070000"},
      {"08a5", TelodAnswerKind::Input, "A5"},
      {"0003", TelodAnswerKind::Input, "03"},
      {"0201", TelodAnswerKind::Output, "01"},
      {"4000", TelodAnswerKind::CommError, "Communication error between station and TELOD (40)"},
      {"7700", TelodAnswerKind::Unexpected, "Unexpected type (77)"},
  };
  for (const auto &c : cases) {
    const TelodAnswer a = DecodeTelodAnswer(H(c.hex));
    EXPECT_EQ(a.Kind, c.kind) << c.hex;
    EXPECT_EQ(a.Text, QString::fromLatin1(c.text)) << c.hex;
  }
}

// A stored line holds the caption's index, not its text, so the order of the captions matters.
// Index 9 is outside the list and falls back to the first caption, 123456 is cut to five
// characters, and lines of two or four fields give an empty item.
TEST(Telod, HistoryLines) {
  const QStringList captions{u"Binary/Analogue input"_s, u"Counter inputs"_s, u"Digital output"_s,
                             u"Bin./anal. input (immed. val.)"_s, u"Counter input (immed. val.)"_s};
  EXPECT_EQ(TelodHistoryLine(u"5\t777\tCounter input (immed. val.)"_s, captions), u"5,777,4"_s);
  EXPECT_EQ(TelodHistoryItem(u" 5 , 777,4"_s, captions), u"5\t777\tCounter input (immed. val.)"_s);
  EXPECT_EQ(TelodHistoryItem(u"5,777,9"_s, captions), u"5\t777\tBinary/Analogue input"_s);
  EXPECT_EQ(TelodHistoryItem(u"5,123456,1"_s, captions), u"5\t12345\tCounter inputs"_s);
  EXPECT_TRUE(TelodHistoryItem(u"5,777"_s, captions).isEmpty());
  EXPECT_TRUE(TelodHistoryItem(u"5,777,1,2"_s, captions).isEmpty());
}

TEST(Telod, SlaveTable) {
  TelodSlaveTable t;
  QString why;
  ASSERT_TRUE(DecodeTelodSlaveTable(H("011c0302"
                                      "123400000001"
                                      "ffff89abcdef"),
                                    t, &why));
  EXPECT_TRUE(why.isEmpty());
  EXPECT_TRUE(t.AutoReading);
  EXPECT_TRUE(t.TargetProtocolSet);
  ASSERT_EQ(t.Commands.size(), 2);
  // The word 1234 holds three values from the top down: the upper eleven bits are 0x91, the next
  // three are 5 and the lowest two are 0.
  EXPECT_EQ(t.Commands[0].Address, 0x91);
  EXPECT_EQ(t.Commands[0].Age, 5);
  EXPECT_EQ(t.Commands[0].Type, 0);
  EXPECT_EQ(TelodCommandTypeText(t.Commands[0].Type), u"Input"_s);
  EXPECT_EQ(t.Commands[1].Type, 3);
  EXPECT_EQ(TelodCommandTypeText(3), u"Unknown"_s);
  EXPECT_EQ(t.Commands[1].Data, 0x89ABCDEFu);
  // The count says three, two arrived.
  ASSERT_TRUE(DecodeTelodSlaveTable(H("011c0003123400000001ffff89abcdef"), t, &why));
  // A short table still decodes: Count keeps the header's number, Commands holds what came, and
  // the text in why is the one sign of the difference besides the sizes.
  EXPECT_EQ(t.Count, 3);
  EXPECT_EQ(t.Commands.size(), 2);
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(DecodeTelodSlaveTable(H("011d0000"), t));
}

}  // namespace
