#pragma once
// The program's link wired end to end against the station simulator: the
// communication window on UDP or a pseudo-terminal with its machinery (the
// 10 ms tick parsing the receive queue through the radio packet engine, the
// 55 ms tick stepping the counters, the connection state machine), started
// once the station is connected; what the station received on the way is
// forgotten.

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <memory>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "support/stationsim.h"
#include "support/testutil.h"

namespace testsupport {

class LiveLink {
 public:
  LiveLink() {
    qlink::ResetState();
    core::ResetState();
    qlink::ResetReceiveState();
    qlink::ResetConnectionState();
    core::Settings = core::FCFG{};
    // A fresh install's reply time-out: under load a short one runs out
    // before an answer that comes. A test whose event is a reply time-out
    // sets its own.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutUDP = QStringLiteral("1000");
    core::Settings.ParObec.SpojPripojObecne = 1;  // connect by itself
    core::Settings.kScanCD = 0;
    qlink::ConnectionHooks = {};
    qlink::ConnectionHooks.FindModule = [](quint8 id, QString &name, quint8 &kind) {
      name = QStringLiteral("M%1").arg(id);
      kind = 1;
      return true;
    };
    qlink::SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
  }
  ~LiveLink() {
    qlink::RemoveConnectionMachinery();
    komun.reset();
    qlink::ConnectionHooks = {};
    core::Settings = core::FCFG{};
    qlink::ResetState();
    core::ResetState();
    qlink::ResetReceiveState();
    qlink::ResetConnectionState();
  }

  bool startUdp() {
    if (!sim.startUdp()) return false;
    core::Settings.ParPrenos.TypPortu = 1;
    core::Settings.ParPrenos.UdpIP = 0x7F000001;
    core::Settings.ParPrenos.UdpPort = 0;
    komun = std::make_unique<qlink::TfKomun>();
    komun->UDPSocket->SetLocalPort(0);
    if (!komun->UDPSocket->Bound() && !komun->UDPSocket->OpenUDP()) return false;
    komun->UDPSocket->SetRemotePort(sim.udpPort());
    return connect();
  }

  bool startTcp() {
    if (!sim.startTcp()) return false;
    core::Settings.ParPrenos.TypPortu = 2;
    core::Settings.ParPrenos.TcpIp = 0x7F000001;
    core::Settings.ParPrenos.TcpPort = sim.tcpPort();
    komun = std::make_unique<qlink::TfKomun>();
    return connect();
  }

  bool startPty() {
    if (!sim.startPty()) return false;
    // Made on the TCP setting, which opens nothing yet: on the serial one the
    // link would first open the machine's own COM1, which another test may hold.
    core::Settings.ParPrenos.TypPortu = 2;
    komun = std::make_unique<qlink::TfKomun>();
    core::Settings.ParPrenos.TypPortu = 0;
    komun->com->SetDevicePath(sim.ptyDevice());
    qlink::ApplyPortSettings(false);
    if (!komun->com->Connected()) return false;
    return connect();
  }

  // The station's requests of class 1 with this code (the connection
  // machine's own ones left out).
  QList<SimRequest> requestsOf(quint8 code) const {
    QList<SimRequest> out;
    for (const SimRequest &r : sim.requests)
      if (r.cls() == 1 && r.code() == code) out << r;
    return out;
  }

  QByteArray log() const {
    QFile f(qlink::LogFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  StationSim sim;
  std::unique_ptr<qlink::TfKomun> komun;

 private:
  bool connect() {
    qlink::InstallConnectionMachinery(*komun);
    // A UDP round waits a second for answers and starts over when none came
    // in time; on a loaded machine that can take a few rounds.
    const bool ok = WaitUntil([] { return qlink::State().ConnectionState == 3; }, testsupport::kLinkUpMs);
    sim.requests.clear();
    return ok;
  }
};

}  // namespace testsupport
