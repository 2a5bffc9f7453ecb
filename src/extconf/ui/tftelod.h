#pragma once
// "Communication - TELOD": one TELOD instruction sent to the unit behind an
// interface address and its answer, with a history of the last 20 queries;
// "TELOD Slave table": a station's slave instruction table (01 1C).

#include <QDialog>

#include "extconf/telod.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QButtonGroup;

namespace controls {
class TNumEdit;
}

namespace extconf {

class TfTelod : public QDialog {
 public:
  explicit TfTelod(QWidget *parent = nullptr);
  void SendTelodQuery();
  void LoadTelodHistory();
  void SaveTelodHistory();
  QStringList QueryCaptions() const;

  bool Beh = false;
  bool ZastavenoRucne = false;

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void done(int result) override;

 private:
  void takeItem(int row);
  void setLabelColour(QLabel *label, const QColor &c);
  controls::TNumEdit *eAR_, *eAdrTelod_;
  QButtonGroup *rTypDotazu_;
  QPushButton *butStart_, *Button2_;
  QProgressBar *Bar_;
  QLabel *labStav_, *lVstup_, *lCitac_, *lVystup_;
  QLineEdit *eVstup_, *eCitac_, *eVystup_;
  QListWidget *ListHist_;
};

class TfRadSlave : public QDialog {
 public:
  explicit TfRadSlave(QWidget *parent = nullptr);
  void FillTelodSlaveGrid(const TelodSlaveTable &table);

 private:
  QCheckBox *chAktivni_, *chNastaven_;
  QLineEdit *ePocPovelu_;
  QTableWidget *Grid_;
  QPushButton *butOpakovat_, *butKonec_;
};

void ShowTelod();
// Reads the table from TargetIa; True with it.
bool ReadTelodSlaveTable(TelodSlaveTable &table);
void ShowTelodSlaveTable();

}  // namespace extconf
