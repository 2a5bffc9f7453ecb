#include "link/ui/tfmoncom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <functional>
#include <utility>

#include "controls/ui/keychar.h"
#include "controls/ui/tasciicombobox.h"
#include "controls/ui/tcomdisplay.h"
#include "controls/ui/tenhlistbox.h"
#include "controls/ui/thexcombobox.h"
#include "controls/ui/tnumedit.h"
#include "controls/ui/tterminal.h"
#include "core/derivedfiles.h"
#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "link/composers.h"
#include "link/komun.h"
#include "link/linkframe.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/linktick.h"
#include "link/packetnames.h"
#include "link/packetring.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/qel98.h"
#include "link/tavrimtcpsocket.h"
#include "link/ui/tformqel98packet.h"
#include "link/ui/tfterm1.h"
#include "link/ui/tfterm2.h"
#include "link/ui/tfterm3.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/stationsim.h"
#include "support/testutil.h"

using namespace qlink;
using testsupport::SimTransport;
namespace sc = testsupport::simcodec;

namespace {

constexpr quint32 kLoopback = 0x7F000001;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
    ResetState();
    core::Settings = core::FCFG{};
    core::Settings.kTypTerminalu = 2;  // packet list
    FillPacketNames();
    ASSERT_TRUE(sim.startUdp());
    sim.setRawHook([this](SimTransport, const QByteArray &bytes, QByteArray &) {
      raw += bytes;
      return false;
    });
    core::Settings.ParPrenos.TypPortu = 1;
    core::Settings.ParPrenos.UdpIP = kLoopback;
    core::Settings.ParPrenos.UdpPort = 0;  // the program's own end on a free port
    komun = std::make_unique<TfKomun>();
    komun->UDPSocket->SetLocalPort(0);
    if (!komun->UDPSocket->Bound()) {
      ASSERT_TRUE(komun->UDPSocket->OpenUDP());
    }
    komun->UDPSocket->SetRemotePort(sim.udpPort());
    term = std::make_unique<TfMonCom>();
    // Lets the simulator know where the program is.
    komun->VysliJenBuffer(QByteArray("\x06\x00", 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.acksReceived.size() == 1; }, 30000));
    raw.clear();
    komun->Button1Click();  // and the capture starts empty
  }
  void TearDown() override {
    term.reset();
    komun.reset();
    ClearPacketNames();
    core::Settings = core::FCFG{};
    ResetState();
  }
  bool waitRaw(int size) {
    return QTest::qWaitFor([&] { return raw.size() >= size; }, 30000);
  }
  controls::TEnhListBox *list() {
    return term->findChild<controls::TEnhListBox *>(QStringLiteral("ListPevix"));
  }
  QStringList listTexts() {
    QStringList texts;
    for (int i = 0; i < list()->count(); ++i) texts << list()->item(i)->text();
    return texts;
  }
  // The station sends a data packet (no confirmation asked) from Src.
  void sendDataPacket(quint8 src, const QByteArray &data) {
    sc::Frame f;
    f.header = sc::WithCrc | sc::DataKind;
    f.address.dest = 0;
    f.address.src = src;
    f.data = data;
    sim.sendRaw(SimTransport::Udp, sc::Encode(f));
  }

  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  testsupport::StationSim sim;
  QByteArray raw;
  std::unique_ptr<TfKomun> komun;
  std::unique_ptr<TfMonCom> term;
};

}  // namespace

TEST_F(TerminalTest, ReceivedPacketIsListedAndRingedTypedCharGoesOutRaw) {
  term->show();
  QTest::keyClick(term.get(), Qt::Key_Q);
  ASSERT_TRUE(waitRaw(1));
  EXPECT_EQ(raw, QByteArray("q"));

  const QByteArray data = QByteArray::fromHex("C0FFEE");
  sendDataPacket(7, data);
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasReceivedPacket(); }, 30000));
  TBufPevix packet;
  PopReceivedPacket(packet);
  EXPECT_EQ(packet.SrcLog, 7);
  EXPECT_EQ(packet.Delka, 3);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(packet.Data.data()), 3), data);
  EXPECT_EQ(State().LastQel98Packet.NewPacket, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list()->count() >= 2; }, 30000));
  const QStringList texts = listTexts();
  EXPECT_TRUE(texts.contains(QStringLiteral("Data message, Src: 7, Dest: 0, PIN: 0")))
      << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("  DataLen: 3, Data: C0,FF,EE")));
}

// A typed letter goes out as its Windows-1250 byte (r caron is F8); a
// letter the code page lacks sends nothing.
// On TCP between two connections a typed character goes nowhere: it is
// logged, and neither the dump nor the capture show it as sent. Once the
// client is connected the same key goes out and is shown.
TEST_F(TerminalTest, TypedCharWithoutTcpConnectionIsNotShownAsSent) {
  ASSERT_TRUE(sim.startTcp());
  core::Settings.ParPrenos.TypPortu = 2;
  core::Settings.ParPrenos.TcpIp = kLoopback;
  core::Settings.ParPrenos.TcpPort = sim.tcpPort();
  ApplyPortSettings(false);  // as the port settings dialog leaves it: a fresh client
  ASSERT_NE(komun->TavrimTcpSocket, nullptr);
  ASSERT_NE(komun->TavrimTcpSocket->State, TssConnected);
  term->show();
  auto *edit = term->findChild<QLineEdit *>(QStringLiteral("Edit1"));
  QTest::keyClick(edit, Qt::Key_Q);
  EXPECT_TRUE(komun->DataComKomun.isEmpty()) << komun->DataComKomun.toHex().constData();
  EXPECT_TRUE(komun->FlagCom.isEmpty());
  QFile log(LogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("TCP client wrote 0 of 1 bytes"));

  TTavrimTcpSocket *client = komun->TavrimTcpSocket;
  client->Address = QStringLiteral("127.0.0.1");
  client->Port = sim.tcpPort();
  client->Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return client->State == TssConnected; }, 30000));
  QTest::keyClick(edit, Qt::Key_W);
  ASSERT_TRUE(waitRaw(1));
  EXPECT_EQ(raw, QByteArray("w"));
  EXPECT_EQ(komun->DataComKomun, QByteArray("w"));
  EXPECT_EQ(komun->FlagCom, QByteArray(1, char(0x80)));
}

TEST_F(TerminalTest, TypedLetterGoesOutAsItsWindows1250Byte) {
  term->show();
  auto *edit = term->findChild<QLineEdit *>(QStringLiteral("Edit1"));
  ASSERT_NE(edit, nullptr);
  QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(QChar(0x159)), Qt::NoModifier);
  ASSERT_TRUE(waitRaw(1));
  EXPECT_EQ(raw, QByteArray("\xF8", 1));
  raw.clear();
  // Refused with a beep, as the text fields refuse such a letter.
  const int beeps = controls::BeepCount();
  QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(QChar(0xF8)), Qt::NoModifier);  // o slash
  EXPECT_EQ(controls::BeepCount(), beeps + 1);
  QTest::keyClick(edit, Qt::Key_Y);
  ASSERT_TRUE(waitRaw(1));
  EXPECT_EQ(raw, QByteArray("y"));
  EXPECT_EQ(controls::BeepCount(), beeps + 1);
}

// Control codes are typed with Ctrl (Ctrl+Z ends an SMS text on an AT
// modem): each goes out as its one byte, whether the platform gives the
// control character or the letter as the key's text. Alt combinations
// belong to the buttons' accelerators and send nothing.
TEST_F(TerminalTest, CtrlLetterGoesOutAsItsControlCode) {
  term->show();
  auto *edit = term->findChild<QLineEdit *>(QStringLiteral("Edit1"));
  ASSERT_NE(edit, nullptr);
  struct Case {
    Qt::Key key;
    QString text;
    QByteArray sent;
  };
  const Case cases[] = {
      {Qt::Key_Z, QString(QChar(0x1A)), QByteArray("\x1A", 1)},
      {Qt::Key_C, QStringLiteral("c"), QByteArray("\x03", 1)},
      {Qt::Key_A, QString(), QByteArray("\x01", 1)},
  };
  for (const Case &c : cases) {
    raw.clear();
    QTest::sendKeyEvent(QTest::Press, edit, c.key, c.text, Qt::ControlModifier);
    ASSERT_TRUE(waitRaw(1)) << int(c.key);
    EXPECT_EQ(raw, c.sent) << int(c.key);
  }
  raw.clear();
  QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_X, QStringLiteral("x"), Qt::AltModifier);
  QTest::keyClick(edit, Qt::Key_Y);
  ASSERT_TRUE(waitRaw(1));
  EXPECT_EQ(raw, QByteArray("y"));
}

// Text selected in the ASCII view keeps the view's editing keys: Ctrl+C
// copies it, Ctrl+A selects all, Ctrl+V does nothing in the read-only view,
// and none of them sends a byte. Without a selection they go out as their
// control codes.
TEST_F(TerminalTest, SelectedTextKeepsCopyAndSelectAll) {
  term->findChild<QComboBox *>(QStringLiteral("TypTerminalu"))->setCurrentIndex(1);
  term->show();
  auto *ascii = term->findChild<controls::TTerminal *>(QStringLiteral("TermAscii"));
  ASSERT_NE(ascii, nullptr);
  ascii->setPlainText(QStringLiteral("AT+CSQ\n+CSQ: 21,0\nOK"));
  // Clicked into, as the user copies from it.
  term->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(term.get()));
  QTest::mouseClick(ascii->viewport(), Qt::LeftButton);
  ASSERT_TRUE(ascii->hasFocus());
  QTextCursor c = ascii->textCursor();
  c.setPosition(7);
  c.setPosition(17, QTextCursor::KeepAnchor);
  ascii->setTextCursor(c);
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  QTest::keyClick(ascii, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"+CSQ: 21,0");
  QTest::keyClick(ascii, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(ascii, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(ascii->textCursor().selectedText().size(), ascii->toPlainText().size());
  EXPECT_EQ(ascii->toPlainText(), u"AT+CSQ\n+CSQ: 21,0\nOK");
  QTest::keyClick(ascii, Qt::Key_Y);  // the next byte out is this one
  ASSERT_TRUE(waitRaw(1));
  EXPECT_EQ(raw, QByteArray("y"));

  c.clearSelection();
  ascii->setTextCursor(c);
  const std::pair<Qt::Key, char> codes[] = {{Qt::Key_C, '\x03'}, {Qt::Key_A, '\x01'}, {Qt::Key_V, '\x16'}};
  for (const auto &[key, code] : codes) {
    raw.clear();
    QTest::keyClick(ascii, key, Qt::ControlModifier);
    ASSERT_TRUE(waitRaw(1)) << int(key);
    EXPECT_EQ(raw, QByteArray(1, code)) << int(key);
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"+CSQ: 21,0");
}

// Bytes or lines selected with the mouse in any view are what the copy key
// takes, a single byte dragged over too: copied, and nothing goes to the station. A press in the traffic view
// leaves the focus on the hidden typing edit, as the user's press does. A
// click that only places the cursor, or the packet list's own mark of its
// last line, leaves Ctrl+C going out as 03.
TEST_F(TerminalTest, CopyKeyOverAMouseSelectionCopiesInEveryViewAndSendsNothing) {
  auto *view = term->findChild<QComboBox *>(QStringLiteral("TypTerminalu"));
  auto *edit = term->findChild<QLineEdit *>(QStringLiteral("Edit1"));
  auto *dump = term->findChild<controls::TComDisplay *>(QStringLiteral("ComMon"));
  auto *ascii = term->findChild<controls::TTerminal *>(QStringLiteral("TermAscii"));
  ASSERT_TRUE(view && edit && dump && ascii);
  // Sent 6D AB 01 02, received 06 00 41 42.
  const QByteArray bytes = QByteArray::fromHex("6DAB010206004142");
  const QByteArray attrs = QByteArray::fromHex("8080808000000000");
  dump->AppendStreams(bytes.constData(), attrs.constData(), nullptr, int(bytes.size()));
  ascii->setPlainText(QStringLiteral("AT+CSQ\n+CSQ: 21,0\nOK"));
  term->AddPevixLine(QStringLiteral("Data message, Src: 0, Dest: 7, PIN: 1"), PevixSentColor);
  term->AddPevixLine(QStringLiteral(" DataLen: 1, Data: 01"), PevixSentColor);
  term->AddPevixLine(QStringLiteral("Data message, Src: 7, Dest: 0, PIN: 1"), 0);
  view->setCurrentIndex(0);
  term->show();
  term->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(term.get()));

  const auto hexCell = [dump](int byte) {
    return QPoint(dump->HexRect().x() + byte * dump->HexWidth() + dump->HexWidth() / 2,
                  dump->RowHeight() / 2);
  };
  const auto copyKey = [this] {
    QWidget *focus = term->focusWidget();
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
    QTest::keyRelease(focus, Qt::Key_Control);
  };
  // What went out after the copy key: the byte of a key typed after it
  // comes first when the copy sent nothing.
  const auto sentAfter = [&](const std::function<void()> &act) {
    raw.clear();
    act();
    QTest::keyClick(edit, Qt::Key_Y);
    return QTest::qWaitFor([&] { return raw.endsWith('y'); }, 30000) ? raw : QByteArray("<nothing>");
  };
  struct Case {
    const char *name;
    int view;
    std::function<void()> select;
    QString copied;
  };
  const Case cases[] = {
      {"HEX+ASCII: bytes 2 to 5 dragged over", 0,
       [&] {
         ASSERT_EQ(dump->CountPosition(hexCell(2).x(), hexCell(2).y()), 2);
         QTest::mousePress(dump->viewport(), Qt::LeftButton, {}, hexCell(2));
         QTest::mouseMove(dump->viewport(), hexCell(5));
         QTest::mouseRelease(dump->viewport(), Qt::LeftButton, {}, hexCell(5));
         EXPECT_EQ(term->focusWidget(), edit) << "where the press leaves it";
       },
       QStringLiteral("01 02\n  06 00")},
      {"HEX+ASCII: byte 3 alone, dragged within it", 0,
       [&] {
         const QPoint quarter(dump->HexWidth() / 4, 0);
         ASSERT_GT(quarter.x(), 0);
         QTest::mousePress(dump->viewport(), Qt::LeftButton, {}, hexCell(3) - quarter);
         QTest::mouseMove(dump->viewport(), hexCell(3) + quarter);
         QTest::mouseRelease(dump->viewport(), Qt::LeftButton, {}, hexCell(3) + quarter);
         EXPECT_EQ(dump->SelStart(), 3);
         EXPECT_EQ(dump->SelEnd(), 3);
       },
       QStringLiteral("02")},
      {"ASCII: the middle line dragged over", 1,
       [&] {
         QTextCursor c = ascii->textCursor();
         c.setPosition(7);
         const QPoint from = ascii->cursorRect(c).center();
         c.setPosition(17);
         const QPoint to = ascii->cursorRect(c).center();
         QTest::mousePress(ascii->viewport(), Qt::LeftButton, {}, from);
         QTest::mouseMove(ascii->viewport(), to);
         QTest::mouseRelease(ascii->viewport(), Qt::LeftButton, {}, to);
       },
       QStringLiteral("+CSQ: 21,0")},
      {"PEVIX: two lines, the second with Shift", 2,
       [&] {
         auto *rows = list();
         QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                           rows->visualItemRect(rows->item(0)).center());
         QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                           rows->visualItemRect(rows->item(1)).center());
         QTest::keyRelease(rows, Qt::Key_Shift);
       },
       QStringLiteral("Data message, Src: 0, Dest: 7, PIN: 1\n DataLen: 1, Data: 01")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    view->setCurrentIndex(c.view);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_EQ(sentAfter([&] {
                c.select();
                copyKey();
              }),
              QByteArray("y"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.copied.toStdString());
  }
  // Typed on, the ASCII view's selection is still what the copy key takes,
  // though the typed key left the focus on the typing edit.
  view->setCurrentIndex(1);
  EXPECT_EQ(term->focusWidget(), edit);
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  EXPECT_EQ(sentAfter(copyKey), QByteArray("y"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"+CSQ: 21,0");

  // No selection: out as 03.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  view->setCurrentIndex(0);
  QTest::mouseClick(dump->viewport(), Qt::LeftButton, {}, hexCell(3));
  EXPECT_EQ(term->focusWidget(), edit);
  EXPECT_EQ(sentAfter(copyKey), QByteArray("\x03y"));
  view->setCurrentIndex(2);  // the list marks its last line; the focus is on the typing edit
  EXPECT_EQ(sentAfter(copyKey), QByteArray("\x03y"));
  // The typing edit holds the last character sent: Shift+Left selects it,
  // and that is no selection of a view.
  QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(sentAfter(copyKey), QByteArray("\x03y"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before");
}

TEST_F(TerminalTest, EncryptedPacketWithoutKeyIsNotListed) {
  sc::Frame f;
  f.header = sc::WithCrc | sc::DataKind;
  f.data = QByteArray(20, '\x01');
  const QByteArray wire =
      sc::EncryptFrame(sc::Encode(f), QByteArray::fromHex("00112233445566778899AABBCCDDEEFF"));
  sim.sendRaw(SimTransport::Udp, wire);
  // The terminal's decoder drops it: a plain packet sent after it is the
  // only one received and listed.
  sendDataPacket(9, QByteArray::fromHex("AB"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasReceivedPacket(); }, 30000));
  TBufPevix packet;
  PopReceivedPacket(packet);
  EXPECT_EQ(packet.SrcLog, 9);
  EXPECT_FALSE(HasReceivedPacket());
  ASSERT_TRUE(QTest::qWaitFor([&] { return list()->count() >= 2; }, 30000));
  const QStringList texts = listTexts();
  EXPECT_EQ(texts, QStringList({QStringLiteral("Data message, Src: 9, Dest: 0, PIN: 0"),
                                QStringLiteral("  DataLen: 1, Data: AB")}))
      << texts.join(u'|').toStdString();
  EXPECT_FALSE(raw.contains(QByteArray::fromHex("060B")));  // the upload does not own the port

  State().LoaderOwnsPort = true;
  sim.sendRaw(SimTransport::Udp, wire);
  EXPECT_TRUE(waitRaw(2));
  EXPECT_EQ(raw, QByteArray::fromHex("060B"));
  EXPECT_FALSE(HasReceivedPacket());
  State().LoaderOwnsPort = false;
}

TEST_F(TerminalTest, Qel92ComposerSendsChecksumOnceAndHexExport) {
  auto *kind = term->findChild<QComboBox *>(QStringLiteral("cTypZpravUziv"));
  kind->setCurrentIndex(0);
  TfTerm1 general;
  for (int round = 0; round < 2; ++round) {
    testsupport::AnswerModal<TfTerm1>([round](TfTerm1 *d) {
      auto *hex = d->findChild<controls::THexComboBox *>(QStringLiteral("eHex"));
      if (round == 0) hex->setEditText(QStringLiteral("0102"));
      EXPECT_EQ(hex->currentText(), round == 0 ? QStringLiteral("0102") : QStringLiteral("0102FD"));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
    });
    QTest::mouseClick(term->findChild<QPushButton *>(QStringLiteral("butStart")), Qt::LeftButton);
    ASSERT_TRUE(waitRaw(3 * (round + 1)));
  }
  EXPECT_EQ(raw, QByteArray::fromHex("0102FD0102FD"));
  EXPECT_EQ(core::Settings.HistObecZpr[0].str(), QStringLiteral("0102FD"));

  // The dump: what went out, and a 06 00 from the station.
  sim.sendRaw(SimTransport::Udp, QByteArray::fromHex("0600"));
  auto *view = term->findChild<QComboBox *>(QStringLiteral("TypTerminalu"));
  view->setCurrentIndex(0);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return komun->DataComKomun.endsWith(QByteArray::fromHex("0600")); }, 30000));
  // What the 55 ms tick of the link machinery does with the capture.
  ASSERT_TRUE(LinkTickHooks.ShowCapture);
  LinkTickHooks.ShowCapture(komun->DataComKomun, komun->FlagCom);
  const QString path = dir.filePath(QStringLiteral("dump.txt"));
  const testsupport::ScopedUmask usual(022);
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  dialogs.answerFile(path);
  dialogs.answerMessage(core::mbNo);
  term->SaveAll();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral(" exist, overwrite?")));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old"));
  f.close();
  dialogs.answerFile(path);
  dialogs.answerMessage(core::mbYes);
  term->SaveAll();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("01 02 FD 01 02 FD\r\n  06 00\r\n"));
  // The traffic may carry a configuration block and its station password.
  EXPECT_EQ(testsupport::FileMode(path), 0600);
}

// A message taken again from the history with the arrow keys in the ASCII
// line is the message that was sent, a "$" or a byte the code page lacks
// among its bytes.
TEST_F(TerminalTest, HistoryPickedWithArrowsInTheAsciiLineIsSentAsItWas) {
  term->findChild<QComboBox *>(QStringLiteral("cTypZpravUziv"))->setCurrentIndex(2);  // General
  TfTerm1 general;
  for (const char *typed : {"2441", "0198"}) {
    testsupport::AnswerModal<TfTerm1>([typed](TfTerm1 *d) {
      auto *hex = d->findChild<controls::THexComboBox *>(QStringLiteral("eHex"));
      hex->setEditText(QString::fromLatin1(typed));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
    });
    QTest::mouseClick(term->findChild<QPushButton *>(QStringLiteral("butStart")), Qt::LeftButton);
  }
  ASSERT_TRUE(waitRaw(4));
  testsupport::AnswerModal<TfTerm1>(
      [](TfTerm1 *d) {
        auto *hex = d->findChild<controls::THexComboBox *>(QStringLiteral("eHex"));
        auto *ascii = d->findChild<controls::TASCIIComboBox *>(QStringLiteral("eAscii"));
        QTest::mouseClick(ascii->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(ascii->hasFocus());
        QTest::keyClick(ascii->lineEdit(), Qt::Key_Down);
        EXPECT_EQ(hex->currentText(), QStringLiteral("2441"));
        QTest::keyClick(ascii->lineEdit(), Qt::Key_Up);
        EXPECT_EQ(hex->currentText(), QStringLiteral("0198"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
      },
      60000,
      // The click lands in a window the user sees active.
      [](TfTerm1 *d) { return d->isActiveWindow(); });
  QTest::mouseClick(term->findChild<QPushButton *>(QStringLiteral("butStart")), Qt::LeftButton);
  ASSERT_TRUE(waitRaw(6));
  EXPECT_EQ(raw.toHex(), "244101980198");
}

// Hex copied from elsewhere with blanks between the bytes is refused with a
// word where it is pasted: taken as it stood, the message sent would have
// been read in pairs across the blanks.
TEST_F(TerminalTest, HexPastedWithBlanksIsRefusedAndTheMessageIsWhatWasTyped) {
  term->findChild<QComboBox *>(QStringLiteral("cTypZpravUziv"))->setCurrentIndex(0);
  TfTerm1 general;
  testsupport::AnswerModal<TfTerm1>([this](TfTerm1 *d) {
    auto *hex = d->findChild<controls::THexComboBox *>(QStringLiteral("eHex"));
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    hex->setFocus();
    hex->lineEdit()->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("01 02 03"));
    QTest::keyClick(hex, Qt::Key_V, Qt::ControlModifier);
    QTest::keyRelease(hex, Qt::Key_Control);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.value(0).text.startsWith(u"01 02 03 is not a valid entry."));
    QTest::keyClicks(hex, QStringLiteral("0a"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
  });
  QTest::mouseClick(term->findChild<QPushButton *>(QStringLiteral("butStart")), Qt::LeftButton);
  ASSERT_TRUE(waitRaw(2));
  EXPECT_EQ(raw.toHex().toStdString(), "0af6");
}

// Hex that is not whole bytes: the full stop passes the hex key filter and
// went out as a zero digit the ASCII line never showed; an odd last digit
// went out of the frame unsaid (01023 sent 01 02). Send refuses each with a
// word, the window stays, and the message corrected goes out.
TEST_F(TerminalTest, HexThatIsNotWholeBytesIsRefusedOnSend) {
  struct Case {
    const char *typed, *ascii, *refusal, *corrected;
  };
  for (const Case &c : {Case{"01.2a3", "$01", "01.2A3 is not a valid entry.", "0102a3"},
                        Case{"01023", nullptr, "01023 is not a valid entry.", "010234"}}) {
    SCOPED_TRACE(c.typed);
    dialogs.messages.clear();
    raw.clear();
    term->findChild<QComboBox *>(QStringLiteral("cTypZpravUziv"))->setCurrentIndex(0);
    TfTerm1 general;
    testsupport::AnswerModal<TfTerm1>([this, &c](TfTerm1 *d) {
      auto *hex = d->findChild<controls::THexComboBox *>(QStringLiteral("eHex"));
      d->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(d));
      hex->setFocus();
      hex->lineEdit()->selectAll();
      QTest::keyClicks(hex, QString::fromLatin1(c.typed));
      if (c.ascii)
        EXPECT_EQ(d->findChild<controls::TASCIIComboBox *>(QStringLiteral("eAscii"))->Text(),
                  QString::fromLatin1(c.ascii));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
      EXPECT_TRUE(d->isVisible());
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_TRUE(dialogs.messages.value(0).text.startsWith(QString::fromLatin1(c.refusal)));
      hex->lineEdit()->selectAll();
      QTest::keyClicks(hex, QString::fromLatin1(c.corrected));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
    });
    QTest::mouseClick(term->findChild<QPushButton *>(QStringLiteral("butStart")), Qt::LeftButton);
    ASSERT_TRUE(waitRaw(4));
    EXPECT_EQ(raw.left(3).toHex().toStdString(), c.corrected);
  }
}

// The settings file keeps the message type's low 16 bits: "none" (-1 to -6)
// written by an earlier version comes back as the PEVIX type, as a stored
// view of 65533 to 65535 comes back as the first.
TEST(TerminalSettings, StoredMessageTypeNoneComesBackAsPevix) {
  const struct {
    const char *line;
    int user;
  } cases[] = {{"TypUzivZpravy=-1", 1},    {"TypUzivZpravy=-6", 1}, {"TypUzivZpravy=-7", -1},
               {"TypUzivZpravy=65535", 1}, {"TypUzivZpravy=7", 7},  {"TypUzivZpravy=8", -1}};
  for (const auto &c : cases) {
    core::Settings = core::FCFG{};
    core::ParseIniFile(core::Settings, QByteArray(c.line) + "\r\nTypTerminalu=65534\r\n");
    TfMonCom term;
    EXPECT_EQ(term.findChild<QComboBox *>(QStringLiteral("cTypZpravUziv"))->currentIndex(), c.user) << c.line;
    EXPECT_EQ(term.findChild<QComboBox *>(QStringLiteral("TypTerminalu"))->currentIndex(), 0) << c.line;
  }
  core::Settings = core::FCFG{};
}

// Past 20000 lines the packet list keeps its last 1000, with their colours,
// and drops the rest in one step: line by line it relaid itself out each
// time and the program stood still for a long time.
// Restored from the task bar, the focus stays where the user left it: put
// on the hidden typing edit, the next keys would go out to the station.
TEST_F(TerminalTest, RestoredFromTheTaskBarKeepsTheFocus) {
  term->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(term.get()));
  QTest::mouseClick(list()->viewport(), Qt::LeftButton);
  ASSERT_EQ(term->focusWidget(), list());
  ASSERT_TRUE(testsupport::MinimiseAndRestore(term.get()));
  EXPECT_EQ(term->focusWidget(), list());
}

TEST(TerminalPacketList, PastTheLimitKeepsTheLastThousandInOneStep) {
  TfMonCom term;
  auto *list = term.findChild<controls::TEnhListBox *>(QStringLiteral("ListPevix"));
  for (int i = 0; i <= 20000; ++i)
    term.AddPevixLine(QString::number(i), i % 2 ? PevixSentColor : PevixReceivedColor);
  ASSERT_EQ(list->count(), 20001);
  QSignalSpy removals(list->model(), &QAbstractItemModel::rowsAboutToBeRemoved);
  term.AddPevixLine(QStringLiteral("next"), PevixReceivedColor);
  EXPECT_EQ(removals.count(), 1);
  ASSERT_EQ(list->count(), 1001);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("19001"));
  EXPECT_EQ(list->ItemColor(0), QColor(Qt::red));
  EXPECT_EQ(list->ItemColor(1), QColor(Qt::black));
  EXPECT_EQ(list->item(1000)->text(), QStringLiteral("next"));
  EXPECT_EQ(list->currentRow(), 1000);
}

TEST(FormQel98Packet, RoundTripAndCancel) {
  testsupport::ScriptedDialogs dialogs;
  TQel98 engine;
  TServicePacket p;
  p.AddressMode = TAddressMode::amNetExt;
  p.SrcNet = 0x8001;
  p.SrcLog = 4;
  p.DestNet = 0x8002;
  p.DestLog = 9;
  p.Reply = true;
  p.PIN = 3;
  for (quint8 b : {0x01, 0x05, 0xAA}) p.PutByte(b);
  TByteBuffer buffer(4096);
  ASSERT_EQ(engine.EncodePacket(&p, &buffer), 0);
  const QByteArray frame(reinterpret_cast<const char *>(buffer.DataPtr()), qsizetype(buffer.Length()));

  TFormQel98Packet dialog;
  QByteArray msg = frame;
  testsupport::AnswerModal<TFormQel98Packet>([](TFormQel98Packet *d) {
    EXPECT_TRUE(d->findChild<QWidget *>(QStringLiteral("rbReply"))->property("checked").toBool());
    EXPECT_TRUE(d->findChild<QWidget *>(QStringLiteral("rbNetExt"))->property("checked").toBool());
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
  });
  ASSERT_TRUE(dialog.Execute(msg));
  EXPECT_EQ(msg.toHex(), frame.toHex());

  QByteArray junk = QByteArray::fromHex("0102");
  testsupport::AnswerModal<TFormQel98Packet>([](TFormQel98Packet *d) {
    EXPECT_TRUE(d->findChild<QWidget *>(QStringLiteral("rbServicePacket"))->property("checked").toBool());
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
  });
  EXPECT_FALSE(dialog.Execute(junk));
  EXPECT_EQ(junk, QByteArray::fromHex("0102"));

  // Seventeen serial numbers: the path takes sixteen.
  QStringList sns;
  for (int i = 1; i <= 17; ++i) sns << QString::number(0x400000 + i);
  QByteArray path;
  testsupport::AnswerModal<TFormQel98Packet>([&sns](TFormQel98Packet *d) {
    QTest::mouseClick(d->findChild<QRadioButton *>(QStringLiteral("rbUni")), Qt::LeftButton);
    d->findChild<QLineEdit *>(QStringLiteral("edUni"))->setText(sns.join(QStringLiteral(", ")));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
  });
  ASSERT_TRUE(dialog.Execute(path));
  const sc::Decoded decoded = sc::Decode(path);
  ASSERT_EQ(decoded.status, sc::Status::Complete);
  EXPECT_EQ(decoded.frame.address.path.size(), 16);
  EXPECT_EQ(decoded.frame.address.path.back() & 0x1FFFFF, 16u);
}

// A typed serial-number path with an entry that is no serial number is
// refused by name; the dialog stays open on the path and nothing is sent.
TEST(FormQel98Packet, PathWithAnInvalidSerialNumberIsRefused) {
  testsupport::ScriptedDialogs dialogs;
  TFormQel98Packet dialog;
  for (const char *typed : {"4194305, 123", "4194305;$40001G"}) {
    const QString text = QString::fromLatin1(typed);
    const QString bad = text.mid(text.indexOf(QRegularExpression(QStringLiteral("[,;] *"))) + 1).trimmed();
    QByteArray msg = QByteArray::fromHex("0102");
    testsupport::AnswerModal<TFormQel98Packet>([&](TFormQel98Packet *d) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));  // a focus set before is not the application's yet
      auto *uni = d->findChild<QLineEdit *>(QStringLiteral("edUni"));
      QTest::mouseClick(d->findChild<QRadioButton *>(QStringLiteral("rbUni")), Qt::LeftButton);
      QTest::mouseClick(uni, Qt::LeftButton);
      QTest::keyClicks(uni, text);
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
      ASSERT_EQ(dialogs.messages.size(), 1) << typed;
      EXPECT_EQ(dialogs.messages.value(0).text, QStringLiteral("Invalid serial number: ") + bad + u'.');
      EXPECT_TRUE(d->isVisible());
      EXPECT_EQ(d->focusWidget(), uni);
      EXPECT_EQ(uni->text(), text);
      dialogs.messages.clear();
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.Execute(msg)) << typed;
    EXPECT_EQ(msg, QByteArray::fromHex("0102"));
  }
}

TEST_F(TerminalTest, ChecksumFollowsTheTypeAndWindowsWithoutSendsLeaveTypeZero) {
  TfTerm1 general;
  auto send = [&](quint8 type, const QString &text) {
    testsupport::AnswerModal<TfTerm1>([text](TfTerm1 *d) {
      if (!text.isEmpty()) d->findChild<controls::THexComboBox *>(QStringLiteral("eHex"))->setEditText(text);
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
    });
    core::Pole2048 frame{};
    quint16 length = 0;
    return general.Akce(type, frame, length)
               ? QByteArray(reinterpret_cast<const char *>(frame.data() + 1), length)
               : QByteArray();
  };
  EXPECT_EQ(send(0, QStringLiteral("0102")), QByteArray::fromHex("0102FD"));
  // Same text, other type: completed again, now with the MODBUS CRC.
  const QByteArray modbus = send(7, QString());
  ASSERT_EQ(modbus.size(), 5);
  EXPECT_EQ(modbus.left(3), QByteArray::fromHex("0102FD"));
  EXPECT_TRUE(send(2, QStringLiteral("1")).isEmpty());  // too short: nothing built
  // Longer than a frame can be, with or without its checksum: refused with
  // a word, not sent cut short.
  for (const std::pair<int, int> &c : {std::pair{2, MaxFrameLength + 1}, std::pair{0, MaxFrameLength}}) {
    const int type = c.first, bytes = c.second;
    dialogs.messages.clear();
    testsupport::AnswerModal<TfTerm1>([&](TfTerm1 *d) {
      d->findChild<controls::THexComboBox *>(QStringLiteral("eHex"))->setEditText(QString(2 * bytes, u'A'));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
      EXPECT_TRUE(d->isVisible());
      QTest::keyClick(d, Qt::Key_Escape);
    });
    core::Pole2048 frame{};
    quint16 length = 0;
    EXPECT_FALSE(general.Akce(quint8(type), frame, length));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, u"The message is too long: it takes at most 2148 bytes.");
  }

  int telod = 0, plc = 0, monitoring = -1;
  TerminalHooks.ShowTelod = [&] { ++telod; };
  TerminalHooks.ShowPlcnetWindow = [&] { ++plc; };
  TerminalHooks.SetMonitoringMode = [&](int mode) { monitoring = mode; };
  auto *kind = term->findChild<QComboBox *>(QStringLiteral("cTypZpravUziv"));
  for (int item : {4, 5, 6}) {
    term->Engines().TypZpravyTerm = 3;
    kind->setCurrentIndex(item);
    QTest::mouseClick(term->findChild<QPushButton *>(QStringLiteral("butStart")), Qt::LeftButton);
    EXPECT_EQ(term->Engines().TypZpravyTerm, 0);
  }
  EXPECT_EQ(core::Settings.kTypUzivZpravy, 6);
  TerminalHooks = {};
  EXPECT_EQ(telod + plc, 2);
  EXPECT_EQ(monitoring, 0);
  // Nothing went out: a byte sent after the clicks is the first to arrive.
  komun->VysliJenBuffer(QByteArray("z"));
  ASSERT_TRUE(waitRaw(1));
  EXPECT_EQ(raw, QByteArray("z"));
}

// The AT command window translates its own texts once built; the commands
// of its history are the user's, shown as typed even where a dictionary key
// equals one.
TEST(AtCommandWindow, HistoryIsShownAsTypedNotTranslated) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString dct = dir.filePath(QStringLiteral("q.dct"));
  {
    QFile f(dct);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"ATI\",\r\n \"Informace\"\r\n");
  }
  core::ReleaseTranslation();
  ASSERT_TRUE(core::LoadDictionary(dct));
  core::Settings = core::FCFG{};
  ResetState();
  core::Settings.HistAT[0] = QStringLiteral("ATI");
  core::Settings.HistAT[1] = QStringLiteral("AT+CSQ");
  core::Settings.PocetHistAT = 2;
  TfTerm3 window;
  QStringList items;
  for (int round = 0; round < 2; ++round) {  // each opening fills the history anew
    testsupport::AnswerModal<TfTerm3>([&](TfTerm3 *d) {
      auto *history = d->findChild<QComboBox *>(QStringLiteral("Edit1"));
      items.clear();
      for (int i = 0; i < history->count(); ++i) items << history->itemText(i);
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butCancel")), Qt::LeftButton);
    });
    core::Pole2048 frame{};
    quint16 length = 0;
    EXPECT_FALSE(window.Akce(frame, length));
    EXPECT_EQ(items, (QStringList{QStringLiteral("ATI"), QStringLiteral("AT+CSQ")})) << round;
  }
  for (const core::TDictionary &e : core::UnknownTexts()) EXPECT_NE(e.L1, QStringLiteral("AT+CSQ"));
  core::ReleaseTranslation();
  core::Settings = core::FCFG{};
  ResetState();
}

// A pasted AT command longer than a frame can carry is refused with a
// word; the window stays (it closed, sending nothing, without a word).
TEST(AtCommandWindow, ACommandLongerThanAFrameIsRefused) {
  testsupport::ScriptedDialogs dialogs;
  core::Settings = core::FCFG{};
  ResetState();
  TfTerm3 window;
  bool stayedOpen = false;
  testsupport::AnswerModal<TfTerm3>([&](TfTerm3 *d) {
    d->findChild<QComboBox *>(QStringLiteral("Edit1"))
        ->setEditText(QStringLiteral("AT") + QString(2200, u'A'));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
    stayedOpen = d->isVisible();
    if (stayedOpen)
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butCancel")), Qt::LeftButton);
  });
  core::Pole2048 frame{};
  quint16 length = 0;
  EXPECT_FALSE(window.Akce(frame, length));
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text,
            QStringLiteral("The message is too long: it takes at most %1 bytes.").arg(MaxFrameData - 4));
  core::Settings = core::FCFG{};
  ResetState();
}

// In a small network the frame holds one byte of IA: IA 300 typed into the
// AT-command window is refused, not sent to station 44.
TEST(AtCommandWindow, IaBeyondOneByteIsRefusedInASmallNetwork) {
  testsupport::ScriptedDialogs dialogs;
  core::Settings = core::FCFG{};
  ResetState();
  TfTerm3 window;
  auto send = [&](const QString &ia, bool &stayedOpen) {
    stayedOpen = false;
    testsupport::AnswerModal<TfTerm3>([&, ia](TfTerm3 *d) {
      auto *edit = d->findChild<controls::TNumEdit *>(QStringLiteral("eAdresa"));
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, ia);
      d->findChild<QComboBox *>(QStringLiteral("Edit1"))->setEditText(QStringLiteral("AT"));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
      stayedOpen = d->isVisible();
      if (stayedOpen)
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butCancel")), Qt::LeftButton);
    });
    core::Pole2048 frame{};
    quint16 length = 0;
    return window.Akce(frame, length) ? QByteArray(reinterpret_cast<const char *>(frame.data() + 1), length)
                                      : QByteArray();
  };
  bool stayedOpen = false;
  EXPECT_TRUE(send(QStringLiteral("300"), stayedOpen).isEmpty());
  EXPECT_TRUE(stayedOpen);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, QStringLiteral("Interface address out of range."));

  const int shown = int(dialogs.messages.size());
  const QByteArray frame = send(QStringLiteral("255"), stayedOpen);
  EXPECT_FALSE(stayedOpen);
  EXPECT_EQ(int(dialogs.messages.size()), shown);
  ASSERT_GT(frame.size(), 6);
  EXPECT_EQ(quint8(frame[5]), 255);
  core::Settings = core::FCFG{};
  ResetState();
}

// A number field the user emptied is no number 0: Send names the field,
// keeps the window open with the focus on it, and nothing is built.
TEST(ComposerWindows, AnEmptiedNumberFieldIsRefusedByName) {
  testsupport::ScriptedDialogs dialogs;
  core::Settings = core::FCFG{};
  ResetState();
  struct Case {
    int window;  // 2 random data, 3 AT command, 98 packet
    const char *mode, *field, *name;
  };
  const Case cases[] = {
      {2, "", "eDelka", "Length"},
      {2, "", "eAdresa", "IA"},
      {3, "", "eAdresa", "IA"},
      {98, "rbNetBase", "nedDestLog", "Dest"},
      {98, "rbNetExt", "nedSrcNet", "Src NA"},
      {98, "rbNetExt", "nedDestLogExt", "Dest IA"},
      {98, "rbNetLarge", "nedSrcLogLarge", "Src"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.field) + " of window " + std::to_string(c.window));
    bool open = false, focused = false;
    auto act = [&](QDialog *d) {
      if (*c.mode)
        QTest::mouseClick(d->findChild<QRadioButton *>(QString::fromLatin1(c.mode)), Qt::LeftButton);
      if (auto *text = d->findChild<QComboBox *>(QStringLiteral("Edit1")))
        text->setEditText(QStringLiteral("AT"));
      auto *field = d->findChild<controls::TNumEdit *>(QString::fromLatin1(c.field));
      QTest::mouseClick(field, Qt::LeftButton);
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(field, Qt::Key_Backspace);
      auto *send = d->findChild<QPushButton *>(QStringLiteral("butOk"));
      QTest::mouseClick(send ? send : d->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
      open = d->isVisible();
      focused = d->focusWidget() == field;
      if (open) QTest::keyClick(d, Qt::Key_Escape);
    };
    const qsizetype before = dialogs.messages.size();
    core::Pole2048 frame{};
    quint16 length = 0;
    bool sent = false;
    if (c.window == 2) {
      TfTerm2 w;
      testsupport::AnswerModal<TfTerm2>([&](TfTerm2 *d) { act(d); });
      sent = w.Akce(quint8(tmRandomQel92), frame, length);
    } else if (c.window == 3) {
      TfTerm3 w;
      testsupport::AnswerModal<TfTerm3>([&](TfTerm3 *d) { act(d); });
      sent = w.Akce(frame, length);
    } else {
      TFormQel98Packet w;
      QByteArray msg;
      testsupport::AnswerModal<TFormQel98Packet>([&](TFormQel98Packet *d) { act(d); });
      sent = w.Execute(msg);
    }
    EXPECT_FALSE(sent);
    EXPECT_TRUE(open);
    EXPECT_TRUE(focused);
    ASSERT_EQ(dialogs.messages.size(), before + 1);
    EXPECT_EQ(dialogs.messages.last().text, QString::fromLatin1(c.name) + QStringLiteral(" is empty."));
  }
  core::Settings = core::FCFG{};
  ResetState();
}

// The composers' texts go to the station as 8-bit text: a letter the code
// page lacks (Cyrillic zhe) is refused with the beep where it is typed,
// never sent as "?".
TEST(ComposerWindows, TextLettersTheCodePageCannotHoldAreRefused) {
  testsupport::ScriptedDialogs dialogs;
  core::Settings = core::FCFG{};
  ResetState();
  struct Case {
    int window;  // 1 general message, 3 AT command, 98 packet
    const char *field;
  };
  const Case cases[] = {{1, "eAscii"}, {3, "Edit1"}, {98, "edASCII"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    QString typed;
    int beeps = -1;
    auto act = [&](QDialog *d) {
      QWidget *w = d->findChild<QWidget *>(QString::fromLatin1(c.field));
      auto *combo = qobject_cast<QComboBox *>(w);
      QLineEdit *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(w);
      if (!edit) {
        ADD_FAILURE() << "no edit";
        return;
      }
      edit->clear();
      QTest::mouseClick(edit, Qt::LeftButton);
      const int before = controls::BeepCount();
      for (QChar ch : QStringLiteral("AT+\u0436")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
      }
      typed = edit->text();
      beeps = controls::BeepCount() - before;
      QTest::keyClick(d, Qt::Key_Escape);
    };
    core::Pole2048 frame{};
    quint16 length = 0;
    if (c.window == 1) {
      TfTerm1 w;
      testsupport::AnswerModal<TfTerm1>([&](TfTerm1 *d) { act(d); });
      w.Akce(0, frame, length);
    } else if (c.window == 3) {
      TfTerm3 w;
      testsupport::AnswerModal<TfTerm3>([&](TfTerm3 *d) { act(d); });
      w.Akce(frame, length);
    } else {
      TFormQel98Packet w;
      QByteArray msg;
      testsupport::AnswerModal<TFormQel98Packet>([&](TFormQel98Packet *d) { act(d); });
      w.Execute(msg);
    }
    EXPECT_EQ(typed, QStringLiteral("AT+"));
    EXPECT_EQ(beeps, 1);
  }
  EXPECT_TRUE(dialogs.messages.isEmpty());
  core::Settings = core::FCFG{};
  ResetState();
}

// A line feed keeps the terminal's column: the text after it stands under
// the character that came before it, whatever the characters' widths.
TEST_F(TerminalTest, AsciiViewKeepsTheColumnAcrossALineFeed) {
  auto *view = term->findChild<QComboBox *>(QStringLiteral("TypTerminalu"));
  view->setCurrentIndex(1);
  auto *ascii = term->findChild<controls::TTerminal *>(QStringLiteral("TermAscii"));
  term->show();
  sim.sendRaw(SimTransport::Udp, QByteArray("ii\nW"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ascii->Lines().contains(QStringLiteral("  W")); }, 30000))
      << ascii->Lines().join(u'|').toStdString();
  const auto x = [ascii](int line, int column) {
    QTextCursor c(ascii->document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    return ascii->cursorRect(c).x();
  };
  const int lf = int(ascii->Lines().indexOf(QStringLiteral("  W")));
  EXPECT_EQ(x(lf, 2), x(lf - 1, 2));
}

TEST_F(TerminalTest, AtCommandAnswerTextReachesTheAsciiViewWithoutTheFrame) {
  InstallConnectionMachinery(*komun);
  sim.setAnswer(1, 0x1F, QByteArray::fromHex("011F") + QByteArray("OK\r\n"));
  auto *view = term->findChild<QComboBox *>(QStringLiteral("TypTerminalu"));
  view->setCurrentIndex(1);
  auto *ascii = term->findChild<controls::TTerminal *>(QStringLiteral("TermAscii"));
  term->Engines().TypZpravyTerm = 3;
  term->Engines().SendComposed(AtCommandFrame(1, QStringLiteral("AT"), State().MessageNumber, false, true));
  const bool shown =
      QTest::qWaitFor([&] { return ascii->Lines().join(u'|').contains(QStringLiteral("OK")); }, 30000);
  RemoveConnectionMachinery();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(ascii->Lines().join(u'|').contains(QChar(0x6D))) << ascii->Lines().join(u'|').toStdString();
}

// The operator's messages and numbers in the composers are data: showing the
// windows again neither looks them up in the dictionary nor notes them in the
// untranslated-text list, and they go out as typed.
TEST(ComposerWindows, MessagesAndNumbersAreNotTakenForTextsToTranslate) {
  core::ReleaseTranslation();
  core::Settings = core::FCFG{};
  core::AddHistoryEntry(core::HistoryObecZpr, QStringLiteral("0102FD"));
  auto sent = [](auto &window, auto... type) {
    core::Pole2048 frame{};
    quint16 length = 0;
    return window.Akce(type..., frame, length)
               ? QByteArray(reinterpret_cast<const char *>(frame.data() + 1), length)
               : QByteArray();
  };
  TfTerm1 general;
  testsupport::AnswerModal<TfTerm1>([](TfTerm1 *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
  });
  EXPECT_EQ(sent(general, quint8(tmGeneral)), QByteArray::fromHex("0102FD"));

  TfTerm2 random;
  testsupport::AnswerModal<TfTerm2>([](TfTerm2 *d) {
    d->findChild<controls::TNumEdit *>(QStringLiteral("eAdresa"))->setText(QStringLiteral("17"));
    d->findChild<controls::TNumEdit *>(QStringLiteral("eDelka"))->setText(QStringLiteral("0"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
  });
  EXPECT_EQ(sent(random, quint8(tmRandomQel92)), QByteArray::fromHex("44110000AB"));
  // Shown again with the numbers of the last time.
  testsupport::AnswerModal<TfTerm2>([](TfTerm2 *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOk")), Qt::LeftButton);
  });
  EXPECT_EQ(sent(random, quint8(tmRandomQel92)), QByteArray::fromHex("44110000AB"));

  const QString readable = ReadableAscii(QStringLiteral("0102FD"));
  for (const core::TDictionary &e : core::UnknownTexts())
    for (const QString &data :
         {QStringLiteral("0102FD"), readable, QStringLiteral("17"), QStringLiteral("0")})
      EXPECT_NE(e.L1, data) << data.toStdString() << " noted as untranslated";
  if (fTerm1 == &general) fTerm1 = nullptr;
  if (fTerm2 == &random) fTerm2 = nullptr;
  core::ReleaseTranslation();
  core::Settings = core::FCFG{};
}
