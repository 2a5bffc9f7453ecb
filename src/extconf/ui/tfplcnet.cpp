/*
 * Reads and writes PLC variables through a state machine held in StavKomun and stepped by
 * TimerTick. Clicks and keys do not exchange data themselves: they set StavKomun or leave a
 * request in AktivniZapis or readAfterWrite_, and a later tick sends the frame. Reading goes 1
 * (send), 2 (wait) and, when cyclic, 3 (pause) back to 1; writing goes 10 (send) and 11 (wait for
 * the acknowledgement), with 20 and 13 in between for a bit, whose byte must be fetched first.
 * takeAnswers collects what the link has received into answer_, which the waiting states check and
 * consume. A variable file has to be loaded first, as Param defines the grid rows, the areas to
 * read and the rows a write may address.
 */
#include "extconf/ui/tfplcnet.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/spinentry.h"
#include "controls/ui/tnumedit.h"
#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/linkview.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "extconf/fieldlink.h"
#include "link/linkstate.h"

namespace extconf {

namespace {
using core::Tr;
// Converted from the settings text on each call, so a changed setting applies even to a wait in
// progress. It is compared with QElapsedTimer::elapsed(), so the unit is milliseconds.
qint64 replyTimeout() { return core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str()); }
// 1 << 20 is 1,048,576 bytes. The file is read into memory in one piece, so larger ones are
// refused before readAll.
constexpr qint64 MaxSbxFile = 1 << 20;

// Requests in data packets go to the typed IA: an emptied one is no IA 0.
// Neither is an emptied slave address the previous one.
bool TargetFilled(const QCheckBox *byPacket, controls::TNumEdit *ia, QSpinBox *slave) {
  // The slave address is needed in both modes, because it goes into the Plcnet frame itself; the
  // IA matters only when that frame is wrapped in a data packet.
  if (!controls::SpinEditsTaken({{slave, Tr("Slave address")}})) return false;
  return !byPacket->isChecked() || controls::NoNumEditEmpty({{ia, Tr("Connected station IA")}});
}
}  // namespace

// gauge_ and panelText_ are created with StabBar_ as parent. Members are initialised in the order
// of their declaration in the class, so StabBar_ must stay declared before them.
TfPLCNET::TfPLCNET(QWidget *parent)
    : QDialog(parent),
      Timer_(new QTimer(this)),
      Grid_(core::Named<QTableWidget>(this, u"Grid")),
      NumEdit1_(core::Named<controls::TNumEdit>(this, u"NumEdit1")),
      eAR_Stanice_(core::Named<controls::TNumEdit>(this, u"eAR_Stanice")),
      eAdrSlave_(core::Named<QSpinBox>(this, u"eAdrSlave")),
      chPEVIX_(core::Named<QCheckBox>(this, u"chPEVIX")),
      butStop_(core::Named<QPushButton>(this, u"butStop")),
      butSoubor_(core::Named<QPushButton>(this, u"butSoubor")),
      buAdr_(core::Named<QPushButton>(this, u"buAdr")),
      labAdr_(core::Named<QLabel>(this, u"labAdr")),
      LPokusu_(core::Named<QLabel>(this, u"LPokusu")),
      labSlash_(core::Named<QLabel>(this, u"labSlash")),
      LUspech_(core::Named<QLabel>(this, u"LUspech")),
      lZtrac_(core::Named<QLabel>(this, u"lZtrac")),
      labLost_(core::Named<QLabel>(this, u"labLost")),
      StabBar_(core::Named<QStatusBar>(this, u"StabBar")),
      gauge_(new QProgressBar(StabBar_)),
      panelText_(new QLabel(StabBar_)) {
  setObjectName(QStringLiteral("fPLCNET"));
  setWindowTitle(QStringLiteral("fPLCNET"));
  panelText_->setObjectName(QStringLiteral("StatusText"));
  gauge_->setRange(0, 100);
  gauge_->setTextVisible(false);
  StabBar_->addWidget(gauge_);
  StabBar_->addWidget(panelText_, 1);
  Grid_->setColumnCount(6);
  Grid_->setHorizontalHeaderLabels({QString(), QStringLiteral("Parameter"), QStringLiteral("Type"),
                                    QStringLiteral("Read"), QStringLiteral("Write"),
                                    QStringLiteral("From file")});
  for (int c = 0; c < Grid_->columnCount(); ++c)
    Grid_->horizontalHeaderItem(c)->setBackground(QColor(0, 255, 0));  // lime
  Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid_->verticalHeader()->hide();
  eAR_Stanice_->setMinValue(0);
  eAR_Stanice_->setMaxValue(65535);
  eAR_Stanice_->setAllowEmpty(false);
  eAR_Stanice_->setValue(core::Settings.Adresa_AR_Stanice);
  eAdrSlave_->setRange(0, 255);
  eAdrSlave_->setValue(core::Settings.Adresa_Slave_Plcnet);
  controls::KeepTypedText(eAdrSlave_);
  // Set by hand because the valueChanged connection is made further down, so the setValue above
  // does not reach this copy.
  Plcnet_Adresa_Cil = core::Settings.Adresa_Slave_Plcnet;
  chPEVIX_->setText(QStringLiteral("PEVIX Encapsulated"));
  chPEVIX_->setChecked(core::Settings.kPlcnetBalitPevix == 1);
  butStop_->setText(QStringLiteral("Cyclic"));
  butSoubor_->setText(QStringLiteral("File"));
  buAdr_->setText(QStringLiteral("Range"));
  // In a QDialog an auto-default button is pressed by Enter in another field; without this,
  // confirming an address could open a file dialog or start cyclic reading.
  for (QPushButton *b : {butStop_, butSoubor_, buAdr_}) b->setAutoDefault(false);
  // The edit accepts the whole int range because the limits depend on the selected variable;
  // newValueEnter checks them with PlcnetValueFits.
  NumEdit1_->setMinValue(std::numeric_limits<int>::min());
  NumEdit1_->setMaxValue(std::numeric_limits<int>::max());
  labSlash_->setText(QStringLiteral("/"));
  labLost_->setText(QStringLiteral("lost"));
  for (QLabel *l : {LPokusu_, labSlash_, LUspech_, lZtrac_, labLost_}) l->hide();
  sbxFolder_ = core::Settings.Adresare.SBX;
  if (!sbxFolder_.isEmpty() && QDir(sbxFolder_).exists()) labAdr_->setText(sbxFolder_);

  auto *top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Connected station IA"), this));
  top->addWidget(eAR_Stanice_);
  top->addWidget(new QLabel(QStringLiteral("Slave address"), this));
  top->addWidget(eAdrSlave_);
  top->addWidget(chPEVIX_);
  top->addStretch(1);
  auto *dir = new QHBoxLayout;
  dir->addWidget(new QLabel(QStringLiteral("Directory"), this));
  dir->addWidget(labAdr_, 1);
  dir->addWidget(buAdr_);
  dir->addWidget(butSoubor_);
  auto *value = new QHBoxLayout;
  value->addWidget(new QLabel(QStringLiteral("New value"), this));
  value->addWidget(NumEdit1_);
  value->addWidget(butStop_);
  for (QLabel *l : {LPokusu_, labSlash_, LUspech_, lZtrac_, labLost_}) value->addWidget(l);
  value->addStretch(1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(dir);
  layout->addWidget(Grid_, 1);
  layout->addLayout(value);
  layout->addWidget(StabBar_);

  // Takes effect at once, also for a wait in progress: TimerTick compares the source of an answer
  // with this address, so a reply from the previous slave is no longer accepted.
  connect(eAdrSlave_, &QSpinBox::valueChanged, this, [this](int v) { Plcnet_Adresa_Cil = quint8(v); });
  connect(chPEVIX_, &QCheckBox::clicked, this,
          [this] { core::Settings.kPlcnetBalitPevix = chPEVIX_->isChecked() ? 1 : 0; });
  connect(butStop_, &QPushButton::clicked, this, &TfPLCNET::butStopClick);
  connect(butSoubor_, &QPushButton::clicked, this, [this] {
    QDir::setCurrent(core::ProgramDir);
    core::FileRequest r;
    r.mode = core::FileRequest::Open;
    r.folder = core::NormalizeDir(sbxFolder_);
    r.filter = QStringLiteral("*.sbx (*.sbx)");
    const QString name = core::KeptFileDialog(r);
    QDir::setCurrent(core::ProgramDir);
    if (name.isEmpty()) return;
    // Remembered only after a successful load, since ShowPlcnetWindow reopens this file the next
    // time.
    if (LoadSbxFile(name)) core::Settings.JmenoSBX = name;
  });
  connect(buAdr_, &QPushButton::clicked, this, [this] {
    core::FileRequest r;
    r.mode = core::FileRequest::Folder;
    r.folder = core::NormalizeDir(sbxFolder_);
    const QString folder = core::KeptFileDialog(r);
    if (folder.isEmpty()) return;
    sbxFolder_ = folder;
    labAdr_->setText(folder);
  });
  connect(Grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (column == 3) StartRead();
  });
  // Puts the value last entered for the row back into the edit, so that it can be sent again or
  // changed. The cell is empty for a row nothing was entered for.
  connect(Grid_, &QTableWidget::cellClicked, this, [this](int row, int) {
    if (QTableWidgetItem *w = Grid_->item(row, 4)) NumEdit1_->setText(w->text());
  });
  connect(Grid_, &QTableWidget::cellDoubleClicked, this, [this] { NumEdit1_->setFocus(); });
  connect(Grid_, &QTableWidget::currentCellChanged, this, [this] { colourRows(); });
  // Both widgets share one eventFilter, which tells them apart by the watched pointer.
  Grid_->installEventFilter(this);
  NumEdit1_->installEventFilter(this);
  Timer_->setInterval(10);
  connect(Timer_, &QTimer::timeout, this, &TfPLCNET::TimerTick);
  Timer_->start();
  FillPlcnetGrid();
  resize(760, 520);
  core::FormBuilt(this);
}

// Parses into a local list and replaces Param only on success, so a file that is refused leaves
// the variables, the grid and a running exchange as they were. A file that does not exist gives
// false without a message; the other failures show one.
bool TfPLCNET::LoadSbxFile(const QString &fileName) {
  QFile f(fileName);
  if (!f.exists()) return false;
  if (!f.open(QIODevice::ReadOnly) || f.size() > MaxSbxFile) {
    core::ShowError(Tr("File ") + fileName + Tr(" cannot be read: ") + f.errorString());
    return false;
  }
  QList<TParam> params;
  QString why, warning;
  if (!ParseSbxText(f.readAll(), params, &why, &warning)) {
    core::ShowError(why);
    return false;
  }
  if (!warning.isEmpty()) core::ShowWarning(warning);
  Param = params;
  setWindowTitle(fileName);
  JmenoKPR = fileName;
  // These areas describe the request for the old variables; sendReadAll builds them again from the
  // new Param.
  areas_.clear();
  // The rows a write or a read named are gone: what waits for them ends,
  // so that no value goes to a variable of the new file. Cyclic reading
  // goes on with the new file.
  AktivniZapis = readAfterWrite_ = false;
  // Rows count from 1, so 0 makes TimerTick find no variable to write.
  writeRow_ = 0;
  // A single read in progress is dropped here, while cyclic reading starts again from state 1 with
  // a new request.
  Cyklicky = CyklickeCteniAktivni;
  StavKomun = CyklickeCteniAktivni ? 1 : 0;
  // Nothing of the new variables is read, written or marked yet: the old
  // rows' cells would show their values against other variables.
  Grid_->clearContents();
  // Nor does the count-down of an ended wait stay frozen below them.
  clearProgress();
  FillPlcnetGrid();
  return true;
}

// Creates only the cells that are missing, so a call after a write keeps the "L" marks and the
// values in the Read and Write columns. ShowPlcnetValues and newValueEnter use the cells without a
// null check and rely on this having run for the current Param.
void TfPLCNET::FillPlcnetGrid() {
  Grid_->setRowCount(int(Param.size()));
  for (int n = 0; n < Param.size(); ++n) {
    const TParam &p = Param[n];
    for (int c = 0; c < 6; ++c)
      if (!Grid_->item(n, c)) Grid_->setItem(n, c, new QTableWidgetItem);
    // A variable of unknown type keeps an empty row instead of being left out, because the grid
    // row number is also the index into Param.
    if (p.Typ == TTypProm::pNeznam) {
      for (int c = 0; c <= 4; ++c) Grid_->item(n, c)->setText(QString());
      continue;
    }
    const QString description = DescribePlcnetParam(p);
    Grid_->item(n, 1)->setText(p.Jmeno);
    Grid_->item(n, 1)->setToolTip(description);
    Grid_->item(n, 2)->setText(p.Smer == TSmer::sIn ? QStringLiteral("IN") : QStringLiteral("OUT"));
    Grid_->item(n, 2)->setToolTip(description);
    if (p.toFile) Grid_->item(n, 5)->setText(QString::number(p.HodnotaFile));
  }
  colourRows();
}

// Repaints the whole grid, as the row that was current before must lose its colour too. The
// current row is yellow for an output, which can be written, and grey for an input.
void TfPLCNET::colourRows() {
  const int current = Grid_->currentRow();
  for (int n = 0; n < Grid_->rowCount(); ++n)
    for (int c = 0; c < 6; ++c) {
      QTableWidgetItem *w = Grid_->item(n, c);
      // clearContents deletes the items, so a selection change can arrive while cells are missing.
      if (!w) continue;
      QColor bg = Qt::white, fg = Qt::black;
      if (n == current && n < Param.size()) {
        const bool out = Param[n].Smer == TSmer::sOut;
        bg = out ? QColor(Qt::yellow) : QColor(128, 128, 128);
        fg = out ? QColor(Qt::black) : QColor(Qt::white);
      }
      w->setBackground(bg);
      w->setForeground(fg);
    }
}

void TfPLCNET::ShowPlcnetValues() {
  for (int n = 0; n < Param.size() && n < Grid_->rowCount(); ++n) {
    const TParam &p = Param[n];
    if (p.Typ == TTypProm::pNeznam) continue;
    // Floats get two decimals, so 3.14159 shows as 3.14; other types are rounded to a whole
    // number, so 41.9 shows as 42.
    Grid_->item(n, 3)->setText(p.Typ == TTypProm::pFloat ? QString::asprintf("%.2f", p.HodnotaCOP2)
                                                         : QString::number(qRound64(p.HodnotaCOP2)));
  }
}

// Takes a row counted from 0, unlike StartPlcnetWrite. The range test comes first, so -1, meaning
// no current row, never indexes Param.
bool TfPLCNET::writableRow(int row) const {
  return row >= 0 && row < Param.size() && Param[row].Smer == TSmer::sOut &&
         Param[row].Typ != TTypProm::pNeznam;
}

// Returning true swallows the key, returning false lets the widget handle it. Both widgets pass
// through here, but only their key presses are treated specially.
bool TfPLCNET::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  if (watched == Grid_) {
    if (key->key() == Qt::Key_L) {
      // Column 0 carries a mark that L switches on and off. It is kept only in the cell, so
      // loading another file removes it.
      if (QTableWidgetItem *w = Grid_->item(Grid_->currentRow(), 0))
        w->setText(w->text() == u"L" ? QString() : QStringLiteral("L"));
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      NumEdit1_->setFocus();
      return true;
    }
    return false;
  }
  if (watched != NumEdit1_) return false;
  // Let through before the test for a writable row, so that the user can still leave the edit when
  // the row is an input.
  if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab) return false;
  if (!writableRow(Grid_->currentRow())) return true;  // nothing is typed for other rows
  if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
    // The step is limited to the grid: Up in row 0 gives -1 and is held at 0, and Down in row 4 of
    // five rows gives 5 and is held at 4.
    const int row =
        qBound(0, Grid_->currentRow() + (key->key() == Qt::Key_Up ? -1 : 1), Grid_->rowCount() - 1);
    // Changing the current cell also recolours the rows through currentCellChanged. The column is
    // kept, or 1 is used when there is none.
    Grid_->setCurrentCell(row, Grid_->currentColumn() < 0 ? 1 : Grid_->currentColumn());
    if (QTableWidgetItem *w = Grid_->item(row, 4)) NumEdit1_->setText(w->text());
    NumEdit1_->selectAll();
    return true;
  }
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    newValueEnter();
    return true;
  }
  return false;
}

// Checks the value before the addresses, and both before the grid is touched, so a refused entry
// leaves the Write cell unchanged. An empty edit clears that cell and sends nothing.
void TfPLCNET::newValueEnter() {
  const int row = Grid_->currentRow();
  if (!writableRow(row)) return;
  // A value the variable cannot hold is refused, not written as another one.
  if (!NumEdit1_->text().isEmpty() && !PlcnetValueFits(Param[row], NumEdit1_->Value())) {
    core::ShowError(Tr("Value out of range."));
    NumEdit1_->selectAll();
    return;
  }
  if (!NumEdit1_->text().isEmpty() && !TargetFilled(chPEVIX_, eAR_Stanice_, eAdrSlave_)) return;
  Grid_->item(row, 4)->setText(NumEdit1_->text());
  if (!NumEdit1_->text().isEmpty()) {
    HodnotaZapisu = NumEdit1_->Value();
    // The grid counts rows from 0 and the write index from 1, so the first row is passed as 1.
    StartPlcnetWrite(row + 1);
  }
  NumEdit1_->selectAll();
}

// True from the moment a write is due to be sent until it is acknowledged or times out. A write
// that only waits in AktivniZapis behind a read does not count.
bool TfPLCNET::writing() const {
  return StavKomun == 10 || StavKomun == 20 || StavKomun == 13 || StavKomun == 11;
}

void TfPLCNET::StartRead() {
  if (!TargetFilled(chPEVIX_, eAR_Stanice_, eAdrSlave_)) return;
  // Cyclic reading reads all anyway; turning it into one read would stop it
  // behind a "Stop" caption.
  if (CyklickeCteniAktivni) return;
  // A write under way is finished first, not dropped.
  if (writing()) {
    readAfterWrite_ = true;
    return;
  }
  // Only the state is set; the next tick sends the request. If a single read is already waiting
  // for its answer, it is asked again from the start.
  StavKomun = 1;
  Cyklicky = false;
}

void TfPLCNET::butStopClick() {
  if (!CyklickeCteniAktivni) {
    if (!TargetFilled(chPEVIX_, eAR_Stanice_, eAdrSlave_)) return;
    if (!writing()) StavKomun = 1;  // else the cycle starts when the write ends
    Cyklicky = true;
    butStop_->setText(Tr("Stop"));
    CyklickeCteniAktivni = true;
    // The counters cover one run of cyclic reading, so each start sets them to zero.
    PocPokusu = PocUspechu = 0;
    showCounters();
    for (QLabel *l : {LPokusu_, labSlash_, LUspech_, lZtrac_, labLost_}) l->show();
  } else {
    CyklickeCteniAktivni = false;
    butStop_->setText(Tr("Cyclic"));
    Cyklicky = false;
    // Stop ends the reading; a write under way or waiting still goes out.
    if (!writing()) {
      // The count-down of a read left waiting would stay frozen.
      if (StavKomun == 2) clearProgress();
      // State 0 does nothing on a tick, so a write entered during the reading would never be sent
      // if the state did not go to 10 here.
      StavKomun = AktivniZapis ? 10 : 0;
    }
  }
}

// There is one place for a waiting write: a second value entered before the first has started
// replaces it. In the pause of cyclic reading the write waits until state 1 comes round, and then
// goes ahead of the next read.
void TfPLCNET::StartPlcnetWrite(int row) {
  IdxZapisPar = row;
  if (StavKomun != 0)
    AktivniZapis = true;
  else
    StavKomun = 10;
}

// Lost is attempts minus successes, so 10 attempts with 8 answers show 2. An attempt counts as
// lost while its answer is still awaited, because it is added when the request is sent.
void TfPLCNET::showCounters() {
  LPokusu_->setText(QString::number(PocPokusu));
  LUspech_->setText(QString::number(PocUspechu));
  lZtrac_->setText(QString::number(PocPokusu - PocUspechu));
}

// Only reports; the caller must still leave the waiting state through endRead or endWrite.
void TfPLCNET::error(const QString &text) {
  ErrText = text;
  panelText_->setText(text);
}

QString TfPLCNET::StatusText() const { return panelText_->text(); }

void TfPLCNET::showProgress() {
  if (StavKomun == 13) {
    panelText_->setText(QStringLiteral("Prodleva"));
    return;
  }
  const qint64 timeout = replyTimeout();
  // Guards the division below. With a time-out of 0 no count-down is drawn.
  if (timeout == 0) return;
  // With a time-out of 5000 and 1200 elapsed, 3800 is left: the gauge shows 76 and the text 00:03,
  // as whole seconds are cut off. An overdue wait is held at 0.
  const qint64 left = qMax<qint64>(0, timeout - timeDiff_);
  gauge_->setValue(int(left * 100 / timeout));
  const qint64 s = left / 1000;
  panelText_->setText(
      QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0')));
}

void TfPLCNET::clearProgress() {
  panelText_->clear();
  gauge_->setValue(0);
}

// Called before each request, so that a late reply to an earlier one, still in the link state or
// in answer_, is not taken as the answer to the new one.
void TfPLCNET::clearAnswer() {
  answerFresh_ = false;
  answer_.clear();
  qlink::State().LastQel98Packet.NewPacket = 0;
  qlink::State().Ft12Frame.Flag = 0;
}

// Moves a received frame out of the shared link state and resets its flag, so that it is taken
// once. If both a plain frame and a data packet are there, the packet is kept, being looked at
// last.
void TfPLCNET::takeAnswers() {
  auto &st = qlink::State();
  if (!chPEVIX_->isChecked() && st.Ft12Frame.Flag == 1) {
    answer_ = QByteArray(reinterpret_cast<const char *>(st.Ft12Frame.Bytes.data()), st.Ft12Frame.Length);
    answerFresh_ = true;
    st.Ft12Frame.Flag = 0;
  }
  qlink::TLastQel98Packet &p = st.LastQel98Packet;
  if (p.NewPacket) {
    // An answer may come as a data packet also with the box off. A request
    // sent in a data packet goes to "Connected station IA" by IA, whatever
    // the addressing kind: its answer comes from there.
    if (!chPEVIX_->isChecked() || PacketFromIa(p, quint16(eAR_Stanice_->Value()))) {
      answer_ = PacketData(p);
      answerFresh_ = true;
      p.NewPacket = 0;
    }
  }
}

// Waits up to ten rounds of 10 ms, about 100 ms, for the data packet engine, then tries to send in
// any case. The local event loop keeps the window responsive, so a click may change StavKomun
// during the wait; TimerTick sets its next state before calling here, which keeps such a change
// from being overwritten by that step. Only sending in a data packet can report failure; the plain
// link gives true.
bool TfPLCNET::sendFrame(const QByteArray &frame) {
  for (int i = 0; i < 10 && DataPacketEngineBusy(); ++i) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (chPEVIX_->isChecked()) return SendDataPacketTo(quint16(eAR_Stanice_->Value()), frame);
  core::CurrentLinkView().VysliJenBuffer(frame);
  return true;
}

// Stores the areas of the request in areas_, as the answer is later measured and decoded against
// the same list. False means that nothing was sent, but only the byte limit shows a message, so
// the caller looks at areas_ to tell the reasons apart.
bool TfPLCNET::sendReadAll() {
  areas_ = PlcnetAreas(Param);
  if (areas_.isEmpty()) return false;
  if (PlcnetTotalBytes(areas_) > MaxPlcnetBytes) {
    core::ShowError(Tr("The maximum count of characters in protocol Plcnet is reached."));
    return false;
  }
  return sendFrame(PlcnetReadFrame(Plcnet_Adresa_Cil, Plcnet_Adresa_Zdroj, areas_));
}

void TfPLCNET::endWrite() {
  // A write entered meanwhile comes next, then the reading asked for.
  if (AktivniZapis) {
    StavKomun = 10;
  } else if (CyklickeCteniAktivni || readAfterWrite_) {
    // A single read must run with Cyklicky false, otherwise endRead would go to the pause and
    // repeat it.
    Cyklicky = CyklickeCteniAktivni;
    StavKomun = 1;
  } else {
    StavKomun = 0;
  }
  readAfterWrite_ = false;
}

// In cyclic reading a waiting write needs no test here: the pause leads to state 1, which looks
// for one before it reads.
void TfPLCNET::endRead() {
  if (Cyklicky)
    StavKomun = 3;
  else
    StavKomun = AktivniZapis ? 10 : 0;  // a write entered during the read
}

// Does one step of the exchange per tick. An answer is collected first and tested before the
// time-out, so one that arrives on the last tick still counts.
void TfPLCNET::TimerTick() {
  takeAnswers();
  const bool waiting = StavKomun == 2 || StavKomun == 20 || StavKomun == 11;
  if (waiting) {
    timeDiff_ = time0_.elapsed();
    showProgress();
  }
  const bool timedOut = waiting && timeDiff_ > replyTimeout();
  // An answer from the slave names it as the source.
  const bool fromSlave =
      answer_.size() > 7 && quint8(answer_[0]) == 0x68 && quint8(answer_[5]) == Plcnet_Adresa_Cil;
  // Copies the entered write before it starts. A value entered from now on sets AktivniZapis again
  // and waits, without changing the row or value of the write under way, which for a bit takes
  // several ticks.
  if (StavKomun == 10) {
    writeRow_ = IdxZapisPar;
    writeValue_ = HodnotaZapisu;
    AktivniZapis = false;
  }
  // Stays null when the row is outside 1 to Param.size(), in particular for 0 after a new file was
  // loaded.
  TParam *write = writeRow_ >= 1 && writeRow_ <= Param.size() ? &Param[writeRow_ - 1] : nullptr;
  switch (StavKomun) {
    case 1:
      if (AktivniZapis) {
        StavKomun = 10;
        break;
      }
      StavKomun = 2;
      clearAnswer();
      if (Cyklicky) {
        // The cycle is timed from the sending of the request, not from its answer.
        timeCyk0_.start();
        ++PocPokusu;
        showCounters();
      }
      time0_.start();
      timeDiff_ = 0;
      if (!sendReadAll()) {
        // Too many bytes: shown by the read already, the reading stops. Not
        // sent for another reason (the engine still busy, no variable to
        // read): that cycle counts as lost and the next one comes, with no
        // word about a byte count that was not exceeded. A single read that
        // asked nothing waits for no answer: it would count down and report
        // none.
        const bool tooMany = PlcnetTotalBytes(areas_) > MaxPlcnetBytes;
        if (Cyklicky)
          StavKomun = tooMany ? 0 : 3;
        else if (tooMany || areas_.isEmpty())
          StavKomun = 0;
      }
      break;
    case 2:
      // The length must match exactly: 12 data bytes asked for need an answer of 21. Anything else
      // is discarded below and the wait goes on until the time-out, so a foreign or cut frame is
      // not decoded into the variables.
      if (answerFresh_ && fromSlave && answer_.size() == PlcnetTotalBytes(areas_) + 9) {
        answerFresh_ = false;
        DecodePlcnetRead(answer_, areas_, Param);
        ShowPlcnetValues();
        clearProgress();
        if (Cyklicky) {
          ++PocUspechu;
          showCounters();
        }
        endRead();
      } else if (timedOut) {
        error(QString::fromUtf8("Nepřišla odpověď."));
        showCounters();
        endRead();
      }
      // Also drops an answer that did not fit, so that it is not examined again on the next tick.
      answerFresh_ = false;
      break;
    case 3:
      // With a setting of 1000 and an answer after 300 ms, the pause lasts another 700 ms. If the
      // answer took longer than the setting, the next read is due on the next tick.
      if (timeCyk0_.elapsed() >= core::TextToInt(core::Settings.ParObec.ProdlevaZprav.str())) StavKomun = 1;
      break;
    case 10:
      if (!write) {
        endWrite();
        break;
      }
      clearAnswer();
      time0_.start();
      timeDiff_ = 0;
      // A bit is written as part of its byte, so the byte is read first and its other bits are
      // sent back as they were. Other types are written directly, with 0 in place of the original
      // byte.
      if (write->Typ == TTypProm::pBit) {
        StavKomun = 20;
        sendFrame(PlcnetReadFrame(Plcnet_Adresa_Cil, Plcnet_Adresa_Zdroj,
                                  {TPlcnetArea{write->Oblast, write->Offset, 1}}));
      } else {
        StavKomun = 11;
        sendFrame(PlcnetWriteFrame(Plcnet_Adresa_Cil, Plcnet_Adresa_Zdroj, write->Oblast, write->Offset,
                                   PlcnetValueBytes(*write, writeValue_, 0)));
      }
      break;
    case 20:
      if (answerFresh_ && fromSlave) {
        // fromSlave has already required more than 7 bytes, so this index exists.
        PuvodniByte = quint8(answer_[7]);
        StavKomun = 13;
      } else if (timedOut) {
        error(QString::fromUtf8("Nepřišla odpověď před zápisem bitu."));
        endWrite();
      }
      answerFresh_ = false;
      break;
    case 13:
      // Must come before the state changes, because showProgress picks its text by state 13.
      showProgress();
      StavKomun = 11;
      // Removes what is left of the byte read, so that state 11 waits for the reply to the write
      // alone.
      clearAnswer();
      time0_.start();
      timeDiff_ = 0;
      if (write)
        sendFrame(PlcnetWriteFrame(Plcnet_Adresa_Cil, Plcnet_Adresa_Zdroj, write->Oblast, write->Offset,
                                   PlcnetValueBytes(*write, writeValue_, PuvodniByte)));
      break;
    case 11:
      // The acknowledgement is the single character E5. It carries no address, so fromSlave cannot
      // be asked for here.
      if (answerFresh_ && answer_.size() == 1 && quint8(answer_[0]) == 0xE5) {
        const int row = writeRow_ - 1;
        if (row >= 0 && row < Grid_->rowCount()) {
          // The Read column takes over the text of the Write column on the acknowledgement; the
          // variable is not read back for it.
          Grid_->item(row, 3)->setText(Grid_->item(row, 4)->text());
          Grid_->item(row, 3)->setToolTip(write ? DescribePlcnetParam(*write) : QString());
        }
        FillPlcnetGrid();
        clearProgress();
        endWrite();
      } else if (timedOut) {
        error(QString::fromUtf8("Nepřišla odpověď na zápis dat."));
        endWrite();
      }
      answerFresh_ = false;
      break;
    default:
      break;
  }
}

// QDialog comes here on accept, reject and close alike, so the settings are kept however the
// window ends. The timer stops first, so no further tick starts an exchange.
void TfPLCNET::done(int result) {
  Timer_->stop();
  core::Settings.Adresare.SBX = sbxFolder_;
  // An emptied station address leaves the stored one in place instead of saving a number nobody
  // entered.
  if (!eAR_Stanice_->text().trimmed().isEmpty())
    core::Settings.Adresa_AR_Stanice = quint16(eAR_Stanice_->Value());
  core::Settings.Adresa_Slave_Plcnet = quint8(eAdrSlave_->value());
  QDialog::done(result);
}

// Opens with the file loaded last, or with an empty grid if that file is gone. The window lives on
// the stack and ends with this call, together with its timer.
void ShowPlcnetWindow() {
  TfPLCNET w;
  if (!core::Settings.JmenoSBX.isEmpty() && QFileInfo::exists(core::Settings.JmenoSBX))
    w.LoadSbxFile(core::Settings.JmenoSBX);
  core::RunForm(w);
}

}  // namespace extconf
