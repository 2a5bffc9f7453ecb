#pragma once
// Fakes of the network, link and parameter views for the core's routines,
// each installed for its own lifetime, so a test holds one as a member or a
// local and the view is gone again when it ends.

#include <QList>
#include <QStringList>
#include <array>
#include <map>

#include "core/linkview.h"
#include "core/networkview.h"
#include "core/paramsview.h"
#include "core/settingsfile.h"
#include "core/waits.h"

namespace testsupport {

class FakeNetwork : public core::NetworkView {
 public:
  FakeNetwork() { core::SetNetworkView(this); }
  ~FakeNetwork() override { core::SetNetworkView(nullptr); }

  // Database rows: items, serials of positions 1.., DbStationCount and
  // MapStationCount set to their number.
  void setRows(const QStringList &items, const QList<qint32> &serials) {
    combo = items;
    for (int i = 0; i < serials.size(); ++i) serial[i + 1] = serials[i];
    db = map = quint16(items.size());
  }

  int StationComboCount() const override { return int(combo.size()); }
  QString StationComboItem(int i) const override { return combo.at(i); }
  void SetStationComboItem(int i, const QString &t) override { combo[i] = t; }
  int StationComboItemIndex() const override { return itemIndex; }
  quint16 DbStationCount() const override { return db; }
  quint16 MapStationCount() const override { return map; }
  qint32 StationSerial(int n) const override { return serial.at(n); }
  quint8 StationSelected(int i) const override { return selected.at(i); }
  int NaIaCount() const override { return int(naIa.size()); }
  quint16 ActiveNaIa(int i) const override { return naIa.at(i); }
  quint16 ActiveNa() const override { return activeNa; }
  std::optional<qint32> ModifikovanyObjekt() const override { return modifikovany; }
  qint32 LogAdrBuf() const override { return logAdr; }
  bool TypedAddressActive() const override { return typedActive; }

  QStringList combo;
  int itemIndex = -1;
  quint16 db = 0, map = 0;
  std::array<qint32, 4097> serial{};
  std::array<quint8, 4096> selected{};
  QList<quint16> naIa;
  quint16 activeNa = 0;
  std::optional<qint32> modifikovany = 0;
  qint32 logAdr = 0;
  bool typedActive = false;
};

class FakeLink : public core::LinkView {
 public:
  FakeLink() { core::SetLinkView(this); }
  ~FakeLink() override { core::SetLinkView(nullptr); }

  void connect(quint16 na, quint16 ia, qint32 sn) {
    ++count;
    stations[count] = {na, ia, sn};
  }

  int ConnectedCount() const override { return count; }
  core::ConnectedStationAddress ConnectedStation(int i) const override { return stations.at(i); }
  quint32 ActiveStationIndex() const override { return active; }
  quint16 KeepAliveTimer() const override { return keepAlive; }
  void ResetKeepAliveTimer() override { keepAlive = 0; }
  void VysliJenBuffer(const QByteArray &b) override { raw.append(b); }
  void SendFrame(const QByteArray &d) override { frames.append(d); }

  int count = 0;
  std::array<core::ConnectedStationAddress, 255> stations{};
  quint32 active = 1;
  quint16 keepAlive = 0;
  QList<QByteArray> raw, frames;
};

class FakeParams : public core::ParamsView {
 public:
  FakeParams() { core::SetParamsView(this); }
  ~FakeParams() override { core::SetParamsView(nullptr); }

  struct Ports {
    quint8 com, eth;
  };

  quint8 EditedModuleTypeId() const override { return moduleId; }
  bool ModulePorts(quint32 id, quint8 &c, quint8 &e) const override {
    auto it = ports.find(id);
    if (it == ports.end()) return false;
    c = it->second.com;
    e = it->second.eth;
    return true;
  }
  int SectionParamCount(bool ext) const override { return int((ext ? extended : basic).size()); }
  QString SectionParamName(bool ext, int i) const override { return (ext ? extended : basic).at(i - 1); }

  quint8 moduleId = 0;
  std::map<quint32, Ports> ports;
  QStringList basic, extended;
};

// Takes every view away again when it goes out of scope, the subsystems'
// real ones included, so a test that installs one (InstallParamsView…)
// leaves the core as it found it.
struct ViewsRemovedAtEnd {
  ViewsRemovedAtEnd() = default;
  ViewsRemovedAtEnd(const ViewsRemovedAtEnd &) = delete;
  ViewsRemovedAtEnd &operator=(const ViewsRemovedAtEnd &) = delete;
  ~ViewsRemovedAtEnd() {
    core::SetNetworkView(nullptr);
    core::SetLinkView(nullptr);
    core::SetParamsView(nullptr);
    // The link's view comes with its delay clock and command-line port; left
    // behind, the clock would time a later test's waits on the link's 100 ms
    // counter, which steps only while a link runs.
    core::SetDelayClock(nullptr);
    core::SetCommandLinePortHook({});
  }
};

}  // namespace testsupport
