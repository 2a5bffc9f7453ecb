/*
 * Shows captured bytes as rows of hex pairs and Windows-1250 characters, coloured by the port they
 * came from, with a blinking cursor, a selection and a draggable divider between the columns.
 * Bytes, attributes and times go into cap_; Recount and RecountRows then bring the row metrics,
 * columns, scroll range and topLeft_ up to date, and paintEvent draws from those results. Keys,
 * mouse and the cursor timer meet in MoveCursor, which updates active_ and sel_ and scrolls
 * through ScrollTo. settingScroll_ and settingSection_ are set around the display's own changes to
 * the scroll bar and header, so that their handlers do not take them for user actions.
 */
#include "controls/ui/tcomdisplay.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <algorithm>

#include "core/cp1250.h"

namespace controls {

namespace {

// Pixels of the strip that setViewportMargins reserves above the rows. PlaceHeader puts the header
// exactly there, so both must use the same value.
constexpr int HeaderHeight = 17;

// Returns 0 for a key that does not move the cursor, so 0 must stay free as a code. keyPressEvent
// also tests for the arrows with a range from ckLeft to ckDown, so other codes must not fall
// between them.
int ScrollCodeKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_PageUp:
      return ckPgUp;
    case Qt::Key_PageDown:
      return ckPgDn;
    case Qt::Key_End:
      return ckEnd;
    case Qt::Key_Home:
      return ckHome;
    case Qt::Key_Left:
      return ckLeft;
    case Qt::Key_Up:
      return ckUp;
    case Qt::Key_Right:
      return ckRight;
    case Qt::Key_Down:
      return ckDown;
    default:
      return 0;
  }
}

// QRect::right() would give the last pixel inside: for x 10 and width 20 it is 29, while this
// returns 30.
int RightOf(const QRect &r) { return r.x() + r.width(); }  // exclusive

}  // namespace

// The order matters: the header must exist before its filter and signal are set up, and the
// closing Recount needs the scroll bar and header ready. A font change made here can already reach
// Recount through changeEvent, at a time when header_ is still null.
TComDisplay::TComDisplay(QWidget *parent) : QAbstractScrollArea(parent) {
  const QPalette pal = palette();
  // The order of this list is the index that SetColor takes.
  colors_ = {pal.color(QPalette::Base),
             QColor(Qt::black),
             QColor(Qt::red),
             pal.color(QPalette::Text),
             pal.color(QPalette::Highlight),
             pal.color(QPalette::HighlightedText)};
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Qt does not erase the background of an opaque widget, so paintEvent has to fill its whole area
  // first, even with no data or with painting locked.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setCursor(Qt::IBeamCursor);
  resize(150, 150);

  // The header needs just one section, whose width is the position of the divider between hex and
  // characters.
  headerModel_ = new QStandardItemModel(0, 1, this);
  header_ = new QHeaderView(Qt::Horizontal, this);
  header_->setModel(headerModel_);
  header_->setSectionsClickable(false);
  header_->setHighlightSections(false);
  header_->setStretchLastSection(false);
  // Lets the divider go all the way to the left edge, as SetSection accepts a width of 0.
  header_->setMinimumSectionSize(0);
  // The divider is dragged by our own handling: it must stay grabbable even
  // when the section is one pixel wide.
  header_->setSectionResizeMode(QHeaderView::Fixed);
  headerModel_->setHeaderData(0, Qt::Horizontal, QString());
  header_->resizeSection(0, section_);
  // Without tracking, moves arrive only while a button is held, and eventFilter could not change
  // the pointer's shape over the divider.
  header_->viewport()->setMouseTracking(true);
  header_->viewport()->installEventFilter(this);
  connect(header_, &QHeaderView::sectionResized, this, &TComDisplay::OnHeaderResized);
  setViewportMargins(0, HeaderHeight, 0, 0);
  trackLine_ = new QWidget(this);
  trackLine_->setObjectName(QStringLiteral("trackLine"));
  // The line lies under the pointer during a drag and must not take its mouse events.
  trackLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
  trackLine_->setAutoFillBackground(true);
  QPalette linePalette = trackLine_->palette();
  linePalette.setColor(QPalette::Window, ActiveBorderColor());
  trackLine_->setPalette(linePalette);
  trackLine_->hide();

  QScrollBar *sb = verticalScrollBar();
  sb->installEventFilter(this);
  sb->setMinimum(0);
  sb->setSingleStep(1);
  // Qt emits actionTriggered before the value changes, so lastAction_ already holds the cause when
  // the valueChanged handler below reports it.
  connect(sb, &QScrollBar::actionTriggered, this, [this](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub:
        lastAction_ = scLineUp;
        break;
      case QAbstractSlider::SliderSingleStepAdd:
        lastAction_ = scLineDown;
        break;
      case QAbstractSlider::SliderPageStepSub:
        lastAction_ = scPageUp;
        break;
      case QAbstractSlider::SliderPageStepAdd:
        lastAction_ = scPageDown;
        break;
      case QAbstractSlider::SliderToMinimum:
        lastAction_ = scTop;
        break;
      case QAbstractSlider::SliderToMaximum:
        lastAction_ = scBottom;
        break;
      case QAbstractSlider::SliderMove:
        lastAction_ = scTrack;
        doNotCallScroll_ = true;  // a dragged thumb wins over the cursor
        break;
      default:
        lastAction_ = scPosition;
    }
  });
  // Reports scrolling by the user. ScrollTo sets settingScroll_ and emits Scrolled itself, so
  // without this test one move would be reported twice.
  connect(sb, &QScrollBar::valueChanged, this, [this](int value) {
    if (!settingScroll_) emit Scrolled(lastAction_, value);
  });
  // Letting go of the thumb allows MoveCursor to scroll again and reports the final row.
  connect(sb, &QScrollBar::sliderReleased, this, [this] {
    doNotCallScroll_ = false;
    emit Scrolled(scEndScroll, TopRow());
  });

  // One timer serves both the blink and the repeat of a held key or mouse button. It is single
  // shot, so whoever handles a tick decides whether another one follows.
  tmCursor_.setInterval(200);
  tmCursor_.setSingleShot(true);
  connect(&tmCursor_, &QTimer::timeout, this, &TComDisplay::CursorTick);
  Recount();
}

TComDisplay::~TComDisplay() {
  tmCursor_.stop();
  delete control_.data();
}

// ---------------------------------------------------------------- data

int TComDisplay::AppendStreams(const char *chars, const char *attrs, const char *times, int count) {
  // The streams may come separately, with null for those left out. The old sizes are read before
  // the append changes them, since the repaint starts where the new entries begin. A time takes 4
  // bytes, so 40 bytes of times are 10 entries.
  const int oldChars = cap_.Count();
  const int oldAttrs = int(cap_.Attrs().size());
  const int oldTimes = int(cap_.Times().size() / 4);
  const int written = cap_.AppendStreams(chars, attrs, times, count);
  if (written > 0) AfterAppend(chars ? oldChars : attrs ? oldAttrs : oldTimes);
  return written;
}

int TComDisplay::FillStreams(const char *chars, const char *attr, const char *time, int count) {
  const int old = cap_.Count();
  const int written = cap_.FillStreams(chars, attr, time, count);
  if (written > 0) AfterAppend(old);
  return written;
}

int TComDisplay::FillAttrs(const char *chars, quint8 attr, int count) {
  // FillStreams gets the address of this single local byte, so it may read one attribute for the
  // whole fill and must not keep the pointer after the call.
  const char a = char(attr);
  return FillStreams(chars, &a, nullptr, count);
}

void TComDisplay::AppendString(const QString &s) {
  // The length passed on is that of the converted bytes, not of the string.
  const QByteArray bytes = core::ToCp1250(s);
  AppendStreams(bytes.constData(), nullptr, nullptr, int(bytes.size()));
}

// The scroll range must grow before the cursor moves, or the view could not reach the new rows.
// With 100 old bytes startPosition is 100: a cursor on byte 99 follows the new data, one on byte
// 50 stays. On an empty display the cursor is at 0 and follows as well.
void TComDisplay::AfterAppend(int startPosition) {
  RecountRows();
  PaintRange(startPosition, cap_.Count() - 1);
  // Follow the end while the cursor stood on the last old byte.
  if (active_ >= startPosition - 1 && !HasSelection()) MoveCursor(ckEnd, Qt::ControlModifier);
}

// Drops the n oldest bytes and shifts cursor, selection and view with the rest. With 100 bytes and
// n = 30, a selection of 40..50 becomes 10..20 and one of 10..40 becomes 0..10; one of 10..20 is
// gone entirely and collapses onto the cursor.
void TComDisplay::ClrParStreams(int n) {
  const int count = cap_.Count();
  if (n <= 0 || count == 0) return;
  const TComSelection before = sel_;
  // A single cursor ends on the last byte, wherever it stood; a wider
  // selection stays on the bytes it covers.
  const bool followEnd = !HasSelection();
  // Kept in a local because RecountScrollBar may clamp the scroll value, and scrollContentsBy then
  // overwrites topLeft_.
  const int topLeft = topLeft_;
  cap_.KeepFrom(n);
  const int left = cap_.Count();
  const int last = std::max(left - 1, 0);
  // The cached rows and columns belong to the old positions; LocateActive fills in the cursor's
  // place again once the view has settled.
  wrap_ = TWrapStruct();
  if (followEnd) {
    active_ = last;
    sel_ = {active_, active_};
  } else {
    // Positions shift with the data, so they stay on the same bytes.
    active_ = std::clamp(active_ - n, 0, last);
    if (sel_.End - n < 0) {
      sel_ = {active_, active_};
      dragged_ = false;
    } else {
      sel_ = {std::clamp(sel_.Start - n, 0, last), std::clamp(sel_.End - n, 0, last)};
    }
  }
  // Range first, value second: the scroll bar clamps a value to the range it has at that moment.
  // The row of the old top byte goes back to the top, or row 0 if that byte was dropped.
  RecountScrollBar();
  SetScrollValue(left ? cap_.LocatePosition(std::max(topLeft - n, 0)).Row : 0);
  CorrectPosition();
  // A following cursor must stay in sight. With 10 rows on the canvas and the cursor on row 25,
  // the view starts at row 16 and shows 16 to 25.
  if (followEnd) {
    const int row = cap_.LocatePosition(active_).Row;
    if (row >= TopRow() + rowsOnCanvas_) SetScrollValue(row - rowsOnCanvas_ + 1);
  }
  LocateActive();
  viewport()->update();
  // Emitted last, so that a slot reading the display finds positions, view and selection already
  // in agreement.
  if (!(before == sel_)) emit SelectionChange();
}

void TComDisplay::Clear() {
  const TComSelection before = sel_;
  cap_.Clear();
  wrap_ = TWrapStruct();
  topLeft_ = 0;
  active_ = 0;
  // A selection kept over the emptied data would light up new bytes the
  // user never chose and keep the view from following the new traffic.
  sel_ = {0, 0};
  dragged_ = false;
  RecountRows();
  viewport()->update();
  if (!(before == sel_)) emit SelectionChange();
}

// New bytes can change where rows begin, so the cached place is dropped and the scroll range
// recounted, which also brings the cursor back inside the data. Attributes and times do not move
// rows, so their setters just repaint.
void TComDisplay::SetChars(const QByteArray &chars) {
  cap_.SetChars(chars);
  wrap_ = TWrapStruct();
  RecountRows();
  viewport()->update();
}

void TComDisplay::SetAttrs(const QByteArray &attrs) {
  cap_.SetAttrs(attrs);
  viewport()->update();
}

void TComDisplay::SetTimes(const QByteArray &times) {
  cap_.SetTimes(times);
  viewport()->update();
}

QStringList TComDisplay::DataStringList() const {
  QString text = core::FromCp1250(cap_.Chars());
  // The pair CR LF has to be replaced first, or it would count as two line ends. "a\r\nb\r"
  // becomes "a\nb\n", loses its final break and gives the two lines a and b.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  if (text.endsWith(u'\n')) text.chop(1);
  // An empty capture gives an empty list, while one that holds nothing but a line end gives a
  // single empty line.
  return text.isEmpty() && cap_.Count() == 0 ? QStringList() : text.split(u'\n');
}

void TComDisplay::SetDataStringList(const QStringList &lines) {
  SetChars(core::ToCp1250(lines.join(QStringLiteral("\r\n"))));
}

// ---------------------------------------------------------------- settings

void TComDisplay::SetColor(int index, const QColor &c) {
  colors_[size_t(index)] = c;
  viewport()->update();
}

// section_ keeps the width asked for even if the header has no room for it. With 400 asked and a
// viewport of 300 the header gets 300, and Recount widens it again when the window grows. With
// autoSize_ on, Recount replaces the value by the computed width.
void TComDisplay::SetSection(int value) {
  section_ = std::max(value, 0);
  settingSection_ = true;
  header_->resizeSection(0, std::min(section_, viewport()->width()));
  settingSection_ = false;
  Recount();
  viewport()->update();
  emit SectionResized(section_);
}

// settingSection_ marks a resize made by this class, whose caller does the recount and the signal
// itself. Taking such a resize here would also store a width that was cut to the viewport.
void TComDisplay::OnHeaderResized(int logical, int, int newSize) {
  if (settingSection_ || logical != 0) return;
  section_ = newSize;
  Recount();
  viewport()->update();
  emit SectionResized(newSize);
}

// The width counts from the header's left edge. The line is a child of the whole control, so the
// header's own offset is added.
void TComDisplay::TrackDivider(int width) {
  // A line over the whole control marks where the divider would go; the
  // columns change only when it is let go.
  const int x = header_->geometry().x() + width;
  trackLine_->setGeometry(x, 0, 1, height());
  trackLine_->show();
  // Puts the line above the viewport and header, its siblings, which could cover it otherwise.
  trackLine_->raise();
  emit SectionTracked(width);
}

// Filters two objects, the scroll bar and the header's viewport. Returning true keeps an event
// from its widget; leaving the switch with break passes it on to the base class.
bool TComDisplay::eventFilter(QObject *watched, QEvent *event) {
  if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
    // The wheel scrolls the same over the scroll bar as over the rows.
    wheelEvent(static_cast<QWheelEvent *>(event));
    // Stops the scroll bar from scrolling a second time for the same event.
    return true;
  }
  if (!header_ || watched != header_->viewport()) return QAbstractScrollArea::eventFilter(watched, event);
  // Pixels on each side of the divider that still grab it: a divider at 100 reacts from 96 to 104.
  constexpr int grip = 4;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto *e = static_cast<QMouseEvent *>(event);
      const int x = int(e->position().x());
      if (e->button() != Qt::LeftButton || std::abs(x - header_->sectionSize(0)) > grip) break;
      draggingDivider_ = true;
      TrackDivider(header_->sectionSize(0));
      return true;
    }
    case QEvent::MouseMove: {
      auto *e = static_cast<QMouseEvent *>(event);
      const int x = int(e->position().x());
      if (!draggingDivider_) {
        const bool near = std::abs(x - header_->sectionSize(0)) <= grip;
        if (near)
          header_->viewport()->setCursor(Qt::SplitHCursor);
        else
          header_->viewport()->unsetCursor();
        break;
      }
      // The header's viewport goes on getting moves after the pointer has left it during a drag,
      // so x can be negative or beyond the header.
      TrackDivider(std::clamp(x, 0, header_->width()));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!draggingDivider_) break;
      draggingDivider_ = false;
      trackLine_->hide();
      const int width =
          std::clamp(int(static_cast<QMouseEvent *>(event)->position().x()), 0, header_->width());
      // Muted because OnHeaderResized would recount and emit SectionResized as well, and it would
      // not run at all if the width came out unchanged.
      settingSection_ = true;
      header_->resizeSection(0, width);
      settingSection_ = false;
      section_ = width;
      Recount();
      viewport()->update();
      emit SectionResized(section_);
      return true;
    }
    default:
      break;
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

// With autoCharsOnRow_ on, Recount picks the length again from the control's width and replaces
// this value. sizeHint depends on the row length, hence updateGeometry.
void TComDisplay::SetCharsOnRow(int value) {
  cap_.SetCharsOnRow(value);
  Recount();
  updateGeometry();
  viewport()->update();
}

void TComDisplay::SetRowLevel(int value) {
  rowLevel_ = value;
  Recount();
  viewport()->update();
}

void TComDisplay::SetRowSpacing(int value) {
  rowSpacing_ = value;
  Recount();
  viewport()->update();
}

void TComDisplay::SetVerticalLine(int value) {
  verticalLine_ = value;
  viewport()->update();
}

void TComDisplay::SetDisplayFont(const QFont &font) {
  // Reset before setFont, because the font change can run Recount from changeEvent at once, and
  // that must not start from the level of the old font.
  rowLevel_ = -1;
  setFont(font);
  Recount();
  viewport()->update();
}

// The selection is highlighted through the same state as the cursor, so hiding the cursor hides
// the highlight too. With focus the next timer tick lights it again; without focus it is lit at
// once and stays steady.
void TComDisplay::SetShowCursor(bool value) {
  showCursor_ = value;
  if (!value) {
    tmCursor_.stop();
    DrawCursorState(false);
  } else if (focused_) {
    tmCursor_.start();
  } else {
    DrawCursorState(true);
  }
}

void TComDisplay::SetMonitorPorts(TMonitorPorts value) {
  monitorPorts_ = value;
  Recount();
  viewport()->update();
}

void TComDisplay::SetDisplayColumns(TDisplayColumns value) {
  displayColumns_ = value;
  Recount();
  updateGeometry();
  viewport()->update();
}

void TComDisplay::SetAutoSize(bool value) {
  autoSize_ = value;
  Recount();
  updateGeometry();
  viewport()->update();
}

void TComDisplay::SetTimeDelay(int value) {
  timeDelay_ = value;
  viewport()->update();
}

// This changes just how selected bytes are highlighted, so repainting their rows is enough.
void TComDisplay::SetSelectPorts(TSelectPorts value) {
  selectPorts_ = value;
  PaintRange(sel_.Start, sel_.End);
}

void TComDisplay::SetShowHeader(bool value) {
  showHeader_ = value;
  header_->setVisible(value);
  // The margin moves the viewport, and PlaceHeader reads the viewport's geometry, so the margin
  // has to be set first.
  setViewportMargins(0, value ? HeaderHeight : 0, 0, 0);
  PlaceHeader();
  Recount();
  viewport()->update();
}

void TComDisplay::SetWrapCharacter(int value) {
  if (value == cap_.WrapCharacter()) return;
  cap_.SetWrapCharacter(value);
  wrap_ = TWrapStruct();
  Recount();
  viewport()->update();
}

void TComDisplay::SetAutoCharsOnRow(bool value) {
  autoCharsOnRow_ = value;
  Recount();
  updateGeometry();
  viewport()->update();
}

// While locked, paintEvent fills the background and stops, and PaintRange and scrollContentsBy ask
// for no repaint. Positions are still kept current, so one full update on unlocking shows the
// right picture.
void TComDisplay::SetLockPaint(bool value) {
  lockPaint_ = value;
  if (!value) viewport()->update();
}

// Copies settings, not captured data or the selection. The target is locked so that no half-copied
// state is drawn, most fields are written directly to avoid a recount for each, and the last step
// gives the target this display's own lock state.
void TComDisplay::AssignTo(TComDisplay &target) const {
  target.SetLockPaint(true);
  target.colors_ = colors_;
  target.setVerticalScrollBarPolicy(verticalScrollBarPolicy());
  target.showHeader_ = showHeader_;
  target.header_->setVisible(showHeader_);
  target.setViewportMargins(0, showHeader_ ? HeaderHeight : 0, 0, 0);
  target.section_ = section_;
  target.cap_.SetCharsOnRow(cap_.CharsOnRow());
  target.rowLevel_ = rowLevel_;
  target.rowSpacing_ = rowSpacing_;
  target.verticalLine_ = verticalLine_;
  target.setFont(font());
  target.showCursor_ = showCursor_;
  target.monitorPorts_ = monitorPorts_;
  target.displayColumns_ = displayColumns_;
  target.autoSize_ = autoSize_;
  target.timeDelay_ = timeDelay_;
  target.wantArrows_ = wantArrows_;
  target.setFocusPolicy(focusPolicy());
  target.setEnabled(isEnabled());
  target.setVisible(isVisible());
  target.setContextMenuPolicy(contextMenuPolicy());
  target.setToolTip(toolTip());
  target.cap_.SetWrapCharacter(cap_.WrapCharacter());
  target.glyphsReady_ = false;
  target.Recount();
  target.bufferCanvas_ = bufferCanvas_;
  target.SetLockPaint(lockPaint_);
}

// ---------------------------------------------------------------- geometry

int TComDisplay::TopRow() const { return verticalScrollBar()->value(); }

void TComDisplay::PlaceHeader() {
  const QRect vp = viewport()->geometry();
  header_->setGeometry(vp.x(), vp.y() - HeaderHeight, vp.width(), HeaderHeight);
}

// Recomputes the layout in order of dependence: font metrics, rows on the canvas, bytes per row,
// columns, header, scroll range and finally the position. Needed after a change of font, size or
// layout setting; RecountRows does when only the data changed.
void TComDisplay::Recount() {
  const QFontMetrics fm(font());
  metrics_ = CountComMetrics(fm.height(), fm.horizontalAdvance(QStringLiteral("MMMM")), rowSpacing_,
                             rowLevel_, monitorPorts_);
  rowLevel_ = metrics_.RowLevel;
  const QRect canvas = viewport()->rect();
  // Whole rows only: 205 pixels with rows of 20 give 10. The cut-off row below them has index
  // rowsOnCanvas_, which is why the painting code accepts that index too.
  rowsOnCanvas_ = canvas.height() / metrics_.RowHeight;
  // Saved before the scroll range changes, which can overwrite topLeft_. The same byte is put back
  // at the top afterwards: byte 64 is on row 4 with 16 bytes per row and on row 8 with 8.
  const int topRowByte = topLeft_;
  if (autoCharsOnRow_) {
    const int sbWidth = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    cap_.SetCharsOnRow(PickCharsOnRow(width(), metrics_, displayColumns_, sbWidth));
  }
  cols_ = CountComColumns(displayColumns_, autoSize_, section_, cap_.CharsOnRow(), metrics_, canvas,
                          canvas.width());
  if (autoSize_) section_ = cols_.Section;
  const int shown = std::min(section_, canvas.width());
  // header_ is null when the constructor's font change gets here.
  if (header_ && header_->sectionSize(0) != shown) {
    settingSection_ = true;
    header_->resizeSection(0, shown);
    settingSection_ = false;
  }
  RecountScrollBar();
  SetScrollValue(cap_.Count() ? cap_.LocatePosition(topRowByte).Row : 0);
  CorrectPosition();
}

void TComDisplay::RecountRows() {
  RecountScrollBar();
  CorrectPosition();
}

// The maximum leaves a full last page: 100 rows with 10 on the canvas scroll from 0 to 90. A page
// step is one row less than the canvas, so a row of the old page stays visible. Shrinking the
// range can change the value, so the signal is muted.
void TComDisplay::RecountScrollBar() {
  QScrollBar *sb = verticalScrollBar();
  const int total = cap_.RowsTotal();
  settingScroll_ = true;
  sb->setRange(0, std::max(0, total - rowsOnCanvas_));
  sb->setPageStep(std::max(rowsOnCanvas_ - 1, 1));
  sb->setEnabled(total > rowsOnCanvas_);
  settingScroll_ = false;
}

// Clamps the cursor into the data and takes topLeft_ from the scroll bar again. With no data both
// become 0.
void TComDisplay::CorrectPosition() {
  const int count = cap_.Count();
  active_ = std::clamp(active_, 0, std::max(count - 1, 0));
  topLeft_ = count ? cap_.LocateRow(TopRow(), 0) : 0;
}

// Scrolls without emitting Scrolled, unlike ScrollTo. The bar may clamp the row, so topLeft_ is
// read from TopRow() and not from the argument, and the range has to be right before the call.
void TComDisplay::SetScrollValue(int row) {
  settingScroll_ = true;
  verticalScrollBar()->setValue(row);
  settingScroll_ = false;
  topLeft_ = cap_.Count() ? cap_.LocateRow(TopRow(), 0) : 0;
}

// Qt calls this when a scroll bar value changes, with dy as old value minus new. The bar counts
// rows, so dy is turned into pixels: going from row 10 to 13 gives -3, and rows of 16 pixels move
// up by 48. The positions are updated before the lock is tested, so they hold even when nothing is
// drawn.
void TComDisplay::scrollContentsBy(int, int dy) {
  topLeft_ = cap_.Count() ? cap_.LocateRow(TopRow(), 0) : 0;
  wrap_.TopLeftPos = topLeft_;
  wrap_.TopLeftRow = TopRow();
  if (lockPaint_) return;
  // Less than a screen: move the pixels and paint only the uncovered rows.
  if (dy != 0 && std::abs(dy) < rowsOnCanvas_)
    viewport()->scroll(0, dy * metrics_.RowHeight);
  else
    viewport()->update();
}

// Call it after the scroll position is set. RelativeRow is negative or beyond the canvas when the
// cursor is scrolled out of sight.
void TComDisplay::LocateActive() {
  const TRowPos at = cap_.LocatePosition(active_);
  wrap_.ActivePos = active_;
  wrap_.AbsoluteRow = at.Row;
  wrap_.Column = at.Column;
  wrap_.TopLeftPos = topLeft_;
  wrap_.TopLeftRow = TopRow();
  wrap_.RelativeRow = at.Row - TopRow();
}

int TComDisplay::PixelRowOf(int pos) const { return cap_.LocatePosition(pos).Row - TopRow(); }

// Finds the byte under a point of the viewport, or -1 where there is none. With the hex column at
// 0, cells of 20 pixels, rows of 16 and top row 10, the point (45, 50) is column 2 of row 13.
int TComDisplay::CountPosition(int x, int y) const {
  const int count = cap_.Count();
  if (count == 0) return -1;
  int column = -1;
  const QRect &h = cols_.Hex, &a = cols_.Ascii;
  if (cols_.ShowHex && x > h.x() && x < RightOf(h))
    column = (x - h.x()) / metrics_.HexWidth;
  else if (cols_.ShowAscii && x > a.x() && x < RightOf(a))
    column = (x - a.x()) / metrics_.AsciiWidth;
  // The column's rectangle may be wider than its cells, so a point to the right of the last cell
  // is turned down here.
  if (column < 0 || column >= cap_.CharsOnRow()) return -1;
  const int row = y / metrics_.RowHeight + TopRow();
  const int byte = cap_.LocateRow(row, column);
  return byte < count ? byte : -1;
}

// Gives whole rows over the full width, including a partly visible bottom row, and an empty
// rectangle when the selection is out of view.
QRect TComDisplay::SelRect() const {
  if (cap_.Count() == 0) return {};
  const int first = std::max(PixelRowOf(sel_.Start), 0);
  const int last = std::min(PixelRowOf(sel_.End), rowsOnCanvas_);
  if (last < first) return {};
  const QRect r(0, first * metrics_.RowHeight, viewport()->width(), (last - first + 1) * metrics_.RowHeight);
  return r.intersected(viewport()->rect());
}

// ---------------------------------------------------------------- cursor and selection

void TComDisplay::DrawCursorState(bool state) {
  // This flag lights both the cursor, which is a selection of one byte, and a wider selection. It
  // cannot be on while showCursor_ is off.
  cursorState_ = state && showCursor_;
  PaintRange(sel_.Start, sel_.End);
}

void TComDisplay::RecountSelection(int oldPosition, int newPosition, bool extend) {
  const TComSelection before = sel_;
  sel_ = ComNavigation::RecountSelection(sel_, oldPosition, newPosition, extend);
  // In the dark half of a blink the cursor is lit at once, so that it can be seen moving. The
  // highlight then changes everywhere, so the old and the new range are both repainted in full.
  if (!cursorState_) {
    DrawCursorState(showCursor_);
    PaintRange(before.Start, before.End);
    return;
  }
  if (before == sel_) return;
  // Only the bytes that left or joined the selection.
  if (sel_.End < before.Start || before.End < sel_.Start) {
    PaintRange(before.Start, before.End);
    PaintRange(sel_.Start, sel_.End);
    return;
  }
  // Where the ranges overlap, just the moved ends are repainted: from 10..20 to 10..25 that is
  // byte 10 and bytes 20 to 25.
  PaintRange(std::min(before.Start, sel_.Start), std::max(before.Start, sel_.Start));
  PaintRange(std::min(before.End, sel_.End), std::max(before.End, sel_.End));
}

// Common path of keys, mouse, timer repeat and following new data. The timer is stopped first and
// started again at the end, so the lit cursor stays for a full interval after a move.
void TComDisplay::MoveCursor(int code, Qt::KeyboardModifiers shift) {
  const int count = cap_.Count();
  if (!ComNavigation::MoveAllowed(code, active_, count)) return;
  tmCursor_.stop();
  const int old = active_;
  const TComSelection before = sel_;
  const int mouseByte = code == ckMouse ? CountPosition(mouse_.x(), mouse_.y()) : -1;
  active_ = ComNavigation::NextCursor(cap_, code, shift & Qt::ControlModifier, active_, rowsOnCanvas_,
                                      mouseByte, wrap_.HoldColumn);
  RecountSelection(old, active_, shift & Qt::ShiftModifier);
  LocateActive();

  const int top = TopRow();
  const int row = wrap_.AbsoluteRow;
  // Height of the zone at the top where a held mouse scrolls up. Without the header it is 5
  // pixels; with it 5 - 17 is cut to 0, so the pointer has to be above the viewport.
  const int above = std::max(5 - (showHeader_ ? HeaderHeight : 0), 0);
  // -1 means no scrolling. A cursor above the view brings its row to the top, the mouse in the
  // upper zone moves one row up per call, and a cursor below the view becomes the last whole row:
  // with top 10, 10 rows and cursor row 22 the new top is 13.
  int target = -1;
  if (active_ < topLeft_)
    target = row;
  else if (code == ckMouse && mouse_.y() < above)
    target = std::max(top - 1, 0);
  else if (row >= top + rowsOnCanvas_)
    target = row - rowsOnCanvas_ + 1;
  // A thumb being dragged decides the position, so the cursor does not scroll then.
  if (target >= 0 && target != top && !doNotCallScroll_) ScrollTo(scPosition, target);

  // A wider selection stays lit and needs no blink, but a held key or button still needs the timer
  // for its repeat.
  if (sel_.Start == sel_.End || lastArrow_ != 0) tmCursor_.start();
  if (!(before == sel_)) emit SelectionChange();
}

// Shared end of the position setters. They first switch the highlight off, which repaints the old
// rows, and this switches it on again, which repaints the new ones. The signal is sent just for a
// real change.
void TComDisplay::AfterSelectionSet(bool wasOn, TComSelection old) {
  if (showCursor_ && (wasOn || sel_.Start != sel_.End)) DrawCursorState(true);
  if (!(old == sel_)) emit SelectionChange();
}

// Start must not pass End, so End is pushed along: from 10..20, a start of 25 gives 25..25.
// SetSelEnd does the reverse, and an end of 5 gives 5..5.
void TComDisplay::SetSelStart(int value) {
  const bool wasOn = cursorState_;
  const TComSelection old = sel_;
  // Has to come before the change, because it repaints the rows of the current sel_.
  if (wasOn) DrawCursorState(false);
  sel_.Start = std::clamp(value, 0, std::max(cap_.Count() - 1, 0));
  sel_.End = std::max(sel_.Start, sel_.End);
  AfterSelectionSet(wasOn, old);
}

void TComDisplay::SetSelEnd(int value) {
  const bool wasOn = cursorState_;
  const TComSelection old = sel_;
  if (wasOn) DrawCursorState(false);
  sel_.End = std::clamp(value, 0, std::max(cap_.Count() - 1, 0));
  sel_.Start = std::min(sel_.Start, sel_.End);
  AfterSelectionSet(wasOn, old);
}

// Moves active_ and scrolls just far enough to show it; sel_ keeps its range.
void TComDisplay::SetActiveByte(int value) {
  const bool wasOn = cursorState_;
  const TComSelection old = sel_;
  if (wasOn) DrawCursorState(false);
  active_ = std::clamp(value, 0, std::max(cap_.Count() - 1, 0));
  LocateActive();
  const int row = wrap_.AbsoluteRow;
  if (row < TopRow())
    ScrollTo(scPosition, row);
  else if (row > TopRow() + rowsOnCanvas_ - 1)
    ScrollTo(scPosition, row - (rowsOnCanvas_ - 1));
  AfterSelectionSet(wasOn, old);
}

// The row holding the byte goes to the top, except near the end of the data, where ScrollTo stops
// at the last full page and the byte stands lower.
void TComDisplay::SetTopLeftByte(int value) {
  const bool wasOn = cursorState_;
  const TComSelection old = sel_;
  if (wasOn) DrawCursorState(false);
  const int byte = std::clamp(value, 0, std::max(cap_.Count() - 1, 0));
  ScrollTo(scPosition, cap_.LocatePosition(byte).Row);
  AfterSelectionSet(wasOn, old);
}

// The position is clamped as the bar would do it, so the signal carries the row really reached.
// Scrolled is emitted even if the view was already there. The codes scTrack and scEndScroll hold
// off and allow again the scrolling done by the cursor.
void TComDisplay::ScrollTo(int code, int position) {
  position = std::clamp(position, 0, std::max(0, cap_.RowsTotal() - rowsOnCanvas_));
  if (code == scTrack) doNotCallScroll_ = true;
  if (code == scEndScroll) doNotCallScroll_ = false;
  if (position != TopRow()) {
    settingScroll_ = true;
    verticalScrollBar()->setValue(position);  // scrollContentsBy moves the picture
    settingScroll_ = false;
  }
  emit Scrolled(code, position);
}

// Repeats the held key or button, or else blinks. For a held mouse button the last pointer
// position is used again, so the view goes on scrolling with the pointer at rest. A hidden or
// unfocused cursor returns without a restart, which ends the ticks.
void TComDisplay::CursorTick() {
  if (!showCursor_ || !focused_) return;
  if (lastArrow_ != 0) {
    MoveCursor(lastArrow_, lastShift_);
  } else {
    // A single cursor toggles; a wider selection is lit and remains so.
    DrawCursorState(!cursorState_ || sel_.Start != sel_.End);
  }
  if (sel_.Start == sel_.End || lastArrow_ != 0) tmCursor_.start();
}

// ---------------------------------------------------------------- events

void TComDisplay::keyPressEvent(QKeyEvent *event) {
  const int code = ScrollCodeKey(event->key());
  if (!wantArrows_ && code >= ckLeft && code <= ckDown) {
    event->ignore();  // the arrows belong to the window then
    return;
  }
  // Any key ends the repeat of a key held before it, Shift included; only a
  // move key starts a repeat of its own.
  doNotCallScroll_ = false;
  lastArrow_ = 0;
  lastShift_ = event->modifiers();
  if (code == 0) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // Home and End jump once. The other moves are repeated by CursorTick until the key is released,
  // another key is pressed or the focus is lost.
  if (code != ckEnd && code != ckHome) lastArrow_ = code;
  dragged_ = false;
  MoveCursor(code, event->modifiers());
  event->accept();
}

void TComDisplay::keyReleaseEvent(QKeyEvent *event) {
  // A held key can send release events between its repeats; acting on them would end the movement
  // early.
  if (event->isAutoRepeat()) return;
  lastArrow_ = 0;
  if (sel_.Start == sel_.End) tmCursor_.start();
  QAbstractScrollArea::keyReleaseEvent(event);
}

void TComDisplay::mousePressEvent(QMouseEvent *event) {
  setFocus(Qt::MouseFocusReason);
  mouse_ = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    leftHeld_ = true;
    pressedAt_ = mouse_;
    dragged_ = false;
    lastShift_ = {};
    // Makes CursorTick repeat the move while the button is down. The press itself does not extend
    // the selection, whatever modifiers are held; that starts with the first mouse move.
    lastArrow_ = ckMouse;
    MoveCursor(ckMouse, {});
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void TComDisplay::mouseMoveEvent(QMouseEvent *event) {
  mouse_ = event->position().toPoint();
  // leftHeld_ makes sure the press began in this display.
  if (leftHeld_ && (event->buttons() & Qt::LeftButton)) {
    // Dragging extends the selection like Shift does; a drag that stays
    // within one byte still selects that byte.
    if (mouse_ != pressedAt_) dragged_ = true;
    lastShift_ = Qt::ShiftModifier;
    lastArrow_ = ckMouse;
    MoveCursor(ckMouse, lastShift_);
  }
}

void TComDisplay::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    leftHeld_ = false;
    lastShift_ = {};
    lastArrow_ = 0;
    if (sel_.Start == sel_.End) tmCursor_.start();
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

// The helper below adds to the kept rest only when both have the same sign: with 100 kept, 40 more
// makes 140, but -40 starts afresh at -40, so a turn back acts without first using up the old
// rest.
void TComDisplay::wheelEvent(QWheelEvent *event) {
  // A notch of a wheel is 120 units. Fine wheels and touchpads send it in
  // small parts and a fast spin comes as one large event, so the parts are
  // summed and every whole notch scrolls one step; the rest waits for the
  // next event in the same direction.
  const auto sum = [](int &kept, int delta) { kept = (kept > 0) == (delta > 0) ? kept + delta : delta; };
  int rows = 0;
  const int pixels = event->pixelDelta().y();
  if (pixels != 0) {
    // A touchpad that gives pixels moves the rows with the finger.
    wheelAngle_ = 0;
    sum(wheelPixels_, pixels);
    const int height = std::max(1, metrics_.RowHeight);
    // Positive pixels move the picture down, towards earlier rows, hence the minus. With rows of
    // 16 pixels, 50 pixels give 3 rows up and 2 pixels stay for the next event.
    rows = -(wheelPixels_ / height);
    wheelPixels_ %= height;
  } else {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
      event->ignore();
      return;
    }
    wheelPixels_ = 0;
    sum(wheelAngle_, delta);
    // A sum of 300 gives 2 notches and leaves 60.
    const int notches = wheelAngle_ / WheelNotch;
    wheelAngle_ %= WheelNotch;
    const int page = verticalScrollBar()->pageStep();
    const int small = verticalScrollBar()->singleStep();
    // One notch scrolls 5 rows, or a page on a display whose page is shorter than that; with Ctrl
    // it scrolls a page. For a page step of 9 that makes 5 and 9 rows.
    const int step =
        (event->modifiers() & Qt::ControlModifier) ? std::max(page, small) : std::min(page, 5 * small);
    rows = -notches * step;
  }
  if (rows > 0)
    ScrollTo(scLineDown, TopRow() + rows);
  else if (rows < 0)
    ScrollTo(scLineUp, TopRow() + rows);
  // Accepted even if the sum has not reached a whole row yet, so that a parent does not scroll on
  // the small parts.
  event->accept();
}

void TComDisplay::focusInEvent(QFocusEvent *event) {
  focused_ = true;
  DrawCursorState(cursorState_);
  tmCursor_.start();
  QAbstractScrollArea::focusInEvent(event);
}

// Without focus the cursor stays lit and does not blink.
void TComDisplay::focusOutEvent(QFocusEvent *event) {
  focused_ = false;
  tmCursor_.stop();
  DrawCursorState(showCursor_);
  // The release of a held key would go to another widget, so the repeat has to end here.
  lastArrow_ = 0;
  QAbstractScrollArea::focusOutEvent(event);
}

QSize TComDisplay::sizeHint() const {
  const QSize hint = QAbstractScrollArea::sizeHint();
  // Here the row length follows the width, so it cannot serve to ask for one.
  if (autoCharsOnRow_) return hint;
  // Wide enough for a whole row of both columns in this font.
  const QFontMetrics fm(font());
  // Computed anew from the present font, as a const method cannot call Recount to refresh
  // metrics_.
  const TComMetrics m = CountComMetrics(fm.height(), fm.horizontalAdvance(QStringLiteral("MMMM")),
                                        rowSpacing_, rowLevel_, monitorPorts_);
  const int n = cap_.CharsOnRow();
  int row = 0;
  switch (displayColumns_) {
    case dcHex:
      row = m.HexWidth * n + 10;
      break;
    case dcAscii:
      row = m.AsciiWidth * n + 10;
      break;
    default:
      row = (autoSize_ ? m.HexWidth * n + 10 : section_) + m.AsciiWidth * n + 2;
      break;
  }
  const int scrollBar = verticalScrollBar()->sizeHint().width();
  return QSize(qMax(hint.width(), row + scrollBar + 2 * frameWidth()), hint.height());
}

void TComDisplay::changeEvent(QEvent *event) {
  if (event->type() == QEvent::FontChange) {
    // The cached glyph indexes are valid for the old font alone.
    glyphsReady_ = false;
    Recount();
    updateGeometry();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

void TComDisplay::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  // The header and the layout both read the viewport's new geometry; a new width can change the
  // bytes per row and a new height the rows on the canvas.
  PlaceHeader();
  Recount();
  viewport()->update();
}

// ---------------------------------------------------------------- painting

void TComDisplay::PaintRange(int from, int to) {
  // Asks for a repaint of whole rows, not single cells. An empty or reversed range is ignored, and
  // ends past the data are pulled back to the last byte. Rows 3 to 4 at 16 pixels become a strip
  // from 48 with a height of 32.
  const int count = cap_.Count();
  if (lockPaint_ || !isVisible() || count == 0 || from < 0 || to < from) return;
  from = std::min(from, count - 1);
  to = std::min(to, count - 1);
  const int first = std::max(PixelRowOf(from), 0);
  const int last = std::min(PixelRowOf(to), rowsOnCanvas_);
  if (last < first) return;
  const int rh = metrics_.RowHeight;
  viewport()->update(0, first * rh, viewport()->width(), (last - first + 1) * rh);
}

QColor TComDisplay::ActiveBorderColor() const { return QColor(180, 180, 180); }

// Looks up the glyphs once per font, so painting needs no text layout for each byte. changeEvent
// and AssignTo clear glyphsReady_ to have it done again.
void TComDisplay::PrepareGlyphs() {
  if (glyphsReady_) return;
  glyphsReady_ = true;
  rawFont_ = QRawFont::fromFont(font());
  ascent_ = QFontMetricsF(font()).ascent();
  auto lookup = [this](QChar ch) {
    Glyph g;
    if (!rawFont_.isValid() || !ch.isPrint()) return g;
    const QList<quint32> idx = rawFont_.glyphIndexesForString(QString(ch));
    // Glyph index 0 is the font's missing glyph. Such characters, like unprintable ones, are left
    // out by paintEvent and their cell stays blank.
    if (idx.size() != 1 || idx[0] == 0) return g;
    g.index = idx[0];
    g.advance = rawFont_.advancesForGlyphIndexes(idx).value(0).x();
    return g;
  };
  static constexpr char digits[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) digitGlyphs_[size_t(i)] = lookup(QLatin1Char(digits[i]));
  // A byte is the character the program's code page gives it, as every
  // other station text is.
  for (int b = 0; b < 256; ++b) byteGlyphs_[size_t(b)] = lookup(QChar(core::Cp1250ToUnicode(quint8(b))));
}

void TComDisplay::paintEvent(QPaintEvent *event) {
  QPainter p(viewport());
  const QRect area = event->rect();
  p.fillRect(area, BackColor());
  const int count = cap_.Count();
  if (lockPaint_ || count == 0) {
    if (count == 0) topLeft_ = active_ = 0;
    return;
  }
  PrepareGlyphs();
  p.setFont(font());
  const int rh = metrics_.RowHeight;
  const int c = cap_.CharsOnRow();
  const int top = TopRow();
  // Just the rows touching the damaged area are drawn: an area from 40 to 95 with rows of 16 means
  // rows 2 to 5 of the view. The upper limit also stops at the cut-off bottom row and at the last
  // row of data.
  const int firstRel = std::max(area.top() / rh, 0);
  const int lastRel = std::min({area.bottom() / rh, rowsOnCanvas_, cap_.RowsTotal() - 1 - top});
  if (lastRel < firstRel) return;
  // With both ports shown, the spacing between rows is kept out of the highlight.
  const int cellH = rh - (monitorPorts_ == mpBoth ? rowSpacing_ : 0);
  const char *chars = cap_.Chars().constData();
  const bool wrapping = cap_.Wrapping();
  const char wrapChar = char(cap_.WrapCharacter());

  // end is exclusive. The rows are worked out once, because the hex and character passes both use
  // them.
  struct Row {
    int start, end, y;
  };
  std::vector<Row> rows;
  rows.reserve(size_t(lastRel - firstRel + 1));
  for (int rel = firstRel; rel <= lastRel; ++rel) {
    const int start = cap_.LocateRow(top + rel, 0);
    const int limit = std::min(start + c, count);
    int end = start;
    // A wrapped row ends after its wrap character, which is still shown in that row, or at the
    // full row length if none comes.
    if (wrapping) {
      while (end < limit)
        if (chars[end++] == wrapChar) break;
    } else {
      end = limit;
    }
    rows.push_back({start, end, rel * rh});
  }

  const QColor back = BackColor();
  const bool plain = monitorPorts_ == mpPlain;
  // Returns true when the cell needs a fill of its own. Outside plain mode a selected byte swaps
  // port and background colours, and selectPorts_ can keep one port's bytes out of the highlight.
  // With both ports shown, DCE bytes are drawn lower by RowLevel.
  auto colours = [&](int i, QColor &bg, QColor &fg, int &dy) {
    const bool inSel = cursorState_ && i >= sel_.Start && i <= sel_.End;
    dy = 0;
    if (plain) {
      bg = inSel ? SelColor() : back;
      fg = inSel ? SelTextColor() : ColorPlain();
      return inSel;
    }
    const bool dce = cap_.IsDce(i);
    const bool sel = inSel && !(selectPorts_ == spDTE && dce) && !(selectPorts_ == spDCE && !dce);
    const QColor port = dce ? ColorDCE() : ColorDTE();
    bg = sel ? port : back;
    fg = sel ? back : port;
    if (monitorPorts_ == mpBoth && dce) dy = metrics_.RowLevel;
    return sel;
  };

  // One pass per column, each clipped to its own rectangle. The glyphs of
  // a row go out as one glyph run per text colour.
  struct Run {
    QColor colour;
    QList<quint32> glyphs;
    QList<QPointF> positions;
  };
  // The first runsUsed entries are in use. The others keep their buffers for later rows, which
  // saves allocating them again.
  std::vector<Run> runs;
  size_t runsUsed = 0;
  Run *run = nullptr;
  auto pick = [&](const QColor &colour) {
    for (size_t r = 0; r < runsUsed; ++r)
      if (runs[r].colour == colour) return &runs[r];
    // Growing the vector can move its entries, so an earlier pointer into it must not be used
    // after this; the caller replaces run with the returned one at once.
    if (runsUsed == runs.size()) runs.emplace_back();
    Run &r = runs[runsUsed++];
    r.colour = colour;
    r.glyphs.clear();
    r.positions.clear();
    return &r;
  };
  auto flush = [&] {
    for (size_t r = 0; r < runsUsed; ++r) {
      if (runs[r].glyphs.isEmpty()) continue;
      QGlyphRun glyphRun;
      glyphRun.setRawFont(rawFont_);
      glyphRun.setGlyphIndexes(runs[r].glyphs);
      glyphRun.setPositions(runs[r].positions);
      p.setPen(runs[r].colour);
      p.drawGlyphRun(QPointF(0, 0), glyphRun);
    }
    runsUsed = 0;
    // The entries are free for other colours now, so the next byte has to pick its run again.
    run = nullptr;
  };
  auto add = [&](const Glyph &g, qreal x, qreal y) {
    if (g.index == 0) return;
    run->glyphs.append(g.index);
    run->positions.append(QPointF(x, y));
  };
  std::vector<QPoint> gaps;
  for (int pass = 0; pass < 2; ++pass) {
    const bool hexPass = pass == 0;
    const QRect col = hexPass ? cols_.Hex : cols_.Ascii;
    if (!(hexPass ? cols_.ShowHex : cols_.ShowAscii) || col.width() <= 0) continue;
    const int right = RightOf(col);
    const int cellW = hexPass ? metrics_.HexWidth : metrics_.AsciiWidth;
    // Hex digits are drawn 2 pixels into their cell, so in both columns the text starts 1 pixel
    // inside the rectangle.
    const int x0 = hexPass ? col.x() - 1 : col.x() + 1;
    p.setClipRect(col);
    for (const Row &row : rows) {
      qint32 prev = 0;
      // Starts from the time of the byte before the row, so a pause at a row break is seen as
      // well. The very first byte is compared with itself, which gives a gap of 0 and no bracket.
      if (hexPass && timeDelay_ > 0 && !cap_.Time(row.start > 0 ? row.start - 1 : 0, prev)) prev = 0;
      gaps.clear();
      for (int i = row.start; i < row.end; ++i) {
        const int k = i - row.start;
        const int left = x0 + k * cellW;
        if (hexPass ? left + 2 >= right : left >= right) break;
        QColor bg, fg;
        int dy = 0;
        // Drawn at once, while the glyphs wait for the flush at the end of the row, so a fill
        // cannot cover a neighbour's text.
        if (colours(i, bg, fg, dy)) p.fillRect(left, row.y, cellW, cellH, bg);
        if (!run || run->colour != fg) run = pick(fg);
        const uchar b = uchar(chars[i]);
        const qreal base = row.y + dy + ascent_;
        if (hexPass) {
          const Glyph &high = digitGlyphs_[b >> 4];
          // The byte 0x4F gives the digits 4 and F; the second is placed by the advance of the
          // first.
          add(high, left + 2, base);
          add(digitGlyphs_[b & 15], left + 2 + high.advance, base);
        } else {
          add(byteGlyphs_[b], left, base);
        }
        if (hexPass && timeDelay_ > 0) {
          qint32 own = 0;
          cap_.Time(i, own);
          // Taken in 64 bits because the difference of two 32-bit times can overflow. Times 1000
          // and 1250 with a delay of 200 give a gap of 250 and mark the second byte.
          const qint64 gap = qint64(own) - prev;
          prev = own;
          if (gap >= timeDelay_) gaps.push_back({left, row.y});
        }
      }
      flush();
      for (const QPoint &g : gaps) {
        const int bottom = g.y() + cellH - rowSpacing_ - 1;
        // An opening square bracket at the left edge of the byte that came after the pause.
        const QPoint bracket[4] = {{g.x() + 3, g.y()}, {g.x(), g.y()}, {g.x(), bottom}, {g.x() + 3, bottom}};
        p.setPen(ActiveBorderColor());
        p.drawPolyline(bracket, 4);
      }
    }
  }
  p.setClipping(false);

  // Separator lines every VerticalLine columns.
  const int n = verticalLine_;
  if (n > 0 && n < c) {
    p.setPen(ActiveBorderColor());
    // rows cannot be empty here, since an empty range of rows returned earlier.
    const int y1 = rows.front().y, y2 = rows.back().y + rh - 1;
    // With n = 4 and 16 bytes per row the lines stand before columns 4, 8 and 12. The second test
    // leaves out lines beyond data shorter than one row.
    for (int k = 1; k * n < c && k * n < count; ++k) {
      const int xa = cols_.Ascii.x() + k * n * metrics_.AsciiWidth;
      if (cols_.ShowAscii && xa < RightOf(cols_.Ascii)) p.drawLine(xa, y1, xa, y2);
      const int xh = cols_.Hex.x() + k * n * metrics_.HexWidth - 2;
      if (cols_.ShowHex && xh < RightOf(cols_.Hex)) p.drawLine(xh, y1, xh, y2);
    }
  }
}

}  // namespace controls
