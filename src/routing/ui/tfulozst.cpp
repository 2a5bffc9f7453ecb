/*
 * Puts a modal window around a TTableTransfer run that writes stored tables into stations, and
 * hooks it to functions 8 and 20. Spustit resets the window for one of the two kinds of table and
 * shows it; the buttons then start UlozVseSmerTabSt, which builds the transfer on its own stack
 * and gives it callbacks into the log and the gauges. While that call lasts, running_ points at
 * the transfer, and the skip, cancel and Esc handlers use it to tell a run from an idle window.
 */
#include "routing/ui/tfulozst.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "link/linkstate.h"
#include "link/stationtarget.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "routing/tabletransfer.h"

namespace routing {

TfUlozST::TfUlozST(QWidget *parent)
    : QDialog(parent),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      StavFunkce_(core::Named<QProgressBar>(this, u"StavFunkce")),
      Label2_(core::Named<QLabel>(this, u"Label2")),
      StavPovedenych_(core::Named<QProgressBar>(this, u"StavPovedenych")),
      Memo1_(core::Named<QPlainTextEdit>(this, u"Memo1")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")),
      Button3_(core::Named<QPushButton>(this, u"Button3")),
      Button4_(core::Named<QPushButton>(this, u"Button4")) {
  setObjectName(QStringLiteral("fUlozST"));
  setWindowTitle(QStringLiteral("Save routing table"));
  Label1_->setText(QStringLiteral("Function state"));
  Label2_->setText(QStringLiteral("Saved"));
  Button1_->setText(QStringLiteral("To &all"));
  Button2_->setText(QStringLiteral("To &selected"));
  Button3_->setText(QStringLiteral("&Next"));
  Button4_->setText(QStringLiteral("&Cancel"));
  // An auto-default button in a dialog is pressed by Enter, which could start a write to the
  // stations unasked.
  for (QPushButton *b : {Button1_, Button2_, Button3_, Button4_}) b->setAutoDefault(false);
  Memo1_->setReadOnly(true);
  auto *gauges = new QGridLayout;
  gauges->addWidget(Label1_, 0, 0);
  gauges->addWidget(StavFunkce_, 0, 1);
  gauges->addWidget(Label2_, 1, 0);
  gauges->addWidget(StavPovedenych_, 1, 1);
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {Button1_, Button2_, Button3_, Button4_}) buttons->addWidget(b);
  auto *main = new QVBoxLayout(this);
  main->addLayout(gauges);
  main->addWidget(Memo1_, 1);
  main->addLayout(buttons);
  resize(560, 380);
  connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2_, &QPushButton::clicked, this, [this] { Button2Click(); });
  // Outside a run the skip would stay raised and end the next request of
  // any function at once.
  connect(Button3_, &QPushButton::clicked, this, [this] {
    if (running_) core::SkipStation = true;
  });
  connect(Button4_, &QPushButton::clicked, this, [this] { Button4Click(); });
}

TfUlozST::~TfUlozST() = default;

void TfUlozST::Spustit(bool dataRetrTab) {
  if (core::CurrentNetworkView().DbStationCount() == 0) {
    core::ShowInfo(core::TranslateText(QStringLiteral("No station.")));
    return;
  }
  DataRetrTab = dataRetrTab;
  StavFunkce_->setValue(0);
  StavPovedenych_->setValue(0);
  // A skip left over from earlier would otherwise count against the first station of this run.
  core::SkipStation = false;
  ByloEsc = false;
  Memo1_->clear();
  setWindowTitle(dataRetrTab ? QStringLiteral("Save relay tables") : QStringLiteral("Save routing table"));
  // The previous run leaves this button reading "&Quit".
  Button4_->setText(QStringLiteral("&Cancel"));
  setProperty("HelpContext", dataRetrTab ? 56 : 68);
  core::RunForm(*this);
}

void TfUlozST::Button1Click() {
  // The run gets the same argument as for several selected stations, so the marking has to come
  // before it.
  if (auto *k = network::Kestun) k->Interaction()->OznaceniVse();
  UlozVseSmerTabSt(true);
}

// Only a count of exactly one gives false; 0 or 3 selected stations give true.
void TfUlozST::Button2Click() { UlozVseSmerTabSt(core::CountSelectedStations() != 1); }

void TfUlozST::Button4Click() {
  ByloEsc = true;
  core::StopRequest = true;
  if (running_) running_->ByloEsc = true;
  // Calls the base class directly: the override would come back here for as long as running_ is
  // set.
  QDialog::reject();
}

void TfUlozST::reject() {
  // Esc during a run cancels it as "&Cancel" does.
  if (running_) {
    Button4Click();
    return;
  }
  QDialog::reject();
}

void TfUlozST::UlozVseSmerTabSt(bool vsechny) {
  // Keeps a second transfer from starting inside the first and overwriting running_.
  if (running_) return;
  Button4_->setText(core::TranslateText(QStringLiteral("&Cancel")));
  Memo1_->clear();
  // Each run counts from nothing, not from the last run's gauges.
  StavFunkce_->setValue(0);
  StavPovedenych_->setValue(0);
  TTransferView view;
  view.AddLine = [this](const QString &line) { Memo1_->appendPlainText(line); };
  view.AppendToLastLine = [this](const QString &text) {
    // appendPlainText would begin a new line, so the text goes in through a cursor of its own,
    // which leaves the user's cursor and selection alone.
    QTextCursor cursor(Memo1_->document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(text);
  };
  // QProgressBar ignores a value outside its range, so 104 is cut to 100 rather than leaving the
  // bar where it was.
  view.SetFunctionState = [this](int p) { StavFunkce_->setValue(qBound(0, p, 100)); };
  view.SetSaved = [this](int p) { StavPovedenych_->setValue(qBound(0, p, 100)); };
  view.SetCurrentRow = [](int row) { network::SetCurrentStation(row); };
  TTableTransfer transfer(network::Dbf1, view);
  transfer.DataRetrTab = DataRetrTab;
  transfer.ByloEsc = ByloEsc;
  running_ = &transfer;
  for (QPushButton *b : {Button1_, Button2_}) b->setEnabled(false);
  transfer.UlozVseSmerTabSt(vsechny);
  // The transfer dies when this function returns, so the pointer must be cleared first.
  running_ = nullptr;
  ByloEsc = transfer.ByloEsc;
  for (QPushButton *b : {Button1_, Button2_}) b->setEnabled(true);
  Button4_->setText(core::TranslateText(QStringLiteral("&Quit")));
}

void InstallTableTransferFunctions() {
  for (int id : {8, 20}) {
    // The id is captured by value because the routine runs long after the loop has ended; 8 opens
    // the window for relay tables, 20 for routing tables.
    network::TKestun::SetFunctionRoutine(id, [id] {
      if (!qlink::AddressCurrentStation()) return;  // it told the user why
      TfUlozST window(network::Kestun);
      window.Spustit(id == 8);
    });
  }
}

}  // namespace routing
