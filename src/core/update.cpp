/*
 * Settles which edition's file names apply, where the update's folders are and whether the
 * server's versions beat the installed ones. The presence of the dictionary file picks the
 * edition, and it is looked up again on each call. Both folder functions return a path ending in
 * "/", so a file name can be appended directly.
 */
#include "core/update.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/translate.h"

namespace core {

bool EnglishUi() { return !QFileInfo::exists(DictionaryFilePath()); }

QString EditionSuffix() { return EnglishUi() ? QStringLiteral("_E") : QString(); }

QString GetInstallerName() {
  return EnglishUi() ? QStringLiteral("instal_e.zip") : QStringLiteral("instal.zip");
}

QString UpdateProgramFolder() {
  QString dir = ProgramDir.isEmpty() ? ProgramFolder() : ProgramDir;
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir;
}

QString UpdateConfigFolder() {
  QString dir = Settings.Adresare.KONFIG;
  if (dir.isEmpty()) return UpdateProgramFolder();
  // A relative KONFIG is anchored to the program folder first; otherwise it would depend on the
  // process's working directory.
  if (QDir::isRelativePath(dir)) dir = UpdateProgramFolder() + dir;
  dir = FindPathCaseInsensitive(dir);
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir;
}

QString UpdateUrl(const QString &baseAddress, const QString &fileName) {
  QString base = baseAddress.trimmed();
  if (base.isEmpty()) return QString();
  while (base.endsWith(u'/')) base.chop(1);
  return base + QStringLiteral("/files/") + fileName;
}

quint32 HeadResponseSize(const QStringList &headerLines) {
  quint32 size = 0;
  for (const QString &line : headerLines) {
    // "Content-Range: bytes 0-0/5000" gives 5000. Text after the slash that is no number, such as
    // "*", gives 0 because toUInt fails.
    if (line.contains(u"Content-Range:", Qt::CaseInsensitive)) {
      const qsizetype slash = line.lastIndexOf(u'/');
      if (slash >= 0) size = line.mid(slash + 1).trimmed().toUInt();
    } else if (line.contains(u"Content-Length:", Qt::CaseInsensitive)) {
      size = line.mid(line.indexOf(u':') + 1).trimmed().toUInt();
    }
  }
  return size;
}

TUpdateDecision DecideUpdate(const TVersionInfo &server, const TVersionInfo &local, quint32 running) {
  TUpdateDecision d;
  // A missing local file counts as version 0, so a valid server page with ParVersion 7 is newer.
  const qint32 localPar = (local.Valid && server.Valid) ? local.ParVersion : 0;
  d.NovejsiVerzeTavrimu = server.Latest > running;
  // A server page whose Minimum exceeds its own Latest gets no configuration offer, since no
  // program it lists could satisfy it.
  d.NovejsiVerzeParu = server.ParVersion > localPar && server.Minimum <= server.Latest;
  d.MinTavrimServer = server.Minimum;
  d.ProvestAktuTavrimu = false;
  return d;
}

QString ConfigOfferText(bool programNeeded) {
  QString text = TranslateText(QStringLiteral("New version of configuration files is available.")) + u'\n';
  if (programNeeded) text += TranslateText(QStringLiteral("New version of Quendrax is needed")) + u'\n';
  return text + TranslateText(QStringLiteral("Are you sure to update?"));
}

QString ProgramOfferText() {
  return TranslateText(QStringLiteral("New version of Quendrax is available.")) + u'\n' +
         TranslateText(QStringLiteral("Are you sure to update?"));
}

QString FileSha256(const QString &fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The file is hashed in pieces, not loaded whole. A read error returns false, so the digest of a
  // partly read file is not handed out.
  if (!hash.addData(&f)) return QString();
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace core
