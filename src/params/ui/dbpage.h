#pragma once
// The "&Database" page of the parameter editor: the station record's
// fields (name, shortcut, position, height, antenna, date, remarks), shown
// from the record and written back field by field when they changed.

#include <QList>
#include <QWidget>
#include <array>
#include <functional>

#include "network/tdbxml.h"
#include "params/dbstore.h"
#include "params/ui/tfeditadr.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace params {

class TDbPage : public QWidget, public StationNameFields {
 public:
  explicit TDbPage(QWidget *parent = nullptr);
  ~TDbPage() override;

  QString Name() const override;
  void SetName(const QString &text) override;
  QString Shortcut() const override;
  void SetShortcut(const QString &text) override;
  int ListedStationRow() const override { return ListedRow ? ListedRow() : 0; }
  // Set by the editor: the main window's row of the record shown, 0 none.
  std::function<int()> ListedRow;

  // The record's fields into the controls; the last-shown texts follow.
  void ShowRecordFields(network::TDBXML &db);
  // The changed fields into the current record; True when one was written.
  bool SaveRecordFieldsToDb(network::TDBXML &db);
  // The position field whose latitude or longitude is off the globe; none
  // when both are on it.
  QLineEdit *CoordOutOfRange() const;
  // A station just added: every field but the date emptied.
  void ClearForNewStation();
  // Every last-shown text taken again from its control.
  void TakeShownTexts();
  QString StationName() const;

  QLabel *Summary() const { return lDatabase_; }
  QLabel *SummaryDetails() const { return lDatabaseDetails_; }
  QPushButton *PriorButton() const { return tlPred_; }
  QPushButton *NextButton() const { return tlNasled_; }
  QPushButton *ModuleButton() const { return butModul_; }
  // A field differs from the text shown last (positions without blanks).
  bool FieldsChanged() const;
  // Saving the fields would change the record.
  bool DiffersFromRecord(network::TDBXML &db) const;

  // The shown record has a module and its parameters were loaded.
  bool ParamVFOk = true;
  // Rows of the database address grid as the record showed them; rows left
  // as they were are not stored again.
  QList<TDbAddressRow> ShownAddressRows;
  // Edits are tracked only while True.
  bool SledovatModifikaci = false;  // until a record is shown
  // The one-record database of the edited station's ports and their
  // external configurations: the page's own, or one an opener put in.
  network::TDBXML OwnEcDbf;
  network::TDBXML *EcDbf = &OwnEcDbf;

  QString ZkratkaOld, NazevOld, PolohaVDOld, PolohaSSOld, NadmVysOld, TypAntenyOld, VysAntenyOld,
      SmerAntenyOld, DatumOld, PoznOld;

 protected:
  // Every activation of the editor takes the last-shown texts again.
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  QLineEdit *eHlavniNazev_;
  QLabel *labNazev_;
  QLineEdit *eNazev_;
  QLabel *labZkratka_;
  QLineEdit *eZkratka_;
  QLabel *labPoloha_;
  QLabel *labSevSir_;
  QLineEdit *ePoloha_ss_;
  QLabel *labVychDel_;
  QLineEdit *ePoloha_vd_;
  QLabel *labVyska_;
  QLineEdit *eNadm_vyska_;
  QLabel *labVyskaM_;
  QGroupBox *groupAntena_;
  QLabel *labTypAnteny_;
  QLineEdit *eTYP_ANTENY_;
  QLabel *labVyskaAnteny_;
  QLineEdit *eVYS_ANTENY_;
  QLabel *labMetru_;
  QLabel *labSmerAnteny_;
  QLineEdit *eSMER_ANTEN_;
  QLabel *labDevPort_;
  QLineEdit *eDevPort_;
  QLabel *labDatum_;
  QLineEdit *eDatum_;
  QLabel *labPoznamka_;
  QLineEdit *ePoznamka_;
  QPushButton *tlPred_;
  QPushButton *tlNasled_;
  QPushButton *butModul_;
  QLabel *lDatabase_;
  QLabel *lDatabaseDetails_;
  bool watching_ = false;
};

}  // namespace params
