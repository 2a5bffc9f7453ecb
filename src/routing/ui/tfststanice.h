#pragma once
// "Routing table": one port's routing table of a configuration read from a
// station, edited as destination IAs with their addresses or as hex bytes,
// beside the table the matching database record holds for that port.

#include <QDialog>

#include "params/stationimage.h"
#include "routing/stationroutingtable.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace controls {
class TStringGrid;
}

namespace routing {

class TfST_Stanice : public QDialog {
  Q_OBJECT
 public:
  explicit TfST_Stanice(QWidget *parent = nullptr);

  // The image's table of Port into the window.
  void Prepare(int port);
  const params::TDataST1 &Table() const { return AST; }
  bool Ok = false;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void DecodeStationTable();
  void EncodeStationTable();
  void ShowStationTableHex();
  void ShowDatabaseTableHex();
  void FillStationRanges();
  void eStanChange();
  void SeznamSelect(int row);
  void eARChange();
  void PlaceIaEditor();
  void AddIaClick();
  void RemoveIaClick();
  void AfterEdit(bool ranges);
  // The IA editor holds an IA, or is hidden; otherwise the user is told.
  bool IaTaken();
  // Row is being selected while the IA editor holds no IA: the editor
  // keeps its row and what was typed (true then).
  bool IaLeftUnfinished(int row);
  bool iaRefusalQueued_ = false;

  quint8 CisloPortu = 0;
  bool PovolitZmenu = false;
  params::TDataST1 AST;
  bool ModifARPovoleno = false;
  int PocetZaznamu = 0;
  int OldRow = 0;
  bool PovolitZmenuStan = false;
  // Size of the last edit when it did not fit the table space (the table
  // then keeps its last fitting bytes and Ok is refused); 0 otherwise.
  int TooLong = 0;
  // The entry the last encoding refused (Row -1: none).
  TStationTableError Refused;
  void SetTooLong(int size);

  QSpinBox *ePocAdr_;
  QSpinBox *eID_;
  QLineEdit *eStan_;
  QLineEdit *eDBF_;
  controls::TStringGrid *Seznam_;
  QSpinBox *eAR_;
  QPushButton *butPridat_;
  QPushButton *butOdebrat_;
  QPushButton *butOk_;
  QPushButton *butStorno_;
  QLabel *lTooLong_;
};

// Edits the image's working table of Port; True when closed with Ok (the
// table is then in the image).
bool EditStationRoutingTable(int port);

}  // namespace routing
