#include "params/ui/tfeditrad.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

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

}  // namespace
