// TELOD and PLCNET through the link: a scripted unit on a pty pair answers
// the TELOD query (its CRC checked by the simulator's own codec) and reads
// and writes PLC memory for raw PLCNET frames; the UDP station simulator
// carries encapsulated PLCNET frames and the TELOD slave table.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/ui/tnumedit.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "extconf/ui/tfplcnet.h"
#include "extconf/ui/tftelod.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"
#include "support/waitkeys.h"

using namespace extconf;
using namespace Qt::StringLiterals;
namespace sc = testsupport::simcodec;

namespace {

using testsupport::H;

// A frame from the TELOD side: from logical address Src to 0.
QByteArray TelodAnswerFrame(quint8 src, const QByteArray &data) {
  sc::Frame f;
  f.header = sc::WithCrc | sc::Response;
  f.address.mode = sc::NetBase;
  f.address.dest = 0;
  f.address.src = src;
  f.data = data;
  return sc::Encode(f);
}

class TelodWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_unique<testsupport::LiveLink>();
    ASSERT_TRUE(link->startPty());
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    link->sim.setFrameHook([this](const testsupport::SimRequest &r, QByteArray &send) {
      if (r.frame.kind() != sc::DataKind || !(r.frame.header & sc::Response)) return false;
      queries << r.wire;  // seen here only with a good CRC
      if (answerFrom >= 0) send = TelodAnswerFrame(quint8(answerFrom), answer);
      return true;
    });
  }
  void TearDown() override { link.reset(); }

  static void send(TfTelod *w, int ia, const QString &instruction, int type) {
    auto *ar = w->findChild<controls::TNumEdit *>(u"eAR"_s);
    auto *instr = w->findChild<controls::TNumEdit *>(u"eAdrTelod"_s);
    ar->setText(QString::number(ia));
    instr->setText(instruction);
    w->findChild<QRadioButton *>(u"rTyp%1"_s.arg(type))->setChecked(true);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butStart"_s), Qt::LeftButton);
  }
  static QString state(TfTelod *w) { return w->findChild<QLabel *>(u"labStav"_s)->text(); }

  std::unique_ptr<testsupport::LiveLink> link;
  testsupport::ScriptedDialogs dialogs;
  QList<QByteArray> queries;
  int answerFrom = 5;
  QByteArray answer = H("090012ab");
};

// An emptied instruction is no instruction 0: Send names it, leaves the
// focus on it, and no query goes out.
TEST_F(TelodWindow, AnEmptiedInstructionIsRefusedByName) {
  bool focused = false;
  testsupport::AnswerModal<TfTelod>(
      [&](TfTelod *w) {
        auto *instr = w->findChild<controls::TNumEdit *>(u"eAdrTelod"_s);
        QTest::mouseClick(instr, Qt::LeftButton);
        QTest::keyClick(instr, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(instr, Qt::Key_Backspace);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butStart"_s), Qt::LeftButton);
        focused = w->focusWidget() == instr;
        QTest::mouseClick(w->findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
      },
      30000);
  ShowTelod();
  EXPECT_TRUE(focused);
  EXPECT_TRUE(queries.isEmpty());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"TELOD instruction (0...777) is empty."_s);
}

TEST_F(TelodWindow, QueryAnsweredTimedOutAndAnswerOfAnotherUnitIgnored) {
  testsupport::AnswerModal<TfTelod>(
      [this](TfTelod *w) {
        send(w, 5, u"777"_s, 4);
        EXPECT_EQ(state(w), u"Data OK"_s);
        EXPECT_EQ(w->findChild<QLineEdit *>(u"eCitac"_s)->text(), u"0012AB"_s);
        EXPECT_TRUE(w->findChild<QLineEdit *>(u"eCitac"_s)->isEnabled());
        EXPECT_TRUE(w->findChild<QLineEdit *>(u"eVstup"_s)->text().isEmpty());

        answer = H("4000");
        send(w, 5, u"10"_s, 0);
        EXPECT_EQ(state(w), u"Communication error between station and TELOD (40)"_s);

        // the time-out is the event now
        core::Settings.ParObec.TimeOutPrijem = QStringLiteral("1500");
        answerFrom = 6;  // another unit's station answers
        send(w, 5, u"10"_s, 0);
        EXPECT_EQ(state(w), u"Timeout"_s);
        answerFrom = -1;
        send(w, 7, u"1"_s, 2);
        EXPECT_EQ(state(w), u"Timeout"_s);
        QTest::mouseClick(w->findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
      },
      30000);
  ShowTelod();
  ASSERT_EQ(queries.size(), 4);
  EXPECT_EQ(queries[0].left(9), H("6dab38000205009777"));
  EXPECT_EQ(queries[3].left(9), H("6dab38000207002001"));
  // The history, kept in the settings (the same query once).
  EXPECT_EQ(core::Settings.PocetHistTelod, 3);
  EXPECT_EQ(core::Settings.HistTelod[0].str(), u"5,777,4"_s);
  EXPECT_EQ(core::Settings.HistTelod[1].str(), u"5,10,0"_s);

  // Opened again: the last entry in the edits; a double click sends it.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  answerFrom = 5;
  answer = H("08a5");
  testsupport::AnswerModal<TfTelod>(
      [](TfTelod *w) {
        auto *list = w->findChild<QListWidget *>(u"ListHist"_s);
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentRow(), 2);
        EXPECT_EQ(w->findChild<controls::TNumEdit *>(u"eAR"_s)->text(), u"7"_s);
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(w->findChild<QLineEdit *>(u"eVstup"_s)->text(), u"A5"_s);
        QTest::keyClick(w, Qt::Key_Escape);
      },
      30000);
  ShowTelod();
  EXPECT_EQ(queries.last().left(9), H("6dab38000205009777"));

  // A full history: the oldest entry goes, the same query is not added again;
  // stored lines of two or four fields are not shown.
  for (int i = 0; i < 20; ++i) core::Settings.HistTelod[size_t(i)] = u"%1,1,0"_s.arg(i + 10);
  core::Settings.HistTelod[5] = u"5,777,4"_s;
  core::Settings.HistTelod[19] = u"5,777"_s;
  core::Settings.PocetHistTelod = 20;
  testsupport::AnswerModal<TfTelod>(
      [](TfTelod *w) {
        auto *list = w->findChild<QListWidget *>(u"ListHist"_s);
        ASSERT_EQ(list->count(), 19);
        list->addItem(u"99\t1\tDigital output"_s);
        send(w, 5, u"777"_s, 4);
        EXPECT_EQ(list->count(), 19);
        EXPECT_EQ(list->item(0)->text(), u"11\t1\tBinary/Analogue input"_s);
        QTest::keyClick(w, Qt::Key_Escape);
      },
      30000);
  ShowTelod();
  EXPECT_EQ(core::Settings.PocetHistTelod, 19);
}

// The window restored from the task bar keeps the answer shown, the
// address being typed and the history row chosen.
TEST_F(TelodWindow, MinimisedAndRestoredWindowKeepsTheAnswerAndTheEdits) {
  testsupport::AnswerModal<TfTelod>(
      [](TfTelod *w) {
        send(w, 5, u"777"_s, 4);
        send(w, 5, u"10"_s, 4);
        auto *list = w->findChild<QListWidget *>(u"ListHist"_s);
        ASSERT_EQ(list->count(), 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        auto *ar = w->findChild<controls::TNumEdit *>(u"eAR"_s);
        QTest::mouseClick(ar, Qt::LeftButton);
        QTest::keyClick(ar, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ar, u"9"_s);
        ASSERT_TRUE(testsupport::MinimiseAndRestore(w));
        EXPECT_EQ(w->findChild<QLineEdit *>(u"eCitac"_s)->text(), u"0012AB"_s);
        EXPECT_TRUE(w->findChild<QLineEdit *>(u"eCitac"_s)->isEnabled());
        EXPECT_EQ(ar->text(), u"9"_s);
        EXPECT_EQ(list->currentRow(), 0);
        QTest::keyClick(w, Qt::Key_Escape);
      },
      30000);
  ShowTelod();
}

TEST(TelodSlaveTable, ReadFromTheStationAndShown) {
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  testsupport::ScriptedDialogs dialogs;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link.sim.config.IA, qint32(link.sim.config.SN)));
  link.sim.setAnswer(1, 0x1C,
                     H("011c0202"
                       "123400000001"
                       "0019deadbeef"));
  TelodSlaveTable table;
  ASSERT_TRUE(ReadTelodSlaveTable(table));
  EXPECT_EQ(link.requestsOf(0x1C).size(), 1);
  TfRadSlave w;
  w.FillTelodSlaveGrid(table);
  EXPECT_TRUE(w.findChild<QCheckBox *>(u"chAktivni"_s)->isChecked());
  EXPECT_FALSE(w.findChild<QCheckBox *>(u"chNastaven"_s)->isChecked());
  EXPECT_EQ(w.findChild<QLineEdit *>(u"ePocPovelu"_s)->text(), u"2"_s);
  auto *grid = w.findChild<QTableWidget *>(u"Grid"_s);
  ASSERT_EQ(grid->rowCount(), 2);
  const QStringList row0{u"Input"_s, u"000091"_s, u"5"_s, u"00000001"_s};
  const QStringList row1{u"Counter"_s, u"000000"_s, u"6"_s, u"DEADBEEF"_s};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(grid->item(0, c)->text(), row0[c]);
    EXPECT_EQ(grid->item(1, c)->text(), row1[c]);
  }
  // "&Repeat" with a station that no longer answers keeps what is shown;
  // while it waits, Repeat asks nothing more.
  link.sim.clearAnswers();
  link.sim.behaviour.silent = true;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("1500");  // the time-out is the event now
  auto *repeat = w.findChild<QPushButton *>(u"butOpakovat"_s);
  QTimer::singleShot(0, &w, [&] {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link.requestsOf(0x1C).size() == 2; }));
    EXPECT_FALSE(repeat->isEnabled());
    QTest::mouseClick(repeat, Qt::LeftButton);
  });
  QTest::mouseClick(repeat, Qt::LeftButton);
  EXPECT_TRUE(repeat->isEnabled());
  EXPECT_EQ(link.requestsOf(0x1C).size(), 2);
  EXPECT_EQ(grid->rowCount(), 2);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages.last().text, u"TELOD Slave table no answered"_s);
}

// The station refuses the slave table request: the wait ends at once with
// the station's answer; and Esc in the wait window leaves a wait for a
// station that stays silent. Neither waits out the time-out.
TEST(TelodSlaveTable, ARefusalEscOrEnterEndsTheWait) {
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  testsupport::ScriptedDialogs dialogs;
  core::InstallWaitWindows();
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("60000");
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link.sim.config.IA, qint32(link.sim.config.SN)));
  link.sim.setAnswer(1, 0x1C, testsupport::StationSim::ErrorReply(0x84));
  TelodSlaveTable table;
  EXPECT_FALSE(ReadTelodSlaveTable(table));
  EXPECT_FALSE(core::CurrentWaitWindow() && core::CurrentWaitWindow()->isVisible());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"Unsupported function"_s);

  // Esc or Enter as soon as the wait window is up and the request has gone out.
  link.sim.clearAnswers();
  link.sim.behaviour.silent = true;
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
    const qsizetype asked = link.requestsOf(0x1C).size();
    testsupport::KeyInTheWait press(key, [&] { return link.requestsOf(0x1C).size() > asked; });
    EXPECT_FALSE(ReadTelodSlaveTable(table));
    EXPECT_TRUE(press.Pressed()) << "the wait ended before the key";
    EXPECT_FALSE(core::WaitAborted);
    EXPECT_EQ(dialogs.messages.size(), 1) << "leaving the wait is not reported";
  }
  core::HideWait();
  core::SetWaitWindows(nullptr);
}

// --- PLCNET

// PLC memory behind the link: answers reads and writes of PLCNET frames.
struct Plc {
  quint8 address = 5;
  quint8 answerSource = 5;
  QByteArray memory = QByteArray(64, '\0');  // area 2
  QList<QByteArray> frames;
  bool silent = false;
  bool hold = false;  // answers are kept in Held until the test sends them
  QList<QByteArray> held;
  std::function<void(const QByteArray &)> onFrame;  // runs before the answer leaves

  // The answer to one whole frame (empty: none, or held).
  QByteArray answer(const QByteArray &f) {
    frames << f;
    if (onFrame) onFrame(f);
    const QByteArray a = reply(f);
    if (!hold || a.isEmpty()) return a;
    held << a;
    return {};
  }
  QByteArray reply(const QByteArray &f) {
    if (silent || f.size() < 10 || quint8(f[4]) != address) return {};
    if (quint8(f[6]) == 0x6C) {
      QByteArray data;
      for (int i = 8; i + 3 < f.size() - 2; i += 4) {
        const int off = quint8(f[i + 1]) | quint8(f[i + 2]) << 8;
        data += memory.mid(off, quint8(f[i + 3]));
      }
      QByteArray a = H("68");
      const int l = 3 + int(data.size());
      a.append(char(l)).append(char(l)).append(char(0x68));
      a.append(char(f[5])).append(char(answerSource)).append(char(0x08)).append(data);
      quint8 sum = 0;
      for (int i = 4; i < a.size(); ++i) sum = quint8(sum + quint8(a[i]));
      return a + char(sum) + char(0x16);
    }
    if (quint8(f[6]) == 0x63) {
      const int off = quint8(f[9]) | quint8(f[10]) << 8;
      memory.replace(off, quint8(f[11]), f.mid(12, quint8(f[11])));
      return H("e5");
    }
    return {};
  }
};

QString Sbx(QTemporaryDir &dir, const QByteArray &utf8) {
  const QString name = dir.filePath(u"vars.sbx"_s);
  QProcess p;
  p.setStandardOutputFile(name);
  p.start(u"iconv"_s, {u"-f"_s, u"UTF-8"_s, u"-t"_s, u"WINDOWS-1250"_s});
  p.write(utf8);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(30000));
  return name;
}

class Plcnet : public ::testing::Test {
 protected:
  void startRaw() {
    link = std::make_unique<testsupport::LiveLink>();
    ASSERT_TRUE(link->startPty());
    qlink::InstallLinkView();  // raw frames go out through the link's view
    common();
    core::Settings.kPlcnetBalitPevix = 0;
    link->sim.setRawHook([this](testsupport::SimTransport, const QByteArray &bytes, QByteArray &send) {
      if (buffer.isEmpty() && !bytes.startsWith('\x68')) return false;
      buffer += bytes;
      while (buffer.size() >= 6 && buffer.size() >= quint8(buffer[1]) + 6) {
        const int n = quint8(buffer[1]) + 6;
        send += plc.answer(buffer.left(n));
        buffer.remove(0, n);
      }
      return true;
    });
  }
  void startEncapsulated() {
    link = std::make_unique<testsupport::LiveLink>();
    ASSERT_TRUE(link->startUdp());
    common();
    terminal = std::make_unique<qlink::TMonCom>();
    // The station acknowledges every packet: a late acknowledgement under
    // load must not make the engine send the packet again.
    terminal->DataPacketEngine()->SetACKTimeout(20000);
    core::Settings.kPlcnetBalitPevix = 1;
    core::Settings.Adresa_AR_Stanice = link->sim.config.IA;
    link->sim.setDataPacketHandler([this](const QByteArray &data) -> std::optional<QByteArray> {
      const QByteArray a = plc.answer(data);
      if (a.isEmpty()) return std::nullopt;
      return a;
    });
  }
  void common() {
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.ProdlevaZprav = QStringLiteral("50");
    core::Settings.Adresa_Slave_Plcnet = 5;
    core::Settings.JmenoSBX = Sbx(dir,
                                  "Teplota, I, 1, 2, 10, WORD, 1;\n"
                                  "Čerpadlo, O, 1, 2, 12, BIT, 3, 1, FILE=1;\n"
                                  "Počet, O, 1, 2, 14, INT, 1;\n"
                                  "Poznámka bez středníku\n");
    plc.memory[10] = char(0x34);
    plc.memory[11] = char(0x12);
    plc.memory[12] = char(0x81);
  }
  void TearDown() override {
    terminal.reset();
    link.reset();
  }

  static QTableWidget *grid(TfPLCNET *w) { return w->findChild<QTableWidget *>(u"Grid"_s); }
  static void clickRead(TfPLCNET *w) {
    QHeaderView *h = grid(w)->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(3) + 5, 5));
  }
  // The window opened with its box as Boxed, one read, and closed: the
  // first row shows Value.
  static void readOnce(bool boxed, const QString &value) {
    testsupport::AnswerModal<TfPLCNET>(
        [boxed, value](TfPLCNET *w) {
          EXPECT_EQ(w->findChild<QCheckBox *>(u"chPEVIX"_s)->isChecked(), boxed);
          clickRead(w);
          EXPECT_TRUE(QTest::qWaitFor([&] { return grid(w)->item(0, 3)->text() == value; }, 30000))
              << w->StatusText().toStdString();
          w->reject();
        },
        30000);
    ShowPlcnetWindow();
  }
  static void write(TfPLCNET *w, int row, const QString &value) {
    auto *g = grid(w);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, 1)).center());
    auto *edit = w->findChild<controls::TNumEdit *>(u"NumEdit1"_s);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, value);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  testsupport::ViewsRemovedAtEnd views;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<qlink::TMonCom> terminal;
  testsupport::ScriptedDialogs dialogs;
  QTemporaryDir dir;
  QByteArray buffer;
  Plc plc;
};

TEST_F(Plcnet, RawReadBitWriteAndForeignSource) {
  startRaw();
  testsupport::AnswerModal<TfPLCNET>(
      [this](TfPLCNET *w) {
        EXPECT_EQ(w->windowTitle(), core::Settings.JmenoSBX);
        auto *g = grid(w);
        ASSERT_EQ(g->rowCount(), 4);
        EXPECT_EQ(g->item(1, 1)->text(), u"Čerpadlo"_s);
        EXPECT_EQ(g->item(1, 2)->text(), u"OUT"_s);
        EXPECT_EQ(g->item(1, 5)->text(), u"1"_s);
        EXPECT_TRUE(g->item(3, 1)->text().isEmpty());
        clickRead(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return g->item(0, 3)->text() == u"4660"_s; }, 30000));
        EXPECT_EQ(g->item(1, 3)->text(), u"0"_s);
        EXPECT_EQ(g->item(2, 3)->text(), u"0"_s);

        // Bit 3 on: the byte is read first, then written with the bit set.
        write(w, 1, u"1"_s);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return w->StavKomun == 0 && quint8(plc.memory[12]) == 0x89; }, 30000));
        EXPECT_EQ(g->item(1, 3)->text(), u"1"_s);
        write(w, 2, u"-2"_s);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return w->StavKomun == 0 && plc.memory.mid(14, 2) == H("feff"); }, 30000));

        // An input row takes no value.
        write(w, 0, u"77"_s);
        EXPECT_TRUE(w->findChild<controls::TNumEdit *>(u"NumEdit1"_s)->text() != u"77"_s);
        EXPECT_TRUE(g->item(0, 4)->text().isEmpty());

        // A read answered by another source is not taken.
        core::Settings.ParObec.TimeOutPrijem = QStringLiteral("1500");  // the time-out is the event now
        plc.answerSource = 9;
        plc.memory[10] = 1;
        clickRead(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->StatusText() == QString::fromUtf8("Nepřišla odpověď."); },
                                    30000));
        EXPECT_EQ(g->item(0, 3)->text(), u"4660"_s);
        w->reject();
      },
      60000);
  ShowPlcnetWindow();
  // Read of all, read of the bit's byte, bit write, INT write, read, in this order.
  ASSERT_GE(plc.frames.size(), 5);
  EXPECT_EQ(plc.frames[0].mid(4, 8), H("057f6c0b020a0006"));
  EXPECT_EQ(plc.frames[1].mid(4, 8), H("057f6c0b020c0001"));
  EXPECT_EQ(plc.frames[2].mid(4, 9), H("057f630c020c000189"));
  EXPECT_EQ(plc.frames[3].mid(4, 10), H("057f630c020e0002feff"));
  EXPECT_EQ(core::Settings.Adresa_Slave_Plcnet, 5);
}

// A value the variable cannot hold (40000 into an INT) is refused with a
// message: nothing is sent and the row keeps what it had.
TEST_F(Plcnet, AValueTheTypeCannotHoldIsRefused) {
  startRaw();
  testsupport::AnswerModal<TfPLCNET>(
      [this](TfPLCNET *w) {
        auto *g = grid(w);
        for (const QString &value : {u"40000"_s, u"-32769"_s}) {
          dialogs.messages.clear();
          write(w, 2, value);
          ASSERT_EQ(dialogs.messages.size(), 1) << value.toStdString();
          EXPECT_EQ(dialogs.messages[0].text, u"Value out of range."_s);
          EXPECT_TRUE(g->item(2, 4)->text().isEmpty());
          EXPECT_EQ(w->StavKomun, 0);
        }
        write(w, 2, u"-32768"_s);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return w->StavKomun == 0 && plc.memory.mid(14, 2) == H("0080"); }, 30000));
        w->reject();
      },
      60000);
  ShowPlcnetWindow();
  ASSERT_EQ(plc.frames.size(), 1);  // the write of -32768 only
  EXPECT_EQ(plc.frames[0].mid(4, 10), H("057f630c020e00020080"));
}

// An emptied slave address is no address: a read is refused with a word,
// the address stays empty for correction and nothing is sent.
TEST_F(Plcnet, AnEmptiedSlaveAddressRefusesTheRead) {
  startRaw();
  testsupport::AnswerModal<TfPLCNET>([this](TfPLCNET *w) {
    auto *slave = w->findChild<QSpinBox *>(u"eAdrSlave"_s);
    QTest::mouseClick(slave->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(slave, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(slave, Qt::Key_Backspace);
    clickRead(w);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, u"Slave address is empty."_s);
    EXPECT_EQ(w->focusWidget(), slave);
    EXPECT_TRUE(slave->text().isEmpty());
    EXPECT_EQ(w->StavKomun, 0);
    w->reject();
  });
  ShowPlcnetWindow();
  EXPECT_TRUE(plc.frames.isEmpty());
  EXPECT_EQ(core::Settings.Adresa_Slave_Plcnet, 5);
}

TEST_F(Plcnet, EncapsulatedInDataPacketsAndCyclic) {
  startEncapsulated();
  testsupport::AnswerModal<TfPLCNET>(
      [this](TfPLCNET *w) {
        EXPECT_TRUE(w->findChild<QCheckBox *>(u"chPEVIX"_s)->isChecked());
        auto *g = grid(w);
        auto *cyclic = w->findChild<QPushButton *>(u"butStop"_s);
        QTest::mouseClick(cyclic, Qt::LeftButton);
        EXPECT_EQ(cyclic->text(), u"Stop"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->PocUspechu >= 2; }, 30000));
        EXPECT_EQ(g->item(0, 3)->text(), u"4660"_s);
        // A write during cyclic reading goes between two reads.
        write(w, 2, u"300"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return plc.memory.mid(14, 2) == H("2c01"); }, 30000));
        const int before = w->PocUspechu;
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->PocUspechu > before; }, 30000));
        QTest::mouseClick(cyclic, Qt::LeftButton);
        EXPECT_EQ(cyclic->text(), u"Cyclic"_s);
        EXPECT_EQ(w->StavKomun, 0);
        w->reject();
      },
      60000);
  ShowPlcnetWindow();
}

// With serial-number addressing the data packet still goes to "Connected
// station IA", and its answer is taken whichever station the main window
// shows; with the box off, an answer that comes as a data packet is taken
// too.
TEST_F(Plcnet, AnswersInDataPacketsAreTakenWithSerialNumbersAndWithTheBoxOff) {
  testsupport::FakeNetwork network;
  network.setRows({u"A\tOther\t3"_s}, {0x777777});
  network.modifikovany = 1;  // not the station asked
  startEncapsulated();
  core::Settings.DruhAdresovani = core::Uni;
  plc.memory[10] = 7;
  plc.memory[11] = 0;
  readOnce(true, u"7"_s);
  terminal.reset();
  link.reset();  // the settings go back to their defaults

  // With the box off the frame goes out as it is, and the station gives the
  // PLC's answer back in a data packet of its own.
  startEncapsulated();
  qlink::InstallLinkView();
  core::Settings.kPlcnetBalitPevix = 0;
  link->sim.setRawHook([this](testsupport::SimTransport, const QByteArray &bytes, QByteArray &send) {
    if (!bytes.startsWith('\x68')) return false;
    sc::Frame f;
    f.header = quint8(sc::WithCrc | sc::DataKind);
    f.address.src = 9;
    f.data = plc.answer(bytes);
    send = sc::Encode(f);
    return true;
  });
  plc.memory[10] = 8;
  plc.memory[11] = 0;
  readOnce(false, u"8"_s);
}

TEST_F(Plcnet, FileOfElevenAreasIsRefused) {
  startRaw();
  QByteArray text;
  for (int a = 1; a <= 11; ++a)
    text += "V" + QByteArray::number(a) + ", O, 1, " + QByteArray::number(a) + ", 0, BYTE, 1;\n";
  const QString eleven = dir.filePath(u"eleven.sbx"_s);
  testsupport::WriteFile(eleven, text);
  testsupport::AnswerModal<TfPLCNET>(
      [&](TfPLCNET *w) {
        dialogs.answerFile(eleven);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butSoubor"_s), Qt::LeftButton);
        EXPECT_EQ(grid(w)->rowCount(), 4);  // the loaded file stays
        w->reject();
      },
      30000);
  const QString before = core::Settings.JmenoSBX;
  ShowPlcnetWindow();
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.messages.last().text.contains(u"10"_s));
  EXPECT_EQ(core::Settings.JmenoSBX, before);
}

// A read of more bytes than one request carries is refused with one box,
// also when it is cyclic, and the cyclic reading stops.
TEST_F(Plcnet, ReadOfTooManyBytesIsRefusedWithOneBox) {
  startRaw();
  core::Settings.JmenoSBX = Sbx(dir, "Prvni, O, 1, 2, 0, WORD, 1;\nPosledni, O, 1, 2, 300, WORD, 1;\n");
  testsupport::AnswerModal<TfPLCNET>(
      [&](TfPLCNET *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"butStop"_s), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.isEmpty(); }, 30000));
        EXPECT_EQ(w->StavKomun, 0);
        w->reject();
      },
      30000);
  ShowPlcnetWindow();
  QStringList texts = dialogs.texts();
  EXPECT_EQ(texts, QStringList{u"The maximum count of characters in protocol Plcnet is reached."_s});
}

// A single read of too many bytes, or of a file with no variable of a known
// type, sends nothing and so waits for nothing: no count-down, and no "no
// answer" for a request that never went out.
TEST_F(Plcnet, ASingleReadThatSendsNothingWaitsForNoAnswer) {
  startRaw();
  const QString nothing = dir.filePath(u"nothing.sbx"_s);
  QFile f(nothing);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Poznamka bez typu, O, 1, 2, 0, REAL, 1;\n");
  f.close();
  core::Settings.JmenoSBX = Sbx(dir, "Prvni, O, 1, 2, 0, WORD, 1;\nPosledni, O, 1, 2, 300, WORD, 1;\n");
  testsupport::AnswerModal<TfPLCNET>(
      [&](TfPLCNET *w) {
        clickRead(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.isEmpty(); }, 30000));
        EXPECT_EQ(w->StavKomun, 0) << "too many bytes";
        dialogs.answerFile(nothing);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butSoubor"_s), Qt::LeftButton);
        ASSERT_EQ(grid(w)->rowCount(), 1);
        clickRead(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->StavKomun != 1; }, 30000));
        EXPECT_EQ(w->StavKomun, 0) << "nothing to read";
        EXPECT_TRUE(w->StatusText().isEmpty());
        w->reject();
      },
      30000);
  ShowPlcnetWindow();
  EXPECT_TRUE(plc.frames.isEmpty());
}

// Stop while cyclic reading waits for an answer leaves no count-down
// standing still below the grid, and an answer leaves no gauge.
TEST_F(Plcnet, StopDuringAWaitLeavesNoFrozenCountDown) {
  startRaw();
  plc.silent = true;
  testsupport::AnswerModal<TfPLCNET>(
      [&](TfPLCNET *w) {
        auto *cyclic = w->findChild<QPushButton *>(u"butStop"_s);
        QTest::mouseClick(cyclic, Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !plc.frames.isEmpty() && !w->StatusText().isEmpty(); }, 30000));
        QTest::mouseClick(cyclic, Qt::LeftButton);
        EXPECT_EQ(cyclic->text(), u"Cyclic"_s);
        EXPECT_EQ(w->StatusText(), QString());
        EXPECT_EQ(w->findChild<QProgressBar *>()->value(), 0);
        // Nor does an answered read leave its gauge standing.
        plc.silent = false;
        clickRead(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid(w)->item(0, 3)->text() == u"4660"_s; }, 30000));
        EXPECT_EQ(w->StatusText(), QString());
        EXPECT_EQ(w->findChild<QProgressBar *>()->value(), 0);
        w->reject();
      },
      30000);
  ShowPlcnetWindow();
  EXPECT_EQ(plc.frames.size(), 2);
}

// What the user starts while an exchange waits for its answer is done after
// it: a second write, a read asked for during a write, and a read asked
// for during cyclic reading leaves the cycle running.
TEST_F(Plcnet, WhatIsStartedDuringAnExchangeFollowsIt) {
  startRaw();
  testsupport::AnswerModal<TfPLCNET>(
      [this](TfPLCNET *w) {
        auto *g = grid(w);
        const auto release = [this] {
          plc.hold = false;
          while (!plc.held.isEmpty()) link->sim.sendRaw(testsupport::SimTransport::Pty, plc.held.takeFirst());
        };
        // INT -2 waits for its acknowledgement while bit 3 is entered.
        plc.hold = true;
        write(w, 2, u"-2"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return plc.held.size() == 1; }, 30000));
        write(w, 1, u"1"_s);
        release();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return w->StavKomun == 0 && quint8(plc.memory[12]) == 0x89; }, 30000));
        EXPECT_EQ(plc.memory.mid(14, 2), H("feff"));
        EXPECT_EQ(g->item(2, 3)->text(), u"-2"_s);
        EXPECT_EQ(g->item(1, 3)->text(), u"1"_s);

        // A read clicked while the bit's byte is being read comes after the write.
        plc.hold = true;
        plc.memory[10] = 0x21;
        plc.memory[11] = 0;
        write(w, 1, u"0"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return plc.held.size() == 1; }, 30000));
        clickRead(w);
        release();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return w->StavKomun == 0 && g->item(0, 3)->text() == u"33"_s; }, 30000));
        EXPECT_EQ(quint8(plc.memory[12]), 0x81);

        // A read clicked during cyclic reading does not end it.
        auto *cyclic = w->findChild<QPushButton *>(u"butStop"_s);
        QTest::mouseClick(cyclic, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->PocUspechu >= 1; }, 30000));
        clickRead(w);
        const int before = w->PocUspechu;
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->PocUspechu >= before + 2; }, 30000));
        EXPECT_EQ(cyclic->text(), u"Stop"_s);
        w->reject();
      },
      120000);
  ShowPlcnetWindow();
  // byte write, bit: byte read + write, bit: byte read + write, read of all, then the cycle
  ASSERT_GE(plc.frames.size(), 7);
  EXPECT_EQ(plc.frames[0].mid(4, 10), H("057f630c020e0002feff"));
  EXPECT_EQ(plc.frames[1].mid(4, 8), H("057f6c0b020c0001"));
  EXPECT_EQ(plc.frames[2].mid(4, 9), H("057f630c020c000189"));
  EXPECT_EQ(plc.frames[3].mid(4, 8), H("057f6c0b020c0001"));
  EXPECT_EQ(plc.frames[4].mid(4, 9), H("057f630c020c000181"));
  EXPECT_EQ(plc.frames[5].mid(4, 8), H("057f6c0b020a0006"));
}

// A file loaded while a bit's byte is being read ends that write: its
// answer writes nothing into the variable of the new file's row.
TEST_F(Plcnet, ALoadedFileEndsTheWriteOfTheOldOne) {
  startRaw();
  const QString other = dir.filePath(u"other.sbx"_s);
  testsupport::WriteFile(other, "Jiny, O, 1, 2, 30, BYTE, 1;\nDruhy, O, 1, 2, 31, BYTE, 1;\n");
  testsupport::AnswerModal<TfPLCNET>(
      [&](TfPLCNET *w) {
        bool loaded = false;
        plc.onFrame = [&, w](const QByteArray &) {
          if (loaded) return;
          loaded = true;
          dialogs.answerFile(other);
          QTest::mouseClick(w->findChild<QPushButton *>(u"butSoubor"_s), Qt::LeftButton);
        };
        write(w, 1, u"1"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid(w)->rowCount() == 2; }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->StavKomun == 0; }, 30000));
        plc.onFrame = nullptr;
        w->reject();
      },
      60000);
  ShowPlcnetWindow();
  ASSERT_EQ(plc.frames.size(), 1) << plc.frames.value(1).toHex().toStdString();  // the byte read only
  EXPECT_EQ(plc.frames[0].mid(4, 8), H("057f6c0b020c0001"));
  EXPECT_EQ(quint8(plc.memory[31]), 0);
}

// Another file's variables start with nothing read, written, marked or
// from a file: the old rows' values are not shown against them, nor the
// count-down of the read the load ended.
TEST_F(Plcnet, ALoadedFileShowsNoValueOfTheOldRows) {
  startRaw();
  const QString other = dir.filePath(u"other.sbx"_s);
  testsupport::WriteFile(
      other, "Jiny, O, 1, 2, 30, BYTE, 1;\nDruhy, O, 1, 2, 31, BYTE, 1;\nTreti, O, 1, 2, 32, BYTE, 1;\n");
  testsupport::AnswerModal<TfPLCNET>(
      [&](TfPLCNET *w) {
        auto *g = grid(w);
        clickRead(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return g->item(0, 3)->text() == u"4660"_s; }, 30000));
        write(w, 2, u"-2"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->StavKomun == 0; }, 30000));
        ASSERT_EQ(g->item(2, 3)->text(), u"-2"_s);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(2, 1)).center());
        QTest::keyClick(g, Qt::Key_L);
        ASSERT_EQ(g->item(2, 0)->text(), u"L"_s);
        // A read whose answer is not the slave's waits, counting down.
        plc.answerSource = 9;
        clickRead(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->StatusText().isEmpty(); }, 30000));
        dialogs.answerFile(other);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butSoubor"_s), Qt::LeftButton);
        ASSERT_EQ(g->rowCount(), 3);
        EXPECT_EQ(g->item(1, 1)->text(), u"Druhy"_s);
        for (int row = 0; row < 3; ++row)
          for (int column : {0, 3, 4, 5})
            EXPECT_TRUE(g->item(row, column)->text().isEmpty())
                << row << "," << column << ": " << g->item(row, column)->text().toStdString();
        EXPECT_EQ(w->StatusText(), QString());
        w->reject();
      },
      60000);
  ShowPlcnetWindow();
}

// Cyclic reading of a file with no variable of a known type sends nothing
// and says nothing about a byte count; its cycles go on, counted as lost.
TEST_F(Plcnet, CyclicReadingWithNothingToReadShowsNoByteCountBox) {
  startRaw();
  core::Settings.JmenoSBX = Sbx(dir, "Poznámka bez středníku\nX, O, 1, 2, 0, WORD32, 1;\n");
  testsupport::AnswerModal<TfPLCNET>(
      [&](TfPLCNET *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"butStop"_s), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->PocPokusu >= 2; }, 30000));
        EXPECT_EQ(w->findChild<QLabel *>(u"lZtrac"_s)->text(), QString::number(w->PocPokusu));
        w->reject();
      },
      60000);
  ShowPlcnetWindow();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
  EXPECT_TRUE(plc.frames.isEmpty());
}

// The grid's header cells are lime, the mark column's too.
TEST(PlcnetGrid, HeaderCellsAreLime) {
  TfPLCNET w;
  w.show();
  QHeaderView *h = w.findChild<QTableWidget *>(u"Grid"_s)->horizontalHeader();
  const QImage shot = h->grab().toImage();
  for (int c = 0; c < 6; ++c) {
    const QColor px = shot.pixelColor(h->sectionViewportPosition(c) + 3, h->height() / 2);
    EXPECT_TRUE(px.green() > 200 && px.red() < 128 && px.blue() < 128) << c << " " << px.name().toStdString();
  }
  w.reject();
}

TEST_F(Plcnet, MissingRememberedFileShowsAnEmptyGrid) {
  startRaw();
  core::Settings.JmenoSBX = dir.filePath(u"gone.sbx"_s);
  testsupport::AnswerModal<TfPLCNET>([](TfPLCNET *w) {
    EXPECT_EQ(w->windowTitle(), u"fPLCNET"_s);
    EXPECT_EQ(grid(w)->rowCount(), 0);
    w->reject();
  });
  ShowPlcnetWindow();
}

}  // namespace
