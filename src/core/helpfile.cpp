/*
 * Keeps one replaceable callback that opens help topics; a request made before one is installed
 * does nothing.
 */
#include "core/helpfile.h"

namespace core {

namespace {
std::function<void(int)> &opener() {
  static std::function<void(int)> o;
  return o;
}
}  // namespace

bool HelpOpenerInstalled() { return bool(opener()); }
void SetHelpOpener(std::function<void(int topic)> open) { opener() = std::move(open); }

void ShowHelpTopic(int topic) {
  if (opener()) opener()(topic);
}

}  // namespace core
