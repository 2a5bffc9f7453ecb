/*
 * Connects the ping animation to the main window's map: the animation's state lives in
 * State().MapDot, while a TKestunMapDot reads the station layer and moves the dot. The adapter
 * holds no data, so a new one can serve each step.
 */
#include "diag/ui/mapdot.h"

#include <QColor>
#include <QLabel>

#include "diag/diagstate.h"
#include "network/ui/kestun.h"
#include "network/ui/stationlayer.h"

namespace diag {

int TKestunMapDot::MapStationCount() const {
  return network::Kestun && network::Kestun->StationLayer() ? network::Kestun->StationLayer()->Count() : 0;
}

QPoint TKestunMapDot::StationCentre(int n) const {
  if (!network::Kestun || !network::Kestun->StationLayer()) return {};
  // Where the icon is drawn now, so the dot follows the map's zoom.
  return network::Kestun->StationLayer()->IconCentre(n) - network::Kestun->MapOrigin();
}

QSize TKestunMapDot::DotSize() const { return network::Kestun ? network::Kestun->MapDot()->size() : QSize(); }

void TKestunMapDot::SetDot(int diameter, TDotColour colour, QPoint topLeft) {
  if (network::Kestun)
    network::Kestun->SetMapDot(diameter, colour == TDotColour::Blue ? QColor(Qt::blue) : QColor(Qt::red),
                               topLeft);
}

void InitMapDot() {
  if (!network::Kestun) return;
  QLabel *dot = network::Kestun->MapDot();
  dot->hide();
  // SetMapDot takes a corner relative to the map origin: with the label at x 130 and the origin at
  // 100 it gets 30, and the dot stays where it is.
  network::Kestun->SetMapDot(40, Qt::red, dot->pos() - network::Kestun->MapOrigin());
}

void ShowMapDot(bool visible) {
  if (!network::Kestun) return;
  QLabel *dot = network::Kestun->MapDot();
  dot->setVisible(visible);
  if (visible) dot->raise();
}

void StepPingAnimation() {
  TKestunMapDot view;
  State().MapDot.StepPingAnimation(view);
}

}  // namespace diag
