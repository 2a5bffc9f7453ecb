/*
 * Loads antenna types with their radiation patterns from a text file and turns patterns and
 * directions into pie shapes for a small picture. ReadAntennaTypes fills the shared lists, which
 * stay parallel: an index from FindAntennaType is valid in both. LobeHalfWidth and LobeAngles
 * supply the degrees that LobePie converts to pixel points.
 */
#include "network/antennas.h"

#include <QFile>
#include <cmath>

#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/fileutils.h"

namespace network {

TAntennaTypes &AntennaTypes() {
  static TAntennaTypes types;
  return types;
}

namespace {

// Cuts everything up to and including the first quote; the text up to the
// next quote is the result and goes together with that quote.
QString TakeQuoted(QString &s) {
  s = s.trimmed();
  const qsizetype open = s.indexOf(u'"');
  s = open < 0 ? QString() : s.mid(open + 1);
  const qsizetype close = s.indexOf(u'"');
  if (close < 0) {
    const QString all = s;
    s.clear();
    return all;
  }
  const QString result = s.left(close);
  s = s.mid(close + 1);
  return result;
}

bool CutPastComma(QString &s) {
  const qsizetype comma = s.indexOf(u',');
  if (comma < 0) return false;
  s = s.mid(comma + 1);
  return true;
}

}  // namespace

TAntennaTypes ParseAntennaTypes(const QByteArray &bytes) {
  TAntennaTypes out;
  const QString text = core::FromCp1250(bytes.left(MaxAntennaFileBytes));
  for (QString line : text.split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty()) continue;
    const QString type = TakeQuoted(line);
    // Two commas are passed to skip the unquoted second field: "A1",5,"Name","065EA" yields type
    // A1 and pattern 065EA.
    if (!CutPastComma(line) || !CutPastComma(line)) continue;
    line = line.trimmed();
    TakeQuoted(line);  // the antenna's name, not kept
    if (!CutPastComma(line)) continue;
    out.SeznamTypAnten.append(type);
    out.SeznamVyzarAnten.append(TakeQuoted(line));
  }
  return out;
}

void ReadAntennaTypes() {
  // Emptied first, so a file that cannot be opened leaves no old types behind.
  AntennaTypes() = {};
  QString folder = core::Settings.Adresare.KONFIG;
  if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\')) folder += u'/';
  QFile f(core::FindPathCaseInsensitive(folder + QStringLiteral("ANTENY.TXT")));
  if (!f.open(QIODevice::ReadOnly)) return;
  AntennaTypes() = ParseAntennaTypes(f.read(MaxAntennaFileBytes));
}

int FindAntennaType(const TAntennaTypes &types, const QString &type) {
  // Shortens the wanted type from the end until it matches, so AB12 finds AB1 before AB; an empty
  // type gives -1.
  for (QString t = type; !t.isEmpty(); t.chop(1)) {
    const qsizetype i = types.SeznamTypAnten.indexOf(t);
    if (i >= 0) return int(i);
  }
  return -1;
}

int LobeHalfWidth(const QString &pattern) {
  const QString kind = pattern.mid(3, 2).toUpper();
  if (kind == u"EA" || kind == u"EB") {
    bool ok = false;
    const int h = pattern.left(3).toInt(&ok);
    return ok ? h : 0;
  }
  // Must precede the general KA case, which would give 100KA only 160.
  if (pattern.left(5) == u"100KA" || pattern.trimmed() == u"000ND00") return 180;
  if (kind == u"KA") return 160;
  return 0;
}

QList<int> LobeAngles(const QString &direction) {
  qsizetype split = direction.indexOf(u',');
  if (split < 0) split = direction.indexOf(u'/');
  const QStringList parts =
      split < 0 ? QStringList{direction} : QStringList{direction.left(split), direction.mid(split + 1)};
  QList<int> angles;
  for (const QString &p : parts) {
    bool ok = false;
    const int azimuth = p.trimmed().toInt(&ok);
    // Turns a clockwise azimuth from north into a counter-clockwise angle from east; 450 rather
    // than 90 keeps azimuths up to 360 positive. Azimuth 90 gives 360, and an unreadable part
    // counts as north.
    angles.append(450 - (ok ? azimuth : 0));
  }
  return angles;
}

int LobeX(double a) { return int(std::lround(16 + 16 * std::cos(a * M_PI / 180.0))); }
// Subtracts because pixel rows grow downwards: angle 90 gives row 0, the top.
int LobeY(double a) { return int(std::lround(16 - 16 * std::sin(a * M_PI / 180.0))); }

TLobePie LobePie(int angle, int h) {
  return {{LobeX(angle - h), LobeY(angle - h)}, {LobeX(angle + h), LobeY(angle + h)}};
}

// Four upper-case hex digits, zero-padded: station 26 gives UHEL001A.
QString LobePictureName(int station) {
  return QStringLiteral("UHEL") + QStringLiteral("%1").arg(station, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace network
