#include "params/paramgrid.h"

#include <gtest/gtest.h>

#include "params/seznamparametru.h"

using namespace params;

namespace {

// One description file of a label, two parameters under it and a hex
// parameter, shown as rows 1..4 of a grid.
class ParamGridRows : public ::testing::Test {
 protected:
  void SetUp() override {
    TSeznamParametru file;
    TEditPar label;
    label.JmenoPar = QStringLiteral("LAB");
    label.LabelNode = 5;
    TEditPar a;
    a.JmenoPar = QStringLiteral("A");
    a.LabelRef = 5;
    TEditPar b = a;
    b.JmenoPar = QStringLiteral("B");
    b.import = 0;
    TEditPar hex;
    hex.JmenoPar = QStringLiteral("H");
    hex.Format = zH;
    file.Par = {label, a, b, hex};
    ParamFiles = {file};
    ParamFileCount = 1;
    cells.setColCount(4);
    cells.setRowCount(5);
    for (int r = 1; r <= 4; ++r) {
      grid.LinePole[r] = {1, quint16(r), false};
      grid.PovolenaEditace[r] = r != 3;
    }
    cells.setRow(0, {QStringLiteral("Parameter"), QStringLiteral("Value"), QStringLiteral("Init"),
                     QStringLiteral("Unit")});
    cells.setRow(1, {QStringLiteral("Group")});
    cells.setRow(2, {QStringLiteral("A"), QStringLiteral("5"), QStringLiteral("(5)"), QStringLiteral("ms")});
    cells.setRow(3, {QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("(1)"), QString()});
    cells.setRow(4, {QStringLiteral("H"), QStringLiteral("10H"), QStringLiteral("(16)"), QString()});
  }
  void TearDown() override {
    ParamFiles.clear();
    ParamFileCount = 0;
  }
  controls::StringGridModel cells;
  TParamGrid grid{&cells};
};

TEST_F(ParamGridRows, ImportColumnsSelectOnlyImportableRowsThatDiffer) {
  grid.ASeznamImportHodnot = {QString(), QStringLiteral("7"), QStringLiteral("9"), QStringLiteral(" 10H ")};
  grid.SetExistImport(true);
  ASSERT_EQ(cells.ColCount(), 6);
  EXPECT_EQ(cells.Cell(2, 0), QStringLiteral("Import"));
  EXPECT_EQ(cells.Cell(4, 2), QStringLiteral("(5)"));
  EXPECT_EQ(cells.Cell(5, 2), QStringLiteral("ms"));
  EXPECT_EQ(cells.Cell(2, 2), QStringLiteral("7"));
  EXPECT_TRUE(grid.ImportVybran[2]);
  EXPECT_FALSE(grid.ImportVybran[3]);  // import not allowed
  EXPECT_FALSE(grid.ImportVybran[4]);  // same value after trimming

  // Clicks in the mark column toggle only a row that may be imported.
  EXPECT_TRUE(grid.ToggleImport(3, 2));
  EXPECT_FALSE(grid.ImportVybran[2]);
  EXPECT_FALSE(grid.ToggleImport(3, 4));
  EXPECT_FALSE(grid.ToggleImport(3, 3));
  EXPECT_FALSE(grid.ToggleImport(2, 2));
  grid.VyberSelImportVse();
  EXPECT_TRUE(grid.ImportVybran[2]);
  EXPECT_FALSE(grid.ImportVybran[4]);

  // On again while importing puts the four columns back; off only clears
  // the flag and leaves the columns as they are.
  grid.SetExistImport(true);
  EXPECT_TRUE(grid.ExistImport());
  EXPECT_EQ(cells.ColCount(), 4);
  EXPECT_EQ(cells.Cell(2, 2), QStringLiteral("(5)"));
  EXPECT_EQ(cells.Cell(3, 2), QStringLiteral("ms"));
  grid.SetExistImport(false);
  EXPECT_FALSE(grid.ExistImport());
  grid.SetExistImport(true);
  ASSERT_EQ(cells.ColCount(), 6);
  grid.SetExistImport(false);
  EXPECT_FALSE(grid.ExistImport());
  EXPECT_EQ(cells.ColCount(), 6);
}

TEST_F(ParamGridRows, LabelsAndGroups) {
  EXPECT_EQ(grid.GetLabel(1), 5);
  EXPECT_EQ(grid.GetRefLabel(2), 5);
  EXPECT_EQ(grid.GetLabel(2), 0);
  grid.TypRadku[4] = rgPortType;
  grid.LinePole[4] = {};
  EXPECT_EQ(grid.GetRefLabel(4), 0);  // the row above is under the label, not the label
  grid.TypRadku[2] = rgPortType;
  EXPECT_EQ(grid.GetRefLabel(2), 5);  // a port type row below the label belongs to it
  EXPECT_EQ(grid.GetRefLabel(0), 0);
}

TEST_F(ParamGridRows, CursorStepsOverALabelRow) {
  cells.setRowCount(6);
  grid.LinePole[5] = {1, 2, false};
  grid.LinePole[4] = {1, 1, false};  // a second label at row 4
  EXPECT_EQ(grid.NextRow(3, +1), 5);
  EXPECT_EQ(grid.NextRow(5, -1), 3);
  EXPECT_EQ(grid.NextRow(2, -1), 1);  // the first data row is not skipped upwards
  EXPECT_EQ(grid.NextRow(5, +1), 5);
}

TEST_F(ParamGridRows, PaintRules) {
  // A hex value 10H against an initial 16 shows no differs-from-initial mark;
  // a decimal row whose value differs shows one, when the picture is set.
  EXPECT_FALSE(grid.PaintCell(0, 4, false, false, true, false).RozInitMark);
  cells.setCell(1, 2, QStringLiteral("6"));
  EXPECT_TRUE(grid.PaintCell(0, 2, false, false, true, false).RozInitMark);
  cells.setCell(1, 3, QStringLiteral("2"));
  EXPECT_FALSE(grid.PaintCell(0, 3, false, false, true, false).RozInitMark);  // not editable

  // Selecting a row under the label makes its group the selected one.
  const TCellPaint sel = grid.PaintCell(0, 2, true, false, true, false);
  EXPECT_EQ(grid.VybranaSkupina, 5);
  EXPECT_EQ(sel.Background, GridLime);
  EXPECT_EQ(grid.PaintCell(1, 3, false, false, true, false).Background, GridGroupColor);
  EXPECT_EQ(grid.PaintCell(1, 3, false, false, true, false).Text, GridGrey);  // not editable
  EXPECT_EQ(grid.PaintCell(0, 3, false, false, false, false).Text, GridBlue);
  EXPECT_EQ(grid.PaintCell(1, 4, false, false, true, false).Background, GridWhite);
  EXPECT_EQ(grid.PaintCell(1, 4, true, false, true, false).Background, GridYellow);  // other group
  EXPECT_EQ(grid.PaintCell(1, 0, false, true, true, false).Background, GridLime);    // fixed

  // An address row without a value is red with yellow text, and selecting
  // an address row ends the group.
  grid.TypRadku[4] = rgAdresy;
  cells.setCell(1, 4, QStringLiteral("  "));
  const TCellPaint addr = grid.PaintCell(1, 4, true, false, true, false);
  EXPECT_EQ(addr.Background, GridRed);
  EXPECT_EQ(addr.Text, GridYellow);
  EXPECT_EQ(grid.VybranaSkupina, -1);
}

TEST_F(ParamGridRows, ImportMarkIsPaintedForSelectedDifferingRows) {
  grid.ASeznamImportHodnot = {QString(), QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("10H")};
  grid.SetExistImport(true);
  EXPECT_TRUE(grid.PaintCell(3, 2, false, false, true, true).ImportMark);
  EXPECT_FALSE(grid.PaintCell(3, 2, false, false, true, true).DrawText);
  EXPECT_FALSE(grid.PaintCell(3, 4, false, false, true, true).ImportMark);
  EXPECT_FALSE(grid.PaintCell(3, 2, false, false, true, false).ImportMark);  // no picture
}

}  // namespace
