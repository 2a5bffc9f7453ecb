#include "link/commandline.h"

#include <gtest/gtest.h>

#include "core/fcfg.h"
#include "core/settingsfile.h"

using namespace qlink;

namespace {

struct Fields {
  quint16 typ, box0, box1, box2, box3, box4;
  quint32 udpIp, udpPort, tcpIp, tcpPort;
  bool accept;
  const char *timeout;
};

Fields read() {
  const core::FCFG &s = core::Settings;
  const core::TParPrenos &p = s.ParPrenos;
  return {p.TypPortu,
          p.BOX0,
          p.BOX1,
          p.BOX2,
          p.BOX3,
          p.BOX4,
          p.UdpIP,
          p.UdpPort,
          p.TcpIp,
          p.TcpPort,
          s.RychlostPortuVolitelna,
          nullptr};
}

void start() {
  core::Settings = core::FCFG{};
  core::TParPrenos &p = core::Settings.ParPrenos;
  p = {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, 0};
  core::Settings.ParObec.TimeOutUDP = QStringLiteral("1000");
}

}  // namespace

TEST(ParseSetPort, Arguments) {
  struct Case {
    std::vector<const char *> args;
    Fields want;
  } cases[] = {
      // lower case, leading blanks and control characters trimmed
      {{" \tsetport=com2:19200,7,e,1"},
       {0, 6, 1, 2, 0, 1, 0x0A000001, 30294, 0x0A000002, 30295, true, "1000"}},
      // unknown rate keeps the index; other texts: 8 bits, no parity, 2 stop bits
      {{"SETPORT=COM1:14400,9,X,1.5"},
       {0, 5, 0, 3, 1, 2, 0x0A000001, 30294, 0x0A000002, 30295, true, "1000"}},
      // a missing separator, a port below 1: nothing changes
      {{"SETPORT=COM1:9600,8,N"}, {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=COM0:9600,8,N,1"}, {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      // a port number that is not a number is COM1
      {{"SETPORT=COMx:115200,8,O,2"}, {0, 9, 0, 3, 1, 0, 0x0A000001, 30294, 0x0A000002, 30295, true, "1000"}},
      {{"SETPORT=TCP:10.0.0.5,30295"},
       {2, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000005, 30295, false, "1000"}},
      {{"SETPORT=TCP:10.0.0.5,abc"}, {2, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000005, 0, false, "1000"}},
      {{"SETPORT=TCP:10.0.0.5"}, {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=TCP:10.0.0.5,-1"}, {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      // numbers past what a port or a COM number can be are refused, not wrapped
      {{"SETPORT=TCP:10.0.0.5,70000"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=UDP:10.0.0.5,65536,1000"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=COM65537:9600,8,N,1"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      // so are numbers too long for an int, which are no less numbers
      {{"SETPORT=TCP:10.0.0.5,4294967296"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=UDP:10.0.0.5,4294967297,1000"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=COM4294967296:9600,8,N,1"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=UDP:10.0.0.5,65535,1000"},
       {1, 5, 0, 3, 0, 2, 0x0A000005, 65535, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=COM65536:9600,8,N,1"},
       {0, 5, 65535, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, true, "1000"}},
      {{"SETPORT=UDP:10.0.0.5,30294,1234567"},
       {1, 5, 0, 3, 0, 2, 0x0A000005, 30294, 0x0A000002, 30295, false, "12345"}},
      {{"SETPORT=UDP:255.255.255.255,30294"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      // a time-out the link cannot read as 0 or more is refused as a whole: it
      // would never connect, at this start and at every one after the save
      {{"SETPORT=UDP:10.0.0.5,30294,"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=UDP:10.0.0.5,30294,abc"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=UDP:10.0.0.5,30294,-500"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=UDP:10.0.0.5,30294,\u0109\u4E2DX"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      // so is an address that is not one: what it left behind is no address given
      {{"SETPORT=TCP:MYHOST,30295"}, {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=UDP:10.0.0,30294,1000"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=UDP:10.0.0.5X,30294,1000"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
      {{"SETPORT=UDP:10.0.0.5.7,30294,1000"},
       {1, 5, 0, 3, 0, 2, 0x0A000005, 30294, 0x0A000002, 30295, false, "1000"}},
      // what the link reads as a number is taken as written
      {{"SETPORT=UDP:10.0.0.5,30294,0"},
       {1, 5, 0, 3, 0, 2, 0x0A000005, 30294, 0x0A000002, 30295, false, "0"}},
      {{"SETPORT=UDP:10.0.0.5,30294,800ms"},
       {1, 5, 0, 3, 0, 2, 0x0A000005, 30294, 0x0A000002, 30295, false, "800MS"}},
      // the second argument decides, field by field as far as it sets them
      {{"SETPORT=UDP:10.0.0.9,40000,500", "SETPORT=TCP:10.0.0.7,1"},
       {2, 5, 0, 3, 0, 2, 0x0A000009, 40000, 0x0A000007, 1, false, "500"}},
      {{"debug", "SETPORT", "PORT=COM1:9600,8,N,1", "SETPORT=LPT1"},
       {0, 5, 0, 3, 0, 2, 0x0A000001, 30294, 0x0A000002, 30295, false, "1000"}},
  };
  for (const Case &c : cases) {
    start();
    QStringList args;
    for (const char *a : c.args) args << QString::fromUtf8(a);
    ParseSetPort(args);
    const Fields got = read();
    const Fields &w = c.want;
    const std::string what = args.join(u' ').toStdString();
    EXPECT_EQ(got.typ, w.typ) << what;
    EXPECT_EQ(got.box0, w.box0) << what;
    EXPECT_EQ(got.box1, w.box1) << what;
    EXPECT_EQ(got.box2, w.box2) << what;
    EXPECT_EQ(got.box3, w.box3) << what;
    EXPECT_EQ(got.box4, w.box4) << what;
    EXPECT_EQ(got.udpIp, w.udpIp) << what;
    EXPECT_EQ(got.udpPort, w.udpPort) << what;
    EXPECT_EQ(got.tcpIp, w.tcpIp) << what;
    EXPECT_EQ(got.tcpPort, w.tcpPort) << what;
    EXPECT_EQ(got.accept, w.accept) << what;
    EXPECT_EQ(core::Settings.ParObec.TimeOutUDP.str(), QString::fromLatin1(w.timeout)) << what;
  }
  core::Settings = core::FCFG{};
}

TEST(CommandLineSwitch, OnlyAloneAndExact) {
  const QString debug = QStringLiteral("debug");
  EXPECT_TRUE(CommandLineSwitch({debug}, debug));
  EXPECT_FALSE(CommandLineSwitch({QStringLiteral("Debug")}, debug));
  EXPECT_FALSE(CommandLineSwitch({debug, QStringLiteral("x")}, debug));
  EXPECT_FALSE(CommandLineSwitch({}, debug));
  EXPECT_TRUE(CommandLineSwitch({QStringLiteral("CONV_TEMP")}, QStringLiteral("CONV_TEMP")));
}
