// The editor's pages on a real display: every cell's text fits its column
// and the dialogs' captions are not cut. With QX_HOLD_MS set, each page
// stays shown that long (for screenshots).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/samplestation_test.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/ui/tfedip.h"
#include "params/ui/tfeditgroup.h"
#include "params/ui/tfmaskedit.h"
#include "params/ui/tfparam.h"
#include "params/ui/tfprepbut.h"
#include "params/ui/tfradbut.h"
#include "params/ui/tstringgrid1.h"
#include "support/scripteddialogs.h"

using namespace params;

namespace {

// Without QX_HOLD_MS the value is 0 and the tests run straight through; a negative value does not
// wait either.
void holdPage() {
  const int ms = qEnvironmentVariableIntValue("QX_HOLD_MS");
  if (ms > 0) QTest::qWait(ms);
}

TEST(EditorPagesOnScreen, CellsFitTheirColumns) {
  testsupport::ScriptedDialogs dialogs;
  ASSERT_NO_FATAL_FAILURE(paramstest::LoadModules());
  paramstest::SampleQx200E();
  // The feature bits are counted from the end of the block: with a length of 32, byte 31 is the
  // last one and holds the lowest features, so 0x07 sets bits 0, 1 and 2.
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
    // Column widths and positions are read right after this, so the posted layout request must be
    // delivered first; otherwise the grid could still have its geometry from before the page was
    // shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the page lays itself out
    holdPage();
    for (TStringGrid1 *grid : tabs->widget(i)->findChildren<TStringGrid1 *>()) {
      if (!grid->isVisible()) continue;
      const QFontMetrics fm(grid->font());
      // Counting starts at row 0, so the top row is held to the same widths as the rows below it.
      for (int r = 0; r < grid->RowCount(); ++r)
        for (int c = 0; c < grid->ColCount(); ++c) {
          const QString text = grid->Cells(c, r);
          // Where the rows have ExistImport() set, column 3 is left out, so a text there may be
          // wider than its column without failing the test.
          if (grid->Rows().ExistImport() && c == 3) continue;
          // The last column is judged by the space from its left edge to the right edge of the
          // viewport, not by its nominal width, since what lies beyond the viewport is not seen.
          // In a viewport of 600 pixels with the column starting at 450 the room is 150.
          const bool last = c == grid->ColCount() - 1;
          const int room =
              last ? grid->viewport()->width() - grid->columnViewportPosition(c) : grid->columnWidth(c);
          // Four pixels of the room are kept free of text: a column 150 pixels wide takes a text
          // of up to 146.
          EXPECT_GE(room - 4, fm.horizontalAdvance(text))
              << grid->objectName().toStdString() << " " << r << "," << c << " " << text.toStdString();
        }
    }
  }
  // Each tab's caption fits on the bar.
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->isTabVisible(i)) {
      // The ampersand only marks the shortcut letter and is not drawn, so it is taken out before
      // measuring. tabText returns a copy, and the tab's own caption stays as it is.
      EXPECT_GE(tabs->tabBar()->tabRect(i).width(),
                QFontMetrics(tabs->font()).horizontalAdvance(tabs->tabText(i).remove(u'&')));
    }
  paramstest::UnloadModules();
}

// No caption or text of the small editors is cut.
void expectNothingClipped(QDialog &d) {
  // The dialog is shown without exec(), so control comes back here for measuring. If it is never
  // exposed, the ASSERT leaves this helper only and the calling test goes on with its next dialog.
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  holdPage();
  for (QWidget *w : d.findChildren<QWidget *>()) {
    if (!w->isVisible()) continue;
    if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)) {
      EXPECT_GE(w->width(), w->minimumSizeHint().width())
          << d.objectName().toStdString() << " " << w->objectName().toStdString();
    }
    if (auto *box = qobject_cast<QGroupBox *>(w)) {
      // The title needs its own width plus 16 pixels, as a group box's size hint is not consulted
      // here.
      EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(box->title()) + 16)
          << d.objectName().toStdString() << " " << box->objectName().toStdString();
    }
  }
  d.close();
}

// One parameter description serves all six dialogs. Only its Format changes on the way, and it
// must be set before Prepare; TfPrepBut and TfListEd run with the format left by the block before
// them. Each dialog lives in its own scope and is destroyed before the next is built.
TEST(EditorPagesOnScreen, SmallEditorsShowTheirTextsWhole) {
  testsupport::ScriptedDialogs dialogs;
  // The station image is global: clearing it here keeps values of earlier tests out of the
  // dialogs, and clearing it again at the end does the same for later ones.
  ResetImageState();
  TEditPar par;
  par.Popis = QStringLiteral("Maximum time between two retries of a message");
  par.Jednotka = QStringLiteral("h:mm");
  par.StrInit = QStringLiteral("1:30");
  par.KrizekText = QStringLiteral("Address from a DHCP server");
  par.PPozice = {TConfigBlock::Basic, 40};
  par.Delka = 4;
  par.GroupMax = 2;
  for (int i = 0; i < 5; ++i) par.ParVycetZobr << TVycetItem{QStringLiteral("Choice number %1").arg(i), i};
  // PrvkuVyctu states the number of choices separately from the list, so it has to match the five
  // items appended above, whose values run from 0 to 4.
  par.PrvkuVyctu = 5;
  {
    TfEdIp d;
    par.Format = zIP;
    d.Prepare(par);
    expectNothingClipped(d);
  }
  {
    TfMaskEdit d;
    par.Format = zHodMin;
    d.Prepare(par);
    expectNothingClipped(d);
  }
  {
    TfPrepBut d;
    d.Prepare(par);
    expectNothingClipped(d);
  }
  {
    TfRadBut d;
    par.Format = zVycet;
    // This Prepare reports whether it succeeded, and the dialog is measured only if it did.
    ASSERT_TRUE(d.Prepare(par));
    expectNothingClipped(d);
  }
  {
    TfListEd d;
    d.Prepare(par);
    expectNothingClipped(d);
  }
  {
    TfEditGroup d;
    par.Format = zGroup;
    d.Prepare(par);
    expectNothingClipped(d);
  }
  ResetImageState();
}

TEST(EditorPagesOnScreen, DatabaseRecordPage) {
  testsupport::ScriptedDialogs dialogs;
  ASSERT_NO_FATAL_FAILURE(paramstest::LoadModules());
  network::TDBXML db;
  db.Add();
  db.SetPol("ZM", "NAZEV", "Water tower north");
  db.SetPol("ZM", "ZKRATKA", "WTN");
  db.SetPol("VF", "MODUL", "6");
  db.SetPol("VF", "ADR1", "8201H");
  db.SetPol("VF", "LADR1", "5");
  db.SetPol("VF", "SOFTFUNKCECOM1", "0009H");
  // The record is built in memory and never saved. It goes into the station image before the form
  // is filled, as FillAllPages is not given the record itself.
  ASSERT_TRUE(LoadImageFromDb(db, true, nullptr));
  TfParam form;
  form.NastaveniOvlPrvku(true);
  form.ShowDatabaseRecord(
      QStringLiteral("Water tower north (WTN)"),
      QStringLiteral("Module: QX-200E\nNA/IA 1: 8201H/5\nNA/IA 2: 8202H/6\nRadio frequency: 433125"));
  form.FillAllPages(false);
  auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
  tabs->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tlacObec")));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  holdPage();
  for (QLabel *label : form.findChildren<QLabel *>())
    if (label->isVisible()) {
      EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->objectName().toStdString();
    }
  EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(form.findChild<QWidget *>(QStringLiteral("tlacVyr")))));
  // The basic page opens on its first row, and its scroll bar says so.
  const QSize first = form.size();
  // The window is made low so that the grid no longer fits and has something to scroll.
  form.resize(first.width(), 420);
  TStringGrid1 *vf = form.GridByName(QStringLiteral("GridVF"));
  // Climbs from the grid through its parents to the widget that is a page of the tabs, and brings
  // that page to the front. indexOf gives -1 for the widgets in between.
  for (QWidget *w = vf; w; w = w->parentWidget())
    if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // With nothing to scroll the two checks below would hold trivially, so the test stops here if
  // the range is empty.
  ASSERT_GT(vf->verticalScrollBar()->maximum(), 0) << "a page longer than the window";
  // rowAt(0) names the row at the top edge of the viewport. The view and the bar are checked
  // separately, since one could be at the start while the other is not.
  EXPECT_EQ(vf->rowAt(0), 0);
  EXPECT_EQ(vf->verticalScrollBar()->value(), vf->verticalScrollBar()->minimum());
  tabs->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tlacObec")));
  // Every field keeps its height at the window's first size and at smaller
  // ones: the page scrolls rather than squeezing the fields.
  for (const QSize size : {first, QSize(1000, 700), QSize(800, 500)}) {
    // Starting from the first size, the window shrinks step by step; each size needs its own
    // layout pass before the heights mean anything.
    form.resize(size);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QLineEdit *edit : form.findChild<QWidget *>(QStringLiteral("tlacObec"))->findChildren<QLineEdit *>())
      EXPECT_GE(edit->height(), edit->minimumSizeHint().height())
          << edit->objectName().toStdString() << " at " << size.width() << "x" << size.height();
  }
  paramstest::UnloadModules();
}

}  // namespace
