#pragma once
// The program's help: windows ask for a topic, the main window (which knows
// the help file) opens it.

#include <functional>

namespace core {

// Topic 0 is the index.
void SetHelpOpener(std::function<void(int topic)> opener);
bool HelpOpenerInstalled();
void ShowHelpTopic(int topic);

}  // namespace core
