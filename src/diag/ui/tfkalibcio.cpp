/*
 * Runs a CIO calibration from a small modal window and reports the outcome in its two labels.
 * Start sends the request and waits inside a WindowWait; the word that comes back is decoded
 * together with the active station's module type into result lines and a validity flag. The window
 * lives on the stack of ShowCioCalibration, so nothing is carried from one opening to the next.
 */
#include "diag/ui/tfkalibcio.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "core/waits.h"
#include "diag/ciocalibration.h"
#include "link/linkstate.h"

namespace diag {

namespace {
using core::Tr;
}  // namespace

TfKalibCio::TfKalibCio(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fKalibCio"));
  setWindowTitle(QStringLiteral("CIO calibration"));
  auto *panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  auto *pl = new QVBoxLayout(panel);
  Label1->setWordWrap(true);
  // The width is measured as 48 letters x in the label's own font, so the wrapped text keeps its
  // room when the font changes.
  Label1->setMinimumWidth(Label1->fontMetrics().horizontalAdvance(QString(48, u'x')));
  pl->addWidget(Label1);
  auto *result = new QGroupBox(QStringLiteral("CIO calibration result"), this);
  auto *rl = new QVBoxLayout(result);
  Label2->setMinimumHeight(Label2->fontMetrics().height() * 6 + 4);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  rl->addWidget(Label2);
  Button1->setText(QStringLiteral("&Start"));
  Button1->setDefault(true);
  Button2->setText(QStringLiteral("&Quit"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addWidget(result);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TfKalibCio::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TfKalibCio::~TfKalibCio() = default;

void TfKalibCio::Prepare() {
  Label1->setText(QString::fromUtf8(
      "Zkontrolujte p\u0159ipojen\u00ed kalibra\u010dn\u00edho p\u0159\u00edpravku CIOa zvolte "
      "tla\u010d\u00edtko Start."));
  Label2->clear();
}

// The first label carries the progress and the verdict, the second the decoded lines. The second
// is cleared before the request, so a failed one leaves no older result on view.
void TfKalibCio::Button1Click() {
  Label1->setText(Tr("Waiting for station answer"));
  Label2->clear();
  quint16 w = 0;
  // Start (the default button) sends nothing more while the answer waits.
  // The focus stays off Quit meanwhile: the disabled Start would hand it
  // on, and Enter would then quit the calibration under way.
  setFocus(Qt::OtherFocusReason);
  Button1->setEnabled(false);
  quint8 result = 0;
  bool left = false;
  {
    // Quit, Esc or the close box give the calibration up at once.
    core::WindowWait wait(this);
    result = RequestCioCalibration(w);
    left = wait.Left();
  }
  Button1->setEnabled(true);
  // Start is enabled again on this way out too, but a window that was left takes no focus and
  // shows no error.
  if (left) return;
  Button1->setFocus(Qt::OtherFocusReason);
  if (result != 0) {
    Label1->setText(Tr("Comm. error."));
    return;
  }
  const auto &st = qlink::State();
  const quint32 a = st.ActiveStationIndex;
  // Station slots count from 1. Index 0 or one above MaxConnectedStations must not reach the
  // table, and type 0 is decoded instead.
  const quint8 type =
      a >= 1 && a <= quint32(qlink::MaxConnectedStations) ? st.ConnectedStations[a].ModuleId : 0;
  const TCioCalibration r = DecodeCioCalibration(w, type);
  Label2->setText(r.Lines);
  Label1->setText(r.Valid ? Tr("Calibration done. ") : Tr("Invalid calibration"));
}

void ShowCioCalibration() {
  TfKalibCio form(core::DialogOwner());
  core::FormBuilt(&form);
  form.Prepare();
  core::RunForm(form);
}

}  // namespace diag
