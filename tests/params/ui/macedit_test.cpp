// The MAC address editor: shows the parameter's value and stores the typed one.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "controls/ui/keychar.h"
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

// A MAC typed with its colons is that MAC, each byte in its own field,
// whether a byte has one digit or two; a character no field takes beeps.
TEST(MacEditor, AMacTypedWithColonsIsStoredAsTyped) {
  struct Case {
    const char *typed;
    QByteArray stored;
  };
  const Case cases[] = {
      {"1:2:3:4:5:6", "010203040506"},
      {"a:bc:d:ef:1:23", "0abc0def0123"},
      {"12:34:56:78:9a:bc", "123456789abc"},
  };
  for (const Case &c : cases) {
    ResetImageState();
    const quint8 old[6] = {0xC0, 0x00, 0x4E, 0x5F, 0x00, 0x77};
    std::copy(std::begin(old), std::end(old), BasicConfigBlock.begin() + 299);
    testsupport::AnswerModal<TfEdMac>([&](TfEdMac *d) {
      for (QChar ch : QString::fromLatin1(c.typed)) QTest::keyClick(d->focusWidget(), ch.toLatin1());
      QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(EditMacParam(macParam())) << c.typed;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(BasicConfigBlock.data() + 299), 6).toHex(), c.stored)
        << c.typed;
  }

  // A character no field takes, and a colon after the last byte, are
  // refused aloud.
  for (const char *typed : {"-", "1:2:3:4:5:6:"}) {
    const int beeps = controls::BeepCount();
    testsupport::AnswerModal<TfEdMac>([&](TfEdMac *d) {
      for (const char *k = typed; *k; ++k) QTest::keyClick(d->focusWidget(), *k);
      QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditMacParam(macParam()));
    EXPECT_EQ(controls::BeepCount(), beeps + 1) << typed;
  }
  ResetImageState();
}

}  // namespace
