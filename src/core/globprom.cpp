#include "core/globprom.h"

#include "core/fcfg.h"
#include "core/translate.h"

namespace core {

bool StopRequest = false;
bool SkipStation = false;
bool FunctionRunning = false;
bool WaitAborted = false;
bool WaitEndedByUser = false;
bool ServiceRecordMode = false;
double LatLonRatio = 1.585714;
TProgramSwitches ProgramSwitches;
QString ProgramDir;
TSouradniceMapy SouradniceMapy;
std::array<QString, FunctionCount> FunctionNames;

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

  StopRequest = false;
  SkipStation = false;
  FunctionRunning = false;
  WaitAborted = false;
  WaitEndedByUser = false;
  ServiceRecordMode = false;
  LatLonRatio = 1.585714;
  ProgramSwitches = TProgramSwitches{};
  ProgramDir.clear();
  const QString noCorner = QStringLiteral("00.00.00");
  SouradniceMapy = {noCorner, noCorner, noCorner, noCorner};
  Settings.PocUniCesta = 0;
}

void DoneGlobProm() {
  ProgramSwitches.JmenoPrihlaseneho.clear();
  ProgramSwitches.VysledekKomunikace.clear();
  ProgramDir.clear();
  for (QString &name : FunctionNames) name.clear();
}

}  // namespace core
