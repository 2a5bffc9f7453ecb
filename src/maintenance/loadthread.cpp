#include "maintenance/loadthread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <mutex>

#include "core/arrayofbyte.h"
#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/requestengine.h"
#include "link/unipath.h"
#include "maintenance/maintenancestate.h"

namespace maintenance {

namespace {

using core::Tr;

const char kOutOfNetwork[] = "Station out of network.";
const char kInvalidSn[] = "Station has invalid serial number.";

// Halves to the even neighbour.
qint64 roundEven(double x) { return qint64(std::nearbyint(x)); }

QString oneDecimalPercent(double fraction) {
  return u' ' + QString::number(100.0 * fraction, 'f', 1).rightJustified(5) + u'%';
}

}  // namespace

TLoadThread::TLoadThread(QObject *ui) : ui_(ui) {
  clock_.start();
  prvniKolo_ = true;
}

TLoadThread::~TLoadThread() {
  requestInterruption();
  // A synchronised call may be waiting for this (the user-interface) thread.
  while (!wait(5)) QCoreApplication::processEvents();
  closeImageFile();
}

void TLoadThread::run() {
  while (!isInterruptionRequested()) {
    // The next block of a batch goes out at once; only waits poll.
    if (state_ != 5) msleep(2);
    RizeniLadovani();
  }
}

template <class F>
void TLoadThread::sync(F &&f) {
  if (QThread::currentThread() != this || !ui_) {
    f();
    return;
  }
  if (isInterruptionRequested()) return;
  // A call still queued when the window stopped the run (Quit, Esc, close
  // box) would send a frame or show a box after the link was handed back.
  QMetaObject::invokeMethod(
      ui_,
      [this, &f] {
        if (runActive_) f();
      },
      Qt::BlockingQueuedConnection);
}

// --- display record

void TLoadThread::display(const std::function<void(TDataVlakna &)> &f) {
  QMutexLocker lock(&displayLock_);
  f(data_);
}

TDataVlakna TLoadThread::Display() const {
  QMutexLocker lock(&displayLock_);
  return data_;
}

void TLoadThread::showMessage(const QString &t) {
  sync([&] {
    if (OnShowMessage) OnShowMessage(t);
  });
  renewClock();
}

// The time a modal call or an idle pause took is not waiting time of the
// station: catching it up would time the next wait out at once.
void TLoadThread::renewClock() { tickMark_ = clock_.elapsed(); }

void TLoadThread::addLine(const QString &t) {
  sync([&] {
    if (OnAddLine) OnAddLine(t);
  });
}

void TLoadThread::infoBox(const QString &t) {
  const bool ok = t == Tr("Upload OK.") || t == Tr("Upload check - OK");
  display([&](TDataVlakna &d) {
    d.StatusBarText = ok ? QString() : t;
    d.StatusOk = ok;
    d.Panel1Text = ok ? t : Tr("Do not switch off station power!");
  });
  if (ok) qlink::WriteLog(Tr("FW has been uploaded into the station"));
}

void TLoadThread::zavriInfo() {
  display([](TDataVlakna &d) { d.StatusBarText.clear(); });
}

void TLoadThread::zobrazPocetChyb() {
  const QString t = QString::number(pocetChyb_).rightJustified(6);
  display([&](TDataVlakna &d) { d.ePocetChyb = t; });
}

void TLoadThread::incPocetChyb() {
  if (pocetChyb_ < 16777215) ++pocetChyb_;
  zobrazPocetChyb();
}

void TLoadThread::updateAdresa() {
  const QString t = core::LongToHex(adresaA1_);
  display([&](TDataVlakna &d) { d.eAdresa = t; });
}

void TLoadThread::updateDatumVerze() {
  const QString t = FirmwareDateText(datumSW_);
  display([&](TDataVlakna &d) { d.eDatumVerze = t; });
}

void TLoadThread::updateJmenoSouboru(const QString &file) {
  const QFileInfo fi(file);
  if (!fi.exists()) return;
  const QDate date = fi.lastModified().date();
  const QString when = QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year());
  display([&](TDataVlakna &d) {
    d.eJmenoSouboru = fi.fileName();
    d.eCasSouboru = when;
  });
}

void TLoadThread::updateTimeout(qint64 ms) {
  const QString t = QString::number(double(ms) / 1000.0, 'f', 1).rightJustified(5);
  display([&](TDataVlakna &d) { d.eTimeout = t; });
}

void TLoadThread::updateCasLadovani() {
  const QString t =
      QString::number(min_).rightJustified(3) + u':' + QString::number(sek_).rightJustified(2, u'0');
  display([&](TDataVlakna &d) { d.eCasLadovani = t; });
}

void TLoadThread::updateCasDoKonce() {
  qint64 seconds = doKonce_;
  if (limits_.CheckTimeOut > 0) {
    const quint32 size = coLadovat_ == 0 || coLadovat_ == 3 ? velikostMain_ + velikostLoad_
                         : coLadovat_ == 1                  ? velikostMain_
                                                            : velikostLoad_;
    qint64 check = roundEven(double(size) / 1000000.0 * limits_.CheckTimeOut);
    if (state_ == 62) check -= stateTimer_ / 1000;
    seconds += qMax<qint64>(0, check);
  }
  const QString t = (QString::number(seconds / 60).rightJustified(3) + u':' +
                     QString::number(seconds % 60).rightJustified(2, u'0'))
                        .left(20);
  display([&](TDataVlakna &d) { d.eCasDoKonce = t; });
}

void TLoadThread::updateIndikace(bool end) {
  const double done = double(qint64(adresaA1_) - qint64(pocAdresa_));
  double part = velikostSouboru_ ? done / velikostSouboru_ : 0;
  if (part > 1 || end) part = 1;
  if (part < 0) part = 0;
  auto shown = [&](double f) { return f >= 1 && !ladovaniOk_ ? 0.99 : f; };
  double total = part;
  if (coLadovat_ == 0 || coLadovat_ == 3) {
    const double sum = double(velikostMain_) + velikostLoad_;
    const double first = coLadovat_ == 0 ? velikostLoad_ : velikostMain_;
    total = sum > 0 ? (loaderLogging_ == 1 ? done : done + first) / sum : 0;
    if (total > 1 || end) total = 1;
    if (total < 0) total = 0;
  }
  const double elapsed = 60.0 * min_ + sek_;
  if (total > 0) doKonce_ = int(roundEven((1 - total) / total * elapsed) + 5);
  if (end) doKonce_ = 0;
  const bool two = coLadovat_ == 0 || coLadovat_ == 3;
  display([&](TDataVlakna &d) {
    if (two) {
      d.procDilci = oneDecimalPercent(shown(part));
      d.pDilci = int(roundEven(100 * shown(part)));
    }
    d.procCelkem = oneDecimalPercent(shown(total));
    d.pCelkova = int(roundEven(100 * shown(total)));
  });
}

void TLoadThread::PocNastaveniIndikaci() {
  const bool two = coLadovat_ == 0 || coLadovat_ == 3;
  display([&](TDataVlakna &d) {
    d.pDilci = d.pCelkova = 0;
    d.procDilci = d.procCelkem = QStringLiteral("0 %");
    d.pDilciVisible = two;
    d.pCelkovaVisible = true;
  });
}

void TLoadThread::buttons(bool start, bool setting) {
  display([&](TDataVlakna &d) {
    d.tlacStartEnabled = d.tlacOdZacEnabled = start;
    d.tlacNastavEnabled = setting;
  });
}

void TLoadThread::caption() {
  // The run's station, else the selected one.
  QString text;
  sync([&] {
    const int row = aktuIndex_ > 0 ? aktuIndex_ : core::CurrentNetworkView().StationComboItemIndex() + 1;
    if (row <= 0) return;
    text = Tr("Upload firmware") + u':' + core::GetStationName(row).trimmed() + QStringLiteral(" (") +
           core::GetStationShortcut(row).trimmed() + QStringLiteral(", AR=") + core::GetStationIaText(row) +
           u')';
  });
  if (text.isEmpty()) text = Tr("Upload firmware");
  display([&](TDataVlakna &d) { d.MainCaption = text; });
}

// --- sending and receiving

void TLoadThread::sendLoaderFrame(const QByteArray &data, bool confirm) {
  // The link's transports live on the user-interface thread; the frame is
  // built and written there, inside LoaderLock.
  sync([&] {
    std::lock_guard<QRecursiveMutex> lock(qlink::LoaderLock());
    core::Pole2048 buf{};
    const int n = qMin<int>(int(data.size()), int(buf.size()) - 1);
    std::copy_n(data.constData(), n, buf.begin() + 1);
    // With serial-number addressing the path leads to the run's station,
    // which in a multi-station run is not the map's selected one.
    qlink::TLinkState &st = qlink::State();
    const qint32 before = st.TargetSn;
    if (druhAdresovani_ == 1 && selectedSn_ > 0) st.TargetSn = selectedSn_;
    qlink::SendFrameToSelected(buf, quint16(n), confirm);
    st.TargetSn = before;
    messageNumber_ = st.MessageNumber;
  });
}

bool TLoadThread::receiveLoaderAnswer(QByteArray &data) {
  qlink::TBufPevix p;
  {
    std::lock_guard<QRecursiveMutex> lock(qlink::LoaderLock());
    if (!qlink::HasReceivedPacket()) return false;
    qlink::PopReceivedPacket(p);
  }
  const quint16 target = qlink::State().TargetIa;
  const bool from = druhAdresovani_ == 1
                        ? selectedSn_ >= 0 && qlink::TUniPath::SameSerial(p.SrcUni, quint32(selectedSn_))
                        : p.SrcLargeLog == target || p.SrcLog == target;
  if (p.PIN != messageNumber_ || p.Data[0] != LoaderClass || p.Data[1] != LoaderCode || !from) return false;
  const int n = qBound(0, int(p.Delka), int(p.Data.size()));
  data = QByteArray(reinterpret_cast<const char *>(p.Data.data()), n);
  core::PlaySoundAnswer();
  return true;
}

void TLoadThread::sendStatus() { sendLoaderFrame(StatusRequestData(), true); }
void TLoadThread::sendMode(TDruhRezimu m) { sendLoaderFrame(ModeRequestData(m), true); }
void TLoadThread::sendErase() { sendLoaderFrame(EraseRequestData(heslo_), true); }

void TLoadThread::sendEnd() {
  quint32 crc = 0;
  QString error;
  if (!FileCrc32(jmenoAktu_, crc, &error))
    qlink::WriteLog(QStringLiteral("CRC of ") + jmenoAktu_ + u' ' + error);
  sendLoaderFrame(EndRequestData(pocAdresa_, velikostSouboru_, crc), true);
}

bool TLoadThread::sendBlock() {
  chybaCteniSoub_ = false;
  const quint32 address = quint32(pocBloku_ - 1) * velikostBloku_ + adresaA1_;
  const qint64 offset = qint64(adresaA1_) - qint64(pocAdresa_) + qint64(pocBloku_ - 1) * velikostBloku_;
  QByteArray block;
  if (!image_.isOpen() || offset < 0 || !image_.seek(offset))
    chybaCteniSoub_ = true;
  else
    block = image_.read(velikostBloku_);
  if (chybaCteniSoub_) return false;
  sendLoaderFrame(BlockRequestData(odpovedetStatusem_, address, heslo_, block), !gNepotvrzovat_);
  return true;
}

// --- decoding

void TLoadThread::applyStatus(const TLoaderAnswer &a) {
  status_ = a.Status;
  adresaA1_ = a.AdresaA1;
  datumSW_ = a.DatumSW;
  const TStatusTexts t = StatusWordTexts(a.Status);
  display([&](TDataVlakna &d) {
    d.eSektor = t.Sektor;
    d.ePovel = t.Povel;
    d.eLad = t.Lad;
    d.eBlok = t.Blok;
    d.eFaze = t.Faze;
    d.eHeslo = t.Heslo;
    d.eRezim = t.Rezim;
  });
  updateDatumVerze();
}

void TLoadThread::vyhodnoceniZadosti(const QByteArray &d) {
  const TLoaderAnswer a = DecodeStatusAnswer(d);
  if (!a.Decoded) return;
  typStaniceLdr_ = a.TypStaniceLdr;
  applyStatus(a);
}

void TLoadThread::vyhodnoceniRezimu(const QByteArray &d) {
  TLoaderAnswer a = DecodeModeAnswer(d);
  if (!a.Decoded) return;
  applyStatus(a);
  if (a.HasHeslo) heslo_.swap(a.Heslo);
  updateAdresa();
  vyhodnotDatum();
}

void TLoadThread::vyhodnotDatum() {
  const QFileInfo fi(jmenoAktu_);
  if (!fi.exists()) return;
  vyslDatum_ = CompareFirmwareDate(datumSW_, fi.lastModified().date());
}

TVystupStejneDatum TLoadThread::rozhodnutiJakDal() {
  if (PocetVybranych > 1) return vyslDatum_ == Stejne ? PouzeKontrola : OdZacatku;
  TVystupStejneDatum answer = Zrusit;
  const QString file = QFileInfo(jmenoAktu_).fileName();
  const TVyslDatum v = vyslDatum_;
  sync([&] {
    if (OnSameDate) answer = OnSameDate(v, file);
  });
  renewClock();
  return answer;
}

bool TLoadThread::kontrolaAdresy() const {
  if (BitRezOf(status_)) return pocAdrMain_ <= adresaA1_ && adresaA1_ < koncAdrMain_;
  return pocAdrLoad_ <= adresaA1_ && adresaA1_ < koncAdrLoad_;
}

bool TLoadThread::souborHotov(const QByteArray &d) {
  vyhodnoceniZadosti(d);
  return qint64(adresaA1_) - qint64(pocAdresa_) >= qint64(velikostSouboru_) - 1;
}

bool TLoadThread::maxError() const { return numError_ >= maxOpak_ + 1; }

void TLoadThread::NastavStav(int state) {
  numError_ = 0;
  state_ = state;  // last: the state publishes what was set before it
}

void TLoadThread::returnToMain() {
  if (BitRezOf(status_) == 1) {
    druhRezimu_ = rMain;
    infoBox(Tr("Return to normal mode"));
    sendMode(rMain);
    stateTimer_ = 0;
    NastavStav(21);
  } else {
    state_ = 0;
    zavriInfo();
  }
}

void TLoadThread::restartFromErase() {
  NastavStav(4);
  incPocetChyb();
  addLine(Tr("Upload error at the end of file"));
  sendErase();
  stateTimer_ = 0;
}

void TLoadThread::reportPartOrder() {
  zavriInfo();
  const bool loaderFirst =
      (coLadovat_ == 3 && loaderLogging_ == 1) || (coLadovat_ == 0 && loaderLogging_ == 2) || coLadovat_ == 1;
  const QString text = loaderFirst ? Tr("Upload LOADER part first") : Tr("Upload MAIN part first");
  if (PocetVybranych > 1)
    fail(text);
  else
    showMessage(text);
}

bool TLoadThread::openImageFile() {
  if (image_.isOpen()) return true;
  image_.setFileName(jmenoAktu_);
  velikostSouboru_ = quint32(core::GetFileSizeOrZero(jmenoAktu_));
  if (!image_.open(QIODevice::ReadOnly)) {
    qlink::WriteLog(Tr("BIN file open error.") + u' ' + jmenoAktu_ + u' ' + image_.errorString());
    return false;
  }
  return true;
}

void TLoadThread::closeImageFile() {
  if (image_.isOpen()) image_.close();
}

// Part 1 or 2 of the run becomes the current one.
void TLoadThread::setPart(int part) {
  loaderLogging_ = part;
  const bool main = coLadovat_ == 1 || (coLadovat_ == 0 && part == 2) || (coLadovat_ == 3 && part == 1);
  jmenoAktu_ = main ? souborMain_ : souborLoad_;
  pocAdresa_ = main ? pocAdrMain_ : pocAdrLoad_;
  velikostSouboru_ = main ? velikostMain_ : velikostLoad_;
  druhRezimu_ = main ? rLoader : rMain;
}

// --- run set-up (user-interface thread)

void TLoadThread::PocatecniAktivace() {
  display([](TDataVlakna &d) {
    for (QString *s :
         {&d.eAdresa, &d.eDatumVerze, &d.eSektor, &d.ePovel, &d.eLad, &d.eBlok, &d.eFaze, &d.eHeslo,
          &d.eRezim, &d.eCasLadovani, &d.eCasDoKonce, &d.eTimeout, &d.ePocetChyb, &d.eTypStanice})
      s->clear();
    d.pDilci = d.pCelkova = 0;
    d.procDilci = d.procCelkem = QStringLiteral("0 %");
  });
  closeImageFile();
  sync([&] {
    const core::TParLadovani &p = core::Settings.ParLadovani;
    coLadovat_ = qBound(0, int(p.CoLadovat), 3);
    timeOutLad_ = qMax(1, core::TextToInt(p.TimeOutLad.str()));
    maxOpak_ = p.MaxOpak;
    maxBloku_ = qBound(1, core::TextToInt(p.LadPocBloku.str()), 255);
    potvrdLad_ = p.PotvrdLad.str() == QStringLiteral("1");
    druhAdresovani_ = quint8(core::Settings.DruhAdresovani);
    udp_ = core::Settings.ParPrenos.TypPortu == 1;
    const core::NetworkView &v = core::CurrentNetworkView();
    const int pos = aktuIndex_ > 0 ? aktuIndex_ : v.ModifikovanyObjekt().value_or(-1);
    selectedSn_ = pos >= 0 && pos <= 4096 ? v.StationSerial(pos) : -1;
  });
  caption();
  velikostBloku_ = 128;
  velikostBloku_ = UploadBlockLength(limits_.SeznamPovBloku);
  pocStartuOdZacatku_ = 0;
  pocetChyb_ = 0;
  sek_ = min_ = 0;
  numError_ = 0;
  casMax_ = timeOutLad_;
  loaderLogging_ = 1;
  konec_ = false;
  tickMark_ = clock_.elapsed();
  druhRezimu_ = rMain;
  stateTimer_ = 0;
  runActive_ = true;
  state_ = 100;
}

bool TLoadThread::RefreshDefinition() {
  QString name;
  TDataLdr d;
  int index = 0;
  const bool found = FindLoaderDefinition(typStaniceLdr_, name, &d, &index);
  jmenoStanice_ = name;
  if (!found) return false;
  indexDatLdr_ = index;
  // The definition file is written where names are not case-sensitive.
  souborMain_ = core::FindPathCaseInsensitive(d.JmenoMain);
  souborLoad_ = core::FindPathCaseInsensitive(d.JmenoLoad);
  pocAdrMain_ = d.PocAdrMain;
  koncAdrMain_ = d.KoncAdrMain;
  pocAdrLoad_ = d.PocAdrLoad;
  koncAdrLoad_ = d.KoncAdrLoad;
  limits_ = LimitsOf(d);
  return true;
}

bool TLoadThread::ZjistiInfoOSouborech() {
  bool result = false;
  sync([&] {
    // The file as it is now, the definitions as they were read.
    if (!core::FileHasData(LoaderDefinitionFile())) {
      infoError_ = Tr("File not found DEFFILE.LDR");
      if (OnShowMessage) OnShowMessage(infoError_);
      return;
    }
    if (!RefreshDefinition()) {
      infoError_ = Tr("Type of station not found in DEFFILE.LDR");
      if (OnShowMessage) OnShowMessage(infoError_);
      return;
    }
    ApplyLoaderLimits(limits_);
    const core::TParLadovani &p = core::Settings.ParLadovani;
    coLadovat_ = qBound(0, int(p.CoLadovat), 3);
    maxBloku_ = qBound(1, core::TextToInt(p.LadPocBloku.str()), 255);
    velikostBloku_ = UploadBlockLength(limits_.SeznamPovBloku);
    timeOutLad_ = qMax(1, core::TextToInt(p.TimeOutLad.str()));
    potvrdLad_ = p.PotvrdLad.str() == QStringLiteral("1");
    maxOpak_ = p.MaxOpak;
    casMax_ = timeOutLad_;
    const bool needMain = coLadovat_ != 2, needLoad = coLadovat_ != 1;
    const bool mainOk = !needMain || core::FileHasData(souborMain_);
    const bool loadOk = !needLoad || core::FileHasData(souborLoad_);
    if (!mainOk || !loadOk) {
      QString names;
      if (!mainOk) names += souborMain_;
      if (!loadOk) names += u' ' + souborLoad_;
      infoError_ = Tr("Missing firmware file(s).");
      if (OnShowMessage) OnShowMessage(Tr("Missing firmware file(s).") + QStringLiteral(" (") + names + u')');
      return;
    }
    // An image larger than its flash range would be written over the
    // other part.
    QString tooLarge;
    if (needMain && core::GetFileSizeOrZero(souborMain_) > qint64(koncAdrMain_) - qint64(pocAdrMain_))
      tooLarge = souborMain_;
    if (needLoad && core::GetFileSizeOrZero(souborLoad_) > qint64(koncAdrLoad_) - qint64(pocAdrLoad_))
      tooLarge += (tooLarge.isEmpty() ? QString() : QStringLiteral(" ")) + souborLoad_;
    if (!tooLarge.isEmpty()) {
      infoError_ = Tr("Firmware file is larger than its flash range.");
      if (OnShowMessage)
        OnShowMessage(Tr("Firmware file is larger than its flash range.") + QStringLiteral(" (") + tooLarge +
                      u')');
      return;
    }
    result = true;
  });
  if (!result) return false;
  QString available;
  sync([&] {
    for (const core::TFirmwareVersion &v : core::FirmwareVersions)
      if (v.Kod == typStaniceLdr_) {
        available = v.FW;
        break;
      }
  });
  display([&](TDataVlakna &d) {
    d.eTypStanice = jmenoStanice_;
    d.eOkVerzeFW = available;
  });
  velikostMain_ = quint32(core::GetFileSizeOrZero(souborMain_));
  velikostLoad_ = quint32(core::GetFileSizeOrZero(souborLoad_));
  setPart(1);
  return true;
}

void TLoadThread::Start(bool fromOrigin) {
  display([&](TDataVlakna &d) {
    d.Panel1Text = Tr("Do not switch off station power!");
    d.StatusOk = false;
    d.tlacStartEnabled = d.tlacOdZacEnabled = d.tlacNastavEnabled = false;
  });
  qlink::WriteLog(Tr("Start of FW uploading"));
  if (SmazatMemo && OnClearLog) OnClearLog();
  pocetChyb_ = 0;
  zobrazPocetChyb();
  jedineZacatku_ = jakOdZacatku_ = fromOrigin;
  // Without a definition and its files there is nothing to send: the run
  // stays idle (the message was shown).
  if (!ZjistiInfoOSouborech()) {
    buttons(!ZakazAkci, true);
    return;
  }
  PocNastaveniIndikaci();
  updateJmenoSouboru(jmenoAktu_);
  stisknutoStart_ = !fromOrigin;
  stisknutoOdZac_ = fromOrigin;
  pocStartuOdZacatku_ = 0;
  if (PocetVybranych > 1 && aktuIndex_ > 0) idRadek_ = genIdRadek(aktuIndex_);
  NastavStav(1);
  buttons(false, false);  // the idle step may have enabled them meanwhile
}

void TLoadThread::StopRun() {
  runActive_ = false;
  state_ = 0;
}

QString TLoadThread::now() const { return core::DateTimeText(QDateTime::currentDateTime()); }

// --- the clock

void TLoadThread::clockStep() {
  if (state_ == 0) {
    renewClock();
    return;
  }
  if (clock_.elapsed() - tickMark_ >= 100) {
    tickMark_ += 100;
    stateTimer_ += 100;
    if (++tenths_ >= 10) {
      tenths_ = 0;
      oneSecond_ = true;
    }
  }
  if (state_ > 0 && state_ < 100) {
    if (oneSecond_) {
      if (doKonce_ > 0) --doKonce_;
      updateCasDoKonce();
      oneSecond_ = false;
      if (++sek_ >= 60) {
        sek_ = 0;
        ++min_;
      }
      updateCasLadovani();
    }
    const qint64 limit = state_ == 20 ? blockAckTimeout_ : casMax_;
    if (limit >= stateTimer_) updateTimeout(limit - stateTimer_);
  }
}

// --- multi-station results

void TLoadThread::fail(const QString &reason) {
  if (PocetVybranych <= 1) return;
  idVysledek_ = QStringLiteral("ERROR ") + reason + u' ' + now();
  nextStation();
}

void TLoadThread::succeed(const QString &text) {
  ++hromadneUspechu_;
  aktuHromadnePravitko();
  idVysledek_ = QStringLiteral("OK ") + text + u' ' + now();
  if (aktuIndex_ > 0 && aktuIndex_ < vysledkyFW_.size()) vysledkyFW_[aktuIndex_] = true;
  nextStation();
}

void TLoadThread::nextStation() {
  closeImageFile();
  bool found = false;
  sync([&] { found = najdiDalsiVybranou(); });
  if (found) {
    sync([&] { PocatecniAktivace(); });
  } else {
    // A refusal blocked the start for the station it was about, not for
    // the next run.
    ZakazAkci = false;
    state_ = 0;
    addLine(Tr("End of multiple programming FW"));
  }
}

// --- the state machine

void TLoadThread::RizeniLadovani() {
  clockStep();
  QByteArray answer;
  const int state = state_;
  switch (state) {
    case 0:
      if (!runActive_) return;
      if (PocetVybranych > 1 && (stisknutoStart_ || stisknutoOdZac_)) {
        bool found = false;
        sync([&] {
          quint16 ia = 0;
          const int i = najdiOd(1, ia);
          if (i > 0) {
            aktuIndex_ = i;
            qlink::State().TargetIa = ia;
            found = true;
          }
        });
        if (found) {
          sync([&] { PocatecniAktivace(); });
          return;
        }
      }
      // Not over a start that has just put the run under way: its buttons
      // would stay enabled for the whole upload.
      display([&](TDataVlakna &d) {
        if (state_ != 0) return;
        d.tlacStartEnabled = d.tlacOdZacEnabled = !ZakazAkci;
        d.tlacNastavEnabled = true;
      });
      return;
    case 100:
      zobrazPocetChyb();
      sendStatus();
      // NumError keeps counting across the retries: a silent station is
      // given up after them.
      state_ = 101;
      stateTimer_ = 0;
      infoBox(Tr("Expecting status."));
      return;
    case 101:
      if (receiveLoaderAnswer(answer)) {
        const quint8 type = answer.size() > 2 ? quint8(answer[2]) : 0;
        if (type != 0x21 && type != 0x25) return;
        zavriInfo();
        state_ = 0;
        vyhodnoceniZadosti(answer);
        buttons(true, true);
        if (!ZjistiInfoOSouborech()) {
          state_ = 0;
          ZakazAkci = true;
          buttons(false, true);
          if (PocetVybranych > 1 && (stisknutoStart_ || stisknutoOdZac_)) {
            // Asking again gives the same answer at once: the run would
            // go round this station for ever, a message box each time.
            if (aktuIndex_ > 0 && aktuIndex_ < refused_.size()) refused_[aktuIndex_] = true;
            fail(infoError_);
          }
          return;
        }
        updateJmenoSouboru(jmenoAktu_);
        stateTimer_ = 0;
        updateAdresa();
        if (PocetVybranych > 1 && (stisknutoStart_ || stisknutoOdZac_)) {
          SmazatMemo = false;
          const bool origin = stisknutoOdZac_;
          sync([&] {
            if (OnPressStart) OnPressStart(origin);
          });
        }
        return;
      }
      if (stateTimer_ > casMax_) {
        ++numError_;
        incPocetChyb();
        state_ = 0;
        buttons(false, true);
        zavriInfo();
        addLine(Tr("No answer to status request"));
        if (PocetVybranych <= 1)
          showMessage(Tr("No answer to status request"));
        else if (maxError())
          fail(Tr("No status."));
        else
          state_ = 100;
      }
      return;
    case 1:
      ladovaniOk_ = false;
      bezPostupu_ = 0;
      probeBlock_ = false;
      state_ = 2;  // NumError counts the retries of the mode request
      stateTimer_ = 0;
      adresaA1_ = pocAdresa_;
      updateIndikace(false);
      znameDatum_ = false;
      setPart(loaderLogging_);
      sendMode(druhRezimu_);
      infoBox(Tr("Mode setting."));
      return;
    case 2:
      if (receiveLoaderAnswer(answer)) {
        const quint8 type = answer.size() > 2 ? quint8(answer[2]) : 0;
        if (type != 0x23 && type != 0x27) return;
        zavriInfo();
        rezimLadovani_ = OdZacatku;
        infoBox(Tr("Upload in progress..."));
        NastavStav(3);
        vyhodnoceniRezimu(answer);
        const quint8 want = druhRezimu_ == rMain ? 0 : 1;
        if (BitRezOf(status_) != want) {
          state_ = 0;
          reportPartOrder();
          qlink::WriteLog(Tr("Can not set mode.") + qlink::LogContext());
          return;
        }
        znameDatum_ = false;
        if (coLadovat_ != 3) {
          if (BitLadOf(status_) == 0 && !jedineZacatku_) {
            vyhodnotDatum();
            rezimLadovani_ = vyslDatum_ == Stare ? OdZacatku : rozhodnutiJakDal();
          } else
            rezimLadovani_ = OdZacatku;
          znameDatum_ = true;
        }
        if (rezimLadovani_ == Zrusit) {
          // A station switched to its loader goes back to its main
          // firmware, or it would stay out of service.
          returnToMain();
          return;
        }
        stateTimer_ = 0;
        if (rezimLadovani_ == PouzeKontrola) infoBox(Tr("Upload check in progress"));
        return;
      }
      if (stateTimer_ > casMax_) {
        zavriInfo();
        incPocetChyb();
        qlink::WriteLog(Tr("Missing acknowledge to set mode") + qlink::LogContext());
        addLine(Tr("Missing acknowledge to set mode"));
        if (PocetVybranych > 1) {
          ++numError_;
          if (maxError()) {
            fail(Tr("Could not switch mode"));
            return;
          }
          state_ = 1;
        } else
          NastavStav(1);
      }
      return;
    case 3: {
      NastavStav(4);
      zavriInfo();
      if (!kontrolaAdresy()) rezimLadovani_ = OdZacatku;
      if ((vyslDatum_ == Stejne || vyslDatum_ == Nove) && !jedineZacatku_) {
        if (BitLadOf(status_) == 0) {
          if (!znameDatum_ && FazeOf(status_) != 2) rezimLadovani_ = rozhodnutiJakDal();
          if (FazeOf(status_) == 2) {
            NastavStav(5);
            stateTimer_ = 0;
            pocBloku_ = 0;
            openImageFile();
            vyslano_ = 0;
            return;
          }
        } else
          rezimLadovani_ = OdZacatku;
        if (rezimLadovani_ == Zrusit) {
          returnToMain();
          return;
        }
        if (rezimLadovani_ == PouzeKontrola) {
          openImageFile();
          updateAdresa();
          infoBox(Tr("Upload check in progress"));
          sendEnd();
          NastavStav(7);
          casMax_ += 10000;
          stateTimer_ = 0;
          return;
        }
      } else
        rezimLadovani_ = OdZacatku;
      sendErase();
      infoBox(Tr("Erasing FLASH."));
      stateTimer_ = 0;
      return;
    }
    case 4:
      if (receiveLoaderAnswer(answer)) {
        zavriInfo();
        NastavStav(5);
        vyhodnoceniZadosti(answer);
        updateAdresa();
        stateTimer_ = 0;
        pocBloku_ = 0;
        openImageFile();
        vyslano_ = 0;
        return;
      }
      if (stateTimer_ > casMax_) {
        incPocetChyb();
        ++numError_;
        qlink::WriteLog(Tr("Missing acknowledge to FLASH erase") + qlink::LogContext());
        addLine(Tr("Missing acknowledge to FLASH erase"));
        if (PocetVybranych > 1 && maxError()) {
          fail(Tr("Could not erase FLASH."));
          return;
        }
        sendErase();
        stateTimer_ = 0;
      }
      return;
    case 5: {
      jedineZacatku_ = false;
      ++pocBloku_;
      vyslano_ += velikostBloku_;
      gNepotvrzovat_ = false;
      const bool last =
          probeBlock_ || pocBloku_ == maxBloku_ ||
          qint64(pocBloku_) * velikostBloku_ + adresaA1_ - pocAdresa_ >= qint64(velikostSouboru_) - 1;
      // Over UDP the frame carries no confirmation request, so no
      // acknowledge comes: waiting for one would repeat the block for ever.
      if (!last && (!potvrdLad_ || udp_)) gNepotvrzovat_ = true;
      odpovedetStatusem_ = last;
      qlink::State().AckState[0] = 0;
      if (!sendBlock()) {
        state_ = 0;
        qlink::WriteLog(Tr("Invalid reading address") + qlink::LogContext());
        if (PocetVybranych > 1)
          fail(Tr("BIN file open error."));
        else
          showMessage(Tr("Invalid reading address"));
        return;
      }
      infoBox(Tr("Upload in progress..."));
      stateTimer_ = 0;
      if (last) {
        batchBlocks_ = pocBloku_;
        pocBloku_ = 0;
        batchAnswerLate_ = false;
        state_ = 6;
      } else if (gNepotvrzovat_) {
        NastavStav(5);  // nothing to wait for: the next block follows
      } else {
        state_ = 20;
        blockAckTimeout_ = qlink::GetReplyTimeout(druhAdresovani_, qlink::State().TargetIa);
      }
      return;
    }
    case 20:
      if (qlink::State().AckState[0] || gNepotvrzovat_) {
        NastavStav(5);
        return;
      }
      if (stateTimer_ > blockAckTimeout_) {
        updateIndikace(false);
        incPocetChyb();
        qlink::WriteLog(Tr("Missing acknowledge,block repeated") + qlink::LogContext());
        addLine(Tr("Missing acknowledge,block repeated"));
        ++numError_;
        if (PocetVybranych > 1 && maxError()) {
          fail(Tr("No acknowledged programming block."));
          return;
        }
        qlink::State().AckState[0] = 0;
        if (!sendBlock()) {
          state_ = 0;
          qlink::WriteLog(Tr("Invalid reading address") + qlink::LogContext());
          if (PocetVybranych > 1)
            fail(Tr("BIN file open error."));
          else
            showMessage(Tr("Invalid reading address"));
          return;
        }
        stateTimer_ = 0;
      }
      return;
    case 6:
      if (receiveLoaderAnswer(answer)) {
        numError_ = 0;
        const quint32 batchFrom = adresaA1_;
        const bool complete = souborHotov(answer);
        const bool rejected = BitLadOf(status_) == 1 && adresaA1_ == pocAdresa_;
        updateAdresa();
        if (rejected) {
          qlink::WriteLog(QString::fromLatin1(complete ? "(SouborHotov)" : "") +
                          QStringLiteral("BitLad<>0 and AdresaA1=PocAdresa=") + core::LongToHex(adresaA1_));
          restartFromErase();
          return;
        }
        if (complete) {
          stateTimer_ = 0;
          if (limits_.CheckTimeOut > 0) {
            infoBox(Tr("Upload check in progress"));
            NastavStav(62);
            casMax_ = roundEven(double(vyslano_) / 1000.0) * limits_.CheckTimeOut;
          } else {
            sendEnd();
            infoBox(Tr("Upload check in progress"));
            NastavStav(7);
          }
        } else if (adresaA1_ <= batchFrom && batchAnswerLate_) {
          // Only asked for after a time-out: the batch was lost on the link,
          // and sending it again is the retry.
          state_ = 5;
        } else if (adresaA1_ <= batchFrom && batchBlocks_ > 1) {
          // The first block may have been lost on the link, and a loader
          // writing in order then refuses the rest. The block at the
          // station's address alone, with the status, tells: its answer
          // shows it arrived.
          probeBlock_ = true;
          state_ = 5;
        } else if (adresaA1_ <= batchFrom) {
          // The station answered the block at its own address and took
          // nothing (e.g. outside its range): sending it again for ever
          // would never end the run.
          incPocetChyb();
          const QString text = Tr("Station does not accept the programming blocks.");
          qlink::WriteLog(text + u' ' + core::LongToHex(adresaA1_) + qlink::LogContext());
          addLine(text);
          if (++bezPostupu_ >= maxOpak_ + 1) {
            state_ = 0;
            closeImageFile();
            zavriInfo();
            if (PocetVybranych > 1)
              fail(text);
            else
              showMessage(text);
            return;
          }
          state_ = 5;
        } else {
          bezPostupu_ = 0;
          probeBlock_ = false;
          state_ = 5;
        }
        updateIndikace(false);
        return;
      }
      if (stateTimer_ > casMax_) {
        ++numError_;
        if (PocetVybranych > 1 && maxError()) {
          fail(Tr("No acknowledged programming block."));
          return;
        }
        state_ = 51;
        batchAnswerLate_ = true;
        incPocetChyb();
        qlink::WriteLog(Tr("Missing acknowledge to program block") + qlink::LogContext());
        addLine(Tr("Missing acknowledge to program block"));
      }
      return;
    case 51:
      state_ = 6;
      infoBox(Tr("Expecting status."));
      sendStatus();
      stateTimer_ = 0;
      return;
    case 62:
      if (stateTimer_ > casMax_) {
        sendEnd();
        stateTimer_ = 0;
        infoBox(Tr("Upload check in progress"));
        NastavStav(7);
        casMax_ = timeOutLad_;
      }
      return;
    case 7:
      if (receiveLoaderAnswer(answer)) {
        casMax_ = timeOutLad_;
        closeImageFile();
        state_ = 0;
        zavriInfo();
        vyhodnoceniZadosti(answer);
        if (BitLadOf(status_) == 0) {
          ladovaniOk_ = true;
          if (coLadovat_ == 0 || coLadovat_ == 3) {
            if (loaderLogging_ == 1) {
              setPart(2);
              updateJmenoSouboru(jmenoAktu_);
              NastavStav(1);
            } else {
              setPart(1);
              updateJmenoSouboru(jmenoAktu_);
              jedineZacatku_ = jakOdZacatku_;
              konec_ = true;
            }
          } else
            konec_ = true;
          updateIndikace(konec_);
          if (konec_) {
            updateCasDoKonce();
            const bool check = rezimLadovani_ == PouzeKontrola;
            infoBox(check ? Tr("Upload check - OK") : Tr("Upload OK."));
            core::PlaySoundEnd();
            pocetChyb_ = 0;
            sek_ = min_ = 0;
            if (PocetVybranych > 1)
              succeed(check ? Tr("Firmware successfully checked.") : Tr("Firmware successfully updated."));
          }
          return;
        }
        if (PocetVybranych > 1) {
          addLine(Tr("File compared - CRC error"));
          if (++pocStartuOdZacatku_ >= 3)
            fail(Tr("Error at the end of programming."));
          else
            restartFromErase();
        } else if (rezimLadovani_ == PouzeKontrola)
          showMessage(Tr("File compared - CRC error"));
        else {
          qlink::WriteLog(Tr("Upload terminated - error") + qlink::LogContext());
          restartFromErase();
        }
        return;
      }
      if (stateTimer_ > casMax_) {
        state_ = 0;
        zavriInfo();
        incPocetChyb();
        ++numError_;
        addLine(Tr("Missing end of upload"));
        if (PocetVybranych > 1 && maxError()) {
          fail(Tr("No answer to end of programming."));
          return;
        }
        sendEnd();
        if (PocetVybranych > 1)
          state_ = 7;
        else
          NastavStav(7);
        stateTimer_ = 0;
      }
      return;
    case 21:
      if (receiveLoaderAnswer(answer)) {
        const quint8 type = answer.size() > 2 ? quint8(answer[2]) : 0;
        if (type != 0x23 && type != 0x27) return;
        state_ = 0;
        vyhodnoceniRezimu(answer);
        if (BitRezOf(status_) == 1)
          reportPartOrder();
        else
          zavriInfo();
        return;
      }
      if (stateTimer_ > casMax_) {
        qlink::WriteLog(Tr("No response to mode request (state=21)") + qlink::LogContext());
        incPocetChyb();
        addLine(Tr("No response to mode request (state=21)"));
        druhRezimu_ = rMain;
        sendMode(rMain);
        stateTimer_ = 0;
      }
      return;
    default:
      return;
  }
}

// --- multi-station run (user-interface thread)

QString FwLogFileName() {
  QString sta = core::GetStaFileName();
  const int dot = sta.lastIndexOf(u'.');
  const int slash = sta.lastIndexOf(u'/');
  if (dot > slash) sta.truncate(dot);
  return sta + QStringLiteral(".FW");
}

QString FwIdLine(qint32 sn, const QString &shortcut, const QString &name, quint16 ia, const QString &when) {
  QString line = (QString::number(sn) + u' ' + shortcut + u' ' + name + u' ').leftJustified(47);
  line += (QStringLiteral("AR=") + (ia ? QString::number(ia) : QString())).leftJustified(8);
  return line + u' ' + when;
}

QVector<bool> ReadFwLog(const QByteArray &bytes, int mapCount, const std::function<int(qint32)> &indexOfSn) {
  QVector<bool> done(mapCount + 1, false);
  QList<QByteArray> lines = bytes.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  qint32 sn = 0;
  for (int i = 0; i + 1 < lines.size(); i += 2) {
    const QString id = core::FromCp1250(lines[i]).remove(u'\r');
    const int blank = id.indexOf(u' ');
    if (blank >= 0) {
      bool ok = false;
      const qint32 v = id.left(blank).toInt(&ok);
      sn = ok ? v : 0;
    }
    const QString result = core::FromCp1250(lines[i + 1]).remove(u'\r').trimmed();
    if (result.left(2).compare(QStringLiteral("OK"), Qt::CaseInsensitive) != 0) continue;
    const int n = indexOfSn(sn);
    if (n > 0 && n <= mapCount) done[n] = true;
  }
  return done;
}

QString TLoadThread::genIdRadek(int mapIndex) const {
  const core::NetworkView &v = core::CurrentNetworkView();
  return FwIdLine(v.StationSerial(mapIndex), core::GetStationShortcut(mapIndex),
                  core::GetStationName(mapIndex), core::GetStationIa(mapIndex), now());
}

void TLoadThread::prectiProtokol() {
  QFile f(fwLog_);
  if (!f.exists()) {
    if (!f.open(QIODevice::WriteOnly))
      qlink::WriteLog(QStringLiteral("Upload log: ") + fwLog_ + u' ' + f.errorString());
    f.close();
  }
  QByteArray bytes;
  if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
  const int count = core::CurrentNetworkView().MapStationCount();
  vysledkyFW_ = ReadFwLog(bytes, count, [](qint32 sn) { return int(core::IndexOfStationSn(sn)); });
  refused_ = QVector<bool>(count + 1, false);
}

void TLoadThread::provedZaznamProt() {
  QFile f(fwLog_);
  if (!f.open(QIODevice::Append)) {
    qlink::WriteLog(QStringLiteral("Upload log: ") + fwLog_ + u' ' + f.errorString());
  } else {
    f.write(core::ToCp1250(idRadek_ + QStringLiteral("\r\n ") + idVysledek_ + QStringLiteral("\r\n")));
    f.close();
  }
  if (OnAddLine) {
    OnAddLine(idRadek_);
    OnAddLine(idVysledek_);
  }
}

// The next selected station from map index `from` on; records the skipped
// ones in the first pass.
int TLoadThread::najdiOd(int from, quint16 &ia) {
  const core::NetworkView &v = core::CurrentNetworkView();
  const int count = v.MapStationCount();
  for (int n = qMax(1, from); n <= count; ++n) {
    if (!v.StationSelected(n - 1)) continue;
    auto record = [&](const char *text) {
      if (!prvniKolo_) return;
      idRadek_ = genIdRadek(n);
      idVysledek_ = Tr(text);
      provedZaznamProt();
    };
    if (v.StationSerial(n) <= 0) {
      record(kInvalidSn);
      continue;
    }
    if (n < vysledkyFW_.size() && vysledkyFW_[n]) continue;
    if (n < refused_.size() && refused_[n]) continue;
    if (core::IsStationConnected(n) ||
        core::GetStationShortcut(n) != QString::fromUtf16(core::kSeparatorShortcut)) {
      ia = core::GetStationIa(n);
      idRadek_ = genIdRadek(n);
      return n;
    }
    record(kOutOfNetwork);
  }
  return 0;
}

bool TLoadThread::najdiDalsiVybranou() {
  provedZaznamProt();
  quint16 ia = 0;
  int n = najdiOd(aktuIndex_ + 1, ia);
  if (n == 0) {
    prvniKolo_ = false;
    n = najdiOd(1, ia);
  }
  if (n == 0) return false;
  aktuIndex_ = n;
  qlink::State().TargetIa = ia;
  return true;
}

void TLoadThread::aktuHromadnePravitko() {
  double f = double(hromadneUspechu_) / qMax(1, skutecne_);
  if (f > 1) f = 1;
  display([&](TDataVlakna &d) {
    d.procHromadne = oneDecimalPercent(f);
    d.pHromadne = int(roundEven(100 * f));
  });
}

bool TLoadThread::PrepareMultiRun(int selected) {
  PocetVybranych = selected;
  const core::NetworkView &v = core::CurrentNetworkView();
  const int count = v.MapStationCount();
  skutecne_ = 0;
  for (int n = 1; n <= count; ++n)
    if (v.StationSelected(n - 1) && v.StationSerial(n) > 0 &&
        (core::IsStationConnected(n) ||
         core::GetStationShortcut(n) != QString::fromUtf16(core::kSeparatorShortcut)))
      ++skutecne_;
  if (skutecne_ == 0) skutecne_ = 1;
  hromadneUspechu_ = 0;
  if (fwLog_.isEmpty()) fwLog_ = FwLogFileName();
  prectiProtokol();
  prvniKolo_ = true;
  quint16 ia = 0;
  aktuIndex_ = najdiOd(1, ia);
  if (aktuIndex_ == 0) return false;
  qlink::State().TargetIa = ia;
  display([](TDataVlakna &d) { d.pHromadneVisible = true; });
  return true;
}

}  // namespace maintenance
