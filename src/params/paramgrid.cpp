/*
 * Maps grid rows to parameter descriptions, manages the columns that set imported values beside
 * the current ones, and decides each cell's colours and marks. The row lookups all go through
 * RowParam, which turns a LinePole entry into a description or nullptr. SetExistImport needs
 * LinePole, TypRadku and ASeznamImportHodnot filled beforehand, since it keys the imported values
 * by parameter and preselects the differing rows. PaintCell also writes VybranaSkupina, so the
 * colours of later cells depend on which selected row was painted before them.
 */
#include "params/paramgrid.h"

#include "params/paramconversions.h"
#include "params/seznamparametru.h"

namespace params {

namespace {

// Each side is stripped on its own and at most once: "(12)" gives "12", and "(12" does too.
QString stripParens(QString text) {
  if (text.startsWith(u'(')) text.remove(0, 1);
  if (text.endsWith(u')')) text.chop(1);
  return text;
}

constexpr quint32 lime = GridLime, grey = GridGrey, yellow = GridYellow;

}  // namespace

TParamGrid::TParamGrid(controls::StringGridModel *cells) : cells_(cells) {
  cells_->setColCount(4);
  cells_->setFixedCols(0);
}

// Both indices in the link are 1-based, so PosPar 1 is Par[0]. The pointer leads into the file's
// own list, so changes made through it reach the loaded description.
TEditPar *TParamGrid::RowParam(int row) const {
  if (row < 0 || row >= GridMaxRows) return nullptr;
  const TInfoParRAM &link = LinePole[row];
  TSeznamParametru *file = link.IdxRam > 0 ? ParamFile(link.IdxRam) : nullptr;
  if (!file || link.PosPar < 1 || link.PosPar > file->Par.size()) return nullptr;
  return &file->Par[link.PosPar - 1];
}

bool TParamGrid::IsSpecialRow(int row) const {
  if (row < 0 || row >= GridMaxRows) return false;
  return TypRadku[row] == rgProtokol || TypRadku[row] == rgAdresy || TypRadku[row] == rgPortType;
}

bool TParamGrid::RowAllowsImport(int row) const {
  const TEditPar *par = RowParam(row);
  return par && par->import != 0;
}

int TParamGrid::GetLabel(int row) const {
  if (row < 0 || row >= GridMaxRows || TypRadku[row] != rgNormal) return 0;
  const TEditPar *par = RowParam(row);
  return par ? par->LabelNode : 0;
}

int TParamGrid::GetRefLabel(int row) const {
  if (row < 0 || row >= GridMaxRows) return 0;
  // A port type row takes the label of the row directly above, which puts it in that label's
  // group.
  if (TypRadku[row] == rgPortType) {
    const TEditPar *above = RowParam(row - 1);
    return above ? above->LabelNode : 0;
  }
  if (TypRadku[row] != rgNormal) return 0;
  const TEditPar *par = RowParam(row);
  return par ? par->LabelRef : 0;
}

bool TParamGrid::ImportedValue(int row, QString *value) const {
  if (row < 0 || row >= GridMaxRows || !RowParam(row)) return false;
  const auto found = ImportedByParam.constFind({LinePole[row].IdxRam, LinePole[row].PosPar});
  if (found == ImportedByParam.cend()) return false;
  if (value) *value = *found;
  return true;
}

// The stored import only proves that the parameter has one; the comparison itself uses the texts
// shown in columns 1 and 2.
bool TParamGrid::ImportDiffers(int row) const {
  const TEditPar *par = RowParam(row);
  if (!par || !ImportedValue(row)) return false;
  return !SameParamValue(par->JmenoPar, cells_->Cell(1, row), cells_->Cell(2, row), false);
}

void TParamGrid::SetExistImport(bool on) {
  if (!on) {
    AExistImport = false;
    return;
  }
  const int rows = cells_->RowCount();
  if (!AExistImport) {
    cells_->setColCount(6);
    // Columns 2 and 3 are saved in 4 and 5 before the import texts overwrite them; the way back
    // depends on these copies.
    for (int r = 0; r < rows; ++r) {
      cells_->setCell(5, r, cells_->Cell(3, r));
      cells_->setCell(4, r, cells_->Cell(2, r));
    }
    cells_->setCell(2, 0, QStringLiteral("Import"));
    cells_->setCell(3, 0, QString());
    ImportedByParam.clear();
    for (int r = 1; r < rows && r < GridMaxRows; ++r)
      if (RowParam(r) && r - 1 < ASeznamImportHodnot.size())
        ImportedByParam.insert({LinePole[r].IdxRam, LinePole[r].PosPar}, ASeznamImportHodnot[r - 1]);
    for (int r = 1; r < rows; ++r) {
      // The import text must be in column 2, and ImportedByParam filled, before ImportDiffers is
      // asked for the preselection. A row beyond the list gets an empty text.
      cells_->setCell(2, r, ASeznamImportHodnot.value(r - 1));
      cells_->setCell(3, r, QString());
      if (r < GridMaxRows && TypRadku[r] == rgNormal)
        ImportVybran[r] = RowAllowsImport(r) && ImportDiffers(r);
    }
    AExistImport = true;
  } else {
    // A second call with true restores the saved columns before narrowing the grid. AExistImport
    // stays set here until a call with false clears it.
    cells_->setColCount(6);
    for (int r = 0; r < rows; ++r) {
      cells_->setCell(3, r, cells_->Cell(5, r));
      cells_->setCell(2, r, cells_->Cell(4, r));
    }
    cells_->setColCount(4);
  }
}

// Only adds marks; a row that does not qualify keeps the mark it had.
void TParamGrid::VyberSelImportVse() {
  for (int r = 1; r < qMin(cells_->RowCount(), GridMaxRows); ++r)
    if (TypRadku[r] == rgNormal && RowAllowsImport(r) && ImportDiffers(r)) ImportVybran[r] = true;
}

bool TParamGrid::ToggleImport(int col, int row) {
  if (!AExistImport || col != IndexSloupceImageImport || row < 1 || row >= GridMaxRows) return false;
  if (TypRadku[row] != rgNormal || !RowAllowsImport(row) || !ImportDiffers(row)) return false;
  ImportVybran[row] = !ImportVybran[row];
  return true;
}

// Going up from row 5 with a label in row 4 lands on row 3. Only one label is skipped, and the
// result stops at row 1 or the last row, even if that is a label.
int TParamGrid::NextRow(int row, int step) const {
  const int last = cells_->RowCount() - 1;
  auto isLabel = [&](int r) { return r >= 0 && r <= last && GetLabel(r) != 0; };
  if (step < 0) {
    if (row > 1 && isLabel(row - 1)) row -= 1;
    return qMax(row - 1, qMin(1, last));
  }
  if (row < last && isLabel(row + 1)) row += 1;
  return qMin(row + 1, last);
}

TCellPaint TParamGrid::PaintCell(int col, int row, bool selected, bool fixed, bool rozInitPicture,
                                 bool importPicture) {
  TCellPaint p;
  p.Background = GridWhite;
  p.Text = GridBlack;
  const bool inRows = row >= 0 && row < GridMaxRows;
  const bool editable = inRows && PovolenaEditace[row];
  const TypRadkuGrid kind = inRows ? TypRadku[row] : rgNormal;
  // -1 stands for no group; 0 would match the rows for which GetRefLabel returns 0.
  if (selected && kind == rgAdresy) VybranaSkupina = -1;

  // Selected and other-group colours shared by the steps below.
  auto selectedColours = [&](bool inGroup) {
    if (inGroup) {
      p.Background = editable ? lime : grey;
      p.Text = editable ? GridBlack : yellow;
    } else if (editable) {
      p.Background = yellow;
      p.Text = GridBlack;
    } else {
      p.Text = GridWhite;
      p.Background = grey;
    }
  };

  const bool importColumn = AExistImport && col == IndexSloupceImageImport;
  if (col == 0 && row > 0 && !fixed && kind != rgAdresy && rozInitPicture) {
    if (!selected) {
      if (GetRefLabel(row) == VybranaSkupina) p.Background = GridGroupColor;
    } else {
      const int ref = GetRefLabel(row);
      const int label = GetLabel(row);
      // A member row with LabelRef 7 and the label row with LabelNode 7 both select group 7.
      VybranaSkupina = ref >= 1 ? ref : label > 0 ? label : -1;
      selectedColours(GetRefLabel(row) == VybranaSkupina);
    }
    const QString current = cells_->Cell(1, row);
    // With the import columns on, column 2 holds imported values and the initial ones sit in
    // column 4.
    const QString initial = stripParens(cells_->Cell(AExistImport ? 4 : 2, row));
    if (kind == rgNormal) {
      const TEditPar *par = RowParam(row);
      p.RozInitMark = editable && par && !SameParamValueByFormat(*par, current, initial, true, false);
    } else if (kind == rgProtokol) {
      p.RozInitMark = current != initial;
    }
    return p;
  }
  if (!importColumn) {
    const bool inGroup = GetRefLabel(row) == VybranaSkupina;
    if (fixed) {
      p.Background = lime;
    } else if (kind == rgAdresy && cells_->Cell(1, row).trimmed().isEmpty()) {
      p.Background = GridRed;
      p.Text = yellow;
    } else if (!selected) {
      if (!editable) p.Text = inGroup ? (col == 0 ? GridBlue : grey) : (col == 0 ? GridBlack : grey);
      if (col >= 1) p.Background = inGroup ? GridGroupColor : GridWhite;
    } else {
      selectedColours(inGroup);
    }
    // Applied last, so the red text also overrides the selection colours.
    if (col == 1 && !fixed && inRows && OutOfLimits[size_t(row)]) p.Text = GridRed;
    return p;
  }
  // The import mark column.
  if (fixed || !importPicture) return p;
  if (selected) selectedColours(false);
  // Text in the mark column is drawn only while the cell is selected.
  p.DrawText = selected;
  const TEditPar *par = RowParam(row);
  p.ImportMark = kind == rgNormal && ImportDiffers(row) && ImportVybran[row] && par && par->LabelNode == 0;
  return p;
}

}  // namespace params
