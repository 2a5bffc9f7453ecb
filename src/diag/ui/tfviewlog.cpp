#include "diag/ui/tfviewlog.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "core/cp1250.h"
#include "core/ui/windowplace.h"

namespace diag {

TfViewLog *fViewLog = nullptr;

namespace {
// The grid starts with this many empty rows.
constexpr int InitialRows = 5;
// A larger log is read from its end only.
constexpr qint64 MaxLoadedLog = 32 * 1024 * 1024;
}  // namespace

TfViewLog::TfViewLog(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("fViewLog"));
  setWindowTitle(QStringLiteral("LOG"));
  model_ = new QStandardItemModel(InitialRows, 1, this);
  Grid = new QTableView(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setModel(model_);
  Grid->horizontalHeader()->hide();
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(qMax(16, fontMetrics().height() + 4));
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  QFont fixed(QStringLiteral("Fixedsys"));
  fixed.setStyleHint(QFont::Monospace);
  Grid->setFont(fixed);
  Grid->setTextElideMode(Qt::ElideNone);
  // One column: scrolled by the pixel, or a line wider than the window
  // could never be scrolled to.
  Grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  Grid->viewport()->installEventFilter(this);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Grid);
  resize(640, 400);
  // Opened the first time over the main window, later where it was left.
  core::PlaceOverParentWhenFirstShown(this);
  fViewLog = this;
  qlink::SetLogWindowView(this);
}

TfViewLog::~TfViewLog() {
  qlink::SetLogWindowView(nullptr);
  if (fViewLog == this) fViewLog = nullptr;
}

void TfViewLog::setRowText(int row, const QString &text) {
  const int width = Grid->fontMetrics().horizontalAdvance(text);
  if (width > widest_) {
    widest_ = width;
    fitColumn();
  }
  auto *item = new QStandardItem(text);
  item->setEditable(false);
  model_->setItem(row, 0, item);
}

void TfViewLog::PridejRadek(const QString &s) {
  const int n = model_->rowCount();
  model_->setRowCount(n + 1);
  setRowText(n, s);
  const QModelIndex last = model_->index(n, 0);
  Grid->setCurrentIndex(last);
  Grid->scrollTo(last);
}

void TfViewLog::ShowProgramLog() {
  Soubor = qlink::LogFileName();
  QFile f(Soubor);
  if (f.open(QIODevice::ReadOnly)) {
    if (f.size() > MaxLoadedLog) f.seek(f.size() - MaxLoadedLog);
    QStringList lines = core::FromCp1250(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (model_->rowCount() < lines.size()) model_->setRowCount(int(lines.size()));
    {
      // The grid hears of the rows once, at the end: told of each row on
      // its own it looks up that row's place, and a long log held the
      // program for minutes.
      const QSignalBlocker quiet(model_);
      for (int i = 0; i < lines.size(); ++i) {
        QString l = lines[i];
        if (l.endsWith(u'\r')) l.chop(1);
        setRowText(i, l);
      }
    }
    if (!lines.isEmpty())
      emit model_->dataChanged(model_->index(0, 0), model_->index(int(lines.size()) - 1, 0));
  }
  core::BringToFront(this);
}

void TfViewLog::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TfViewLog::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Grid->viewport() && event->type() == QEvent::Resize) fitColumn();
  return QWidget::eventFilter(watched, event);
}

void TfViewLog::fitColumn() {
  // The whole width of the window, and wider for a line that needs more:
  // that line is then scrolled to, never cut.
  const int margins = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1) + 2;
  Grid->setColumnWidth(0, qMax(Grid->viewport()->width(), widest_ + margins));
}

void ShowProgramLog() {
  if (fViewLog) fViewLog->ShowProgramLog();
}

}  // namespace diag
