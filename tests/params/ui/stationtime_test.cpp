// The station time editor: what it shows of the image's clock and what it
// stores back into the clock and the raw block.
#include "params/stationtime.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <utility>

#include "params/stationimage.h"
#include "params/ui/tfzadrtc.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using namespace params;

namespace {

// Drives the modal clock dialog the way a user would and checks both places its result lands in. A
// test puts seven values into StationImage.StationClock, hands AnswerModal the actions to perform,
// and only then calls EditStationTime, which runs them while the dialog is open and returns
// whether a time was stored. StationClock holds two-digit year, month, day, a fourth value the
// typed time leaves alone, hour, minute and second as plain numbers. The raw block holds the same
// order in BCD, with FF in the fourth place. Both are global, so they are reset around each test.
TEditPar clockParam() {
  TEditPar p;
  p.JmenoPar = QStringLiteral("RTC");
  p.Delka = 7;
  // Positions count from 1, so 200 is index 199 of BasicConfigBlock, where raw() reads; change the
  // two together.
  p.Pozice = 200;
  p.PPozice = {TConfigBlock::Basic, 200};
  p.FormaEdit = eCas;
  return p;
}

class StationTime : public ::testing::Test {
 protected:
  void SetUp() override { ResetImageState(); }
  void TearDown() override { ResetImageState(); }
  // Copies the seven bytes out, so a result taken earlier does not follow later changes to the
  // block.
  static QByteArray raw() {
    return QByteArray(reinterpret_cast<const char *>(BasicConfigBlock.data() + 199), 7);
  }
};

TEST_F(StationTime, ShowsTheClockAndStoresTypedValues) {
  // 0x55 marks the fourth place: it must survive in StationClock although the raw block gets FF
  // there.
  StationImage.StationClock = {95, 3, 7, 0x55, 9, 5, 1};
  QString shownDate, shownTime;
  // The locals are captured by reference, which holds because the actions run inside the
  // EditStationTime call below, before this scope ends.
  testsupport::AnswerModal<TfZadRTC>([&](TfZadRTC *d) {
    auto *date = d->findChild<QLineEdit *>(QStringLiteral("eDatum"));
    auto *time = d->findChild<QLineEdit *>(QStringLiteral("eCas"));
    shownDate = date->text();
    shownTime = time->text();
    date->setText(QStringLiteral("24.12.2015"));
    time->setText(QStringLiteral("23:59:58"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationTime(clockParam()));
  EXPECT_EQ(shownDate, QStringLiteral("07.03.1995"));
  EXPECT_EQ(shownTime, QStringLiteral("09:05:01"));
  EXPECT_EQ(StationImage.StationClock, (std::array<quint8, 7>{15, 12, 24, 0x55, 23, 59, 58}));
  // Two decimal digits a byte: the year 15 is stored as hex 15, not 0F.
  EXPECT_EQ(raw().toHex(), "151224ff235958");
}

TEST_F(StationTime, CancelChangesNothingAndPcTimeIsStored) {
  StationImage.StationClock = {5, 1, 2, 0, 3, 4, 5};
  testsupport::AnswerModal<TfZadRTC>([](TfZadRTC *d) {
    EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("eDatum"))->text(), QStringLiteral("02.01.2005"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
  });
  EXPECT_FALSE(EditStationTime(clockParam()));
  // The clock was filled but the block is still zero, so opening the dialog and cancelling it
  // writes no bytes.
  EXPECT_EQ(raw(), QByteArray(7, '\0'));

  // Button3 stores and closes by itself; Button1 is not pressed after it.
  testsupport::AnswerModal<TfZadRTC>([](TfZadRTC *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button3")), Qt::LeftButton);
  });
  // The stored PC time is UTC, so the expected date must not be taken from local time.
  const QDate today = QDateTime::currentDateTimeUtc().date();
  EXPECT_TRUE(EditStationTime(clockParam()));
  EXPECT_EQ(StationImage.StationClock[0], today.year() % 100);
  EXPECT_EQ(quint8(raw()[3]), 0xFF);
  // Tens in the high half, units in the low: month 12 gives 1 << 4 | 2, which is hex 12.
  EXPECT_EQ(quint8(raw()[1]), quint8((today.month() / 10) << 4 | today.month() % 10));
}

// Month 13, hour 25 or a year the clock cannot give back (1985 would be
// shown as 2085, a three-digit 202 as 2002) typed: "Invalid value.", the
// dialog stays with the focus in the field, nothing is stored; a value in
// range then is.
TEST_F(StationTime, TypedValueOutOfRangeIsRefusedAndTheDialogStays) {
  testsupport::ScriptedDialogs dialogs;
  struct Case {
    const char *date, *time, *field;
  };
  // Each case has one wrong part, and the last member names the edit that must get the focus. 2090
  // is refused because its two digits, 90, would not come back as 2090.
  for (const Case &c : {Case{"07.13.2015", "09:05:01", "eDatum"}, Case{"32.03.2015", "09:05:01", "eDatum"},
                        Case{"00.03.2015", "09:05:01", "eDatum"}, Case{"07.03.1985", "09:05:01", "eDatum"},
                        Case{"07.03.2090", "09:05:01", "eDatum"}, Case{"07.03.202", "09:05:01", "eDatum"},
                        Case{"07.03.2015", "25:05:01", "eCas"}, Case{"07.03.2015", "09:60:01", "eCas"},
                        Case{"07.03.2015", "09:05:99", "eCas"}}) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    // The case before ended by storing a good time; without this reset its bytes would look like a
    // store made while the dialog was open.
    ResetImageState();
    StationImage.StationClock = {95, 3, 7, 0, 9, 5, 1};
    dialogs.messages.clear();
    // These start at the failing values, so the checks also fail if the actions never run.
    bool stayed = false;
    QString focused;
    bool storedWhileOpen = true;
    testsupport::AnswerModal<TfZadRTC>([&](TfZadRTC *d) {
      auto *date = d->findChild<QLineEdit *>(QStringLiteral("eDatum"));
      auto *time = d->findChild<QLineEdit *>(QStringLiteral("eCas"));
      // Sends real keys instead of calling setText, over a full selection so that the old text is
      // replaced. The time is typed last, so focus found in eDatum after the click was moved there
      // by the dialog.
      const auto type = [&](const char *dateText, const char *timeText) {
        for (auto [edit, text] : {std::pair{date, dateText}, std::pair{time, timeText}}) {
          edit->setFocus();
          edit->selectAll();
          QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
      };
      type(c.date, c.time);
      stayed = d->isVisible();
      // The dialog's own focus: the application's follows only once the
      // window is active, which a busy machine may not have made it yet.
      if (QWidget *f = d->focusWidget()) focused = f->objectName();
      // A store writes FF into the fourth byte whatever the time is, so seven zeros prove that
      // none happened.
      storedWhileOpen = raw() != QByteArray(7, '\0');
      // This valid time closes the dialog and lets EditStationTime return. Its second, 02, differs
      // from the 01 of the starting clock, so the final check cannot pass on old values.
      type("07.03.2015", "09:05:02");
    });
    EXPECT_TRUE(EditStationTime(clockParam()));
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(storedWhileOpen);
    EXPECT_EQ(focused, QString::fromLatin1(c.field));
    // Stops here if the count is wrong, since the next line indexes the first message.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Invalid value."));
    EXPECT_EQ(StationImage.StationClock, (std::array<quint8, 7>{15, 3, 7, 0, 9, 5, 2}));
    EXPECT_EQ(raw().toHex(), "150307ff090502");
  }
}

// A one-digit day, month or hour typed with the "." or ":" that ends it
// leaves a blank in its two places; the values after it keep theirs.
TEST_F(StationTime, OneDigitTypedWithItsSeparatorKeepsTheFieldsInPlace) {
  StationImage.StationClock = {24, 3, 7, 0, 9, 5, 1};
  testsupport::AnswerModal<TfZadRTC>([&](TfZadRTC *d) {
    // The click and the keys below depend on focus, so the window has to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
    auto *date = d->findChild<QLineEdit *>(QStringLiteral("eDatum"));
    auto *time = d->findChild<QLineEdit *>(QStringLiteral("eCas"));
    for (auto [edit, typed] : {std::pair{date, "1.12.2024"}, std::pair{time, "9:05:30"}}) {
      QTest::mouseClick(edit, Qt::LeftButton);
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, QString::fromLatin1(typed));
    }
    // displayText() keeps the blank that text() would drop from a masked edit.
    EXPECT_EQ(date->displayText(), QStringLiteral("1 .12.2024"));
    EXPECT_EQ(time->displayText(), QStringLiteral("9 :05:30"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationTime(clockParam()));
  EXPECT_EQ(StationImage.StationClock, (std::array<quint8, 7>{24, 12, 1, 0, 9, 5, 30}));
  EXPECT_EQ(raw().toHex(), "241201ff090530");
}

// The leading zero of "08" and "07" deleted: the 8 and the 7 the fields
// show are stored, not 0.
TEST_F(StationTime, ADeletedLeadingZeroKeepsTheNumberShown) {
  StationImage.StationClock = {26, 12, 8, 0, 7, 16, 49};
  testsupport::AnswerModal<TfZadRTC>([&](TfZadRTC *d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
    for (const char *name : {"eDatum", "eCas"}) {
      auto *edit = d->findChild<QLineEdit *>(QString::fromLatin1(name));
      QTest::mouseClick(edit, Qt::LeftButton);
      // The click may put the cursor anywhere; Home makes Delete hit the leading zero.
      QTest::keyClick(edit, Qt::Key_Home);
      QTest::keyClick(edit, Qt::Key_Delete);
    }
    EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("eDatum"))->displayText(),
              QStringLiteral(" 8.12.2026"));
    EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("eCas"))->displayText(), QStringLiteral(" 7:16:49"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  EXPECT_TRUE(EditStationTime(clockParam()));
  EXPECT_EQ(StationImage.StationClock, (std::array<quint8, 7>{26, 12, 8, 0, 7, 16, 49}));
  // The clock equals its starting value, so only these bytes, zero before, show that the store
  // took place.
  EXPECT_EQ(raw().toHex(), "261208ff071649");
}

TEST_F(StationTime, BlanksReadAsZero) {
  // Called without the dialog, so no range check applies: the day 0 refused there is stored here,
  // and the fourth byte still becomes FF.
  SetStationClockFromTexts(clockParam(), QStringLiteral("  .  .    "), QStringLiteral("  :  :  "));
  EXPECT_EQ(raw().toHex(), "000000ff000000");
}

}  // namespace
