#pragma once
// The steps with which the SIM line-up drives the station connected to the
// PC: the configuration written with the card's addressing, the PIN, the
// SIM number read back, the logout and the watch of the GPRS connection
// state. Each step adds its own progress lines and ends early when Stop is
// set. The PIN never appears in a line.

#include <QByteArray>
#include <QString>
#include <functional>

namespace maintenance {

struct TSimStationValues {
  quint32 Ip = 0;  // the card's address, first octet most significant
  QString Pin;     // as typed; empty: no PIN
  QString DefApn;
  QString GlobalDns;  // dotted
  quint16 CisSitePing = 0;
  int CardType = 0;       // 0 "Operator C"
  QString ParticularApn;  // the APN that needs the extended block's marker; empty: none
};

// The fields the configuration write sets, in the raw blocks of the image
// (basic elements 12-13, 27-38, 212-233; on the first write extended
// elements 110-111).
void SetSimConfigFields(const TSimStationValues &v, bool firstWrite);

// The write message of the image as it stands (class 1, code 6 ... 0, 9,
// 30, 2, 0); empty when the blocks do not fit their one-byte lengths.
QByteArray SimWriteMessage(int connectedPort);

// The connection-state word of a basic statistics answer, 255 when none.
quint32 SimStateWord(bool answered);

// The steps of one run; they talk to the station on the link (TargetIa 0
// from the construction on).
class TSimStationSteps {
 public:
  TSimStationSteps(TSimStationValues values, std::function<void(const QString &)> line, const bool &stop);

  bool ConfigurationWrite(bool first);
  bool RegisterPin();
  bool ReadSimNumber();
  bool Logout();
  // Mode 1: until the low 16 bits of the state word are 0 (default mode);
  // mode 2: until no bit but 0x40000, 0x20000 and 0x100000 is set.
  bool WatchConnectionState(int mode);

  QString SimNumber;

 private:
  bool writeOnce();
  bool waitMessage(quint8 code);
  void pause(int ms);

  TSimStationValues v_;
  std::function<void(const QString &)> line_;
  const bool &stop_;
};

}  // namespace maintenance
