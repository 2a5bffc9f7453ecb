#include "maintenance/loaderdefinitions.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <optional>

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/translate.h"
#include "core/updatearchive.h"
#include "maintenance/maintenancestate.h"

namespace maintenance {

namespace {

// The file is a table of at most a hundred short lines; anything far
// larger is not a loader definition file.
constexpr qint64 MaxFileSize = 1 << 20;
constexpr int MaxTokens = 13;

// A number that does not fit reads as 0, as text that is no number does.
quint32 Cardinal(const QString &text) {
  try {
    return core::TextToCardinal(text);
  } catch (const core::ConvertError &) {
    return 0;
  }
}

// Up to eight hex digits: a shorter token gets leading zeros, a longer one
// is read by its first eight.
quint32 HexAddress(const QString &token) { return Cardinal(core::HexToDecimalText(token, 4)); }

// Blank-separated tokens: after each token the run of blanks is skipped, so
// a leading blank gives an empty first token and trailing blanks none.
QList<QByteArray> Tokens(const QByteArray &line) {
  QList<QByteArray> tokens;
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (i < n && tokens.size() < MaxTokens) {
    const qsizetype start = i;
    while (i < n && line[i] != ' ') ++i;
    tokens.append(line.mid(start, i - start));
    while (i < n && line[i] == ' ') ++i;
  }
  return tokens;
}

// "128,256)": the lengths 128, 256 and 512 that are closed by "," or ")";
// a fifth replaces the fourth.
void ReadBlockLengths(const QString &list, TSeznamPovBloku &lengths) {
  lengths = {};
  QString value;
  for (const QChar c : list) {
    if (c != u',' && c != u')') {
      value += c;
      continue;
    }
    const int v = core::TextToInt(value);
    value.clear();
    if (v == 128 || v == 256 || v == 512) {
      if (lengths.Pocet < 4) ++lengths.Pocet;
      lengths.Blok[lengths.Pocet] = v;
    }
    if (c == u')') break;
  }
}

void ReadKeyword(const QString &token, TDataLdr &r) {
  const QString t = token.toUpper();
  auto rest = [&t](const char *keyword) { return t.mid(int(qstrlen(keyword))); };
  if (t.contains(u"BLOCKLEN=(")) {
    ReadBlockLengths(rest("BLOCKLEN=("), r.SeznamPovBloku);
  } else if (t.contains(u"MAXNUMBLOCK=")) {
    r.MaxBloku = core::TextToInt(rest("MAXNUMBLOCK="));
  } else if (t.contains(u"MINTIMEOUT=")) {
    r.MinTimeOut = core::TextToInt(rest("MINTIMEOUT="));
  } else if (t.contains(u"CONFIRM=")) {
    const QString letters = rest("CONFIRM=");
    QByteArray c;
    if (letters.contains(u'Y')) c += 'Y';
    if (letters.contains(u'N')) c += 'N';
    r.Potvrzovani = c.isEmpty() ? QByteArrayLiteral("Y") : c;
  } else if (t.contains(u"CHECKTIMEOUT=")) {
    r.CheckTimeOut = core::TextToInt(rest("CHECKTIMEOUT="));
  }
}

// The station type of the first token: text that is no number reads 0, a
// number past a Word is no type at all (nullopt), never wrapped.
std::optional<quint16> StationType(const QString &text) {
  try {
    const quint32 v = core::TextToCardinal(text);
    if (v > 0xFFFF) return std::nullopt;
    return quint16(v);
  } catch (const core::ConvertError &) {
    return std::nullopt;
  }
}

}  // namespace

bool ParseLoaderLine(const QByteArray &line, const QString &firmwareFolder, TDataLdr &r,
                     QStringList *refused) {
  const QList<QByteArray> tokens = Tokens(line);
  std::optional<quint16> type = r.TypStanice;
  if (!tokens.isEmpty()) type = StationType(core::FromCp1250(tokens[0]));
  if (!type) return false;
  r.SeznamPovBloku = {};
  r.SeznamPovBloku.Pocet = 3;
  r.SeznamPovBloku.Blok[1] = 128;
  r.SeznamPovBloku.Blok[2] = 256;
  r.SeznamPovBloku.Blok[3] = 512;
  r.MaxBloku = 32;
  r.MinTimeOut = 99999;
  r.CheckTimeOut = 0;
  r.Potvrzovani = QByteArrayLiteral("YN");
  r.LoadPovolen = true;
  r.MainPovolen = true;
  // The file comes with the configuration package: a name reaching out of
  // the firmware folder is dropped and its part not loaded.
  bool mainRefused = false, loadRefused = false;
  auto refuse = [&](const QString &name, QString &path, bool &flag) {
    if (refused) refused->append(name);
    path.clear();
    flag = true;
  };
  for (int k = 0; k < tokens.size(); ++k) {
    const QString t = core::FromCp1250(tokens[k]);
    switch (k) {
      case 0:
        r.TypStanice = *type;
        break;
      case 1:
        r.JmenoMain = firmwareFolder + t;
        if (!core::SafeArchiveEntryName(t)) refuse(t, r.JmenoMain, mainRefused);
        break;
      case 2:
        r.PocAdrMain = HexAddress(t);
        break;
      case 3:
        r.KoncAdrMain = HexAddress(t);
        break;
      case 4:
        r.JmenoLoad = firmwareFolder + t;
        if (!core::SafeArchiveEntryName(t)) refuse(t, r.JmenoLoad, loadRefused);
        break;
      case 5:
        r.PocAdrLoad = HexAddress(t);
        break;
      case 6:
        r.KoncAdrLoad = HexAddress(t);
        break;
      case 7:
        r.JmenoStanice = t;
        break;
      default:
        ReadKeyword(t, r);
        break;
    }
  }
  if ((r.PocAdrMain == 0 && r.KoncAdrMain == 0) || mainRefused) r.MainPovolen = false;
  if ((r.PocAdrLoad == 0 && r.KoncAdrLoad == 0) || loadRefused) r.LoadPovolen = false;
  return true;
}

bool ReadLoaderDefinitionsFrom(const QString &file, const QString &firmwareFolder, QString *error,
                               QStringList *refused, QStringList *badTypes) {
  LoaderDefinitionCount = 0;
  if (!core::FileHasData(file)) return true;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  if (f.size() > MaxFileSize) {
    if (error) *error = QStringLiteral("File too large: ") + file;
    return false;
  }
  const QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    if (error) *error = f.errorString();
    return false;
  }
  // Lines end with CR LF, LF or CR; a last line end opens no further line.
  qsizetype i = 0;
  while (i < data.size()) {
    qsizetype end = i;
    while (end < data.size() && data[end] != '\r' && data[end] != '\n') ++end;
    const QByteArray line = data.mid(i, end - i);
    if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ++end;
    i = end + 1;
    // Past a hundred lines the last slot is read again: the last line wins.
    const int slot = qMin(LoaderDefinitionCount + 1, MaxLoaderDefinitions);
    TDataLdr record = LoaderDefinitions[size_t(slot)];
    if (!ParseLoaderLine(line, firmwareFolder, record, refused)) {
      if (badTypes) badTypes->append(core::FromCp1250(Tokens(line).value(0)));
      continue;
    }
    LoaderDefinitions[size_t(slot)] = record;
    LoaderDefinitionCount = slot;
  }
  return true;
}

QString LoaderDefinitionFile() {
  return core::FindPathCaseInsensitive(core::NormalizeDir(core::Settings.Adresare.KONFIG) +
                                       QStringLiteral("DefFile.LDR"));
}

bool ReadLoaderDefinitions(QString *error) {
  const QString firmware = core::NormalizeDir(core::Settings.Adresare.Lad);
  const QString file = LoaderDefinitionFile();
  QString why;
  QStringList refused, badTypes;
  const bool read = ReadLoaderDefinitionsFrom(file, firmware, &why, &refused, &badTypes);
  auto warn = [&file](const char *what, const QStringList &items) {
    if (items.isEmpty()) return;
    const QString text = core::TranslateText(QString::fromLatin1(what)) + items.join(QStringLiteral(", ")) +
                         QStringLiteral(" (") + QDir::toNativeSeparators(file) + u')';
    core::CoreLog(text);
    core::ShowWarning(text);
  };
  warn("Firmware names outside the firmware folder are ignored: ", refused);
  warn("Station types out of range are ignored: ", badTypes);
  if (read) return true;
  const QString text = core::TranslateText(QStringLiteral("Loader definitions not read: ")) + why;
  core::CoreLog(text);
  core::ShowError(text);
  if (error) *error = why;
  return false;
}

bool FindLoaderDefinition(quint16 type, QString &typeName, TDataLdr *found, int *index) {
  typeName = QStringLiteral("Unknown");
  for (int i = 1; i <= LoaderDefinitionCount; ++i) {
    const TDataLdr &r = LoaderDefinitions[size_t(i)];
    if (r.TypStanice != type) continue;
    typeName = r.JmenoStanice;
    if (found) *found = r;
    if (index) *index = i;
    return true;
  }
  return false;
}

}  // namespace maintenance
