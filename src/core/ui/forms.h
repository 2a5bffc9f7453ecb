#pragma once
// How forms are built and opened. A form names each widget once, where it
// declares it, and keeps it private:
//   QLineEdit *eHodnota_ = core::Named<QLineEdit>(this, u"eHodnota");
// and every form is shown modally through RunForm, which translates it
// first (TranslateForm), so no form is ever shown untranslated. A form that
// fills in data (station, module or port names) calls FormBuilt(this) once
// its own texts are set and before the data, so that only its own texts are
// translated.

#include <QDialog>
#include <QString>
#include <QStringView>
#include <utility>

#include "core/ui/captionfit.h"
#include "core/ui/translateform.h"

namespace core {

// A new widget of type W under Parent, with the object name Name (the name
// the tests and the translation find it by).
template <class W>
W *Named(QWidget *parent, QStringView name) {
  auto *w = new W(parent);
  w->setObjectName(name.toString());
  return w;
}

// The window a dialog opened now belongs to: the main window, which lives
// for the whole run (none before it exists). Never the active window: that
// may be a wait window, and releasing the wait would take the dialog along.
QWidget *DialogOwner();

// Readies Modal, about to be shown modally, to stand over the window it is
// asked from: on top like that window when it stays on top (a wait, the
// service records, the journal), also one shown a moment ago that is not
// the active window yet. As it shows, the dialog host makes it transient
// for that window (WidgetDialogHost), as it does every modal window.
void StandOverAskingWindow(QWidget &modal);

// Translates the form and shows it modally, wide enough for its whole
// caption, over the window it is asked from; the form's result code.
inline int RunForm(QDialog &form) {
  TranslateForm(&form);
  KeepCaptionVisible(&form);
  StandOverAskingWindow(form);
  return form.exec();
}

// Builds a form F from Args, translates it, shows it modally and releases
// it; the form's result code.
template <class F, class... A>
int RunForm(A &&...args) {
  F form(std::forward<A>(args)...);
  return RunForm(form);
}

}  // namespace core
