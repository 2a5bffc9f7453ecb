#pragma once
// The firmware upload thread: one step of the upload state machine about
// every 2 ms. It talks to the station's loader with the requests of
// loaderprotocol.h; frames go out on the user-interface thread (the link's
// sockets live there) inside LoaderLock, answers come from the terminal's
// received-packet ring, read inside the same lock. The thread reports
// through the display record, which the window's timer copies, and
// through synchronised calls (messages, log lines, the same-date question,
// the multi-station steps); it never touches a control.

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QVector>
#include <atomic>
#include <functional>

#include "link/packetring.h"
#include "maintenance/loaderprotocol.h"
#include "maintenance/uploadsettings.h"

namespace maintenance {

// What the window shows, written by the thread and copied by the window.
struct TDataVlakna {
  QString MainCaption;
  QString eJmenoSouboru, eCasSouboru, eOkVerzeFW, eTypStanice, eAdresa, eDatumVerze, eSektor, ePovel, eLad,
      eBlok, eFaze, eHeslo, eRezim, eCasLadovani, eCasDoKonce, eTimeout, ePocetChyb;
  int pDilci = 0, pCelkova = 0, pHromadne = 0;
  bool pDilciVisible = false, pCelkovaVisible = true, pHromadneVisible = false;
  QString StatusBarText;
  bool StatusOk = false;  // Panel1 in lime with the status text
  QString Panel1Text;
  QString procDilci = QStringLiteral("0 %"), procCelkem = QStringLiteral("0 %"),
          procHromadne = QStringLiteral("  0.0 %");
  bool tlacStartEnabled = false, tlacOdZacEnabled = false, tlacNastavEnabled = false;
};

// One result of the multi-station log: identification and result line.
struct TFwLogPair {
  QString IdRadek, IdVysledek;
};

class TLoadThread : public QThread {
  Q_OBJECT
 public:
  // `ui` lives on the user-interface thread; synchronised calls run there.
  explicit TLoadThread(QObject *ui);
  ~TLoadThread() override;

  // --- what the window gives the thread (run on the user-interface thread)
  std::function<void(const QString &)> OnShowMessage;
  std::function<void(const QString &)> OnAddLine;
  std::function<TVystupStejneDatum(TVyslDatum, const QString &file)> OnSameDate;
  std::function<void(bool fromOrigin)> OnPressStart;
  std::function<void()> OnClearLog;

  // --- run control (user-interface thread, or the thread itself)
  void PocatecniAktivace();
  bool ZjistiInfoOSouborech();
  void PocNastaveniIndikaci();
  void Start(bool fromOrigin);  // the start buttons
  void NastavStav(int state);
  // Multi-station run: prepares counters, reads the log and finds the first
  // station. False when none is found.
  bool PrepareMultiRun(int selected);
  void StopRun();

  // One step of the state machine (the thread's loop; tests may call it).
  void RizeniLadovani();

  TDataVlakna Display() const;
  int LoaderState() const { return state_; }
  bool RunActive() const { return runActive_; }
  quint16 TypStaniceLdr() const { return typStaniceLdr_; }
  int PocetChyb() const { return pocetChyb_; }
  bool Konec() const { return konec_; }
  QString FwLogFile() const { return fwLog_; }
  void SetFwLogFile(const QString &path) { fwLog_ = path; }
  TLoaderLimits Limits() const { return limits_; }
  int IndexDatLDR() const { return indexDatLdr_; }
  // Renews the definition of the reported type (the settings button).
  bool RefreshDefinition();

  bool SmazatMemo = true;
  std::atomic<bool> ZakazAkci{false};
  std::atomic<int> PocetVybranych{1};

 protected:
  void run() override;

 private:
  template <class F>
  void sync(F &&f);
  void display(const std::function<void(TDataVlakna &)> &f);
  void showMessage(const QString &t);
  void addLine(const QString &t);
  void infoBox(const QString &t);
  void zavriInfo();
  void incPocetChyb();
  void zobrazPocetChyb();
  void updateAdresa();
  void updateDatumVerze();
  void updateJmenoSouboru(const QString &file);
  void updateTimeout(qint64 ms);
  void updateCasLadovani();
  void updateCasDoKonce();
  void updateIndikace(bool end);
  void buttons(bool start, bool setting);
  void caption();

  void sendLoaderFrame(const QByteArray &data, bool confirm);
  bool receiveLoaderAnswer(QByteArray &data);
  void sendStatus();
  void sendMode(TDruhRezimu m);
  void sendErase();
  bool sendBlock();
  void sendEnd();
  void applyStatus(const TLoaderAnswer &a);
  void vyhodnoceniZadosti(const QByteArray &d);
  void vyhodnoceniRezimu(const QByteArray &d);
  void vyhodnotDatum();
  TVystupStejneDatum rozhodnutiJakDal();
  bool kontrolaAdresy() const;
  bool souborHotov(const QByteArray &d);
  bool maxError() const;
  void restartFromErase();
  void returnToMain();
  void renewClock();
  void reportPartOrder();
  bool openImageFile();
  void closeImageFile();
  void setPart(int part);
  void clockStep();
  void fail(const QString &reason);
  void succeed(const QString &text);
  void nextStation();
  QString now() const;
  // multi-station
  QString genIdRadek(int mapIndex) const;
  int najdiOd(int from, quint16 &ia);
  bool najdiDalsiVybranou();
  void provedZaznamProt();
  void prectiProtokol();
  void aktuHromadnePravitko();

  QPointer<QObject> ui_;
  mutable QMutex displayLock_;
  TDataVlakna data_;

  // state machine
  std::atomic<int> state_{0};
  std::atomic<bool> runActive_{false};
  qint64 stateTimer_ = 0, tickMark_ = 0, blockAckTimeout_ = 0, casMax_ = 0;
  int tenths_ = 0;
  bool oneSecond_ = false;
  QElapsedTimer clock_;
  int numError_ = 0, pocStartuOdZacatku_ = 0;
  int bezPostupu_ = 0;            // answered batches in a row after which the address did not advance
  bool batchAnswerLate_ = false;  // the batch's status wait timed out: the batch may be lost on the link
  int batchBlocks_ = 0;           // blocks of the last batch sent
  bool probeBlock_ = false;       // the next batch is the one block at the station's address
  std::atomic<int> pocetChyb_{0};
  int doKonce_ = 0, sek_ = 0, min_ = 0;
  bool jedineZacatku_ = false, jakOdZacatku_ = false, znameDatum_ = false, ladovaniOk_ = false;
  std::atomic<bool> konec_{false};
  TDruhRezimu druhRezimu_ = rMain;
  TVystupStejneDatum rezimLadovani_ = OdZacatku;
  TVyslDatum vyslDatum_ = Stare;
  int pocBloku_ = 0, maxBloku_ = 4, loaderLogging_ = 1;
  quint16 velikostBloku_ = 128;
  bool odpovedetStatusem_ = false, gNepotvrzovat_ = false, chybaCteniSoub_ = false;
  QFile image_;
  QString jmenoAktu_;
  quint32 velikostSouboru_ = 0, velikostMain_ = 0, velikostLoad_ = 0, pocAdresa_ = 0, vyslano_ = 0;
  QString souborMain_, souborLoad_, jmenoStanice_;
  quint32 pocAdrMain_ = 0, koncAdrMain_ = 0, pocAdrLoad_ = 0, koncAdrLoad_ = 0;
  TLoaderLimits limits_;
  int indexDatLdr_ = 0;
  QString infoError_;  // why the definition or its files were refused
  std::atomic<bool> stisknutoStart_{false}, stisknutoOdZac_{false};
  // settings copied on the user-interface thread at every start
  int coLadovat_ = 0, maxOpak_ = 1;
  qint64 timeOutLad_ = 5000;
  bool potvrdLad_ = false;
  bool udp_ = false;  // frames go out without the confirmation bit: nothing acknowledges a block
  quint8 druhAdresovani_ = 0;
  qint32 selectedSn_ = -1;
  // decoded answer
  quint16 status_ = 0;
  std::atomic<quint16> typStaniceLdr_{0};
  quint32 adresaA1_ = 0;
  TDatumSW datumSW_;
  std::array<quint8, 4> heslo_{};
  quint8 messageNumber_ = 0;
  // multi-station
  int aktuIndex_ = 0, skutecne_ = 1, hromadneUspechu_ = 0;
  QVector<bool> vysledkyFW_;
  QVector<bool> refused_;  // map stations whose definition or files were refused in this run
  QString idRadek_, idVysledek_, fwLog_;
  bool prvniKolo_ = true;
};

// The log of the multi-station upload beside the network's statistics.
QString FwLogFileName();
// The stations the log marks done, by map index (1-based): any pair whose
// result begins with "OK" marks its station; `indexOfSn` finds a station
// by serial number (0: none).
QVector<bool> ReadFwLog(const QByteArray &bytes, int mapCount, const std::function<int(qint32)> &indexOfSn);
// The identification line of a station.
QString FwIdLine(qint32 sn, const QString &shortcut, const QString &name, quint16 ia, const QString &when);

}  // namespace maintenance
