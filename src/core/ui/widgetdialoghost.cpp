#include "core/ui/widgetdialoghost.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QTreeView>
#include <QWindow>

#include "core/globprom.h"
#include "core/ui/captionfit.h"
#include "core/ui/forms.h"
#include "core/ui/waitwindows.h"

namespace core {

namespace {
struct ButtonMap {
  int ours;
  QMessageBox::StandardButton qt;
};
constexpr ButtonMap kButtons[] = {
    {mbOk, QMessageBox::Ok},         {mbCancel, QMessageBox::Cancel}, {mbYes, QMessageBox::Yes},
    {mbNo, QMessageBox::No},         {mbAbort, QMessageBox::Abort},   {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
};

// The box sizes itself to its text and buttons; a spacer over its whole
// grid makes it at least wide enough for its caption and, for a large
// question, 600 x 260 with room for the text of 400 x 150.
void SizeMessageBox(QMessageBox &box, const MessageRequest &r) {
  auto *grid = qobject_cast<QGridLayout *>(box.layout());
  if (!grid) return;
  int left = 0, top = 0, right = 0, bottom = 0;
  grid->getContentsMargins(&left, &top, &right, &bottom);
  int width = CaptionWidth(box.windowTitle());
  int height = 0;
  if (r.large) {
    width = qMax(width, 600);
    height = 260;
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
      label->setMinimumSize(400, 150);
  }
  grid->addItem(new QSpacerItem(qMax(0, width - left - right), qMax(0, height - top - bottom),
                                QSizePolicy::Minimum, QSizePolicy::Minimum),
                0, 0, grid->rowCount(), grid->columnCount());
}

// Qt's own file dialog lists its columns at fixed widths that cut a long
// date or file type in the middle. Size, type and date are kept as wide as
// their texts, the name takes the rest of a view wide enough for all four.
void FitFileDialogColumns(QFileDialog &dialog) {
  auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
  if (!view) return;  // the platform's own dialog
  QHeaderView *header = view->header();
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(40);
  for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  dialog.resize(qMax(dialog.width(), 760), qMax(dialog.height(), 440));
}

// The window that stays on top for the time being: a wait or a timed
// message, gone as soon as what it waits for has ended.
bool IsWaitWindow(const QWidget *w) {
  return qobject_cast<const TfWait *>(w) || qobject_cast<const TfWait2 *>(w);
}

bool StaysOnTop(const QWidget *w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

// A window of the program that Modal could stand over: shown, not
// minimised, a window of its own (no popup, tooltip or splash).
bool CanStandOver(const QWidget *w, const QWidget &modal) {
  if (!w || w == &modal || !w->isWindow() || !w->isVisible() || w->isMinimized() || !w->windowHandle())
    return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

QWidget *AskingWindow(const QWidget &modal);

// While a dialog host lives: the program's windows in the order they were
// last shown or activated, each of which the window manager put on the top
// of its layer; and every modal window, as it is shown, made transient for
// the window it is asked from, which the window manager then keeps it over.
// The dialogs belong to the main window (DialogOwner): belonging to it
// alone, a dialog would raise the main window over the window it came from,
// and one asked from a window that stays on top (the service records, the
// journal, a wait) would open under it. Set as the window shows, the
// transient reaches a form that runs an exec() of its own too, and it needs
// no native window made before Qt makes it.
class StackingWatch : public QObject {
 public:
  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::WindowActivate) || !watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!w->isWindow()) return false;
    if (type == QEvent::Show && !event->spontaneous() && w->isModal() && w->windowHandle())
      if (const QWidget *over = AskingWindow(*w)) w->windowHandle()->setTransientParent(over->windowHandle());
    raised.removeIf([w](const QPointer<QWidget> &p) { return p.isNull() || p == w; });
    raised.append(w);
    return false;
  }
  QList<QPointer<QWidget>> raised;
};

StackingWatch *watch = nullptr;
int hosts = 0;

// The window a modal window is asked from: the topmost shown window that
// stays on top, as nothing can stand over it, also one shown a moment ago,
// before the window manager made it the active one while the main window
// still is. A wait counts only when no other window stays on top: it goes
// soon, and a dialog left standing over nothing would go under the window
// the wait was over at the next click there. With none on top, the active
// window.
QWidget *AskingWindow(const QWidget &modal) {
  QList<QWidget *> order;  // the most recently raised first
  if (watch)
    for (auto it = watch->raised.crbegin(); it != watch->raised.crend(); ++it)
      if (*it) order.append(*it);
  for (QWidget *w : QApplication::topLevelWidgets())
    if (!order.contains(w)) order.append(w);
  QWidget *wait = nullptr;
  for (QWidget *w : order) {
    if (!CanStandOver(w, modal) || !StaysOnTop(w)) continue;
    if (!IsWaitWindow(w)) return w;
    if (!wait) wait = w;
  }
  if (wait) return wait;
  QWidget *active = QApplication::activeWindow();
  return CanStandOver(active, modal) ? active : nullptr;
}

// Set while a window stays on top only for the window it stood over.
const char kOnTopForAsker[] = "qxOnTopForAsker";

}  // namespace

// The flag is set while the window is hidden: once it shows, a change of
// it would make Qt replace the native window behind the widget's back.
void StandOverAskingWindow(QWidget &modal) {
  if (modal.isVisible()) return;
  const QWidget *over = AskingWindow(modal);
  const bool onTop = over && StaysOnTop(over);
  if (StaysOnTop(&modal) == onTop || (!onTop && !modal.property(kOnTopForAsker).toBool())) return;
  modal.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  modal.setProperty(kOnTopForAsker, onTop);
}

WidgetDialogHost::WidgetDialogHost() {
  if (!QCoreApplication::instance()) return;
  if (hosts++ == 0) {
    watch = new StackingWatch;
    QCoreApplication::instance()->installEventFilter(watch);
  }
  counted_ = true;
}

WidgetDialogHost::~WidgetDialogHost() {
  if (!counted_ || --hosts > 0) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(watch);
  delete watch;
  watch = nullptr;
}

int WidgetDialogHost::messageBox(const MessageRequest &r) {
  QMessageBox box(core::DialogOwner());
  StandOverAskingWindow(box);
  switch (r.kind) {
    case MsgKind::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MsgKind::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MsgKind::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case MsgKind::Question:
      box.setIcon(QMessageBox::Question);
      break;
  }
  box.setWindowTitle(r.caption.isEmpty() ? QApplication::applicationName() : r.caption);
  box.setText(r.text);
  QMessageBox::StandardButtons buttons;
  for (const auto &b : kButtons)
    if (r.buttons & b.ours) buttons |= b.qt;
  if (!buttons) buttons = QMessageBox::Ok;
  box.setStandardButtons(buttons);
  for (const auto &b : kButtons)
    if (r.defaultButton == b.ours) box.setDefaultButton(b.qt);
  SizeMessageBox(box, r);
  const int pressed = box.exec();
  for (const auto &b : kButtons)
    if (pressed == b.qt) return b.ours;
  return (r.buttons & mbCancel) ? mbCancel : ((r.buttons & mbNo) ? mbNo : mbOk);
}

namespace {
// The dialog adds the selected filter's ending only to a name without a dot;
// a name such as "walk.v2" gets it from FileDialog afterwards. It gets it
// here before the dialog looks for an existing file, so that the overwrite
// question names the file that will be written.
class EndingSaveDialog : public QFileDialog {
 public:
  EndingSaveDialog(QWidget *parent, const QString &caption, const QString &filters)
      : QFileDialog(parent, caption), filters_(filters) {}

 protected:
  void accept() override {
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QStringList files = selectedFiles();
    if (acceptMode() == AcceptSave && edit && !edit->text().isEmpty() && files.size() == 1 &&
        !QFileInfo(files[0]).isDir()) {
      const QString named = WithFilterEnding(files[0], filters_, selectedNameFilter());
      if (named.size() > files[0].size() && named.startsWith(files[0]))
        edit->setText(edit->text() + named.mid(files[0].size()));
    }
    QFileDialog::accept();
  }

 private:
  QString filters_;
};
}  // namespace

QString WidgetDialogHost::fileDialog(const FileRequest &r, QString *chosenFilter) {
  QString start = r.folder;
  if (!r.fileName.isEmpty()) start = r.folder.isEmpty() ? r.fileName : r.folder + u'/' + r.fileName;
  EndingSaveDialog dialog(core::DialogOwner(), r.caption, r.filter);
  StandOverAskingWindow(dialog);
  switch (r.mode) {
    case FileRequest::Open:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      break;
    case FileRequest::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      // Asked twice, the user would answer the same question again.
      dialog.setOption(QFileDialog::DontConfirmOverwrite, r.callerAsksOverwrite);
      break;
    case FileRequest::Folder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      start = r.folder;
      break;
  }
  if (r.mode != FileRequest::Folder && !r.filter.isEmpty()) dialog.setNameFilter(r.filter);
  if (r.mode == FileRequest::Save) {
    // The dialog adds the selected filter's ending itself, so that its own
    // overwrite question names the file that will be written.
    auto suffix = [&dialog](const QString &filter) { dialog.setDefaultSuffix(FilterEnding(filter).mid(1)); };
    suffix(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffix);
  }
  // As the static functions do: a start naming a file opens its folder with
  // the file chosen.
  // A folder that does not exist (a settings folder not made yet, which
  // NormalizeDir gives as "") is no name to propose, and the dialog opens in
  // the program folder: left alone it would open wherever an earlier dialog
  // was left.
  const QString programFolder = ProgramDir.isEmpty() ? QDir::currentPath() : ProgramDir;
  // A relative start is taken in the program folder, as the settings' folders are.
  const QFileInfo info(QDir(programFolder), start);
  if (!start.isEmpty() && !info.isDir() && !r.fileName.isEmpty()) {
    const QFileInfo folder(info.absolutePath());
    dialog.setDirectory(folder.isDir() ? folder.absoluteFilePath() : programFolder);
    dialog.selectFile(info.fileName());
  } else if (!start.isEmpty() && info.isDir()) {
    dialog.setDirectory(info.absoluteFilePath());
  } else {
    dialog.setDirectory(programFolder);
  }
  FitFileDialogColumns(dialog);
  if (dialog.exec() != QDialog::Accepted) return QString();
  if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().value(0);
}

}  // namespace core
