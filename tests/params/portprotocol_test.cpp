// Where a port's protocol id sits in the station image, and what the user
// is told when a port has no such place.
#include "params/portprotocol.h"

#include <QFile>

#include "core/globprom.h"
#include "sampleconfig_test.h"

using namespace params;
using namespace paramstest;

namespace {

const QString InvalidPort =
    QStringLiteral("Invalid port identification address (propably invalid PAR file).");

class PortProtocol : public SampleConfig {
 protected:
  void TearDown() override {
    core::ProgramSwitches.PovolitHlaseni = true;
    SampleConfig::TearDown();
  }
  // The QX-200E (two COM ports, one Ethernet port) with the protocol of COM
  // port 1 and of its Ethernet port set.
  void qx200e() {
    setModule(6);
    BasicConfigBlock[99 - 1] = 0x00;
    BasicConfigBlock[100 - 1] = 0x20;
    bool extended = false;
    const int pos = GetPortProtocolPos(3, extended);
    ASSERT_GT(pos, 0);
    ASSERT_TRUE(extended);
    ExtendedConfigBlock[size_t(pos - 1)] = 0x00;
    ExtendedConfigBlock[size_t(pos)] = 0x3D;
    ParamFiles.clear();
    ParamFileCount = 0;
  }
  // The module file without the description of its Ethernet protocol.
  void dropEthernetProtocol() {
    QFile f(dir_.filePath(QStringLiteral("QX200E.PAR")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    ASSERT_TRUE(text.contains("INCLUDE ETHPORT.INC;"));
    text.replace("INCLUDE ETHPORT.INC;", "");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
};

TEST_F(PortProtocol, PortsWithAPlaceAnswerSilently) {
  qx200e();
  EXPECT_EQ(GetPortProtocolId(1), 0x0020);
  EXPECT_EQ(GetPortProtocolId(3), 0x003D);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// A port the module does not have, or an Ethernet port whose module file
// does not describe its protocol: no protocol, and the user is told, unless
// messages are off (a bulk run).
TEST_F(PortProtocol, APortWithoutAPlaceIsReported) {
  qx200e();
  dropEthernetProtocol();
  EXPECT_EQ(GetPortProtocolId(4), 0xFFFF);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text, InvalidPort);
  EXPECT_EQ(GetPortProtocolId(3), 0xFFFF);
  ASSERT_EQ(dialogs_.messages.size(), 2);
  EXPECT_EQ(dialogs_.messages[1].text, InvalidPort);

  core::ProgramSwitches.PovolitHlaseni = false;
  EXPECT_EQ(GetPortProtocolId(3), 0xFFFF);
  EXPECT_EQ(GetPortProtocolId(4), 0xFFFF);
  EXPECT_EQ(dialogs_.messages.size(), 2);
}

// The help button asks about the page shown, also while the pages are
// refilled for a record whose type is not known yet: no message then.
TEST_F(PortProtocol, HelpOfAPortWithoutAPlaceIsNoneWithoutAMessage) {
  setModule(0);
  bool found = true;
  int topic = 0;
  GetPortProtocolHelp(2, found, topic);
  EXPECT_FALSE(found);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

}  // namespace
