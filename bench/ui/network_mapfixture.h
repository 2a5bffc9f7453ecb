#pragma once
// The main window over a network for the map benchmarks, loaded the way the
// program's start loads it: the 20-station sample network (argument 20) or
// a generated one of stations spread over about a degree, each with its own
// interface address; below 256 stations each is linked to its next four (no
// link lines above). A generated station holds its name, place and
// addresses only, or, with full records, everything the sample's first
// station holds (about 3.9 KB of XML, as a configured station has). The
// icons are the program's own pictures, found where a fresh install has
// them: bmp/ in the configuration folder.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "benchapp.h"
#include "controls/ui/tlinecontainer.h"
#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/vybsit.h"
#include "support/sourcedir.h"

namespace benchnet {

constexpr int SampleStations = 20;

using qxbench::EnsureApp;

inline QString Dms(qint64 seconds) {
  return QStringLiteral("%1.%2.%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The network file for `stations` stations in `dir`.
inline QString WriteNetwork(const QString &dir, int stations, bool fullRecords = false) {
  const QString file = QDir(dir).filePath(QStringLiteral("Bench.DBR"));
  if (stations == SampleStations) {
    QFile::remove(file);
    QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), file);
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file;
  }
  // A grid of about 3:2 over a degree of longitude and 40 minutes of
  // latitude, each station a little off its grid point.
  const int cols = int(std::ceil(std::sqrt(stations * 1.5)));
  const int rows = (stations + cols - 1) / cols;
  QList<testnet::Station> list;
  for (int i = 1; i <= stations; ++i) {
    testnet::Station s;
    s.shortcut = QStringLiteral("S%1").arg(i);
    s.name = s.shortcut;
    s.sn = 100000 + i;
    s.addrs = {{0x1234, quint16(i), 0}};
    const int c = (i - 1) % cols, r = (i - 1) / cols;
    s.lon = Dms(16 * 3600 + c * 3600 / cols + i * 7 % 5);
    s.lat = Dms(49 * 3600 + r * 2400 / std::max(rows, 1) + i * 13 % 5);
    if (stations <= network::MaxLinkStations) {
      s.relay = testnet::Tok(network::tokPe);
      for (int k = 1; k <= 4; ++k) s.relay.append(char((i - 1 + k) % stations + 1));
      s.relayNa = 0x1234;
    }
    list.append(s);
  }
  if (!fullRecords) {
    testnet::WriteNetwork(file, list);
    return file;
  }
  network::TDBXML sample;
  sample.SetTableName(qxtest::SourcePath("/data/Sample.DBR"));
  sample.SetActive(true);
  sample.First();
  QFile::remove(file);
  network::TDBXML db;
  db.SetTableName(file);
  db.SetActive(true);
  for (const testnet::Station &s : list) {
    sample.CopyZaznam(db);
    db.SetPol("ZM", "ZKRATKA", s.shortcut);
    db.SetPol("ZM", "NAZEV", s.name);
    db.SetPol("ZM", "POLOHA_VD", s.lon);
    db.SetPol("ZM", "POLOHA_SS", s.lat);
    db.SetPol("VF", "ADRUNI", QString::number(s.sn));
    db.SetSevatAddr(1, s.addrs[0].na, s.addrs[0].ia, s.addrs[0].route);
  }
  db.Save();
  return file;
}

struct Map {
  int stations;
  QTemporaryDir dir;
  QString file;
  std::unique_ptr<network::TKestun> window;
  QImage canvas;

  explicit Map(int stations, bool load = true) : stations(stations) {
    EnsureApp();
    core::SetConfigFolder(dir.path());
    qxtest::CopySourceTree("/data/bmp", QDir(dir.path()).filePath(QStringLiteral("bmp")));
    file = WriteNetwork(dir.path(), stations);
    // The settings file a user's last session left: it names the network,
    // so every start, the first included, reads it in advance as the
    // program does, and the window is built with the relay links shown.
    {
      QFile ini(QDir(dir.path()).filePath(QStringLiteral("Tavrim.ini")));
      if (ini.open(QIODevice::WriteOnly))
        ini.write("AktuDBF=" + QFile::encodeName(file) + "\r\nZobrazeniCar=1\r\nConRetrTab=1\r\n");
    }  // closed before the window reads it
    if (load) Start();
  }
  // The start: the main window, the network loaded into it as the
  // network-selection window's creation does, shown and painted. False when
  // the map does not hold every station of the network.
  bool Start() {
    QDir::setCurrent(qxtest::SourcePath("/data"));  // the data files beside the program
    window = std::make_unique<network::TKestun>();
    window->resize(1280, 900);
    delete network::VybSitFormCreate();
    window->show();
    QApplication::processEvents();
    canvas = QImage(window->Cont()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    return network::Net().MapStationCount == stations;
  }
  void Stop() {
    window.reset();
    network::Dbf1.SetActive(false);
    network::ClearNetwork();
  }
  ~Map() {
    Stop();
    core::SetConfigFolder(QString());
  }
  void Paint() {
    QPainter p(&canvas);
    window->Cont()->viewport()->render(&p);
  }
};

}  // namespace benchnet
