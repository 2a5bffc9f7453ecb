// The RF level calibration by test mode on the service cable: the
// constants go into the station's EEPROM bytes 23 and 24.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "controls/ui/tnumedit.h"
#include "diag/diagstate.h"
#include "diag/ui/tfkalibvf.h"
#include "maintenance/ui/servicecable.h"
#include "maintenance/ui/tfnaspevix.h"
#include "support/modalanswer.h"

namespace {

using testsupport::S;
using testsupport::SerialStation;

class TestModeCalibration : public ::testing::Test {
 protected:
  // The set levels start at 60 and 90; the test types a new second level only, so the 60 and 100
  // checked at the end show that the typed level was kept and the first was left alone.
  void SetUp() override {
    diag::ResetState();
    maintenance::InstallTestMode();
    diag::InstallRfCalibration();
    core::Settings.kKalibraceVF = 0;
    core::Settings.ParKalibrace.Mer1 = 60;
    core::Settings.ParKalibrace.Mer2 = 90;
  }
  void TearDown() override { diag::ResetState(); }
  testsupport::ServiceCable cable;
};

// Feeds the level and measures one point with its button.
void Measure(diag::TfKalibVF *w, SerialStation &st, quint8 level, const char *button, const char *led) {
  // The raw reading has to reach the window before the button is clicked. Without the wait for
  // eHruba the second point could be measured with the level of the first.
  st.level = level;
  auto *raw = w->findChild<QLineEdit *>(S("eHruba"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return raw->text() == QString::number(level); }));
  QTest::mouseClick(w->findChild<QPushButton *>(S(button)), Qt::LeftButton);
  QWidget *l = w->findChild<QWidget *>(S(led));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return l->property("lit").toBool(); })) << led;
}

TEST_F(TestModeCalibration, WritesTheComputedConstantsIntoTheEeprom) {
  SerialStation &st = *cable.station;
  const auto original = testsupport::Image(0x05);  // Adit 150, Multi 45
  st.eeprom = original;
  bool answered = false;
  // The answer is set up before StartRfCalibration because it runs while that call is under way.
  // The flag answered proves that it ran; otherwise the checks inside could be skipped unnoticed.
  testsupport::AnswerModal<diag::TfKalibVF>([&](diag::TfKalibVF *w) {
    answered = true;
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eAditOld"))->text(), S("150"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eMultiOld"))->text(), S("45"));
    // The set level 2 typed: 100 dBm below 1 mW.
    auto *m2 = w->findChild<controls::TNumEdit *>(S("eMereni2"));
    m2->selectAll();
    QTest::keyClicks(m2, S("100"));
    EXPECT_EQ(w->findChild<QPushButton *>(S("butMereni2"))->text(), S("Measuring fo&r -100 dBm"));
    Measure(w, st, 200, "butMereni1", "Led1");
    Measure(w, st, 120, "butMereni2", "Led2");
    // The results fit both points on one line, raw * Multi / 100 - Adit: 200 * 50 / 100 - 160 =
    // -60 dBm and 120 * 50 / 100 - 160 = -100 dBm.
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eAdit"))->text(), S("160"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eMulti"))->text(), S("50"));
    EXPECT_TRUE(w->findChild<QWidget *>(S("LedMereni"))->property("lit").toBool());
    EXPECT_TRUE(w->findChild<QPushButton *>(S("butObnova"))->isEnabled());
    // Emptied so that the wait after the click ends on a message of the save, and the count of one
    // below covers nothing earlier.
    cable.dialogs.messages.clear();
    QTest::mouseClick(w->findChild<QPushButton *>(S("butUlozit")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !cable.dialogs.messages.isEmpty(); }));
    // The stream runs again after the write.
    EXPECT_TRUE(st.streaming);
    EXPECT_TRUE(qlink::State().LevelStreamActive);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartRfCalibration();
  ASSERT_TRUE(answered);
  ASSERT_EQ(cable.dialogs.messages.size(), 1);
  EXPECT_EQ(cable.dialogs.messages[0].text, S("Calibration constants saved"));

  // Only the two constants differ from the image read; the other bytes, byte 127 included, must go
  // back as they were.
  auto written = original;
  written[23] = 160;
  written[24] = 50;
  // Searched for as one run: the whole image of 128 bytes and the commands after it, with nothing
  // sent in between.
  const QByteArray save = QByteArray::fromHex("0d1031") +
                          QByteArray(reinterpret_cast<const char *>(written.data()), 128) +
                          QByteArray::fromHex("103310341035");
  EXPECT_TRUE(st.rawCommands.contains(save)) << st.rawCommands.toHex().toStdString();
  EXPECT_TRUE(st.rawCommands.startsWith(QByteArray::fromHex("10341035")));
  EXPECT_TRUE(st.rawCommands.endsWith(QByteArray::fromHex("0d1037")));
  EXPECT_EQ(st.eeprom[23], 160);
  EXPECT_EQ(st.eeprom[24], 50);
  // One programming for both constants, not one for each.
  EXPECT_EQ(st.programCount, 1);
  EXPECT_FALSE(st.testMode);
  EXPECT_TRUE(cable.atUserPort());
  EXPECT_FALSE(qlink::State().TestModeLink);
  EXPECT_FALSE(qlink::State().LevelStreamActive);
  EXPECT_EQ(core::Settings.ParKalibrace.Mer1, 60);
  EXPECT_EQ(core::Settings.ParKalibrace.Mer2, 100);
}

}  // namespace
