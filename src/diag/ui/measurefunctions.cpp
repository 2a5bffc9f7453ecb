#include "diag/ui/measurefunctions.h"

#include "diag/ui/tfatmer.h"
#include "diag/ui/tfcasana.h"
#include "diag/ui/tfcio.h"
#include "diag/ui/tfdiagmodul.h"
#include "diag/ui/tfkalibcio.h"
#include "diag/ui/tfmerchyb.h"
#include "diag/ui/tfspekana.h"
#include "diag/ui/tftestrad.h"
#include "diag/ui/tftestvys.h"
#include "link/linkstate.h"
#include "link/stationtarget.h"
#include "network/ui/kestun.h"

namespace diag {

void InstallMeasureFunctions() {
  network::TKestun::SetFunctionRoutine(15, [] {
    if (!qlink::AddressCurrentStation()) return;
    KomunikaceCIO();
  });
  // The main window checks reachability and puts the target in TargetIa.
  network::TKestun::SetMenuRoutine(QStringLiteral("MDiagModul"), [] { ShowRadioModuleDiagnostic(); });
  network::TKestun::SetMenuRoutine(QStringLiteral("MVysModulace"), &ShowTestTransmission);
  network::TKestun::SetMenuRoutine(QStringLiteral("MTestRad"), &ShowRadioLinkTest);
  network::TKestun::SetMenuRoutine(QStringLiteral("MKalibCio"), &ShowCioCalibration);
  network::TKestun::SetMenuRoutine(QStringLiteral("MMereniAT"), &ShowGprsSignalMeasurement);
  // The analyses of the station on the cable and their saved files.
  network::TKestun::SetMenuRoutine(QStringLiteral("MCasAna"), &StartTimeAnalysis);
  network::TKestun::SetMenuRoutine(QStringLiteral("MZobrCasAna"), &ViewTimeAnalysisFile);
  network::TKestun::SetMenuRoutine(QStringLiteral("MSpekAna"), [] {
    if (!qlink::AddressCurrentStation()) return;
    StartSpectralAnalysis();
  });
  network::TKestun::SetMenuRoutine(QStringLiteral("MSpektAna"), &ViewSpectralAnalysisFile);
  // Run by the main window after the second station was picked.
  network::TKestun::SetMenuRoutine(QStringLiteral("MChybovostOdKam"), [] {
    if (network::Kestun) MeasureBitErrorRate(network::Kestun->BerFrom, network::Kestun->BerTo);
  });
}

}  // namespace diag
