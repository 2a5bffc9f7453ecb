#pragma once
// Program-wide flags and state shared by all windows, with their initial
// values. The link's shared state, the map's and the parameter editor's own
// variables live in their subsystems.

#include <QObject>
#include <QString>
#include <array>

#include "core/fcfg.h"
#include "core/versionfile.h"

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

// The core's program-wide state: one object, reached through State(), so a
// test puts all of it back with ResetState(). Everything here is touched
// from the user-interface thread only.
struct TCoreState {
  bool StopRequest = false;        // Stop / Cancel of the running function; polled by long operations
  bool SkipStation = false;        // "Next" of the bulk windows
  bool FunctionRunning = false;    // a function, or a window that holds the main window, runs
  int FunctionHolds = 0;           // TFunctionHold objects taken (FunctionRunning while any is)
  bool WaitAborted = false;        // Esc in the wait window
  bool WaitEndedByUser = false;    // Enter in the wait window
  bool ServiceRecordMode = false;  // editors work on the service record
  double LatLonRatio = 1.585714;   // north-south map coordinates times this give one unit
  TProgramSwitches ProgramSwitches;
  QString ProgramDir;  // the program folder, set once the configuration has started
  TSouradniceMapy SouradniceMapy{QStringLiteral("00.00.00"), QStringLiteral("00.00.00"),
                                 QStringLiteral("00.00.00"), QStringLiteral("00.00.00")};
  // Names of the main window's functions: function id n has index n - 1.
  std::array<QString, FunctionCount> FunctionNames;

  // The settings file: the user has been told that a save failed (once per
  // run), and "Tavrim.ini" could not be read nor set aside, so no save may
  // replace it.
  bool SettingsSaveFailureShown = false;
  bool SettingsFileKept = false;

  // The firmware list of "version.htm" and the firmware history of
  // "FW_Hist.htm" (update.h).
  QList<TFirmwareVersion> FirmwareVersions;
  QList<TFwHistoryEntry> FirmwareHistory;
};

TCoreState &State();
// Puts the whole state back to its start values (the function names empty).
void ResetState();

// The names the rest of the program uses: members of State().
inline bool &StopRequest = State().StopRequest;
inline bool &SkipStation = State().SkipStation;
// Set and cleared only by the function holds below.
inline const bool &FunctionRunning = State().FunctionRunning;
inline bool &WaitAborted = State().WaitAborted;
inline bool &WaitEndedByUser = State().WaitEndedByUser;
inline bool &ServiceRecordMode = State().ServiceRecordMode;
inline double &LatLonRatio = State().LatLonRatio;
inline TProgramSwitches &ProgramSwitches = State().ProgramSwitches;
inline QString &ProgramDir = State().ProgramDir;
inline TSouradniceMapy &SouradniceMapy = State().SouradniceMapy;
inline std::array<QString, FunctionCount> &FunctionNames = State().FunctionNames;
inline QList<TFirmwareVersion> &FirmwareVersions = State().FirmwareVersions;
inline QList<TFwHistoryEntry> &FirmwareHistory = State().FirmwareHistory;

// A hold on the main window's functions, taken by the function that runs and
// by every window or reader that no function may start under. FunctionRunning
// stays set while any hold is taken, and each holder gives back only its own:
// a reader that takes and releases a hold inside a window that holds one
// leaves that window's lock standing.
class TFunctionHold {
 public:
  TFunctionHold() = default;
  ~TFunctionHold() { Release(); }
  TFunctionHold(const TFunctionHold &) = delete;
  TFunctionHold &operator=(const TFunctionHold &) = delete;
  void Take();
  void Release();
  bool Taken() const { return taken_; }

 private:
  bool taken_ = false;
};

// Tells its listeners (the main window's start/stop shape) when
// FunctionRunning changes.
class TFunctionHolds : public QObject {
  Q_OBJECT
 signals:
  void RunningChanged(bool running);
};
TFunctionHolds &FunctionHolds();

// Start-up of the shared state (one of the program's unit initialisations):
// loads the function names, translated, and gives the flags their initial
// values. Reads no file.
void InitGlobProm();
// End of the run: releases the texts.
void DoneGlobProm();

}  // namespace core
