/*
 * Fills parameter windows from description files and the stored configuration bytes, then checks
 * the cells, colours, messages and bytes that result. A test sets the module id byte, registers a
 * TParamGrid under its name in TParamPages, calls a fill function and reads the cell model behind
 * the grid. The WindowFill tests start from a sample station, while the two plain tests write
 * small description files to a temporary folder and load the module table from there. Blocks,
 * loaded files and settings are global, so the plain tests reset them at both ends.
 */
#include "params/paramwindowfill.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/samplestation_test.h"
#include "params/seznamparametru.h"
#include "support/scripteddialogs.h"

using namespace params;

namespace {

// A QX-100 station (module id 1) of the sample configuration.
class WindowFill : public paramstest::SampleModules {
 protected:
  // The base goes first, so the station bytes and lengths written here come on top of the sample
  // state and are not overwritten by it.
  void SetUp() override {
    SampleModules::SetUp();
    BasicConfigBlock[ModuleTypeIdByte - 1] = 1;
    BasicConfigBlock[99] = 0x09;
    StationImage.BasicLength = 300;
    StationImage.PortLength = {0, 5};
  }
};

TEST_F(WindowFill, PrintOutListsEveryLevelAndTheGridOnlyTheSelectedOne) {
  QStringList names, values;
  ASSERT_TRUE(ListWindowParams(0, names, values));
  EXPECT_FALSE(names.contains(QStringLiteral("KANAL")));  // level 2, mask 1
  EXPECT_TRUE(names.contains(QStringLiteral("VYKON")));
  EXPECT_EQ(values.value(names.indexOf(QStringLiteral("RADIO"))), QString());  // a label

  QByteArray out;
  ASSERT_TRUE(PrintWindowParams(0, out));
  const QStringList lines = core::FromCp1250(out).split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines[0], QStringLiteral("RF configuration"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Parameter,")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Unit")));
  EXPECT_EQ(lines[2], QString(lines[2].size(), u'-'));
  EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(),
                          [](const QString &l) { return l.startsWith(u"Radio channel,"); }));
  // Each column starts at the same place on every line.
  const int valueAt = lines[1].indexOf(QStringLiteral("Value"));
  // The loop starts after the title, the headings and the rule of dashes, and leaves out the last
  // element, which is the empty text after the final line break.
  for (int i = 3; i + 1 < lines.size(); ++i)
    EXPECT_EQ(lines[i].at(valueAt - 1), u' ') << lines[i].toStdString();

  out.clear();
  ASSERT_TRUE(PrintPortParams(1, out));
  EXPECT_TRUE(core::FromCp1250(out).startsWith(QStringLiteral("Port protocol configuration 1\r\n")));
  EXPECT_TRUE(core::FromCp1250(out).contains(QStringLiteral("Send delay,")));
}

TEST_F(WindowFill, MissingModuleFileIsReported) {
  BasicConfigBlock[ModuleTypeIdByte - 1] = 99;  // no entry: asking is not allowed here
  TParamPages pages;
  controls::StringGridModel cells;
  TParamGrid grid(&cells);
  pages.Grids.insert(QStringLiteral("GridVF"), &grid);
  EXPECT_FALSE(FillParamGrid(pages, 0, false));
  ASSERT_EQ(dialogs.messages.size(), 1);
  // Without a module entry there is no file name to show, so nothing stands between the blanks and
  // the full stop.
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("File not found  ."));

  // With a choice of the station type, its first module id is taken.
  pages.ChooseModuleType = [] { return FindModuleEntry(1); };
  EXPECT_TRUE(FillParamGrid(pages, 0, false));
  EXPECT_EQ(BasicConfigBlock[ModuleTypeIdByte - 1], 1);
  EXPECT_GT(cells.RowCount(), 5);
}

TEST_F(WindowFill, FeatureBlockDecodesMostSignificantBitFirst) {
  TParamPages pages;
  controls::StringGridModel cells;
  TParamGrid grid(&cells);
  pages.Grids.insert(QStringLiteral("GridVlastnosti"), &grid);
  DecodeFeatureBlock(pages);
  EXPECT_FALSE(pages.Visible.value(QStringLiteral("tlacVlastnosti")));

  // The 32 bytes are two halves of 128 bits: bytes 0 to 15 say which features are on, bytes 16 to
  // 31 which are supported. Feature n sits in byte 15 - n / 8 of its half, at bit n % 8, so 127 is
  // the top bit of byte 0 and feature 0 the lowest bit of byte 15.
  StationImage.FeatureLength = 32;
  FeatureBlock[0] = 0x80;   // feature 127 on
  FeatureBlock[15] = 0x01;  // feature 0 on
  FeatureBlock[31] = 0x03;  // features 0 and 1 supported
  FillRecords().FeatureTable[1].Popis = QStringLiteral("One");
  DecodeFeatureBlock(pages);
  EXPECT_TRUE(pages.Visible.value(QStringLiteral("tlacVlastnosti")));
  EXPECT_TRUE(FillRecords().EnabledFeatureMap[127]);
  EXPECT_TRUE(FillRecords().EnabledFeatureMap[0]);
  // The heading row plus features 0 and 1. Feature 127 is on but not supported, so it is in the
  // map and has no row.
  EXPECT_EQ(cells.RowCount(), 3);
  EXPECT_EQ(cells.Cell(0, 2), QStringLiteral("One"));
  EXPECT_EQ(pages.IdxVlastnostiNaRadku.value(2), 1);
  EXPECT_FALSE(cells.Cell(1, 1).isEmpty());  // feature 0 is on
  // The argument is a grid row, not a feature number: row 1 holds feature 0. Both the map and the
  // mark in the cell change.
  ToggleFeatureOfRow(pages, 1);
  EXPECT_FALSE(FillRecords().EnabledFeatureMap[0]);
  EXPECT_TRUE(cells.Cell(1, 1).isEmpty());

  // Nothing supported: the headings and one empty row.
  FeatureBlock[31] = 0;
  DecodeFeatureBlock(pages);
  EXPECT_EQ(cells.RowCount(), 2);
  EXPECT_EQ(cells.Cell(0, 0), QStringLiteral(" Supported feature"));
}

}  // namespace

namespace {

// Narrow-band module 38 with its own small description file.
TEST(SymbolRate, NarrowSpacingTakesTheLowRateAndAWideOneOnlyHints) {
  QTemporaryDir dir;
  // The file is closed when the lambda returns, so its text is on disk before anything loads it.
  // ASSERT_TRUE needs a function returning void and leaves only the lambda.
  auto write = [&](const char *name, const char *text) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(text).replace("\n", "\r\n"));
  };
  write("ListMod.PAR",
        "MODUL\n  MODNAME=N; RADNAME=N; IDMOD=38; RFFILE=NB.PAR; COM=0; ETH=0;\n  TYPADDR=1; "
        "NUMADDR=1;\nEND\n");
  write("NB.PAR",
        "PARAMETR KANROZTEC;\n  TEXT_E=Channel spacing; POZICE=56; EDIT=LIST; INIT=1;\n"
        "  FORMAT=VYCET[12.5(0),25(1)];\nEND\n"
        "PARAMETR SYMRYCHLOST;\n  TEXT_E=Symbol rate; POZICE=57; EDIT=LIST; INIT=1;\n"
        "  FORMAT=VYCET[5400(0),10800(1)];\nEND\n");
  testsupport::ScriptedDialogs dialogs;
  core::SetConfigDefaults();
  // The folder must be set before LoadModuleTable, which is given no path and finds ListMod.PAR
  // through this setting.
  core::Settings.Adresare.KONFIG = dir.path();
  ParamFiles.clear();
  ParamFileCount = 0;
  ClearModuleTable();
  TVlastnostiPar state;
  ASSERT_TRUE(LoadModuleTable(state));
  ResetImageState();
  BasicConfigBlock[ModuleTypeIdByte - 1] = 38;
  StationImage.BasicLength = 100;
  TParamPages pages;
  controls::StringGridModel cells;
  TParamGrid grid(&cells);
  pages.Grids.insert(QStringLiteral("GridVF"), &grid);

  // POZICE counts from 1, so positions 56 and 57 are indexes 55 and 56. The stored numbers are
  // those in brackets in the FORMAT lists.
  BasicConfigBlock[55] = 0;  // 12.5
  BasicConfigBlock[56] = 1;  // 10800
  ASSERT_TRUE(FillParamGrid(pages, 0, false));
  // Filling the grid is not read-only here: the rate byte goes from 1 to 0 in the block, and the
  // user is told by a message.
  EXPECT_EQ(BasicConfigBlock[56], 0);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("RF symbol rate is set to 5400 syms/s"));
  EXPECT_EQ(cells.Cell(1, 2), QStringLiteral("5400"));

  BasicConfigBlock[55] = 1;  // 25 with 5400
  ASSERT_TRUE(FillParamGrid(pages, 0, false));
  EXPECT_EQ(BasicConfigBlock[56], 0);
  // Still the one message from the first fill; a low rate with wide spacing is allowed and gives
  // only the status hint.
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(pages.StatusHint, QStringLiteral("Symbol rate is low (default is 10800 sym/s)"));
  // No fixture cleans up after this test, so the global state is put back by hand for the tests
  // that follow.
  ParamFiles.clear();
  ParamFileCount = 0;
  ClearModuleTable();
  ResetImageState();
  core::SetConfigDefaults();
}

// A module file that stops on a syntax error fills no row read by the part
// before it; the error is told with its line once per user action, not at
// every fill the action makes.
TEST(BrokenModuleFile, NoRowsAndOneMessagePerAction) {
  QTemporaryDir dir;
  auto write = [&](const char *name, const char *text) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(text).replace("\n", "\r\n"));
  };
  write("ListMod.PAR",
        "MODUL\n  MODNAME=B; RADNAME=B; IDMOD=40; RFFILE=BROKEN.PAR; COM=0; ETH=0;\n  TYPADDR=1;\nEND\n");
  // The list of MODE lacks its closing bracket on the sixth line of the file, counted from 1.
  // POWER before it is well formed, which lets the test show that even its row stays empty.
  write("BROKEN.PAR",
        "PARAMETR POWER;\n  TEXT_E=Power; POZICE=56; EDIT=LINE;\nEND\n"
        "PARAMETR MODE;\n  TEXT_E=Mode; POZICE=57; EDIT=LIST;\n  FORMAT=LISTING[A(0),B(1);\nEND\n"
        "PARAMETR GAP;\n  TEXT_E=Gap; POZICE=58; EDIT=LINE;\nEND\n");
  testsupport::ScriptedDialogs dialogs;
  core::SetConfigDefaults();
  core::Settings.Adresare.KONFIG = dir.path();
  ParamFiles.clear();
  ParamFileCount = 0;
  ClearModuleTable();
  TVlastnostiPar state;
  ASSERT_TRUE(LoadModuleTable(state));
  ResetImageState();
  BasicConfigBlock[ModuleTypeIdByte - 1] = 40;
  StationImage.BasicLength = 100;
  TParamPages pages;
  controls::StringGridModel cells;
  TParamGrid grid(&cells);
  pages.Grids.insert(QStringLiteral("GridVF"), &grid);

  for (int action = 0; action < 2; ++action) {
    // One object spans one user action. It is made anew on each pass, so four fills give two
    // messages: the second fill of an action fails silently and the next action reports again.
    const TParFileReports reports;
    for (int fill = 0; fill < 2; ++fill) EXPECT_FALSE(FillParamGrid(pages, 0, false));
  }
  QStringList texts = dialogs.texts();
  const QString told =
      QStringLiteral("Syntactic error in file ") + dir.path() + QStringLiteral("/BROKEN.PAR at line 6.");
  EXPECT_EQ(texts, QStringList({told, told}));
  EXPECT_EQ(cells.Cell(0, 1), QString());
  ParamFiles.clear();
  ParamFileCount = 0;
  ClearModuleTable();
  ResetImageState();
  core::SetConfigDefaults();
}

// A value stored outside its limits (0 to 5000 here) is shown as stored,
// its value drawn in red; a value within them, or the name, is not; the
// bytes stay as they were.
TEST_F(WindowFill, ValueOutsideItsLimitsIsShownAsStoredAndMarked) {
  // 5000 is the limit itself and must still count as within it.
  for (const int stored : {6000, 5000}) {
    SCOPED_TRACE(stored);
    // The high byte comes first: 6000 is 0x1770, so 0x17 goes to index 104 and 0x70 to index 105.
    BasicConfigBlock[104] = quint8(stored >> 8);  // MEZERACOM1, 2 bytes at 105
    BasicConfigBlock[105] = quint8(stored);
    const TConfigBlockBytes before = BasicConfigBlock;
    TParamPages pages;
    controls::StringGridModel cells;
    TParamGrid grid(&cells);
    pages.Grids.insert(QStringLiteral("GridVF"), &grid);
    ASSERT_TRUE(FillParamGrid(pages, 0, false));
    int row = -1;
    // Row 0 holds the headings, and RowParam may give null for a row, so the pointer is tested
    // before its name is read.
    for (int r = 1; r < cells.RowCount(); ++r)
      if (const TEditPar *par = grid.RowParam(r); par && par->JmenoPar == u"MEZERACOM1") row = r;
    ASSERT_GT(row, 0);
    EXPECT_EQ(cells.Cell(1, row), QString::number(stored));
    EXPECT_EQ(grid.OutOfLimits[size_t(row)], stored > 5000);
    const quint32 valueText = grid.PaintCell(1, row, false, false, false, false).Text;
    EXPECT_EQ(valueText == GridRed, stored > 5000);
    EXPECT_NE(grid.PaintCell(0, row, false, false, false, false).Text, GridRed);
    EXPECT_EQ(BasicConfigBlock, before);
  }
}

// A module with twenty address entries: the rows past the sixteenth are
// address rows too, a blank RET column drawn red as on every other.
TEST_F(WindowFill, EveryRowOfAFullAddressPageIsAnAddressRow) {
  // FindModuleEntry counts from 1, hence the subtraction. The reference makes the changes below
  // act on the table itself.
  TModuleEntry &module = ModuleTable[size_t(FindModuleEntry(1) - 1)];
  const auto entries = paramstest::FillEveryAddressEntry(module);
  TParamPages pages;
  pages.NetworkOpen = true;
  pages.ActiveNa = 0x8001;
  controls::StringGridModel cells;
  TParamGrid grid(&cells);
  pages.Grids.insert(QStringLiteral("GridAdr"), &grid);
  FillAddressPage(pages);
  // Done before the first ASSERT, which would leave the test at once on failure and skip this
  // assignment to the shared table.
  module.numaddr = entries;
  ASSERT_EQ(cells.RowCount(), MaxAddrEntries + 1);
  // Row 18 is the eighteenth entry, past the sixteenth. Its blank is a single space, not an empty
  // text, and the red is the cell's background, not its text colour.
  ASSERT_EQ(cells.Cell(1, 18), QStringLiteral(" "));
  EXPECT_EQ(grid.PaintCell(1, 18, false, false, false, false).Background, GridRed);
}

}  // namespace
