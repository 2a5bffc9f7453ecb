// The relay table editor, the station routing table editor and the ID
// dialog driven with real key and mouse events.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <string>

#include "controls/ui/tstringgrid.h"
#include "core/globprom.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/stationimage.h"
#include "params/ui/routingeditors.h"
#include "routing/ui/routingentries.h"
#include "routing/ui/tfeditret.h"
#include "routing/ui/tfidsmertab.h"
#include "routing/ui/tfststanice.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::hex;

void setRelay(quint8 flags, const QByteArray &bytes) {
  params::TRelayRec &t = params::StationImage.RelayTables[1];
  t.Flags = flags;
  t.Count = quint8(bytes.size());
  for (int i = 0; i < bytes.size(); ++i) t.Data[size_t(i + 1)] = quint8(bytes[i]);
}
QByteArray relay() {
  const params::TRelayRec &t = params::StationImage.RelayTables[1];
  return QByteArray(reinterpret_cast<const char *>(t.Data.data()) + 1, t.Count);
}
void setPort(int port, const QByteArray &bytes) {
  params::TDataST1 &t = params::StationImage.RouteTables[size_t(port)];
  t.Delka = quint8(bytes.size());
  for (int i = 0; i < bytes.size(); ++i) t.Data[size_t(i + 1)] = quint8(bytes[i]);
}
QByteArray port(int p) {
  const params::TDataST1 &t = params::StationImage.RouteTables[size_t(p)];
  return QByteArray(reinterpret_cast<const char *>(t.Data.data()) + 1, t.Delka);
}

template <class W>
W *child(QWidget *w, const char *name) {
  W *c = w->findChild<W *>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

void retype(QLineEdit *edit, const QString &text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

class RoutingEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    params::ResetImageState();
    params::RelayTableList.clear();
    network::ClearNetwork();
    network::Net().ActiveNa = 0x0102;
    core::ResetState();
  }
  void TearDown() override {
    params::ResetImageState();
    params::RelayTableList.clear();
    network::ClearNetwork();
    core::ResetState();
  }
};

}  // namespace

TEST_F(RoutingEditors, RelayFieldsTextAndHexStayInStep) {
  setRelay(0, hex("ff8305ff80"));
  testsupport::AnswerModal<TfEditRet>([](TfEditRet *d) {
    auto *edit1 = child<QLineEdit>(d, "Edit1");
    auto *edit2 = child<QLineEdit>(d, "Edit2");
    auto *primo = child<QLineEdit>(d, "ePrimo");
    EXPECT_EQ(edit1->text(), u"Pe 5 Se");
    EXPECT_EQ(primo->text(), u"5");
    EXPECT_EQ(edit2->text(), u"FF 83 05 FF 80");
    EXPECT_TRUE(child<QRadioButton>(d, "ButPevna")->isChecked());

    retype(primo, u"20..32,50"_qs);
    EXPECT_EQ(edit1->text(), u"Pe 20 Ae 32 50 Se");
    EXPECT_EQ(edit2->text(), u"FF 83 14 FF 85 20 32 FF 80");

    auto *otherVia = child<QLineEdit>(d, "eOstPres");
    auto *otherDirect = child<QCheckBox>(d, "chOstPrimo");
    QTest::mouseClick(otherDirect, Qt::LeftButton, {}, QPoint(5, otherDirect->height() / 2));
    EXPECT_TRUE(otherDirect->isChecked());
    EXPECT_EQ(edit1->text(), u"Pe 20 Ae 32 50 De Se");
    retype(otherVia, u"7"_qs);
    EXPECT_FALSE(otherDirect->isChecked());
    EXPECT_EQ(edit1->text(), u"Pe 20 Ae 32 50 Ve 7 Se");
    QTest::mouseClick(otherDirect, Qt::LeftButton, {}, QPoint(5, otherDirect->height() / 2));
    EXPECT_TRUE(otherVia->text().isEmpty());

    retype(edit2, u"FF 82 1F 28 FF 85 2D 32 FF 80"_qs);
    EXPECT_EQ(edit1->text(), u"Ce 31 40 Ae 45 50 Se");
    EXPECT_EQ(child<QLineEdit>(d, "ePresKam")->text(), u"31/40..45,50");
    EXPECT_TRUE(primo->text().isEmpty());
    QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditRelayTable());
  EXPECT_EQ(relay(), hex("ff821f28ff852d32ff80"));
  ASSERT_EQ(params::RelayTableList.size(), 1);  // put into the list
  EXPECT_EQ(params::RelayTableList[0].mid(4, 10), relay());
}

// An IA of 255 would be the byte that starts a token: typed into the text,
// the direct list or "Other via" it is refused like any number a byte cannot
// hold, and the station's table stays as it was.
TEST_F(RoutingEditors, AnIaOf255IsRefusedAndTheTableKept) {
  testsupport::ScriptedDialogs dialogs;
  for (const char *field : {"Edit1", "ePrimo", "eOstPres"}) {
    SCOPED_TRACE(field);
    setRelay(0, hex("ff8305ff80"));
    dialogs.messages.clear();
    testsupport::AnswerModal<TfEditRet>([field, &dialogs](TfEditRet *d) {
      auto *edit = child<QLineEdit>(d, field);
      retype(edit, QString::fromLatin1(field == std::string("Edit1") ? "Pe 255 Se" : "255"));
      QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, u"Value out of range.");
      EXPECT_TRUE(d->isVisible());
      QTest::mouseClick(child<QPushButton>(d, "butStorno"), Qt::LeftButton);
    });
    EXPECT_FALSE(EditRelayTable());
    EXPECT_EQ(relay(), hex("ff8305ff80"));
  }
}

// Words that are no numbers, typed into the text, an item list or the hex
// bytes, would be taken as 0 (a hex word not of two digits lost one): "&Ok" names the first of them and puts
// the focus where it was typed, and the station's table stays as it was.
TEST_F(RoutingEditors, ATypedWordThatIsNoNumberIsRefusedByName) {
  testsupport::ScriptedDialogs dialogs;
  const struct {
    const char *field, *typed, *word;
  } cases[] = {
      {"Edit1", "pe 5 Se", "pe"},   // a token word in the wrong case
      {"ePrimo", "11,1 2", "1 2"},  // a blank instead of a comma
      {"ePrimo", "20..", ""},       // a range without its end
      {"ePresKam", "31/40,4x5", "4x5"},
      {"ePresKam", "3l/40", "3l"},          // the relay IA
      {"Edit2", "FF 83 O5 FF 80", "O5"},    // a letter O for a zero
      {"Edit2", "FF 83 5 FF 80", "5"},      // a lone digit read as 00
      {"Edit2", "FF 83 051 FF 80", "051"},  // a third digit left out
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    setRelay(0, hex("ff8305ff80"));
    dialogs.messages.clear();
    testsupport::AnswerModal<TfEditRet>([&c, &dialogs](TfEditRet *d) {
      auto *edit = child<QLineEdit>(d, c.field);
      retype(edit, QString::fromLatin1(c.typed));
      QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text,
                u"'"_qs + QString::fromLatin1(c.word) + u"' is not a valid integer value"_qs);
      EXPECT_TRUE(d->isVisible());
      EXPECT_EQ(d->focusWidget(), edit);
      QTest::keyClick(edit, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditRelayTable());
    EXPECT_EQ(relay(), hex("ff8305ff80"));
  }
  // Hex and a typed 0 are numbers.
  setRelay(0, hex("ff8305ff80"));
  dialogs.messages.clear();
  testsupport::AnswerModal<TfEditRet>([](TfEditRet *d) {
    retype(child<QLineEdit>(d, "ePrimo"), u"0x1F,0"_qs);
    QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditRelayTable());
  EXPECT_EQ(relay(), hex("ff831f00ff80"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A number past an IA typed into "Other via" stays as typed when the field
// is left, so the field and the text agree when Ok refuses it.
TEST_F(RoutingEditors, OtherViaKeepsATypedNumberPastAnIaForOkToRefuse) {
  testsupport::ScriptedDialogs dialogs;
  setRelay(0, hex("ff8305ff80"));
  testsupport::AnswerModal<TfEditRet>([&dialogs](TfEditRet *d) {
    auto *otherVia = child<QLineEdit>(d, "eOstPres");
    retype(otherVia, u"300"_qs);
    QTest::keyClick(otherVia, Qt::Key_Tab);
    EXPECT_NE(d->focusWidget(), otherVia);
    EXPECT_EQ(otherVia->text(), u"300");
    EXPECT_EQ(child<QLineEdit>(d, "Edit1")->text(), u"Pe 5 Ve 300 Se");
    QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, u"Value out of range.");
    EXPECT_EQ(otherVia->text(), u"300");
    QTest::mouseClick(child<QPushButton>(d, "butStorno"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditRelayTable());
  EXPECT_EQ(relay(), hex("ff8305ff80"));
}

// with its message, and the station's table stays as it was; 250 bytes are
// taken.
TEST_F(RoutingEditors, ATableLongerThanARecordHoldsIsRefused) {
  testsupport::ScriptedDialogs dialogs;
  setRelay(0, hex("ff8305ff80"));
  const auto text = [](int ias) { return u"Pe"_qs + u" 5"_qs.repeated(ias) + u" Se"_qs; };
  testsupport::AnswerModal<TfEditRet>([&](TfEditRet *d) {
    auto *edit1 = child<QLineEdit>(d, "Edit1");
    retype(edit1, text(260));
    QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, u"Relay table too long.");
    EXPECT_TRUE(d->isVisible());
    retype(edit1, text(246));  // FF 83, 246 IAs, FF 80
    QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditRelayTable());
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(relay().size(), 250);
  EXPECT_TRUE(relay().endsWith(hex("ff80")));
}

// A table the user empties is accepted into the image as empty, and the
// station's record in the list stays as it was: an empty table is none.
TEST_F(RoutingEditors, AnEmptiedRelayTableLeavesTheStationsRecord) {
  const QList<QByteArray> stored = {hex("04000102ff8305ff80f3"), hex("0400aaaaff86ff80a4")};
  params::RelayTableList = stored;
  setRelay(0, hex("ff8305ff80"));
  testsupport::AnswerModal<TfEditRet>([](TfEditRet *d) {
    retype(child<QLineEdit>(d, "Edit1"), QString());
    EXPECT_TRUE(child<QLineEdit>(d, "Edit2")->text().isEmpty());
    QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditRelayTable());
  EXPECT_EQ(params::StationImage.RelayTables[1].Count, 0);
  EXPECT_EQ(params::RelayTableList, stored);
}

TEST_F(RoutingEditors, AutomaticTableOpensDisabledAndKeepsItsFlag) {
  setRelay(0x13, hex("ff86ff80"));
  testsupport::AnswerModal<TfEditRet>([](TfEditRet *d) {
    EXPECT_TRUE(child<QRadioButton>(d, "ButAuto")->isChecked());
    for (const char *name : {"Edit1", "Edit2", "ePrimo", "ePresKam", "eOstPres", "chOstPrimo"})
      EXPECT_FALSE(child<QWidget>(d, name)->isEnabled()) << name;
    QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditRelayTable());
  EXPECT_EQ(params::StationImage.RelayTables[1].Flags, 0x13);
  EXPECT_EQ(relay(), hex("ff86ff80"));

  // Cancel, and Ok on a service record, leave the image alone.
  testsupport::AnswerModal<TfEditRet>([](TfEditRet *d) {
    QTest::mouseClick(child<QRadioButton>(d, "ButPevna"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(d, "butStorno"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditRelayTable());
  EXPECT_EQ(params::StationImage.RelayTables[1].Flags, 0x13);
  core::State().ServiceRecordMode = true;
  testsupport::AnswerModal<TfEditRet>([](TfEditRet *d) {
    EXPECT_FALSE(child<QRadioButton>(d, "ButPevna")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(d, "butStorno")->isVisible());
    retype(child<QLineEdit>(d, "Edit1"), u"Pe 9 Se"_qs);
    QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditRelayTable());
  EXPECT_EQ(relay(), hex("ff86ff80"));
}

TEST_F(RoutingEditors, StationRoutingTableGridHexAndDatabaseColumn) {
  setPort(2, hex("04ff9105111eff9221ff9003"));
  testsupport::AnswerModal<TfST_Stanice>([](TfST_Stanice *d) {
    auto *grid = child<controls::TStringGrid>(d, "Seznam");
    EXPECT_EQ(grid->Cells(0, 1), u"5");
    EXPECT_EQ(grid->Cells(1, 1), u"17..20");
    EXPECT_EQ(grid->Cells(2, 1), u"17 30-33");
    EXPECT_EQ(child<QSpinBox>(d, "ePocAdr")->value(), 4);
    EXPECT_EQ(child<QSpinBox>(d, "eID")->value(), 3);
    EXPECT_EQ(child<QLineEdit>(d, "eStan")->text(), u"04 FF 91 05 11 1E FF 92 21 FF 90 03");
    EXPECT_TRUE(child<QLineEdit>(d, "eDBF")->text().isEmpty());  // no matching record

    // The IA editor over a clicked row leaves its address range in view.
    const QRect iaCell = grid->visualRect(grid->Model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, iaCell.center());
    ASSERT_TRUE(child<QSpinBox>(d, "eAR")->isVisible());
    EXPECT_FALSE(
        child<QSpinBox>(d, "eAR")->geometry().intersects(grid->visualRect(grid->Model()->index(1, 1))));

    // Add a destination and type its IA and addresses.
    QTest::mouseClick(child<QPushButton>(d, "butPridat"), Qt::LeftButton);
    auto *ar = child<QSpinBox>(d, "eAR");
    EXPECT_TRUE(ar->isVisible());
    ar->setValue(9);
    EXPECT_EQ(grid->Cells(0, 2), u"9");
    grid->Model()->setData(grid->Model()->index(2, 2), u"255"_qs);
    EXPECT_EQ(child<QLineEdit>(d, "eStan")->text(), u"04 FF 91 05 11 1E FF 92 21 FF 91 09 FF FF FF 90 03");
    QSpinBox *id = child<QSpinBox>(d, "eID");
    id->setFocus();
    QTest::keyClick(id, Qt::Key_Up);
    EXPECT_TRUE(child<QLineEdit>(d, "eStan")->text().endsWith(u"FF 90 04"));
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("04ff9105111eff9221ff9109ffffff9004"));

  // Hex typed into "Station" refills the grid; Cancel keeps the image.
  testsupport::AnswerModal<TfST_Stanice>([](TfST_Stanice *d) {
    retype(child<QLineEdit>(d, "eStan"), u"02 FF 91 07 01 FF 90 01"_qs);
    auto *grid = child<controls::TStringGrid>(d, "Seznam");
    EXPECT_EQ(grid->Cells(0, 1), u"7");
    EXPECT_EQ(grid->Cells(2, 1), u"1");
    EXPECT_TRUE(grid->Cells(0, 2).isEmpty());
    QTest::mouseClick(child<QPushButton>(d, "butStorno"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("04ff9105111eff9221ff9109ffffff9004"));

  // No entries left: N FF 90 ID.
  testsupport::AnswerModal<TfST_Stanice>([](TfST_Stanice *d) {
    auto *grid = child<controls::TStringGrid>(d, "Seznam");
    grid->setCurrent(0, 1);
    QTest::mouseClick(child<QPushButton>(d, "butOdebrat"), Qt::LeftButton);
    grid->setCurrent(0, 1);
    QTest::mouseClick(child<QPushButton>(d, "butOdebrat"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("04ff9004"));
}

// A stored N of 0 or an ID above 32 is shown as it is and stays in the
// table through an edit; moved off it, the arrows are in their range again.
TEST_F(RoutingEditors, StationRoutingTableKeepsAStoredCountOrIdTheFieldsWouldClamp) {
  setPort(2, hex("00ff910501ff9028"));
  testsupport::AnswerModal<TfST_Stanice>([](TfST_Stanice *d) {
    EXPECT_EQ(child<QSpinBox>(d, "ePocAdr")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(d, "eID")->value(), 40);
    auto *grid = child<controls::TStringGrid>(d, "Seznam");
    grid->Model()->setData(grid->Model()->index(1, 2), u"1 2"_qs);
    EXPECT_EQ(child<QLineEdit>(d, "eStan")->text(), u"00 FF 91 05 01 02 FF 90 28");
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("00ff91050102ff9028"));

  testsupport::AnswerModal<TfST_Stanice>([](TfST_Stanice *d) {
    auto *count = child<QSpinBox>(d, "ePocAdr");
    auto *id = child<QSpinBox>(d, "eID");
    count->setFocus();
    QTest::keyClick(count, Qt::Key_Up);
    QTest::keyClick(count, Qt::Key_Down);
    EXPECT_EQ(count->value(), 1);
    id->setFocus();
    QTest::keyClick(id, Qt::Key_Down);
    EXPECT_EQ(id->value(), 32);
    QTest::keyClick(id, Qt::Key_Up);
    EXPECT_EQ(id->value(), 32);
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("01ff91050102ff9020"));
}

// The destination addresses are typed into their cell; the range column
// takes no typing.
TEST_F(RoutingEditors, StationRoutingTableDestinationsAreTypedIntoTheGrid) {
  setPort(2, hex("04ff9105111eff9003"));
  testsupport::AnswerModal<TfST_Stanice>([](TfST_Stanice *d) {
    auto *grid = child<controls::TStringGrid>(d, "Seznam");
    const auto cellEditor = [grid]() -> QLineEdit * {
      for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        if (e->isVisible()) return e;
      return nullptr;
    };
    grid->setCurrent(2, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit *editor = cellEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, u"17 30-33 40"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return child<QLineEdit>(d, "eStan")->text() == u"04 FF 91 05 11 1E FF 92 21 28 FF 90 03"_qs; },
        30000));
    EXPECT_EQ(child<QLineEdit>(d, "eStan")->text(), u"04 FF 91 05 11 1E FF 92 21 28 FF 90 03"_qs);
    grid->setCurrent(1, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(cellEditor(), nullptr);
    EXPECT_FALSE(grid->CellEditOpen());
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("04ff9105111eff922128ff9003"));
}

TEST_F(RoutingEditors, StationRoutingTableOverTheTableSpaceIsRefused) {
  setPort(2, hex("04ff9105111eff9003"));
  testsupport::ScriptedDialogs dialogs;
  testsupport::AnswerModal<TfST_Stanice>([&dialogs](TfST_Stanice *d) {
    auto *grid = child<controls::TStringGrid>(d, "Seznam");
    auto *stan = child<QLineEdit>(d, "eStan");
    auto *warning = child<QLabel>(d, "lTooLong");
    EXPECT_FALSE(warning->isVisible());
    // 1..252 after IA 5: N, FF 91 05, 252 addresses, FF 90, ID = 259 bytes.
    QStringList many;
    for (int a = 1; a <= 252; ++a) many << QString::number(a);
    grid->Model()->setData(grid->Model()->index(1, 2), many.join(u' '));
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(warning->text().contains(u"259"));
    EXPECT_EQ(stan->text(), u"04 FF 91 05 11 1E FF 90 03");  // the table keeps what fitted
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.contains(u"259"));
    // 248 addresses fit exactly: 255 bytes.
    many = many.mid(0, 248);
    grid->Model()->setData(grid->Model()->index(1, 2), many.join(u' '));
    EXPECT_FALSE(warning->isVisible());
    EXPECT_TRUE(stan->text().endsWith(u"F7 F8 FF 90 03"));
    // Hex too long for the table is refused as well.
    retype(stan, QStringLiteral("01 ").repeated(256).trimmed());
    EXPECT_TRUE(warning->isVisible());
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 2);
    QTest::mouseClick(child<QPushButton>(d, "butStorno"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("04ff9105111eff9003"));
}

// The table's hex lost a lone last digit, a digit typed in a separator's
// place, without a word: "04 FF 90 0" stored 04 FF 90 03 (the ID shown).
// Ok refuses such a text, the window stays on it, and the text put right
// is stored.
TEST_F(RoutingEditors, StationRoutingTableHexThatIsNotWholePairsIsRefused) {
  setPort(2, hex("04ff9105111eff9003"));
  testsupport::ScriptedDialogs dialogs;
  testsupport::AnswerModal<TfST_Stanice>([&dialogs](TfST_Stanice *d) {
    auto *stan = child<QLineEdit>(d, "eStan");
    for (const QString &typed : {u"04 FF 90 0"_qs, u"04FF9007"_qs, u"04 FF 90 0x"_qs}) {
      SCOPED_TRACE(typed.toStdString());
      dialogs.messages.clear();
      retype(stan, typed);
      QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
      EXPECT_TRUE(d->isVisible());
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, typed +
                                              u" is not a valid entry. Please specify pairs of "
                                              u"hexadecimal digits for this field."_qs);
      EXPECT_EQ(d->focusWidget(), stan);
    }
    retype(stan, u"04 FF 90 07 "_qs);
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("04ff9007"));
}

// A destination typed out of range is refused on Ok with the entry named;
// the window stays with the cell open on what was typed, the table as it
// was, and takes the corrected list.
TEST_F(RoutingEditors, StationRoutingTableRefusesTypedAddressesOutOfRange) {
  const struct {
    const char16_t *typed, *message;
  } cases[] = {
      {u"17 300", u"Value out of range: IA 5 : 300"},
      {u"70000", u"Value out of range: IA 5 : 70000"},
      {u"abc", u"Value out of range: IA 5 : abc"},
      {u"17 30-1234", u"Value out of range: IA 5 : 30-1234"},
  };
  for (const auto &c : cases) {
    const QString typed = QString::fromUtf16(c.typed);
    setPort(2, hex("04ff9105111eff9003"));
    testsupport::ScriptedDialogs dialogs;
    bool stayed = false, reopened = false, kept = false;
    testsupport::AnswerModal<TfST_Stanice>([&](TfST_Stanice *d) {
      auto *grid = child<controls::TStringGrid>(d, "Seznam");
      const auto cellEditor = [grid]() -> QLineEdit * {
        for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
          if (e->isVisible()) return e;
        return nullptr;
      };
      grid->setFocus();
      grid->setCurrent(2, 1);
      QTest::keyClick(grid, Qt::Key_F2);
      QLineEdit *editor = cellEditor();
      ASSERT_NE(editor, nullptr);
      editor->selectAll();
      QTest::keyClicks(editor, typed);
      QTest::keyClick(editor, Qt::Key_Return);
      EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(2, 1) == typed; }, 30000));
      QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
      stayed = d->isVisible();
      kept = child<QLineEdit>(d, "eStan")->text() == u"04 FF 91 05 11 1E FF 90 03"_qs;
      editor = cellEditor();
      reopened = editor && d->focusWidget() == editor && editor->text() == typed && grid->Row() == 1 &&
                 grid->Col() == 2;
      ASSERT_NE(editor, nullptr);
      editor->selectAll();
      QTest::keyClicks(editor, u"17 31"_qs);
      QTest::keyClick(editor, Qt::Key_Return);
      EXPECT_TRUE(QTest::qWaitFor([&] { return !child<QLabel>(d, "lTooLong")->isVisible(); }, 30000));
      QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
    });
    EXPECT_TRUE(EditStationRoutingTable(2)) << typed.toStdString();
    EXPECT_TRUE(stayed) << typed.toStdString();
    EXPECT_TRUE(kept) << typed.toStdString();
    EXPECT_TRUE(reopened) << typed.toStdString();
    QStringList shown = dialogs.texts();
    EXPECT_EQ(shown, QStringList{QString::fromUtf16(c.message)}) << typed.toStdString();
    EXPECT_EQ(port(2), hex("04ff910511 1fff9003")) << typed.toStdString();
  }
}

// Enter in a field adds no row (no button is the default), and an IA typed
// into the editor that "Add IA" opened replaces the 0 it shows.
TEST_F(RoutingEditors, StationRoutingTableEnterAddsNoRowAndATypedIaReplacesTheShownOne) {
  setPort(2, hex("04ff9105111eff9221ff9003"));
  testsupport::AnswerModal<TfST_Stanice>([](TfST_Stanice *d) {
    auto *grid = child<controls::TStringGrid>(d, "Seznam");
    auto *count = child<QSpinBox>(d, "ePocAdr");
    QTest::mouseClick(count->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(count, Qt::Key_Return);
    auto *stan = child<QLineEdit>(d, "eStan");
    QTest::mouseClick(stan, Qt::LeftButton);
    QTest::keyClick(stan, Qt::Key_Return);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_TRUE(d->isVisible());

    QTest::mouseClick(child<QPushButton>(d, "butPridat"), Qt::LeftButton);
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(1, 2), u"253..0");  // IA 0, N 4: no negative address
    auto *ar = child<QSpinBox>(d, "eAR");
    ASSERT_TRUE(ar->isVisible());
    QTest::keyClicks(ar, u"7"_qs);
    EXPECT_EQ(grid->Cells(0, 2), u"7");
    EXPECT_EQ(grid->Cells(1, 2), u"25..28");
    QTest::keyClick(ar, Qt::Key_Return);
    EXPECT_EQ(grid->RowCount(), 3);
    grid->Model()->setData(grid->Model()->index(2, 2), u"40"_qs);
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("04ff9105111eff9221ff910728ff9003"));
}

TEST_F(RoutingEditors, StationRoutingTableShowsTheMatchingRecordsTable) {
  network::Dbf1.Clear();
  network::Dbf1.SetActive(true);
  network::Dbf1.Add();
  network::Dbf1.Add();
  network::Dbf1.SetPol("ST", "ST1", "040301FF900069");
  params::DbStoreState().MatchedDbStation = 2;
  testsupport::AnswerModal<TfST_Stanice>([](TfST_Stanice *d) {
    EXPECT_EQ(child<QLineEdit>(d, "eDBF")->text(), u"01 FF 90 00 ");
    d->reject();
  });
  EXPECT_FALSE(EditStationRoutingTable(3));
  params::DbStoreState().MatchedDbStation = 0;
  network::Dbf1.Clear();
}

TEST_F(RoutingEditors, IdDialogFromStationAndFromDatabase) {
  setPort(1, hex("04ff900c"));
  testsupport::AnswerModal<TfIdSmerTab>([](TfIdSmerTab *d) {
    auto *spin = child<QSpinBox>(d, "SpinEdit1");
    EXPECT_EQ(spin->value(), 0);
    spin->setFocus();
    for (int i = 0; i < 4; ++i) QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Return);
  });
  EXPECT_TRUE(EditRoutingTableId(1, true));
  EXPECT_EQ(port(1), hex("04ff9004"));

  // From the database: another station's table with that ID.
  network::Dbf1.Clear();
  network::Dbf1.SetActive(true);
  network::Dbf1.Add();
  network::Dbf1.SetPol("ST", "ST1", "080102FF910903FF9005C5");
  network::StationTables.ModifikovanyObjekt = 2;
  testsupport::AnswerModal<TfIdSmerTab>([](TfIdSmerTab *d) {
    child<QSpinBox>(d, "SpinEdit1")->setValue(5);
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditRoutingTableId(1, false));
  EXPECT_EQ(port(1), hex("02ff910903ff9005"));
  EXPECT_TRUE(params::StationImage.RouteTables[1].Exist);
  testsupport::AnswerModal<TfIdSmerTab>(
      [](TfIdSmerTab *d) { QTest::mouseClick(child<QPushButton>(d, "butStorno"), Qt::LeftButton); });
  EXPECT_FALSE(EditRoutingTableId(1, false));
  network::StationTables.Clear();
  network::Dbf1.Clear();
}

// An emptied table ID or IA is refused by Ok with a word, by Enter as by
// the mouse: the window stays and the table is kept.
TEST_F(RoutingEditors, AnEmptiedIdOrIaIsRefusedByOk) {
  const auto empty = [](QSpinBox *spin) {
    QTest::mouseClick(spin->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_Backspace);
  };
  setPort(1, hex("04ff900c"));
  setPort(2, hex("04ff9105111eff9003"));
  testsupport::ScriptedDialogs dialogs;
  testsupport::AnswerModal<TfIdSmerTab>([&](TfIdSmerTab *d) {
    auto *spin = child<QSpinBox>(d, "SpinEdit1");
    empty(spin);
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, u"Routing table ID is empty."_qs);
    EXPECT_EQ(d->focusWidget(), spin);
    QTest::mouseClick(child<QPushButton>(d, "butStorno"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditRoutingTableId(1, true));
  EXPECT_EQ(port(1), hex("04ff900c"));

  dialogs.messages.clear();
  testsupport::AnswerModal<TfST_Stanice>([&](TfST_Stanice *d) {
    auto *grid = child<controls::TStringGrid>(d, "Seznam");
    grid->setFocus();
    grid->setCurrent(0, 1);
    auto *ia = child<QSpinBox>(grid->viewport(), "eAR");
    ASSERT_TRUE(ia->isVisible());
    empty(ia);
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, u"IA is empty."_qs);
    EXPECT_EQ(d->focusWidget(), ia);
    QTest::mouseClick(child<QPushButton>(d, "butStorno"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditStationRoutingTable(2));
  EXPECT_EQ(port(2), hex("04ff9105111eff9003"));
}

// An emptied IA is not put back when its row is left: a click on another
// row, or "Add IA", says so and leaves the editor on its row with what was
// typed; another cell of the same row keeps it as well. The typed IA is
// then taken.
TEST_F(RoutingEditors, AnEmptiedIaStaysOnItsRowWithAWord) {
  enum Leave { OtherRow, SameRow, AddIa };
  for (const Leave leave : {OtherRow, SameRow, AddIa}) {
    SCOPED_TRACE(int(leave));
    setPort(2, hex("04ff910511ff910612ff9003"));
    testsupport::ScriptedDialogs dialogs;
    bool stayed = false;
    QString table;
    testsupport::AnswerModal<TfST_Stanice>([&](TfST_Stanice *d) {
      auto *grid = child<controls::TStringGrid>(d, "Seznam");
      auto *ia = child<QSpinBox>(grid->viewport(), "eAR");
      const auto click = [grid](int col, int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->Model()->index(row, col)).center());
      };
      click(2, 1);
      ASSERT_TRUE(ia->isVisible());
      QTest::mouseClick(ia->findChild<QLineEdit *>(), Qt::LeftButton);
      QTest::keyClick(ia, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(ia, Qt::Key_Backspace);
      table = child<QLineEdit>(d, "eStan")->text();
      if (leave == OtherRow)
        click(2, 2);
      else if (leave == SameRow)
        click(1, 1);
      else
        QTest::mouseClick(child<QPushButton>(d, "butPridat"), Qt::LeftButton);
      if (leave != SameRow) {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !dialogs.messages.isEmpty() && ia->hasFocus(); }));
      }
      stayed = ia->isVisible() && ia->text().isEmpty() && grid->Row() == 1 &&
               ia->geometry() == grid->visualRect(grid->Model()->index(1, 0)) && grid->Cells(0, 1) == u"5" &&
               grid->RowCount() == 3 && child<QLineEdit>(d, "eStan")->text() == table;
      QTest::mouseClick(ia->findChild<QLineEdit *>(), Qt::LeftButton);
      QTest::keyClicks(ia, u"7"_qs);
      QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
    });
    EXPECT_TRUE(EditStationRoutingTable(2));
    EXPECT_TRUE(stayed);
    QStringList shown = dialogs.texts();
    EXPECT_EQ(shown, leave == SameRow ? QStringList{} : QStringList{u"IA is empty."_qs});
    EXPECT_EQ(port(2), hex("04ff910711ff910612ff9003"));
  }
}

TEST_F(RoutingEditors, ParameterEditorRowsOpenTheEditorsOfThePortShown) {
  InstallRoutingEntries();
  params::ParamSection = 2;  // the page of serial port 2
  params::StationImage.CurrentPort = 0;
  params::BasicConfigBlock[0] = 0x55;
  setPort(2, hex("04ff9002"));
  params::TEditPar par;
  par.Funkce = 2;  // IDROUTETAB
  testsupport::AnswerModal<TfIdSmerTab>([](TfIdSmerTab *d) {
    EXPECT_EQ(params::StationImage.CurrentPort, 2);
    child<QSpinBox>(d, "SpinEdit1")->setValue(6);
    params::BasicConfigBlock[0] = 0;  // whatever the editor does to the blocks
    QTest::mouseClick(child<QPushButton>(d, "butOk"), Qt::LeftButton);
  });
  bool changed = false;
  EXPECT_TRUE(params::EditRoutingParam(par, true, changed));
  EXPECT_EQ(port(2), hex("04ff9006"));
  EXPECT_EQ(params::BasicConfigBlock[0], 0x55);
  EXPECT_EQ(params::StationImage.CurrentPort, 0);
  EXPECT_EQ(params::ParamSection, 2);

  par.Funkce = 1;  // ROUTETAB of a station's configuration
  testsupport::AnswerModal<TfST_Stanice>([](TfST_Stanice *d) { d->reject(); });
  EXPECT_FALSE(params::EditRoutingParam(par, true, changed));
  params::ParamSection = 0;  // no port page: nothing opens
  EXPECT_FALSE(params::EditRoutingParam(par, true, changed));
  params::SetRoutingEditors({});
}
