/*
 * Checks the one-line texts that describe packets in words. The names come from global tables that
 * have to be filled first, so the fixture fills them before each of its tests and clears them
 * afterwards. A packet's text joins its kind and name with the addresses of its mode, PIN, data
 * length and, on request, the data bytes.
 */
#include "link/packetnames.h"

#include <gtest/gtest.h>

#include "link/packet.h"

using namespace qlink;

namespace {

class PacketNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { FillPacketNames(); }
  void TearDown() override { ClearPacketNames(); }
};

// Class and code are put in as the first two data bytes, which is why the expected text says
// DataLen 2. The fixed base mode makes the addresses appear as plain "Src: 3, Dest: 7".
template <class P>
P service(quint8 cls, quint8 code, bool reply) {
  P p;
  p.AddressMode = TAddressMode::amNetBase;
  p.SrcLog = 3;
  p.DestLog = 7;
  p.PutByte(cls);
  p.PutByte(code);
  p.Reply = reply;
  return p;
}

}  // namespace

TEST_F(PacketNamesTest, ServiceAndGeneratedNamesWithFallbacks) {
  struct Case {
    quint8 cls, code;
    bool reply;
    const char *start;
  };
  // A type without a name shows class and code as four hex digits, so class 1 with code 14 gives
  // 010E. The reply flag picks the request or the response name, and also the word at the end of
  // the fallback.
  const Case cases[] = {
      {0x81, 5, true, "Service message (modem configuration), Src: 3, Dest: 7, PIN: 0, DataLen: 2"},
      {0x81, 5, false, "Service message (modem configuration request), Src: 3"},
      {0x02, 5, false, "Service message (unknown type 0205 - command)"},
      {0x02, 5, true, "Service message (unknown type 0205 - response)"},
      {0x01, 14, false, "Service message (unknown type 010E - command)"},
      {0x01, 9, true, "Service message (unknown type 0109 - response)"},
      {0x01, 46, false, "Service message (radio module diagnostic request )"},
  };
  for (const Case &c : cases) {
    const auto p = service<TServicePacket>(c.cls, c.code, c.reply);
    EXPECT_TRUE(p.ToStr(0, false).startsWith(QString::fromUtf8(c.start))) << p.ToStr(0, false).toStdString();
  }
  TGeneratedPacket g;
  g.PutByte(2);
  g.Reply = true;
  EXPECT_TRUE(g.ToStr(0, false).startsWith(QStringLiteral("Generated message (Error)")));
  // The same type 2 has a response name but no request name, so turning the flag leads to the
  // fallback.
  g.Reply = false;
  EXPECT_TRUE(g.ToStr(0, false).startsWith(QStringLiteral("Generated message (unknown type 02 - command)")));
  EXPECT_TRUE(TControlPacket().ToStr(0, true).startsWith(QStringLiteral("control message, Src: 0")));
}

TEST_F(PacketNamesTest, AddressesAndDataBytes) {
  TDataPacket d;
  d.AddressMode = TAddressMode::amNetExt;
  d.SrcNet = 0x8001;
  d.SrcLog = 2;
  // The net is padded to four hex digits, 000A, while the address behind the colon is decimal.
  d.DestNet = 0xA;
  d.DestLog = 9;
  for (quint8 b : {0x0A, 0xB1, 0x02, 0xFF}) d.PutByte(b);
  d.PIN = 5;
  EXPECT_EQ(d.ToStr(1200, false),
            QStringLiteral("Data message, Src: 8001:2, Dest: 000A:9, PIN: 5, DataLen: 4, Data: 0A,B1,02,FF"));
  // The first argument limits the data bytes shown: 2 of 4 are followed by dots, and 0 leaves the
  // data part out.
  EXPECT_EQ(d.ToStr(2, false).section(QStringLiteral(", Data: "), 1), QStringLiteral("0A,B1,..."));
  EXPECT_FALSE(d.ToStr(0, false).contains(QStringLiteral("Data:")));

  // The mode alone decides which addresses are shown. The nets set above are still there but no
  // longer appear.
  d.AddressMode = TAddressMode::amNetLarge;
  d.SrcLargeLog = 300;
  d.DestLargeLog = 4000;
  EXPECT_TRUE(d.ToStr(0, false).startsWith(QStringLiteral("Data message, LSrc: 300, LDest: 4000, PIN")));

  // With an empty path this mode shows no address part at all.
  d.AddressMode = TAddressMode::amUni;
  EXPECT_TRUE(d.ToStr(0, false).startsWith(QStringLiteral("Data message, PIN: 5")));
  d.UniPath.Add(0x400001);
  d.UniPath.Add(0x400002);
  EXPECT_TRUE(d.ToStr(0, false).startsWith(QStringLiteral("Data message, Uni: ") +
                                           d.UniPath.ToStr(QStringLiteral("->")) + QStringLiteral(", PIN")));
}

// Runs without the fixture and clears the tables itself first, so the result does not depend on
// what ran before.
TEST(PacketNames, EmptyUntilFilledAndAfterCleared) {
  ClearPacketNames();
  EXPECT_TRUE(ServiceRequestName(2).isEmpty());
  FillPacketNames();
  EXPECT_EQ(ServiceRequestName(2), QStringLiteral("ping request"));
  EXPECT_EQ(GeneratedResponseName(25), QStringLiteral("received signal actual level"));
  // A code without a name gives an empty text even when the tables are filled.
  EXPECT_TRUE(ServiceResponseName(55).isEmpty());
  ClearPacketNames();
  EXPECT_TRUE(ServiceRequestName(2).isEmpty());
}
