#pragma once
// What the operator does on the main window's map with the mouse and the
// keyboard: making stations current and selected, moving a station, panning,
// zooming by the scale combo or a drawn rectangle, the position under the
// mouse, drawing and deleting links and cables for the fixed relay table,
// the map's reference points, the station icons' shapes and the antenna
// lobes.

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <array>
#include <functional>
#include <optional>

#include "core/ui/mainwindowlock.h"
#include "network/mapinteraction.h"

class QAction;
class QMouseEvent;
class QMenu;
class QRubberBand;
class QShortcut;

namespace controls {
class TLineContainer;
}

namespace network {

class TKestun;
class TfZadStan;

// Map mouse modes.
enum TMapMouseMode : int {
  mmNormal = 0,
  mmMove = 1,
  mmZoomArmed = 10,
  mmZoomDrawing = 11,
  mmLink = 20,
  mmLinkFirstChosen = 21,
  mmBuildFret = 30,
  mmPan = 100,
};

class TMapInteraction : public QObject {
  Q_OBJECT
 public:
  explicit TMapInteraction(TKestun *main);

  // The main window passes the events of icons and labels here first; True
  // when handled.
  bool StationEvent(int station, QObject *watched, QEvent *event);

  // Read freely; a command that changes the mode goes through
  // SetMapMouseMode, which first ends a station move (the station back).
  int MapMouseMode = mmNormal;
  int SavedMapMouseMode = mmNormal;
  void SetMapMouseMode(int mode);
  double MapScale = 1.0;
  double UserMapScale = 1.0;
  double MaxMapScale = 8.0;
  int LinkStartStation = 0;
  // With several stations on the link: the connected station that was
  // current when a station off the link was clicked (0: none), drawn with a
  // shape of its own.
  int SecondConnectedStation = 0;
  // The connected station whose modem a click on the map chose last (-1:
  // none yet).
  int OldIdxVybrane = -1;
  // The entry of the connected station with station n's serial number
  // (from 1); 1 when none has it.
  int ConnectedIndexOfStation(int n) const;
  bool FirstMapPointNext = true;
  QPoint MouseMap;                     // MouseMapX, MouseMapY
  QPoint SouradniceProStartLokalMenu;  // where the canvas popup opened

  // --- scale
  void ZmenaVelikosti(bool adjustScroll);
  void VelikostChange();
  void ReakceNaZmenuMeritka();
  // Back to "100%" without moving anything (a network is opened).
  void ResetScale();
  // The icons again at the current scale after the map was placed anew for
  // a canvas of another size; the view shows the part of the map it showed
  // (ViewPlace before).
  void AfterRelayout(QPointF place);
  // The canvas is about to take another size: the view it shows now, taken
  // by the next placement.
  void NoteViewBeforeResize();
  std::optional<QPointF> TakeNotedView();
  // The map point at the view's top left corner, as a share of the canvas.
  QPointF ViewPlace() const;
  // The stations were placed anew at 100%: they go to the shown scale, and
  // the view to the part of the map it showed (ViewPlace before).
  void KeepScaleAndView(QPointF place);
  void UlozPuvodniScrol();
  void ObnovaMeritka();

  // --- stations
  void RefreshStationIcons();
  // Every icon drawn anew from the main window's current templates (the
  // icon files were changed).
  void RedrawAllStationIcons();
  void StartStationMove();  // the station popup's "Move"
  void FinishStationMove();
  void CancelStationMove();
  void RestoreStation();  // the station popup's "Restore"
  void stInfoClick();     // the station popup's "Info": "Station information"
  void OznaceniVse();
  // "Build FRET" of the canvas popup runs the routine the relay tables
  // install; without one it does nothing.
  void VytvoreniPRETClick();
  static void SetBuildFretRoutine(std::function<void()> routine);
  static bool BuildFretRoutineInstalled();
  // A station's pixel at the current scale, in map coordinates.
  QPoint StationPixelNow(int n) const;

  // --- canvas popup
  void PopupAt(QPoint mapPos);  // remembers the point and sets the items
  QMenu *MenuPlocha() const { return MenuPlocha_; }
  QMenu *MenuStanice() const { return MenuStanice_; }
  void Smazatspoj1Click();
  void Kabel1Click();
  void MSmazVseNesymSpojeClick();
  void Oblast1Click();  // "ZOOM map"
  void Info2Click();    // "First map point" / "Second map point"
  void MNavratVsechClick();
  // --- typed addresses
  // Makes the station with the IA (or, above 65535, the serial number)
  // current; an address no station has gets one temporary map station.
  void ZpracujStaniciLog(qint32 nyniLog);
  // ActiveNaIaList and the stations' IA counts from the combo rows.
  void AktuSeznamIdxUniAdres();
  bool LogAdrMulti = false;    // a typed IA adds to the selection
  qint32 LogAdrBufMinule = 0;  // the last typed address

  // --- "Next station" (serial-number addressing only)
  // The canvas popup's "Next station": the dialog, then EditUniChange.
  void ZadStanClick();
  // The dialog's serial number, when it changed or no temporary station is
  // shown, goes to ZpracujStaniciUni.
  void EditUniChange();
  // Makes the station with the serial number current, or shows one
  // temporary station for it (row IA: typedIa); the serial-number path then
  // runs from the connected station to it.
  void ZpracujStaniciUni(qint32 nyniUni, const QString &typedIa = QString());
  qint32 MinulaUniAdresa = 0;  // the last serial number from the dialog

  // --- addressing kind
  void CDruhAdrClick();
  void CDruhAdrDblClick();
  // The station combo's hint: shortcut, name and IAs of its station.
  void AktuLogHint();

  // --- serial-number path
  void Unicesta1Click();           // "SNA path": the path reaches the current station
  void MZrusitPosledniUNIClick();  // "Delete last SN"
  void ResetSerialNumberPath();    // "Delete complete SN path"

  // --- links
  void RemoveLinkLine(int a, int b);
  void FunctionChanged();  // the function combo chose another function

  // --- antenna lobes
  bool LobesShown() const;
  // The check mark alone (at open; the lobes are drawn by the caller).
  void SetLobesShown(bool on);
  void DoplnUhly();
  void ZrusUhly();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void MouseDown(int station, QMouseEvent *e, bool fromCanvas);
  void MouseMove(int station, QMouseEvent *e);
  void MouseUp(QMouseEvent *e);
  void ClickOnStation(int p, bool ctrl);
  void LinkClick(int p);
  void MoveIconTo(int n, QPoint mapPos);
  void LockForMove(bool lock);
  void StoreStationShift(int n);
  int SelectedFunctionId() const;
  QPoint ToMap(QObject *from, QPointF pos) const;
  QPoint Scroll() const;
  void SetScroll(QPoint p);
  QString Shortcut(int n) const;
  void RedrawLinks();

  TKestun *w_;
  QMenu *MenuPlocha_, *MenuStanice_;
  QAction *VytvoreniPRET_ = nullptr;
  QAction *Oblast1_, *Smazatspoj1_, *Kabel1_, *MSmazVseNesymSpoje_, *Info2_, *MNavratVsech_, *OznaceniVse_;
  QAction *stMove_, *stVratit_, *MAnteny_;
  QAction *Unicesta1_, *MZrusitPosledniUNI_, *MZrusitUNI_, *ZadStan1_;
  TfZadStan *ZadStan_;
  QRubberBand *zoomBand_ = nullptr;
  QShortcut *enter_, *enter2_;
  QPoint panStart_;
  QPoint zoomA_, zoomB_;
  QPoint moveStart_;
  int movedStation_ = 0;
  core::TMainWindowLock moveLock_;  // the move's lock on the main window's combos
  TMapRefPoint refPoint_[2];
  QPoint puvodniScrol_;
  std::optional<QPointF> placeBeforeResize_;
  std::array<QPixmap, 7> shapes_;  // the icon shapes, white see-through
};

// The first control on the map canvas whose name is exactly `name`; null
// when none.
QWidget *FindMapControl(controls::TLineContainer *container, const QString &name);
// The same answer for every name at once: each name's first control.
QHash<QString, QWidget *> MapControlsByName(controls::TLineContainer *container);

// The "Enter first point" / "Enter second point" dialog: longitude and
// latitude as "DD.MM.SS". False when cancelled.
bool AskMapPoint(QWidget *parent, const QString &caption, QString &lon, QString &lat);

}  // namespace network
