/*
 * Runs the cycle as a small state machine, moved on by repeated calls of StepCyclicPing: 1 sends
 * to the current row, 2 waits for its answer or the time-out, 3 pauses and then goes to the next
 * row, and 0 does nothing. FillList has to come first, as it builds the lists that the row index
 * points into; Start then picks a row and enters state 1. The link state is shared with other
 * code: the target and the reply flags are set there before a send, and the answer is found there
 * in LastQel98Packet.
 */
#include "diag/cyclicping.h"

#include <cmath>

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/sendframe.h"
#include "link/unipath.h"

namespace diag {

namespace {
using core::S;
}  // namespace

// The ping's frame builder reads the length from here; the title it sets
// has no place in this window.
class TCyclicPing::Display : public TPingDisplay {
 public:
  explicit Display(TCyclicPingDisplay &d) : d_(d) {}
  void SetText(const QString &, const QString &) override {}
  QString Text(const QString &) const override { return {}; }
  QString Caption(const QString &) const override { return {}; }
  int EditDelka() const override { return d_.EditDelka(); }
  void SetTitle(const QString &) override {}
  void HideBars() override {}
  void DrawLevelBars(quint8, std::optional<quint8>) override {}

 private:
  TCyclicPingDisplay &d_;
};

QString CyclicIaText(const QString &iaText) { return iaText.size() > 7 ? iaText.left(7) + S(u"..") : iaText; }

std::optional<quint16> CyclicFirstIa(const QString &iaText) {
  const qsizetype comma = iaText.indexOf(u',');
  qint32 ia = 0;
  // Trimming lets " 12 ,40" give 12.
  if (!core::TryTextToInt((comma < 0 ? iaText : iaText.left(comma)).trimmed(), ia) ||
      !core::FitsIn<quint16>(ia))
    return std::nullopt;
  return quint16(ia);
}

// The row text is also the store of the counters: fields 4 and 5 start at 0, and CountCyclicColumn
// reads them back from here, so the order of the tab-separated fields must not change.
QString CyclicRowText(const QString &shortcut, const QString &iaText, const QString &name) {
  return shortcut + u'\t' + CyclicIaText(iaText) + u'\t' + name + u'\t' + S(u"0").rightJustified(8, u' ') +
         u'\t' + S(u"0").rightJustified(8, u' ');
}

// Field counts from 1 and must be 1..5. The number is padded to 8 characters again, so a 9 that
// becomes 10 stays aligned on the right. Rows with fewer fields are filled up first.
QString CountCyclicColumn(const QString &row, int field) {
  QStringList f = row.split(u'\t');
  while (f.size() < 5) f << QString();
  f[field - 1] = QString::number(core::TextToInt(f[field - 1].trimmed()) + 1).rightJustified(8, u' ');
  return f.join(u'\t');
}

bool CyclicAnswerAccepted(const qlink::TLastQel98Packet &p, int length, quint16 ia, qint32 serial) {
  if (!p.NewPacket) return false;
  // Delka counts two bytes ahead of the payload. A payload of 10 bytes lies in Data[2..11], so
  // both Delka and the array must reach 12 before the loop may read it.
  if (p.Delka < 2 + length || 2 + length > int(p.Data.size())) return false;
  for (int i = 1; i <= length; ++i)
    if (p.Data[size_t(1 + i)] != PingPayloadByte(i)) return false;
  // With a serial number given, it alone decides; otherwise either of the two source addresses may
  // match.
  if (serial > 0) return qlink::TUniPath::SameSerial(p.SrcUni, quint32(serial));
  return p.SrcLargeLog == ia || p.SrcLog == ia;
}

// TPing is handed a reference to the adapter, so pingDisplay_ must be declared before ping_ in the
// class: members are built in that order and destroyed in reverse.
TCyclicPing::TCyclicPing(TCyclicPingDisplay &display)
    : d_(display),
      pingDisplay_(std::make_unique<Display>(display)),
      ping_(std::make_unique<TPing>(*pingDisplay_)) {}

// Defined here because Display is complete only in this file, and the unique_ptr needs the whole
// type to delete it.
TCyclicPing::~TCyclicPing() = default;

// The three lists grow together, so one index means the same station in all of them. Texts that
// can throw are fetched before anything is appended for the row, which keeps the lists equally
// long when a malformed row ends the loop; the rows found before it remain.
void TCyclicPing::FillList() {
  Rows.clear();
  LogAdrCyklPing.clear();
  StationRows.clear();
  quint16 row = 0;
  bool atEnd = false;
  QStringList noIa;
  try {
    for (core::NextSelectedStationRow(row, atEnd); !atEnd; core::NextSelectedStationRow(row, atEnd)) {
      const QString ia = core::GetStationIaText(row);
      // A ping to IA 0 would reach some other station, or none.
      const std::optional<quint16> first = CyclicFirstIa(ia);
      if (!first) {
        noIa << core::GetStationName(row) + S(u" (") + core::GetStationShortcut(row) + u')';
        continue;
      }
      Rows << CyclicRowText(core::GetStationShortcut(row), ia, core::GetStationName(row));
      LogAdrCyklPing << *first;
      StationRows << row;
    }
  } catch (const core::ConvertError &) {
    // a malformed combo row ends the list
  }
  for (int i = 0; i < Rows.size(); ++i) d_.SetRow(i + 1, Rows[i]);
  if (!noIa.isEmpty())
    core::ShowWarning(core::TranslateText(S(u"Not pinged, their IA is not a number:")) + u' ' +
                      noIa.join(S(u", ")));
}

// Starting again goes on after the row last used rather than from the top: with four rows, index 2
// becomes 3 and index 4 wraps to 1. The counts in the rows are kept.
bool TCyclicPing::Start() {
  if (Rows.isEmpty()) {
    core::ShowInfo(core::TranslateText(S(u"No station found (no valid serial number)")));
    return false;
  }
  IndexCyklPing = IndexCyklPing == 0 ? 1 : IndexCyklPing + 1;
  if (IndexCyklPing > Rows.size()) IndexCyklPing = 1;
  StavCyklPing = 1;
  return true;
}

// State 1 makes the following step send. With a single row the index wraps back to it.
void TCyclicPing::next() {
  if (++IndexCyklPing > Rows.size()) IndexCyklPing = 1;
  StavCyklPing = 1;
}

void TCyclicPing::count(int field) {
  const int i = IndexCyklPing - 1;
  if (i < 0 || i >= Rows.size()) return;
  Rows[i] = CountCyclicColumn(Rows[i], field);
  d_.SetRow(IndexCyklPing, Rows[i]);
}

// Does one piece of work and returns without waiting, so the caller has to keep calling it for
// time-outs and pauses to run out.
void TCyclicPing::StepCyclicPing() {
  auto &st = qlink::State();
  switch (StavCyklPing) {
    case 1: {
      if (IndexCyklPing < 1 || IndexCyklPing > Rows.size()) {
        next();
        return;
      }
      st.TargetIa = LogAdrCyklPing[IndexCyklPing - 1];
      // In serial-number addressing the path leads to this row's station,
      // not to the one chosen on the map; a row without a serial number has
      // no path.
      targetSerial_ = 0;
      if (qlink::EffectiveAddressing(quint8(core::Settings.DruhAdresovani)) != 0) {
        targetSerial_ = core::CurrentNetworkView().StationSerial(StationRows.value(IndexCyklPing - 1));
        if (targetSerial_ <= 0) {
          next();
          return;
        }
      }
      // The serial number is swapped in just for building the frame and put back at once, also
      // when building fails, so the station chosen on the map stays the target elsewhere.
      const qint32 before = st.TargetSn;
      if (targetSerial_ > 0) st.TargetSn = targetSerial_;
      const bool built = ping_->BuildPingFrame(true);
      st.TargetSn = before;
      if (!built) {  // the reason is in the program log
        next();
        return;
      }
      // Flags left by an earlier exchange are cleared before the frame goes out.
      st.ReplyComplete = false;
      st.MatchFlags[0] = 0;
      st.AckState[0] = 0;
      quint16 length = st.SendLength;
      qlink::SendFrame(ping_->Frame, length, false, 0);
      QString station;
      // The name is for the status line only; if it cannot be made, the ping has been sent all the
      // same and is still counted.
      try {
        const int row = StationRows[IndexCyklPing - 1];
        station = core::GetStationName(row) + S(u", ") +
                  core::GetStationShortcutIaText(core::FindStationByIa(st.TargetIa));
      } catch (const core::ConvertError &) {
      }
      d_.SetStatus(1, core::TranslateText(S(u"Transmitting PING to")) + u' ' + station);
      StavCyklPing = 2;
      StartMS = TPing::TickCount();
      count(4);
      d_.SelectRow(IndexCyklPing);
      // State 2 looks at NewPacket, so a packet left from before must not pass as the answer to
      // this ping.
      st.LastQel98Packet.NewPacket = 0;
      d_.SetGauge(100);
      break;
    }
    case 2: {
      const int l =
          std::clamp(core::TextToInt(core::Settings.PocBytePing.str()), PingLengthMin, PingLengthMax);
      if (CyclicAnswerAccepted(st.LastQel98Packet, l, st.TargetIa, targetSerial_)) {
        count(5);
        StartMS = TPing::TickCount();
        StavCyklPing = 3;
        d_.SetStatus(1, core::TranslateText(S(u"Delay...")));
        break;
      }
      const qint64 elapsed = qint64(TPing::TickCount() - StartMS);
      const qint64 t = core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str());
      d_.SetStatus(0, S(u"TimeOut:") + QString::number((t - elapsed) / 1000));
      // A time-out of 0 would divide by zero. With t = 3000 and 1200 ms gone the gauge stands at
      // 60 and the status shows 1 second, the rest being cut off. Past the time-out the position
      // turns negative and is not set.
      if (t > 0) {
        const int pos = int(std::nearbyint(100.0 - 100.0 * double(elapsed) / double(t)));
        if (pos >= 0 && pos <= 100) d_.SetGauge(pos);
      }
      // A time-out adds no success; the attempt was counted at sending.
      if (elapsed > t) {
        StartMS = TPing::TickCount();
        StavCyklPing = 3;
        d_.SetStatus(1, core::TranslateText(S(u"Delay...")));
      }
      break;
    }
    case 3:
      // The pause runs from the answer or the time-out, as both restart StartMS.
      if (qint64(TPing::TickCount() - StartMS) > core::TextToInt(core::Settings.ParObec.ProdlevaZprav.str()))
        next();
      break;
    default:
      break;
  }
}

}  // namespace diag
