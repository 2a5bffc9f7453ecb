/*
 * Keeps link lines as owned records in the order they were made, with a name index beside them,
 * and paints them through one child widget spread over the canvas. A change goes through Changed,
 * which repaints the old place, derives arrow heads and bounds, and repaints the new place;
 * painting and hit tests rely on those stored bounds. The index holds raw pointers into the
 * records, so a removal rebuilds it. Code that edits a line's ends, thickness or arrows must call
 * Changed afterwards.
 */
#include "network/ui/linklayer.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>
#include <algorithm>

namespace network {

namespace {

constexpr int ArrowLength = 10;
constexpr int ArrowAngle = 60;
constexpr int HintProximity = 3;  // pixels from the line that still show its hint

class TLinkWidget : public QWidget {
 public:
  TLinkWidget(QWidget *canvas, const TLinkLayer *layer) : QWidget(canvas), layer_(layer) {
    setObjectName(QStringLiteral("MapLinks"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(canvas->rect());
    show();
  }

 protected:
  void paintEvent(QPaintEvent *e) override {
    QPainter p(this);
    layer_->Paint(p, e->rect());
  }

 private:
  const TLinkLayer *layer_;
};

// The line as a link line widget draws it: the source half with its pen and
// arrow, then the destination half; one pen when both halves agree.
void DrawLine(QPainter &p, const TMapLine &l) {
  // Where the next segment starts. An arrow head moves it across the head, so the stretch between
  // the head's points 0 and 3 stays undrawn; the source and destination ends pass those two points
  // in opposite order.
  QPoint current = l.P1;
  auto pen = [&](const QColor &c, Qt::PenStyle s, int w) { p.setPen(QPen(c, w, s)); };
  auto lineTo = [&](QPoint to) {
    p.drawLine(current, to);
    current = to;
  };
  auto head = [&](const controls::TArrowHead &h) {
    const QPoint outline[4] = {h[0], h[1], h[2], h[0]};
    p.drawPolyline(outline, 4);
  };
  auto srcHead = [&] {
    if (!l.ArrowSrc) return;
    lineTo(l.Heads.Src[0]);
    head(l.Heads.Src);
    current = l.Heads.Src[3];
  };
  auto destHead = [&] {
    if (!l.ArrowDest) return;
    lineTo(l.Heads.Dest[3]);
    head(l.Heads.Dest);
    current = l.Heads.Dest[0];
  };
  if (l.ColorSrc == l.ColorDest && l.ThickSrc == l.ThickDest && l.StyleSrc == l.StyleDest) {
    pen(l.ColorSrc, l.StyleSrc, l.ThickSrc);
    srcHead();
    destHead();
    lineTo(l.P2);
    return;
  }
  const QPoint mid((l.P1.x() + l.P2.x()) / 2, (l.P1.y() + l.P2.y()) / 2);
  pen(l.ColorSrc, l.StyleSrc, l.ThickSrc);
  srcHead();
  lineTo(mid);
  pen(l.ColorDest, l.StyleDest, l.ThickDest);
  current = mid;
  destHead();
  lineTo(l.P2);
}

}  // namespace

TLinkLayer::TLinkLayer(QWidget *canvas, std::function<QPoint(int)> centre)
    : QObject(canvas), canvas_(canvas), centre_(std::move(centre)) {
  setObjectName(QStringLiteral("LinkLayer"));
  layer_ = new TLinkWidget(canvas, this);
  canvas->installEventFilter(this);
}

TLinkLayer::~TLinkLayer() { canvas_->removeEventFilter(this); }

bool TLinkLayer::eventFilter(QObject *watched, QEvent *event) {
  if (watched == canvas_ && event->type() == QEvent::Resize) layer_->setGeometry(canvas_->rect());
  return false;
}

TMapLine *TLinkLayer::Find(const QString &name) { return byName_.value(name, nullptr); }
const TMapLine *TLinkLayer::Find(const QString &name) const { return byName_.value(name, nullptr); }

// Records are allocated singly, so references handed out and pointers in the index survive growth
// of the vector. A new line has empty bounds and is not painted until Changed has run.
TMapLine &TLinkLayer::Line(const QString &name, bool *made) {
  if (made) *made = false;
  if (TMapLine *l = Find(name)) return *l;
  if (made) *made = true;
  lines_.push_back(std::make_unique<TMapLine>());
  TMapLine &l = *lines_.back();
  l.Name = name;
  byName_.insert(name, &l);
  return l;
}

void TLinkLayer::Dirty(const TMapLine &line) {
  if (line.Visible && !line.Bounds.isEmpty()) layer_->update(line.Bounds);
}

void TLinkLayer::Changed(TMapLine &line) {
  // Must come before the bounds are replaced, or the line's old image would stay on the canvas.
  Dirty(line);
  line.Heads = controls::LineGeometry::Arrows(line.P1, line.P2, line.ArrowOffset, ArrowLength, ArrowAngle,
                                              line.ArrowSrc, line.ArrowDest);
  // Room for the pen and the arrow heads around the bare line: thickness 3 gives 3 + 10 + 2 = 15
  // pixels on each side.
  const int margin = std::max({line.ThickSrc, line.ThickDest, 1}) + ArrowLength + 2;
  line.Bounds = QRect(line.P1, line.P2).normalized().adjusted(-margin, -margin, margin, margin);
  Dirty(line);
}

void TLinkLayer::Join(TMapLine &line, int from, int to) {
  line.From = from;
  line.To = to;
  line.P1 = centre_(from);
  line.P2 = centre_(to);
  Changed(line);
}

void TLinkLayer::SetVisible(TMapLine &line, bool visible) {
  if (line.Visible == visible) return;
  // Dirty ignores a hidden line, so the line counts as visible for the repaint whether it is being
  // shown or hidden.
  line.Visible = true;
  Dirty(line);
  line.Visible = visible;
}

// An insert replaces the entry of an equal name, hence the walk from the last line to the first.
void TLinkLayer::Reindex() {
  byName_.clear();
  // The first of equal names is the one found, as among widgets.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) byName_.insert((*it)->Name, it->get());
}

void TLinkLayer::Remove(const QString &name) {
  RemoveIf([&](const TMapLine &l) { return l.Name == name; });
}

void TLinkLayer::RemoveIf(const std::function<bool(const TMapLine &)> &test) {
  const auto gone = std::remove_if(lines_.begin(), lines_.end(), [&](const std::unique_ptr<TMapLine> &l) {
    if (!test(*l)) return false;
    // The place is marked while the record still exists; after the erase its bounds are gone.
    Dirty(*l);
    return true;
  });
  if (gone == lines_.end()) return;
  lines_.erase(gone, lines_.end());
  Reindex();
}

void TLinkLayer::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  byName_.clear();
  layer_->update();
}

QStringList TLinkLayer::Names() const {
  QStringList names;
  names.reserve(qsizetype(lines_.size()));
  for (const auto &l : lines_) names.append(l->Name);
  return names;
}

void TLinkLayer::ForEach(const std::function<void(TMapLine &)> &fn) {
  for (const auto &l : lines_) fn(*l);
}

// Lines to missing stations go first, so their centres are never asked for. Follow(0, 5) drops a
// line from 2 to 6; Follow(3, 5) leaves that line alone, because it does not end at 3.
void TLinkLayer::Follow(int n, int stations) {
  RemoveIf([&](const TMapLine &l) {
    return (!n || l.From == n || l.To == n) && (l.From > stations || l.To > stations);
  });
  for (const auto &l : lines_) {
    if (n && l->From != n && l->To != n) continue;
    const QPoint p1 = centre_(l->From), p2 = centre_(l->To);
    if (p1 == l->P1 && p2 == l->P2) continue;
    l->P1 = p1;
    l->P2 = p2;
    Changed(*l);
  }
}

const TMapLine *TLinkLayer::LineAt(QPoint p) const {
  // Lines made later are drawn over earlier ones.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    const TMapLine &l = **it;
    // The bounds are a cheap first test that spares most lines the distance calculation.
    if (l.Visible && !l.Hint.isEmpty() && l.Bounds.contains(p) &&
        controls::LineGeometry::Hit(l.P1, l.P2, p, HintProximity))
      return &l;
  }
  return nullptr;
}

void TLinkLayer::Paint(QPainter &p, const QRect &area) const {
  p.setBrush(Qt::NoBrush);
  // The legs of the serial-number path (tag 2) lie over the other lines,
  // whichever were drawn later.
  for (const bool path : {false, true})
    for (const auto &l : lines_)
      if ((l->Tag == 2) == path && l->Visible && l->Bounds.intersects(area)) DrawLine(p, *l);
}

}  // namespace network
