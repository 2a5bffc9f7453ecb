// The quick read of the RF channel data: the request frame on both kinds of
// transport and what a reply gives with a module description.
#include "params/ui/quickrfread.h"

#include <gtest/gtest.h>

#include "../parfiles_test.h"
#include "core/arrayofbyte.h"
#include "link/linkstate.h"

namespace {

using paramstest::ParFolder;

class QuickRfRead : public ParFolder {
 protected:
  void TearDown() override {
    qlink::ResetState();
    ParFolder::TearDown();
  }
};

TEST_F(QuickRfRead, RequestFrameCarriesTheMessageNumberAndTheTransportsControlByte) {
  // Class 1 code 5, tag 0x10, to and from IA 0; CRC-16 0x1021 from 0xFFFF
  // over bytes 0..9 and two zero bytes.
  struct Case {
    bool udp;
    const char *hex;
  } cases[] = {
      {true, "6dab09a003000001 0510d332"},
      {false, "6dab19a003000001 0510ee86"},
  };
  qlink::State().MessageNumber = 5;
  for (const Case &c : cases) {
    core::Pole2048 frame{};
    params::BuildQuickRfReadFrame(frame, c.udp);
    const QByteArray wire(reinterpret_cast<const char *>(frame.data() + 1), 12);
    EXPECT_EQ(wire.toHex(), QByteArray::fromHex(c.hex).toHex()) << (c.udp ? "UDP" : "serial");
  }
  EXPECT_EQ(qlink::State().MessageNumber, 5) << "the number is not advanced";
}

TEST_F(QuickRfRead, ReplyGivesTheBandAndTheSpacingOrTheDefaults) {
  // The spacing at basic-block byte 10, so at reply byte 16.
  const char *full =
      "PARAMETR KMITOCET;\n  POZICE=20; DELKA=3; FORMAT=DEC; MEZE=(400000,470000); INIT=433125;\nEND\n"
      "PARAMETR ZaklKmitocet;\n  POZICE=30; DELKA=3; FORMAT=DEC; MEZE=(430,440); INIT=430;\nEND\n"
      "PARAMETR KANROZTEC;\n  POZICE=10; EDIT=LIST; INIT=%1;\n"
      "  FORMAT=VYCET[12.5 kHz(1),25(2),wide(3)];\nEND\n";
  const QString withInit1 = QString::fromLatin1(full).arg(1);
  const QString withInit9 = QString::fromLatin1(full).arg(9);
  write(QStringLiteral("init1.par"), withInit1.toUtf8().constData());
  write(QStringLiteral("init9.par"), withInit9.toUtf8().constData());
  write(QStringLiteral("noband.par"),
        "PARAMETR KANROZTEC;\n  POZICE=10; EDIT=LIST; INIT=1;\n  FORMAT=VYCET[12.5(1),25(2)];\nEND\n");
  struct Case {
    const char *file;
    quint8 spacingByte;
    int min, max;
    double spacing;
  } cases[] = {
      {"init1.par", 2, 430000, 440000, 25.0},
      {"init1.par", 7, 430000, 440000, 12.5},   // no item 7: the initial value's item
      {"init9.par", 7, 400000, 440000, 25.0},   // neither: all three defaults
      {"init1.par", 3, 430000, 440000, 25.0},   // a text that is no number
      {"noband.par", 1, 400000, 440000, 25.0},  // no base frequency in the file
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " byte " + std::to_string(c.spacingByte));
    ASSERT_NE(load(QString::fromLatin1(c.file)), nullptr);
    quint8 reply[64] = {};
    reply[10 + 6] = c.spacingByte;
    const params::TRfChannel r = params::RfChannelFromReply(params::ParamFileCount, reply, 60);
    EXPECT_EQ(r.MinKhz, c.min);
    EXPECT_EQ(r.MaxKhz, c.max);
    EXPECT_DOUBLE_EQ(r.SpacingKhz, c.spacing);
  }
}

}  // namespace
