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
  void Prepare(int port, bool add, TParamPages *pages);

  int EditovanyPort = 0;
  bool Pridat = false;
  int AIdProt = -1;  // the id applied; -1 none
  bool VardelExist = false;
  bool NetExist = false;

 private:
  void Button1Click();

  QListWidget *ListBox1_;
  QPushButton *Button1_;
  QPushButton *Button2_;
  QList<TProtocolChoice> items_;
  TParamPages *pages_ = nullptr;
};

// The chosen protocol id, -1 when none was applied.
int SelectPortProtocol(int port, bool add, TParamPages *pages = nullptr);

}  // namespace params
