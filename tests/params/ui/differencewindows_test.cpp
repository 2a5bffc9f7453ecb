// The difference list with "&Use DBF" and the module-differences question
// asked by the configuration write.
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "../sampleconfig_test.h"
#include "controls/ui/tlistboxex.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "params/configwrite.h"
#include "params/modulecheck.h"
#include "params/ui/tfrozdilmod.h"
#include "params/ui/tftablist.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"

using namespace params;
using namespace paramstest;

namespace {

// Fixture for the two difference windows. The list window is shared and outlives each test, so
// tests reach it through TabListWindow() and TearDown closes it; the module question is a modal
// dialog that each test answers with a callback registered beforehand.
class DifferenceWindows : public SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    InstallModuleDifferencesDialog();
  }
  void TearDown() override {
    // The hook set in SetUp is emptied before the base class tears down, so later tests do not
    // inherit this dialog.
    SetModuleDifferencesDialog({});
    TabListWindow().close();
    SampleConfig::TearDown();
  }
};

TEST_F(DifferenceWindows, ListShowsTheReportAndUseDbfTakesTheDatabaseValues) {
  const QString file = dir_.filePath(QStringLiteral("Rozdily.txt"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Two CRLF-ended lines must give exactly two items: the final line end adds no empty third one.
  // Tabs stay in the item text, where they separate the columns.
  f.write(core::ToCp1250(QStringLiteral("Radio frequency\t433200\t433125\r\nRelay table content\r\n")));
  f.close();
  // The two blocks differ in every byte written: i equals 200 - i only at 100, just past the loop.
  // A byte that was not copied, or was copied by mistake, therefore always shows.
  for (int i = 0; i < 100; ++i) {
    BasicConfigBlock[size_t(i)] = quint8(i);
    DbBasicConfigBlock[size_t(i)] = quint8(200 - i);
  }
  StationImage.DbBasicLength = 77;

  ShowDifferenceList(file, QString());
  TfTabList &w = TabListWindow();
  auto *list = w.findChild<controls::TListBoxEx *>(QStringLiteral("ListBox1"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Radio frequency\t433200\t433125"));
  EXPECT_TRUE(list->TabString().startsWith(QStringLiteral("270|0;450|0;600|0;")));

  int used = 0;
  QObject listener;  // the window outlives the test: the connection must not
  QObject::connect(&w, &TfTabList::DbfUsed, &listener, [&used] { ++used; });
  QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("butDBF")), Qt::LeftButton);
  EXPECT_EQ(used, 1);
  EXPECT_FALSE(w.isVisible());
  for (int i = 0; i < 100; ++i) {
    // Bytes 8 to 10 hold the serial number and must survive the copy. Byte 7 becomes 193, byte 8
    // stays 8 and byte 11 becomes 189.
    const bool serial = i >= 8 && i <= 10;
    EXPECT_EQ(BasicConfigBlock[size_t(i)], serial ? quint8(i) : quint8(200 - i)) << i;
  }
  EXPECT_EQ(StationImage.BasicLength, 77);

  // A missing file must also clear the two items of the earlier report, so no stale differences
  // remain beside the message. The list pointer still serves because the same window is filled
  // again.
  ShowDifferenceList(dir_.filePath(QStringLiteral("none.txt")), QString());
  EXPECT_EQ(list->count(), 0);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.messages[0].text.endsWith(QStringLiteral("none.txt not found!")));
}

// The write to a station of another type asks; each answer decides.
TEST_F(DifferenceWindows, ModuleDifferencesAnswers) {
  struct Case {
    const char *name;
    std::function<void(TfRozdilMod *)> act;
    int returned;
  } cases[] = {
      {"cancel",
       [](TfRozdilMod *d) { QTest::mouseClick(d->findChild<QPushButton *>(u"Button2"_qs), Qt::LeftButton); },
       WriteModuleRefused},
      {"escape", [](TfRozdilMod *d) { QTest::keyClick(d, Qt::Key_Escape); }, WriteModuleRefused},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each answer starts from a reset image, so the first case cannot influence the second.
    ResetImageState();
    setModule(24);
    // The station's module id 6 against the image's module 24 is what raises the question.
    ReadModuleId = 6;
    bool shown = false;
    // Registered before the write, because the modal dialog blocks the call until it is answered.
    // The flag proves that the dialog really opened; a refusal alone would not.
    testsupport::AnswerModal<TfRozdilMod>([&](TfRozdilMod *d) {
      shown = true;
      auto *known = d->findChild<TStringGrid1 *>(u"GridVFKompatib"_qs);
      EXPECT_EQ(known->Cells(1, 0), QStringLiteral("Imported value"));
      c.act(d);
    });
    quint16 result = 0;
    EXPECT_EQ(WriteConfigToStation(0, false, false, result, true, nullptr), c.returned);
    EXPECT_TRUE(shown);
    // Starting from 0, the result shows that a refusal also reports 0xFE through the output
    // argument, besides the return value.
    EXPECT_EQ(result, 0xFE);
  }

  // Continue with "Not to change".
  setModule(24);
  // This part calls the question directly instead of going through the write, so the test builds
  // the carry tables itself.
  BuildCarryTables();
  testsupport::AnswerModal<TfRozdilMod>([](TfRozdilMod *d) {
    d->findChild<QRadioButton *>(u"rVyberKeep"_qs)->setChecked(true);
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
  });
  EXPECT_EQ(RunModuleDifferences(6), rmPonechatPuvodni);
}

// A carried-over parameter the user may edit is drawn as editable when selected.
TEST_F(DifferenceWindows, EditableParametersAreDrawnAsEditable) {
  setModule(24);
  ASSERT_TRUE(BuildCarryTables());
  testsupport::AnswerModal<TfRozdilMod>([](TfRozdilMod *d) {
    auto *grid = d->findChild<TStringGrid1 *>(u"GridVFKompatib"_qs);
    // Row 0 holds the headings, so the search starts at 1. It stops at RowCount() when the name is
    // absent, which the assertion below catches.
    int row = 1;
    while (row < grid->RowCount() && grid->Cells(0, row) != u"Radio frequency"_qs) ++row;
    ASSERT_LT(row, grid->RowCount());
    // The model index takes row then column, the reverse of Cells(column, row).
    const QModelIndex value = grid->Model()->index(row, 1);
    // The row may lie outside the visible part; it must be scrolled in before visualRect gives a
    // point that can be clicked.
    grid->scrollTo(value);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(value).center());
    ASSERT_EQ(grid->Row(), row);
    // Sampled one pixel inside the cell's corner, to read the background rather than the text in
    // the middle.
    EXPECT_EQ(grid->viewport()->grab().toImage().pixelColor(grid->visualRect(value).topLeft() + QPoint(1, 1)),
              QColor::fromRgb(GridYellow));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  RunModuleDifferences(6);
}

// Parameters of the RF and CIO windows known on both sides are listed as
// carried over; the serial number, the module id and factory ones never.
TEST_F(DifferenceWindows, CarriedOverParametersAreListed) {
  setModule(24);
  ASSERT_TRUE(BuildCarryTables());
  QList<TDifferenceRow> rows;
  QString path;
  ASSERT_TRUE(CollectModuleDifferences(0, 24, rows, path));
  ASSERT_FALSE(rows.isEmpty());
  QStringList names;
  for (const TDifferenceRow &r : rows) names << r.Cells[0];
  EXPECT_TRUE(names.contains(QStringLiteral("Radio frequency")));
  EXPECT_FALSE(names.contains(QStringLiteral("Serial number")));
  EXPECT_FALSE(names.contains(QStringLiteral("Module type")));
  // The first argument picks the list: 0 gave the carried-over parameters, 1 gives those not known
  // on both sides. The same rows variable is passed again, so the call must also drop the earlier
  // entries.
  ASSERT_TRUE(CollectModuleDifferences(1, 24, rows, path));
  EXPECT_TRUE(rows.isEmpty());  // every parameter of the same file is known
}

}  // namespace
