#pragma once
// The port statistics window "fStPort": one page per port with four days
// of counters and states. A station with many ports sends its answer as a
// series of groups, which the window's 55 ms timer collects from the
// terminal window's packet ring, asking again for a group that went
// missing.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <array>

#include "core/ui/forms.h"
#include "diag/portstatistics.h"

namespace diag {

class TfStPort : public QDialog {
  Q_OBJECT
 public:
  explicit TfStPort(QWidget *parent = nullptr);
  ~TfStPort() override;

  // The callers translate the window as they create it, before it is
  // filled. Reads and shows modally; False (nothing shown) without an
  // answer.
  bool StatistikaPort();
  // Shows a stored answer modally, with the caption Caption (empty: of the
  // current station); nothing is sent.
  void ZjistiStatPortObecne(const qlink::TBufPevix &answer, const QString &caption = {});
  // Asks the station and shows the first answer.
  bool RequestPortStatisticsShow();
  void ApplyPortStatAnswer();
  void ShowPortStatistics();
  void Timer1Timer();
  void tlacOpakClick();

  bool OnLine = true;
  bool VyberVsechZprav = false;
  int PrvniPort = 1;
  qlink::TBufPevix PrislaDataPevix;
  std::array<bool, MaxPorts + 1> PrijatyPort{};
  int LastActivePage = 0;

  QLineEdit *Field(int port, int day, int row) const { return EditX[size_t(port)][size_t(day)][size_t(row)]; }

 protected:
  void showEvent(QShowEvent *event) override;
  void done(int r) override;

 private:
  void setPortVisible(int port, bool visible);

  QTabWidget *PageControl = core::Named<QTabWidget>(this, u"PageControl");
  std::array<QWidget *, MaxPorts + 1> PortTabSheet{};
  std::array<std::array<std::array<QLineEdit *, PortRows + 1>, 5>, MaxPorts + 1> EditX{};
  QPushButton *tlacOpak = core::Named<QPushButton>(this, u"tlacOpak");
  QPushButton *Button2 = core::Named<QPushButton>(this, u"Button2");
  QTimer *Timer1 = core::Named<QTimer>(this, u"Timer1");
  QString caption_;  // of the station the answers are from
};

// The main window's function 6.
void StatistikaPort();

}  // namespace diag
