#pragma once
// List box whose items carry their own text colour and an optional hint part
// after a separator, with configurable selection colours and a horizontal
// extent that follows the widest item.

#include <QColor>
#include <QListWidget>
#include <functional>

class QPainter;

namespace controls {

class TItemHint;

class TEnhListBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(QColor SelectedColor READ SelectedColor WRITE setSelectedColor)
  Q_PROPERTY(QColor SelectedTextColor READ SelectedTextColor WRITE setSelectedTextColor)
  Q_PROPERTY(bool ColoredItems READ ColoredItems WRITE setColoredItems)
  Q_PROPERTY(bool ShowHintAlways READ ShowHintAlways WRITE setShowHintAlways)
  Q_PROPERTY(bool ShowHintOverItem READ ShowHintOverItem WRITE setShowHintOverItem)
  Q_PROPERTY(bool HorzScrollBar READ HorzScrollBar WRITE setHorzScrollBar)
  Q_PROPERTY(bool Tracking READ Tracking)
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

 public:
  // (sender, item index, text, hint position on the screen, show)
  using HintHandler = std::function<void(QObject *, int, QString &, QPoint &, bool &)>;
  // State of an item being drawn.
  enum TOwnerDrawFlag { odSelected = 1, odFocused = 2 };
  // (sender, painter, item index, item rectangle, state). The painter comes
  // with the brush and pen the list prepared: highlight colours for a
  // selected item, else the list's colour and the font colour.
  using DrawItemHandler = std::function<void(QObject *, QPainter *, int, const QRect &, int)>;

  struct Hint {
    bool show = false;
    QString text;
    QPoint pos;           // on the screen
    bool placed = false;  // pos was set (hint laid over the item)
    QRect itemRect;       // in viewport coordinates
  };

  explicit TEnhListBox(QWidget *parent = nullptr);
  ~TEnhListBox() override;

  void Add(const QString &text);
  void Add(const QString &text, const QColor &color);
  QColor ItemColor(int index) const;

  QColor SelectedColor() const { return selColor_; }
  void setSelectedColor(const QColor &c);
  QColor SelectedTextColor() const { return selTextColor_; }
  void setSelectedTextColor(const QColor &c);
  bool ColoredItems() const { return colored_; }
  void setColoredItems(bool on);
  QChar HintSeparator() const { return separator_; }
  void setHintSeparator(QChar c);
  bool ShowHintAlways() const { return hintAlways_; }
  void setShowHintAlways(bool on) { hintAlways_ = on; }
  bool ShowHintOverItem() const { return hintOver_; }
  void setShowHintOverItem(bool on) { hintOver_ = on; }
  bool HorzScrollBar() const { return horz_; }
  void setHorzScrollBar(bool on);
  bool Tracking() const { return tracking_; }
  int ItemHeight() const;
  void setItemHeight(int h);

  HintHandler OnHint;
  // When set, it alone draws the items.
  DrawItemHandler OnDrawItem;

  // Width of an item: its text in the list's font plus one average character.
  int ItemWidth(const QString &text) const;
  int MaxWidth() const { return maxWidth_; }
  int HorizontalExtent() const { return extent_; }
  // The hint for a point of the viewport, as the tooltip shows it.
  Hint HintAt(const QPoint &pos);

 protected:
  bool viewportEvent(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void setExtent(int w);
  void remeasure();

  QColor selColor_;
  QColor selTextColor_;
  bool colored_ = false;
  QChar separator_ = QChar(9);
  bool hintAlways_ = false;
  bool hintOver_ = false;
  bool horz_ = false;
  bool tracking_ = false;
  int itemHeight_ = 0;  // 0: the font's height
  int maxWidth_ = 0;
  int extent_ = 0;
  bool removingWidest_ = false;
  TItemHint *itemHint_ = nullptr;  // the hint placed over an item
};

}  // namespace controls
