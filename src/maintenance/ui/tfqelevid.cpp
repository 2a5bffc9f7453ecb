/*
 * Lets the operator pick networks from the central database and builds each picked one into a
 * local network file. A 100 ms timer loads the left list when Stav is 1, so the constructor, Enter
 * in the filter and the checkbox merely set that flag. Rows go from Grid_ to GridVyber_ through
 * AddChosen(). TakeSelectedNetworks() then works through the chosen names: it asks about an
 * existing file, reads the stations into a temporary file, replaces the local one and writes the
 * log. The add and remove handlers test busy_, so the chosen list stays put while a database
 * handler waits.
 */
#include "maintenance/ui/tfqelevid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "controls/ui/keychar.h"
#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "core/waits.h"
#include "maintenance/tmydb.h"
#include "maintenance/ui/centralsession.h"
#include "maintenance/ui/tflogsql.h"
#include "network/dbarchive.h"
#include "network/networkfiles.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/networkfiles.h"

namespace maintenance {

namespace {

using core::Tr;

// The flags leave out Qt::ItemIsEditable, so the cell can be selected but not typed into. The grid
// that receives the item by setItem() owns it from then on.
QTableWidgetItem *Cell(const QString &text) {
  auto *item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

// A cell has no item after clearContents() or when its row was just added. Such a cell and a row
// outside the grid both read as empty text, so callers need no null check.
QString CellText(const QTableWidget *grid, int row, int column) {
  const QTableWidgetItem *item = grid->item(row, column);
  return item ? item->text() : QString();
}

// The overwrite question with its four answers.
class TfDialPrepis : public QDialog {
 public:
  // The member widgets are created by their default initializers before this body runs; the body
  // arranges them and ties each button to its answer.
  explicit TfDialPrepis(const QString &question, QWidget *parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("fDialPrepis"));
    setWindowTitle(QStringLiteral("Quendrax"));
    // A title bar with the system menu and its close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    Image1_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(41, 41));
    Label1_->setWordWrap(true);
    Label1_->setMinimumSize(367, 57);
    auto *buttons = new QHBoxLayout;
    // The order of this table is also the order of the buttons in their row.
    const std::pair<QPushButton *, ToDialSoubor> answers[] = {{Prepsat_, oDialSouborPrepsat},
                                                              {PrepsatVse_, oDialSouborPrepsatVse},
                                                              {Preskocit_, oDialSouborPreskocit},
                                                              {Storno_, oDialSouborStorno}};
    for (const auto &[button, answer] : answers) {
      buttons->addWidget(button);
      // The answer is copied by an init-capture: before C++20 a structured binding cannot be
      // captured by name, and a reference would dangle once the loop is over.
      connect(button, &QPushButton::clicked, this, [this, answer = answer] {
        AVysledek = answer;
        accept();
      });
    }
    Prepsat_->setText(QStringLiteral("Přepsat"));
    Prepsat_->setDefault(true);
    PrepsatVse_->setText(QStringLiteral("Přepsat vše"));
    Preskocit_->setText(QStringLiteral("Přeskočit"));
    Storno_->setText(QStringLiteral("&Cancel"));
    auto *text = new QHBoxLayout;
    text->addWidget(Image1_, 0, Qt::AlignTop);
    text->addWidget(Label1_, 1);
    auto *top = new QVBoxLayout(this);
    top->addLayout(text);
    top->addLayout(buttons);
    resize(455, 120);
    core::FormBuilt(this);
    Label1_->setText(question);  // a file name: data
  }
  // Esc and the close box run no button handler, so leaving the window that way counts as cancel.
  ToDialSoubor AVysledek = oDialSouborStorno;

 private:
  QLabel *Image1_ = core::Named<QLabel>(this, u"Image1");
  QLabel *Label1_ = core::Named<QLabel>(this, u"Label1");
  QPushButton *Prepsat_ = core::Named<QPushButton>(this, u"butPrepsat");
  QPushButton *PrepsatVse_ = core::Named<QPushButton>(this, u"butPrepsatVse");
  QPushButton *Preskocit_ = core::Named<QPushButton>(this, u"butPreskocit");
  QPushButton *Storno_ = core::Named<QPushButton>(this, u"butStorno");
};

}  // namespace

// Blocks until the question is answered. The answer is read from the dialog object, which outlives
// its window on the screen.
ToDialSoubor AskOverwriteFile(const QString &question) {
  TfDialPrepis dialog(question, FindMainWindow());
  core::RunForm(dialog);
  return dialog.AVysledek;
}

// Builds the widgets, the connections and the layout without touching the database. Setting Stav
// to 1 near the end leaves the first load to the timer, which fires once an event loop runs, so
// connecting does not hold up the construction.
TfQelEvid::TfQelEvid(QWidget *parent)
    : QDialog(parent),
      MyDB(std::make_unique<TMyDB>()),
      DBXML(std::make_unique<network::TDBXML>()),
      eFiltr_(core::Named<QLineEdit>(this, u"eFiltr")),
      chVynechatX_(core::Named<QCheckBox>(this, u"chVynechatX")),
      LabCelkemSite_(core::Named<QLabel>(this, u"LabCelkemSite")),
      labVybrSite_(core::Named<QLabel>(this, u"labVybrSite")),
      Grid_(core::Named<QTableWidget>(this, u"Grid")),
      GridVyber_(core::Named<QTableWidget>(this, u"GridVyber")),
      butPridat_(core::Named<QPushButton>(this, u"butPridat")),
      butPridatVse_(core::Named<QPushButton>(this, u"butPridatVse")),
      butOdebrat_(core::Named<QPushButton>(this, u"butOdebrat")),
      butOdebratVse_(core::Named<QPushButton>(this, u"butOdebratVse")),
      butVyber_(core::Named<QPushButton>(this, u"butVyber")),
      butKonec_(core::Named<QPushButton>(this, u"butKonec")),
      ListVyber_(core::Named<QListWidget>(this, u"ListVyber")),
      Timer2_(core::Named<QTimer>(this, u"Timer2")) {
  setObjectName(QStringLiteral("fQelEvid"));
  setWindowTitle(QStringLiteral("Výběr sítí z centrální databáze"));

  // Settings common to both grids. The titles and widths go by position, so both lists need the
  // same length.
  auto setUp = [](QTableWidget *grid, const QStringList &titles, const QList<int> &widths) {
    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    // At least as wide as the title, which a translation may lengthen.
    const QFontMetrics fm = grid->horizontalHeader()->fontMetrics();
    // The 16 px are room beside the title text. With a width of 89, a title 60 px wide needs 76
    // and the column stays at 89; one of 100 px widens it to 116.
    for (int i = 0; i < widths.size(); ++i)
      grid->setColumnWidth(i, std::max(widths[i], fm.horizontalAdvance(titles[i]) + 16));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // ">", "<" and Range act on the current row.
    core::KeepCurrentRowHighlighted(grid);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
  };
  setUp(Grid_, {Tr("Project"), Tr("Name"), Tr("Number"), Tr("Permiting"), Tr("Title1"), Tr("Frequency")},
        {89, 71, 53, 103, 115, 55});
  setUp(GridVyber_, {Tr("Name"), Tr("Number")}, {89, 71});
  // Sum of the columns plus 24 px, so that no column starts out hidden. With the default widths
  // the right grid gets 89 + 71 + 24 = 184 and the left one 486 + 24 = 510.
  auto fullWidth = [](QTableWidget *grid) {
    int w = 24;
    for (int i = 0; i < grid->columnCount(); ++i) w += grid->columnWidth(i);
    return w;
  };
  Grid_->setMinimumWidth(fullWidth(Grid_));
  GridVyber_->setMinimumWidth(fullWidth(GridVyber_));
  // The chosen list keeps at least one row, blank while nothing is chosen. AddChosen() writes into
  // that row without adding one, and ChosenCount() does not count it.
  GridVyber_->setRowCount(1);
  Grid_->horizontalHeader()->setSectionsClickable(true);
  // Sorting is offered for the first three columns: project, name and number.
  connect(Grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
    if (c <= 2) SortGrid(c);
  });
  connect(Grid_, &QTableWidget::cellDoubleClicked, this, [this] { AddCurrent(); });
  // Ctrl+A has to be caught before the grid handles it itself; see eventFilter().
  Grid_->installEventFilter(this);

  chVynechatX_->setText(QStringLiteral("Vynechat sítě začínající x...."));
  controls::KeepToCodePage(eFiltr_);  // kept in the settings and sent to the database as 8-bit text
  eFiltr_->setText(core::Settings.ParQelEvid.kQelEvidFiltr);
  chVynechatX_->setChecked(core::Settings.ParQelEvid.kQelEvidVynechX);
  // Enter just asks for a reload. The timer does it on a later tick, outside the key's own
  // handler.
  connect(eFiltr_, &QLineEdit::returnPressed, this, [this] { Stav = 1; });
  connect(chVynechatX_, &QCheckBox::clicked, this, [this] { Stav = 1; });

  butPridat_->setText(QStringLiteral(">"));
  butPridatVse_->setText(QStringLiteral(">>"));
  butOdebrat_->setText(QStringLiteral("<"));
  butOdebratVse_->setText(QStringLiteral("<<"));
  butVyber_->setText(Tr("Range"));
  butKonec_->setText(Tr("&Quit"));
  // In a QDialog push buttons are auto-default, and Enter in the filter would press one of them as
  // well as ask for the reload.
  for (QPushButton *b : {butPridat_, butPridatVse_, butOdebrat_, butOdebratVse_, butVyber_, butKonec_})
    b->setAutoDefault(false);
  connect(butPridat_, &QPushButton::clicked, this, &TfQelEvid::AddCurrent);
  connect(butPridatVse_, &QPushButton::clicked, this, &TfQelEvid::AddAll);
  connect(butOdebrat_, &QPushButton::clicked, this, &TfQelEvid::RemoveCurrent);
  connect(butOdebratVse_, &QPushButton::clicked, this, &TfQelEvid::RemoveAll);
  connect(butVyber_, &QPushButton::clicked, this, &TfQelEvid::TakeSelectedNetworks);
  connect(butKonec_, &QPushButton::clicked, this, &QDialog::reject);

  auto *filter = new QHBoxLayout;
  auto *filterLabel = new QLabel(Tr("Filter"), this);
  filter->addWidget(filterLabel);
  filter->addWidget(eFiltr_, 1);
  filter->addWidget(chVynechatX_);
  auto *left = new QVBoxLayout;
  left->addWidget(LabCelkemSite_);
  left->addWidget(Grid_, 1);
  left->addLayout(filter);
  auto *middle = new QVBoxLayout;
  middle->addStretch();
  for (QPushButton *b : {butPridat_, butPridatVse_, butOdebrat_, butOdebratVse_}) middle->addWidget(b);
  middle->addStretch();
  auto *right = new QVBoxLayout;
  right->addWidget(labVybrSite_);
  right->addWidget(GridVyber_, 1);
  auto *lists = new QHBoxLayout;
  lists->addLayout(left, 3);
  lists->addLayout(middle);
  lists->addLayout(right, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(ListVyber_, 1);
  auto *buttons = new QVBoxLayout;
  buttons->addWidget(butVyber_);
  buttons->addWidget(butKonec_);
  buttons->addStretch();
  bottom->addLayout(buttons);
  auto *top = new QVBoxLayout(this);
  top->addLayout(lists, 3);
  top->addLayout(bottom, 1);
  ListVyber_->setMinimumHeight(90);
  resize(900, 560);

  Timer2_->setInterval(100);
  // While a handler is busy Stav stays 1, so the request is kept and served on a later tick. It is
  // cleared before the load, so that a request made during the load brings another one.
  connect(Timer2_, &QTimer::timeout, this, [this] {
    if (Stav != 1 || busy_) return;
    Stav = 0;
    LoadNetworkList();
  });
  Timer2_->start();
  Stav = 1;
  core::FormBuilt(this);
  UpdateLabels();
  eFiltr_->setFocus();
}

TfQelEvid::~TfQelEvid() = default;

// repaint() paints at once, where update() would wait for an event loop that the running handler
// may be holding up.
void TfQelEvid::AddStatusLine(const QString &text) {
  ListVyber_->addItem(text);
  ListVyber_->setCurrentRow(ListVyber_->count() - 1);
  ListVyber_->repaint();
}

bool TfQelEvid::ConnectCentral() {
  return ConnectCentralDb(*MyDB, PripojenoSQL, [this](const QString &s) { AddStatusLine(s); });
}

bool TfQelEvid::CheckServerTime() {
  return CheckCentralServerTime(*MyDB, [this](const QString &s) { AddStatusLine(s); });
}

// Fills the left grid from the central database, using the filter and the checkbox as they stand
// now.
void TfQelEvid::LoadNetworkList() {
  const CentralDbWork work(this, busy_);
  if (!work.Runs()) return;
  // Leaving here keeps the list shown before, since the grid is cleared further down.
  if (!ConnectCentral() || !CheckServerTime()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QList<QList<QByteArray>> rows;
  SelectRows(*MyDB, NetworkListQuery(*MyDB, eFiltr_->text(), chVynechatX_->isChecked()), rows,
             [this](const QString &s) { AddStatusLine(s); });
  const QList<TCentralNetwork> list = NetworkListRows(rows);
  Grid_->clearContents();
  Grid_->setRowCount(int(list.size()));
  for (int r = 0; r < list.size(); ++r) {
    const TCentralNetwork &n = list[r];
    // The order must match the titles set in the constructor. AddChosen() and
    // TakeSelectedNetworks() read the name from column 1 and the number from column 2.
    const QString cells[] = {n.Projekt, n.Jmeno, n.Cislo, n.Povoleni, n.Titul1, n.Kmitocet};
    for (int c = 0; c < 6; ++c) Grid_->setItem(r, c, Cell(cells[c]));
  }
  UpdateLabels();
  QApplication::restoreOverrideCursor();
}

// An ascending bubble sort. C, A, B becomes A, B, C in the first pass, and the second pass swaps
// nothing and ends it. Numbers are compared as text too, so "10" comes before "9". The time grows
// with the square of the row count.
void TfQelEvid::SortGrid(int column) {
  const int rows = Grid_->rowCount();
  if (rows < 2) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Byte by byte as 8-bit text, whole rows swapped until a pass swaps none.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int r = 0; r + 1 < rows; ++r) {
      // Equal rows are left alone. That keeps their order, so sorting by name and then by project
      // leaves the names ordered within a project; swapping equals would also never end the outer
      // loop.
      if (core::ToCp1250(CellText(Grid_, r + 1, column)) >= core::ToCp1250(CellText(Grid_, r, column)))
        continue;
      for (int c = 0; c < Grid_->columnCount(); ++c) {
        // takeItem() hands the item over without deleting it. A plain setItem() onto an occupied
        // cell would delete the item still needed for the other row.
        QTableWidgetItem *a = Grid_->takeItem(r, c);
        QTableWidgetItem *b = Grid_->takeItem(r + 1, c);
        Grid_->setItem(r, c, b ? b : Cell(QString()));
        Grid_->setItem(r + 1, c, a ? a : Cell(QString()));
      }
      swapped = true;
    }
  }
  QApplication::restoreOverrideCursor();
}

// Counts rows with a name or a number. The blank row of an empty list gives 0, although rowCount()
// is 1.
int TfQelEvid::ChosenCount() const {
  int n = 0;
  for (int r = 0; r < GridVyber_->rowCount(); ++r)
    if (!CellText(GridVyber_, r, 0).isEmpty() || !CellText(GridVyber_, r, 1).isEmpty()) ++n;
  return n;
}

// To be called after each change of either grid; the counts in the labels are not updated by
// themselves.
void TfQelEvid::UpdateLabels() {
  LabCelkemSite_->setText(Tr("List of all networks") + QStringLiteral(" (") +
                          QString::number(Grid_->rowCount()) + u')');
  labVybrSite_->setText(Tr("Selected networks") + QStringLiteral(" (") + QString::number(ChosenCount()) +
                        u')');
}

// Copies one row of the left grid to the chosen list, unless its number is already there. Two
// networks with the same name but different numbers are both accepted.
void TfQelEvid::AddChosen(int gridRow) {
  const QString name = CellText(Grid_, gridRow, 1), number = CellText(Grid_, gridRow, 2);
  if (number.isEmpty()) return;  // a row left empty (a duplicate name)
  for (int r = 0; r < GridVyber_->rowCount(); ++r)
    if (CellText(GridVyber_, r, 1) == number) return;
  // With nothing chosen the blank row 0 is filled. After that a row is added at the end: with one
  // network chosen, row is 1 and the grid grows to 2.
  int row = GridVyber_->rowCount();
  if (ChosenCount() == 0)
    row = 0;
  else
    GridVyber_->setRowCount(row + 1);
  GridVyber_->setItem(row, 0, Cell(name));
  GridVyber_->setItem(row, 1, Cell(number));
}

void TfQelEvid::AddCurrent() {
  if (busy_) return;
  if (Grid_->currentRow() >= 0) AddChosen(Grid_->currentRow());
  UpdateLabels();
}

// Runs each row through AddChosen(), so networks already chosen are not doubled and earlier
// choices stay.
void TfQelEvid::AddAll() {
  if (busy_) return;
  for (int r = 0; r < Grid_->rowCount(); ++r) AddChosen(r);
  UpdateLabels();
}

// The last remaining row is blanked instead of removed, because AddChosen() relies on row 0 being
// there.
void TfQelEvid::RemoveCurrent() {
  if (busy_) return;
  const int row = GridVyber_->currentRow();
  if (row < 0) return;
  if (GridVyber_->rowCount() > 1) {
    GridVyber_->removeRow(row);
  } else {
    GridVyber_->setItem(0, 0, Cell(QString()));
    GridVyber_->setItem(0, 1, Cell(QString()));
  }
  UpdateLabels();
}

void TfQelEvid::RemoveAll() {
  if (busy_) return;
  GridVyber_->clearContents();
  // Back to the single blank row that the constructor set up.
  GridVyber_->setRowCount(1);
  UpdateLabels();
}

// Builds a local file for each chosen network, or for the current row of the left grid when none
// is chosen. A network that fails is reported and the loop goes on to the next; leaving the window
// or answering cancel ends it. Past the switches saved below there is no early return, so the
// restore at the end is reached; a new exit must go through it too.
void TfQelEvid::TakeSelectedNetworks() {
  const CentralDbWork work(this, busy_);
  if (!work.Runs()) return;
  auto status = [this](const QString &s) { AddStatusLine(s); };
  // Bulk rewrites: no stamping, no error boxes, no address query meanwhile.
  const bool stamp = network::DbStampOnChange;
  const bool boxes = core::ProgramSwitches.PovolitHlaseni, alias = core::ProgramSwitches.AliasPovolen;
  network::DbStampOnChange = false;
  core::ProgramSwitches.PovolitHlaseni = false;
  core::ProgramSwitches.AliasPovolen = false;

  QStringList names, numbers;
  // A first row without a name is taken to mean that nothing was chosen.
  if (!CellText(GridVyber_, 0, 0).isEmpty()) {
    for (int r = 0; r < GridVyber_->rowCount(); ++r) {
      names.append(CellText(GridVyber_, r, 0));
      numbers.append(CellText(GridVyber_, r, 1));
    }
  } else if (Grid_->currentRow() >= 0) {
    names.append(CellText(Grid_, Grid_->currentRow(), 1));
    numbers.append(CellText(Grid_, Grid_->currentRow(), 2));
  }
  // One network and several differ in more than the question asked: a single one also becomes the
  // open network of the main window.
  const bool one = names.size() == 1;
  network::TKestun *main = FindMainWindow();
  // The open network is closed first, as its own file may be the one replaced.
  if (one && main) main->Files()->menuZavrit();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A line the server dropped (a restart, the session killed) is opened
  // anew for the network that meets it; a server that cannot be reached is
  // not tried again for every later network.
  bool unreachable = false;
  // Tells whether a live line is there, connecting if needed. If the attempt fails and no line
  // exists, unreachable is set and later calls return false straight away. A refusal with the line
  // still open does not set it.
  auto connected = [&] {
    if (MyDB->Connected() && !CentralLineLost(*MyDB)) return true;
    if (unreachable || work.Left()) return false;
    unreachable = !ConnectCentral() && !MyDB->Connected();
    return MyDB->Connected();
  };
  bool overwriteAll = false;
  for (int i = 0; i < names.size(); ++i) {
    // The window was left while a network was taken: the rest are not.
    if (work.Left()) break;
    const QString name = names[i].trimmed();
    if (name.isEmpty()) continue;
    // A name from the central database never leaves the database folder.
    if (!network::IsSafeNetworkName(name)) {
      AddStatusLine(Tr("Invalid network name: ") + network::ShownNetworkName(name));
      continue;
    }
    const QString file = core::NormalizeDir(core::Settings.Adresare.DBF) + name + QStringLiteral(".DBR");
    bool cancel = false;
    if (QFile::exists(file)) {
      const QString question = Tr("File ") + file + Tr(" exist, overwrite?");
      // A single network needs a plain yes or no; with several the operator can also answer for
      // the rest or stop.
      if (one) {
        if (!core::AskYesNo(question)) continue;
      } else if (!overwriteAll) {
        switch (AskOverwriteFile(question)) {
          case oDialSouborPrepsat:
            break;
          case oDialSouborPrepsatVse:
            overwriteAll = true;
            break;
          case oDialSouborPreskocit:
            // Inside the switch this continue goes to the next network in the for loop.
            continue;
          case oDialSouborStorno:
            // A break leaves just the switch, so the flag carries the cancel out to the loop.
            cancel = true;
            break;
        }
      }
      if (cancel) break;
    }
    // The network is built aside; the local file is replaced (its old
    // contents kept as ".BAK") only when the central read succeeded.
    QString number = numbers[i].trimmed();
    // The log gets the number without its hex suffix: "1A20H" becomes "1A20". NetworkNa() below is
    // given the text as the grid holds it.
    if (number.endsWith(u'H') || number.endsWith(u'h')) number.chop(1);
    const quint16 na = NetworkNa(numbers[i]);
    // Only a network that becomes the open one takes its address: with
    // several, the open network keeps its own for every later request.
    if (one) network::Net().ActiveNa = na;
    // The directory and the file built in it go away at the end of each pass. taking is declared
    // after it and so is destroyed first, before its file is removed.
    QTemporaryDir aside;
    std::optional<network::TDBXML> taking;
    QString why;
    bool taken = false;
    // Only reads: taken again from the start when the line dropped under it.
    for (int attempt = 0; attempt < 2 && !taken; ++attempt) {
      // A second attempt is made when the line was lost. Any other failure would come back the
      // same, so it is reported at once.
      if (attempt > 0 && (work.Left() || !CentralLineLost(*MyDB))) break;
      if (!connected()) break;
      // A fresh object drops whatever stations the broken attempt had already read, so they are
      // not doubled.
      taking.emplace();
      taking->SetTableName(aside.filePath(QFileInfo(file).fileName()));
      taking->SetActive(true);
      taken = aside.isValid() && taking->Active() && TakeCentralStations(*MyDB, *taking, na, status);
    }
    // Nothing has been written to the local file yet, so leaving here keeps it as it was.
    if (work.Left()) break;
    // Without a connection the loop never made the object, and the error text below is read from
    // it.
    if (!taking) taking.emplace();
    network::TDBXML &built = *taking;
    // The stations have to be in the file on disk before it is copied over the local one.
    taken = taken && built.Save();
    if (taken)
      taken = network::ReplaceFileKeepingBackup(
          file, network::ChangeFileExt(file, QStringLiteral(".BAK")),
          [&built](const QString &tmp, QString &err) {
            return network::CopyNetworkFile(built.TableName(), tmp, &err);
          },
          why);
    // why is set by the replacing step; if it is empty, the failure came from the building and
    // that object's error is shown.
    if (!taken) {
      AddStatusLine(Tr("Network not taken: ") + name + u' ' + (why.isEmpty() ? built.LastError() : why));
      continue;
    }
    // The new file is opened only now that it is in place. The table is made inactive before its
    // name is changed.
    if (one && main) {
      core::Settings.AktuDbf = file;
      network::Dbf1.SetActive(false);
      network::Dbf1.SetTableName(file);
      main->Files()->OtevreniDBF();
    }
    // The file has already been taken at this point. A failed log entry is reported but does not
    // undo it.
    if (!connected() ||
        !WriteSynchroLog(*MyDB, core::ProgramSwitches.JmenoPrihlaseneho, 1, number, name, QString())) {
      AddStatusLine(QStringLiteral("Chyba - nelze přidat záznamy."));
      AddStatusLine(MyDB->GetErrorText());
    }
    // Shown when the last network of the list was taken; the line after the loop appears in any
    // case.
    if (i == names.size() - 1) AddStatusLine(Tr("Done"));
  }
  AddStatusLine(QStringLiteral("Hotovo"));
  // Put back to the values saved at the start, which need not have been true.
  QApplication::restoreOverrideCursor();
  network::DbStampOnChange = stamp;
  core::ProgramSwitches.PovolitHlaseni = boxes;
  core::ProgramSwitches.AliasPovolen = alias;
}

// Ctrl+A adds all networks to the chosen list. Returning true stops the grid from handling the key
// as its own select-all.
bool TfQelEvid::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Grid_ && event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier)) {
      AddAll();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Without a login the window is not opened. The filter and the checkbox are saved however the
// window was closed. They are private members, so they are found by object name, and renaming
// either widget in the constructor would break the lookup.
void ShowCentralNetworkSelection() {
  if (!EnsureCentralLogin()) return;
  TfQelEvid window(FindMainWindow());
  core::RunForm(window);
  // The filter and the option are kept for the next time.
  core::Settings.ParQelEvid.kQelEvidFiltr = window.findChild<QLineEdit *>(QStringLiteral("eFiltr"))->text();
  core::Settings.ParQelEvid.kQelEvidVynechX =
      window.findChild<QCheckBox *>(QStringLiteral("chVynechatX"))->isChecked();
}

}  // namespace maintenance
