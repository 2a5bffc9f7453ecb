#include "core/ui/widgetdialoghost.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTreeView>
#include <QWindow>

#include "core/ui/captionfit.h"
#include "core/ui/forms.h"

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

// The dialogs belong to the main window, but the window manager stacks one
// over the window it was raised from: belonging to the main window alone,
// it would raise the main window over that one. Raised over a window that
// stays on top (a wait, the service records), it stays on top too.
void KeepAboveActiveWindow(QDialog &dialog) {
  const QWidget *active = QApplication::activeWindow();
  if (!active) return;
  if (active->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  if (active != dialog.parentWidget() && active->windowHandle()) {
    dialog.winId();
    dialog.windowHandle()->setTransientParent(active->windowHandle());
  }
}

}  // namespace

int WidgetDialogHost::messageBox(const MessageRequest &r) {
  QMessageBox box(core::DialogOwner());
  KeepAboveActiveWindow(box);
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
  KeepAboveActiveWindow(dialog);
  switch (r.mode) {
    case FileRequest::Open:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      break;
    case FileRequest::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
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
  const QFileInfo info(start);
  if (!start.isEmpty() && !info.isDir()) {
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  } else if (!start.isEmpty()) {
    dialog.setDirectory(start);
  }
  FitFileDialogColumns(dialog);
  if (dialog.exec() != QDialog::Accepted) return QString();
  if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().value(0);
}

}  // namespace core
