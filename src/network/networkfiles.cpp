#include "network/networkfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "network/dbarchive.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"

namespace network {

namespace {
using core::Tr;

bool SaveDb(TDBXML &dbf, QString *error) {
  if (!dbf.Save()) {  // the database has shown why
    if (error) *error = dbf.LastError();
    dbf.SetActive(false);
    return false;
  }
  return true;
}

// An existing file goes to ".BAK" (replacing an older backup).
bool KeepAsBackup(const QString &file, QString *error) {
  if (!QFileInfo::exists(file)) return true;
  const QString bak = ChangeFileExt(file, QStringLiteral(".BAK"));
  QFile::remove(bak);
  if (QFile::rename(file, bak)) return true;
  if (error) *error = Tr("File cannot be renamed: ") + file;
  core::ShowError(*error);
  return false;
}
// C0, DEL and C1: a text of the central database in Windows-1250 decodes
// its unassigned bytes (0x81, 0x83, 0x88, 0x90, 0x98) to C1 controls.
bool IsControlCharacter(QChar c) {
  return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}
}  // namespace

bool IsSafeNetworkName(const QString &name) {
  const QString n = name.trimmed();
  if (n.isEmpty() || n.contains(u'/') || n.contains(u'\\') || n.contains(QStringLiteral(".."))) return false;
  if (QDir::isAbsolutePath(n) || (n.size() >= 2 && n[1] == u':')) return false;
  // Control characters would end up in a file name and in the log.
  for (const QChar c : name)
    if (IsControlCharacter(c)) return false;
  return true;
}

QString ShownNetworkName(const QString &name) {
  QString shown = name;
  for (QChar &c : shown)
    if (IsControlCharacter(c)) c = u'?';
  return shown;
}

QString WithDbrExtension(const QString &name) {
  return name.toUpper().endsWith(QStringLiteral(".DBR")) ? name : name + QStringLiteral(".DBR");
}

QString ShortDateText(const QDate &date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

QString RecordDateText(const QDate &date) { return date.toString(QStringLiteral("d.M.yyyy")); }

bool CreateNetworkFile(TDBXML &dbf, QString &file, const QDate &date, QString *error, const QString &name,
                       const QString &shortcut) {
  file = WithDbrExtension(file);
  dbf.SetActive(false);
  dbf.Clear();
  if (!KeepAsBackup(file, error)) return false;
  dbf.SetTableName(file);
  dbf.SetActive(true);
  if (!dbf.Active()) {
    if (error) *error = dbf.LastError();
    return false;
  }
  dbf.Append();
  dbf.First();
  dbf.Edit();
  SetStationField(dbf, "DATUM", RecordDateText(date));
  if (!name.isNull()) SetStationField(dbf, "NAZEV", name);
  if (!shortcut.isNull()) SetStationField(dbf, "ZKRATKA", shortcut);
  const bool ok = SaveDb(dbf, error);
  dbf.SetActive(false);
  return ok;
}

bool CreateEmptyNetworkFile(TDBXML &dbf, const QString &folder, const QString &name, QString *file,
                            QString *error) {
  if (!IsSafeNetworkName(name)) {
    const QString why = Tr("Invalid network name: ") + ShownNetworkName(name);
    if (error) *error = why;
    core::ShowError(why);
    return false;
  }
  const QString path = QDir(folder).filePath(name.trimmed() + QStringLiteral(".DBR"));
  if (file) *file = path;
  dbf.SetActive(false);
  dbf.Clear();
  // The new network is empty; a file of that name is kept as the backup.
  if (!KeepAsBackup(path, error)) return false;
  dbf.SetTableName(path);
  dbf.SetActive(true);
  if (!dbf.Active()) {
    if (error) *error = dbf.LastError();
    return false;
  }
  return SaveDb(dbf, error);
}

bool CopyNetworkFile(const QString &from, const QString &to, QString *error) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    if (error) *error = in.errorString();
    return false;
  }
  QSaveFile out(to);
  // A file it replaces keeps its mode; a new one holds the station keys and
  // is the owner's alone.
  const bool fresh = !QFileInfo(to).isFile();
  if (!out.open(QIODevice::WriteOnly) ||
      (fresh && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))) {
    if (error) *error = out.errorString();
    return false;
  }
  const QByteArray data = in.readAll();
  if (out.write(data) != data.size() || !out.commit()) {
    if (error) *error = out.errorString();
    return false;
  }
  return true;
}

}  // namespace network
