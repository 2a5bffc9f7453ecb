/*
 * Shows a text file in one reused window. ViewTextFile finds the file, creates the window on first
 * use, hands over name, caption and heading, and calls Aktivace, which has LoadViewerFile fill the
 * grid. For monitoring files ShowRecordHeader then follows the scroll bar, taking the two lines
 * above the grid from PopisMon. Content starts at grid row 1, since row 0 is the fixed one.
 */
#include "core/ui/textviewer.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

#include "controls/ui/tenhstringgrid.h"
#include "core/dialoghost.h"
#include "core/fileutils.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "core/update.h"
#include "core/versionfile.h"
#include "core/waits.h"

namespace core {

// Becomes null by itself when the window is destroyed, for instance with its parent; the next
// ViewTextFile then builds a new one.
QPointer<TfView> fView;

namespace {

void ShowNotFound(const QString &name) {
  ShowInfo(TranslateText(QStringLiteral("File ")) + name + TranslateText(QStringLiteral(" not found!")));
}

}  // namespace

TfView::TfView(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fView"));
  setModal(false);
  resize(640, 460);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  labHlavicka = Named<QLabel>(this, u"labHlavicka");
  labHlavicka->setFont(fixed);
  labHlavicka->setWordWrap(true);
  labHlavicka->hide();
  labStaniceMOn = Named<QLabel>(this, u"labStaniceMOn");
  labStaniceMOn->setFont(fixed);
  labHlavMon = Named<QLabel>(this, u"labHlavMon");
  labHlavMon->setFont(fixed);
  Grid = Named<controls::TEnhStringGrid>(this, u"Grid");
  Grid->setFont(fixed);
  Grid->setColCount(1);
  Grid->setRowCount(2);
  Grid->setFixedCols(0);
  Grid->setFixedRows(1);
  // A whole line of the font and a pixel above and below it: a fixed
  // height would cut the descenders, and commas would read as full stops.
  Grid->setDefaultRowHeight(qMax(16, QFontMetrics(fixed).lineSpacing() + 2));
  Grid->setShowGrid(false);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->ShowHintAlways = true;
  connect(Grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ShowRecordHeader(); });
  PlaceGrid(false);
}

// Lays everything out from the current window size and the heading's text, so it must run again
// after either changes.
void TfView::PlaceGrid(bool monitoring) {
  labStaniceMOn->setVisible(monitoring);
  labHlavMon->setVisible(monitoring);
  const int line = qMax(16, labHlavMon->fontMetrics().lineSpacing());
  // The heading takes as many lines as the window's width leaves it, so
  // that all of it shows; the rest moves down below it.
  const bool heading = !labHlavicka->text().isEmpty();
  labHlavicka->setVisible(heading);
  Grid->setRowHidden(0, heading);  // the empty top row would stand under it
  int head = 0;
  if (heading) {
    const int h = labHlavicka->heightForWidth(width() - 16);
    labHlavicka->setGeometry(8, 6, width() - 16, h);
    head = h + 4;
  }
  // With a line height of 20 and no heading, the second label spans 28 to 48 and the grid starts
  // at 53, five pixels below it.
  const int top = head + (monitoring ? qMax(45, 2 * line + 13) : 5);
  labStaniceMOn->setGeometry(8, head + 6, width() - 16, line);
  labHlavMon->setGeometry(8, head + 8 + line, width() - 16, line);
  Grid->setGeometry(5, top, width() - 10, qMax(0, height() - top - 5));
  Grid->setColWidths(0, qMax(20, Grid->width() - 40));
}

void TfView::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  // isVisibleTo tells whether the label would show with the window, so the answer holds even while
  // the window itself is hidden.
  PlaceGrid(labStaniceMOn->isVisibleTo(this));
}

void TfView::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfView::LoadViewerFile(const QString &fileName) {
  QStringList lines;
  ReadTextLines(fileName, lines);
  ShowWait(TranslateText(QStringLiteral("Wait, please...")));
  const bool monitoring = IsMonitoringFile(fileName);
  const TViewerContent content = BuildViewerContent(lines, monitoring);
  // Set before the grid is refilled, because a scroll bar move during that calls ShowRecordHeader,
  // which reads it.
  PopisMon = content.PopisMon;
  // Three content rows give four grid rows. Empty content still keeps two, and the next line
  // blanks row 1 so that no former text stays there.
  Grid->setRowCount(qMax(2, int(content.Rows.size()) + 1));
  Grid->setCells(0, 1, QString());
  for (int i = 0; i < content.Rows.size(); ++i) Grid->setCells(0, i + 1, content.Rows[i]);
  PlaceGrid(monitoring);
  ShowRecordHeader();
  HideWait();
}

void TfView::ShowRecordHeader() {
  if (PopisMon.isEmpty()) {
    labStaniceMOn->hide();
    labHlavMon->hide();
    return;
  }
  const int i = RecordAtRow(PopisMon, Grid->TopRow());
  // With no record for the top row the labels keep their last texts.
  if (i < 0) return;
  labHlavMon->setText(PopisMon[i].Hlavicka);
  labStaniceMOn->setText(PopisMon[i].Popis);
}

void TfView::Aktivace() {
  if (!FileHasData(Soubor)) return;
  setWindowTitle(Hlavicka);
  QStringList lines;
  // This read only tests that the file opens; LoadViewerFile reads it again for the content.
  if (!ReadTextLines(Soubor, lines)) {
    ShowNotFound(Soubor);
    return;
  }
  LoadViewerFile(Soubor);
  Grid->setCurrent(0, Grid->RowCount() - 1);
  Grid->scrollToBottom();
  ShowRecordHeader();
}

void ViewTextFile(const QString &fileName, const QString &caption, const QString &heading) {
  // Relative names are looked up from the program folder. The current folder belongs to the whole
  // process and stays changed after the return.
  QDir::setCurrent(UpdateProgramFolder());
  const QString name = FindPathCaseInsensitive(fileName);
  if (!FileHasData(name)) {
    ShowNotFound(fileName);
    return;
  }
  if (!fView) {
    fView = new TfView(core::DialogOwner());
    // Closing only hides the window, so the next call finds it and its translation ready.
    fView->setAttribute(Qt::WA_DeleteOnClose, false);
    TranslateForm(fView);
  }
  fView->Soubor = name;
  // Clears the previous file's rows first, so they don't remain if Aktivace returns before
  // loading.
  fView->Grid->setRowCount(2);
  fView->Grid->setCells(0, 1, QString());
  // Must precede Aktivace: PlaceGrid reads this text to reserve the heading's space and hide row
  // 0.
  fView->labHlavicka->setText(heading);
  fView->Hlavicka = caption;
  fView->Aktivace();
  if (QWidget *main = fView->parentWidget()) {
    const QRect r = main->frameGeometry();
    // Centres the viewer on its parent: a 640 by 460 window over a centre of (500, 400) goes to
    // (180, 170).
    fView->move(r.center() - QPoint(fView->width() / 2, fView->height() / 2));
  }
  BringToFront(fView);
  // Only a shown grid knows its height: scroll to the end again.
  fView->Grid->scrollToBottom();
  fView->ShowRecordHeader();
}

}  // namespace core
