#pragma once
// Program-wide flags and state shared by all windows, with their initial
// values. The link's shared state, the map's and the parameter editor's own
// variables live in their subsystems.

#include <QString>
#include <array>

#include "core/fcfg.h"

namespace core {

struct TProgramSwitches {
  bool TestFormatu = true;             // parameter values are tested against their limits
  bool PlneniObecPrijPovoleno = true;  // the receive parser keeps every received message
  bool PovolitHlaseni = true;          // error message boxes are shown
  bool AliasPovolen = true;            // the communication timer runs the address query
  bool PrihlaseniSQL = false;          // the central-database login has been done
  QString JmenoPrihlaseneho;           // logged-in central-database user
  bool RozdilDbfStan = false;          // station and database differ
  QString VysledekKomunikace;          // text of the last communication result
  bool DotazNaModul = true;            // the module check may ask its question
  bool EndTavrim = false;              // the program is to end
  bool RespektovatFormatCasu = true;   // station times in the system's format
};

// Corner coordinates of the map picture, degrees, minutes and seconds
// separated by full stops ("49.15.30").
struct TSouradniceMapy {
  ShortText<10> X1, Y1, X2, Y2;
};

constexpr int FunctionCount = 20;

extern bool StopRequest;      // Stop / Cancel of the running function; polled by long operations
extern bool SkipStation;      // "Next" of the bulk windows
extern bool FunctionRunning;  // a function of the main window's list is running
extern bool WaitAborted;      // Esc in the wait window
extern bool WaitEndedByUser;  // Enter in the wait window
extern bool ServiceRecordMode;  // editors work on the service record
extern double LatLonRatio;      // north-south map coordinates times this give one unit
extern TProgramSwitches ProgramSwitches;
extern QString ProgramDir;  // the program folder, set once the configuration has started
extern TSouradniceMapy SouradniceMapy;  // "00.00.00" each until a map is calibrated
// Names of the main window's functions: function id n has index n - 1.
extern std::array<QString, FunctionCount> FunctionNames;

// Start-up of the shared state (one of the program's unit initialisations):
// loads the function names, translated, and gives the flags their initial
// values. Reads no file.
void InitGlobProm();
// End of the run: releases the texts.
void DoneGlobProm();

}  // namespace core
