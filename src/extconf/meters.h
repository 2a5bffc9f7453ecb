#pragma once
// The meter catalogue of the meter lists (heat, water and electricity
// meters on a station's port) and the block of protocol 61 that lists a
// port's meters: structure byte, count, and one record per meter (length,
// type, address, offset and, for HCALC and water meters, a configuration).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>

namespace extconf {

constexpr int MeterTypeCount = 19;
constexpr int MaxMetersPerPort = 20;
constexpr int MeterHcalc = 2;
constexpr int MeterWater = 9;

struct TMeterType {
  quint16 Length = 0;  // record bytes after the length word
  quint16 Type = 0;
  quint16 Address = 0;
  quint16 Offset = 0;
};

// Entry of types 1..19; any other type: length 0, offset 0.
TMeterType MeterTypeTable(int type);
// What the meter selection lists (types 1..19).
QString MeterTypeNames(int type);
// What the meter trees show after "Meter type : ".
QString MeterTreeTypeName(int type);
constexpr std::array<quint16, 6> HcalcDefaultConfig{0x0544, 15, 0x0580, 21, 0x0724, 2};
constexpr quint32 WaterMeterDefaultCount = 0xFFFFFFFF;
// A water meter's counter state as every meter window shows and edits it:
// signed, so the default reads -1.
inline QString WaterCounterText(quint32 counter) { return QString::number(qint32(counter)); }
// The HCALC configuration values that are shown in hex (1st, 3rd, 5th).
inline bool HcalcValueIsHex(int index) { return index % 2 == 0; }  // index 0..5
const char *HcalcValueCaption(int index);                          // index 0..5

// GRM meters (types 3 and 11) carry a group in the address's high byte.
inline bool IsGrmMeter(int type) { return type == 3 || type == 11; }

// "0544H".
QString MeterHexText(quint32 value);
// Group "-" address for GRM meters, else decimal.
QString MeterAddressText(int type, quint16 address);
// The reverse; a text that does not convert gives 0.
quint16 ParseMeterAddress(const QString &text, int type);
// Hex text with an optional trailing "H" (0 when it does not convert).
quint32 MeterHexValue(const QString &text);
// Decimal text, 0 when it does not convert.
qint64 MeterDecimalValue(const QString &text);

// One meter record as the block holds it, with the counts divided.
struct TMeterRecord {
  quint16 Length = 6;
  quint16 Type = 0;
  quint16 Address = 0;
  quint16 Offset = 0;
  std::array<quint16, 6> Hcalc{};  // user address, user variables, ... (counts divided)
  quint32 Counter = 0;             // water meter
  // The record as the block held it, from its length word on; empty for a
  // new meter. A record whose fields still read as these bytes is written
  // back as them.
  QByteArray Raw;
};

// A new meter of the type with the catalogue's defaults.
TMeterRecord DefaultMeterRecord(int type);

// Decodes the block from its structure byte. Count is what the block
// claims; Meters holds the records that are there whole. False (with the
// reason) when the block ends inside a record or a record is malformed.
bool DecodeMeterBlock(const QByteArray &block, quint16 &count, QList<TMeterRecord> &meters,
                      QString *error = nullptr);
// The block: structure byte 1, the count, the records. A record read from
// a block and left unchanged is written as it was read; a changed one keeps
// its own length and the bytes past its known fields, and HCALC counts not
// changed keep their stored value; a new one is sized by the catalogue.
// False (with the reason) when a count does not fit its field.
bool EncodeMeterBlock(const QList<TMeterRecord> &meters, QByteArray &block, QString *error = nullptr);

}  // namespace extconf
