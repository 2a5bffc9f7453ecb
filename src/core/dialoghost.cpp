#include "core/dialoghost.h"

#include <QDir>

#include "core/cp1250.h"
#include "core/translate.h"
#include "core/waits.h"

namespace core {

namespace {
DialogHost *g_host = nullptr;

int defaultAnswer(const MessageRequest &r) { return r.defaultButton != mbNone ? r.defaultButton : mbOk; }
}  // namespace

DialogHost *SetDialogHost(DialogHost *host) {
  DialogHost *old = g_host;
  g_host = host;
  return old;
}

DialogHost *CurrentDialogHost() { return g_host; }

int MessageBox(const MessageRequest &request) {
  // Nothing is said or asked about a run whose window the user left: the
  // answer is Esc's.
  if (WaitLeft()) {
    if (request.buttons & mbCancel) return mbCancel;
    if (request.buttons & mbNo) return mbNo;
    return mbNone;
  }
  return g_host ? g_host->messageBox(request) : defaultAnswer(request);
}

static void show(MsgKind kind, const QString &text, const QString &caption) {
  MessageRequest r;
  r.kind = kind;
  r.text = text;
  r.caption = caption;
  MessageBox(r);
}

void ShowInfo(const QString &text, const QString &caption) { show(MsgKind::Information, text, caption); }
void ShowWarning(const QString &text, const QString &caption) { show(MsgKind::Warning, text, caption); }
void ShowError(const QString &text, const QString &caption) { show(MsgKind::Error, text, caption); }

namespace {
// The patterns of one filter: "Name (patterns)", or the patterns alone.
QStringList filterPatterns(const QString &filter) {
  QString patterns = filter.trimmed();
  const qsizetype open = patterns.lastIndexOf(u'('), close = patterns.lastIndexOf(u')');
  if (open >= 0 && close > open) patterns = patterns.mid(open + 1, close - open - 1);
  return patterns.split(u' ', Qt::SkipEmptyParts);
}

// "*.ending" with no wildcard after its first character.
bool isEndingPattern(const QString &pattern) {
  if (!pattern.startsWith(QStringLiteral("*.")) || pattern.size() < 3) return false;
  for (const QChar c : QStringView(pattern).mid(2))
    if (c == u'*' || c == u'?' || c == u'[') return false;
  return true;
}
}  // namespace

QString FilterEnding(const QString &filter) {
  const QString pattern = filterPatterns(filter.section(QStringLiteral(";;"), 0, 0)).value(0);
  return isEndingPattern(pattern) ? pattern.mid(1) : QString();
}

QString WithFilterEnding(const QString &path, const QString &filters, const QString &chosen) {
  const QString ending = FilterEnding(chosen.isEmpty() ? filters : chosen);
  const QString name = path.section(u'/', -1);
  if (ending.isEmpty() || name.isEmpty()) return path;
  // A name with an ending one of the offered filters lists stays as it is,
  // in either case: "walk.dbr", or "x.xrf" when ".rf" is chosen. Any other
  // dot is part of the name ("walk.v2").
  for (const QString &filter : (filters + QStringLiteral(";;") + chosen).split(QStringLiteral(";;")))
    for (const QString &pattern : filterPatterns(filter))
      if (isEndingPattern(pattern) && name.size() > pattern.size() - 1 &&
          name.endsWith(QStringView(pattern).mid(1), Qt::CaseInsensitive))
        return path;
  // "Walk2." asks for an ending as much as "Walk2" does.
  if (name.endsWith(u'.')) return path + ending.mid(1);
  return path + ending;
}

QString FileDialog(const FileRequest &request) {
  if (!g_host || WaitLeft()) return QString();
  QString chosenFilter;
  const QString path = g_host->fileDialog(request, &chosenFilter);
  if (request.mode != FileRequest::Save || path.isEmpty()) return path;
  // A name typed without its ending would not be listed by the filter that
  // opens it again.
  return WithFilterEnding(path, request.filter, chosenFilter);
}

QString UnkeptPathText(const QString &path) {
  if (FitsCp1250(path)) return QString();
  return TranslateText(
             QStringLiteral("The name %1 holds characters this program cannot store; rename the file or "
                            "choose another."))
      .arg(QDir::toNativeSeparators(path));
}

QString KeptFileDialog(const FileRequest &request) {
  const QString path = FileDialog(request);
  const QString refusal = UnkeptPathText(path);
  if (refusal.isEmpty()) return path;
  ShowError(refusal);
  return QString();
}

}  // namespace core
