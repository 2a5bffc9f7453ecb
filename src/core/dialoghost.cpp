#include "core/dialoghost.h"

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

QString FilterEnding(const QString &filter) {
  QString first = filter.section(QStringLiteral(";;"), 0, 0).trimmed();
  // "Name (patterns)", or the patterns alone.
  const qsizetype open = first.lastIndexOf(u'('), close = first.lastIndexOf(u')');
  if (open >= 0 && close > open) first = first.mid(open + 1, close - open - 1);
  const QString pattern = first.split(u' ', Qt::SkipEmptyParts).value(0);
  if (!pattern.startsWith(QStringLiteral("*.")) || pattern.size() < 3) return QString();
  const QString ending = pattern.mid(1);
  for (const QChar c : ending.mid(1))
    if (c == u'*' || c == u'?' || c == u'[') return QString();
  return ending;
}

QString WithFilterEnding(const QString &path, const QString &filter) {
  const QString ending = FilterEnding(filter);
  const QString name = path.section(u'/', -1);
  if (ending.isEmpty() || name.isEmpty()) return path;
  // "Walk2." asks for an ending as much as "Walk2" does.
  if (name.endsWith(u'.')) return path + ending.mid(1);
  return name.lastIndexOf(u'.') > 0 ? path : path + ending;
}

QString FileDialog(const FileRequest &request) {
  if (!g_host) return QString();
  QString chosenFilter;
  const QString path = g_host->fileDialog(request, &chosenFilter);
  if (request.mode != FileRequest::Save || path.isEmpty()) return path;
  // A name typed without its ending would not be listed by the filter that
  // opens it again.
  return WithFilterEnding(path, chosenFilter.isEmpty() ? request.filter : chosenFilter);
}

}  // namespace core
