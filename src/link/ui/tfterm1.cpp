/*
 * Lets the operator type a message as hex or ASCII and hands its bytes to the caller. Akce is the
 * way in: prepare sets the window up for the protocol and loads the history, the dialog runs, and
 * butOkClick leaves the bytes in APole and sets Vystup, which Akce then copies out. The hex line
 * is what gets sent; the ASCII line mirrors it, with syncing_ keeping the two change handlers from
 * calling each other. The detail button passes the frame through the packet dialog and then sends
 * by the same butOkClick.
 */
#include "link/ui/tfterm1.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "controls/ui/tasciicombobox.h"
#include "controls/ui/thexcombobox.h"
#include "core/derivedfiles.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/translate.h"
#include "core/ui/translateform.h"
#include "link/composers.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/ui/tformqel98packet.h"

namespace qlink {

TfTerm1 *fTerm1 = nullptr;

namespace {

// The lamp state is used directly as the index, so TLamp must keep to the values 0, 1 and 2 in the
// order red, green, yellow. State 1 gives "#00b000", the green lamp.
void setLamp(QLabel *lamp, TLamp state) {
  static const char *colors[] = {"#e00000", "#00b000", "#e0c000"};
  lamp->setStyleSheet(QStringLiteral("QLabel { background: %1; color: black; padding: 2px 6px; }")
                          .arg(QLatin1String(colors[int(state)])));
}

// Puts Text into a history list: new at the top, a known one moved there.
void enterHistory(int list, const QString &text) {
  // The text is cut before the search, so that the line looked for is the same as the one that
  // would be stored. Position 0 means not found, and position 1 is already the top, where nothing
  // needs doing.
  const QString t = text.left(255);
  const int at = core::FindHistoryEntry(list, t);
  if (at == 0)
    core::AddHistoryEntry(list, t);
  else if (at > 1)
    core::MoveHistoryEntryToTop(list, t, at);
}

}  // namespace

bool TfTerm1::hexSendable() {
  // The key filter lets the full stop through, and a history line may hold
  // anything: such a character would go out as a zero digit, in a byte the
  // ASCII line never showed. An odd last digit would be left out of the
  // frame unsaid (one digit alone sends nothing at all).
  const QString text = eHex->Text();
  // "ABC" is refused for its odd length and "AB.C" for the full stop. An empty line and a single
  // digit pass; butOkClick then closes the dialog without sending.
  bool valid = text.size() < 2 || text.size() % 2 == 0;
  for (QChar c : text) valid = valid && QStringLiteral("0123456789abcdefABCDEF").contains(c);
  if (valid) return true;
  core::ShowError(core::TranslateText(QStringLiteral("%1 is not a valid entry. Please specify pairs "
                                                     "of hexadecimal digits for this field."))
                      .arg(text));
  eHex->setFocus();
  return false;
}

TfTerm1::TfTerm1(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fTerm1"));
  setWindowTitle(QStringLiteral("General message to serial port"));
  eHex = core::Named<controls::THexComboBox>(this, u"eHex");
  eAscii = core::Named<controls::TASCIIComboBox>(this, u"eAscii");
  eAscii->setEscapeChar('$');
  eAscii->setASCII7(false);
  GroupBox1 = core::Named<QGroupBox>(this, u"GroupBox1");
  KontrolkaFormatu = core::Named<QLabel>(GroupBox1, u"KontrolkaFormatu");
  KontrolkaCrc = core::Named<QLabel>(GroupBox1, u"KontrolkaCrc");
  KontrolkaFormatu->setText(QStringLiteral("Format"));
  KontrolkaCrc->setText(QStringLiteral("CRC"));
  butOk = core::Named<QPushButton>(this, u"butOk");
  butCancel = core::Named<QPushButton>(this, u"butCancel");
  butPodrobne = core::Named<QPushButton>(this, u"butPodrobne");
  butOk->setText(QStringLiteral("&Send"));
  butCancel->setText(QStringLiteral("&Cancel"));
  butPodrobne->setText(QStringLiteral("&Detail"));
  butOk->setDefault(true);
  // Keeps the Enter key with Send even when one of these two buttons has the focus.
  for (QPushButton *b : {butCancel, butPodrobne}) b->setAutoDefault(false);

  auto *lamps = new QHBoxLayout(GroupBox1);
  lamps->addWidget(KontrolkaFormatu);
  lamps->addWidget(KontrolkaCrc);
  auto *grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("HEX"), this), 0, 0);
  grid->addWidget(eHex, 1, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("ASCII"), this), 2, 0);
  grid->addWidget(eAscii, 3, 0, 1, 3);
  grid->addWidget(GroupBox1, 4, 0);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butPodrobne);
  buttons->addWidget(butOk);
  buttons->addWidget(butCancel);
  grid->addLayout(buttons, 4, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  setMinimumSize(495, 146);
  // The lower bound of 146 is the minimum height set above, so the maximum cannot fall below it.
  setMaximumHeight(qMax(146, sizeHint().height()));

  connect(eHex, &controls::THexComboBox::OnChange, this, &TfTerm1::hexChanged);
  connect(eAscii, &controls::TASCIIComboBox::OnChange, this, &TfTerm1::asciiChanged);
  connect(butOk, &QPushButton::clicked, this, &TfTerm1::butOkClick);
  connect(butCancel, &QPushButton::clicked, this, [this] {
    Vystup = false;
    reject();
  });
  connect(butPodrobne, &QPushButton::clicked, this, &TfTerm1::butPodrobneClick);
  if (!fTerm1) fTerm1 = this;
  core::FormBuilt(this);
}

// The terminal asks the window by this pointer: it must never outlive it.
TfTerm1::~TfTerm1() {
  if (fTerm1 == this) fTerm1 = nullptr;
}

// Sets the window up for one protocol; the lamps and the detail button appear for PEVIX alone.
// PuvodniZprava is left as it is, since butOkClick compares the next message with it.
void TfTerm1::prepare(quint8 type) {
  type_ = type;
  const QString base = core::TranslateText(QStringLiteral("Sending message by protocol"));
  bool lamps = false;
  switch (type) {
    case tmQel92:
      setWindowTitle(base + QStringLiteral(" Qel92"));
      break;
    case tmPevix:
      setWindowTitle(base + QStringLiteral(" PEVIX"));
      lamps = true;
      break;
    case tmModbus:
      setWindowTitle(base + QStringLiteral(" MODBUS"));
      break;
    default:
      setWindowTitle(core::TranslateText(QStringLiteral("Send a general message to serial port")));
      break;
  }
  GroupBox1->setVisible(lamps);
  butPodrobne->setVisible(lamps);
  syncing_ = true;
  eHex->clear();
  eAscii->clear();
  const core::FCFG &s = core::Settings;
  // Both lists get the same entry at the same index. The loop is bounded by the stored count and
  // by the array's size, so a count that is too large cannot read past the end.
  for (int i = 0; i < s.PocetHistObecZpr && i < int(s.HistObecZpr.size()); ++i) {
    const QString text = s.HistObecZpr[size_t(i)];
    eHex->addItem(text);
    eAscii->addItem(ReadableAscii(text));
  }
  if (eHex->count() > 0) {
    eHex->setCurrentIndex(0);
    eAscii->setCurrentIndex(0);
  }
  syncing_ = false;
  // The change handlers did nothing while syncing_ was set, so the lamps are refreshed by hand.
  ShowFrameIndicators();
}

// The bytes go in from index 1 and frame[0] is left alone: a message of 3 bytes fills frame[1] to
// frame[3] and gives length 3. Without a message, frame and length stay unchanged. Vystup decides
// the result and not the dialog's own, because Send on an empty line also accepts.
bool TfTerm1::Akce(quint8 type, core::Pole2048 &frame, quint16 &length) {
  Vystup = false;
  prepare(type);
  core::RunForm(*this);
  if (Vystup) {
    const int n = qMin<int>(int(APole.size()), int(frame.size()) - 1);
    for (int i = 0; i < n; ++i) frame[size_t(i + 1)] = quint8(APole[i]);
    length = quint16(n);
  }
  return Vystup;
}

void TfTerm1::ShowFrameIndicators() {
  const TFrameLamps l = FrameLamps(eHex->TextParsed());
  setLamp(KontrolkaFormatu, l.format);
  setLamp(KontrolkaCrc, l.crc);
}

void TfTerm1::hexChanged() {
  if (syncing_) return;
  syncing_ = true;
  eAscii->setTextParsed(eHex->TextParsed());
  syncing_ = false;
  ShowFrameIndicators();
}

void TfTerm1::asciiChanged() {
  // Only a change made while the ASCII line has the focus is written back, so text set there by
  // code cannot alter the hex line.
  if (syncing_ || !eAscii->hasFocus()) return;
  syncing_ = true;
  eHex->setTextParsed(eAscii->TextParsed());
  syncing_ = false;
  ShowFrameIndicators();
}

void TfTerm1::butOkClick() {
  if (!hexSendable()) return;
  TLinkState &st = State();
  const QString text = eHex->Text();
  // A message is completed once. After sending, PuvodniZprava holds the completed hex, so sending
  // the same text again under the same protocol passes it on as it is, without completing it
  // twice. A changed text or another protocol has it completed again.
  const bool complete = (type_ == tmQel92 || type_ == tmPevix || type_ == tmModbus) &&
                        (type_ != st.LastMessageType || text != PuvodniZprava);
  if (text.size() > 1) {
    QByteArray bytes = HexPairsToBytes(text);
    if (complete) bytes = CompleteMessage(type_, bytes);
    // The frame sender cuts what is longer: the message would go out short.
    if (bytes.size() > MaxFrameLength) {
      core::ShowError(
          core::TranslateText(QStringLiteral("The message is too long: it takes at most %1 bytes."))
              .arg(MaxFrameLength));
      eHex->setFocus();
      return;
    }
    // Set only after the length check, which has to follow the completion because that may change
    // the length. A refused message thus leaves Vystup false.
    Vystup = true;
    APole = bytes;
    st.LastMessageType = type_;
    if (complete) {
      syncing_ = true;
      eHex->setText(BytesToHexUpper(APole));
      eAscii->setTextParsed(APole);
      syncing_ = false;
    }
  }
  // Read from the field again, since a completed message has replaced the typed text there. The
  // history gets the completed form as well.
  PuvodniZprava = eHex->Text();
  enterHistory(core::HistoryObecZpr, eHex->Text());
  accept();
}

void TfTerm1::butPodrobneClick() {
  if (!hexSendable()) return;
  const QString before = eHex->Text();
  QByteArray msg = FixLinkFrameCrc(HexPairsToBytes(before));
  eHex->setText(BytesToHexUpper(msg));
  // Stays empty when a registered dialog exists. Otherwise it keeps the temporary one alive until
  // this method returns, and its destructor then clears FormQel98Packet.
  std::unique_ptr<TFormQel98Packet> own;
  TFormQel98Packet *dialog = FormQel98Packet;
  if (!dialog) {
    own = std::make_unique<TFormQel98Packet>(this);
    dialog = own.get();
  }
  if (dialog->Execute(msg)) {
    eHex->setText(BytesToHexUpper(msg));
    // The new frame goes through the same checks as a typed one. If it is refused, the window
    // stays open with that frame in the hex line.
    butOkClick();
    return;
  }
  // After Cancel the operator's own text comes back, without the corrected CRC put in before the
  // dialog was opened.
  eHex->setText(before);
  ShowFrameIndicators();
}

}  // namespace qlink
