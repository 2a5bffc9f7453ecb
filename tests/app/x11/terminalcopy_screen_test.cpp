// Copy and paste with the mouse on a real X display, in the program the
// start sequence builds, linked over UDP to a simulated station: bytes
// dragged over in the terminal are copied by Ctrl+C and nothing goes to the
// station; an AES key pasted with the mouse into its field is the key the
// link then encrypts with. Pointer and keys are the X server's (xdotool).
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "app/startfixture.h"
#include "app/x11/displayfixture.h"
#include "controls/ui/tcomdisplay.h"
#include "controls/ui/tpasswordedit.h"
#include "controls/ui/tterminal.h"
#include "core/fcfg.h"
#include "link/requestengine.h"
#include "link/ui/aeskeydialog.h"
#include "link/ui/tfmoncom.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::SimTransport;
using testsupport::WaitFor;

bool Xdo(const QStringList &args) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), args);
  return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
         xdotool.exitCode() == 0;
}

// The left button pressed at From, moved to To and let go there.
bool RealDrag(QPoint from, QPoint to) {
  testsupport::PointerTo(from);
  if (!Xdo({QStringLiteral("mousedown"), QStringLiteral("1")})) return false;
  testsupport::PointerTo((from + to) / 2);
  testsupport::PointerTo(to);
  return Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
}

QPoint HexCell(const controls::TComDisplay *d, int byte) {
  const int row = byte / d->CharsOnRow() - d->TopRow(), col = byte % d->CharsOnRow();
  return d->viewport()->mapToGlobal(QPoint(d->HexRect().x() + col * d->HexWidth() + d->HexWidth() / 2,
                                           row * d->RowHeight() + d->RowHeight() / 2));
}

class CopyPasteOnDisplay : public apptest::OnDisplay<QWidget> {
 protected:
  void SetUp() override {
    StartSequence::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartManager());
    main = StartConnected(sim);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(testsupport::ShownAndSettled(*main));
    sim.setRawHook([this](SimTransport, const QByteArray &bytes, QByteArray &) {
      raw += bytes;
      return false;
    });
  }
  // The bytes that went out with Act, up to a "y" typed after it: the "y"
  // comes first when Act sent nothing.
  QByteArray SentWith(const std::function<void()> &act) {
    raw.clear();
    act();
    if (!Xdo({QStringLiteral("type"), QStringLiteral("y")})) return "<xdotool>";
    return WaitFor([this] { return raw.endsWith('y'); }) ? raw : QByteArray("<nothing>");
  }
  static bool ClipboardHolds(const QString &text) {
    return WaitFor([&] { return QGuiApplication::clipboard()->text() == text; });
  }

  testsupport::StationSim sim;
  QByteArray raw;  // what reached the station, as it came
};

// Ctrl+C over bytes dragged over in the traffic view (the view the terminal
// opens with), a single byte too, and over text dragged over in the ASCII
// view: copied, nothing sent. Over a mere click it goes out as 03.
TEST_F(CopyPasteOnDisplay, CopyKeyOverADraggedSelectionInTheTerminalCopiesAndSendsNothing) {
  Action("MTerminal")->trigger();
  qlink::TfMonCom *terminal = qlink::fMonCom;
  ASSERT_NE(terminal, nullptr);
  ASSERT_TRUE(testsupport::ShownAndSettled(*terminal));
  ASSERT_TRUE(testsupport::ActiveByManager(*terminal));
  auto *dump = terminal->findChild<controls::TComDisplay *>(QStringLiteral("ComMon"));
  auto *ascii = terminal->findChild<controls::TTerminal *>(QStringLiteral("TermAscii"));
  auto *view = terminal->findChild<QComboBox *>(QStringLiteral("TypTerminalu"));
  ASSERT_TRUE(dump && ascii && view);
  ASSERT_EQ(view->currentIndex(), 0) << "HEX+ASCII";
  ASSERT_TRUE(
      testsupport::RealClick(terminal->findChild<QPushButton *>(QStringLiteral("Button1"))));  // Erase
  ASSERT_TRUE(WaitFor([&] { return dump->Count() == 0; }));

  // Typed A B, the station answers h i: the view shows 41 42 sent, 68 69 received.
  ASSERT_TRUE(testsupport::RealClick(HexCell(dump, 0)));  // the focus back to the terminal's typing
  ASSERT_TRUE(Xdo({QStringLiteral("type"), QStringLiteral("AB")}));
  ASSERT_TRUE(WaitFor([&] { return raw == "AB"; })) << raw.toHex().toStdString();
  sim.sendRaw(SimTransport::Udp, QByteArray("hi"));
  ASSERT_TRUE(WaitFor([&] { return dump->Count() == 4; })) << dump->Count();
  ASSERT_EQ(dump->Chars(), QByteArray("ABhi"));

  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  EXPECT_EQ(SentWith([&] {
              ASSERT_TRUE(RealDrag(HexCell(dump, 1), HexCell(dump, 2)));
              ASSERT_TRUE(WaitFor([&] { return dump->SelStart() == 1 && dump->SelEnd() == 2; }));
              ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
              // The sent 42, then the received 68 on a line of its own after two blanks.
              EXPECT_TRUE(ClipboardHolds(QStringLiteral("42\n  68")))
                  << QGuiApplication::clipboard()->text().toStdString();
            }),
            QByteArray("y"));

  // One byte dragged over within itself is selected all the same.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  EXPECT_EQ(SentWith([&] {
              const QPoint quarter(dump->HexWidth() / 4, 0);
              ASSERT_TRUE(RealDrag(HexCell(dump, 2) - quarter, HexCell(dump, 2) + quarter));
              ASSERT_TRUE(WaitFor([&] { return dump->SelStart() == 2 && dump->SelEnd() == 2; }));
              ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
              EXPECT_TRUE(ClipboardHolds(QStringLiteral("  68")))
                  << QGuiApplication::clipboard()->text().toStdString();
            }),
            QByteArray("y"));

  // A click only places the cursor: Ctrl+C goes out as 03.
  EXPECT_EQ(SentWith([&] {
              ASSERT_TRUE(testsupport::RealClick(HexCell(dump, 3)));
              ASSERT_TRUE(WaitFor([&] { return dump->SelStart() == 3 && dump->SelEnd() == 3; }));
              ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
            }),
            QByteArray("\x03y"));

  // The ASCII view holds the received characters.
  view->setCurrentIndex(1);
  ASSERT_TRUE(WaitFor([&] { return ascii->isVisible() && ascii->toPlainText().endsWith(u"hi"); }))
      << ascii->toPlainText().toStdString();
  const int end = int(ascii->toPlainText().size());
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  EXPECT_EQ(SentWith([&] {
              QTextCursor c(ascii->document());
              c.setPosition(end - 2);
              const QPoint from = ascii->viewport()->mapToGlobal(ascii->cursorRect(c).center());
              c.setPosition(end);
              const QPoint to = ascii->viewport()->mapToGlobal(ascii->cursorRect(c).center());
              ASSERT_TRUE(RealDrag(from, to));
              ASSERT_TRUE(WaitFor([&] { return ascii->textCursor().selectedText() == u"hi"; }));
              ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
              EXPECT_TRUE(ClipboardHolds(QStringLiteral("hi")));
            }),
            QByteArray("y"));
  testsupport::Screenshot("terminal-copy");
}

// An AES key pasted with the mouse, by Paste of the field's context menu
// and by the middle button, is stored as pasted: the link's next request
// goes out encrypted under it, and the station, which holds the same key,
// takes it.
TEST_F(CopyPasteOnDisplay, AesKeyPastedWithTheMouseIsTheKeyTheLinkUses) {
  struct Round {
    const char *name;
    bool menu;  // else the middle button
    QString key;
    QString stored;
  };
  const Round rounds[] = {
      {"context menu", true, QStringLiteral("k3y"), QStringLiteral("6B337900000000000000000000000000")},
      {"middle button", false, QStringLiteral("m1d"), QStringLiteral("6D316400000000000000000000000000")},
  };
  for (const Round &r : rounds) {
    SCOPED_TRACE(r.name);
    QGuiApplication::clipboard()->setText(r.key, r.menu ? QClipboard::Clipboard : QClipboard::Selection);
    bool answered = false;
    testsupport::AnswerModal<qlink::TfAesKey>([&](qlink::TfAesKey *d) {
      answered = true;
      ASSERT_TRUE(testsupport::ShownAndSettled(*d));
      ASSERT_TRUE(testsupport::ActiveByManager(*d));
      d->eHodnota->clear();
      const QPoint field = d->eHodnota->mapToGlobal(d->eHodnota->rect().center());
      if (r.menu) {
        testsupport::PointerTo(field);
        ASSERT_TRUE(Xdo({QStringLiteral("click"), QStringLiteral("3")}));
        QMenu *menu = nullptr;
        ASSERT_TRUE(WaitFor([&] {
          menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
          return menu && menu->isVisible();
        }));
        QAction *paste = nullptr;
        for (QAction *a : menu->actions())
          if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) paste = a;
        ASSERT_TRUE(paste && paste->isEnabled());
        ASSERT_TRUE(testsupport::RealClick(menu->mapToGlobal(menu->actionGeometry(paste).center())));
      } else {
        testsupport::PointerTo(field);
        ASSERT_TRUE(Xdo({QStringLiteral("click"), QStringLiteral("2")}));
      }
      ASSERT_TRUE(WaitFor([&] { return d->eHodnota->text().size() == r.key.size(); }));
      ASSERT_TRUE(testsupport::RealClick(d->Button1));  // Ok
    });
    Action("MSifrovani")->trigger();
    ASSERT_TRUE(answered);
    EXPECT_EQ(core::Settings.AesKey.toStdString(), r.stored.toStdString());

    // The station holds the key as pasted; an identification request to it.
    sim.config.AesKey = r.key.toLatin1() + QByteArray(16 - r.key.size(), '\0');
    const qsizetype before = sim.requests.size();
    core::Pole2048 data{};
    data[1] = 1;
    data[2] = 0x19;
    qlink::SendRequestNoWait(data, 2, sim.config.IA);
    EXPECT_TRUE(WaitFor(
        [&] {
          for (qsizetype i = before; i < sim.requests.size(); ++i)
            if (sim.requests[i].encrypted && sim.requests[i].frame.data.startsWith("\x01\x19")) return true;
          return false;
        },
        10000))
        << "no request the station could decrypt; refused: " << sim.rejected.size();
  }
}

}  // namespace
