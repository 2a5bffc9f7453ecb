#pragma once
// The LOG window: the program log's lines, one per row, the newest current.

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

  QTableView *Grid = nullptr;

 private:
  QStandardItemModel *model_ = nullptr;
};

// The LOG window while it exists.
extern TfViewLog *fViewLog;

}  // namespace diag
