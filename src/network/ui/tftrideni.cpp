/*
 * Sorts the network database while a small modal window shows the progress. SortDatabase sets the
 * form's fields and runs it; the first timer tick does the whole sort inside the modal loop, and
 * its progress callback processes events so that Cancel can set StopUzivatelem. Once the window is
 * closed, that flag tells whether the network has to be read again.
 */
#include "network/ui/tftrideni.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/dbsort.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"

namespace network {

namespace {
using core::Tr;
}  // namespace

TfTrideni::TfTrideni(QWidget *parent)
    : QDialog(parent),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      pStav_(core::Named<QProgressBar>(this, u"pStav")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Timer1_(core::Named<QTimer>(this, u"Timer1")) {
  setObjectName(QStringLiteral("fTrideni"));
  setWindowTitle(QStringLiteral("Třídění databáze"));
  Label1_->setText(QStringLiteral("Sorting in progress..."));
  Label1_->setMinimumWidth(320);
  pStav_->setRange(0, 100);
  Button1_->setText(QStringLiteral("Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1_);
  auto *top = new QVBoxLayout(this);
  top->addWidget(Label1_);
  top->addWidget(pStav_);
  top->addLayout(buttons);
  Timer1_->setInterval(10);
  connect(Timer1_, &QTimer::timeout, this, &TfTrideni::Timer1Timer);
  connect(Button1_, &QPushButton::clicked, this, &TfTrideni::Button1Click);
  // The tick needs a running event loop, so the sort cannot begin before SortDatabase has filled
  // in the fields and called RunForm.
  Timer1_->start();
}

void TfTrideni::Timer1Timer() {
  // The timer repeats every 10 ms and the progress callback processes events; left running, it
  // would start a second sort inside this one.
  Timer1_->stop();
  QString error;
  if (!Dbf1.Active()) {
    Dbf1.SetTableName(core::Settings.AktuDbf);
    Dbf1.SetActive(true);
  }
  const bool done = network::SortDatabase(
      Dbf1, DruhTrideni,
      [this](int p) {
        pStav_->setValue(p);
        // Without this the bar would not repaint and a click on Cancel would not arrive until the
        // sort was over.
        QCoreApplication::processEvents();
      },
      [this] { return StopUzivatelem; }, &error);
  if (done) {
    const QString what = DruhTrideni == 1   ? Tr(u"Sorting by names of stations")
                         : DruhTrideni == 2 ? Tr(u"Sorting by short cuts")
                                            : Tr(u"Sorting by interface address");
    Label1_->setText(what + u' ' + Tr(u"has been done"));
    Button1_->setText(Tr(u"Done"));
  } else if (!StopUzivatelem) {
    Label1_->setText(error);
    Button1_->setText(Tr(u"Done"));
    StopUzivatelem = true;  // nothing was changed: the view stays
  }
  AkceUkoncena = true;
}

// One button for two cases: before the end it asks the sort to stop, afterwards it just closes.
// Both accept the dialog, so the caller must look at StopUzivatelem, not at the dialog's result.
void TfTrideni::Button1Click() {
  if (!AkceUkoncena) StopUzivatelem = true;
  QDialog::accept();
}

void TfTrideni::reject() { Button1Click(); }

void SortDatabase(int kind) {
  if (!core::FileHasData(core::Settings.AktuDbf)) return;
  TfTrideni form(Kestun);
  form.DruhTrideni = kind;
  form.AkceUkoncena = false;
  form.StopUzivatelem = false;
  core::RunForm(form);
  // The sorted file is read again, so the map and the next save keep the
  // order.
  if (!form.StopUzivatelem && Kestun) Kestun->ReopenNetworkKeepingTemporaries();
}

}  // namespace network
