/*
 * Turns a station's binary statistics reply into row texts and builds reports, field texts and
 * differences from them. ReadStatistics fetches the bytes and DecodeStatistics fills a
 * TStatDecoded; the later steps work from those texts, and the differences even parse them back
 * into numbers. The row numbers tie the decoder, the report lines and the field list together, so
 * a row that moves in one must move in the others. WriteStatistics sends the finished lines to the
 * statistics file and to "Stat.txt".
 */
#include "diag/statistics.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/cp1250.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "diag/stafile.h"
#include "params/moduletable.h"

namespace diag {

namespace {

using core::S;
QString Fixed(double v, int width, int decimals) {
  return QString::number(v, 'f', decimals).rightJustified(width, u' ');
}
// Neither this nor Be16 checks bounds; they rely on the length test at the start of
// DecodeStatistics.
quint32 Be32(const QByteArray &d, int at) { return qFromBigEndian<quint32>(d.constData() + at); }
quint16 Be16(const QByteArray &d, int at) { return qFromBigEndian<quint16>(d.constData() + at); }
QString Bit(int v, int bit) { return (v >> bit) & 1 ? S(u"1") : S(u"0"); }
QString ComText(int v, int tx, int dtr, int rts) {
  return S(u"Tx=") + Bit(v, tx) + S(u" DTR=") + Bit(v, dtr) + S(u" RTS=") + Bit(v, rts);
}

}  // namespace

QString PackedTimeToText(quint32 t) {
  if (t == 0) return S(u"---");
  // From the top bit down: 6 bits of year, 4 of month, 5 of day, 5 of hour, 6 of minute and 6 of
  // second. Year 26 gives (1990 + 26) % 100 = 16, printed after the fixed "20".
  const int year = int(t >> 26) & 0x3F, month = int(t >> 22) & 0x0F, day = int(t >> 17) & 0x1F;
  const int hour = int(t >> 12) & 0x1F, minute = int(t >> 6) & 0x3F, second = int(t) & 0x3F;
  const QString date = QString::number(day) + u'.' + QString::number(month) + S(u".20") +
                       core::IntToTwoDigits((1990 + year) % 100);
  return date.rightJustified(10, u' ') + u' ' + QString::number(hour) + u':' + core::IntToTwoDigits(minute) +
         u':' + core::IntToTwoDigits(second);
}

int ModuleKindOfLowBits(quint8 lowBits) {
  // Both loops also stop at the array size, so a stored count larger than the table does not lead
  // past its end.
  for (int n = 1; n <= params::ModuleCount && n <= params::ModuleTableCapacity; ++n) {
    const auto &e = params::ModuleTable[size_t(n - 1)];
    for (int i = 0; i < e.idmod.PocetModulu && i < int(e.idmod.PoleId.size()); ++i)
      if ((e.idmod.PoleId[size_t(i)] & 0x1F) == (lowBits & 0x1F)) return e.TypNet;
  }
  return 1;
}

TStatStatus DecodeStatistics(const QByteArray &data, int days, TStatDecoded &out) {
  out = TStatDecoded{};
  out.Days = days;
  // The one guard for every read below. A reply holds 3 leading bytes, 125 per day, then 20 of
  // times, 12 of measured values and 2 of state bits: 162 bytes for one day, 537 for four. Extra
  // bytes are ignored, and on failure Out is left reset except for Days.
  if (days < 1 || days > 4 || data.size() < StatReplyLength(days)) return TStatStatus::Incomplete;
  out.ModuleLabel =
      ModuleKindOfLowBits(quint8(quint8(data[2]) >> 3)) == 2 ? S(u"PPPReconection") : S(u"Repair Bits");
  int p = 3;
  for (int d = 1; d <= days; ++d) {
    auto &row = out.StatRowText[size_t(d)];
    std::array<qint32, 32> c{};
    // Index 0 stays unused, so that a counter's index equals its row number.
    for (int i = 1; i <= 31; ++i, p += 4) c[size_t(i)] = qint32(Be32(data, p));
    for (int i = 1; i <= 31; ++i)
      if (i != 10) row[size_t(i)] = core::IntToPadded(c[size_t(i)], 10);
    // Row 10 is a sum: counter 7 plus the low 24 bits of counter 10. With 100 and 0x01000005 it
    // shows 105. Dashes replace it when either part is out of range, and the limits also keep the
    // sum within 32 bits.
    const qint32 low = c[10] & 0xFFFFFF;
    row[10] = c[7] >= 0 && c[7] <= 0xFFFFFE && low <= 0xFFFFFE ? core::IntToPadded(c[7] + low, 10)
                                                               : QString(10, u'-');
    // The byte after the 31 counters closes the day's 125-byte record.
    row[48] = quint8(data[p]) != 0 ? S(u"         A") : S(u"         N");
    ++p;
    // Rows 46 and 47 are percentages, 2000 and 1500 giving 75.0; a zero divisor gives 0.0 instead
    // of a division by zero.
    row[46] = Fixed(c[22] == 0 ? 0.0 : 100.0 * c[23] / c[22], 10, 1);
    row[47] = Fixed(c[24] == 0 ? 0.0 : 100.0 * c[25] / c[24], 10, 1);
  }
  // What follows the day records comes once per reply, so it is stored under day 1 even in a
  // four-day reading.
  auto &day1 = out.StatRowText[1];
  for (int r = 33; r <= 37; ++r, p += 4) day1[size_t(r)] = PackedTimeToText(Be32(data, p));
  // A raw 600 gives 600 * 215 / 1024 * 0.1 = 12.6.
  day1[38] = Fixed(Be16(data, p) * 215.0 / 1024 * 0.1, 4, 1);
  day1[39] = Fixed(Be16(data, p + 2) * 215.0 / 1024 * 0.1, 4, 1);
  // The offset is taken off in tenths, before the last scaling: a raw 600 gives (2929.7 - 2730) *
  // 0.1 = 20.0.
  day1[40] = Fixed((Be16(data, p + 4) * 625.0 / 128 - 2730) * 0.1, 4, 1);
  for (int r = 41; r <= 43; ++r)
    day1[size_t(r)] =
        Fixed(Be16(data, p + 6 + 2 * (r - 41)) * 215.0 / 1024 * 0.1, 6, 1).rightJustified(10, u' ');
  p += 12;
  const int a = quint8(data[p]), b = quint8(data[p + 1]);
  out.Swtch = S(u"         0  ");
  // Only the digit at index 9 is replaced, so the text keeps its width of 12.
  if (a & 0x80) out.Swtch[9] = u'1';
  out.Battery = (a & 0x40) ? S(u"        BAD ") : S(u"        OK  ");
  // With b = 0x25, bits 2 and 0 give Com1 "Tx=1 DTR=0 RTS=1", and bit 5 gives Com2 "Tx=0 DTR=1
  // RTS=0". Com3 takes the low bits of the other byte, whose bits 7 and 6 were used above.
  out.Com1 = ComText(b, 2, 1, 0);
  out.Com2 = ComText(b, 6, 5, 4);
  out.Com3 = ComText(a, 2, 1, 0);
  return TStatStatus::Complete;
}

QStringList StatHeaderLines(const TStatDecoded &d, const QString &pcTime) {
  const auto &r = d.StatRowText[1];
  // Pads but does not cut: "---" is widened to 17, while a time such as "  5.3.2016 7:04:09",
  // already 18 characters, passes unchanged.
  auto r17 = [](const QString &s) { return s.rightJustified(17, u' '); };
  QStringList l;
  l << S(u"PC time    : ") + r17(pcTime) + u' ' + S(u"Modem time : ") + r17(r[33]) + S(u" UTC");
  l << S(u"DC Power ON: ") + r17(r[34]) + S(u" UTC") + QString(6, u' ') + S(u"Last Reset : ") + r17(r[37]) +
           S(u" UTC");
  // A zero time has become "---" by now, so the text comparison is what drops the "UTC" after a
  // missing switch-off time.
  l << S(u"AC Power ON: ") + r17(r[35]) + S(u" UTC") + QString(6, u' ') + S(u"AC Pwr OFF : ") + r17(r[36]) +
           (r[36] == S(u"---") ? QString() : S(u" UTC"));
  l << S(u"DC Supply  : ") + r[38] + u'V' + S(u"  ACC Supply : ") + r[39] + S(u"V ") +
           S(u"   Temperature: ") + r[40] + u'C';
  return l;
}

QStringList StatBodyLines(const TStatDecoded &d) {
  QStringList l;
  if (d.Days == 1) {
    const auto &r = d.StatRowText[1];
    l << S(u"  Tx Mesg    :") + r[1] + S(u"  Tx Bytes   :") + r[22];
    l << S(u"  Repeat Mesg:") + r[4] + S(u"  Tx C.Bytes :") + r[23];
    l << S(u"  Mesg Failed:") + r[2] + S(u"  Compresion :") + r[46] + S(u"  WDG.Reset :") + r[20];
    l << S(u"  Tx Data    :") + r[29] + S(u"  Rx Bytes   :") + r[24] + S(u"  Reset     :") + r[6];
    l << S(u"  Repeat Data:") + r[31] + S(u"  Rx C.Bytes :") + r[25] + S(u"  Off DC Pwr:") + r[26];
    l << S(u"  Data Failed:") + r[30] + S(u"  Compresion :") + r[47] + S(u"  Off Temper:") + r[27];
    l << S(u"  Tx Timeout :") + r[14] + S(u"  UnRouted   :") + r[28];
    l << QString(50, u' ') + S(u"DSR1      :") + r[41];
    l << S(u"  Rx Mesg    :") + r[10] + S(u"  Rx Timeout :") + r[9] + S(u"  DSR2      :") + r[42];
    l << S(u"  Rx Data    :") + r[7] + S(u"  Rx Sync    :") + r[12] + S(u"  DSR3      :") + r[43];
    l << S(u"  Rx Repeat  :") + r[11] + S(u"  Sync Tout  :") + r[17] + S(u"  SWTCH     :") + d.Swtch;
    l << S(u"  Rx NAK     :") + r[8] + S(u"  Rx Header  :") + r[15] + S(u"  COM1      :") + d.Com1;
    l << S(u"  Rx Unk ACK :") + r[13] + d.ModuleLabel + r[21] + S(u"  COM2      :") + d.Com2;
    l << S(u"  RX Alien   :") + r[18] + S(u"  Header Err :") + r[16] + S(u"  COM3      :") + d.Com3;
    l << S(u"Battery    :") + d.Battery;
    l << S(u"  Bad CRC    :") + r[19];
  } else {
    l << S(u"                   Day      Day-1      Day-2      Day-3");
    struct Row {
      const char16_t *label;
      int row;
    };
    static const Row rows[] = {
        {u"Tx Mesg    :", 1},  {u"Repeat Mesg:", 4},   {u"Mesg Failed:", 2},   {u"Tx Data    :", 29},
        {u"Repeat Data:", 31}, {u"Data failed:", 30},  {u"Rx Mesg    :", 10},  {u"Rx Data    :", 7},
        {u"Rx Repeat  :", 11}, {u"Rx NAK     :", 8},   {u"Rx Unk ACK :", 13},  {u"RX Alien   :", 18},
        {u"Tx Bytes   :", 22}, {u"Tx C.Bytes :", 23},  {u"Compression :", 46}, {u"Rx Bytes   :", 24},
        {u"Rx C.Bytes :", 25}, {u"Compression :", 47}, {u"Rx Timeout :", 9},   {u"Rx Sync    :", 12},
        {u"Sync Tout  :", 17}, {u"Rx Header  :", 15},  {nullptr, 21},          {u"Header Err :", 16},
        {u"Bad CRC    :", 19}, {u"Tx Timeout :", 14},  {u"UnRouted   :", 28},  {u"WDG.Reset  :", 20},
        {u"Reset      :", 6},  {u"Off Volt.  :", 26},  {u"Off Temper :", 27},  {u"Valid      :", 48},
    };
    // The entry with a null label takes the module-dependent one. With a 12-character label and
    // cells of 10 joined by a blank, the columns end at 22, 33, 44 and 55, under the headings.
    for (const Row &row : rows) {
      QStringList days;
      for (int day = 1; day <= 4; ++day) days << d.StatRowText[size_t(day)][size_t(row.row)];
      l << (row.label ? S(row.label) : d.ModuleLabel) + days.join(u' ');
    }
  }
  l << QString(77, u'-');
  return l;
}

const std::array<TStatField, 39> &StatFields() {
  // Pages 1 and 2 hold 12 fields each and page 3 holds 15, which makes 39. The array size must
  // follow the list: with too few entries the rest would silently get null labels.
  static const std::array<TStatField, 39> fields{{
      {29, 1, 1, u"Tx Data"},     {31, 1, 2, u"Repeat Data"},  {30, 1, 3, u"Data Failed"},
      {7, 1, 4, u"Rx Data"},      {11, 1, 5, u"Rx Repeat"},    {8, 1, 6, u"Rx NAK"},
      {22, 1, 7, u"Tx Bytes"},    {23, 1, 8, u"Tx C.Bytes"},   {46, 1, 9, u"Compression (Tx)"},
      {24, 1, 10, u"Rx Bytes"},   {25, 1, 11, u"Rx C.Bytes"},  {47, 1, 12, u"Compression (Rx)"},
      {1, 2, 1, u"Tx Mesg"},      {4, 2, 2, u"Repeat Mesg"},   {2, 2, 3, u"Mesg Failed"},
      {14, 2, 4, u"Tx Timeout"},  {28, 2, 5, u"UnRouted"},     {10, 2, 6, u"Rx Mesg"},
      {13, 2, 7, u"Rx Unk ACK"},  {18, 2, 8, u"Rx Alien"},     {19, 2, 9, u"Bad CRC"},
      {16, 2, 10, u"Header Err"}, {21, 2, 11, u"Repair Bits"}, {9, 2, 12, u"Rx Timeout"},
      {12, 3, 1, u"Rx Sync"},     {15, 3, 2, u"Rx Header"},    {17, 3, 3, u"Sync Tout"},
      {6, 3, 4, u"reset"},        {20, 3, 5, u"WDG Reset"},    {26, 3, 6, u"Off DC Pwr"},
      {27, 3, 7, u"Off Temper"},  {41, 3, 8, u"DSR1"},         {42, 3, 9, u"DSR2"},
      {43, 3, 10, u"DSR3"},       {-1, 3, 11, u"SWTCH"},       {-2, 3, 12, u"Com1"},
      {-3, 3, 13, u"Com2"},       {-4, 3, 14, u"Com3"},        {-5, 3, 15, u"Battery"},
  }};
  return fields;
}

QString StatFieldText(const TStatDecoded &d, const TStatField &f, int day) {
  // Day indexes the table directly, so it must be 1 to 4.
  if (f.Row > 0) {
    // The supply inputs and the states exist for the first day only.
    if (day != 1 && f.Row >= 33 && f.Row <= 43) return QString();
    return d.StatRowText[size_t(day)][size_t(f.Row)];
  }
  // The negative rows stand for texts kept once per reading, not per day.
  if (day != 1) return QString();
  switch (f.Row) {
    case -1:
      return d.Swtch;
    case -2:
      return d.Com1;
    case -3:
      return d.Com2;
    case -4:
      return d.Com3;
    default:
      return d.Battery;
  }
}

std::array<QString, StatRows> TStatDifferences::Take(const TStatDecoded &d) {
  std::array<QString, StatRows> out{};
  // The numbers come from the row texts, so a difference is only as exact as the printed value.
  for (int r = 1; r <= 48; ++r) StatR1[size_t(r)] = core::TextToFloat(d.StatRowText[1][size_t(r)]);
  if (first_) {
    first_ = false;
  } else {
    for (int r = 1; r <= 48; ++r) {
      // Rows 41 to 43 get one decimal, row 46 two and the others none; a counter going from 100 to
      // 120 gives "20" padded to 8.
      const int decimals = r >= 41 && r <= 43 ? 1 : r == 46 ? 2 : 0;
      out[size_t(r)] = Fixed(StatR1[size_t(r)] - StatR0[size_t(r)], 8, decimals);
    }
  }
  // Must come after the subtraction. Each reading, the first one included, becomes the base of the
  // next, so differences are between neighbours and not against the start.
  StatR0 = StatR1;
  return out;
}

namespace {

QString LineOfRow(int row) {
  QString name, shortcut, ia;
  // A ConvertError skips the lookups after the failing one; their texts stay empty and the line is
  // still built.
  try {
    name = core::GetStationName(row).trimmed();
    shortcut = core::GetStationShortcut(row).trimmed();
    ia = core::GetStationIaText(row);
  } catch (const core::ConvertError &) {
  }
  return S(u"Name       : ") + name + S(u" (") + shortcut + S(u", ") + core::TranslateText(S(u"IA")) + u'=' +
         ia + u')';
}

}  // namespace

QString StatStationLine(std::optional<quint16> station) {
  if (!station) return LineOfRow(core::CurrentNetworkView().ModifikovanyObjekt().value_or(0));
  const int row = core::FindStationByIa(*station);
  if (row == 0)  // not on the map
    return S(u"Name       :  (, ") + core::TranslateText(S(u"IA")) + u'=' + QString::number(*station) + u')';
  return LineOfRow(row);
}

QString StatStationLine(int row, const QString &otherwise) {
  if (row <= 0 && !otherwise.isEmpty()) return S(u"Name       : ") + otherwise;
  return LineOfRow(row);
}

bool WriteStatistics(const TStatDecoded &d, const QString &stationLine, const QString &pcTime,
                     const QString &folder, QString *error) {
  // Opened before "Stat.txt" but not yet written to: when that file cannot be opened, the
  // statistics file gets no lines.
  TStaFile sta(S(u"STA"));
  QFile txt(QDir(folder).filePath(S(u"Stat.txt")));
  if (!txt.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = txt.fileName() + S(u": ") + txt.errorString();
    return false;
  }
  // The station line and the blank line after the header go only into an open file, while header
  // and body lines also reach the program log as a fallback.
  if (sta.IsOpen()) sta.Line(stationLine);
  for (const QString &l : StatHeaderLines(d, pcTime)) sta.Line(l);
  if (sta.IsOpen()) sta.Line(QString());
  for (const QString &l : StatBodyLines(d)) {
    if (txt.write(core::ToCp1250(l) + "\r\n") < 0) {
      if (error) *error = txt.fileName() + S(u": ") + txt.errorString();
      return false;
    }
    sta.Line(l);
  }
  return txt.flush();
}

}  // namespace diag

#include "core/arrayofbyte.h"
#include "link/packetring.h"
#include "link/requestengine.h"

namespace diag {

bool ReadStatistics(int type, QByteArray &data, bool *refused) {
  core::Pole2048 request{};
  request[1] = 0x81;
  request[2] = 0x04;
  request[3] = quint8(type);
  qlink::TBufPevix packet;
  const bool ok = qlink::SendRequestAndWaitPacket(request, 3, packet);
  // Refused is set on success too, to false, so the caller need not initialise it.
  if (refused) *refused = !ok && qlink::IsRefusalPacket(packet);
  if (!ok) return false;
  // The packet's stated length is limited to its buffer before the copy. On failure Data keeps its
  // old content.
  const int n = std::clamp<int>(packet.Delka, 0, int(packet.Data.size()));
  data = QByteArray(reinterpret_cast<const char *>(packet.Data.data()), n);
  return true;
}

}  // namespace diag
