#pragma once
// Traffic display: a captured byte stream shown as rows of hex digits and
// characters, coloured by direction, with a blinking cursor, a selection
// made with keys and mouse, a header whose divider sets the left column and
// its own vertical scroll bar. Painting touches only the visible rows.

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <QRawFont>
#include <QTimer>
#include <array>
#include <vector>

#include "controls/comcapture.h"
#include "controls/comlayout.h"
#include "controls/comnavigation.h"

class QHeaderView;
class QStandardItemModel;

namespace controls {

// Cache of the last located byte and of the top-left byte.
struct TWrapStruct {
  qint32 ActivePos = 0;
  qint32 ActiveWrap = 0;
  qint32 TopLeftPos = 0;
  qint32 TopLeftWrap = 0;
  qint32 AbsoluteRow = 0;
  qint32 RelativeRow = 0;
  qint32 TopLeftRow = 0;
  qint32 Column = 0;
  qint32 HoldColumn = 0;
};

class TComDisplay : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Scroll codes of ScrollTo and Scrolled.
  enum ScrollCode {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scPosition = 4,
    scTrack = 5,
    scTop = 6,
    scBottom = 7,
    scEndScroll = 8
  };

  explicit TComDisplay(QWidget *parent = nullptr);
  ~TComDisplay() override;

  // --- data
  int AppendStreams(const char *chars, const char *attrs, const char *times, int count);
  int AppendChars(const char *buffer, int count) { return AppendStreams(buffer, nullptr, nullptr, count); }
  int AppendAttrs(const char *buffer, int count) { return AppendStreams(nullptr, buffer, nullptr, count); }
  int AppendTimes(const char *buffer, int bytes) {
    return AppendStreams(nullptr, nullptr, buffer, bytes / 4);
  }
  int FillStreams(const char *chars, const char *attr, const char *time, int count);
  int FillAttrs(const char *chars, quint8 attr, int count);
  void AppendString(const QString &s);
  // Keeps only the bytes from position N on. A single cursor moves to the
  // new last byte and into view; a wider selection and the view stay on the
  // bytes they were on.
  void ClrParStreams(int n);
  void Clear();

  const ComCapture &Capture() const { return cap_; }
  int Count() const { return cap_.Count(); }
  const QByteArray &Chars() const { return cap_.Chars(); }
  const QByteArray &Attrs() const { return cap_.Attrs(); }
  const QByteArray &Times() const { return cap_.Times(); }
  void SetChars(const QByteArray &chars);
  void SetAttrs(const QByteArray &attrs);
  void SetTimes(const QByteArray &times);
  QByteArray DataString() const { return cap_.Chars(); }
  void SetDataString(const QByteArray &s) { SetChars(s); }
  QStringList DataStringList() const;
  void SetDataStringList(const QStringList &lines);

  // --- settings
  QColor BackColor() const { return colors_[0]; }
  QColor ColorDTE() const { return colors_[1]; }
  QColor ColorDCE() const { return colors_[2]; }
  QColor ColorPlain() const { return colors_[3]; }
  QColor SelColor() const { return colors_[4]; }
  QColor SelTextColor() const { return colors_[5]; }
  void SetBackColor(const QColor &c) { SetColor(0, c); }
  void SetColorDTE(const QColor &c) { SetColor(1, c); }
  void SetColorDCE(const QColor &c) { SetColor(2, c); }
  void SetColorPlain(const QColor &c) { SetColor(3, c); }
  void SetSelColor(const QColor &c) { SetColor(4, c); }
  void SetSelTextColor(const QColor &c) { SetColor(5, c); }

  int Section() const { return section_; }
  void SetSection(int value);
  int CharsOnRow() const { return cap_.CharsOnRow(); }
  void SetCharsOnRow(int value);
  int RowLevel() const { return rowLevel_; }
  void SetRowLevel(int value);
  int RowSpacing() const { return rowSpacing_; }
  void SetRowSpacing(int value);
  int VerticalLine() const { return verticalLine_; }
  void SetVerticalLine(int value);
  void SetDisplayFont(const QFont &font);
  bool ShowCursor() const { return showCursor_; }
  void SetShowCursor(bool value);
  TMonitorPorts MonitorPorts() const { return monitorPorts_; }
  void SetMonitorPorts(TMonitorPorts value);
  TDisplayColumns DisplayColumns() const { return displayColumns_; }
  void SetDisplayColumns(TDisplayColumns value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  int TimeDelay() const { return timeDelay_; }
  void SetTimeDelay(int value);
  TSelectPorts SelectPorts() const { return selectPorts_; }
  void SetSelectPorts(TSelectPorts value);
  bool ShowHeader() const { return showHeader_; }
  void SetShowHeader(bool value);
  int WrapCharacter() const { return cap_.WrapCharacter(); }
  void SetWrapCharacter(int value);
  bool AutoCharsOnRow() const { return autoCharsOnRow_; }
  void SetAutoCharsOnRow(bool value);
  bool WantArrows() const { return wantArrows_; }
  void SetWantArrows(bool value) { wantArrows_ = value; }
  bool LockPaint() const { return lockPaint_; }
  void SetLockPaint(bool value);
  // Qt paints through a back buffer anyway; the flag is kept for Assign.
  bool BufferCanvas() const { return bufferCanvas_; }
  void SetBufferCanvas(bool value) { bufferCanvas_ = value; }
  // A widget the display owns and frees with itself.
  QWidget *Control() const { return control_; }
  void SetControl(QWidget *control) { control_ = control; }

  // --- cursor, selection, view
  int SelStart() const { return sel_.Start; }
  int SelEnd() const { return sel_.End; }
  // Bytes the user chose: a range wider than the cursor, or one byte the
  // mouse was dragged over. A click only places the cursor.
  bool HasSelection() const { return sel_.Start != sel_.End || dragged_; }
  int ActiveByte() const { return active_; }
  int TopLeftByte() const { return topLeft_; }
  void SetSelStart(int value);
  void SetSelEnd(int value);
  void SetActiveByte(int value);
  void SetTopLeftByte(int value);
  QRect SelRect() const;

  void MoveCursor(int code, Qt::KeyboardModifiers shift);
  void ScrollTo(int code, int position);
  // The byte under a point of the viewport, or -1.
  int CountPosition(int x, int y) const;
  void Recount();

  // --- geometry, for the owner and for tests
  QHeaderView *Header() const { return header_; }
  // With a fixed number of bytes a row, as wide as a whole row needs.
  QSize sizeHint() const override;

  int HexWidth() const { return metrics_.HexWidth; }
  int AsciiWidth() const { return metrics_.AsciiWidth; }
  int RowHeight() const { return metrics_.RowHeight; }
  int RowsOnCanvas() const { return rowsOnCanvas_; }
  int RowsTotal() const { return cap_.RowsTotal(); }
  int TopRow() const;
  QRect HexRect() const { return cols_.Hex; }
  QRect AsciiRect() const { return cols_.Ascii; }
  const TWrapStruct &WrapStruct() const { return wrap_; }
  bool CursorState() const { return cursorState_; }
  bool CursorTimerActive() const { return tmCursor_.isActive(); }

  void AssignTo(TComDisplay &target) const;
  void Assign(const TComDisplay &source) { source.AssignTo(*this); }

 signals:
  void SelectionChange();
  void Scrolled(int code, int position);
  void SectionResized(int width);
  void SectionTracked(int width);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void SetColor(int index, const QColor &c);
  void AfterAppend(int startPosition);
  void RecountRows();
  void RecountScrollBar();
  void CorrectPosition();
  void PlaceHeader();
  void PaintRange(int from, int to);
  void DrawCursorState(bool state);
  void RecountSelection(int oldPosition, int newPosition, bool extend);
  void AfterSelectionSet(bool wasOn, TComSelection old);
  void CursorTick();
  void OnHeaderResized(int logical, int oldSize, int newSize);
  void TrackDivider(int width);
  void SetScrollValue(int row);
  void LocateActive();
  int PixelRowOf(int pos) const;  // row relative to the top row
  void PrepareGlyphs();
  QColor ActiveBorderColor() const;

  ComCapture cap_;
  std::array<QColor, 6> colors_;
  int section_ = 140;
  int rowLevel_ = -1;
  int rowSpacing_ = 2;
  int verticalLine_ = 4;
  bool showCursor_ = true;
  TMonitorPorts monitorPorts_ = mpPlain;
  TDisplayColumns displayColumns_ = dcHexAscii;
  bool autoSize_ = true;
  int timeDelay_ = 0;
  TSelectPorts selectPorts_ = spBoth;
  bool showHeader_ = true;
  bool autoCharsOnRow_ = false;
  bool wantArrows_ = true;
  bool lockPaint_ = false;
  bool bufferCanvas_ = false;
  QPointer<QWidget> control_;

  int topLeft_ = 0;
  int active_ = 0;
  TComSelection sel_;
  bool cursorState_ = false;
  bool focused_ = false;
  TWrapStruct wrap_;
  int lastArrow_ = 0;
  Qt::KeyboardModifiers lastShift_;
  QPoint mouse_;
  bool leftHeld_ = false;
  QPoint pressedAt_;
  bool dragged_ = false;  // the mouse moved while held since its press
  bool doNotCallScroll_ = false;
  // Wheel movement short of a whole notch (angle units) or of a row (pixels).
  static constexpr int WheelNotch = 120;
  int wheelAngle_ = 0;
  int wheelPixels_ = 0;
  bool settingScroll_ = false;
  bool settingSection_ = false;
  bool draggingDivider_ = false;
  QWidget *trackLine_ = nullptr;  // where the dragged divider would go

  TComMetrics metrics_;
  TComColumns cols_;
  int rowsOnCanvas_ = 0;
  QHeaderView *header_ = nullptr;
  QStandardItemModel *headerModel_ = nullptr;
  QTimer tmCursor_;
  int lastAction_ = scPosition;

  // Glyphs of the hex digits and of every byte value in the current font,
  // drawn a row at a time as glyph runs.
  struct Glyph {
    quint32 index = 0;  // 0: the font has none
    qreal advance = 0;
  };
  QRawFont rawFont_;
  std::array<Glyph, 16> digitGlyphs_{};
  std::array<Glyph, 256> byteGlyphs_{};
  qreal ascent_ = 0;
  bool glyphsReady_ = false;
};

}  // namespace controls
