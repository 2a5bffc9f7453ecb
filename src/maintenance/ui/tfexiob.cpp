#include "maintenance/ui/tfexiob.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "controls/ui/keychar.h"
#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "link/requestengine.h"

namespace maintenance {

namespace {
using core::Tr;

bool IsAck(const qlink::TBufPevix &p) { return p.Delka == 4 && p.Data[3] == BslAck; }
bool IsDataFrame(const qlink::TBufPevix &p) { return p.Delka > 4 && p.Data[3] == BslDataHeader; }

// Asking the loader its version before the erase; the numbers 1 to 14
// keep the steps of the run after it.
constexpr int StavVerzePredVymazem = 15;

QString NeedsPatchText() {
  return Tr(
      "Bootstrap loader 1.10 needs a patch: save the chip maker's patch for it as a file and name "
      "that file in \"Loader 1.10 patch\" of this window.");
}
}  // namespace

TfEX_IOB::TfEX_IOB(QWidget *parent)
    : QDialog(parent),
      Memo1_(core::Named<QPlainTextEdit>(this, u"Memo1")),
      butStart_(core::Named<QPushButton>(this, u"butStart")),
      butKonec_(core::Named<QPushButton>(this, u"butKonec")),
      butSoubor_(core::Named<QPushButton>(this, u"butSoubor")),
      butPatch110_(core::Named<QPushButton>(this, u"butPatch110")),
      eSoubor_(core::Named<QLineEdit>(this, u"eSoubor")),
      ePatch110_(core::Named<QLineEdit>(this, u"ePatch110")),
      lPatch110_(core::Named<QLabel>(this, u"lPatch110")),
      Pravitko_(core::Named<QProgressBar>(this, u"Pravitko")),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      Timer1_(new QTimer(this)) {
  setObjectName(QStringLiteral("fEX_IOB"));
  setWindowTitle(QStringLiteral("Programming EX-IOB firmware"));
  butStart_->setText(QStringLiteral("&Start"));
  butKonec_->setText(QStringLiteral("&Quit"));
  butSoubor_->setText(QStringLiteral("File"));
  butPatch110_->setText(QStringLiteral("Patch"));
  lPatch110_->setText(QStringLiteral("Loader 1.10 patch"));
  lPatch110_->setBuddy(ePatch110_);
  Label1_->setText(QStringLiteral("State"));
  for (QPushButton *b : {butStart_, butKonec_, butSoubor_, butPatch110_}) b->setAutoDefault(false);
  Memo1_->setReadOnly(true);
  for (QLineEdit *e : {eSoubor_, ePatch110_}) controls::KeepToCodePage(e);  // 8-bit settings
  Pravitko_->setRange(0, 100);
  Pravitko_->setValue(0);

  auto *file = new QGridLayout;
  file->addWidget(eSoubor_, 0, 0, 1, 2);
  file->addWidget(butSoubor_, 0, 2);
  file->addWidget(lPatch110_, 1, 0);
  file->addWidget(ePatch110_, 1, 1);
  file->addWidget(butPatch110_, 1, 2);
  file->setColumnStretch(1, 1);
  auto *gauge = new QHBoxLayout;
  gauge->addWidget(Label1_);
  gauge->addWidget(Pravitko_, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(butStart_);
  buttons->addWidget(butKonec_);
  auto *v = new QVBoxLayout(this);
  v->addLayout(file);
  v->addWidget(Memo1_, 1);
  v->addLayout(gauge);
  v->addLayout(buttons);
  resize(520, 380);

  connect(butStart_, &QPushButton::clicked, this, &TfEX_IOB::butStartClick);
  connect(butSoubor_, &QPushButton::clicked, this, &TfEX_IOB::butSouborClick);
  connect(butPatch110_, &QPushButton::clicked, this, &TfEX_IOB::butPatch110Click);
  connect(butKonec_, &QPushButton::clicked, this, &QDialog::reject);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(100);
  connect(Timer1_, &QTimer::timeout, this, &TfEX_IOB::Timer1Timer);
  Timer1_->start();
}

QString TfEX_IOB::Progress() const { return Memo1_->toPlainText(); }

void TfEX_IOB::showEvent(QShowEvent *event) {
  eSoubor_->setText(core::Settings.kSouborEX_IOB);
  ePatch110_->setText(core::Settings.kSouborPatchEX_IOB);
  const int row = core::CurrentNetworkView().StationComboItemIndex() + 1;
  setWindowTitle(Tr("Programming EX-IOB firmware") + QStringLiteral(" : ") + core::GetStationName(row));
  QDialog::showEvent(event);
}

void TfEX_IOB::hideEvent(QHideEvent *event) {
  core::Settings.kSouborEX_IOB = eSoubor_->text();
  core::Settings.kSouborPatchEX_IOB = ePatch110_->text();
  QDialog::hideEvent(event);
}

// Closing during a run ends the wait for the board at once; the board
// stays in its loader, as after a failed run.
void TfEX_IOB::reject() {
  if (Stav != 0) {
    core::StopRequest = true;
    Stav = 0;
    ClearTimeGauge();
  }
  Timer1_->stop();
  QDialog::reject();
}

void TfEX_IOB::List(const QString &line) { Memo1_->appendPlainText(line); }

void TfEX_IOB::butSouborClick() {
  core::FileRequest request;
  request.mode = core::FileRequest::Open;
  request.folder = core::NormalizeDir(core::Settings.Adresare.Lad);
  request.filter = QStringLiteral("*.hex (*.hex)");
  QString name = core::KeptFileDialog(request);
  if (name.isEmpty()) return;
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".hex");
  eSoubor_->setText(name);
}

// The patch is a file of its own, raw or Intel HEX, kept wherever the user
// saved it.
void TfEX_IOB::butPatch110Click() {
  core::FileRequest request;
  request.mode = core::FileRequest::Open;
  const QFileInfo current(ePatch110_->text());
  request.folder = !ePatch110_->text().isEmpty() && current.dir().exists()
                       ? current.absolutePath()
                       : core::NormalizeDir(core::Settings.Adresare.Lad);
  request.filter = QStringLiteral("Patch (*.bin *.hex);;All files (*)");
  const QString name = core::KeptFileDialog(request);
  if (name.isEmpty()) return;
  ePatch110_->setText(name);
  core::Settings.kSouborPatchEX_IOB = name;
}

// Read when a loader older than 1.50 answers, so a board that does not need
// it is never held up by it; refused before anything is erased.
bool TfEX_IOB::LoadPatch() {
  QString why;
  if (ReadBslPatch(ePatch110_->text(), patch_, &why)) {
    List(Tr("Patch for loader 1.10: ") + ePatch110_->text());
    return true;
  }
  List(why);
  List(NeedsPatchText());
  return false;
}

// Such a loader is taken for 1.10, but its version can be read only once
// the erase has unlocked its memory: any other old loader is refused then,
// with the board already erased. The user decides before anything is lost.
bool TfEX_IOB::ConfirmEraseOfOldLoader() {
  List(
      Tr("Its version is checked only after the erase; only loader 1.10 can be programmed through the "
         "patch."));
  core::MessageRequest ask;
  ask.kind = core::MsgKind::Question;
  ask.caption = windowTitle();
  ask.text = Tr("The board's bootstrap loader is older than version 1.50. Its version can be checked only "
                "after the erase, and only loader 1.10 can be programmed through the patch: a board with "
                "another loader is left erased.") +
             u'\n' + Tr("Erase the board and program it?");
  ask.buttons = core::mbYes | core::mbNo;
  ask.defaultButton = core::mbNo;
  // The answer may take long: the timer must not examine the same answer
  // again meanwhile.
  Timer1_->stop();
  const bool yes = core::MessageBox(ask) == core::mbYes;
  if (Stav != 0) Timer1_->start();
  return yes;
}

void TfEX_IOB::butStartClick() {
  if (Stav != 0) return;
  const QString path = eSoubor_->text();
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    core::ShowError(Tr("Programming file does not exist."));
    return;
  }
  // The whole file is checked before the board is touched: a bad line
  // found half-way would leave the board erased.
  QString error;
  if (!ReadHexFile(path, hex_, &error)) {
    List(error);
    core::ShowError(error);
    return;
  }
  core::Settings.kSouborEX_IOB = path;
  butStart_->setEnabled(false);
  CasMax = core::TextToIntDef(core::Settings.ParObec.TimeOutPrijem, 0);
  reader_.reset();
  patch_.clear();
  NaprogramovanoZnaku = 0;
  Pravitko_->setValue(0);
  List(Tr("Programming start.."));
  Stav = 1;
}

void TfEX_IOB::SendBslFrame(TBslSub sub, const QByteArray &frame) {
  Timer1_->stop();
  const QByteArray bytes = BslRequest(sub, frame);
  core::Pole2048 data{};
  for (qsizetype i = 0; i < bytes.size(); ++i) data[size_t(i + 1)] = quint8(bytes[i]);
  PrijDataPevix = qlink::TBufPevix{};
  PrislaDataPevix = qlink::SendRequestAndWaitPacket(data, quint16(bytes.size()), PrijDataPevix);
  // Closed while waiting: nothing more is sent.
  if (Stav != 0) Timer1_->start();
}

QByteArray TfEX_IOB::Answer() const {
  const int n = std::clamp(PrijDataPevix.Delka, 0, int(PrijDataPevix.Data.size()));
  return QByteArray(reinterpret_cast<const char *>(PrijDataPevix.Data.data()), n);
}

void TfEX_IOB::RenewTimeGauge() {
  const qint64 elapsed = Time0.isValid() ? Time0.elapsed() : 0;
  const int p =
      CasMax <= 0 ? 100 : int(std::lround(std::min<double>(100.0, 100.0 * double(elapsed) / double(CasMax))));
  if (p == OldPomer) return;
  OldPomer = p;
  qlink::ShowGaugeProgress(100 - p);
  qlink::ShowGaugeText(QStringLiteral("TimeOut:") +
                       QString::number(std::max<qint64>(0, CasMax - elapsed) / 1000));
}

void TfEX_IOB::ShowProgramGauge() {
  if (hex_.dataBytes <= 0) return;
  Pravitko_->setValue(
      std::min(100, int(std::lround(double(NaprogramovanoZnaku) * 100.0 / double(hex_.dataBytes)))));
}

bool TfEX_IOB::CheckBslAnswer(QString &error) {
  const qlink::TBufPevix &p = PrijDataPevix;
  bool valid = false;
  if (Stav == StavVerzePredVymazem) {
    // A 1.61 loader can be programmed as it is. One older than 1.50 does
    // not know the version command; it is taken for 1.10, which needs the
    // patch, and the version read after the erase must confirm it.
    QString text;
    if (IsDataFrame(p)) {
      switch (ParseBslVersion(Answer(), text)) {
        case TBslVersion::V161:
          List(Tr("BSL ver. : ") + text);
          core::PlaySoundAnswer();
          return true;
        case TBslVersion::V110:
          List(Tr("BSL ver. : ") + text);
          if (LoadPatch()) {
            core::PlaySoundAnswer();
            return true;
          }
          break;
        case TBslVersion::Unsupported:
          List(Tr("Unsupported revision") + u' ' + text);
          break;
        case TBslVersion::BadLength:
          List(Tr("Data error revision"));
          break;
      }
    } else if (p.Delka == 4 && p.Data[3] == BslNak) {
      List(Tr("The bootstrap loader is older than version 1.50."));
      if (LoadPatch()) {
        core::PlaySoundAnswer();
        if (ConfirmEraseOfOldLoader()) return true;
      }
    } else if (p.Delka == 4 && p.Data[3] == BslTimeout) {
      List(Tr("Programming timeout."));
    } else {
      List(Tr("Invalid programming response format."));
    }
    error = Tr("Programming stopped before the erase; the board keeps its firmware.");
    return false;
  }
  switch (Stav) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 14:
      valid = IsAck(p);
      break;
    case 5:
      if (IsDataFrame(p)) {
        QString text;
        switch (ParseBslVersion(Answer(), text)) {
          case TBslVersion::V161:
          case TBslVersion::V110:
            NovaVerzeCPU = text == QLatin1String("0161");
            // A 1.61 loader told its version before the erase; an older one
            // could not.
            if (!NovaVerzeCPU) List(Tr("BSL ver. : ") + text);
            valid = true;
            break;
          case TBslVersion::Unsupported:
            error = Tr("Unsupported revision") + u' ' + text;
            return false;
          case TBslVersion::BadLength:
            error = Tr("Data error revision");
            return false;
        }
      }
      break;
    case 9:
      // Running a patch that did not arrive whole could write anything.
      if (IsDataFrame(p)) {
        if (VerifyBlock(Answer(), quint16(patch_.size()), patch_) != TBlockCheck::Ok) {
          error = Tr("The patch read back differs from the patch sent; nothing was programmed.");
          return false;
        }
        valid = true;
      }
      break;
    case 13:
      if (IsDataFrame(p)) {
        switch (VerifyBlock(Answer(), quint16(block_.data.size()), block_.data)) {
          case TBlockCheck::Ok:
            valid = true;
            break;
          case TBlockCheck::Length:
            error = Tr("Invalid response verification length.");
            return false;
          case TBlockCheck::Data:
            error = Tr("Invalid verification data.");
            return false;
        }
      }
      break;
    default:
      break;
  }
  if (valid) {
    core::PlaySoundAnswer();
    return true;
  }
  if (p.Delka == 4) {
    if (p.Data[3] == BslNak)
      error = Tr("Programming command not done.");
    else if (p.Data[3] == BslTimeout)
      error = Tr("Programming timeout.");
    else
      error = Tr("Unknown programming error.");
  } else {
    error = Tr("Invalid programming response format.");
  }
  return false;
}

// The run's count-down is not left standing once the run is over.
void TfEX_IOB::ClearTimeGauge() {
  qlink::ShowGaugeProgress(0);
  qlink::ShowGaugeText(QStringLiteral(" "));
}

void TfEX_IOB::Finish(const QString &line) {
  Stav = 0;
  ClearTimeGauge();
  butStart_->setEnabled(true);
  List(line);
}

void TfEX_IOB::WriteNextBlock() {
  block_ = reader_->Next();
  if (block_.data.isEmpty()) {  // nothing left: the loader is left
    Stav = 14;
    SendBslFrame(TBslSub::Leave);
    return;
  }
  if (NaprogramovanoZnaku == 0) List(Tr("Transfering block.."));
  Stav = 11;
  SendBslFrame(TBslSub::Frame, BslWriteBlock(block_.address, block_.data));
}

void TfEX_IOB::Timer1Timer() {
  if (Stav == 0) return;
  if (Stav == 1) {
    Stav = 2;
    OldPomer = 0;
    Time0.start();
    SendBslFrame(TBslSub::Enter);
    return;
  }
  if (!PrislaDataPevix) {
    Finish(Tr("No answer to programming start."));
    return;
  }
  RenewTimeGauge();
  // Every answer that came is final: examining the same wrong answer again
  // would only wait for ever.
  QString error;
  const bool valid = CheckBslAnswer(error);
  if (Stav == 0) return;  // closed while the user was asked
  if (!valid) {
    // Nothing is erased yet: the board goes back to its own firmware.
    if (Stav == StavVerzePredVymazem) SendBslFrame(TBslSub::Leave);
    Finish(error);
    return;
  }
  const int was = Stav;
  OldPomer = 0;
  Time0.start();
  switch (was) {
    case 2:
      Stav = StavVerzePredVymazem;
      List(Tr("CPU detection.."));
      SendBslFrame(TBslSub::Frame, BslTxVersion());
      break;
    case StavVerzePredVymazem:
      Stav = 3;
      Timer1_->setInterval(300);
      List(Tr("Erase memory.."));
      SendBslFrame(TBslSub::Frame, BslMassErase());
      break;
    case 3:
      Stav = 4;
      reader_.emplace(hex_);
      NaprogramovanoZnaku = 0;
      SendBslFrame(TBslSub::Frame, BslPassword());
      break;
    case 4:
      Timer1_->setInterval(50);
      Stav = 5;
      SendBslFrame(TBslSub::Frame, BslReadVersion());
      break;
    case 5:
      if (NovaVerzeCPU) {
        WriteNextBlock();
        break;
      }
      // A loader that said 1.61 before the erase and now says 1.10 still
      // gets the patch when there is one.
      if (patch_.isEmpty() && !LoadPatch()) {
        Finish(Tr("Programming stopped; the board stays in its bootstrap loader."));
        return;
      }
      Stav = 6;
      SendBslFrame(TBslSub::Frame, BslLoadPc(BslRestartPc));
      break;
    case 6:  // the loader restarted: it wants the password again
      Stav = 7;
      SendBslFrame(TBslSub::Frame, BslPassword());
      break;
    case 7:
      Stav = 8;
      SendBslFrame(TBslSub::Frame, BslWriteBlock(BslPatchAddress, patch_));
      break;
    case 8:
      Stav = 9;
      SendBslFrame(TBslSub::Frame, BslReadBlock(BslPatchAddress, quint16(patch_.size())));
      break;
    case 9:
      Stav = 10;
      SendBslFrame(TBslSub::Frame, BslLoadPc(BslPatchAddress));
      break;
    case 10:
      WriteNextBlock();
      break;
    case 11:
      Stav = 13;
      SendBslFrame(TBslSub::Frame, BslReadBlock(block_.address, quint16(block_.data.size())));
      break;
    case 13:
      NaprogramovanoZnaku += int(block_.data.size());
      ShowProgramGauge();
      if (reader_->AtEnd()) {
        Stav = 14;
        SendBslFrame(TBslSub::Leave);
      } else if (NovaVerzeCPU) {
        WriteNextBlock();
      } else {  // the patch runs before every block
        Stav = 10;
        SendBslFrame(TBslSub::Frame, BslLoadPc(BslPatchAddress));
      }
      break;
    case 14:
      Finish(Tr("Done."));
      break;
    default:
      Finish(Tr("Invalid programming response format."));
      break;
  }
}

void ShowExIobProgramming() {
  TfEX_IOB w;
  core::RunForm(w);
}

}  // namespace maintenance
