/*
 * Opens each value editor on a parameter stored in the basic configuration block and checks what
 * the dialog shows, what Ok writes back and what is refused. A test builds a TEditPar, puts the
 * held bytes into BasicConfigBlock, queues the user's actions with AnswerModal and then calls the
 * Edit function, which blocks until the dialog closes. The function's result says whether a value
 * was stored, and changed() shows the bytes that differ from the fill. The block is global, so the
 * fixture resets it around each test. The last test opens the list of missing parameters, which
 * edits nothing.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "controls/ui/tipedit.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "params/stationimage.h"
#include "params/ui/tfedip.h"
#include "params/ui/tfeditgroup.h"
#include "params/ui/tfmaskedit.h"
#include "params/ui/tfprepbut.h"
#include "params/ui/tfradbut.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace params;

namespace {

// Looks a widget up by type and object name together, so a renamed or retyped one is reported here
// under the name that was sought.
template <class W>
W *part(QWidget *d, const char *name) {
  W *w = d->findChild<W *>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Each dialog opened here calls its Ok button Button1. A click does not mean the dialog closes: a
// refused value keeps it open, and several tests rely on that.
void clickOk(QWidget *d) { QTest::mouseClick(part<QPushButton>(d, "Button1"), Qt::LeftButton); }

// Every editor works on bytes 30.. of the basic block, which starts filled
// with 0x55 so that a byte written out of place shows.
class ValueEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetImageState();
    core::ResetState();
    // Comes after the resets, so that the fill is what the test starts from.
    BasicConfigBlock.fill(0x55);
  }
  void TearDown() override { ResetImageState(); }

  static TEditPar param(quint8 format, TFormaEdit edit, int len) {
    TEditPar p;
    p.JmenoPar = QStringLiteral("P");
    p.Popis = QStringLiteral("Some value");
    p.Format = format;
    p.FormaEdit = edit;
    // Positions count from 1, so position 30 is BasicConfigBlock[29], the index the tests write to
    // directly.
    p.PPozice = {TConfigBlock::Basic, 30};
    p.Delka = quint8(len);
    // Far above what two bytes can hold, so a refusal in these tests does not come from this
    // limit.
    p.Max = 1e9;
    return p;
  }
  static TEditPar enumParam(int items) {
    TEditPar p = param(zVycet, eTecka, 1);
    // Item i stores i * 10, so that its value cannot be confused with its row: "Item 2" is 20,
    // stored as 0x14.
    for (int i = 0; i < items; ++i) p.ParVycetZobr << TVycetItem{QStringLiteral("Item %1").arg(i), i * 10};
    p.PrvkuVyctu = quint16(items);
    return p;
  }
  // The block's bytes that are no longer 0x55, as "position:value".
  static QStringList changed() {
    QStringList out;
    // Prints positions, not indexes: a 0x0A at index 29 reads "30:0a". Bytes the test itself put
    // there are listed too, while one rewritten as 0x55 does not show.
    for (int i = 0; i < BasicConfigBlockSize; ++i)
      if (BasicConfigBlock[i] != 0x55)
        out << QStringLiteral("%1:%2").arg(i + 1).arg(BasicConfigBlock[i], 2, 16, QLatin1Char('0'));
    return out;
  }

  testsupport::ScriptedDialogs dialogs;
};

TEST_F(ValueEditors, IpAddressStoresItsFourBytesAndKeepsTheDialogOpenOnAnInvalidOne) {
  TEditPar par = param(zIP, eIP, 4);
  par.Jednotka = QStringLiteral("ip");
  par.StrInit = QStringLiteral("10.0.0.1");
  const quint8 held[] = {192, 168, 1, 2};
  std::copy(std::begin(held), std::end(held), BasicConfigBlock.begin() + 29);
  testsupport::AnswerModal<TfEdIp>([&](TfEdIp *d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit configuration"));
    EXPECT_EQ(part<QGroupBox>(d, "Hlavicka")->title(), QStringLiteral("Some value [ip]"));
    // The default comes from StrInit, with the parameter's unit after it.
    EXPECT_EQ(part<QLabel>(d, "Implic")->text(), QStringLiteral("10.0.0.1 ip"));
    auto *edit = part<controls::TIPEdit>(d, "IPEdit");
    EXPECT_EQ(edit->Text(), QStringLiteral("192.168.1.2"));
    edit->setField0(10);
    edit->setField3(20);
    clickOk(d);
  });
  EXPECT_TRUE(EditIpParam(par));
  EXPECT_EQ(changed(), (QStringList{QStringLiteral("30:0a"), QStringLiteral("31:a8"), QStringLiteral("32:01"),
                                    QStringLiteral("33:14")}));
}

// An octet emptied with the keys is no 0: Ok names the value and keeps the
// dialog; the station image keeps its address.
TEST_F(ValueEditors, IpAddressWithAnEmptiedOctetIsRefusedByName) {
  const quint8 held[] = {192, 168, 1, 2};
  std::copy(std::begin(held), std::end(held), BasicConfigBlock.begin() + 29);
  bool stayed = false;
  testsupport::AnswerModal<TfEdIp>([&](TfEdIp *d) {
    QLineEdit *octet = part<controls::TIPEdit>(d, "IPEdit")->field(2);
    // The click near the right edge puts the cursor behind the octet's single digit, so that one
    // Backspace empties it.
    QTest::mouseClick(octet, Qt::LeftButton, {}, QPoint(octet->width() - 2, octet->height() / 2));
    QTest::keyClick(octet, Qt::Key_Backspace);
    ASSERT_EQ(octet->text(), QString());
    clickOk(d);
    stayed = d->isVisible();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(EditIpParam(param(zIP, eIP, 4)));
  EXPECT_TRUE(stayed);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Some value is empty."));
  // These are the bytes the test put there itself; the refusal and the Esc after it changed none
  // of them.
  EXPECT_EQ(changed(), (QStringList{QStringLiteral("30:c0"), QStringLiteral("31:a8"), QStringLiteral("32:01"),
                                    QStringLiteral("33:02")}));
}

TEST_F(ValueEditors, IpAddressCancelWritesNothing) {
  testsupport::AnswerModal<TfEdIp>([](TfEdIp *d) {
    part<controls::TIPEdit>(d, "IPEdit")->setField0(1);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(EditIpParam(param(zIP, eIP, 4)));
  // The block still holds only the fill here, so a stored first octet would show as "30:01".
  EXPECT_TRUE(changed().isEmpty());
}

// Each case toggles bit 0x04 and leaves the others alone: with KrizekAktiv 0, the byte 0xF1 has
// the bit clear and shows ticked, and unticking it sets the bit, giving 0xF5.
TEST_F(ValueEditors, BitBoxFollowsTheActiveSense) {
  struct Case {
    quint8 aktiv;
    quint8 byte;
    bool ticked;    // as it opens
    quint8 stored;  // after toggling and Ok
  } cases[] = {
      {0, 0x04, false, 0x00},  // inverted: set bit shows unticked, ticking clears it
      {1, 0x04, true, 0x00},
      {1, 0x01, false, 0x05},
      {0, 0xF1, true, 0xF5},
  };
  for (const Case &c : cases) {
    TEditPar par = param(zD, eKrizek, 1);
    par.BitMaska = 0x04;
    par.KrizekAktiv = c.aktiv;
    par.KrizekText = QStringLiteral("Enabled");
    BasicConfigBlock[29] = c.byte;
    testsupport::AnswerModal<TfPrepBut>([&](TfPrepBut *d) {
      auto *box = part<QCheckBox>(d, "CheckBox1");
      EXPECT_EQ(box->text(), QStringLiteral("Enabled"));
      EXPECT_EQ(part<QGroupBox>(d, "GroupBox1")->title(), QStringLiteral("Some value"));
      EXPECT_EQ(box->isChecked(), c.ticked);
      box->setChecked(!box->isChecked());
      clickOk(d);
    });
    EXPECT_TRUE(EditBitParam(par));
    EXPECT_EQ(BasicConfigBlock[29], c.stored) << int(c.aktiv) << " " << int(c.byte);
  }
}

// The bit box translates its own texts once built; the parameter's caption
// and box text are the parameter's data, shown as given even where a
// dictionary key equals them, and never noted as untranslated.
TEST_F(ValueEditors, BitBoxTranslatesItsOwnTextsNotTheParameters) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString dct = dir.filePath(QStringLiteral("q.dct"));
  // In the dictionary a quoted text is followed by its translation on an indented line. The
  // parameter's caption and box text are entered as keys on purpose.
  testsupport::WriteFile(dct,
                         "\"Some value\"\r\n \"Jina hodnota\"\r\n\"Enabled\"\r\n \"Zapnuto\"\r\n"
                         "\"&Ok\"\r\n \"&Dobre\"\r\n");
  core::ReleaseTranslation();
  ASSERT_TRUE(core::LoadDictionary(dct));
  // Its destructor drops the dictionary on any way out of the test, a failed assertion included.
  struct Release {
    ~Release() { core::ReleaseTranslation(); }
  } release;
  TEditPar par = param(zD, eKrizek, 1);
  par.BitMaska = 0x04;
  par.KrizekAktiv = 1;
  par.KrizekText = QStringLiteral("Enabled");
  par.Popis = QStringLiteral("Some value");
  testsupport::AnswerModal<TfPrepBut>([&](TfPrepBut *d) {
    EXPECT_EQ(part<QPushButton>(d, "Button1")->text(), QStringLiteral("&Dobre"));
    EXPECT_EQ(part<QGroupBox>(d, "GroupBox1")->title(), QStringLiteral("Some value"));
    EXPECT_EQ(part<QCheckBox>(d, "CheckBox1")->text(), QStringLiteral("Enabled"));
    clickOk(d);
  });
  EXPECT_TRUE(EditBitParam(par));
}

TEST_F(ValueEditors, HourMinuteStoresTypedTimeAndReportsARefusedOne) {
  TEditPar par = param(zHodMin, eHodMin, 2);
  par.Jednotka = QStringLiteral("h");
  BasicConfigBlock[29] = 0;
  // The time is held as minutes, high byte first: 0 * 256 + 65 is one hour and five minutes.
  BasicConfigBlock[30] = 65;  // 1:05
  testsupport::AnswerModal<TfMaskEdit>([](TfMaskEdit *d) {
    EXPECT_EQ(part<QGroupBox>(d, "Hlavicka")->title(), QStringLiteral("Some value [h]"));
    auto *edit = part<QLineEdit>(d, "eM");
    EXPECT_EQ(edit->text(), QStringLiteral("0001:05"));
    edit->selectAll();
    // Six digits without the colon fill the field from the left: 0012 and 30 make 12:30, which is
    // 750 minutes or 0x02EE.
    QTest::keyClicks(edit, QStringLiteral("001230"));
    clickOk(d);
  });
  EXPECT_TRUE(EditHourMinParam(par, 1));
  EXPECT_EQ(changed(), (QStringList{QStringLiteral("30:02"), QStringLiteral("31:ee")}));

  testsupport::AnswerModal<TfMaskEdit>([](TfMaskEdit *d) {
    auto *edit = part<QLineEdit>(d, "eM");
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("000199"));  // 99 minutes
    clickOk(d);
  });
  EXPECT_FALSE(EditHourMinParam(par, 1));
  // Still the 12:30 stored by the first dialog: the refused time wrote nothing.
  EXPECT_EQ(changed(), (QStringList{QStringLiteral("30:02"), QStringLiteral("31:ee")}));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("Valid range is ")));

  // Digits typed short of a part count as that number, the rest as zeros.
  testsupport::AnswerModal<TfMaskEdit>([](TfMaskEdit *d) {
    auto *edit = part<QLineEdit>(d, "eM");
    edit->selectAll();
    // The three digits are all hours, so they read as 2 and the minutes as 0: 120 minutes, 0x78.
    QTest::keyClicks(edit, QStringLiteral("002"));
    clickOk(d);
  });
  EXPECT_TRUE(EditHourMinParam(par, 1));
  EXPECT_EQ(changed(), (QStringList{QStringLiteral("30:00"), QStringLiteral("31:78")}));  // 2:00
}

// A time typed the way it reads, over the value the dialog opens selected,
// is kept as typed: the hours typed are not taken for the first of four
// hour digits.
TEST_F(ValueEditors, HourMinuteKeepsATimeTypedAsItReads) {
  TEditPar par = param(zHodMin, eHodMin, 2);
  const struct {
    const char *typed;
    int minutes;
  } cases[] = {{"12:30", 750}, {"10:00", 600}, {"1:5", 65}, {"0:45", 45}, {"1092:15", 65535}};
  // The last case is the largest that fits: 1092 * 60 + 15 = 65535. In "1:5" the 5 counts as five
  // minutes, not fifty.
  for (const auto &c : cases) {
    BasicConfigBlock[29] = 0;
    BasicConfigBlock[30] = 65;  // 1:05
    testsupport::AnswerModal<TfMaskEdit>([&](TfMaskEdit *d) {
      // There is no selectAll() here: the typing has to replace the value just because the dialog
      // opens with it selected.
      QTest::keyClicks(part<QLineEdit>(d, "eM"), QString::fromLatin1(c.typed));
      QTest::keyClick(part<QLineEdit>(d, "eM"), Qt::Key_Return);
    });
    EXPECT_TRUE(EditHourMinParam(par, 1)) << c.typed;
    EXPECT_EQ(BasicConfigBlock[29] * 256 + BasicConfigBlock[30], c.minutes) << c.typed;
  }
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Every value two bytes of minutes hold is shown whole and kept by Ok
// without a touch; hours past the field's range are refused.
TEST_F(ValueEditors, HourMinuteShowsAndKeepsTheFieldsWholeRange) {
  TEditPar par = param(zHodMin, eHodMin, 2);
  const struct {
    quint8 hi, lo;
    // 0x1770 is 6000 minutes, exactly 100 hours, and so needs a third hour digit.
    const char *shown;
  } cases[] = {{0x17, 0x70, "0100:00"}, {0xFF, 0xFF, "1092:15"}, {0x00, 0x00, "0000:00"}};
  for (const auto &c : cases) {
    BasicConfigBlock[29] = c.hi;
    BasicConfigBlock[30] = c.lo;
    QString shown;
    testsupport::AnswerModal<TfMaskEdit>([&](TfMaskEdit *d) {
      shown = part<QLineEdit>(d, "eM")->text();
      clickOk(d);
    });
    EXPECT_TRUE(EditHourMinParam(par, 1)) << c.shown;
    EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    EXPECT_EQ(BasicConfigBlock[29], c.hi) << c.shown;
    EXPECT_EQ(BasicConfigBlock[30], c.lo) << c.shown;
  }
  testsupport::AnswerModal<TfMaskEdit>([](TfMaskEdit *d) {
    auto *edit = part<QLineEdit>(d, "eM");
    edit->selectAll();
    // 1092:16 is 65536 minutes, which two bytes cannot hold.
    QTest::keyClicks(edit, QStringLiteral("109216"));  // one minute past the field
    clickOk(d);
  });
  EXPECT_FALSE(EditHourMinParam(par, 1));
  // The zeros are what the last case of the loop left in the block.
  EXPECT_EQ(BasicConfigBlock[29], 0);
  EXPECT_EQ(BasicConfigBlock[30], 0);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("Valid range is ")));
}

TEST_F(ValueEditors, RadioEnumerationStoresTheChosenItem) {
  TEditPar par = enumParam(3);
  // The buttons count from 1 and the items from 0: the value 10 is Item 1 and so ticks
  // RadioButton2.
  BasicConfigBlock[29] = 10;
  testsupport::AnswerModal<TfRadBut>([](TfRadBut *d) {
    EXPECT_TRUE(part<QRadioButton>(d, "RadioButton2")->isChecked());
    EXPECT_EQ(part<QRadioButton>(d, "RadioButton3")->text(), QStringLiteral("Item 2"));
    auto *b3 = part<QRadioButton>(d, "RadioButton3");
    QTest::mouseClick(b3, Qt::LeftButton, {}, QPoint(8, b3->height() / 2));  // on the circle
    clickOk(d);
  });
  EXPECT_TRUE(EditEnumByRadio(par));
  // RadioButton3 stands for Item 2, whose value 20 is 0x14.
  EXPECT_EQ(changed(), QStringList{QStringLiteral("30:14")});
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// No answer is queued here, so both calls must return before a dialog opens. An enumeration
// without items is turned down just like one with 17.
TEST_F(ValueEditors, RadioEnumerationRefusesMoreThanSixteenItems) {
  EXPECT_FALSE(EditEnumByRadio(enumParam(17)));
  EXPECT_FALSE(EditEnumByRadio(enumParam(0)));
  EXPECT_TRUE(changed().isEmpty());
}

TEST_F(ValueEditors, StoredValueThatIsNoItemOpensOnTheDefaultAfterAMessage) {
  TEditPar par = enumParam(3);
  par.Init = 19.6;  // nearest integer 20: Item 2
  par.FormaEdit = eList;
  // The items are worth 0, 10 and 20, so 7 matches none of them.
  BasicConfigBlock[29] = 7;
  testsupport::AnswerModal<TfListEd>([](TfListEd *d) {
    auto *list = part<QListWidget>(d, "ListBox1");
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 2);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(EditEnumByList(par));
  // The default is only preselected: after Esc the block keeps the 7, invalid as it is.
  EXPECT_EQ(changed(), QStringList{QStringLiteral("30:07")});  // nothing written without Ok
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Value 7 not valid, new default value is 20 (Item 2)."));

  testsupport::AnswerModal<TfListEd>([](TfListEd *d) {
    part<QListWidget>(d, "ListBox1")->setCurrentRow(0);
    clickOk(d);
  });
  EXPECT_TRUE(EditEnumByList(par));
  EXPECT_EQ(changed(), QStringList{QStringLiteral("30:00")});
}

// A Ctrl+click takes the highlight off the item clicked: Ok then chooses
// nothing, writes nothing and reports no change.
TEST_F(ValueEditors, ListEnumerationOkWithNoItemHighlightedWritesNothing) {
  TEditPar par = enumParam(3);
  par.FormaEdit = eList;
  // Item 1 is held and Item 2 is clicked below, so a wrong write would show as "30:14" in place of
  // "30:0a".
  BasicConfigBlock[29] = 10;
  testsupport::AnswerModal<TfListEd>([](TfListEd *d) {
    auto *list = part<QListWidget>(d, "ListBox1");
    const QPoint at = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // Makes sure the first click did highlight the item; otherwise the Ctrl+click would select it
    // instead of clearing it.
    ASSERT_TRUE(list->item(2)->isSelected());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    clickOk(d);
  });
  EXPECT_FALSE(EditEnumByList(par));
  EXPECT_EQ(changed(), QStringList{QStringLiteral("30:0a")});
}

TEST_F(ValueEditors, GroupListIsEditedAsText) {
  TEditPar par = param(zGroup, eGroup, 8);
  par.GroupMax = 4;
  // Four two-byte numbers, high byte first: 10, 20, 0 and 30. The list ends at the first zero, so
  // the 30 behind it is not shown.
  const quint8 held[] = {0x00, 0x0A, 0x00, 0x14, 0x00, 0x00, 0x00, 0x1E};
  std::copy(std::begin(held), std::end(held), BasicConfigBlock.begin() + 29);
  // Taken before the dialog opens, so that the refused entries can be compared with the untouched
  // block.
  const QStringList before = changed();
  testsupport::AnswerModal<TfEditGroup>([&before](TfEditGroup *d) {
    EXPECT_EQ(part<QLabel>(d, "Label1")->text(), QStringLiteral("Some value"));
    auto *memo = part<QPlainTextEdit>(d, "Memo");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("10,20"));
    memo->clear();
    QTest::keyClicks(memo, QStringLiteral("1,2,3,4,5"));
    clickOk(d);  // too many: refused, the dialog stays
    EXPECT_TRUE(d->isVisible());
    // A number its two bytes cannot hold is refused, not cut to 4464 or 65535.
    for (const char *typed : {"70000,1", "1,-1", "99999999999999999999"}) {
      memo->clear();
      QTest::keyClicks(memo, QString::fromLatin1(typed));
      clickOk(d);
      EXPECT_TRUE(d->isVisible()) << typed;
    }
    // A line break between two numbers is no separator: refused, not 1020.
    memo->clear();
    QTest::keyClicks(memo, QStringLiteral("10"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("20"));
    clickOk(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(changed(), before);  // nothing stored yet
    // Around a value they go.
    memo->clear();
    QTest::keyClicks(memo, QStringLiteral(" 1 ,"));
    QTest::keyClick(memo, Qt::Key_Return);
    // The x gives no number, and the places after 1 and 2 are filled with zeros, which also wipes
    // out the old 30.
    QTest::keyClicks(memo, QStringLiteral("2,x"));
    clickOk(d);
  });
  EXPECT_TRUE(EditGroupValues(par));
  EXPECT_EQ(changed(), (QStringList{QStringLiteral("30:00"), QStringLiteral("31:01"), QStringLiteral("32:00"),
                                    QStringLiteral("33:02"), QStringLiteral("34:00"), QStringLiteral("35:00"),
                                    QStringLiteral("36:00"), QStringLiteral("37:00")}));
  // One for the five values, three for the numbers out of range and one for the line break. The
  // accepted entry adds none, even with its x.
  ASSERT_EQ(dialogs.messages.size(), 5);
  EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("At most 4 values from 0 to 65535 can be entered."));
}

TEST_F(ValueEditors, MissingParameterListOpensOnlyWithEntries) {
  ShowMissingParams({}, {});  // no window: AnswerModal would be needed otherwise
  testsupport::AnswerModal<TfChybParam>([](TfChybParam *d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("List of missing and added parameters"));
    EXPECT_EQ(part<QListWidget>(d, "ListPort")->count(), 1);
    EXPECT_EQ(part<QListWidget>(d, "ListExt")->item(1)->text(), QStringLiteral("B"));
    clickOk(d);
  });
  // The first list goes to ListExt and the second to ListPort, as the counts and texts checked
  // above show.
  ShowMissingParams({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("Port1:X")});
}

}  // namespace
