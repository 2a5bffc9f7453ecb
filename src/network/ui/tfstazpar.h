#pragma once
// The bulk download window: statistics, configuration or neighbour table
// from the whole network or the selected stations, one line per station.

#include <QDialog>

#include "network/bulkdownload.h"

class QLabel;
class QPushButton;

namespace controls {
class TEnhGauge;
class TListBoxEx;
}  // namespace controls

namespace network {

class TfStazPar : public QDialog {
  Q_OBJECT
 public:
  explicit TfStazPar(QWidget *parent = nullptr);

  // Prepares the window for the kind and shows it modally (translated).
  int Spustit(TTypStazeni kind);
  TTypStazeni DataTyp = stazStat;
  const TBulkResult &LastResult() const { return result_; }

  void Button1Click();  // "Fm whole &net"
  void Button2Click();  // "From selected"
  void Button3Click();  // "&Next"
  void Button4Click();  // "&Cancel" / "&Quit"

 protected:
  void reject() override;

 private:
  void prepare(TTypStazeni kind);
  void StahniPar(bool vsechny);
  void reloadNetwork(const QList<quint8> &selection);

  controls::TEnhGauge *StavFunkce_;
  controls::TEnhGauge *StavPovedenych_;
  QLabel *Label1_, *Label2_;
  QLabel *l1_, *l2_, *l3_, *l4_;
  QLabel *LInfo_;
  QPushButton *Button1_, *Button2_, *Button3_, *Button4_;
  controls::TListBoxEx *Memo1_;
  TBulkResult result_;
  bool running_ = false;
  bool closeAfterRun_ = false;
  bool stopAsked_ = false;  // Cancel, Esc or the close box during the run
};

// The dispatcher's functions 17 "Download configuration" and 18 "Test of
// all stations".
void RunBulkDownload(TTypStazeni kind);

}  // namespace network

namespace network {
// Installs the two functions in the main window's dispatcher.
void InstallBulkDownloadFunctions();
}  // namespace network
