/*
 * Connects a TfKomun object to the receive parser, the connection state machine and the tick code
 * by filling their hook tables and its two timer duties. Received bytes go from its DataBuffer
 * through QueueSource to the parser; identification replies go into DataKestun, which is read back
 * through KestunQueue. One Machinery object holds these adapters, and the hooks and duties reach
 * it and the TfKomun without owning them, so they are valid only while both live. Calibration and
 * status text hooks set by windows survive both install and removal.
 */
#include "link/linkmachinery.h"

#include <QElapsedTimer>
#include <QTime>
#include <QTimer>
#include <memory>

#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/connectedstations.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/linktick.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "link/sendframe.h"
#include "link/serviceportlist.h"

namespace qlink {

std::function<void(const QString &)> OnStatusPanel3;
std::function<void(const QString &)> OnStatusPanel5;

namespace {

// Written by the default SetStatusText hook and kept across a removal; when a window supplies its
// own hook, nothing here changes it.
QString g_status;

// The receive queue as the parser reads it.
class QueueSource : public TReceiveSource {
 public:
  explicit QueueSource(TDataBuffer &b) : b_(b) {}
  int NrChar() const override { return b_.NrChar(); }
  quint8 GetChar() override { return b_.GetChar(); }
  bool GetRdBlockFromEngine() const override { return b_.GetRdBlockType() == dbtQel98; }
  quint32 GetRdBlockIp() const override { return b_.GetRdBlockIp(); }

 private:
  TDataBuffer &b_;
};

// The identification replies (DataKestun) as the machine reads them.
class KestunQueue : public TIdentQueue {
 public:
  explicit KestunQueue(TfKomun &k) : k_(k) {}
  bool HasData() const override { return k_.DataKestun.NrChar() > 0; }
  QByteArray FirstBlock() const override {
    const TDataBlock *b = k_.DataKestun.Front();
    // Starts at the read position, so bytes already taken from the block are left out; nothing is
    // consumed.
    return b ? b->Data.mid(b->Get) : QByteArray();
  }
  quint32 FirstIp() const override { return k_.DataKestun.GetRdBlockIp(); }
  void Clear() override { k_.ClearDataKestun(); }

 private:
  TfKomun &k_;
};

struct Machinery {
  TfKomun *komun = nullptr;
  std::unique_ptr<QueueSource> source;
  std::unique_ptr<KestunQueue> kestun;
  QElapsedTimer clock;
  TCaptureFile capture;
};
// Null while nothing is installed; at most one exists at a time.
Machinery *g_machinery = nullptr;

void Send(const QByteArray &bytes, quint32 ip) {
  core::Pole2048 frame{};
  // Bytes beyond 2148 are cut off, since the buffer has no positions for them. The frame starts at
  // position 1, so three bytes land in 1 to 3.
  const int n = qMin<int>(int(bytes.size()), MaxFrameLength);
  for (int i = 0; i < n; ++i) frame[size_t(i + 1)] = quint8(bytes[i]);
  quint16 length = quint16(n);
  SendFrame(frame, length, false, ip);
}

void Timer1Duty(Machinery &m) {
  TfKomun &k = *m.komun;
  if (OnStatusPanel5) OnStatusPanel5(QTime::currentTime().toString(QStringLiteral("H:mm:ss")));
  TakeHundredMsStep(quint32(m.clock.elapsed()), k.PocMilisekund, core::ProgramSwitches.AliasPovolen);
  CarrierWatchStep();
  if (k.TavrimTcpSocket) StepTcpClient(*k.TavrimTcpSocket, quint32(k.Timer1->interval()));
  if (!k.DataComKomun.isEmpty()) {
    if (CaptureToFileEnabled(CurrentTerminalView().Visible()))
      m.capture.Write(core::Settings.ParObec.kJmenoSP, k.DataComKomun);
    if (LinkTickHooks.ShowCapture) LinkTickHooks.ShowCapture(k.DataComKomun, k.FlagCom);
    // Emptied even when capture to file is off, so bytes from that time are not written to the
    // file later.
    k.DataComKomun.clear();
    k.FlagCom.clear();
  }
  TakeServicePortResult();
  if (RefreshRequest) {
    // Cleared before the refresh, so a request raised while it runs is served on the next tick
    // instead of being lost.
    RefreshRequest = false;
    RefreshConnectedStations();
    ShowConnectionStatus(true);
  }
}

}  // namespace

QString StatusPanel3() { return g_status; }

void InstallConnectionMachinery(TfKomun &k) {
  // A second install first undoes the former one, which also frees its Machinery before the
  // pointer is replaced.
  RemoveConnectionMachinery();
  auto *m = new Machinery;
  g_machinery = m;
  m->komun = &k;
  m->source = std::make_unique<QueueSource>(k.DataBuffer);
  m->kestun = std::make_unique<KestunQueue>(k);
  m->clock.start();
  k.PocMilisekund = 1;

  auto &p = ReceiveParserHooks;
  // Taken as a copy because the table is emptied next.
  const TReceiveParserHooks keptP = p;  // the calibration steps come from the window above
  p = {};
  p.StepRfCalibration = keptP.StepRfCalibration;
  p.HandleCalibrationSamples = keptP.HandleCalibrationSamples;
  p.RunConnectionStateMachine = RunConnectionStateMachine;
  p.SendFrame = [](const QByteArray &b) { Send(b, 0); };
  p.WriteLog = [](const QString &l) { WriteLog(l); };
  p.GetLogContext = [] { return LogContext(); };
  p.SetSrcDstSockets = [&k](quint32 ip) { k.Qel98->SetSrcDstSockets(ip, 0, 0, 0); };
  p.EngineReceiveData = [&k](const quint8 *d, int n) { k.Qel98->ReceiveData(d, quint32(n)); };
  p.EngineDropFrame = [&k] { k.Qel98->DropUnfinishedFrame(); };
  p.EngineSplitDrops = [&k] { return k.Qel98->SplitDrops(); };
  // The sender's address is stored with the block, so that FirstIp can tell later who replied.
  p.QueueIdentification = [&k](const QByteArray &b, quint32 ip) {
    k.DataKestun.AddBlock(b.constData(), int(b.size()), ip, dbtGeneral);
  };
  p.ServiceMessage = HandleServiceMessage;
  p.PlaySoundAck = [] { core::PlaySoundAck(); };
  p.CopyToTerminalAscii = [&k](quint8 b) { k.CopyToTerminalAscii(b); };
  p.TerminalMessageType = [] { return CurrentTerminalView().AtCommandMode() ? 3 : 0; };
  // OnMonitoring is looked up at each call, so it may be set or cleared after the install.
  p.ObsluhaMonitoring = [&k] {
    if (k.OnMonitoring) k.OnMonitoring();
  };
  p.MonitoringOverLink = [] { return State().FLinkou; };

  auto &c = ConnectionHooks;
  TConnectionHooks keep = c;  // what the windows above installed stays
  c.DataKestun = m->kestun.get();
  c.SendFrame = Send;
  c.WriteLog = [](const QString &l) { WriteLog(l); };
  // The defaults go in only where no window has set a hook. They capture nothing, so they may stay
  // after a removal and are then kept by the next install.
  if (!keep.StatusText) c.StatusText = [] { return g_status; };
  if (!keep.SetStatusText)
    c.SetStatusText = [](const QString &t) {
      g_status = t;
      if (OnStatusPanel3) OnStatusPanel3(t);
    };
  c.SerialPortOpen = [&k] { return k.com->Connected(); };
  c.TerminalVisible = [] { return CurrentTerminalView().Visible(); };
  c.TcpClientExists = [&k] { return k.TavrimTcpSocket != nullptr; };
  // TavrimTcpSocket may be null at the time of a call, so these hooks test it and fall back to
  // disconnected and a wait of 0.
  c.TcpClientState = [&k] { return k.TavrimTcpSocket ? k.TavrimTcpSocket->State : TssDisconnected; };
  c.TcpClientWait = [&k] { return k.TavrimTcpSocket ? k.TavrimTcpSocket->Wait : 0u; };
  c.RestartTcpClient = [&k] {
    if (!k.TavrimTcpSocket) return;
    k.TavrimTcpSocket->Close();
    // Written after Close, so the 500 stands whatever Close does to Wait.
    k.TavrimTcpSocket->Wait = 500;
  };

  // Only the link's own tick hooks: what the terminal and the main window
  // installed stays, whichever window was created first.
  auto &t = LinkTickHooks;
  t.SerialOpen = [&k] { return k.com->Connected(); };
  t.ModemStatus = [&k] { return k.com->GetStatus(); };
  t.SerialLost = [&k] { return k.com->LostByItself(); };
  t.ShowMessage = [](const QString &text) { core::ShowWarning(text); };
  t.TempStationConnected = [] {
    TStationMapHost *host = CurrentStationMapHost();
    return host && host->TempStationConnected();
  };
  t.RemoveMainTemporaryStation = [] {
    if (TStationMapHost *host = CurrentStationMapHost()) host->ZruseniDocasnePripojeneStanice(true);
  };
  t.PaintPortButton = [](bool active) { RepaintPortButton(active); };

  // Both duties hold the bare pointer m, so they must not run once it is deleted.
  k.Timer2Duty = [m] { ParseReceiveQueue(*m->source); };
  k.Timer1Duty = [m] { Timer1Duty(*m); };
}

void RemoveConnectionMachinery() {
  if (!g_machinery) return;
  TfKomun *k = g_machinery->komun;
  // The object is written to only while fKomun still points at it; otherwise it may be gone
  // already.
  if (k && fKomun == k) {
    k->Timer1Duty = nullptr;
    k->Timer2Duty = nullptr;
  }
  {
    const TReceiveParserHooks kept = ReceiveParserHooks;
    ReceiveParserHooks = {};
    ReceiveParserHooks.StepRfCalibration = kept.StepRfCalibration;
    ReceiveParserHooks.HandleCalibrationSamples = kept.HandleCalibrationSamples;
  }
  // DataKestun points into the Machinery deleted below, and the serial and TCP hooks captured the
  // TfKomun. The log, status text and TerminalVisible hooks depend on neither and stay.
  ConnectionHooks.DataKestun = nullptr;
  ConnectionHooks.SendFrame = nullptr;
  ConnectionHooks.SerialPortOpen = nullptr;
  ConnectionHooks.TcpClientExists = nullptr;
  ConnectionHooks.TcpClientState = nullptr;
  ConnectionHooks.TcpClientWait = nullptr;
  ConnectionHooks.RestartTcpClient = nullptr;
  auto &t = LinkTickHooks;
  t.SerialOpen = nullptr;
  t.ModemStatus = nullptr;
  t.SerialLost = nullptr;
  t.ShowMessage = nullptr;
  t.TempStationConnected = nullptr;
  t.RemoveMainTemporaryStation = nullptr;
  t.PaintPortButton = nullptr;
  // Comes last, because the hooks cleared above could still lead to its adapters.
  delete g_machinery;
  g_machinery = nullptr;
}

}  // namespace qlink
