/*
 * Turns the station's state word into something to show: GprsStateWord cuts it out of the answer,
 * DecodeGprsState splits it into flags and two texts, and the result is listed in full by
 * GprsInitialStateLines or compared with the previous one by GprsStateEvents. The flag texts are
 * shared by both outputs, so a state is worded the same in the header and in an event.
 */
#include "diag/gprsstate.h"

#include "core/translate.h"

namespace diag {

namespace {

using core::Tr;

QString GatText(bool on) { return on ? Tr(u"GSMAT protocol active") : Tr(u"GSMAT protocol is not active"); }
// The sense is inverted: a set bit means the connection is missing. ActText works the same way,
// while GatText takes a set bit as active.
QString DnsText(bool on) {
  return on ? Tr(u"DNS connection is not established") : Tr(u"DNS connection established");
}
QString ActText(bool on) { return on ? Tr(u"Station is not activated") : Tr(u"Station is activated"); }
QString SendText(bool on) {
  return on ? Tr(u"Waiting for AT command transmission") : Tr(u"No waiting for AT command transmission");
}
QString RespText(bool on) {
  return on ? Tr(u"Waiting for AT command answer") : Tr(u"No waiting for AT command answer");
}
QString DuplText() { return Tr(u"Invalid connection - duplicate address"); }

}  // namespace

bool GprsStateWord(const QByteArray &answer, quint32 &word) {
  // The word fills bytes 67 to 70, so the answer needs at least 71 bytes. Word is left alone when
  // it is shorter.
  if (answer.size() < GprsStateOffset + 4) return false;
  // Read as unsigned, since a plain char may be signed and a byte of 0x80 or more would then
  // spread ones over the higher bits.
  const auto *p = reinterpret_cast<const uchar *>(answer.constData() + GprsStateOffset);
  word = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
  return true;
}

// The code is compared as a whole number, not as separate flags; values without a case, such as 5,
// give "Unknown state".
QString PppStateText(int code) {
  switch (code) {
    case 0:
      return Tr(u"PPP connection established");
    case 1:
      return Tr(u"Waiting for IPCP");
    case 2:
      return Tr(u"Waiting for PAP");
    case 3:
      return Tr(u"Waiting for LCP");
    case 4:
      return Tr(u"Waiting for PPP connection");
    case 8:
      return Tr(u"Waiting for serial connection");
    case 10:
      return Tr(u"GSM signal measuring");
    case 12:
      return Tr(u"PPP connection is not established");
    case 16:
      return Tr(u"Terminating PPP connection");
    case 20:
      return Tr(u"Off - line mode");
    default:
      return Tr(u"Unknown state");
  }
}

// Works like PppStateText but with its own numbering: 8 is a modem configuration here and waiting
// for the serial connection there.
QString SerialStateText(int code) {
  switch (code) {
    case 0:
      return Tr(u"Serial connection established");
    case 3:
      return Tr(u"AT+CMGF");
    case 4:
      return Tr(u"Dialing phone number");
    case 5:
      return Tr(u"ATE0");
    case 6:
      return Tr(u"Waiting for multiplex mode start");
    case 7:
      return Tr(u"AT+CMUX");
    case 8:
      return Tr(u"Modem configuration 2");
    case 10:
      return Tr(u"PDP context activation");
    case 11:
      return Tr(u"GPRS Attach");
    case 12:
      return Tr(u"GPRS settings");
    case 13:
      return Tr(u"AT+COPS?");
    case 14:
      return Tr(u"AT+COPS=");
    case 15:
      return Tr(u"AT+CSQ");
    case 16:
      return Tr(u"Getting SIM card number");
    case 17:
      return Tr(u"Entering PIN");
    case 18:
      return Tr(u"Registering into GSM network");
    case 19:
      return Tr(u"Getting GPRS firmware version");
    case 20:
      return Tr(u"Modem configuration 1");
    case 21:
      return Tr(u"AT+IPR");
    case 24:
      return Tr(u"Closing previous PPP connection");
    case 28:
      return Tr(u"Reset");
    case 30:
      return Tr(u"CTS signal is blocked");
    case 31:
      return Tr(u"GSM signal measuring");
    case 32:
      return Tr(u"Serial line initialization");
    case 36:
      return Tr(u"Serial connection is not established");
    case 48:
      return Tr(u"ATO");
    case 50:
      return Tr(u"AT+CMGD");
    case 52:
      return Tr(u"AT+CMGL");
    case 54:
      return Tr(u"AT+CMGS - part 3");
    case 55:
      return Tr(u"AT+CMGS - part 2");
    case 56:
      return Tr(u"AT+CMGS - part 1");
    case 60:
      return Tr(u"+++ - off-line mode");
    default:
      return Tr(u"Unknown state");
  }
}

// The word 0x00030C24 sets Dns and Act (bits 17 and 16), gives PPP code 0x0C = 12, "PPP connection
// is not established", and serial code 0x24 = 36, "Serial connection is not established". The
// serial code stops at bit 5 because bits 6 and 7 are Resp and Send.
TGprsState DecodeGprsState(quint32 w) {
  TGprsState s;
  s.Gat = w & (1u << 19);
  s.Dupl = w & (1u << 18);
  s.Dns = w & (1u << 17);
  s.Act = w & (1u << 16);
  s.Roaming = w & (1u << 20);
  s.Send = w & (1u << 7);
  s.Resp = w & (1u << 6);
  s.Ppp = PppStateText(int((w >> 8) & 0xFF));
  s.Serial = SerialStateText(int(w & 0x3F));
  return s;
}

QStringList GprsStateEvents(const TGprsState &b, const TGprsState &a) {
  QStringList out;
  if (a.Gat != b.Gat) out << GatText(a.Gat);
  if (a.Dupl != b.Dupl && a.Dupl) out << DuplText();
  if (a.Dns != b.Dns) out << DnsText(a.Dns);
  if (a.Act != b.Act) out << ActText(a.Act);
  if (a.Send != b.Send) out << SendText(a.Send);
  if (a.Resp != b.Resp) out << RespText(a.Resp);
  // Texts are compared, not codes, so a change between two codes that both read "Unknown state"
  // gives no event.
  if (a.Ppp != b.Ppp) out << a.Ppp;
  if (a.Serial != b.Serial) out << a.Serial;
  return out;
}

// Unlike the events, this lists the state whether or not it changed, and with it roaming. The
// duplicate address line appears only when the flag is set, which makes eight lines or nine.
QStringList GprsInitialStateLines(const TGprsState &s) {
  QStringList out{GatText(s.Gat)};
  if (s.Dupl) out << DuplText();
  out << DnsText(s.Dns) << ActText(s.Act) << SendText(s.Send) << RespText(s.Resp)
      << (s.Roaming ? Tr(u"Roaming enabled") : Tr(u"Roaming disabled")) << s.Ppp << s.Serial;
  return out;
}

// A text of 40 characters or more is not cut; the time then follows it without a gap.
QString GprsEventLogLine(const QString &event, const QString &time) { return event.leftJustified(40) + time; }

}  // namespace diag
