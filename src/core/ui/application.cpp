/*
 * Delivers events inside a catch, so an exception leaving a handler is logged, then shown, and the
 * event counts as not handled while the event loop goes on.
 */
#include "core/ui/application.h"

#include <exception>

#include "core/converterror.h"
#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/ui/pasteguard.h"

namespace core {

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) { InstallPasteGuard(this); }

QString UncaughtErrorText(const std::exception &e) {
  // A ConvertError hands over its own message; the what() of others is decoded as local 8-bit
  // text.
  if (auto *c = dynamic_cast<const ConvertError *>(&e)) return c->message();
  return QString::fromLocal8Bit(e.what());
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &e) {
    const QString text = UncaughtErrorText(e);
    CoreLog(text);
    ShowError(text);
  } catch (...) {
    CoreLog(QStringLiteral("Unknown error"));
    ShowError(QStringLiteral("Unknown error"));
  }
  return false;
}

}  // namespace core
