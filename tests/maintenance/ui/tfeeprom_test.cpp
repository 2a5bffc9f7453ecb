/*
 * Drives the EEPROM editor through its real widgets against a simulated station and checks both
 * what the user sees and the exact bytes the station received. Each test prepares the station,
 * sets up the answers for the windows to come and then calls ShowEepromEditor; the checks after it
 * wait until the editor object is gone. The fixture's cable holds the station, the recorded
 * messages and the port state that these steps share. Values seen inside the editor are copied to
 * locals, because its widgets no longer exist when the final checks run.
 */
#include "maintenance/ui/tfeeprom.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "controls/ui/tnumedit.h"
#include "core/ui/waitwindows.h"
#include "maintenance/ui/servicecable.h"
#include "maintenance/ui/tfnaspevix.h"
#include "support/modalanswer.h"

namespace {

using testsupport::S;
using testsupport::SerialStation;

// The cells are named from 1 and the bytes count from 0: byte 23 is the widget NumEdit24.
controls::TNumEdit *Cell(QWidget *w, int byte) {
  return w->findChild<controls::TNumEdit *>(S("NumEdit") + QString::number(byte + 1));
}

// Finds the editor among the top-level widgets, hidden ones included, so null means that it is
// destroyed or was never created, not merely closed.
QPointer<maintenance::TfEEPROM> OpenedEditor() {
  QPointer<maintenance::TfEEPROM> form;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *e = qobject_cast<maintenance::TfEEPROM *>(w)) form = e;
  return form;
}

// GoogleTest builds a new fixture for each test, so no recorded commands or messages carry over
// from one test to the next.
class EepromEditor : public ::testing::Test {
 protected:
  testsupport::ServiceCable cable;
};

TEST_F(EepromEditor, EditsAByteAndSavesWithoutTouchingTheChecksumCell) {
  SerialStation &st = *cable.station;
  const auto original = testsupport::Image(0x05);
  st.eeprom = original;
  bool answered = false;
  testsupport::AnswerModal<maintenance::TfEEPROM>([&](maintenance::TfEEPROM *w) {
    answered = true;
    // Cells show a byte as two upper-case hex digits: the 150 in byte 23 reads 96.
    EXPECT_EQ(Cell(w, 0)->text(), S("00"));
    EXPECT_EQ(Cell(w, 21)->text(), S("05"));
    EXPECT_EQ(Cell(w, 23)->text(), S("96"));
    EXPECT_EQ(Cell(w, 127)->text(),
              QStringLiteral("%1").arg(original[127], 2, 16, QLatin1Char('0')).toUpper());
    // Byte 23 typed anew; typing into the checksum cell changes nothing.
    controls::TNumEdit *b23 = Cell(w, 23);
    b23->setFocus();
    // Selected first so that the typed digits replace the old ones. They are typed in lower case
    // to show that the cell turns them into upper case.
    b23->selectAll();
    QTest::keyClicks(b23, S("7a"));
    EXPECT_EQ(b23->text(), S("7A"));
    controls::TNumEdit *sum = Cell(w, 127);
    const QString sumText = sum->text();
    sum->setFocus();
    QTest::keyClicks(sum, S("11"));
    EXPECT_EQ(sum->text(), sumText);
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    // The result of the save has to be there before Esc, or closing the editor could cut the save
    // short.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !cable.dialogs.messages.isEmpty(); }));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  maintenance::ShowEepromEditor();
  // Both conditions are needed: before the editor is created OpenedEditor is null as well, so null
  // alone could end the wait too early.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return answered && OpenedEditor().isNull(); }));
  ASSERT_EQ(cable.dialogs.messages.size(), 1);
  EXPECT_EQ(cable.dialogs.messages[0].text, S("EEPROM successfully saved."));

  // Byte 127 of the expected load keeps its old value although byte 23 changed: the editor sends
  // the checksum cell as it was read.
  auto written = original;
  written[23] = 0x7A;
  const QByteArray load =
      QByteArray::fromHex("1031") + QByteArray(reinterpret_cast<const char *>(written.data()), 128);
  EXPECT_TRUE(st.rawCommands.contains(load));
  EXPECT_EQ(st.eeprom[23], 0x7A);
  EXPECT_EQ(st.programCount, 1);
  // Closing left test mode and gave the user's port back.
  EXPECT_TRUE(st.rawCommands.endsWith(QByteArray::fromHex("1037")));
  EXPECT_FALSE(qlink::State().TestModeLink);
  EXPECT_TRUE(cable.atUserPort());
}

// A cell the user emptied is no byte: Save names it and writes nothing.
TEST_F(EepromEditor, AnEmptiedCellIsRefusedAndNothingIsWritten) {
  SerialStation &st = *cable.station;
  const auto original = testsupport::Image(0x05);
  st.eeprom = original;
  bool answered = false;
  bool focused = false;
  testsupport::AnswerModal<maintenance::TfEEPROM>([&](maintenance::TfEEPROM *w) {
    answered = true;
    controls::TNumEdit *b23 = Cell(w, 23);
    b23->setFocus();
    b23->selectAll();
    QTest::keyClick(b23, Qt::Key_Backspace);
    // Tab takes the focus off the emptied cell, so finding it there again after Save shows that
    // the refusal put it back.
    QTest::keyClick(b23, Qt::Key_Tab);
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !cable.dialogs.messages.isEmpty(); }));
    focused = w->focusWidget() == b23;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  maintenance::ShowEepromEditor();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return answered && OpenedEditor().isNull(); }));
  ASSERT_EQ(cable.dialogs.messages.size(), 1);
  // The message counts in hex: byte 23 is 17, as 1 * 16 + 7 = 23.
  EXPECT_EQ(cable.dialogs.messages[0].text, S("EEPROM byte 17 is empty. Nothing was written."));
  EXPECT_TRUE(focused);
  // Compared whole, not just at its end: between the commands of opening and those of closing, no
  // load may have been sent.
  EXPECT_EQ(st.rawCommands, QByteArray::fromHex("10341037"));
  EXPECT_EQ(st.programCount, 0);
  EXPECT_EQ(st.eeprom, original);
}

TEST_F(EepromEditor, ClosingWithoutSavingLeavesTestMode) {
  SerialStation &st = *cable.station;
  st.eeprom = testsupport::Image(0x05);
  bool answered = false;
  testsupport::AnswerModal<maintenance::TfEEPROM>([&](maintenance::TfEEPROM *w) {
    answered = true;
    // No message is waited for here, since leaving by this button gives none; the same bytes as
    // for the refused save show that nothing was loaded.
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
  });
  maintenance::ShowEepromEditor();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return answered && OpenedEditor().isNull(); }));
  EXPECT_EQ(st.rawCommands, QByteArray::fromHex("10341037"));
  EXPECT_EQ(st.programCount, 0);
  EXPECT_FALSE(st.testMode);
  EXPECT_TRUE(cable.atUserPort());
}

TEST_F(EepromEditor, FailedReadNeverShowsTheEditor) {
  SerialStation &st = *cable.station;
  // Must be set before the editor is asked for, as the switch to test mode is what fails. No
  // answer is set up for an editor window because none may appear.
  st.answerTestP = false;
  maintenance::ShowEepromEditor();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !cable.dialogs.messages.isEmpty(); }));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return OpenedEditor().isNull(); }));
  EXPECT_EQ(cable.dialogs.messages[0].text, S("It is not possible to switch station to install mode."));
  EXPECT_TRUE(cable.atUserPort());
  EXPECT_FALSE(qlink::State().TestModeLink);
}

// The station does not send the read-back: the write is not verified. The
// editor says so, stays open with the typed cells and the station stays in
// test mode until the editor is closed.
TEST_F(EepromEditor, UnverifiedWriteIsReportedAndTheEditorStaysOpen) {
  SerialStation &st = *cable.station;
  st.eeprom = testsupport::Image(0x05);
  bool answered = false;
  QString cellAfter;
  bool openAfter = false, testModeAfter = false;
  testsupport::AnswerModal<maintenance::TfEEPROM>([&](maintenance::TfEEPROM *w) {
    answered = true;
    // Turned off only now: the read that fills the editor needs its answer, and just the read-back
    // after the write is to stay without one.
    st.answerRead = false;
    controls::TNumEdit *b21 = Cell(w, 21);
    b21->setFocus();
    b21->selectAll();
    QTest::keyClicks(b21, S("3c"));
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !cable.dialogs.messages.isEmpty(); }));
    // Taken before Esc, while the editor still exists and the station has not yet left test mode.
    cellAfter = b21->text();
    openAfter = w->isVisible();
    testModeAfter = st.testMode;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  maintenance::ShowEepromEditor();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return answered && OpenedEditor().isNull(); }));
  ASSERT_FALSE(cable.dialogs.messages.isEmpty());
  EXPECT_EQ(cable.dialogs.messages.last().text, S("Write EEPROM error."));
  EXPECT_EQ(cellAfter, S("3C"));
  EXPECT_TRUE(openAfter);
  EXPECT_TRUE(testModeAfter);
  EXPECT_FALSE(st.testMode);  // left when the editor closed
  EXPECT_TRUE(cable.atUserPort());
}

// Esc while the station is being read, and while a save waits for its
// read-back: each ends that wait, and the station leaves test mode when
// the editor is gone.
TEST_F(EepromEditor, EscEndsTheReadAndTheSaveWaits) {
  SerialStation &st = *cable.station;
  st.eeprom = testsupport::Image(0x05);
  // Off before the start this time, so the first read itself hangs and its wait window is the one
  // that Esc has to end.
  st.answerRead = false;
  testsupport::AnswerModal<maintenance::TfNasPevix>([&](maintenance::TfNasPevix *w) {
    // Esc waits until the station has been addressed; pressed earlier, it would not show that a
    // read under way is given up and test mode left.
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return st.rawCommands.startsWith(QByteArray::fromHex("1034")); }));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  maintenance::ShowEepromEditor();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !st.testMode && OpenedEditor().isNull(); }));
  EXPECT_EQ(st.rawCommands, QByteArray::fromHex("10341037"));
  EXPECT_TRUE(cable.dialogs.messages.isEmpty());
  EXPECT_TRUE(cable.atUserPort());

  // The second half starts from a reset station, so its image is set again. The read has to
  // succeed this time, and answerRead goes off only once the editor is open.
  st.Reset();
  st.eeprom = testsupport::Image(0x05);
  bool saveWaitClosed = false, openAfter = false;
  testsupport::AnswerModal<maintenance::TfEEPROM>([&](maintenance::TfEEPROM *w) {
    st.answerRead = false;
    // Set up before the click on Save, because the wait window opens while that save is under way.
    testsupport::AnswerModal<core::TFormError>([&](core::TFormError *wait) {
      // Once the station has programmed, only the read-back is outstanding. Esc then ends that
      // wait and not the write, which is why the result is an unverified write.
      EXPECT_TRUE(testsupport::WaitUntil([&] { return st.programCount == 1; }));
      QTest::keyClick(wait, Qt::Key_Escape);
      saveWaitClosed = true;
    });
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !cable.dialogs.messages.isEmpty(); }));
    openAfter = w->isVisible();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  maintenance::ShowEepromEditor();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !st.testMode && OpenedEditor().isNull(); }));
  EXPECT_TRUE(saveWaitClosed);
  EXPECT_TRUE(openAfter);
  // The first half left no message, so this single one belongs to the save.
  ASSERT_EQ(cable.dialogs.messages.size(), 1);
  EXPECT_EQ(cable.dialogs.messages[0].text, S("Write EEPROM error."));  // not verified
  EXPECT_TRUE(st.rawCommands.endsWith(QByteArray::fromHex("1037")));
  EXPECT_TRUE(cable.atUserPort());
}

}  // namespace
