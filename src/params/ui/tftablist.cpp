/*
 * Shows a difference report file in one reused window and, on request, takes over the database
 * values. ShowDifferenceList is the way in: it gets the window from TabListWindow, ties it to the
 * active modal window, stores the file name in Soubor and only then calls AKtivace, which reads
 * the file of that name. butDBFClick replaces the values and emits DbfUsed for whoever displays
 * them.
 */
#include "params/ui/tftablist.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include "controls/ui/tlistboxex.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "core/waits.h"
#include "params/compare.h"
#include "params/paramwindowfill.h"

namespace params {

TfTabList::TfTabList(QWidget *parent)
    : QDialog(parent),
      lParam_(core::Named<QLabel>(this, u"Label1")),
      lStation_(core::Named<QLabel>(this, u"Label2")),
      lDbf_(core::Named<QLabel>(this, u"Label3")),
      ListBox1_(core::Named<controls::TListBoxEx>(this, u"ListBox1")),
      butDBF_(core::Named<QPushButton>(this, u"butDBF")),
      butKonec_(core::Named<QPushButton>(this, u"butKonec")) {
  setObjectName(QStringLiteral("fTabList"));
  setWindowTitle(QStringLiteral("Parameters difference between station and database"));
  lParam_->setText(QStringLiteral("Parameter"));
  lStation_->setText(QStringLiteral("Station"));
  lDbf_->setText(QStringLiteral("DBF"));
  butDBF_->setText(QStringLiteral("&Use DBF"));
  butKonec_->setText(QStringLiteral("&Quit"));
  connect(butDBF_, &QPushButton::clicked, this, &TfTabList::butDBFClick);
  connect(butKonec_, &QPushButton::clicked, this, &QDialog::close);
  resize(760, 420);
  core::NoDefaultButton(this);
}

void TfTabList::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  const int w = width(), h = height();
  // The headings stand at the list's left edge plus its tab positions from AKtivace: 5 + 270 = 275
  // and 5 + 450 = 455. A change to one of them needs the same change to the other.
  lParam_->setGeometry(5, 8, 260, 20);
  lStation_->setGeometry(275, 8, 170, 20);
  lDbf_->setGeometry(455, 8, 140, 20);
  // In a window 420 high the list runs from 32 to 352 and the buttons start at 370.
  ListBox1_->setGeometry(5, 32, w - 10, h - 100);
  butDBF_->setGeometry(w - 230, h - 50, 105, 30);
  butKonec_->setGeometry(w - 115, h - 50, 105, 30);
}

void TfTabList::AKtivace() {
  ListBox1_->setTabString(QStringLiteral("270|0;450|0;600|0;"));
  // Cleared before the file is opened, so that a failure does not leave the previous report on
  // view under the new name.
  ListBox1_->clear();
  QFile f(Soubor);
  if (!f.open(QIODevice::ReadOnly)) {
    core::ShowError(core::TranslateText(QStringLiteral("File ")) + Soubor +
                    core::TranslateText(QStringLiteral(" not found!")));
    return;
  }
  QString text = core::FromCp1250(f.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(u'\n');
  // A file that ends in a line break gives an empty last piece: "a", "b" and "" for two lines.
  // Only that one is removed; blank lines inside the report stay.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  ListBox1_->addItems(lines);
}

void TfTabList::butDBFClick() {
  // The editor's write in progress sends the blocks as they were: they are
  // not replaced under it.
  if (core::WindowWaitUnderWay()) return;
  const TParFileReports reports;
  UseDbfValues();
  // Emitted after UseDbfValues, so that receivers refill from the new values and not from the old
  // ones.
  emit DbfUsed();
  close();
}

TfTabList &TabListWindow() {
  // Closing only hides the window, but ShowDifferenceList may give it a parent that destroys it
  // along with itself. The QPointer then becomes null and the next call builds a new window.
  static QPointer<TfTabList> window;
  if (!window) {
    window = new TfTabList;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    core::TranslateForm(window);
  }
  return *window;
}

void ShowDifferenceList(const QString &fileName, const QString &header) {
  TfTabList &w = TabListWindow();
  // Opened from a modal window (the editor), the list belongs to it: else
  // it opens behind the editor and takes no input while the editor runs.
  if (QWidget *owner = QApplication::activeModalWidget(); owner && owner != &w && w.parentWidget() != owner)
    w.setParent(owner, w.windowFlags() | Qt::Window);
  w.Soubor = fileName;
  w.Hlavicka = header;
  w.AKtivace();
  core::BringToFront(&w);
}

}  // namespace params
