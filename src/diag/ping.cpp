/*
 * Runs a ping as a small state machine driven by repeated calls of StepPing: state 1 builds and
 * sends a frame, state 2 waits for the answer or the timeout, state 3 pauses before the next ping,
 * and 0 is stopped. StartStop switches between running and stopped, but nothing advances unless
 * PingActive is set too. An answer goes through ParsePingReply into EvaluatePingReply, which
 * updates the running figures and shows them. WritePingLog reads the labels back, so they must
 * still hold the results when a run stops.
 */
#include "diag/ping.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "diag/diagstate.h"
#include "diag/stafile.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "link/requestengine.h"
#include "link/sendframe.h"

namespace diag {

namespace {

using core::S;
QString Right(const QString &s, int w) { return s.rightJustified(w, u' '); }
QString Fixed(double v, int width, int decimals) { return Right(QString::number(v, 'f', decimals), width); }
int Round(double x) { return int(std::nearbyint(x)); }  // halves to even
bool BySerial() { return core::Settings.DruhAdresovani == 1; }

int StoredPingLength() {
  return std::clamp(core::TextToInt(core::Settings.PocBytePing.str()), PingLengthMin, PingLengthMax);
}

void UpdateMinMax(quint8 v, quint8 &max, quint8 &min) {
  max = std::max(max, v);
  min = std::min(min, v);
}

// The station a reply names by its IA. Address 0 is the station on the
// cable: a request without a source address is answered to it.
quint16 StationOfAddress(quint16 address) {
  if (address != 0) return core::FindStationByIa(address);
  const qlink::TConnectedStation &cable = qlink::ActiveConnectedStation();
  if (!cable.Valid) return 0;
  // The serial number is tried first; the cable station's IA is used only when that finds nothing
  // and the IA is not 0.
  if (const quint16 n = core::FindStationBySn(cable.SN)) return n;
  return cable.IA != 0 ? core::FindStationByIa(cable.IA) : 0;
}

}  // namespace

// The edit's value is stored as typed and only the result is limited: 5 is stored as 5 but 10 is
// returned. An edit above 2000 is ignored and the stored length stays in force.
int PingPayloadLength(int editValue) {
  int l = StoredPingLength();
  if (editValue != l && editValue >= 1 && editValue <= 2000) {
    l = editValue;
    core::Settings.PocBytePing = QString::number(editValue);
  }
  return std::clamp(l, PingLengthMin, PingLengthMax);
}

// The payload must match byte for byte, else PayloadOk stays false and k stays 0. With l = 10 the
// payload is data[2..11] and t[1] is data[12], so a reply of 22 bytes fills t up to t[10]; further
// bytes are ignored.
TPingReply ParsePingReply(std::span<const quint8> data, int l) {
  TPingReply r;
  const int n = int(data.size());
  if (l < 0 || n < 2 + l) return r;
  for (int i = 1; i <= l; ++i)
    if (data[size_t(1 + i)] != PingPayloadByte(i)) return r;
  r.PayloadOk = true;
  for (int p = 2 + l; p < n && r.k < 10; ++p) r.t[size_t(++r.k)] = data[size_t(p)];
  return r;
}

// The minus sign overwrites the first of the four characters, which is blank only up to three
// digits: 100 gives "-100". That covers the whole range of a quint8.
QString LevelToText(int v) {
  QString s = Right(QString::number(v), 4);
  s[0] = u'-';
  return s;
}

// Hours are not limited to two digits or to a day: 3725 s gives "1:02:05" and 360000 s starts with
// "100:".
QString TestTimeText(qint64 s) {
  return QString::number(s / 3600) + u':' + core::IntToTwoDigits(qint32(s / 60 % 60)) + u':' +
         core::IntToTwoDigits(qint32(s % 60));
}

// The standard deviation in percent of the mean, from running sums alone, so no samples are kept.
// Values 10 and 20 give sum 30 and squares 500: mean 15, |225 - 250| = 25, root 5, result 33.3.
double VariationRatio(double sum, double squares, int n) {
  if (n <= 0) return 0;
  const double m = sum / n;
  if (m == 0) return 0;
  return 100.0 * std::sqrt(std::fabs(m * m - squares / n)) / m;
}

// Milliseconds since the first call. The value wraps at 32 bits, but the unsigned difference of
// two readings stays right across one wrap.
quint32 TPing::TickCount() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return quint32(clock.elapsed());
}

bool TPing::BuildPingFrame(bool first) {
  auto &st = qlink::State();
  const quint8 mode = qlink::EffectiveAddressing(quint8(core::Settings.DruhAdresovani));
  Frame[1] = qlink::FrameSync1;
  Frame[2] = qlink::FrameSync2;
  Frame[3] = qlink::RequestHeader(qlink::CtrlServiceRequest, core::Settings.ParPrenos.TypPortu,
                                  quint8(core::Settings.DruhAdresovani), core::UseLargeAddressing());
  // Later pings keep the address bytes already in Frame and write only from AdrBufPing on. For
  // another target or addressing the address part must be built anew, with first set or AdrBufPing
  // at 0.
  if (first || AdrBufPing == 0) {
    quint16 next = 0;
    if (!qlink::BuildAddressHeader(Frame, next, mode, targetIp_, st.TargetIa)) return false;
    AdrBufPing = next;
    PrvniPing = false;
  }
  st.RequestAddressing = mode;
  st.RequestClass = 0x81;
  st.RequestCode = 0x02;
  // The number must be advanced before InfoWord below, which packs it together with the data
  // length 2 + l: class, code and payload.
  qlink::NextMessageNumber(st.MessageNumber);
  int i = AdrBufPing;
  Frame[size_t(i++)] = 0x81;
  Frame[size_t(i++)] = 0x02;
  const int l = PingPayloadLength(d_.EditDelka());
  for (int b = 1; b <= l; ++b) Frame[size_t(i++)] = PingPayloadByte(b);
  ZaklUdajePing = core::TranslateText(S(u"Ping with station ")) + StationShortcut.trimmed() +
                  core::TranslateText(S(u", Length="));
  // The length sent, as a number: the stored text may carry leading blanks.
  d_.SetTitle(ZaklUdajePing + QString::number(l));
  const quint16 info = qlink::InfoWord(st.MessageNumber, quint16(2 + l));
  Frame[4] = quint8(info >> 8);
  Frame[5] = quint8(info);
  // The frame starts at index 1, so i - 1 is both the last index and the byte count. With
  // AdrBufPing = 10 and l = 10 the data end at 21, the CRC takes 22 and 23, and SendLength is 23.
  const quint16 crc = qlink::FrameCrc16(Frame, quint16(i - 1));
  Frame[size_t(i++)] = quint8(crc >> 8);
  Frame[size_t(i)] = quint8(crc);
  st.SendLength = quint16(i);
  return true;
}

void TPing::StepPing() {
  TDiagState &ds = State();
  if (!ds.PingActive) return;
  // Counts milliseconds, 55 for each call. Stopping at 65480 keeps the sum within 16 bits; a wrap
  // to a small value would start the wait again.
  if (CitacPing < 65480) CitacPing = quint16(CitacPing + 55);
  auto &st = qlink::State();
  switch (ds.PingState) {
    case 1: {
      // StepPingAnimation picks up this flag and PingAnsweredFlag to move the dot on the map.
      ds.PingSentFlag = true;
      if (!BuildPingFrame(PrvniPing)) {
        ds.PingState = 0;  // the reason is in the program log
        return;
      }
      // Cleared before sending, so that what an earlier ping left behind is not taken for the
      // answer to this one.
      st.ReplyComplete = false;
      st.MatchFlags[0] = 0;
      st.AckState[0] = 0;
      CitacPing = 0;
      quint16 length = st.SendLength;
      qlink::SendFrame(Frame, length, false, qlink::ActiveConnectedStation().IP);
      core::PlaySoundSend();
      ds.PingTxCounted = false;
      ds.PingState = 2;
      break;
    }
    case 2: {
      ShowTestTime(TickCount() - Cas0Ping);
      const qint32 t = std::clamp<qint32>(
          qlink::GetReplyTimeout(qlink::EffectiveAddressing(quint8(core::Settings.DruhAdresovani)),
                                 st.TargetIa),
          0, 65535);
      // The gauge falls from 100 to 0: after 1100 of 2000 ms it shows 45. The test on t also
      // prevents a division by zero.
      if (t > 0) qlink::ShowGaugeProgress(100 - std::min<qint32>(100, qRound(CitacPing * 100.0 / t)));
      qlink::ShowGaugeText(QStringLiteral("TimeOut:") + QString::number((t - CitacPing) / 1000));
      // A ping counts as sent once it is acknowledged, or at once with port type 1. PingTxCounted
      // keeps the following steps of the same wait from counting it again.
      if ((st.AckState[0] != 0 || core::Settings.ParPrenos.TypPortu == 1) && !ds.PingTxCounted) {
        ds.PingTxCounted = true;
        ++PocVysl;
        d_.SetText(S(u"LabPocVys"), Right(QString::number(PocVysl), 5));
      }
      if (st.ReplyComplete && st.MatchFlags[0]) {
        ds.PingState = 3;
        ds.PingAnsweredFlag = true;
        // EvaluatePingReply takes CitacPing as the reply time, so the counter may be reset only
        // afterwards, when it starts to measure the pause.
        EvaluatePingReply();
        CitacPing = 0;
        core::PlaySoundAnswer();
      } else if (CitacPing > t) {
        CitacPing = 0;
        d_.HideBars();
        // After a timeout the next step sends again at once; the pause of state 3 follows only an
        // answer.
        ds.PingState = 1;
        d_.SetText(S(u"Laburo2"), S(u"0"));
        d_.SetText(S(u"LabUro22"), S(u"0"));
        qlink::WriteLog(S(u"Message not received, TimeOut=") + QString::number(t) + qlink::LogContext());
        ShowReliability();
        core::PlaySoundTimeout();
      }
      break;
    }
    case 3:
      ShowTestTime(TickCount() - Cas0Ping);
      if (CitacPing >= core::TextToInt(core::Settings.ParObec.ProdlevaZprav.str())) ds.PingState = 1;
      break;
    default:
      break;
  }
}

// Resolves one end of the path to a station and fills its four labels, with station number 0
// meaning not found. An unknown address 12 shows as "?:(12)" for end 1 and "?:12" for end 2. The
// IA text stays empty when the station is unknown or a conversion fails. The shortcut and serial
// number are also kept in the fields WritePingLog uses.
void TPing::showIdentity(int end, bool bySerial, quint32 address, bool found) {
  Q_UNUSED(found);
  const QString n1 = end == 1 ? S(u"LabZkr1") : S(u"LabZkr2");
  const QString n11 = end == 1 ? S(u"LabZkr11") : S(u"LabZkr22");
  const QString ar = end == 1 ? S(u"labAR1") : S(u"labAR2");
  const QString uni = end == 1 ? S(u"LabUniAdr1") : S(u"LabUniAdr2");
  QString shortcut, serial, ia;
  try {
    const quint16 n = bySerial ? core::FindStationBySn(qint32(address)) : StationOfAddress(quint16(address));
    if (n != 0) {
      shortcut = core::GetStationShortcut(n);
      serial = QString::number(core::CurrentNetworkView().StationSerial(n));
      ia = core::GetStationIaText(n);
    } else if (bySerial) {
      shortcut = S(u"?");
      serial = QString::number(core::CurrentNetworkView().StationSerial(0));
    } else {
      shortcut =
          (end == 1 ? S(u"?:(") + QString::number(address) + u')' : S(u"?:") + QString::number(address));
      serial = S(u"?");
    }
  } catch (const core::ConvertError &) {
    shortcut = S(u"?");
    serial = S(u"?");
  }
  d_.SetText(n1, shortcut);
  d_.SetText(n11, shortcut);
  d_.SetText(ar, ia);
  d_.SetText(uni, serial);
  (end == 1 ? Zkratka1 : ZKratka2) = shortcut;
  (end == 1 ? ModCislo1 : ModCislo2) = serial;
}

void TPing::EvaluatePingReply() {
  const auto &st = qlink::State();
  // The same length BuildPingFrame sent, since PingPayloadLength has stored the edit's value and
  // both go through the same limits.
  const int l = StoredPingLength();
  const int len = std::clamp<int>(st.ReplyLength, 0, qlink::ReplyBufferSize);
  const TPingReply r = ParsePingReply(std::span<const quint8>(st.ReceivedMessage.data() + 1, size_t(len)), l);
  // A reply with a damaged payload changes no figure, so it lowers the success rate like a lost
  // one, although StepPing still goes on to the pause.
  if (!r.PayloadOk) return;
  const auto &t = r.t;

  // From here on PocPrij is at least 1, so the averages below can divide by it.
  ++PocPrij;
  d_.SetText(S(u"LabZprPrij"), Right(QString::number(PocPrij), 5));
  Procento = PocVysl > 0 ? double(PocPrij) * 100.0 / PocVysl : 0;
  d_.SetText(S(u"LabProcento"), Fixed(Procento, 5, 1) + u'%');

  DobaSuma += CitacPing;
  DobaPrum = DobaSuma / PocPrij;
  DobaMax = std::max<double>(DobaMax, CitacPing);
  DobaMin = std::min<double>(DobaMin, CitacPing);
  d_.SetText(S(u"LabDobaPrum"), Fixed(DobaPrum / 1000, 6, 3));
  d_.SetText(S(u"LabDobaZpr"), Fixed(CitacPing / 1000.0, 6, 3));
  d_.SetText(S(u"LabDobaMin"), Fixed(DobaMin / 1000, 6, 3));
  d_.SetText(S(u"LabDobaMax"), Fixed(DobaMax / 1000, 6, 3));

  const bool bySerial = BySerial();
  const bool large = core::UseLargeAddressing();
  // A serial number is built from three bytes, with the top three bits of the first replaced by
  // 010: A1 02 03 in hex becomes 0x410203. By network address t[3] holds just one byte, so large
  // addressing takes the source address of the received frame instead.
  if (bySerial)
    showIdentity(1, true, (quint32((t[1] & 0x1F) | 0x40) << 16) | (quint32(t[2]) << 8) | t[3], true);
  else
    showIdentity(1, false, large ? qlink::RxSrcAddr : t[3], true);

  Uro1 = t[4];
  UpdateMinMax(Uro1, Uro1Max, Uro1Min);
  d_.SetText(S(u"LabUro1"), LevelToText(Uro1));
  d_.SetText(S(u"LabUro11"), LevelToText(Uro1));
  d_.SetText(S(u"LabUroMax1"), LevelToText(Uro1Max));
  d_.SetText(S(u"LabUro1Min"), LevelToText(Uro1Min));
  DQ1 = t[5];
  UpdateMinMax(DQ1, DQ1Max, DQ1Min);
  d_.SetText(S(u"LABQ1"), Right(QString::number(DQ1), 3));
  d_.SetText(S(u"LabQ1Max"), Right(QString::number(DQ1Max), 3));
  d_.SetText(S(u"LabQ1Min"), Right(QString::number(DQ1Min), 3));

  if (bySerial && r.k == 10) {
    showIdentity(2, true, (quint32((t[6] & 0x1F) | 0x40) << 16) | (quint32(t[7]) << 8) | t[8], true);
  } else if (bySerial) {
    for (const char16_t *n : {u"LabZkr2", u"LabZkr22", u"LabUniAdr2"}) d_.SetText(S(n), S(u"---"));
    ZKratka2 = ModCislo2 = S(u"---");
  } else {
    // t[8] is byte l + 10 of the reply, so a shorter reply does not contain it and the address
    // comes from the frame header. With length 10 the reply needs at least 20 bytes.
    const bool fromHeader = large || st.ReplyLength < d_.EditDelka() + 10;
    showIdentity(2, false, fromHeader ? qlink::RxDestAddr : t[8], true);
  }

  Uro2 = t[9];
  UpdateMinMax(Uro2, Uro2Max, Uro2Min);
  d_.SetText(S(u"Laburo2"), LevelToText(Uro2));
  d_.SetText(S(u"LabUro22"), LevelToText(Uro2));
  d_.SetText(S(u"LabUro2Max"), LevelToText(Uro2Max));
  d_.SetText(S(u"LabUro2Min"), LevelToText(Uro2Min));
  DQ2 = t[10];
  UpdateMinMax(DQ2, DQ2Max, DQ2Min);
  d_.SetText(S(u"LabQ2"), Right(QString::number(DQ2), 3));
  d_.SetText(S(u"LabQ2Max"), Right(QString::number(DQ2Max), 3));
  d_.SetText(S(u"LabQ2Min"), Right(QString::number(DQ2Min), 3));

  Uro1Sum += Uro1;
  Uro1Ctverec += double(Uro1) * Uro1;
  DQ1Sum += DQ1;
  DQ1Ctverec += double(DQ1) * DQ1;
  Uro2Sum += Uro2;
  Uro2Ctverec += double(Uro2) * Uro2;
  DQ2Sum += DQ2;
  DQ2Ctverec += double(DQ2) * DQ2;
  // Halves go to the even neighbour: levels 151 and 154 average 152.5 and give 152.
  Uro1Prum = quint8(Round(Uro1Sum / PocPrij));
  Uro2Prum = quint8(Round(Uro2Sum / PocPrij));
  d_.SetText(S(u"LabUroPrum1"), LevelToText(Uro1Prum));
  d_.SetText(S(u"LabUroPrum2"), LevelToText(Uro2Prum));
  d_.SetText(S(u"LabDQPrum1"), Right(QString::number(Round(DQ1Sum / PocPrij)), 3));
  d_.SetText(S(u"LabDQPrum2"), Right(QString::number(Round(DQ2Sum / PocPrij)), 3));
  Uro1VK = VariationRatio(Uro1Sum, Uro1Ctverec, PocPrij);
  DQ1VK = VariationRatio(DQ1Sum, DQ1Ctverec, PocPrij);
  Uro2VK = VariationRatio(Uro2Sum, Uro2Ctverec, PocPrij);
  DQ2VK = VariationRatio(DQ2Sum, DQ2Ctverec, PocPrij);
  d_.SetText(S(u"LabVK1"), Fixed(Uro1VK, 5, 1));
  d_.SetText(S(u"LabVKQ1"), Fixed(DQ1VK, 5, 1));
  d_.SetText(S(u"LabVK2"), Fixed(Uro2VK, 5, 1));
  d_.SetText(S(u"LabVKQ2"), Fixed(DQ2VK, 5, 1));

  // Bytes that did not come are 0 in t, so the far end's labels are emptied, and this must follow
  // the SetText calls above. The level bar below needs only nine bytes, because the level is t[9]
  // and the data quality t[10].
  if (r.k < 10)
    for (const char16_t *n : {u"Laburo2", u"LabUro22", u"LabUro2Max", u"LabUro2Min", u"LabQ2", u"LabQ2Max",
                              u"LabQ2Min", u"LabUroPrum2", u"LabVK2", u"LabDQPrum2", u"LabVKQ2"})
      d_.SetText(S(n), QString());

  // A bar drawn from bytes that did not come would show a level no station
  // measured.
  d_.DrawLevelBars(Uro1, r.k >= 9 ? std::optional<quint8>(Uro2) : std::nullopt);
}

// Clears the figures and their labels but not the frame's address part, the summed test time or
// the ping state, so it neither stops a run nor forces a new address.
void TPing::ResetPingStatistics() {
  Uro1 = Uro1Max = DQ1 = DQ1Max = Uro2 = Uro2Max = DQ2 = DQ2Max = 0;
  // Minimums start at the top of their range so that the first reply replaces them; DobaMin below
  // does the same with a large number.
  Uro1Min = DQ1Min = Uro2Min = DQ2Min = 255;
  Uro1VK = DQ1VK = Uro2VK = DQ2VK = 0;
  PocVysl = PocPrij = 0;
  Procento = 0;
  DobaMax = DobaPrum = DobaSuma = 0;
  DobaMin = 1000000000;
  Uro1Ctverec = DQ1Ctverec = Uro2Ctverec = DQ2Ctverec = 0;
  Uro1Sum = Uro2Sum = DQ1Sum = DQ2Sum = 0;
  Uro1Prum = Uro2Prum = 0;
  Zkratka1 = ZKratka2 = ModCislo1 = ModCislo2 = QString();
  for (const char16_t *n :
       {u"LabPocVys",   u"LabProcento", u"LabZprPrij", u"LabDobaZpr",  u"LabDobaMax",  u"LabDobaMin",
        u"LabDobaPrum", u"LabUniAdr1",  u"LabUniAdr2", u"LabUro1",     u"Laburo2",     u"LabUro11",
        u"LabUro22",    u"LabUro1Min",  u"LabUro2Min", u"LabUroMax1",  u"LabUro2Max",  u"LabVK1",
        u"LabVK2",      u"LABQ1",       u"LabQ2",      u"LabQ1Max",    u"LabQ2Max",    u"LabQ1Min",
        u"LabQ2Min",    u"LabVKQ1",     u"LabVKQ2",    u"LabUroPrum1", u"LabUroPrum2", u"LabDQPrum1",
        u"LabDQPrum2"})
    d_.SetText(S(n), S(u"0"));
  for (const char16_t *n : {u"LabZkr1", u"LabZkr2", u"LabZkr11", u"LabZkr22"})
    d_.SetText(S(n), S(u"-------"));
  d_.SetText(S(u"labAR1"), S(u"---"));
  d_.SetText(S(u"labAR2"), S(u"---"));
}

void TPing::ShowReliability() {
  Procento = PocVysl > 0 ? double(PocPrij) * 100.0 / PocVysl : 0;
  d_.SetText(S(u"LabProcento"), Fixed(Procento, 5, 1));
}

// Adds the time of earlier runs: 5000 ms now and 60000 ms before show as "0:01:05".
void TPing::ShowTestTime(quint32 ms) {
  d_.SetText(S(u"labDoba"), TestTimeText((qint64(ms) + SumarniDobaPingu) / 1000));
}

void TPing::EndWait() {
  // Waiting, or pausing after an answer with the count-down still shown.
  if (State().PingState != 2 && State().PingState != 3) return;
  qlink::ShowGaugeProgress(0);
  qlink::ShowGaugeText(QStringLiteral(" "));
}

void TPing::StartStop() {
  if (PingBezi) {
    // Must come before PingState is set to 0, because EndWait clears the gauge only in states 2
    // and 3.
    EndWait();
    State().PingState = 0;
    // The finished run joins the total, so the test time goes on from there after the next start.
    SumarniDobaPingu += TickCount() - Cas0Ping;
    WritePingLog();
  } else {
    Cas0Ping = TickCount();
    State().PingState = 1;
  }
  PingBezi = !PingBezi;
}

// Most values are taken from the labels as shown, so the block matches the window, including
// labels left empty for a missing far end. Resetting the statistics first would write the reset
// texts instead.
void TPing::WritePingLog() {
  auto pad = [](const QString &s) { return s.leftJustified(20, u' '); };
  auto cap = [this, pad](const char16_t *n) { return pad(d_.Caption(S(n))) + S(u": "); };
  auto val = [this](const char16_t *n) { return d_.Text(S(n)); };
  TStaFile f(S(u"PING"));
  if (f.IsOpen()) f.Line(QString());
  f.Line(S(u"Ping"));
  f.Line(S(u"PC time             :") + u' ' + pad(core::DateTimeText(QDateTime::currentDateTime())));
  f.Line(S(u"Station             :") + Zkratka1 + u',' + ZKratka2);
  f.Line(S(u"SN                  :") + ModCislo1 + u',' + ModCislo2);
  f.Line(pad(S(u"IA")) + S(u": ") + val(u"labAR1") + S(u" - ") + val(u"labAR2"));
  for (const char16_t *n : {u"LabPocVys", u"LabZprPrij", u"LabDobaPrum", u"LabDobaMax", u"LabDobaMin"})
    f.Line(cap(n) + val(n));
  struct Pair {
    const char16_t *a, *b;
    int gap;
  };
  for (const Pair &p : {Pair{u"LabUroPrum1", u"LabUroPrum2", 3}, Pair{u"LabUro1Min", u"LabUro2Min", 3},
                        Pair{u"LabUroMax1", u"LabUro2Max", 3}, Pair{u"LabVK1", u"LabVK2", 3},
                        Pair{u"LabQ1Max", u"LabQ2Max", 5}, Pair{u"LabQ1Min", u"LabQ2Min", 5},
                        Pair{u"LabDQPrum1", u"LabDQPrum2", 5}, Pair{u"LabVKQ1", u"LabVKQ2", 3}})
    f.Line(cap(p.a) + val(p.a) + QString(p.gap, u' ') + val(p.b));
  f.Line(cap(u"LabProcento") + val(u"LabProcento"));
  f.Line(cap(u"labDoba") + val(u"labDoba"));
  f.Line(QString(77, u'-'));
}

}  // namespace diag
