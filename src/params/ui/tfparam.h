#pragma once
// The station configuration window "Configuration": the blocks of the
// configuration read from the station, one row per section with its length
// and bytes.

#include <QDialog>

class QTabWidget;
class QTableWidget;
class QLabel;

namespace params {

struct TConfigRead;

class TfParam : public QDialog {
  Q_OBJECT
 public:
  explicit TfParam(QWidget *parent = nullptr);
  void ShowRead(const TConfigRead &read);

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
