#pragma once
// The ping window "fPing": counts, times, levels and data qualities of the
// two ends of the pinged path, two level bars over a ruler and the test
// time. The run itself is diag::TPing; the communication window's 55 ms
// timer steps it while the window is open.

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <memory>

#include "core/ui/forms.h"
#include "diag/ping.h"
class QFrame;
class QGridLayout;

namespace diag {

class TPravitko;

class TfPing : public QDialog, public TPingDisplay {
  Q_OBJECT
 public:
  // Row: the map station being pinged (1-based).
  explicit TfPing(int row, QWidget *parent = nullptr);
  ~TfPing() override;

  TPing &Ping() { return *ping_; }

  // --- TPingDisplay
  void SetText(const QString &name, const QString &text) override;
  QString Text(const QString &name) const override;
  QString Caption(const QString &name) const override;
  int EditDelka() const override;
  void SetTitle(const QString &title) override { setWindowTitle(title); }
  void HideBars() override;
  void DrawLevelBars(quint8 u1, std::optional<quint8> u2) override;

  void ApplyPingView();
  void ShowFarEndBar(bool visible);
  void DrawLevelRuler();
  // Opening steps before the modal show.
  void Prepare();

  void Button3Click();  // "&Details" / "S&hort"
  void Button4Click();  // "S&etting"
  void Button5Click();  // "&Stop" / "&Start"

 protected:
  void done(int r) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QLabel *value(const QString &name) const;
  QLabel *addValue(QGridLayout *grid, int row, int column, const char16_t *name);
  QLabel *addCaption(QGridLayout *grid, int row, int column, const char16_t *text, const char16_t *forValue);
  void placeBar(int end, int level);

  int row_ = 0;
  std::unique_ptr<TPing> ping_;
  QHash<QString, QLabel *> values_;
  QHash<QString, QLabel *> captions_;
  QWidget *details_ = nullptr;

  QSpinBox *EditDelka_ = core::Named<QSpinBox>(this, u"EditDelka");
  QPushButton *Button2 = core::Named<QPushButton>(this, u"Button2");
  QPushButton *Button3 = core::Named<QPushButton>(this, u"Button3");
  QPushButton *Button4 = core::Named<QPushButton>(this, u"Button4");
  QPushButton *Button5 = core::Named<QPushButton>(this, u"Button5");
  QWidget *bar1_ = nullptr;
  QWidget *bar2_ = nullptr;
  QFrame *ImRed[3]{}, *ImYellow[3]{}, *ImGreen[3]{};
  QLabel *ImGrafMax[3]{};
  int markOffset_[3]{};
  TPravitko *Pravitko = nullptr;
};

// Opens the ping window modally for the map station Row.
void ShowPing(int row);

}  // namespace diag
