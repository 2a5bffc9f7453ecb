/*
 * Polls stations one at a time for statistics, configuration or neighbour tables and reports the
 * outcome to a window, a result file and the program log. StahniPar drives the run: it opens the
 * file, walks the rows and calls fetch for each attempt, which goes through the replaceable
 * functions held in Access(). Statistics and neighbour replies are turned into text by free
 * functions that touch no run state, and AddReportLine sends that text to both list and file. Stop
 * and skip requests arrive through core globals, so the loop pumps events and tests them before
 * each attempt.
 */
#include "network/bulkdownload.h"

#include <QCoreApplication>
#include <QLocale>
#include <QtEndian>
#include <cmath>

#include "core/activenaia.h"
#include "core/arrayofbyte.h"
#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "link/packetring.h"
#include "link/programlog.h"
#include "link/requestengine.h"

namespace network {

namespace {

using core::Tr;

constexpr int kBlockSize = 125;
constexpr int kFirstBlock = 3;
// The last counter read: C of block 4 ends at this many bytes.
constexpr int kStatMinLength = kFirstBlock + kBlockSize * 3 + 12 + 4;

// Does no bounds check; the caller must have made sure that four bytes exist from at.
quint32 Be32(const QByteArray &d, int at) { return qFromBigEndian<quint32>(d.constData() + at); }

// Pads but never cuts: a number wider than the column pushes the rest of the line to the right.
QString Num(quint32 v, int width) { return QString::number(v).rightJustified(width, u' '); }

bool DefaultReadStatistics(const QByteArray &request, QByteArray &reply) {
  core::Pole2048 data{};
  // The request bytes go in from index 1, so element 0 stays zero and the length passed on does
  // not count it.
  for (int i = 0; i < request.size(); ++i) data[i + 1] = quint8(request[i]);
  qlink::TBufPevix packet;
  if (!qlink::SendRequestAndWaitPacket(data, quint16(request.size()), packet)) return false;
  // Delka comes with the packet, so it is limited to the buffer before it is used as a copy
  // length.
  const int n = std::clamp<int>(packet.Delka, 0, int(packet.Data.size()));
  reply = QByteArray(reinterpret_cast<const char *>(packet.Data.data()), n);
  return true;
}

// Built on first use with only the statistics reader set. The two empty functions make fetch
// report failure until something is installed.
TBulkStationAccess &Access() {
  static TBulkStationAccess access{DefaultReadStatistics, {}, {}};
  return access;
}

// Rounds to the nearest whole percent: 2 of 3 gives 67. A total of zero gives 0 instead of a
// division by zero.
int RoundPercent(int part, int total) { return total > 0 ? int(std::lround(part * 100.0 / total)) : 0; }

}  // namespace

QByteArray StatisticsRequest() { return QByteArray("\x81\x04\x04", 3); }

std::optional<TStationStatistics> DecodeStatistics(const QByteArray &d) {
  const int l = int(d.size());
  if (l < kStatMinLength) return std::nullopt;
  TStationStatistics s;
  for (int k = 0; k < 4; ++k) {
    // The blocks start at 3, 128, 253 and 378; the last counter read then ends at byte 394, which
    // is the minimum length tested above.
    const int at = kFirstBlock + kBlockSize * k;
    // The initialiser follows the field order A, B, C. The four bytes at offset 8 of a block are
    // not read.
    s.Blocks[k] = {Be32(d, at), Be32(d, at + 4), Be32(d, at + 12)};
  }
  // These three are counted from the end of the reply, so they move with its length while the
  // blocks stay at fixed offsets.
  s.N = quint8(d[l - 3]);
  s.P = quint8(d[l - 7]);
  s.Q = quint8(d[l - 2]);
  return s;
}

QString PadTo15(const QString &text) { return text.leftJustified(15, u' '); }

// Each line pairs one heading text with the block of the same index. The peer stays as dashes when
// N is 0 or no station is found for it, and a Q of 0 prints as dashes of the same width as a
// number.
QStringList StatisticsLines(const TStationStatistics &s, const QString &displayText, const QDateTime &now) {
  QString peer = QStringLiteral("-------");
  if (s.N != 0) {
    const quint16 n = core::FindStationByIa(s.N);
    if (n != 0) peer = core::GetStationShortcutIaText(n);
  }
  const QLocale locale;
  const QString first[4] = {
      displayText + u'/' + peer,
      Num(s.P, 7) + u'/' + (s.Q == 0 ? QStringLiteral("    ---") : Num(s.Q, 7)),
      PadTo15(locale.toString(now.date(), QLocale::ShortFormat)),
      PadTo15(core::LongTimeText(now.time())),
  };
  QStringList lines;
  for (int k = 0; k < 4; ++k) {
    const TStatBlock &b = s.Blocks[k];
    // C is printed before B to match the column heading that StahniPar writes: TxDat, TxRepDat,
    // NoTxDat.
    lines << first[k] + u'\t' + Num(b.A, 8) + u'\t' + Num(b.C, 11) + u'\t' + Num(b.B, 13);
  }
  return lines;
}

QStringList NeighbourTableLines(const QByteArray &message, int length, quint16 firstIa) {
  length = std::min<int>(length, int(message.size()));
  // M[i] is message[i - 1]; entries start at M[3].
  auto m = [&](int i) { return quint8(message[i - 1]); };
  auto hex = [](int v, int w) { return QString::number(v, 16).toUpper().rightJustified(w, u'0'); };
  QStringList out;
  // An entry needs bytes i to i + 7, so a length of 10 yields one entry, 17 still one and 18 two;
  // a partial tail is dropped.
  for (int i = 3; i + 7 <= length; i += 8) {
    out << QStringLiteral("LOG ") + QString::number(firstIa).rightJustified(3, u' ');
    // Two-byte values are high byte first: 0x12 followed by 0x34 prints as 0x1234.
    out << QStringLiteral("0x") + hex(m(i) * 256 + m(i + 1), 4) + u' ' +
               QString::number(m(i + 2)).rightJustified(3, u' ') + QStringLiteral(" 0x") +
               hex(m(i + 3) * 256 + m(i + 4), 4) + QStringLiteral(" 0x") + hex(m(i + 5), 2) +
               QStringLiteral(" 0x") + hex(m(i + 6), 2) + QStringLiteral(" 0x") + hex(m(i + 7), 2);
  }
  return out;
}

// Replaces all three functions at once, so a reader left empty here is uninstalled. Only the
// statistics reader falls back to its default.
void SetBulkStationAccess(const TBulkStationAccess &access) {
  Access() = access;
  if (!Access().ReadStatistics) Access().ReadStatistics = DefaultReadStatistics;
}
TBulkStationAccess &BulkStationAccess() { return Access(); }

void TBulkDownload::say(const QString &text) {
  if (out_.AddLine) out_.AddLine(text);
}

// After a failed open the lines go to the program log instead of the file. Outside a run no file
// is open and the line reaches the list only.
void TBulkDownload::AddReportLine(const QString &text) {
  say(text);
  QString plain = text;
  plain.remove(u'\t');
  if (chybaZapisu_) {
    qlink::WriteLogRaw(plain);
  } else if (file_.isOpen()) {
    file_.write(core::ToCp1250(plain) + "\r\n");
  }
}

// Statistics and configuration runs share one file name; neighbour tables have their own. A
// failure does not end the run, it only sets chybaZapisu_, which redirects the report lines.
bool TBulkDownload::openResultFile() {
  const QString name = kind_ == stazSousedi ? core::GetSouFileName() : core::GetMerFileName();
  file_.setFileName(name);
  const bool append = core::GetFileSizeOrZero(name) > 0;
  if (file_.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate))) return true;
  qlink::WriteLog(append ? QStringLiteral("EInOutError by writing GetPar")
                         : QStringLiteral("EInOutError by creating STA for writing GetPar"));
  chybaZapisu_ = true;
  return false;
}

// Makes a single attempt; StahniPar does the repeating. An attempt that fails must leave the list
// as it was, because the next one relies on the same last line.
bool TBulkDownload::fetch(int row) {
  TBulkStationAccess &a = Access();
  switch (kind_) {
    case stazStat: {
      QByteArray reply;
      if (!a.ReadStatistics || !a.ReadStatistics(StatisticsRequest(), reply)) return false;
      const auto stats = DecodeStatistics(reply);
      if (!stats) return false;
      // Takes away the "Station statistics" line only once the reply has decoded. When all
      // attempts fail, StahniPar removes it instead, so it goes exactly once.
      if (out_.RemoveLastLine) out_.RemoveLastLine();
      for (const QString &line :
           StatisticsLines(*stats, core::GetStationDisplayText(row), QDateTime::currentDateTime()))
        AddReportLine(line);
      AddReportLine(QString());
      return true;
    }
    case stazPar: {
      QString error;
      if (!a.ReadConfiguration) return false;
      const bool ok = a.ReadConfiguration(row, error);
      // An attempt without a text keeps the reason given by an earlier attempt at the same
      // station.
      if (!error.isEmpty()) lastError_ = error;
      return ok;
    }
    case stazSousedi: {
      QByteArray message;
      if (!a.ReadNeighbours || !a.ReadNeighbours(message)) return false;
      for (const QString &line : NeighbourTableLines(message, int(message.size()), core::GetStationIa(row)))
        AddReportLine(line);
      return true;
    }
  }
  return false;
}

bool TBulkDownload::stopped() const { return core::StopRequest || (out_.Stopped && out_.Stopped()); }

TBulkResult TBulkDownload::StahniPar(bool vsechny) {
  TBulkResult result;
  if (vsechny && core::Settings.DruhAdresovani == core::Uni) {
    core::ShowError(Tr(QStringLiteral("Function can not be completed using SNA.")));
    result.Refused = true;
    return result;
  }
  chybaZapisu_ = false;
  if (openResultFile() && kind_ == stazStat) {
    file_.write(core::ToCp1250(Tr(QStringLiteral("Shortcut        TxDat   TxRepDat       NoTxDat  "))) +
                "\r\n");
    file_.write(QByteArray(51, '-') + "\r\n");
  }

  core::NetworkView &view = core::CurrentNetworkView();
  // Combo indexes count from 0 and database rows from 1; with nothing chosen, -1 becomes row 1.
  quint16 row = quint16(std::max(0, view.StationComboItemIndex()) + 1);
  const quint16 remembered = row;
  int total = 1;
  bool atEnd = false;
  if (vsechny) {
    total = core::CountSelectedStations();
    row = 0;
    // The search starts from row 0, ahead of the first record. If it ends at once, the loop below
    // is skipped.
    core::NextSelectedStationRow(row, atEnd);
    if (!atEnd && out_.ShowRow) out_.ShowRow(row);
  }
  int done = 0;
  // Stays off for the whole loop and is set back at the end, so a return added in between would
  // leave it off.
  core::ProgramSwitches.PovolitHlaseni = false;

  while (!atEnd) {
    ++done;
    bool ok = false;
    // In a run over all stations, a row with serial number 0 is passed over and counts as neither
    // success nor failure, though done has already counted it. A single chosen station is tried
    // regardless.
    if (view.StationSerial(row) != 0 || !vsechny) {
      const std::optional<quint16> ia = core::ActiveNaIaOfRow(row);
      qlink::State().TargetIa = ia.value_or(0);
      // Without an address in the active network the station on the cable
      // would answer in its place.
      const bool reachable = ia || core::Settings.DruhAdresovani == core::Uni;
      const QString display = core::GetStationDisplayText(row);
      if (kind_ == stazStat)
        say(Tr(QStringLiteral("Station statistics ")) + display);
      else if (kind_ == stazPar)
        say(Tr(QStringLiteral("Station configuration ")) + display);
      else if (out_.SetInfo)
        out_.SetInfo(Tr(QStringLiteral("Reading neighbour table from station")) + display);

      // Cleared before and after the attempts, so a skip affects one station only.
      core::SkipStation = false;
      lastError_.clear();  // another station's reason is not this one's
      for (int attempt = 0; attempt < 3 && reachable && !ok && !core::StopRequest && !core::SkipStation;
           ++attempt) {
        // Lets the window handle clicks, which may set a stop or skip; hence the second test
        // before the request goes out.
        QCoreApplication::processEvents();
        if (stopped() || core::SkipStation) break;
        ok = fetch(row);
      }
      core::SkipStation = false;
      if (out_.Progress) out_.Progress(RoundPercent(done, total), -1);

      if (kind_ == stazStat && !ok) {
        if (out_.RemoveLastLine) out_.RemoveLastLine();
        AddReportLine(display + u'\t' + Tr(QStringLiteral("    statistics do not received")));
        AddReportLine(QString());
      } else if (kind_ == stazPar && out_.AppendToLastLine) {
        out_.AppendToLastLine(ok ? QStringLiteral("...Done")
                                 : (lastError_.isEmpty() ? QStringLiteral("...Error") : lastError_));
      }
      if (ok) {
        ++result.Successes;
        if (out_.Progress) out_.Progress(-1, RoundPercent(result.Successes, total));
      } else {
        // Also reached when the station was unreachable, skipped or cut off by a stop.
        result.Failed << row;
      }
    }
    if (stopped() || !vsechny) break;
    core::NextSelectedStationRow(row, atEnd);
    if (!atEnd) {
      if (out_.ShowRow) out_.ShowRow(row);
      if (out_.Delay) out_.Delay(1000);
      if (stopped()) break;  // stopped during the pause: the next station is not started
    }
  }

  if (vsechny && out_.ShowRow) out_.ShowRow(remembered);
  if (!result.Failed.isEmpty()) {
    for (int r : std::as_const(result.Failed)) {
      // The length is tested before adding, so the text can end somewhat beyond 200 characters.
      // The list in the window still names every failed station.
      if (result.FailedText.size() >= 200) break;
      if (!result.FailedText.isEmpty()) result.FailedText += QStringLiteral(", ");
      result.FailedText += core::GetStationShortcutIaText(r).trimmed();
    }
    if (!stopped()) {
      if (out_.Progress) out_.Progress(100, -1);
      const QString message = kind_ == stazStat  ? Tr(QStringLiteral("Statistics have not received from "))
                              : kind_ == stazPar ? Tr(QStringLiteral("Configuration has not stored from "))
                                                 : Tr(QStringLiteral("Table does not obtain from "));
      qlink::WriteLog(message + result.FailedText);
      say(message);
      for (int r : std::as_const(result.Failed)) say(core::GetStationDisplayText(r));
    }
  }
  if (kind_ == stazSousedi && out_.SetInfo)
    out_.SetInfo(Tr(QStringLiteral("Done")));
  else
    say(Tr(QStringLiteral("Done")));
  // Closing here also lets the same object run again, since openResultFile sets the name and opens
  // the file anew.
  if (file_.isOpen()) {
    file_.flush();
    file_.close();
  }
  core::ProgramSwitches.PovolitHlaseni = true;
  return result;
}

}  // namespace network
