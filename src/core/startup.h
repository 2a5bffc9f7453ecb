#pragma once
// The program's own modules start in a fixed order before any window exists
// and end in the reverse order after the windows are gone. Each subsystem
// registers the modules it has under their number; a number nobody registers
// is simply skipped.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace core {

// The order of the modules.
enum ModuleNumber : int {
  modResDiff = 1,      // free-resource start values
  modTranslate = 2,    // dictionary, untranslated texts, translating loader
  modQel98 = 3,        // radio service-message names
  modTavrimTypes = 4,  // byte-array self-test
  modGlobProm = 5,     // program-wide defaults and function names
  modWait = 6,
  modAktualizace = 7,
  modMySQL = 8,   // MySQL client library
  modMyDB = 9,    // central database date bounds
  modKomun = 10,  // link state
  modMutex = 11,  // single-instance marker; always the last
};

using ModuleStep = std::function<void()>;

// False (and logged) when the number is outside 1..11 or already taken.
bool RegisterModule(int number, const QString &name, ModuleStep init, ModuleStep final = {});

// The modules of the core itself: uResDiff, uTranslate, TavrimTypes, GlobProm,
// uMutex.
void RegisterCoreModules();

// Runs every registered start step in number order (once); a step that
// throws is logged and its module counts as not started.
void InitializeModules();
// Runs the end steps of the started modules, last started first.
void FinalizeModules();

// Names of the started modules in start order.
QStringList StartedModules();
// Forgets every registration (tests).
void ClearModules();

// Free-resource figures of kinds 0 (system), 1 (GDI), 2 (user) taken at
// start. This platform has none, so all are 0.
extern std::array<qint32, 3> StartResources;
qint32 CurrentFreeResource(quint16 kind);
// Start value minus current value for kinds 0..2, 0 for any other kind.
qint32 ResourceDifference(quint16 kind);

// Calls Handler on the event loop when the process is asked to end (SIGTERM,
// SIGINT, SIGHUP), so the run ends in order as when the main window is
// closed. A signal the process was started with ignored stays ignored.
void OnTerminationRequest(std::function<void()> handler);

}  // namespace core
