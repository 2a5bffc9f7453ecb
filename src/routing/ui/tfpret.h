#pragma once
// "Build FRET": computes the fixed relay table of every station of the
// active network, shows the progress and the stations for which no table
// could be made, shows the table file, and on "&Save" stores the tables in
// the network database and redraws the map.

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace routing {

class TfPRET : public QDialog {
  Q_OBJECT
 public:
  explicit TfPRET(QWidget *parent = nullptr);

  bool ByloOk = false;
  bool StopPRET = false;
  int VychoziIndexOd = 0;

  // The whole function; the folder of the two files (the program folder).
  void BuildFret(const QString &folder);
  // Esc and the close box end a running build as "&Cancel" does.
  void reject() override;

 private:
  QLabel *LabelOd_;
  QLabel *LabelZkratkaOd_;
  QLabel *LabelDo_;
  QLabel *LabelZkratkaDo_;
  QLabel *LabelKudy_;
  QProgressBar *ProgressBar1_;
  QListWidget *List_;
  QPushButton *Button1_;
  QPushButton *butUlozit_;
  QStatusBar *StatusBar_;
};

// "Build FRET" of the main window's menu and map popup: sets the map's
// mouse mode 30 while it works and restores it.
void BuildFret();

}  // namespace routing
