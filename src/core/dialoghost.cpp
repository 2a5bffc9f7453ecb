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

QString FileDialog(const FileRequest &request) { return g_host ? g_host->fileDialog(request) : QString(); }

}  // namespace core
