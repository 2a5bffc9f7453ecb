#pragma once
// "Programming EX-IOB firmware": an Intel HEX file is written into the
// MSP430 of a station's EX-IOB board through the board's bootstrap loader,
// whose frames travel in 01 37 requests to the station. A 100 ms timer
// steps the run: enter the loader, ask its version (a loader that cannot
// be programmed is left before anything is erased; one too old to tell is
// erased only when the user agrees), erase, password, version, then every
// block is written and read back, and the loader is left. A version 1.10
// loader first gets the chip maker's patch, read from the file the user
// names, and runs it before every block.

#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <optional>

#include "link/packetring.h"
#include "maintenance/exiobbsl.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace maintenance {

class TfEX_IOB : public QDialog {
 public:
  explicit TfEX_IOB(QWidget *parent = nullptr);

  void butStartClick();
  void butSouborClick();
  void butPatch110Click();
  void Timer1Timer();
  int State() const { return Stav; }
  QString Progress() const;  // the lines of Memo1

 protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void reject() override;

 private:
  void SendBslFrame(TBslSub sub, const QByteArray &frame = {});
  bool CheckBslAnswer(QString &error);
  void WriteNextBlock();
  bool LoadPatch();
  bool ConfirmEraseOfOldLoader();
  void Finish(const QString &line);
  void List(const QString &line);
  void RenewTimeGauge();
  void ClearTimeGauge();
  void ShowProgramGauge();
  QByteArray Answer() const;

  int Stav = 0;
  qint64 CasMax = 0;
  QElapsedTimer Time0;
  int OldPomer = 0;
  THexFile hex_;
  std::optional<THexBlockReader> reader_;
  THexBlock block_;
  bool NovaVerzeCPU = false;
  QByteArray patch_;  // for a 1.10 loader, read when one answers
  int NaprogramovanoZnaku = 0;
  bool PrislaDataPevix = false;
  qlink::TBufPevix PrijDataPevix{};

  QPlainTextEdit *Memo1_;
  QPushButton *butStart_, *butKonec_, *butSoubor_, *butPatch110_;
  QLineEdit *eSoubor_, *ePatch110_;
  QLabel *lPatch110_;
  QProgressBar *Pravitko_;
  QLabel *Label1_;
  QTimer *Timer1_;
};

// The menu's entry: the window on the station resolved as the target.
void ShowExIobProgramming();

}  // namespace maintenance
