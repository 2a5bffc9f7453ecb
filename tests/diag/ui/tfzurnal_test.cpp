#include "diag/ui/tfzurnal.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "controls/ui/keychar.h"
#include "core/obecunit.h"
#include "link/livelink.h"
#include "link/requestengine.h"
#include "params/parfile.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/recordinggauge.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

// A station with Total records; record i has type 0x81, subtype 0x02 and the
// data byte i. It carries at most PerAnswer records in one answer.
struct SimJournal {
  int Total = 50;
  int PerAnswer = 1000;
  bool Unsupported = false;
  bool Silent = false;
  QByteArray Record;  // every record, when not empty
  QList<QPair<int, int>> Asked;

  std::optional<QByteArray> answer(const testsupport::SimRequest &r) {
    const QByteArray d = r.frame.data;
    const int start = quint8(d[2]) << 8 | quint8(d[3]);
    const int count = quint8(d[4]) << 8 | quint8(d[5]);
    Asked << qMakePair(start, count);
    if (Silent) return std::nullopt;
    if (Unsupported) return QByteArray::fromHex("0121");
    const int n = qMax(0, qMin(qMin(count, PerAnswer), Total - start));
    QByteArray a = QByteArray::fromHex("0127");
    for (int v : {Total, 1000, start, n}) a += char(v >> 8), a += char(v);
    for (int i = start; i < start + n; ++i)
      a += !Record.isEmpty() ? Record
                             : QByteArray::fromHex(
                                   "0000000081020"
                                   "2") +
                                   char(i);
    return a;
  }
};

class JournalWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Room for a loaded machine: a page answered late is left out of the grid.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.Adresare.STA = link.dir.path();
    core::Settings.Adresare.KONFIG = link.dir.path();
    core::Settings.kZurnalKrok = 20;
    core::Settings.ParObec.kTridZurnal = 0;
    params::EnglishUi = false;
    writeDescriptions("0100 Config\r\n8102 Written (n)\r\n0200 Link\r\n0201 Up\r\n", "8102 DEC:1\r\n");
    ASSERT_TRUE(testsupport::ChooseAlpha(net));
    link.sim.setHandler(1, 0x27, [this](const testsupport::SimRequest &r) { return journal.answer(r); });
  }
  void TearDown() override {
    if (diag::fZurnal) {
      diag::fZurnal->close();
      testsupport::WaitUntil([] { return diag::fZurnal == nullptr; });
    }
    diag::JournalWindowOpen = false;
    params::EnglishUi = true;
  }
  // The journal's event texts (ZURNAL.PAR) and data formats (Zurdata.par).
  void writeDescriptions(const QByteArray &events, const QByteArray &formats) {
    testsupport::WriteFile(QDir(link.dir.path()).filePath(S("ZURNAL.PAR")), events);
    testsupport::WriteFile(QDir(link.dir.path()).filePath(S("Zurdata.par")), formats);
  }
  QStringList column(int c) const {
    QStringList out;
    const QAbstractItemModel *m = diag::fZurnal->Grid->model();
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
    return out;
  }
  static QStringList range(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << QString::number(i).rightJustified(5, u'0');
    return out;
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  SimJournal journal;
};

TEST_F(JournalWindow, OpeningReadsTheTotalThenTheLastStep) {
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  EXPECT_EQ(journal.Asked, (QList<QPair<int, int>>{{0, 1}, {30, 20}}));
  EXPECT_EQ(column(0), QStringList{S("00001")} + range(31, 50));
  EXPECT_EQ(diag::fZurnal->CurrentRow(), 20);
  EXPECT_EQ(column(2)[1], S("8102  Written "));
  EXPECT_EQ(column(3)[1], S("n=30"));
  EXPECT_EQ(diag::fZurnal->findChild<QLineEdit *>(S("ePocCelkem"))->text(), S("50"));
  EXPECT_EQ(diag::fZurnal->findChild<QLineEdit *>(S("eObsPamet"))->text(), S("1000 (2 %)"));
  EXPECT_TRUE(core::FunctionRunning);
  EXPECT_EQ(diag::fZurnal->windowTitle(), S("Station journal Alpha, A1 (IA=1)"));

  // Back from the row of index 30 (the row above holds 0) reads 10-29.
  diag::fZurnal->SetCurrentRow(1);
  diag::fZurnal->butXKrokMinusClick();
  EXPECT_EQ(journal.Asked.last(), qMakePair(10, 20));
  EXPECT_EQ(column(0), QStringList{S("00001")} + range(11, 50));
  // Within consecutive rows the step only moves the cursor.
  diag::fZurnal->SetCurrentRow(40);
  const int asked = int(journal.Asked.size());
  diag::fZurnal->butXKrokMinusClick();
  EXPECT_EQ(diag::fZurnal->CurrentRow(), 20);
  EXPECT_EQ(journal.Asked.size(), asked);

  // Closing appends the block to the journal log file and frees the main window.
  QPointer<diag::TfZurnal> w = diag::fZurnal;
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return w.isNull(); }));
  EXPECT_FALSE(core::FunctionRunning);
  QFile log(QDir(link.dir.path()).filePath(S("NONAME.LOG")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], "\r");
  EXPECT_EQ(lines[1], "Station journal Alpha, A1 (IA=1)\r");
  EXPECT_EQ(lines[2], "00000\t---\t8102  Written \tn=0\r");
  EXPECT_EQ(lines.size(), 2 + 41 + 1);
}

// The step buttons go from the current row: a Ctrl+click on it leaves it
// highlighted, so the row they go from is the one the user sees.
TEST_F(JournalWindow, ACtrlClickLeavesTheRowTheStepsGoFromHighlighted) {
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  QTableView *grid = diag::fZurnal->Grid;
  const QPoint at = grid->visualRect(grid->model()->index(3, 1)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  EXPECT_EQ(diag::fZurnal->CurrentRow(), 3);
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(3, {}));
}

// Restored from the task bar, the window keeps the size the user gave it,
// not the one it was last closed with.
TEST_F(JournalWindow, RestoredFromTheTaskBarKeepsItsSize) {
  diag::ShowJournal(true);
  QPointer<diag::TfZurnal> w = diag::fZurnal;
  ASSERT_FALSE(w.isNull());
  QTest::keyClick(w, Qt::Key_Escape);  // its place is kept for the next opening
  ASSERT_TRUE(testsupport::WaitUntil([&] { return w.isNull(); }));
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  const QSize larger = diag::fZurnal->size() + QSize(120, 80);
  diag::fZurnal->resize(larger);  // its corner dragged
  ASSERT_TRUE(testsupport::MinimiseAndRestore(diag::fZurnal));
  EXPECT_EQ(diag::fZurnal->size(), larger);
}

// A station time is an unsigned count: one past 2038 is shown as such.
TEST_F(JournalWindow, TimeFieldPast2038) {
  writeDescriptions("8100 Clock\r\n8106 Clock set (t)\r\n", "8106 UNIXTIME\r\n");
  journal.Total = 2;
  // 2040-01-01 00:00:00.
  journal.Record = QByteArray::fromHex("00000000810605") + QByteArray::fromHex("83aa7e80");
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  const QString shown = S("t=") + QLocale::system().toString(QDate(2040, 1, 1), QLocale::ShortFormat);
  EXPECT_EQ(column(3), (QStringList{shown, shown}));
}

// A station's text field holding a tab and a line break stays whole in the
// grid's data column and one line in the journal log file.
TEST_F(JournalWindow, AStationTextWithATabOrLineBreakStaysInItsRecord) {
  writeDescriptions("8105 Text (txt)\r\n", "8105 ASCII:4\r\n");
  journal.Total = 1;
  journal.Record = QByteArray::fromHex("000000008105054109420a");
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  EXPECT_EQ(column(3), QStringList{S("txt=A B ")});
  QPointer<diag::TfZurnal> w = diag::fZurnal;
  QTest::keyClick(w, Qt::Key_Escape);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return w.isNull(); }));
  QFile log(QDir(link.dir.path()).filePath(S("NONAME.LOG")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[2], "00000\t---\t8105  Text \ttxt=A B \r");
}

// An emptied step is refused by each step button with a word: nothing is
// read and the stored step is kept.
TEST_F(JournalWindow, AnEmptiedStepIsRefusedByTheStepButtons) {
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  auto *step = diag::fZurnal->findChild<QSpinBox *>(S("eKrok"));
  for (const char *name : {"butXKrokMinus", "ButXKrokPlus", "butPoslednichX"}) {
    SCOPED_TRACE(name);
    journal.Asked.clear();
    dialogs.messages.clear();
    QTest::mouseClick(step->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(step, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(step, Qt::Key_Backspace);
    QTest::mouseClick(diag::fZurnal->findChild<QPushButton *>(S(name)), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, S("Step is empty."));
    EXPECT_EQ(diag::fZurnal->focusWidget(), step);
    EXPECT_TRUE(journal.Asked.isEmpty());
  }
  QTest::keyClicks(step, S("7"));
  diag::fZurnal->close();
  ASSERT_TRUE(testsupport::WaitUntil([] { return diag::fZurnal == nullptr; }));
  EXPECT_EQ(core::Settings.kZurnalKrok, 7);
}

TEST_F(JournalWindow, ForwardStepsAndPagedAnswers) {
  journal.PerAnswer = 10;
  core::Settings.kZurnalKrok = 20;
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  // The last 20 came in two answers of 10.
  EXPECT_EQ(journal.Asked, (QList<QPair<int, int>>{{0, 1}, {30, 20}, {40, 10}}));
  EXPECT_EQ(column(0).size(), 21);
  // Forward from index 45 of 50 asks for the 4 after it.
  diag::fZurnal->SetCurrentRow(16);
  journal.Asked.clear();
  diag::fZurnal->ButXKrokPlusClick();
  EXPECT_EQ(journal.Asked, (QList<QPair<int, int>>{{46, 4}}));
  // Forward from index 0 when 1-20 are missing reads them.
  diag::fZurnal->SetCurrentRow(0);
  journal.Asked.clear();
  diag::fZurnal->ButXKrokPlusClick();
  EXPECT_EQ(journal.Asked, (QList<QPair<int, int>>{{1, 20}, {11, 10}}));
  EXPECT_EQ(diag::fZurnal->CurrentRow(), 20);
  // "all" reads every page.
  journal.Asked.clear();
  diag::fZurnal->butVsechnoClick();
  EXPECT_EQ(journal.Asked.size(), 5);
  EXPECT_EQ(column(0), range(1, 50));
  EXPECT_EQ(diag::fZurnal->DataSurova.size(), 50 * 8);
}

TEST_F(JournalWindow, UnsupportedAndSilentStations) {
  journal.Unsupported = true;
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  EXPECT_EQ(diag::fZurnal->StatusText(), S("Unsupported function"));
  EXPECT_EQ(column(0).size(), 0);
  diag::fZurnal->close();
  ASSERT_TRUE(testsupport::WaitUntil([] { return diag::fZurnal == nullptr; }));

  journal.Unsupported = false;
  journal.Silent = true;
  // the time-out is the event now
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  EXPECT_EQ(diag::fZurnal->StatusText(), S("No incoming data"));
  EXPECT_EQ(journal.Asked.size(), 2);
}

// While a read waits for the station, the main window's time bar shows the
// share of the time-out still left, counting down from full, beside its
// "TimeOut:" text; after the read the bar is empty again.
TEST_F(JournalWindow, AReadRunsTheTimeBarDown) {
  journal.Silent = true;
  // the time-out is the event
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
  testsupport::RecordingGauge gauge;
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  EXPECT_EQ(diag::fZurnal->StatusText(), S("No incoming data"));
  ASSERT_FALSE(gauge.progress.isEmpty());
  EXPECT_EQ(gauge.progress.first(), 100);
  EXPECT_TRUE(std::any_of(gauge.progress.begin(), gauge.progress.end(), [](int p) {
    return p > 0 && p < 100;
  })) << testing::PrintToString(gauge.progress);
  // Within each wait it only goes down; each wait starts full.
  for (qsizetype i = 1; i < gauge.progress.size(); ++i)
    if (gauge.progress[i] != 100) EXPECT_LE(gauge.progress[i], gauge.progress[i - 1]) << i;
  EXPECT_EQ(gauge.progress.last(), 0);
  EXPECT_TRUE(gauge.captions.contains(S("TimeOut:1")));
}

TEST_F(JournalWindow, ClosedDuringTheWaitLeavesNoTimeOutShown) {
  journal.Silent = true;
  // Esc goes to the window once the wait shows its time-out.
  struct Gauge : qlink::TimeGaugeView {
    QString Caption;
    bool Closing = false;
    void SetProgress(int) override {}
    void SetCaption(const QString &text) override {
      Caption = text;
      if (Closing || !text.startsWith(u"TimeOut:") || !diag::fZurnal) return;
      Closing = true;
      QPointer<diag::TfZurnal> w = diag::fZurnal;
      QTimer::singleShot(0, [w] {
        if (w) QTest::keyClick(w, Qt::Key_Escape);
      });
    }
  } gauge;
  qlink::SetTimeGaugeView(&gauge);
  diag::ShowJournal(true);
  EXPECT_TRUE(gauge.Closing);
  ASSERT_TRUE(testsupport::WaitUntil([] { return diag::fZurnal == nullptr; }));
  EXPECT_EQ(gauge.Caption, QString());
  EXPECT_EQ(journal.Asked.size(), 1);
  EXPECT_FALSE(core::FunctionRunning);
  qlink::SetTimeGaugeView(nullptr);
}

TEST_F(JournalWindow, GroupAndDateFilters) {
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  auto *groups = diag::fZurnal->findChild<QComboBox *>(S("ComboZakl"));
  auto *subs = diag::fZurnal->findChild<QComboBox *>(S("ComboPodskup"));
  ASSERT_EQ(groups->count(), 3);  // All, Config, Link
  groups->setCurrentIndex(2);
  diag::fZurnal->ComboZaklChange();
  EXPECT_EQ(subs->count(), 2);  // All, Up
  EXPECT_TRUE(column(0).isEmpty());
  groups->setCurrentIndex(1);
  diag::fZurnal->ComboZaklChange();
  EXPECT_EQ(column(0).size(), 21);
  // Records without time never pass a date filter; Enter applies it.
  auto *date = diag::fZurnal->findChild<QLineEdit *>(S("eFiltrDatum"));
  date->setText(S("2004"));
  QTest::keyClick(date, Qt::Key_Return);
  EXPECT_TRUE(column(0).isEmpty());
  date->setText(S("x.1.2004"));
  QTest::keyClick(date, Qt::Key_Return);
  EXPECT_EQ(dialogs.messages.size(), 1);
  // The filter is kept in the settings as 8-bit text: a letter that code
  // page lacks (Cyrillic zhe) is refused with the beep, never kept as "?".
  date->setText(S("2004"));
  const int beeps = controls::BeepCount();
  QTest::sendKeyEvent(QTest::Click, date, Qt::Key_unknown, S("\u0436"), {});
  EXPECT_EQ(date->text(), S("2004"));
  EXPECT_EQ(controls::BeepCount(), beeps + 1);
}

// A filter the refill cannot read leaves the grid as it was and says why,
// also when it comes back from the settings with the next opening, and on a
// group chosen while it stands; a read's further pages do not repeat it.
TEST_F(JournalWindow, ABadDateFilterIsReportedOnEveryRefillItBlocks) {
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  auto *date = diag::fZurnal->findChild<QLineEdit *>(S("eFiltrDatum"));
  date->setText(S("x.1.2004"));
  QTest::keyClick(date, Qt::Key_Return);
  ASSERT_EQ(dialogs.messages.size(), 1);
  diag::fZurnal->close();
  ASSERT_TRUE(testsupport::WaitUntil([] { return diag::fZurnal == nullptr; }));
  journal.PerAnswer = 7;  // the last step comes in three pages
  diag::ShowJournal(true);
  ASSERT_NE(diag::fZurnal, nullptr);
  date = diag::fZurnal->findChild<QLineEdit *>(S("eFiltrDatum"));
  EXPECT_EQ(date->text(), S("x.1.2004"));
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_TRUE(dialogs.messages[1].text.contains(S("x.1.2004")));
  auto *groups = diag::fZurnal->findChild<QComboBox *>(S("ComboZakl"));
  groups->setFocus();
  QTest::keyClick(groups, Qt::Key_Down);
  EXPECT_EQ(dialogs.messages.size(), 3);
  // Mended, the filter applies again without a word.
  date->setText(S("2003-2004"));
  QTest::keyClick(date, Qt::Key_Return);
  EXPECT_EQ(dialogs.messages.size(), 3);
}

TEST_F(JournalWindow, ServiceReadKeepsTheRawCopyForTheOffLineView) {
  journal.Total = 30;
  journal.PerAnswer = 12;
  ASSERT_TRUE(diag::ReadJournalForService());
  ASSERT_NE(diag::fZurnal, nullptr);
  EXPECT_FALSE(diag::fZurnal->isVisible());
  const QByteArray raw = diag::fZurnal->DataSurova;
  EXPECT_EQ(raw.size(), 30 * 8);
  EXPECT_EQ(journal.Asked.first(), qMakePair(0, 0xFFFF));
  // The off-line window shows the copy again, indexes from 0.
  diag::ShowJournal(false);
  EXPECT_EQ(column(0), range(1, 30));
  EXPECT_EQ(diag::fZurnal->findChild<QLineEdit *>(S("eObsPamet"))->text(), S("240 (0 %)"));
  EXPECT_FALSE(diag::fZurnal->findChild<QPushButton *>(S("butVsechno"))->isVisibleTo(diag::fZurnal));
  delete diag::fZurnal;
  EXPECT_FALSE(core::FunctionRunning);  // its lock went with it
}

// A service record's journal is named by the record's station, known in
// the network or not, never by the station chosen in the main window.
TEST_F(JournalWindow, AServiceRecordsJournalIsNamedByItsStation) {
  net.setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
  const struct {
    quint32 serial;
    QString caption;
  } cases[] = {{0x400102, S("Station journal Beta, ") + core::GetStationShortcutIaText(2)},
               {4194713, S("Station journal 4194713")}};
  for (const auto &c : cases) {
    diag::ShowServiceJournal(QByteArray(), c.serial);
    ASSERT_NE(diag::fZurnal, nullptr);
    EXPECT_EQ(diag::fZurnal->windowTitle(), c.caption);
    EXPECT_FALSE(diag::fZurnal->windowTitle().contains(S("Alpha")));
  }
}

TEST_F(JournalWindow, AnEmptyRawCopyUsesNoMemory) {
  journal.Total = 0;
  ASSERT_TRUE(diag::ReadJournalForService());
  ASSERT_NE(diag::fZurnal, nullptr);
  EXPECT_TRUE(diag::fZurnal->DataSurova.isEmpty());
  diag::ShowJournal(false);
  EXPECT_EQ(diag::fZurnal->findChild<QLineEdit *>(S("ePocCelkem"))->text(), S("0"));
  EXPECT_EQ(diag::fZurnal->findChild<QLineEdit *>(S("eObsPamet"))->text(), S("0 (0 %)"));
  delete diag::fZurnal;
}

TEST_F(JournalWindow, StoredViewShowsEveryBlockOfTheStation) {
  QFile log(QDir(link.dir.path()).filePath(S("NONAME.LOG")));
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.write(
      "\r\nStation journal Alpha, A1 (IA=1)\r\n00003\t---\t0201\t\r\n"
      "\r\nStation journal Beta, B (IA=2)\r\n00009\t---\t0201\t\r\n"
      "\r\nStation journal Alpha, A1 (IA=1)\r\n00001\t---\t0201\t\r\n");
  log.close();
  QStringList shown;
  testsupport::AnswerModal<diag::TfZurnal>([&](diag::TfZurnal *w) {
    const QAbstractItemModel *m = w->Grid->model();
    for (int r = 0; r < m->rowCount(); ++r) shown << m->index(r, 0).data().toString();
    w->close();
  });
  diag::ShowStoredJournal();
  EXPECT_EQ(shown, (QStringList{S("00004"), S("00002")}));
  EXPECT_TRUE(dialogs.messages.isEmpty());

  net.setRows({S("C\tGamma\t3")}, {0x400103});
  diag::ShowStoredJournal();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Journal not found for selected station."));
}

}  // namespace
