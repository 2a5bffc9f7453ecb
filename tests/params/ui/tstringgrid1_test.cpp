/*
 * Checks how the parameter grid treats its rows: the arrow keys skip label rows, and a click in
 * the mark column toggles an import mark only where the imported value differs. The rows find
 * their parameters through the global ParamFiles, which the fixture fills before the grid is shown
 * and empties afterwards.
 */
#include "params/ui/tstringgrid1.h"

#include <gtest/gtest.h>

#include <QTest>

#include "params/seznamparametru.h"

using namespace params;

namespace {

// A grid of a label and two rows under it, then a second label and a row.
class ParamGridWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    TSeznamParametru file;
    TEditPar label;
    label.JmenoPar = QStringLiteral("LAB");
    label.LabelNode = 4;
    TEditPar value;
    value.JmenoPar = QStringLiteral("V");
    value.LabelRef = 4;
    file.Par = {label, value};
    params::ParamFiles = {file};
    ParamFileCount = 1;
    grid.setColCount(4);
    grid.setRowCount(6);
    const int kinds[] = {0, 1, 2, 2, 1, 2};  // 1: label, 2: value
    for (int r = 1; r < 6; ++r) {
      // Both numbers count from 1: the first file, then its parameter 1 (the label) or 2 (the
      // value). Rows 1 and 4 become labels, rows 2, 3 and 5 values.
      grid.Rows().LinePole[size_t(r)] = {1, quint16(kinds[r]), false};
      grid.Rows().PovolenaEditace[size_t(r)] = true;
      grid.setCells(0, r, QStringLiteral("row %1").arg(r));
      grid.setCells(1, r, QStringLiteral("1"));
    }
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }
  void TearDown() override {
    params::ParamFiles.clear();
    ParamFileCount = 0;
  }
  TStringGrid1 grid;
};

TEST_F(ParamGridWidget, ArrowKeysStepOverLabelRows) {
  grid.setCurrent(1, 3);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(grid.Row(), 5);  // over the label at row 4
  QTest::keyClick(&grid, Qt::Key_Up);
  EXPECT_EQ(grid.Row(), 3);
  QTest::keyClick(&grid, Qt::Key_Up);
  EXPECT_EQ(grid.Row(), 2);
}

TEST_F(ParamGridWidget, ClickInTheMarkColumnTogglesAnImportableRow) {
  // The entry at index r - 1 belongs to row r. Row 2 holds "1" and is offered "7", so it starts
  // marked.
  grid.Rows().ASeznamImportHodnot = {QString(), QStringLiteral("7"), QStringLiteral("1")};
  grid.setExistImport(true);
  // Turning the import on widens the grid from 4 to 6 columns; column 3 then holds the marks.
  ASSERT_EQ(grid.ColCount(), 6);
  EXPECT_EQ(grid.ColWidths(3), 15);
  EXPECT_TRUE(grid.Rows().ImportVybran[2]);
  EXPECT_FALSE(grid.Rows().ImportVybran[3]);  // same value
  auto click = [&](int row) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.Model()->index(row, 3)).center());
  };
  click(2);
  EXPECT_FALSE(grid.Rows().ImportVybran[2]);
  click(2);
  EXPECT_TRUE(grid.Rows().ImportVybran[2]);
  click(3);
  EXPECT_FALSE(grid.Rows().ImportVybran[3]);
}

}  // namespace
