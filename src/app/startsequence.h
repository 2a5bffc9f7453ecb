#pragma once
// The program's start sequence, the one place where the subsystems' hooks
// are installed, and the table of every hook one subsystem exposes for
// another. main runs it; the start-up test runs the same sequence and walks
// the table.

#include <QString>
#include <QWidget>
#include <functional>
#include <span>
#include <vector>

#include "core/ui/windowtable.h"

namespace app {

// Registers the program's modules in their order and initialises them
// (core::FinalizeModules ends them).
void InitializeModules();

// Installs every hook that needs no window: the views, the routines of the
// main window's menus and functions, the link's services. Runs before the
// windows are created; the windows' own hooks are installed when they are
// built, in any order.
void InstallHooks();

// The windows that live for the whole run, in creation order; the first is
// the main window.
std::span<const core::StartupWindow> StartupWindowRows();

// The run ends with the main window: once it has closed (by the user, or
// by the program asked to end by a signal, which closes it), the other
// windows are closed and the message loop ends, even when one of them
// refuses to close.
void EndRunWithMainWindow(QWidget *mainWindow);

enum class HookKind {
  Required,          // set after start-up
  WaitingForWindow,  // its window is not built; the item that needs it is greyed
  WhileOpen,         // a window sets it while it is open and clears it after
  BuiltInDefault,    // a built-in default is the program's own behaviour
};

struct HookRow {
  QString name;  // "ConnectionHooks.StationEnrol", "LogWriter", "MenuRoutine:MZaradSIM"…
  std::function<bool()> installed;
  HookKind kind = HookKind::Required;
  const char *reason = "";  // why it may stay empty
};

// One row per hook; a new hook is one new row.
const std::vector<HookRow> &HookTable();

}  // namespace app
