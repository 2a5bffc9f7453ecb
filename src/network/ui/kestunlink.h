#pragma once
// What ties the link to the main window beyond the views the window itself
// implements: status panel 3 and the time gauge as the link writes them,
// the link's commands in the menu and on the status bar, and the main
// window's side of the connection machine. Owned by the main window.

#include <QObject>
#include <QPointer>

#include "link/requestengine.h"

class QAction;
class QLabel;

namespace controls {
class TEnhGauge;
}

namespace network {

class TKestun;

class TKestunLink : public QObject, public qlink::TimeGaugeView {
  Q_OBJECT
 public:
  explicit TKestunLink(TKestun &window);
  ~TKestunLink() override;

  // The time gauge `BarGrafCasu`.
  void SetProgress(int percent) override;
  void SetCaption(const QString &text) override;

  // "&Terminal": the terminal window, not modal.
  void MTerminalClick();
  // "&Communication port" and the status bar's port button.
  void Com1Click();
  // "Put password into station" on a reachable station.
  void Zadnhesladostanice2Click();
  // "Network access" and "Encryption" (the session's AES key).
  void NetworkAccessClick();
  void EncryptionClick();
  // A press on status panel 3: the stations of the UDP service port.
  void StatusPanel3Press();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void BuildMenu();
  void InstallHooks();

  TKestun &window_;
  QPointer<QLabel> panel3_;
  QPointer<QLabel> panel5_;
  // Compared only, never used: events reach the filter while the label is
  // being destroyed, when it is no longer a QLabel.
  const QObject *panel3Watched_ = nullptr;
  QPointer<controls::TEnhGauge> gauge_;
};

}  // namespace network
