/*
 * Pairs each exit's label, for failure messages, with an action that drives the window through
 * key, mouse or close events, so a test can loop over them.
 */
#pragma once
// The ways a user leaves the service-records window.

#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>
#include <vector>

#include "maintenance/ui/tfevidservis.h"

namespace recordstest {

struct RecordsWindowExit {
  const char *what;
  // Needs a shown window: windowHandle() is null before the native window exists.
  std::function<void(maintenance::TfEvidServis *)> leave;
};

inline std::vector<RecordsWindowExit> RecordsWindowExits() {
  using maintenance::TfEvidServis;
  return {
      {"Esc",
       [](TfEvidServis *w) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape); }},
      {"Quit",
       [](TfEvidServis *w) {
         QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("butKonec")), Qt::LeftButton);
       }},
      {"close box", [](TfEvidServis *w) { w->windowHandle()->close(); }},
  };
}

}  // namespace recordstest
