#include "params/ui/tfeditrad.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "params/samplestation_test.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "support/modalanswer.h"

using namespace params;

namespace {

void whenDialogShows(std::function<void(TfEditRad *)> act) { testsupport::AnswerModal<TfEditRad>(act); }

// A part of the dialog, found by its name.
template <class W>
W *part(QWidget *d, const char *name) {
  W *w = d->findChild<W *>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

TEditPar keyParam() {
  TEditPar p;
  p.JmenoPar = QStringLiteral("AES cipher key");
  p.Popis = QStringLiteral("AES cipher key");
  p.StrInit = QStringLiteral("N/A");
  p.Format = FormatText;
  return p;
}

TEST(EditParamValue, ShowsTheDescriptionAndTakesTheTypedTextUpToItsLimit) {
  TEditPar par = keyParam();
  par.Jednotka = QStringLiteral("ms");
  QString text = QStringLiteral("  old\t");
  whenDialogShows([](TfEditRad *d) {
    EXPECT_EQ(d->objectName(), QStringLiteral("fEditRad"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit configuration"));
    EXPECT_EQ(part<QGroupBox>(d, "Hlavicka")->title(), QStringLiteral("AES cipher key [ms]"));
    EXPECT_EQ(part<QLabel>(d, "Implic")->text(), QStringLiteral("N/A ms"));
    EXPECT_EQ(part<QLineEdit>(d, "eHodnota")->text(), QStringLiteral("old"));  // without surrounding blanks
    EXPECT_EQ(d->AIdxRam, -1);
    part<QLineEdit>(d, "eHodnota")->clear();
    QTest::keyClicks(part<QLineEdit>(d, "eHodnota"), QStringLiteral("0123456789abcdefXYZ"));
    QTest::mouseClick(part<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_EQ(text, QStringLiteral("0123456789abcdef"));
}

TEST(EditParamValue, EmptyEntryIsAcceptedAndCancelOrEscKeepTheText) {
  TEditPar par = keyParam();
  QString text = QStringLiteral("key");
  whenDialogShows([](TfEditRad *d) {
    EXPECT_EQ(part<QGroupBox>(d, "Hlavicka")->title(),
              QStringLiteral("AES cipher key"));  // no unit, no brackets
    part<QLineEdit>(d, "eHodnota")->clear();
    QTest::keyClick(part<QLineEdit>(d, "eHodnota"), Qt::Key_Return);  // Enter is Ok
  });
  EXPECT_TRUE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_TRUE(text.isEmpty());

  text = QStringLiteral("key");
  whenDialogShows([](TfEditRad *d) {
    QTest::keyClicks(part<QLineEdit>(d, "eHodnota"), QStringLiteral("more"));
    QTest::mouseClick(part<QPushButton>(d, "Button2"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_EQ(text, QStringLiteral("key"));

  whenDialogShows([](TfEditRad *d) {
    QTest::keyClicks(part<QLineEdit>(d, "eHodnota"), QStringLiteral("more"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_EQ(text, QStringLiteral("key"));
}

class EditStoredValue : public paramstest::SampleModules {};

TEST_F(EditStoredValue, OutOfRangeKeepsTheDialogOpenUntilAValueFits) {
  BasicConfigBlock[ModuleTypeIdByte - 1] = 24;
  int file = 0;
  QString name;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 24, file, true));
  const TEditPar *gap = FindParam(file, QStringLiteral("MEZERACOM1"));  // 0..5000, two bytes at 105
  ASSERT_NE(gap, nullptr);
  QString text = QStringLiteral("10");
  bool stayedOpen = false;
  whenDialogShows([&](TfEditRad *d) {
    QLineEdit *value = part<QLineEdit>(d, "eHodnota");
    value->clear();
    QTest::keyClicks(value, QStringLiteral("6000"));
    QTest::mouseClick(part<QPushButton>(d, "Button1"), Qt::LeftButton);
    stayedOpen = d->isVisible();
    EXPECT_EQ(BasicConfigBlock[104], 0);  // nothing stored
    EXPECT_EQ(BasicConfigBlock[105], 0);
    value->clear();
    QTest::keyClicks(value, QStringLiteral("4000"));
    QTest::mouseClick(part<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditParamValue(*gap, file, 0, 8, text));
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Valid range is 0..5000"));
  EXPECT_EQ(BasicConfigBlock[104], 4000 >> 8);
  EXPECT_EQ(BasicConfigBlock[105], 4000 & 0xFF);
}

TEST_F(EditStoredValue, AddressIsShownThreeDigitsAPartAndStoredAsTyped) {
  BasicConfigBlock[ModuleTypeIdByte - 1] = 6;
  int file = 0;
  QString name;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 6, file, true));
  const TEditPar *ip = FindParam(file, QStringLiteral("IPADR"));  // four bytes at 11 of the extended block
  ASSERT_NE(ip, nullptr);
  QString text = QStringLiteral("192.168.1.5");
  QString shown;
  whenDialogShows([&](TfEditRad *d) {
    QLineEdit *value = part<QLineEdit>(d, "eHodnota");
    shown = value->text();
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("010002003004"));
    QTest::mouseClick(part<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditParamValue(*ip, file, 0, 15, text));
  EXPECT_EQ(shown, QStringLiteral("192.168.001.005"));
  EXPECT_EQ(text, QStringLiteral("010.002.003.004"));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(ExtendedConfigBlock.data() + ip->Pozice - 1), 4),
            QByteArray::fromHex("0a020304"));
}

}  // namespace
