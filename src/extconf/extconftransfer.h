#pragma once
// Moving ports' extended configurations between program and station:
// service messages of class 1, code 0x31 to read, 0x32 to write one port,
// 0x21 for a function the station does not know. The read-out of every
// port into a one-record database and the write of one port each run a
// small state machine on a 100 ms timer while the caller waits processing
// window messages. The message builders and the answer parser are pure.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <array>
#include <functional>

namespace network {
class TDBXML;
}

namespace extconf {

constexpr int MaxTxQueue = 6;
constexpr int MaxIecPartLength = 1024;
constexpr int MaxWriteMessageLength = 2000;

struct TExtConfEntry {
  quint8 Port = 0;  // from 1
  quint16 ProtId = 0;
  QByteArray Data;
};

// A read answer (data from its class byte). False when it is not one or an
// entry claims more bytes than arrived; the entries before it are kept.
bool ParseExtConfAnswer(const QByteArray &data, QList<TExtConfEntry> &entries);
// The write messages of one port's block; False (with Error) when the
// block cannot be sent.
bool BuildExtConfWriteMessages(quint16 protId, const QByteArray &block, QList<QByteArray> &messages,
                               QString *error = nullptr);
// The two bytes of Message that its acknowledgement must echo; empty for
// a protocol without an extended configuration.
QByteArray WriteEchoBytes(quint16 protId, const QByteArray &message);
// 01 31, port - 1, 02, offset, remaining.
QByteArray ContinuationRequest(int port, quint16 received, quint16 total);
// Read-out storage of one answer's entries into the current record.
void StoreAnswerToDbxml(network::TDBXML &db, const QList<TExtConfEntry> &entries);

// The transfer state of one read-out or one write (created per use).
class TExtConfTransfer : public QObject {
 public:
  TExtConfTransfer();

  bool InitFromDbxml(network::TDBXML &db);
  bool FindPortAddress(int port, quint16 &na, quint16 &ia, quint8 &route);
  bool RequestNextIecPart(bool &more);
  void RequestExtConfig();
  void RdTimerTimer();
  void TdTimerTimer();
  // Processes window messages until ConfigDone.
  void WaitDone();
  // The main window's time gauge: the share of the reply time-out left.
  void ShowTimeoutProgress() const;

  struct TExtConfTxItem {
    quint16 AdrKam = 0;
    QByteArray Obsah;
    quint16 IdPort = 0;
    quint8 CP = 0;
  };

  quint8 Stav = 1;
  quint8 StavVysilani = 0;
  bool ReadOutMode = false;
  bool ConfigDone = false;
  bool ConfigRes = false;
  quint8 TryNr = 1;
  std::array<TExtConfTxItem, MaxTxQueue + 1> FrontaVyslZprav{};  // [1..6]
  quint8 NrMesInTxQueue = 0;
  quint8 IdxVyslZpravy = 0;
  quint8 WordCountH = 0;
  quint8 WordCountL = 0;
  quint8 PortNr = 0;
  quint16 ProtID = 0;
  network::TDBXML *Dbf = nullptr;
  int ModuleId = 0;
  int NrSevatAddr = 0;
  int NrPort = 0;
  int NrCom = 0;
  int NrEvp = 0;
  QTimer RdTimer;
  QTimer TdTimer;
  // Read for editing: the window's decoding of each answer, and the IEC
  // block it is assembling for PortNr (its continuation is asked for).
  std::function<void(const QList<TExtConfEntry> &entries)> OnAnswer;
  std::function<QByteArray()> OnIecBlockData;

 private:
  qint64 elapsedMs() const { return clock_.elapsed(); }
  bool packetFromTarget() const;
  // With serial-number addressing: the last packet came from the main window's current station.
  bool currentStationSent() const;
  void sendTo(const QByteArray &message, quint16 ia);
  // The write ends unwritten: stopped, or no answer after the last try.
  void endWriteFailed();
  QElapsedTimer clock_;
  int continuations_ = 0;
};

bool ReadAllExtConfigs(network::TDBXML &db);
// Text: the hex text without its check byte.
bool SendExtConfig(int port, quint16 ia, quint16 protId, const QString &text);

}  // namespace extconf
