#include "link/stationtarget.h"

#include <optional>

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/linkview.h"
#include "core/networkview.h"
#include "core/obecstrings.h"
#include "core/obecunit.h"
#include "core/serialnumber.h"
#include "link/linkstate.h"

namespace qlink {

namespace {

constexpr int LastStationSerial = 4096;  // StationSerial is indexed 0..4096
constexpr int LastConnected = 254;

// The serial number of the station the selected-station edit points at;
// none when the edit does not hold a valid position.
std::optional<qint32> currentStationSerial() {
  const core::NetworkView &v = core::CurrentNetworkView();
  const std::optional<qint32> pos = v.ModifikovanyObjekt();
  if (!pos || *pos < 0 || *pos > LastStationSerial) return std::nullopt;
  return v.StationSerial(*pos);
}

// The IA of the first connected station (1..ConnectedCount) with this
// serial number.
std::optional<quint16> connectedIaOf(qint32 sn) {
  const core::LinkView &link = core::CurrentLinkView();
  const int count = qMin(link.ConnectedCount(), LastConnected);
  for (int i = 1; i <= count; ++i)
    if (core::SameSerial(link.ConnectedStation(i).SN, sn)) return link.ConnectedStation(i).IA;
  return std::nullopt;
}

std::optional<quint16> currentStationIa() {
  const core::NetworkView &v = core::CurrentNetworkView();
  // A typed serial number is no IA: its station is the current one.
  const qint32 typed = v.LogAdrBuf();
  if (core::Settings.DruhAdresovani != core::Uni && v.TypedAddressActive() && core::FitsIn<quint16>(typed) &&
      core::IsInAddrList(quint16(typed)))
    return quint16(typed);
  try {
    const std::optional<qint32> sn = currentStationSerial();
    if (!sn) return std::nullopt;
    if (const std::optional<quint16> ia = connectedIaOf(*sn)) return ia;
    const int row = v.StationComboItemIndex() + 1;
    const quint16 ia = core::FirstIaOfText(core::GetStationIaText(row));
    // A chosen station without an IA (a typed serial number no station has,
    // a station with no address in the network) cannot be reached by IA:
    // IA 0 would reach the station on the cable instead. Serial-number
    // addressing finds it by its path.
    if (ia == 0 && row >= 1 && core::Settings.DruhAdresovani != core::Uni) return std::nullopt;
    return ia;
  } catch (const core::ConvertError &) {
    return std::nullopt;
  }
}

}  // namespace

bool AddressCurrentStation() {
  const std::optional<quint16> ia = currentStationIa();
  if (!ia) {
    core::ShowInfo(core::ObecText(core::resIaNotSelected));
    return false;
  }
  State().TargetIa = *ia;
  return true;
}

}  // namespace qlink
