// What the network reads of the module table through the installed view.
#include "params/networkmoduleinfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "network/networkmodel.h"
#include "samplestation_test.h"

namespace {

// The port mask numbers every port of the module from 0 with the fewest
// bits: up to 2 ports 1, 3 or 4 ports 3, 5 to 8 ports 7.
TEST(NetworkModuleInfo, PortMaskCoversTheModulesPorts) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir sample(qxtest::SourcePath("/data/config"));
  for (const QString &name : sample.entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(sample.filePath(name), dir.filePath(name)));
  // Two more types: four serial ports, and four serial and one Ethernet port.
  QFile list(dir.filePath(QStringLiteral("ListMod.PAR")));
  ASSERT_TRUE(list.open(QIODevice::Append));
  list.write(
      "\nMODUL\n  MODNAME=Four; RADNAME=F;\n  IDMOD=90; RFFILE=QX100.PAR;\n"
      "  COM=4; ETH=0; PORTTYPE=2,2,2,2; IOPORT=0;\n  TYPADDR=1; NUMADDR=9; TYPNET=1; TYPRET=PEVNA;\nEND\n"
      "\nMODUL\n  MODNAME=Five; RADNAME=V;\n  IDMOD=91; RFFILE=QX100.PAR;\n"
      "  COM=4; ETH=1; PORTTYPE=2,2,2,2; IOPORT=0;\n  TYPADDR=1; NUMADDR=9; TYPNET=1; TYPRET=PEVNA;\nEND\n");
  list.close();
  paramstest::LoadModules(dir.path());
  params::InstallNetworkModuleInfo();
  const struct {
    int module, ports;
    quint8 mask;
  } cases[] = {{38, 1, 1}, {1, 2, 1}, {6, 3, 3}, {24, 4, 3}, {90, 4, 3}, {91, 5, 7}};
  for (const auto &c : cases) {
    EXPECT_EQ(network::ModuleInfo().PortCount(c.module), c.ports) << "module " << c.module;
    EXPECT_EQ(network::ModuleInfo().PortMask(c.module), c.mask) << "module " << c.module;
  }
  network::SetNetworkModuleInfo(nullptr);
  paramstest::UnloadModules();
}

}  // namespace
