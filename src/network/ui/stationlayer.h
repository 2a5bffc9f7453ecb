#pragma once
// The stations of the map as data painted by the canvas: every station's
// icon, label and antenna lobe is a record here, drawn where it is exposed,
// not a widget of its own, so a network of thousands of stations opens and
// repaints quickly. Two see-through layers lie on the map's canvas: the
// lobes just above the map picture (behind the link lines) and the icons
// with their labels above everything. The mouse passes through both to the
// canvas, whose handlers ask StationAt which station is hit.
//
// A single station can still be addressed as a widget: IconHandle and
// LabelHandle make, on demand, a label that mirrors the station's icon or
// label (place, picture, text, colours, hint, visibility) and lets the mouse
// through to the canvas. The program itself makes none.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRawFont>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPainter;
class QWidget;

namespace network {

// A label's text as drawn: its glyphs in the label font, or, for a text
// those cannot show alone (other fonts, other scripts, kerned pairs), the
// text laid out in full.
struct TLaidLabel {
  bool IsRun = false;               // one glyph a character: TLabelMeasure::Run gives them
  std::optional<QStaticText> Full;  // made only when needed: each costs an allocation
};

// Lays label texts out in one font; a station's label is laid out when its
// size is first needed, not when its text is set, and once per text: the
// same layout gives its box and is what is drawn.
//
// Shaping each of thousands of labels costs more than the rest of the map's
// first paint. A text of printable Latin-1 characters, each a glyph of the
// label font on its own, that no neighbouring pair changes (kerning,
// ligatures), is laid out as shaping lays it out: the glyphs side by side,
// each at the sum of the advances before it. What one character and one
// pair lay out to is learnt once, from the full layout.
class TLabelMeasure {
 public:
  explicit TLabelMeasure(const QFont &font) : font_(font) {}
  // Lays the text out into `laid` and returns what a layout of the text in
  // the font needs (QFontMetrics::size with no flags); empty for an empty
  // text.
  QSize Lay(const QString &text, TLaidLabel &laid) const;
  // The font of the glyphs laid out.
  const QRawFont &Glyphs() const { return raw_; }
  // Calls f(k, glyph, place, ink) for each character k of a text that Lay
  // laid out as a run: its glyph, where it stands from the label's top left
  // and the pixels it touches with one more all round. Thousands of labels
  // keep no lists of their own: this is as quick as reading them.
  template <class F>
  void Run(const QString &text, F &&f) const {
    qreal x = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
      const TChar &c = chars_[text[k].unicode()];
      f(k, c.Glyph, QPointF(x, baseline_), c.Bounds.translated(x, baseline_));
      x += c.Advance;
    }
  }
  // The whole pixels a glyph's bounds touch, and one more all round.
  static QRect InkOf(const QRectF &b) {
    // floor and ceil of coordinates well inside int's range, without a call
    // each: a paint asks this for every letter of thousands of labels.
    const auto down = [](qreal v) {
      const int i = int(v);
      return qreal(i) > v ? i - 1 : i;
    };
    const auto up = [](qreal v) {
      const int i = int(v);
      return qreal(i) < v ? i + 1 : i;
    };
    return QRect(QPoint(down(b.left()) - 1, down(b.top()) - 1), QPoint(up(b.right()), up(b.bottom())));
  }

 private:
  struct TShaped {
    bool OneRun = false;  // one run of glyphs of one font
    QRawFont Font;
    QList<quint32> Glyphs;
    QList<QPointF> Positions;
    QSizeF Size;  // the layout's box, not rounded
    qreal Advance = 0;
  };
  TShaped Shape(const QString &text) const;
  bool Simple(char16_t c) const;
  bool Neutral(char16_t a, char16_t b) const;

  struct TChar {
    quint8 State = 0;  // 0 not yet known, 1 simple, 2 not
    quint32 Glyph = 0;
    qreal Advance = 0, Width = 0;
    QRectF Bounds;  // from the glyph's origin on the baseline
  };
  QFont font_;
  mutable bool primed_ = false;
  mutable QRawFont raw_;  // the label font's own glyphs
  mutable qreal baseline_ = 0, height_ = 0;
  mutable std::array<TChar, 256> chars_{};
  mutable std::vector<quint8> pairs_;  // as TChar::State, by a * 256 + b
};

struct TMapStationView {
  QRect Icon;       // in canvas coordinates
  QPixmap Picture;  // the icon's shape
  bool HasPicture = false;
  int Shape = 0;  // the drawn shape 1..7; anything else is drawn anew
  bool IconVisible = false;
  QPoint LabelPos;
  QString LabelText;
  bool LabelVisible = false;
  QColor LabelBg{Qt::white};
  QColor LabelFg{Qt::black};
  QString Hint;  // empty: the layer's hint source gives it
  int HintMs = -1;
  QPixmap Lobe;  // 32 x 32 centred on the icon; none when null
  QSize LabelSize() const {
    if (!labelSized_) {
      labelSize_ = measure_ && !LabelText.isEmpty() ? measure_->Lay(LabelText, labelLaid_) : QSize();
      labelSized_ = true;
    }
    return labelSize_;
  }
  QRect LabelRect() const { return {LabelPos, LabelSize()}; }
  QRect LobeRect() const {
    return {Icon.left() + Icon.width() / 2 - 16, Icon.top() + Icon.height() / 2 - 16, 32, 32};
  }

 private:
  friend class TStationLayer;
  const TLabelMeasure *measure_ = nullptr;
  mutable QSize labelSize_;
  mutable TLaidLabel labelLaid_;  // the text as drawn, laid out with its size
  mutable bool labelSized_ = false;
  // The text before, kept laid out: labels that switch between two texts
  // (Space shows the addresses) are laid out once for each.
  QString earlierText_;
  QSize earlierSize_;
  TLaidLabel earlierLaid_;
  bool earlierSized_ = false;
};

class TStationLayer : public QObject {
  Q_OBJECT
 public:
  // The layers become children of the canvas and follow its size.
  explicit TStationLayer(QWidget *canvas);
  ~TStationLayer() override;

  int Count() const { return int(stations_.size()); }
  // Stations past the count go; new ones start hidden with no picture.
  void SetCount(int count);
  bool Has(int n) const { return n >= 1 && n <= Count(); }
  // n from 1; an empty view outside
  const TMapStationView &Station(int n) const { return Has(n) ? stations_[size_t(n - 1)] : Empty(); }

  void SetIconRect(int n, const QRect &r);
  void MoveIcon(int n, QPoint topLeft);
  void MoveIconCentre(int n, QPoint centre);
  QPoint IconCentre(int n) const;
  void SetPicture(int n, const QPixmap &picture, int shape);
  void SetShape(int n, int shape);  // only the mark, the picture stays
  void SetIconVisible(int n, bool visible);
  void SetLabelText(int n, const QString &text);
  void SetLabelPos(int n, QPoint topLeft);
  void SetLabelVisible(int n, bool visible);
  void SetLabelColours(int n, const QColor &background, const QColor &text);
  void PutLabelUnderIcon(int n);
  void SetHint(int n, const QString &hint, int durationMs = -1);
  // The hint of a station without one of its own, made when it is shown.
  void SetHintSource(std::function<QString(int)> source) { hintSource_ = std::move(source); }
  QString HintText(int n) const;
  void SetLobe(int n, const QPixmap &lobe);
  void ClearLobes();
  // While a station is moved the icons take no clicks of their own.
  void SetLocked(bool locked);
  bool Locked() const { return locked_; }

  // Many changes at once: one repaint at the end instead of one per station.
  void BeginBulk();
  void EndBulk();

  // The topmost station whose visible icon (or, unless iconsOnly, label)
  // holds the point of the canvas; 0 when none.
  int StationAt(QPoint p, bool iconsOnly = false) const;

  // The icons and labels in front of everything else on the canvas, the
  // lobes right behind the lines (above the map picture `back`).
  void Restack(QWidget *back);
  QWidget *LobeLayer() const { return lobes_; }
  QWidget *IconLayer() const { return icons_; }

  // Widgets standing for one station, made when first asked for.
  QLabel *IconHandle(int n);
  QLabel *LabelHandle(int n);

  // Painting, for the two layers.
  void PaintIcons(QPainter &p, const QRect &area);
  void PaintLobes(QPainter &p, const QRect &area);

  // Resets station n to a new, hidden station.
  void Reset(int n);

 signals:
  // An icon changed its place: the lines that end at it follow (0: every
  // station, after a bulk change).
  void IconMoved(int n);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // Every change of a station passes here, thousands at a network's
  // opening: what a bulk change or a layer without handles leaves to do is
  // decided without a call.
  void DirtyStation(int n) {
    if (bulk_) {
      if (Has(n)) bulkDirty_ = true;
      return;
    }
    UpdateStation(n);
  }
  void UpdateStation(int n);
  void Sync(int n) {
    if (!iconHandles_.empty() || !labelHandles_.empty()) SyncHandles(n);
  }
  void SyncHandles(int n);
  static const TMapStationView &Empty();

  QWidget *canvas_;
  QWidget *lobes_;
  QWidget *icons_;
  QFont labelFont_;
  std::unique_ptr<TLabelMeasure> measure_;
  std::vector<TMapStationView> stations_;
  std::vector<quint64> covered_;  // a paint's map of hidden pixels, its memory kept
  std::vector<QPointer<QLabel>> iconHandles_, labelHandles_;
  std::function<QString(int)> hintSource_;
  bool locked_ = false;
  int bulk_ = 0;
  bool anyLobe_ = false;
  bool movedInBulk_ = false;
  bool bulkDirty_ = false;
};

}  // namespace network
