// The meter list of protocol 61 in the extended configuration window: the
// stored block as a tree, the meter pages edited with real keys, "Add
// meter" / "Delete meter" from the tree's menu with renumbering, and the
// block stored again on "&Ok"; the meter dialogs on their own.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include "controls/ui/tnumedit.h"
#include "core/globprom.h"
#include "extconf/extconfig.h"
#include "extconf/extconfnode.h"
#include "extconf/ui/meterdialogs.h"
#include "extconf/ui/tfextkonfigprot.h"
#include "network/tdbxml.h"
#include "params/sampleconfig_test.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace extconf;
using namespace Qt::StringLiterals;

namespace {

using testsupport::H;

// Fixture for the tests that run the whole window. A test stores a block for port 3, arms an
// answer for the modal window, calls OpenExtConfig, which runs that answer, and then compares the
// bytes it reads back.
class MeterList : public paramstest::SampleConfig {
 protected:
  // The base set-up runs first. The record must exist before its fields can be set, so Add comes
  // before SetPol; the last two fields give port 3 protocol 61, which the expected tree texts rely
  // on.
  void SetUp() override {
    SampleConfig::SetUp();
    core::ProgramSwitches.PovolitHlaseni = true;
    core::Settings.DruhAdresovani = core::TDruhAdresovani(0);
    db.SetActive(true);
    db.Add();
    db.SetPol("VF", "MODUL", "24");
    db.SetPol("VF", "SOFTFUNKCECOM3", "61");
  }
  // Writes the block as hex text and then adds the sum to the same field. The order matters, since
  // the sum has to cover the text just written.
  void store(const QByteArray &block) {
    db.SetPol("P3", "EXTCONF", ConfigBytesToHex(block));
    db.AddPolHexSum("P3", "EXTCONF");
  }
  // Gives an empty array when GetExtConf reports failure, so a lost block shows up as a failed
  // comparison and not as a crash.
  QByteArray stored() {
    QString text;
    return db.GetExtConf(3, true, false, text) ? HexToConfigBytes(text) : QByteArray();
  }
  // Searches in tree order for the first node whose text starts with `start`. With `under` the
  // search begins at that node but does not end with its subtree: it runs on to the end of the
  // tree, so a text missing there can be found in a later meter. "Meter 1" would also match "Meter
  // 10", but meter 1 comes first. The tree must have a top-level node.
  static QTreeWidgetItem *find(QTreeWidget *tree, const QString &start, QTreeWidgetItem *under = nullptr) {
    QTreeWidgetItemIterator it(under ? under : tree->topLevelItem(0));
    for (; *it; ++it)
      if ((*it)->text(0).startsWith(start)) return *it;
    return nullptr;
  }
  // Lists parents before their children, from the first top-level node on, so a comparison checks
  // the order of the nodes as well as their texts.
  static QStringList texts(QTreeWidget *tree) {
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) out << (*it)->text(0);
    return out;
  }
  // The tree's menu on Node, as the right mouse button opens it.
  static void menuOn(TfExtKonfigProt *w, QTreeWidgetItem *node) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    const QPoint at = tree->visualItemRect(node).center();
    // The event carries the point twice, in viewport and in screen coordinates. It goes to the
    // viewport because that is the widget which receives mouse input in a Qt item view.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &ev);
  }
  // Replaces the whole content by key events, so the field's own key handling takes part. The
  // closing Return hands the value over: callers read the changed tree text straight afterwards.
  static void typeInto(QLineEdit *edit, const QString &text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  network::TDBXML db;
  // Collects the messages raised while the window is open, so that a test can check their number
  // and wording.
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(MeterList, GrmBlockShownEditedAndStored) {
  // The block reads 01 for the structure, 0001 meter, length 0006, type 0003, address 0211 and
  // offset 0040. The length counts the bytes after itself: three words make 6.
  store(H("0100010006000302110040"));
  // The answer is armed before OpenExtConfig is called, because that call does not return until
  // the window has been closed.
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    auto *pages = w->findChild<QStackedWidget *>(u"PageControl1"_s);
    EXPECT_EQ(texts(tree),
              QStringList({u"Port3"_s, u"Name of protocol : "_s + ProtocolIdName(61),
                           u"Number of meters : 1"_s, u"Meter 1"_s, u"Length of configuration : 6"_s,
                           u"Meter type : GRM A"_s, u"Meter address : 2-17"_s, u"OffsetX : 0040H"_s}));
    EXPECT_EQ(find(tree, u"OffsetX"_s)->toolTip(0), u"Default value : 0040H"_s);

    // The meter page: group and address apart.
    tree->setCurrentItem(find(tree, u"Meter 1"_s));
    EXPECT_EQ(pages->currentIndex(), 2);
    auto *a1 = w->findChild<controls::TNumEdit *>(u"eAdresa1"_s);
    auto *a2 = w->findChild<controls::TNumEdit *>(u"eAdresa2"_s);
    EXPECT_EQ(w->findChild<QLabel *>(u"labAdresa1"_s)->text(), u"Group"_s);
    // Address 0211H is split by bytes: the high byte 02H is group 2, the low byte 11H is address
    // 17.
    EXPECT_EQ(a1->Value(), 2);
    EXPECT_EQ(a2->Value(), 17);
    // isVisibleTo asks whether the box would show if the window did, so the result depends on the
    // box's own state alone. This meter has no configuration rows to offer.
    EXPECT_FALSE(w->findChild<QGroupBox *>(u"GroupBox1"_s)->isVisibleTo(w));
    typeInto(a1, u"3"_s);
    typeInto(a2, u"4"_s);
    EXPECT_EQ(find(tree, u"Meter address"_s)->text(0), u"Meter address : 3-4"_s);

    // The offset on the value page, in hex.
    tree->setCurrentItem(find(tree, u"OffsetX"_s));
    EXPECT_EQ(pages->currentIndex(), 4);
    EXPECT_TRUE(w->findChild<QLabel *>(u"Label11"_s)->isVisibleTo(w));
    // The field takes hex digits here, so "5A" is 90 in decimal and is stored as 005A.
    typeInto(w->findChild<controls::TNumEdit *>(u"NumEdit7"_s), u"5A"_s);
    EXPECT_EQ(find(tree, u"OffsetX"_s)->text(0), u"OffsetX : 005AH"_s);

    // The address node of a GRM meter: group page.
    tree->setCurrentItem(find(tree, u"Meter address"_s));
    EXPECT_EQ(pages->currentIndex(), 3);
    // Group 3 was typed on the meter page, so this page must read the edited value and not the 2
    // of the stored block.
    EXPECT_EQ(w->findChild<controls::TNumEdit *>(u"eSkupina"_s)->Value(), 3);
    typeInto(w->findChild<controls::TNumEdit *>(u"eAdresa"_s), u"9"_s);
    tree->setFocus();
    EXPECT_EQ(find(tree, u"Meter address"_s)->text(0), u"Meter address : 3-9"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(3, db, true);
  // Address 9 from the group page has replaced the 4 typed earlier on the meter page: group 3 and
  // address 9 give 0309, followed by the offset 005a.
  EXPECT_EQ(stored().toHex(), QByteArray("010001000600030309005a"));
}

// A field of a meter page that the user empties is no value: "&Ok" names
// it, the window stays with the focus on it, and what is typed then is stored.
TEST_F(MeterList, OkWithAnEmptiedFieldNamesItAndStays) {
  // Stored once, ahead of the loop, so the second case starts from the block that the first one
  // saved with address 7. Type 9 has a four-byte counter after the offset, hence the length 000a.
  store(H("010001000a000900050001ffffffff"));
  struct Case {
    const char *node, *field, *message, *typed;
  };
  // Both cases edit the same address, once on the meter page and once on the value page. The
  // message differs because each page names the field by its own caption.
  const Case cases[] = {{"Meter 1", "eAdresa1", "Address is empty.", "7"},
                        {"Meter address", "NumEdit7", "Meter address is empty.", "8"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    // The recorder lives for the whole test, so it is emptied for each case; otherwise the count
    // of one message below would fail in the second.
    dialogs.messages.clear();
    bool stayed = false, focused = false;
    testsupport::AnswerModal<TfExtKonfigProt>([&](TfExtKonfigProt *w) {
      auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
      QTreeWidgetItem *node = find(tree, QString::fromLatin1(c.node));
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
      auto *edit = w->findChild<controls::TNumEdit *>(QString::fromLatin1(c.field));
      QTest::mouseClick(edit, Qt::LeftButton);
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClick(edit, Qt::Key_Return);
      auto *ok = w->findChild<QPushButton *>(u"butZavrit"_s);
      QTest::mouseClick(ok, Qt::LeftButton);
      // Noted here and checked after the window has closed. The first Ok must have been refused
      // for the typing that follows to reach the field.
      stayed = w->isVisible();
      focused = w->focusWidget() == edit;
      QTest::keyClicks(edit, QString::fromLatin1(c.typed));
      QTest::keyClick(edit, Qt::Key_Return);
      // With a value in the field again, this second Ok closes the window and lets OpenExtConfig
      // return.
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    OpenExtConfig(3, db, true);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    // Exactly one message: pressing Return in the emptied field raises none, only the refused Ok
    // does.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.message));
    // The address sits at bytes 7 and 8, after the structure byte and three words: count, length
    // and type. One typed digit gives one hex digit, so "7" is expected as 0007.
    EXPECT_EQ(stored().mid(7, 2).toHex(), QByteArray("000") + c.typed);
  }
}

TEST_F(MeterList, HcalcAndWaterMeterValuesKeepTheirForms) {
  // The second meter's type is followed by address 5, offset 4 and a counter of FFFFFFFF. In the
  // first, the six words after offset 0100 are three pairs of an address and a size.
  store(
      H("010002"
        "00120002000101000544003C058001A407240018"
        "000A000900050004FFFFFFFF"));
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    QTreeWidgetItem *m1 = find(tree, u"Meter 1"_s);
    QStringList cfg;
    // The walk starts at CFG and stops at the next direct child of the port node, which is meter
    // 2, or at the end of the tree. Without that stop the second meter's nodes would be collected
    // too.
    for (QTreeWidgetItemIterator it(find(tree, u"CFG"_s, m1));
         *it && (*it)->parent() != tree->topLevelItem(0); ++it)
      cfg << (*it)->text(0);
    // The counts are the stored sizes divided by a factor for each kind: 003CH is 60, and 60 / 4 =
    // 15; 01A4H is 420, and 420 / 20 = 21; 0018H is 24, and 24 / 12 = 2.
    EXPECT_EQ(cfg, QStringList({u"CFG"_s, u"User address : 0544H"_s, u"Number of user var. : 15"_s,
                                u"Address of sums : 0580H"_s, u"Number of sums : 21"_s,
                                u"Address of maxs : 0724H"_s, u"Number of maxs : 2"_s}));
    // The water meter's counter, selected and left on the value page.
    QTreeWidgetItem *counter = find(tree, u"Counter state"_s);
    ASSERT_TRUE(counter);
    // The counter's four bytes are read as a signed number, so FFFFFFFF shows as -1.
    EXPECT_EQ(counter->text(0), u"Counter state : -1"_s);
    tree->setCurrentItem(counter);
    auto *edit = w->findChild<controls::TNumEdit *>(u"NumEdit7"_s);
    EXPECT_EQ(edit->text(), u"-1"_s);
    // Focus goes in and out with nothing typed. Leaving the field must not turn the negative value
    // into something else.
    edit->setFocus();
    tree->setFocus();
    EXPECT_EQ(counter->text(0), u"Counter state : -1"_s);
    // Number of sums through the meter page, decimal row 4.
    tree->setCurrentItem(m1);
    auto *sums = w->findChild<controls::TNumEdit *>(u"NumEdit4"_s);
    // Rows 3 and 4 are the address and the number of sums: the address is edited in hex, the
    // number in decimal, so "22" below means twenty-two.
    EXPECT_FALSE(sums->Hex());
    EXPECT_TRUE(w->findChild<controls::TNumEdit *>(u"NumEdit3"_s)->Hex());
    typeInto(sums, u"22"_s);
    EXPECT_EQ(find(tree, u"Number of sums"_s)->text(0), u"Number of sums : 22"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(3, db, true);
  // The new number is multiplied back on storing: 22 * 20 = 440, which is 01b8. All other bytes
  // are as they were.
  EXPECT_EQ(stored().toHex(), QByteArray("010002"
                                         "00120002000101000544003c058001b807240018"
                                         "000a000900050004ffffffff"));
}

// Reading a port's configuration stores what was read as it came: meters
// of no known type, records with bytes of their own, counts no multiple of
// their factor, and the structure byte.
TEST_F(MeterList, ReadingStoresTheBlockAsItCame) {
  // In turn: unknown type 0019H; type 0 beside a record with four extra bytes; sizes 5, 21 and 25,
  // which 4, 20 and 12 do not divide; a type 2 record without its configuration; structure byte
  // 02. Rebuilding the sizes from the shown counts would lose the remainders.
  for (const char *hex : {"0100010006001900010040", "0100020006000000010040000A000100010034DEADBEEF",
                          "0100010012000200010100054400050580001507240019", "0100010006000200010100",
                          "0200010006000302110040"}) {
    store(H(hex));
    // With false as the last argument no window is expected, so no answer is armed.
    OpenExtConfig(3, db, false);
    EXPECT_EQ(stored().toHex(), QByteArray(hex).toLower()) << hex;
  }
}

TEST_F(MeterList, AddAndDeleteMetersRenumber) {
  // Three meters with the different types 1, 3 and 5, so it can be told which of them is left
  // after the deletion.
  store(
      H("010003"
        "0006000100010034"
        "0006000300010040"
        "0006000500010028"));
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    auto *add = w->findChild<QAction *>(u"MPridatMeric"_s);
    auto *del = w->findChild<QAction *>(u"MSmazMeric"_s);
    // Delete meter 2 of 3 from a node inside it.
    menuOn(w, find(tree, u"Meter 2"_s));
    // The actions are shown or hidden for the node as the menu opens. Closing it leaves that state
    // in place, so it can be checked and the action triggered without a popup on the screen.
    w->PopupMenu()->close();
    EXPECT_TRUE(del->isVisible());
    EXPECT_FALSE(add->isVisible());
    del->trigger();
    EXPECT_EQ(find(tree, u"Number of meters"_s)->text(0), u"Number of meters : 2"_s);
    QTreeWidgetItem *second = find(tree, u"Meter 2"_s);
    ASSERT_TRUE(second);
    // The search starts at the second meter, as one from the top would find the type of meter 1.
    // Type 5 moved up from third place, which shows that the middle record was the one removed.
    EXPECT_EQ(find(tree, u"Meter type"_s, second)->text(0), u"Meter type : EMTR-C"_s);
    EXPECT_FALSE(find(tree, u"Meter 3"_s));

    // Add an HCALC meter from the port node.
    menuOn(w, tree->topLevelItem(0));
    w->PopupMenu()->close();
    EXPECT_TRUE(add->isVisible());
    EXPECT_FALSE(del->isVisible());
    // Armed inside the outer answer, because triggering "Add meter" opens the type list as a
    // second modal dialog and waits for it.
    testsupport::AnswerModal<TfVybMeric>([](TfVybMeric *d) {
      auto *list = d->findChild<QListWidget *>(u"List"_s);
      EXPECT_EQ(list->count(), 19);
      EXPECT_EQ(list->currentRow(), 0);
      // One step down from row 0 selects row 1. The type is the row plus one, so this gives type
      // 2, HCALC.
      QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(d, Qt::Key_Return);
    });
    add->trigger();
    EXPECT_EQ(find(tree, u"Number of meters"_s)->text(0), u"Number of meters : 3"_s);
    QTreeWidgetItem *third = find(tree, u"Meter 3"_s);
    ASSERT_TRUE(third);
    EXPECT_EQ(find(tree, u"Meter type"_s, third)->text(0), u"Meter type : HCALC"_s);
    EXPECT_EQ(find(tree, u"Number of maxs"_s, third)->text(0), u"Number of maxs : 2"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(3, db, true);
  // The deleted record is gone, the count is back at 3, and the new meter stands last with the
  // preset address 1, offset 0100 and full configuration, although none of these was typed.
  EXPECT_EQ(stored().toHex(), QByteArray("010003"
                                         "0006000100010034"
                                         "0006000500010028"
                                         "00120002000101000544003c058001a407240018"));
}

TEST_F(MeterList, AddMeterOfferedBelowTwentyMeters) {
  // The count 0013H is 19, one below the limit, so exactly one more meter can be added.
  QByteArray block = H("010013");
  for (int i = 0; i < 19; ++i) block += H("0006000100010034");
  store(block);
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    auto *add = w->findChild<QAction *>(u"MPridatMeric"_s);
    menuOn(w, tree->topLevelItem(0));
    w->PopupMenu()->close();
    ASSERT_TRUE(add->isVisible());
    // Return without moving takes the first row, which is enough here: only the number of meters
    // matters.
    testsupport::AnswerModal<TfVybMeric>([](TfVybMeric *d) { QTest::keyClick(d, Qt::Key_Return); });
    add->trigger();
    // The array is indexed by port number, hence 3.
    EXPECT_EQ(w->PocetMericu[3], 20);
    // The menu has to be opened again, since the action's visibility is worked out on opening and
    // would still be that of 19 meters.
    menuOn(w, tree->topLevelItem(0));
    w->PopupMenu()->close();
    EXPECT_FALSE(add->isVisible());
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZrusit"_s), Qt::LeftButton);
  });
  OpenExtConfig(3, db, true);
}

TEST_F(MeterList, AListTheBlockDidNotHoldIsBuiltByAddingMeters) {
  // Structure byte 0: nothing is decoded, yet meters can be added; the
  // block is then written anew, and left as it came when none was added.
  for (const bool addOne : {true, false}) {
    // Stored again in each round, so that the second does not start from the list built by the
    // first.
    store(H("000000"));
    testsupport::AnswerModal<TfExtKonfigProt>([addOne](TfExtKonfigProt *w) {
      auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
      auto *add = w->findChild<QAction *>(u"MPridatMeric"_s);
      // Only the port and the protocol name appear, without even a "Number of meters" node.
      EXPECT_EQ(texts(tree), QStringList({u"Port3"_s, u"Name of protocol : "_s + ProtocolIdName(61)}));
      menuOn(w, tree->topLevelItem(0));
      w->PopupMenu()->close();
      ASSERT_TRUE(add->isVisible());
      if (addOne) {
        testsupport::AnswerModal<TfVybMeric>([](TfVybMeric *d) {
          QTest::keyClick(d->findChild<QListWidget *>(u"List"_s), Qt::Key_Down);
          QTest::keyClick(d, Qt::Key_Return);
        });
        add->trigger();
        EXPECT_TRUE(find(tree, u"Meter 1"_s));
      }
      QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    });
    OpenExtConfig(3, db, true);
    // Adding a meter sets the structure byte to 01 and the count to 1; without one the three zero
    // bytes must come back unchanged.
    EXPECT_EQ(stored().toHex(), addOne ? QByteArray("010001"
                                                    "00120002000101000544003c058001a407240018")
                                       : QByteArray("000000"));
  }
}

// The meter page shows the configuration rows only for a record that holds
// its configuration: a row shown without a node behind it would drop what
// is typed into it.
TEST_F(MeterList, ConfigurationRowsOnlyForARecordThatHoldsThem) {
  // `typed` has two uses: it is the text for the first row and, when null, says that the rows must
  // be hidden.
  const struct {
    const char *block, *typed, *stored;
  } cases[] = {
      {"0100010006000200010100", nullptr, "0100010006000200010100"},  // HCALC without its configuration
      {"0100010006000900010004", nullptr, "0100010006000900010004"},  // water meter without its counter
      {"010001000A000900010004FFFFFFFF", "7", "010001000a00090001000400000007"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.block);
    store(H(c.block));
    testsupport::AnswerModal<TfExtKonfigProt>([&c](TfExtKonfigProt *w) {
      auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
      tree->setCurrentItem(find(tree, u"Meter 1"_s));
      auto *rows = w->findChild<QGroupBox *>(u"GroupBox1"_s);
      auto *row1 = w->findChild<controls::TNumEdit *>(u"NumEdit1"_s);
      // isVisible needs the window to be on the screen as well, which holds while its answer runs.
      EXPECT_EQ(rows->isVisible(), c.typed != nullptr);
      EXPECT_EQ(row1->isVisible(), c.typed != nullptr);
      if (c.typed) typeInto(row1, QString::fromLatin1(c.typed));
      QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
    });
    OpenExtConfig(3, db, true);
    // The typed 7 fills all four counter bytes, 00000007. The two short records keep length 6 and
    // gain no configuration from having their page opened.
    EXPECT_EQ(stored().toHex(), QByteArray(c.stored));
  }
}

TEST_F(MeterList, CutBlockIsReportedAndKeepsItsWholeMeters) {
  // The count promises three meters, but the data ends after the first.
  store(H("0100030006000302110040"));
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    EXPECT_EQ(find(tree, u"Number of meters"_s)->text(0), u"Number of meters : 1"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(3, db, true);
  // Only the presence of a message is checked, not its wording.
  ASSERT_FALSE(dialogs.messages.isEmpty());
  // The count is written as 0001, to match the one meter that was complete.
  EXPECT_EQ(stored().toHex(), QByteArray("0100010006000302110040"));
}

// --- the dialogs

TEST(MeterDialogs, CancelChangesNothing) {
  testsupport::AnswerModal<TfVybMeric>([](TfVybMeric *d) { QTest::keyClick(d, Qt::Key_Escape); });
  // Cancel gives 0, which cannot be mistaken for a choice because the types start at 1.
  EXPECT_EQ(SelectMeterType(), 0);
  quint16 address = 0x0211, offset = 0x40;
  // The first text is deliberately not a number; cancelling must work whatever the fields were
  // given.
  std::array<QString, 6> cfg{u"x"_s};
  testsupport::AnswerModal<TfEditMeric>([](TfEditMeric *d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_FALSE(EditMeterRecord(3, address, offset, cfg));
  EXPECT_EQ(address, 0x0211);
  qint64 v = 7;
  testsupport::AnswerModal<TfEdit1>([](TfEdit1 *d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_FALSE(EditMeterValue(u"Meter offset"_s, true, v));
  EXPECT_EQ(v, 7);
  quint16 grm = 0x0102;
  testsupport::AnswerModal<TfEditAdrGRM>([](TfEditAdrGRM *d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_FALSE(EditGrmAddress(grm));
  EXPECT_EQ(grm, 0x0102);
}

// Arms the next dialog D: the user empties `field` with the keys and clicks
// Ok; notes whether the dialog stayed open with the focus on the field.
template <class D>
void EmptyFieldAndOk(const char *field, bool &open, bool &focused) {
  // Reset here so that a result from an earlier dialog cannot pass for this one.
  open = focused = false;
  testsupport::AnswerModal<D>([field, &open, &focused](D *d) {
    // `template` is needed because the type of d depends on D; without it the compiler would read
    // the `<` as a comparison.
    auto *e = d->template findChild<controls::TNumEdit *>(QString::fromLatin1(field));
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::mouseClick(d->template findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
    open = d->isVisible();
    focused = d->focusWidget() == e;
    // A dialog that refused Ok has to be closed some other way, or the caller's edit function
    // would never return. This is also why that function gives false.
    if (open) QTest::keyClick(d, Qt::Key_Escape);
  });
}

// A number field emptied by the user is no 0: Ok names the field, keeps the
// dialog with the focus on it, and nothing is taken.
TEST(MeterDialogs, AnEmptiedFieldIsRefusedByName) {
  // These tests have no fixture, so the recorder that takes the refusal messages is created here,
  // before the first dialog opens.
  testsupport::ScriptedDialogs dialogs;
  bool open = false, focused = false;
  quint16 address = 0x0211, offset = 0x40;
  std::array<QString, 6> cfg{u"x"_s};
  for (const char *field : {"eAdresa2", "eOfset"}) {
    SCOPED_TRACE(field);
    EmptyFieldAndOk<TfEditMeric>(field, open, focused);
    EXPECT_FALSE(EditMeterRecord(3, address, offset, cfg));
    EXPECT_TRUE(open);
    EXPECT_TRUE(focused);
  }
  EXPECT_EQ(address, 0x0211);
  EXPECT_EQ(offset, 0x40);
  qint64 v = 7;
  EmptyFieldAndOk<TfEdit1>("NumEdit1", open, focused);
  EXPECT_FALSE(EditMeterValue(u"Meter offset"_s, true, v));
  EXPECT_TRUE(open && focused);
  EXPECT_EQ(v, 7);
  quint16 grm = 0x0102;
  EmptyFieldAndOk<TfEditAdrGRM>("eSkupina", open, focused);
  EXPECT_FALSE(EditGrmAddress(grm));
  EXPECT_TRUE(open && focused);
  EXPECT_EQ(grm, 0x0102);
  QStringList texts = dialogs.texts();
  // One message for each refused Ok, in the order of the dialogs. The third takes its name from
  // the caption passed to EditMeterValue.
  EXPECT_EQ(texts, (QStringList{u"Address is empty."_s, u"Offset is empty."_s, u"Meter offset is empty."_s,
                                u"Group is empty."_s}));
}

TEST(MeterDialogs, UndefinedEntriesGiveTheirTypes) {
  // Rows 13 and 16 both read "-", yet they must give the separate types 14 and 17, so the result
  // comes from the row and not from its text.
  for (int row : {13, 16}) {
    testsupport::AnswerModal<TfVybMeric>([row](TfVybMeric *d) {
      auto *list = d->findChild<QListWidget *>(u"List"_s);
      EXPECT_EQ(list->item(row)->text(), u"-"_s);
      if (row == 13) {
        for (int i = 0; i < row; ++i) QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        return;
      }
      // A double click confirms too.
      list->scrollToItem(list->item(row));
      const QPoint at = list->visualItemRect(list->item(row)).center();
      // A real double click begins with a single one, so both are sent in that order.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(SelectMeterType(), row + 1);
  }
}

// Restored from the task bar, the type list keeps the row the user chose.
TEST(MeterDialogs, RestoredFromTheTaskBarKeepsTheChosenType) {
  testsupport::AnswerModal<TfVybMeric>([](TfVybMeric *d) {
    auto *list = d->findChild<QListWidget *>(u"List"_s);
    // Row 3 differs from the preset row 0. If restoring the dialog set the list up again, the
    // result would be 1 instead of 4.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    ASSERT_TRUE(testsupport::MinimiseAndRestore(d));
    QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
  });
  EXPECT_EQ(SelectMeterType(), 4);
}

// The menu and the page act on the current node: a Ctrl+click on it leaves
// it highlighted, so the node acted on is the one the user sees.
TEST_F(MeterList, ACtrlClickLeavesTheNodeActedOnHighlighted) {
  store(H("0100010006000302110040"));
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    QTreeWidgetItem *meter = find(tree, u"Meter 1"_s);
    const QPoint at = tree->visualItemRect(meter).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    // In a single-selection Qt view a Ctrl+click on the selected item normally takes the selection
    // away but leaves the item current. That is why both states are checked below.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(tree->currentItem(), meter);
    EXPECT_TRUE(meter->isSelected());
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(3, db, true);
}

// Ctrl+click takes the highlight off the chosen row: Ok then chooses
// nothing and adds no meter.
TEST_F(MeterList, OkWithNoMeterTypeHighlightedAddsNoMeter) {
  // A valid structure byte with a count of zero: the list exists but is empty, so the "Number of
  // meters" node is there from the start.
  store(H("010000"));
  testsupport::AnswerModal<TfExtKonfigProt>([](TfExtKonfigProt *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    testsupport::AnswerModal<TfVybMeric>([](TfVybMeric *d) {
      auto *list = d->findChild<QListWidget *>(u"List"_s);
      const QPoint at = list->visualItemRect(list->item(0)).center();
      // Row 0 is highlighted when the list opens, so this click clears it. The row can remain
      // current in Qt, so the choice has to depend on the highlight.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
      QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
    });
    menuOn(w, tree->topLevelItem(0));
    w->PopupMenu()->close();
    auto *add = w->findChild<QAction *>(u"MPridatMeric"_s);
    ASSERT_TRUE(add->isVisible());
    add->trigger();
    EXPECT_FALSE(find(tree, u"Meter 1"_s));
    EXPECT_TRUE(find(tree, u"Number of meters : 0"_s));
    QTest::mouseClick(w->findChild<QPushButton *>(u"butZavrit"_s), Qt::LeftButton);
  });
  OpenExtConfig(3, db, true);
  EXPECT_EQ(stored().toHex(), QByteArray("010000"));
}

TEST(MeterDialogs, GrmRecordAndWaterCounter) {
  quint16 address = 0x0211, offset = 0x40;
  std::array<QString, 6> cfg{};
  testsupport::AnswerModal<TfEditMeric>([](TfEditMeric *d) {
    auto *a1 = d->findChild<controls::TNumEdit *>(u"eAdresa1"_s);
    auto *a2 = d->findChild<controls::TNumEdit *>(u"eAdresa2"_s);
    EXPECT_EQ(a1->text(), u"2"_s);
    EXPECT_EQ(a2->text(), u"17"_s);
    EXPECT_FALSE(d->findChild<QGroupBox *>(u"GroupBox1"_s)->isVisibleTo(d));
    a1->setFocus();
    a1->selectAll();
    QTest::keyClicks(a1, u"3"_s);
    a2->setFocus();
    a2->selectAll();
    QTest::keyClicks(a2, u"4"_s);
    // Return in the last field confirms the dialog; the value of the first field must have been
    // kept when the focus moved on.
    QTest::keyClick(a2, Qt::Key_Return);
  });
  ASSERT_TRUE(EditMeterRecord(11, address, offset, cfg));
  // Group and address are joined again as high and low byte: 3 * 256 + 4 = 0304H.
  EXPECT_EQ(address, 0x0304);

  // For type 9 the first text is the counter. "-1" must survive unchanged, while "abc" is no
  // number and is shown and returned as "0".
  for (const auto &[text, expected] : {std::pair{u"-1"_s, u"-1"_s}, std::pair{u"abc"_s, u"0"_s}}) {
    std::array<QString, 6> water{text};
    // The init capture makes a copy under a new name, since a structured binding could not be
    // captured directly before C++20.
    testsupport::AnswerModal<TfEditMeric>([shown = expected](TfEditMeric *d) {
      auto *e = d->findChild<controls::TNumEdit *>(u"NumEdit1"_s);
      EXPECT_TRUE(e->isVisibleTo(d));
      EXPECT_FALSE(e->Hex());
      EXPECT_EQ(e->text(), shown);
      // This type has one value row and an undivided address, so the second row and the second
      // address field stay hidden.
      EXPECT_FALSE(d->findChild<controls::TNumEdit *>(u"NumEdit2"_s)->isVisibleTo(d));
      EXPECT_FALSE(d->findChild<controls::TNumEdit *>(u"eAdresa2"_s)->isVisibleTo(d));
      QTest::keyClick(d, Qt::Key_Return);
    });
    ASSERT_TRUE(EditMeterRecord(9, address, offset, water));
    EXPECT_EQ(water[0], expected);
  }
}

}  // namespace
