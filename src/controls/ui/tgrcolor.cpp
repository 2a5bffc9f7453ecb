/*
 * Draws a string grid whose rows carry their own colours. The constructor installs
 * RowColorDelegate, which paints each cell itself: it asks the grid for the cell's state, then
 * draws either the row's image or the text on the row's background. It reads the public vectors at
 * paint time, so a change to them shows at the next repaint.
 */
#include "controls/ui/tgrcolor.h"

#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>

#include "controls/gridnumber.h"

namespace controls {

namespace {

class RowColorDelegate : public QStyledItemDelegate {
 public:
  explicit RowColorDelegate(TGrColor *grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const int col = index.column(), row = index.row();
    const QRect r = option.rect;
    const TGridDrawState state = grid_->CellState(col, row);
    p->save();
    p->setClipRect(r);
    if (!(state & gdFixed) && grid_->AImageList && col == grid_->IndexSloupceImage) {
      p->fillRect(r, Qt::white);
      // A row beyond ImageIndex gets -1 and stays plain white, as does an index outside the image
      // list.
      const int image = row < int(grid_->ImageIndex.size()) ? grid_->ImageIndex[size_t(row)] : -1;
      if (image >= 0 && image < grid_->AImageList->size())
        p->drawPixmap(r.left() + 2, r.top(), grid_->AImageList->at(image));
      p->restore();
      return;
    }
    // Fixed cells take the normal colours of row 0, whatever row they stand in.
    TBarvaRadku colors = grid_->RowColors((state & gdFixed) ? 0 : row);
    QColor back = colors.BarvaPozadiNormal, text = colors.BarvaFontNormal;
    if (!(state & gdFixed) && (state & gdSelected)) {
      back = colors.BarvaPozadiVybrany;
      text = colors.BarvaFontVybrany;
    }
    p->fillRect(r, back);
    p->setPen(text);
    p->setFont(grid_->font());
    const QFontMetrics fm(grid_->font());
    const QString s = grid_->Cells(col, row);
    // QRect::right() is the last pixel inside, hence the + 1; the 2 is the margin. In a cell from
    // 0 to 49, text 20 wide starts at 28.
    if (grid_->IsNumberCell(col, row))
      p->drawText(r.right() + 1 - 2 - fm.horizontalAdvance(s), r.top() + fm.ascent(), s);
    else
      p->drawText(r.left() + 2, r.top() + 2 + fm.ascent(), s);
    p->restore();
  }

 private:
  TGrColor *grid_;
};

}  // namespace

TGrColor::TGrColor(QWidget *parent) : TStringGrid(parent) {
  TBarvaRadku initial;
  initial.BarvaPozadiNormal = palette().color(QPalette::Base);
  BarvaRadku.assign(1000, initial);
  ImageIndex.assign(1000, 0);
  setItemDelegate(new RowColorDelegate(this));
}

TBarvaRadku TGrColor::RowColors(int row) const {
  if (row >= 0 && row < int(BarvaRadku.size())) return BarvaRadku[size_t(row)];
  TBarvaRadku d;
  d.BarvaPozadiNormal = palette().color(QPalette::Base);
  return d;
}

bool TGrColor::IsNumberCell(int col, int row) const {
  return IsGridNumber(Cells(col, row), QLocale::system().groupSeparator().front());
}

}  // namespace controls
