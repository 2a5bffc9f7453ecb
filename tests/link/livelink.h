#pragma once
// The program's link wired end to end against the station simulator: the
// communication window on UDP or a pseudo-terminal, its 10 ms tick running
// the receive parser through the radio packet engine, its 55 ms tick
// stepping the counters, and the station already connected, so requests go
// out at once.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <memory>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/linktick.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "support/stationsim.h"

namespace testsupport {

// The receive queue as the parser reads it.
class QueueSource : public qlink::TReceiveSource {
 public:
  explicit QueueSource(qlink::TDataBuffer &q) : q_(q) {}
  int NrChar() const override { return q_.NrChar(); }
  quint8 GetChar() override { return q_.GetChar(); }
  bool GetRdBlockFromEngine() const override { return q_.GetRdBlockType() == qlink::dbtQel98; }
  quint32 GetRdBlockIp() const override { return q_.GetRdBlockIp(); }

 private:
  qlink::TDataBuffer &q_;
};

class LiveLink {
 public:
  LiveLink() {
    qlink::ResetState();
    core::ResetState();
    qlink::ResetReceiveState();
    core::Settings = core::FCFG{};
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");
    qlink::SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
  }
  ~LiveLink() {
    komun.reset();
    qlink::ReceiveParserHooks = {};
    core::Settings = core::FCFG{};
    qlink::ResetState();
    core::ResetState();
    qlink::ResetReceiveState();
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
    wire(0x7F000001);
    return true;
  }

  bool startPty() {
    if (!sim.startPty()) return false;
    core::Settings.ParPrenos.TypPortu = 0;
    komun = std::make_unique<qlink::TfKomun>();
    komun->com->SetDevicePath(sim.ptyDevice());
    qlink::ApplyPortSettings(false);
    if (!komun->com->Connected()) return false;
    wire(0);
    return true;
  }

  QByteArray log() const {
    QFile f(qlink::LogFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  StationSim sim;
  std::unique_ptr<qlink::TfKomun> komun;

 private:
  void wire(quint32 ip) {
    qlink::TfKomun *k = komun.get();
    source = std::make_unique<QueueSource>(k->DataBuffer);
    k->Timer2Duty = [this] { qlink::ParseReceiveQueue(*source); };
    k->Timer1Duty = [k] { qlink::TakeHundredMsStep(quint32(clock.elapsed()), k->PocMilisekund, false); };
    clock.start();
    k->PocMilisekund = 1;
    auto &h = qlink::ReceiveParserHooks;
    h.EngineReceiveData = [k](const quint8 *d, int n) { k->Qel98->ReceiveData(d, quint32(n)); };
    h.SetSrcDstSockets = [k](quint32 from) { k->Qel98->SetSrcDstSockets(from, 30294, 0, 30294); };
    h.SendFrame = [k](const QByteArray &b) { k->VysliJenBuffer(b); };
    h.WriteLog = [](const QString &l) { qlink::WriteLog(l); };
    h.GetLogContext = [] { return qlink::LogContext(); };
    // The station is connected already.
    qlink::TLinkState &st = qlink::State();
    st.ConnectionState = 3;
    st.ConnectedCount = 1;
    st.ConnectedStations[1] = {
        true, sim.config.NA, sim.config.IA, 0, sim.config.ModuleId, qint32(sim.config.SN), 0, 0, 0, ip};
    qlink::AddressQueryState = 0;
  }
  std::unique_ptr<QueueSource> source;
  static inline QElapsedTimer clock;
};

}  // namespace testsupport
