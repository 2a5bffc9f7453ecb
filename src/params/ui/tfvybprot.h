#pragma once
// "Select protocol": the protocol of one port chosen from the protocols
// that suit it.

#include <QDialog>

#include "params/protocolchoice.h"

class QListWidget;
class QPushButton;

namespace params {

class TParamPages;

class TfVybProt : public QDialog {
 public:
  explicit TfVybProt(QWidget *parent = nullptr);
  // FromStation: the configuration was read from a station, whose switched
  // off features are named when a protocol needs one.
  void Prepare(int port, bool add, TParamPages *pages, bool fromStation = false);

  int EditovanyPort = 0;
  bool Pridat = false;
  int AIdProt = -1;  // the id applied; -1 none
  bool VardelExist = false;
  bool NetExist = false;
  int VardelPort = 0;  // the port that runs it; 0 none
  int NetPort = 0;

 private:
  void Button1Click();

  QListWidget *ListBox1_;
  QPushButton *Button1_;
  QPushButton *Button2_;
  QList<TProtocolChoice> items_;
  TParamPages *pages_ = nullptr;
  bool fromStation_ = false;
};

// The chosen protocol id, -1 when none was applied. From a station, a
// protocol whose feature the station has not switched on is named in a
// warning first; the choice stands all the same.
int SelectPortProtocol(int port, bool add, TParamPages *pages = nullptr, bool fromStation = false);

}  // namespace params
