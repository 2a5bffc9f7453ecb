/*
 * Draws the stations of the map, thousands if need be, on two transparent widgets over the canvas:
 * one for the lobes and above it one for icons and labels. The state is a vector of
 * TMapStationView, station n at index n - 1; setters change a record, mark its area dirty for
 * repainting and pass the change on to the QLabel handles, which exist only for stations that were
 * asked for one. Label texts are laid out on first need by TLabelMeasure, as cached single glyphs
 * where that gives the same result and as a static text otherwise. Between BeginBulk and EndBulk,
 * moves are gathered into one signal.
 */
#include "network/ui/stationlayer.h"

#include <QChildEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

#include "network/freshmemory.h"

namespace network {

namespace {

// One see-through layer of the canvas; the station layer paints it.
class TLayerWidget : public QWidget {
 public:
  TLayerWidget(QWidget *canvas, TStationLayer *layer, bool lobes)
      : QWidget(canvas), layer_(layer), lobes_(lobes) {
    setObjectName(lobes ? QStringLiteral("MapLobes") : QStringLiteral("MapStations"));
    // Clicks pass through to the canvas below, which would otherwise get none, as the layer covers
    // all of it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(canvas->rect());
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    show();
  }

 protected:
  void paintEvent(QPaintEvent *e) override {
    QPainter p(this);
    if (lobes_)
      layer_->PaintLobes(p, e->rect());
    else
      layer_->PaintIcons(p, e->rect());
  }

 private:
  TStationLayer *layer_;
  bool lobes_;
};

// A station's label as a widget: its background first, then the text.
class TLabelHandle : public QLabel {
 public:
  using QLabel::QLabel;
  QColor Background{Qt::white};

 protected:
  void paintEvent(QPaintEvent *e) override {
    // The temporary painter ends with this statement. It must be gone before QLabel opens its own,
    // as a widget takes one active painter at a time.
    QPainter(this).fillRect(rect(), Background);
    QLabel::paintEvent(e);
  }
};

}  // namespace

// The size is filled in at any rate, the glyphs only if the whole text is one plain left-to-right
// run in one font. With OneRun false the text cannot be composed of single glyphs.
TLabelMeasure::TShaped TLabelMeasure::Shape(const QString &text) const {
  // As a static text lays a plain text out: one line, as wide as it needs.
  QTextLayout layout(text, font_);
  layout.setTextOption(QTextOption());
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLeadingIncluded(true);
    // Wide enough that the line is never broken.
    line.setLineWidth(1e9);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  TShaped shaped;
  shaped.Size = layout.boundingRect().size();
  if (!line.isValid()) return shaped;
  shaped.Advance = line.horizontalAdvance();
  const QList<QGlyphRun> runs = line.glyphRuns();
  // More than one run means that part of the text needs something else, such as a glyph from a
  // substitute font.
  if (runs.size() != 1) return shaped;
  const QGlyphRun &run = runs.front();
  if (run.overline() || run.underline() || run.strikeOut() || run.isRightToLeft()) return shaped;
  shaped.OneRun = true;
  shaped.Font = run.rawFont();
  shaped.Glyphs = run.glyphIndexes();
  shaped.Positions = run.positions();
  return shaped;
}

// Whether the character can be drawn as one cached glyph. Each is shaped once, at its first use,
// and the answer is kept in State: 0 not measured, 1 simple, 2 not.
bool TLabelMeasure::Simple(char16_t c) const {
  // Printable Latin-1; spaces and the soft hyphen have rules of their own.
  if (c > 0xFF || c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD) return false;
  // The letter x gives the font, baseline and height that the other characters are compared with.
  // If x itself is not one glyph, raw_ stays invalid and no character counts as simple, so each
  // label takes the full layout.
  if (!primed_) {
    primed_ = true;
    const TShaped x = Shape(QStringLiteral("x"));
    if (x.OneRun && x.Glyphs.size() == 1) {
      raw_ = x.Font;
      baseline_ = x.Positions.front().y();
      height_ = x.Size.height();
    }
    // One byte for each ordered pair of characters, 65536 in all, taken only when a first label is
    // measured. Neutral relies on it, so Simple has to be called first.
    pairs_.assign(size_t(256) * 256, 0);
  }
  TChar &info = chars_[c];
  if (info.State == 0) {
    const TShaped one = Shape(QString(QChar(c)));
    // The glyph must come from the reference font, start at 0 on the common baseline and have the
    // common height; otherwise it could not be put into a run with the others.
    const bool simple = raw_.isValid() && one.OneRun && one.Font == raw_ && one.Glyphs.size() == 1 &&
                        one.Positions.front() == QPointF(0, baseline_) && one.Size.height() == height_;
    info.State = simple ? 1 : 2;
    if (simple) {
      info.Glyph = one.Glyphs.front();
      // Advance is the step to the next letter, Width the box of this letter alone. Lay needs
      // both, as the last letter counts with its box.
      info.Advance = one.Advance;
      info.Width = one.Size.width();
      info.Bounds = raw_.boundingRect(info.Glyph);
    }
  }
  return info.State == 1;
}

// Whether two characters side by side look just as they do when set one by one. Both must have
// passed Simple, because their cached glyphs and advances are used. The order counts: "AV" is kept
// at 65 * 256 + 86 = 16726, "VA" elsewhere.
bool TLabelMeasure::Neutral(char16_t a, char16_t b) const {
  quint8 &state = pairs_[size_t(a) * 256 + b];
  if (state == 0) {
    const TChar &ca = chars_[a], &cb = chars_[b];
    const TShaped two = Shape(QString(QChar(a)) + QChar(b));
    // A ligature fails on the glyphs, a kerned pair on the position of the second one.
    const bool neutral = two.OneRun && two.Font == raw_ && two.Glyphs == QList<quint32>{ca.Glyph, cb.Glyph} &&
                         two.Positions == QList<QPointF>{{0, baseline_}, {ca.Advance, baseline_}} &&
                         two.Size == QSizeF(ca.Advance + cb.Width, height_);
    state = neutral ? 1 : 2;
  }
  return state == 1;
}

// Leaves in `laid` either a run, which keeps no layout of its own, or a full static text. Empty
// text gives neither, so painting has to skip it before it looks at the layout.
QSize TLabelMeasure::Lay(const QString &text, TLaidLabel &laid) const {
  laid = TLaidLabel();
  if (text.isEmpty()) return {};
  const qsizetype n = text.size();
  bool simple = true;
  for (qsizetype i = 0; i < n && simple; ++i) {
    const char16_t c = text[i].unicode();
    simple = Simple(c) && (i == 0 || Neutral(text[i - 1].unicode(), c));
  }
  if (simple) {
    // Each glyph at the sum of the advances before it, as Run places them.
    qreal x = 0;
    // The last letter is left out of the sum and added with its box: advances of 6 and 6 and a
    // last width of 7.5 make 19.5, rounded up to 20 pixels.
    for (qsizetype i = 0; i + 1 < n; ++i) x += chars_[text[i].unicode()].Advance;
    const qreal width = x + chars_[text[n - 1].unicode()].Width;
    laid.IsRun = true;
    return {int(std::ceil(width)), int(std::ceil(height_))};
  }
  QStaticText &full = laid.Full.emplace();
  full.setText(text);
  full.setTextFormat(Qt::PlainText);
  // Prepared with the font that PaintIcons sets on its painter; with another font the text would
  // be laid out again while painting.
  full.prepare(QTransform(), font_);
  // The layout's own box is that of a full layout (overhangs included) but
  // for control characters: tabs and line breaks, which a static text
  // draws on one line without expanding, are measured as the box always
  // took them.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) return QFontMetrics(font_).size(0, text);
  }
  const QSizeF size = full.size();
  return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

TStationLayer::TStationLayer(QWidget *canvas) : QObject(canvas), canvas_(canvas) {
  setObjectName(QStringLiteral("StationLayer"));
  labelFont_ = canvas->font();
  labelFont_.setPointSize(8);
  measure_ = std::make_unique<TLabelMeasure>(labelFont_);
  // Lobes before icons: a later sibling lies above an earlier one.
  lobes_ = new TLayerWidget(canvas, this, true);
  icons_ = new TLayerWidget(canvas, this, false);
  // Installed after both layers exist, because the filter uses them and creating them sends the
  // canvas events of its own.
  canvas->installEventFilter(this);
}

TStationLayer::~TStationLayer() {
  if (canvas_) canvas_->removeEventFilter(this);
}

bool TStationLayer::eventFilter(QObject *watched, QEvent *event) {
  if (watched != canvas_) return false;
  if (event->type() == QEvent::Resize) {
    // Child widgets do not follow the size of their parent by themselves.
    lobes_->setGeometry(canvas_->rect());
    icons_->setGeometry(canvas_->rect());
  } else if (event->type() == QEvent::ChildAdded) {
    // A line made later must not cover the icons.
    auto *child = static_cast<QChildEvent *>(event)->child();
    // The event comes while the child may still be under construction, so it is only asked for its
    // kind. The raise is queued and runs once the new widget has taken its place on top.
    if (child != icons_ && child->isWidgetType())
      QMetaObject::invokeMethod(icons_, &QWidget::raise, Qt::QueuedConnection);
  }
  // Nothing is swallowed: the canvas handles its events as before.
  return false;
}

// One shared view with default values, so that a reference can be returned even when there is no
// station to refer to.
const TMapStationView &TStationLayer::Empty() {
  static const TMapStationView view;
  return view;
}

// Going from 5 to 3 marks stations 4 and 5 dirty and deletes their handles while their records
// still exist; only then are the vectors cut. A negative count is taken as 0.
void TStationLayer::SetCount(int count) {
  count = std::max(count, 0);
  for (int n = count + 1; n <= Count(); ++n) {
    DirtyStation(n);
    // The handle vectors grow on demand and can be shorter than the station vector, hence the test
    // of the size. Deleting an empty entry does nothing.
    if (iconHandles_.size() >= size_t(n)) delete iconHandles_[size_t(n - 1)].data();
    if (labelHandles_.size() >= size_t(n)) delete labelHandles_[size_t(n - 1)].data();
  }
  if (size_t(count) > stations_.capacity()) {
    stations_.reserve(size_t(count));
    // Called between reserve and resize, on the part of the buffer that holds no records yet: with
    // 100 records and room for 300 it covers the last 200.
    BackFreshMemory(stations_.data() + stations_.size(),
                    (stations_.capacity() - stations_.size()) * sizeof(TMapStationView));
  }
  stations_.resize(size_t(count));
  if (iconHandles_.size() > size_t(count)) iconHandles_.resize(size_t(count));
  if (labelHandles_.size() > size_t(count)) labelHandles_.resize(size_t(count));
  // Counted afresh, as the stations cut off may have held the last lobes.
  anyLobe_ = false;
  for (const TMapStationView &s : stations_) anyLobe_ = anyLobe_ || !s.Lobe.isNull();
}

void TStationLayer::UpdateStation(int n) {
  if (!Has(n)) return;
  const TMapStationView &s = stations_[size_t(n - 1)];
  if (s.IconVisible) icons_->update(s.Icon);
  if (s.LabelVisible) icons_->update(s.LabelRect());
  if (!s.Lobe.isNull()) lobes_->update(s.LobeRect());
}

// MoveIcon and MoveIconCentre end up here. Setting the same rectangle again does nothing and sends
// no signal, so a slot that repeats the position does not loop.
void TStationLayer::SetIconRect(int n, const QRect &r) {
  if (!Has(n) || stations_[size_t(n - 1)].Icon == r) return;
  DirtyStation(n);
  stations_[size_t(n - 1)].Icon = r;
  // Dirty before and after the change: the first call covers the place left, the second the new
  // one. The setters below that move or resize something follow the same pattern.
  DirtyStation(n);
  Sync(n);
  if (bulk_)
    movedInBulk_ = true;
  else
    emit IconMoved(n);
}

void TStationLayer::Reset(int n) {
  if (!Has(n)) return;
  // Has to come before the record is replaced, since the old rectangles are lost with it.
  DirtyStation(n);
  stations_[size_t(n - 1)] = TMapStationView();
  Sync(n);
}

void TStationLayer::MoveIcon(int n, QPoint topLeft) {
  if (Has(n)) SetIconRect(n, QRect(topLeft, stations_[size_t(n - 1)].Icon.size()));
}

void TStationLayer::MoveIconCentre(int n, QPoint centre) {
  if (!Has(n)) return;
  const QSize size = stations_[size_t(n - 1)].Icon.size();
  // Halves are rounded down here and in IconCentre alike, so the two agree: an icon of 15 x 15 put
  // at (100, 100) starts at (93, 93), and its centre reads (100, 100) again.
  MoveIcon(n, centre - QPoint(size.width() / 2, size.height() / 2));
}

QPoint TStationLayer::IconCentre(int n) const {
  const QRect r = Station(n).Icon;
  return r.topLeft() + QPoint(r.width() / 2, r.height() / 2);
}

void TStationLayer::SetPicture(int n, const QPixmap &picture, int shape) {
  if (!Has(n)) return;
  TMapStationView &s = stations_[size_t(n - 1)];
  DirtyStation(n);
  s.Picture = picture;
  // The icon's rectangle is not fitted to the picture. A null picture leaves the rectangle in
  // place, but nothing is drawn in it.
  s.HasPicture = !picture.isNull();
  s.Shape = shape;
  DirtyStation(n);
  Sync(n);
}

// No repaint: painting does not look at the shape, which only goes to the handle as its "shape"
// property.
void TStationLayer::SetShape(int n, int shape) {
  if (!Has(n)) return;
  stations_[size_t(n - 1)].Shape = shape;
  Sync(n);
}

void TStationLayer::SetIconVisible(int n, bool visible) {
  if (!Has(n) || stations_[size_t(n - 1)].IconVisible == visible) return;
  DirtyStation(n);
  stations_[size_t(n - 1)].IconVisible = visible;
  DirtyStation(n);
  Sync(n);
}

void TStationLayer::SetLabelText(int n, const QString &text) {
  if (!Has(n)) return;
  TMapStationView &s = stations_[size_t(n - 1)];
  if (s.LabelText == text && s.measure_) return;
  DirtyStation(n);
  // Laid out when first needed: a network's thousands of labels are set
  // at its opening, long before most of them are drawn or hit.
  const bool back = s.measure_ && s.earlierSized_ && s.earlierText_ == text;
  // The current label and the one before it change places, so a label that alternates between two
  // texts is not laid out again. After "A" and "B", setting "A" swaps its finished layout back in.
  // `back` compares with the earlier text and so must be worked out before the swap.
  std::swap(s.earlierText_, s.LabelText);
  std::swap(s.earlierSize_, s.labelSize_);
  std::swap(s.earlierLaid_, s.labelLaid_);
  std::swap(s.earlierSized_, s.labelSized_);
  if (!back) {
    s.LabelText = text;
    s.labelSized_ = false;
    s.labelLaid_ = TLaidLabel();
  }
  // Set even for an empty text: the early return above needs it to tell a label set once from one
  // never set.
  s.measure_ = measure_.get();
  DirtyStation(n);
  Sync(n);
}

void TStationLayer::SetLabelPos(int n, QPoint topLeft) {
  if (!Has(n) || stations_[size_t(n - 1)].LabelPos == topLeft) return;
  DirtyStation(n);
  stations_[size_t(n - 1)].LabelPos = topLeft;
  DirtyStation(n);
  Sync(n);
}

void TStationLayer::SetLabelVisible(int n, bool visible) {
  if (!Has(n) || stations_[size_t(n - 1)].LabelVisible == visible) return;
  DirtyStation(n);
  stations_[size_t(n - 1)].LabelVisible = visible;
  DirtyStation(n);
  Sync(n);
}

void TStationLayer::SetLabelColours(int n, const QColor &background, const QColor &text) {
  if (!Has(n)) return;
  TMapStationView &s = stations_[size_t(n - 1)];
  if (s.LabelBg == background && s.LabelFg == text) return;
  s.LabelBg = background;
  s.LabelFg = text;
  // One call is enough here, as colours do not change the label's box.
  DirtyStation(n);
  Sync(n);
}

void TStationLayer::PutLabelUnderIcon(int n) {
  if (!Has(n)) return;
  const QRect icon = stations_[size_t(n - 1)].Icon;
  // top + height and not bottom(), which for a QRect is one pixel less: an icon at 10 with height
  // 16 puts the label at 26.
  SetLabelPos(n, QPoint(icon.left(), icon.top() + icon.height()));
}

QString TStationLayer::HintText(int n) const {
  const TMapStationView &s = Station(n);
  // A hint of the station's own wins. The source is asked anew each time and its answer is not
  // stored, so it can follow changes.
  return s.Hint.isEmpty() && hintSource_ && Has(n) ? hintSource_(n) : s.Hint;
}

void TStationLayer::SetHint(int n, const QString &hint, int durationMs) {
  if (!Has(n)) return;
  stations_[size_t(n - 1)].Hint = hint;
  stations_[size_t(n - 1)].HintMs = durationMs;
  Sync(n);
}

void TStationLayer::SetLobe(int n, const QPixmap &lobe) {
  if (!Has(n)) return;
  TMapStationView &s = stations_[size_t(n - 1)];
  DirtyStation(n);
  s.Lobe = lobe;
  // Only raised here. Taking one lobe away leaves it set, which costs a pass that draws nothing;
  // ClearLobes and SetCount can bring it down.
  anyLobe_ = anyLobe_ || !lobe.isNull();
  DirtyStation(n);
}

void TStationLayer::ClearLobes() {
  if (!anyLobe_) return;
  for (TMapStationView &s : stations_) s.Lobe = QPixmap();
  anyLobe_ = false;
  lobes_->update();
}

void TStationLayer::SetLocked(bool locked) {
  // Kept for handles made later too, as SyncHandles applies it to them. The painted icons and
  // labels look the same either way.
  locked_ = locked;
  for (const QPointer<QLabel> &h : iconHandles_)
    if (h) h->setEnabled(!locked);
  for (const QPointer<QLabel> &h : labelHandles_)
    if (h) h->setEnabled(!locked);
}

void TStationLayer::BeginBulk() { ++bulk_; }

void TStationLayer::EndBulk() {
  // Bulks can be nested and only the outermost end acts. An end without a beginning is ignored, so
  // the counter does not fall below 0.
  if (bulk_ > 0 && --bulk_ == 0) {
    if (bulkDirty_) {
      icons_->update();
      lobes_->update();
    }
    bulkDirty_ = false;
    if (movedInBulk_) {
      // Cleared before the signal, so that a slot can start a bulk of its own. Station 0 does not
      // exist; here it says that some icons moved, without telling which.
      movedInBulk_ = false;
      emit IconMoved(0);
    }
  }
}

// Returns the number of the topmost station hit, 0 for none. Whole rectangles count, so an icon is
// hit in its transparent parts and even without a picture.
int TStationLayer::StationAt(QPoint p, bool iconsOnly) const {
  // Later stations are drawn over earlier ones, each label over its icon.
  for (int i = Count() - 1; i >= 0; --i) {
    const TMapStationView &s = stations_[size_t(i)];
    if (!iconsOnly && s.LabelVisible && s.LabelRect().contains(p)) return i + 1;
    if (s.IconVisible && s.Icon.contains(p)) return i + 1;
  }
  return 0;
}

void TStationLayer::Restack(QWidget *back) {
  // The order matters: whatever is lowered last lies at the very bottom, so `back` ends up beneath
  // the lobes. The other way round it would hide them.
  lobes_->lower();
  if (back) back->lower();
  icons_->raise();
}

namespace {

// The pixels of the painted area that labels drawn later fill with an opaque
// background: what lies wholly under them need not be drawn at all. One bit
// a pixel: thousands of labels, letters and icons are each looked up.
class TCover {
 public:
  // `buffer` is kept from paint to paint.
  TCover(const QRect &area, std::vector<quint64> &buffer)
      : area_(area), words_((area.width() + 63) / 64), bits_(buffer) {
    // Rows are rounded up to whole words, so an area 130 pixels wide takes 3. The buffer keeps its
    // memory between paints, but each paint starts with all bits clear.
    bits_.assign(size_t(words_) * size_t(area.height()), 0);
  }
  bool Covered(const QRect &r) const {
    TSpan s;
    // A rectangle wholly outside the area counts as covered, as nothing of it would be painted.
    if (!Clip(r, s)) return true;
    for (int y = s.Top; y <= s.Bottom; ++y) {
      const quint64 *row = Row(y);
      if (s.LeftWord == s.RightWord) {
        // With both ends in one word the two masks have to be joined; each alone would also take
        // in pixels beside the rectangle.
        const quint64 m = s.LeftMask & s.RightMask;
        if ((row[s.LeftWord] & m) != m) return false;
        continue;
      }
      if ((row[s.LeftWord] & s.LeftMask) != s.LeftMask) return false;
      for (int w = s.LeftWord + 1; w < s.RightWord; ++w)
        if (row[w] != ~quint64(0)) return false;
      if ((row[s.RightWord] & s.RightMask) != s.RightMask) return false;
    }
    return true;
  }
  void Fill(const QRect &r) {
    TSpan s;
    if (!Clip(r, s)) return;
    for (int y = s.Top; y <= s.Bottom; ++y) {
      quint64 *row = Row(y);
      if (s.LeftWord == s.RightWord) {
        row[s.LeftWord] |= s.LeftMask & s.RightMask;
        continue;
      }
      row[s.LeftWord] |= s.LeftMask;
      for (int w = s.LeftWord + 1; w < s.RightWord; ++w) row[w] = ~quint64(0);
      row[s.RightWord] |= s.RightMask;
    }
  }

 private:
  // A rectangle within the area: its rows, and its columns as words and
  // the bits taken of the first and the last.
  struct TSpan {
    int Top, Bottom, LeftWord, RightWord;
    quint64 LeftMask, RightMask;
  };
  // False when nothing of the rectangle lies in the area; the words and masks are then not set and
  // must not be used.
  bool Clip(const QRect &r, TSpan &s) const {
    const int left = std::max(r.left(), area_.left()) - area_.left();
    const int right = std::min(r.right(), area_.right()) - area_.left();
    s.Top = std::max(r.top(), area_.top()) - area_.top();
    s.Bottom = std::min(r.bottom(), area_.bottom()) - area_.top();
    if (left > right || s.Top > s.Bottom) return false;
    s.LeftWord = left >> 6;
    s.RightWord = right >> 6;
    // Columns 70 to 130 run from word 1 to word 2: the left mask drops the 6 lowest bits, the
    // right one keeps the lowest 3. Both shifts stay within 0 to 63, so they are defined for any
    // column.
    s.LeftMask = ~quint64(0) << (left & 63);
    s.RightMask = ~quint64(0) >> (63 - (right & 63));
    return true;
  }
  quint64 *Row(int y) { return bits_.data() + size_t(y) * size_t(words_); }
  const quint64 *Row(int y) const { return bits_.data() + size_t(y) * size_t(words_); }
  QRect area_;
  int words_;
  std::vector<quint64> &bits_;
};

// Whether the painter puts a rectangle filled on exactly its own pixels,
// opaque: no scaling, whole-pixel offsets, nothing blended.
bool PaintsWholePixels(const QPainter &p) {
  // At a scale of 1.5 an edge can fall inside a pixel and paint it only in part. What lies beneath
  // would still show through, and one bit a pixel could not record that.
  const QTransform t = p.deviceTransform();
  return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
         t.dy() == std::floor(t.dy()) && p.opacity() == 1.0 &&
         p.compositionMode() == QPainter::CompositionMode_SourceOver;
}

}  // namespace

void TStationLayer::PaintIcons(QPainter &p, const QRect &area) {
  // A label is its background and its text laid out once, when its box is
  // first needed: no picture of its own, so thousands of labels cost little
  // memory, and a paint lays out only texts that changed.
  //
  // Where thousands of stations crowd, later labels hide most of the
  // earlier ones: going from the top down, what is wholly hidden is left
  // out, whole labels, icons or single letters.
  // A few hundred stations rarely hide each other: drawing them all costs
  // less than finding what is hidden.
  constexpr quint8 kIcon = 1, kLabel = 2;
  constexpr int kFewest = 256;
  // 16777216 pixels, which is about 2 MB of bits. A larger area is painted without the search; the
  // product is taken in 64 bits so that it cannot overflow.
  constexpr qint64 kMostCovered = qint64(1) << 24;
  const bool cull = Count() >= kFewest && !area.isEmpty() &&
                    qint64(area.width()) * area.height() <= kMostCovered && PaintsWholePixels(p);
  std::optional<TCover> cover;
  if (cull) cover.emplace(area, covered_);
  std::vector<quint8> draw(stations_.size(), 0);
  // All bits set means every letter is drawn, which holds for each label that is not searched
  // letter by letter.
  std::vector<quint64> letters(stations_.size(), ~quint64(0));
  // From the top down: last station first, and within a station the label before its icon, the
  // reverse of the drawing order below.
  for (size_t i = stations_.size(); i-- > 0;) {
    const TMapStationView &s = stations_[i];
    if (s.LabelVisible && !s.LabelText.isEmpty()) {
      // Asked before labelLaid_ is read, because the layout is made when the box is first needed.
      const QRect box = s.LabelRect();
      if (box.intersects(area) && (!cull || !cover->Covered(box))) {
        draw[i] |= kLabel;
        if (cull && s.labelLaid_.IsRun && s.LabelText.size() <= 64) {
          quint64 shown = 0;
          // Bit k stands for letter k, hence the limit of 64 letters. The ink is tested, not the
          // advance, so a letter reaching beyond its own step is kept while any of it shows.
          measure_->Run(s.LabelText, [&](qsizetype k, quint32, QPointF, const QRectF &ink) {
            if (!cover->Covered(TLabelMeasure::InkOf(ink).translated(s.LabelPos))) shown |= quint64(1) << k;
          });
          letters[i] = shown;
        }
        // Only after the letters were tested, or the label's own background would hide them all;
        // and before the icon, which this label may cover. A background that is not fully opaque
        // hides nothing.
        if (cull && s.LabelBg.alpha() == 255) cover->Fill(box);
      }
    }
    if (s.IconVisible && s.HasPicture && s.Icon.intersects(area) && (!cull || !cover->Covered(s.Icon)))
      draw[i] |= kIcon;
  }
  p.setFont(labelFont_);
  QColor pen;
  QGlyphRun run;
  // Set once for all labels, since the runs use only glyphs of this one font.
  run.setRawFont(measure_->Glyphs());
  QVarLengthArray<quint32, 64> glyphs;
  QVarLengthArray<QPointF, 64> positions;
  for (size_t i = 0; i < stations_.size(); ++i) {
    if (!draw[i]) continue;
    const TMapStationView &s = stations_[i];
    if (draw[i] & kIcon) p.drawPixmap(s.Icon.topLeft(), s.Picture);
    if (!(draw[i] & kLabel)) continue;
    p.fillRect(s.LabelRect(), s.LabelBg);
    const TLaidLabel &laid = s.labelLaid_;
    // The background still shows somewhere, but every letter of it is hidden.
    if (laid.IsRun && !letters[i]) continue;
    if (pen != s.LabelFg) {
      pen = s.LabelFg;
      p.setPen(pen);
    }
    if (!laid.IsRun) {
      p.drawStaticText(s.LabelPos, *laid.Full);
      continue;
    }
    glyphs.clear();
    positions.clear();
    const quint64 shown = letters[i];
    measure_->Run(s.LabelText, [&](qsizetype k, quint32 glyph, QPointF at, const QRectF &) {
      // The test for 64 comes first and keeps the shift within the word; letters beyond it belong
      // to labels that were not searched and are drawn.
      if (k >= 64 || shown & (quint64(1) << k)) {
        glyphs.append(glyph);
        positions.append(at);
      }
    });
    // The run refers to the two arrays without copying them, so they must stay unchanged until it
    // is drawn.
    run.setRawData(glyphs.constData(), positions.constData(), int(glyphs.size()));
    p.drawGlyphRun(s.LabelPos, run);
  }
}

void TStationLayer::PaintLobes(QPainter &p, const QRect &area) {
  if (!anyLobe_) return;
  // A lobe goes with its icon: hiding the icon hides the lobe, though the pixmap is kept.
  for (const TMapStationView &s : stations_)
    if (!s.Lobe.isNull() && s.IconVisible && s.LobeRect().intersects(area))
      p.drawPixmap(s.LobeRect().topLeft(), s.Lobe);
}

// A handle is made at the first request and kept. One deleted elsewhere leaves its QPointer empty
// and is made anew. Null for a number that is no station.
QLabel *TStationLayer::IconHandle(int n) {
  if (!Has(n)) return nullptr;
  if (iconHandles_.size() < size_t(Count())) iconHandles_.resize(size_t(Count()));
  QPointer<QLabel> &h = iconHandles_[size_t(n - 1)];
  if (!h) {
    h = new QLabel(icons_);
    h->setObjectName(QStringLiteral("ObrazStanice%1").arg(n));
    h->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->setCursor(Qt::PointingHandCursor);
    Sync(n);
  }
  return h;
}

QLabel *TStationLayer::LabelHandle(int n) {
  if (!Has(n)) return nullptr;
  if (labelHandles_.size() < size_t(Count())) labelHandles_.resize(size_t(Count()));
  QPointer<QLabel> &h = labelHandles_[size_t(n - 1)];
  if (!h) {
    // It has to be a TLabelHandle, because SyncHandles casts the entries of this vector to that
    // type.
    h = new TLabelHandle(icons_);
    h->setObjectName(QStringLiteral("LabelStanice%1").arg(n));
    h->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->setFont(labelFont_);
    Sync(n);
  }
  return h;
}

// Copies the whole record to the handles that exist, whichever part of it changed; a station
// without handles costs only the two size tests.
void TStationLayer::SyncHandles(int n) {
  const TMapStationView &s = Station(n);
  if (size_t(n) <= iconHandles_.size())
    if (QLabel *h = iconHandles_[size_t(n - 1)]) {
      h->setPixmap(s.Picture);
      h->setGeometry(s.Icon);
      h->setProperty("shape", s.Shape);
      h->setToolTip(HintText(n));
      h->setToolTipDuration(s.HintMs);
      h->setEnabled(!locked_);
      h->setVisible(s.IconVisible);
    }
  if (size_t(n) <= labelHandles_.size())
    if (auto *h = static_cast<TLabelHandle *>(labelHandles_[size_t(n - 1)].data())) {
      h->setText(s.LabelText);
      h->Background = s.LabelBg;
      QPalette pal = h->palette();
      pal.setColor(QPalette::WindowText, s.LabelFg);
      h->setPalette(pal);
      h->setGeometry(s.LabelRect());
      h->setEnabled(!locked_);
      h->setVisible(s.LabelVisible);
      // Background is a plain member, so changing it does not repaint the label by itself.
      h->update();
    }
}

}  // namespace network
