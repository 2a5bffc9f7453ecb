#pragma once
// The stations found on the link in the main window: a connected station
// that the open network lacks is added to the station combo and the map as
// a temporary station, and removed again when the link changes or another
// network is opened. The main window implements TStationMapHost.

#include <QRect>
#include <QString>
#include <QtGlobal>

#include "link/linkstate.h"

namespace qlink {

// What these routines read and change of the main window. Map stations are
// counted from 0 here (station i is combo row i and has serial number
// StationSerial[i + 1] in the main window's own arrays).
class TStationMapHost {
 public:
  virtual ~TStationMapHost() = default;
  // The station combo `ZaklPopis`.
  virtual int ComboCount() const = 0;
  virtual QString ComboRow(int row) const = 0;
  virtual void SetComboRow(int row, const QString &text) = 0;
  virtual int AddComboRow(const QString &text) = 0;  // index of the new row
  virtual void DeleteComboRow(int row) = 0;
  // Map stations.
  virtual int StationCount() const = 0;
  virtual void SetStationCount(int count) = 0;
  virtual int DbCount() const = 0;
  virtual int DbNaIaCount() const = 0;
  virtual void SetNaIaCount(int count) = 0;
  virtual void CreateStationImages() = 0;  // icon and label of the last station
  virtual QRect StationImage(int i) const = 0;
  virtual void SetStationImagePos(int i, int left, int top) = 0;
  virtual QRect StationLabel(int i) const = 0;
  virtual void SetStationLabelPos(int i, int left, int top) = 0;
  virtual QString StationLabelText(int i) const = 0;
  virtual void SetStationLabelText(int i, const QString &text) = 0;
  virtual bool StationImageVisible(int i) const = 0;
  virtual bool StationLabelVisible(int i) const = 0;
  virtual void SetStationVisible(int i, bool image, bool label) = 0;
  virtual qint32 SerialOf(int i) const = 0;
  virtual void SetSerialOf(int i, qint32 sn) = 0;
  virtual QPoint StationPixel(int i) const = 0;
  virtual void SetStationPixel(int i, QPoint p) = 0;
  virtual int ScrollX() const = 0;
  virtual int ScrollY() const = 0;
  virtual int MapPictureWidth() const = 0;
  virtual bool ShowStationLabels() const = 0;  // "Station description"
  // A database station the map placed outside its picture: it stays hidden.
  virtual bool StationOffMap(int /*i*/) const { return false; }
  // The main window's own temporary station (typed address), 1-based; 0 none.
  virtual bool TempStationConnected() const = 0;
  virtual int TempStationIndex() const = 0;
  virtual void SetTempStationIndex(int index) = 0;
  virtual void ZruseniDocasnePripojeneStanice(bool reselect) = 0;
  virtual void GenerateConnections(bool bySerial) = 0;
  virtual void ZpracujStaniciLog() = 0;  // the typed logical address again
  virtual void AktuSeznamIdxUniAdres() = 0;
};

// Installed by the main window; nullptr: nothing is shown.
void SetStationMapHost(TStationMapHost *host);
TStationMapHost *CurrentStationMapHost();

// Members of the link's state, so that ResetState starts them afresh too.
inline bool &SnPathMode = State().SnPathMode;
inline std::vector<int> &TempConnectedRows =
    State().TempConnectedRows;  // rows of temporary connected stations
inline bool &ReselectPending = State().ReselectPending;

void AddConnectedStationsToMap();
// Removes exactly the temporary stations the link added, wherever they
// stand; the main window's own temporary station stays and is followed.
void RemoveTemporaryStations();
// Removes the map station of this combo row (from 0): the stations behind it
// move up by one, with their rows, icons and labels, and the temporary
// stations' rows (the link's and the main window's) follow.
void RemoveMapStation(int row);
// The main window read its station list anew from the network file: no
// temporary station is on it any more.
void TemporaryStationsDropped();
void RefreshConnectedStations();
void FindFreeMapPosition(int &x, int &y, int &count);
void NextMapPosition(int &x, int &y);
bool IsMapPositionOccupied(int x, int y);

}  // namespace qlink
