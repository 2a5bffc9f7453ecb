#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

#include "controls/ui/showwindow.h"
#include "controls/ui/tcolorbtn.h"
#include "controls/ui/tenhstringgrid.h"
#include "controls/ui/tgrcolor.h"
#include "controls/ui/tstringgrid.h"

using namespace controls;

namespace {

struct GridPaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Ink of a cell: the first and last columns not in the background colour.
std::pair<int, int> InkSpan(const QImage &img, const QRect &cell, const QColor &background) {
  int first = -1, last = -1;
  for (int x = cell.left(); x <= cell.right(); ++x)
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      if (img.pixelColor(x, y) != background) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

}  // namespace

TEST(TEnhStringGridUi, SelectedRowColoursAndColourEvent) {
  TEnhStringGrid g;
  g.resize(300, 150);
  g.setFixedCols(0);
  g.setColCount(3);
  g.setRowCount(4);
  g.setSelectionBehavior(QAbstractItemView::SelectRows);
  g.setSelectedColor(QColor(0, 0, 200));
  g.setSelectedTextColor(Qt::yellow);
  ASSERT_TRUE(ShowActive(g));
  g.selectRow(2);
  g.setCurrent(1, 2);
  QColor c, t;
  g.CellColors(1, 2, c, t);  // the focused cell keeps the normal colours
  EXPECT_EQ(c, g.palette().color(QPalette::Base));
  g.CellColors(0, 2, c, t);
  EXPECT_EQ(c, QColor(0, 0, 200));
  EXPECT_EQ(t, QColor(Qt::yellow));
  g.CellColors(0, 0, c, t);
  EXPECT_EQ(c, g.FixedColor());

  const QImage img = g.viewport()->grab().toImage();
  EXPECT_EQ(img.pixelColor(g.visualRect(g.Model()->index(2, 0)).bottomRight() - QPoint(1, 1)),
            QColor(0, 0, 200));
  EXPECT_EQ(img.pixelColor(g.visualRect(g.Model()->index(2, 1)).bottomRight() - QPoint(1, 1)),
            g.palette().color(QPalette::Base));

  g.OnGetColor = [](QObject *, int col, int row, TGridDrawState, QColor &color, QColor &) {
    if (col == 2 && row == 3) color = Qt::magenta;
  };
  g.CellColors(2, 3, c, t);
  EXPECT_EQ(c, QColor(Qt::magenta));
}

TEST(TEnhStringGridUi, HintsAndHiddenRemarks) {
  TEnhStringGrid g;
  g.resize(300, 150);
  g.setColWidths(1, 80);
  g.setCells(1, 1, QStringLiteral("Name\tremark"));
  g.setCells(2, 1, QStringLiteral("Name"));
  g.setCells(3, 1, QStringLiteral("a text far wider than its cell"));
  g.setCells(2, 2, QStringLiteral("Name"));
  ASSERT_TRUE(ShowActive(g));
  auto centre = [&g](int col, int row) { return g.visualRect(g.Model()->index(row, col)).center(); };

  auto h = g.HintAt(centre(1, 1));
  EXPECT_TRUE(h.show);
  EXPECT_EQ(h.text, u"remark");
  EXPECT_FALSE(g.HintAt(centre(2, 1)).show);
  h = g.HintAt(centre(3, 1));
  EXPECT_TRUE(h.show);
  EXPECT_EQ(h.text, u"a text far wider than its cell");
  g.ShowHintAlways = true;
  EXPECT_TRUE(g.HintAt(centre(2, 1)).show);
  g.ShowHintOverItem = true;
  const QRect cell = g.visualRect(g.Model()->index(1, 2));
  EXPECT_EQ(g.HintAt(cell.center()).pos, g.viewport()->mapToGlobal(cell.topLeft()) - QPoint(1, 1));

  // The remark is never drawn.
  const QImage img = g.viewport()->grab().toImage();
  const QColor base = g.palette().color(QPalette::Base);
  const QRect withRemark = g.visualRect(g.Model()->index(1, 1));
  const QRect plain = g.visualRect(g.Model()->index(2, 2));
  const auto a = InkSpan(img, withRemark, base);
  const auto b = InkSpan(img, plain, base);
  EXPECT_NEAR(a.first - withRemark.left(), 2, 1);  // the glyph's own side bearing
  EXPECT_EQ(a.second - withRemark.left(), b.second - plain.left());
}

TEST(TEnhStringGridUi, EditorControlOverTheCurrentCell) {
  QWidget window;
  auto *g = new TEnhStringGrid(&window);
  auto *combo = new QComboBox(&window);
  combo->addItems({QStringLiteral("off"), QStringLiteral("on")});
  combo->hide();
  auto *l = new QVBoxLayout(&window);
  l->addWidget(g);
  window.resize(400, 300);
  g->setCells(2, 1, QStringLiteral("on"));
  g->setCells(2, 2, QStringLiteral("maybe"));
  g->OnGetControl = [combo](QObject *, int col, int, QWidget *&control) {
    if (col == 2) control = combo;
  };
  ASSERT_TRUE(ShowActive(window));
  g->setFocus();
  g->setCurrent(2, 1);
  EXPECT_EQ(g->LastControl(), combo);
  EXPECT_TRUE(combo->isVisible());
  EXPECT_EQ(combo->currentText(), u"on");
  const QRect cell = g->visualRect(g->Model()->index(1, 2));
  EXPECT_EQ(combo->geometry().topLeft(), g->viewport()->mapTo(&window, cell.topLeft()));
  EXPECT_EQ(combo->size(), cell.size());

  g->setCurrent(2, 2);
  EXPECT_EQ(combo->currentIndex(), -1);  // not among the items
  g->setCurrent(1, 2);
  EXPECT_FALSE(combo->isVisible());
  EXPECT_EQ(g->LastControl(), nullptr);

  g->setCurrent(2, 1);
  QTest::keyClick(g, Qt::Key_Return);
  EXPECT_TRUE(combo->view()->isVisible());  // its list opened
  combo->hidePopup();
  EXPECT_TRUE(combo->hasFocus());
}

TEST(TGrColorUi, RowColoursAndNumbersRightAligned) {
  TGrColor g;
  g.resize(400, 200);
  g.setColCount(2);
  g.setRowCount(8);
  g.setColWidths(1, 150);
  const QChar sep = QLocale::system().groupSeparator().front();
  const QStringList numbers{QStringLiteral("1,5"), QStringLiteral("12") + sep + QStringLiteral("345"),
                            QStringLiteral("-3")};
  const QStringList words{QStringLiteral("1.2.3"), QStringLiteral("word")};
  for (int i = 0; i < numbers.size(); ++i) g.setCells(1, 1 + i, numbers[i]);
  for (int i = 0; i < words.size(); ++i) g.setCells(1, 4 + i, words[i]);
  g.BarvaRadku[6].BarvaPozadiNormal = QColor(10, 200, 10);
  g.BarvaRadku[6].BarvaFontNormal = Qt::black;
  ASSERT_TRUE(ShowActive(g));

  const QImage img = g.viewport()->grab().toImage();
  const QColor back = g.BarvaRadku[1].BarvaPozadiNormal;
  for (int row = 1; row <= 5; ++row) {
    const QRect cell = g.visualRect(g.Model()->index(row, 1));
    const auto span = InkSpan(img, cell.adjusted(0, 0, -1, -1), back);
    ASSERT_GE(span.first, 0) << row;
    if (row <= 3) {
      EXPECT_TRUE(g.IsNumberCell(1, row)) << row;
      EXPECT_GE(span.second, cell.right() - 4) << row;
      EXPECT_GT(span.first - cell.left(), 40) << row;
    } else {
      EXPECT_FALSE(g.IsNumberCell(1, row)) << row;
      EXPECT_LE(span.first - cell.left(), 4) << row;
    }
  }
  const QRect coloured = g.visualRect(g.Model()->index(6, 1));
  EXPECT_EQ(img.pixelColor(coloured.center()), QColor(10, 200, 10));

  // The image column: white cell, the row's image 2 pixels in, no text.
  QPixmap red(6, 6), blue(6, 6);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  const QList<QPixmap> images{red, blue};
  g.setImageList(&images);
  g.IndexSloupceImage = 1;
  g.ImageIndex[2] = 1;
  const QImage withImages = g.viewport()->grab().toImage();
  const QRect cell = g.visualRect(g.Model()->index(2, 1));
  EXPECT_EQ(withImages.pixelColor(cell.topLeft() + QPoint(4, 2)), QColor(Qt::blue));
  EXPECT_EQ(withImages.pixelColor(cell.topLeft() + QPoint(1, 2)), QColor(Qt::white));
  EXPECT_EQ(withImages.pixelColor(cell.topLeft() + QPoint(40, 10)), QColor(Qt::white));
  const QRect fixedCell = g.visualRect(g.Model()->index(0, 1));
  EXPECT_NE(withImages.pixelColor(fixedCell.topLeft() + QPoint(4, 2)), QColor(Qt::red));
}

TEST(TColorBtnUi, ColourFrameAndDoubleClick) {
  QWidget window;
  auto *b = new TColorBtn(&window);
  b->setGeometry(10, 10, 80, 24);
  b->setButtonColor(QColor(200, 30, 30));
  ASSERT_TRUE(ShowActive(window));
  QImage img = b->grab().toImage();
  EXPECT_EQ(img.pixelColor(40, 12), QColor(200, 30, 30));

  GridPaintCounter counter;
  b->installEventFilter(&counter);
  QCoreApplication::processEvents();
  counter.paints = 0;
  b->setFrame3D(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  b->setButtonColor(Qt::green);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);

  QSignalSpy clicks(b, &QPushButton::clicked);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  clicks.clear();
  // What a double click delivers: press, release, double click, release.
  QTest::mousePress(b, Qt::LeftButton);
  QTest::mouseRelease(b, Qt::LeftButton);
  QTest::mouseDClick(b, Qt::LeftButton);
  QTest::mouseRelease(b, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 2);
}

TEST(TEnhStringGridUi, OverCellHintLiesOnTheCellAndPassesClicksOn) {
  TEnhStringGrid g;
  g.resize(300, 150);
  g.setColCount(3);
  g.setRowCount(4);
  g.ShowHintOverItem = true;
  g.setCells(1, 2, QStringLiteral("cell\tremark"));
  ASSERT_TRUE(ShowActive(g));
  const QRect cell = g.visualRect(g.Model()->index(2, 1));
  QHelpEvent tip(QEvent::ToolTip, cell.center(), g.viewport()->mapToGlobal(cell.center()));
  QCoreApplication::sendEvent(g.viewport(), &tip);
  auto *hint = g.viewport()->findChild<QLabel *>(QStringLiteral("ItemHint"));
  ASSERT_TRUE(hint && hint->isVisible());
  EXPECT_EQ(hint->pos(), g.viewport()->mapToGlobal(cell.topLeft()) - QPoint(1, 1));
  EXPECT_EQ(hint->text(), u"remark");
  // The hint covers the cell: a click on it selects the cell below.
  QTest::mouseClick(hint, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(g.currentIndex(), g.Model()->index(2, 1));
  EXPECT_FALSE(hint->isVisible());
}

// In-place editing is off until the owner switches it on; then typing, F2
// and a double click edit a data cell, never a fixed one, and an edit still
// open is taken into the cell on demand.
TEST(TStringGridUi, CellsAreEditedInPlaceOnlyWhileEditingIsOn) {
  TStringGrid g;
  g.resize(300, 150);
  g.setColCount(3);
  g.setRowCount(3);
  g.setCells(1, 1, QStringLiteral("old"));
  ASSERT_TRUE(ShowActive(g));
  g.setFocus();
  const auto openEditor = [&g]() -> QLineEdit * {
    for (QLineEdit *e : g.viewport()->findChildren<QLineEdit *>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  g.setCurrent(1, 1);
  EXPECT_FALSE(g.Editing());
  QTest::keyClicks(&g, QStringLiteral("x"));
  QTest::keyClick(&g, Qt::Key_F2);
  QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.Model()->index(1, 1)).center());
  EXPECT_EQ(openEditor(), nullptr);
  EXPECT_EQ(g.Cells(1, 1), QStringLiteral("old"));

  g.setEditing(true);
  EXPECT_TRUE(g.Editing());
  QTest::keyClick(&g, Qt::Key_N);  // the first key opens the edit and goes into it
  QLineEdit *editor = openEditor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("ew"));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return g.Cells(1, 1) == QStringLiteral("new"); }, 30000));
  EXPECT_EQ(g.Cells(1, 1), QStringLiteral("new"));
  EXPECT_FALSE(g.CellEditOpen());

  // F2 opens the cell as it is; Esc drops what was typed.
  QTest::keyClick(&g, Qt::Key_F2);
  editor = openEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("new"));
  QTest::keyClicks(editor, QStringLiteral("er"));
  QTest::keyClick(editor, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g.CellEditOpen(); }, 30000));
  EXPECT_EQ(g.Cells(1, 1), QStringLiteral("new"));

  // An open edit goes into the cell when the owner asks for it.
  QTest::keyClick(&g, Qt::Key_F2);
  editor = openEditor();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("kept"));
  g.CommitEdit();
  EXPECT_EQ(g.Cells(1, 1), QStringLiteral("kept"));

  // The fixed first row and column take no edit.
  QTest::keyClick(editor, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g.CellEditOpen(); }, 30000));
  for (const QPoint cell : {QPoint(0, 1), QPoint(1, 0)}) {
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {},
                       g.visualRect(g.Model()->index(cell.y(), cell.x())).center());
    EXPECT_FALSE(g.CellEditOpen()) << cell.x() << "," << cell.y();
  }
  g.setEditing(false);
  g.setCurrent(2, 2);
  QTest::keyClicks(&g, QStringLiteral("z"));
  EXPECT_TRUE(g.Cells(2, 2).isEmpty());
}

// A grid larger than its window scrolls under its fixed row and column:
// the headings stay where they are, so every value can still be told by
// its row and column, and clicks on a heading find the heading.
TEST(TStringGridUi, FixedRowAndColumnStayInViewWhileTheCellsScroll) {
  TStringGrid g;
  g.resize(320, 200);
  g.setColCount(40);
  g.setRowCount(40);
  for (int i = 1; i < 40; ++i) {
    g.setCells(i, 0, QStringLiteral("C%1").arg(i));
    g.setCells(0, i, QStringLiteral("R%1").arg(i));
    for (int j = 1; j < 40; ++j) g.setCells(i, j, QStringLiteral("%1.%2").arg(i).arg(j));
  }
  ASSERT_TRUE(ShowActive(g));
  const int headH = g.rowHeight(0), headW = g.columnWidth(0);
  const QSize view = g.viewport()->size();
  const QRect topStrip(0, 0, view.width(), headH), leftStrip(0, 0, headW, view.height());
  const auto picture = [&g] { return g.viewport()->grab().toImage(); };
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.Model()->index(1, 1)).center());
  ASSERT_EQ(g.Row(), 1);
  const QImage top = picture();

  // Down by pages: the heading row is drawn as before, the row heads beside
  // the rows now in view.
  for (int i = 0; i < 3; ++i) QTest::keyClick(&g, Qt::Key_PageDown);
  ASSERT_GT(g.verticalScrollBar()->value(), 0);
  ASSERT_EQ(g.horizontalScrollBar()->value(), 0);
  const QImage down = picture();
  EXPECT_TRUE(down.copy(topStrip) == top.copy(topStrip)) << "the heading row is drawn otherwise";
  EXPECT_EQ(g.indexAt(QPoint(headW + 5, 2)), g.Model()->index(0, 1));
  const int firstShown = g.TopRow();
  EXPECT_GT(firstShown, 1);
  EXPECT_EQ(g.visualRect(g.Model()->index(firstShown, 1)).top(), headH);
  EXPECT_EQ(g.indexAt(QPoint(2, headH + 2)), g.Model()->index(firstShown, 0));
  EXPECT_EQ(g.visualRect(g.Model()->index(firstShown, 0)).top(), headH);

  // Right to the end: the row heads stay at the left as they were.
  QTest::keyClick(&g, Qt::Key_End);
  ASSERT_GT(g.horizontalScrollBar()->value(), 0);
  const QImage right = picture();
  EXPECT_TRUE(right.copy(leftStrip) == down.copy(leftStrip)) << "the row heads are drawn otherwise";
  EXPECT_EQ(g.indexAt(QPoint(2, 2)), g.Model()->index(0, 0));
  const int lastCol = g.columnAt(view.width() - 2);
  EXPECT_EQ(g.indexAt(QPoint(view.width() - 2, 2)), g.Model()->index(0, lastCol));

  // A click on a heading neither scrolls nor selects it.
  const int v = g.verticalScrollBar()->value(), h = g.horizontalScrollBar()->value();
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(view.width() / 2, headH / 2));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(headW / 2, view.height() / 2));
  EXPECT_EQ(g.verticalScrollBar()->value(), v);
  EXPECT_EQ(g.horizontalScrollBar()->value(), h);
  for (const QModelIndex &i : g.selectionModel()->selectedIndexes())
    EXPECT_FALSE(g.Model()->IsFixed(i.column(), i.row())) << i.column() << "," << i.row();

  // Back to the start by keys: the first cell comes out beside and below
  // the headings, not under them, and the keys go no further.
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(view.width() / 2, view.height() / 2));
  QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(&g, Qt::Key_Up);
  QTest::keyClick(&g, Qt::Key_Left);
  ASSERT_EQ(g.Model()->index(g.Row(), g.Col()), g.Model()->index(1, 1));
  EXPECT_EQ(g.visualRect(g.Model()->index(1, 1)).topLeft(), QPoint(headW, headH));
  const QImage back = picture();
  EXPECT_TRUE(back.copy(topStrip) == top.copy(topStrip) && back.copy(leftStrip) == top.copy(leftStrip))
      << "back at the start, the headings are drawn otherwise";
}

// Paged to the end, the rows and columns in view start whole just past the
// headings, and the last ones are wholly in view.
TEST(TStringGridUi, TheEndOfAScrolledGridShowsWholeRowsPastTheHeadings) {
  TStringGrid g;
  g.setColCount(30);
  g.setRowCount(40);
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 40; ++j) g.setCells(i, j, QStringLiteral("%1.%2").arg(i).arg(j));
  ASSERT_TRUE(ShowActive(g));
  const int headH = g.rowHeight(0), headW = g.columnWidth(0);
  // The viewport holds no whole number of rows or columns past the headings.
  g.resize(g.width() + headW / 2 + 3 - (g.viewport()->width() - headW) % headW,
           g.height() + headH / 2 + 3 - (g.viewport()->height() - headH) % headH);
  ASSERT_TRUE(QTest::qWaitFor([&] { return (g.viewport()->height() - headH) % headH != 0; }));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.Model()->index(1, 1)).center());
  for (int i = 0; i < 6; ++i) QTest::keyClick(&g, Qt::Key_PageDown);
  QTest::keyClick(&g, Qt::Key_End);
  ASSERT_EQ(g.Row(), 39);
  ASSERT_EQ(g.verticalScrollBar()->value(), g.verticalScrollBar()->maximum());
  ASSERT_EQ(g.horizontalScrollBar()->value(), g.horizontalScrollBar()->maximum());
  const int row = g.rowAt(headH), col = g.columnAt(headW);
  EXPECT_EQ(g.rowViewportPosition(row), headH) << "a sliver of row " << row << " under the heading";
  EXPECT_EQ(g.columnViewportPosition(col), headW) << "a sliver of column " << col << " beside the heads";
  const QRect last = g.visualRect(g.Model()->index(39, 29));
  EXPECT_LE(last.bottom(), g.viewport()->height());
  EXPECT_LE(last.right(), g.viewport()->width());
  // A click just under the heading takes the row drawn there.
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(headW + 5, headH + 2));
  EXPECT_EQ(g.Row(), row);
  // Up from the first row in view brings the one before it out whole.
  QTest::keyClick(&g, Qt::Key_Up);
  EXPECT_EQ(g.visualRect(g.Model()->index(row - 1, col)).top(), headH);
}

// An edit left open while the grid scrolls must not lie over the headings:
// once its cell goes under the fixed row or column, what was typed goes
// into the cell, the edit closes and the grid keeps the focus.
TEST(TStringGridUi, AnEditScrolledUnderTheHeadingsGoesIntoItsCell) {
  struct Case {
    const char *name;
    int col, row;
    std::function<void(TStringGrid &)> scroll;
  };
  const auto wheel = [](TStringGrid &g) {
    const QPoint at = g.viewport()->rect().center();
    QWheelEvent e(at, g.viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(g.viewport(), &e);
  };
  const Case cases[] = {
      {"wheel", 1, 3, wheel},
      {"vertical step", 1, 2,
       [](TStringGrid &g) { g.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
      {"horizontal step", 2, 1,
       [](TStringGrid &g) { g.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TStringGrid g;
    g.resize(320, 200);
    g.setColCount(20);
    g.setRowCount(40);
    g.setEditing(true);
    ASSERT_TRUE(ShowActive(g));
    const QRegion heads = QRegion(0, 0, g.viewport()->width(), g.rowHeight(0)) +
                          QRegion(0, 0, g.columnWidth(0), g.viewport()->height());
    const QModelIndex cell = g.Model()->index(c.row, c.col);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(cell).center());
    QTest::keyClick(&g, Qt::Key_T);
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(g.CellEditOpen());
    ASSERT_TRUE(editor && g.viewport()->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("yped"));
    const QPointer<QWidget> open(editor);
    for (int i = 0; i < 4 && g.CellEditOpen(); ++i) {
      c.scroll(g);
      if (g.CellEditOpen() && open)
        EXPECT_FALSE(open->isVisible() && heads.intersects(open->geometry()))
            << "the edit lies over a heading";
    }
    EXPECT_FALSE(g.CellEditOpen());
    EXPECT_EQ(g.Cells(c.col, c.row), QStringLiteral("typed"));
    EXPECT_TRUE(g.hasFocus());
  }
}

// The editor control of a cell is laid on the grid's window, not in the
// grid: scrolled with its cell it must stay off the heading row and off the
// window around the grid, and keep what was typed into it.
TEST(TEnhStringGridUi, EditorControlStaysOffTheHeadingsAndKeepsItsText) {
  QWidget window;
  auto *above = new QLabel(QStringLiteral("above"), &window);
  auto *g = new TEnhStringGrid(&window);
  auto *edit = new QLineEdit(&window);
  edit->hide();
  auto *l = new QVBoxLayout(&window);
  l->addWidget(above);
  l->addWidget(g);
  window.resize(300, 220);
  g->setColCount(3);
  g->setRowCount(40);
  g->setCells(1, 0, QStringLiteral("Heading"));
  g->setCells(1, 3, QStringLiteral("old"));
  g->OnGetControl = [edit](QObject *, int col, int, QWidget *&control) {
    if (col == 1) control = edit;
  };
  ASSERT_TRUE(ShowActive(window));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->Model()->index(3, 1)).center());
  ASSERT_EQ(g->LastControl(), edit);
  QTest::keyClick(g, Qt::Key_Return);
  ASSERT_TRUE(edit->hasFocus());
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("typed"));
  // What the control shows, in the window's coordinates.
  const auto shown = [edit] {
    const QRegion own = edit->mask().isEmpty() ? QRegion(edit->rect()) : edit->mask();
    return own.intersected(edit->rect()).translated(edit->pos());
  };
  const QRect below(g->columnWidth(0), g->rowHeight(0), g->viewport()->width() - g->columnWidth(0),
                    g->viewport()->height() - g->rowHeight(0));
  const QRect cells(g->viewport()->mapTo(&window, below.topLeft()), below.size());
  for (int i = 0; i < 5; ++i) {
    g->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_TRUE(cells.contains(shown().boundingRect()) || shown().isEmpty())
        << "step " << i << ": the control shows outside the scrolled cells";
  }
  EXPECT_EQ(edit->text(), QStringLiteral("typed"));
  // Back in view it is whole again, with the text still as typed.
  g->verticalScrollBar()->setValue(0);
  EXPECT_EQ(shown(), QRegion(edit->geometry()));
  EXPECT_EQ(edit->text(), QStringLiteral("typed"));
}

// A window's own control laid over a cell in the grid (a spin box for the
// cell's number, say) moves with the cells and is cut off where the
// headings stand; back in the clear it shows whole again.
TEST(TStringGridUi, ControlOverACellIsCutOffUnderTheHeadings) {
  TStringGrid g;
  g.resize(320, 200);
  g.setColCount(10);
  g.setRowCount(40);
  auto *spin = new QSpinBox(g.viewport());
  ASSERT_TRUE(ShowActive(g));
  const QRegion heads = QRegion(0, 0, g.viewport()->width(), g.rowHeight(0)) +
                        QRegion(0, 0, g.columnWidth(0), g.viewport()->height());
  spin->setGeometry(g.visualRect(g.Model()->index(3, 1)));
  spin->show();
  spin->setFocus();
  const auto shown = [spin] {
    const QRegion own = spin->mask().isEmpty() ? QRegion(spin->rect()) : spin->mask();
    return own.intersected(spin->rect()).translated(spin->pos());
  };
  for (int i = 0; i < 4; ++i) {
    g.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_FALSE(shown().intersects(heads)) << "down " << i;
  }
  g.verticalScrollBar()->setValue(0);
  for (int i = 0; i < 2; ++i) {
    g.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_FALSE(shown().intersects(heads)) << "right " << i;
  }
  g.horizontalScrollBar()->setValue(0);
  EXPECT_EQ(shown(), QRegion(g.visualRect(g.Model()->index(3, 1))));
  EXPECT_TRUE(spin->hasFocus());
}

// A click on a heading leaves the current cell and its selection as they
// were: the buttons beside a list act on the row the user still sees
// marked, not on the heading.
TEST(TStringGridUi, AClickOnAHeadingKeepsTheCurrentRow) {
  TStringGrid g;
  g.resize(320, 200);
  g.setColCount(5);
  g.setRowCount(30);
  g.setSelectionBehavior(QAbstractItemView::SelectRows);
  g.setSelectionMode(QAbstractItemView::SingleSelection);
  ASSERT_TRUE(ShowActive(g));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.Model()->index(3, 2)).center());
  ASSERT_EQ(g.Row(), 3);
  QTest::keyClick(&g, Qt::Key_PageDown);  // the headings now stand over other rows
  const int row = g.Row(), col = g.Col();
  ASSERT_GT(g.verticalScrollBar()->value(), 0);
  for (const QModelIndex &head : {g.Model()->index(0, 2), g.Model()->index(g.TopRow() + 1, 0)}) {
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(head).center());
    EXPECT_EQ(g.Row(), row) << head.row() << "," << head.column();
    EXPECT_EQ(g.Col(), col) << head.row() << "," << head.column();
    EXPECT_TRUE(g.selectionModel()->isRowSelected(row, {})) << head.row() << "," << head.column();
  }
}
