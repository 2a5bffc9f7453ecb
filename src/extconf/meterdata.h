#pragma once
// Meter data read through a station over Modbus ("Rovizoz"): the read
// holding registers request (RTU or TCP form) carried in a data packet, and
// the reply's time, alarm word, historical record count and meter records.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace extconf {

constexpr int MaxDataMeters = 20;

// RTU: U 03 00 00 00 7D 00 00; TCP: 11 zeros, 06, U 03 00 00 00 7D.
QByteArray MeterDataRequest(bool tcp, quint8 unit);
// The reply fits: the unit byte at P - 3 and the least length.
bool MeterDataReplyFits(const QByteArray &data, bool tcp, quint8 unit);

struct TMeterData {
  quint16 Type = 0;
  quint16 Address = 0;
  quint16 State = 0;
  QList<QByteArray> Values;  // 4 bytes each
};
struct TMeterDataReply {
  quint32 Time = 0;
  quint16 Alarm = 0;
  quint16 Historical = 0;
  quint16 Count = 0;         // N as the reply says
  QList<TMeterData> Meters;  // the first 20 at most
  bool Cut = false;          // the reply ended before its counts did
};
// Never reads past the received bytes.
TMeterDataReply ParseMeterDataReply(const QByteArray &data, bool tcp);

// "   1.500, 1069547520, 0x3FC00000".
QString FormatMeterFloatValue(const QByteArray &four);
// Value k (from 1) of a meter of the type.
QString MeterValueText(int type, int k, const QByteArray &four);

}  // namespace extconf
