#pragma once
// The program's string table: user texts kept by number, as the windows and
// messages of every subsystem load them. The core holds its own entries;
// higher subsystems add theirs at start-up with AddResStrings.

#include <QString>
#include <functional>
#include <span>

namespace core {

struct ResStringEntry {
  int id;
  const char16_t *text;
};

// Numbers of the core's own texts.
enum : int {
  resAppInFolder = 63731,  // "Aplikace ve složce"
  resAlreadyRuns = 63732,  // "již běží"
};

// Adds entries to the table; a number that is already there keeps its first
// text (the clash is logged).
void AddResStrings(std::span<const ResStringEntry> entries);

// The text with this number as written, or an empty text when the table has
// none. A text longer than 2047 characters comes back cut to 2047.
QString ResStringText(int id);

// Loads a text of the table through the process's loader: untranslated until
// the translation installs its own (HookLoadResString), translated after.
QString LoadResString(int id);

using ResStringLoader = std::function<QString(int id)>;
// Replaces the loader; an empty one puts the plain table back.
void SetResStringLoader(ResStringLoader loader);

}  // namespace core
