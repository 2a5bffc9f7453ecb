/*
 * Shows a bit error rate measurement between two stations and lets the user break it off.
 * MeasureBitErrorRate fills in the window, stays inside RequestBer until that returns, and then
 * turns the outcome into text. Meanwhile changeEvent and done raise core::StopRequest when the
 * window is left or closed. MerChybWindow reuses one window, so a result stays readable until the
 * next measurement overwrites it.
 */
#include "diag/ui/tfmerchyb.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/converterror.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "diag/ber.h"

namespace diag {

namespace {

using core::Tr;

// A ConvertError from either lookup becomes an empty string, so the measurement goes on with a
// blank field instead of being left before its request.
QString shortcutOf(quint16 ia) {
  try {
    return core::GetStationShortcut(core::FindStationByIa(ia));
  } catch (const core::ConvertError &) {
    return QString();
  }
}

}  // namespace

TfMerChyb::TfMerChyb(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fMerChyb"));
  setWindowTitle(QStringLiteral("Bit error rate measuring"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto *panel = new QGridLayout;
  panel->addWidget(new QLabel(QStringLiteral("Transmitter"), this), 0, 0);
  panel->addWidget(new QLabel(QStringLiteral("Receiver"), this), 0, 1);
  for (QLineEdit *e : {eZkratkaOd, eZkratkaDo}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  panel->addWidget(eZkratkaOd, 1, 0);
  panel->addWidget(eZkratkaDo, 1, 1);
  auto *results = new QGroupBox(QStringLiteral("Results"), this);
  auto *rl = new QVBoxLayout(results);
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::Monospace);
  Label3->setFont(fixed);
  // Room for two lines of 34 characters is kept from the start, since a good result has two lines
  // and the waiting text only one.
  Label3->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(34, u'0')));
  Label3->setMinimumHeight(QFontMetrics(fixed).height() * 2 + 4);
  rl->addWidget(Label3);
  Button1->setText(QStringLiteral("&Quit"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(panel);
  layout->addWidget(results);
  layout->addLayout(buttons);
  // reject ends in done, so the button, Escape and the title bar's close all pass the cancel test
  // there.
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  core::NoDefaultButton(this);
}

TfMerChyb::~TfMerChyb() = default;

void TfMerChyb::changeEvent(QEvent *event) {
  // The event comes both when the window gains and when it loses activation; isActiveWindow tells
  // which.
  if (event->type() == QEvent::ActivationChange) {
    // Coming back to read a result keeps it: only a measurement that waits
    // is in progress.
    if (isActiveWindow()) {
      if (IsBerMeasuring()) Label3->setText(Tr("BER under progress, wait..."));
    } else if (IsBerMeasuring()) {
      core::StopRequest = true;  // leaving the window cancels the wait
    }
  }
  QDialog::changeEvent(event);
}

void TfMerChyb::done(int r) {
  // The flag is shared with other waits of the program, such as setting the monitoring mode, so it
  // is raised only while a measurement is waiting.
  if (IsBerMeasuring()) core::StopRequest = true;  // closing cancels the wait
  QDialog::done(r);
}

void TfMerChyb::MeasureBitErrorRate(quint16 berFrom, quint16 berTo) {
  Button1->setText(Tr("&Cancel"));
  eZkratkaOd->setText(shortcutOf(berFrom));
  eZkratkaDo->setText(shortcutOf(berTo));
  Label3->setText(Tr("BER under progress, wait..."));
  // Shown active, so that leaving it for the main window ends the wait.
  core::BringToFront(this);
  activateWindow();
  TBerResult r;
  // The two handlers above act during this call, and the lines after it still run when the window
  // was closed meanwhile.
  const quint8 result = RequestBer(berFrom, berTo, r);
  Button1->setText(Tr("&Quit"));
  // The order matters: the range code is also non-zero and would read as a communication error if
  // tested later, and r.Valid is looked at only after a result of 0.
  if (result == BerIaOutOfRange)
    Label3->setText(Tr("Bit error rate can be measured only towards IA 1 to 255."));
  else if (result != 0)
    Label3->setText(Tr("Comm. error"));
  else if (!r.Valid)
    Label3->setText(Tr("Invalid data"));
  else
    Label3->setText(BerErrorsLine(r) + u'\n' + BerRateLine(r));
}

TfMerChyb *MerChybWindow() {
  // The dialog has an owner that may delete it; the QPointer then reads null and the next call
  // builds a new window.
  static QPointer<TfMerChyb> window;
  if (!window) {
    window = new TfMerChyb(core::DialogOwner());
    core::TranslateForm(window);
  }
  return window;
}

void MeasureBitErrorRate(quint16 berFrom, quint16 berTo) {
  MerChybWindow()->MeasureBitErrorRate(berFrom, berTo);
}

}  // namespace diag
