/*
 * Keeps the temporary stations of the main window in step with the table of connected stations,
 * working through the installed host and doing nothing on the map without one. Adding a station
 * appends a combo row and a map station with the same index and notes that row in
 * TempConnectedRows. Removal relies on these noted rows, so every shift of rows must correct them
 * too. SnPathMode tells whether link-added stations are shown, and RemoveTemporaryStations returns
 * at once when it is off.
 */
#include "link/connectedstations.h"

#include <algorithm>

#include "core/fcfg.h"
#include "core/obecunit.h"
#include "core/settingsfile.h"
#include "core/textformats.h"
#include "link/linkstate.h"

namespace qlink {

namespace {
// Returned by reference so that the setter can replace it; the host is not owned here.
TStationMapHost *&Host() {
  static TStationMapHost *h = nullptr;
  return h;
}

void ForgetPath() {
  core::Settings.PocUniCesta = 0;
  core::SaveIniConfig();
}
}  // namespace

void SetStationMapHost(TStationMapHost *host) { Host() = host; }
TStationMapHost *CurrentStationMapHost() { return Host(); }

bool IsMapPositionOccupied(int x, int y) {
  TStationMapHost *h = Host();
  if (!h) return false;
  for (int i = 0; i < h->StationCount(); ++i) {
    const QRect r = h->StationImage(i);
    // Both edges count as occupied: an image at left 10 with width 16 covers x from 10 to 26.
    if (r.left() <= x && x <= r.left() + r.width() && r.top() <= y && y <= r.top() + r.height()) return true;
  }
  return false;
}

void NextMapPosition(int &x, int &y) {
  const auto &grid = core::Settings.Rastr;
  const int width = Host() ? Host()->MapPictureWidth() : 0;
  x += grid.x + 5;
  // With a grid of 20 and a picture 200 wide, x = 165 becomes 190, which is past 180, so the
  // search goes on at x = 20 one row lower.
  if (x > width - grid.x) {
    x = grid.x;
    y += grid.y;
  }
}

void FindFreeMapPosition(int &x, int &y, int &count) {
  // The caller's count runs on over several searches and ends them at 255, so on a full map the
  // position returned may still be occupied.
  while (IsMapPositionOccupied(x, y) && count < 255) {
    NextMapPosition(x, y);
    ++count;
  }
}

void AddConnectedStationsToMap() {
  TStationMapHost *h = Host();
  if (!h) return;
  int x = core::GetMapGridX();
  int y = core::GetMapGridY();
  int count = 1;
  FindFreeMapPosition(x, y, count);
  // Taken before the loop, which changes SnPathMode itself.
  const bool pathModeOnEntry = SnPathMode;
  for (int n = 1; n <= State().ConnectedCount; ++n) {
    const TConnectedStation &e = State().ConnectedStations[size_t(n)];
    if (!e.Valid) continue;
    // Only a database station is known; a temporary station found by its
    // own serial is already shown and stays temporary.
    const int found = core::FindStationBySn(e.SN);
    if (found != 0 && found <= h->DbCount()) {
      // Links by serial number once no temporary station is shown any more.
      SnPathMode = false;
      if (pathModeOnEntry && TempConnectedRows.empty()) {
        h->GenerateConnections(true);
        ForgetPath();
      }
      continue;
    }
    if (found != 0) continue;
    const QString self = QStringLiteral("Self   ");
    const int row = h->AddComboRow(self + QLatin1Char('\t') + QStringLiteral("Connected:") +
                                   QString::number(e.SN) + QLatin1Char('\t') + QString::number(e.IA));
    TempConnectedRows.push_back(row);
    h->SetNaIaCount(h->DbNaIaCount() + 1);
    // The count must grow before the images are created, since CreateStationImages works on the
    // last station.
    h->SetStationCount(h->StationCount() + 1);
    h->CreateStationImages();
    const int i = h->StationCount() - 1;
    h->SetStationPixel(i, QPoint(x, y));
    const QRect img = h->StationImage(i);
    // Centres the icon on the map point and takes off the scroll offset: x = 100, width 32 and
    // scroll 10 give left = 74.
    const int left = x - img.width() / 2 - h->ScrollX();
    const int top = y - img.height() / 2 - h->ScrollY();
    h->SetStationImagePos(i, left, top);
    h->SetStationLabelPos(i, left, top + img.height());
    h->SetStationLabelText(i, State().ConnectedCount < 2 ? self : QString::number(e.SN));
    h->SetStationVisible(i, true, true);
    h->SetSerialOf(i, e.SN);
    SnPathMode = true;
    NextMapPosition(x, y);
    FindFreeMapPosition(x, y, count);
  }
  // Temporary stations still shown keep the mode, so that they are removed.
  if (!TempConnectedRows.empty()) SnPathMode = true;
  for (int i = 0; i < h->StationCount(); ++i) {
    const bool shown = !h->StationOffMap(i);
    h->SetStationVisible(i, shown, shown && h->ShowStationLabels());
  }
  if (ActiveConnectedStation().Valid && ReselectPending) {
    h->ZpracujStaniciLog();
    ReselectPending = false;
  }
  if (h->DbCount() == 0) h->AktuSeznamIdxUniAdres();
}

void RemoveTemporaryStations() {
  TStationMapHost *h = Host();
  // Works on a copy, because RemoveMapStation edits TempConnectedRows while the loop runs.
  if (!h || !SnPathMode) return;
  // Exactly the rows the link added go, the last first, so the rows before
  // stay where they are; never a database station, nor the main window's
  // own temporary station, which moves up in their place.
  const std::vector<int> rows = TempConnectedRows;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (*row >= h->DbCount()) RemoveMapStation(*row);
  TempConnectedRows.clear();
  SnPathMode = false;
}

void RemoveMapStation(int row) {
  TStationMapHost *h = Host();
  if (!h) return;
  // The two lists may differ in length, so just the rows present in both are moved.
  const int last = std::min(h->ComboCount(), h->StationCount()) - 1;
  if (row < 0 || row > last) return;
  // Runs upwards so that each station is read before the next step overwrites it; the last place
  // is then a duplicate and is cleared below.
  for (int k = row + 1; k <= last; ++k) {
    h->SetSerialOf(k - 1, h->SerialOf(k));
    h->SetComboRow(k - 1, h->ComboRow(k));
    h->SetStationPixel(k - 1, h->StationPixel(k));
    const QRect img = h->StationImage(k);
    const QRect label = h->StationLabel(k);
    h->SetStationImagePos(k - 1, img.left(), img.top());
    h->SetStationLabelPos(k - 1, label.left(), label.top());
    h->SetStationLabelText(k - 1, h->StationLabelText(k));
    h->SetStationVisible(k - 1, h->StationImageVisible(k), h->StationLabelVisible(k));
  }
  h->SetSerialOf(last, 0);
  h->DeleteComboRow(last);
  h->SetStationVisible(last, false, false);
  h->SetStationCount(h->StationCount() - 1);
  std::vector<int> &rows = TempConnectedRows;
  rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
  // Rows behind the removed one have moved up: removing row 5 from 5 and 7 leaves 6.
  for (int &r : rows)
    if (r > row) --r;
  // The index counts from 1 and the row from 0, hence the 1 taken off before comparing.
  if (h->TempStationIndex() - 1 > row) h->SetTempStationIndex(h->TempStationIndex() - 1);
}

void TemporaryStationsDropped() {
  SnPathMode = false;
  TempConnectedRows.clear();
}

void RefreshConnectedStations() {
  // The whole address: an interface address above 255 is not a change.
  const quint16 before = ActiveConnectedStation().IA;
  AddConnectedStationsToMap();
  if (ActiveConnectedStation().IA != before) ForgetPath();
}

}  // namespace qlink
