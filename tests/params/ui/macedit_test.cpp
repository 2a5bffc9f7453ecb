// The MAC address editor: shows the parameter's value and stores the typed one.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "controls/ui/tmacedit.h"
#include "params/stationimage.h"
#include "params/ui/tfedmac.h"
#include "support/modalanswer.h"

using namespace params;

namespace {

TEditPar macParam() {
  TEditPar p;
  p.JmenoPar = QStringLiteral("MAC");
  p.Popis = QStringLiteral("MAC address");
  p.Delka = 6;
  p.Pozice = 300;
  p.PPozice = {TConfigBlock::Basic, 300};
  p.Format = zMac;
  p.FormaEdit = eMac;
  return p;
}

TEST(MacEditor, ShowsTheValueAndStoresTheTypedOne) {
  ResetImageState();
  const quint8 old[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::copy(std::begin(old), std::end(old), BasicConfigBlock.begin() + 299);
  QString shown;
  testsupport::AnswerModal<TfEdMac>([&](TfEdMac *d) {
    auto *edit = d->findChild<controls::TMACEdit *>(QStringLiteral("MACEdit"));
    shown = edit->Text();
    edit->setText(QStringLiteral("0A:1B:2C:3D:4E:5F"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  EXPECT_TRUE(EditMacParam(macParam()));
  EXPECT_EQ(shown.toUpper(), QStringLiteral("00:11:22:33:44:55"));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(BasicConfigBlock.data() + 299), 6).toHex(),
            "0a1b2c3d4e5f");

  testsupport::AnswerModal<TfEdMac>([](TfEdMac *d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_FALSE(EditMacParam(macParam()));
  ResetImageState();
}

// A byte typed as one digit is that byte, not a refused value.
TEST(MacEditor, AByteTypedAsOneDigitIsStored) {
  ResetImageState();
  const quint8 old[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::copy(std::begin(old), std::end(old), BasicConfigBlock.begin() + 299);
  testsupport::AnswerModal<TfEdMac>([](TfEdMac *d) {
    // The focus is in the first field with its text selected.
    QWidget *field = d->focusWidget();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("a"));
    QTest::keyClick(field, Qt::Key_Return);
  });
  EXPECT_TRUE(EditMacParam(macParam()));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(BasicConfigBlock.data() + 299), 6).toHex(),
            "0a1122334455");
  ResetImageState();
}

}  // namespace
