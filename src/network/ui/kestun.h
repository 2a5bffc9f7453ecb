#pragma once
// The main window.

#include <QMainWindow>

namespace network {

class TKestun : public QMainWindow {
  Q_OBJECT
 public:
  explicit TKestun(QWidget *parent = nullptr);
  ~TKestun() override;
};

// The main window while it exists.
extern TKestun *Kestun;

}  // namespace network
