#pragma once
// What the core's station routines read of the open network and of the main
// window (both above the core). The network subsystem installs the real
// view at start-up; tests install their own. Without one, the network is
// empty and nothing is selected.

#include <QString>
#include <optional>

namespace core {

class NetworkView {
 public:
  virtual ~NetworkView() = default;

  // The main window's station combo `ZaklPopis`; items counted from 0 here.
  virtual int StationComboCount() const = 0;
  virtual QString StationComboItem(int index) const = 0;
  virtual void SetStationComboItem(int index, const QString &text) = 0;
  virtual int StationComboItemIndex() const = 0;  // -1 for none

  virtual quint16 DbStationCount() const = 0;
  virtual quint16 MapStationCount() const = 0;
  virtual qint32 StationSerial(int n) const = 0;    // n in 0..4096
  virtual quint8 StationSelected(int i) const = 0;  // i in 0..4095

  virtual int NaIaCount() const = 0;
  virtual quint16 ActiveNaIa(int i) const = 0;  // i in 0..NaIaCount-1
  virtual quint16 ActiveNa() const = 0;

  // The value of the selected-station edit `ModifikovanyObjekt`, none when
  // its text is not a number.
  virtual std::optional<qint32> ModifikovanyObjekt() const = 0;
  // The typed address: an IA up to 65535, a serial number above.
  virtual qint32 LogAdrBuf() const = 0;
  virtual bool TypedAddressActive() const = 0;
};

// Installs the view (not owned); nullptr goes back to the empty network.
void SetNetworkView(NetworkView *view);
bool NetworkViewInstalled();
NetworkView &CurrentNetworkView();

}  // namespace core
