/*
 * Loads and saves the port profile file and converts between its tab-separated lines and the port
 * controls. A loaded line is cut by SplitProfileLine into ten fields, which ProfileMatchesControls
 * compares with the controls and ShowProfile copies into them; BuildProfileLine goes the other
 * way. Field 1 is the name, field 2 the port type, and the type decides what the rest mean, so
 * these three functions must keep the same field order.
 */
#include "link/portprofiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "core/cp1250.h"
#include "core/fileutils.h"
#include "core/settingsfile.h"
#include "core/translate.h"

namespace qlink {

QString ProfileFileName() {
  return core::FindPathCaseInsensitive(QCoreApplication::applicationDirPath() +
                                       QStringLiteral("/ProfPort.cfg"));
}

bool LoadProfileFile(const QString &path, QStringList &lines, QString *error) {
  lines.clear();
  // A missing file counts as success with no profiles.
  if (!QFileInfo::exists(path)) return true;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  // A profile file is a few lines; anything huge is not one, and read in
  // part it would lose the rest at the next save.
  const QByteArray bytes = f.read(ProfileFileCap + 1);
  // One byte more than the cap was requested, so a file of exactly ProfileFileCap bytes still
  // passes and a longer one is told apart.
  if (bytes.size() > ProfileFileCap || f.error() != QFileDevice::NoError) {
    if (error)
      *error =
          bytes.size() > ProfileFileCap
              ? core::TranslateText(QStringLiteral("The file is larger than %1 bytes.")).arg(ProfileFileCap)
              : f.errorString();
    return false;
  }
  for (QByteArray line : bytes.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    lines.append(core::FromCp1250(line));
  }
  // The line end after the last profile leaves an empty piece: "a\r\nb\r\n" splits into "a", "b"
  // and "". An empty file likewise ends as an empty list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return true;
}

bool SaveProfileFile(const QString &path, const QStringList &lines) {
  QByteArray out;
  for (const QString &l : lines) out += core::ToCp1250(l) + "\r\n";
  return core::WriteFileSafely(path, out);
}

QStringList SplitProfileLine(const QString &line) {
  QStringList fields = line.split(u'\t');
  // Fields past the tenth are dropped and short lines are padded, so the result has exactly ten
  // fields.
  if (fields.size() > 10) fields = fields.mid(0, 10);
  while (fields.size() < 10) fields.append(QString());
  return fields;
}

// Fields count from 1 here. A missing field or text that is no whole number gives 0, the same as a
// written "0".
int ProfileNumber(const QStringList &fields, int field) {
  if (field < 1 || field > fields.size()) return 0;
  bool ok = false;
  const int v = fields[field - 1].trimmed().toInt(&ok);
  return ok ? v : 0;
}

QString BuildProfileLine(const QString &name, const TPortControls &c) {
  QStringList f{name, QString::number(c.Type)};
  switch (c.Type) {
    case 0:
      for (int v : {c.Port, c.Rate, c.Bits, c.StopBits, c.Parity}) f.append(QString::number(v));
      f.append(c.AlwaysAccept ? QStringLiteral("1") : QStringLiteral("0"));
      break;
    case 1:
      f << c.UdpIp << QString::number(c.UdpPort) << QString::number(c.UdpTimeout);
      break;
    case 2:
      f << c.TcpIp << QString::number(c.TcpPort);
      break;
    default:
      break;
  }
  return f.join(u'\t');
}

bool ProfileMatchesControls(const QStringList &fields, const TPortControls &c) {
  if (ProfileNumber(fields, 2) != c.Type) return false;
  switch (c.Type) {
    case 0: {
      const int values[] = {c.Port, c.Rate, c.Bits, c.StopBits, c.Parity};
      for (int i = 0; i < 5; ++i)
        if (ProfileNumber(fields, 3 + i) != values[i]) return false;
      return (ProfileNumber(fields, 8) != 0) == c.AlwaysAccept;
    }
    case 1:
      // value() counts from 0, so value(2) is field 3, the address, next to fields 4 and 5 read by
      // ProfileNumber.
      return fields.value(2) == c.UdpIp && ProfileNumber(fields, 4) == c.UdpPort &&
             ProfileNumber(fields, 5) == c.UdpTimeout;
    case 2:
      return fields.value(2) == c.TcpIp && ProfileNumber(fields, 4) == c.TcpPort;
    default:
      return true;
  }
}

void ShowProfile(const QStringList &fields, TPortControls &c, const TPortListSizes &sizes) {
  int type = ProfileNumber(fields, 2);
  // A negative type selects none and leaves the other controls as they were; a type above 2 is
  // handled as 2.
  if (type < 0) {
    c.Type = -1;
    return;
  }
  if (type > 2) type = 2;
  c.Type = type;
  // Takes a list index only if the list has it: with count 5, values 0..4 are set and others keep
  // the current choice.
  auto take = [&fields](int field, int count, int &target) {
    const int v = ProfileNumber(fields, field);
    if (v >= 0 && v < count) target = v;
  };
  // A port past 65535 (a hand-edited file) reads as none, like a missing one.
  auto port = [&fields](int field) {
    const int v = ProfileNumber(fields, field);
    return v >= 0 && v <= 65535 ? v : 0;
  };
  switch (type) {
    case 0:
      take(3, sizes.Port, c.Port);
      take(4, sizes.Rate, c.Rate);
      take(5, sizes.Bits, c.Bits);
      take(6, sizes.StopBits, c.StopBits);
      take(7, sizes.Parity, c.Parity);
      c.AlwaysAccept = ProfileNumber(fields, 8) != 0;
      break;
    case 1:
      c.UdpIp = fields.value(2);
      c.UdpPort = port(4);
      c.UdpTimeout = ProfileNumber(fields, 5);
      break;
    default:
      c.TcpIp = fields.value(2);
      c.TcpPort = port(4);
      break;
  }
}

// The comparison is exact, so names that differ only in case count as different.
bool ProfileNameExists(const QStringList &lines, const QString &name) {
  for (const QString &l : lines)
    if (SplitProfileLine(l).value(0) == name) return true;
  return false;
}

}  // namespace qlink
