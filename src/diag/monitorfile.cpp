/*
 * Reads monitoring text back into runs of frame lines with their data, and lets a viewer filter,
 * time and check those lines. LoadMonitorFile decodes the file and passes its lines to
 * LoadMonitorLines. SplitMonitorLine is the shared tokeniser: the loader, the filter and the gap
 * search rely on its column numbers, which follow the layout built in monitordecoder.cpp, so the
 * two must change together. No state is kept between calls.
 */
#include "diag/monitorfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/translate.h"

namespace diag {

using namespace Qt::StringLiterals;

QString MonitorFileName() {
  const QString folder = core::NormalizeDir(core::Settings.Adresare.MON);
  const QFileInfo db(core::Settings.AktuDbf);
  // The file is named after an open .DBR database: plant.dbr gives plant.MON and a.b.dbr gives
  // a.b.MON.
  if (!core::Settings.AktuDbf.isEmpty() && db.suffix().toUpper() == u"DBR"_s)
    return folder + db.completeBaseName() + u".MON"_s;
  return folder + u"MONITOR.MON"_s;
}

QList<TMonHlavicky> LoadMonitorLines(const QStringList &lines, const QString &runText) {
  QList<TMonHlavicky> runs;
  bool inRun = false;
  bool expectHeader = false;
  TMonHlavicky current;
  QString data;
  // Data lines follow their frame line, so they are collected and handed to the last message once
  // the next frame, run or end is reached.
  auto close = [&] {
    if (!current.Zprava.isEmpty()) current.Zprava.last().Data = data;
    runs.append(current);
  };
  for (const QString &raw : lines) {
    const QString line = raw.trimmed();
    if (expectHeader) {
      expectHeader = false;
      current.Hlavicka = line.startsWith(u"DstIP"_s) ? u" "_s + line : raw;
      continue;
    }
    if (line.startsWith(runText)) {
      if (inRun) close();
      inRun = true;
      expectHeader = true;
      current = TMonHlavicky{line.mid(runText.size()).trimmed(), QString(), {}};
      data.clear();
      continue;
    }
    if (!inRun || line.isEmpty()) continue;
    const QStringList tokens = SplitMonitorLine(line);
    // Hex data start with a two-character token, frame lines with a longer one. A line of one
    // token, such as the dashes for a numbering error, joins the data too.
    if (tokens.size() < 2 || tokens.first().size() == 2) {
      data += line;
    } else {
      if (!current.Zprava.isEmpty()) current.Zprava.last().Data = data;
      current.Zprava.append({line, QString()});
      data.clear();
    }
  }
  // A last run without messages is dropped, while an empty one followed by another run is kept.
  if (inRun && !current.Zprava.isEmpty()) close();
  return runs;
}

bool LoadMonitorFile(const QString &path, QList<TMonHlavicky> &runs, QString *error) {
  QFile file(core::FindPathCaseInsensitive(path));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  QString text = core::FromCp1250(file.readAll());
  text.replace(u"\r\n"_s, u"\n"_s);
  QStringList lines = text.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // The run line is written through the dictionary.
  runs = LoadMonitorLines(lines, core::TranslateText(QString::fromUtf16(MonitorRunText)));
  return true;
}

QStringList SplitMonitorLine(const QString &line) {
  QStringList tokens;
  const QString s = line.trimmed();
  int i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == u' ') ++i;
    if (i >= s.size()) break;
    int end = i;
    while (end < s.size() && s[end] != u' ') ++end;
    // In a radio line the source address touches a type that begins with a dot: 12.DATA must
    // become 12 and .DATA. Starting at token 3 keeps the IP addresses in tokens 0 and 1 whole.
    if (tokens.size() >= 3 && tokens.size() <= 6) {
      const int dot = s.indexOf(u'.', i);
      if (dot > i && dot < end) {
        tokens.append(s.mid(i, dot - i));
        i = dot;
        continue;
      }
    }
    tokens.append(s.mid(i, end - i));
    i = end;
  }
  return tokens;
}

TCasMon GetMonitorLineTime(const QString &line) {
  // Cut at blanks only: the dot cut of the line's columns would part the
  // milliseconds from a time that comes early in the line (the serial-number
  // form has fewer columns before it).
  const QStringList tokens = line.split(u' ', Qt::SkipEmptyParts);
  // The first two tokens of an IP line have a colon before the port, so the search starts past
  // them.
  for (int i = 3; i < tokens.size(); ++i) {
    if (!tokens[i].contains(u':')) continue;
    const QStringList hms = tokens[i].split(u':');
    TCasMon t;
    t.Hod = hms.value(0).toInt();
    t.Min = hms.value(1).toInt();
    const QString secs = hms.value(2);
    t.Sec = secs.section(u'.', 0, 0).toInt();
    t.MSec = secs.section(u'.', 1, 1).toInt();
    return t;
  }
  return {};
}

QString MonitorTimeDifference(qint64 ms) {
  QString sign = u" "_s;
  if (ms < 0) {
    sign = u"-"_s;
    ms = -ms;
  }
  const qlonglong v = ms;
  return sign + u"%1:%2:%3.%4"_s.arg(v / 3600000, 2, 10, QChar(u'0'))
                    .arg(v / 60000 % 60, 2, 10, QChar(u'0'))
                    .arg(v / 1000 % 60, 2, 10, QChar(u'0'))
                    .arg(v % 1000, 3, 10, QChar(u'0'));
}

namespace {

// A filled edit must equal the token read as a decimal number modulo 256.
bool IaMatches(const QString &edit, const QString &token) {
  if (edit.trimmed().isEmpty()) return true;
  bool ok = false;
  const int value = token.toInt(&ok);
  // IP lines print 16-bit addresses, so 261 matches an edit of 5. A missing column fails a filled
  // edit.
  return ok && edit.trimmed().toInt() == value % 256;
}

// The network as its digits show it (00A1 is not A1); a hex digit is the
// same digit in either case.
bool SameHexText(const QString &filter, const QString &token) {
  return QString::compare(filter.trimmed(), token, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool PassesViewerFilter(const QString &header, const TViewerFilter &f) {
  const QStringList t = SplitMonitorLine(header);
  if (t.isEmpty()) return true;
  // Four characters are the network digits of a radio line; an IP line has them in token 2. The
  // serial-number form, seven characters long, passes unfiltered.
  if (t[0].size() == 4) {
    if (!f.Na.isEmpty() && !SameHexText(f.Na, t[0])) return false;
    return IaMatches(f.IaRx, t.value(1)) && IaMatches(f.IaTx, t.value(2)) &&
           IaMatches(f.IaDest, t.value(3)) && IaMatches(f.IaSrc, t.value(4));
  }
  if (t[0].size() >= 13) {
    if (!f.Na.isEmpty() && !SameHexText(f.Na, t.value(2))) return false;
    return IaMatches(f.IaSrc, t.value(4)) && IaMatches(f.IaDest, t.value(3));
  }
  return true;
}

// Message numbers have 5 bits and wrap after 31: from 30 to 1 is 1 - 30 + 32 = 3.
int MessageNumberDistance(int previous, int next) {
  if (next == previous) return 0;
  if (next > previous) return next - previous;
  return next - previous + 32;
}

TMissingResult FindMissingMessages(const TZpravyMon &messages, int from, const QString &typeText) {
  struct Source {
    int number = 0, firstRow = 0, lastRow = 0;
  };
  QHash<int, Source> sources;
  TMissingResult r;
  for (int i = qMax(0, from); i < messages.size(); ++i) {
    const QStringList t = SplitMonitorLine(messages[i].Obsah);
    if (t.size() < 7 || t[0].size() != 4) continue;
    if (!t[5].contains(typeText, Qt::CaseInsensitive)) continue;
    bool ok1 = false, ok2 = false, ok3 = false;
    const int tx = t[2].toInt(&ok1) % 256;
    const int src = t[4].toInt(&ok2) % 256;
    const int nr = t[6].toInt(&ok3);
    // Only frames sent by their own source count; one passed on by another station is skipped.
    if (!ok1 || !ok2 || !ok3 || tx != src) continue;
    auto it = sources.find(src);
    if (it == sources.end()) {
      sources.insert(src, {nr, i, i});
      continue;
    }
    const int d = MessageNumberDistance(it->number, nr);
    // 0 is a repeat and 1 the next message. Numbers 5, 6, 9 give a distance of 3 at the end: one
    // gap, two missing.
    if (d <= 1) {
      it->lastRow = i;
    } else {
      r.Marked.append(i);
      r.Marked.append(it->lastRow);
      ++r.Gaps;
      r.Missing += d - 1;
      // This is the first row seen from the source with the first gap, not the row of the gap.
      if (r.FirstRow < 0) r.FirstRow = it->firstRow;
    }
    it->number = nr;
  }
  return r;
}

}  // namespace diag
