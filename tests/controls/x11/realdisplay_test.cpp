// The controls on a real X display: real fonts, hint windows that could
// take the pointer, hint positions. With QX_SCREENSHOT_DIR set, each test
// leaves a picture of the screen there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include "controls/ui/tcomdisplay.h"
#include "controls/ui/tenhlistbox.h"
#include "controls/ui/tenhstringgrid.h"
#include "controls/ui/thintwindowex.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tlistboxex.h"
#include "controls/ui/tmacedit.h"
#include "controls/ui/tnumedit.h"
#include "support/realpointer.h"
#include "support/scripteddialogs.h"

using namespace controls;

namespace {

using testsupport::PointerTo;
using testsupport::Screenshot;
using testsupport::WaitFor;
// Lets ms pass and answers whether held stayed true all along.
template <class Pred>
bool Holds(Pred held, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (!held()) return false;
    QTest::qWait(20);
  }
  return held();
}

bool ShowAt(QWidget &w, QPoint where) {
  w.move(where);
  w.show();
  w.activateWindow();
  return QTest::qWaitForWindowExposed(&w) && QTest::qWaitForWindowActive(&w);
}

// Clicks and keys as the X server delivers them: xdotool drives the
// server's own pointer and keyboard.
bool XdoTool(const QStringList &args) {
  const bool ok = QProcess::execute(QStringLiteral("xdotool"), args) == 0;
  testsupport::XRoundTrip();  // xdotool synced with the server before it ended
  return ok;
}
bool ClickAt(QWidget *w, QPoint p) {
  PointerTo(w->mapToGlobal(p));
  return XdoTool({QStringLiteral("click"), QStringLiteral("1")});
}
bool TypeKeys(const QString &keys) {
  return XdoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), keys});
}
bool PressKeys(const QStringList &keys) { return XdoTool(QStringList{QStringLiteral("key")} + keys); }

}  // namespace

// The pointer clicks into the full first field of an address that holds
// something, and the user types a new address over it. The press that gives
// the focus also places the caret.
TEST(RealDisplay, AnAddressTypedAfterAClickIntoTheFirstFieldIsTakenAsTyped) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
  QWidget w;
  auto *box = new QVBoxLayout(&w);
  auto *other = new QLineEdit;
  auto *ip = new TIPEdit;
  box->addWidget(other);
  box->addWidget(ip);
  ASSERT_TRUE(ShowAt(w, QPoint(40, 40)));
  QLineEdit *f0 = ip->field(0);
  const int mid = f0->height() / 2;
  for (const int x : {3, f0->width() / 2, f0->width() - 3}) {  // before, in and after the digits
    SCOPED_TRACE(x);
    ip->setText(QStringLiteral("255.255.255.255"));
    other->setFocus();
    ASSERT_TRUE(WaitFor([&] { return other->hasFocus(); }));
    ASSERT_TRUE(ClickAt(f0, QPoint(x, mid)));
    ASSERT_TRUE(WaitFor([&] { return f0->hasFocus(); }));
    ASSERT_TRUE(TypeKeys(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(WaitFor([&] { return ip->Text() == u"127.0.0.2"; })) << ip->Text().toStdString();
  }
  Screenshot("ipedit_typed_after_click");

  // Backspace after the click clears that field and nothing of the others.
  other->setFocus();
  ASSERT_TRUE(WaitFor([&] { return other->hasFocus(); }));
  ASSERT_TRUE(ClickAt(f0, QPoint(f0->width() - 3, mid)));
  ASSERT_TRUE(WaitFor([&] { return f0->hasFocus(); }));
  ASSERT_TRUE(PressKeys({QStringLiteral("BackSpace")}));
  EXPECT_TRUE(WaitFor([&] { return f0->text().isEmpty(); })) << f0->text().toStdString();
  EXPECT_EQ(ip->field(1)->text(), u"0");
  ASSERT_TRUE(TypeKeys(QStringLiteral("10")));
  EXPECT_TRUE(WaitFor([&] { return ip->Text() == u"10.0.0.2"; })) << ip->Text().toStdString();

  // End, then Backspace: the last field's digit goes, nothing of the others.
  ip->setText(QStringLiteral("10.1.200.3"));
  ASSERT_TRUE(PressKeys({QStringLiteral("End"), QStringLiteral("BackSpace")}));
  EXPECT_TRUE(WaitFor([&] { return ip->field(3)->text().isEmpty(); })) << ip->field(3)->text().toStdString();
  EXPECT_TRUE(ip->field(3)->hasFocus());
  ASSERT_TRUE(TypeKeys(QStringLiteral("9")));
  EXPECT_TRUE(WaitFor([&] { return ip->Text() == u"10.1.200.9"; })) << ip->Text().toStdString();
}

TEST(RealDisplay, AddressEditsShowEveryDigitAtALineEditsHeight) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  QWidget w;
  auto *box = new QVBoxLayout(&w);
  auto *plain = new QLineEdit(QStringLiteral("a line edit"));
  auto *ip = new TIPEdit;
  auto *mac = new TMACEdit;
  box->addWidget(plain);
  box->addWidget(ip);
  box->addWidget(mac);
  w.resize(320, 200);  // the layout has height to spare
  ip->setText(QStringLiteral("192.168.100.254"));
  mac->setText(QStringLiteral("C0:FF:EE:8B:0D:AD"));
  ASSERT_TRUE(ShowAt(w, QPoint(40, 40)));

  for (TAddressEdit *e : {static_cast<TAddressEdit *>(ip), static_cast<TAddressEdit *>(mac)}) {
    EXPECT_EQ(e->height(), e->sizeHint().height());
    EXPECT_EQ(e->height(), plain->height());
    EXPECT_GE(e->width(), e->sizeHint().width());
    for (int i = 0; i < e->fieldCount(); ++i) {
      QLineEdit *f = e->field(i);
      // The line edit keeps 2 pixels of margin on each side of its text.
      EXPECT_LE(f->fontMetrics().horizontalAdvance(f->text()) + 4, f->width()) << f->text().toStdString();
      EXPECT_LE(f->geometry().right(), f->parentWidget()->width()) << i;
    }
  }
  EXPECT_EQ(ip->Text(), u"192.168.100.254");
  // A wider font widens the fields.
  const int before = ip->sizeHint().width();
  QFont big = ip->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  ip->setFont(big);
  EXPECT_GT(ip->sizeHint().width(), before);
  EXPECT_LE(ip->field(3)->fontMetrics().horizontalAdvance(QStringLiteral("254")) + 4, ip->field(3)->width());
  ip->setFont(QFont());
  Screenshot("addressedits");
}

TEST(RealDisplay, CutItemHintStaysWhileThePointerRests) {
  TListBoxEx l;
  l.setWindowTitle(QStringLiteral("cut item"));
  l.resize(140, 90);
  l.setTabString(QStringLiteral("120|0;240|0"));
  l.addItem(QStringLiteral("Station 12\tonline\t-87 dBm"));
  l.addItem(QStringLiteral("short"));
  QSignalSpy exits(&l, &TListBoxEx::OnMouseExit);
  PointerTo(QPoint(600, 500));
  ASSERT_TRUE(ShowAt(l, QPoint(60, 60)));

  const QRect ir = l.visualRect(l.model()->index(0, 0));
  PointerTo(l.viewport()->mapToGlobal(ir.center()));
  ASSERT_TRUE(WaitFor([&] { return l.HintWindow()->isVisible(); }));
  // Resting past the tooltip delay: the hint neither flickers nor goes.
  EXPECT_TRUE(Holds([&] { return l.HintWindow()->isVisible(); }, 1500));
  EXPECT_EQ(exits.count(), 0);
  Screenshot("cutitemhint");

  // Off the item and out of the list it goes.
  PointerTo(l.viewport()->mapToGlobal(l.visualRect(l.model()->index(1, 0)).center()));
  EXPECT_TRUE(WaitFor([&] { return !l.HintWindow()->isVisible(); }));
  PointerTo(l.viewport()->mapToGlobal(ir.center()));
  ASSERT_TRUE(WaitFor([&] { return l.HintWindow()->isVisible(); }));
  PointerTo(QPoint(600, 500));
  EXPECT_TRUE(WaitFor([&] { return !l.HintWindow()->isVisible(); }));
  EXPECT_EQ(exits.count(), 1);
}

TEST(RealDisplay, OverItemHintsLandOnTheirItem) {
  // Tooltips come only to the active window: both views in one.
  QWidget w;
  auto *row = new QHBoxLayout(&w);
  auto &list = *new TEnhListBox;
  auto &grid = *new TEnhStringGrid;
  row->addWidget(&list);
  row->addWidget(&grid);
  w.resize(480, 160);
  list.setShowHintOverItem(true);
  list.Add(QStringLiteral("first\tdetail of the first"));
  list.Add(QStringLiteral("second\tdetail of the second"));
  list.Add(QStringLiteral("third\tdetail of the third"));
  grid.setColCount(3);
  grid.setRowCount(4);
  grid.ShowHintOverItem = true;
  grid.setCells(1, 2, QStringLiteral("cell\tremark of the cell"));
  PointerTo(QPoint(700, 550));
  ASSERT_TRUE(ShowAt(w, QPoint(40, 40)));

  struct Case {
    QAbstractScrollArea *view;
    QRect item;
    std::function<QPoint(QPoint)> expected;  // the hint's corner for a point of the viewport
  };
  const QRect listItem = list.visualRect(list.model()->index(1, 0));
  const QRect cell = grid.visualRect(grid.Model()->index(2, 1));
  const Case cases[] = {
      {&list, listItem, [&](QPoint p) { return list.HintAt(p).pos; }},
      {&grid, cell, [&](QPoint p) { return grid.HintAt(p).pos; }},
  };
  for (const Case &c : cases) {
    QWidget *vp = c.view->viewport();
    PointerTo(vp->mapToGlobal(c.item.center()));
    QWidget *hint = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      hint = vp->findChild<QWidget *>(QStringLiteral("ItemHint"));
      return hint && hint->isVisible();
    }));
    EXPECT_EQ(hint->pos(), c.expected(c.item.center()));
    // Over its own item, not the next one down.
    EXPECT_LT(hint->pos().y(), vp->mapToGlobal(c.item.bottomLeft()).y());
    EXPECT_TRUE(Holds([&] { return hint->isVisible(); }, 1000));
    if (c.view == &grid) Screenshot("overitemhints");
    PointerTo(QPoint(700, 550));
    EXPECT_TRUE(WaitFor([&] { return !hint->isVisible(); }));
  }
}

// The wheel of the X server (a notch per button 4 or 5 click) scrolls the
// traffic five rows per notch, over the rows and over the scroll bar.
TEST(RealDisplay, TrafficViewScrollsFiveRowsPerWheelNotch) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  TComDisplay d;
  d.resize(520, 300);
  d.SetCharsOnRow(16);
  ASSERT_TRUE(ShowAt(d, QPoint(40, 40)));
  QByteArray chars(3200, 'A'), attrs(3200, '\0');
  d.AppendStreams(chars.constData(), attrs.constData(), nullptr, int(chars.size()));
  d.SetTopLeftByte(0);
  ASSERT_EQ(d.TopRow(), 0);
  const auto wheel = [](QWidget *over, const char *button, int notches) {
    PointerTo(over->mapToGlobal(over->rect().center()));
    for (int i = 0; i < notches; ++i)
      if (!XdoTool({QStringLiteral("click"), QString::fromLatin1(button)})) return false;
    return true;
  };
  ASSERT_TRUE(wheel(d.viewport(), "5", 2));
  EXPECT_TRUE(WaitFor([&] { return d.TopRow() == 10; })) << d.TopRow();
  ASSERT_TRUE(wheel(d.viewport(), "4", 1));
  EXPECT_TRUE(WaitFor([&] { return d.TopRow() == 5; })) << d.TopRow();
  ASSERT_TRUE(wheel(d.verticalScrollBar(), "5", 1));
  EXPECT_TRUE(WaitFor([&] { return d.TopRow() == 10; })) << d.TopRow();
  Screenshot("traffic_wheel");
}

// The middle button pastes the X selection as every paste goes: a number too
// large for a port field is refused with a word, a whole address copied from
// elsewhere fills an address edit, a wrong one is named.
TEST(RealDisplay, MiddleButtonPasteIsTakenWholeOrRefusedWithAWord) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  ASSERT_TRUE(QGuiApplication::clipboard()->supportsSelection());
  testsupport::ScriptedDialogs dialogs;
  QWidget w;
  auto *box = new QVBoxLayout(&w);
  auto *port = new TNumEdit;
  port->setMinValue(0);
  port->setMaxValue(65535);
  port->setValue(30294);
  auto *ip = new TIPEdit;
  ip->setText(QStringLiteral("192.168.1.1"));
  box->addWidget(port);
  box->addWidget(ip);
  ASSERT_TRUE(ShowAt(w, QPoint(40, 40)));
  const auto middleClick = [](QWidget *on, const QString &selection) {
    QGuiApplication::clipboard()->setText(selection, QClipboard::Selection);
    PointerTo(on->mapToGlobal(QPoint(on->width() - 3, on->height() / 2)));
    return XdoTool({QStringLiteral("click"), QStringLiteral("2")});
  };
  ASSERT_TRUE(middleClick(port, QStringLiteral("1")));
  ASSERT_TRUE(WaitFor([&] { return !dialogs.messages.isEmpty(); }));
  EXPECT_EQ(dialogs.messages[0].text,
            u"302941 is not a valid entry. Please specify a value between 0 and 65535 for this field.");
  EXPECT_EQ(port->text(), u"30294");

  ASSERT_TRUE(middleClick(ip->field(2), QStringLiteral("10.77.0.2")));
  EXPECT_TRUE(WaitFor([&] { return ip->Text() == u"10.77.0.2"; })) << ip->Text().toStdString();
  ASSERT_TRUE(middleClick(ip->field(0), QStringLiteral("10.77.0.300")));
  ASSERT_TRUE(WaitFor([&] { return dialogs.messages.size() == 2; }));
  EXPECT_TRUE(dialogs.messages[1].text.startsWith(u"10.77.0.300 is not a valid IP address."));
  EXPECT_EQ(ip->Text(), u"10.77.0.2");
}
