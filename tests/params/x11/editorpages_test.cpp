// The editor's pages on a real display: every cell's text fits its column
// and the dialogs' captions are not cut. With QX_HOLD_MS set, each page
// stays shown that long (for screenshots).

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTabWidget>
#include <QTest>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/scripteddialogs.h"

using namespace params;

namespace {

void hold() {
  const int ms = qEnvironmentVariableIntValue("QX_HOLD_MS");
  if (ms > 0) QTest::qWait(ms);
}

TEST(EditorPagesOnScreen, CellsFitTheirColumns) {
  testsupport::ScriptedDialogs dialogs;
  core::SetConfigDefaults();
  core::Settings.Adresare.KONFIG = QStringLiteral(QX_SOURCE_DIR "/data/config");
  ParamFiles.clear();
  ParamFileCount = 0;
  ClearModuleTable();
  TVlastnostiPar state;
  ASSERT_TRUE(LoadModuleTable(state));
  ResetImageState();
  ResetFillRecords();
  BasicConfigBlock[ModuleTypeIdByte - 1] = 6;
  ExtendedConfigBlock[1] = 0x20;
  BasicConfigBlock[99] = 0x09;
  BasicConfigBlock[108] = 0x01;
  StationImage.BasicLength = 112;
  StationImage.ExtendedLength = 100;
  StationImage.PortLength = {0, 5, 0, 4};
  StationImage.AddrNa[1] = 0x8201, StationImage.AddrIa[1] = 5, StationImage.AddrRoute[1] = 0x80;
  StationImage.FeatureLength = 32;
  FeatureBlock[31] = 0x07;  // features 0..2 supported

  TfParam form;
  form.Pages().ActiveNa = 0x8201;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
  for (int i = 0; i < tabs->count(); ++i) {
    if (!tabs->isTabVisible(i)) continue;
    tabs->setCurrentIndex(i);
    QTest::qWait(50);
    hold();
    for (TStringGrid1 *grid : tabs->widget(i)->findChildren<TStringGrid1 *>()) {
      if (!grid->isVisible()) continue;
      const QFontMetrics fm(grid->font());
      for (int r = 0; r < grid->RowCount(); ++r)
        for (int c = 0; c < grid->ColCount(); ++c) {
          const QString text = grid->Cells(c, r);
          if (grid->Rows().ExistImport() && c == 3) continue;
          const bool last = c == grid->ColCount() - 1;
          const int room =
              last ? grid->viewport()->width() - grid->columnViewportPosition(c) : grid->columnWidth(c);
          EXPECT_GE(room - 4, fm.horizontalAdvance(text))
              << grid->objectName().toStdString() << " " << r << "," << c << " " << text.toStdString();
        }
    }
  }
  // Each tab's caption fits on the bar.
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->isTabVisible(i))
      EXPECT_GE(tabs->tabBar()->tabRect(i).width(),
                QFontMetrics(tabs->font()).horizontalAdvance(tabs->tabText(i).remove(u'&')));
  ParamFiles.clear();
  ParamFileCount = 0;
  ClearModuleTable();
  ResetImageState();
}

}  // namespace
