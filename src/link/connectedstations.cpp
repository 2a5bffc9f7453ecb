#include "link/connectedstations.h"

#include "core/fcfg.h"
#include "core/obecunit.h"
#include "core/settingsfile.h"
#include "core/textformats.h"
#include "link/linkstate.h"

namespace qlink {

namespace {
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
    if (r.left() <= x && x <= r.left() + r.width() && r.top() <= y && y <= r.top() + r.height()) return true;
  }
  return false;
}

void NextMapPosition(int &x, int &y) {
  const auto &grid = core::Settings.Rastr;
  const int width = Host() ? Host()->MapPictureWidth() : 0;
  x += grid.x + 5;
  if (x > width - grid.x) {
    x = grid.x;
    y += grid.y;
  }
}

void FindFreeMapPosition(int &x, int &y, int &count) {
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
      if (pathModeOnEntry && TempConnectedCount == 0) {
        h->GenerateConnections(true);
        ForgetPath();
      }
      continue;
    }
    if (found != 0) continue;
    const QString self = QStringLiteral("Self   ");
    const int row = h->AddComboRow(self + QLatin1Char('\t') + QStringLiteral("Connected:") +
                                   QString::number(e.SN) + QLatin1Char('\t') + QString::number(e.IA));
    if (TempConnectedCount == 0) FirstTempRow = row;
    ++TempConnectedCount;
    h->SetNaIaCount(h->DbNaIaCount() + 1);
    h->SetStationCount(h->StationCount() + 1);
    h->CreateStationImages();
    const int i = h->StationCount() - 1;
    h->SetStationPixel(i, QPoint(x, y));
    const QRect img = h->StationImage(i);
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
  if (TempConnectedCount > 0) SnPathMode = true;
  for (int i = 0; i < h->StationCount(); ++i) h->SetStationVisible(i, true, h->ShowStationLabels());
  if (ActiveConnectedStation().Valid && ReselectPending) {
    h->ZpracujStaniciLog();
    ReselectPending = false;
  }
  if (h->DbCount() == 0) h->AktuSeznamIdxUniAdres();
}

void RemoveTemporaryStations() {
  TStationMapHost *h = Host();
  if (!h || !SnPathMode) return;
  // Exactly the stations that were added go, never a database station.
  const int added = TempConnectedCount;
  if (added == 0) {
    SnPathMode = false;
    return;
  }
  if (h->TempStationConnected() && h->TempStationIndex() - 1 >= added + FirstTempRow) {
    // The main window's own temporary station takes the place of the first
    // connected one.
    const int from = h->TempStationIndex() - 1;
    const int to = FirstTempRow;
    h->SetSerialOf(to, h->SerialOf(from));
    h->SetComboRow(to, h->ComboRow(from));
    h->SetStationPixel(to, h->StationPixel(from));
    const QRect img = h->StationImage(from);
    const QRect label = h->StationLabel(from);
    h->SetStationImagePos(to, img.left(), img.top());
    h->SetStationLabelPos(to, label.left(), label.top());
    h->SetStationLabelText(to, h->StationLabelText(from));
    h->SetStationVisible(to, h->StationImageVisible(from), h->StationLabelVisible(from));
    h->SetTempStationIndex(h->TempStationIndex() - added + 1);
  }
  for (int k = 0; k < added && h->StationCount() > h->DbCount(); ++k) {
    if (FirstTempRow < h->ComboCount()) h->DeleteComboRow(FirstTempRow);
    // The temporary stations are the last ones on the map.
    const int i = h->StationCount() - 1;
    h->SetStationVisible(i, false, false);
    h->SetSerialOf(i, 0);
    h->SetStationCount(h->StationCount() - 1);
  }
  SnPathMode = false;
  TempConnectedCount = 0;
  if (h->TempStationIndex() > 0) h->SetTempStationIndex(h->StationCount());
}

void TemporaryRowRemoved(int row) {
  if (TempConnectedCount > 0 && FirstTempRow > row) --FirstTempRow;
}

void TemporaryStationsDropped() {
  SnPathMode = false;
  FirstTempRow = 0;
  TempConnectedCount = 0;
}

void RefreshConnectedStations() {
  const quint8 before = quint8(ActiveConnectedStation().IA & 0xFF);
  AddConnectedStationsToMap();
  if (ActiveConnectedStation().IA != before) ForgetPath();
}

}  // namespace qlink
