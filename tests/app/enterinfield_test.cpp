// Enter in a field or list of a dialog that has no default button clicks
// none: a dialog would otherwise take the first button of its tab order
// (save, start, repeat, quit) and run it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "core/ui/tfaktualizace.h"
#include "diag/ui/tfcio.h"
#include "diag/ui/tfkalibvf.h"
#include "diag/ui/tfmerchyb.h"
#include "diag/ui/tfpricwd.h"
#include "diag/ui/tfstavprip.h"
#include "diag/ui/tfstport.h"
#include "diag/ui/tftestrad.h"
#include "maintenance/ui/tfeeprom.h"
#include "network/ui/vybsit.h"
#include "params/ui/tfadrvse.h"
#include "params/ui/tfinstal.h"
#include "params/ui/tftablist.h"
#include "routing/ui/tfpret.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

struct EnterCase {
  const char *window;
  std::function<QDialog *()> make;
  // Object name that findChild looks up. It may name a container, since the focus check below also
  // accepts a child or the focus proxy.
  const char *field;
};

// Gives windows of different classes one factory type, so a single table can hold them. W needs a
// default constructor and QDialog as a base.
template <class W>
std::function<QDialog *()> Make() {
  return [] { return new W; };
}

TEST(EnterInAField, ClicksNoButton) {
  const EnterCase cases[] = {
      {"update", Make<core::TfAktualizace>(), "ListBox1"},
      {"CIO operation", Make<diag::TfCio>(), "eUni1S"},
      {"RF level calibration", Make<diag::TfKalibVF>(), "eMereni1"},
      {"bit error rate", Make<diag::TfMerChyb>(), "eZkratkaOd"},
      {"watchdog causes", Make<diag::TfPricWD>(), "Memo1"},
      {"GPRS connection state", Make<diag::TfStavPrip>(), "Vypis"},
      {"port statistics", Make<diag::TfStPort>(), "PageControl"},
      {"radio link test", Make<diag::TfTestRad>(), "eDelka"},
      {"EEPROM editor", Make<maintenance::TfEEPROM>(), "NumEdit1"},
      {"network choice", Make<network::TVybSit>(), "SeznamSiti"},
      {"address list", Make<params::TfAdrVse>(), "GridAdr"},
      {"installation", Make<params::TfInstal>(), "Memo1"},
      {"table list", Make<params::TfTabList>(), "ListBox1"},
      {"FRET build", Make<routing::TfPRET>(), "List"},
  };
  for (const EnterCase &c : cases) {
    SCOPED_TRACE(c.window);
    // Each window is built only when its case runs and is destroyed at the end of the pass, also
    // when an ASSERT leaves the test early.
    std::unique_ptr<QDialog> w(c.make());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    auto *field = w->findChild<QWidget *>(S(c.field));
    ASSERT_NE(field, nullptr) << c.field;
    // A click leaves the focus in a field; a page tab is reached by Tab.
    if (field->focusPolicy() & Qt::ClickFocus)
      QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, 4));
    else
      field->setFocus(Qt::TabFocusReason);
    QWidget *focus = w->focusWidget();
    ASSERT_TRUE(focus && (focus == field || field->isAncestorOf(focus) || field->focusProxy() == focus))
        << (focus ? focus->objectName().toStdString() : "none");
    // A focused push button could take Return itself, and the case would no longer test what the
    // dialog does with it.
    ASSERT_EQ(qobject_cast<QPushButton *>(focus), nullptr);
    QStringList clicked;
    // Connected only after the field has the focus, so the list holds just the clicks that the key
    // causes.
    for (QPushButton *b : w->findChildren<QPushButton *>())
      QObject::connect(b, &QPushButton::clicked, w.get(), [&clicked, b] { clicked << b->objectName(); });
    // A Return the field leaves unhandled travels up its parents to the dialog, which looks for a
    // default button to click.
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(clicked, QStringList{});
    // Catches a dialog that Return closes without any button being clicked.
    EXPECT_TRUE(w->isVisible());
  }
}

}  // namespace
