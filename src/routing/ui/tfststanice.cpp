/*
 * Edits one port's routing table through two views of the same bytes, a grid of IAs with
 * destination addresses and a line of hex. AST is the working copy between them: grid and number
 * field edits are encoded into it and shown as hex, hex edits are stored in it and decoded into
 * the grid. PovolitZmenu and PovolitZmenuStan go off while code fills a view, so that filling is
 * not taken for typing. An edit that is refused or too long leaves AST alone and blocks Ok.
 * Prepare must run before the window is shown.
 */
#include "routing/ui/tfststanice.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "controls/ui/spinentry.h"
#include "controls/ui/tstringgrid.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "routing/routingtables.h"
#include "routing/stationroutingtable.h"

namespace routing {

namespace {

// The bytes stand from Data[1] on, Delka of them; the code that fills AST stores byte i at Data[i
// + 1].
QByteArray tableBytes(const params::TDataST1 &t) {
  return QByteArray(reinterpret_cast<const char *>(t.Data.data()) + 1, t.Delka);
}

// The table's text is read two digits and one separator at a time: a digit
// in a separator's place, a lone last digit or a pair that is not two digits
// would be left out or read as something never typed.
bool hexPairsWhole(const QString &text) {
  const auto isHex = [](QChar c) { return QStringLiteral("0123456789abcdefABCDEF").contains(c); };
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Places 0 and 1 of each three hold digits, place 2 the separator: "0A 1F" passes, "0A1F"
    // fails at the 1, "0A 1" fails at its lone last digit. An empty text passes.
    const bool pairPlace = i % 3 != 2;
    const bool lone = i % 3 == 0 && i + 1 == text.size();
    if (pairPlace && !lone ? !isHex(text[i]) : isHex(text[i])) return false;
  }
  return true;
}

}  // namespace

TfST_Stanice::TfST_Stanice(QWidget *parent)
    : QDialog(parent),
      ePocAdr_(core::Named<QSpinBox>(this, u"ePocAdr")),
      eID_(core::Named<QSpinBox>(this, u"eID")),
      eStan_(core::Named<QLineEdit>(this, u"eStan")),
      eDBF_(core::Named<QLineEdit>(this, u"eDBF")),
      Seznam_(core::Named<controls::TStringGrid>(this, u"Seznam")),
      eAR_(nullptr),
      butPridat_(core::Named<QPushButton>(this, u"butPridat")),
      butOdebrat_(core::Named<QPushButton>(this, u"butOdebrat")),
      butOk_(core::Named<QPushButton>(this, u"butOk")),
      butStorno_(core::Named<QPushButton>(this, u"butStorno")),
      lTooLong_(core::Named<QLabel>(this, u"lTooLong")) {
  setObjectName(QStringLiteral("fST_Stanice"));
  setWindowTitle(QStringLiteral("Routing table"));
  // Being a child of the grid's viewport, the editor can take the rectangle from visualRect as its
  // geometry unchanged (see PlaceIaEditor).
  eAR_ = core::Named<QSpinBox>(Seznam_->viewport(), u"eAR");
  eAR_->setRange(0, 255);
  eAR_->hide();
  controls::KeepTypedText(eAR_);
  eAR_->installEventFilter(this);
  ePocAdr_->setRange(1, 255);
  eID_->setRange(0, 32);
  // Arrows only: the values cannot be typed.
  ePocAdr_->findChild<QLineEdit *>()->setReadOnly(true);
  eID_->findChild<QLineEdit *>()->setReadOnly(true);
  eDBF_->setReadOnly(true);
  Seznam_->setColCount(3);
  Seznam_->setFixedCols(0);
  Seznam_->setFixedRows(1);
  Seznam_->setRowCount(2);
  Seznam_->setCells(0, 0, QStringLiteral("IA"));
  Seznam_->setCells(1, 0, QStringLiteral("Addr. range"));
  Seznam_->setCells(2, 0, QStringLiteral("Destination addresses"));
  Seznam_->setColWidths(0, 60);
  Seznam_->setColWidths(1, 90);
  Seznam_->setColWidths(2, 300);
  Seznam_->setMinimumSize(480, 220);
  Seznam_->horizontalHeader()->setStretchLastSection(true);
  Seznam_->installEventFilter(this);

  butPridat_->setText(QStringLiteral("Add IA"));
  butOdebrat_->setText(QStringLiteral("Remove IA"));
  butOk_->setText(QStringLiteral("&Ok"));
  butStorno_->setText(QStringLiteral("&Cancel"));
  // No button is the default: Enter in a field or the IA editor adds no
  // row and closes nothing.
  for (QPushButton *b : {butPridat_, butOdebrat_, butOk_, butStorno_}) b->setAutoDefault(false);

  auto *top = new QFormLayout;
  top->addRow(new QLabel(QStringLiteral("Number of port addresses"), this), ePocAdr_);
  top->addRow(new QLabel(QStringLiteral("ID "), this), eID_);
  top->addRow(new QLabel(QStringLiteral("Station"), this), eStan_);
  top->addRow(new QLabel(QStringLiteral("DBF"), this), eDBF_);
  auto *gridButtons = new QHBoxLayout;
  gridButtons->addWidget(butPridat_);
  gridButtons->addWidget(butOdebrat_);
  gridButtons->addStretch();
  gridButtons->addWidget(butOk_);
  gridButtons->addWidget(butStorno_);
  auto *main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(Seznam_, 1);
  lTooLong_->setStyleSheet(QStringLiteral("color: red;"));
  lTooLong_->hide();
  main->addWidget(lTooLong_);
  main->addLayout(gridButtons);
  resize(560, 420);

  // Moved off a kept value the fields cannot otherwise hold (see
  // DecodeStationTable), the arrows are back in their own range.
  connect(ePocAdr_, &QSpinBox::valueChanged, this, [this](int v) {
    if (v > 0 && ePocAdr_->minimum() < 1) ePocAdr_->setRange(1, 255);
    AfterEdit(true);
  });
  // With a stored ID of 40 the range is 0 to 40. One step down gives 39; setRange cuts it to 32
  // and signals again from inside, and that nested call runs AfterEdit while this one, still
  // holding 39, returns.
  connect(eID_, &QSpinBox::valueChanged, this, [this](int v) {
    if (eID_->maximum() > 32 && v < eID_->maximum()) {
      eID_->setRange(0, 32);
      if (v > 32) return;  // changed again to 32, which is taken then
    }
    AfterEdit(true);
  });
  connect(eStan_, &QLineEdit::textChanged, this, [this] { eStanChange(); });
  connect(Seznam_->Model(), &QAbstractItemModel::dataChanged, this, [this] { AfterEdit(false); });
  connect(Seznam_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current) {
            Seznam_->setEditing(current.column() != 1);
            // Asked first, because SeznamSelect would load the selected row's IA over what was
            // typed in the editor.
            if (IaLeftUnfinished(current.row())) return;
            SeznamSelect(current.row());
          });
  connect(eAR_, &QSpinBox::valueChanged, this, [this] { eARChange(); });
  connect(butPridat_, &QPushButton::clicked, this, [this] { AddIaClick(); });
  connect(butOdebrat_, &QPushButton::clicked, this, [this] { RemoveIaClick(); });
  connect(butOk_, &QPushButton::clicked, this, [this] {
    if (!IaTaken()) return;
    if (!hexPairsWhole(eStan_->text())) {
      core::ShowError(core::TranslateText(QStringLiteral("%1 is not a valid entry. Please specify pairs "
                                                         "of hexadecimal digits for this field."))
                          .arg(eStan_->text()));
      eStan_->setFocus();
      return;
    }
    // An edit that did not fit is refused, whether it came from the grid
    // or the hex field; nothing is cut.
    if (TooLong == 0) EncodeStationTable();
    if (TooLong > 0 || Refused.Row >= 0) {
      core::ShowError(lTooLong_->text());
      if (Refused.Row >= 0) {
        // Back to the entry, to be put right where it was typed.
        Seznam_->setFocus();
        // Refused.Row counts entries from 0, and row 0 of the grid holds the captions: entry 0 is
        // row 1.
        Seznam_->setCurrent(Refused.Column, Refused.Row + 1);
        if (Refused.Column == 2) Seznam_->edit(Seznam_->currentIndex());
      }
      return;
    }
    Ok = true;
    accept();
  });
  connect(butStorno_, &QPushButton::clicked, this, &QDialog::reject);
  core::FormBuilt(this);
}

// Loads a copy of the table, so the image stays as it is until the caller takes Table(). The flags
// come on last, or filling the fields would encode the table anew. The caller must check the range
// of port, which is used as an index.
void TfST_Stanice::Prepare(int port) {
  PovolitZmenu = false;
  PovolitZmenuStan = false;
  Ok = false;
  CisloPortu = quint8(port);
  AST = params::StationImage.RouteTables[size_t(port)];
  DecodeStationTable();
  ShowStationTableHex();
  PovolitZmenu = true;
  PovolitZmenuStan = true;
}

// Rebuilds the grid and number fields from AST. The grid is emptied first, so bytes that do not
// decode leave it blank, with the number fields unchanged. The flag returns to its former state
// because callers may already have it off.
void TfST_Stanice::DecodeStationTable() {
  const bool was = PovolitZmenu;
  PovolitZmenu = false;
  eAR_->hide();
  Seznam_->setRowCount(2);
  for (int c = 0; c < 3; ++c) Seznam_->setCells(c, 1, QString());
  PocetZaznamu = 0;
  OldRow = 0;
  int n = ePocAdr_->value(), id = eID_->value();
  QList<TStationTableEntry> entries;
  if (routing::DecodeStationTable(tableBytes(AST), n, id, entries)) {
    // A stored N of 0 or an ID above 32 is shown and kept as it is, not
    // clamped by the fields into another table on Ok: their range takes
    // it in until another table is decoded.
    ePocAdr_->setRange(qMin(1, n), 255);
    eID_->setRange(0, qMax(32, id));
    // The ranges had to be widened first: setValue would otherwise cut a stored ID of 40 to 32.
    ePocAdr_->setValue(n);
    eID_->setValue(id);
    for (const TStationTableEntry &e : std::as_const(entries)) {
      const int row = PocetZaznamu + 1;
      if (row >= Seznam_->RowCount()) Seznam_->setRowCount(row + 1);
      Seznam_->setCells(0, row, QString::number(e.Ia));
      Seznam_->setCells(2, row, e.List);
      ++PocetZaznamu;
    }
  }
  FillStationRanges();
  PovolitZmenu = was;
}

// Writes column 1 anew from each row's IA and the number of port addresses. AST must be up to
// date, as a Delka of 4 or less leaves the ranges empty, like an IA that is no number.
void TfST_Stanice::FillStationRanges() {
  const bool was = PovolitZmenu;
  PovolitZmenu = false;
  for (int r = 1; r < Seznam_->RowCount(); ++r) {
    const QString ia = Seznam_->Cells(0, r).trimmed();
    bool ok = false;
    const int v = ia.toInt(&ok);
    Seznam_->setCells(1, r, AST.Delka > 4 && ok ? StationRangeText(v, ePocAdr_->value()) : QString());
  }
  PovolitZmenu = was;
}

// Stores the grid in AST only when no entry is refused and the result fits. Rows past PocetZaznamu
// are not read, so the blank row of an empty table is no entry.
void TfST_Stanice::EncodeStationTable() {
  QList<TStationTableRow> rows;
  for (int r = 1; r <= PocetZaznamu && r < Seznam_->RowCount(); ++r)
    rows.append({Seznam_->Cells(0, r), Seznam_->Cells(2, r)});
  // A typed IA or address the table cannot hold is refused, never wrapped:
  // the table keeps its last bytes and Ok names the entry.
  Refused = {};
  const QByteArray bytes = routing::EncodeStationTable(ePocAdr_->value(), rows, eID_->value(), &Refused);
  if (Refused.Row >= 0) {
    // Must come before the text is shown, since SetTooLong(0) hides the same label.
    SetTooLong(0);
    const QString ia = rows[Refused.Row].Ia.trimmed();
    lTooLong_->setText(core::Tr("Value out of range") + QStringLiteral(": IA") +
                       (Refused.Column == 2 ? u' ' + ia : QString()) + QStringLiteral(" : ") + Refused.Text);
    lTooLong_->show();
    return;
  }
  // The length is stored through a quint8, where 256 would become 0; hence the limit of 255.
  SetTooLong(bytes.size() > 255 ? int(bytes.size()) : 0);
  if (TooLong > 0) return;
  for (int i = 0; i < bytes.size(); ++i) AST.Data[size_t(i + 1)] = quint8(bytes[i]);
  AST.Delka = quint8(bytes.size());
}

void TfST_Stanice::SetTooLong(int size) {
  TooLong = size;
  lTooLong_->setVisible(size > 0);
  if (size > 0)
    lTooLong_->setText(core::TranslateText(QStringLiteral("The routing table does not fit:")) + u' ' +
                       QString::number(size) + u' ' + core::TranslateText(QStringLiteral("bytes, at most")) +
                       QStringLiteral(" 255."));
}

// With PovolitZmenuStan off, eStanChange ignores this setText. After a refused edit the field
// shows the last bytes AST took, not the entry still in the grid.
void TfST_Stanice::ShowStationTableHex() {
  PovolitZmenuStan = false;
  eStan_->setText(BytesToSpacedHex(tableBytes(AST), false));
  PovolitZmenuStan = true;
  ShowDatabaseTableHex();
}

// Reads through shared state, the database position and params::RoutingTableList. The list is put
// back at the end; the database returns to its bookmark, or is closed again if it was closed
// before.
void TfST_Stanice::ShowDatabaseTableHex() {
  const quint16 matched = params::DbStoreState().MatchedDbStation;
  if (matched == 0) {
    eDBF_->clear();
    return;
  }
  network::TDBXML &db = network::Dbf1;
  const network::TZalozkaXML mark = db.GetBookmark();
  const bool wasActive = db.Active();
  if (!wasActive) db.SetActive(true);
  db.First();
  // MatchedDbStation counts from 1: a value of 3 moves two records past the first.
  db.MoveBy(matched - 1);
  const QList<QByteArray> saved = params::RoutingTableList;
  LoadRoutingTablesFromDb(db);
  if (!wasActive)
    db.SetActive(false);
  else
    db.GotoBookmark(mark);
  params::ValidateRoutingRecords();
  const int i = FindRoutingRecordIndex(CisloPortu);
  const QByteArray r = i >= 0 ? params::RoutingTableList[i] : QByteArray();
  // Leaves out the first two bytes and the last: a record of 10 bytes shows bytes 2 to 8. With 3
  // or fewer nothing remains.
  eDBF_->setText(r.size() > 3 ? BytesToSpacedHex(r.mid(2, r.size() - 3), true) : QString());
  params::RoutingTableList = saved;
}

// Takes typed hex into AST and decodes the grid from it. The hex text is not rewritten, as setText
// would move the cursor under the user's typing. More than 255 bytes leave AST and the grid as
// they were.
void TfST_Stanice::eStanChange() {
  if (!PovolitZmenuStan) return;
  const QByteArray bytes = HexPairsToBytes(eStan_->text());
  Refused = {};  // the grid is decoded from the bytes again
  SetTooLong(bytes.size() > 255 ? int(bytes.size()) : 0);
  if (TooLong > 0) return;
  for (int i = 0; i < bytes.size(); ++i) AST.Data[size_t(i + 1)] = quint8(bytes[i]);
  AST.Delka = quint8(bytes.size());
  const bool was = PovolitZmenu;
  PovolitZmenu = false;
  DecodeStationTable();
  PovolitZmenu = was;
}

// Common end of a grid or number field edit. Encoding goes first, because both the hex view and
// the ranges read AST.
void TfST_Stanice::AfterEdit(bool ranges) {
  if (!PovolitZmenu) return;
  EncodeStationTable();
  ShowStationTableHex();
  if (ranges) FillStationRanges();
}

bool TfST_Stanice::IaTaken() {
  return !eAR_->isVisible() || controls::SpinEditsTaken({{eAR_, core::Tr("IA")}});
}

bool TfST_Stanice::IaLeftUnfinished(int row) {
  if (!eAR_->isVisible() || controls::SpinHoldsNumber(eAR_)) return false;
  // Another cell of the same row: the editor stays with what was typed.
  if (row == OldRow) return true;
  // Another row: the editor stays on its own row and, out of the grid's
  // selection change, says what is wrong there.
  if (!iaRefusalQueued_) {
    iaRefusalQueued_ = true;
    controls::AfterClick(this, [this] {
      iaRefusalQueued_ = false;
      if (!isVisible() || !eAR_->isVisible() || controls::SpinHoldsNumber(eAR_)) return;
      // This selection change comes back through IaLeftUnfinished with row equal to OldRow, so the
      // unfinished text is not overwritten.
      Seznam_->setCurrent(0, OldRow);
      IaTaken();
    });
  }
  return true;
}

void TfST_Stanice::SeznamSelect(int row) {
  if (row < 1) return;
  if (row != OldRow) {
    ModifARPovoleno = false;
    OldRow = row;
  }
  PlaceIaEditor();
}

// Moves the single IA editor over column 0 of the current row, or of row 1 when no entry row is
// current. Signals are blocked, so loading the cell's IA does not run eARChange. A cell without a
// number shows as 0.
void TfST_Stanice::PlaceIaEditor() {
  const int row = Seznam_->Row() >= 1 ? Seznam_->Row() : 1;
  const QRect cell = Seznam_->visualRect(Seznam_->Model()->index(row, 0));
  const bool was = ModifARPovoleno;
  ModifARPovoleno = true;  // placing the editor is no change of the IA
  const QSignalBlocker block(eAR_);
  eAR_->setValue(Seznam_->Cells(0, row).toInt());
  ModifARPovoleno = was;
  // Over the IA's own cell: the address range beside it stays readable.
  eAR_->setGeometry(cell);
  eAR_->show();
  if (PovolitZmenu) {
    eAR_->setFocus();
    // The IA typed replaces the one shown, as in the cell it stands for.
    eAR_->selectAll();
  }
}

void TfST_Stanice::eARChange() {
  // An IA entered on the blank row makes it the first entry. Without the count EncodeStationTable
  // would not read the row.
  if (PocetZaznamu == 0) {
    PocetZaznamu = 1;
    Seznam_->setCells(0, 1, QStringLiteral("0"));
    Seznam_->setCells(2, 1, QString());
  }
  if (!ModifARPovoleno) {
    ModifARPovoleno = true;
  }
  const int row = Seznam_->Row() >= 1 ? Seznam_->Row() : 1;
  const bool was = PovolitZmenu;
  // Keeps dataChanged from running AfterEdit, so the change is encoded once, below.
  PovolitZmenu = false;
  Seznam_->setCells(0, row, QString::number(eAR_->value()));
  PovolitZmenu = was;
  if (PovolitZmenu) {
    EncodeStationTable();
    ShowStationTableHex();
  }
  FillStationRanges();
}

// Appends an entry with IA 0: with 2 entries the new one is row 3 and the grid grows to 4 rows. An
// unfinished IA stops this, since moving the editor would lose it. The new entry is encoded with
// the next edit or on Ok.
void TfST_Stanice::AddIaClick() {
  if (!IaTaken()) return;
  const bool was = PovolitZmenu;
  PovolitZmenu = false;
  if (PocetZaznamu > 0) {
    const int row = PocetZaznamu + 1;
    Seznam_->setRowCount(row + 1);
    Seznam_->setCells(0, row, QStringLiteral("0"));
    Seznam_->setCells(2, row, QString());
    ++PocetZaznamu;
    Seznam_->setCurrent(0, row);
  } else {
    PocetZaznamu = 1;
    Seznam_->setCells(0, 1, QStringLiteral("0"));
    Seznam_->setCurrent(0, 1);
  }
  PovolitZmenu = was;
  FillStationRanges();
  PlaceIaEditor();
}

void TfST_Stanice::RemoveIaClick() {
  const bool was = PovolitZmenu;
  PovolitZmenu = false;
  if (PocetZaznamu <= 1) {
    Seznam_->setRowCount(2);
    for (int c = 0; c < 3; ++c) Seznam_->setCells(c, 1, QString());
    eAR_->hide();
    PocetZaznamu = 0;
  } else {
    // A current row outside the entries becomes the nearest one. Removing row 2 of 3 copies row 3
    // over it, range text included, and leaves a grid of 3 rows.
    const int row = qBound(1, Seznam_->Row(), PocetZaznamu);
    for (int r = row; r < PocetZaznamu; ++r)
      for (int c = 0; c < 3; ++c) Seznam_->setCells(c, r, Seznam_->Cells(c, r + 1));
    --PocetZaznamu;
    Seznam_->setRowCount(PocetZaznamu + 1);
    PlaceIaEditor();
  }
  PovolitZmenu = was;
  if (PovolitZmenu) {
    EncodeStationTable();
    ShowStationTableHex();
  }
}

// Tab in the IA editor leads to the grid; returning true keeps the key from moving on to the next
// field.
bool TfST_Stanice::eventFilter(QObject *watched, QEvent *event) {
  if (watched == eAR_) {
    if (event->type() == QEvent::FocusOut) ModifARPovoleno = false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
      Seznam_->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// A port outside 1 to PortConfigBlockCount opens no window. The dialog works on its own copy, so
// leaving it without Ok changes nothing in the image.
bool EditStationRoutingTable(int port) {
  if (port < 1 || port > params::PortConfigBlockCount) return false;
  TfST_Stanice dialog;
  dialog.Prepare(port);
  core::RunForm(dialog);
  if (!dialog.Ok) return false;
  params::StationImage.RouteTables[size_t(port)] = dialog.Table();
  return true;
}

}  // namespace routing
