#include "core/translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QTranslator>
#include <array>
#include <memory>

#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/fileutils.h"
#include "core/resstrings.h"

namespace core {

namespace {

// Qt's own texts (standard buttons, shortcuts…) pass through the dictionary
// like the program's string table does.
class DictionaryTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char *, const char *sourceText, const char * = nullptr, int = -1) const override {
    // Qt asks for its layout direction this way; that is no user text.
    if (!sourceText || !*sourceText || qstrcmp(sourceText, "QT_LAYOUT_DIRECTION") == 0) return QString();
    return TranslateText(QString::fromUtf8(sourceText));
  }
  bool isEmpty() const override { return false; }
};

struct DictionaryState {
  QMutex lock;
  // Folded key -> translation of its first entry in the file.
  QHash<QString, QString> dictionary;
  // Every translation as it stands: a window's text that was translated in
  // code and is met again when the window is translated is no unknown text.
  QSet<QString> translations;
  QList<TDictionary> unknown;
  // Source texts of `unknown` as they come back from the file, so a text
  // that the 8-bit file cannot hold exactly is still found on the next run.
  QSet<QString> unknownSeen;
  std::unique_ptr<DictionaryTranslator> translator;
};

DictionaryState &dictionaryState() {
  static DictionaryState s;
  return s;
}

QString asStoredInFile(const QString &text) { return FromCp1250(ToCp1250(text)); }

// Base letters of the Czech accented letters; 0 where a character has none.
struct FoldTable {
  std::array<char16_t, 0x180> base{};
  FoldTable() {
    const char16_t *from = u"ÁÉĚÍÓÚŮÝáéěíóúůýČčĎďŇňŘřŠšŤťŽž";
    const char16_t *to = u"AEEIOUUYaeeiouuyCcDdNnRrSsTtZz";
    for (; *from; ++from, ++to) base[*from] = *to;
  }
};

char16_t foldChar(char16_t c) {
  static const FoldTable table;
  if (c < 0x80) return c;
  if (c < table.base.size() && table.base[c]) return table.base[c];
  // Other accented Latin letters.
  if (c >= 0xC0 && c <= 0x24F && QChar(c).isLetter()) return u'_';
  return c;
}

// Lines of an 8-bit text file: ended by LF or CR LF.
QList<QString> readLines(const QString &path, bool *ok) {
  QList<QString> lines;
  QFile f(path);
  *ok = f.open(QIODevice::ReadOnly);
  if (!*ok) return lines;
  const QByteArray data = f.readAll();
  qsizetype start = 0;
  while (start < data.size()) {
    qsizetype end = data.indexOf('\n', start);
    if (end < 0) end = data.size();
    qsizetype len = end - start;
    if (len > 0 && data[start + len - 1] == '\r') --len;
    lines.append(FromCp1250(data.mid(start, len)));
    start = end + 1;
  }
  return lines;
}

// The pairs of a file: (unquoted first line, unquoted second line). Pairs
// with an empty first text can never be looked up and are dropped.
bool readPairs(const QString &path, const std::function<void(QString, QString)> &add) {
  bool ok = false;
  const QList<QString> lines = readLines(path, &ok);
  for (qsizetype i = 0; i < lines.size(); i += 2) {
    QString l1 = UnquoteText(lines[i]);
    QString l2 = i + 1 < lines.size() ? UnquoteText(lines[i + 1]) : QString();
    if (!l1.isEmpty()) add(std::move(l1), std::move(l2));
  }
  return ok;
}

QString besideProgram(const QString &extension) {
  const QString exe = QCoreApplication::applicationFilePath();
  if (exe.isEmpty()) return QString();
  const QFileInfo fi(exe);
  QString name = fi.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0) name.truncate(dot);
  return FindPathCaseInsensitive(fi.path() + u'/' + name + extension);
}

}  // namespace

QString NormalizeKey(const QString &text) {
  QString key(text.size(), Qt::Uninitialized);
  const QChar *s = text.constData();
  QChar *d = key.data();
  for (qsizetype i = 0; i < text.size(); ++i) d[i] = QChar(foldChar(s[i].unicode()));
  return key;
}

QString UnquoteText(const QString &line) {
  QString out;
  const qsizetype n = line.size();
  qsizetype i = line.indexOf(u'"');
  i = i < 0 ? 0 : i + 1;
  out.reserve(n - i);
  for (; i < n; ++i) {
    const QChar c = line[i];
    if (c == u'"') break;
    if (c != u'\\') {
      out.append(c);
      continue;
    }
    if (++i >= n) break;
    switch (line[i].unicode()) {
      case u't':
        out.append(u'\t');
        break;
      case u'n':
        out.append(u'\n');
        break;
      case u'r':
        out.append(u'\r');
        break;
      case u'"':
        out.append(u'"');
        break;
      case u'\\':
        out.append(u'\\');
        break;
      default:
        break;  // unknown escape: both characters are dropped
    }
  }
  return out;
}

QString QuoteText(const QString &text) {
  QString out;
  out.reserve(text.size() + 2);
  out.append(u'"');
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\t':
        out.append(u"\\t");
        break;
      case u'\n':
        out.append(u"\\n");
        break;
      case u'\r':
        out.append(u"\\r");
        break;
      case u'"':
        out.append(u"\\\"");
        break;
      case u'\\':
        out.append(u"\\\\");
        break;
      default:
        out.append(c);
        break;
    }
  }
  out.append(u'"');
  return out;
}

QString DictionaryFilePath() { return besideProgram(QStringLiteral(".dct")); }
QString UnknownTextsFilePath() { return besideProgram(QStringLiteral(".unk")); }

bool LoadDictionary(const QString &path) {
  QHash<QString, QString> dict;
  QSet<QString> translations;
  const bool ok = readPairs(path, [&](QString l1, QString l2) {
    // The first entry of a key wins.
    QString key = NormalizeKey(l1);
    if (!dict.contains(key)) {
      translations.insert(l2);
      dict.insert(std::move(key), std::move(l2));
    }
  });
  DictionaryState &s = dictionaryState();
  QMutexLocker locker(&s.lock);
  s.dictionary = std::move(dict);
  s.translations = std::move(translations);
  return ok;
}

bool LoadUnknownTexts(const QString &path) {
  QList<TDictionary> list;
  QSet<QString> seen;
  const bool ok = readPairs(path, [&](QString l1, QString l2) {
    seen.insert(l1);
    list.append({std::move(l1), std::move(l2)});
  });
  DictionaryState &s = dictionaryState();
  QMutexLocker locker(&s.lock);
  s.unknown = std::move(list);
  s.unknownSeen = std::move(seen);
  return ok;
}

bool SaveUnknownTexts(const QString &path) {
  QByteArray data;
  {
    DictionaryState &s = dictionaryState();
    QMutexLocker locker(&s.lock);
    for (const TDictionary &e : s.unknown) {
      data += ToCp1250(QuoteText(e.L1) + u',');
      data += "\r\n";
      data += ToCp1250(u' ' + QuoteText(e.L2));
      data += "\r\n";
    }
  }
  // Written aside and renamed, so an interrupted write keeps the old list.
  QSaveFile f(path);
  if (!path.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit())
    return true;
  CoreLog(QStringLiteral("Cannot write the untranslated texts to %1: %2").arg(path, f.errorString()));
  return false;
}

QList<TDictionary> UnknownTexts() {
  DictionaryState &s = dictionaryState();
  QMutexLocker locker(&s.lock);
  return s.unknown;
}

QString TranslateText(const QString &text) {
  if (text.isEmpty()) return text;
  const QString key = NormalizeKey(text);
  DictionaryState &s = dictionaryState();
  QMutexLocker locker(&s.lock);
  const auto it = s.dictionary.constFind(key);
  if (it != s.dictionary.constEnd()) return it.value();
  if (s.translations.contains(text)) return text;
  const QString stored = asStoredInFile(text);
  if (!s.unknownSeen.contains(stored)) {
    s.unknownSeen.insert(stored);
    s.unknown.append({text, QString()});
  }
  return text;
}

QString LoadTranslatedResString(int id) { return TranslateText(ResStringText(id)); }

void HookLoadResString() {
  SetResStringLoader(&LoadTranslatedResString);
  if (!QCoreApplication::instance()) return;
  DictionaryState &s = dictionaryState();
  QMutexLocker locker(&s.lock);
  if (s.translator) return;
  s.translator = std::make_unique<DictionaryTranslator>();
  locker.unlock();
  QCoreApplication::installTranslator(s.translator.get());
}

void ReleaseTranslation() {
  SetResStringLoader({});
  DictionaryState &s = dictionaryState();
  std::unique_ptr<DictionaryTranslator> translator;
  {
    QMutexLocker locker(&s.lock);
    translator = std::move(s.translator);
    s.dictionary.clear();
    s.translations.clear();
    s.unknown.clear();
    s.unknownSeen.clear();
  }
  if (translator && QCoreApplication::instance()) QCoreApplication::removeTranslator(translator.get());
}

void InitTranslation() {
  LoadDictionary(DictionaryFilePath());
  LoadUnknownTexts(UnknownTextsFilePath());
  HookLoadResString();
}

void DoneTranslation() {
  SaveUnknownTexts(UnknownTextsFilePath());
  ReleaseTranslation();
}

}  // namespace core
