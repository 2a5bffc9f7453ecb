#pragma once
// "Download ARET": the progress of the ARET functions (one line per
// request above, the decoded tables and cable data below), Next, Cancel
// and Save of a numbered copy of the ARET text file. Runs block until they
// end, processing window messages, and leave the window shown.

#include <QWidget>

#include "routing/aretdownload.h"

class QPlainTextEdit;
class QPushButton;

namespace routing {

class TfDRetab : public QWidget {
  Q_OBJECT
 public:
  explicit TfDRetab(QWidget *parent = nullptr);

  // Functions 9 (neighbour stations), 10 (one to all) and 12 (whole
  // network) on TargetIa; sourceIa is the trace source of 9 and 10.
  void ZjistiARetSousedy(quint16 sourceIa);
  void ZjistiAZ1DoVsech(quint16 sourceIa);
  void ZjistiARetVsechny();

  // Function 11: the route between two stations, both ways.
  void VlastniHledaniMeziDvema(quint8 logOd, quint8 logDo);

  void UvodZobrazeni();
  void ZaverecneZobrazeni() { ZobrazAktuARET(); }
  void ZobrazAktuARET();
  // "Erase ARET".
  void SmazatARET();
  // "&Save": a numbered copy of the ARET text file.
  void Button1Click();

  TAretDownload &Download() { return download_; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  bool startRun(int function, quint16 sourceIa);
  void endRun(int function);

  QPlainTextEdit *Memo1_;
  QPlainTextEdit *Memo2_;
  QPushButton *Button3_;
  QPushButton *Button4_;
  QPushButton *Button1_;
  TAretDownload download_;
  // A run is under way: Next gives up its station. Outside a run the skip
  // would stay raised and end the next request of any function at once.
  bool running_ = false;
};

// The window of the program, created on first use.
TfDRetab *DRetab();

// After the second station picked on the map with function 11.
void TraceRouteBetweenPicked();

// Functions 9, 10 and 12, "Erase ARET" and the firmware check of the map's
// route trace.
void InstallAretEntries();

}  // namespace routing
