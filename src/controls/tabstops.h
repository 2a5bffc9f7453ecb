#pragma once
// Tab stops of the tabbed list box: their text form, and where the fields of
// a tabbed item go.

#include <QList>
#include <QString>
#include <functional>

namespace controls {

enum class TabAlign { Left = 0, Right = 1, Center = 2 };

class TabStops {
 public:
  TabStops();  // 9 stops at 100, 200 ... 900, all left

  int count() const { return int(pos_.size()) - 1; }
  // 1..255; 0 and the current count change nothing. New stops are 0, left.
  void setCount(int n);
  int position(int i) const { return pos_.value(i); }
  TabAlign align(int i) const { return align_.value(i, TabAlign::Left); }
  // "pos|align;pos|align..." for stops 1..count, no trailing ";".
  QString text() const;
  // An empty value changes nothing; otherwise every stop is reset first.
  void setText(const QString &value);
  // Every stop 1..count to value and align, when value >= 1.
  void setAll(int value, TabAlign align);

  struct Piece {
    int x;  // from the item's left edge
    QString text;
  };
  using Measure = std::function<int(const QString &)>;
  // The fields of an item and where they are drawn.
  QList<Piece> Layout(const QString &item, const Measure &width) const;
  // How far from the item's left edge its drawn text reaches.
  int TextRight(const QString &item, const Measure &width) const;

 private:
  QList<int> pos_;
  QList<TabAlign> align_;
};

// Conversions of the list's helpers, to the nearest integer (halves to even).
int PixelToMm(double value);
int MmToPixel(double value);

// The part of an item or cell text that is drawn: up to the first separator.
QString ShownText(const QString &text, QChar separator);

// Hint of an item or cell whose full text is text. fits: the item is at
// least as wide as the text. Returns false when no hint is shown.
bool HintForText(const QString &text, QChar separator, bool fits, bool showAlways, QString &hint);

}  // namespace controls
