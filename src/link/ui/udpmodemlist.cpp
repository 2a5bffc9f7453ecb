/*
 * Shows the stations found on the UDP service port in a table and reports which one the operator
 * picked. The link's routines create the window through the installed factory, push rows and the
 * invalid-serial count into it, and poll it through the TServicePortList interface. Mouse presses
 * caught by the event filter set FSelectedRow, and ShowModal turns the way the dialog closed into
 * modalResult_. Row numbers in the interface count from 1, table rows from 0, and -1 means no row
 * is chosen.
 */
#include "link/ui/udpmodemlist.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "link/connection.h"
#include "link/tudpsock.h"

namespace qlink {

namespace {
constexpr int kColumns = 7;
// Pixels for each column, in the order of the header labels and of the texts from RowTexts;
// together they make 587.
constexpr int kWidths[kColumns] = {67, 91, 90, 94, 99, 71, 75};
}  // namespace

TfUdpSrvPort::TfUdpSrvPort(QWidget *mainWindow) : QDialog(nullptr), mainWindow_(mainWindow) {
  setObjectName(QStringLiteral("fUdpSrvPort"));
  setWindowTitle(QStringLiteral("UDP service port"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  StringGrid = new QTableWidget(0, kColumns, this);
  StringGrid->setObjectName(QStringLiteral("StringGrid"));
  StringGrid->setHorizontalHeaderLabels({QStringLiteral("Module"), QStringLiteral("Serial number"),
                                         QStringLiteral("Network address"),
                                         QStringLiteral("Interface address"), QStringLiteral("IP address"),
                                         QStringLiteral("Port"), QStringLiteral("Firmware")});
  StringGrid->verticalHeader()->hide();
  StringGrid->verticalHeader()->setDefaultSectionSize(18);
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid->setSelectionMode(QAbstractItemView::NoSelection);
  StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The header labels must be set before this call, as it measures their texts.
  FitColumns();
  StringGrid->setMinimumHeight(160);
  StringGrid->viewport()->installEventFilter(this);
  StringGrid->horizontalHeader()->installEventFilter(this);

  btOk = new QPushButton(QStringLiteral("ok"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  connect(btOk, &QPushButton::clicked, this, &TfUdpSrvPort::btOkClick);
  connect(btCancel, &QPushButton::clicked, this, &TfUdpSrvPort::btCancelClick);

  StatusBar = new QLabel(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setFrameShape(QFrame::StyledPanel);
  StatusBar->setMinimumHeight(StatusBar->fontMetrics().height() + 6);

  // "Station enrol" by its shortcut only; the menu item stays invisible.
  miKestun = new QAction(QStringLiteral("Station enrol"), this);
  miKestun->setObjectName(QStringLiteral("miKestun"));
  miKestun->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  miKestun->setShortcutContext(Qt::WindowShortcut);
  // A shortcut works only once its action belongs to a widget, so the window itself takes it.
  addAction(miKestun);
  connect(miKestun, &QAction::triggered, this, [this] { FKestun = true; });

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(StringGrid, 1);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);
}

// The designed widths, wider where a (translated) caption needs it.
void TfUdpSrvPort::FitColumns() {
  const QFontMetrics fm(StringGrid->horizontalHeader()->font());
  int width = 0;
  for (int c = 0; c < kColumns; ++c) {
    const QTableWidgetItem *h = StringGrid->horizontalHeaderItem(c);
    // The 16 pixels are room around the caption: one 100 pixels wide gives a column of 116, even
    // where the designed width is 67.
    const int w = qMax(kWidths[c], fm.horizontalAdvance(h ? h->text() : QString()) + 16);
    StringGrid->setColumnWidth(c, w);
    width += w;
  }
  StringGrid->setMinimumWidth(width + 2 * StringGrid->frameWidth() + 4);
}

QStringList TfUdpSrvPort::RowTexts(const TConnectedStation &e) {
  QString module;
  // The hook is optional; when it is not set or does not know the module, the cell shows a
  // question mark.
  if (!ConnectionHooks.ModuleRadioName || !ConnectionHooks.ModuleRadioName(e.ModuleId, module))
    module = QStringLiteral("?");
  // Upper-case hex with at least two digits: 5 becomes "05H" and 26 becomes "1AH".
  QString na = QString::number(e.NA, 16).toUpper();
  if (na.size() < 2) na.prepend(QLatin1Char('0'));
  // The braced list in the loop below needs elements of one type, so the version is narrowed to
  // its low byte first.
  const quint8 v = quint8(e.FwVersion);
  QString fw;
  // The two halves of each byte are printed as separate numbers: 0x12, 0x34 and 0x05 give
  // "123405".
  for (quint8 b : {v, e.FwBuild, e.FwFlags}) fw += QString::number(b >> 4) + QString::number(b & 0x0F);
  return {module,
          QString::number(e.SN),
          na + QStringLiteral("H"),
          QString::number(e.IA),
          IpToStr(e.IP),
          QString::number(e.Port + 1),
          fw};
}

// Rows may come in any order and may repeat: the table grows to the highest row seen, and setItem
// deletes the cell it replaces. A row below 1 is refused with false.
bool TfUdpSrvPort::ShowStationRow(int row, const TConnectedStation &entry) {
  if (row < 1) return false;
  if (StringGrid->rowCount() < row) StringGrid->setRowCount(row);
  const QStringList texts = RowTexts(entry);
  for (int c = 0; c < kColumns; ++c) StringGrid->setItem(row - 1, c, new QTableWidgetItem(texts[c]));
  StringGrid->viewport()->update();
  return true;
}

void TfUdpSrvPort::ShowInvalidSerialCount() {
  ++InvalidCount;
  StatusBar->setText(QStringLiteral("Invalid serial number") + QStringLiteral(": ") +
                     QString::number(InvalidCount) + QStringLiteral(" x"));
}

// The chosen row goes together with the rows, otherwise its number would point at another station
// once the table is filled again.
void TfUdpSrvPort::ClearStationRows() {
  StringGrid->clearSelection();
  StringGrid->setRowCount(0);
  FSelectedRow = -1;
  InsideClick = false;
}

// Reading the request also clears it, so one press of the shortcut is reported once; several
// presses between two calls count as one.
bool TfUdpSrvPort::TakeEnrol() { return std::exchange(FKestun, false); }

int TfUdpSrvPort::ModalResult() const { return modalResult_; }

void TfUdpSrvPort::ShowModal() {
  // The result stays mrNone while the dialog is open, which lets a caller polling ModalResult see
  // that no decision has been made.
  modalResult_ = mrNone;
  // Measured again because the factory translates the captions after the constructor has run. The
  // size must be settled before the move, which centres the window by its own rectangle.
  FitColumns();
  adjustSize();
  if (mainWindow_) move(mainWindow_->frameGeometry().center() - rect().center());
  core::StandOverAskingWindow(*this);
  const int r = exec();
  modalResult_ = r == QDialog::Accepted ? mrOk : mrCancel;
}

void TfUdpSrvPort::btOkClick() { accept(); }

void TfUdpSrvPort::btCancelClick() {
  // Cancel also drops the chosen row, so SelectedRow then reports none.
  FSelectedRow = -1;
  reject();
}

void TfUdpSrvPort::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TfUdpSrvPort::eventFilter(QObject *watched, QEvent *event) {
  if (watched == StringGrid->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      InsideClick = false;
      const auto *me = static_cast<QMouseEvent *>(event);
      const QModelIndex index = StringGrid->indexAt(me->position().toPoint());
      if (index.isValid()) {
        // The table starts without selection so that no row looks chosen before the operator
        // clicks one. The mode is switched before the event goes on to the table, so this same
        // press already highlights the row.
        if (StringGrid->selectionMode() == QAbstractItemView::NoSelection)
          StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
        FSelectedRow = index.row() + 1;
        InsideClick = true;
      }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      // Qt sends a press before the double click, so InsideClick tells whether that press hit a
      // row; on the empty area below the rows nothing is accepted. The event is consumed either
      // way.
      if (InsideClick) accept();
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonPress) {
    InsideClick = false;  // the header row
  }
  return QDialog::eventFilter(watched, event);
}

void InstallServicePortWindow(QWidget *mainWindow) {
  // The factory outlives this call and may outlive the main window. The guarded pointer then turns
  // null, and the list opens without being centred.
  QPointer<QWidget> owner(mainWindow);
  SetServicePortListFactory([owner]() -> std::unique_ptr<TServicePortList> {
    auto w = std::make_unique<TfUdpSrvPort>(owner.data());
    core::TranslateForm(w.get());
    return w;
  });
}

}  // namespace qlink
