/*
 * Draws gauges off screen and reads single pixels back to pin where the progress colour gives way
 * to the background, for the horizontal bar, the vertical bar and the pie. The drawing tests use
 * grab(), which renders a widget that was never shown. The repaint test needs a shown window
 * instead, and runs the event loop after each change so that pending paints are counted before the
 * next check.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "controls/ui/showwindow.h"
#include "controls/ui/tenhgauge.h"
#include "support/scripteddialogs.h"

using namespace controls;

namespace {

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // Returning false passes the event on, so the gauge still paints while it is being counted.
    return false;
  }
};

}  // namespace

TEST(TEnhGaugeUi, CaptionBarSplitsAtProgress) {
  TEnhGauge g;
  g.resize(102, 20);
  g.setText(QString());
  const QColor lit = g.palette().color(QPalette::Highlight);
  const QColor face = g.palette().color(QPalette::Button);

  // A width of 102 leaves 100 columns inside the border at 0 and 101, so one per cent is one
  // column. Progress 50 lights columns 1 to 50 and the face starts at 51; progress 100 puts the
  // split at 101, past the last column checked.
  const struct {
    int progress;
    int split;  // first column of the face colour inside the border
  } cases[] = {{0, 1}, {50, 51}, {100, 101}};
  for (const auto &c : cases) {
    g.setProgress(c.progress);
    const QImage img = g.grab().toImage();
    const int y = 10;
    EXPECT_EQ(img.pixelColor(0, y), QColor(Qt::black)) << "border";
    EXPECT_EQ(img.pixelColor(101, y), QColor(Qt::black)) << "border";
    for (int x = 1; x <= 100; ++x) {
      const QColor want = x < c.split ? lit : face;
      ASSERT_EQ(img.pixelColor(x, y), want) << "progress " << c.progress << " x " << x;
    }
  }

  // Without the border column 0 belongs to the bar, yet the split stays at column 51.
  g.setBorderStyle(TEnhGauge::TBorderStyle::bsNone);
  g.setProgress(50);
  const QImage img = g.grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 10), lit);
  EXPECT_EQ(img.pixelColor(50, 10), lit);
  EXPECT_EQ(img.pixelColor(51, 10), face);
}

TEST(TEnhGaugeUi, BarsWithoutTheCaption) {
  TEnhGauge g;
  g.resize(102, 102);
  g.setShowText(false);
  g.setForeColor(Qt::blue);
  g.setBackColor(Qt::yellow);
  g.setProgress(50);
  QImage img = g.grab().toImage();
  // W = 101: 50 columns of the fore colour from the left.
  EXPECT_EQ(img.pixelColor(1, 50), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(51, 50), QColor(Qt::yellow));
  EXPECT_EQ(img.pixelColor(0, 50), QColor(Qt::black));

  // The vertical bar grows from the bottom: at 50 per cent rows 51 to 100 are filled and row 50 is
  // not.
  g.setKind(TGaugeKind::gkVerticalBar);
  img = g.grab().toImage();
  EXPECT_EQ(img.pixelColor(50, 100), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(50, 51), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::yellow));

  g.setKind(TGaugeKind::gkPie);
  img = g.grab().toImage();
  EXPECT_EQ(img.pixelColor(75, 40), QColor(Qt::blue));    // first half, clockwise from 12
  EXPECT_EQ(img.pixelColor(25, 40), QColor(Qt::yellow));  // the rest
}

TEST(TEnhGaugeUi, CaptionChangesColourWhereTheBarDoes) {
  TEnhGauge g;
  g.resize(200, 30);
  QFont f = g.font();
  f.setPixelSize(20);
  f.setBold(true);
  g.setFont(f);
  g.setText(QStringLiteral("MMMMMMMMMM"));
  g.setProgress(50);
  const QImage img = g.grab().toImage();
  const QColor lit = g.palette().color(QPalette::Highlight);
  const QColor face = g.palette().color(QPalette::Button);
  bool whiteLeft = false, textRight = false, whiteRight = false;
  for (int y = 1; y < 29; ++y) {
    for (int x = 1; x < 199; ++x) {
      const QColor c = img.pixelColor(x, y);
      // Column 100, where the colours meet, is left out of both halves. The comparisons with lit
      // and face keep a palette whose own colour is white from passing for caption pixels.
      if (x < 100 && c != lit && c == QColor(Qt::white)) whiteLeft = true;
      if (x > 100 && c != face && c != QColor(Qt::white)) textRight = true;
      if (x > 100 && c == QColor(Qt::white) && face != QColor(Qt::white)) whiteRight = true;
    }
  }
  EXPECT_TRUE(whiteLeft);
  EXPECT_TRUE(textRight);
  EXPECT_FALSE(whiteRight);
}

TEST(TEnhGaugeUi, RepaintsOnlyWhenThePictureChanges) {
  TEnhGauge g;
  g.resize(100, 20);
  ASSERT_TRUE(ShowActive(g));
  PaintCounter counter;
  g.installEventFilter(&counter);
  QCoreApplication::processEvents();
  // Drops the paints caused by showing the window.
  counter.paints = 0;

  g.setText(QStringLiteral("Reading"));
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);

  // The new maximum may itself repaint, so the count is cleared again afterwards. Then 5 of 1000
  // is half a per cent and still counts as 0, while 10 is a full per cent and paints once.
  g.setMaxValue(1000);
  QCoreApplication::processEvents();
  counter.paints = 0;
  g.setProgress(5);  // still 0 per cent
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  g.setProgress(10);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  g.AddProgress(0);  // always repaints
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 2);
}

TEST(TEnhGaugeUi, RangeErrorsAreReported) {
  testsupport::ScriptedDialogs dialogs;
  TEnhGauge g;
  g.setProgress(150);
  EXPECT_EQ(g.Progress(), 100);
  g.setProgress(-5);
  EXPECT_EQ(g.Progress(), 0);
  // The minimum has to stay below the maximum of 100, so 200 is refused, the old value stays and
  // the message names 99 as the limit. It is the sole message, so the two clamped progress values
  // above raised none.
  g.setMinValue(200);
  EXPECT_EQ(g.MinValue(), 0);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"Value must be between -2147483647 and 99");
  // While loading, the minimum may pass the maximum without a message, since the two are set one
  // after the other.
  g.setLoading(true);
  g.setMinValue(200);
  EXPECT_EQ(g.MinValue(), 200);
  EXPECT_EQ(dialogs.messages.size(), 1);
  // Minimum and maximum are now equal, and an empty range gives 0 per cent.
  g.setMaxValue(200);
  EXPECT_EQ(g.PercentDone(), 0);
}
