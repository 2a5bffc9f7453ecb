// Pastes into fields: taken whole, or refused with an error box that names
// the text and says why; never cut short or dropped without a word. Every
// way of pasting goes the same way: the paste keys, the context menu and a
// dropped text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QIntValidator>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "controls/ui/showwindow.h"
#include "controls/ui/tenhspinedit.h"
#include "controls/ui/tfloatspinedit.h"
#include "controls/ui/thexcombobox.h"
#include "controls/ui/thexedit.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tmacedit.h"
#include "controls/ui/tnumedit.h"
#include "support/scripteddialogs.h"

using namespace controls;
using namespace Qt::StringLiterals;

namespace {

// One field on a window of its own: what keys go to, the text box inside
// and what the field shows.
struct Field {
  // Owns the widgets: the pointers below and those captured by `shown` are good only as long as
  // this window lives. Moving a Field keeps them valid, as the window itself stays where it is.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QWidget *target = nullptr;
  QLineEdit *box = nullptr;
  std::function<QString()> shown;
};

// A line edit is its own box; for a combo or spin box it is the line edit directly inside. Any
// other widget gives null, which the callers do not check.
QLineEdit *BoxOf(QWidget *w) {
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e;
  return w->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

// A plain widget placed on a window, its text shown as it is.
template <class W>
Field Plain(const std::function<void(W *)> &setUp) {
  // The widget is a child of the window and goes with it. Its set-up runs before the box is looked
  // up, so limits and starting values are in place when the Field is handed out.
  Field f;
  auto *w = new W(f.window.get());
  setUp(w);
  (new QVBoxLayout(f.window.get()))->addWidget(w);
  f.target = w;
  f.box = BoxOf(w);
  // Captures the pointer and not f, because f is moved out to the caller on return.
  f.shown = [box = f.box] { return box->text(); };
  return f;
}

// Keys go to one part of the address, counted from 0, but `shown` gives the whole address, so a
// paste that touches the neighbouring parts by mistake is noticed.
Field Ip(int field, const QString &text = QString()) {
  Field f;
  auto *ip = new TIPEdit(f.window.get());
  ip->setText(text);
  (new QVBoxLayout(f.window.get()))->addWidget(ip);
  f.target = f.box = ip->field(field);
  f.shown = [ip] { return ip->Text(); };
  return f;
}

// Built like the IP field, with the six parts of a MAC address; the last has index 5.
Field Mac(int field, const QString &text) {
  Field f;
  auto *mac = new TMACEdit(f.window.get());
  mac->setText(text);
  (new QVBoxLayout(f.window.get()))->addWidget(mac);
  f.target = f.box = mac->field(field);
  f.shown = [mac] { return mac->Text(); };
  return f;
}

// Equal limits of 0 and 0 stand for no limits of one's own: the refusals then name the full 32-bit
// range. The default length is that of a plain QLineEdit, so it sets no tighter limit.
Field Number(int min, int max, bool hex = false, int maxLength = 32767) {
  return Plain<TNumEdit>([=](TNumEdit *e) {
    e->setMinValue(min);
    e->setMaxValue(max);
    e->setHex(hex);
    e->setMaxLength(maxLength);
  });
}

// Low and high come as text because a hex field names its limits in hex, such as FFFF. The
// three-argument arg() fills all places in one pass, so a percent sign in the pasted text is not
// taken for a place.
QString Range(const QString &text, const QString &low, const QString &high) {
  return QStringLiteral("%1 is not a valid entry. Please specify a value between %2 and %3 for this field.")
      .arg(text, low, high);
}

// Pastes clip over the field's whole text with the paste keys.
void PasteKeys(Field &f, const QString &clip) {
  QGuiApplication::clipboard()->setText(clip);
  f.target->setFocus();
  // With everything selected the paste replaces the old text. Without this 12 pasted into an IP
  // part holding 77 would be joined to it and judged as another number.
  f.box->selectAll();
  QTest::keyClick(f.target, Qt::Key_V, Qt::ControlModifier);
  // QTest's release of Ctrl still reports Ctrl held; the tests that follow
  // want it let go.
  QTest::keyRelease(f.target, Qt::Key_Control);
}

}  // namespace

// Runs one table of pastes through the different kinds of field. A row gives the field, the
// clipboard text, what must be shown afterwards and the box expected; a new kind of field or
// refusal needs only a new row.
TEST(FieldPaste, TakenWholeOrRefusedWithAWord) {
  // The float rows build their texts with the locale's own decimal sign, so they hold whether it
  // is a point or a comma.
  const QChar dp = QLocale().decimalPoint().front();
  const QString ipRange =
      QStringLiteral(" is not a valid entry. Please specify a value between 0 and 255 for this field.");
  // `make` builds the field only when its row is run, so no two rows share a widget and no window
  // is shown before its turn.
  struct Case {
    const char *name;
    std::function<Field()> make;
    QString clip;
    QString shown;    // what the field shows afterwards
    QString message;  // the error box; empty: none
  };
  // Starts at 12.5 within 0.5 to 100, so a refused paste can be told from one that falls back to a
  // limit.
  const auto floatEdit = [] {
    return Plain<TFloatSpinEdit>([](TFloatSpinEdit *s) {
      s->setMinValue(0.5);
      s->setMaxValue(100);
      s->setValue(12.5);
    });
  };
  const QString twelveHalf = QStringLiteral("12") + dp + u'5';
  // White space around a text is dropped, but blanks inside hex bytes refuse it. Most refusals
  // leave the old content: nothing in an empty number field, 7 or 12.5 in the spin edits. The
  // parts of an address differ: a number too large becomes the limit and still raises the box, so
  // 1000 gives 255 and 1ff gives FF. A whole address fills all parts whichever one it is pasted
  // into, and a malformed one changes none. An empty mask 99:99 reads as a lone colon, since
  // text() leaves its blanks out.
  const Case cases[] = {
      {"port number", [] { return Number(0, 65535); }, u"30294"_s, u"30294"_s, {}},
      {"port number with a line end", [] { return Number(0, 65535); }, u" 30294\r\n"_s, u"30294"_s, {}},
      {"port number too large",
       [] { return Number(0, 65535); },
       u"302941"_s,
       {},
       Range(u"302941"_s, u"0"_s, u"65535"_s)},
      {"no number", [] { return Number(0, 255); }, u"12a"_s, {}, Range(u"12a"_s, u"0"_s, u"255"_s)},
      {"no number, hex",
       [] { return Number(0, 0xFFFF, true); },
       u"0x1A"_s,
       {},
       Range(u"0x1A"_s, u"0"_s, u"FFFF"_s)},
      {"a decimal fraction",
       [] { return Number(0, 0); },
       u"1.5"_s,
       {},
       Range(u"1.5"_s, u"-2147483648"_s, u"2147483647"_s)},
      {"a sign where one may stand", [] { return Number(-10, 10); }, u"-"_s, u"-"_s, {}},
      {"hex bytes", [] { return Plain<THexEdit>([](THexEdit *) {}); }, u" 0a1b\n"_s, u"0A1B"_s, {}},
      {"hex bytes with blanks",
       [] { return Plain<THexEdit>([](THexEdit *) {}); },
       u"01 02 03"_s,
       {},
       u"01 02 03 is not a valid entry. Please specify pairs of hexadecimal digits for this field."_s},
      {"hex combo: no hex",
       [] { return Plain<THexComboBox>([](THexComboBox *) {}); },
       u"AT"_s,
       {},
       u"AT is not a valid entry. Please specify pairs of hexadecimal digits for this field."_s},
      {"hex byte too large",
       [] { return Number(0, 255, true); },
       u"1FF"_s,
       {},
       Range(u"1FF"_s, u"0"_s, u"FF"_s)},
      {"unbounded beyond 32 bits",
       [] { return Number(0, 0); },
       u"99999999999"_s,
       {},
       Range(u"99999999999"_s, u"-2147483648"_s, u"2147483647"_s)},
      {"longer than the field",
       [] { return Number(0, 0, false, 4); },
       u"12345"_s,
       {},
       u"12345 is too long for this field: it takes at most 4 characters."_s},
      {"integer spin: no number",
       [] {
         // Starts at 7, which is neither limit, so the result shows that the old value came back
         // after the letters were refused.
         return Plain<TEnhSpinEdit>([](TEnhSpinEdit *s) {
           s->setMinValue(1);
           s->setMaxValue(2000);
           s->setValue(7);
         });
       },
       u"abc"_s, u"7"_s, Range(u"abc"_s, u"1"_s, u"2000"_s)},
      {"integer spin: too large",
       [] {
         // 5000 is above 2000 and is refused, not lowered to the limit as in an address part, so 7
         // must stand.
         return Plain<TEnhSpinEdit>([](TEnhSpinEdit *s) {
           s->setMinValue(1);
           s->setMaxValue(2000);
           s->setValue(7);
         });
       },
       u"5000"_s, u"7"_s, Range(u"5000"_s, u"1"_s, u"2000"_s)},
      {"float spin: a number",
       floatEdit,
       QStringLiteral("42") + dp + u'5',
       QStringLiteral("42") + dp + u'5',
       {}},
      {"float spin: nan", floatEdit, u"nan"_s, twelveHalf,
       Range(u"nan"_s, QStringLiteral("0") + dp + u'5', u"100"_s)},
      {"float spin: abc", floatEdit, u"abc"_s, twelveHalf,
       Range(u"abc"_s, QStringLiteral("0") + dp + u'5', u"100"_s)},
      {"float spin: inf", floatEdit, u"inf"_s, twelveHalf,
       Range(u"inf"_s, QStringLiteral("0") + dp + u'5', u"100"_s)},
      {"float spin: too large", floatEdit, u"150"_s, twelveHalf,
       Range(u"150"_s, QStringLiteral("0") + dp + u'5', u"100"_s)},
      {"IP field", [] { return Ip(1, u"10.77.0.2"_s); }, u"12"_s, u"10.12.0.2"_s, {}},
      {"IP field: 1000", [] { return Ip(0, u"10.77.0.2"_s); }, u"1000"_s, u"255.77.0.2"_s,
       u"1000"_s + ipRange},
      {"IP field: 999", [] { return Ip(0, u"10.77.0.2"_s); }, u"999"_s, u"255.77.0.2"_s, u"999"_s + ipRange},
      {"IP field: leading zeros", [] { return Ip(3, u"10.77.0.2"_s); }, u"0007"_s, u"10.77.0.7"_s, {}},
      {"IP field: no number", [] { return Ip(0, u"10.77.0.2"_s); }, u"abc"_s, u"10.77.0.2"_s,
       u"abc"_s + ipRange},
      {"IP field: a whole address", [] { return Ip(2); }, u"10.77.0.2\n"_s, u"10.77.0.2"_s, {}},
      {"IP field: a whole address over one",
       [] { return Ip(1, u"192.168.1.1"_s); },
       u"10.77.0.2"_s,
       u"10.77.0.2"_s,
       {}},
      {"IP field: a wrong address", [] { return Ip(0, u"192.168.1.1"_s); }, u"10.77.0.300"_s,
       u"192.168.1.1"_s,
       u"10.77.0.300 is not a valid IP address. Please specify four values between 0 and 255 separated by dots."_s},
      {"MAC field: a whole address",
       [] { return Mac(4, u"C0:00:00:00:00:00"_s); },
       u"c0:1:2:3:4:ff"_s,
       u"C0:01:02:03:04:FF"_s,
       {}},
      {"MAC field: too large", [] { return Mac(5, u"C0:00:00:00:00:00"_s); }, u"1ff"_s,
       u"C0:00:00:00:00:FF"_s, u"1FF"_s + ipRange},
      {"MAC field: a wrong address", [] { return Mac(0, u"C0:00:00:00:00:00"_s); }, u"c0:01"_s,
       u"C0:00:00:00:00:00"_s,
       u"c0:01 is not a valid MAC address. Please specify six values between 00 and FF separated by colons."_s},
      {"plain field with a length",
       [] { return Plain<QLineEdit>([](QLineEdit *e) { e->setMaxLength(4); }); },
       u"12345"_s,
       {},
       u"12345 is too long for this field: it takes at most 4 characters."_s},
      {"plain field with a length, fits",
       [] { return Plain<QLineEdit>([](QLineEdit *e) { e->setMaxLength(4); }); },
       u"1234"_s,
       u"1234"_s,
       {}},
      {"plain field with a validator",
       [] { return Plain<QLineEdit>([](QLineEdit *e) { e->setValidator(new QIntValidator(0, 65535, e)); }); },
       u"700000"_s,
       {},
       u"700000 is not a valid entry for this field."_s},
      {"plain field with a mask",
       [] { return Plain<QLineEdit>([](QLineEdit *e) { e->setInputMask(u"99:99;_"_s); }); },
       u"12:30"_s,
       u"12:30"_s,
       {}},
      {"plain field with a mask, letters",
       [] { return Plain<QLineEdit>([](QLineEdit *e) { e->setInputMask(u"99:99;_"_s); }); }, u"ab"_s, u":"_s,
       u"ab is not a valid entry for this field."_s},
      {"plain field with a mask, too long",
       [] { return Plain<QLineEdit>([](QLineEdit *e) { e->setInputMask(u"99:99;_"_s); }); }, u"12:305"_s,
       u":"_s, u"12:305 is not a valid entry for this field."_s},
      {"date field, a date",
       [] { return Plain<QLineEdit>([](QLineEdit *e) { e->setInputMask(u"99.99.9999; "_s); }); },
       u"15.12.2026"_s,
       u"15.12.2026"_s,
       {}},
      {"date field over a date",
       [] {
         // The mask is already full with the old date, so the new one fits only because it
         // replaces the selected text, separators included.
         return Plain<QLineEdit>([](QLineEdit *e) {
           // The mask comes before the text, so that the text is laid into its places; the
           // character after the semicolon, a space, marks the empty ones.
           e->setInputMask(u"99.99.9999; "_s);
           e->setText(u"01.01.2000"_s);
         });
       },
       u"15.12.2026"_s,
       u"15.12.2026"_s,
       {}},
      {"plain spin box", [] { return Plain<QSpinBox>([](QSpinBox *s) { s->setRange(0, 10); }); }, u"x"_s,
       u"0"_s, u"x is not a valid entry for this field."_s},
      {"plain field without limits",
       [] { return Plain<QLineEdit>([](QLineEdit *) {}); },
       u"any text at all, however long it is"_s,
       u"any text at all, however long it is"_s,
       {}},
  };
  for (const Case &c : cases) {
    // Adds the row's name to any failure below, which otherwise would only point into the loop.
    SCOPED_TRACE(c.name);
    // Declared before the field, so it outlives it and still collects a box raised while the field
    // is taken down.
    testsupport::ScriptedDialogs dialogs;
    Field f = c.make();
    // A window that does not become active ends the whole test, since the keys of this and the
    // later rows would have no sure receiver.
    ASSERT_TRUE(ShowActive(*f.window));
    PasteKeys(f, c.clip);
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(f.shown().toStdString(), c.shown.toStdString());
    if (c.message.isEmpty()) {
      // value(0) gives an empty message when the list is empty, where indexing would be out of
      // range.
      EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
    } else if (dialogs.messages.size() != 1) {
      // Reports the wrong count without leaving the test, as an ASSERT would, so the remaining
      // rows still run; the else branch may then index the one message there is.
      ADD_FAILURE() << dialogs.messages.size() << " messages";
    } else {
      EXPECT_EQ(dialogs.messages[0].kind, core::MsgKind::Error);
      EXPECT_EQ(dialogs.messages[0].text.toStdString(), c.message.toStdString());
    }
  }
}

// Paste of the field's context menu and a text dropped on it go the same
// way as the paste keys.
TEST(FieldPaste, ContextMenuAndDropGoTheSameWay) {
  // Serves both halves of the test: the menu's box is checked first, then the list is emptied
  // before the drops are counted.
  testsupport::ScriptedDialogs dialogs;
  Field ip = Ip(1, u"10.77.0.2"_s);
  ASSERT_TRUE(ShowActive(*ip.window));
  QGuiApplication::clipboard()->setText(u"1000"_s);
  ip.box->setFocus();
  ip.box->selectAll();
  // The menu comes modal: choose its Paste once it shows.
  bool chosen = false;
  // Started before the menu event is sent and repeated every 10 ms, as the popup may not be there
  // at the first tick and sendEvent may not return while it is open.
  QTimer poll;
  poll.start(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Does nothing until a popup shows, and nothing more once Paste was chosen, so the text cannot
    // be pasted twice.
    if (!menu || chosen) return;
    for (QAction *a : menu->actions())
      if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) {
        // Set before the trigger: should the paste run an event loop, the next tick already finds
        // the choice made.
        chosen = true;
        a->trigger();
      }
    menu->close();
  });
  QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), ip.box->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(ip.box, &menuEvent);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chosen; }, 30000));
  // 1000 replaces the selected 77 and is lowered to 255, with one box naming it, just as the paste
  // keys do.
  EXPECT_EQ(ip.shown().toStdString(), "10.255.0.2");
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages.value(0).text.startsWith(u"1000 is not a valid entry."))
      << dialogs.messages.value(0).text.toStdString();

  // Sends enter and then drop to the box and returns the action it settled on. Copy and move are
  // both offered, so the callers can check that copy was taken.
  const auto drop = [](QLineEdit *box, const QString &text) {
    QMimeData mime;
    mime.setText(text);
    const QPoint at(box->width() - 2, box->height() / 2);  // after the text
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(box, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(box, &dropped);
    return dropped.dropAction();
  };
  // A whole address dropped on a field fills all four.
  dialogs.messages.clear();
  // No selection is made here: a whole address replaces all four parts wherever in the field it
  // lands.
  EXPECT_EQ(drop(ip.box, u"192.168.5.6"_s), Qt::CopyAction);
  EXPECT_EQ(ip.shown().toStdString(), "192.168.5.6");
  EXPECT_TRUE(dialogs.messages.isEmpty());
  // A number too large for a port field, dropped: refused with a word, and
  // copied, so the text stays where it came from.
  Field port = Number(0, 65535);
  ASSERT_TRUE(ShowActive(*port.window));
  // The 1 is dropped behind these digits, so the number to be judged is 302941, above 65535. The
  // box must name that joined number and not the 1, and the field must keep 30294.
  port.box->setText(u"30294"_s);
  EXPECT_EQ(drop(port.box, u"1"_s), Qt::CopyAction);
  EXPECT_EQ(port.shown().toStdString(), "30294");
  // The address dropped before raised no box, so this one is the port field's alone.
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages.value(0).text.startsWith(u"302941 is not a valid entry"))
      << dialogs.messages.value(0).text.toStdString();
}
