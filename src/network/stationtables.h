#pragma once
// What the main window adds to the open network (networkmodel.h): the
// selected combo row and station, the typed logical address. The core reads
// the station records and these through core::NetworkView.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/networkview.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"

namespace network {

struct TStationTables {
  int ZaklPopisItemIndex = -1;  // selected combo row from 0, -1 none
  // Map position (from 1) in the selected-station edit; none when its text
  // is not a number.
  std::optional<qint32> ModifikovanyObjekt = 0;
  qint32 LogAdrBuf = 0;  // the typed address, as the main window applied it
  bool TypedAddressActive = false;

  // While set, every changing write of the network database stamps the
  // record's TIMESTAMP; bulk rewrites clear it to keep the old stamps.
  bool DbStampOnChange = true;

  // Back to "nothing selected".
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

  int StationComboCount() const override { return Stations().Count(); }
  QString StationComboItem(int index) const override;
  void SetStationComboItem(int index, const QString &text) override;
  int StationComboItemIndex() const override { return t_.ZaklPopisItemIndex; }
  quint16 DbStationCount() const override { return Net().DbStationCount; }
  quint16 MapStationCount() const override { return Net().MapStationCount; }
  qint32 StationSerial(int n) const override;
  quint8 StationSelected(int i) const override;
  int NaIaCount() const override { return int(Net().ActiveNaIaList.size()); }
  quint16 ActiveNaIa(int i) const override;
  quint16 ActiveNa() const override { return Net().ActiveNa; }
  std::optional<qint32> ModifikovanyObjekt() const override { return t_.ModifikovanyObjekt; }
  qint32 LogAdrBuf() const override { return t_.LogAdrBuf; }
  bool TypedAddressActive() const override { return t_.TypedAddressActive; }

 private:
  TStationTables &t_;
};

// Installs the view over the program's StationTables into the core.
void InstallStationTablesView();

}  // namespace network
