#include "controls/ui/tcomdisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "support/testutil.h"

using namespace controls;

namespace {

class ComDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d = std::make_unique<TComDisplay>();
    d->resize(520, 300);
    d->SetCharsOnRow(16);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  }

  void Focus() {
    d->activateWindow();
    QApplication::setActiveWindow(d.get());
    d->setFocus();
    QApplication::processEvents();
  }

  void Feed(int n, char attr = 0) {
    QByteArray chars(n, '\0'), attrs(n, attr);
    for (int i = 0; i < n; ++i) chars[i] = char('A' + (fed + i) % 26);
    fed += n;
    d->AppendStreams(chars.constData(), attrs.constData(), nullptr, n);
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(d.get(), key, mods);
  }

  // Centre of a byte's hex cell on screen (it must be visible).
  QPoint HexCell(int byte) const {
    const int rel = byte / d->CharsOnRow() - d->TopRow();
    const int col = byte % d->CharsOnRow();
    return {d->HexRect().x() + col * d->HexWidth() + d->HexWidth() / 2,
            rel * d->RowHeight() + d->RowHeight() / 2};
  }

  QImage Shot() { return d->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  bool LastRowVisible() const { return d->TopRow() == std::max(0, d->RowsTotal() - d->RowsOnCanvas()); }

  std::unique_ptr<TComDisplay> d;
  int fed = 0;
};

// Topmost row of a cell rectangle that holds a pixel of the colour, or -1.
int TopmostPixel(const QImage &img, QRect cell, QColor colour) {
  for (int y = std::max(cell.top(), 0); y <= std::min(cell.bottom(), img.height() - 1); ++y)
    for (int x = std::max(cell.left(), 0); x <= std::min(cell.right(), img.width() - 1); ++x)
      if (img.pixelColor(x, y) == colour) return y;
  return -1;
}

int TopmostNot(const QImage &img, QRect cell, QColor colour) {
  for (int y = std::max(cell.top(), 0); y <= std::min(cell.bottom(), img.height() - 1); ++y)
    for (int x = std::max(cell.left(), 0); x <= std::min(cell.right(), img.width() - 1); ++x)
      if (img.pixelColor(x, y) != colour) return y;
  return -1;
}

int CountNot(const QImage &img, QRect area, QColor colour) {
  int n = 0;
  area = area.intersected(img.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (img.pixelColor(x, y) != colour) ++n;
  return n;
}

void Wheel(QWidget *target, int delta, Qt::KeyboardModifiers mods, int pixels = 0) {
  QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(0, pixels), QPoint(0, delta),
                Qt::NoButton, mods, pixels ? Qt::ScrollUpdate : Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &e);
}

}  // namespace

// The character column draws a byte as its Windows-1250 letter: 8A 9A 8E 9E
// are S, s, Z, z with caron (control codes in Latin-1, which draw nothing);
// a byte the code page leaves undefined draws nothing but the cursor.
TEST_F(ComDisplayTest, HighBytesAreDrawnAsTheirWindows1250Letters) {
  const auto drawn = [this](const QByteArray &bytes) {
    d->Clear();
    const QByteArray attrs(bytes.size(), '\0');
    d->AppendStreams(bytes.constData(), attrs.constData(), nullptr, int(bytes.size()));
    d->viewport()->repaint();
    const QImage img = Shot();
    return CountNot(img, d->AsciiRect(), d->BackColor());
  };
  const int undefined = drawn(QByteArray("\x81\x81\x81\x81"));  // the cursor's cell at most
  EXPECT_GT(drawn(QByteArray("\x8A\x9A\x8E\x9E")), undefined + 40);
}

TEST_F(ComDisplayTest, EmptyDisplayPaintsOnlyBackgroundAndIgnoresMoves) {
  EXPECT_EQ(d->ActiveByte(), 0);
  EXPECT_EQ(d->TopLeftByte(), 0);
  const QImage img = Shot();
  EXPECT_EQ(CountNot(img, img.rect(), d->BackColor()), 0);
  for (QPoint p : {QPoint(0, 0), QPoint(30, 10), QPoint(400, 100), QPoint(-5, -5)})
    EXPECT_EQ(d->CountPosition(p.x(), p.y()), -1);
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Down);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(d->ActiveByte(), 0);
  EXPECT_EQ(d->SelEnd(), 0);
}

TEST_F(ComDisplayTest, FollowsTheEndOnlyWhileTheCursorIsOnTheLastByte) {
  for (int i = 0; i < 20; ++i) {
    Feed(100);
    ASSERT_EQ(d->ActiveByte(), fed - 1);
    ASSERT_EQ(d->SelStart(), fed - 1);
    ASSERT_TRUE(LastRowVisible()) << "after chunk " << i;
  }
  ASSERT_GT(d->RowsTotal(), d->RowsOnCanvas());

  // Cursor elsewhere: cursor and view stay.
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(d->TopRow(), 0);
  Feed(100);
  EXPECT_EQ(d->ActiveByte(), 0);
  EXPECT_EQ(d->TopRow(), 0);

  // Cursor on the last byte but several bytes selected: no follow either.
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Left, {}, 3);
  Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  const int last = fed - 1;
  ASSERT_EQ(d->ActiveByte(), last);
  ASSERT_EQ(d->SelStart(), last - 3);
  const int top = d->TopRow();
  Feed(200);
  EXPECT_EQ(d->ActiveByte(), last);
  EXPECT_EQ(d->SelStart(), last - 3);
  EXPECT_EQ(d->SelEnd(), last);
  EXPECT_EQ(d->TopRow(), top);
}

TEST_F(ComDisplayTest, TrimKeepsASelectionOnItsBytesAndACursorAtTheEnd) {
  Feed(600, char(0x85));
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Down, {}, 10);                 // byte 160
  Key(Qt::Key_Right, Qt::ShiftModifier, 4);  // 160..164
  d->SetTopLeftByte(128);
  const QByteArray selected = d->Chars().mid(160, 5);
  const QByteArray before = d->Chars();
  int changes = 0;
  QObject::connect(d.get(), &TComDisplay::SelectionChange, [&] { ++changes; });

  d->ClrParStreams(50);
  EXPECT_EQ(d->Chars(), before.mid(50));
  EXPECT_EQ(d->Attrs(), QByteArray(550, char(0x80)));
  EXPECT_TRUE(d->Times().isEmpty());
  EXPECT_EQ(d->Chars().mid(d->SelStart(), d->SelEnd() - d->SelStart() + 1), selected);
  EXPECT_EQ(d->ActiveByte(), 114);
  EXPECT_EQ(d->TopLeftByte(), 64);  // 128 - 50, back to its row start
  EXPECT_EQ(changes, 1);

  // Cursor on the last byte: it stays on the (new) last byte.
  Key(Qt::Key_End, Qt::ControlModifier);
  d->ClrParStreams(100);
  EXPECT_EQ(d->Count(), 450);
  EXPECT_EQ(d->ActiveByte(), 449);
  EXPECT_EQ(d->SelStart(), 449);
  EXPECT_TRUE(LastRowVisible());
  Feed(10);
  EXPECT_EQ(d->ActiveByte(), 459);  // still following

  // A single cursor anywhere else also ends on the last byte, in view.
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Down, {}, 3);
  ASSERT_EQ(d->SelStart(), d->SelEnd());
  d->ClrParStreams(10);
  EXPECT_EQ(d->ActiveByte(), d->Count() - 1);
  EXPECT_EQ(d->SelStart(), d->Count() - 1);
  EXPECT_EQ(d->SelEnd(), d->Count() - 1);
  EXPECT_TRUE(LastRowVisible());

  // Bytes of a selection that are trimmed away: the selection collapses.
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier, 5);
  d->ClrParStreams(20);
  EXPECT_EQ(d->SelStart(), d->SelEnd());
  EXPECT_EQ(d->ActiveByte(), 0);

  d->ClrParStreams(100000);  // more than held: empty
  EXPECT_EQ(d->Count(), 0);
}

TEST_F(ComDisplayTest, ArrowsLeftToTheWindowWhenNotWanted) {
  Feed(64);
  Focus();
  Key(Qt::Key_Home, Qt::ControlModifier);
  d->SetWantArrows(false);
  Key(Qt::Key_Right);
  Key(Qt::Key_Down);
  EXPECT_EQ(d->ActiveByte(), 0);
  EXPECT_EQ(d->TopRow(), 0);
  Key(Qt::Key_End);  // the other move keys still work
  EXPECT_EQ(d->ActiveByte(), 15);
  d->SetWantArrows(true);
  Key(Qt::Key_Down);
  EXPECT_EQ(d->ActiveByte(), 31);
}

TEST_F(ComDisplayTest, NavigationKeys) {
  Feed(640);  // 40 rows of 16
  Focus();
  const int r = d->RowsOnCanvas();
  ASSERT_GT(r, 3);
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(d->ActiveByte(), 0);
  EXPECT_EQ(d->TopRow(), 0);
  Key(Qt::Key_Right, {}, 3);
  Key(Qt::Key_Down);
  EXPECT_EQ(d->ActiveByte(), 19);
  Key(Qt::Key_End);
  EXPECT_EQ(d->ActiveByte(), 31);
  Key(Qt::Key_Home);
  EXPECT_EQ(d->ActiveByte(), 16);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(d->ActiveByte(), 16 + (r - 1) * 16);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(d->ActiveByte(), 16 + 2 * (r - 1) * 16);
  EXPECT_GE(d->TopRow(), d->ActiveByte() / 16 - r + 1);  // scrolled into view
  EXPECT_LE(d->TopRow(), d->ActiveByte() / 16);
  Key(Qt::Key_PageUp);
  Key(Qt::Key_Up);
  EXPECT_EQ(d->ActiveByte(), (r - 1) * 16);
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Up);
  EXPECT_EQ(d->ActiveByte(), 0);

  // Shift+Right makes two bytes, Shift+Left takes it back to one.
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(d->SelStart(), 0);
  EXPECT_EQ(d->SelEnd(), 1);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(d->SelStart(), 0);
  EXPECT_EQ(d->SelEnd(), 0);

  // On byte 0 the backward keys leave even a wider selection alone.
  Key(Qt::Key_Right, {}, 3);
  Key(Qt::Key_Left, Qt::ShiftModifier, 3);
  ASSERT_EQ(d->ActiveByte(), 0);
  ASSERT_EQ(d->SelEnd(), 3);
  for (Qt::Key k : {Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Left, Qt::Key_Up}) {
    Key(k);
    EXPECT_EQ(d->SelStart(), 0) << k;
    EXPECT_EQ(d->SelEnd(), 3) << k;
  }

  // PgDn on the last byte keeps the cursor but collapses the selection.
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(d->ActiveByte(), 639);
  ASSERT_LT(d->SelStart(), 639);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(d->ActiveByte(), 639);
  EXPECT_EQ(d->SelStart(), 639);
  EXPECT_EQ(d->SelEnd(), 639);
}

TEST_F(ComDisplayTest, HeldKeyRepeatsEvery200msUntilReleased) {
  Feed(300);
  Focus();
  Key(Qt::Key_Home, Qt::ControlModifier);
  QTest::keyPress(d.get(), Qt::Key_Right);
  EXPECT_EQ(d->ActiveByte(), 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return d->ActiveByte() >= 3; }));
  QTest::keyRelease(d.get(), Qt::Key_Right);
  const int stopped = d->ActiveByte();
  QTest::qWait(600);
  EXPECT_EQ(d->ActiveByte(), stopped);
  EXPECT_TRUE(d->CursorTimerActive());  // back to blinking
}

// Any key pressed while a move key is held ends the repeat, Shift too: the
// cursor does not walk on with a selection that no longer follows it.
TEST_F(ComDisplayTest, AnotherKeyEndsTheRepeatOfAHeldKey) {
  Feed(300);
  Focus();
  for (const Qt::Key other : {Qt::Key_Shift, Qt::Key_A}) {
    Key(Qt::Key_Home, Qt::ControlModifier);
    QTest::keyPress(d.get(), Qt::Key_Right);
    ASSERT_EQ(d->ActiveByte(), 1);
    QTest::keyPress(d.get(), other);
    const int held = d->ActiveByte();
    QTest::qWait(700);  // three repeats' time
    EXPECT_EQ(d->ActiveByte(), held) << int(other);
    EXPECT_EQ(d->SelStart(), held);
    EXPECT_EQ(d->SelEnd(), held);
    QTest::keyRelease(d.get(), other);
    QTest::keyRelease(d.get(), Qt::Key_Right);
  }
}

TEST_F(ComDisplayTest, MouseClickAndDragSelect) {
  Feed(2000);
  Key(Qt::Key_Home, Qt::ControlModifier);
  QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, HexCell(21));
  EXPECT_EQ(d->ActiveByte(), 21);
  EXPECT_EQ(d->SelStart(), 21);
  EXPECT_TRUE(d->hasFocus() || QApplication::focusWidget() == d.get());

  QTest::mousePress(d->viewport(), Qt::LeftButton, {}, HexCell(2));
  QTest::mouseMove(d->viewport(), HexCell(37));
  QTest::mouseRelease(d->viewport(), Qt::LeftButton, {}, HexCell(37));
  EXPECT_EQ(d->SelStart(), 2);
  EXPECT_EQ(d->SelEnd(), 37);
  // Off the columns: the cursor stays.
  ASSERT_EQ(d->CountPosition(d->viewport()->width() - 2, 5), -1);
  QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, QPoint(d->viewport()->width() - 2, 5));
  EXPECT_EQ(d->ActiveByte(), 37);
}

TEST_F(ComDisplayTest, DragAboveTheCanvasScrollsUpRowByRow) {
  Feed(2000);
  Focus();
  const int bottom = d->TopRow();
  ASSERT_GT(bottom, 10);
  QTest::mousePress(d->viewport(), Qt::LeftButton, {}, HexCell(d->TopLeftByte() + 3));
  QTest::mouseMove(d->viewport(), QPoint(HexCell(0).x(), -3));
  const int afterMove = d->TopRow();
  EXPECT_EQ(afterMove, bottom - 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return d->TopRow() <= afterMove - 2; }));
  QTest::mouseRelease(d->viewport(), Qt::LeftButton, {}, QPoint(HexCell(0).x(), -3));
  const int stopped = d->TopRow();
  QTest::qWait(500);
  EXPECT_EQ(d->TopRow(), stopped);
  EXPECT_EQ(d->SelEnd(), bottom * 16 + 3);       // anchored where the drag began
  EXPECT_LE(d->SelStart(), (stopped + 1) * 16);  // the cursor moves before each step up
}

TEST_F(ComDisplayTest, WheelScrollsFiveRowsOrAPage) {
  Feed(3200);
  Key(Qt::Key_Home, Qt::ControlModifier);
  const int page = d->verticalScrollBar()->pageStep();
  ASSERT_GT(page, 5);
  Wheel(d->viewport(), -120, {});
  EXPECT_EQ(d->TopRow(), 5);
  Wheel(d->viewport(), -120, Qt::ControlModifier);
  EXPECT_EQ(d->TopRow(), 5 + page);
  Wheel(d->viewport(), 120, {});
  EXPECT_EQ(d->TopRow(), page);
  EXPECT_EQ(d->TopLeftByte(), page * 16);

  d->resize(520, 17 + 3 * d->RowHeight() + 2);  // a page step below 5
  QApplication::processEvents();
  const int small = d->verticalScrollBar()->pageStep();
  ASSERT_LT(small, 5);
  const int top = d->TopRow();
  Wheel(d->viewport(), -120, {});
  EXPECT_EQ(d->TopRow(), top + small);
}

// A notch is 120 units however the wheel sends it: fine wheels and
// touchpads split it into small events, a fast spin sends several in one.
// The parts add up (a turn back starts afresh) and each whole notch scrolls
// five rows; a touchpad that gives pixels moves row by row with the finger.
// Over the scroll bar the wheel scrolls as over the rows.
TEST_F(ComDisplayTest, WheelAddsUpPartsOfANotch) {
  struct Event {
    int delta;
    int pixels = 0;
  };
  const int h = d->RowHeight();
  ASSERT_GT(h, 2);
  struct Case {
    const char *name;
    QList<Event> events;
    int rows;
    bool onScrollBar = false;
  };
  QList<Event> fine, touchpad, finger;
  for (int i = 0; i < 8; ++i) fine << Event{-15};
  for (int i = 0; i < 120; ++i) touchpad << Event{-1};
  // Three rows and a bit in parts of 3 pixels, each with the angle the
  // platform reports beside them.
  for (int moved = 0; moved < 3 * h + 2; moved += 3) finger << Event{-3, -3};
  const Case cases[] = {
      {"one notch in eight parts", fine, 5},
      {"one notch in 120 parts", touchpad, 5},
      {"two notches in one event", {{-240}}, 10},
      {"half a notch", {{-60}}, 0},
      {"two halves", {{-60}, {-60}}, 5},
      {"a turn back starts afresh", {{-60}, {60}, {-60}}, 0},
      {"the rest is kept", {{-100}, {-100}, {-40}}, 10},
      {"back up", {{-240}, {120}}, 5},
      {"pixels", finger, 3},
      {"over the scroll bar", {{-120}}, 5, true},
  };
  for (const Case &c : cases) {
    d = std::make_unique<TComDisplay>();
    d->resize(520, 300);
    d->SetCharsOnRow(16);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    fed = 0;
    Feed(3200);
    Key(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(d->TopRow(), 0);
    ASSERT_GT(d->verticalScrollBar()->pageStep(), 5);
    QWidget *target = c.onScrollBar ? static_cast<QWidget *>(d->verticalScrollBar()) : d->viewport();
    for (const Event &e : c.events) Wheel(target, e.delta, {}, e.pixels);
    EXPECT_EQ(d->TopRow(), c.rows) << c.name;
  }
  // With Ctrl a notch scrolls a page, also when it comes in parts.
  const int page = d->verticalScrollBar()->pageStep();
  Wheel(d->viewport(), 120, {});
  ASSERT_EQ(d->TopRow(), 0);
  Wheel(d->viewport(), -60, Qt::ControlModifier);
  EXPECT_EQ(d->TopRow(), 0);
  Wheel(d->viewport(), -60, Qt::ControlModifier);
  EXPECT_EQ(d->TopRow(), page);
}

TEST_F(ComDisplayTest, TwoLevelModeDrawsDceTextLower) {
  d->SetShowCursor(false);
  d->SetMonitorPorts(mpBoth);
  d->SetRowLevel(6);
  const int textHeight = QFontMetrics(d->font()).height();
  EXPECT_EQ(d->RowHeight(), textHeight + 2 + 6);
  const char chars[] = {'M', 'M'};
  const char attrs[] = {0x00, char(0x80)};
  d->AppendStreams(chars, attrs, nullptr, 2);
  const QImage img = Shot();
  auto cell = [&](int k) {
    return QRect(d->HexRect().x() - 1 + k * d->HexWidth(), 0, d->HexWidth(), d->RowHeight());
  };
  const int dte = TopmostNot(img, cell(0), d->BackColor());
  const int dce = TopmostNot(img, cell(1), d->BackColor());
  ASSERT_GE(dte, 0);
  ASSERT_GE(dce, 0);
  EXPECT_EQ(dce - dte, 6);
  EXPECT_EQ(TopmostPixel(img, cell(0), d->ColorDCE()), -1);
}

TEST_F(ComDisplayTest, SelectionOfOnePortHighlightsOnlyItsBytes) {
  d->SetMonitorPorts(mpDTE);
  d->SetSelectPorts(spDTE);
  QByteArray chars(8, 'x'), attrs(8, 0);
  for (int i = 1; i < 8; i += 2) attrs[i] = char(0x80);
  d->AppendStreams(chars.constData(), attrs.constData(), nullptr, 8);
  d->SetSelStart(0);
  d->SetSelEnd(7);
  ASSERT_TRUE(d->CursorState());
  const QImage img = Shot();
  for (int k = 0; k < 8; ++k) {
    const QPoint corner(d->HexRect().x() + k * d->HexWidth(), 1);
    const QColor expected = k % 2 ? d->BackColor() : d->ColorDTE();
    EXPECT_EQ(img.pixelColor(corner), expected) << "byte " << k;
  }
}

TEST_F(ComDisplayTest, NarrowCharacterColumnOpensByDraggingTheDivider) {
  d->SetShowCursor(false);
  d->SetDisplayColumns(dcAsciiHex);
  d->SetAutoSize(false);
  d->SetCharsOnRow(16);
  d->SetSection(1);
  d->AppendString(QStringLiteral("MMMMMMMMMMMMMMMM"));
  EXPECT_EQ(d->AsciiRect().width(), 1);
  const QImage narrow = Shot();
  // Nothing but hex: the glyphs start where the hex cells do.
  EXPECT_EQ(CountNot(narrow, QRect(0, 0, 2, narrow.height()), d->BackColor()), 0);

  QHeaderView *header = d->Header();
  const QPoint handle(1, header->height() / 2);
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, handle);
  QTest::mouseMove(header->viewport(), QPoint(250, handle.y()));
  // While dragging only a line shows where the divider goes.
  const QWidget *line = d->findChild<QWidget *>(QStringLiteral("trackLine"));
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->geometry(), QRect(header->geometry().x() + 250, 0, 1, d->height()));
  EXPECT_EQ(d->Section(), 1);
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(250, handle.y()));
  EXPECT_FALSE(line->isVisible());
  ASSERT_EQ(d->Section(), 250);
  EXPECT_EQ(d->HexRect().x(), 250);
  const QImage wide = Shot();
  const int charsRight = 1 + 16 * d->AsciiWidth();
  ASSERT_LT(charsRight, 250);
  EXPECT_GT(CountNot(wide, QRect(0, 0, charsRight, d->RowHeight()), d->BackColor()), 0);
  EXPECT_EQ(CountNot(wide, QRect(charsRight + 1, 0, 250 - charsRight - 2, d->RowHeight()), d->BackColor()),
            0);
}

TEST_F(ComDisplayTest, PauseInTheStampsEarnsAGapMark) {
  d->SetShowCursor(false);
  d->SetTimeDelay(100);
  const char chars[] = {'a', 'b', 'c'};
  const qint32 stamps[] = {0, 50, 200};  // little-endian on this machine
  d->AppendStreams(chars, nullptr, reinterpret_cast<const char *>(stamps), 3);
  const QImage img = Shot();
  const QColor mark(180, 180, 180);
  const int y = d->RowHeight() / 3;
  auto markAt = [&](int k) { return img.pixelColor(d->HexRect().x() - 1 + k * d->HexWidth(), y) == mark; };
  EXPECT_FALSE(markAt(1));
  EXPECT_TRUE(markAt(2));
}

TEST_F(ComDisplayTest, CharsOnRowSettings) {
  d->SetCharsOnRow(0);
  EXPECT_EQ(d->CharsOnRow(), 1);
  d->resize(60, 200);
  d->SetAutoCharsOnRow(true);
  EXPECT_EQ(d->CharsOnRow(), 8);
  d->resize(2000, 200);
  QApplication::processEvents();
  EXPECT_GE(d->CharsOnRow(), 32);
}

TEST_F(ComDisplayTest, SingleCursorBlinksWhileFocusedAndSelectionStaysLit) {
  Feed(64);
  Focus();
  ASSERT_TRUE(d->hasFocus());
  const bool first = d->CursorState();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return d->CursorState() != first; }));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return d->CursorState() == first; }));

  Key(Qt::Key_Left, Qt::ShiftModifier, 2);
  QTest::qWait(500);
  EXPECT_TRUE(d->CursorState());  // a wider selection does not blink

  d->clearFocus();
  QApplication::processEvents();
  EXPECT_TRUE(d->CursorState());
  EXPECT_FALSE(d->CursorTimerActive());
  d->SetShowCursor(false);
  EXPECT_FALSE(d->CursorState());
}
