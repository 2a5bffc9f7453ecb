#include "link/ui/tfmoncom.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ui/keychar.h"
#include "controls/ui/tcomdisplay.h"
#include "controls/ui/tenhgauge.h"
#include "controls/ui/tenhlistbox.h"
#include "controls/ui/tterminal.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/ui/windowplace.h"
#include "link/composers.h"
#include "link/linkstate.h"
#include "link/linktick.h"
#include "link/programlog.h"
#include "link/ui/tfterm1.h"
#include "link/ui/tfterm2.h"
#include "link/ui/tfterm3.h"

namespace qlink {

TfMonCom *fMonCom = nullptr;

namespace {
constexpr int ColorRole = Qt::UserRole + 7;  // the line's colour value
constexpr int MaxPevixLines = 20000;
constexpr int KeptPevixLines = 1000;
constexpr int kTrimAbove = 500000;  // bytes held before the display is trimmed
constexpr int kTrimFrom = 50000;    // the bytes before this position go
}  // namespace

void ShowTerminalWindow(bool clearFirst) {
  if (fMonCom) fMonCom->ShowTerminal(clearFirst);
}

TfMonCom::TfMonCom(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("fMonCom"));
  setWindowTitle(QStringLiteral("Terminal"));
  engines_ = new TMonCom(this);
  engines_->IsVisible = [this] { return isVisible(); };
  Panel1 = core::Named<QWidget>(this, u"Panel1");
  GroupBox3 = core::Named<QGroupBox>(this, u"GroupBox3");
  GroupRandom = core::Named<QGroupBox>(this, u"GroupBox1");
  GroupUser = core::Named<QGroupBox>(this, u"GroupBox2");

  ComMon = core::Named<controls::TComDisplay>(Panel1, u"ComMon");
  TermAscii = core::Named<controls::TTerminal>(Panel1, u"TermAscii");
  ListPevix = core::Named<controls::TEnhListBox>(Panel1, u"ListPevix");
  Edit1 = core::Named<QLineEdit>(Panel1, u"Edit1");
  ComMon->SetMonitorPorts(controls::mpBoth);
  // Sent and received bytes on one baseline, told apart by their colour: a
  // lowered line of received bytes makes the frames look broken.
  ComMon->SetRowLevel(0);
  ComMon->SetCharsOnRow(32);
  ComMon->SetSection(1);
  TermAscii->SetMaxLines(100);
  // A terminal: a line feed keeps the column, so every character is as wide
  // as a blank.
  TermAscii->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  TermAscii->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TermAscii->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ListPevix->setColoredItems(true);
  ListPevix->setShowHintOverItem(true);
  ListPevix->setHorzScrollBar(true);
  ListPevix->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Edit1->setFocusPolicy(Qt::ClickFocus);
  auto *stack = new QStackedLayout(Panel1);
  stack->setStackingMode(QStackedLayout::StackAll);
  stack->addWidget(ComMon);
  stack->addWidget(TermAscii);
  stack->addWidget(ListPevix);
  Edit1->setGeometry(20, 20, 10, 10);
  Edit1->lower();

  popMenu = new QMenu(this);
  popMenu->setObjectName(QStringLiteral("popMenu"));
  QAction *all = popMenu->addAction(QStringLiteral("Uložit vše"));
  all->setObjectName(QStringLiteral("MUlozitVse"));
  QAction *sel = popMenu->addAction(QStringLiteral("Uložit vybrané"));
  sel->setObjectName(QStringLiteral("MUlozitVybr"));
  connect(all, &QAction::triggered, this, &TfMonCom::SaveAll);
  connect(sel, &QAction::triggered, this, &TfMonCom::SaveSelected);
  for (QWidget *w : {static_cast<QWidget *>(ComMon), static_cast<QWidget *>(ListPevix)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint &p) { popMenu->exec(w->mapToGlobal(p)); });
  }

  GroupRandom->setTitle(QStringLiteral("Random data sending"));
  butQel92 = core::Named<QPushButton>(GroupRandom, u"butQel92");
  butPevix = core::Named<QPushButton>(GroupRandom, u"butPevix");
  butQel92->setText(QStringLiteral("Qel92"));
  butPevix->setText(QStringLiteral("PEVIX"));
  auto *rl = new QHBoxLayout(GroupRandom);
  rl->addWidget(butQel92);
  rl->addWidget(butPevix);

  Button1 = core::Named<QPushButton>(GroupBox3, u"Button1");
  Button2 = core::Named<QPushButton>(GroupBox3, u"Button2");
  Button1->setText(QStringLiteral("&Erase"));
  Button2->setText(QStringLiteral("&Quit"));
  TypTerminalu = core::Named<QComboBox>(GroupBox3, u"TypTerminalu");
  TypTerminalu->addItems({QStringLiteral("HEX+ASCII"), QStringLiteral("ASCII"), QStringLiteral("PEVIX")});
  auto *gl = new QHBoxLayout(GroupBox3);
  gl->addWidget(Button1);
  gl->addWidget(Button2);
  gl->addWidget(TypTerminalu);

  GroupUser->setTitle(QStringLiteral("Sending of user defined message"));
  cTypZpravUziv = core::Named<QComboBox>(GroupUser, u"cTypZpravUziv");
  cTypZpravUziv->addItems({QStringLiteral("Qel92"), QStringLiteral("PEVIX"), QStringLiteral("General"),
                           QStringLiteral("AT command"), QStringLiteral("Telod"), QStringLiteral("Plcnet"),
                           QStringLiteral("Monitoring termination"), QStringLiteral("MODBUS")});
  butStart = core::Named<QPushButton>(GroupUser, u"butStart");
  butStart->setText(QStringLiteral("Sta&rt"));
  auto *ul = new QHBoxLayout(GroupUser);
  ul->addWidget(cTypZpravUziv, 1);
  ul->addWidget(butStart);

  StatusBar = core::Named<QStatusBar>(this, u"StatusBar");
  StatusText = new QLabel(StatusBar);
  StatusText->setMinimumWidth(300);
  StatusBar->addWidget(StatusText, 1);
  const char *gaugeNames[] = {"CTS", "DSR", "CD"};
  for (int i = 0; i < 3; ++i) {
    Gauges[i] = new controls::TEnhGauge(StatusBar);
    Gauges[i]->setText(QString::fromLatin1(gaugeNames[i]));
    Gauges[i]->setForeColor(Qt::green);
    Gauges[i]->setMaxValue(100);
    Gauges[i]->setFixedWidth(50);
    StatusBar->addPermanentWidget(Gauges[i]);
  }

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(GroupRandom);
  buttons->addWidget(GroupBox3);
  buttons->addWidget(GroupUser, 1);
  auto *top = new QVBoxLayout(this);
  top->setContentsMargins(2, 2, 2, 0);
  top->addWidget(Panel1, 1);
  top->addLayout(buttons);
  top->addWidget(StatusBar);
  setMinimumSize(700, 180);
  // Wide enough that a row of the traffic shows whole, characters and all.
  resize(qMax(820, sizeHint().width()), 420);
  // Opened the first time over the main window, later where it was left.
  core::PlaceOverParentWhenFirstShown(this);

  connect(Button1, &QPushButton::clicked, this, &TfMonCom::Erase);
  connect(Button2, &QPushButton::clicked, this, &QWidget::hide);
  connect(butStart, &QPushButton::clicked, this, &TfMonCom::StartUserMessage);
  connect(butQel92, &QPushButton::clicked, this, [this] { StartRandom(tmRandomQel92); });
  connect(butPevix, &QPushButton::clicked, this, [this] { StartRandom(tmRandomPevix); });
  connect(engines_, &TMonCom::PevixLine, this, &TfMonCom::AddPevixLine);
  connect(engines_, &TMonCom::AsciiReceived, this, &TfMonCom::appendAscii);
  for (QWidget *w :
       {static_cast<QWidget *>(ComMon), static_cast<QWidget *>(TermAscii), static_cast<QWidget *>(Edit1),
        static_cast<QWidget *>(butQel92), static_cast<QWidget *>(butPevix), static_cast<QWidget *>(Button1),
        static_cast<QWidget *>(Button2)})
    w->installEventFilter(this);
  ComMon->viewport()->installEventFilter(this);
  ListPevix->installEventFilter(this);  // for its copy key only

  // The stored view and message types.
  core::FCFG &s = core::Settings;
  engines_->TypZpravyTerm = quint8(qMin<int>(s.kTypZpravyTerm, 255));
  State().LastMessageType = engines_->TypZpravyTerm;
  const int view = s.kTypTerminalu >= 65533 ? 0 : s.kTypTerminalu;
  // The settings file keeps only the low 16 bits: an earlier version's -1
  // (no type chosen) reads back as 65535.
  const int stored = s.kTypUzivZpravy >= 0xFFFF - 5 && s.kTypUzivZpravy <= 0xFFFF ? s.kTypUzivZpravy - 0x10000
                                                                                  : s.kTypUzivZpravy;
  const int user = stored >= -6 && stored <= -1 ? 1 : stored;
  TypTerminalu->setCurrentIndex(view < TypTerminalu->count() ? view : -1);
  cTypZpravUziv->setCurrentIndex(user >= 0 && user < cTypZpravUziv->count() ? user : -1);
  connect(TypTerminalu, &QComboBox::currentIndexChanged, this, &TfMonCom::ShowTerminalView);
  connect(cTypZpravUziv, &QComboBox::currentIndexChanged, this,
          [](int index) { core::Settings.kTypUzivZpravy = index; });
  ShowTerminalView();
  TermAscii->clear();

  LinkTickHooks.ShowCapture = [this](const QByteArray &bytes, const QByteArray &flags) {
    // The capture runs whether the window is shown or not: the display keeps
    // the recent traffic only.
    if (ComMon->Count() > kTrimAbove) ComMon->ClrParStreams(kTrimFrom);
    ComMon->AppendStreams(bytes.constData(), flags.constData(), nullptr,
                          int(qMin(bytes.size(), flags.size())));
  };
  LinkTickHooks.ShowModemLines = [this](int cts, int dsr, int cd) {
    Gauges[0]->setProgress(cts);
    Gauges[1]->setProgress(dsr);
    Gauges[2]->setProgress(cd);
  };
  if (!fMonCom) fMonCom = this;
}

TfMonCom::~TfMonCom() {
  core::Settings.kTypZpravyTerm = engines_->TypZpravyTerm;
  core::Settings.kTypTerminalu = quint16(qMax(0, TypTerminalu->currentIndex()));
  LinkTickHooks.ShowCapture = {};
  LinkTickHooks.ShowModemLines = {};
  if (fMonCom == this) fMonCom = nullptr;
}

void TfMonCom::ShowTerminal(bool clearFirst) {
  if (clearFirst) Erase();
  core::BringToFront(this);
  activateWindow();
}

void TfMonCom::ShowTerminalView() {
  const int item = TypTerminalu->currentIndex();
  if (item < 0 || item > 2) return;
  ComMon->setVisible(item == 0);
  TermAscii->setVisible(item == 1);
  ListPevix->setVisible(item == 2);
  if (item == 0) ComMon->raise();
}

void TfMonCom::Erase() {
  ComMon->Clear();
  TermAscii->clear();
  ListPevix->clear();
}

void TfMonCom::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Restored from the task bar, the terminal keeps its focus and the
  // character being sent.
  if (event->spontaneous()) return;
  Edit1->move(ComMon->pos() + QPoint(20, 20));
  Edit1->lower();
  Edit1->setFocus();
  VyslatZnak = 0;
}

namespace {

// Text selected in a view that has the focus: its copy, cut, paste and
// select-all keys keep their meaning there instead of going out as control
// codes. The hidden typing edit is no view: it holds the last character sent.
bool KeepsEditingKey(QObject *view, const QKeyEvent *event) {
  bool selected = false;
  if (auto *text = qobject_cast<QPlainTextEdit *>(view))
    selected = text->textCursor().hasSelection();
  else if (auto *items = qobject_cast<QAbstractItemView *>(view))
    selected = items->selectionModel() && items->selectionModel()->hasSelection();
  if (!selected) return false;
  for (const QKeySequence::StandardKey k :
       {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll})
    if (event->matches(k)) return true;
  return false;
}

}  // namespace

QString TfMonCom::SelectionToCopy(QObject *target) const {
  const auto asciiSelection = [this] {
    return TermAscii->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
  };
  if (target == ListPevix) {
    QStringList lines;
    for (int i = 0; i < ListPevix->count(); ++i)
      if (ListPevix->item(i)->isSelected()) lines << ListPevix->item(i)->text();
    return lines.join(u'\n');
  }
  if (target == TermAscii) return asciiSelection();
  // A press in the traffic view leaves the focus on the hidden typing edit:
  // the view shown is the one the user selected in. The packet list marks
  // its last line by itself, so only a list with the focus copies.
  const QObject *typing[] = {this, Edit1, ComMon, ComMon->viewport(), butQel92, butPevix, Button1, Button2};
  if (std::find(std::begin(typing), std::end(typing), target) == std::end(typing)) return {};
  switch (TypTerminalu->currentIndex()) {
    case 0: {
      // A click only places the cursor; a byte the mouse was dragged over is
      // selected, however narrow.
      if (ComMon->Count() == 0 || !ComMon->HasSelection()) return {};
      const int from = qMin(ComMon->SelStart(), ComMon->SelEnd());
      const int to = qMax(ComMon->SelStart(), ComMon->SelEnd());
      return TrafficHexLines(ComMon->Chars(), ComMon->Attrs(), from, to).join(u'\n');
    }
    case 1:
      return asciiSelection();
    default:
      return {};
  }
}

bool TfMonCom::CopiedSelection(QObject *target, const QKeyEvent *event) {
  if (!event->matches(QKeySequence::Copy)) return false;
  const QString text = SelectionToCopy(target);
  if (text.isEmpty()) return false;
  QGuiApplication::clipboard()->setText(text);
  return true;
}

bool TfMonCom::typed(QKeyEvent *event) {
  QString text = event->text();
  if (event->modifiers() & Qt::AltModifier) return false;  // the buttons' accelerators
  if (event->modifiers() & Qt::ControlModifier) {
    // Ctrl with a letter types its control code (Ctrl+Z ends an SMS text);
    // some platforms give the letter itself as the text.
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
      text = QString(QChar(key - Qt::Key_A + 1));
    else if (text.size() != 1 || text[0].unicode() >= 32)
      return false;
  }
  if (text.size() != 1) return false;
  const QChar ch = text[0];
  const QByteArray byte = core::ToCp1250(text);
  // Not in the code page: nothing sent, refused as the text fields refuse it.
  if (byte.size() != 1 || (byte[0] == '?' && ch != u'?')) {
    controls::Beep();
    return true;
  }
  Edit1->setText(text);
  VyslatZnak = quint8(byte[0]);
  engines_->SendTypedChar(ch);
  Edit1->setFocus();
  return true;
}

void TfMonCom::keyPressEvent(QKeyEvent *event) {
  // An editing key that a view with a selection left (Paste in a read-only
  // view) goes nowhere else.
  QWidget *focus = QApplication::focusWidget();
  if (CopiedSelection(focus ? static_cast<QObject *>(focus) : this, event) || KeepsEditingKey(focus, event)) {
    event->accept();
    return;
  }
  if (!typed(event)) QWidget::keyPressEvent(event);
}

bool TfMonCom::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    // The copy key over a selection copies it and sends nothing.
    if (CopiedSelection(watched, key)) return true;
    if (watched == ListPevix) return false;           // the list's own keys
    if (KeepsEditingKey(watched, key)) return false;  // the view's
    if (typed(key)) return true;
  }
  if (event->type() == QEvent::MouseButtonPress && (watched == ComMon || watched == ComMon->viewport()))
    Edit1->setFocus();
  return QWidget::eventFilter(watched, event);
}

void TfMonCom::StartUserMessage() {
  const int item = cTypZpravUziv->currentIndex();
  switch (item) {
    case 4:
      engines_->TypZpravyTerm = 0;
      if (TerminalHooks.ShowTelod) TerminalHooks.ShowTelod();
      return;
    case 5:
      engines_->TypZpravyTerm = 0;
      if (TerminalHooks.ShowPlcnetWindow) TerminalHooks.ShowPlcnetWindow();
      return;
    case 6:
      engines_->TypZpravyTerm = 0;
      if (TerminalHooks.SetMonitoringMode) TerminalHooks.SetMonitoringMode(0);
      return;
    case 0:
    case 1:
    case 2:
    case 3:
    case 7:
      engines_->TypZpravyTerm = quint8(item);
      break;
    default:
      engines_->TypZpravyTerm = 0;
      break;
  }
  RunComposer();
}

void TfMonCom::StartRandom(quint8 type) {
  engines_->TypZpravyTerm = type;
  RunComposer();
}

void TfMonCom::RunComposer() {
  core::Pole2048 frame{};
  quint16 length = 0;
  bool ok = false;
  const quint8 type = engines_->TypZpravyTerm;
  if (type == tmAtCommand) {
    TfTerm3 own(this);
    ok = (fTerm3 ? fTerm3 : &own)->Akce(frame, length);
  } else if (type == tmRandomQel92 || type == tmRandomPevix) {
    TfTerm2 own(this);
    ok = (fTerm2 ? fTerm2 : &own)->Akce(type, frame, length);
  } else {
    TfTerm1 own(this);
    ok = (fTerm1 ? fTerm1 : &own)->Akce(type, frame, length);
  }
  if (ok && length > 0)
    engines_->SendComposed(QByteArray(reinterpret_cast<const char *>(frame.data() + 1), length));
}

void TfMonCom::AddPevixLine(const QString &text, int color) {
  // In one step: taken one by one, the list relaid itself out for every
  // line and the program stood still for a long time.
  if (ListPevix->count() > MaxPevixLines)
    ListPevix->model()->removeRows(0, ListPevix->count() - KeptPevixLines);
  ListPevix->Add(text, color == PevixSentColor ? QColor(Qt::red) : QColor(Qt::black));
  ListPevix->item(ListPevix->count() - 1)->setData(ColorRole, color);
  ListPevix->setCurrentRow(ListPevix->count() - 1, QItemSelectionModel::ClearAndSelect);
}

void TfMonCom::appendAscii(quint8 b) { TermAscii->LogTerm(QByteArray(1, char(b))); }

void TfMonCom::SaveAll() { save(false); }
void TfMonCom::SaveSelected() { save(true); }

void TfMonCom::save(bool selectedOnly) {
  QStringList lines;
  switch (TypTerminalu->currentIndex()) {
    case 0: {
      int from = 0, to = ComMon->Count() - 1;
      if (selectedOnly) {
        from = qMin(ComMon->SelStart(), ComMon->SelEnd());
        to = qMax(ComMon->SelStart(), ComMon->SelEnd());
      }
      lines = TrafficHexLines(ComMon->Chars(), ComMon->Attrs(), from, to);
      break;
    }
    case 2: {
      QList<TPevixLine> list;
      for (int i = 0; i < ListPevix->count(); ++i) {
        QListWidgetItem *it = ListPevix->item(i);
        if (selectedOnly && !it->isSelected()) continue;
        list.append({it->text(), it->data(ColorRole).toInt()});
      }
      lines = PevixExportLines(list);
      break;
    }
    default:
      return;
  }
  SaveTerminalExport(lines);
}

}  // namespace qlink
