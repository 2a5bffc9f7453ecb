// The address dialog: refused addresses keep it open, an accepted one goes
// into the image's table and its encoded form.
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "../sampleconfig_test.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "params/addrtable.h"
#include "params/imagefromdb.h"
#include "params/ui/tfeditadr.h"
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

}  // namespace
