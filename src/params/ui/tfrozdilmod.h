#pragma once
// "Different value(s)": before a configuration goes to a station of another
// module type, the parameters that are carried over and those that are not,
// and what to do with the latter.

#include <QDialog>

#include "params/moduledifferences.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace params {

class TStringGrid1;

class TfRozdilMod : public QDialog {
 public:
  explicit TfRozdilMod(QWidget *parent = nullptr);
  // Fills both grids from the module file of ModuleId.
  void Prepare(quint8 moduleId);
  TVystupRozdilMod AVystup = rmStorno;

 private:
  void FillModuleDifferenceGrid(int kind, quint8 moduleId);
  void Button1Click();

  QLabel *Label1_;
  QLabel *Label2_;
  QLabel *Label3_;
  TStringGrid1 *GridVFKompatib_;
  TStringGrid1 *GridVFNekompatib_;
  QGroupBox *rVyber_;
  QRadioButton *rInit_;
  QRadioButton *rKeep_;
  QPushButton *Button1_;
  QPushButton *Button2_;
};

// Shows the dialog modally; Cancel, Esc and the close box give rmStorno.
TVystupRozdilMod RunModuleDifferences(quint8 moduleId);
// Makes the configuration write ask through this dialog; once at start-up.
void InstallModuleDifferencesDialog();

}  // namespace params
