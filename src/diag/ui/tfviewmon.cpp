/*
 * Shows a monitoring file as runs, frames and frame data. Open loads the runs; choosing a run or
 * editing a filter field calls FilterAndFill, which copies the passing frames into ZpravaPar, and
 * the table model reads that list through a pointer. Moving the current row sets VybranyRadek,
 * from which RefreshDisplays renews the position, the time and the data. Both searches leave their
 * hits in Marks as 0-based rows, while VybranyRadek counts from 1, so conversions by one run
 * through the code. The window's geometry passes from one use to the next through core::Settings.
 */
#include "diag/ui/tfviewmon.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "core/ui/windowplace.h"

namespace diag {

using namespace Qt::StringLiterals;

namespace {
using core::Tr;

// A selected marked row stays told apart from a selected plain one: green
// behind yellow text, whether the grid has the focus or not.
class TMarkedRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base call fills the option, so the colours can only be set after it. Unmarked rows leave
  // with the ordinary selection colours.
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(TViewMonModel::MarkedRole).toBool()) return;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      option->palette.setColor(g, QPalette::Highlight, QColor(0x00, 0x80, 0x00));
      option->palette.setColor(g, QPalette::HighlightedText, QColor(Qt::yellow));
    }
  }
};
}  // namespace

// --- model

int TViewMonModel::rowCount(const QModelIndex &parent) const {
  // A valid parent is a cell, and cells have no children in a flat table. Without a message list
  // the table is empty, which is the state between the two Fill calls of FilterAndFill.
  return parent.isValid() || !messages_ ? 0 : int(messages_->size());
}
int TViewMonModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1; }

QVariant TViewMonModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || !messages_) return {};
  // The two leading spaces exist on screen only; searches and time parsing work on Obsah itself.
  if (role == Qt::DisplayRole) return u"  "_s + (*messages_)[index.row()].Obsah;
  if (role == Qt::BackgroundRole && marks_.contains(index.row())) return QColor(Qt::yellow);
  if (role == MarkedRole) return marks_.contains(index.row());
  return {};
}

QVariant TViewMonModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return header_;
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

// Keeps the pointer, not a copy: the list must outlive its use here and must not change while the
// model holds it. A caller that wants to change it first passes nullptr. Marks are row numbers, so
// they mean nothing for a new list and are dropped.
void TViewMonModel::Fill(const QString &header, const TZpravyMon *messages) {
  beginResetModel();
  header_ = header;
  messages_ = messages;
  marks_.clear();
  endResetModel();
}

void TViewMonModel::SetMarks(const QSet<int> &marks) {
  marks_ = marks;
  // Rows that lost a mark need repainting as much as rows that gained one, so the whole column is
  // reported. An empty table has no valid index to report.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

// --- window

TfViewMon::TfViewMon(QWidget *parent) : QDialog(parent) {
  setObjectName(u"fViewMon"_s);
  QFont fixed(u"Courier New"_s);
  fixed.setStyleHint(QFont::Monospace);
  fixed.setPointSize(9);

  // The outer splitter stacks Panel1, with the runs and the data, above the filters, the grid and
  // the search pages. The height of Panel1 is the split position that is remembered.
  Splitter = core::Named<QSplitter>(this, u"Splitter2");
  Splitter->setOrientation(Qt::Vertical);
  Panel1 = core::Named<QWidget>(Splitter, u"Panel1");
  auto *top = new QSplitter(Qt::Horizontal, Panel1);
  top->setObjectName(u"Splitter1"_s);
  auto *stationBox = new QWidget(top);
  auto *stationLayout = new QVBoxLayout(stationBox);
  stationLayout->setContentsMargins(0, 0, 0, 0);
  stationLayout->addWidget(new QLabel(u"Station"_s, stationBox));
  ListHlav = core::Named<QListWidget>(stationBox, u"ListHlav");
  core::KeepCurrentRowHighlighted(ListHlav);  // the messages shown are the current run's
  stationLayout->addWidget(ListHlav);
  auto *dataBox = new QWidget(top);
  auto *dataLayout = new QVBoxLayout(dataBox);
  dataLayout->setContentsMargins(0, 0, 0, 0);
  dataLayout->addWidget(new QLabel(u"Data"_s, dataBox));
  ObsahData = core::Named<QPlainTextEdit>(dataBox, u"ObsahData");
  ObsahData->setReadOnly(true);
  ObsahData->setFont(fixed);
  ObsahData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  dataLayout->addWidget(ObsahData);
  top->addWidget(stationBox);
  top->addWidget(dataBox);
  top->setStretchFactor(1, 2);
  auto *panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(top);

  auto *bottom = new QWidget(Splitter);
  auto *bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  auto *filters = new QHBoxLayout;
  labIndex = core::Named<QLabel>(bottom, u"labIndex");
  labIndex->setText(u"1/1"_s);
  // Room for five digits on each side keeps the controls to the right from shifting as the row
  // number grows.
  labIndex->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(u"00000/00000"_s));
  labCas = core::Named<QLabel>(bottom, u"labCas");
  labCas->setFont(fixed);
  labCas->setText(u"00:00:00.000"_s);
  filters->addWidget(labIndex);
  filters->addWidget(labCas);
  // The network as four hex digits, the IAs as numbers compared modulo 256.
  auto edit = [&](controls::TNumEdit *&e, const char16_t *name, const QString &caption, bool hex) {
    e = core::Named<controls::TNumEdit>(bottom, name);
    e->setHex(hex);
    e->setMinValue(0);
    e->setMaxValue(hex ? 0xFFFF : 255);
    e->setMaxLength(hex ? 4 : 3);
    e->setFixedWidth(QFontMetrics(font()).horizontalAdvance(u"WWWWW"_s) + 12);
    filters->addWidget(new QLabel(caption, bottom));
    filters->addWidget(e);
    // Connected last, so that a text change during the setup above cannot reach FilterAndFill: it
    // uses model_ and Grid, which are created further down.
    connect(e, &QLineEdit::textChanged, this, [this] { FilterAndFill(); });
  };
  edit(eSit, u"eSit", u"NA"_s, true);
  edit(eArRX, u"eArRX", u"IA RX"_s, false);
  edit(eArTX, u"eArTX", u"IA TX"_s, false);
  edit(eARSrc, u"eARSrc", u"IA Source"_s, false);
  edit(eARDest, u"eARDest", u"IA Dest"_s, false);
  auto *timeReset = core::Named<QPushButton>(bottom, u"bTimeReset");
  timeReset->setText(u"Time reset"_s);
  connect(timeReset, &QPushButton::clicked, this, [this] {
    // VybranyRadek counts from 1 and stays 1 for an empty list, hence the check of both ends.
    // Afterwards the selected row is its own reference, and the other rows are timed against it.
    if (VybranyRadek >= 1 && VybranyRadek <= ZpravaPar.size())
      ReferencniCas = GetMonitorLineTime(ZpravaPar[VybranyRadek - 1].Obsah);
    RefreshDisplays();
  });
  filters->addWidget(timeReset);
  filters->addStretch();
  bottomLayout->addLayout(filters);

  Grid = core::Named<QTableView>(bottom, u"Grid");
  model_ = new TViewMonModel(this);
  Grid->setModel(model_);
  Grid->setItemDelegate(new TMarkedRowDelegate(Grid));
  Grid->setFont(fixed);
  Grid->horizontalHeader()->setFont(fixed);
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(fixed).height() + 2);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  core::KeepCurrentRowHighlighted(Grid);  // the message shown and timed is the current row's
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->installEventFilter(this);
  // The selection model comes from setModel, so this connection has to follow it; another setModel
  // would bring a new selection model without it.
  connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current) {
            if (!current.isValid()) return;
            VybranyRadek = current.row() + 1;
            // The 0-based row itself, not the one after it: with the fifth row clicked,
            // VybranyRadek is 5 and PocatekHledani 4, so a repeated text search starts by testing
            // the clicked row.
            PocatekHledani = current.row();
            RefreshDisplays();
          });
  bottomLayout->addWidget(Grid, 1);

  PageControl1 = core::Named<QTabWidget>(bottom, u"PageControl1");
  auto *searchPage = core::Named<QWidget>(PageControl1, u"TabSheet1");
  auto *missingPage = core::Named<QWidget>(PageControl1, u"TabSheet2");
  PageControl1->addTab(searchPage, u"Search text"_s);
  PageControl1->addTab(missingPage, u"Data missing"_s);
  // Both pages get the same pair of buttons. They step through the one set of marks, whichever
  // search made it.
  auto navButtons = [this](QWidget *page, QHBoxLayout *l, const char16_t *prev, const char16_t *next) {
    auto *p = core::Named<QPushButton>(page, prev);
    p->setText(u"Previous item"_s);
    auto *n = core::Named<QPushButton>(page, next);
    n->setText(u"Next item"_s);
    connect(p, &QPushButton::clicked, this, &TfViewMon::PreviousItem);
    connect(n, &QPushButton::clicked, this, &TfViewMon::NextItem);
    l->addWidget(p);
    l->addWidget(n);
  };
  auto *sl = new QHBoxLayout(searchPage);
  eHledani = core::Named<QLineEdit>(searchPage, u"eHledani");
  labPocetNalezenych = core::Named<QLabel>(searchPage, u"labPocetNalezenych");
  labPocetNalezenych->setText(u"0 "_s + Tr(u"matches found."_s));
  connect(eHledani, &QLineEdit::returnPressed, this, &TfViewMon::SearchText);
  sl->addWidget(eHledani, 1);
  sl->addWidget(labPocetNalezenych);
  navButtons(searchPage, sl, u"bPrevious1", u"bNext1");

  auto *ml = new QHBoxLayout(missingPage);
  auto *group = core::Named<QGroupBox>(missingPage, u"rgMessages");
  group->setTitle(u"Messages"_s);
  rbData = core::Named<QRadioButton>(group, u"rbData");
  rbData->setText(u"Data"_s);
  rbError = core::Named<QRadioButton>(group, u"rbError");
  rbError->setText(u"Error"_s);
  rbData->setChecked(true);
  auto *gl = new QHBoxLayout(group);
  gl->addWidget(rbData);
  gl->addWidget(rbError);
  ml->addWidget(group);
  auto *search = core::Named<QPushButton>(missingPage, u"bSearch");
  search->setText(u"Searc&h"_s);
  connect(search, &QPushButton::clicked, this, &TfViewMon::SearchMissing);
  ml->addWidget(search);
  ml->addWidget(new QLabel(u"Matches found"_s, missingPage));
  labChybVynech = core::Named<QLabel>(missingPage, u"labChybVynech");
  labChybVynech->setText(u"0"_s);
  ml->addWidget(labChybVynech);
  ml->addWidget(new QLabel(u"Missing messages"_s, missingPage));
  labCelkemVynechanych = core::Named<QLabel>(missingPage, u"labCelkemVynechanych");
  labCelkemVynechanych->setText(u"0"_s);
  ml->addWidget(labCelkemVynechanych);
  navButtons(missingPage, ml, u"bPrevious2", u"bNext2");
  PageControl1->setCurrentIndex(1);
  bottomLayout->addWidget(PageControl1);

  Splitter->addWidget(Panel1);
  Splitter->addWidget(bottom);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Splitter);

  // Connected once all widgets exist, because FilterAndFill touches the grid, the labels and the
  // data field.
  connect(ListHlav, &QListWidget::currentRowChanged, this, [this] { FilterAndFill(); });

  // Geometry of the last use, pulled back onto the desktop.
  resize(900, 600);
  // X and Y hold the window's width and height, PosX and PosY its place, as the destructor stores
  // them. A zero X means no stored geometry, and the default size stays.
  const auto &g = core::Settings.kOknoViewMon;
  int w = g.X != 0 ? g.X : width(), h = g.Y != 0 ? g.Y : height();
  if (g.X != 0)
    core::RestoreWindowPlace(this, QPoint(g.PosX, g.PosY), QSize(w, h));
  else
    resize(w, h);
  // With a height of 600 and a stored 200 the parts ask for 200 and 400. The lower part asks for
  // at least 100, and QSplitter scales the two to the space there is.
  if (g.Panel1Y >= 10) Splitter->setSizes({g.Panel1Y, qMax(100, h - g.Panel1Y)});
  // No default button: Enter in the search edit searches, in the grid it
  // goes to the next mark, and never resets the reference time as well.
  for (QPushButton *b : findChildren<QPushButton *>()) b->setAutoDefault(false);
  core::FormBuilt(this);
}

// Runs while the child widgets still exist, so Panel1 can be measured here. The values go into
// core::Settings, where the constructor of the next viewer reads them.
TfViewMon::~TfViewMon() {
  auto &g = core::Settings.kOknoViewMon;
  g.X = width();
  g.Y = height();
  const QPoint frame = core::FramePosition(this);
  g.PosX = frame.x();
  g.PosY = frame.y();
  g.Panel1Y = Panel1->height();
}

bool TfViewMon::Open(const QString &path) {
  JmenoMon = path;
  setWindowTitle(Tr(u"Monitoring "_s) + path);
  QString error;
  if (!LoadMonitorFile(path, Hlavicky, &error)) {
    core::ShowError(Tr(u"File "_s) + path + u": "_s + error);
    return false;
  }
  // Signals are held back while the list is rebuilt, or a change of its current row would start
  // FilterAndFill on a half-filled list.
  ListHlav->blockSignals(true);
  ListHlav->clear();
  // Added from the last run to the first, so list row 0 is the last element of Hlavicky.
  // FilterAndFill undoes this reversal.
  for (int i = int(Hlavicky.size()) - 1; i >= 0; --i) ListHlav->addItem(Hlavicky[i].Popis);
  ListHlav->blockSignals(false);
  if (ListHlav->count() > 0) ListHlav->setCurrentRow(0);
  // Selecting row 0 normally fills the grid through the signal already. This call covers a file
  // without runs, where no row is selected and old messages would otherwise stay.
  FilterAndFill();
  return true;
}

TViewerFilter TfViewMon::Filter() const {
  return {eSit->text().trimmed(), eArRX->text().trimmed(), eArTX->text().trimmed(), eARSrc->text().trimmed(),
          eARDest->text().trimmed()};
}

// The marks exist twice: Marks serves the stepping buttons, the model's copy the colouring. Any
// change has to reach both.
void TfViewMon::ClearMarks() {
  Marks.clear();
  model_->SetMarks(Marks);
}

void TfViewMon::FilterAndFill() {
  // Forgetting the last search text makes the next search mark and count again, as the old marks
  // do not fit the new rows.
  PuvodniTextHledani.clear();
  model_->Fill(QString(), nullptr);  // the view lets go of the old messages first
  ZpravaPar.clear();
  const int k = ListHlav->currentRow();
  QString header;
  if (k >= 0 && k < Hlavicky.size()) {
    // Turns the list row back into an index: with three runs, row 0 is Hlavicky[2] and row 2 is
    // Hlavicky[0].
    const TMonHlavicky &run = Hlavicky[Hlavicky.size() - 1 - k];
    header = run.Hlavicka;
    const TViewerFilter f = Filter();
    for (const TZpravaMon &m : run.Zprava)
      if (PassesViewerFilter(m.Obsah, f)) ZpravaPar.append(m);
  }
  model_->Fill(header, &ZpravaPar);
  ClearMarks();
  CelkemRadku = int(ZpravaPar.size());
  VybranyRadek = 1;
  PocatekHledani = 0;
  // Times count from the first frame that passed the filter until "Time reset" picks another, so
  // changing a filter also discards a chosen reference.
  ReferencniCas = ZpravaPar.isEmpty() ? TCasMon{} : GetMonitorLineTime(ZpravaPar[0].Obsah);
  if (CelkemRadku > 0) Grid->setCurrentIndex(model_->index(0, 0));
  // Needed for an empty result, where no row becomes current and the old data and time would stay
  // on screen.
  RefreshDisplays();
}

void TfViewMon::RefreshDisplays() {
  labIndex->setText(QString::number(VybranyRadek) + u"/"_s + QString::number(CelkemRadku));
  ObsahData->clear();
  // Catches the empty list, where VybranyRadek is 1 but there is no message to show.
  if (VybranyRadek < 1 || VybranyRadek > ZpravaPar.size()) {
    labCas->setText(MonitorTimeDifference(0));
    return;
  }
  const TZpravaMon &m = ZpravaPar[VybranyRadek - 1];
  ObsahData->setPlainText(m.Data);
  labCas->setText(MonitorTimeDifference(GetMonitorLineTime(m.Obsah).Ms() - ReferencniCas.Ms()));
}

// Setting the current index normally updates the same fields through the selection signal. They
// are set again here because no signal comes when the row is already current. Rows outside 1 to
// CelkemRadku are ignored.
void TfViewMon::SelectRow(int row) {
  if (row < 1 || row > CelkemRadku) return;
  Grid->setCurrentIndex(model_->index(row - 1, 0));
  Grid->scrollTo(model_->index(row - 1, 0));
  VybranyRadek = row;
  PocatekHledani = row - 1;
  RefreshDisplays();
}

// The first Enter on a text marks and counts all its matches, then goes to the first; further
// Enters with the same text go on from PocatekHledani. The texts are compared exactly, so a change
// of case alone starts over, though the matching ignores case.
void TfViewMon::SearchText() {
  const QString text = eHledani->text();
  if (text.isEmpty() || ZpravaPar.isEmpty()) return;
  if (text != PuvodniTextHledani) {
    ClearMarks();
    PocatekHledani = 0;
    PuvodniTextHledani = text;
    int hits = 0;
    for (int i = 0; i < ZpravaPar.size(); ++i) {
      const bool inHeader = ZpravaPar[i].Obsah.contains(text, Qt::CaseInsensitive);
      const bool inData = ZpravaPar[i].Data.contains(text, Qt::CaseInsensitive);
      // Counts places, not rows: a row with the text in both its header and its data adds 2 but
      // gets one mark. Repeats within the same data add nothing.
      hits += int(inHeader) + int(inData);
      if (inHeader || inData) Marks.insert(i);
    }
    model_->SetMarks(Marks);
    labPocetNalezenych->setText(QString::number(hits) + u" "_s + Tr(u"matches found."_s));
  }
  // The search does not wrap round. After the last match the loop runs out, and the message below
  // appears although earlier rows matched.
  for (int i = qMax(0, PocatekHledani); i < ZpravaPar.size(); ++i) {
    const bool inHeader = ZpravaPar[i].Obsah.contains(text, Qt::CaseInsensitive);
    const int inData = int(ZpravaPar[i].Data.indexOf(text, 0, Qt::CaseInsensitive));
    if (!inHeader && inData < 0) continue;
    SelectRow(i + 1);
    // Must follow SelectRow, which sets PocatekHledani to i; left at that, the next Enter would
    // find the same row again.
    PocatekHledani = i + 1;
    if (inData >= 0) {
      // SelectRow has just replaced the text of ObsahData, so the match can be selected only now;
      // an earlier selection would be lost with the old text.
      QTextCursor c = ObsahData->textCursor();
      c.setPosition(inData);
      c.setPosition(inData + int(text.size()), QTextCursor::KeepAnchor);
      ObsahData->setTextCursor(c);
      ObsahData->setFocus();
    }
    return;
  }
  core::ShowInfo(Tr(u"Search string"_s) + u" "_s + text + u" "_s + Tr(u"not found."_s));
}

void TfViewMon::SearchMissing() {
  // The marks of a text search are about to be replaced, so its text is forgotten too; otherwise
  // the same text entered again would go on without marking its matches.
  PuvodniTextHledani.clear();
  ClearMarks();
  // "ERR" finds the error frames as the lines name them ("ERR ").
  const TMissingResult r =
      FindMissingMessages(ZpravaPar, qMax(0, VybranyRadek - 1), rbData->isChecked() ? u"DATA"_s : u"ERR"_s);
  for (int i : r.Marked) Marks.insert(i);
  model_->SetMarks(Marks);
  // A negative FirstRow leaves the selection where it is. Otherwise it counts from 0, and
  // SelectRow from 1.
  if (r.FirstRow >= 0) SelectRow(r.FirstRow + 1);
  labChybVynech->setText(QString::number(r.Gaps));
  labCelkemVynechanych->setText(QString::number(r.Missing));
  // With the focus in the grid, Enter steps on through the marks, see eventFilter.
  Grid->setFocus();
}

void TfViewMon::NextItem() {
  // The 1-based number of the selected row is also the 0-based index of the row after it: with row
  // 5 selected, the loop starts at index 5, the sixth row. Without a further mark the selection
  // stays.
  for (int i = VybranyRadek; i < ZpravaPar.size(); ++i)
    if (Marks.contains(i)) return SelectRow(i + 1);
}

void TfViewMon::PreviousItem() {
  // The row before the selected one has index VybranyRadek - 2: with row 5 selected, the loop
  // starts at index 3, the fourth row. On the first row it does not run at all.
  for (int i = VybranyRadek - 2; i >= 0; --i)
    if (Marks.contains(i)) return SelectRow(i + 1);
}

bool TfViewMon::eventFilter(QObject *watched, QEvent *event) {
  // Enter in the grid acts as "Next item".
  if (watched == Grid && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      NextItem();
      // Returning true ends the event here, so the table does not handle the key as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ShowMonitoringFile(const QString &file) {
  // The path is looked up regardless of case both here and for Open, while the message names the
  // file as the caller gave it.
  if (!QFileInfo::exists(core::FindPathCaseInsensitive(file))) {
    core::ShowError(Tr(u"File "_s) + u" "_s + file + u" "_s + Tr(u" not found!"_s));
    return;
  }
  TfViewMon window;
  // Open has already shown its error. The local window is destroyed on this return too, so its
  // geometry is stored even then.
  if (!window.Open(core::FindPathCaseInsensitive(file))) return;
  core::RunForm(window);
}

}  // namespace diag
