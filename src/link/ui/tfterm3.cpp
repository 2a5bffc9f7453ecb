/*
 * Takes an AT command and an IA from the operator and wraps them into a link frame. Akce fills the
 * combo box from the stored history and runs the window; butOkClick checks the input, builds
 * APole, sets Vystup and updates the history; Akce then copies APole to the caller. Refused input
 * leaves the window open for correction, and the frame and length arguments are written only when
 * Vystup is true.
 */
#include "link/ui/tfterm3.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "controls/ui/keychar.h"
#include "controls/ui/tnumedit.h"
#include "core/derivedfiles.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "link/composers.h"
#include "link/linkframe.h"
#include "link/linkstate.h"

namespace qlink {

TfTerm3 *fTerm3 = nullptr;

TfTerm3::TfTerm3(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fTerm3"));
  setWindowTitle(QStringLiteral("AT command"));
  eAdresa = core::Named<controls::TNumEdit>(this, u"eAdresa");
  eAdresa->setMinValue(0);
  eAdresa->setMaxValue(65535);
  eAdresa->setValue(0);
  Edit1 = core::Named<QComboBox>(this, u"Edit1");
  Edit1->setEditable(true);
  Edit1->setInsertPolicy(QComboBox::NoInsert);
  controls::KeepToCodePage(Edit1->lineEdit());  // sent and kept in the history as 8-bit text
  Edit1->setMinimumWidth(300);
  butOk = core::Named<QPushButton>(this, u"butOk");
  butCancel = core::Named<QPushButton>(this, u"butCancel");
  butOk->setText(QStringLiteral("&Send"));
  butCancel->setText(QStringLiteral("&Cancel"));
  butOk->setDefault(true);
  butCancel->setAutoDefault(false);
  auto *form = new QFormLayout(this);
  form->addRow(QStringLiteral("IA"), eAdresa);
  form->addRow(QStringLiteral("Data"), Edit1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butOk);
  buttons->addWidget(butCancel);
  form->addRow(buttons);
  connect(butOk, &QPushButton::clicked, this, &TfTerm3::butOkClick);
  connect(butCancel, &QPushButton::clicked, this, [this] {
    Vystup = false;
    reject();
  });
  core::FormBuilt(this);
  if (!fTerm3) fTerm3 = this;
}

// The terminal asks the window by this pointer: it must never outlive it.
TfTerm3::~TfTerm3() {
  if (fTerm3 == this) fTerm3 = nullptr;
}

bool TfTerm3::Akce(core::Pole2048 &frame, quint16 &length) {
  Vystup = false;
  // The list is rebuilt from the settings at each showing because a send changes the history. The
  // stored count is also held to the array's size.
  Edit1->clear();
  const core::FCFG &s = core::Settings;
  for (int i = 0; i < s.PocetHistAT && i < int(s.HistAT.size()); ++i) Edit1->addItem(s.HistAT[size_t(i)]);
  if (Edit1->count() > 0) Edit1->setCurrentIndex(0);
  // The operator can widen the window but not change its height.
  setMinimumWidth(sizeHint().width());
  setFixedHeight(sizeHint().height());
  core::RunForm(*this);
  if (Vystup) {
    // Bytes go to index 1 onwards, leaving index 0 untouched, hence the limit of one less than the
    // buffer's size.
    const int n = qMin<int>(int(APole.size()), int(frame.size()) - 1);
    for (int i = 0; i < n; ++i) frame[size_t(i + 1)] = quint8(APole[i]);
    length = quint16(n);
  }
  return Vystup;
}

void TfTerm3::butOkClick() {
  const QString text = Edit1->currentText();
  // Without a command the IA is not checked and no frame is built: the window closes with Vystup
  // still false.
  if (!text.isEmpty() && !controls::NoNumEditEmpty({{eAdresa, core::TranslateText(QStringLiteral("IA"))}}))
    return;
  // A small network's frame holds the IA in one byte: a larger one would
  // reach another station, so it is refused.
  if (!text.isEmpty() && !core::UseLargeAddressing() && eAdresa->Value() > 255) {
    // For example, IA 300 (0x12C) cut to one byte would become 44 (0x2C). The window stays open
    // with the focus on the field.
    core::ShowError(core::TranslateText(QStringLiteral("Interface address out of range.")));
    eAdresa->setFocus();
    return;
  }
  if (!text.isEmpty()) {
    APole = AtCommandFrame(quint16(eAdresa->Value()), text, State().MessageNumber, core::UseLargeAddressing(),
                           core::Settings.ParPrenos.TypPortu == 1);
    // No frame holds a longer command: say so rather than close sending nothing.
    if (APole.isEmpty()) {
      core::ShowError(
          core::TranslateText(QStringLiteral("The message is too long: it takes at most %1 bytes."))
              .arg(MaxFrameData - 4));
      Edit1->setFocus();
      return;
    }
    Vystup = !APole.isEmpty();
  }
  accept();
  // The search uses the same 255-character cut as the stored entry, or a longer command would not
  // be found again. Position 0 means not found, so the text is added; position 1 is already the
  // top and needs nothing; a text found at position 4 is moved up.
  const QString t = text.left(255);
  const int at = core::FindHistoryEntry(core::HistoryAt, t);
  if (at == 0)
    core::AddHistoryEntry(core::HistoryAt, t);
  else if (at > 1)
    core::MoveHistoryEntryToTop(core::HistoryAt, t, at);
}

}  // namespace qlink
