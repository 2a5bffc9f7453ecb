/*
 * Answers questions about stations by combining three sources on each call: the network view, the
 * link view and the global Settings. Combo items are split at their tabs into columns, and the row
 * walks, IA lookups and address texts are built on those columns. Serial numbers join the network
 * to the link: a map position gives a serial number, which is then searched among the connected
 * stations. The only state kept here is the serial-number path as positions and the protocol
 * address rules. The rest judges frame lengths, sends small raw messages and supports the
 * parameter editor.
 */
#include "core/obecunit.h"

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/linkview.h"
#include "core/networkview.h"
#include "core/obecstrings.h"
#include "core/paramsview.h"
#include "core/serialnumber.h"

using namespace Qt::StringLiterals;

namespace core {

std::array<quint16, 20> SnPathIndexes{};
std::array<TProtocolAddrRule, ProtocolAddrRuleCapacity> ProtocolAddrRules;
// Entries in use, counted from the front. A byte cannot exceed 255, the capacity of the array, so
// a loop up to this count stays inside it.
quint8 ProtocolAddrRuleCount = 0;

namespace {

constexpr int kSerialLast = 4096;     // StationSerial is indexed 0..4096
constexpr int kSelectedCount = 4096;  // StationSelected is indexed 0..4095
// Last valid entry of the link's connected stations, which count from 1.
constexpr int kConnectedLast = 254;

// The position of Sep at or after From, -1 when none. The position is kept
// in a byte, so a part of 255 characters or more before it does not fit.
// Only the parts of an IA text are held so: a station's name or shortcut
// is the user's own text and may be of any length.
qsizetype findSep(const QString &text, QChar sep, qsizetype from) {
  // The distance is measured from the start of the part, not of the text: a separator 254
  // characters on passes, one 255 on throws. A last part with no separator after it is not
  // limited.
  const qsizetype p = text.indexOf(sep, from);
  if (p >= 0 && p - from >= 255) throw ConvertError(ConvertError::Range, QStringLiteral("Range check error"));
  return p;
}

// The item of a row counted from 1; a row outside the combo reads as an
// empty item.
QString comboItem(int row) {
  const NetworkView &v = CurrentNetworkView();
  if (row < 1 || row > v.StationComboCount()) return QString();
  return v.StationComboItem(row - 1);
}

// Positions of the first two tabs of a combo item, -1 where missing. A second tab implies a first,
// so testing second alone shows that all three columns exist.
struct Tabs {
  qsizetype first = -1;
  qsizetype second = -1;
};

Tabs findTabs(const QString &item) {
  Tabs t;
  t.first = item.indexOf(u'\t');
  if (t.first >= 0) t.second = item.indexOf(u'\t', t.first + 1);
  return t;
}

enum class Column { Shortcut, Name, IaText };

// Splits the item, swaps in the one column and writes the whole item back. The text goes in as it
// is, so it must not contain a tab, or the later columns would shift.
void setColumn(int row, Column column, const QString &text) {
  NetworkView &v = CurrentNetworkView();
  if (row < 1 || row > v.StationComboCount()) return;
  const QString item = v.StationComboItem(row - 1);
  const Tabs t = findTabs(item);
  if (t.second < 0) return;
  const QString shortcut = column == Column::Shortcut ? text : item.left(t.first);
  const QString name = column == Column::Name ? text : item.mid(t.first + 1, t.second - t.first - 1);
  const QString ia = column == Column::IaText ? text : item.mid(t.second + 1);
  v.SetStationComboItem(row - 1, shortcut + u'\t' + name + u'\t' + ia);
}

// Reads 0 outside the table, the same value as a station without a serial number, so callers need
// no range check of their own.
qint32 serialAt(int n) {
  if (n < 0 || n > kSerialLast) return 0;
  return CurrentNetworkView().StationSerial(n);
}

// Turns a position counted from 1 into the flag index counted from 0: position 4096 reads flag
// 4095. Only the value 1 counts as selected.
bool selectedAt(int n) {
  if (n < 1 || n > kSelectedCount) return false;
  return CurrentNetworkView().StationSelected(n - 1) == 1;
}

// Capped so that loops over map positions stay within the serial number table.
int mapStations() { return qMin<int>(CurrentNetworkView().MapStationCount(), kSerialLast); }

// Start with row 0 and pass the same variable back each time. The row number also serves as the
// index of the serial number. Reaching the end leaves row at the last database row, so only atEnd
// tells the end from a hit on that row.
void nextRow(quint16 &row, bool &atEnd, bool selectedOnly) {
  const int count = CurrentNetworkView().DbStationCount();
  atEnd = false;
  // An int, so that row 65535 plus one does not wrap to 0.
  for (int r = row + 1;; ++r) {
    if (r > count) {
      row = quint16(count);
      atEnd = true;
      return;
    }
    if (GetStationShortcut(r) != QStringView(kSeparatorShortcut) && serialAt(r) != 0 &&
        (!selectedOnly || selectedAt(r))) {
      row = quint16(r);
      return;
    }
  }
}

// The serial number of the station the selected-station edit points at;
// none when the edit does not hold a valid position.
std::optional<qint32> selectedStationSerial() {
  const std::optional<qint32> pos = CurrentNetworkView().ModifikovanyObjekt();
  if (!pos || *pos < 0 || *pos > kSerialLast) return std::nullopt;
  return CurrentNetworkView().StationSerial(*pos);
}

// The first connected station (1..ConnectedCount) with this serial number.
int connectedWithSerial(qint32 sn) {
  const LinkView &link = CurrentLinkView();
  const int count = qMin(link.ConnectedCount(), kConnectedLast);
  for (int i = 1; i <= count; ++i)
    if (SameSerial(link.ConnectedStation(i).SN, sn)) return i;
  return 0;
}

// Network addresses 1 to 32767; zero and anything from 0x8000 up are outside.
bool inLargeRange(quint16 na) { return na >= 1 && na <= 0x7FFF; }

}  // namespace

// --- combo columns

QString GetStationShortcut(int row) {
  const QString item = comboItem(row);
  const qsizetype p = item.indexOf(u'\t');
  return p < 0 ? QString() : item.left(p);
}

// Needs both tabs, unlike the shortcut, which needs only the first: an item with a single tab has
// a shortcut but an empty name.
QString GetStationName(int row) {
  const QString item = comboItem(row);
  const Tabs t = findTabs(item);
  return t.second < 0 ? QString() : item.mid(t.first + 1, t.second - t.first - 1);
}

QString GetStationIaText(int row) {
  if (row == 0) return QString();
  const QString item = comboItem(row);
  const Tabs t = findTabs(item);
  return t.second < 0 ? QString() : item.mid(t.second + 1);
}

QString GetStationShortcutIaText(int row) {
  return GetStationShortcut(row) + u" ("_s + ObecText(resIa) + u'=' + GetStationIaText(row) + u')';
}

QString GetStationNameShortcutText(int row) {
  return GetStationName(row) + u" ("_s + GetStationShortcut(row) + u')';
}

QString GetStationDisplayText(int row) {
  return GetStationName(row) + u" ("_s + GetStationShortcut(row) + u", "_s + ObecText(resIa) + u'=' +
         GetStationIaText(row) + u')';
}

void SetStationShortcut(int row, const QString &text) { setColumn(row, Column::Shortcut, text); }
void SetStationName(int row, const QString &text) { setColumn(row, Column::Name, text); }
void SetStationIaText(int row, const QString &text) { setColumn(row, Column::IaText, text); }

// --- walking and counting rows

void NextStationRow(quint16 &row, bool &atEnd) { nextRow(row, atEnd, false); }
void NextSelectedStationRow(quint16 &row, bool &atEnd) { nextRow(row, atEnd, true); }

quint16 CountStationRows() {
  quint16 row = 0;
  bool atEnd = false;
  quint16 count = 0;
  for (;;) {
    NextStationRow(row, atEnd);
    // A hit on the last row comes back with atEnd false and is counted; the end shows on the next
    // call. With three rows of which row 2 is a separator, the walk stops at 1 and 3, then ends,
    // giving 2.
    if (atEnd) return count;
    ++count;
  }
}

qint32 CountSelectedStations() {
  qint32 count = 0;
  const int last = qMin<int>(CurrentNetworkView().MapStationCount(), kSelectedCount);
  for (int n = 1; n <= last; ++n)
    if (selectedAt(n)) ++count;
  return qMax(count, 1);
}

// --- lookups

quint16 FindStationBySn(qint32 sn) { return sn == 0 ? 0 : IndexOfStationSn(sn); }

// Compares 0 like any other serial number; FindStationBySn filters it out first.
quint16 IndexOfStationSn(qint32 sn) {
  const int last = mapStations();
  for (int n = 1; n <= last; ++n)
    if (SameSerial(serialAt(n), sn)) return quint16(n);
  return 0;
}

// Looks at every part of each row's IA text, not just the first, and the lowest matching position
// wins. The map position is used as the combo row.
quint16 FindStationByIa(quint16 ia) {
  const int last = mapStations();
  for (int n = 1; n <= last; ++n) {
    const QString text = GetStationIaText(n);
    qsizetype from = 0;
    while (from < text.size()) {
      const qsizetype p = findSep(text, u',', from);
      const qsizetype end = p < 0 ? text.size() : p;
      // Compared as 16 bits, as the station files of earlier versions hold it.
      if (quint16(TextToIntDef(text.mid(from, end - from), 0)) == ia) return quint16(n);
      from = end + 1;
    }
  }
  return 0;
}

quint16 FirstIaOfText(const QString &text) {
  const qsizetype p = findSep(text, u',', 0);
  const qint32 ia = TextToInt(p < 0 ? text : text.left(p));
  return FitsIn<quint16>(ia) ? quint16(ia) : 0;  // past 16 bits: none
}

quint16 GetStationIa(int row) { return FirstIaOfText(GetStationIaText(row)); }

// With active addresses 5 and 12, a row reading "12,13" gives 2 and a row reading "7" gives 3, one
// past the end. Callers must check for that value before using the result as a position.
quint16 FindIaInAddrList(int row) {
  const QString text = GetStationIaText(row);
  const qsizetype p = findSep(text, u',', 0);
  const qint32 first = TextToIntDef(p < 0 ? text : text.left(p), 0);
  const quint16 ia = FitsIn<quint16>(first) ? quint16(first) : 0;
  const NetworkView &v = CurrentNetworkView();
  const int count = v.NaIaCount();
  for (int i = 0; i < count; ++i)
    if (v.ActiveNaIa(i) == ia) return quint16(i + 1);
  return quint16(count + 1);
}

bool IsInAddrList(quint16 value) {
  const NetworkView &v = CurrentNetworkView();
  for (int i = 0; i < v.NaIaCount(); ++i)
    if (v.ActiveNaIa(i) == value) return true;
  return false;
}

// --- limits

bool HasAddressAbove254() {
  const NetworkView &v = CurrentNetworkView();
  for (int i = 0; i < v.NaIaCount(); ++i)
    if (v.ActiveNaIa(i) > 254) return true;
  return false;
}

// The station count is tested first and ends the check, so at most one message appears. 255
// stations pass, 256 do not.
bool CheckStationLimits(bool checkAddresses) {
  if (CurrentNetworkView().MapStationCount() >= 256) {
    ShowInfo(ObecText(resTooManyStations));
    return false;
  }
  if (checkAddresses && HasAddressAbove254()) {
    ShowInfo(ObecText(resAddressAbove254));
    return false;
  }
  return true;
}

// --- serial-number path

void SnPathToIndexes() {
  const int count = qMin<int>(Settings.PocUniCesta, UniPathCapacity);
  for (int i = 0; i < count; ++i) SnPathIndexes[i] = FindStationBySn(Settings.UniCesta[i]);
}

void IndexesToSnPath() {
  const int count = qMin<int>(Settings.PocUniCesta, UniPathCapacity);
  // Runs from the last entry to the first, so when a position is out of range the entries after it
  // have already been replaced and those before it are untouched.
  for (int i = count - 1; i >= 0; --i) {
    if (SnPathIndexes[i] > kSerialLast)
      throw ConvertError(ConvertError::Range, QStringLiteral("Range check error"));
    Settings.UniCesta[i] = serialAt(SnPathIndexes[i]);
  }
}

// --- addressing

bool UseLargeAddressing() {
  const NetworkView &v = CurrentNetworkView();
  // An open network decides by its active address; the link's active station is asked only when
  // the database has no stations.
  if (v.DbStationCount() != 0) return inLargeRange(v.ActiveNa());
  const LinkView &link = CurrentLinkView();
  const quint32 active = link.ActiveStationIndex();
  if (active < 1 || active > kConnectedLast) return false;
  return inLargeRange(link.ConnectedStation(int(active)).NA);
}

// With Uni addressing the argument is ignored and the station chosen in the edit is looked up by
// serial number. Otherwise IA 0 counts as connected without asking the link.
bool IsIaConnected(quint16 ia) {
  if (Settings.DruhAdresovani == Uni) {
    const std::optional<qint32> sn = selectedStationSerial();
    return sn && connectedWithSerial(*sn) != 0;
  }
  if (ia == 0) return true;
  const LinkView &link = CurrentLinkView();
  const int count = qMin(link.ConnectedCount(), kConnectedLast);
  for (int i = 1; i <= count; ++i)
    if (link.ConnectedStation(i).IA == ia) return true;
  return false;
}

bool IsStationConnected(int position) {
  if (position < 0 || position > kSerialLast) return false;
  return connectedWithSerial(serialAt(position)) != 0;
}

// --- module type

quint8 GetComPortCount() {
  const ParamsView &p = CurrentParamsView();
  quint8 com = 0, eth = 0;
  // When the lookup of the module type fails the answer is 0 ports, whatever was written to com.
  return p.ModulePorts(p.EditedModuleTypeId(), com, eth) ? com : 0;
}

quint8 GetEthPortCount() {
  const ParamsView &p = CurrentParamsView();
  quint8 com = 0, eth = 0;
  return p.ModulePorts(p.EditedModuleTypeId(), com, eth) ? eth : 0;
}

void ShowPortReductionWarning(quint8 before, quint8 now) {
  ShowInfo(ObecText(resPortReduction) + u'\n' + ObecText(resPortsBefore) + QString::number(before) + u'\n' +
           ObecText(resPortsNow) + QString::number(now));
}

bool ModuleHasRouteTable(quint8 moduleType) {
  return moduleType != 12 && moduleType != 14 && moduleType != 15;
}

QString FirmwareFlagText(quint8 flags) { return (flags & 0x80) ? QStringLiteral("(u)") : QString(); }

// --- port protocols

bool IsAddressAllowed(quint16 address, quint16 protocolId) {
  for (int i = 0; i < ProtocolAddrRuleCount; ++i) {
    const TProtocolAddrRule &rule = ProtocolAddrRules[i];
    if (rule.Id != protocolId) continue;
    // The count is stored apart from the array, so it is checked before it bounds the loop below.
    if (rule.PocZakAdr > rule.ZakAdr.size())
      throw ConvertError(ConvertError::Range, QStringLiteral("Range check error"));
    for (int j = 0; j < rule.PocZakAdr; ++j)
      if (rule.ZakAdr[j] == address) return false;
    return true;
  }
  return true;
}

// --- frames and raw sends

quint8 CheckFrameLength(const QByteArray &frame) {
  // Judges by length alone; the CRC bytes are not verified. The shortest frame is 7 bytes: 5 of
  // header, 2 of address and no data or CRC. That minimum also makes the reads up to byte 6 valid.
  const qsizetype n = frame.size();
  if (n < 7) return 2;
  auto b = [&](int i) { return quint8(frame[i - 1]); };  // bytes counted from 1
  if (b(1) != 0x6D || b(2) != 0xAB) return 2;
  const quint8 control = b(3);
  int addressSize;
  if (control < 0x40) {
    addressSize = 2;
  } else if (control < 0x80) {
    addressSize = 6;
  } else if (control < 0xC0) {
    addressSize = 4;
  } else {
    // The high half of byte 6 is the number of stations, with 0 standing for 16. Two stations give
    // 3 * 2 + 1 = 7 address bytes, 16 give 49.
    const int stations = b(6) >> 4;
    addressSize = 3 * (stations == 0 ? 16 : stations) + 1;
  }
  // The length has 11 bits, the low three of byte 4 above byte 5, so at most 2047. With a 2-byte
  // address and 5 data bytes, 14 bytes in all is a frame with CRC and 12 is one without.
  const int dataLength = (b(4) & 0x07) * 256 + b(5);
  if (n == addressSize + dataLength + 7) return 0;
  if (n == addressSize + dataLength + 5) return 1;
  return 2;
}

void SendTestStreamStart() { CurrentLinkView().VysliJenBuffer(QByteArray("\x10\x35", 2)); }

void SendTestStreamEnd() { CurrentLinkView().VysliJenBuffer(QByteArray(1, '\x0D')); }

void SendKeepAliveIfDue() {
  LinkView &link = CurrentLinkView();
  if (link.KeepAliveTimer() < 60001) return;
  link.ResetKeepAliveTimer();
  // Built by count and value, because a string literal holding only a zero byte would give an
  // empty array.
  link.SendFrame(QByteArray(1, '\0'));
}

// Subtracts unsigned, since signed overflow is undefined. The difference stays right when the
// counter wraps: -2147483648 minus 2147483647 gives 1.
qint32 TickDiff(qint32 a, qint32 b) { return qint32(quint32(a) - quint32(b)); }

// --- parameter editor support

bool FindSectionParamIndex(bool useExtended, const QString &name, qint32 &index) {
  if (name == u"ADRUNI"_s) return false;
  const ParamsView &p = CurrentParamsView();
  const int count = p.SectionParamCount(useExtended);
  for (int i = 1; i <= count; ++i) {
    if (p.SectionParamName(useExtended, i) == name) {
      index = i;
      return true;
    }
  }
  return false;
}

void SetParameterSelection(int kind) {
  static const char16_t *const kMasks[] = {u"1", u"3", u"31", u"255"};
  Settings.ParObec.VyberStr = QString::fromUtf16(kind >= 0 && kind <= 3 ? kMasks[kind] : kMasks[0]);
}

// Reverse of SetParameterSelection: kind 2 is stored as "31" and read back as 2. Text that matches
// none of the masks, or no number at all, reads as 0.
int GetParameterSelection() {
  switch (TextToIntDef(Settings.ParObec.VyberStr.str(), 0)) {
    case 3:
      return 1;
    case 31:
      return 2;
    case 255:
      return 3;
    default:
      return 0;
  }
}

}  // namespace core
