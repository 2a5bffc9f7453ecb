/*
 * Keeps the shared state object and counts the holds behind FunctionRunning. The first hold taken
 * sets the flag, the last one released clears it, and RunningChanged is emitted on each such
 * change. InitGlobProm writes the initial values directly, without that signal.
 */
#include "core/globprom.h"

#include "core/fcfg.h"
#include "core/translate.h"

namespace core {

// Built on the first call, so the references the header binds during static initialisation find a
// constructed object whichever source file starts first.
TCoreState &State() {
  static TCoreState state;
  return state;
}

// Assigns into the same object, so references to its members stay valid.
void ResetState() { State() = TCoreState{}; }

TFunctionHolds &FunctionHolds() {
  static TFunctionHolds holds;
  return holds;
}

namespace {
void setFunctionRunning(bool running) {
  if (State().FunctionRunning == running) return;
  State().FunctionRunning = running;
  emit FunctionHolds().RunningChanged(running);
}
}  // namespace

void TFunctionHold::Take() {
  if (taken_) return;
  taken_ = true;
  ++State().FunctionHolds;
  setFunctionRunning(true);
}

// When a window and a reader both hold, the count is 2; the reader's release leaves 1 and the flag
// stays set.
void TFunctionHold::Release() {
  if (!taken_) return;
  taken_ = false;
  // A state reset meanwhile (tests) has dropped every hold already.
  if (State().FunctionHolds > 0) --State().FunctionHolds;
  setFunctionRunning(State().FunctionHolds > 0);
}

namespace {
// Resource strings of the function list, in function id order.
const char16_t *const kFunctionNames[FunctionCount] = {
    u"Configuration",
    u"Edit database",
    u"Ping",
    u"Statistic",
    u"Extended stat.",
    u"Port statistics",
    u"FRET definition",
    u"FRET to station",
    u"ARET neighbour stations",
    u"ARET from one to all",
    u"ARET between two",
    u"ARET whole network",
    u"Monitoring",
    u"Put configuration into station",
    u"CIO test",
    u"Upload firmware",
    u"Download configuration",
    u"Test of all stations",
    u"Network check",
    u"Rout. tab. into station",
};
}  // namespace

void InitGlobProm() {
  for (int i = 0; i < FunctionCount; ++i)
    FunctionNames[i] = TranslateText(QString::fromUtf16(kFunctionNames[i]));

  auto &st = State();
  st.StopRequest = false;
  st.SkipStation = false;
  st.FunctionRunning = false;
  st.FunctionHolds = 0;
  st.WaitAborted = false;
  st.WaitEndedByUser = false;
  st.ServiceRecordMode = false;
  // The default is taken from a fresh TCoreState, so its number is written only in the struct.
  st.LatLonRatio = TCoreState{}.LatLonRatio;
  st.ProgramSwitches = TProgramSwitches{};
  st.ProgramDir.clear();
  st.SouradniceMapy = TCoreState{}.SouradniceMapy;
  Settings.PocUniCesta = 0;
}

void DoneGlobProm() {
  ProgramSwitches.JmenoPrihlaseneho.clear();
  ProgramSwitches.VysledekKomunikace.clear();
  ProgramDir.clear();
  for (QString &name : FunctionNames) name.clear();
}

}  // namespace core
