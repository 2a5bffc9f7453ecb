#pragma once
// The station tables of the open network as the map and the main window keep
// them: the station combo's item texts, the map stations' serial numbers and
// selection marks, the addresses of the active network and the selected
// station. The core reads them through core::NetworkView.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/networkview.h"
#include "network/tdbxml.h"

namespace network {

constexpr int StationSerialLast = 4096;  // StationSerial is indexed 0..4096
constexpr int StationSelectedCount = 4096;

struct TStationTables {
  // Items of the main window's station combo `ZaklPopis`: shortcut, tab,
  // name, tab, IA text; row i (from 1) is database position i.
  QStringList ZaklPopis;
  int ZaklPopisItemIndex = -1;  // selected item from 0, -1 none

  quint16 DbStationCount = 0;
  quint16 MapStationCount = 0;
  std::array<qint32, StationSerialLast + 1> StationSerial{};
  std::array<quint8, StationSelectedCount> StationSelected{};

  quint16 ActiveNa = 0;
  QList<quint16> ActiveNaIaList;  // NaIaCount is its size

  // Map position (from 1) in the selected-station edit; none when its text
  // is not a number.
  std::optional<qint32> ModifikovanyObjekt = 0;
  quint16 LogAdrBuf = 0;
  bool TypedAddressActive = false;

  // While set, every changing write of the network database stamps the
  // record's TIMESTAMP; bulk rewrites clear it to keep the old stamps.
  bool DbStampOnChange = true;

  // Back to "no network open".
  void Clear();
};

extern TStationTables StationTables;

inline bool &DbStampOnChange = StationTables.DbStampOnChange;

// The open network database, owned here for the main window.
extern TDBXML Dbf1;

// The core's view over StationTables.
class StationTablesView : public core::NetworkView {
 public:
  explicit StationTablesView(TStationTables &tables) : t_(tables) {}

  int StationComboCount() const override { return int(t_.ZaklPopis.size()); }
  QString StationComboItem(int index) const override;
  void SetStationComboItem(int index, const QString &text) override;
  int StationComboItemIndex() const override { return t_.ZaklPopisItemIndex; }
  quint16 DbStationCount() const override { return t_.DbStationCount; }
  quint16 MapStationCount() const override { return t_.MapStationCount; }
  qint32 StationSerial(int n) const override;
  quint8 StationSelected(int i) const override;
  int NaIaCount() const override { return int(t_.ActiveNaIaList.size()); }
  quint16 ActiveNaIa(int i) const override;
  quint16 ActiveNa() const override { return t_.ActiveNa; }
  std::optional<qint32> ModifikovanyObjekt() const override { return t_.ModifikovanyObjekt; }
  quint16 LogAdrBuf() const override { return t_.LogAdrBuf; }
  bool TypedAddressActive() const override { return t_.TypedAddressActive; }

 private:
  TStationTables &t_;
};

// Installs the view over the program's StationTables into the core.
void InstallStationTablesView();

}  // namespace network
