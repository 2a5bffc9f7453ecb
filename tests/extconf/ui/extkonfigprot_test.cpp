// The extended configuration window: a port's stored block shown as a
// tree, edited on the pages beside it with real keys, and stored on "&Ok";
// Esc undoing a typed value; the read from the station when nothing is
// stored.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "extconf/extconfig.h"
#include "extconf/smsalarms.h"
#include "extconf/switchtimes.h"
#include "extconf/ui/tfextkonfigprot.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "network/tdbxml.h"
#include "params/sampleconfig_test.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using namespace extconf;
using namespace Qt::StringLiterals;

namespace {

QByteArray H(const char *hex) { return QByteArray::fromHex(hex); }

// Module 24: three serial ports and an Ethernet port.
class ExtConfWindow : public paramstest::SampleConfig {
 protected:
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
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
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

    // 300 is no byte: the limitation keeps its value.
    tree->setCurrentItem(find(tree, u"Transmition limitation [s]"_s));
    EXPECT_EQ(pages->currentIndex(), 7);
    typeInto(w->findChild<QLineEdit *>(u"EditUInt8"_s), u"300"_s);
    EXPECT_EQ(find(tree, u"Transmition limitation [s]"_s)->text(0), u"Transmition limitation [s] : 0"_s);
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
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  qlink::TMonCom terminal;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("400");
  qlink::State().TargetIa = link.sim.config.IA;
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
  OpenExtConfig(1, db, false);
  EXPECT_TRUE(db.GetPol("P1", "EXTCONF").isEmpty());
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.back().text, u"Comm. error."_s);
}

}  // namespace
