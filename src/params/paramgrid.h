#pragma once
// The rows of a parameter grid: which description each row shows, whether
// it may be edited and what kind of row it is, the import columns and the
// colour rules of its cells. The window (ui/tstringgrid1.h) paints what
// PaintCell decides.

#include <QHash>
#include <QPair>
#include <QStringList>
#include <array>
#include <vector>

#include "controls/stringgridmodel.h"
#include "params/editpar.h"

namespace params {

enum TypRadkuGrid : quint8 { rgNormal, rgProtokol, rgAdresy, rgPortType };

struct TInfoParRAM {
  qint32 IdxRam = -1;  // 1-based file in ParamFiles; below 1 none
  quint16 PosPar = 0;  // 1-based description in that file; 0 none
  bool ParDoplnen = false;
};

constexpr int GridMaxRows = 1000;
// Colours as 0xRRGGBB.
constexpr quint32 GridGroupColor = 0xFCE7CF;
constexpr quint32 GridLime = 0x00FF00, GridGrey = 0x808080, GridYellow = 0xFFFF00, GridWhite = 0xFFFFFF,
                  GridBlack = 0x000000, GridBlue = 0x0000FF, GridRed = 0xFF0000;

// How one cell is painted.
struct TCellPaint {
  quint32 Background = GridWhite;
  quint32 Text = GridBlack;
  bool DrawText = true;
  bool RozInitMark = false;  // differs-from-initial picture at the right edge
  bool ImportMark = false;   // import picture
};

class TParamGrid {
 public:
  explicit TParamGrid(controls::StringGridModel *cells);

  controls::StringGridModel *Cells() const { return cells_; }

  std::vector<TInfoParRAM> LinePole = std::vector<TInfoParRAM>(GridMaxRows);
  std::vector<bool> PovolenaEditace = std::vector<bool>(GridMaxRows);
  std::vector<TypRadkuGrid> TypRadku = std::vector<TypRadkuGrid>(GridMaxRows, rgNormal);
  std::vector<bool> ImportVybran = std::vector<bool>(GridMaxRows);
  // The row's value was stored outside its limits: shown as stored, in red.
  std::vector<bool> OutOfLimits = std::vector<bool>(GridMaxRows);
  QString TFile;
  QStringList ASeznamImportJmen;
  QStringList ASeznamImportHodnot;  // entry n - 1 belongs to row n
  // The imported value of each parameter the rows showed when the import
  // columns came on: a refill with other rows (another level, an edit) puts
  // each beside its own parameter again, and a parameter without one cannot
  // be selected for import.
  QHash<QPair<qint32, quint16>, QString> ImportedByParam;
  // The imported value of the row's parameter; false when it has none.
  bool ImportedValue(int row, QString *value = nullptr) const;
  int VybranaSkupina = -1;
  int IndexSloupceImageImport = 3;

  bool ExistImport() const { return AExistImport; }
  // Switches the import columns on (6 columns) or back (4 columns); false
  // only clears the flag. The caller keeps the unit column's width.
  void SetExistImport(bool on);

  // The description a row shows; nullptr for rows without one.
  TEditPar *RowParam(int row) const;
  bool IsSpecialRow(int row) const;
  bool RowAllowsImport(int row) const;
  int GetLabel(int row) const;
  int GetRefLabel(int row) const;
  // The row's imported value differs from its current one.
  bool ImportDiffers(int row) const;
  void VyberSelImportVse();
  // A click into the import-mark column: toggles the row's mark when it can
  // be imported. True when it changed.
  bool ToggleImport(int col, int row);
  // The row the cursor lands on for Up (step -1) or Down (+1) from Row,
  // stepping over a label row.
  int NextRow(int row, int step) const;

  // The colours and marks of a cell; may change VybranaSkupina, as the
  // group follows the selection while the grid is painted.
  TCellPaint PaintCell(int col, int row, bool selected, bool fixed, bool rozInitPicture, bool importPicture);

 private:
  bool AExistImport = false;
  controls::StringGridModel *cells_;
};

}  // namespace params
