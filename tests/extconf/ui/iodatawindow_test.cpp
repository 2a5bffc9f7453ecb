// The EX-IOB I/O data window against the station simulator over UDP:
// records read with 01 38, counters and the output set with 01 39, answers
// from another station ignored, and the history saved into a file that
// holds other IDs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/filelock.h"
#include "core/globprom.h"
#include "core/textformats.h"
#include "extconf/fieldlink.h"
#include "extconf/iodatalog.h"
#include "extconf/ui/tfdatalog.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace extconf;
using namespace Qt::StringLiterals;

namespace {

using testsupport::H;

// A record as the description lays it out (big-endian).
QByteArray Record(quint32 id, quint32 time, quint16 bin, quint16 temp, quint32 cnt0 = 5) {
  QByteArray r;
  const auto put = [&r](quint32 v, int n) {
    for (int s = (n - 1) * 8; s >= 0; s -= 8) r.append(char(v >> s));
  };
  put(id, 4);
  put(time, 4);
  put(0x0021, 2);  // alarms: BIN1, AN1 high
  put(1234, 2);    // DC
  put(bin, 2);
  put(0xFFF6, 2);  // AN0 -10
  put(7, 2);
  put(cnt0, 4);
  for (int i = 0; i < 4; ++i) put(i, 2);
  put(9, 4);
  for (int i = 0; i < 4; ++i) put(i, 2);
  put(23000, 2);
  put(temp, 2);
  for (int i = 0; i < 5; ++i) put(i, 2);
  return r;
}

QByteArray ReadReply(quint16 groups, const QList<QByteArray> &records) {
  QByteArray d = H("01380000");
  d.append(char(groups >> 8)).append(char(groups)).append(char(0)).append(char(56));
  for (const QByteArray &r : records) d += r;
  return d + H("0000000100000002");
}

class IoDataWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_unique<testsupport::LiveLink>();
    ASSERT_TRUE(link->startUdp());
    // A fresh install's reply time-out: an answer a busy machine delays is still an answer.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.ProdlevaZprav = QStringLiteral("100");
    terminal = std::make_unique<qlink::TMonCom>();
    // The station acknowledges every packet: a late acknowledgement under
    // load must not make the engine send the packet again.
    terminal->DataPacketEngine()->SetACKTimeout(20000);
    ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link->sim.config.IA, qint32(link->sim.config.SN)));
  }
  void TearDown() override {
    terminal.reset();
    link.reset();
  }
  QList<QByteArray> sent(quint8 code) const {
    QList<QByteArray> out;
    for (const auto &r : link->requestsOf(code)) out << r.frame.data;
    return out;
  }
  static bool waitStatus(TfDataLog *w, const QString &text) {
    return QTest::qWaitFor([&] { return w->StatusText() == text; }, 30000);
  }
  static QString picture(TfDataLog *w, const char *name) {
    return w->findChild<QLabel *>(QString::fromLatin1(name))->property("picture").toString();
  }
  static QString edit(TfDataLog *w, const char *name) {
    return w->findChild<QLineEdit *>(QString::fromLatin1(name))->text();
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<qlink::TMonCom> terminal;
  testsupport::ScriptedDialogs dialogs;
  QTemporaryDir dir;
};

TEST_F(IoDataWindow, NewestRecordHistoryCountersAndOutput) {
  link->sim.setHandler(1, 0x38, [](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    if (r.frame.data == H("0138ffff0001")) return ReadReply(1, {Record(50, 1700000000, 0x8001, 0xFF9C)});
    // Three of the ten asked for: the end of the log.
    return ReadReply(3,
                     {Record(1, 1700000001, 0x000F, 250), Record(2, 0, 0, 0), Record(3, 1700000003, 0, 1)});
  });
  link->sim.setHandler(1, 0x39, [](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    return QByteArray(H("0139")) + char(r.frame.data.size() == 11 ? 0 : 1);
  });
  testsupport::AnswerModal<TfDataLog>(
      [](TfDataLog *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"butAktual"_s), Qt::LeftButton);
        ASSERT_TRUE(waitStatus(w, u"Data OK"_s));
        EXPECT_EQ(edit(w, "eTeplota"), u"-10.00"_s);
        EXPECT_EQ(edit(w, "eNapajeni"), u"12.34"_s);
        EXPECT_EQ(edit(w, "eNapajeni220"), u"230.00"_s);
        EXPECT_EQ(edit(w, "eAn0"), u"-10"_s);
        EXPECT_EQ(picture(w, "ImStavBin0"), u"ImVypnuty"_s);  // active low
        EXPECT_EQ(picture(w, "ImStavBin1"), u"ImStavDinOn"_s);
        EXPECT_TRUE(w->findChild<QLabel *>(u"AlarmBin0"_s)->isVisibleTo(w));
        EXPECT_TRUE(w->findChild<QLabel *>(u"AlarmAnHi0"_s)->isVisibleTo(w));
        EXPECT_FALSE(w->findChild<QLabel *>(u"AlarmAnLo0"_s)->isVisibleTo(w));
        auto *hist = w->findChild<QListWidget *>(u"Hist"_s);
        ASSERT_EQ(hist->count(), 1);
        EXPECT_TRUE(hist->item(0)->text().endsWith(u"  Cio"_s));

        // First 10 answered with three: the end of the log, all three
        // listed, the last one current and shown.
        QTest::mouseClick(w->findChild<QPushButton *>(u"butPrvnich10"_s), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Zaznam.size() == 3; }, 30000));
        EXPECT_FALSE(w->findChild<QPushButton *>(u"butDalsich10"_s)->isEnabled());
        EXPECT_EQ(hist->count(), 3);
        EXPECT_EQ(hist->currentRow(), 2);
        EXPECT_EQ(edit(w, "eTeplota"), u"0.10"_s);
        QTest::mouseClick(hist->viewport(), Qt::LeftButton, {}, hist->visualItemRect(hist->item(0)).center());
        EXPECT_EQ(edit(w, "eTeplota"), u"25.00"_s);
        // The empty record shows dashes.
        QTest::mouseClick(hist->viewport(), Qt::LeftButton, {}, hist->visualItemRect(hist->item(1)).center());
        EXPECT_EQ(edit(w, "eStavCnt0"), u"---"_s);

        // Counter CNT1 to 500; the output on.
        testsupport::AnswerModal<TfCounterSetting>([](TfCounterSetting *d) {
          auto *e = d->findChild<QLineEdit *>(u"eHodnota"_s);
          EXPECT_EQ(e->text(), u"5"_s);
          e->selectAll();
          QTest::keyClicks(e, u"500"_s);
          QTest::keyClick(e, Qt::Key_Return);
        });
        QTest::mouseClick(w->findChild<QPushButton *>(u"butSetCNT0"_s), Qt::LeftButton);
        ASSERT_TRUE(waitStatus(w, u"Data stored"_s));
        EXPECT_EQ(edit(w, "eStavCnt0"), u"500"_s);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butZapOut"_s), Qt::LeftButton);
        ASSERT_TRUE(waitStatus(w, u"Output was set"_s));
        EXPECT_EQ(picture(w, "ImIndikaceOut"), u"ImStavDinOn"_s);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butKonec"_s), Qt::LeftButton);
      },
      60000);
  ShowIoDataWindow();
  const QList<QByteArray> writes = sent(0x39);
  ASSERT_EQ(writes.size(), 2);
  EXPECT_EQ(writes[0], H("0139000001f4ffffffffff"));
  EXPECT_EQ(writes[1], H("0139ffffffffffffffff01"));
  const QList<QByteArray> reads = sent(0x38);
  ASSERT_EQ(reads.size(), 2);
  EXPECT_EQ(reads[1], H("01380000000a"));
}

// A counter state that is no whole number of the counter's range (emptied,
// a mistyped letter, a minus, the all-ones word that means "unchanged") is
// refused by the box, which stays open on the field, and sets nothing; a
// good one is written.
TEST_F(IoDataWindow, AMistypedCounterStateIsRefused) {
  link->sim.setHandler(1, 0x38, [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    return ReadReply(1, {Record(50, 1700000000, 0, 0)});
  });
  link->sim.setHandler(1, 0x39, [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    return QByteArray(H("013900"));
  });
  struct Case {
    QString typed, message;
  };
  const QList<Case> cases{{u""_s, u"New state is empty."_s},
                          {u"12a4"_s, u"'12a4' is not a valid integer value"_s},
                          {u"abc"_s, u"'abc' is not a valid integer value"_s},
                          {u"-1"_s, u"'-1' is not a valid integer value"_s},
                          {u"4294967295"_s, u"Value out of range."_s}};
  testsupport::AnswerModal<TfDataLog>(
      [&](TfDataLog *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"butAktual"_s), Qt::LeftButton);
        ASSERT_TRUE(waitStatus(w, u"Data OK"_s));
        for (const Case &c : cases) {
          dialogs.messages.clear();
          bool open = false, focused = false;
          testsupport::AnswerModal<TfCounterSetting>([&](TfCounterSetting *d) {
            auto *e = d->findChild<QLineEdit *>(u"eHodnota"_s);
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClicks(e, c.typed);
            QTest::keyClick(e, Qt::Key_Return);
            open = d->isVisible();
            focused = d->focusWidget() == e;
            QTest::keyClick(e, Qt::Key_Escape);
          });
          QTest::mouseClick(w->findChild<QPushButton *>(u"butSetCNT0"_s), Qt::LeftButton);
          EXPECT_TRUE(open) << c.typed.toStdString();
          EXPECT_TRUE(focused) << c.typed.toStdString();
          ASSERT_EQ(dialogs.messages.size(), 1) << c.typed.toStdString();
          EXPECT_EQ(dialogs.messages[0].text, c.message);
        }
        testsupport::AnswerModal<TfCounterSetting>([](TfCounterSetting *d) {
          auto *e = d->findChild<QLineEdit *>(u"eHodnota"_s);
          e->selectAll();
          QTest::keyClicks(e, u"77"_s);
          QTest::keyClick(e, Qt::Key_Return);
        });
        QTest::mouseClick(w->findChild<QPushButton *>(u"butSetCNT0"_s), Qt::LeftButton);
        ASSERT_TRUE(waitStatus(w, u"Data stored"_s));
        EXPECT_EQ(edit(w, "eStavCnt0"), u"77"_s);
        w->reject();
      },
      60000);
  ShowIoDataWindow();
  EXPECT_EQ(sent(0x39), QList<QByteArray>{H("01390000004dffffffffff")});
}

TEST_F(IoDataWindow, AnswerFromAnotherStationIsIgnored) {
  // The time-out is what this test waits for.
  core::Settings.ParObec.TimeOutPrijem = u"1500"_s;
  link->sim.setHandler(1, 0x38, [this](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    // Another station's reply in place of the target's.
    const quint16 own = link->sim.config.IA;
    link->sim.config.IA = quint16(own + 1);
    link->sim.sendRaw(
        testsupport::SimTransport::Udp,
        link->sim.buildMessage(ReadReply(1, {Record(9, 1, 0, 0)}), testsupport::SimTransport::Udp));
    link->sim.config.IA = own;
    return std::nullopt;
  });
  testsupport::AnswerModal<TfDataLog>(
      [](TfDataLog *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"butAktual"_s), Qt::LeftButton);
        EXPECT_TRUE(waitStatus(w, u"No answer"_s));
        EXPECT_TRUE(w->Zaznam.isEmpty());
        w->reject();
      },
      30000);
  ShowIoDataWindow();
}

TEST_F(IoDataWindow, CyclicReadingRepeatsUntilStopped) {
  int answered = 0;
  link->sim.setHandler(1, 0x38, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    ++answered;
    return ReadReply(1, {Record(quint32(answered), 1700000000, 0, 0)});
  });
  testsupport::AnswerModal<TfDataLog>(
      [&](TfDataLog *w) {
        auto *cyclic = w->findChild<QPushButton *>(u"butCyklicky"_s);
        QTest::mouseClick(cyclic, Qt::LeftButton);
        EXPECT_EQ(cyclic->text(), u"Stop"_s);
        EXPECT_FALSE(w->findChild<QPushButton *>(u"butAktual"_s)->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered >= 3; }, 30000));
        QTest::mouseClick(cyclic, Qt::LeftButton);
        EXPECT_EQ(w->Stav, 0);
        EXPECT_TRUE(w->findChild<QPushButton *>(u"butAktual"_s)->isEnabled());
        w->reject();
      },
      30000);
  ShowIoDataWindow();
}

TEST_F(IoDataWindow, SaveAddsToAFileWithOtherIdsAndLoadShowsIt) {
  const QString name = dir.filePath(u"log.da4"_s);
  QList<TIoDataRecord> others;
  for (int i = 0; i < 5; ++i) {
    TIoDataRecord r;
    r.ID = quint32(100 + i);
    r.Time = 1;
    others << r;
  }
  ASSERT_TRUE(SaveIoHistory(name, others));
  link->sim.setHandler(1, 0x38, [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    QList<QByteArray> ten;
    for (int i = 0; i < 10; ++i) ten << Record(quint32(i + 1), 1700000000 + quint32(i), 0, 0);
    QByteArray d = ReadReply(10, ten);
    return d;
  });
  testsupport::AnswerModal<TfDataLog>(
      [&](TfDataLog *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"butPrvnich10"_s), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Zaznam.size() == 10; }, 30000));
        EXPECT_TRUE(w->findChild<QPushButton *>(u"butDalsich10"_s)->isEnabled());
        EXPECT_EQ(w->findChild<QListWidget *>(u"Hist"_s)->count(), 10);
        dialogs.answerFile(name);
        dialogs.answerMessage(core::mbYes);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butUlozHist"_s), Qt::LeftButton);
        dialogs.answerFile(name);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butNactiHist"_s), Qt::LeftButton);
        EXPECT_EQ(w->Zaznam.size(), 15);
        EXPECT_EQ(w->findChild<QListWidget *>(u"Hist"_s)->count(), 15);
        w->reject();
      },
      30000);
  ShowIoDataWindow();
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.messages[0].text.contains(u"Add log to origin file?"_s));
}

// A hand-edited history whose values are past their fields: each is left
// out (shown as 0), never wrapped onto another value, and the user is told
// which ones.
TEST_F(IoDataWindow, LoadSaysWhichValuesPastTheirFieldWereLeftOut) {
  const QString name = dir.filePath(u"hand.da4"_s);
  ASSERT_NO_FATAL_FAILURE(
      testsupport::WriteFile(name, "[3]\nTime=1700000000\nDC=70000\nAN0=40000\nAC=-1\nTemp=-100\n"));
  testsupport::AnswerModal<TfDataLog>(
      [&](TfDataLog *w) {
        dialogs.answerFile(name);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butNactiHist"_s), Qt::LeftButton);
        ASSERT_EQ(w->Zaznam.size(), 1);
        EXPECT_EQ(edit(w, "eNapajeni"), u"0.00"_s);
        EXPECT_EQ(edit(w, "eNapajeni220"), u"0.00"_s);
        EXPECT_EQ(edit(w, "eAn0"), u"0"_s);
        EXPECT_EQ(edit(w, "eTeplota"), u"-10.00"_s);
        w->reject();
      },
      30000);
  ShowIoDataWindow();
  ASSERT_EQ(dialogs.messages.size(), 1);
  const QString text = dialogs.messages[0].text;
  for (const QString &value : {u"[3] DC=70000"_s, u"[3] AN0=40000"_s, u"[3] AC=-1"_s})
    EXPECT_TRUE(text.contains(value)) << text.toStdString();
  EXPECT_FALSE(text.contains(u"Temp"_s)) << text.toStdString();
}

// A save where no file can be made (its folder missing, a folder in the
// file's place) says the file cannot be written, and why; nothing is made.
TEST_F(IoDataWindow, SaveWhereNoFileCanBeMadeSaysItCannotBeWritten) {
  const QString inFolder = dir.filePath(u"Missing/log.da4"_s), folder = dir.filePath(u"taken.da4"_s);
  ASSERT_TRUE(QDir().mkpath(folder));
  link->sim.setHandler(1, 0x38, [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    return ReadReply(1, {Record(50, 1700000000, 0, 0)});
  });
  QStringList shown;
  testsupport::AnswerModal<TfDataLog>(
      [&](TfDataLog *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"butAktual"_s), Qt::LeftButton);
        ASSERT_TRUE(waitStatus(w, u"Data OK"_s));
        for (const QString &name : {inFolder, folder}) {
          dialogs.messages.clear();
          dialogs.answerFile(name);
          dialogs.answerMessage(core::mbYes);  // a folder is asked about as a file there
          QTest::mouseClick(w->findChild<QPushButton *>(u"butUlozHist"_s), Qt::LeftButton);
          shown << (dialogs.messages.isEmpty() ? QString() : dialogs.messages.last().text);
        }
        w->reject();
      },
      30000);
  ShowIoDataWindow();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_TRUE(shown[0].startsWith(u"File "_s + inFolder + u" cannot be written: "_s))
      << shown[0].toStdString();
  EXPECT_TRUE(shown[1].startsWith(u"File "_s + folder + u" cannot be written: "_s)) << shown[1].toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"Missing"_s)));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// What the window shows a person: each value edit has a label that says
// what it holds (not the edit's own name), and the indicators name what
// they show; no label is a bare "?".
TEST_F(IoDataWindow, LabelsSayWhatTheValuesAre) {
  TfDataLog w;
  const QList<QLabel *> labels = w.findChildren<QLabel *>();
  int edits = 0;
  for (QLineEdit *e : w.findChildren<QLineEdit *>()) {
    if (!e->objectName().startsWith(u'e') || e->objectName() == u"eHodnota"_s) continue;
    ++edits;
    const QLabel *label = nullptr;
    for (QLabel *l : labels)
      if (l->buddy() == e) label = l;
    ASSERT_TRUE(label) << e->objectName().toStdString();
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_NE(label->text(), e->objectName().mid(1)) << e->objectName().toStdString();
  }
  EXPECT_EQ(edits, 20);
  const auto text = [&w](const char *name) {
    return w.findChild<QLabel *>(QString::fromLatin1(name))->text();
  };
  EXPECT_EQ(text("ImIndikaceOut"), u"Output: not read"_s);
  for (QLabel *l : labels) EXPECT_NE(l->text().trimmed(), u"?"_s) << l->objectName().toStdString();
  const QStringList shown = [&] {
    QStringList out;
    for (QLabel *l : labels) out << l->text();
    return out;
  }();
  for (const char *expected : {"DC supply [V]", "AC supply [V]", "CNT2 average flow"})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
}

// The log of a station holding 23 records, paged with "&Next 10" as a user
// does: the last page brings three, and the list then holds every record
// read, each line with its own record's time, and no line more; each line,
// reached by a click or by the arrow keys, shows its own record; there is
// no page after the last.
TEST_F(IoDataWindow, TheLastPageListsEveryRecordReadAndEachLineShowsItsRecord) {
  constexpr int kLog = 23;
  // Midnights of 2040, past what a signed 32-bit count holds.
  const auto timeOf = [](int n) { return 2208988800u + quint32(n) * 86400u; };
  link->sim.setHandler(1, 0x38, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    const QByteArray d = r.frame.data;
    const int first = quint8(d[2]) << 8 | quint8(d[3]), count = quint8(d[4]) << 8 | quint8(d[5]);
    QList<QByteArray> page;
    for (int n = first + 1; n <= qMin(first + count, kLog); ++n)
      page << Record(quint32(n), timeOf(n), 0, 200, quint32(1000 + n));
    return ReadReply(quint16(page.size()), page);
  });
  testsupport::AnswerModal<TfDataLog>(
      [&](TfDataLog *w) {
        auto *next = w->findChild<QPushButton *>(u"butDalsich10"_s);
        auto *hist = w->findChild<QListWidget *>(u"Hist"_s);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butPrvnich10"_s), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Zaznam.size() == 10 && next->isEnabled(); }, 30000));
        QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Zaznam.size() == 20 && w->Stav == 0; }, 30000));
        ASSERT_TRUE(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Zaznam.size() == kLog && w->Stav == 0; }, 30000));
        EXPECT_FALSE(next->isEnabled()) << "no page after the last";
        ASSERT_EQ(hist->count(), kLog);
        for (int n = 1; n <= kLog; ++n)
          EXPECT_EQ(hist->item(n - 1)->text(),
                    QLocale::system().toString(QDate(2040, 1, 1).addDays(n), QLocale::ShortFormat))
              << n;
        EXPECT_EQ(hist->currentRow(), kLog - 1);
        EXPECT_EQ(edit(w, "eStavCnt0"), QString::number(1000 + kLog));
        for (int n : {21, 1, 12}) {
          QTest::mouseClick(hist->viewport(), Qt::LeftButton, {},
                            hist->visualItemRect(hist->item(n - 1)).center());
          EXPECT_EQ(edit(w, "eStavCnt0"), QString::number(1000 + n)) << "clicked " << n;
        }
        // Line 1, then three lines down by the keys.
        QTest::mouseClick(hist->viewport(), Qt::LeftButton, {}, hist->visualItemRect(hist->item(0)).center());
        for (int i = 0; i < 3; ++i) QTest::keyClick(hist, Qt::Key_Down);
        EXPECT_EQ(hist->currentRow(), 3);
        EXPECT_EQ(edit(w, "eStavCnt0"), QString::number(1004));
        QTest::keyClick(hist, Qt::Key_End);
        EXPECT_EQ(edit(w, "eStavCnt0"), QString::number(1000 + kLog));
        w->reject();
      },
      60000);
  ShowIoDataWindow();
  const QList<QByteArray> reads = sent(0x38);
  ASSERT_EQ(reads.size(), 3);
  EXPECT_EQ(reads[2], H("01380014000a"));
}

// An empty record (Time 0) clicked after one with alarms shows "---" and
// none of the other record's inputs or alarms.
TEST_F(IoDataWindow, AnEmptyRecordShowsNoneOfTheRecordBefore) {
  link->sim.setHandler(1, 0x38, [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    return ReadReply(2, {Record(1, 0, 0, 0), Record(2, 1700000000, 0, 0)});
  });
  testsupport::AnswerModal<TfDataLog>(
      [&](TfDataLog *w) {
        auto *hist = w->findChild<QListWidget *>(u"Hist"_s);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butPrvnich10"_s), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Zaznam.size() == 2 && w->Stav == 0; }, 30000));
        ASSERT_TRUE(w->findChild<QLabel *>(u"AlarmBin0"_s)->isVisible());
        ASSERT_TRUE(w->findChild<QLabel *>(u"ImStavBin0"_s)->isVisible());
        QTest::mouseClick(hist->viewport(), Qt::LeftButton, {}, hist->visualItemRect(hist->item(0)).center());
        EXPECT_EQ(edit(w, "eStavCnt0"), u"---"_s);
        for (const char *name : {"AlarmBin0", "AlarmAnHi0", "ImStavBin0", "ImStavBin3"})
          EXPECT_FALSE(w->findChild<QLabel *>(QString::fromLatin1(name))->isVisible()) << name;
        EXPECT_EQ(picture(w, "ImCio1"), u"ImNevycteny"_s);
        w->reject();
      },
      30000);
  ShowIoDataWindow();
}

// Each alarm panel names what it alarms about: BIN2, AN1 high and the AC
// supply are three different texts.
TEST_F(IoDataWindow, EachAlarmSaysWhatItAlarmsAbout) {
  link->sim.setHandler(1, 0x38, [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    QByteArray r = Record(1, 1700000000, 0, 0);
    r[8] = char(0x80), r[9] = char(0x22);  // bits 1, 5 and 15
    return ReadReply(1, {r});
  });
  testsupport::AnswerModal<TfDataLog>(
      [](TfDataLog *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"butAktual"_s), Qt::LeftButton);
        ASSERT_TRUE(waitStatus(w, u"Data OK"_s));
        QStringList shown;
        for (QLabel *l : w->findChildren<QLabel *>())
          if (l->objectName().startsWith(u"Alarm"_s) && l->isVisibleTo(w)) shown << l->text();
        shown.sort();
        EXPECT_EQ(shown, (QStringList{u"ALARM AC voltage"_s, u"ALARM AN1 high"_s, u"ALARM BIN2"_s}));
        w->reject();
      },
      30000);
  ShowIoDataWindow();
}

// Save and Load open in the STA folder with an empty name; with the
// default settings, whose STA folder no fresh install has, they propose
// neither the folder's name as the file's nor a folder that is not there.
TEST_F(IoDataWindow, SaveAndLoadStartInTheStaFolderWithAnEmptyName) {
  const QString sta = core::Settings.Adresare.STA;
  ASSERT_FALSE(QFileInfo(QCoreApplication::applicationDirPath() + u"/STA"_s).exists());
  const QString made = dir.filePath(u"Stations"_s);
  ASSERT_TRUE(QDir().mkpath(made));
  const struct {
    QString setting, folder;
  } cases[] = {{u"STA"_s, QString()}, {made, made + u'/'}};  // the default, a folder made
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setting.toStdString());
    core::Settings.Adresare.STA = c.setting;
    dialogs.fileRequests.clear();
    testsupport::AnswerModal<TfDataLog>(
        [](TfDataLog *w) {
          QTest::mouseClick(w->findChild<QPushButton *>(u"butUlozHist"_s), Qt::LeftButton);
          QTest::mouseClick(w->findChild<QPushButton *>(u"butNactiHist"_s), Qt::LeftButton);
          w->reject();
        },
        30000);
    ShowIoDataWindow();
    ASSERT_EQ(dialogs.fileRequests.size(), 2);
    for (const core::FileRequest &r : std::as_const(dialogs.fileRequests)) {
      EXPECT_EQ(r.folder, c.folder);
      EXPECT_EQ(r.fileName, QString());
    }
  }
  core::Settings.Adresare.STA = sta;
}

// While another program copy holds the history file, Save waits with the
// window alive: its Quit closes it and ends the wait at once; the file is
// left as the other copy has it and no error is shown.
TEST_F(IoDataWindow, QuitWhileSaveWaitsForAnotherCopyEndsTheWait) {
  const QString name = dir.filePath(u"held.da4"_s);
  ASSERT_NO_FATAL_FAILURE(testsupport::WriteFile(name, "[7]\r\nTime=5\r\n"));
  std::atomic<bool> held{false}, letGo{false};
  std::thread other([&] {
    core::TFileLock lock(name);
    if (lock.Take(false) != core::TFileLock::TTaken::Held) return;
    held = true;
    // Bounded, so a save that never ends its wait cannot keep the test forever.
    for (int i = 0; i < 6000 && !letGo; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return held.load(); }));
  link->sim.setHandler(1, 0x38, [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    return ReadReply(1, {Record(50, 1700000000, 0, 0)});
  });
  bool quitWhileWaiting = false;
  testsupport::AnswerModal<TfDataLog>(
      [&](TfDataLog *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(u"butAktual"_s), Qt::LeftButton);
        ASSERT_TRUE(waitStatus(w, u"Data OK"_s));
        dialogs.answerFile(name);
        dialogs.answerMessage(core::mbYes);  // add to the file
        // Once the question is answered the save waits for the file.
        QTimer quit;
        QObject::connect(&quit, &QTimer::timeout, w, [&] {
          if (dialogs.messages.size() != 1 || quitWhileWaiting) return;
          quitWhileWaiting = !letGo;
          QTest::mouseClick(w->findChild<QPushButton *>(u"butKonec"_s), Qt::LeftButton);
        });
        quit.start(10);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butUlozHist"_s), Qt::LeftButton);
      },
      30000);
  ShowIoDataWindow();
  const bool stillHeld = !letGo;
  letGo = true;
  other.join();
  EXPECT_TRUE(quitWhileWaiting) << "Quit did not run while the save waited";
  EXPECT_TRUE(stillHeld) << "the save waited until the other copy let go";
  EXPECT_EQ(testsupport::ReadAll(name), QByteArray("[7]\r\nTime=5\r\n"));
  ASSERT_EQ(dialogs.messages.size(), 1);  // the question only, no error
}

}  // namespace

// A second "Next 10" click while its page waits cannot be sent (the
// first is still on its way) and leaves no page unread: the next click
// asks for the page after the last one read.
TEST_F(IoDataWindow, ASecondNextClickWhileAPageWaitsLeavesNoGap) {
  link->sim.setHandler(1, 0x38, [](const testsupport::SimRequest &q) -> std::optional<QByteArray> {
    const quint16 first = quint16(quint8(q.frame.data[2]) << 8 | quint8(q.frame.data[3]));
    QList<QByteArray> ten;
    for (int i = 0; i < 10; ++i) ten << Record(quint32(first + i + 1), 1700000000 + quint32(i), 0, 0);
    return ReadReply(10, ten);
  });
  QList<quint32> ids;
  testsupport::AnswerModal<TfDataLog>(
      [&](TfDataLog *w) {
        auto *next = w->findChild<QPushButton *>(u"butDalsich10"_s);
        QTest::mouseClick(w->findChild<QPushButton *>(u"butPrvnich10"_s), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Zaznam.size() == 10 && next->isEnabled(); }, 30000));
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton);
        // The page's answer has come (and was dropped) and the link is free.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return qlink::State().LastQel98Packet.NewPacket && !extconf::DataPacketEngineBusy(); },
            30000));
        QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->Stav == 0 && w->Zaznam.size() == 20; }, 30000));
        for (const TIoDataRecord &r : std::as_const(w->Zaznam)) ids << r.ID;
        w->reject();
      },
      60000);
  ShowIoDataWindow();
  QList<quint32> expected;
  for (quint32 id = 1; id <= 20; ++id) expected << id;
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(sent(0x38).last(), H("0138000a000a"));
}
