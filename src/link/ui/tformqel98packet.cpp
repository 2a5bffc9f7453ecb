/*
 * Shows one radio packet as a form and turns the edited form back into a link frame. Execute puts
 * the caller's bytes into ByteBuffer, FormShow resets the controls and feeds those bytes to the
 * dialog's engine, and a decoded packet comes back through Qel98ReceivePacket, which fills the
 * fields. btnSendClick goes the other way: it checks the fields, builds a packet of the chosen
 * type, encodes it into the same ByteBuffer and accepts, after which Execute copies the buffer to
 * the caller. ByteBuffer thus carries the incoming frame before the dialog runs and the outgoing
 * one after Send.
 */
#include "link/ui/tformqel98packet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "controls/ui/spinentry.h"
#include "controls/ui/tasciiedit.h"
#include "controls/ui/thexedit.h"
#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "link/qel98.h"

namespace qlink {

// Points to the first dialog built while it was null, and goes back to null when that dialog is
// destroyed. TfTerm1::butPodrobneClick runs the dialog found here and builds one of its own only
// on null.
TFormQel98Packet *FormQel98Packet = nullptr;

namespace {

// The limits given here match the casts in btnSendClick: 254 fits a quint8 and 65534 fits a
// quint16. A larger limit would need a wider packet field as well. The limit is a plain number for
// hexadecimal fields too, where 65534 is FFFE.
controls::TNumEdit *numEdit(QWidget *parent, QStringView name, int max, bool hex = false) {
  auto *e = core::Named<controls::TNumEdit>(parent, name);
  e->setMinValue(0);
  e->setHex(hex);
  e->setMaxValue(max);
  e->setValue(0);
  e->setMaximumWidth(90);
  return e;
}

// Radio buttons with the same parent exclude each other, so the group box passed as parent decides
// which buttons form one choice.
QRadioButton *radio(QWidget *parent, QStringView name, const char *text) {
  auto *r = core::Named<QRadioButton>(parent, name);
  r->setText(QString::fromLatin1(text));
  return r;
}

}  // namespace

TFormQel98Packet::TFormQel98Packet(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormQel98Packet"));
  setWindowTitle(QStringLiteral("Posting message using PEVIX"));
  Qel98 = new TQel98(this);
  Qel98->SetMaxTrRetry(1);
  // The packet is handed over and dies when Qel98ReceivePacket returns, so whatever is needed
  // later, such as the control code, has to be copied out there.
  Qel98->OnReceivePacket = [this](TQel98 *, std::unique_ptr<TPacket> p) { Qel98ReceivePacket(std::move(p)); };

  gboxType = core::Named<QGroupBox>(this, u"gboxType");
  gboxType->setTitle(QStringLiteral(" Message type "));
  rbDataPacket = radio(gboxType, u"rbDataPacket", "&Data");
  rbServicePacket = radio(gboxType, u"rbServicePacket", "&Service");
  rbGeneratedPacket = radio(gboxType, u"rbGeneratedPacket", "&Gener.");
  rbControlPacket = radio(gboxType, u"rbControlPacket", "&Control");
  auto *typeLayout = new QVBoxLayout(gboxType);
  for (QRadioButton *r : {rbDataPacket, rbServicePacket, rbGeneratedPacket, rbControlPacket}) {
    typeLayout->addWidget(r);
    // No button may be checked while the dialog is still being built: toggled would run
    // kindChanged, which uses gboxGenErr and gboxResponse before they exist. FormShow makes the
    // first choice.
    connect(r, &QRadioButton::toggled, this, &TFormQel98Packet::kindChanged);
  }

  gboxResponse = core::Named<QGroupBox>(this, u"gboxResponse");
  rbRequest = radio(gboxResponse, u"rbRequest", "Co&mmand");
  rbReply = radio(gboxResponse, u"rbReply", "&Respond");
  auto *respLayout = new QVBoxLayout(gboxResponse);
  respLayout->addWidget(rbRequest);
  respLayout->addWidget(rbReply);

  gboxGenErr = core::Named<QGroupBox>(this, u"gboxGenErr");
  cbGenErrPacket = core::Named<QCheckBox>(gboxGenErr, u"cbGenErrPacket");
  cbGenErrPacket->setText(QStringLiteral("Gen. error packet"));
  (new QVBoxLayout(gboxGenErr))->addWidget(cbGenErrPacket);

  gboxConfirmation = core::Named<QGroupBox>(this, u"gboxConfirmation");
  cbConfirmation = core::Named<QCheckBox>(gboxConfirmation, u"cbConfirmation");
  cbConfirmation->setText(QStringLiteral("&Confirm"));
  (new QVBoxLayout(gboxConfirmation))->addWidget(cbConfirmation);

  gboxPIN = core::Named<QGroupBox>(this, u"gboxPIN");
  nedPIN = core::Named<QSpinBox>(gboxPIN, u"nedPIN");
  nedPIN->setRange(0, 7);
  controls::KeepTypedText(nedPIN);
  auto *pinLayout = new QHBoxLayout(gboxPIN);
  auto *pinLabel = new QLabel(QStringLiteral("PI&N"), gboxPIN);
  pinLabel->setBuddy(nedPIN);
  pinLayout->addWidget(pinLabel);
  pinLayout->addWidget(nedPIN);

  gboxAddressing = core::Named<QGroupBox>(this, u"gboxAddressing");
  gboxAddressing->setTitle(QStringLiteral(" Addressing "));
  rbNetBase = radio(gboxAddressing, u"rbNetBase", "IA, s&mall network");
  rbNetExt = radio(gboxAddressing, u"rbNetExt", "NA+IA network");
  rbNetLarge = radio(gboxAddressing, u"rbNetLarge", "IA, &wide network");
  rbUni = radio(gboxAddressing, u"rbUni", "Serial num&ber addresing");
  nedSrcLog = numEdit(gboxAddressing, u"nedSrcLog", 254);
  nedDestLog = numEdit(gboxAddressing, u"nedDestLog", 254);
  // The NA fields work in hexadecimal, the IA fields beside them in decimal: the value 16 is typed
  // as 10 in nedSrcNet but as 16 in nedSrcLogExt.
  nedSrcNet = numEdit(gboxAddressing, u"nedSrcNet", 65534, true);
  nedSrcLogExt = numEdit(gboxAddressing, u"nedSrcLogExt", 254);
  nedDestNet = numEdit(gboxAddressing, u"nedDestNet", 65534, true);
  nedDestLogExt = numEdit(gboxAddressing, u"nedDestLogExt", 254);
  nedSrcLogLarge = numEdit(gboxAddressing, u"nedSrcLogLarge", 65534);
  nedDestLogLarge = numEdit(gboxAddressing, u"nedDestLogLarge", 65534);
  edUni = core::Named<QLineEdit>(gboxAddressing, u"edUni");
  auto *addr = new QGridLayout(gboxAddressing);
  auto label = [this](const char *t) { return new QLabel(QString::fromLatin1(t), gboxAddressing); };
  addr->addWidget(label("Src"), 0, 1);
  addr->addWidget(label("Dest"), 0, 3);
  addr->addWidget(rbNetBase, 1, 0);
  addr->addWidget(nedSrcLog, 1, 1, 1, 2);
  addr->addWidget(nedDestLog, 1, 3, 1, 2);
  addr->addWidget(rbNetExt, 2, 0);
  addr->addWidget(nedSrcNet, 2, 1);
  addr->addWidget(nedSrcLogExt, 2, 2);
  addr->addWidget(nedDestNet, 2, 3);
  addr->addWidget(nedDestLogExt, 2, 4);
  addr->addWidget(rbNetLarge, 3, 0);
  addr->addWidget(nedSrcLogLarge, 3, 1, 1, 2);
  addr->addWidget(nedDestLogLarge, 3, 3, 1, 2);
  addr->addWidget(rbUni, 4, 0);
  addr->addWidget(label("SN"), 5, 0, Qt::AlignRight);
  addr->addWidget(edUni, 5, 1, 1, 4);
  for (QRadioButton *r : {rbNetBase, rbNetExt, rbNetLarge, rbUni})
    connect(r, &QRadioButton::toggled, this, &TFormQel98Packet::addressingChanged);

  gboxData = core::Named<QGroupBox>(this, u"gboxData");
  gboxData->setTitle(QStringLiteral(" Data "));
  edHex = core::Named<controls::THexEdit>(gboxData, u"edHex");
  edASCII = core::Named<controls::TASCIIEdit>(gboxData, u"edASCII");
  edASCII->setEscapeChar('$');
  edASCII->setASCII7(false);
  auto *data = new QGridLayout(gboxData);
  auto *hexLabel = new QLabel(QStringLiteral("&HEX"), gboxData);
  hexLabel->setBuddy(edHex);
  auto *asciiLabel = new QLabel(QStringLiteral("&ASCII"), gboxData);
  asciiLabel->setBuddy(edASCII);
  data->addWidget(hexLabel, 0, 0);
  data->addWidget(edHex, 0, 1);
  data->addWidget(asciiLabel, 1, 0);
  data->addWidget(edASCII, 1, 1);
  // Both fields stand for the same bytes, and each writes to the other only while it has the
  // focus. This keeps the field being typed in from being rewritten by its own echo. Text set from
  // code is therefore not mirrored, and the caller has to set both fields.
  connect(edHex, &controls::THexEdit::OnChange, this, [this] {
    if (edHex->hasFocus()) edASCII->setTextParsed(edHex->TextParsed());
  });
  connect(edASCII, &controls::TASCIIEdit::OnChange, this, [this] {
    if (edASCII->hasFocus()) edHex->setTextParsed(edASCII->TextParsed());
  });

  btnSend = core::Named<QPushButton>(this, u"btnSend");
  btnCancel = core::Named<QPushButton>(this, u"btnCancel");
  btnSend->setText(QStringLiteral("&Send"));
  btnCancel->setText(QStringLiteral("Cancel"));
  btnSend->setDefault(true);
  // Push buttons in a dialog are auto-default unless told otherwise, so a focused Cancel would
  // take the Enter key from Send.
  btnCancel->setAutoDefault(false);
  connect(btnSend, &QPushButton::clicked, this, &TFormQel98Packet::btnSendClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *left = new QVBoxLayout;
  left->addWidget(gboxType);
  left->addWidget(gboxResponse);
  left->addWidget(gboxGenErr);
  left->addWidget(gboxConfirmation);
  left->addWidget(gboxPIN);
  left->addStretch();
  auto *right = new QVBoxLayout;
  right->addWidget(gboxAddressing);
  right->addWidget(gboxData);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSend);
  buttons->addWidget(btnCancel);
  right->addLayout(buttons);
  right->addStretch();
  auto *top = new QHBoxLayout(this);
  top->addLayout(left);
  top->addLayout(right, 1);
  // The window follows the layout's size hint and cannot be resized by hand, so it shrinks or
  // grows by itself when kindChanged hides or shows a group box.
  top->setSizeConstraint(QLayout::SetFixedSize);
  core::FormBuilt(this);
  if (!FormQel98Packet) FormQel98Packet = this;
}

TFormQel98Packet::~TFormQel98Packet() {
  // The test leaves the pointer alone when another dialog than the registered one goes away.
  if (FormQel98Packet == this) FormQel98Packet = nullptr;
}

bool TFormQel98Packet::Execute(QByteArray &Msg) {
  // A reused dialog still has the last run's frame in the buffer, so it is emptied first. Filling
  // stops at the first byte the buffer refuses, and the decoder then sees only the front part of
  // Msg.
  ByteBuffer.Clear();
  for (char c : Msg)
    if (!ByteBuffer.PutByte(quint8(c))) break;
  FormShow();
  // Centres the dialog over the parent's window. With the parent's centre at (500, 400) and a
  // dialog of 300 by 200, whose own centre is (149, 99), the top left corner goes to (351, 301).
  if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
  if (core::RunForm(*this) != QDialog::Accepted) return false;
  // This constructor copies the bytes, so Msg stays valid when the buffer is cleared for the next
  // run or the dialog is destroyed.
  Msg = QByteArray(reinterpret_cast<const char *>(ByteBuffer.DataPtr()), qsizetype(ByteBuffer.Length()));
  return true;
}

// Sets every field to its default before decoding. When the bytes yield no packet, these defaults
// are what the operator sees: a service command in the small network, confirmation on, PIN and
// addresses 0, no data. controlCode_ is reset too, or a code from an earlier run would go into a
// new control packet.
void TFormQel98Packet::FormShow() {
  rbServicePacket->setChecked(true);
  rbRequest->setChecked(true);
  cbGenErrPacket->setChecked(false);
  cbConfirmation->setChecked(true);
  nedPIN->setValue(0);
  rbNetBase->setChecked(true);
  for (controls::TNumEdit *e : {nedSrcLog, nedDestLog, nedSrcNet, nedSrcLogExt, nedDestNet, nedDestLogExt,
                                nedSrcLogLarge, nedDestLogLarge})
    e->setValue(0);
  edUni->clear();
  edHex->clear();
  edASCII->clear();
  controlCode_ = 0;
  // Checking a button that is already checked emits no toggled, so visibility and enabling are
  // brought into step by hand.
  kindChanged();
  addressingChanged();
  // Has to stay the last step: the defaults above would wipe out the decoded values.
  Qel98->ReceiveData(ByteBuffer.DataPtr(), ByteBuffer.Length());
}

// Copies a decoded packet into the controls. The error flag is taken from data packets and the
// command or respond choice from the three other kinds, the same split by which kindChanged shows
// the two boxes. Only the fields of the packet's own addressing are filled; the others keep the
// zeros from FormShow.
void TFormQel98Packet::Qel98ReceivePacket(std::unique_ptr<TPacket> packet) {
  if (!packet) return;
  QRadioButton *kind = rbDataPacket;
  if (auto *d = dynamic_cast<TDataPacket *>(packet.get())) {
    cbGenErrPacket->setChecked(d->GenErrPacket);
  } else if (dynamic_cast<TServicePacket *>(packet.get()) || dynamic_cast<TGeneratedPacket *>(packet.get()) ||
             dynamic_cast<TControlPacket *>(packet.get())) {
    kind = dynamic_cast<TServicePacket *>(packet.get())     ? rbServicePacket
           : dynamic_cast<TGeneratedPacket *>(packet.get()) ? rbGeneratedPacket
                                                            : rbControlPacket;
    if (auto *c = dynamic_cast<TControlPacket *>(packet.get())) controlCode_ = c->Code();
    (packet->ResponseFlag() ? rbReply : rbRequest)->setChecked(true);
  } else {
    cbGenErrPacket->setChecked(false);
  }
  kind->setChecked(true);
  kind->setFocus();
  switch (packet->GetAddressMode()) {
    case TAddressMode::amNetLarge:
      rbNetLarge->setChecked(true);
      nedSrcLogLarge->setValue(packet->SrcLargeLog);
      nedDestLogLarge->setValue(packet->DestLargeLog);
      break;
    case TAddressMode::amNetExt:
      rbNetExt->setChecked(true);
      nedSrcNet->setValue(packet->SrcNet);
      nedSrcLogExt->setValue(packet->SrcLog);
      nedDestNet->setValue(packet->DestNet);
      nedDestLogExt->setValue(packet->DestLog);
      break;
    case TAddressMode::amUni:
      rbUni->setChecked(true);
      edUni->setText(packet->UniPath.ToStr(QStringLiteral(", ")));
      break;
    // The small network, and any mode not named above, is shown with the plain one-byte addresses.
    default:
      rbNetBase->setChecked(true);
      nedSrcLog->setValue(packet->SrcLog);
      nedDestLog->setValue(packet->DestLog);
      break;
  }
  cbConfirmation->setChecked(packet->Confirmation);
  nedPIN->setValue(packet->PIN);
  const QByteArray data(reinterpret_cast<const char *>(packet->Data.data()),
                        qMin<int>(packet->DataLen(), TPacket::MaxDataLen));
  // Both fields are set here because the OnChange handlers copy only from the field that has the
  // focus.
  edHex->setTextParsed(data);
  edASCII->setTextParsed(data);
}

// One switch emits toggled twice, for the button going off and for the one coming on. The state is
// read afresh each time, so the last call leaves the right box visible.
void TFormQel98Packet::kindChanged() {
  const bool data = rbDataPacket->isChecked();
  gboxGenErr->setVisible(data);
  gboxResponse->setVisible(!data);
}

// Leaves only the chosen addressing's fields open to typing. The disabled ones keep their values,
// which btnSendClick neither checks nor sends.
void TFormQel98Packet::addressingChanged() {
  const bool base = rbNetBase->isChecked(), ext = rbNetExt->isChecked(), large = rbNetLarge->isChecked();
  nedSrcLog->setEnabled(base);
  nedDestLog->setEnabled(base);
  for (QWidget *w : {static_cast<QWidget *>(nedSrcNet), static_cast<QWidget *>(nedSrcLogExt),
                     static_cast<QWidget *>(nedDestNet), static_cast<QWidget *>(nedDestLogExt)})
    w->setEnabled(ext);
  nedSrcLogLarge->setEnabled(large);
  nedDestLogLarge->setEnabled(large);
  edUni->setEnabled(rbUni->isChecked());
}

// Checks first, then builds, then encodes. Every failure returns without accept, so the dialog
// stays open with the operator's entries untouched.
void TFormQel98Packet::btnSendClick() {
  const QString hex = edHex->text();
  // Two digits make one byte: "0A1" with three digits is refused, "0A1F" passes as two bytes. An
  // empty field passes too and gives a packet without data.
  bool valid = hex.size() % 2 == 0;
  for (QChar c : hex)
    if (!QStringLiteral("0123456789abcdefABCDEF").contains(c)) valid = false;
  if (!valid) {
    core::MessageRequest r;
    r.kind = core::MsgKind::Error;
    r.text = core::TranslateText(QStringLiteral("Neplatná data paketu."));
    r.buttons = core::mbCancel;
    r.defaultButton = core::mbCancel;
    core::MessageBox(r);
    return;
  }
  // The chosen addressing's emptied fields are no address 0.
  const QString src = core::TranslateText(QStringLiteral("Src")),
                dest = core::TranslateText(QStringLiteral("Dest"));
  const QString na = QStringLiteral(" NA"), ia = QStringLiteral(" IA");
  // Only the chosen addressing is checked, and the names passed along tell the fields apart, such
  // as "Src NA" and "Src IA". Serial number addressing has no number fields and passes here; its
  // path is checked when it is parsed below.
  const bool filled =
      rbNetBase->isChecked()    ? controls::NoNumEditEmpty({{nedSrcLog, src}, {nedDestLog, dest}})
      : rbNetExt->isChecked()   ? controls::NoNumEditEmpty({{nedSrcNet, src + na},
                                                            {nedSrcLogExt, src + ia},
                                                            {nedDestNet, dest + na},
                                                            {nedDestLogExt, dest + ia}})
      : rbNetLarge->isChecked() ? controls::NoNumEditEmpty({{nedSrcLogLarge, src}, {nedDestLogLarge, dest}})
                                : true;
  // The PIN is checked only once the address fields have passed, since the first failed test ends
  // the condition.
  if (!filled || !controls::SpinEditsTaken({{nedPIN, core::TranslateText(QStringLiteral("PI&N"))}})) return;
  std::unique_ptr<TPacket> packet;
  if (rbDataPacket->isChecked()) {
    auto d = std::make_unique<TDataPacket>();
    d->GenErrPacket = cbGenErrPacket->isChecked();
    packet = std::move(d);
  } else {
    if (rbServicePacket->isChecked())
      packet = std::make_unique<TServicePacket>();
    else if (rbGeneratedPacket->isChecked())
      packet = std::make_unique<TGeneratedPacket>();
    else {
      auto c = std::make_unique<TControlPacket>();
      // The code is the one remembered from the decoded packet, or 0 when no control packet was
      // decoded in this run.
      c->SetCode(controlCode_);
      packet = std::move(c);
    }
    packet->SetResponseFlag(rbReply->isChecked());
  }
  // The mode and the fields that belong to it are set together. SrcLog and DestLog serve both the
  // small and the NA+IA network but are read from different controls, so each branch must use its
  // own pair.
  if (rbNetBase->isChecked()) {
    packet->AddressMode = TAddressMode::amNetBase;
    packet->SrcLog = quint8(nedSrcLog->Value());
    packet->DestLog = quint8(nedDestLog->Value());
  } else if (rbNetExt->isChecked()) {
    packet->AddressMode = TAddressMode::amNetExt;
    packet->SrcNet = quint16(nedSrcNet->Value());
    packet->SrcLog = quint8(nedSrcLogExt->Value());
    packet->DestNet = quint16(nedDestNet->Value());
    packet->DestLog = quint8(nedDestLogExt->Value());
  } else if (rbNetLarge->isChecked()) {
    packet->AddressMode = TAddressMode::amNetLarge;
    packet->SrcLargeLog = quint16(nedSrcLogLarge->Value());
    packet->DestLargeLog = quint16(nedDestLogLarge->Value());
  } else {
    packet->AddressMode = TAddressMode::amUni;
    // A path without a typed entry would reach another station: refused.
    QString refused;
    // On failure the entry that was not accepted is named in the message, and the half-filled
    // packet is freed by its unique_ptr on return.
    if (!packet->UniPath.AddList(edUni->text(), TUniPath::MaxCount, &refused)) {
      core::MessageRequest r;
      r.kind = core::MsgKind::Error;
      r.text = core::TranslateText(QStringLiteral("Invalid serial number")) + QStringLiteral(": ") + refused +
               u'.';
      r.buttons = core::mbCancel;
      r.defaultButton = core::mbCancel;
      core::MessageBox(r);
      edUni->setFocus();
      return;
    }
  }
  packet->Confirmation = cbConfirmation->isChecked();
  packet->PIN = quint8(nedPIN->value());
  // The hex field is the source of the data; the ASCII field is not read. At most MaxDataLen bytes
  // go into the packet.
  const QByteArray data = edHex->TextParsed().left(TPacket::MaxDataLen);
  for (char c : data) packet->PutByte(quint8(c));
  // A result of 0 means the frame is in ByteBuffer, where Execute picks it up after accept. Any
  // other result is turned into a message and the dialog stays open.
  const int result = Qel98->EncodePacket(packet.get(), &ByteBuffer);
  packet.reset();
  if (result != 0) {
    QString text = TQel98::ResultText(result);
    // Only a first letter from a to z is raised, so "bad length" would be shown as "Bad length.";
    // an empty text is tested first because it has no first character.
    if (!text.isEmpty() && text[0] >= u'a' && text[0] <= u'z') text[0] = text[0].toUpper();
    core::MessageRequest r;
    r.kind = core::MsgKind::Error;
    r.text = text + u'.';
    r.buttons = core::mbCancel;
    r.defaultButton = core::mbCancel;
    core::MessageBox(r);
    return;
  }
  accept();
}

}  // namespace qlink
