#pragma once
// The main window over a generated network for the map benchmarks: stations
// spread over a degree, each linked to its next four below 256 stations
// (icons only above: no link lines there).

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "controls/ui/tlinecontainer.h"
#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"

namespace benchnet {

inline void EnsureApp() {
  static QApplication *app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "network_bench";
    static char *argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

struct Map {
  QTemporaryDir dir;
  std::unique_ptr<network::TKestun> window;
  QImage canvas;

  explicit Map(int stations) {
    EnsureApp();
    core::SetConfigFolder(dir.path());
    QList<testnet::Station> list;
    for (int i = 1; i <= stations; ++i) {
      testnet::Station s;
      s.shortcut = QStringLiteral("S%1").arg(i);
      s.name = s.shortcut;
      s.sn = i;
      s.addrs = {{0x1234, quint16(i), 0}};
      s.lon = QStringLiteral("16.%1.%2")
                  .arg(i % 50, 2, 10, QLatin1Char('0'))
                  .arg(i * 7 % 60, 2, 10, QLatin1Char('0'));
      s.lat = QStringLiteral("49.%1.%2")
                  .arg(i / 50 * 2, 2, 10, QLatin1Char('0'))
                  .arg(i * 13 % 60, 2, 10, QLatin1Char('0'));
      if (stations <= network::MaxLinkStations) {
        s.relay = testnet::Tok(network::tokPe);
        for (int k = 1; k <= 4; ++k) s.relay.append(char((i - 1 + k) % stations + 1));
        s.relayNa = 0x1234;
      }
      list.append(s);
    }
    const QString file = dir.filePath(QStringLiteral("Bench.DBR"));
    testnet::WriteNetwork(file, list);
    core::Settings.AktuDbf = file;
    window = std::make_unique<network::TKestun>();
    core::Settings.AktuDbf = file;  // the window read its own settings file
    core::Settings.StavCar = core::CaryRetrTab;
    core::Settings.ParObec.kSpojeRetrTab = 1;
    window->resize(1280, 900);
    network::Dbf1.SetActive(false);
    network::Dbf1.SetTableName(file);
    window->OpenNetwork();
    window->SetNetworkOpen(true);
    window->show();
    window->GenerateMapView();
    QApplication::processEvents();
    canvas = QImage(window->Cont()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  }
  ~Map() {
    window.reset();
    network::Dbf1.SetActive(false);
    network::ClearNetwork();
    core::SetConfigFolder(QString());
  }
  void Paint() {
    QPainter p(&canvas);
    window->Cont()->viewport()->render(&p);
  }
};

}  // namespace benchnet
