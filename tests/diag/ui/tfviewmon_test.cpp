#include "diag/ui/tfviewmon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "core/fcfg.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

QString Line(const char *na, int tx, int src, int nr, const char *time) {
  return S(" %1    5%2   0%3  DATA %4    4    4 %5  80  5 N N - 00 00 --")
      .arg(QString::fromLatin1(na))
      .arg(tx, 4)
      .arg(src, 4)
      .arg(nr, 2)
      .arg(QString::fromLatin1(time));
}

class MonitorViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    path = QDir(dir.path()).filePath(S("PLANT.MON"));
    QStringList lines = {QString(), S("MOnitoring at station nr. :First Time: 1.1.2026 10:00:00"),
                         S(" NA/SN  RX"), Line("00A1", 2, 2, 1, "10:00:00.000")};
    lines << QString() << S("MOnitoring at station nr. :Second Time: 1.1.2026 11:00:00") << S(" NA/SN  RX");
    const int numbers[] = {30, 31, 0, 1, 3, 6};
    const char *times[] = {"11:00:00.000", "11:00:00.500", "11:00:01.000",
                           "11:00:02.000", "11:00:03.000", "11:00:04.250"};
    for (int i = 0; i < 6; ++i) {
      lines << Line(i < 4 ? "00A1" : "00A2", 7, 7, numbers[i], times[i]);
      if (i == 2) lines << S("DE AD BE EF ");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines.join(S("\r\n")).toLatin1() + "\r\n");
  }
  template <class W>
  static W *child(QWidget *w, const char *name) {
    return w->findChild<W *>(QString::fromLatin1(name));
  }
  QTemporaryDir dir;
  QString path;
  testsupport::ScriptedDialogs dialogs;
};

// The run shown and the message shown are the current rows': a Ctrl+click
// on either leaves it highlighted, so what is shown is what the user sees chosen.
TEST_F(MonitorViewer, ACtrlClickLeavesTheRowShownHighlighted) {
  diag::TfViewMon w;
  ASSERT_TRUE(w.Open(path));
  w.show();
  for (const char *name : {"Grid", "ListHlav"}) {
    SCOPED_TRACE(name);
    auto *view = child<QAbstractItemView>(&w, name);
    const QPoint at = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(1, {}));
  }
}

TEST_F(MonitorViewer, NewestRunFirstFiltersTimesAndSearches) {
  diag::TfViewMon w;
  ASSERT_TRUE(w.Open(path));
  auto *runs = child<QListWidget>(&w, "ListHlav");
  ASSERT_EQ(runs->count(), 2);
  EXPECT_EQ(runs->item(0)->text(), S("Second Time: 1.1.2026 11:00:00"));
  EXPECT_EQ(w.CelkemRadku, 6);
  EXPECT_EQ(child<QLabel>(&w, "labIndex")->text(), S("1/6"));

  // A click on row 3: its data and its time from the first message.
  auto *grid = child<QTableView>(&w, "Grid");
  grid->show();
  const QRect r = grid->visualRect(grid->model()->index(2, 0));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(child<QLabel>(&w, "labIndex")->text(), S("3/6"));
  EXPECT_EQ(child<QPlainTextEdit>(&w, "ObsahData")->toPlainText(), S("DE AD BE EF"));
  EXPECT_EQ(child<QLabel>(&w, "labCas")->text(), S(" 00:00:01.000"));
  QTest::mouseClick(child<QPushButton>(&w, "bTimeReset"), Qt::LeftButton);
  w.SelectRow(1);
  EXPECT_EQ(child<QLabel>(&w, "labCas")->text(), S("-00:00:01.000"));

  // The NA filter is four hex digits as the lines show them (A1 is not
  // 00A1), typed in either case; the IA filters take digits only.
  auto *na = child<QLineEdit>(&w, "eSit");
  QTest::keyClicks(na, S("A1"));
  EXPECT_EQ(w.CelkemRadku, 0);
  na->clear();
  QTest::keyClicks(na, S("00a1g"));
  EXPECT_EQ(na->text(), S("00A1"));
  EXPECT_EQ(w.CelkemRadku, 4);
  na->setText(S("00A2"));
  EXPECT_EQ(w.CelkemRadku, 2);
  na->clear();
  auto *tx = child<QLineEdit>(&w, "eArTX");
  QTest::keyClicks(tx, S("x7"));
  EXPECT_EQ(tx->text(), S("7"));
  EXPECT_EQ(w.CelkemRadku, 6);
  QTest::keyClicks(tx, S("00"));  // 700 is no IA
  EXPECT_EQ(tx->text(), S("70"));
  EXPECT_EQ(w.CelkemRadku, 0);
  tx->clear();

  // Text search: two hits in one message count twice.
  auto *search = child<QLineEdit>(&w, "eHledani");
  QTest::keyClicks(search, S("de ad"));
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(child<QLabel>(&w, "labPocetNalezenych")->text(), S("1 matches found."));
  EXPECT_EQ(w.VybranyRadek, 3);
  search->setText(S("nothing like it"));
  dialogs.answerMessage(core::mbOk);
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Search string nothing like it not found."));

  // Older run.
  runs->setCurrentRow(1);
  EXPECT_EQ(w.CelkemRadku, 1);
}

TEST_F(MonitorViewer, MissingMessagesAreMarkedAndNavigated) {
  diag::TfViewMon w;
  ASSERT_TRUE(w.Open(path));
  QTest::mouseClick(child<QPushButton>(&w, "bSearch"), Qt::LeftButton);
  // 00A1 counts 30, 31, 0, 1 with no gap; 00A2 (same IA 7) continues with 3
  // and 6: a gap from 1 to 3 and one from 3 to 6.
  EXPECT_EQ(child<QLabel>(&w, "labChybVynech")->text(), S("2"));
  EXPECT_EQ(child<QLabel>(&w, "labCelkemVynechanych")->text(), S("3"));
  EXPECT_EQ(w.Marks, (QSet<int>{3, 4, 5}));
  w.SelectRow(1);
  QTest::mouseClick(child<QPushButton>(&w, "bNext2"), Qt::LeftButton);
  EXPECT_EQ(w.VybranyRadek, 4);
  w.SelectRow(6);
  QTest::mouseClick(child<QPushButton>(&w, "bPrevious2"), Qt::LeftButton);
  EXPECT_EQ(w.VybranyRadek, 5);
  QTest::mouseClick(child<QRadioButton>(&w, "rbError"), Qt::LeftButton);
  QTest::mouseClick(child<QPushButton>(&w, "bSearch"), Qt::LeftButton);
  EXPECT_EQ(child<QLabel>(&w, "labChybVynech")->text(), S("0"));
}

// A marked row keeps its mark when selected: green behind yellow text, so
// that "Next item" shows that it reached a mark.
TEST_F(MonitorViewer, ASelectedMarkedRowShowsItsMark) {
  diag::TfViewMon w;
  ASSERT_TRUE(w.Open(path));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::mouseClick(child<QPushButton>(&w, "bSearch"), Qt::LeftButton);
  QTest::mouseClick(child<QPushButton>(&w, "bNext2"), Qt::LeftButton);
  ASSERT_EQ(w.VybranyRadek, 4);
  auto *grid = child<QTableView>(&w, "Grid");
  const QImage shot = grid->viewport()->grab().toImage();
  // Right of the text, where only the row's background shows.
  auto background = [&](int row) {
    const QRect r = grid->visualRect(grid->model()->index(row, 0));
    return shot.pixelColor(r.right() - 3, r.center().y()).rgb() & 0xFFFFFF;
  };
  EXPECT_EQ(background(3), 0x008000u);  // selected and marked
  EXPECT_EQ(background(4), 0xFFFF00u);  // marked
  EXPECT_NE(background(0), 0xFFFF00u);
  EXPECT_NE(background(0), 0x008000u);
}

// Enter in the search edit searches and nothing more: the times shown stay
// relative to the reference the operator set.
TEST_F(MonitorViewer, EnterInTheSearchEditKeepsTheReferenceTime) {
  bool shown = false;
  testsupport::AnswerModal<diag::TfViewMon>([&](diag::TfViewMon *w) {
    shown = true;
    auto *search = child<QLineEdit>(w, "eHledani");
    QTest::mouseClick(child<QTabWidget>(w, "PageControl1")->tabBar(), Qt::LeftButton, {},
                      child<QTabWidget>(w, "PageControl1")->tabBar()->tabRect(0).center());
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, S("de ad"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(child<QLabel>(w, "labIndex")->text(), S("3/6"));
    EXPECT_EQ(child<QLabel>(w, "labCas")->text(), S(" 00:00:01.000"));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ShowMonitoringFile(path);
  EXPECT_TRUE(shown);
}

TEST_F(MonitorViewer, ShowMonitoringFileOpensModallyOrReportsAMissingFile) {
  dialogs.answerMessage(core::mbOk);
  diag::ShowMonitoringFile(QDir(dir.path()).filePath(S("NONE.MON")));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.endsWith(S("NONE.MON  not found!")));
  bool shown = false;
  testsupport::AnswerModal<diag::TfViewMon>([&](diag::TfViewMon *w) {
    shown = true;
    EXPECT_EQ(w->windowTitle(), S("Monitoring ") + path);
    w->reject();
  });
  diag::ShowMonitoringFile(QDir(dir.path()).filePath(S("plant.mon")));
  EXPECT_TRUE(shown);
  EXPECT_NE(core::Settings.kOknoViewMon.X, 0);
}

}  // namespace
