#pragma once
// The station configuration window "Configuration": the blocks of the
// configuration read from the station, one row per block with its length
// and bytes.

#include <QDialog>

class QTabWidget;
class QTableWidget;
class QLabel;

namespace params {

class TfParam : public QDialog {
  Q_OBJECT
 public:
  explicit TfParam(QWidget *parent = nullptr);
  // The blocks of the station image as the last read left them.
  void ShowRead();

 private:
  QTabWidget *NazevVF_;
  QTableWidget *GridVF_;
  QLabel *labModul_;
};

// Function 1: reads the connected station (TargetIa from the selection)
// and shows what it holds; modal. Nothing opens when no IA can be found or
// the station does not answer.
void OpenParamsFromStation();

}  // namespace params
