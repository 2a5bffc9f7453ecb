/*
 * Shows a station's 128 EEPROM bytes as a grid of hexadecimal cells and writes the edited bytes
 * back. The bytes pass through the ObsahEEP image of the object NasPevix() returns: after a
 * successful read fillCells copies the image into the cells, and saving copies the cells into the
 * image before UlozeniEEPROM. ShowEepromEditor only arms Stav; the read, the modal run and the
 * release all happen in Timer1Timer.
 */
#include "maintenance/ui/tfeeprom.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/translateform.h"
#include "link/linkstate.h"
#include "maintenance/ui/tfnaspevix.h"

namespace maintenance {

namespace {

using core::Tr;

// Cells shown on a silver background.
bool silverCell(int i) {
  // Three sets make the pattern: these cells, the even ones from 32 to 44 and the even ones from
  // 64 to 126. So 34 is silver, while 33 and 46 are not.
  static const int single[] = {0,  1,  2,  5,  8,  11, 15, 16, 17, 21, 25,
                               26, 30, 48, 50, 52, 53, 55, 57, 59, 61, 63};
  for (int s : single)
    if (s == i) return true;
  if (i >= 32 && i <= 44 && i % 2 == 0) return true;
  return i >= 64 && i <= 126 && i % 2 == 0;
}

}  // namespace

TfEEPROM::TfEEPROM(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fEEPROM"));
  setWindowTitle(QStringLiteral("EEPROM memory contents - QEL92"));
  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(2);
  grid->setVerticalSpacing(0);
  for (int i = 0; i < 128; ++i) {
    // Sixteen bytes to a line, and each line takes two grid rows, captions above cells. Byte 37
    // (hex 25) has row 2 and column 5: its caption is in grid row 4, its cell in grid row 5.
    // Object names count from 1, so that cell is NumEdit38.
    const int row = i / 16, col = i % 16;
    auto *label = new QLabel(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper(), this);
    label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    label->setAlignment(Qt::AlignCenter);
    auto *cell = core::Named<controls::TNumEdit>(this, QStringLiteral("NumEdit%1").arg(i + 1));
    cell->setHex(true);
    cell->setDigits(2);
    cell->setMinValue(0);
    cell->setMaxValue(255);
    cell->setFixedSize(22 + 8, 21);
    cell->setText(QStringLiteral("EE"));
    if (silverCell(i)) cell->setStyleSheet(QStringLiteral("background-color: silver;"));
    if (i == 127) cell->setReadOnly(true);
    cells_[size_t(i)] = cell;
    grid->addWidget(label, row * 2, col);
    grid->addWidget(cell, row * 2 + 1, col);
  }
  Button1->setText(QStringLiteral("&Save"));
  Button2->setText(QStringLiteral("&Quit"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TfEEPROM::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TfEEPROM::Timer1Timer);
  Timer1->start();
  core::NoDefaultButton(this);
}

void TfEEPROM::fillCells() {
  const TEepromImage &image = NasPevix().ObsahEEP;
  for (int i = 0; i < 128; ++i)
    cells_[size_t(i)]->setText(QStringLiteral("%1").arg(image[size_t(i)], 2, 16, QLatin1Char('0')).toUpper());
}

void TfEEPROM::Timer1Timer() {
  // Ticks that come before ShowEepromEditor has set Stav do nothing and leave the timer running.
  if (Stav != 1) return;
  // Disarmed before the read: exec runs an event loop of its own, in which a further tick would
  // otherwise start a second read.
  Stav = 0;
  Timer1->stop();
  if (ReadStationEeprom()) {
    fillCells();
    core::StandOverAskingWindow(*this);
    exec();
    // Every way out of the editor leaves test mode.
    NasPevix().NavratZTestModu();
    qlink::State().TestModeLink = false;
  }
  // The editor has no parent to release it, and it cannot be deleted at once, as this runs inside
  // a signal of its own child Timer1.
  deleteLater();
}

void TfEEPROM::Button1Click() {
  // An emptied cell holds no byte: nothing is written while one is empty,
  // rather than a 00 the user never typed.
  for (int i = 0; i < 128; ++i) {
    controls::TNumEdit *cell = cells_[size_t(i)];
    if (!cell->text().trimmed().isEmpty()) continue;
    cell->setFocus();
    core::ShowError(Tr("EEPROM byte ") + QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper() +
                    Tr(" is empty. Nothing was written."));
    return;
  }
  // Reached only when no cell is empty, so a refused save leaves the image as it was.
  TfNasPevix &w = NasPevix();
  for (int i = 0; i < 128; ++i) w.ObsahEEP[size_t(i)] = quint8(cells_[size_t(i)]->Value() & 0xFF);
  // Neither outcome closes the editor: after a failed write the cells keep the typed values for
  // another try.
  if (w.UlozeniEEPROM())
    core::ShowInfo(Tr("EEPROM successfully saved."));
  else
    core::ShowError(Tr("Write EEPROM error."));
}

void ShowEepromEditor() {
  auto *w = new TfEEPROM;
  core::TranslateForm(w);
  // Set last, once the form is built and translated; the pointer is not kept, as the editor
  // releases itself.
  w->Stav = 1;
}

}  // namespace maintenance
