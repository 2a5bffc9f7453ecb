// The address dialog: refused addresses keep it open, an accepted one goes
// into the image's table and its encoded form.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

#include "../sampleconfig_test.h"
#include "core/obecunit.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/addrtable.h"
#include "params/imagefromdb.h"
#include "params/ui/dbpage.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"

using namespace params;
using namespace paramstest;

namespace {

class EditAddressDialog : public SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    setModule(24);  // QX-300B: three addresses, typaddr 2
    network::Net().ActiveNa = 0x8001;
    network::Net().ActiveNaIaList = {1, 2, 5};
    InitWorkList();
    StationImage.AddrNa = {0, 0x8001, 0x8200, 0x8200};
    StationImage.AddrIa = {0, 5, 1, 1};
    StationImage.AddrRoute = {0, 8, 0, 0};  // port 9 on a module of 3 ports
  }
  void TearDown() override {
    network::Net().ActiveNa = 0;
    network::Net().ActiveNaIaList.clear();
    AddrWorkList().clear();
    SampleConfig::TearDown();
  }
  static void type(TfEditAdr *d, const char *na, const char *ia) {
    d->findChild<QLineEdit *>(u"eCisSite"_qs)->setText(QString::fromLatin1(na));
    d->findChild<QLineEdit *>(u"eLogCis"_qs)->setText(QString::fromLatin1(ia));
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
  }
};

TEST_F(EditAddressDialog, RefusedValuesKeepTheDialogOpen) {
  testsupport::AnswerModal<TfEditAdr>([](TfEditAdr *d) {
    EXPECT_EQ(d->findChild<QSpinBox *>(u"eCisPortu"_qs)->value(), 1);  // stored port 9 shown as 1
    type(d, "0000", "5");
    EXPECT_TRUE(d->isVisible());
    type(d, "8123", "255");
    EXPECT_TRUE(d->isVisible());
    type(d, "8001", "2");  // used elsewhere in the network
    EXPECT_TRUE(d->isVisible());
    type(d, "8001", "5");  // its own IA is kept
  });
  EXPECT_TRUE(EditAddress(false, 1, 0));
  QStringList texts;
  for (const auto &m : dialogs_.messages) texts << m.text;
  EXPECT_EQ(texts, QStringList({u"Network address out of range."_qs, u"Interface address out of range."_qs,
                                u"Interface address 2 exist yet."_qs}));
}

TEST_F(EditAddressDialog, AddedAddressIsStoredAndEncoded) {
  testsupport::AnswerModal<TfEditAdr>([](TfEditAdr *d) {
    EXPECT_EQ(d->findChild<QLineEdit *>(u"eCisSite"_qs)->text(), u"8001"_qs);
    EXPECT_EQ(d->findChild<QLineEdit *>(u"eLogCis"_qs)->text(), u"3"_qs);  // first free IA
    d->findChild<QSpinBox *>(u"eCisPortu"_qs)->setValue(2);
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
  });
  EXPECT_TRUE(EditAddress(true, 0, 0));
  EXPECT_FALSE(IsIaFree(3));
  const TProm98 image = StationImage;
  DecodeAddrTable();
  EXPECT_EQ(StationImage.AddrNa[2], 0x8001);
  EXPECT_EQ(StationImage.AddrIa[2], 3);
  EXPECT_EQ(StationImage.AddrRoute[2] & 7, 1);
  EXPECT_EQ(image.AddrIa[2], 3);
}

// An emptied port is refused by Ok, by Enter as by the mouse, with a word:
// the table is kept.
TEST_F(EditAddressDialog, AnEmptiedPortIsRefusedByOk) {
  const TProm98 before = StationImage;
  for (const bool enter : {true, false}) {
    SCOPED_TRACE(enter);
    dialogs_.messages.clear();
    testsupport::AnswerModal<TfEditAdr>([&](TfEditAdr *d) {
      auto *port = d->findChild<QSpinBox *>(u"eCisPortu"_qs);
      QTest::mouseClick(port->findChild<QLineEdit *>(), Qt::LeftButton);
      QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(port, Qt::Key_Backspace);
      if (enter)
        QTest::keyClick(port, Qt::Key_Return);
      else
        QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
      EXPECT_TRUE(d->isVisible());
      ASSERT_EQ(dialogs_.messages.size(), 1);
      EXPECT_EQ(dialogs_.messages[0].text, u"Port is empty."_qs);
      EXPECT_EQ(d->focusWidget(), port);
      QTest::mouseClick(d->findChild<QPushButton *>(u"Button2"_qs), Qt::LeftButton);
    });
    EXPECT_FALSE(EditAddress(false, 1, 0));
    EXPECT_EQ(StationImage.AddrRoute, before.AddrRoute);
  }
}

// The "Duplicate" box: offered for a new station of a network with more
// than one station while the basic page shows; the choice comes back. The
// focus starts in the field the user types.
TEST_F(EditAddressDialog, DuplicateBoxIsOfferedOnlyWhereItApplies) {
  network::TDBXML &db = network::Dbf1;
  db.Clear();
  db.SetActive(true);
  db.Add();
  db.Add();
  struct Case {
    bool offer, basic;
    int records;
    bool shown;
  } cases[] = {
      {true, true, 2, true}, {false, true, 2, false}, {true, false, 2, false}, {true, true, 1, false}};
  for (const Case &c : cases) {
    if (c.records == 1) {
      db.Clear();
      db.SetActive(true);
      db.Add();
    }
    EditAddressOffer() = {c.offer, c.basic, false};
    testsupport::AnswerModal<TfEditAdr>([&](TfEditAdr *d) {
      auto *box = d->findChild<QCheckBox *>(u"cDuplic"_qs);
      EXPECT_EQ(box->isVisible(), c.shown) << c.offer << c.basic << c.records;
      EXPECT_TRUE(box->isChecked());
      // The first station's network address is typed; a later one's IA.
      QWidget *focus = d->focusWidget();
      EXPECT_EQ(focus ? focus->objectName() : QString(), c.records == 1 ? u"eCisSite"_qs : u"eLogCis"_qs);
      QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
    });
    ASSERT_TRUE(EditAddress(true, 0, 0));
    EXPECT_EQ(EditAddressOffer().DuplicateTicked, c.shown);
  }
  EditAddressOffer() = {};
  db.Clear();
}

// Addresses of the active network name the station: its IA list in the
// main window's row and, where the editor's fields are empty, its name and
// short name; addresses the port protocol forbids are left out.
TEST_F(EditAddressDialog, NamesFromAddresses) {
  testsupport::FakeNetwork network;
  network.setRows({u"\t\t"_qs, u"A1\tPump\t5"_qs}, {0, 0x400101});
  network.modifikovany = 1;
  struct Fields : StationNameFields {
    QString Name() const override { return name; }
    void SetName(const QString &t) override { name = t; }
    QString Shortcut() const override { return shortcut; }
    void SetShortcut(const QString &t) override { shortcut = t; }
    int ListedStationRow() const override { return row; }
    QString name, shortcut;
    int row = 1;
  } fields;
  SetStationNameFields(&fields);
  StationImage.AddrNa = {0, 0x8001, 0x8001, 0x9000};
  StationImage.AddrIa = {0, 12, 7, 4};
  StationImage.AddrRoute = {0, 0, 1, 0};
  // Port 2's protocol forbids address 7.
  BasicConfigBlock[98 + 9] = 0x00, BasicConfigBlock[99 + 9] = 0x33;
  core::ProtocolAddrRuleCount = 1;
  core::ProtocolAddrRules[0] = {0x33, 1, {7}, false, u"P33"_qs};
  EXPECT_TRUE(SetNamesFromAddresses());
  EXPECT_EQ(core::GetStationIaText(1), u"12"_qs);
  EXPECT_EQ(fields.name, u"12"_qs);
  EXPECT_EQ(fields.shortcut, u"12"_qs);
  EXPECT_EQ(core::GetStationShortcut(1), u"12"_qs);

  // Filled fields stay as they are.
  fields.name = u"Pump"_qs;
  fields.shortcut = u"A1"_qs;
  core::ProtocolAddrRuleCount = 0;
  EXPECT_TRUE(SetNamesFromAddresses());
  EXPECT_EQ(core::GetStationIaText(1), u"12,7"_qs);
  EXPECT_EQ(fields.name, u"Pump"_qs);
  EXPECT_EQ(core::GetStationShortcut(1), u"A1"_qs);

  // A station read from the air is not listed: its row stays as it was.
  fields.row = 0;
  fields.shortcut.clear();
  StationImage.AddrIa = {0, 14, 7, 4};
  EXPECT_TRUE(SetNamesFromAddresses());
  EXPECT_EQ(fields.shortcut, u"14"_qs);
  EXPECT_EQ(core::GetStationIaText(1), u"12,7"_qs);
  EXPECT_EQ(core::GetStationShortcut(1), u"A1"_qs);
  SetStationNameFields(nullptr);
}

// The editor's address buttons against the image's table.
TEST_F(EditAddressDialog, EditorAddressButtons) {
  StationImage.AddrRoute = {0, 1, 0, 0};  // port 2
  TfParam form;
  form.Pages().ActiveNa = 0x8001;
  form.FillAllPages(false);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto *tabs = form.findChild<QTabWidget *>(u"NazevVF"_qs);
  tabs->setCurrentWidget(form.findChild<QWidget *>(u"tlacAdresy"_qs));
  TStringGrid1 *grid = form.GridByName(u"GridAdr"_qs);
  ASSERT_EQ(grid->Model()->Cell(0, 1), u"8001H"_qs);

  testsupport::AnswerModal<TfEditAdr>([](TfEditAdr *d) {
    d->findChild<QLineEdit *>(u"eLogCis"_qs)->setText(u"9"_qs);
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
  });
  QTest::mouseClick(form.findChild<QPushButton *>(u"Button32"_qs), Qt::LeftButton);
  EXPECT_EQ(StationImage.AddrIa[2], 9);
  EXPECT_EQ(grid->Model()->Cell(3, 2), u"9"_qs);
  EXPECT_TRUE(form.BylaZmena);

  // Remove the first row: its entry is freed and moves behind the others.
  grid->setCurrentIndex(grid->model()->index(1, 0));
  QTest::mouseClick(form.findChild<QPushButton *>(u"butSmazAdresu"_qs), Qt::LeftButton);
  EXPECT_EQ(StationImage.AddrNa[1], 0x8001);
  EXPECT_EQ(StationImage.AddrIa[1], 9);
  EXPECT_EQ(StationImage.AddrNa[2], 0x8200);
  EXPECT_TRUE(IsIaFree(5));
  EXPECT_EQ(grid->Model()->Cell(3, 1), u"9"_qs);
  EXPECT_TRUE(grid->Model()->Cell(0, 2).isEmpty());
}

// The editor's own addresses count as used even where the network does not
// list them yet (a station read from the air): Add proposes past them and
// refuses them.
TEST_F(EditAddressDialog, EditorAddsItsOwnAddressesToTheUsedOnes) {
  StationImage.AddrIa = {0, 3, 1, 1};  // the network lists 1, 2 and 5
  TfParam form;
  form.Pages().ActiveNa = 0x8001;
  form.FillAllPages(false);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto *tabs = form.findChild<QTabWidget *>(u"NazevVF"_qs);
  tabs->setCurrentWidget(form.findChild<QWidget *>(u"tlacAdresy"_qs));
  ASSERT_EQ(form.GridByName(u"GridAdr"_qs)->Model()->Cell(3, 1), u"3"_qs);
  QString proposed;
  testsupport::AnswerModal<TfEditAdr>([&](TfEditAdr *d) {
    proposed = d->findChild<QLineEdit *>(u"eLogCis"_qs)->text();
    type(d, "8001", "3");
    EXPECT_TRUE(d->isVisible());
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button2"_qs), Qt::LeftButton);
  });
  QTest::mouseClick(form.findChild<QPushButton *>(u"Button32"_qs), Qt::LeftButton);
  EXPECT_EQ(proposed, u"4"_qs);
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.last().text, u"Interface address 3 exist yet."_qs);
  EXPECT_EQ(StationImage.AddrIa[2], 1);  // nothing added
}

// A network file as an earlier version left it, its entries 2 and 4 to 6
// left out: the IAs of the entries after the gap are used, and Add refuses
// them for another station.
TEST_F(EditAddressDialog, AnIaPastAGapInTheNetworkFileIsRefused) {
  const QString file = dir_.filePath(u"gap.DBR"_qs);
  {
    network::TDBXML net;
    net.SetTableName(file);
    net.SetActive(true);
    net.Append();
    net.SetPol("ZM", "ZKRATKA", u"A1"_qs);
    net.SetPol("VF", "ADRUNI", u"1001"_qs);
    net.SetPol("VF", "MODUL", u"24"_qs);
    for (int e : {1, 3, 7}) net.SetSevatAddr(e, 0x8001, quint16(e == 1 ? 5 : e == 3 ? 6 : 7), 0);
    ASSERT_TRUE(net.Save());
  }
  network::TDBXML net;
  net.SetTableName(file);
  const auto cleared = qScopeGuard([] { network::ClearNetwork(); });
  ASSERT_TRUE(network::ReadNetwork(net));
  ASSERT_EQ(network::Net().ActiveNa, 0x8001);
  StationImage.AddrIa = {0, 3, 1, 1};
  TfParam form;
  form.Pages().ActiveNa = 0x8001;
  form.FillAllPages(false);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto *tabs = form.findChild<QTabWidget *>(u"NazevVF"_qs);
  tabs->setCurrentWidget(form.findChild<QWidget *>(u"tlacAdresy"_qs));
  testsupport::AnswerModal<TfEditAdr>([](TfEditAdr *d) {
    type(d, "8001", "7");
    EXPECT_TRUE(d->isVisible());
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button2"_qs), Qt::LeftButton);
  });
  QTest::mouseClick(form.findChild<QPushButton *>(u"Button32"_qs), Qt::LeftButton);
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.last().text, u"Interface address 7 exist yet."_qs);
  EXPECT_EQ(StationImage.AddrIa[2], 1);  // nothing added
}

// A typed number the 16-bit IA cannot hold, or an NA that is not hex (any NA
// is valid for address type 3), is refused with the field's message and
// keeps the dialog open: never wrapped (70000 is not 4464) nor read as 0.
TEST_F(EditAddressDialog, OutOfRangeOrNonHexIsRefusedNotWrapped) {
  const int m = FindModuleIndex(24);
  ASSERT_GE(m, 1);
  TModuleEntry &module = ModuleTable[size_t(m - 1)];
  const auto restore = qScopeGuard([&module, typaddr = module.typaddr] { module.typaddr = typaddr; });
  struct Case {
    int typaddr;
    const char *na, *ia, *message;
  };
  for (const Case &c : {Case{2, "0123", "70000", "Interface address out of range."},
                        Case{2, "0123", "99999", "Interface address out of range."},
                        Case{2, "8002", "65537", "Interface address out of range."},
                        Case{3, "GGGG", "6", "Network address out of range."},
                        Case{3, "12G4", "6", "Network address out of range."}}) {
    SCOPED_TRACE(std::string(c.na) + "/" + c.ia);
    module.typaddr = decltype(module.typaddr)(c.typaddr);
    dialogs_.messages.clear();
    const auto na = StationImage.AddrNa;
    const auto ia = StationImage.AddrIa;
    testsupport::AnswerModal<TfEditAdr>([&c](TfEditAdr *d) {
      for (auto [name, text] : {std::pair{u"eCisSite"_qs, c.na}, std::pair{u"eLogCis"_qs, c.ia}}) {
        auto *edit = d->findChild<QLineEdit *>(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        EXPECT_EQ(edit->text(), QString::fromLatin1(text));
      }
      QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
      EXPECT_TRUE(d->isVisible());
      QTest::mouseClick(d->findChild<QPushButton *>(u"Button2"_qs), Qt::LeftButton);
    });
    EXPECT_FALSE(EditAddress(false, 1, 0));
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages.first().text, QString::fromLatin1(c.message));
    EXPECT_EQ(StationImage.AddrNa, na);
    EXPECT_EQ(StationImage.AddrIa, ia);
  }
}

}  // namespace
