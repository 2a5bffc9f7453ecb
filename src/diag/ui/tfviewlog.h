#pragma once
// The LOG window: the program log's lines, one per row, the newest current.
// Opening it loads the log file; while it is shown every new log line is
// appended.

#include <QWidget>

#include "link/programlog.h"

class QStandardItemModel;
class QTableView;

namespace diag {

class TfViewLog : public QWidget, public qlink::LogWindowView {
  Q_OBJECT
 public:
  explicit TfViewLog(QWidget *parent = nullptr);
  ~TfViewLog() override;

  // Appends S as the last row and makes it the current row.
  void PridejRadek(const QString &s) override;
  bool Visible() const override { return isVisible(); }
  // Writes the lines of the log file into rows 0, 1, ... (rows after them
  // keep what they hold) and shows the window.
  void ShowProgramLog();
  void Aktivace() {}

  QTableView *Grid = nullptr;
  QString Soubor;  // the log file last loaded

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void setRowText(int row, const QString &text);
  void fitColumn();
  QStandardItemModel *model_ = nullptr;
  int widest_ = 0;  // the widest line shown, in pixels
};

// The LOG window while it exists.
extern TfViewLog *fViewLog;

// The main window's log command.
void ShowProgramLog();

}  // namespace diag
