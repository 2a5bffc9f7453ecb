#include "diag/ui/tfviewlog.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace diag {

TfViewLog *fViewLog = nullptr;

TfViewLog::TfViewLog(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fViewLog"));
  setWindowTitle(QStringLiteral("LOG"));
  model_ = new QStandardItemModel(0, 1, this);
  Grid = new QTableView(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setModel(model_);
  Grid->horizontalHeader()->hide();
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setFont(QFont(QStringLiteral("Courier New")));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Grid);
  resize(640, 400);
  fViewLog = this;
  qlink::SetLogWindowView(this);
}

TfViewLog::~TfViewLog() {
  qlink::SetLogWindowView(nullptr);
  if (fViewLog == this) fViewLog = nullptr;
}

void TfViewLog::PridejRadek(const QString &s) {
  auto *item = new QStandardItem(s);
  item->setEditable(false);
  model_->appendRow(item);
  const QModelIndex last = model_->index(model_->rowCount() - 1, 0);
  Grid->setCurrentIndex(last);
  Grid->scrollTo(last);
}

}  // namespace diag
