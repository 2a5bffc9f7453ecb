/*
 * Formats a station's port statistics answers as fixed-width texts and log lines, and sends the
 * requests that bring them. ReadPortStatistics blocks until an answer arrives, while
 * RequestPortGroup returns at once, so what it brings has to be picked out of the traffic with
 * IsPortStatPacket. ParsePortBlocks turns counters into padded strings straight away, and
 * PortStatLogLines joins these without further alignment. Nothing is kept between calls here; the
 * selected station, addressing mode and target come from the core and qlink globals.
 */
#include "diag/portstatistics.h"

#include <QLocale>
#include <QtEndian>
#include <algorithm>

#include "core/arrayofbyte.h"
#include "core/converterror.h"
#include "core/fcfg.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "diag/stafile.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "link/unipath.h"

namespace diag {

namespace {

using core::S;

const char16_t *const kRowLabels[PortRows] = {
    u"Tx Mesg", u"Tx ACK Mesg", u"Repeat Mesg", u"Mesg Failed", u"Rx NAK",   u"Acknow Tout",
    u"Disc",    u"Tx Block",    u"Rx Mesg",     u"Rx Mesg OK",  u"CRC Err",  u"Rx Split",
    u"Rx Long", u"Rx Cancled",  u"Rx Block",    u"Mis Buf",     u"Tx Break", u"Rx Break",
    u"Tx",      u"DTR",         u"RTS",         u"Valid"};
// Padded to 11 characters so that the four 12-character columns after them end under the day
// headings of PortStatLogLines. Rows 19 to 21 also carry other names than in kRowLabels, so the
// tables cannot be merged.
const char16_t *const kLogLabels[PortRows] = {
    u"Tx Mesg    ", u"Tx ACK Mesg", u"Repeat Mesg", u"Mesg Failed", u"Rx NAK     ", u"Acknow Tout",
    u"Disc       ", u"Tx Block   ", u"Rx Mesg    ", u"Rx Mesg OK ", u"CRC Err    ", u"Rx Split   ",
    u"Rx Long    ", u"Rx Cancled ", u"Rx Block   ", u"Mis Buf    ", u"Tx Break   ", u"Rx Break   ",
    u"ID         ", u"CD         ", u"CTS        ", u"Valid      "};

}  // namespace

QString PortRowLabel(int row) { return row >= 1 && row <= PortRows ? S(kRowLabels[row - 1]) : QString(); }
QString PortLogLabel(int row) { return row >= 1 && row <= PortRows ? S(kLogLabels[row - 1]) : QString(); }

// The cast shows counters from 0x80000000 up as negative: 0xFFFFFFFF gives -1. The longest result,
// a minus and ten digits, still fits the 12 columns.
QString PortCounterText(quint32 v) { return QString::number(qint32(v)).rightJustified(12, u' '); }

// Only blanks are dropped, so a nine-digit number keeps its nine characters instead of losing a
// digit.
QString PortFieldText(const QString &text) {
  QString s = text;
  while (s.size() > 8 && s.startsWith(u' ')) s.remove(0, 1);
  return s;
}

// Data begins with three bytes before the first block. A day takes 18 * 4 + 1 = 73 bytes and a
// port 292, so one port needs Delka of at least 295 and three need 879. With firstPort 13 the loop
// ends at port 15.
QList<TPortShown> ParsePortBlocks(const qlink::TBufPevix &a, int firstPort) {
  QList<TPortShown> out;
  const int delka = std::clamp<int>(a.Delka, 0, int(a.Data.size()));
  int pos = 3;
  for (int p = firstPort; p <= firstPort + 2 && p <= MaxPorts; ++p) {
    if (pos + PortBlock > delka) break;  // never past the answer
    TPortShown shown;
    shown.Port = p;
    for (int day = 1; day <= 4; ++day) {
      auto &t = shown.Texts[size_t(day)];
      for (int row = 1; row <= 18; ++row, pos += 4)
        t[size_t(row)] = PortCounterText(qFromBigEndian<quint32>(a.Data.data() + pos));
      // The bits run from high to low into rows 19 to 22: status 0x0A puts 1 in rows 19 and 21 and
      // 0 in the other two.
      const quint8 status = a.Data[size_t(pos++)];
      const quint8 bits[] = {0x08, 0x04, 0x02, 0x01};
      for (int i = 0; i < 4; ++i) t[size_t(19 + i)] = PortCounterText((status & bits[i]) ? 1 : 0);
    }
    out << shown;
    if (pos + 10 > delka - 1) break;
  }
  return out;
}

// Index 0 is unused. Flags 0x28 show pages 1 and 3; the series bit 0x40 shows all three whatever
// the page bits say.
std::array<bool, 4> FirstAnswerPorts(quint8 flags) {
  const bool series = SeriesMode(flags);
  return {false, series || (flags & 0x08), series || (flags & 0x10), series || (flags & 0x20)};
}

bool IsPortStatPacket(const qlink::TBufPevix &p) {
  bool fromTarget = false;
  if (core::Settings.DruhAdresovani == 1) {
    const auto &v = core::CurrentNetworkView();
    // With nothing selected the index is -1 and row becomes 0, which the range test below rejects
    // before a serial number is looked up.
    const int row = v.StationComboItemIndex() + 1;
    fromTarget =
        row >= 1 && row <= 4096 && qlink::TUniPath::SameSerial(p.SrcUni, quint32(v.StationSerial(row)));
  } else {
    const quint16 target = qlink::State().TargetIa;
    fromTarget = p.SrcLargeLog == target || p.SrcLog == target;
  }
  return fromTarget && p.Data[0] == 0x01 && p.Data[1] == 0x13 && p.Delka > 100;
}

// Unmarked ports before the first run are skipped and are no gap. With 1 to 3 and 7 marked, last
// is 3 and the result True; with only 4 to 6, last is 6 and the result False. Last is 15 both when
// every port is marked and when none is.
bool FindPortGap(const std::array<bool, MaxPorts + 1> &received, int &last) {
  int p = 1;
  while (p <= MaxPorts && !received[size_t(p)]) ++p;
  while (p <= MaxPorts && received[size_t(p)]) ++p;
  last = p - 1;
  for (; p <= MaxPorts; ++p)
    if (received[size_t(p)]) return true;
  return false;
}

QStringList PortStatLogLines(const QString &caption, const QString &now, const QList<TPortShown> &ports) {
  QStringList l;
  l << caption << now;
  for (const TPortShown &port : ports) {
    l << QString(39, u' ') + S(u"Port ") + QString::number(port.Port);
    l << S(u"                    Day       Day-1       Day-2       Day-3");
    for (int row = 1; row <= PortRows; ++row) {
      QString line = core::TranslateText(PortLogLabel(row));
      for (int day = 1; day <= 4; ++day) line += port.Texts[size_t(day)][size_t(row)];
      l << line;
    }
    l << QString();
  }
  l << QString() << QString(77, u'-');
  return l;
}

void WritePortStatLog(const QString &caption, const QList<TPortShown> &ports) {
  TStaFile f(S(u"PortStat"));
  for (const QString &line :
       PortStatLogLines(caption, core::DateTimeText(QDateTime::currentDateTime()), ports))
    f.Line(line);
}

QString PortStatCaption() {
  return PortStatCaption(core::CurrentNetworkView().StationComboItemIndex() + 1, {});
}

QString PortStatCaption(int row, const QString &otherwise) {
  if (row <= 0 && !otherwise.isEmpty()) return core::TranslateText(S(u"Port statistics")) + u':' + otherwise;
  QString name, shortcut, ia;
  // A ConvertError leaves the texts not yet fetched empty, and the caption is still built from the
  // rest.
  try {
    name = core::GetStationName(row);
    shortcut = core::GetStationShortcut(row).trimmed();
    ia = core::GetStationIaText(row);
  } catch (const core::ConvertError &) {
  }
  return core::TranslateText(S(u"Port statistics")) + u':' + name + u'(' + shortcut + S(u", ") +
         core::TranslateText(S(u"IA")) + u'=' + ia + u')';
}

bool ReadPortStatistics(qlink::TBufPevix &answer) {
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x13;
  data[3] = PortStatFirstParam;
  return qlink::SendRequestAndWaitPacket(data, 3, answer);
}

void RequestPortGroup(int group) {
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x13;
  data[3] = PortStatGroupParam(group);
  qlink::SendRequestNoWait(data, 3, qlink::State().TargetIa);
}

}  // namespace diag
