#pragma once
// The main window.

#include <QMainWindow>

class QAction;

namespace network {

class TKestun : public QMainWindow {
  Q_OBJECT
 public:
  explicit TKestun(QWidget *parent = nullptr);
  ~TKestun() override;

  QAction *menuCinnostProgAction = nullptr;  // "&Properties"
  QAction *MAktualizace = nullptr;           // "Updating"
  QAction *menuZobrSoubor = nullptr;         // "View file..."

  // "&Properties": the options dialog.
  void menuCinnostProg();
  // "Updating": the announced update check, refused while one runs.
  void MAktualizaceClick();
  // "View file...": a text or monitoring file the operator picks.
  void menuZobrSouborClick();

 protected:
  void closeEvent(QCloseEvent *event) override;
};

// The main window while it exists.
extern TKestun *Kestun;

}  // namespace network
