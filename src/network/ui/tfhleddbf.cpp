/*
 * Asks for search criteria and returns the index of the matching station, or 0 for none.
 * SearchStation runs the dialog and reads IdxHledani afterwards; butHledatClick fills that field
 * through FindStation and closes the dialog only on a hit. Because the same dialog is normally
 * shown again, both the search and the cancel path reset IdxHledani first.
 */
#include "network/ui/tfhleddbf.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/networkview.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/dbsort.h"
#include "network/ui/kestun.h"

namespace network {

// Members are initialised in the order of their declaration, so VyberOd_ must be declared before
// the two radio buttons that take it as parent.
TfHledDbf::TfHledDbf(QWidget *parent)
    : QDialog(parent),
      eNazev_(core::Named<QLineEdit>(this, u"eNazev")),
      eZkratka_(core::Named<QLineEdit>(this, u"eZkratka")),
      eLog_(core::Named<QLineEdit>(this, u"eLog")),
      eUni_(core::Named<QLineEdit>(this, u"eUni")),
      VyberOd_(core::Named<QGroupBox>(this, u"VyberOd")),
      odZacatku_(core::Named<QRadioButton>(VyberOd_, u"VyberOd0")),
      odDalsi_(core::Named<QRadioButton>(VyberOd_, u"VyberOd1")),
      VelikostPismen_(core::Named<QCheckBox>(this, u"VelikostPismen")),
      butHledat_(core::Named<QPushButton>(this, u"butHledat")),
      butStorno_(core::Named<QPushButton>(this, u"butStorno")) {
  setObjectName(QStringLiteral("fHledDbf"));
  setWindowTitle(QStringLiteral("Serching of station"));
  VyberOd_->setTitle(QStringLiteral("Start of serching"));
  odZacatku_->setText(QStringLiteral("From start"));
  odDalsi_->setText(QStringLiteral("From next item"));
  odZacatku_->setChecked(true);
  VelikostPismen_->setText(QStringLiteral("Case sensitive"));
  butHledat_->setText(QStringLiteral("Searc&h"));
  butStorno_->setText(QStringLiteral("&Cancel"));
  butHledat_->setDefault(true);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Name"), eNazev_);
  form->addRow(QStringLiteral("Shortcut"), eZkratka_);
  form->addRow(QStringLiteral("Interface address"), eLog_);
  form->addRow(QStringLiteral("Serial number"), eUni_);
  eNazev_->setMinimumWidth(220);
  auto *group = new QVBoxLayout(VyberOd_);
  group->addWidget(odZacatku_);
  group->addWidget(odDalsi_);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butHledat_);
  buttons->addWidget(butStorno_);
  auto *top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(VyberOd_);
  top->addWidget(VelikostPismen_);
  top->addLayout(buttons);

  connect(butHledat_, &QPushButton::clicked, this, &TfHledDbf::butHledatClick);
  connect(butStorno_, &QPushButton::clicked, this, &TfHledDbf::reject);
}

// Without the reset, a search that found station 7, followed by a cancelled one, would return 7
// again. Escape comes through here as well as the Cancel button.
void TfHledDbf::reject() {
  IdxHledani = 0;
  QDialog::reject();
}

void TfHledDbf::butHledatClick() {
  IdxHledani = 0;
  TSearchCriteria c;
  c.Name = eNazev_->text();
  c.Shortcut = eZkratka_->text();
  c.Ia = eLog_->text();
  c.Serial = eUni_->text();
  // With no criteria the dialog just stays open, its result 0.
  if (c.Empty()) return;
  c.FromNext = odDalsi_->isChecked();
  c.CaseSensitive = VelikostPismen_->isChecked();
  // The search gets the view's current object as its reference point, or 0 when there is none.
  const int current = core::CurrentNetworkView().ModifikovanyObjekt().value_or(0);
  IdxHledani = FindStation(c, current);
  // A miss keeps the dialog open after the message, so the texts can be corrected and tried again.
  if (IdxHledani)
    accept();
  else
    core::ShowInfo(core::TranslateText(QStringLiteral("Station did not found")));
}

int SearchStation() {
  if (core::CurrentNetworkView().DbStationCount() == 0) return 0;
  // One window for the program's life: the texts and choices of the last
  // search stay, so "From next item" finds the next station that matches.
  static QPointer<TfHledDbf> form;
  // Kestun owns the form and deletes it along with itself; the QPointer then reads null and the
  // next search builds a new form.
  if (!form) {
    // With no main window to own it, a local dialog serves this one search and its entries are
    // lost.
    if (!Kestun) {
      TfHledDbf once;
      core::RunForm(once);
      return once.IdxHledani;
    }
    form = new TfHledDbf(Kestun);
  }
  core::RunForm(*form);
  // The form may be destroyed while it runs, so the pointer is tested again before the result is
  // read.
  return form ? form->IdxHledani : 0;
}

}  // namespace network
