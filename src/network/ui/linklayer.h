#pragma once
// The link lines of the map as data painted by one see-through layer of the
// canvas, between the antenna lobes and the station icons, instead of one
// widget per line: a network with a thousand links repaints, zooms and
// moves its stations quickly. Lines take no mouse input of their own; the
// canvas asks LineAt for the line whose hint belongs under the pointer.
// Each line keeps its name ("spoj..." or "uni...") to be found by.

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "controls/linegeometry.h"

class QPainter;
class QWidget;

namespace network {

struct TMapLine {
  QString Name;
  int From = 0, To = 0;  // the stations at its source and destination ends
  QPoint P1, P2;         // in canvas coordinates
  QColor Color{Qt::black}, ColorSrc{Qt::black}, ColorDest{Qt::black};
  Qt::PenStyle StyleSrc = Qt::SolidLine, StyleDest = Qt::SolidLine;
  int Thick = 1, ThickSrc = 1, ThickDest = 1;
  bool ArrowSrc = false, ArrowDest = false;
  int ArrowOffset = 0;
  int Tag = 0;
  int Param = 0;
  QString Hint;
  int HintMs = -1;
  bool Visible = true;
  bool isHidden() const { return !Visible; }
  // Derived from the above by the layer.
  controls::TArrowHeads Heads;
  QRect Bounds;
};

class TLinkLayer : public QObject {
 public:
  // The layer becomes a child of the canvas and follows its size; Centre
  // gives a station's icon centre, where the lines end.
  TLinkLayer(QWidget *canvas, std::function<QPoint(int)> centre);
  ~TLinkLayer() override;

  // The line of that name, made (visible, black, thickness 1) when missing.
  TMapLine &Line(const QString &name, bool *made = nullptr);
  TMapLine *Find(const QString &name);
  const TMapLine *Find(const QString &name) const;
  // After changing a line's looks or ends: its arrows and bounds again, and
  // the old and new place repainted.
  void Changed(TMapLine &line);
  void Join(TMapLine &line, int from, int to);
  void SetVisible(TMapLine &line, bool visible);
  void Remove(const QString &name);
  // Removes every line for which the test holds.
  void RemoveIf(const std::function<bool(const TMapLine &)> &test);
  void Clear();
  int Count() const { return int(lines_.size()); }
  bool IsEmpty() const { return lines_.empty(); }
  QStringList Names() const;  // in the order made
  void ForEach(const std::function<void(TMapLine &)> &fn);

  // The lines ending at station n (0: every line) follow the icons; a line
  // whose station left the map (beyond `stations`) goes.
  void Follow(int n, int stations);

  // The topmost shown line with a hint near a point of the canvas.
  const TMapLine *LineAt(QPoint p) const;

  QWidget *Layer() const { return layer_; }
  void Paint(QPainter &p, const QRect &area) const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Dirty(const TMapLine &line);
  void Reindex();

  QWidget *canvas_;
  QWidget *layer_;
  std::function<QPoint(int)> centre_;
  std::vector<std::unique_ptr<TMapLine>> lines_;
  QHash<QString, TMapLine *> byName_;
};

}  // namespace network
