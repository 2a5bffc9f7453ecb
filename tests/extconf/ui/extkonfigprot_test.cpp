// The extended configuration window: a port's stored block shown as a
// tree, edited on the pages beside it with real keys, and stored on "&Ok";
// Esc undoing a typed value; the read from the station when nothing is
// stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/ui/waitwindows.h"
#include "extconf/extconfig.h"
#include "extconf/extconfnode.h"
#include "extconf/smsalarms.h"
#include "extconf/switchtimes.h"
#include "extconf/ui/tfextkonfigprot.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "network/tdbxml.h"
#include "params/configread.h"
#include "params/portprotocol.h"
#include "params/sampleconfig_test.h"
#include "params/ui/tfadrvse.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/chosenstation.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/simconfig.h"
#include "support/testutil.h"
#include "support/waitkeys.h"

using namespace extconf;
using namespace Qt::StringLiterals;

namespace {

using testsupport::H;

// Module 24: three serial ports and an Ethernet port.
// The simulated station over UDP, the network's one station, chosen as a
// user chooses it, with the terminal that shows the link's frames.
struct ChosenLiveStation {
  testsupport::LiveLink link;
  std::optional<qlink::TMonCom> terminal;
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ::testing::AssertionResult start() {
    if (!link.startUdp()) return ::testing::AssertionFailure() << "the link did not come up";
    terminal.emplace();
    return testsupport::ChooseOnlyStation(net, link.sim.config.IA, qint32(link.sim.config.SN));
  }
};

class ExtConfWindow : public paramstest::SampleConfig {
 protected:
  // A port protocol whose one row opens the extended configuration, for
  // module 24's editor: its description file's index.
  void ExtConfRowProtocol(int &file) {
    QFile par(dir_.filePath(u"EXT.PAR"_s));
    ASSERT_TRUE(par.open(QIODevice::WriteOnly));
    par.write("PARAMETR EXTCFG;\r\n  TEXT_E=Extended configuration; FUNKCE=EXTCONF;\r\nEND\r\n");
    par.close();
    file = fileOf("EXT.PAR");
    setModule(24);
  }
  // The editor's Port1 page shown with that row current.
  static void ChooseExtConfRow(params::TfParam &form, int file, params::TStringGrid1 *&grid) {
    auto *tabs = form.findChild<QTabWidget *>(u"NazevVF"_s);
    ASSERT_TRUE(tabs);
    tabs->setCurrentWidget(form.findChild<QWidget *>(u"tlacCom1"_s));
    grid = form.GridByName(u"GridCom1"_s);
    ASSERT_TRUE(grid);
    grid->setRowCount(2);
    grid->Rows().LinePole[1] = {file, 1, false};
    grid->Rows().PovolenaEditace[1] = true;
    grid->setCurrent(1, 1);
  }
  void SetUp() override {
    SampleConfig::SetUp();
    core::ProgramSwitches.PovolitHlaseni = true;
    core::Settings.DruhAdresovani = core::TDruhAdresovani(0);
    db.SetActive(true);
    db.Add();
    db.SetPol("VF", "MODUL", "24");
    db.SetPol("VF", "SOFTFUNKCECOM1", "69");
    db.SetPol("VF", "SOFTFUNKCECOM2", "2915");
    db.SetPol("VF", "SOFTFUNKCECOM3", "61");
  }
  void store(int port, const QByteArray &block) {
    const QByteArray section = "P" + QByteArray::number(port);
    db.SetPol(section, "EXTCONF", ConfigBytesToHex(block));
    db.AddPolHexSum(section, "EXTCONF");
  }
  // The switching times of port 2 loaded from File ("Zapínací", "Load"),
  // what the window then shows checked by Shown, and the window closed.
  void loadSwitchingTimes(const QString &file, const std::function<void(TfExtKonfigProt *)> &shown) {
    dialogs.answerFile(file);
    testsupport::AnswerModal<TfExtKonfigProt>([&shown](TfExtKonfigProt *w) {
      auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
      tree->setCurrentItem(find(tree, QString::fromUtf8("Zapínací")));
      QTest::mouseClick(w->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
      shown(w);
      QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    });
    OpenExtConfig(2, db, true);
  }
  QByteArray stored(int port) {
    QString text;
    return db.GetExtConf(port, true, false, text) ? HexToConfigBytes(text) : QByteArray();
  }
  static QTreeWidgetItem *find(QTreeWidget *tree, const QString &start, QTreeWidgetItem *under = nullptr) {
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
      bool inside = !under;
      for (QTreeWidgetItem *p = (*it)->parent(); p && !inside; p = p->parent()) inside = p == under;
      if (inside && (*it)->text(0).startsWith(start)) return *it;
    }
    return nullptr;
  }
  static void typeInto(QLineEdit *edit, const QString &text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  network::TDBXML db;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(ExtConfWindow, SmsAlarmsEditedAndStored) {
  QString def;
  MakeDefaultExtConf(69, def);
  QByteArray block = HexToConfigBytes(def);
  block[0] = 2;  // a station that knows the limitation
  store(1, block);
  testsupport::AnswerModal<TfExtKonfigProt>([this](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    auto *pages = w->findChild<QStackedWidget *>(u"PageControl1"_s);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"Port1"_s);
    EXPECT_TRUE(find(tree, u"Name of protocol : "_s));
    EXPECT_TRUE(find(tree, u"Enable sending : No"_s));

    tree->setCurrentItem(find(tree, u"Phone number 1 :"_s));
    EXPECT_EQ(pages->currentIndex(), 5);
    typeInto(w->findChild<QLineEdit *>(u"EditString"_s), u"+123 456 789 012"_s);
    EXPECT_EQ(find(tree, u"Phone number 1"_s)->text(0), u"Phone number 1 : +123 456 789 012"_s);

    QTreeWidgetItem *cnt1 = find(tree, u"CNT1 - upper limit alarm"_s);
    tree->setCurrentItem(find(tree, u"Send to phone number 3"_s, cnt1));
    EXPECT_EQ(pages->currentIndex(), 6);
    auto *combo = w->findChild<QComboBox *>(u"ComboBoxBoolean"_s);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(find(tree, u"Send to phone number 3"_s, cnt1)->text(0), u"Send to phone number 3 : Yes"_s);

    // 300 is no byte: refused with a word, the limitation keeps its value
    // and the field what was typed.
    tree->setCurrentItem(find(tree, u"Transmition limitation [s]"_s));
    EXPECT_EQ(pages->currentIndex(), 7);
    const qsizetype before = dialogs.messages.size();
    typeInto(w->findChild<QLineEdit *>(u"EditUInt8"_s), u"300"_s);
    EXPECT_EQ(find(tree, u"Transmition limitation [s]"_s)->text(0), u"Transmition limitation [s] : 0"_s);
    EXPECT_EQ(w->findChild<QLineEdit *>(u"EditUInt8"_s)->text(), u"300"_s);
    EXPECT_EQ(w->focusWidget(), w->findChild<QLineEdit *>(u"EditUInt8"_s));
    ASSERT_EQ(dialogs.messages.size(), before + 1);
    EXPECT_EQ(dialogs.messages.last().text, u"Value out of range: Transmition limitation [s] : 300"_s);
    typeInto(w->findChild<QLineEdit *>(u"EditUInt8"_s), u"45"_s);

    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  const QByteArray out = stored(1);
  ASSERT_EQ(out.size(), SmsBlockLength);
  EXPECT_EQ(out.left(3), H("02002d"));
  EXPECT_EQ(out.mid(1523, 6), H("123456789012"));
  EXPECT_EQ(out.mid(1559 + 4, 2), H("0100"));  // alarm 9 to phone 3
}

// A byte typed out of range and not confirmed stops a click on "&Ok": the
// box names it, the window stays with the focus on the field, and nothing
// is stored until the value is put right.
TEST_F(ExtConfWindow, OkWithARefusedByteKeepsTheWindowUntilItIsPutRight) {
  QString def;
  MakeDefaultExtConf(69, def);
  QByteArray block = HexToConfigBytes(def);
  block[0] = 2;  // a station that knows the limitation
  store(1, block);
  testsupport::AnswerModal<TfExtKonfigProt>([this](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    auto *edit = w->findChild<QLineEdit *>(u"EditUInt8"_s);
    auto *ok = w->findChild<QPushButton *>(u"butZavrit"_s);
    tree->setCurrentItem(find(tree, u"Transmition limitation [s]"_s));
    ASSERT_EQ(w->focusWidget(), edit);
    const auto type = [edit](const QString &text) {
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, text);
    };
    type(u"300"_s);
    const qsizetype before = dialogs.messages.size();
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), before + 1);
    EXPECT_EQ(dialogs.messages.last().text, u"Value out of range: Transmition limitation [s] : 300"_s);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->focusWidget(), edit);
    EXPECT_EQ(stored(1).left(3), H("020000"));
    type(u"45"_s);
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  EXPECT_EQ(stored(1).left(3), H("02002d"));
}

// The arrow keys walk the tree, each node's editor showing as it goes; the
// key let go hands the keyboard to the editor of the node reached.
TEST_F(ExtConfWindow, ArrowKeysWalkTheTreeAndTheLastReleaseGoesToTheEditor) {
  QString def;
  MakeDefaultExtConf(69, def);
  store(1, HexToConfigBytes(def));
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    auto *edit = w->findChild<QLineEdit *>(u"EditString"_s);
    QTreeWidgetItem *first = find(tree, u"Phone number 1 :"_s);
    ASSERT_TRUE(first && tree->itemBelow(first) && tree->itemBelow(tree->itemBelow(first)));
    QTreeWidgetItem *third = tree->itemBelow(tree->itemBelow(first));
    tree->setCurrentItem(first);
    tree->setFocus();
    // Held: the keyboard repeats the press.
    // The keys go where the window's focus is.
    QTest::keyPress(w->focusWidget(), Qt::Key_Down);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w->focusWidget(), &repeat);
    EXPECT_EQ(tree->currentItem(), third);
    EXPECT_EQ(w->focusWidget(), tree);
    QTest::keyRelease(w->focusWidget(), Qt::Key_Down);
    EXPECT_EQ(w->focusWidget(), edit);
    EXPECT_EQ(edit->text(), NodeValue(third->text(0)));
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZrusit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
}

TEST_F(ExtConfWindow, EscUndoesTypingThenCloses) {
  QString def;
  MakeDefaultExtConf(69, def);
  store(1, HexToConfigBytes(def));
  bool closedBySecondEsc = false;
  testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    tree->setCurrentItem(find(tree, u"Object name"_s));
    auto *edit = w->findChild<QLineEdit *>(u"EditString"_s);
    edit->setFocus();
    QTest::keyClicks(edit, u"Pump"_s);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(edit->text().isEmpty());
    QTest::keyClick(edit, Qt::Key_Escape);
    closedBySecondEsc = !w->isVisible();
  });
  OpenExtConfig(1, db, true);
  EXPECT_TRUE(closedBySecondEsc);
  QString name;
  TExIobExtCfg r;
  DecodeSmsConfig(stored(1), r);
  EXPECT_TRUE(r.SMSObjectName.isEmpty());
}

TEST_F(ExtConfWindow, SwitchingTimesFromFileAndRegisters) {
  QString def;
  MakeDefaultExtConf(2915, def);
  store(2, HexToConfigBytes(def));
  QTemporaryDir dir;
  const QString path = dir.filePath(u"times.txt"_s);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Lighting 2027\r\n1.1. 07:50 16:05\r\n");
  for (int d = 2; d <= 365; ++d) f.write("d.m.\t07:49\t16:06\r\n");
  f.close();
  dialogs.answerFile(path);
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    auto *pages = w->findChild<QStackedWidget *>(u"PageControl1"_s);
    tree->setCurrentItem(find(tree, QString::fromUtf8("Zapínací")));
    EXPECT_EQ(pages->currentIndex(), 9);
    ASSERT_EQ(w->SwitchingModel()->rowCount(), 365);
    EXPECT_EQ(w->SwitchingModel()->item(59, 0)->text(), u"1.3."_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    EXPECT_EQ(w->SwitchingModel()->item(1, 1)->text(), u"07:49"_s);
    EXPECT_EQ(find(tree, u"File name"_s)->text(0), u"File name : Lighting 2027"_s);

    QTreeWidgetItem *reg = find(tree, QString::fromUtf8("Odběr + dodávka v Tx"));
    const qsizetype column = reg->text(0).indexOf(u"1.8.1"_s);
    tree->setCurrentItem(reg);
    EXPECT_EQ(pages->currentIndex(), 8);
    auto *edit = w->findChild<QLineEdit *>(u"eStr"_s);
    EXPECT_EQ(edit->text(), u"1.8.1"_s);
    typeInto(edit, u"1.8.0"_s);
    EXPECT_EQ(reg->text(0).indexOf(u"1.8.0"_s), column);  // the codes stay in one column
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(2, db, true);
  TOsvetlExtCFG r;
  DecodeSwitchingConfig(stored(2), r);
  EXPECT_EQ(r.JmenoSouboru, u"Lighting 2027"_s);
  EXPECT_EQ(r.Casy[2], (TCasOsvetl{7, 49, 16, 6}));
  EXPECT_EQ(r.Casy[365], (TCasOsvetl{7, 49, 16, 6}));
  EXPECT_EQ(r.ParamAlarm[2], u"1.8.0"_s);
}

// A year's file with its month's name before each month, loaded as a user
// loads it: every day shows on its date, and Ok stores the table.
TEST_F(ExtConfWindow, SwitchingTimesFileWithMonthHeadingsIsStoredOnItsDates) {
  QString def;
  MakeDefaultExtConf(2915, def);
  store(2, HexToConfigBytes(def));
  const auto times = [](int d) {
    const int on = 400 + std::abs(d % 100 - 50), off = 1000 - std::abs(d % 80 - 40);
    return TCasOsvetl{quint8(on / 60), quint8(on % 60), quint8(off / 60), quint8(off % 60)};
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(u"months.txt"_s);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Lampy 2027\r\n");
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 0, d = 1; m < 12; ++m) {
    f.write(QByteArray("Mesic ") + QByteArray::number(m + 1) + "\r\n");
    for (int k = 1; k <= lengths[m]; ++k, ++d) {
      const TCasOsvetl c = times(d);
      f.write(QString::asprintf("%d.%d.\t%02d:%02d\t%02d:%02d\r\n", k, m + 1, c.HodZap, c.MinZap, c.HodVyp,
                                c.MinVyp)
                  .toLatin1());
    }
  }
  f.close();
  dialogs.answerFile(path);
  testsupport::AnswerModal<TfExtKonfigProt>([&times](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    tree->setCurrentItem(find(tree, QString::fromUtf8("Zapínací")));
    QTest::mouseClick(w->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    QStandardItemModel *grid = w->SwitchingModel();
    for (int row : {0, 1, 32, 364}) {
      const TCasOsvetl c = times(row + 1);
      EXPECT_EQ(grid->item(row, 1)->text(), QString::asprintf("%02d:%02d", c.HodZap, c.MinZap))
          << grid->item(row, 0)->text().toStdString();
    }
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible()) << "Ok refused the table";
  });
  OpenExtConfig(2, db, true);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
  TOsvetlExtCFG r;
  DecodeSwitchingConfig(stored(2), r);
  EXPECT_EQ(r.JmenoSouboru, u"Lampy 2027"_s);
  for (int d = 1; d <= 365; ++d) ASSERT_EQ(r.Casy[size_t(d)], times(d)) << DayOfYearText(d).toStdString();
}

// A switching-times file saved by another editor with a byte order mark
// (Notepad's UTF-8, or its "Unicode"): the name is read without the mark and
// every line lands on its day, where the mark came into the name and the
// UTF-16 lines set the days to 00:00.
TEST_F(ExtConfWindow, SwitchingTimesFileSavedWithAByteOrderMark) {
  QString def;
  MakeDefaultExtConf(2915, def);
  QString text = QString::fromUtf8("Lampy Černá\r\n1.1. 07:50 16:05\r\n");
  for (int d = 2; d <= 365; ++d) text += DayOfYearText(d) + u"\t07:49\t16:06\r\n"_s;
  QTemporaryDir dir;
  for (const auto encoding : {QStringConverter::Utf8, QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
    SCOPED_TRACE(int(encoding));
    store(2, HexToConfigBytes(def));
    const QString path = dir.filePath(u"marked%1.txt"_s.arg(int(encoding)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    f.write(encode.encode(text));
    f.close();
    loadSwitchingTimes(path, [](TfExtKonfigProt *w) {
      auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
      EXPECT_EQ(find(tree, u"File name"_s)->text(0), QString::fromUtf8("File name : Lampy Černá"));
      EXPECT_EQ(w->findChild<QLineEdit *>(u"eJmenoSouboruOsvetl"_s)->text(),
                QString::fromUtf8("Lampy Černá"));
      EXPECT_EQ(w->SwitchingModel()->item(0, 1)->text(), u"07:50"_s);
      EXPECT_EQ(w->SwitchingModel()->item(1, 2)->text(), u"16:06"_s);
    });
    TOsvetlExtCFG r;
    DecodeSwitchingConfig(stored(2), r);
    EXPECT_EQ(r.JmenoSouboru, QString::fromUtf8("Lampy Černá"));
    EXPECT_EQ(r.Casy[1], (TCasOsvetl{7, 50, 16, 5}));
    EXPECT_EQ(r.Casy[365], (TCasOsvetl{7, 49, 16, 6}));
  }
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
}

// A file whose times are written 7.50 (not 07:50) is refused by its line:
// the station's times and the name stay, where the new name came in over
// the old times without a word.
TEST_F(ExtConfWindow, SwitchingTimesFileWithTimesThatAreNotHoursAndMinutesIsRefused) {
  TOsvetlExtCFG was;
  was.JmenoSouboru = u"Stanice"_s;
  was.Casy.fill(TCasOsvetl{6, 0, 18, 0});
  QByteArray block;
  ASSERT_TRUE(EncodeSwitchingConfig(was, block));
  store(2, block);
  QTemporaryDir dir;
  const QString path = dir.filePath(u"dots.txt"_s);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Lampy 2027\r\n1.1. 07:50 16:05\r\n2.1. 7.49 16.06\r\n");
  f.close();
  loadSwitchingTimes(path, [](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    EXPECT_EQ(find(tree, u"File name"_s)->text(0), u"File name : Stanice"_s);
    EXPECT_EQ(w->SwitchingModel()->item(0, 1)->text(), u"06:00"_s);
  });
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(u"Line 3 of the file "_s))
      << dialogs.messages[0].text.toStdString();
  TOsvetlExtCFG r;
  DecodeSwitchingConfig(stored(2), r);
  EXPECT_EQ(r.JmenoSouboru, u"Stanice"_s);
  for (int d = 1; d <= SwitchDays; ++d) ASSERT_EQ(r.Casy[size_t(d)], (TCasOsvetl{6, 0, 18, 0})) << d;
}

TEST_F(ExtConfWindow, StructureByteZeroShowsOnlyTheProtocol) {
  store(1, QByteArray(1571, '\0'));
  int nodes = -1;
  testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    nodes = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) ++nodes;
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZrusit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  EXPECT_EQ(nodes, 2);
  EXPECT_EQ(stored(1), QByteArray(1571, '\0'));  // left as it was
}

// Nothing stored: the configuration is read from the station over UDP and,
// without the window, stored re-encoded.
TEST_F(ExtConfWindow, ReadFromTheStationWithoutShowing) {
  ChosenLiveStation chosen;
  ASSERT_TRUE(chosen.start());
  testsupport::LiveLink &link = chosen.link;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  TExIobExtCfg r;
  r.SMSEnabled = true;
  r.SMSObjectName = u"Well 4"_s;
  const QByteArray block = EncodeSmsConfig(1, r);
  QByteArray answer = H("01310000"
                        "02") +
                      H("02003d0003010000");
  answer += H("000045") + char(block.size() >> 8) + char(block.size()) + block;
  link.sim.setAnswer(1, 0x31, answer);
  OpenExtConfig(1, db, false);
  EXPECT_EQ(stored(1), block);
  EXPECT_TRUE(stored(3).isEmpty());  // another port's entry is not taken

  // A silent station: nothing stored, "Comm. error." shown.
  db.SetPol("P1", "EXTCONF", QString());
  link.sim.clearAnswers();
  link.sim.behaviour.silent = true;
  // the time-out is the event now
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");
  OpenExtConfig(1, db, false);
  EXPECT_TRUE(db.GetPol("P1", "EXTCONF").isEmpty());
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.back().text, u"Comm. error."_s);
}

// Each key of the wait window ends the read's wait on a silent station:
// nothing stored, and no "Comm. error." for a wait the user ended.
TEST_F(ExtConfWindow, WaitForTheStationEndsOnEnterEscAndCloseBox) {
  ChosenLiveStation chosen;
  ASSERT_TRUE(chosen.start());
  testsupport::LiveLink &link = chosen.link;
  core::InstallWaitWindows();
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  link.sim.behaviour.silent = true;
  struct Case {
    const char *name;
    std::function<void(core::TfWait *)> end;
  } cases[] = {
      {"Enter", [](core::TfWait *w) { QTest::keyClick(w, Qt::Key_Return); }},
      {"Esc", [](core::TfWait *w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"close box", [](core::TfWait *w) { w->close(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    const testsupport::InTheWait end(c.end);
    OpenExtConfig(1, db, false);
    EXPECT_TRUE(end.Done());
    EXPECT_TRUE(db.GetPol("P1", "EXTCONF").isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
    EXPECT_FALSE(core::CurrentWaitWindow() && core::CurrentWaitWindow()->isVisible());
  }
  core::HideWait();
  core::SetWaitWindows(nullptr);
}

}  // namespace

namespace {

// Port 1 runs the IEC table protocol: three records and one equation.
class IecWindow : public ExtConfWindow {
 protected:
  void SetUp() override {
    ExtConfWindow::SetUp();
    db.SetPol("VF", "SOFTFUNKCECOM1", "68");
    store(1, H("020028000000282008072900030001"
               "0100000064001001"
               "0180000065001002"
               "0140001100000003"
               "00201002"
               "64072432"));
    // The test's own type list in place of the shipped one.
    QFile types(dir_.filePath(u"IEC10XDB.PAR"_s));
    ASSERT_TRUE(types.open(QIODevice::WriteOnly | QIODevice::Truncate));
    types.write("1 M_SP_NA Single point information\r\n3 M_DP_NA Double point information\r\n");
  }
  static QString cellText(TIecPage *page, int row, int column) {
    return page->RecordModel()->item(row, column)->text();
  }
  // The IEC table stored for port 1; Complete says whether it decoded whole.
  TIecTable StoredIec(bool &complete) {
    TIecTable t;
    complete = false;
    DecodeIecPart(t, stored(1), complete);
    return t;
  }
  static void clickCell(QTableView *grid, int row, int column) {
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
  }
};

TEST_F(IecWindow, RecordsFlagsAndEquationsEditedAndStored) {
  testsupport::AnswerModal<TfExtKonfigProt>([this](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    auto *page = w->IecPage();
    auto *grid = w->findChild<QTableView *>(u"GridIEC"_s);
    EXPECT_EQ(w->findChild<QStackedWidget *>(u"PageControl1"_s)->currentIndex(), 1);
    EXPECT_TRUE(find(tree, u"Number of records : 3"_s));
    EXPECT_TRUE(find(tree, u"M_SP_NA (1) 000065 001002 [IC]"_s));
    ASSERT_EQ(page->DataRows(), 3);
    EXPECT_EQ(cellText(page, 2, 1), u"001100"_s);
    EXPECT_EQ(page->EquationModel()->item(0)->text(), u"[001001] & [001002] = [001100]"_s);

    // A new address typed into the overlay editor; Enter goes on to IOA101.
    clickCell(grid, 0, 1);
    auto *e104 = w->findChild<QLineEdit *>(u"eIOA_104"_s);
    ASSERT_TRUE(e104->isVisible());
    // A hex edit: letters in capitals, anything else refused.
    e104->selectAll();
    QTest::keyClicks(e104, u"aXb"_s);
    EXPECT_EQ(e104->text(), u"AB"_s);
    e104->selectAll();
    QTest::keyClicks(e104, u"66"_s);
    QTest::keyClick(e104, Qt::Key_Return);
    EXPECT_EQ(cellText(page, 0, 1), u"000066"_s);
    EXPECT_TRUE(w->findChild<QLineEdit *>(u"eIOA_101"_s)->isVisible());
    EXPECT_TRUE(find(tree, u"M_SP_NA (1) 000066 001001 []"_s));

    // Row 2 made equal to row 1 in all three values: the duplicate is not
    // taken. A duplicate empties the edited cell, but row 3 follows, and an
    // empty cell would end the table there and drop it: the cell keeps its value.
    clickCell(grid, 1, 1);
    e104->selectAll();
    QTest::keyClicks(e104, u"66"_s);
    QTest::keyClick(e104, Qt::Key_Tab);
    auto *e101 = w->findChild<QLineEdit *>(u"eIOA_101"_s);
    clickCell(grid, 1, 2);
    e101->selectAll();
    QTest::keyClicks(e101, u"1001"_s);
    QTest::keyClick(e101, Qt::Key_Tab);
    EXPECT_EQ(cellText(page, 1, 2), u"001002"_s);
    EXPECT_EQ(page->IEC[1].PocZaznamu, 3);
    clickCell(grid, 1, 2);
    e101->selectAll();
    QTest::keyClicks(e101, u"1002"_s);
    QTest::keyClick(e101, Qt::Key_Tab);

    // The IA flag of row 1 by a click.
    clickCell(grid, 0, 4);
    EXPECT_TRUE(find(tree, u"M_SP_NA (1) 000066 001001 [IA]"_s));

    // A wrong equation keeps the window open with the compiler's message.
    page->EquationModel()->item(0)->setText(u"[1001] + [1002] = [1100]"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages.back().text, u"Error at line1:\nOperator missing or unknown"_s);
    page->EquationModel()->item(0)->setText(u"[1001] |! [1002] = [1100]"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  bool complete = false;
  const TIecTable t = StoredIec(complete);
  ASSERT_TRUE(complete);
  ASSERT_EQ(t.PocZaznamu, 3);
  EXPECT_EQ(t.Zaznam[1], (TIecRecord{1, 0x66, 0x1001, 0, 1}));
  EXPECT_EQ(t.Zaznam[2], (TIecRecord{1, 0x66, 0x1002, 1, 0}));
  ASSERT_EQ(t.PocetRovnic, 1);
  EXPECT_EQ(t.Rovnice[0].Data, H("0005010002"));
}

// An address emptied in a row that has used rows after it would end the
// table there and drop those rows: refused with a message, the old value
// back in the cell and its editor. The last row may be emptied.
// The overlay editor opens with its address selected: what is typed takes
// its place, in the cell clicked and in the next one Enter opens.
TEST_F(IecWindow, AnAddressTypedIntoTheEditorReplacesTheOneShown) {
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *page = w->IecPage();
    auto *grid = w->findChild<QTableView *>(u"GridIEC"_s);
    clickCell(grid, 0, 1);
    auto *e104 = w->findChild<QLineEdit *>(u"eIOA_104"_s);
    ASSERT_TRUE(e104->isVisible());
    QTest::keyClicks(e104, u"66"_s);
    QTest::keyClick(e104, Qt::Key_Return);
    EXPECT_EQ(cellText(page, 0, 1), u"000066"_s);
    auto *e101 = w->findChild<QLineEdit *>(u"eIOA_101"_s);
    ASSERT_TRUE(e101->isVisible());
    QTest::keyClicks(e101, u"1005"_s);
    QTest::keyClick(e101, Qt::Key_Tab);
    EXPECT_EQ(cellText(page, 0, 2), u"001005"_s);
    page->EquationModel()->item(0)->setText(u"[1005] & [1002] = [1100]"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  bool complete = false;
  const TIecTable t = StoredIec(complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(t.Zaznam[1].IOA104, 0x66);
  EXPECT_EQ(t.Zaznam[1].IOA101, 0x1005);
}

TEST_F(IecWindow, EmptiedAddressBeforeUsedRowsIsRefused) {
  testsupport::AnswerModal<TfExtKonfigProt>([this](TfExtKonfigProt *w) {
    auto *page = w->IecPage();
    auto *grid = w->findChild<QTableView *>(u"GridIEC"_s);
    auto *e104 = w->findChild<QLineEdit *>(u"eIOA_104"_s);
    auto *e101 = w->findChild<QLineEdit *>(u"eIOA_101"_s);
    enum Leave { Return, Tab, ClickElsewhere };
    struct Case {
      const char *name;
      int row, column;
      Leave leave;
      QString kept, message;
    } cases[] = {
        {"IOA104 of row 1 by Backspace and Return", 0, 1, Return, u"000064"_s, u"IOA104 is empty."_s},
        {"IOA101 of row 2 by Tab", 1, 2, Tab, u"001002"_s, u"IOA101 is empty."_s},
        {"IOA101 of row 1 by a click on row 3", 0, 2, ClickElsewhere, u"001001"_s, u"IOA101 is empty."_s},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      dialogs.messages.clear();
      clickCell(grid, c.row, c.column);
      QLineEdit *edit = c.column == 1 ? e104 : e101;
      ASSERT_TRUE(edit->isVisible());
      for (int i = 0; i < 6; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
      ASSERT_EQ(edit->text(), QString());
      if (c.leave == ClickElsewhere)
        clickCell(grid, 2, 0);
      else
        QTest::keyClick(edit, c.leave == Return ? Qt::Key_Return : Qt::Key_Tab);
      EXPECT_TRUE(testsupport::WaitUntil([&] { return !dialogs.messages.isEmpty(); }));
      EXPECT_EQ(dialogs.messages.value(0).text, c.message);
      EXPECT_EQ(cellText(page, c.row, c.column), c.kept);
      EXPECT_EQ(grid->currentIndex(), page->RecordModel()->index(c.row, c.column));
      EXPECT_TRUE(edit->isVisible());
      EXPECT_EQ(edit->text(), c.kept);
      EXPECT_TRUE(edit->hasFocus());
      QTest::keyClick(edit, Qt::Key_Tab);
    }
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(page->IEC[1].PocZaznamu, 3);

    // The last row's address may be emptied: the table ends before it.
    dialogs.messages.clear();
    clickCell(grid, 2, 1);
    for (int i = 0; i < 6; ++i) QTest::keyClick(e104, Qt::Key_Backspace);
    QTest::keyClick(e104, Qt::Key_Return);
    EXPECT_EQ(cellText(page, 2, 1), QString());
    EXPECT_EQ(page->IEC[1].PocZaznamu, 2);
    EXPECT_TRUE(e101->isVisible());
    QTest::keyClick(e101, Qt::Key_Tab);
    clickCell(grid, 2, 1);
    typeInto(e104, u"1100"_s);
    QCoreApplication::processEvents();  // a refusal would have been queued
    EXPECT_TRUE(dialogs.messages.isEmpty());
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  bool complete = false;
  const TIecTable t = StoredIec(complete);
  ASSERT_TRUE(complete);
  ASSERT_EQ(t.PocZaznamu, 3);
  EXPECT_EQ(t.Zaznam[1], (TIecRecord{1, 0x64, 0x1001, 0, 0}));
  EXPECT_EQ(t.Zaznam[2], (TIecRecord{1, 0x65, 0x1002, 1, 0}));
  EXPECT_EQ(t.Zaznam[3], (TIecRecord{1, 0x1100, 0x3, 0, 1}));
  EXPECT_EQ(t.Rovnice.value(0).Data, H("0002010002"));
}

// The table lags behind the grid after "Insert" and while a row is being
// typed. Esc in an overlay editor drops that one edit: rows made again from
// the table would lose the inserted row, move the flags to other records
// and drop the cells typed so far. A duplicate is found among the grid's
// rows, where the table would miss it.
TEST_F(IecWindow, EscAndDuplicatesWhileTheTableLagsBehindTheGrid) {
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *page = w->IecPage();
    auto *grid = w->findChild<QTableView *>(u"GridIEC"_s);
    auto *type = w->findChild<QComboBox *>(u"eID"_s);
    auto *e104 = w->findChild<QLineEdit *>(u"eIOA_104"_s);
    auto *e101 = w->findChild<QLineEdit *>(u"eIOA_101"_s);
    const auto rows = [&] {
      QStringList out;
      for (int r = 0; r < page->DataRows(); ++r)
        out << cellText(page, r, 1) + u'/' + cellText(page, r, 2) + u'/' +
                   QString::number(page->IEC[1].Zaznam[size_t(r + 1)].IC) +
                   QString::number(page->IEC[1].Zaznam[size_t(r + 1)].IA);
      return out.join(u' ');
    };
    const QString read = u"000064/001001/00 000065/001002/10 001100/000003/01"_s;
    ASSERT_EQ(rows(), read);

    // A row inserted above record 1, Esc in its Type editor.
    clickCell(grid, 0, 1);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butIECVlozit"_s), Qt::LeftButton);
    clickCell(grid, 0, 0);
    ASSERT_TRUE(type->isVisible());
    QTest::keyClick(type, Qt::Key_Down);
    QTest::keyClick(type, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(type->isVisible());
    EXPECT_EQ(rows(), u"//00 "_s + read);
    EXPECT_EQ(cellText(page, 0, 0), QString());
    // Esc on a flag cell keeps the rows as well.
    clickCell(grid, 2, 3);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(rows(), u"//00 000064/001001/00 000065/001002/00 001100/000003/01"_s);
    clickCell(grid, 2, 3);
    // Typed equal to record 1, the inserted row is a duplicate: its last
    // cell is not taken.
    clickCell(grid, 0, 0);
    QTest::keyClick(type, Qt::Key_Down);
    QTest::keyClick(type, Qt::Key_Return);
    QTest::keyClicks(e104, u"64"_s);
    QTest::keyClick(e104, Qt::Key_Return);
    QTest::keyClicks(e101, u"1001"_s);
    QTest::keyClick(e101, Qt::Key_Return);
    EXPECT_EQ(cellText(page, 0, 1), u"000064"_s);
    EXPECT_EQ(cellText(page, 0, 2), QString());
    // The inserted row erased again.
    clickCell(grid, 0, 1);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butIECSmaz"_s), Qt::LeftButton);
    EXPECT_EQ(rows(), read);

    // A record being added: Esc in its IOA101 editor keeps its Type and IOA104.
    QTest::mouseClick(w->findChild<QPushButton *>(u"butIECPridat"_s), Qt::LeftButton);
    ASSERT_TRUE(type->isVisible());
    QTest::keyClick(type, Qt::Key_Down);
    QTest::keyClick(type, Qt::Key_Return);
    ASSERT_TRUE(e104->isVisible());
    QTest::keyClicks(e104, u"200"_s);
    QTest::keyClick(e104, Qt::Key_Return);
    ASSERT_TRUE(e101->isVisible());
    QTest::keyClicks(e101, u"5"_s);
    QTest::keyClick(e101, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(page->DataRows(), 4);
    EXPECT_EQ(cellText(page, 3, 0), u"M_SP_NA (1)"_s);
    EXPECT_EQ(cellText(page, 3, 1), u"000200"_s);
    EXPECT_EQ(cellText(page, 3, 2), QString());
    clickCell(grid, 3, 2);
    typeInto(e101, u"300"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  bool complete = false;
  const TIecTable t = StoredIec(complete);
  ASSERT_TRUE(complete);
  ASSERT_EQ(t.PocZaznamu, 4);
  EXPECT_EQ(t.Zaznam[1], (TIecRecord{1, 0x64, 0x1001, 0, 0}));
  EXPECT_EQ(t.Zaznam[2], (TIecRecord{1, 0x65, 0x1002, 1, 0}));
  EXPECT_EQ(t.Zaznam[3], (TIecRecord{1, 0x1100, 0x3, 0, 1}));
  EXPECT_EQ(t.Zaznam[4], (TIecRecord{1, 0x200, 0x300, 0, 0}));
}

// The type's hint goes with the whole row: the mouse resting on an address
// or flag cell shows it as well as on the Type cell.
TEST_F(IecWindow, TypeHintOverEveryCellOfTheRow) {
  QStringList hints;
  testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
    auto *grid = w->findChild<QTableView *>(u"GridIEC"_s);
    for (int column = 0; column < 5; ++column)
      hints << grid->model()->index(1, column).data(Qt::ToolTipRole).toString();
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZrusit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  EXPECT_EQ(hints.join(u'|'), QStringList(5, u"Single point information"_s).join(u'|'));
}

TEST_F(IecWindow, TextFileExportImportAndMissingTypeList) {
  QTemporaryDir files;
  const QString path = files.filePath(u"table.txt"_s);
  dialogs.answerFile(path);
  dialogs.answerFile(path);
  QFile::remove(dir_.filePath(u"IEC10XDB.PAR"_s));
  testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
    auto *page = w->IecPage();
    QTest::mouseClick(w->findChild<QPushButton *>(u"butExport"_s), Qt::LeftButton);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("1,000064,001001,0,0\r\n1,000065,001002,1,0\r\n1,001100,000003,0,1\r\n"
                                      "[001001] & [001002] = [001100]\r\n"));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# two records\r\n3,000200,000300,1,1\r\n1,000064,001001,0,0\r\n  [300] = [64]\r\n");
    f.close();
    QTest::mouseClick(w->findChild<QPushButton *>(u"butImport"_s), Qt::LeftButton);
    EXPECT_EQ(page->DataRows(), 2);
    EXPECT_EQ(cellText(page, 0, 0), u" (3)"_s);  // no type list
    EXPECT_EQ(page->EquationModel()->item(0)->text(), u"[000300] = [000064]"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.messages.front().text.startsWith(u"File not found "_s));
  bool complete = false;
  const TIecTable t = StoredIec(complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(t.PocZaznamu, 2);
  EXPECT_EQ(t.Zaznam[1], (TIecRecord{3, 0x200, 0x300, 1, 1}));
  EXPECT_EQ(t.Rovnice.value(0).Data, H("000001"));
}

// Equations imported from a file that make the block longer than its
// 16-bit lengths: Ok refuses with a message and the stored block stays.
TEST_F(IecWindow, TableTooLongForTheBlockIsNotStored) {
  QTemporaryDir files;
  const QString big = files.filePath(u"big.txt"_s), small = files.filePath(u"small.txt"_s);
  QByteArray text = "1,000064,001001,0,0\r\n1,000065,001002,1,0\r\n1,001100,000003,0,1\r\n";
  QByteArray equation = "[1001]";
  for (int i = 0; i < 200; ++i) equation += " & [1002]";
  for (int i = 0; i < 220; ++i) text += equation + " = [1100]\r\n";
  for (const auto &[path, bytes] :
       {std::pair{big, text}, std::pair{small, QByteArray("1,000064,001001,0,0\r\n")}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  const QByteArray before = stored(1);
  dialogs.answerFile(big);
  dialogs.answerFile(small);
  testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
    QTest::mouseClick(w->findChild<QPushButton *>(u"butImport"_s), Qt::LeftButton);
    ASSERT_EQ(w->IecPage()->EquationModel()->rowCount(), 220);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.messages.back().text.contains(u"65535"_s));
    EXPECT_EQ(stored(1), before);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butImport"_s), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  bool complete = false;
  const TIecTable t = StoredIec(complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(t.PocZaznamu, 1);
}

// A port whose stored IEC block does not decode (a CRC error, a block cut
// short, a wrong format byte, an empty configuration) opens on an empty
// table: a table typed there is stored as a new block on "&Ok"; without one
// the block is kept as it came.
TEST_F(IecWindow, TableTypedOnABlockThatDidNotDecodeIsStored) {
  struct Case {
    const char *name;
    const char *block;
  } cases[] = {
      {"CRC error", "02000C0000000C20080729000000006F8C3EAB"},
      {"cut short", "02000C000000042008072900"},
      {"format byte", "03000C0000000C20080729000000006F8C3EAA"},
      {"structure byte 0", "00000C0000000C20080729000000006F8C3EAA"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray block = QByteArray::fromHex(c.block);
    store(1, block);
    // Nothing typed: kept.
    testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
      QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    });
    OpenExtConfig(1, db, true);
    EXPECT_EQ(stored(1), block);

    bool typed = false;
    testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
      auto *page = w->IecPage();
      auto *grid = w->findChild<QTableView *>(u"GridIEC"_s);
      EXPECT_EQ(w->findChild<QStackedWidget *>(u"PageControl1"_s)->currentIndex(), 1);
      // A record typed into the first row (made by "Add" where none is shown).
      if (page->DataRows() == 0)
        QTest::mouseClick(w->findChild<QPushButton *>(u"butIECPridat"_s), Qt::LeftButton);
      else
        clickCell(grid, 0, 0);
      auto *type = w->findChild<QComboBox *>(u"eID"_s);
      if (type->isVisible()) {
        QTest::keyClick(type, Qt::Key_Down);
        QTest::keyClick(type, Qt::Key_Return);
      }
      auto *e104 = w->findChild<QLineEdit *>(u"eIOA_104"_s);
      if (e104->isVisible()) {
        QTest::keyClicks(e104, u"64"_s);
        QTest::keyClick(e104, Qt::Key_Return);
      }
      auto *e101 = w->findChild<QLineEdit *>(u"eIOA_101"_s);
      if (e101->isVisible()) {
        QTest::keyClicks(e101, u"1001"_s);
        QTest::keyClick(e101, Qt::Key_Return);
      }
      typed = page->DataRows() >= 1 && !cellText(page, 0, 0).isEmpty() &&
              cellText(page, 0, 1) == u"000064"_s && cellText(page, 0, 2) == u"001001"_s;
      QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    });
    OpenExtConfig(1, db, true);
    EXPECT_TRUE(typed) << "the record could not be typed";
    bool complete = false;
    const TIecTable t = StoredIec(complete);
    EXPECT_TRUE(complete && t.PocZaznamu == 1 && t.Zaznam[1] == (TIecRecord{1, 0x64, 0x1001, 0, 0}))
        << "stored: " << stored(1).toHex().toStdString();
  }
}

// A station's table of more than the 220 records the page holds: the user
// is told, Ok keeps the block whole while the table is as shown, and an
// edited table is refused rather than stored cut.
TEST_F(IecWindow, TableLongerThanThePageIsKeptWhole) {
  QByteArray payload = H("20080729") + H("00E6") + H("0000");
  for (int i = 1; i <= 230; ++i) {
    payload += H("0100") + H("000000") + H("000000");
    payload[payload.size() - 4] = char(i);               // IOA104 = i
    payload[payload.size() - 2] = char(0x10 + i / 256);  // IOA101 = 0x1000 + i
    payload[payload.size() - 1] = char(i);
  }
  const quint32 crc = testsupport::SimConfig::Crc32(payload);
  for (int s = 24; s >= 0; s -= 8) payload.append(char(crc >> s));
  QByteArray block = H("02");
  for (const int v : {int(payload.size()), 0, int(payload.size())})
    block += char(v >> 8) + QByteArray(1, char(v));
  block += payload;
  store(1, block);

  dialogs.messages.clear();
  testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.contains(u"230"_s)) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(w->IecPage()->DataRows(), 220);
    EXPECT_EQ(cellText(w->IecPage(), 219, 2), u"0010DC"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
  });
  OpenExtConfig(1, db, true);
  EXPECT_EQ(stored(1).toHex(), block.toHex());

  dialogs.messages.clear();
  testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
    auto *grid = w->findChild<QTableView *>(u"GridIEC"_s);
    clickCell(grid, 0, 3);  // IC of the first record
    ASSERT_EQ(w->IecPage()->IEC[1].Zaznam[1].IC, 1);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[1].text.contains(u"not stored"_s)) << dialogs.messages[1].text.toStdString();
    EXPECT_EQ(stored(1).toHex(), block.toHex());
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZrusit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  EXPECT_EQ(stored(1).toHex(), block.toHex());
}

// A stored block cut inside its part (a network file written short) is
// refused with a word, not opened as if the station had an empty table.
TEST_F(IecWindow, BlockCutInsideItsPartShowsCrcError) {
  store(1, QByteArray::fromHex("02002800000028200807290003000101000000640010"));
  dialogs.messages.clear();
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(1, db, true);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"CRC error"_s);
}

}  // namespace

namespace {

// The parameter editor's extended configuration row of a port page opens
// the window on the editor's database.
TEST_F(ExtConfWindow, ParameterEditorOpensThePortsWindow) {
  QString def;
  MakeDefaultExtConf(69, def);
  store(1, HexToConfigBytes(def));
  int file = 0;
  ASSERT_NO_FATAL_FAILURE(ExtConfRowProtocol(file));
  core::Settings.kPovolCistExtCfg = true;
  InstallExtConfigWindows();
  params::TfParam form;
  form.SetEcDbf(&db);
  params::TStringGrid1 *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ChooseExtConfRow(form, file, grid));
  QString root;
  testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
    root = w->findChild<QTreeWidget *>(u"Tree"_s)->topLevelItem(0)->text(0);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZrusit"_s), Qt::LeftButton);
  });
  form.GridVFDblClick(grid);
  EXPECT_EQ(root, u"Port1"_s);
  EXPECT_EQ(db.GetPol("VF", "MODUL"), u"24"_s);
  params::SetExtConfigHooks({});
  core::Settings.kPovolCistExtCfg = false;
}

}  // namespace

namespace {

// The station does not answer: the read of the port's configuration waits.
// A second Enter on the row starts no second read, and closing the
// parameter editor ends the wait: no window, no "Comm. error.", no
// further request.
TEST_F(ExtConfWindow, ParameterEditorClosedWhileItsPortIsReadEndsTheRead) {
  ChosenLiveStation chosen;
  ASSERT_TRUE(chosen.start());
  testsupport::LiveLink &link = chosen.link;
  link.sim.behaviour.silent = true;
  int file = 0;
  ASSERT_NO_FATAL_FAILURE(ExtConfRowProtocol(file));
  InstallExtConfigWindows();
  params::TfParam form;
  form.SetEcDbf(&db);
  params::TStringGrid1 *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ChooseExtConfRow(form, file, grid));
  form.show();
  int reads = 0;
  QObject::connect(&link.sim, &testsupport::StationSim::requestReceived, &form,
                   [&](const testsupport::SimRequest &r) {
                     if (!r.frame.data.startsWith("\x01\x31")) return;
                     if (++reads > 1) return;
                     QTest::keyClick(grid, Qt::Key_Return);
                     QTest::mouseClick(form.findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
                   });
  QTest::keyClick(grid, Qt::Key_Return);
  // Back here only when the read has ended; a window it opened would have
  // held the test (nothing answers it).
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(form.isVisible());
  for (const core::MessageRequest &m : dialogs.messages) EXPECT_NE(m.text.toStdString(), "Comm. error.");
  EXPECT_TRUE(db.GetPol("P1", "EXTCONF").isEmpty());
  params::SetExtConfigHooks({});
}

// The .xsc export of a port whose extended configuration the editor has
// not read yet reads it from the station. Esc or the close box on that
// read's wait ends the export: no file and no box about it.
TEST_F(ExtConfWindow, XscExportEndedOnTheReadsWaitWritesAndSaysNothing) {
  ChosenLiveStation chosen;
  ASSERT_TRUE(chosen.start());
  testsupport::LiveLink &link = chosen.link;
  core::InstallWaitWindows();
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  link.sim.behaviour.silent = true;
  // The station's port 1 runs protocol 69, which carries one.
  setModule(24);
  bool extended = false;
  const int pos = params::GetPortProtocolPos(1, extended);
  ASSERT_GT(pos, 0);
  (extended ? params::ExtendedConfigBlock : params::BasicConfigBlock)[size_t(pos - 1)] = 0;
  (extended ? params::ExtendedConfigBlock : params::BasicConfigBlock)[size_t(pos)] = 69;
  InstallExtConfigView();
  InstallExtConfigWindows();
  params::TfParam form;
  form.SetEcDbf(&db);
  struct Case {
    const char *name;
    std::function<void(core::TfWait *)> end;
  } cases[] = {
      {"Esc", [](core::TfWait *w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"close box", [](core::TfWait *w) { w->close(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    const QString file = dir_.filePath(u"port1.xsc"_s);
    dialogs.answerFile(file);
    const testsupport::InTheWait end(c.end);
    QTest::mouseClick(form.findChild<QPushButton *>(u"butExportCom1"_s), Qt::LeftButton);
    EXPECT_TRUE(end.Done());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
  }
  core::HideWait();
  core::SetWaitWindows(nullptr);
  params::SetExtConfigHooks({});
  params::SetExtConfigView(nullptr);
}

// While the port's configuration is read, Save, Init and Relay Table of the
// parameter editor wait their turn: no write is started inside the read's
// wait, nothing is asked, no relay editor opens.
TEST_F(ExtConfWindow, EditorButtonsWaitWhileItsPortIsRead) {
  ChosenLiveStation chosen;
  ASSERT_TRUE(chosen.start());
  testsupport::LiveLink &link = chosen.link;
  link.sim.behaviour.silent = true;
  int file = 0;
  ASSERT_NO_FATAL_FAILURE(ExtConfRowProtocol(file));
  InstallExtConfigWindows();
  int relayEditors = 0;
  params::SetRelayTableEditor([&] {
    ++relayEditors;
    return false;
  });
  params::TfParam form;
  form.SetEcDbf(&db);
  form.NastaveniOvlPrvku(false);  // opened on the station: Save is offered
  params::TStringGrid1 *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ChooseExtConfRow(form, file, grid));
  form.show();
  ASSERT_TRUE(form.findChild<QPushButton *>(u"tlDoDBF"_s)->isEnabled());
  auto *close = form.findChild<QPushButton *>(u"butZavrit"_s);
  int reads = 0, writes = 0;
  QObject::connect(&link.sim, &testsupport::StationSim::requestReceived, &form,
                   [&](const testsupport::SimRequest &r) {
                     // A write started inside the read is ended at once by leaving.
                     if (r.frame.data.startsWith("\x01\x06")) {
                       ++writes;
                       QTest::mouseClick(close, Qt::LeftButton);
                       return;
                     }
                     if (!r.frame.data.startsWith("\x01\x31") || ++reads > 1) return;
                     dialogs.answerMessage(core::mbNo);
                     for (const char *name : {"butInit", "butRetrTab", "tlDoDBF"}) {
                       auto *b = form.findChild<QPushButton *>(QString::fromLatin1(name));
                       if (b && b->isVisible() && b->isEnabled()) QTest::mouseClick(b, Qt::LeftButton);
                     }
                     QTest::mouseClick(close, Qt::LeftButton);
                   });
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(relayEditors, 0);
  for (const core::MessageRequest &m : dialogs.messages)
    EXPECT_NE(m.text.toStdString(), "Are you sure to initiate parameters?");
  EXPECT_FALSE(form.isVisible());
  params::SetRelayTableEditor({});
  params::SetExtConfigHooks({});
}

}  // namespace
