#pragma once
// "List of network and interface addresses": every address of the station
// with its port, protocol and relay kind; edit, add and remove through the
// address dialog.

#include <QDialog>
#include <functional>

#include "params/addrtable.h"

class QPushButton;

namespace params {

class TStringGrid1;

class TfAdrVse : public QDialog {
 public:
  explicit TfAdrVse(QWidget *parent = nullptr);
  bool FillAddressList();
  // Selects the first row of the port; an address added here is proposed
  // on it, the port of the page the list was opened from.
  void SelectPort(int port);

  QList<int> AdrRowEntry;  // entry shown by row r (from 1) at r - 1
  QList<int> PortRadek;

 private:
  void butEditClick();
  void Button32Click();
  void Button33Click();
  void butRetrTabClick();

  int port_ = 0;
  TStringGrid1 *GridAdr_;
  QPushButton *butEdit_;
  QPushButton *Button32_;
  QPushButton *Button33_;
  QPushButton *butRetrTab_;
  QPushButton *Button1_;
};

// False (nothing shown) when the module's address format is unknown.
bool ShowAddressList(int port);
// The relay table editor, installed by the relay tables' windows; the
// button is enabled only while one is installed.
void SetRelayTableEditor(std::function<bool()> editor);
bool HasRelayTableEditor();
// Runs the editor; True when the user confirmed it.
bool RunRelayTableEditor();

}  // namespace params
