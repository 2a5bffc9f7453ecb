#pragma once
// String grid with its own text and background colours for every row,
// normal and selected, an optional column of images, and numbers drawn
// right-aligned.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <vector>

#include "controls/ui/tstringgrid.h"

namespace controls {

struct TBarvaRadku {
  QColor BarvaFontNormal = Qt::black;
  QColor BarvaPozadiNormal = Qt::white;  // the window colour, set by the grid
  QColor BarvaFontVybrany = Qt::white;
  QColor BarvaPozadiVybrany = QColor(0x99, 0xB4, 0xD1);  // active caption
};

class TGrColor : public TStringGrid {
  Q_OBJECT

 public:
  explicit TGrColor(QWidget *parent = nullptr);

  // Colours of each row by row index; the owner keeps it large enough and
  // repaints after changing it.
  std::vector<TBarvaRadku> BarvaRadku;
  // Image of each row in the image column.
  std::vector<int> ImageIndex;
  // Nullptr: no image column. Not owned.
  const QList<QPixmap> *AImageList = nullptr;
  int IndexSloupceImage = 0;

  const QList<QPixmap> *ImageList() const { return AImageList; }
  void setImageList(const QList<QPixmap> *list) { AImageList = list; }

  // Row colours as drawn (defaults for a row beyond BarvaRadku).
  TBarvaRadku RowColors(int row) const;
  // Whether the cell text is drawn right-aligned as a number.
  bool IsNumberCell(int col, int row) const;
};

}  // namespace controls
