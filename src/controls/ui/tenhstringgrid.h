#pragma once
// String grid whose cells can carry a hidden hint part after a separator,
// with hints for cut cells, selection colours, a colour event per cell and
// an editor control laid over the current cell on request.

#include <QPointer>
#include <functional>

#include "controls/ui/tstringgrid.h"

namespace controls {

class TItemHint;

class TEnhStringGrid : public TStringGrid {
  Q_OBJECT
  Q_PROPERTY(QColor SelectedColor READ SelectedColor WRITE setSelectedColor)
  Q_PROPERTY(QColor SelectedTextColor READ SelectedTextColor WRITE setSelectedTextColor)
  Q_PROPERTY(bool ShowHintAlways MEMBER ShowHintAlways)
  Q_PROPERTY(bool ShowHintOverItem MEMBER ShowHintOverItem)
  Q_PROPERTY(bool DefaultDrawing MEMBER DefaultDrawing)

 public:
  // (sender, col, row, text, hint position on the screen, show)
  using HintHandler = std::function<void(QObject *, int, int, QString &, QPoint &, bool &)>;
  // (sender, col, row, control or nullptr)
  using GetControlHandler = std::function<void(QObject *, int, int, QWidget *&)>;
  // (sender, col, row, state, background, text colour)
  using GetColorHandler = std::function<void(QObject *, int, int, TGridDrawState, QColor &, QColor &)>;
  // Drawing of a cell when DefaultDrawing is off: (sender, col, row, rect, state, painter)
  using DrawCellHandler = std::function<void(QObject *, int, int, const QRect &, TGridDrawState, QPainter *)>;

  struct Hint {
    bool show = false;
    QString text;
    QPoint pos;
    bool placed = false;
    QRect cellRect;
  };

  explicit TEnhStringGrid(QWidget *parent = nullptr);

  QColor SelectedColor() const { return selColor_; }
  void setSelectedColor(const QColor &c);
  QColor SelectedTextColor() const { return selTextColor_; }
  void setSelectedTextColor(const QColor &c);
  QChar HintSeparator() const { return separator_; }
  void setHintSeparator(QChar c);

  bool ShowHintAlways = false;
  bool ShowHintOverItem = false;
  bool DefaultDrawing = true;
  HintHandler OnHint;
  GetControlHandler OnGetControl;
  GetColorHandler OnGetColor;
  DrawCellHandler OnDrawCell;

  // The colours a cell is drawn in, after OnGetColor.
  void CellColors(int col, int row, QColor &color, QColor &textColor) const;
  Hint HintAt(const QPoint &pos);
  // The editor control laid over the current cell, if any.
  QWidget *LastControl() const { return lastControl_; }
  // Asks OnGetControl again for the current cell and lays its control over it.
  void PlaceControl();

 protected:
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool viewportEvent(QEvent *event) override;

 private:
  // Keeps the control over the current cell as the cells move, clipped to
  // where the scrolled cells show; what was typed into it stays.
  void MoveControl();

  QColor selColor_;
  QColor selTextColor_;
  QChar separator_ = QChar(9);
  QPointer<QWidget> lastControl_;
  TItemHint *itemHint_ = nullptr;  // the hint placed over a cell
};

}  // namespace controls
