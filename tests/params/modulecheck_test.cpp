// Module compatibility, carrying values over to another layout, feature
// permissions of protocols and the journal line of a store.
#include "params/modulecheck.h"

#include <QFile>

#include "core/fcfg.h"
#include "link/linkstate.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/samplestation_test.h"
#include "sampleconfig_test.h"
#include "support/chosenstation.h"

using namespace params;
using namespace paramstest;

namespace {

class ModuleCheck : public SampleConfig {
 protected:
  void TearDown() override {
    paramstest::ClearFillRecords();
    CarryTables() = {};
    core::Settings = core::FCFG{};
    SampleConfig::TearDown();
  }
  void writePar(const char *name, const char *text) {
    QFile f(dir_.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  void addModule(quint8 id, const char *rfFile) {
    TModuleEntry e = ModuleTable[size_t(FindModuleEntry(24) - 1)];
    e.RfFile = QString::fromLatin1(rfFile);
    e.idmod.PoleId = {id};
    e.idmod.PocetModulu = 1;
    ASSERT_TRUE(AddModuleEntry(e));
  }
};

TEST_F(ModuleCheck, OnlyTheModulesOwnIdsAreCompatible) {
  setModule(24);
  EXPECT_TRUE(IsStationModuleCompatible(24));
  EXPECT_TRUE(IsStationModuleCompatible(25));
  EXPECT_FALSE(IsStationModuleCompatible(6));  // listed as compatible, still another type
  setModule(200);                              // not in the table
  EXPECT_FALSE(IsStationModuleCompatible(200));
}

TEST_F(ModuleCheck, CarryOverCopiesTheShorterLengthByName) {
  // Old layout: GROWS 1 byte at 60, SHRINKS 3 bytes at 61, GONE at 64.
  writePar("OLDM.PAR",
           "PARAMETR MODUL;\n POZICE=48;\nEND\n"
           "PARAMETR GROWS;\n POZICE=60; DELKA=1;\nEND\n"
           "PARAMETR SHRINKS;\n POZICE=61; DELKA=3;\nEND\n"
           "PARAMETR GONE;\n POZICE=64;\nEND\n"
           "PARAMETR EXT;\n ZDROJ=N; POZICE=1; DELKA=2;\nEND\n");
  // New layout: GROWS 2 bytes at 70, SHRINKS 1 byte at 72, NEWONE at 73.
  writePar("NEWM.PAR",
           "PARAMETR MODUL;\n POZICE=48;\nEND\n"
           "PARAMETR GROWS;\n POZICE=70; DELKA=2;\nEND\n"
           "PARAMETR SHRINKS;\n POZICE=72; DELKA=1;\nEND\n"
           "PARAMETR NEWONE;\n POZICE=73; FORMAT=DEC; INIT=7;\nEND\n"
           "PARAMETR EXT;\n ZDROJ=N; POZICE=5; DELKA=2;\nEND\n");
  addModule(80, "OLDM");
  addModule(81, "NEWM");
  setModule(80);
  BasicConfigBlock[59] = 0x11;
  BasicConfigBlock[60] = 0x21, BasicConfigBlock[61] = 0x22, BasicConfigBlock[62] = 0x23;
  BasicConfigBlock[69] = BasicConfigBlock[70] = 0xEE;
  ExtendedConfigBlock[0] = 0xE1, ExtendedConfigBlock[1] = 0xE2;
  ASSERT_TRUE(BuildCarryTables());

  ASSERT_TRUE(CarryParamsOver(81, false));
  EXPECT_EQ(BasicConfigBlock[69], 0x11);  // the old single byte
  EXPECT_EQ(BasicConfigBlock[70], 0xEE);  // the grown byte is not touched
  EXPECT_EQ(BasicConfigBlock[71], 0x21);  // only the new length of the shrunk one
  EXPECT_EQ(BasicConfigBlock[72], 0x00);  // no default without FillDefaults
  EXPECT_EQ(ExtendedConfigBlock[4], 0xE1);
  EXPECT_EQ(ExtendedConfigBlock[5], 0xE2);
  EXPECT_EQ(BasicConfigBlock[ModuleTypeIdByte - 1], 81);
  EXPECT_EQ(StationImage.BasicLength, 73);
  EXPECT_EQ(StationImage.ExtendedLength, 6);

  ASSERT_TRUE(CarryParamsOver(81, true));
  EXPECT_EQ(BasicConfigBlock[72], 7);

  addModule(82, "NOFILE");
  EXPECT_FALSE(CarryParamsOver(82, false));  // no file: a message, nothing changed
  EXPECT_EQ(BasicConfigBlock[ModuleTypeIdByte - 1], 81);
  EXPECT_EQ(dialogs_.messages.size(), 1);
}

TEST_F(ModuleCheck, FeaturesOfProtocols) {
  TFillRecords &f = FillRecords();
  f.FeatureTable[3] = {QStringLiteral("Modbus"), 0x0045, true};
  f.FeatureTable[4] = {QStringLiteral("IEC 104"), 0x0050, true};
  f.EnabledFeatureMap.set(4);
  int index = 0;
  StationImage.FeatureLength = 0;  // the station reported no features
  EXPECT_TRUE(IsFeatureAllowed(0x0045, index));
  StationImage.FeatureLength = 32;
  EXPECT_FALSE(IsFeatureAllowed(0x0045, index));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(IsFeatureAllowed(0x0050, index));
  EXPECT_TRUE(IsFeatureAllowed(0x0009, index));  // no feature names it
  QString text;
  NoteDisallowedFeature(0x0045, text);
  NoteDisallowedFeature(0x0050, text);
  NoteDisallowedFeature(0x0045, text);
  EXPECT_EQ(text, QStringLiteral("Modbus, Modbus"));
}

// The protocol choice looks at every feature that names the protocol: one
// the station supports and has switched off refuses it, wherever it stands.
TEST_F(ModuleCheck, ProtocolChoiceScansEveryFeature) {
  TFillRecords &f = FillRecords();
  f.FeatureTable.fill({});
  f.FeatureTable[3] = {QStringLiteral("Modbus"), 0x0045, false};  // not supported
  f.FeatureTable[9] = {QStringLiteral("Modbus TCP"), 0x0045, true};
  f.FeatureTable[10] = {QStringLiteral("Modbus 2"), 0x0045, true};
  f.EnabledFeatureMap.set(10);
  StationImage.FeatureLength = 32;
  EXPECT_FALSE(ProtokolPovolen(0x0045, true));
  EXPECT_TRUE(ProtokolPovolen(0x0045, false));  // a database record
  EXPECT_EQ(
      DisallowedProtocolText(0x0045, true),
      QStringLiteral("Modbus TCP not allowed.  The protocol must be turned on in \"Modem properties\" tab."));
  EXPECT_EQ(DisallowedProtocolText(0x0045, false), QString());
  f.EnabledFeatureMap.set(9);
  EXPECT_TRUE(ProtokolPovolen(0x0045, true));
  EXPECT_EQ(DisallowedProtocolText(0x0045, true), QString());
  // Without a feature block the marks of an earlier station do not count.
  f.EnabledFeatureMap.reset(9);
  StationImage.FeatureLength = 0;
  EXPECT_TRUE(ProtokolPovolen(0x0045, true));
  // The write's own check stays with the first feature naming it.
  StationImage.FeatureLength = 32;
  int index = 0;
  EXPECT_TRUE(IsFeatureAllowed(0x0045, index));
  EXPECT_EQ(index, 3);
  f.FeatureTable.fill({});
}

// The line names the station the configuration goes to: the chosen one,
// also when the path set on the map ends at another.
TEST_F(ModuleCheck, JournalLineNamesTheAddress) {
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, 17, 1002));
  core::Settings.DruhAdresovani = core::Uni;
  const struct {
    QList<qint32> path;
    const char *ending;
  } cases[] = {{{1001, 1002, 1003}, ",SNA:1002"}, {{1001, 1002}, ",SNA:1002"}, {{}, ",SNA:1002"}};
  for (const auto &c : cases) {
    std::copy(c.path.begin(), c.path.end(), core::Settings.UniCesta.begin());
    core::Settings.PocUniCesta = quint8(c.path.size());
    EXPECT_TRUE(WriteStartLogText().endsWith(QLatin1String(c.ending))) << WriteStartLogText().toStdString();
    EXPECT_TRUE(WriteStartLogText().startsWith(QStringLiteral("Store configuration to station")));
  }
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  EXPECT_TRUE(WriteStartLogText().endsWith(QStringLiteral(",IA:17")));
}

}  // namespace
