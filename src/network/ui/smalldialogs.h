#pragma once
// The small modal windows of the main window: "Add station", "Next
// station", "Station information", the map reference point and the map
// setting. Each keeps its result in a field of its own.

#include <QDialog>
#include <QPixmap>
#include <array>
#include <functional>

#include "core/globprom.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace controls {
class TNumEdit;
}

namespace network {

struct TStationInfo;

// A coordinate typed into Edit that is off the globe (core::CoordInRange)
// is refused: "Value out of range." and the focus back on the edit.
bool CoordEditInRange(QLineEdit *edit, bool latitude);

// "Add station": the number of stations to add.
class TfPridatNStanic : public QDialog {
  Q_OBJECT
 public:
  explicit TfPridatNStanic(QWidget *parent = nullptr);
  int Vystup = 0;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  controls::TNumEdit *ePocet_;
  QPushButton *Ok_, *Storno_;
};

// "Next station": IA and serial number of a station added on the map.
class TfZadStan : public QDialog {
  Q_OBJECT
 public:
  explicit TfZadStan(QWidget *parent = nullptr);
  QString LogText() const;
  QString UniText() const;
  // Off while a station is being moved on the map.
  void SetEditsEnabled(bool on);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void OkClick();
  QLineEdit *EditLog_, *EditUni_;
  QPushButton *Ok_, *Storno_;
};

// "Station information": the description fields of one station.
class TFormInfoStanice : public QDialog {
  Q_OBJECT
 public:
  explicit TFormInfoStanice(QWidget *parent = nullptr);
  enum Field {
    UNI_ADR,
    NAZEV,
    ZKRATKA,
    ADRESY,
    KMITOCET,
    POLOHA_VD,
    POLOHA_SS,
    NADM_VYSKA,
    TYP_ANTENY,
    VYS_ANTENY,
    SMER_ANTEN,
    POSUN,
    POZNAMKA,
    FieldCount
  };
  void SetValue(Field f, const QString &text);
  void Clear();
  // Every value and the caption "Station info : " + shortcut.
  void Fill(const TStationInfo &info);

 private:
  std::array<QLabel *, FieldCount> values_{};
};

// The map reference point (caption set by the caller).
class TfZadBod : public QDialog {
  Q_OBJECT
 public:
  explicit TfZadBod(QWidget *parent = nullptr);
  bool Vystup = false;
  QString Longitude() const;
  QString Latitude() const;

 private:
  QLineEdit *ePoloha_VD1_, *ePoloha_SS1_;
  QPushButton *Ok_, *Storno_;
};

// Which 1 fills X1/Y1, 2 fills X2/Y2; False when cancelled.
bool EnterReferencePoint(int which, core::TSouradniceMapy &corners);

// "Map setting": the map picture, its corners and its use.
class TfParMapy : public QDialog {
  Q_OBJECT
 public:
  explicit TfParMapy(QWidget *parent = nullptr);
  bool Vystup = false;
  QString VybraneJmeno;
  core::TSouradniceMapy ZadaneSouradnice;
  // Positions (longitude, latitude) of the stations chosen as the map's
  // reference corners: left, upper, right, lower; none when not chosen.
  std::function<bool(std::array<QString, 4> &)> ReferencePositions;

  void Prepare(const QString &picture, const core::TSouradniceMapy &corners);
  void MapaClick();
  void OkClick();
  int Use() const;
  bool ShowMap() const;

 private:
  bool loadPicture(const QString &path);
  QGroupBox *Poloha_;
  QLineEdit *ePoloha_SS1_, *ePoloha_VD1_, *ePoloha_SS2_, *ePoloha_VD2_;
  QGroupBox *TypPouziti_;
  std::array<QRadioButton *, 3> use_{};
  QGroupBox *RamecMapy_;
  QLabel *Image1_;
  QPushButton *Mapa_;
  QCheckBox *Zobrazit_;
  QPushButton *Ok_, *Storno_;
};

// True with the picture file and the corners when confirmed; the use is
// stored in the settings.
bool ChooseMapSettings(QString &picture, core::TSouradniceMapy &corners,
                       const std::function<bool(std::array<QString, 4> &)> &referencePositions = {});

}  // namespace network
