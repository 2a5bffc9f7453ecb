/*
 * Edits the OpenVPN parameters of a station's block in a form, with XML export and import. The
 * table OpenVpnParName ties each parameter name to its control and to the widgets enabled with it;
 * the constructor fills it, and loading, storing, enabling and error messages walk it.
 * EditOpenVpnBlock fills the controls from a copy of the block, passes the block to SetBlock for
 * the buttons to use, and after Ok writes the controls into a fresh block. Numbers, addresses and
 * choices travel as plain text, keys and certificates as Base64 of CP1250 text.
 */
#include "extconf/ui/tfopenvpn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ui/tcodepagememo.h"
#include "controls/ui/tipedit.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/textfile.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"
#include "extconf/bcfile.h"
#include "extconf/ui/tfunibc.h"
#include "link/base64.h"
#include "params/bcstorage.h"
#include "params/seznamparametru.h"
#include "params/ui/tfparam.h"

namespace extconf {

// Returns an empty name both when the dialog is cancelled and when overwriting is declined, so
// callers need a single test.
QString AskBcFile(bool save) {
  core::FileRequest request;
  request.mode = save ? core::FileRequest::Save : core::FileRequest::Open;
  request.folder = core::NormalizeDir(core::Settings.Adresare.Param);
  request.filter = QStringLiteral("*.xml (*.xml)");
  // The overwrite question is asked below, after the suffix is added: for "conf" typed by the user
  // it is "conf.xml" that must be looked for.
  request.callerAsksOverwrite = true;
  QString name = core::FileDialog(request);
  if (name.isEmpty()) return {};
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".xml");
  if (save && core::FileHasData(name) &&
      !core::AskYesNo(QStringLiteral("File ") + name + QStringLiteral(" exist, overwrite?")))
    return {};
  return name;
}

namespace {
// PEM boundaries (RFC 7468): a run of hyphens and BEGIN or END.
const QRegularExpression &beginLine() {
  // Built on the first call and reused, since PemBlock matches it line by line. It is not
  // anchored, so text before the hyphens does not matter.
  static const QRegularExpression re(QStringLiteral("-+BEGIN"));
  return re;
}
const QRegularExpression &endLine() {
  static const QRegularExpression re(QStringLiteral("-+END"));
  return re;
}
}  // namespace

// Rows are registered in display order, and loading and storing go through them in that same
// order.
TfOpenVpn::TfOpenVpn(QWidget *parent)
    : QDialog(parent),
      sbOpenVpn_(core::Named<QScrollArea>(this, u"sbOpenVpn")),
      btOk_(core::Named<QPushButton>(this, u"btOk")),
      btCancel_(core::Named<QPushButton>(this, u"btCancel")),
      butExport_(core::Named<QPushButton>(this, u"butExport")),
      butImport_(core::Named<QPushButton>(this, u"butImport")) {
  setObjectName(QStringLiteral("fOpenVpn"));
  setWindowTitle(QStringLiteral("OpenVpn configuration"));
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  int line = 0;
  const auto label = [&](const char *name, const char *text) {
    auto *l = core::Named<QLabel>(inner, QString::fromLatin1(name));
    l->setText(QString::fromLatin1(text));
    return l;
  };
  // Puts a label, a control and perhaps a file button on the next grid line and registers them
  // under the parameter name.
  const auto add = [&](const char *param, QLabel *l, QWidget *control, QPushButton *file = nullptr) {
    grid->addWidget(l, line, 0, control->inherits("QPlainTextEdit") ? Qt::AlignTop : Qt::Alignment());
    grid->addWidget(control, line, 1);
    // The label must stay first in parts: the error messages take their field name from
    // parts.first().
    Row row{QString::fromLatin1(param), control, {l, control}};
    if (file) {
      grid->addWidget(file, line, 2, Qt::AlignTop);
      row.parts << file;
    }
    OpenVpnParName << row;
    ++line;
  };
  chbEnable_ = core::Named<QCheckBox>(inner, u"chbEnable");
  chbEnable_->setText(QStringLiteral("Enable"));
  grid->addWidget(chbEnable_, line++, 0, 1, 2);
  // The check box has no parts, so the loops that disable rows leave it alone; otherwise it could
  // not be used to switch them on again.
  OpenVpnParName << Row{QStringLiteral("OpenVpnEnable"), chbEnable_, {}};
  const auto combo = [&](const char *name, const QStringList &items) {
    auto *c = core::Named<QComboBox>(inner, QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
  };
  const auto number = [&](const char *name) {
    // Digits only; the field's own limit comes with the block (SetBlock).
    auto *e = core::Named<QLineEdit>(inner, QString::fromLatin1(name));
    // The pattern also accepts an empty text; NoFieldEmpty catches that on Ok and on export.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
  };
  const auto ip = [&](const char *name) {
    return core::Named<controls::TIPEdit>(inner, QString::fromLatin1(name));
  };
  const auto memo = [&](const char *name) {
    // Sent to the station as 8-bit text.
    auto *m = core::Named<controls::TCodePageMemo>(inner, QString::fromLatin1(name));
    m->setMinimumHeight(70);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
  };
  const auto fromFile = [&](const char *name, QPlainTextEdit *m) {
    auto *b = core::Named<QPushButton>(inner, QString::fromLatin1(name));
    b->setText(QStringLiteral("From file"));
    connect(b, &QPushButton::clicked, this, [this, m] { LoadKeyFromFile(m); });
    return b;
  };
  // The item's index is the stored value, "TCP server" being 1, so the items of these combo boxes
  // must not be reordered.
  kcbProtocol_ = combo("kcbProtocol",
                       {QStringLiteral("UDP"), QStringLiteral("TCP server"), QStringLiteral("TCP client")});
  add("OpenVpnProtocol", label("lProtocol", "Protocol"), kcbProtocol_);
  keUdpPort_ = number("keUdpPort");
  keUdpPort_->setText(QStringLiteral("1194"));
  add("OpenVpnUdpTcpPort", label("lUdpPort", "UDP port"), keUdpPort_);
  // The member is set within the call because NoFieldEmpty later needs the control by itself.
  add("OpenVpnRemoteIpAddr", label("lRemoteIpAddr", "Remote IP address"),
      ipeRemoteIpAddr_ = ip("ipeRemoteIpAddr"));
  add("OpenVpnRemoteSubnet", label("lRemoteSubnet", "Remote subnet"),
      ipeRemoteSubnet_ = ip("ipeRemoteSubnet"));
  add("OpenVpnRemoteSubnetMask", label("lRemoteSubnetMask", "Remote subnet mask"),
      ipeRemoteSubnetMask_ = ip("ipeRemoteSubnetMask"));
  add("OpenVpnLocalIfcIpAddr", label("lLocalIfcIpAddr", "Local interface IP address"),
      ipeLocalIfcIpAddr_ = ip("ipeLocalIfcIpAddr"));
  add("OpenVpnRemoteIfcIpAddr", label("lRemoteIfcIpAddr", "Remote interface IP address"),
      ipeRemoteIfcIpAddr_ = ip("ipeRemoteIfcIpAddr"));
  add("OpenVpnPingInterval", label("lPingInterval", "Ping interval"),
      kePingInterval_ = number("kePingInterval"));
  add("OpenVpnPingTimeOut", label("lPingTimeOut", "Ping timeout"), kePingTimeOut_ = number("kePingTimeOut"));
  add("OpenVpnRenegotiateInterval", label("lRenegotiateInterval", "Renegotiate interval"),
      keRenegotiateInterval_ = number("keRenegotiateInterval"));
  add("OpenVpnMaxFragmentSize", label("lMaxFragmentSize", "Max fragment size"),
      keMaxFragmentSize_ = number("keMaxFragmentSize"));
  kcbCompression_ = combo("kcbCompression", {QStringLiteral("žádná"), QStringLiteral("Lzo")});
  add("OpenVpnCompression", label("lCompression", "Compression"), kcbCompression_);
  kcbNatRules_ = combo("kcbNatRules", {QStringLiteral("ne"), QStringLiteral("ano")});
  add("OpenVpnNatRules", label("lNatRules", "NAT rules"), kcbNatRules_);
  // The switch in kcbAuthModeChange relies on these positions, 0 to 5.
  kcbAuthMode_ =
      combo("kcbAuthMode", {QStringLiteral("žádný"), QStringLiteral("Statický klíč"),
                            QStringLiteral("TLS klient"), QStringLiteral("TLS server"),
                            QStringLiteral("TLS multiklient"), QStringLiteral("TLS multiklient server")});
  add("OpenVpnAuthMode", label("lAuthMode", "Authenticate mode"), kcbAuthMode_);
  // Created in its own statement: add() needs it as the control and for its button, and C++ does
  // not fix the order in which arguments are evaluated.
  memPresharedSecret_ = memo("memPresharedSecret");
  add("OpenVpnPresharedSecret", label("lPresharedSecret", "Pre-shared secret"), memPresharedSecret_,
      fromFile("btPresharedSecret", memPresharedSecret_));
  memCaCertificate_ = memo("memCaCertificate");
  add("OpenVpnCaCertificate", label("lCaCertificate", "CA certificate"), memCaCertificate_,
      fromFile("btCaCertificate", memCaCertificate_));
  memDhParams_ = memo("memDhParams");
  add("OpenVpnDhParams", label("lDhParams", "DH parameters"), memDhParams_,
      fromFile("btDhParams", memDhParams_));
  memLocalCert_ = memo("memLocalCert");
  add("OpenVpnLocalCert", label("lLocalCert", "Local certificate"), memLocalCert_,
      fromFile("btLocalCert", memLocalCert_));
  memLocalPrivateKey_ = memo("memLocalPrivateKey");
  add("OpenVpnLocalPrivateKey", label("lLocalPrivateKey", "Local private key"), memLocalPrivateKey_,
      fromFile("btLocalPrivateKey", memLocalPrivateKey_));
  grid->setColumnStretch(1, 1);
  // The scroll area takes ownership of inner, which was created without a parent.
  sbOpenVpn_->setWidget(inner);
  sbOpenVpn_->setWidgetResizable(true);

  btOk_->setText(QStringLiteral("&Ok"));
  btCancel_->setText(QStringLiteral("Cancel"));
  btOk_->setDefault(true);
  connect(btOk_, &QPushButton::clicked, this, &TfOpenVpn::btOkClick);
  connect(btCancel_, &QPushButton::clicked, this, &QDialog::reject);
  // clicked is not emitted by setChecked, so loading a block does not come through here;
  // FillParamsToCtrls updates the rows itself.
  connect(chbEnable_, &QCheckBox::clicked, this, &TfOpenVpn::chbEnableClick);
  connect(kcbAuthMode_, &QComboBox::currentIndexChanged, this, &TfOpenVpn::kcbAuthModeChange);
  butExport_->setText(QStringLiteral("&Export"));
  butImport_->setText(QStringLiteral("Im&port"));
  connect(butExport_, &QPushButton::clicked, this, &TfOpenVpn::butExportClick);
  connect(butImport_, &QPushButton::clicked, this, &TfOpenVpn::butImportClick);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(butExport_);
  buttons->addWidget(butImport_);
  buttons->addStretch(1);
  buttons->addWidget(btOk_);
  buttons->addWidget(btCancel_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(sbOpenVpn_, 1);
  layout->addLayout(buttons);
  resize(620, 640);
  // Nothing may be edited before a block fills the controls.
  for (const Row &row : std::as_const(OpenVpnParName))
    for (QWidget *w : row.parts) w->setEnabled(false);
  core::FormBuilt(this);
}

void TfOpenVpn::chbEnableClick() { kcbAuthModeChange(); }

// Starts from all rows enabled and then switches off what the mode does not use, so a change of
// mode needs no undoing. Going from mode 0 to 1 frees the renegotiate interval and the pre-shared
// secret again.
void TfOpenVpn::kcbAuthModeChange() {
  const bool on = chbEnable_->isChecked();
  for (const Row &row : std::as_const(OpenVpnParName))
    for (QWidget *w : row.parts) w->setEnabled(on);
  // With "Enable" off all rows stay disabled, whatever the mode.
  if (!on) return;
  // With labelToo false only the control and its file button are disabled and the label keeps its
  // normal look; mode 5 uses this.
  const auto off = [this](std::initializer_list<const char *> params, bool labelToo = true) {
    for (const char *p : params)
      for (const Row &row : std::as_const(OpenVpnParName))
        if (row.name == QLatin1String(p))
          for (QWidget *w : row.parts)
            if (labelToo || !qobject_cast<QLabel *>(w)) w->setEnabled(false);
  };
  switch (kcbAuthMode_->currentIndex()) {
    case 0:
      off({"OpenVpnRenegotiateInterval", "OpenVpnPresharedSecret", "OpenVpnCaCertificate", "OpenVpnDhParams",
           "OpenVpnLocalCert", "OpenVpnLocalPrivateKey"});
      break;
    case 1:
      off({"OpenVpnCaCertificate", "OpenVpnDhParams", "OpenVpnLocalCert", "OpenVpnLocalPrivateKey"});
      break;
    case 2:
      off({"OpenVpnPresharedSecret", "OpenVpnDhParams"});
      break;
    case 3:
      off({"OpenVpnPresharedSecret"});
      break;
    case 4:
      off({"OpenVpnRemoteSubnet", "OpenVpnRemoteSubnetMask", "OpenVpnLocalIfcIpAddr",
           "OpenVpnRemoteIfcIpAddr", "OpenVpnPresharedSecret", "OpenVpnDhParams"});
      break;
    case 5:
      off({"OpenVpnRemoteIpAddr", "OpenVpnPresharedSecret"}, false);
      break;
    // An index outside 0 to 5, such as -1 for no selection, leaves all rows enabled.
    default:
      break;
  }
}

namespace {
// The descriptions hold their names in upper case, with the block's main id.
QString baseName(const params::TStanConfData &block, const QString &name) {
  // "OpenVpnProtocol" in a block with main id 3 becomes "OPENVPNPROTOCOL_M3".
  return name.toUpper() + QStringLiteral("_M") + QString::number(block.BcMainId());
}
}  // namespace

// Returns false for an empty name or when the block yields no pair; value is then left as it was.
// Of several pairs the first counts.
bool TfOpenVpn::GetParam(const params::TStanConfData &block, const QString &name, QString &value) {
  QStringList pairs;
  if (name.isEmpty() || !block.GetParam1(baseName(block, name), false, pairs) || pairs.isEmpty())
    return false;
  QString n;
  params::SplitNameValue(pairs.first(), n, value);
  return true;
}

bool TfOpenVpn::SetParam(params::TStanConfData &block, const QString &name, const QString &value) {
  if (name.isEmpty()) return false;
  // The block takes the value as one pair, for example "OPENVPNPROTOCOL_M3=1".
  QStringList pair{baseName(block, name) + u'=' + value};
  return block.SetParam1(baseName(block, name), false, &pair);
}

// Gives the control's content in the text form the block takes; setValue is the way back, and the
// two must be changed together.
QString TfOpenVpn::valueOf(const Row &row) const {
  QWidget *c = row.control;
  if (c == chbEnable_) return chbEnable_->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
  if (auto *combo = qobject_cast<QComboBox *>(c)) return QString::number(combo->currentIndex());
  // Asked before QLineEdit, so that an address is read through the control's own Text().
  if (auto *ipEdit = qobject_cast<controls::TIPEdit *>(c)) return ipEdit->Text();
  if (auto *edit = qobject_cast<QLineEdit *>(c)) return edit->text();
  if (auto *memo = qobject_cast<QPlainTextEdit *>(c)) {
    QString text;
    // Each line gets CR LF, the last one too: "a", "b" becomes "a\r\nb\r\n". Blank lines at the
    // start are dropped, so a memo with nothing but blank lines gives an empty value.
    for (const QString &l : memo->toPlainText().split(u'\n')) text += l + QStringLiteral("\r\n");
    while (text.startsWith(u'\r') || text.startsWith(u'\n')) text.remove(0, 1);
    if (memo->toPlainText().isEmpty()) text.clear();
    return text.isEmpty() ? QString() : QString::fromLatin1(qlink::EncodeBase64(core::ToCp1250(text)));
  }
  return {};
}

void TfOpenVpn::setValue(const Row &row, const QString &value) {
  QWidget *c = row.control;
  if (c == chbEnable_) {
    // Anything but "0" ticks the box, an empty value included.
    chbEnable_->setChecked(value.trimmed() != u"0");
  } else if (auto *combo = qobject_cast<QComboBox *>(c)) {
    const int i = value.trimmed().toInt();
    // An index the list does not have falls back to the first item: with three protocols, 7 shows
    // "UDP". Text that is no number gives 0 as well.
    combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : 0);
  } else if (auto *ipEdit = qobject_cast<controls::TIPEdit *>(c)) {
    ipEdit->setText(value);
  } else if (auto *edit = qobject_cast<QLineEdit *>(c)) {
    edit->setText(value);
  } else if (auto *memo = qobject_cast<QPlainTextEdit *>(c)) {
    QString text = core::FromCp1250(qlink::DecodeBase64(value.toLatin1()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Takes off the line end that valueOf puts after the last line; without this the memo would
    // gain an empty line with each load and store.
    if (text.endsWith(u'\n')) text.chop(1);
    memo->setPlainText(text);
  }
}

// Stops at the first parameter the block does not give. Rows before it already show the new
// values, so false means a partly filled form.
bool TfOpenVpn::FillParamsToCtrls(const params::TStanConfData &block) {
  for (const Row &row : std::as_const(OpenVpnParName)) {
    QString value;
    if (!GetParam(block, row.name, value)) {
      // A mode filled before the gap may have enabled its controls:
      // nothing is to be edited until "Enable" is clicked.
      for (const Row &r : std::as_const(OpenVpnParName))
        for (QWidget *w : r.parts) w->setEnabled(false);
      return false;
    }
    setValue(row, value);
  }
  chbEnable_->setEnabled(true);
  // Called directly because setting the same mode again emits no signal, and neither does ticking
  // the box from code.
  kcbAuthModeChange();
  return true;
}

// Stores the block and its parameter file index for Ok, export and import, then limits the length
// of the number fields.
void TfOpenVpn::SetBlock(const params::TStanConfData &block, int mpfIx) {
  AConfData = block;
  mpfIx_ = mpfIx;
  const params::TSeznamParametru *file = params::ParamFile(mpfIx);
  // Without a parameter file the block is still stored; only the length limits are left out.
  if (!file) return;
  QLineEdit *const numbers[] = {keUdpPort_, kePingInterval_, kePingTimeOut_, keRenegotiateInterval_,
                                keMaxFragmentSize_};
  for (const Row &row : std::as_const(OpenVpnParName)) {
    auto *edit = qobject_cast<QLineEdit *>(row.control);
    // For a row that is no line edit the cast gives null, which is not in the list, so the row is
    // skipped too.
    if (std::find(std::begin(numbers), std::end(numbers), edit) == std::end(numbers)) continue;
    for (const params::TEditPar &p : file->Par)
      if (p.BcType == block.BcType() && p.JmenoPar == baseName(block, row.name)) {
        // As many digits as the field's largest value has: more cannot
        // be meant; a larger value of that length is named on Ok.
        const int digits =
            p.Delka >= 1 && p.Delka <= 8
                ? int(QString::number(p.Delka == 8 ? ~quint64(0) : (quint64(1) << (8 * p.Delka)) - 1).size())
                : 20;
        edit->setMaxLength(digits);
        break;
      }
  }
}

// Writes the controls into the block and stops at the first value refused, so the block may then
// be half written: pass one that can be thrown away. Disabled rows are written as well. On a
// refusal the control is kept in refusedControl_ for ShowRefused.
bool TfOpenVpn::FetchParamsFromCtrls(params::TStanConfData &block, QString *refused) {
  refusedControl_ = nullptr;
  for (const Row &row : std::as_const(OpenVpnParName))
    if (!SetParam(block, row.name, valueOf(row))) {
      refusedControl_ = row.control;
      if (refused) {
        // The label's text names the field; a row without parts is named by its parameter.
        auto *label = row.parts.isEmpty() ? nullptr : qobject_cast<QLabel *>(row.parts.first());
        *refused = label ? label->text() : row.name;
      }
      return false;
    }
  return true;
}

// Reports only the first empty field, in the order of the list below, and puts the focus there.
bool TfOpenVpn::NoFieldEmpty() {
  // The block would take an empty number as the parameter's initial value,
  // an emptied address as 0.0.0.0 and an emptied octet as 0. A field the
  // mode has disabled cannot be put right here: it keeps that reading.
  auto empty = [](QWidget *w) {
    if (!w->isEnabled()) return false;
    if (auto *ip = qobject_cast<controls::TIPEdit *>(w)) return !ip->IsValid();
    // The cast is used without a test, so the list below may hold only address fields and line
    // edits.
    return qobject_cast<QLineEdit *>(w)->text().trimmed().isEmpty();
  };
  for (QWidget *edit :
       std::initializer_list<QWidget *>{keUdpPort_, ipeRemoteIpAddr_, ipeRemoteSubnet_, ipeRemoteSubnetMask_,
                                        ipeLocalIfcIpAddr_, ipeRemoteIfcIpAddr_, kePingInterval_,
                                        kePingTimeOut_, keRenegotiateInterval_, keMaxFragmentSize_}) {
    if (!empty(edit)) continue;
    QString name;
    for (const Row &row : std::as_const(OpenVpnParName))
      if (row.control == edit && !row.parts.isEmpty())
        if (auto *label = qobject_cast<QLabel *>(row.parts.first())) name = label->text();
    core::ShowError(name + core::Tr(" is empty."));
    // The field may lie outside the visible part of the scroll area.
    sbOpenVpn_->ensureWidgetVisible(edit);
    edit->setFocus();
    return false;
  }
  return true;
}

void TfOpenVpn::btOkClick() {
  // A value the block cannot hold is named and the window stays: the
  // values typed are not dropped as if cancelled.
  if (!NoFieldEmpty()) return;
  // This block only serves as a trial of the values; the result is built again by EditOpenVpnBlock
  // after the window closes.
  params::TStanConfData temp;
  temp.SetBcType(AConfData.BcType());
  // Needed before the controls are fetched, since baseName builds the parameter names from the
  // main id.
  temp.SetBcMainId(AConfData.BcMainId());
  temp.SetBcSubsId(AConfData.BcSubsId());
  QString refused;
  if (temp.PreassignPar(mpfIx_, false) && !FetchParamsFromCtrls(temp, &refused) && !refused.isEmpty()) {
    ShowRefused(refused);
    return;
  }
  accept();
}

// Relies on refusedControl_ from the FetchParamsFromCtrls call just before. If the block refuses
// 70000, the message reads "Value out of range: Ping interval : 70000".
void TfOpenVpn::ShowRefused(const QString &refused) {
  // A number is named with its value; an address or a key by its label.
  auto *edit = qobject_cast<QLineEdit *>(refusedControl_);
  core::ShowError(core::Tr("Value out of range") + QStringLiteral(": ") + refused +
                  (edit ? QStringLiteral(" : ") + edit->text() : QString()));
  if (refusedControl_) {
    sbOpenVpn_->ensureWidgetVisible(refusedControl_);
    refusedControl_->setFocus();
  }
}

// Cuts out the first block from its BEGIN line to its END line, both included, and drops any text
// before it. An END ahead of any BEGIN gives an empty result; a missing END takes everything up to
// the end of the text.
QString TfOpenVpn::PemBlock(const QString &text) {
  QStringList out;
  bool inside = false;
  for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
    if (!inside) {
      if (endLine().match(line).hasMatch()) break;
      if (!beginLine().match(line).hasMatch()) continue;
      inside = true;
    }
    out << line;
    // The size test keeps the opening line from closing the block at once if it matches END too.
    if (endLine().match(line).hasMatch() && out.size() > 1) break;
  }
  return inside ? out.join(u'\n') : QString();
}

// Cancelling the dialog keeps the memo's text. Once a file is chosen the memo is cleared, so a
// file that cannot be opened leaves it empty.
void TfOpenVpn::LoadKeyFromFile(QPlainTextEdit *memo) {
  core::FileRequest request;
  request.mode = core::FileRequest::Open;
  const QString name = core::FileDialog(request);
  if (name.isEmpty()) return;
  memo->clear();
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) {
    core::ShowError(QStringLiteral("File ") + name + QStringLiteral(" cannot be read: ") + f.errorString());
    return;
  }
  // Reads at most 1048576 bytes (1 << 20). A file without a BEGIN line leaves the memo empty.
  memo->setPlainText(PemBlock(core::FromCp1250(core::Cp1250OfTextFile(f.read(1 << 20)))));
}

// Exports what the controls show now, not the block last loaded, and does not touch AConfData.
void TfOpenVpn::butExportClick() {
  if (!NoFieldEmpty()) return;
  const QString name = AskBcFile(true);
  if (name.isEmpty()) return;
  params::TStanConfData temp;
  temp.SetBcType(AConfData.BcType());
  temp.SetBcMainId(AConfData.BcMainId());
  temp.SetBcSubsId(AConfData.BcSubsId());
  QString error, refused;
  if (!temp.PreassignPar(mpfIx_, false)) {
    core::ShowError(QStringLiteral("ErrBC"));
    return;
  }
  if (!FetchParamsFromCtrls(temp, &refused)) {
    // Named as on Ok: no file is written from a value the block cannot hold.
    if (refused.isEmpty())
      core::ShowError(QStringLiteral("ErrBC"));
    else
      ShowRefused(refused);
    return;
  }
  // The fixed text stands in when the export fails without giving a reason.
  if (!ExportUniBcXml(temp, mpfIx_, name, &error))
    core::ShowError(error.isEmpty() ? QStringLiteral("ErrBC") : error);
}

// Loads the file into AConfData and from there into the controls. EditOpenVpnBlock reads only the
// controls, so an import takes effect only after Ok.
void TfOpenVpn::butImportClick() {
  const QString name = AskBcFile(false);
  if (name.isEmpty()) return;
  QString error;
  if (!ImportUniBcXml(name, mpfIx_, AConfData, &error)) {
    core::ShowError(error);
    return;
  }
  FillParamsToCtrls(AConfData);
}

// Returns the edited block, or nothing when the dialog is cancelled or the new block does not take
// the values.
std::optional<params::TStanConfData> EditOpenVpnBlock(const params::TStanConfData &block) {
  TfOpenVpn form;
  // The values as the block's bytes hold them (a block just given its
  // defaults has them only as bytes).
  params::TStanConfData shown = block;
  // Done on the copy, before AssignPar reads its values.
  if (shown.Framed()) shown.CutOffFrame();
  shown.AssignPar(block.MpfIx(), false);
  form.FillParamsToCtrls(shown);
  form.SetBlock(shown, block.MpfIx());
  if (core::RunForm(form) != QDialog::Accepted) return std::nullopt;
  // Built from scratch: type and ids come from the original block, the values from the controls,
  // which can still be read after the dialog closes because form lives until the return.
  params::TStanConfData edited;
  edited.SetBcType(block.BcType());
  edited.SetBcMainId(block.BcMainId());
  edited.SetBcSubsId(block.BcSubsId());
  if (!edited.PreassignPar(block.MpfIx(), false) || !form.FetchParamsFromCtrls(edited)) return std::nullopt;
  return edited;
}

// Registers both editors as callbacks, so the params code can open them without calling extconf by
// name. Call it before a block is to be edited.
void InstallBcEditors() {
  params::TBcEditors editors;
  editors.EditOpenVpnBlock = EditOpenVpnBlock;
  editors.EditUniBcBlock = EditUniBcBlock;
  params::SetBcEditors(editors);
}

}  // namespace extconf
