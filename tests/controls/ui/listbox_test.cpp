/*
 * Checks two list boxes by what they measure, draw and show as hints. Most tests add items, show
 * the list so that its viewport and scroll bars are laid out, and then find rows through
 * visualRect, whose viewport coordinates serve both for reading pixels from a grab and for aiming
 * the mouse. Hints are tested by asking the list what it would show and by sending it the events
 * that bring a hint up or take it down.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>

#include "controls/ui/showwindow.h"
#include "controls/ui/tenhlistbox.h"
#include "controls/ui/thintwindowex.h"
#include "controls/ui/tlistboxex.h"

using namespace controls;

namespace {

// Columns of a row band of img that hold a pixel other than background.
QList<int> InkColumns(const QImage &img, const QRect &band, const QColor &background) {
  QList<int> cols;
  for (int x = band.left(); x <= band.right(); ++x)
    for (int y = band.top(); y <= band.bottom(); ++y)
      if (img.pixelColor(x, y) != background) {
        cols << x;
        // One hit is enough for a column, so each is listed once and in rising order; callers
        // compare whole lists and rely on first() and last().
        break;
      }
  return cols;
}

}  // namespace

TEST(TEnhListBoxUi, HorizontalExtentFollowsTheWidestItem) {
  TEnhListBox l;
  l.resize(80, 100);
  l.setHorzScrollBar(true);
  l.Add(QStringLiteral("short"));
  l.Add(QStringLiteral("a much much longer item of the list"));
  l.Add(QStringLiteral("medium sized one"));
  // Measured by the list itself, so the expected extent holds for whatever font the platform
  // supplies.
  const int widest = l.ItemWidth(QStringLiteral("a much much longer item of the list"));
  EXPECT_EQ(l.HorizontalExtent(), widest);
  ASSERT_TRUE(ShowActive(l));
  // The scroll range is the part of the extent that does not fit in the viewport.
  EXPECT_EQ(l.horizontalScrollBar()->maximum(), widest - l.viewport()->width());

  // takeItem hands the item over to the caller, hence the delete. The rows move up after it, so
  // the next takeItem(0) removes the long item.
  delete l.takeItem(0);  // narrower: no change
  EXPECT_EQ(l.HorizontalExtent(), widest);
  delete l.takeItem(0);  // the widest
  EXPECT_EQ(l.HorizontalExtent(), l.ItemWidth(QStringLiteral("medium sized one")));

  l.setHorzScrollBar(false);
  EXPECT_EQ(l.HorizontalExtent(), 0);
  // Switching the bar back on has to measure the items again, as the extent was 0 while it was
  // off.
  l.setHorzScrollBar(true);
  EXPECT_EQ(l.HorizontalExtent(), l.ItemWidth(QStringLiteral("medium sized one")));
  l.clear();
  EXPECT_EQ(l.HorizontalExtent(), 0);
  EXPECT_EQ(l.MaxWidth(), 0);
}

TEST(TEnhListBoxUi, TrackingWhileTheThumbIsDragged) {
  TEnhListBox l;
  l.resize(150, 100);
  for (int i = 0; i < 100; ++i) l.Add(QStringLiteral("item %1").arg(i));
  ASSERT_TRUE(ShowActive(l));
  QScrollBar *sb = l.verticalScrollBar();
  ASSERT_TRUE(sb->isVisible());
  // QScrollBar keeps its own initStyleOption protected, so the slider fields are filled in by
  // hand. initFrom covers just the general widget state, and without range, position and page step
  // the style would place the thumb elsewhere.
  QStyleOptionSlider opt;
  opt.initFrom(sb);
  opt.orientation = Qt::Vertical;
  opt.minimum = sb->minimum();
  opt.maximum = sb->maximum();
  opt.sliderPosition = sb->sliderPosition();
  opt.sliderValue = sb->value();
  opt.pageStep = sb->pageStep();
  opt.singleStep = sb->singleStep();
  const QRect thumb = sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, sb);
  EXPECT_FALSE(l.Tracking());
  // The press alone starts tracking; no movement is needed. It has to hit the thumb, not the
  // groove beside it.
  QTest::mousePress(sb, Qt::LeftButton, {}, thumb.center());
  EXPECT_TRUE(l.Tracking());
  QTest::mouseRelease(sb, Qt::LeftButton, {}, thumb.center());
  EXPECT_FALSE(l.Tracking());
}

TEST(TEnhListBoxUi, HintsShowTheDetailOrTheCutText) {
  TEnhListBox l;
  l.resize(200, 120);
  l.setItemHeight(13);
  l.Add(QStringLiteral("name\tdetail"));
  l.Add(QStringLiteral("fits"));
  l.Add(QStringLiteral("this item is far too long for a list two hundred pixels wide"));
  ASSERT_TRUE(ShowActive(l));
  auto at = [&l](int row) { return l.visualRect(l.model()->index(row, 0)).center(); };

  // Row 0 has a detail after its tab, row 1 has none and fits, and row 2 is cut and so hints its
  // full text.
  TEnhListBox::Hint h = l.HintAt(at(0));
  EXPECT_TRUE(h.show);
  EXPECT_EQ(h.text, u"detail");
  EXPECT_FALSE(l.HintAt(at(1)).show);
  h = l.HintAt(at(2));
  EXPECT_TRUE(h.show);
  EXPECT_EQ(h.text, l.item(2)->text());
  l.setShowHintAlways(true);
  EXPECT_TRUE(l.HintAt(at(1)).show);

  l.setShowHintOverItem(true);
  h = l.HintAt(at(1));
  const QRect r = l.visualRect(l.model()->index(1, 0));
  // For a row 13 pixels high the offset is (13 + 1) / 2 - 10 = -3, so the hint starts one pixel
  // left of the item and three above it.
  EXPECT_EQ(h.pos, l.viewport()->mapToGlobal(r.topLeft()) + QPoint(-1, (r.height() + 1) / 2 - 10));

  // The handler has the last word on showing, even with hints set to show always. The text it
  // supplies is split at the tab like an item's, so "x\tchanged" comes out as "changed".
  l.OnHint = [](QObject *, int index, QString &text, QPoint &, bool &show) {
    if (index == 0) show = false;
    if (index == 1) text = QStringLiteral("x\tchanged");
  };
  EXPECT_FALSE(l.HintAt(at(0)).show);
  EXPECT_EQ(l.HintAt(at(1)).text, u"changed");
}

// A cut item wider than two thirds of the screen still hints its whole
// text, kept on the screen.
TEST(TEnhListBoxUi, HintOverAWideItemShowsAllOfIt) {
  TEnhListBox l;
  l.resize(200, 120);
  l.setShowHintOverItem(true);
  ASSERT_TRUE(ShowActive(l));
  const QRect screen = l.screen()->availableGeometry();
  // Grows the text to at least five sixths of the screen width in the tooltip font, which is past
  // two thirds but leaves room for the whole hint.
  QString text = QStringLiteral("DataLen: 133, Data: ");
  while (QFontMetrics(QToolTip::font()).horizontalAdvance(text) < screen.width() * 5 / 6) text += u"00,";
  l.Add(text);
  const QPoint at = l.visualRect(l.model()->index(0, 0)).center();
  // Sending the help event directly avoids the tooltip delay, and sendEvent returns after it is
  // handled, so the hint can be looked up at once.
  QHelpEvent help(QEvent::ToolTip, at, l.viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(l.viewport(), &help);
  auto *hint = l.findChild<QLabel *>(QStringLiteral("ItemHint"));
  ASSERT_TRUE(hint && hint->isVisible());
  EXPECT_EQ(hint->text(), text);
  // A label narrower than its size hint would cut the text even though text() returns all of it.
  EXPECT_GE(hint->width(), hint->sizeHint().width());
  EXPECT_TRUE(screen.contains(hint->geometry())) << hint->geometry().x() << "," << hint->geometry().width();
}

TEST(TEnhListBoxUi, DrawsColouredTextUpToTheSeparator) {
  TEnhListBox l;
  l.resize(200, 60);
  l.setItemHeight(16);
  QFont f = l.font();
  f.setPixelSize(13);
  l.setFont(f);
  l.Add(QStringLiteral("AB\tCDEFGH"), Qt::red);
  l.Add(QStringLiteral("AB"), Qt::red);
  l.Add(QStringLiteral("sel"));
  ASSERT_TRUE(ShowActive(l));
  l.setColoredItems(true);
  l.setSelectedColor(QColor(0, 128, 0));
  l.item(2)->setSelected(true);
  const QImage img = l.viewport()->grab().toImage();
  const QRect r0 = l.visualRect(l.model()->index(0, 0));
  const QRect r1 = l.visualRect(l.model()->index(1, 0));
  const QRect r2 = l.visualRect(l.model()->index(2, 0));
  const QColor base = l.palette().color(QPalette::Base);
  // Both rows show the same "AB": the hint part is not drawn.
  EXPECT_EQ(InkColumns(img, r0, base), InkColumns(img, r1, base));
  bool red = false;
  // Looks for one pixel of pure red near the start of the row, because smoothed glyph edges blend
  // with the background.
  for (int x = r0.left(); x < r0.left() + 30; ++x)
    for (int y = r0.top(); y <= r0.bottom(); ++y) red = red || img.pixelColor(x, y) == QColor(Qt::red);
  EXPECT_TRUE(red);
  EXPECT_EQ(InkColumns(img, r0, base).first(), r0.left() + 2);
  // Sampled near the right edge, clear of the short text, to show that the selection colour fills
  // the row.
  EXPECT_EQ(img.pixelColor(r2.right() - 2, r2.center().y()), QColor(0, 128, 0));
}

TEST(TEnhListBoxUi, OwnDrawingHandlerAloneDrawsTheItems) {
  TEnhListBox l;
  l.resize(200, 60);
  l.setItemHeight(16);
  l.Add(QStringLiteral("AB"), Qt::red);
  l.Add(QStringLiteral("CD"), Qt::red);
  l.setColoredItems(true);
  l.item(1)->setSelected(true);
  // These two lists run in parallel. A row may be drawn more than once, on showing and again for
  // the grab, so lastIndexOf picks the state of its latest drawing.
  QList<int> drawn, states;
  l.OnDrawItem = [&](QObject *sender, QPainter *p, int index, const QRect &rect, int state) {
    EXPECT_EQ(sender, &l);
    drawn << index;
    states << state;
    // Fills the whole item, so a pixel of another colour would have to come from the list itself.
    p->fillRect(rect, QColor(0, 0, 200));
  };
  ASSERT_TRUE(ShowActive(l));
  const QImage img = l.viewport()->grab().toImage();
  EXPECT_TRUE(drawn.contains(0) && drawn.contains(1));
  EXPECT_TRUE(states[drawn.lastIndexOf(1)] & TEnhListBox::odSelected);
  EXPECT_FALSE(states[drawn.lastIndexOf(0)] & TEnhListBox::odSelected);
  for (int row : {0, 1}) {
    const QRect r = l.visualRect(l.model()->index(row, 0));
    EXPECT_TRUE(InkColumns(img, r, QColor(0, 0, 200)).isEmpty()) << row;  // no text of the list's own
  }
}

TEST(TListBoxExUi, TabbedItemsAndTheCutItemHint) {
  TListBoxEx l;
  l.resize(400, 80);
  QFont f = l.font();
  f.setPixelSize(12);
  l.setFont(f);
  // The first 200 moves B from the text start at 2 to x = 202. The zero for the next tab adds no
  // distance, so C follows B directly.
  l.setTabString(QStringLiteral("200|0;0|0;0|0;0|0;0|0;0|0;0|0;0|0;0|0"));
  l.addItem(QStringLiteral("A\tB\tC"));
  l.addItem(QStringLiteral("no tab"));
  ASSERT_TRUE(ShowActive(l));
  const QImage img = l.viewport()->grab().toImage();
  const QRect r0 = l.visualRect(l.model()->index(0, 0));
  const QList<int> ink = InkColumns(img, r0, l.palette().color(QPalette::Base));
  ASSERT_FALSE(ink.isEmpty());
  const QFontMetrics fm(f);
  // A from x = 2, B from x = 202, C straight after B, nothing in between.
  EXPECT_GE(ink.first(), 2);
  EXPECT_LT(ink.first(), 2 + fm.horizontalAdvance(u'A'));
  const auto between = std::find_if(
      ink.begin(), ink.end(), [&](int x) { return x >= 2 + fm.horizontalAdvance(u'A') + 1 && x < 202; });
  EXPECT_EQ(between, ink.end());
  EXPECT_LE(ink.last(), 202 + fm.horizontalAdvance(QStringLiteral("BC")) + 1);
  EXPECT_GT(ink.last(), 202 + fm.horizontalAdvance(u'B'));

  QSignalSpy exits(&l, &TListBoxEx::OnMouseExit);
  QRect hintRect;
  // At 400 pixels wide the item fits and there is no cut hint; at 120 the B at x = 202 is out of
  // view, so row 0 gets one.
  EXPECT_FALSE(l.CutHintRect(1, hintRect));
  l.resize(120, 80);
  QCoreApplication::processEvents();
  ASSERT_TRUE(l.CutHintRect(0, hintRect));
  const QRect ir = l.visualRect(l.model()->index(0, 0));
  EXPECT_EQ(hintRect.topLeft(), l.viewport()->mapToGlobal(ir.topLeft()) - QPoint(1, 1));
  EXPECT_EQ(hintRect.height(), ir.height() + 3);

  QTest::mouseMove(l.viewport(), ir.center());
  EXPECT_TRUE(l.HintWindow()->isVisible());
  EXPECT_EQ(l.HintWindow()->HintText(), u"A\tB\tC");
  // Row 1 fits even in the narrow list, so moving onto it hides the hint of row 0.
  QTest::mouseMove(l.viewport(), l.visualRect(l.model()->index(1, 0)).center());
  EXPECT_FALSE(l.HintWindow()->isVisible());

  QTest::mouseMove(l.viewport(), ir.center());
  ASSERT_TRUE(l.HintWindow()->isVisible());
  // Leaving onto the hint itself is not leaving the list.
  QCursor::setPos(l.viewport()->mapToGlobal(ir.center()));
  // A Leave event carries no position, so the cursor is placed before each one is sent for the
  // list to tell where the pointer went.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&l, &leave);
  EXPECT_TRUE(l.HintWindow()->isVisible());
  EXPECT_EQ(exits.count(), 0);
  // From the hint out of the list: hidden, and the list has been left.
  QCursor::setPos(l.mapToGlobal(QPoint(-40, -40)));
  QCoreApplication::sendEvent(l.HintWindow(), &leave);
  EXPECT_FALSE(l.HintWindow()->isVisible());
  EXPECT_EQ(exits.count(), 1);

  // A click on the hint reaches the item below it.
  QTest::mouseMove(l.viewport(), ir.center());
  ASSERT_TRUE(l.HintWindow()->isVisible());
  // Another row is made current first, so that a current row of 0 afterwards can only come from
  // the click.
  l.setCurrentRow(1);
  QTest::mouseClick(l.HintWindow(), Qt::LeftButton, {}, QPoint(10, l.HintWindow()->height() / 2));
  EXPECT_EQ(l.currentRow(), 0);
  EXPECT_FALSE(l.HintWindow()->isVisible());

  QTest::mouseMove(l.viewport(), ir.center());
  // Turning hints off also takes down the one on screen, without waiting for a mouse move.
  l.setHintText(false);
  EXPECT_FALSE(l.HintWindow()->isVisible());
}
