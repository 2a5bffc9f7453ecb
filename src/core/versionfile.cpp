/*
 * Reads the update description pages with plain substring tests on lines, not an HTML parser, and
 * turns them into version numbers, checksums and two firmware tables. ReadTextLines supplies the
 * lines to ParseVersionLines or ParseFwHistoryLines, which wait for the same start line before
 * collecting firmware entries. History notes pass on through ParseFwNotes to ParseProtocolId.
 * ParseVersionFile and LoadFwHistory then replace the global tables as a whole. The start-up load
 * gets its folder from UpdateConfigFolder, so Settings must hold KONFIG by then.
 */
#include "core/versionfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/update.h"

namespace core {

namespace {

// The text between Open and Close (to the end when Close is missing); empty
// when Open is missing.
QString Between(const QString &line, QStringView open, QStringView close) {
  const qsizetype a = line.indexOf(open);
  if (a < 0) return QString();
  const qsizetype from = a + open.size();
  // The search starts behind the opening mark, so a closing mark earlier in the line cannot end
  // the text.
  const qsizetype b = line.indexOf(close, from);
  return b < 0 ? line.mid(from) : line.mid(from, b - from);
}

// The firmware id of a "<dt>" line: the number before the first blank.
quint8 FirmwareId(const QString &line) {
  const QString text = Between(line, u"<dt>", u"</dt>");
  const qsizetype blank = text.indexOf(u' ');
  // "<dt>18 Pump</dt>" gives 18. A label without a blank gives 0, and so does 300, which a bare
  // cast would turn into 44.
  if (blank < 0) return 0;
  const qint32 id = TextToInt(text.left(blank));
  return id >= 0 && id <= 0xFF ? quint8(id) : 0;  // no id, never its low bits
}

const QString kFirmwareStart = QStringLiteral("<p>Aktualni verze firmware</p>");

}  // namespace

quint32 VersionToInt(const QString &version) {
  const QStringList parts = version.split(u'.');
  quint32 result = 0;
  for (int i = 0; i < 4 && i < parts.size(); ++i) {
    bool ok = false;
    const uint v = parts[i].trimmed().toUInt(&ok, 10);
    if (ok) result += quint32(v) << (8 * (3 - i));
  }
  return result;
}

bool Sha256Matches(const QString &listed, const QString &actual) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
  // FileSha256 returns an empty string on failure and Sha256For returns one for an unlisted file.
  // Without the 64-digit test those two would compare as equal.
  return hex.match(listed).hasMatch() && listed.compare(actual, Qt::CaseInsensitive) == 0;
}

QString TVersionInfo::Sha256For(const QString &fileName) const {
  for (const auto &p : Sha256)
    if (p.first == fileName.toLower()) return p.second;
  return QString();
}

TVersionInfo ParseVersionLines(const QStringList &lines, const QString &suffix,
                               QList<TFirmwareVersion> *firmware) {
  TVersionInfo info;
  bool haveLatest = false, haveMinimum = false, havePar = false;
  // The closing tag belongs to the key: with an empty suffix it keeps "<dt>TAVRIMAKT_E</dt>" from
  // matching.
  const QString keyLatest = QStringLiteral("<dt>TAVRIMAKT") + suffix + QStringLiteral("</dt>");
  const QString keyMinimum = QStringLiteral("<dt>TAVRIMMIN") + suffix + QStringLiteral("</dt>");
  const QString keyPar = QStringLiteral("<dt>PAR</dt>");
  if (firmware) firmware->clear();
  // Firmware list: 0 before its start line, 1 waiting for "dl", 2 inside.
  int list = 0;
  bool haveId = false;
  quint8 id = 0;
  for (int i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    // The value is only peeked at; the loop still visits that line itself. A key on the last line
    // has no value line, so its flag stays false.
    const QString next = i + 1 < lines.size() ? Between(lines[i + 1], u"<dd>", u"</dd>") : QString();
    const bool hasNext = i + 1 < lines.size();
    if (line.contains(keyLatest) && hasNext) {
      info.Latest = VersionToInt(next.trimmed());
      haveLatest = true;
    } else if (line.contains(keyMinimum) && hasNext) {
      info.Minimum = VersionToInt(next.trimmed());
      haveMinimum = true;
    } else if (line.contains(keyPar) && hasNext) {
      bool ok = false;
      const int v = next.trimmed().toInt(&ok, 10);
      info.ParVersion = ok ? v : 0;
      havePar = true;
    } else if (line.contains(u"<dt>SHA256 ")) {
      const QString name = Between(line, u"<dt>SHA256 ", u"</dt>").trimmed().toLower();
      // The value on the same line after the name, else on the next line.
      const qsizetype close = line.indexOf(u"</dt>");
      const QString rest = close < 0 ? QString() : line.mid(close);
      const QString value =
          (rest.contains(u"<dd>") ? Between(rest, u"<dd>", u"</dd>") : next).trimmed().toLower();
      // An empty entry lists nothing; a later one for the name may.
      if (!name.isEmpty() && !value.isEmpty()) info.Sha256.append({name, value});
    }
    // This test is no part of the chain above, so the firmware list is followed independently of
    // the version keys. A start line inside an open list sends the state back to waiting for "dl".
    if (line.contains(kFirmwareStart)) {
      list = 1;
      continue;
    }
    if (list == 1 && line.contains(u"dl")) {
      list = 2;
      continue;
    }
    if (list != 2) continue;
    if (line.contains(u"/dl")) {
      list = 0;
      continue;
    }
    // One description is taken per id. Clearing haveId makes further dd lines pass unused until
    // the next dt, and it is cleared even when the full table drops the entry.
    if (haveId && line.contains(u"dd")) {
      if (firmware && firmware->size() < FirmwareTableCapacity)
        firmware->append({id, Between(line, u"<dd>", u"</dd>")});
      haveId = false;
    } else if (line.contains(u"dt")) {
      id = FirmwareId(line);
      haveId = true;
    }
  }
  // Valid tells that the three keys were found with a line after them, not that their values were
  // numbers; an unreadable value has become 0.
  info.Valid = haveLatest && haveMinimum && havePar;
  return info;
}

bool ReadTextLines(const QString &fileName, QStringList &lines, qint64 maxBytes) {
  lines.clear();
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // One byte past the limit tells a file that is too long, whatever its
  // size says.
  const QByteArray bytes = maxBytes < 0 ? f.readAll() : f.read(maxBytes + 1);
  // A failed read can still return the bytes got so far, so the error state is checked before they
  // are used.
  if (f.error() != QFileDevice::NoError) return false;
  if (maxBytes >= 0 && bytes.size() > maxBytes) return false;
  QString text = FromCp1250(bytes);
  // Pairs must go before lone carriage returns, or "a\r\nb" would become three lines with an empty
  // one in the middle.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  lines = text.split(u'\n');
  // A final line break leaves one empty piece after the split. Only that piece is dropped, so
  // blank lines before it remain, and an empty file gives no lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return true;
}

TVersionInfo ParseVersionFile(bool fillFirmware, const QString &fileName) {
  QStringList lines;
  if (!ReadTextLines(fileName, lines, VersionPageMaxBytes)) return {};
  QList<TFirmwareVersion> list;
  TVersionInfo info = ParseVersionLines(lines, EditionSuffix(), fillFirmware ? &list : nullptr);
  // A readable page without a firmware section also replaces the table, leaving it empty.
  if (fillFirmware) FirmwareVersions = list;
  return info;
}

bool ParseProtocolId(const QString &text, qint64 &value) {
  const QString t = text.trimmed();
  bool ok = false;
  // "0x1F" and "1FH" both give 31, and "0b101" gives 5. Prefixes are tested before the suffix, so
  // "0B1H" is tried as binary and fails instead of being read as hexadecimal B1.
  if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
    value = t.mid(2).toLongLong(&ok, 16);
  } else if (t.startsWith(u"0b", Qt::CaseInsensitive)) {
    value = t.mid(2).toLongLong(&ok, 2);
  } else if (t.endsWith(u'H', Qt::CaseInsensitive)) {
    value = t.chopped(1).toLongLong(&ok, 16);
  } else {
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d)) value = std::llround(d);
    ok = ok && std::isfinite(d);
  }
  return ok;
}

QList<QPair<QString, QString>> ParseFwNotes(const QString &notes, QList<TProtWeight> &sezProt) {
  QList<QPair<QString, QString>> pairs;
  qsizetype pos = 0;
  const qsizetype n = notes.size();
  auto skipBlanks = [&] {
    while (pos < n && notes[pos].isSpace()) ++pos;
  };
  // Each pass takes one pair: "A=1; B='x;y'" needs two passes and gives A with 1 and B with "x;y".
  // A break leaves the pairs and weights gathered so far in place.
  while (true) {
    skipBlanks();
    if (pos >= n) break;
    const qsizetype eq = notes.indexOf(u'=', pos);
    if (eq < 0) break;
    const QString key = notes.mid(pos, eq - pos).trimmed();
    if (key.isEmpty()) break;
    pos = eq + 1;
    skipBlanks();
    QString value;
    // Quotes let a value contain ";". After the closing quote the separator may be missing at the
    // end of the notes, while an unquoted value needs its ";" or the pair is dropped.
    if (pos < n && notes[pos] == u'\'') {
      const qsizetype close = notes.indexOf(u'\'', pos + 1);
      if (close < 0) break;
      value = notes.mid(pos + 1, close - pos - 1).trimmed();
      pos = close + 1;
      skipBlanks();
      if (pos < n) {
        if (notes[pos] != u';') break;
        ++pos;
      }
    } else {
      const qsizetype semi = notes.indexOf(u';', pos);
      if (semi < 0) break;
      value = notes.mid(pos, semi - pos).trimmed();
      pos = semi + 1;
    }
    pairs.append({key, value});
    if (key.compare(u"LISTERRPROT", Qt::CaseInsensitive) == 0 && value.startsWith(u'(') &&
        value.endsWith(u')')) {
      // "(1:2,0x10:3)" adds weight 2 for protocol 1 and weight 3 for protocol 16. A bad item ends
      // this list but keeps the items before it, and the outer loop goes on with the next pair.
      const QStringList items = value.mid(1, value.size() - 2).split(u',', Qt::SkipEmptyParts);
      for (const QString &item : items) {
        const QStringList parts = item.split(u':');
        if (parts.size() != 2) break;
        qint64 idProt = 0;
        bool okWeight = false;
        const int weight = parts[1].trimmed().toInt(&okWeight, 10);
        if (!ParseProtocolId(parts[0], idProt) || !okWeight) break;
        sezProt.append({quint16(idProt), quint8(weight)});
      }
    }
  }
  return pairs;
}

QList<TFwHistoryEntry> ParseFwHistoryLines(const QStringList &lines) {
  QList<TFwHistoryEntry> history;
  int list = 0;  // 0 before the start line, 1 waiting for "dl", 2 inside
  bool full = false;
  for (int i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    if (list == 0) {
      if (line.contains(kFirmwareStart)) list = 1;
      continue;
    }
    if (list == 1) {
      if (line.contains(u"dl")) list = 2;
      continue;
    }
    if (line.contains(u"dt")) {
      // Once the table is full, a further dt adds no entry. The flag then keeps its dd texts from
      // being attached to the last stored entry.
      full = history.size() >= FirmwareTableCapacity;
      if (!full) history.append(TFwHistoryEntry{FirmwareId(line), {}});
    } else if (line.contains(u"<dd>")) {
      QString text = line.mid(line.indexOf(u"<dd>") + 4);
      qsizetype end = text.indexOf(u"</dd>");
      // An element may span lines; they are joined with a blank. Advancing i here consumes them,
      // so the outer loop does not take a continuation line for a new dt or dd. Without a closing
      // tag the text runs to the end of the file.
      while (end < 0 && i + 1 < lines.size()) {
        text += u' ' + lines[++i].trimmed();
        end = text.indexOf(u"</dd>");
      }
      if (end >= 0) text.truncate(end);
      // This check comes after the gathering so that a skipped element is still consumed to its
      // end.
      if (history.isEmpty() || full) continue;
      TFwElement element;
      // "1.05 <p>LISTERRPROT=(1:2);</p>" gives FW "1.05" and one weight. Without "<p>" the whole
      // text is FW and SezProt stays empty.
      const qsizetype p = text.indexOf(u"<p>");
      if (p >= 0) {
        element.FW = text.left(p).trimmed();
        QString notes = text.mid(p + 3);
        const qsizetype close = notes.indexOf(u"</p");
        if (close >= 0) notes.truncate(close);
        // Only the weights added to SezProt are wanted here; the returned pairs are dropped.
        ParseFwNotes(notes, element.SezProt);
      } else {
        element.FW = text.trimmed();
      }
      history.last().Par.append(element);
    }
  }
  return history;
}

void LoadFwHistory(const QString &fileName) {
  QStringList lines;
  if (!ReadTextLines(fileName, lines)) {
    FirmwareHistory.clear();
    return;
  }
  FirmwareHistory = ParseFwHistoryLines(lines);
}

void LoadLocalVersionFiles() {
  const QString folder = UpdateConfigFolder();
  const QString version = FindPathCaseInsensitive(folder + QStringLiteral("version.htm"));
  // Called for its effect on FirmwareVersions, so the result is ignored. The history load needs no
  // such existence test, because LoadFwHistory clears its table when the file cannot be read.
  if (QFile::exists(version)) ParseVersionFile(true, version);
  LoadFwHistory(FindPathCaseInsensitive(folder + QStringLiteral("FW_Hist.htm")));
}

}  // namespace core
