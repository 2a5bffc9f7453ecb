/*
 * Turns mouse, key and menu input on the map into actions: choosing and linking stations, panning,
 * zooming, moving icons and editing the serial-number path. One event filter brings positions to
 * canvas coordinates and passes them to MouseDown, MouseMove and MouseUp, whose behaviour depends
 * on the shared MapMouseMode. Menu commands take their station from
 * StationTables.ModifikovanyObjekt or their point from SouradniceProStartLokalMenu, noted when the
 * popup opens. Canvas positions are scaled by MapScale while the layout keeps pixels at 100%, so a
 * position is divided by MapScale before it is stored there.
 */
#include "network/ui/mapinteraction.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <utility>

#include "controls/ui/tlinecontainer.h"
#include "controls/ui/tnumedit.h"
#include "core/conversions.h"
#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/serialnumber.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "link/connectedstations.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "network/antennas.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"
#include "network/stationinfo.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/linklayer.h"
#include "network/ui/smalldialogs.h"
#include "network/ui/stationlayer.h"
#include "network/ui/tfdialkab.h"

namespace network {

namespace {

using core::Tr;

// A picture larger than this many pixels is not made; the scale steps down.
constexpr qint64 MaxPicturePixels = qint64(1) << 26;
// Both limits apply together: 8192 by 8192 is exactly 2^26 pixels and passes, while 10000 by 10000
// fails on its area although each side is short enough.
constexpr int MaxPictureSide = 32767;

bool Ask(const QString &text) {
  core::MessageRequest r;
  r.kind = core::MsgKind::Question;
  r.text = text;
  r.buttons = core::mbYes | core::mbNo;
  r.defaultButton = core::mbYes;
  return core::MessageBox(r) == core::mbYes;
}

bool NetworkFileOpen() {
  const QString &f = core::Settings.AktuDbf;
  // A single blank counts as no file, just like an empty name.
  return !f.isEmpty() && f != u" ";
}

}  // namespace

TMapInteraction::TMapInteraction(TKestun *main) : QObject(main), w_(main) {
  setObjectName(QStringLiteral("MapInteraction"));
  QWidget *content = w_->Cont_->Content();
  // Moves without a pressed button are needed too: they feed the position text, the hand cursor
  // and the icon that follows the pointer during a station move.
  content->setMouseTracking(true);
  content->installEventFilter(this);
  w_->Image1_->installEventFilter(this);
  w_->Cont_->viewport()->installEventFilter(this);

  MenuPlocha_ = new QMenu(w_);
  MenuPlocha_->setObjectName(QStringLiteral("MenuPlocha"));
  // The object names are more than labels: StationEvent looks up "stInfo" by name to set its
  // caption.
  auto add = [this](QMenu *menu, const char *name, const char *text, void (TMapInteraction::*slot)()) {
    QAction *a = menu->addAction(Tr(text), this, slot);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  Oblast1_ = add(MenuPlocha_, "Oblast1", "ZOOM map", &TMapInteraction::Oblast1Click);
  Info2_ = add(MenuPlocha_, "Info2", "First map point", &TMapInteraction::Info2Click);
  MenuPlocha_->addSeparator();
  Smazatspoj1_ = add(MenuPlocha_, "Smazatspoj1", "Delete link", &TMapInteraction::Smazatspoj1Click);
  Kabel1_ = add(MenuPlocha_, "Kabel1", "Cable", &TMapInteraction::Kabel1Click);
  VytvoreniPRET_ = add(MenuPlocha_, "VytvoreniPRET", "Build FRET", &TMapInteraction::VytvoreniPRETClick);
  MSmazVseNesymSpoje_ = add(MenuPlocha_, "MSmazVseNesymSpoje", "Delete all asymmetric connections",
                            &TMapInteraction::MSmazVseNesymSpojeClick);
  MZrusitPosledniUNI_ =
      add(MenuPlocha_, "MZrusitPosledniUNI", "Delete last SN", &TMapInteraction::MZrusitPosledniUNIClick);
  MZrusitUNI_ =
      add(MenuPlocha_, "MZrusitUNI", "Delete complete SN path", &TMapInteraction::ResetSerialNumberPath);
  ZadStan1_ = add(MenuPlocha_, "ZadStan1", "Next station", &TMapInteraction::ZadStanClick);
  ZadStan_ = new TfZadStan(w_);
  MenuPlocha_->addSeparator();
  MNavratVsech_ =
      add(MenuPlocha_, "MNavratVsech", "Restore all station", &TMapInteraction::MNavratVsechClick);
  OznaceniVse_ = add(MenuPlocha_, "Oznaitve1", "Select all", &TMapInteraction::OznaceniVse);

  MenuStanice_ = new QMenu(w_);
  MenuStanice_->setObjectName(QStringLiteral("MenuStanice"));
  add(MenuStanice_, "stInfo", "Info", &TMapInteraction::stInfoClick);
  stMove_ = add(MenuStanice_, "stMove", "Move", &TMapInteraction::StartStationMove);
  stVratit_ = add(MenuStanice_, "stVratit", "Restore", &TMapInteraction::RestoreStation);
  Unicesta1_ = add(MenuStanice_, "Unicesta1", "SNA path", &TMapInteraction::Unicesta1Click);

  // "Antenna main lobe angle" in the window's menu of the map.
  QMenu *show = w_->findChild<QMenu *>(QStringLiteral("menuZobrazit"));
  // An existing menu of that name is extended; otherwise one is made under the same name, so that
  // a later search finds it.
  if (!show) {
    show = w_->menuBar()->addMenu(Tr("&Show"));
    show->setObjectName(QStringLiteral("menuZobrazit"));
  }
  MAnteny_ = show->addAction(Tr("Antenna main lobe angle"));
  MAnteny_->setObjectName(QStringLiteral("MAnteny"));
  MAnteny_->setCheckable(true);
  // The old lobes go in both directions of the switch, so turning it on starts from a clear layer.
  // SetLobesShown blocks this signal and changes the tick alone.
  connect(MAnteny_, &QAction::toggled, this, [this](bool on) {
    core::Settings.kAnteny = on;
    ZrusUhly();
    if (on) DoplnUhly();
  });

  connect(w_->Velikost_, &QComboBox::currentIndexChanged, this, [this] { VelikostChange(); });
  w_->Velikost_->installEventFilter(this);  // typed keys do not change the scale
  // activated comes from a choice by the user and not from setCurrentIndex, so code may set the
  // row without changing the addressing kind.
  connect(w_->CDruhAdr_, &QComboBox::activated, this, [this] { CDruhAdrClick(); });
  w_->CDruhAdr_->installEventFilter(this);
  connect(w_->ZaklPopis_, &QComboBox::currentIndexChanged, this, [this] { AktuLogHint(); });
  connect(w_->CSeznamFunkci_, &QComboBox::currentIndexChanged, this, [this] { FunctionChanged(); });

  auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), w_);
  connect(esc, &QShortcut::activated, this, [this] {
    // This is a request through a flag; the running function ends when it looks at it.
    if (core::FunctionRunning) core::StopRequest = true;
    if (MapMouseMode == mmMove) CancelStationMove();
    // The armed or half-drawn zoom rectangle is given up: the next click
    // chooses a station again instead of zooming.
    if (MapMouseMode == mmZoomArmed || MapMouseMode == mmZoomDrawing)
      SetMapMouseMode(SelectedFunctionId() == FnFretDefinition ? mmLink : mmNormal);
  });
  enter_ = new QShortcut(QKeySequence(Qt::Key_Return), w_);
  enter2_ = new QShortcut(QKeySequence(Qt::Key_Enter), w_);
  // Disabled outside a move, so that Enter reaches the focused control as usual. LockForMove
  // switches them on and off.
  for (QShortcut *s : {enter_, enter2_}) {
    s->setEnabled(false);
    connect(s, &QShortcut::activated, this, [this] {
      if (MapMouseMode == mmMove) FinishStationMove();
    });
  }
  ReadAntennaTypes();
}

// --- helpers

QPoint TMapInteraction::Scroll() const {
  return {w_->Cont_->horizontalScrollBar()->value(), w_->Cont_->verticalScrollBar()->value()};
}

void TMapInteraction::SetScroll(QPoint p) {
  w_->Cont_->horizontalScrollBar()->setValue(p.x());
  w_->Cont_->verticalScrollBar()->setValue(p.y());
}

QPoint TMapInteraction::ToMap(QObject *from, QPointF pos) const {
  QWidget *content = w_->Cont_->Content();
  auto *widget = qobject_cast<QWidget *>(from);
  // Positions come in the coordinates of the widget that got the event. In the viewport the scroll
  // offset is added: (10, 20) with the map scrolled by (300, 100) is map point (310, 120).
  if (!widget || widget == content) return pos.toPoint();
  if (widget == w_->Cont_->viewport()) return pos.toPoint() + Scroll();
  // The map picture lies inside the content; mapFrom() takes ancestors only.
  if (content->isAncestorOf(widget)) return widget->mapTo(content, pos.toPoint());
  if (widget->isAncestorOf(content)) return content->mapFrom(widget, pos.toPoint());
  return content->mapFromGlobal(widget->mapToGlobal(pos.toPoint()));
}

QString TMapInteraction::Shortcut(int n) const { return Stations().Station(n).Shortcut.trimmed(); }

int TMapInteraction::SelectedFunctionId() const {
  const int i = w_->CSeznamFunkci_->currentIndex();
  // Zero stands for no function: nothing is chosen, or the row has no entry in the function list.
  return i >= 0 && i < w_->functions_.size() ? w_->functions_[i].Id : 0;
}

QPoint TMapInteraction::StationPixelNow(int n) const {
  // A station the layer does not hold gives the point (0, 0), so a caller that must tell the
  // difference asks Has first.
  return w_->stations_->Has(n) ? w_->stations_->IconCentre(n) : QPoint();
}

void TMapInteraction::RedrawLinks() {
  w_->GenerateConnections(false);
  w_->butChyby_->setVisible(!SeznamChybSpoju.isEmpty());
}

// --- events

bool TMapInteraction::eventFilter(QObject *watched, QEvent *event) {
  // Returning true ends the event here, false lets the widget handle it as well. The paint event
  // and the two combo boxes are settled first; what remains belongs to the canvas, the picture or
  // the viewport.
  QWidget *content = w_->Cont_->Content();
  if (watched == w_->Image1_ && event->type() == QEvent::Paint) {
    // Only the exposed part of the picture is scaled, so a large scale costs
    // no more than the window's size.
    const QPixmap pm = w_->Image1_->pixmap();
    if (pm.isNull() || w_->Image1_->width() < 1 || w_->Image1_->height() < 1) return false;
    QPainter painter(w_->Image1_);
    const QRect r = static_cast<QPaintEvent *>(event)->rect();
    // Picture pixels for one widget pixel. A picture 1000 wide shown 2000 wide gives 0.5, so an
    // exposed strip at x = 400, 100 wide, is read from x = 200, 50 wide.
    const double sx = double(pm.width()) / w_->Image1_->width(),
                 sy = double(pm.height()) / w_->Image1_->height();
    painter.drawPixmap(QRectF(r), pm, QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy));
    return true;
  }
  if (watched == w_->Velikost_) {
    // Only typed characters are swallowed: the arrows and the keys that
    // open the list still step the scale as in any combo.
    if (event->type() != QEvent::KeyPress) return false;
    const QString typed = static_cast<QKeyEvent *>(event)->text();
    // Arrow keys carry no text and Enter's character is not printable, so both pass on to the
    // combo.
    return !typed.isEmpty() && typed.at(0).isPrint();
  }
  if (watched == w_->CDruhAdr_) {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    CDruhAdrDblClick();
    return true;
  }
  if (watched != content && watched != w_->Image1_ && watched != w_->Cont_->viewport()) return false;
  // The stations are drawn on the canvas: the station under the point takes
  // what its icon or label would have taken.
  // What reaches the scroll box's viewport lies beside the canvas.
  const QEvent::Type type = event->type();
  // While the fixed tables are built the map takes no click: no second
  // build, no link deleted under the running one.
  if (MapMouseMode == mmBuildFret &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
       type == QEvent::MouseButtonDblClick || type == QEvent::ContextMenu))
    return true;
  if (watched != w_->Cont_->viewport() &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ||
       type == QEvent::MouseButtonDblClick || type == QEvent::ContextMenu || type == QEvent::ToolTip)) {
    // The three kinds of event keep their position in different classes, so each needs its own
    // cast before ToMap.
    QPoint at;
    if (type == QEvent::ContextMenu)
      at = ToMap(watched, static_cast<QContextMenuEvent *>(event)->pos());
    else if (type == QEvent::ToolTip)
      at = ToMap(watched, static_cast<QHelpEvent *>(event)->pos());
    else
      at = ToMap(watched, static_cast<QMouseEvent *>(event)->position());
    const int station = w_->stations_->StationAt(at, type == QEvent::ToolTip);
    if (type == QEvent::MouseMove) {
      // The hand over a station; elsewhere the canvas's own cursor.
      const bool hand = station >= 1 && (MapMouseMode == mmNormal || MapMouseMode == mmLink ||
                                         MapMouseMode == mmLinkFirstChosen);
      // WA_SetCursor tells whether the canvas has a cursor of its own, that is, whether the hand
      // is already shown. The cursor is touched just when that has to change, not on every move.
      if (hand != content->testAttribute(Qt::WA_SetCursor)) {
        if (hand)
          content->setCursor(Qt::PointingHandCursor);
        else
          content->unsetCursor();
      }
    }
    if (type == QEvent::ToolTip) {
      auto *help = static_cast<QHelpEvent *>(event);
      const TMapStationView &v = w_->stations_->Station(station);
      const QString hint = station >= 1 ? w_->stations_->HintText(station) : QString();
      // A station's hint goes before a line's hint. The rectangle passed along keeps the tip up
      // while the pointer stays within the icon or the line's bounds.
      if (!hint.isEmpty())
        QToolTip::showText(help->globalPos(), hint, content, v.Icon, v.HintMs);
      else if (const TMapLine *line = w_->links_->LineAt(at))
        QToolTip::showText(help->globalPos(), line->Hint, content, line->Bounds, line->HintMs);
      else
        QToolTip::hideText();
      return true;
    }
    if (type == QEvent::MouseButtonDblClick && station >= 1) {
      // While a function runs the double click is still swallowed, so it does not fall through to
      // the press handling below.
      if (!core::FunctionRunning) {
        w_->ChooseCurrentStation(station);
        w_->CSeznamFunkciDblClick();
      }
      return true;
    }
    // A locked layer sends the event on to the canvas handling, so during a move a press on some
    // icon still sets the moved station down.
    if (station >= 1 && !w_->stations_->Locked()) return StationEvent(station, watched, event);
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      MouseDown(0, static_cast<QMouseEvent *>(event), true);
      return true;
    case QEvent::MouseMove:
      MouseMove(0, static_cast<QMouseEvent *>(event));
      return false;
    case QEvent::MouseButtonRelease:
      MouseUp(static_cast<QMouseEvent *>(event));
      return true;
    case QEvent::ContextMenu: {
      auto *e = static_cast<QContextMenuEvent *>(event);
      // The point and the enabled items have to be ready before the menu opens.
      PopupAt(ToMap(watched, e->pos()));
      MenuPlocha_->popup(e->globalPos());
      return true;
    }
    default:
      return false;
  }
}

bool TMapInteraction::StationEvent(int station, QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto *e = static_cast<QMouseEvent *>(event);
      // During a move the icons stand for the canvas.
      MouseDown(MapMouseMode == mmMove ? 0 : station, e, MapMouseMode == mmMove);
      return true;
    }
    case QEvent::MouseMove:
      MouseMove(station, static_cast<QMouseEvent *>(event));
      return false;
    case QEvent::MouseButtonRelease:
      MouseUp(static_cast<QMouseEvent *>(event));
      return true;
    case QEvent::ContextMenu: {
      auto *e = static_cast<QContextMenuEvent *>(event);
      // Swallowed without a menu, so no station command can start in the middle of a move.
      if (MapMouseMode == mmMove) return true;
      const int n = station;
      // Only a database station has a record to show.
      if (QAction *info = MenuStanice_->findChild<QAction *>(QStringLiteral("stInfo"))) {
        info->setText(Tr("Station info ") + Shortcut(n));
        info->setEnabled(w_->NetworkOpen() && n >= 1 && n <= Net().DbStationCount);
      }
      stMove_->setEnabled(n >= 1);
      // Restore is offered when there is a shift to undo and a database record to write it to.
      stVratit_->setEnabled(n >= 1 && n <= Net().DbStationCount &&
                            (Stations().Station(n).ShiftX != 0 || Stations().Station(n).ShiftY != 0));
      const auto &link = qlink::State();
      const auto &active = link.ConnectedStations[size_t(link.ActiveStationIndex)];
      const qint32 sn = Stations().Station(n).Serial;
      const auto &path = core::Settings.UniCesta;
      // Searches the used part of the path only: with PocUniCesta 3 these are entries 0 to 2. The
      // count is clamped to the array's size, so a larger stored count cannot run past its end.
      const bool inPath =
          std::find(path.begin(), path.begin() + std::min<int>(core::Settings.PocUniCesta, int(path.size())),
                    sn) != path.begin() + std::min<int>(core::Settings.PocUniCesta, int(path.size()));
      // The path leads from the connected station to others, so it needs a valid active station
      // and a serial number that is neither the active one nor already in the path.
      Unicesta1_->setEnabled(active.Valid && sn >= 1 && !inPath && sn != active.SN && w_->NetworkOpen());
      MenuStanice_->popup(e->globalPos());
      return true;
    }
    default:
      (void)watched;
      return false;
  }
}

// p is the pressed station, or 0 for the canvas; fromCanvas permits panning. The station is chosen
// first, then the mode decides what else the press means.
void TMapInteraction::MouseDown(int p, QMouseEvent *e, bool fromCanvas) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  // Noted even while a function runs, though the rest of the press is dropped then; MouseUp clears
  // it.
  if (ctrl) w_->CtrlHeld = true;
  if (core::FunctionRunning) return;
  // Compared again at the end: if the press moved the combo to another station, the typed address
  // is no longer the active one.
  const int comboIndex = w_->ZaklPopis_->currentIndex();
  w_->Cont_->setFocus();
  const int c = StationTables.ModifikovanyObjekt.value_or(0);
  // The station current so far is marked before the click is handled. With Ctrl the clicked one
  // then joins it; without Ctrl, ClickOnStation takes the mark away again.
  if (c >= 1 && c <= Stations().Count()) Stations().Update(c, [](TStationRecord &r) { r.Selected = 1; });
  if (p >= 1) {
    // With two or more stations connected, leaving a connected station for one that is not
    // connected remembers the first as the second station, and RefreshStationIcons gives it a
    // shape of its own. Clicking a connected station forgets it.
    if (core::IsStationConnected(p) || qlink::State().ConnectedCount < 2)
      SecondConnectedStation = 0;
    else if (c >= 1 && core::IsStationConnected(c))
      SecondConnectedStation = c;
    ClickOnStation(p, ctrl);
  }

  const bool left = e->button() == Qt::LeftButton;
  const QPoint viewportPos = w_->Cont_->viewport()->mapFromGlobal(e->globalPosition().toPoint());
  auto startPan = [&] {
    // At 100% or less a drag does not pan. The start is kept in viewport coordinates, because the
    // canvas itself moves under the pointer while panning.
    if (left && MapScale > 1.0 && fromCanvas) {
      MapMouseMode = mmPan;
      w_->Cont_->viewport()->setCursor(Qt::PointingHandCursor);
      panStart_ = viewportPos;
    }
  };
  switch (MapMouseMode) {
    case mmNormal:
      startPan();
      break;
    case mmZoomArmed: {
      MapMouseMode = mmZoomDrawing;
      zoomA_ = w_->Cont_->Content()->mapFromGlobal(e->globalPosition().toPoint());
      // A corner 10 pixels away gives the rectangle some size from the start, so it is visible
      // before the mouse has moved.
      zoomB_ = zoomA_ + QPoint(10, 10);
      if (!zoomBand_) zoomBand_ = new QRubberBand(QRubberBand::Rectangle, w_->Cont_->Content());
      zoomBand_->setGeometry(QRect(zoomA_, zoomB_).normalized());
      zoomBand_->show();
      break;
    }
    case mmLink:
      if (p >= 1 && left) {
        // Links are drawn by hand just while the fixed tables function is chosen; with another one
        // the press falls back to normal mode.
        if (SelectedFunctionId() == FnFretDefinition) {
          LinkStartStation = p;
          MapMouseMode = mmLinkFirstChosen;
        } else {
          MapMouseMode = mmNormal;
        }
      } else if (p < 1) {
        startPan();
      }
      break;
    case mmLinkFirstChosen:
      // Another button on a station (its popup) leaves the link waiting.
      if (p < 1)
        startPan();
      else if (SelectedFunctionId() != FnFretDefinition)
        MapMouseMode = mmNormal;
      else if (left)
        LinkClick(p);
      break;
    default:
      break;
  }
  // Stands after the switch, where mmMove falls under default: a press in a move sets the station
  // down and returns to the saved mode without starting anything else.
  if (MapMouseMode == mmMove) FinishStationMove();
  if (w_->ZaklPopis_->currentIndex() != comboIndex) StationTables.TypedAddressActive = false;
}

// Chooses the station, makes its modem the active one if it is connected, then settles the
// selection. Ctrl toggles the station; a plain click leaves it as the sole candidate by unmarking
// the others.
void TMapInteraction::ClickOnStation(int p, bool ctrl) {
  w_->ChooseCurrentStation(p);
  if (core::IsStationConnected(p)) {
    // Requests go through the modem clicked: the status bar shows it and
    // its address in the open network is asked for anew.
    qlink::State().ActiveStationIndex = ConnectedIndexOfStation(p);
    if (p != OldIdxVybrane) {
      qlink::StationInfoChanged = true;
      OldIdxVybrane = p;
    }
    qlink::ShowConnectionStatus(true);
  }
  int current = p;
  if (ctrl) {
    if (!Stations().Station(p).Selected) {
      Stations().Update(p, [](TStationRecord &r) { r.Selected = 1; });
    } else {
      // The last selected station cannot be toggled off. With 2 and 5 selected, Ctrl on 5 unmarks
      // it and makes 2 current; with 5 alone selected nothing changes.
      int q = 0;
      for (int n = 1; n <= Stations().Count() && !q; ++n)
        if (n != p && Stations().Station(n).Selected) q = n;
      if (q) {
        Stations().Update(p, [](TStationRecord &r) { r.Selected = 0; });
        current = q;
      }
    }
  } else {
    for (int n = 1; n <= Stations().Count(); ++n)
      if (n != p && Stations().Station(n).Selected)
        Stations().Update(n, [](TStationRecord &r) { r.Selected = 0; });
  }
  if (current != p) w_->SetCurrentStation(current);
  RefreshStationIcons();
}

// The list of connected stations is used from entry 1. The loop is bounded by the count and by the
// list's size, and a station that is not found yields 1.
int TMapInteraction::ConnectedIndexOfStation(int n) const {
  const auto &link = qlink::State();
  const qint32 sn = Stations().Station(n).Serial;
  for (int i = 1; i <= link.ConnectedCount && size_t(i) < link.ConnectedStations.size(); ++i)
    if (core::SameSerial(link.ConnectedStations[size_t(i)].SN, sn)) return i;
  return 1;
}

void TMapInteraction::LinkClick(int b) {
  const int a = LinkStartStation;
  // A second click on the start station, or a number beyond the link table, is ignored and the
  // first station stays chosen.
  if (b == a || a > MaxLinkStations || b > MaxLinkStations) return;  // mode stays
  if (Ask(Tr("Link from ") + Shortcut(a) + Tr(" do ") + Shortcut(b) + u'?')) {
    AddRadioLink(a, b);
    RemoveLinkLine(a, b);
  }
  // Reached after Yes and after No alike, so the next click picks a new first station.
  MapMouseMode = mmLink;
  w_->Timer1_->setInterval(100);
  w_->Timer1_->start();
  RedrawLinks();
}

void TMapInteraction::MouseMove(int station, QMouseEvent *e) {
  QWidget *content = w_->Cont_->Content();
  MouseMap = content->mapFromGlobal(e->globalPosition().toPoint());
  // The hint is renewed on entering another station, not on each move over the same one.
  if (station >= 1 && station != w_->MinulaStaniceMove) {
    w_->MinulaStaniceMove = station;
    w_->UpdateStationHint(station);
  }
  const QString where = MousePositionText(MouseMap, w_->Image1_->size());
  // An empty text leaves the last position in the status bar.
  if (!where.isEmpty()) w_->panels_[0]->setText(where);
  switch (MapMouseMode) {
    case mmZoomDrawing:
      zoomB_ = MouseMap;
      if (zoomBand_) zoomBand_->setGeometry(QRect(zoomA_, zoomB_).normalized());
      break;
    case mmMove:
      MoveIconTo(movedStation_, MouseMap);
      break;
    case mmPan: {
      const QPoint now = w_->Cont_->viewport()->mapFromGlobal(e->globalPosition().toPoint());
      // Scrolls by the way made since the last move: a pointer going from 100 to 90 adds 10 to the
      // scroll position. The start then moves along, so no distance is counted twice.
      SetScroll(Scroll() + panStart_ - now);
      panStart_ = now;
      break;
    }
    default:
      break;
  }
}

void TMapInteraction::MouseUp(QMouseEvent *) {
  w_->CtrlHeld = false;
  if (MapMouseMode == mmPan) {
    w_->Cont_->viewport()->unsetCursor();
    // The mode before the pan is not stored; it is worked out again from the chosen function.
    MapMouseMode = SelectedFunctionId() == FnFretDefinition ? mmLink : mmNormal;
  } else if (MapMouseMode == mmZoomDrawing) {
    MapMouseMode = mmNormal;
    if (zoomBand_) zoomBand_->hide();
    const double s = ZoomRectScale(zoomA_, zoomB_, w_->Image1_->size(), MaxMapScale);
    // Has to be computed while MapScale still holds the scale at which the rectangle was drawn;
    // ZmenaVelikosti replaces it below.
    const QPoint scroll = ZoomRectScroll(zoomA_, zoomB_, MapScale, s);
    UserMapScale = s;
    {
      // Without the block the new row would run VelikostChange, which scales the map and sets a
      // scroll position of its own.
      const QSignalBlocker block(w_->Velikost_);
      w_->Velikost_->setCurrentIndex(UserScaleItem);
    }
    ZmenaVelikosti(false);
    SetScroll(scroll);
    w_->Cont_->viewport()->unsetCursor();
  }
}

// --- scale

void TMapInteraction::ZmenaVelikosti(bool adjustScroll) {
  // Finds a scale whose picture keeps within the limits, then moves icons, labels and canvas to
  // it. The icons are placed from the layout's pixels at 100%, so rounding does not build up over
  // repeated changes.
  if (!NetworkFileOpen()) return;
  const double old = MapScale;
  const QSize base = w_->layout_.Image;
  QSize image;
  QPoint scroll;
  for (;;) {
    const int item = w_->Velikost_->currentIndex();
    // The rows before UserScaleItem have fixed scales in the table; that row, or none, uses the
    // scale last drawn with the rectangle.
    MapScale = item >= 0 && item < UserScaleItem ? ScaleTable[size_t(item)] : UserMapScale;
    const double r = MapScale / old;
    scroll = KeepCentreScroll(w_->Cont_->viewport()->size(), Scroll(), r);
    image = QSize(RoundHalfEven(base.width() * MapScale), RoundHalfEven(base.height() * MapScale));
    const bool fits = image.width() <= MaxPictureSide && image.height() <= MaxPictureSide &&
                      qint64(image.width()) * image.height() <= MaxPicturePixels;
    // The lowest row is taken even if its picture is too large, which ends the loop.
    if (fits || item <= 0) break;
    const int lower = item == UserScaleItem ? 14 : item - 1;
    // The ceiling sinks with the scale, and PopupAt offers the zoom only below it. The user scale
    // steps to row 14, any other row to the one before it.
    MaxMapScale = ScaleTable[size_t(lower)];
    const QSignalBlocker block(w_->Velikost_);
    w_->Velikost_->setCurrentIndex(lower);
  }
  SetScroll({0, 0});
  const auto &pixels = w_->layout_.Pixel;
  QWidget *content = w_->Cont_->Content();
  TStationLayer *layer = w_->stations_;
  content->setUpdatesEnabled(false);
  // One repaint and one alignment of the lines at the end.
  layer->BeginBulk();
  for (int n = 1; n <= layer->Count() && size_t(n) <= pixels.size(); ++n) {
    // Stations count from 1 and the pixel list from 0. A station stored at (100, 50) lies at (200,
    // 100) when the scale is 2.
    layer->MoveIconCentre(n, QPoint(RoundHalfEven(pixels[size_t(n - 1)].x() * MapScale),
                                    RoundHalfEven(pixels[size_t(n - 1)].y() * MapScale)));
    layer->PutLabelUnderIcon(n);
  }
  w_->UpdateStationLabels();
  layer->EndBulk();
  // The canvas fills its scroll box; a larger picture sets its least size.
  content->setMinimumSize(image);
  content->resize(image);
  w_->Image1_->resize(image);
  // The scroll bars take the new size now, before the scroll positions.
  QCoreApplication::sendPostedEvents(w_->Cont_->viewport(), QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(w_->Cont_, QEvent::LayoutRequest);
  content->setUpdatesEnabled(true);
  // A scroll bar cuts a value to its range, so the position is set after the new range is known.
  // Callers that pass false set a position themselves.
  if (adjustScroll) SetScroll(scroll);
}

void TMapInteraction::VelikostChange() {
  // The link's stations are put on the scaled map anew at free places; the
  // typed station keeps its place, which scales with the map, and stays the
  // current one.
  const TKestun::TKeptStation current = w_->KeepCurrentStation();
  qlink::RemoveTemporaryStations();
  ReakceNaZmenuMeritka();
  qlink::AddConnectedStationsToMap();
  w_->RestoreCurrentStation(current);
  RefreshStationIcons();
}

void TMapInteraction::ReakceNaZmenuMeritka() {
  // Read before ZrusUhly, so that lobes are drawn again afterwards only where they were shown.
  const bool lobes = LobesShown();
  if (lobes) ZrusUhly();
  ZmenaVelikosti(true);
  if (w_->Velikost_->currentIndex() == ScaleItem100) Oblast1_->setText(Tr("ZOOM map"));
  if (lobes) DoplnUhly();
}

// Changes the combo and the number alone. Icons and picture stay as they are until the caller lays
// out the map, as Info2Click does with GenerateMapView.
void TMapInteraction::ResetScale() {
  const QSignalBlocker block(w_->Velikost_);
  w_->Velikost_->setCurrentIndex(ScaleItem100);
  MapScale = 1.0;
}

void TMapInteraction::AfterRelayout(QPointF place) {
  w_->Cont_->Content()->setMinimumSize(w_->layout_.Image);
  KeepScaleAndView(place);
  RefreshStationIcons();
  if (LobesShown()) {
    ZrusUhly();
    DoplnUhly();
  }
}

void TMapInteraction::NoteViewBeforeResize() { placeBeforeResize_ = ViewPlace(); }

std::optional<QPointF> TMapInteraction::TakeNotedView() {
  // Hands the noted place out once and leaves none behind, so an older view is not applied to a
  // later resize.
  return std::exchange(placeBeforeResize_, std::nullopt);
}

QPointF TMapInteraction::ViewPlace() const {
  // Taken from the canvas alone: the view itself may change its size (its
  // scroll bars come and go while the stations are placed).
  const QSize canvas = w_->Cont_->Content()->size();
  const QPoint s = Scroll();
  // The place is a fraction of the canvas: scroll 300 on a canvas 1200 wide is 0.25, which
  // KeepScaleAndView turns into 500 when the canvas is 2000 wide. An empty canvas gives 0 and
  // avoids the division.
  return {canvas.width() > 0 ? double(s.x()) / canvas.width() : 0.0,
          canvas.height() > 0 ? double(s.y()) / canvas.height() : 0.0};
}

void TMapInteraction::KeepScaleAndView(QPointF place) {
  if (MapScale != 1.0 || w_->Velikost_->currentIndex() != ScaleItem100) {
    MapScale = 1.0;  // the placement is at 100%
    // False, because the scroll position comes from the given place further down and not from the
    // centre of the old view.
    ZmenaVelikosti(false);
  }
  // The scroll bars take the canvas's size first.
  QCoreApplication::sendPostedEvents(w_->Cont_->viewport(), QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(w_->Cont_, QEvent::LayoutRequest);
  const QSize canvas = w_->Cont_->Content()->size();
  SetScroll({RoundHalfEven(place.x() * canvas.width()), RoundHalfEven(place.y() * canvas.height())});
}

void TMapInteraction::UlozPuvodniScrol() { puvodniScrol_ = Scroll(); }

// Brings the map from its placement at 100% back to the scale still shown in the combo. The scroll
// position is the one kept by UlozPuvodniScrol, which therefore has to run earlier.
void TMapInteraction::ObnovaMeritka() {
  if (w_->Velikost_->currentIndex() == ScaleItem100) return;
  MapScale = 1.0;
  ZmenaVelikosti(false);
  SetScroll(puvodniScrol_);
}

// --- stations

void TMapInteraction::RedrawAllStationIcons() {
  shapes_ = {};
  // 255 matches none of the shapes 1 to 7, so the refresh below finds every station changed and
  // draws it anew, from pictures whose cache was emptied just before.
  for (int n = 1; n <= w_->stations_->Count(); ++n) w_->stations_->SetShape(n, 255);
  RefreshStationIcons();
}

void TMapInteraction::RefreshStationIcons() {
  const int current = StationTables.ModifikovanyObjekt.value_or(0);
  AktuLogHint();
  // Every station the layer holds, however many: the canvas draws them all.
  TStationLayer *layer = w_->stations_;
  const int count = layer->Count();
  // The remembered second station counts only as long as it exists and is still connected.
  const int second = SecondConnectedStation >= 1 && SecondConnectedStation <= count &&
                             core::IsStationConnected(SecondConnectedStation)
                         ? SecondConnectedStation
                         : 0;
  // The shapes are worked out first and applied in a second pass, because the number of changes
  // decides how the painting is done. Entry 0 is unused, as stations count from 1.
  std::vector<int> shapes(size_t(count) + 1, 0);
  int changed = 0;
  for (int n = 1; n <= count; ++n) {
    const TStationRecord &r = Stations().Station(n);
    const bool connected = core::IsStationConnected(n);
    int &shape = shapes[size_t(n)];
    // Being connected outweighs a missing serial number. A selected station that is not connected
    // and has serial 0 gets shape 4; once connected it gets 6.
    if (n == current || r.Selected)
      shape = connected ? 6 : (r.Serial < 1 ? 4 : 2);
    else
      shape = connected ? 5 : (r.Serial < 1 ? 3 : 1);
    if (n == second) shape = 7;
    if (layer->Station(n).Shape != shape) ++changed;
  }
  // Many at once are painted in one go; a few only where they are.
  const bool bulk = changed > 16;
  if (bulk) layer->BeginBulk();
  for (int n = 1; n <= count; ++n) {
    const int shape = shapes[size_t(n)];
    // An unchanged shape also leaves the label colours as they were. To renew them for a changed
    // frequency group, the shapes have to be reset first, as RedrawAllStationIcons does.
    if (layer->Station(n).Shape == shape) continue;
    QPixmap &pm = shapes_[size_t(shape - 1)];
    // Each shape's picture gets its mask once, with white turned transparent, and is kept for the
    // following stations.
    if (pm.isNull() && !w_->TypTvaru_[size_t(shape - 1)].isNull()) {
      pm = w_->TypTvaru_[size_t(shape - 1)];
      pm.setMask(pm.createMaskFromColor(Qt::white));
    }
    if (!pm.isNull()) {
      // Read before the rectangle changes, so an icon of another size stays centred on its point.
      // At centre (100, 100) a 32 by 32 picture starts at (84, 84).
      const QPoint centre = layer->IconCentre(n);
      layer->SetIconRect(n, QRect(centre - QPoint(pm.width() / 2, pm.height() / 2), pm.size()));
      layer->SetPicture(n, pm, shape);
    } else {
      layer->SetShape(n, shape);
    }
    // The frequency groups' text colours, each named colour read once, not
    // once a station.
    static const std::array<QColor, 6> colours = [] {
      std::array<QColor, 6> c;
      const char *const names[] = {"maroon", "black", "red", "green", "purple", "blue"};
      for (size_t i = 0; i < c.size(); ++i) c[i] = QColor(QString::fromLatin1(names[i]));
      return c;
    }();
    const int code = w_->FrequencyCode(n);
    // Codes 1 to 5 pick their own colour; anything else falls back to the first, maroon.
    const QColor &fg = colours[size_t(code >= 1 && code <= 5 ? code : 0)];
    if (shape == 2 || shape == 4 || shape == 6)
      layer->SetLabelColours(n, Qt::red, Qt::yellow);
    else if (shape == 7)
      layer->SetLabelColours(n, QColor(0xC0, 0xC0, 0xC0), Qt::black);  // silver
    else
      layer->SetLabelColours(n, Qt::white, fg);
    layer->PutLabelUnderIcon(n);
  }
  if (bulk) layer->EndBulk();
}

// Called with true at the start of a move and with false at both of its ends, FinishStationMove
// and CancelStationMove. A new way out of a move has to release it too, or the window stays
// locked.
void TMapInteraction::LockForMove(bool lock) {
  w_->stations_->SetLocked(lock);
  if (lock)
    w_->Lock(moveLock_, TKestun::TLockKind::Move);
  else
    moveLock_.Release();
  ZadStan_->SetEditsEnabled(!lock);
  enter_->setEnabled(lock);
  enter2_->setEnabled(lock);
}

void TMapInteraction::StartStationMove() {
  const int n = StationTables.ModifikovanyObjekt.value_or(0);
  if (!w_->stations_->Has(n) || MapMouseMode == mmMove) return;
  movedStation_ = n;
  // The old mode and the start point are what the end of the move needs: the mode is put back
  // either way, the point serves to measure the shift or to undo it.
  SavedMapMouseMode = MapMouseMode;
  MapMouseMode = mmMove;
  moveStart_ = StationPixelNow(n);
  LockForMove(true);
}

void TMapInteraction::MoveIconTo(int n, QPoint p) {
  // The lobe is drawn around the icon and follows it.
  w_->stations_->MoveIconCentre(n, p);
}

void TMapInteraction::FinishStationMove() {
  if (MapMouseMode != mmMove) return;
  const int n = movedStation_;
  LockForMove(false);
  MapMouseMode = mmNormal;
  if (w_->stations_->Has(n)) {
    w_->stations_->PutLabelUnderIcon(n);
    const QPoint now = StationPixelNow(n);
    // The shift is kept in relation to the picture's size, not in pixels, so it holds at any
    // scale; RestoreStation reads it as thousandths. It is added to the shift the station already
    // had.
    const QPoint d = ShiftDelta(moveStart_, now, w_->Image1_->size());
    Stations().Update(n, [&](TStationRecord &r) {
      r.ShiftX = ClampShift(r.ShiftX + d.x());
      r.ShiftY = ClampShift(r.ShiftY + d.y());
    });
    // Stored as at 100%: an icon set down at (300, 150) with scale 1.5 is kept as (200, 100).
    w_->SetStationPixel(n - 1, QPoint(RoundHalfEven(now.x() / MapScale), RoundHalfEven(now.y() / MapScale)));
  }
  w_->ZaklPopis_->setFocus();
  w_->BringIconsToFront();
  w_->UpdateStationLabels();
  MapMouseMode = SavedMapMouseMode;
  // A temporary station has no record, so its shift lives in memory only.
  if (n >= 1 && n <= Net().DbStationCount) StoreStationShift(n);
  movedStation_ = 0;
}

void TMapInteraction::SetMapMouseMode(int mode) {
  // Another command takes the map: the move it leaves ends as Esc ends it,
  // a zoom rectangle it leaves goes with its cursor.
  if (mode != mmMove) CancelStationMove();
  if ((MapMouseMode == mmZoomArmed || MapMouseMode == mmZoomDrawing) && mode != mmZoomArmed) {
    if (zoomBand_) zoomBand_->hide();
    w_->Cont_->viewport()->unsetCursor();
  }
  // Assigned last, because CancelStationMove puts the saved mode back and would overwrite the new
  // one.
  MapMouseMode = mode;
}

void TMapInteraction::CancelStationMove() {
  if (MapMouseMode != mmMove) return;
  // Back to the start point. The station's shift and its stored pixel were not touched during the
  // move, so nothing else needs undoing.
  MoveIconTo(movedStation_, moveStart_);
  LockForMove(false);
  w_->stations_->PutLabelUnderIcon(movedStation_);
  w_->ZaklPopis_->setFocus();
  w_->BringIconsToFront();
  MapMouseMode = SavedMapMouseMode;
  movedStation_ = 0;
}

void TMapInteraction::StoreStationShift(int n) {
  const TStationRecord &r = Stations().Station(n);
  if (!Dbf1.Active()) Dbf1.SetActive(true);
  Dbf1.First();
  // Stations are numbered in the order of the records: station 1 is the first record, so station n
  // lies n - 1 steps further.
  Dbf1.MoveBy(n - 1);
  Dbf1.Edit();
  SetStationField(Dbf1, "POSUN", FormatShift(r.ShiftX, r.ShiftY));
  if (!Dbf1.Save()) {  // the database has shown why
    core::CoreLog(Tr("Network not saved: ") + Dbf1.LastError());
  }
}

void TMapInteraction::RestoreStation() {
  const int n = StationTables.ModifikovanyObjekt.value_or(0);
  if (!w_->stations_->Has(n)) return;
  const TStationRecord &r = Stations().Station(n);
  if (r.ShiftX == 0 && r.ShiftY == 0) return;
  const QSize image = w_->Image1_->size();
  QPoint p = StationPixelNow(n);
  // The shift is in thousandths of the shown picture: 50 on a picture 800 wide moves the icon 40
  // pixels back to the left.
  p -= QPoint(RoundHalfEven(r.ShiftX * image.width() / 1000.0),
              RoundHalfEven(r.ShiftY * image.height() / 1000.0));
  MoveIconTo(n, p);
  w_->stations_->PutLabelUnderIcon(n);
  // Cleared after the offset has been taken from it and before StoreStationShift, which writes the
  // values the station holds then.
  Stations().Update(n, [](TStationRecord &s) { s.ShiftX = s.ShiftY = 0; });
  w_->SetStationPixel(n - 1, QPoint(RoundHalfEven(p.x() / MapScale), RoundHalfEven(p.y() / MapScale)));
  if (n <= Net().DbStationCount) StoreStationShift(n);
  RedrawLinks();
  if (core::Settings.DruhAdresovani == core::Uni) w_->GenerateConnections(true);
}

void TMapInteraction::MNavratVsechClick() {
  if (!Dbf1.Active()) Dbf1.SetActive(true);
  const int count = Dbf1.Count();
  Dbf1.First();
  // The records are edited one after another and saved together after the loop. Both the count and
  // the end of the table stop it.
  for (int i = 0; i < count && !Dbf1.Eof(); ++i, Dbf1.Next()) {
    Dbf1.Edit();
    SetStationField(Dbf1, "POSUN", QStringLiteral(" 000/ 000"));
  }
  for (int n = 1; n <= Stations().Count(); ++n)
    Stations().Update(n, [](TStationRecord &s) { s.ShiftX = s.ShiftY = 0; });
  Dbf1.Save();  // a failure is shown by the database
  w_->RefreshMap();
  RedrawLinks();
  if (core::Settings.DruhAdresovani == core::Uni) w_->GenerateConnections(true);
  w_->Timer1_->setInterval(1000);
  w_->Timer1_->start();
}

namespace {
std::function<void()> &buildFretRoutine() {
  // A static inside the function exists from its first use, so a routine can be installed at any
  // time, even while other statics are being set up.
  static std::function<void()> routine;
  return routine;
}
}  // namespace

bool TMapInteraction::BuildFretRoutineInstalled() { return bool(buildFretRoutine()); }
void TMapInteraction::SetBuildFretRoutine(std::function<void()> routine) {
  buildFretRoutine() = std::move(routine);
}

void TMapInteraction::VytvoreniPRETClick() {
  // Without an installed routine the command does nothing.
  if (buildFretRoutine()) buildFretRoutine()();
}

void TMapInteraction::OznaceniVse() {
  for (int n = 1; n <= Net().MapStationCount; ++n)
    Stations().Update(n, [](TStationRecord &r) { r.Selected = 1; });
  RefreshStationIcons();
}

// --- canvas popup

void TMapInteraction::PopupAt(QPoint mapPos) {
  // Kept for the commands of the menu, which run when the mouse has long moved to the menu item.
  SouradniceProStartLokalMenu = mapPos;
  MouseMap = mapPos;
  const bool stations = Net().DbStationCount > 0;
  const bool fret =
      w_->CSeznamFunkci_->currentIndex() >= 0 && stations && SelectedFunctionId() == FnFretDefinition;
  Oblast1_->setEnabled(MapScale < MaxMapScale);
  Smazatspoj1_->setEnabled(fret);
  Kabel1_->setEnabled(fret);
  VytvoreniPRET_->setEnabled(fret);
  Info2_->setEnabled(stations);
  MNavratVsech_->setEnabled(stations);
  // isHidden tells whether the button itself was hidden; isVisible would also depend on its
  // parents being shown.
  MSmazVseNesymSpoje_->setEnabled(!w_->butChyby_->isHidden());
  // A path has at least two entries, the connected station and one target; with fewer there is
  // nothing to take back.
  const bool path = core::Settings.DruhAdresovani == core::Uni && core::Settings.PocUniCesta >= 2;
  MZrusitPosledniUNI_->setEnabled(path);
  MZrusitUNI_->setEnabled(path);
  ZadStan1_->setEnabled(core::Settings.DruhAdresovani == core::Uni);
}

void TMapInteraction::Oblast1Click() {
  // The next press starts the rectangle in MouseDown, and the release turns it into a scale in
  // MouseUp.
  SetMapMouseMode(mmZoomArmed);
  w_->Cont_->viewport()->setCursor(Qt::CrossCursor);
}

void TMapInteraction::RemoveLinkLine(int a, int b) {
  // A line may be named with its stations in either order, so for 7 and 3 both the name with 3, 7
  // and the one with 7, 3 are tried. A missing name does no harm.
  for (const QString &name : {LinkLineName("spoj", std::min(a, b), std::max(a, b)),
                              LinkLineName("spoj", std::max(a, b), std::min(a, b))})
    w_->links_->Remove(name);
}

namespace {
// Entry i belongs to station i + 1. The positions are those on the scaled canvas, like the popup's
// point they are compared with.
std::vector<QPoint> MapPixels(const TMapInteraction &m) {
  std::vector<QPoint> px;
  for (int n = 1; n <= std::min<int>(Net().MapStationCount, MaxLinkStations); ++n)
    px.push_back(m.StationPixelNow(n));
  return px;
}
}  // namespace

void TMapInteraction::Smazatspoj1Click() {
  // The search runs once, before the first question, so links deleted in the loop do not change
  // which ones are asked about.
  for (const TNearLink &l : FindLinksNearPoint(SouradniceProStartLokalMenu, MapPixels(*this))) {
    if (!Ask(Tr("Delete link ") + Shortcut(l.A) + QStringLiteral(" - ") + Shortcut(l.B) +
             QStringLiteral(" ?")))
      continue;
    RemoveLinkLine(l.A, l.B);
    DeleteLink(l.A, l.B);
  }
  CheckAsymmetricLinks();
  RedrawLinks();
}

void TMapInteraction::Kabel1Click() {
  for (const TNearLink &l : FindLinksNearPoint(SouradniceProStartLokalMenu, MapPixels(*this))) {
    if (!Ask(Tr("Cable link :") + Shortcut(l.A) + QStringLiteral(" - ") + Shortcut(l.B) +
             QStringLiteral(" ?")))
      continue;
    // Read before DefineCable can change the matrix. A cable entry in either direction counts, and
    // the line is removed just when a link has newly become a cable.
    const bool wasCable = IsCableEntry(RelayLinkMatrix(l.A, l.B)) || IsCableEntry(RelayLinkMatrix(l.B, l.A));
    if (DefineCable(w_, l.A, l.B) && !wasCable) RemoveLinkLine(l.A, l.B);
  }
  CheckAsymmetricLinks();
  RedrawLinks();
}

void TMapInteraction::MSmazVseNesymSpojeClick() {
  if (!Ask(Tr("Are you sure to delete all asymmetric connection?"))) return;
  for (const auto &[a, b] : DeleteAsymmetricLinks(Net().DbStationCount)) RemoveLinkLine(a, b);
  RedrawLinks();
}

void TMapInteraction::FunctionChanged() {
  // A move in progress keeps the map; when it ends, the mode saved at its start comes back.
  if (MapMouseMode == mmMove) return;
  SetMapMouseMode(SelectedFunctionId() == FnFretDefinition ? mmLink : mmNormal);
}

// --- addressing kind

void TMapInteraction::CDruhAdrClick() {
  auto &s = core::Settings;
  const int shown = w_->CDruhAdr_->currentIndex();
  // Row 0 is the known-address network, the rows after it mean serial numbers. Choosing the kind
  // already set changes nothing and brings no warning.
  if (s.DruhAdresovani == core::Uni && shown == 0) {
    s.DruhAdresovani = core::SitZnamaAdr;
  } else if (s.DruhAdresovani != core::Uni && shown > 0) {
    s.DruhAdresovani = core::Uni;
    const auto &link = qlink::State();
    const auto &active = link.ConnectedStations[size_t(link.ActiveStationIndex)];
    QString name;
    if (active.Valid) {
      qlink::GetModuleName(active.ModuleId, name);
      if (qlink::IsQgxModuleType(name)) qlink::ShowSerialAddressingWarning();
    }
  }
}

void TMapInteraction::CDruhAdrDblClick() {
  // Setting the row from code does not emit activated, so the handler is called by hand.
  w_->CDruhAdr_->setCurrentIndex(w_->CDruhAdr_->currentIndex() == 0 ? 1 : 0);
  CDruhAdrClick();
}

void TMapInteraction::AktuLogHint() {
  const int n = w_->ZaklPopis_->currentIndex() + 1;
  if (n < 1 || n > Stations().Count()) return;
  const TStationRecord &r = Stations().Station(n);
  // A comma means that the station has several addresses, and each wording has its own
  // translation.
  const QString caption =
      r.IaText.contains(u',') ? Tr("Modem interface address (IA):") : Tr("Modem Interface address (IA):");
  w_->ZaklPopis_->setToolTip(Tr("Shortcut:") + r.Shortcut.trimmed() + QStringLiteral(", ") + Tr("Name") +
                             r.Name.trimmed() + QStringLiteral(", ") + caption + r.IaText);
}

// --- typed addresses

void TMapInteraction::AktuSeznamIdxUniAdres() {
  // One flat list for all stations in their order; IaCount tells how many entries belong to each.
  // The texts "5,6", "" and "70000" give the list 5, 6, 0 and the counts 2, 0, 1.
  QList<quint16> list;
  for (int n = 1; n <= Stations().Count(); ++n) {
    // A station without an IA in the network has a blank list: no entry.
    const QStringList parts = Stations().Station(n).IaText.split(u',', Qt::SkipEmptyParts);
    for (const QString &p : parts) {
      // An IA past 16 bits is none (0), never wrapped; the places of the
      // others stay.
      const qint32 ia = core::TextToInt(p);
      if (!p.trimmed().isEmpty()) list.append(core::FitsIn<quint16>(ia) ? quint16(ia) : 0);
    }
    if (Stations().Station(n).IaCount != parts.size())
      Stations().Update(n, [&](TStationRecord &r) { r.IaCount = quint8(parts.size()); });
  }
  Net().ActiveNaIaList = list;
}

void TMapInteraction::ZpracujStaniciLog(qint32 nyni) {
  AktuSeznamIdxUniAdres();
  int found = 0;
  for (int n = 1; n <= Stations().Count() && !found; ++n) {
    const TStationRecord &r = Stations().Station(n);
    // An IA has 16 bits, so a larger number can only be a serial number: 70000 is compared with
    // Serial, 1200 is looked for among the station's IAs.
    if (nyni > 65535 ? r.Serial == nyni : r.Ias.contains(quint16(nyni))) found = n;
  }
  // The main window's temporary station is not a match for its own address.
  if (found && found == w_->tempStation_) found = 0;
  const QString text = QString::number(nyni);
  if (found && Net().MapStationCount > 0) {
    // Taken before the choice moves the combo. With several addresses allowed, the station left
    // and the station found are both marked.
    const int before = w_->ZaklPopis_->currentIndex() + 1;
    w_->ChooseCurrentStation(found);
    if (LogAdrMulti) {
      Stations().Update(found, [](TStationRecord &r) { r.Selected = 1; });
      if (before >= 1) Stations().Update(before, [](TStationRecord &r) { r.Selected = 1; });
    }
    // The address kept for a reselect stays the temporary station's.
    RefreshStationIcons();
    return;
  }
  const int temp = w_->tempStation_;
  // A serial number is never shown or addressed as an IA, also when it
  // rewrites the temporary station an IA made.
  const bool bySerial = nyni > 65535;
  const QString comboRow = bySerial ? text + u'\t' + Tr("Station, SN=") + text + QStringLiteral("\t0")
                                    : text + u'\t' + Tr("Station, IA=") + text + u'\t' + text;
  // The temporary station is reused: a second typed address rewrites its row instead of adding
  // another station.
  if (temp >= 1 && temp <= Stations().Count()) {
    // Combo rows, labels and pixels count from 0 and stations from 1, so station 4 is row 3.
    w_->SetComboRow(temp - 1, comboRow);
    w_->SetSerialOf(temp - 1, bySerial ? nyni : 0);
    w_->SetStationLabelText(temp - 1, text);
    AktuSeznamIdxUniAdres();
  } else {
    int x = core::GetMapGridX(), y = core::GetMapGridY(), count = 1;
    // Starts from the grid point and finds a free place, in canvas coordinates at the present
    // scale; that is why the stored pixel is divided by MapScale further down.
    qlink::FindFreeMapPosition(x, y, count);
    const int row = w_->AddComboRow(comboRow);
    Net().MapStationCount = quint16(row + 1);
    w_->CreateStationImages();
    w_->tempStation_ = row + 1;
    // The list has 16-bit entries. A serial number is entered as 0, so it cannot be cut to a false
    // IA.
    Net().ActiveNaIaList.append(quint16(bySerial ? 0 : nyni));
    if (bySerial) w_->SetSerialOf(row, nyni);
    w_->SetStationPixel(row, QPoint(RoundHalfEven(x / MapScale), RoundHalfEven(y / MapScale)));
    w_->stations_->MoveIconCentre(row + 1, QPoint(x, y));
    w_->SetStationLabelText(row, text);
    w_->stations_->PutLabelUnderIcon(row + 1);
    w_->SetStationVisible(row, true, true);
  }
  w_->ChooseCurrentStation(w_->tempStation_);
  LogAdrBufMinule = nyni;
}

// --- serial-number path

namespace {
// Zero means that no station of the map has this serial number; the callers use that as their
// condition.
int StationOfSerial(qint32 sn) {
  for (int n = 1; n <= Stations().Count(); ++n)
    if (Stations().Station(n).Serial == sn) return n;
  return 0;
}
}  // namespace

// --- "Next station"

void TMapInteraction::ZadStanClick() {
  if (core::RunForm(*ZadStan_) != QDialog::Accepted) return;
  EditUniChange();
}

void TMapInteraction::EditUniChange() {
  bool ok = false;
  const qint32 sn = ZadStan_->UniText().toInt(&ok);
  if (!ok || sn <= 0) {
    core::ShowError(Tr("Station has invalid serial number."));
    return;
  }
  // The same number again is skipped as long as its temporary station is still connected;
  // otherwise it is worked through anew.
  if (sn == MinulaUniAdresa && w_->TempStationConnected()) return;
  MinulaUniAdresa = sn;
  ZpracujStaniciUni(sn, ZadStan_->LogText());
}

void TMapInteraction::ZpracujStaniciUni(qint32 nyni, const QString &typedIa) {
  auto &s = core::Settings;
  if (s.DruhAdresovani != core::Uni) return;
  int found = 0;
  for (int n = 1; n <= Stations().Count() && !found; ++n)
    if (n != w_->tempStation_ && Stations().Station(n).Serial == nyni) found = n;
  if (found) {
    // A station of the map: the temporary one goes.
    if (const int temp = w_->tempStation_; temp > 0) {
      // Removing the temporary station shifts those behind it: with 6 temporary and 8 found, the
      // found one is 7 afterwards.
      w_->ZruseniDocasnePripojeneStanice(false);
      if (found > temp) --found;  // the stations behind it moved up
    }
    w_->ChooseCurrentStation(found);
  } else {
    // One temporary station, reused for the next serial number.
    const QString sn = QString::number(nyni);
    // Without a typed IA the row gets "0", so it always has its three columns.
    const QString ia = typedIa.trimmed().isEmpty() ? QStringLiteral("0") : typedIa.trimmed();
    const QString row = sn + u'\t' + Tr("Station, SN=") + sn + u'\t' + ia;
    int temp = w_->tempStation_;
    if (temp >= 1 && temp <= Stations().Count()) {
      w_->SetComboRow(temp - 1, row);
    } else {
      temp = w_->AddComboRow(row) + 1;
      Net().MapStationCount = quint16(temp);
      w_->CreateStationImages();
      w_->tempStation_ = temp;
    }
    // A fixed point of the canvas as shown, whatever the scale; at scale 2 it is stored as (100,
    // 100).
    const QPoint at(200, 200);
    w_->SetSerialOf(temp - 1, nyni);
    w_->SetStationPixel(temp - 1, QPoint(RoundHalfEven(at.x() / MapScale), RoundHalfEven(at.y() / MapScale)));
    w_->stations_->MoveIconCentre(temp, at);
    w_->SetStationLabelText(temp - 1, sn);
    w_->stations_->PutLabelUnderIcon(temp);
    w_->SetStationVisible(temp - 1, true, true);
    w_->ChooseCurrentStation(temp);
  }
  AktuSeznamIdxUniAdres();
  // Requests go from the connected station to the chosen one by serial
  // number; without a connected station there is no path to start.
  const auto &link = qlink::State();
  const auto &active = link.ConnectedStations[size_t(link.ActiveStationIndex)];
  // The old path is dropped in every case, also when no new one can start below.
  w_->RemoveSnPathLines();
  s.PocUniCesta = 0;
  // The connected station itself needs no path: it is the first entry.
  if (active.Valid && !core::SameSerial(active.SN, nyni)) {
    s.UniCesta[0] = active.SN;
    s.UniCesta[1] = nyni;
    s.PocUniCesta = 2;
    w_->GenerateConnections(true);
  }
  RefreshStationIcons();
}

void TMapInteraction::Unicesta1Click() {
  auto &s = core::Settings;
  if (s.DruhAdresovani != core::Uni) {
    s.DruhAdresovani = core::Uni;
    const QSignalBlocker block(w_->CDruhAdr_);
    w_->CDruhAdr_->setCurrentIndex(core::Uni);  // its rows are the addressing kinds
  }
  const int c = StationTables.ModifikovanyObjekt.value_or(0);
  if (c < 1 || c > Stations().Count()) return;
  const qint32 sn = Stations().Station(c).Serial;
  if (sn == 0) {
    core::ShowError(Tr("Station has invalid serial number."));
    return;
  }
  // Clamped, so that the search and the append below keep within the array.
  const int count = std::min<int>(s.PocUniCesta, int(s.UniCesta.size()));
  if (std::any_of(s.UniCesta.begin(), s.UniCesta.begin() + count,
                  [sn](qint32 e) { return core::SameSerial(e, sn); }))
    return;
  // An existing path is extended at its end: with two entries the number goes to index 2 and the
  // count becomes 3. An empty path needs the connected station as its first entry.
  if (count > 0) {
    if (count >= int(s.UniCesta.size())) return;  // the path is full
    s.UniCesta[size_t(count)] = sn;
    s.PocUniCesta = quint8(count + 1);
  } else {
    const auto &link = qlink::State();
    const auto &active = link.ConnectedStations[size_t(link.ActiveStationIndex)];
    if (!active.Valid || core::SameSerial(active.SN, sn)) return;
    s.UniCesta[0] = active.SN;
    s.UniCesta[1] = sn;
    s.PocUniCesta = 2;
  }
  w_->GenerateConnections(true);
}

void TMapInteraction::MZrusitPosledniUNIClick() {
  auto &s = core::Settings;
  if (s.PocUniCesta < 2) return;
  w_->RemoveSnPathLines();
  // With the path A, B, C the mark is taken from C, its entry is cleared and the count becomes 2;
  // B then becomes the current, selected station.
  if (const int last = StationOfSerial(s.UniCesta[size_t(s.PocUniCesta - 1)]))
    Stations().Update(last, [](TStationRecord &r) { r.Selected = 0; });
  s.UniCesta[size_t(s.PocUniCesta - 1)] = 0;
  --s.PocUniCesta;
  w_->GenerateConnections(true);
  if (const int now = StationOfSerial(s.UniCesta[size_t(s.PocUniCesta - 1)])) {
    w_->ChooseCurrentStation(now);
    Stations().Update(now, [](TStationRecord &r) { r.Selected = 1; });
  }
  RefreshStationIcons();
}

void TMapInteraction::ResetSerialNumberPath() {
  w_->RemoveSnPathLines();
  // The entries themselves stay; the readers go by the count, so a count of 0 empties the path.
  core::Settings.PocUniCesta = 0;
}

// --- reference points

void TMapInteraction::Info2Click() {
  // The command is used twice, and k tells which point is being entered. The first call ends after
  // storing its point; the second goes on to compute the corners.
  const int k = FirstMapPointNext ? 0 : 1;
  QString lon = refPoint_[k].Lon, lat = refPoint_[k].Lat;
  // Cancelling leaves the stored point and the menu text as they were, so the same point is asked
  // for next time.
  if (!AskMapPoint(w_, Tr(k == 0 ? "Enter first point" : "Enter second point"), lon, lat)) return;
  refPoint_[k] = {SouradniceProStartLokalMenu, lon, lat};
  if (k == 0) {
    Info2_->setText(Tr("Second map point"));
    FirstMapPointNext = false;
    return;
  }
  Info2_->setText(Tr("First map point"));
  std::array<QString, 4> corners;
  QString error;
  // The points are in pixels of the picture at 100%.
  TMapRefPoint p1 = refPoint_[0], p2 = refPoint_[1];
  p1.Pixel = QPoint(RoundHalfEven(p1.Pixel.x() / MapScale), RoundHalfEven(p1.Pixel.y() / MapScale));
  p2.Pixel = QPoint(RoundHalfEven(p2.Pixel.x() / MapScale), RoundHalfEven(p2.Pixel.y() / MapScale));
  if (!ComputeMapCorners(p1, p2, w_->layout_.Image, corners, &error)) {
    core::ShowError(error);
    return;
  }
  if (!Dbf1.Active()) Dbf1.SetActive(true);
  // The corners are written under the keys Mapa1 to Mapa4.
  for (int i = 0; i < 4; ++i)
    Dbf1.ZapisGlobPar("MAPA", "Mapa" + QByteArray::number(i + 1), corners[size_t(i)]);
  if (!Dbf1.Save()) {  // the database has shown why
    return;
  }
  w_->Cont_->hide();
  const int current = StationTables.ModifikovanyObjekt.value_or(0);
  w_->ZruseniDocasnePripojeneStanice(false);
  if (w_->OpenNetwork()) {
    // The map view is generated for 100%, so the scale has to be reset before it.
    ResetScale();
    w_->GenerateMapView();
    w_->SetNetworkOpen(true);
  }
  // The former current station may have been the temporary one just removed, hence the check
  // against the new count.
  if (current >= 1 && current <= Stations().Count()) w_->SetCurrentStation(current);
  w_->Cont_->show();
  w_->GenerateConnections(true);
  FirstMapPointNext = true;
}

// --- station information

void TMapInteraction::stInfoClick() {
  // A temporary station has no record to show.
  const int n = StationTables.ModifikovanyObjekt.value_or(0);
  if (n < 1 || n > Net().DbStationCount) return;
  if (!Dbf1.Active()) Dbf1.SetActive(true);
  Dbf1.First();
  Dbf1.MoveBy(n - 1);
  TFormInfoStanice dialog(w_);
  dialog.Fill(ReadStationInfo(Dbf1, Net().ActiveNa));
  core::RunForm(dialog);
}

// --- antenna lobes

bool TMapInteraction::LobesShown() const { return MAnteny_->isChecked(); }

void TMapInteraction::SetLobesShown(bool on) {
  // Without the blocked signal the handler of the menu item would change the setting and redraw
  // the lobes.
  const QSignalBlocker quiet(MAnteny_);
  MAnteny_->setChecked(on);
}

void TMapInteraction::DoplnUhly() {
  const TAntennaTypes &types = AntennaTypes();
  TStationLayer *layer = w_->stations_;
  if (!Dbf1.Active()) Dbf1.SetActive(true);
  const int count = std::min<int>(Net().DbStationCount, layer->Count());
  layer->BeginBulk();
  Dbf1.First();
  // Records and stations advance together in the loop's header, so a station without a known
  // antenna type can be skipped without losing step.
  for (int n = 1; n <= count && !Dbf1.Eof(); ++n, Dbf1.Next()) {
    const int t = FindAntennaType(types, GetStationField(Dbf1, "TYP_ANTENY"));
    if (t < 0) continue;
    const int h = LobeHalfWidth(types.SeznamVyzarAnten.value(t));
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    {
      // The painter lives in a block of its own, so it has finished before the pixmap is handed to
      // the layer.
      QPainter painter(&pm);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(Qt::blue, 1));
      painter.setBrush(QColor(0, 0, 255, 60));
      // drawPie counts in sixteenths of a degree: direction 90 with half width 30 starts at 960
      // and spans 960, which is 60 degrees around the direction.
      for (int a : LobeAngles(GetStationField(Dbf1, "SMER_ANTEN")))
        painter.drawPie(QRect(0, 0, 31, 31), (a - h) * 16, 2 * h * 16);
    }
    layer->SetLobe(n, pm);
  }
  layer->EndBulk();
  // Back to front: the map, the lobes, the lines, the icons.
  w_->BringIconsToFront();
}

void TMapInteraction::ZrusUhly() { w_->stations_->ClearLobes(); }

// Reads the children once, for callers with many names to look up. Of equal names the first is
// kept, the same one FindMapControl returns; without a container the result is empty.
QHash<QString, QWidget *> MapControlsByName(controls::TLineContainer *container) {
  QHash<QString, QWidget *> byName;
  if (!container) return byName;
  for (QObject *child : container->Content()->children())
    if (child->isWidgetType() && !byName.contains(child->objectName()))
      byName.insert(child->objectName(), static_cast<QWidget *>(child));
  return byName;
}

QWidget *FindMapControl(controls::TLineContainer *container, const QString &name) {
  if (!container) return nullptr;
  for (QObject *child : container->Content()->children())
    if (child->isWidgetType() && child->objectName() == name) return static_cast<QWidget *>(child);
  return nullptr;
}

// --- reference point dialog

namespace {
class TfMapPoint : public QDialog {
 public:
  explicit TfMapPoint(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fMapPoint"));
    // The two edits declared further down exist already, because member initialisers run before
    // the constructor's body.
    auto *form = new QFormLayout(this);
    form->addRow(Tr("Longitude (DD.MM.SS)"), eLon_);
    form->addRow(Tr("Latitude (DD.MM.SS)"), eLat_);
    for (QLineEdit *e : {eLon_, eLat_}) {
      e->setInputMask(QStringLiteral("99.99.99"));
      e->setMinimumWidth(100);
    }
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(Tr("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("butOk"));
    ok->setDefault(true);
    buttons->addButton(Tr("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("butCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    core::FormBuilt(this);
  }
  QLineEdit *eLon_ = core::Named<QLineEdit>(this, u"eLon");
  QLineEdit *eLat_ = core::Named<QLineEdit>(this, u"eLat");

  // The button box is connected to QDialog::accept, which is virtual, so Ok ends up here. If a
  // coordinate is out of range the dialog stays open, and latitude is looked at only once
  // longitude is right.
  void accept() override {
    if (CoordEditInRange(eLon_, false) && CoordEditInRange(eLat_, true)) QDialog::accept();
  }
};
}  // namespace

// lon and lat carry the proposed values in and the entered ones out; after Cancel they are
// unchanged.
bool AskMapPoint(QWidget *parent, const QString &caption, QString &lon, QString &lat) {
  TfMapPoint dialog(parent);
  dialog.setWindowTitle(caption);
  dialog.eLon_->setText(lon);
  dialog.eLat_->setText(lat);
  if (core::RunForm(dialog) != QDialog::Accepted) return false;
  lon = core::CoordDotsOfShown(dialog.eLon_->displayText());
  lat = core::CoordDotsOfShown(dialog.eLat_->displayText());
  return true;
}

}  // namespace network
