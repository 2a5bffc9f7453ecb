/*
 * Keeps one unowned pointer to the installed network view and falls back to an empty network while
 * it is null, so the station routines work before any network is open.
 */
#include "core/networkview.h"

namespace core {

namespace {
class EmptyNetwork : public NetworkView {
 public:
  int StationComboCount() const override { return 0; }
  QString StationComboItem(int) const override { return QString(); }
  void SetStationComboItem(int, const QString &) override {}
  int StationComboItemIndex() const override { return -1; }
  quint16 DbStationCount() const override { return 0; }
  quint16 MapStationCount() const override { return 0; }
  qint32 StationSerial(int) const override { return 0; }
  quint8 StationSelected(int) const override { return 0; }
  int NaIaCount() const override { return 0; }
  quint16 ActiveNaIa(int) const override { return 0; }
  quint16 ActiveNa() const override { return 0; }
  // Zero rather than none, so callers take the edit as holding position 0, whose serial number
  // reads as 0 here.
  std::optional<qint32> ModifikovanyObjekt() const override { return 0; }
  qint32 LogAdrBuf() const override { return 0; }
  bool TypedAddressActive() const override { return false; }
};

EmptyNetwork g_emptyNetwork;
NetworkView *g_networkView = nullptr;
}  // namespace

void SetNetworkView(NetworkView *view) { g_networkView = view; }
bool NetworkViewInstalled() { return g_networkView != nullptr; }
// The choice is made on each call, so a reference kept from earlier does not follow a later
// SetNetworkView.
NetworkView &CurrentNetworkView() { return g_networkView ? *g_networkView : g_emptyNetwork; }

}  // namespace core
