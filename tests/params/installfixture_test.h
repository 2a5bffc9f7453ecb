#pragma once
// Installation from the database against the station simulator: two QX-100
// stations (IA 11 and 12) and their records in the network database. A
// station takes the channel it is written and restarts, announcing itself;
// station 12 keeps silent while Silent12.

#include <QFile>
#include <QTimer>

#include "core/globprom.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "link/requestengine.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/installation.h"
#include "sampleconfig_test.h"
#include "support/fakeviews.h"
#include "support/simconfig.h"
#include "support/testutil.h"

namespace paramstest {

using testsupport::H;
using testsupport::SimConfig;

// A QX-100 (module 1, two serial ports, both Transparent) with its serial
// number in bytes 9-11 and radio channel Channel.
inline SimConfig Qx100(quint32 serial, quint8 channel) {
  SimConfig cfg;
  cfg.basic = QByteArray(120, '\0');
  cfg.basic[8] = char(serial >> 16), cfg.basic[9] = char(serial >> 8), cfg.basic[10] = char(serial);
  cfg.basic[47] = 1;
  cfg.basic[57] = char(channel);  // KANAL
  cfg.basic[99] = 9;
  cfg.basic[102] = 8, cfg.basic[103] = 1;  // 8 data bits, 1 stop bit
  cfg.basic[108] = 9;
  cfg.basic[111] = 8, cfg.basic[112] = 1;
  cfg.ports[1] = {9, H("00140d0100")};
  cfg.ports[2] = {9, H("00140d0100")};
  return cfg;
}

class InstallFromDb : public SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    link = std::make_unique<testsupport::LiveLink>();
    core::Settings.Adresare.KONFIG = dir_.path();
    core::Settings.Adresare.STA = dir_.path();
    core::Settings.Adresare.Sestavy = dir_.path();
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    core::Settings.ParObec.kVynechatDotazHromadne = 1;
    link->sim.config.SN = linkSn;
    link->sim.config.IA = linkIa;
    ASSERT_TRUE(link->startUdp());
    qlink::InstallLinkDelayClock();  // a restart ends the waits for it
    params::InstallInstallationServices();

    net.setRows({QStringLiteral("A1\tAlpha\t11"), QStringLiteral("B2\tBravo\t12")}, {4001, 4002});
    net.naIa = {11, 12};
    net.selected[0] = net.selected[1] = 1;
    network::Net().ActiveNa = 0x8001;

    // The records want channel 7 and a 30 ms delay on port 1; the rest of
    // port 1 is missing and gets its defaults.
    network::TDBXML &db = network::Dbf1;
    db.Clear();
    db.SetTableName(dir_.filePath(QStringLiteral("net.xml")));
    db.ZipFileEn(false);
    db.SetActive(true);
    for (int id = 1; id <= 2; ++id) {
      db.Add();
      db.SetID(id);
      db.SetPol("VF", "MODUL", "1");
      db.SetPol("VF", "ADRUNI", QString::number(4000 + id));
      db.SetPol("VF", "KANAL", "7");
      db.SetPol("VF", "SOFTFUNKCECOM1", "0009H");
      db.SetPol("VF", "SOFTFUNKCECOM2", "0009H");
      db.SetPol("P1", "ZPOZDENI", "30");
    }
    ASSERT_TRUE(db.Save());

    stations[11] = Qx100(4001, 5);
    stations[12] = Qx100(4002, 5);
    // A station takes the channel it is written and restarts (announcing
    // itself); station 12 keeps silent while Silent12.
    link->sim.setHandler(1, 5, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      const quint16 ia = r.frame.address.dest;
      reads << ia;
      if (ia == 12 && silent12) {
        if (stopOnSilence) core::StopRequest = true;  // the user gives up
        return std::nullopt;
      }
      if (!stations.contains(ia)) return std::nullopt;
      return stations[ia].answer(r.frame.data);
    });
    link->sim.setHandler(1, 6, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      const quint16 ia = r.frame.address.dest;
      writes[ia] << r.frame.data;
      stations[ia].basic[57] = 7;
      QTimer::singleShot(100, &link->sim,
                         [this] { link->sim.sendServiceMessage(testsupport::SimTransport::Udp); });
      return H("010600");
    });
    dialogs_.messages.clear();
  }
  void TearDown() override {
    params::SetStationInstaller({});
    core::SetDelayClock(nullptr);
    network::Dbf1.Clear();
    network::Net().ActiveNa = 0;
    link.reset();
    SampleConfig::TearDown();
  }

  params::TInstallOutput output() {
    params::TInstallOutput o;
    o.Log = [this](const QString &t) { memo << t; };
    return o;
  }
  QStringList scf() const {
    QFile f(dir_.filePath(QStringLiteral("NONAME.SCF")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    return lines;
  }
  // The target as the bulk run takes it: its first selected station, A1
  // at IA 11.
  void takeBulkTarget() {
    params::TInstallation run({});
    ASSERT_TRUE(run.PrepareBulk());
    ASSERT_EQ(run.AktuIndexStanice, 1);
  }
  QString differences() const {
    QFile f(dir_.filePath(QStringLiteral("Rozdily.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }
  QString stored(int record, const char *section, const char *key) {
    network::TDBXML db;
    db.SetTableName(network::Dbf1.TableName());
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    db.MoveBy(record - 1);
    return db.GetPol(section, key);
  }

  // The station on the UDP link, as it identifies itself; the others are
  // reached through it.
  quint32 linkSn = 0x400101;
  quint16 linkIa = 1;
  std::unique_ptr<testsupport::LiveLink> link;
  testsupport::FakeNetwork net;
  QMap<quint16, SimConfig> stations;
  QMap<quint16, QList<QByteArray>> writes;
  QList<quint16> reads;
  bool silent12 = true;
  bool stopOnSilence = true;
  QStringList memo;
};

}  // namespace paramstest
