// The serial-number dialog and the editor's file buttons on a real
// display: no text cut. With QX_HOLD_MS set, each window stays shown that
// long (for screenshots).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include "network/networkmodel.h"
#include "params/dbstore.h"
#include "params/samplestation_test.h"
#include "params/stationimage.h"
#include "params/ui/tfnesradr.h"
#include "params/ui/tfparam.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"

using namespace params;

namespace {

// An unset or non-numeric QX_HOLD_MS reads as 0, so an ordinary run does not wait here. qWait
// keeps handling events, so the window is painted while it is held.
void hold() {
  if (const int ms = qEnvironmentVariableIntValue("QX_HOLD_MS"); ms > 0) QTest::qWait(ms);
}

// Looks at every descendant of the widget, not at the widget itself. Hidden ones are skipped,
// which leaves out the tab pages that are not in front.
void expectWhole(QWidget &w) {
  for (QWidget *c : w.findChildren<QWidget *>()) {
    if (!c->isVisible()) continue;
    if (qobject_cast<QLabel *>(c) || qobject_cast<QAbstractButton *>(c)) {
      EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
    }
    if (auto *box = qobject_cast<QGroupBox *>(c)) {
      // A box's title is measured by its own font, with 16 pixels added beside the text: a title
      // 100 pixels wide needs a box of at least 116.
      EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(box->title()) + 16)
          << box->objectName().toStdString();
    }
  }
}

TEST(EditorFilesOnScreen, SerialNumberDialogShowsItsLinesWhole) {
  testsupport::FakeNetwork fake;
  network::TStationRecord a, b;
  a.SetComboRow(QStringLiteral("PUMP01\tPump house at the river bank\t12,13"));
  a.Serial = 104711;
  b.SetComboRow(QStringLiteral("TANK2\tWater tank\t14"));
  b.Serial = 104712;
  network::Stations().SetAll({a, b});
  fake.setRows({a.ComboRow(), b.ComboRow()}, {a.Serial, b.Serial});
  ResetImageState();
  // The three bytes are the serial number, high byte first: 0x019907 is 104711, the serial of
  // station a above.
  BasicConfigBlock[8] = 0x01, BasicConfigBlock[9] = 0x99, BasicConfigBlock[10] = 0x07;
  StationImage.AddrNa[1] = 0x1234, StationImage.AddrIa[1] = 12;
  network::Net().ActiveNa = 0x1234;

  TfNesrAdr d;
  d.Prepare(2, 1, 2);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  hold();
  expectWhole(d);
  auto *list = d.findChild<QListWidget *>(QStringLiteral("ListBox1"));
  const QFontMetrics fm(list->font());
  // The viewport is the room left inside the frame and beside any scroll bar. Spaces at the ends
  // of a row are not counted, as losing them cuts no text.
  for (int i = 0; i < list->count(); ++i)
    EXPECT_GE(list->viewport()->width(), fm.horizontalAdvance(list->item(i)->text().trimmed())) << i;
  // The serial comes from the bytes set in BasicConfigBlock and the 12 from AddrIa[1].
  EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral(" 104711      12"));
  d.close();
  // The station list and ActiveNa outlive the test, so they are put back for the tests that
  // follow.
  network::Stations().Clear();
  network::Net().ActiveNa = 0;
}

TEST(EditorFilesOnScreen, FileButtonsOfEveryPageAreWhole) {
  testsupport::ScriptedDialogs dialogs;
  ASSERT_NO_FATAL_FAILURE(paramstest::LoadModules());
  paramstest::SampleQx200E();
  testsupport::FakeNetwork fake;
  fake.setRows({QStringLiteral("PUMP01\tPump house at the river bank\t5")}, {104711});
  // The fake network has one row only, so the 12 in the "Index/total 1/12" title checked at the
  // end comes from this count and not from the rows.
  network::Net().DbStationCount = 12;
  DbStoreState().MatchedDbStation = 1;
  TfParam form;
  form.Pages().ActiveNa = 0x8201;
  form.FillAllPages(true);
  form.ShowStationHeader(1);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
  for (int i = 0; i < tabs->count(); ++i) {
    if (!tabs->isTabVisible(i)) continue;
    tabs->setCurrentIndex(i);
    // Layout requests are posted, not carried out at once. Without this delivery the widths could
    // be measured before the new page has its final geometry, since hold() normally does not wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the page lays itself out
    hold();
    SCOPED_TRACE(tabs->widget(i)->objectName().toStdString());
    expectWhole(*tabs->widget(i));
  }
  // The pages were checked one by one; this pass also reaches what lies outside the tabs, such as
  // the station header.
  expectWhole(form);
  EXPECT_EQ(form.findChild<QGroupBox *>(QStringLiteral("gInfo"))->title(),
            QStringLiteral("Index/total 1/12"));
  network::Net().DbStationCount = 0;
  DbStoreState() = {};
  paramstest::UnloadModules();
}

}  // namespace
