#pragma once
// Ping of one station: the ping message (class 0x81, code 0x02) with a
// counting payload is sent again and again; the station echoes it and adds
// the identity, level and data quality of both ends of the path. The run
// counts and times the replies, keeps the level and data quality figures
// of both ends and writes a summary block to the statistics file. The
// window (ui/tfping.h) shows what this logic hands to its TPingDisplay.

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <span>

#include "core/arrayofbyte.h"

namespace diag {

// The ping window as the run sees it: labels found by object name.
class TPingDisplay {
 public:
  virtual ~TPingDisplay() = default;
  virtual void SetText(const QString &name, const QString &text) = 0;
  virtual QString Text(const QString &name) const = 0;
  virtual QString Caption(const QString &name) const = 0;  // the caption label beside a value
  virtual int EditDelka() const = 0;
  virtual void SetTitle(const QString &title) = 0;
  virtual void HideBars() = 0;
  // U2 is empty when the reply does not carry the far end's level.
  virtual void DrawLevelBars(quint8 u1, std::optional<quint8> u2) = 0;
};

// Payload length limits (the length edit's range); a stored length
// outside them is brought inside so that the frame always fits.
constexpr int PingLengthMin = 10;
constexpr int PingLengthMax = 2035;

// The length to send: the stored PocBytePing, or the edit's value when it
// differs and lies in 1..2000 (then also stored).
int PingPayloadLength(int editValue);

// Byte i (i = 1..L) of the payload is i mod 256.
inline quint8 PingPayloadByte(int i) { return quint8(i & 0xFF); }

// The reply data (class and code first, exactly ReplyLength bytes).
struct TPingReply {
  bool PayloadOk = false;
  std::array<quint8, 11> t{};  // t[1..10]: the bytes after the payload, 0 where missing
  int k = 0;                   // how many of them came
};
TPingReply ParsePingReply(std::span<const quint8> data, int payloadLength);

// " 75" as "- 75": right-aligned in 4 with the first character "-".
QString LevelToText(int v);
// "h:mm:ss" of whole seconds.
QString TestTimeText(qint64 seconds);
// 100 * sqrt(|m^2 - sumSquares/n|) / m, 0 for m = 0.
double VariationRatio(double sum, double sumSquares, int n);

class TPing {
 public:
  explicit TPing(TPingDisplay &display) : d_(display) {}

  // --- figures of both ends and the counts
  quint16 Log1 = 0;
  quint8 Uro1 = 0, Uro1Max = 0, Uro1Min = 255;
  double Uro1VK = 0;
  quint8 DQ1 = 0, DQ1Max = 0, DQ1Min = 255;
  double DQ1VK = 0;
  quint8 Uro2 = 0, Uro2Max = 0, Uro2Min = 255;
  double Uro2VK = 0;
  quint8 DQ2 = 0, DQ2Max = 0, DQ2Min = 255;
  double DQ2VK = 0;
  double DobaMax = 0, DobaMin = 1000000000, DobaPrum = 0;
  qint32 PocVysl = 0, PocPrij = 0;
  double Procento = 0;
  QString Zkratka1, ZKratka2, ModCislo1, ModCislo2;
  double DobaSuma = 0;
  double Uro1Ctverec = 0, DQ1Ctverec = 0, Uro2Ctverec = 0, DQ2Ctverec = 0;
  quint8 Uro1Prum = 0, Uro2Prum = 0;
  double Uro1Sum = 0, Uro2Sum = 0, DQ1Sum = 0, DQ2Sum = 0;
  quint16 CitacPing = 0;
  quint16 MinuleU1 = 255, MinuleU2 = 255;
  QString ZaklUdajePing;
  bool PrvniPing = true;
  quint16 AdrBufPing = 0;
  quint32 Cas0Ping = 0;
  quint32 SumarniDobaPingu = 0;
  bool PingBezi = false;
  QString StationShortcut;  // of the pinged station, for the title

  // The frame buffer the address part of the first ping stays in.
  core::Pole2048 Frame{};

  // Builds the whole ping frame in Frame; the address part only when
  // First. False (nothing to send) when the address part cannot be built.
  bool BuildPingFrame(bool first);
  void StepPing();
  void EvaluatePingReply();
  void ResetPingStatistics();
  void ShowReliability();
  void ShowTestTime(quint32 ms);
  // Stop while running (with a summary block), start while stopped.
  void StartStop();
  // The ping ends (its Stop, its window closed): a count-down it was
  // showing is not left in the main window's gauge.
  void EndWait();
  void WritePingLog();

  static quint32 TickCount();

 private:
  void showIdentity(int end, bool bySerial, quint32 address, bool useSerial);
  TPingDisplay &d_;
  quint32 targetIp_ = 0;
};

}  // namespace diag
