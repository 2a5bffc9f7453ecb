/*
 * Shows three windows about links and relay tables. ShowFretMatrix prints one of two link matrices
 * as hex bytes in a grid, with a line above telling which one. ShowLinkErrors lists the map's link
 * errors and lets the user hide or show one-way links, a choice shared with the map window through
 * AsymmetricLinksHidden. ShowServiceView opens a set of read-only memos, three of which get a
 * header of hex numbers.
 */
#include "routing/ui/tfmatpret.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/ui/tstringgrid.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/linkmatrix.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "routing/aretfile.h"

namespace routing {

// Outlives the error window. When a map window exists, the constructor of TfZobrChyby overwrites
// it with the map's own setting.
bool AsymmetricLinksHidden = false;

TfMatPRET::TfMatPRET(QWidget *parent)
    : QDialog(parent),
      labMatice_(core::Named<QLabel>(this, u"labMatice")),
      Grid_(core::Named<controls::TStringGrid>(this, u"Grid")) {
  setObjectName(QStringLiteral("fMatPRET"));
  setWindowTitle(QStringLiteral("FRET matrix"));
  labMatice_->setWordWrap(true);
  Grid_->setFixedCols(1);
  Grid_->setFixedRows(1);
  Grid_->setDefaultRowHeight(16);
  auto *main = new QVBoxLayout(this);
  main->addWidget(labMatice_);
  main->addWidget(Grid_, 1);
  resize(700, 500);
  core::FormBuilt(this);
}

void ShowFretMatrix(int which) {
  // Limits the walk to the stations the matrix can hold; rows and columns run from 1 to n. With no
  // stations no window opens.
  const int n = qMin<int>(core::CurrentNetworkView().DbStationCount(), network::MaxLinkStations);
  if (n == 0) return;
  TfMatPRET form;
  const network::TLinkMatrix &m = which == 1 ? network::RelayLinkMatrix : AretMatrix;
  // Both menu items open a window of the same title: the line above the
  // grid says which matrix it is.
  bool empty = true;
  // Both loops stop at the first entry that is not 0; only a matrix of zeros leaves empty true.
  for (int r = 1; r <= n && empty; ++r)
    for (int c = 1; c <= n && empty; ++c) empty = m(r, c) == 0;
  // The window is translated when built: the line's texts are translated here.
  QString what =
      which == 1
          ? core::TranslateText(QStringLiteral("Links of the stations' relay tables (row: from, column: to; "
                                               "01 radio, x2 cable on port x)"))
          : core::TranslateText(QStringLiteral("Links reported in the ARET text file (row: from, column: to; "
                                               "01 radio, 04 weak, 80 cable)"));
  if (empty)
    what +=
        u'\n' +
        (which == 1
             ? core::TranslateText(QStringLiteral("No station's relay table names a link."))
             : core::TranslateText(QStringLiteral("None: no ARET text file has been shown on the map yet, "
                                                  "or it reports no link.")));
  // The label is private to the form and is found by its object name, which must stay the same as
  // in the constructor, or findChild returns null.
  form.findChild<QLabel *>(QStringLiteral("labMatice"))->setText(what);

  controls::TStringGrid *g = form.Grid();
  g->setColCount(n + 1);
  g->setRowCount(n + 1);
  g->setCells(0, 0, QStringLiteral("---"));
  // A column as wide as its station's shortcut, so every column can be told.
  const QFontMetrics metrics(g->font());
  const int pad = 2 * g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 8;
  // Collects the width for column 0, which shows the same shortcuts as row heads: it starts from
  // the corner text and grows to the widest shortcut, with at least 64 pixels. The station columns
  // get at least 32 each.
  int rowHeads = metrics.horizontalAdvance(QStringLiteral("---")) + pad;
  for (int i = 1; i <= n; ++i) {
    const QString shortcut = core::GetStationShortcut(i);
    g->setCells(i, 0, shortcut);
    g->setCells(0, i, shortcut);
    const int width = metrics.horizontalAdvance(shortcut.trimmed()) + pad;
    g->setColWidths(i, qMax(32, width));
    rowHeads = qMax(rowHeads, width);
  }
  g->setColWidths(0, qMax(64, rowHeads));
  // The grid takes column before row and the matrix row before column, so m(r, c) goes to cell (c,
  // r). Values are padded to two digits: 4 is shown as "04".
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c)
      g->setCells(c, r, QStringLiteral("%1").arg(m(r, c), 2, 16, QLatin1Char('0')).toUpper());
  core::RunForm(form);
}

TfZobrChyby::TfZobrChyby(QWidget *parent)
    : QDialog(parent),
      List_(core::Named<QListWidget>(this, u"List")),
      Button2_(core::Named<QPushButton>(this, u"Button2")),
      rNesymSpoje_(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("fZobrChyby"));
  setWindowTitle(QStringLiteral("List of errors"));
  Button2_->setText(QStringLiteral("&Ok"));
  auto *box = core::Named<QGroupBox>(this, u"rNesymSpoje");
  box->setTitle(QStringLiteral("Asymmetric connection"));
  auto *bl = new QHBoxLayout(box);
  auto *display = core::Named<QRadioButton>(box, u"rNesymSpojeDisplay");
  auto *hide = core::Named<QRadioButton>(box, u"rNesymSpojeHide");
  display->setText(QStringLiteral("Display"));
  hide->setText(QStringLiteral("Hide"));
  // The ids 0 for Display and 1 for Hide are the values MinulyIndex holds and rNesymSpojeClick
  // receives.
  rNesymSpoje_->addButton(display, 0);
  rNesymSpoje_->addButton(hide, 1);
  bl->addWidget(display);
  bl->addWidget(hide);
  // The map's menu item may have switched the one-way lines since.
  if (network::Kestun) AsymmetricLinksHidden = network::Kestun->HideOneWayLinks;
  MinulyIndex = AsymmetricLinksHidden ? 1 : 0;
  // Checking a button from code does not emit idClicked, so opening the window leaves the map as
  // it is.
  rNesymSpoje_->button(MinulyIndex)->setChecked(true);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(box);
  bottom->addStretch(1);
  bottom->addWidget(Button2_);
  auto *main = new QVBoxLayout(this);
  main->addWidget(List_, 1);
  main->addLayout(bottom);
  resize(520, 360);
  connect(Button2_, &QPushButton::clicked, this, &QDialog::accept);
  connect(rNesymSpoje_, &QButtonGroup::idClicked, this, [this](int id) { rNesymSpojeClick(id); });
  core::FormBuilt(this);
}

void TfZobrChyby::rNesymSpojeClick(int item) {
  // idClicked also arrives when the chosen button is clicked again; without this test the map
  // would be switched once more for nothing.
  if (item == MinulyIndex) return;
  MinulyIndex = item;
  // Without a map window only the flag changes.
  network::TKestun *w = network::Kestun;
  if (item == 1) {
    if (w) w->HideAsymmetricLinks();
    AsymmetricLinksHidden = true;
  } else {
    if (w) {
      w->AktivujObrazPRET();
      w->ShowAsymmetricLinks();
    }
    AsymmetricLinksHidden = false;
  }
}

void ShowLinkErrors() {
  // Built before the list is tested, so the flag is brought in line with the map even when there
  // are no errors and no window appears.
  TfZobrChyby form;
  if (network::SeznamChybSpoju.isEmpty()) return;
  form.findChild<QListWidget *>(QStringLiteral("List"))->addItems(network::SeznamChybSpoju);
  core::RunForm(form);
}

TfServis::TfServis(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fServis"));
  setWindowTitle(QStringLiteral("Service"));
  // The order matters: Fill addresses the memos by their position here, with 0, 1 and 6 standing
  // for memoSmerTab, memoParam and memoExr.
  const struct {
    const char16_t *name;
    const char *label;
  } memos[] = {{u"memoSmerTab", "Smerovaci tabulka"},
               {u"memoParam", "PARAM"},
               {u"memoCom1", "Com1"},
               {u"memoCom2", "Com2"},
               {u"memoCom3", "Com3"},
               {u"memoRetrTab", "Relat. table"},
               {u"memoExr", "Extended"},
               {u"memKab", "Cabl.conn."}};
  auto *grid = new QGridLayout(this);
  int i = 0;
  for (const auto &m : memos) {
    auto *memo = core::Named<QPlainTextEdit>(this, m.name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFont(QStringLiteral("Monospace")));
    memos_ << memo;
    // Two memos stand side by side, and each pair takes two grid rows, labels above memos. For i =
    // 5 the label is in row 4, column 1 and the memo in row 5.
    grid->addWidget(new QLabel(QString::fromLatin1(m.label), this), (i / 2) * 2, i % 2);
    grid->addWidget(memo, (i / 2) * 2 + 1, i % 2);
    ++i;
  }
  resize(900, 640);
  core::FormBuilt(this);
}

void TfServis::Fill(const QString &header) {
  for (QPlainTextEdit *m : std::as_const(memos_)) m->clear();
  for (int k : {0, 1, 6}) {
    memos_[k]->appendPlainText(header);
    // Appending can leave the view at the end of the very long line; moving the cursor to the
    // start brings the beginning back into sight.
    memos_[k]->moveCursor(QTextCursor::Start);
  }
}

QString ServiceHeader() {
  // Each number takes three characters, so number i starts at offset 16 + 3 * (i - 1): 0A, the
  // tenth, at 43. The whole header has 16 + 254 * 3 = 778 characters.
  QString h(16, u' ');
  for (int i = 1; i <= 0xFE; ++i) h += QStringLiteral("%1 ").arg(i, 2, 16, QLatin1Char('0')).toUpper();
  return h;
}

void ShowServiceView() {
  network::TDBXML &db = network::Dbf1;
  // The records are walked, nothing is read; the database keeps its state
  // and position (closing it here would drop unsaved changes).
  const network::TZalozkaXML mark = db.GetBookmark();
  const bool wasActive = db.Active();
  if (!wasActive) db.SetActive(true);
  db.First();
  TfServis form;
  form.Fill(ServiceHeader());
  while (!db.Eof()) db.Next();
  // Undoes the moves made by First and Next, so other users of Dbf1 find the position bookmarked
  // before the walk.
  db.GotoBookmark(mark);
  core::RunForm(form);
}

}  // namespace routing
