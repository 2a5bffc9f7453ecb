#pragma once
// The statistics window "fStat": a station's RF counters of the current
// day with the differences to the previous basic reading (type 0), or of
// the current and three previous days (type 4), with the header of times,
// supplies and port states. Read again by "Re&peat", the type switch and
// "Cyclic".

#include <QByteArray>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <optional>

#include "core/ui/forms.h"
#include "diag/statistics.h"

class QLabel;

namespace diag {

class TfStat : public QDialog {
  Q_OBJECT
 public:
  explicit TfStat(QWidget *parent = nullptr);

  // The callers translate the window as they create it, before it is
  // filled. Reads type Kind from the station and shows the window modally;
  // False (nothing shown) when the station did not answer.
  bool Statistika(int kind);
  // Shows a stored reply (class first) of type Kind modally, named by the
  // station line Station (empty: the current station's); nothing is shown
  // after the message that the reply cannot be read.
  void StatistikaObec(int kind, const QByteArray &reply, const QString &station = {});
  // Reads and shows; False when nothing (usable) came back.
  bool ZjistiStat(int kind);
  // A read of the open window; none starts while another one waits.
  bool ReadAgain(int kind);
  // Decodes DataStat and fills the window and both files.
  bool ZobrazStatistiku(int kind);
  void AktuTextTlacTypu();

  void tlacOpakClick();
  void tlacTypClick();
  void Button1Click();
  void Timer1Timer();

  int TypStat = 0;
  quint8 scyklus = 0;
  bool OnLine = true;
  QByteArray DataStat;
  QString stationLine_;  // a stored reply's station; empty: the one below
  // Set when the reading is not of the main window's current station.
  std::optional<quint16> StationIa;
  TStatDifferences Differences;  // PrvniStatistika, StatR0, StatR1
  // The extended edits [day 1..4][row 1..39].
  std::array<std::array<QLineEdit *, 40>, 5> EditX{};

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool reading_ = false;  // a read of this window waits
  QLineEdit *header(const char16_t *name);
  QLineEdit *readOnlyEdit(QWidget *parent, const QString &name);

  QLineEdit *ePCTime = nullptr, *eModemTime = nullptr, *ePowerOn = nullptr, *eLastReset = nullptr,
            *eNetOn = nullptr, *eNetOff = nullptr, *eVoltage12V = nullptr, *eVoltage220V = nullptr,
            *eTemp = nullptr;
  QTabWidget *Okno1 = core::Named<QTabWidget>(this, u"Okno1");
  std::array<QWidget *, 7> pages_{};  // Data1..3, DataR1..3
  std::array<QLineEdit *, 39> values_{}, diffs_{};
  QLabel *repairBits_ = nullptr;
  QPushButton *tlacOpak = core::Named<QPushButton>(this, u"tlacOpak");
  QPushButton *tlacTyp = core::Named<QPushButton>(this, u"tlacTyp");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
  QPushButton *Button2 = core::Named<QPushButton>(this, u"Button2");
  QTimer *Timer1 = core::Named<QTimer>(this, u"Timer1");
};

// The main window's functions 4 and 5.
void Statistika(int kind);

}  // namespace diag
