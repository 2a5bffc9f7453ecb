/*
 * Builds the paths of the result files that belong to the open database, does small file
 * operations, and edits the recent-file list and the input histories. The lists live in the global
 * Settings, so a change shows there at once, and nothing in this code writes it to disk. The find,
 * add and move operations on histories go through one dispatcher that hands them the right array
 * and count. Copying and deleting treat a source without data as success.
 */
#include "core/derivedfiles.h"

#include <QFile>
#include <QFileInfo>
#include <limits>

#include "core/fcfg.h"
#include "core/fileutils.h"

namespace core {

namespace {

QString resultFileName(const char16_t *extension, const char16_t *fixedName) {
  const QString folder = NormalizeDir(Settings.Adresare.STA);
  // completeBaseName drops just the last ending: with "net.v2.dbf" open, the ".STA" name is
  // "net.v2.STA".
  if (FileHasData(Settings.AktuDbf))
    return folder + QFileInfo(Settings.AktuDbf).completeBaseName() + QString::fromUtf16(extension);
  return folder + QString::fromUtf16(fixedName);
}

// Only A..Z and a..z are folded.
bool equalsIgnoringAsciiCase(const QString &a, const QString &b) {
  // Equal lengths are a precondition of the loop, which indexes both texts with the same i.
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= u'a' && x <= u'z') x -= 32;
    if (y >= u'a' && y <= u'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// Calls F with the entries and the count of one of the four histories;
// false for any other list number.
template <class F>
bool withHistory(int list, F f) {
  // The arrays differ in type (ShortText<30> for phone numbers, ShortText<255> for the others), so
  // F has to be a generic callable.
  switch (list) {
    case HistoryAt:
      f(Settings.HistAT, Settings.PocetHistAT);
      return true;
    case HistoryObecZpr:
      f(Settings.HistObecZpr, Settings.PocetHistObecZpr);
      return true;
    case HistoryTelCis:
      f(Settings.HistTelCis, Settings.PocetHistTelCis);
      return true;
    case HistoryAtCmd:
      f(Settings.HistATCmd, Settings.PocetHistATCmd);
      return true;
    default:
      return false;
  }
}

}  // namespace

QString GetStaFileName() { return resultFileName(u".STA", u"NONAME.STA"); }
QString GetLogFileName() { return resultFileName(u".LOG", u"NONAME.LOG"); }
QString GetGsmFileName() { return resultFileName(u".GSM", u"NODBF.GSM"); }
QString GetMerFileName() { return resultFileName(u".MER", u"NENI.MER"); }
QString GetSouFileName() { return resultFileName(u".SOU", u"NENI.SOU"); }

qint32 GetFileSizeOrZero(const QString &path) {
  qint32 size = 0;
  if (path.isEmpty() || !QFileInfo(path).isFile()) return 0;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  // Clamped before narrowing: a 3 GiB file gives 2147483647 instead of a negative number.
  size = qint32(qMin<qint64>(file.size(), std::numeric_limits<qint32>::max()));
  return size;
}

namespace {
bool failed(QString *error, const QString &why) {
  if (error) *error = why;
  return false;
}
}  // namespace

bool CopyTextFile(const QString &source, const QString &target, QString *error) {
  if (!FileHasData(source)) return true;
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return failed(error, in.errorString());
  // The whole source is in memory and closed before the target is truncated, so both paths may
  // name the same file.
  const QByteArray data = in.readAll();
  if (in.error() != QFileDevice::NoError) return failed(error, in.errorString());
  in.close();

  // A line ends at CR, LF or CR LF; a last line without an end counts too.
  QByteArray out;
  out.reserve(data.size() + data.size() / 16 + 2);
  qsizetype start = 0;
  for (qsizetype i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c != '\r' && c != '\n') continue;
    out += QByteArrayView(data).sliced(start, i - start);
    out += "\r\n";
    // Skipping the LF keeps a CR LF pair from counting as two ends: "a\r\nb" gives "a" and "b",
    // with no empty line between them.
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // After a final line end, start equals the size and nothing is added.
  if (start < data.size()) {
    out += QByteArrayView(data).sliced(start);
    out += "\r\n";
  }

  QFile file(target);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return failed(error, file.errorString());
  // flush pushes buffered bytes to the system, so that a failure such as a full disk is reported
  // here.
  if (file.write(out) != out.size() || !file.flush()) return failed(error, file.errorString());
  file.close();
  if (file.error() != QFileDevice::NoError) return failed(error, file.errorString());
  return true;
}

bool DeleteFileIfData(const QString &path, QString *error) {
  if (!FileHasData(path)) return true;
  QFile file(path);
  if (!file.remove()) return failed(error, file.errorString());
  return true;
}

bool IsRecentFile(const QString &path) {
  for (const QString &entry : Settings.Hist)
    if (equalsIgnoringAsciiCase(entry, path)) return true;
  return false;
}

void AddRecentFile(const QString &path) {
  // A path that differs from an entry only in ASCII case counts as known, and the old spelling
  // stays.
  if (IsRecentFile(path)) return;
  auto &hist = Settings.Hist;
  // Runs from the end so that each entry is copied before it is overwritten; the last one drops
  // out.
  for (int i = DbHistoryCapacity - 1; i > 0; --i) hist[i] = hist[i - 1];
  hist[0] = path;
}

void RemoveRecentFile(const QString &path) {
  if (path.isEmpty()) return;
  auto &hist = Settings.Hist;
  int kept = 0;
  // Compacts in place: kept never passes i, so no unread entry is overwritten. A, B, A, C without
  // A becomes B, C, and the freed slots are cleared below.
  for (int i = 0; i < DbHistoryCapacity; ++i)
    if (hist[i] != path) hist[kept++] = hist[i];
  for (int i = kept; i < DbHistoryCapacity; ++i) hist[i].clear();
}

quint8 FindHistoryEntry(int list, const QString &text) {
  quint8 found = 0;
  withHistory(list, [&](const auto &entries, quint8 count) {
    // The count is a byte that can exceed the array, hence the limit.
    const int used = qMin<int>(count, HistoryCapacity);
    for (int i = 0; i < used && !found; ++i)
      if (entries[i].str() == text) found = quint8(i + 1);
  });
  return found;
}

void AddHistoryEntry(int list, const QString &text) {
  withHistory(list, [&](auto &entries, quint8 &count) {
    // The count stops at the capacity, while the shift below always covers the whole array.
    if (count < HistoryCapacity) ++count;
    for (int i = HistoryCapacity - 1; i > 0; --i) entries[i] = entries[i - 1];
    entries[0] = text;  // the entry's capacity cuts it (30 for phone numbers)
  });
}

void MoveHistoryEntryToTop(int list, const QString &text, int position) {
  if (list != HistoryAt && list != HistoryObecZpr) return;
  // Position 0 is "not found": the newest entry must not be overwritten.
  if (position < 1 || position > HistoryCapacity) return;
  withHistory(list, [&](auto &entries, quint8 &) {
    // With position 3, entry 2 moves to 3 and entry 1 to 2; entries from 4 on stay.
    for (int i = position - 1; i > 0; --i) entries[i] = entries[i - 1];
    entries[0] = text;
  });
}

}  // namespace core
