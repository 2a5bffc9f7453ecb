#include "params/ui/tfparam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "controls/ui/tcomdisplay.h"
#include "controls/ui/tipedit.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/helpfile.h"
#include "core/obecunit.h"
#include "link/ui/tfmoncom.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "params/bcblock_test.h"
#include "params/bcstorage.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/portprotocol.h"
#include "params/samplestation_test.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/ui/tfadrvse.h"
#include "params/ui/tfedip.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfeditgroup.h"
#include "params/ui/tfeditrad.h"
#include "params/ui/tfradbut.h"
#include "params/ui/tfvybprot.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"

using namespace params;

namespace {

// The sample QX-200E station.
class ParamEditor : public paramstest::SampleModules {
 protected:
  void SetUp() override {
    SampleModules::SetUp();
    paramstest::SampleQx200E();
    BasicConfigBlock[100] = 3;  // 9600 Bd
    const quint8 ip[] = {10, 1, 2, 3};
    std::copy(std::begin(ip), std::end(ip), ExtendedConfigBlock.begin() + 10);
    PortConfigBlocks[0][0] = 0x00, PortConfigBlocks[0][1] = 20;
    StationImage.AddrNa[2] = 0x8201, StationImage.AddrIa[2] = 9, StationImage.AddrRoute[2] = 0x02;  // port 3
    StationImage.AddrNa[3] = 0x8201, StationImage.AddrIa[3] = 11,
    StationImage.AddrRoute[3] = 0x05;  // no port 6
  }

  static int rowOf(TStringGrid1 *grid, const QString &name) {
    for (int r = 1; r < grid->RowCount(); ++r)
      if (const TEditPar *par = grid->Rows().RowParam(r); par && par->JmenoPar == name) return r;
    return -1;
  }
  static QStringList column(TStringGrid1 *grid, int col) {
    QStringList out;
    for (int r = 0; r < grid->RowCount(); ++r) out << grid->Cells(col, r);
    return out;
  }
  static QString tabText(TfParam &form, const char *sheet) {
    QWidget *page = form.findChild<QWidget *>(QString::fromLatin1(sheet));
    auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
    return tabs->tabText(tabs->indexOf(page));
  }
  static bool tabVisible(TfParam &form, const char *sheet) {
    QWidget *page = form.findChild<QWidget *>(QString::fromLatin1(sheet));
    auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
    return tabs->isTabVisible(tabs->indexOf(page));
  }
  // Double-clicks the value of the row on its page.
  static void doubleClickRow(TfParam &form, TStringGrid1 *grid, int row) {
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
    QWidget *w = grid;
    while (w && w->parentWidget() != tabs->findChild<QWidget *>(QStringLiteral("qt_tabwidget_stackedwidget")))
      w = w->parentWidget();
    if (w) tabs->setCurrentWidget(w);
    grid->scrollTo(grid->Model()->index(row, 1));
    const QPoint at = grid->visualRect(grid->Model()->index(row, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  }
  // Clicks a cell of the grid on its page.
  static void clickCell(TfParam &form, TStringGrid1 *grid, int row, int col) {
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
    QWidget *w = grid;
    while (w && w->parentWidget() != tabs->findChild<QWidget *>(QStringLiteral("qt_tabwidget_stackedwidget")))
      w = w->parentWidget();
    if (w) tabs->setCurrentWidget(w);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->Model()->index(row, col)).center());
  }
  // Bytes that changed since the snapshot, as "B" or "E" + position + ":" + value.
  QStringList changed() const {
    QStringList out;
    for (int i = 0; i < BasicConfigBlockSize; ++i) {
      if (BasicConfigBlock[i] != basic_[i])
        out << QStringLiteral("B%1:%2").arg(i + 1).arg(BasicConfigBlock[i], 2, 16, QLatin1Char('0'));
      if (ExtendedConfigBlock[i] != extended_[i])
        out << QStringLiteral("E%1:%2").arg(i + 1).arg(ExtendedConfigBlock[i], 2, 16, QLatin1Char('0'));
    }
    return out;
  }
  void snapshot() {
    basic_ = BasicConfigBlock;
    extended_ = ExtendedConfigBlock;
  }
  // Port 1's protocol row double-clicked and its choice answered by Choose,
  // one that is to change nothing: the blocks and the port's block stay.
  void expectProtocolChoiceChangesNothing(TfParam &form, const std::function<void(TfVybProt *)> &choose) {
    snapshot();
    const auto port1 = PortConfigBlocks[0];
    testsupport::AnswerModal<TfVybProt>(choose);
    doubleClickRow(form, form.GridByName(QStringLiteral("GridCom1")), 2);
    EXPECT_TRUE(changed().isEmpty());
    EXPECT_EQ(PortConfigBlocks[0], port1);
  }

  TConfigBlockBytes basic_{}, extended_{};
};

TEST_F(ParamEditor, PagesShowTheStationByItsDescriptions) {
  TfParam form;
  form.Pages().ActiveNa = 0x8201;
  form.FillAllPages(true);

  TStringGrid1 *vf = form.GridByName(QStringLiteral("GridVF"));
  EXPECT_EQ(vf->Cells(0, 0), QStringLiteral("Parameter"));
  EXPECT_EQ(vf->Cells(1, rowOf(vf, QStringLiteral("BITRATECOM1"))), QStringLiteral("9600"));
  // Beyond the 112 bytes the station sent: shown, marked and not editable.
  const int gap = rowOf(vf, QStringLiteral("MEZERACOM2"));
  ASSERT_GT(gap, 0);
  EXPECT_TRUE(vf->Cells(0, gap).endsWith(QStringLiteral("(Not supported in FW)")));
  EXPECT_FALSE(vf->Rows().PovolenaEditace[size_t(gap)]);
  EXPECT_EQ(FillRecords().UnsupportedParamList.count(vf->Rows().RowParam(gap)->Popis), 1);
  EXPECT_EQ(StationImage.ReadBasicBlock, BasicConfigBlock);

  // Port 1: its address, the protocol, the port type, then the protocol's rows.
  TStringGrid1 *com1 = form.GridByName(QStringLiteral("GridCom1"));
  EXPECT_EQ(
      column(com1, 0).mid(1, 3),
      (QStringList{QStringLiteral("NA(HEX)/IA 1"), QStringLiteral("Protocol"), QStringLiteral("Port type")}));
  EXPECT_EQ(com1->Cells(1, 1), QStringLiteral("8201/5"));
  EXPECT_EQ(com1->Cells(1, 2), QStringLiteral("Transparent"));
  EXPECT_EQ(com1->Cells(2, 2), QStringLiteral("(PEVIX)"));
  EXPECT_EQ(com1->Rows().TypRadku[1], rgAdresy);
  EXPECT_EQ(com1->Rows().TypRadku[2], rgProtokol);
  EXPECT_EQ(com1->Rows().TypRadku[3], rgPortType);
  EXPECT_EQ(com1->Cells(1, rowOf(com1, QStringLiteral("ZPOZDENI"))), QStringLiteral("20"));
  EXPECT_EQ(tabText(form, "tlacCom1"), QStringLiteral("Port&1:Transparent"));

  // Port 2 sent no block: every protocol row is beyond it, gets its default
  // and the block grows to the last byte they use.
  TStringGrid1 *com2 = form.GridByName(QStringLiteral("GridCom2"));
  EXPECT_EQ(com2->Cells(1, 1), QString());  // no address leads to port 2
  EXPECT_EQ(com2->Cells(0, 1), QStringLiteral("NA(HEX)/IA 1"));
  int marked = 0;
  for (int r = 4; r < com2->RowCount(); ++r)
    marked += com2->Cells(0, r).endsWith(QStringLiteral("(Not supported in FW)"));
  EXPECT_GT(marked, 0);
  EXPECT_GT(StationImage.PortLength[2], 0);

  // The Ethernet port: protocol and the port type "N/A" of module 6.
  TStringGrid1 *eth1 = form.GridByName(QStringLiteral("GridEth1"));
  EXPECT_EQ(eth1->Cells(1, 2), QStringLiteral("Modbus TCP"));
  EXPECT_EQ(eth1->Cells(1, 3), QStringLiteral("N/A"));
  EXPECT_EQ(tabText(form, "tlacEth1"), QStringLiteral("EPort3:Modbus TCP"));
  EXPECT_EQ(tabText(form, "tETH"), QStringLiteral("TCP/IP"));
  EXPECT_TRUE(tabVisible(form, "tETH"));
  EXPECT_FALSE(tabVisible(form, "tlacCom3"));
  EXPECT_FALSE(tabVisible(form, "tlacVlastnosti"));  // no feature block

  // Addresses: the entry of a port the module does not have is left out.
  TStringGrid1 *adr = form.GridByName(QStringLiteral("GridAdr"));
  ASSERT_EQ(adr->RowCount(), 3);
  EXPECT_EQ(adr->Cells(0, 1), QStringLiteral("8201H"));
  EXPECT_EQ(adr->Cells(2, 1), QStringLiteral("Y"));
  EXPECT_EQ(adr->Cells(4, 1), QStringLiteral("Port1"));
  EXPECT_EQ(adr->Cells(5, 1), QStringLiteral("Transparent"));
  EXPECT_EQ(adr->Cells(4, 2), QStringLiteral("Port3"));
  EXPECT_EQ(adr->Cells(2, 2), QStringLiteral("N"));
}

TEST_F(ParamEditor, HelpButtonFollowsThePortPageAndRelayButtonRunsTheEditor) {
  QList<int> topics;
  core::SetHelpOpener([&](int topic) { topics << topic; });
  int relayRuns = 0;
  SetRelayTableEditor([&] {
    ++relayRuns;
    return true;
  });
  TfParam form;
  form.Pages().ActiveNa = 0x8201;
  form.FillAllPages(true);
  form.show();
  auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
  auto *help = form.findChild<QPushButton *>(QStringLiteral("butParHelp"));
  ASSERT_TRUE(tabs && help);

  // The basic page has no protocol: no button; its help is the index.
  EXPECT_FALSE(help->isVisible());
  // Port 1 runs "Transparent", whose entry names help topic 300.
  tabs->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tlacCom1")));
  ASSERT_TRUE(help->isVisible());
  EXPECT_EQ(help->text(), QStringLiteral("Transpar.."));
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_EQ(topics, QList<int>{300});
  tabs->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tlacVF")));
  EXPECT_FALSE(help->isVisible());

  auto *relay = form.findChild<QPushButton *>(QStringLiteral("butRetrTab"));
  ASSERT_TRUE(relay && relay->isEnabled());
  QTest::mouseClick(relay, Qt::LeftButton);
  EXPECT_EQ(relayRuns, 1);
  SetRelayTableEditor(nullptr);
  core::SetHelpOpener(nullptr);
}

TEST_F(ParamEditor, EditorsChangeExactlyTheirBytes) {
  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  snapshot();

  // The list editor of the port speed.
  TStringGrid1 *vf = form.GridByName(QStringLiteral("GridVF"));
  testsupport::AnswerModal<TfListEd>([](TfListEd *d) {
    auto *list = d->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    EXPECT_EQ(list->currentRow(), 3);
    list->setCurrentRow(7);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  doubleClickRow(form, vf, rowOf(vf, QStringLiteral("BITRATECOM1")));
  EXPECT_EQ(changed(), QStringList{QStringLiteral("B101:07")});
  EXPECT_EQ(vf->Cells(1, rowOf(vf, QStringLiteral("BITRATECOM1"))), QStringLiteral("115200"));
  EXPECT_TRUE(form.BylaZmena);

  // The IP editor on the Ethernet page.
  snapshot();
  TStringGrid1 *eth = form.GridByName(QStringLiteral("GridEthGlobal"));
  const int ipRow = rowOf(eth, QStringLiteral("IPADR"));
  ASSERT_GT(ipRow, 0);
  testsupport::AnswerModal<TfEdIp>([](TfEdIp *d) {
    auto *edit = d->findChild<controls::TIPEdit *>(QStringLiteral("IPEdit"));
    EXPECT_EQ(edit->Text(), QStringLiteral("10.1.2.3"));
    edit->setField3(77);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  doubleClickRow(form, eth, ipRow);
  EXPECT_EQ(changed(), QStringList{QStringLiteral("E14:4d")});
  EXPECT_EQ(eth->Cells(1, ipRow), QStringLiteral("10.1.2.77"));

  // A row that is not supported opens nothing.
  snapshot();
  doubleClickRow(form, vf, rowOf(vf, QStringLiteral("MEZERACOM2")));
  EXPECT_TRUE(changed().isEmpty());
}

TEST_F(ParamEditor, DatabaseRecordOpensWithItsMissingFieldsCountedAndListedOnAClick) {
  network::TDBXML db;
  db.Add();
  db.SetPol("ZM", "NAZEV", "Station A");
  db.SetPol("ZM", "ZKRATKA", "SA");
  db.SetPol("VF", "MODUL", "1");
  db.SetPol("VF", "BITRATECOM1", "7");
  db.SetPol("VF", "SOFTFUNKCECOM1", "0009H");
  db.SetPol("VF", "ADR1", "8201H");
  db.SetPol("VF", "LADR1", "5");
  db.SetPol("VF", "ADR2", "0000H");  // no address
  db.SetPol("VF", "LADR2", "0");
  bool listed = false, opened = false;
  int listShown = 0;
  QString panel;
  testsupport::AnswerModal<TfParam>([&](TfParam *form) {
    TStringGrid1 *vf = form->GridByName(QStringLiteral("GridVF"));
    opened = vf->Cells(1, rowOf(vf, QStringLiteral("BITRATECOM1"))) == u"115200" &&
             vf->Cells(1, rowOf(vf, QStringLiteral("VYKON"))) == u"1 W";  // its default
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("lDatabase"))->text(),
              QStringLiteral("Station A (SA)"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("lDatabaseDetails"))->text(),
              QStringLiteral("Module: QX-100\nNA/IA 1: 8201H/5"));
    EXPECT_EQ(form->GridByName(QStringLiteral("GridCom1"))->Cells(1, 2), QStringLiteral("Transparent"));
    panel = form->findChild<QLabel *>(QStringLiteral("StatusBar1"))->text();
    // Nothing popped up at the opening; a click on the panel lists them.
    testsupport::AnswerModal<TfChybParam>([&](TfChybParam *d) {
      ++listShown;
      auto *ext = d->findChild<QListWidget *>(QStringLiteral("ListExt"));
      auto *port = d->findChild<QListWidget *>(QStringLiteral("ListPort"));
      // Each by its description: "(D) " before it, and the port for a port's.
      listed = !ext->findItems(QStringLiteral("(D) Transmitter power"), Qt::MatchExactly).isEmpty() &&
               !port->findItems(QStringLiteral("(D) Port1:Send delay"), Qt::MatchExactly).isEmpty() &&
               ext->findItems(QStringLiteral("(D) Speed COM1"), Qt::MatchExactly).isEmpty();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mouseClick(form->findChild<QLabel *>(QStringLiteral("StatusBar1")), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("butZavrit")), Qt::LeftButton);
  });
  EXPECT_TRUE(OpenParamsFromDatabase(db));
  EXPECT_TRUE(opened);
  EXPECT_EQ(listShown, 1);
  EXPECT_TRUE(listed);
  EXPECT_TRUE(panel.startsWith(QStringLiteral("Number of missing and added parameters : ")))
      << panel.toStdString();
  EXPECT_GT(panel.section(u':', -1).trimmed().toInt(), 2);
}

// A new parameter level and "&Init" give every port parameter a value: the
// port defaults listed at the opening go, the basic ones stay.
TEST_F(ParamEditor, ParameterLevelAndInitStartThePortDefaultsAnew) {
  const int level = core::GetParameterSelection();
  for (const char *action : {"level", "init"}) {
    SCOPED_TRACE(action);
    network::TDBXML db;
    db.Add();
    db.SetPol("VF", "MODUL", "1");
    db.SetPol("VF", "SOFTFUNKCECOM1", "0009H");
    db.SetPol("VF", "ADR1", "8201H");
    db.SetPol("VF", "LADR1", "5");
    int basicBefore = -1, basicAfter = -1, portsBefore = -1, portsAfter = -1;
    const auto lists = [](TfParam *form, int &basic, int &ports) {
      testsupport::AnswerModal<TfChybParam>([&](TfChybParam *d) {
        basic = d->findChild<QListWidget *>(QStringLiteral("ListExt"))->count();
        ports = d->findChild<QListWidget *>(QStringLiteral("ListPort"))->count();
        QTest::keyClick(d, Qt::Key_Escape);
      });
      QTest::mouseClick(form->findChild<QLabel *>(QStringLiteral("StatusBar1")), Qt::LeftButton);
    };
    testsupport::AnswerModal<TfParam>([&](TfParam *form) {
      lists(form, basicBefore, portsBefore);
      if (action[0] == 'l') {
        auto *level = form->findChild<QComboBox *>(QStringLiteral("cVyberPar"));
        level->setFocus();
        QTest::keyClick(level, level->currentIndex() < 3 ? Qt::Key_Down : Qt::Key_Up);
      } else {
        dialogs.answerMessage(core::mbYes);  // "Are you sure to initiate parameters?"
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("butInit")), Qt::LeftButton);
      }
      lists(form, basicAfter, portsAfter);
      if (action[0] == 'i') dialogs.answerMessage(core::mbNo);  // "Save changes?"
      QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("butZavrit")), Qt::LeftButton);
    });
    EXPECT_TRUE(OpenParamsFromDatabase(db));
    EXPECT_GT(portsBefore, 0);
    EXPECT_EQ(portsAfter, 0);
    EXPECT_GT(basicBefore, 0);
    EXPECT_EQ(basicAfter, basicBefore);
  }
  core::SetParameterSelection(level);
}

TEST_F(ParamEditor, DoubleClickOnTheFormClearsTheTerminalTraffic) {
  qlink::TfMonCom terminal;
  ASSERT_EQ(qlink::fMonCom, &terminal);
  auto *traffic = terminal.findChild<controls::TComDisplay *>(QStringLiteral("ComMon"));
  ASSERT_NE(traffic, nullptr);
  traffic->AppendChars("AT\r\n", 4);
  ASSERT_EQ(traffic->Count(), 4);
  TfParam form;
  QTest::mouseDClick(&form, Qt::LeftButton);
  EXPECT_EQ(traffic->Count(), 0);
}

TEST_F(ParamEditor, ParameterLevelIsKeptAsTheOptionsKeepIt) {
  core::SetParameterSelection(2);  // "expert" in the options
  TfParam form;
  auto *level = form.findChild<QComboBox *>(QStringLiteral("cVyberPar"));
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->currentIndex(), 2);
  // Chosen in the editor: the mask the options dialog reads.
  for (int kind : {1, 2, 3, 0}) {
    level->setCurrentIndex(kind);
    emit level->activated(kind);
    EXPECT_EQ(core::GetParameterSelection(), kind);
  }
  level->setCurrentIndex(2);
  emit level->activated(2);
  EXPECT_EQ(QString(core::Settings.ParObec.VyberStr).trimmed(), QStringLiteral("31"));

  // Another level chosen on a port's page leaves the user on that page.
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
  QWidget *com1 = form.findChild<QWidget *>(QStringLiteral("tlacCom1"));
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                    tabs->tabBar()->tabRect(tabs->indexOf(com1)).center());
  ASSERT_EQ(tabs->currentWidget(), com1);
  level->setFocus();
  QTest::keyClick(level, Qt::Key_Down);
  EXPECT_EQ(core::GetParameterSelection(), 3);
  EXPECT_EQ(tabs->currentWidget(), com1);
}

TEST_F(ParamEditor, EnterEditsTheRowWheelElsewhereLeavesTheLevelEnterOnAnAddressEditsIt) {
  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
  const auto showPage = [&](const char *sheet) {
    tabs->setCurrentWidget(form.findChild<QWidget *>(QString::fromLatin1(sheet)));
  };

  // Enter on the port speed row opens its list; the window stays open.
  snapshot();
  showPage("tlacVF");
  TStringGrid1 *vf = form.GridByName(QStringLiteral("GridVF"));
  vf->setFocus();
  vf->setCurrentIndex(vf->Model()->index(rowOf(vf, QStringLiteral("BITRATECOM1")), 1));
  int lists = 0;
  testsupport::AnswerModal<TfListEd>([&](TfListEd *d) {
    ++lists;
    d->findChild<QListWidget *>(QStringLiteral("ListBox1"))->setCurrentRow(7);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  QTest::keyClick(vf, Qt::Key_Return);
  EXPECT_EQ(lists, 1);
  EXPECT_EQ(changed(), QStringList{QStringLiteral("B101:07")});
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.BylaEditace);

  // Enter on the Ethernet page's IP address row opens the IP editor.
  showPage("tETH");
  TStringGrid1 *eth = form.GridByName(QStringLiteral("GridEthGlobal"));
  eth->setFocus();
  eth->setCurrentIndex(eth->Model()->index(rowOf(eth, QStringLiteral("IPADR")), 1));
  int ips = 0;
  testsupport::AnswerModal<TfEdIp>([&](TfEdIp *d) {
    ++ips;
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
  });
  QTest::keyClick(eth, Qt::Key_Enter);
  EXPECT_EQ(ips, 1);
  EXPECT_TRUE(form.isVisible());

  // The wheel turned while the mouse is elsewhere leaves the level; over
  // the choice it turns it.
  auto *level = form.findChild<QComboBox *>(QStringLiteral("cVyberPar"));
  level->setFocus();
  const int before = level->currentIndex();
  const auto wheel = [&](QWidget *target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, before == 0 ? -120 : 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
  };
  wheel(vf->viewport());
  wheel(level);
  EXPECT_EQ(level->currentIndex(), before);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(level, &enter);
  wheel(level);
  EXPECT_NE(level->currentIndex(), before);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(level, &leave);

  // Enter on an address row edits that address.
  showPage("tlacAdresy");
  TStringGrid1 *adr = form.GridByName(QStringLiteral("GridAdr"));
  ASSERT_GT(adr->RowCount(), 1);
  adr->setFocus();
  adr->setCurrentIndex(adr->Model()->index(1, 0));
  int addresses = 0;
  testsupport::AnswerModal<TfEditAdr>([&](TfEditAdr *d) {
    ++addresses;
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
  });
  QTest::keyClick(adr, Qt::Key_Return);
  EXPECT_EQ(addresses, 1);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(ParamEditor, ProtocolRowChangesTheProtocolOfItsPort) {
  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TStringGrid1 *com1 = form.GridByName(QStringLiteral("GridCom1"));

  // The same protocol again changes nothing.
  expectProtocolChoiceChangesNothing(form, [](TfVybProt *d) {
    auto *list = d->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    // Serial protocols for module 6 only (the three port protocols and the
    // four of the extended configuration); Modbus TCP is an Ethernet one.
    EXPECT_EQ(list->count(), 7);
    EXPECT_TRUE(list->findItems(QStringLiteral("Modbus TCP"), Qt::MatchExactly).isEmpty());
    list->setCurrentRow(list->row(list->findItems(QStringLiteral("Transparent"), Qt::MatchExactly).value(0)));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });

  StationImage.RouteTables[1].Delka = 7;
  testsupport::AnswerModal<TfVybProt>([](TfVybProt *d) {
    auto *list = d->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    list->setCurrentRow(list->row(list->findItems(QStringLiteral("Modbus RTU"), Qt::MatchExactly).value(0)));
    QTest::keyClick(list, Qt::Key_Return);
  });
  doubleClickRow(form, com1, 2);
  EXPECT_EQ(changed(), QStringList{QStringLiteral("B100:01")});
  const QByteArray block(reinterpret_cast<const char *>(PortConfigBlocks[0].data()), 6);
  EXPECT_EQ(block.toHex(' '), QByteArray("00 01 03 e8 03 00"));  // the new protocol's defaults
  EXPECT_EQ(StationImage.PortLength[1], 6);                      // up to its routing table's byte
  EXPECT_EQ(StationImage.RouteTables[1].Delka, 4);
  EXPECT_EQ(StationImage.RouteTables[1].Data[4], 0x00);
  EXPECT_EQ(com1->Cells(1, 2), QStringLiteral("Modbus RTU"));
  EXPECT_EQ(tabText(form, "tlacCom1"), QStringLiteral("Port&1:Modbus RTU"));
  EXPECT_GT(rowOf(com1, QStringLiteral("MBTIMEOUT")), 0);
  EXPECT_EQ(form.GridByName(QStringLiteral("GridAdr"))->Cells(5, 1), QStringLiteral("Modbus RTU"));
}

// A port whose stored routing table is too short to hold one shows the
// default table's kind; showing its page leaves the stored bytes as they are.
TEST_F(ParamEditor, ShortRoutingTableIsShownAsTheDefaultAndKept) {
  BasicConfigBlock[99] = 0x01;  // port 1: Modbus RTU
  for (const QByteArray &stored :
       {QByteArray(), QByteArray::fromHex("0105"), QByteArray::fromHex("01ff90")}) {
    SCOPED_TRACE(stored.toHex().toStdString());
    TDataST1 &t = StationImage.RouteTables[1];
    t = TDataST1();
    t.Delka = quint8(stored.size());
    std::copy(stored.begin(), stored.end(), t.Data.begin() + 1);
    const TDataST1 before = t;
    TfParam form;
    form.FillAllPages(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TStringGrid1 *com1 = form.GridByName(QStringLiteral("GridCom1"));
    clickCell(form, com1, 1, 1);
    const int row = rowOf(com1, QStringLiteral("SMERTAB"));
    ASSERT_GT(row, 0);
    EXPECT_EQ(com1->Cells(1, row), QStringLiteral("basic"));
    const TDataST1 &after = StationImage.RouteTables[1];
    EXPECT_EQ(after.Delka, before.Delka);
    EXPECT_EQ(after.Data, before.Data);
  }
}

// A Ctrl+click takes the highlight off the protocol clicked: Ok then
// chooses nothing, and the port keeps its protocol and its settings.
TEST_F(ParamEditor, ProtocolOkWithNoRowHighlightedKeepsThePortsProtocol) {
  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TStringGrid1 *com1 = form.GridByName(QStringLiteral("GridCom1"));
  bool shown = false;
  expectProtocolChoiceChangesNothing(form, [&](TfVybProt *d) {
    shown = true;
    auto *list = d->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    QListWidgetItem *rtu = list->findItems(QStringLiteral("Modbus RTU"), Qt::MatchExactly).value(0);
    ASSERT_NE(rtu, nullptr);
    const QPoint at = list->visualItemRect(rtu).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(rtu->isSelected());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(com1->Cells(1, 2), QStringLiteral("Transparent"));
}

// A protocol that runs once per station, chosen for a second port, is
// refused with a word naming the port that runs it; the port's own
// protocol chosen again is no refusal.
TEST_F(ParamEditor, ProtocolRunningOnAnotherPortIsRefusedWithItsPort) {
  QTemporaryDir dir;
  const QDir from(qxtest::SourcePath("/data/config"));
  for (const QString &name : from.entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(from.filePath(name), dir.filePath(name)));
  QFile list(dir.filePath(QStringLiteral("LISTCOM.PAR")));
  ASSERT_TRUE(list.open(QIODevice::ReadWrite));
  const QByteArray text = list.readAll().replace("NAME=Transparent;", "NAME=Vardel;");
  list.resize(0);
  list.write(text);
  list.close();
  paramstest::LoadModules(dir.path());
  paramstest::SampleQx200E();  // port 1 (sent its block) runs id 9, Vardel here

  struct Case {
    const char *grid;
    QStringList said;
  };
  const Case cases[] = {
      {"GridCom2", {QStringLiteral("Protocol Vardel can be assigned only once. It already runs on port 1.")}},
      {"GridCom1", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.grid);
    dialogs.messages.clear();
    TfParam form;
    form.FillAllPages(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    snapshot();
    bool shown = false;
    testsupport::AnswerModal<TfVybProt>([&](TfVybProt *d) {
      shown = true;
      auto *list = d->findChild<QListWidget *>(QStringLiteral("ListBox1"));
      QListWidgetItem *vardel = list->findItems(QStringLiteral("Vardel"), Qt::MatchExactly).value(0);
      ASSERT_NE(vardel, nullptr);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(vardel).center());
      ASSERT_TRUE(vardel->isSelected());
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    doubleClickRow(form, form.GridByName(QString::fromLatin1(c.grid)), 2);
    EXPECT_TRUE(shown);
    QStringList texts;
    for (const core::MessageRequest &m : std::as_const(dialogs.messages)) texts << m.text;
    EXPECT_EQ(texts, c.said) << texts.join(u'|').toStdString();
    EXPECT_TRUE(changed().isEmpty());
    EXPECT_EQ(BasicConfigBlock[108], 0x01);  // port 2 keeps Modbus RTU
  }
}

TEST_F(ParamEditor, EthernetRemoveFreesThePortAndItsAddressesAddTakesAProtocolAgain) {
  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The first Ethernet port is port 3 (Modbus TCP); address 2 goes through it.
  ASSERT_EQ(GetPortProtocolId(3), 0x0020);
  auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
  QWidget *ethPage = form.findChild<QWidget *>(QStringLiteral("tETH"));
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                    tabs->tabBar()->tabRect(tabs->indexOf(ethPage)).center());
  ASSERT_EQ(tabs->currentWidget(), ethPage);
  QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("butEthOdebrat")), Qt::LeftButton);
  // The user stays where the buttons are: Add is the next thing to press.
  EXPECT_EQ(tabs->currentWidget(), ethPage);
  EXPECT_EQ(GetPortProtocolId(3), 0xFFFF);
  EXPECT_EQ(StationImage.PortLength[3], 0);
  for (int i = 1; i <= MaxAddrEntries; ++i)
    EXPECT_FALSE(StationImage.AddrIa[size_t(i)] == 9 && StationImage.AddrRoute[size_t(i)] == 0x02) << i;

  testsupport::AnswerModal<TfVybProt>([](TfVybProt *d) {
    auto *list = d->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    list->setCurrentRow(list->row(list->findItems(QStringLiteral("Modbus TCP"), Qt::MatchExactly).value(0)));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("butProtEthPridat")), Qt::LeftButton);
  EXPECT_EQ(GetPortProtocolId(3), 0x0020);
  EXPECT_GT(StationImage.PortLength[3], 0);
  EXPECT_EQ(tabs->currentWidget(), ethPage);

  // No Ethernet port is free now: Add opens no choice and says why.
  dialogs.messages.clear();
  QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("butProtEthPridat")), Qt::LeftButton);
  QStringList told;
  for (const core::MessageRequest &m : std::as_const(dialogs.messages)) told << m.text;
  EXPECT_EQ(told, QStringList{QStringLiteral("No free Ethernet port.")});
  EXPECT_EQ(GetPortProtocolId(3), 0x0020);
}

// The address row of an Ethernet port's page opens that port's address
// list; an address added from it is proposed on that port. What the list
// removes disappears from every port's page, not only from the one it was
// opened from.
TEST_F(ParamEditor, AddressListOfAnEthernetPortAndEveryPageAfterIt) {
  StationImage.EthPortsKnown = true;
  network::Net().ActiveNa = 0x8201;
  TfParam form;
  form.Pages().ActiveNa = 0x8201;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TStringGrid1 *eth1 = form.GridByName(QStringLiteral("GridEth1"));
  ASSERT_EQ(eth1->Rows().TypRadku[1], rgAdresy);
  ASSERT_EQ(eth1->Cells(1, 1), QStringLiteral("8201/9"));

  int lists = 0, proposed = 0;
  testsupport::AnswerModal<TfAdrVse>([&](TfAdrVse *d) {
    ++lists;
    auto *grid = d->findChild<TStringGrid1 *>(QStringLiteral("GridAdr"));
    EXPECT_EQ(grid->Cells(4, grid->Row()), QStringLiteral("Port3"));
    testsupport::AnswerModal<TfEditAdr>([&](TfEditAdr *e) {
      proposed = e->findChild<QSpinBox *>(QStringLiteral("eCisPortu"))->value();
      QTest::mouseClick(e->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
    });
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button32")), Qt::LeftButton);
    d->accept();
  });
  doubleClickRow(form, eth1, 1);
  EXPECT_EQ(lists, 1);
  EXPECT_EQ(proposed, 3);  // port 1 has no address of this network yet, but the list is port 3's

  // From port 1's list the address of port 3 is removed.
  TStringGrid1 *com1 = form.GridByName(QStringLiteral("GridCom1"));
  testsupport::AnswerModal<TfAdrVse>([&](TfAdrVse *d) {
    auto *grid = d->findChild<TStringGrid1 *>(QStringLiteral("GridAdr"));
    ASSERT_EQ(grid->Cells(4, 2), QStringLiteral("Port3"));
    grid->setCurrent(0, 2);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button33")), Qt::LeftButton);
    d->accept();
  });
  doubleClickRow(form, com1, 1);
  EXPECT_EQ(eth1->Cells(1, 1), QString());
  EXPECT_EQ(com1->Cells(1, 1), QStringLiteral("8201/5"));
  network::Net().ActiveNa = 0;
}

// The station supports "Protocol Modbus RTU" (feature 2) but has it switched
// off. Choosing Modbus RTU for port 1 names the feature, from a station only,
// and the choice stands. A click in the mark column of the feature's row
// switches it on (a click on its name does nothing), and then nothing is said.
TEST_F(ParamEditor, ProtocolWhoseFeatureIsOffIsNamedForAStationOnly) {
  StationImage.FeatureLength = 32;
  FeatureBlock[31] = 0x04;  // supported map, feature 2; the enabled map is all off
  const TImageSnapshot start = TakeImageSnapshot();
  struct Case {
    const char *name;
    bool database;
    bool switchOn;
    bool warned;
  };
  const Case cases[] = {
      {"station", false, false, true},
      {"station, feature switched on", false, true, false},
      {"database record", true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RestoreImageSnapshot(start);
    dialogs.messages.clear();
    TfParam form;
    form.NastaveniOvlPrvku(c.database);
    form.FillAllPages(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString feature = FillRecords().FeatureTable[2].Popis;
    ASSERT_TRUE(feature.endsWith(u"Modbus RTU")) << feature.toStdString();
    if (c.switchOn) {
      TStringGrid1 *features = form.GridByName(QStringLiteral("GridVlastnosti"));
      ASSERT_EQ(features->Cells(0, 1), feature);
      clickCell(form, features, 1, 0);
      EXPECT_TRUE(features->Cells(1, 1).isEmpty());
      EXPECT_FALSE(FillRecords().EnabledFeatureMap[2]);
      clickCell(form, features, 1, 1);
      EXPECT_FALSE(features->Cells(1, 1).isEmpty());
      EXPECT_TRUE(FillRecords().EnabledFeatureMap[2]);
    }
    testsupport::AnswerModal<TfVybProt>([](TfVybProt *d) {
      auto *list = d->findChild<QListWidget *>(QStringLiteral("ListBox1"));
      list->setCurrentRow(
          list->row(list->findItems(QStringLiteral("Modbus RTU"), Qt::MatchExactly).value(0)));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    doubleClickRow(form, form.GridByName(QStringLiteral("GridCom1")), 2);
    EXPECT_EQ(BasicConfigBlock[99], 0x01);  // Modbus RTU all the same
    QStringList texts;
    for (const core::MessageRequest &m : std::as_const(dialogs.messages)) texts << m.text;
    const QString warning =
        feature +
        QStringLiteral(" not allowed.  The protocol must be turned on in \"Modem properties\" tab.");
    EXPECT_EQ(texts, c.warned ? QStringList{warning} : QStringList()) << texts.join(u'|').toStdString();
  }
}

// A feature switched in "Modem properties" is a change to save: leaving
// asks "Save changes?"; switched back, nothing is asked.
TEST_F(ParamEditor, SwitchedFeatureIsOfferedForSavingOnLeaving) {
  StationImage.FeatureLength = 32;
  FeatureBlock[31] = 0x04;  // feature 2 supported, switched off
  const TImageSnapshot start = TakeImageSnapshot();
  for (const int clicks : {0, 1, 2}) {
    SCOPED_TRACE(clicks);
    RestoreImageSnapshot(start);
    dialogs.messages.clear();
    TfParam form;
    form.NastaveniOvlPrvku(false);
    form.FillAllPages(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TStringGrid1 *features = form.GridByName(QStringLiteral("GridVlastnosti"));
    for (int i = 0; i < clicks; ++i) clickCell(form, features, 1, 1);
    dialogs.answerMessage(core::mbNo);
    QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    QStringList texts;
    for (const core::MessageRequest &m : std::as_const(dialogs.messages)) texts << m.text;
    EXPECT_EQ(texts.contains(QStringLiteral("Save changes?")), clicks == 1) << texts.join(u'|').toStdString();
  }
}

// An external configuration row's editor that works on the image leaves
// the editor's blocks, their lengths, the port and the section as they were.
TEST_F(ParamEditor, SpecialRowEditorLeavesTheImageAsItWas) {
  TfParam form;
  form.FillAllPages(true);
  ParamSection = 2;
  StationImage.CurrentPort = 2;
  const TImageSnapshot before = TakeImageSnapshot();
  const TExtConfigHooks installed = CurrentExtConfigHooks();
  bool opened = false;
  TExtConfigHooks hooks;
  hooks.OpenExtConfig = [&](int, network::TDBXML &) {
    opened = true;
    BasicConfigBlock[60] ^= 0xFF;
    ExtendedConfigBlock[5] ^= 0xFF;
    StationImage.BasicLength = 7;
    StationImage.ExtendedLength = 9;
    StationImage.CurrentPort = 5;
    ParamSection = 10;
  };
  SetExtConfigHooks(hooks);
  TEditPar par;
  par.FormaEdit = eSpec;
  par.Funkce = 3;
  EXPECT_FALSE(form.EditSpecialParam(par, 1));
  SetExtConfigHooks(installed);
  EXPECT_TRUE(opened);
  EXPECT_EQ(BasicConfigBlock, before.BasicConfigBlock);
  EXPECT_EQ(ExtendedConfigBlock, before.ExtendedConfigBlock);
  EXPECT_EQ(StationImage.BasicLength, before.StationImage.BasicLength);
  EXPECT_EQ(StationImage.ExtendedLength, before.StationImage.ExtendedLength);
  EXPECT_EQ(StationImage.CurrentPort, 2);
  EXPECT_EQ(ParamSection, 2);
}

// QX-300B has two SMS alarm groups of one block type: the editor of the
// second group's row edits the second group's block.
TEST_F(ParamEditor, BlockEditorOfASecondInstanceEditsThatInstance) {
  BasicConfigBlock[ModuleTypeIdByte - 1] = 24;
  QString name;
  int file = 0;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 24, file, true));
  ClearBcInfo(BcInfo);
  for (quint16 id = 1; id <= 2; ++id) {
    ASSERT_TRUE(paramstest::AddDescribedBcBlock(file, 5, id));
    ASSERT_TRUE(BcInfo.DataBC.back().AddFrame());
  }
  BcInfo.CelkemBCKonfiguraci = BcInfo.PocetHotovychBc = 2;
  const TEditPar *second = FindParam(file, QStringLiteral("SMSALARMB"));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->BcMainId, 2);

  TfParam form;
  QList<int> edited;
  const TBcEditors installed = CurrentBcEditors();
  TBcEditors editors;
  editors.EditUniBcBlock = [&edited](int, TStanConfData &block) {
    edited << block.BcMainId();
    return false;
  };
  SetBcEditors(editors);
  EXPECT_FALSE(form.EditSpecialParam(*second, file));
  EXPECT_FALSE(form.EditSpecialParam(*FindParam(file, QStringLiteral("SMSALARM")), file));
  SetBcEditors(installed);
  EXPECT_EQ(edited, (QList<int>{2, 1}));
  EXPECT_EQ(BcInfo.DataBC.size(), 2u);  // no block added
  ClearBcInfo(BcInfo);
}

// A stored block that no longer reads against its description: its
// editor gets the defaults and the user is told so in a whole sentence.
TEST_F(ParamEditor, InconsistentBlockIsReplacedByItsDefaultsWithAWholeMessage) {
  BasicConfigBlock[ModuleTypeIdByte - 1] = 24;
  QString name;
  int file = 0;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 24, file, true));
  ClearBcInfo(BcInfo);
  // As a station's reply leaves it: ids and bytes, one byte of a block
  // that needs more.
  AddBcBlock(BcInfo);
  BcInfo.IdxRam.back() = file;
  TStanConfData &stored = BcInfo.DataBC.back();
  stored.SetBcType(5);
  stored.SetBcMainId(1);
  stored.SetBcSubsId(0);
  stored.Add(0x01);
  BcInfo.CelkemBCKonfiguraci = BcInfo.PocetHotovychBc = 1;
  testsupport::ScriptedDialogs dialogs;
  TfParam form;
  // The station's pages filled as an opening fills them: "&Basic" in front.
  form.FillAllPages(false);
  ASSERT_EQ(form.findChild<QTabWidget *>(QStringLiteral("NazevVF"))->currentWidget()->objectName(),
            QStringLiteral("tlacVF"));
  const TBcEditors installed = CurrentBcEditors();
  TBcEditors editors;
  int edited = 0;
  editors.EditUniBcBlock = [&edited](int, TStanConfData &) {
    ++edited;
    return false;
  };
  SetBcEditors(editors);
  EXPECT_FALSE(form.EditSpecialParam(*FindParam(file, QStringLiteral("SMSALARM")), file));
  SetBcEditors(installed);
  EXPECT_EQ(edited, 1);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(
      dialogs.messages[0].text,
      QStringLiteral("Incosistent data of Block configuiration will be replaced by their default valiues."));
  ClearBcInfo(BcInfo);
}

// The Ethernet port's block came back 3 bytes long: its parameter at byte 4
// is shown marked, not editable and listed, and gets its default; the block
// keeps the length the station gave.
TEST_F(ParamEditor, EthernetPortRowBeyondItsBlockIsMarkedNotSupported) {
  StationImage.PortLength[3] = 3;
  StationImage.ReadPortBlocks = PortConfigBlocks;  // as read
  TfParam form;
  form.FillAllPages(true);
  EXPECT_FALSE(form.HasUnsavedChanges()) << "a default shown is no edit";
  TStringGrid1 *eth1 = form.GridByName(QStringLiteral("GridEth1"));
  const int beyond = rowOf(eth1, QStringLiteral("SPOJENI"));
  const int within = rowOf(eth1, QStringLiteral("UNITID"));
  ASSERT_GT(beyond, 0);
  ASSERT_GT(within, 0);
  EXPECT_TRUE(eth1->Cells(0, beyond).endsWith(QStringLiteral("(Not supported in FW)")));
  EXPECT_FALSE(eth1->Rows().PovolenaEditace[size_t(beyond)]);
  EXPECT_FALSE(eth1->Cells(0, within).endsWith(QStringLiteral("(Not supported in FW)")));
  EXPECT_TRUE(eth1->Rows().PovolenaEditace[size_t(within)]);
  EXPECT_EQ(FillRecords().UnsupportedPortParamList.filter(QStringLiteral("Port3:")),
            QStringList{QStringLiteral("Port3:") + eth1->Rows().RowParam(beyond)->Popis});
  EXPECT_EQ(PortConfigBlocks[2][3], 4);  // its default
  EXPECT_EQ(StationImage.PortLength[3], 3);
}

TEST_F(ParamEditor, ImportedValuesMoveThroughTheirPagesDescriptions) {
  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto *move = form.findChild<QPushButton *>(QStringLiteral("butPresunImport"));
  auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));

  // Port 1: the send delay of the transparent protocol, in port 1's block.
  TStringGrid1 *com1 = form.GridByName(QStringLiteral("GridCom1"));
  const int delay = rowOf(com1, QStringLiteral("ZPOZDENI"));
  QStringList imported(delay, QString());
  imported[delay - 1] = QStringLiteral("75");
  com1->Rows().ASeznamImportHodnot = imported;
  com1->setExistImport(true);
  EXPECT_TRUE(com1->Rows().ImportVybran[size_t(delay)]);
  tabs->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tlacCom1")));
  ASSERT_TRUE(move->isVisible());
  snapshot();
  const auto port2 = PortConfigBlocks[1];
  QTest::mouseClick(move, Qt::LeftButton);
  EXPECT_EQ(PortConfigBlocks[0][0], 0x00);
  EXPECT_EQ(PortConfigBlocks[0][1], 75);
  EXPECT_EQ(PortConfigBlocks[1], port2);  // not port 2's copy
  EXPECT_TRUE(changed().isEmpty());
  EXPECT_EQ(com1->Cells(1, delay), QStringLiteral("75"));

  // The basic page: an enumeration moves by its item text.
  TStringGrid1 *vf = form.GridByName(QStringLiteral("GridVF"));
  const int speed = rowOf(vf, QStringLiteral("BITRATECOM1"));
  QStringList basic(speed, QString());
  basic[speed - 1] = QStringLiteral("57600");
  vf->Rows().ASeznamImportHodnot = basic;
  vf->setExistImport(true);
  tabs->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tlacVF")));
  QTest::mouseClick(move, Qt::LeftButton);
  EXPECT_EQ(changed(), QStringList{QStringLiteral("B101:06")});
}

// The radio frequency's row in the basic grid; -1 when it has none.
int FrequencyRow(TStringGrid1 *vf) {
  for (int r = 1; r < vf->RowCount(); ++r)
    if (vf->Rows().RowParam(r) && vf->Rows().RowParam(r)->JmenoPar == u"KMITOCET") return r;
  return -1;
}

// A value typed into the row's value dialog, opened by a double click, and
// Enter.
void EnterInRow(TStringGrid1 *vf, int row, const char *text) {
  testsupport::AnswerModal<TfEditRad>([text](TfEditRad *d) {
    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("eHodnota"));
    edit->clear();
    QTest::keyClicks(edit, QString::fromLatin1(text));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  const QPoint at = vf->visualRect(vf->Model()->index(row, 1)).center();
  QTest::mouseClick(vf->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(vf->viewport(), Qt::LeftButton, {}, at);
}

// A frequency typed off the grid of its channel spacing is asked about;
// No puts it onto the grid.
TEST(ParamEditorFrequency, OffGridFrequencyIsAskedAbout) {
  QTemporaryDir dir;
  auto write = [&](const char *name, const char *text) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(core::ToCp1250(QString::fromLatin1(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
  };
  write("ListMod.PAR",
        "MODUL\n  MODNAME=R; RADNAME=R; IDMOD=9; RFFILE=FREQ.PAR; COM=0; ETH=0;\n  TYPADDR=1; "
        "NUMADDR=1;\nEND\n");
  write("LISTCOM.PAR", "PROTOKOL\n  NAME=Transparent; ID=9; FILE=TRANSP.PAR; TYPPROT=SERLINE;\nEND\n");
  write("FREQ.PAR",
        "PARAMETR KMITOCET;\n  TEXT_E=Radio frequency; POZICE=52; DELKA=4; FORMAT=DEC; MULTI=0.00001; "
        "EDIT=LINE;\n"
        "  LIMITS=(400,470); INIT=433;\nEND\n"
        "PARAMETR KANROZTEC;\n  TEXT_E=Channel spacing; POZICE=56; EDIT=LIST; INIT=1;\n"
        "  FORMAT=VYCET[6.25 kHz(0),12.5 kHz(1),25 kHz(2)];\nEND\n");
  testsupport::ScriptedDialogs dialogs;
  ASSERT_NO_FATAL_FAILURE(paramstest::LoadModules(dir.path()));
  BasicConfigBlock[ModuleTypeIdByte - 1] = 9;
  BasicConfigBlock[55] = 1;  // 12.5 kHz
  StationImage.BasicLength = 100;

  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TStringGrid1 *vf = form.GridByName(QStringLiteral("GridVF"));
  const int row = FrequencyRow(vf);
  ASSERT_GT(row, 0);
  auto enter = [&](const char *text) { EnterInRow(vf, row, text); };
  auto stored = [] {
    return quint32(BasicConfigBlock[51] << 24 | BasicConfigBlock[52] << 16 | BasicConfigBlock[53] << 8 |
                   BasicConfigBlock[54]);
  };
  enter("440.0125");  // on the grid: no question
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(stored(), 44001250u);
  dialogs.answerMessage(core::mbNo);
  enter("440.00625");  // 440006.25 kHz is off the 12.5 kHz grid
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Frequency out of grid. Are you sure to used it?"));
  EXPECT_EQ(stored(), 44000000u);  // put onto the grid
  paramstest::UnloadModules();
}

// The shipped QX-300B gives its frequency in kHz: a value off its 25 kHz
// grid is asked about all the same, and No puts it onto the grid in kHz.
TEST(ParamEditorFrequency, OffGridFrequencyInKhzIsAskedAbout) {
  testsupport::ScriptedDialogs dialogs;
  ASSERT_NO_FATAL_FAILURE(paramstest::LoadModules());
  BasicConfigBlock[ModuleTypeIdByte - 1] = 24;
  BasicConfigBlock[55] = 2;  // 25 kHz
  StationImage.BasicLength = 124;

  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TStringGrid1 *vf = form.GridByName(QStringLiteral("GridVF"));
  const int row = FrequencyRow(vf);
  ASSERT_GT(row, 0);
  auto enter = [&](const char *text) { EnterInRow(vf, row, text); };
  auto stored = [] {
    return QByteArray(reinterpret_cast<const char *>(BasicConfigBlock.data() + 51), 3).toHex().toStdString();
  };
  enter("440025");  // on the grid: no question
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(stored(), "440025");
  dialogs.answerMessage(core::mbNo);
  enter("440006");
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Frequency out of grid. Are you sure to used it?"));
  EXPECT_EQ(stored(), "440000");  // put onto the grid
  paramstest::UnloadModules();
}

// Parameters continued by an appended one: one typed value fills both, each
// in its own form; an appended name the file lacks stores nothing.
class AppendedParams : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto write = [&](const char *name, const char *text) {
      QFile f(dir_.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(
          core::ToCp1250(QString::fromLatin1(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
    };
    write("ListMod.PAR",
          "MODUL\n  MODNAME=A; RADNAME=A; IDMOD=9; RFFILE=APP.PAR; COM=0; ETH=0;\n  TYPADDR=1; "
          "NUMADDR=1;\nEND\n");
    write("LISTCOM.PAR", "PROTOKOL\n  NAME=Transparent; ID=9; FILE=TRANSP.PAR; TYPPROT=SERLINE;\nEND\n");
    write(
        "APP.PAR",
        "PARAMETR CISLO;\n  TEXT_E=Device number; POZICE=64; DELKA=4; FORMAT=BCD; EDIT=LINE; "
        "APPEND=CISLO2; LIMITS=(0,99999999); INIT=0;\nEND\n"
        "PARAMETR CISLO2;\n  TEXT_E=Device number end; POZICE=68; DELKA=2; FORMAT=BCD; EDIT=LINE; "
        "LIMITS=(0,5000); INIT=0;\nEND\n"
        "PARAMETR POPIS;\n  TEXT_E=Label; ZDROJ=N; POZICE=40; DELKA=9; FORMAT=ASCII; EDIT=ASCII; "
        "APPEND=popis2;\nEND\n"
        "PARAMETR POPIS2;\n  TEXT_E=Label end; ZDROJ=N; POZICE=49; DELKA=9; FORMAT=ASCII; EDIT=ASCII;\nEND\n"
        "PARAMETR ODKAZ;\n  TEXT_E=Linked; POZICE=70; DELKA=2; FORMAT=DEC; EDIT=LINE; APPEND=NIKDE; "
        "INIT=0;\nEND\n");
    ASSERT_NO_FATAL_FAILURE(paramstest::LoadModules(dir_.path()));
    BasicConfigBlock[ModuleTypeIdByte - 1] = 9;
    StationImage.BasicLength = 100;
    StationImage.ExtendedLength = 100;
  }
  void TearDown() override { paramstest::UnloadModules(); }

  // Double-clicks the value of the parameter's row, on whichever page it is.
  static void editRow(TfParam &form, const QString &name) {
    for (TStringGrid1 *grid : form.findChildren<TStringGrid1 *>())
      for (int r = 1; r < grid->RowCount(); ++r)
        if (const TEditPar *par = grid->Rows().RowParam(r); par && par->JmenoPar == name) {
          auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
          for (QWidget *w = grid; w; w = w->parentWidget())
            if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
          const QPoint at = grid->visualRect(grid->Model()->index(r, 1)).center();
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
          QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
          return;
        }
    ADD_FAILURE() << "no row of " << name.toStdString();
  }
  // Types the text into the value dialog; Enter, then Esc when it stayed open.
  static void typeValue(const QString &text, bool *stayedOpen = nullptr) {
    testsupport::AnswerModal<TfEditRad>([text, stayedOpen](TfEditRad *d) {
      auto *edit = d->findChild<QLineEdit *>(QStringLiteral("eHodnota"));
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, text);
      QTest::keyClick(edit, Qt::Key_Return);
      if (stayedOpen) *stayedOpen = d->isVisible();
      if (d->isVisible()) QTest::keyClick(d, Qt::Key_Escape);
    });
  }
  static std::string bytes(const TConfigBlockBytes &block, int pos, int len) {
    return QByteArray(reinterpret_cast<const char *>(block.data() + pos - 1), len).toHex(' ').toStdString();
  }

  QTemporaryDir dir_;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(AppendedParams, BcdValueFillsBothParametersAndARefusedEndKeepsTheStoredStart) {
  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const struct {
    const char *typed, *stored;
  } cases[] = {
      {"123456784321", "12 34 56 78 43 21"},  // eight digits, then the appended four
      {"12345", "12 34 5f ff 00 00"},         // the start filled with F, the end with 0
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    typeValue(QString::fromLatin1(c.typed));
    editRow(form, QStringLiteral("CISLO"));
    EXPECT_EQ(bytes(BasicConfigBlock, 64, 6), c.stored);
  }
  // 9999 is beyond the end's limit: the range message, the dialog stays
  // open, and after Esc the start already stored stays.
  bool stayedOpen = false;
  typeValue(QStringLiteral("876543219999"), &stayedOpen);
  editRow(form, QStringLiteral("CISLO"));
  EXPECT_TRUE(stayedOpen);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, QStringLiteral("Valid range is 0..99999999"))
      << "the start's limits, also for the end";
  EXPECT_EQ(bytes(BasicConfigBlock, 64, 6), "87 65 43 21 00 00");
}

// The dialog shows both parts: Ok on the value as shown changes nothing.
TEST_F(AppendedParams, ValueShownIsBothPartsAndOkKeepsThem) {
  const quint8 value[6] = {0x12, 0x34, 0x56, 0x78, 0x43, 0x21};
  std::copy(std::begin(value), std::end(value), BasicConfigBlock.begin() + 63);
  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QString shown;
  testsupport::AnswerModal<TfEditRad>([&](TfEditRad *d) {
    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("eHodnota"));
    shown = edit->text();
    QTest::keyClick(edit, Qt::Key_Return);
  });
  editRow(form, QStringLiteral("CISLO"));
  EXPECT_EQ(shown, QStringLiteral("123456784321"));
  EXPECT_EQ(bytes(BasicConfigBlock, 64, 6), "12 34 56 78 43 21");
}

TEST_F(AppendedParams, TextFillsItsParameterLessOneCharacterAndTheRestWithinTheExtendedBlock) {
  // A text is its length byte and its characters padded with blanks. The
  // appended text ends at 57: stored within an extended block of 100, left
  // alone in one of 50.
  const struct {
    quint16 extendedLength;
    const char *end;
  } cases[] = {{100, "04 49 4a 4b 4c 20 20 20 20"}, {50, "00 00 00 00 00 00 00 00 00"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.extendedLength);
    ExtendedConfigBlock.fill(0);
    StationImage.ExtendedLength = c.extendedLength;
    TfParam form;
    form.FillAllPages(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    typeValue(QStringLiteral("ABCDEFGHIJKL"));
    editRow(form, QStringLiteral("POPIS"));
    EXPECT_EQ(bytes(ExtendedConfigBlock, 40, 9), "08 41 42 43 44 45 46 47 48");
    EXPECT_EQ(bytes(ExtendedConfigBlock, 49, 9), c.end);
  }
}

TEST_F(AppendedParams, MissingAppendedParameterIsNamedAndNothingIsStored) {
  TfParam form;
  form.FillAllPages(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const qsizetype before = dialogs.messages.size();
  bool stayedOpen = true;
  typeValue(QStringLiteral("77"), &stayedOpen);
  editRow(form, QStringLiteral("ODKAZ"));
  EXPECT_FALSE(stayedOpen) << "Ok closes the dialog as accepted";
  ASSERT_GT(dialogs.messages.size(), before);
  EXPECT_EQ(dialogs.messages[before].text, QStringLiteral("Appended parameter not found."));
  EXPECT_EQ(bytes(BasicConfigBlock, 70, 2), "00 00");
}

}  // namespace
