#pragma once
// The small modal dialogs of the meter trees: the meter type choice, a
// meter's address, offset and configuration, one value, and a GRM meter's
// group and address.

#include <QDialog>
#include <QString>
#include <QtGlobal>
#include <array>

class QLabel;
class QListWidget;
class QPushButton;
class QGroupBox;

namespace controls {
class TNumEdit;
}

namespace extconf {

// "Meter selection": the catalogue's 19 names; the chosen type or 0.
class TfVybMeric : public QDialog {
 public:
  explicit TfVybMeric(QWidget *parent = nullptr);
  int SelectedType() const;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  QListWidget *List_;
  QPushButton *butOk_, *butCancel_;
};

// "Edit meter": address (GRM: group and address), offset and the type's
// configuration values.
class TfEditMeric : public QDialog {
 public:
  explicit TfEditMeric(QWidget *parent = nullptr);
  void Prepare(int type, quint16 address, quint16 offset, const std::array<QString, 6> &config);
  void Results(quint16 &address, quint16 &offset, std::array<QString, 6> &config) const;

 private:
  int type_ = 0;
  QLabel *labAdresa1_, *labAdresa2_, *labOfset_, *labOfsetH_;
  controls::TNumEdit *eAdresa1_, *eAdresa2_, *eOfset_;
  QGroupBox *group_;
  std::array<QLabel *, 6> labels_{}, hLabels_{};
  std::array<controls::TNumEdit *, 6> edits_{};
  QPushButton *butOk_, *butCancel_;
};

// "Edit meter": one value, hex or decimal.
class TfEdit1 : public QDialog {
 public:
  explicit TfEdit1(QWidget *parent = nullptr);
  void Prepare(const QString &caption, bool hex, qint64 value, bool wide);
  qint64 Value() const;

 private:
  QLabel *Label1_, *labH_;
  controls::TNumEdit *NumEdit1_;
  QPushButton *butOk_, *butCancel_;
  bool wide_ = false;
};

// "Address edit": group and address of a GRM meter.
class TfEditAdrGRM : public QDialog {
 public:
  explicit TfEditAdrGRM(QWidget *parent = nullptr);
  void Prepare(quint16 value);
  quint16 Value() const;

 private:
  controls::TNumEdit *eSkupina_, *eAdresa_;
  QPushButton *butOk_, *butCancel_;
};

// The chosen type 1..19, or 0 when cancelled.
int SelectMeterType();
// Config: the six HCALC texts (water meter: the counter in the first).
// True when confirmed; only then are the arguments changed.
bool EditMeterRecord(int type, quint16 &address, quint16 &offset, std::array<QString, 6> &config);
// Wide: the value is a signed 32-bit one (a water meter's counter), else 16 bits.
bool EditMeterValue(const QString &caption, bool hex, qint64 &value, bool wide = false);
bool EditGrmAddress(quint16 &value);

}  // namespace extconf
