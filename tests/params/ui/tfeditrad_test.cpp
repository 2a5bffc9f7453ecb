#include "params/ui/tfeditrad.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace params;

namespace {

// Runs Act on the value dialog once it is shown modally.
void whenDialogShows(std::function<void(TfEditRad *)> act) {
  auto *timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto *d = dynamic_cast<TfEditRad *>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(d);
    }
  });
  timer->start();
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
    EXPECT_EQ(d->Hlavicka->title(), QStringLiteral("AES cipher key [ms]"));
    EXPECT_EQ(d->Implic->text(), QStringLiteral("N/A ms"));
    EXPECT_EQ(d->eHodnota->text(), QStringLiteral("old"));  // without surrounding blanks
    EXPECT_EQ(d->AIdxRam, -1);
    d->eHodnota->clear();
    QTest::keyClicks(d->eHodnota, QStringLiteral("0123456789abcdefXYZ"));
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  });
  EXPECT_TRUE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_EQ(text, QStringLiteral("0123456789abcdef"));
}

TEST(EditParamValue, EmptyEntryIsAcceptedAndCancelOrEscKeepTheText) {
  TEditPar par = keyParam();
  QString text = QStringLiteral("key");
  whenDialogShows([](TfEditRad *d) {
    EXPECT_EQ(d->Hlavicka->title(), QStringLiteral("AES cipher key"));  // no unit, no brackets
    d->eHodnota->clear();
    QTest::keyClick(d->eHodnota, Qt::Key_Return);  // Enter is Ok
  });
  EXPECT_TRUE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_TRUE(text.isEmpty());

  text = QStringLiteral("key");
  whenDialogShows([](TfEditRad *d) {
    QTest::keyClicks(d->eHodnota, QStringLiteral("more"));
    QTest::mouseClick(d->Button2, Qt::LeftButton);
  });
  EXPECT_FALSE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_EQ(text, QStringLiteral("key"));

  whenDialogShows([](TfEditRad *d) {
    QTest::keyClicks(d->eHodnota, QStringLiteral("more"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_EQ(text, QStringLiteral("key"));
}

}  // namespace
