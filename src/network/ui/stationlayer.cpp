#include "network/ui/stationlayer.h"

#include <QChildEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "network/freshmemory.h"

namespace network {

namespace {

// One see-through layer of the canvas; the station layer paints it.
class TLayerWidget : public QWidget {
 public:
  TLayerWidget(QWidget *canvas, TStationLayer *layer, bool lobes)
      : QWidget(canvas), layer_(layer), lobes_(lobes) {
    setObjectName(lobes ? QStringLiteral("MapLobes") : QStringLiteral("MapStations"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(canvas->rect());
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
    QPainter(this).fillRect(rect(), Background);
    QLabel::paintEvent(e);
  }
};

const TMapStationView &EmptyView() {
  static const TMapStationView view;
  return view;
}

}  // namespace

QSize TLabelMeasure::Lay(const QString &text, QStaticText &laid) const {
  laid = QStaticText();
  if (text.isEmpty()) return {};
  laid.setText(text);
  laid.setTextFormat(Qt::PlainText);
  laid.prepare(QTransform(), font_);
  // The layout's own box is that of a full layout (overhangs included) but
  // for control characters: tabs and line breaks, which a static text
  // draws on one line without expanding, are measured as the box always
  // took them.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) return QFontMetrics(font_).size(0, text);
  }
  const QSizeF size = laid.size();
  return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

TStationLayer::TStationLayer(QWidget *canvas) : QObject(canvas), canvas_(canvas) {
  setObjectName(QStringLiteral("StationLayer"));
  labelFont_ = canvas->font();
  labelFont_.setPointSize(8);
  measure_ = std::make_unique<TLabelMeasure>(labelFont_);
  lobes_ = new TLayerWidget(canvas, this, true);
  icons_ = new TLayerWidget(canvas, this, false);
  canvas->installEventFilter(this);
}

TStationLayer::~TStationLayer() {
  if (canvas_) canvas_->removeEventFilter(this);
}

bool TStationLayer::eventFilter(QObject *watched, QEvent *event) {
  if (watched != canvas_) return false;
  if (event->type() == QEvent::Resize) {
    lobes_->setGeometry(canvas_->rect());
    icons_->setGeometry(canvas_->rect());
  } else if (event->type() == QEvent::ChildAdded) {
    // A line made later must not cover the icons.
    auto *child = static_cast<QChildEvent *>(event)->child();
    if (child != icons_ && child->isWidgetType())
      QMetaObject::invokeMethod(icons_, &QWidget::raise, Qt::QueuedConnection);
  }
  return false;
}

const TMapStationView &TStationLayer::Station(int n) const {
  return Has(n) ? stations_[size_t(n - 1)] : EmptyView();
}

void TStationLayer::SetCount(int count) {
  count = std::max(count, 0);
  for (int n = count + 1; n <= Count(); ++n) {
    DirtyStation(n);
    if (iconHandles_.size() >= size_t(n)) delete iconHandles_[size_t(n - 1)].data();
    if (labelHandles_.size() >= size_t(n)) delete labelHandles_[size_t(n - 1)].data();
  }
  if (size_t(count) > stations_.capacity()) {
    stations_.reserve(size_t(count));
    BackFreshMemory(stations_.data() + stations_.size(),
                    (stations_.capacity() - stations_.size()) * sizeof(TMapStationView));
  }
  stations_.resize(size_t(count));
  if (iconHandles_.size() > size_t(count)) iconHandles_.resize(size_t(count));
  if (labelHandles_.size() > size_t(count)) labelHandles_.resize(size_t(count));
  anyLobe_ = false;
  for (const TMapStationView &s : stations_) anyLobe_ = anyLobe_ || !s.Lobe.isNull();
}

void TStationLayer::DirtyStation(int n) {
  if (!Has(n)) return;
  if (bulk_) {
    bulkDirty_ = true;
    return;
  }
  const TMapStationView &s = stations_[size_t(n - 1)];
  if (s.IconVisible) icons_->update(s.Icon);
  if (s.LabelVisible) icons_->update(s.LabelRect());
  if (!s.Lobe.isNull()) lobes_->update(s.LobeRect());
}

void TStationLayer::SetIconRect(int n, const QRect &r) {
  if (!Has(n) || stations_[size_t(n - 1)].Icon == r) return;
  DirtyStation(n);
  stations_[size_t(n - 1)].Icon = r;
  DirtyStation(n);
  Sync(n);
  if (bulk_)
    movedInBulk_ = true;
  else
    emit IconMoved(n);
}

void TStationLayer::Reset(int n) {
  if (!Has(n)) return;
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
  s.HasPicture = !picture.isNull();
  s.Shape = shape;
  DirtyStation(n);
  Sync(n);
}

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
  std::swap(s.earlierText_, s.LabelText);
  std::swap(s.earlierSize_, s.labelSize_);
  std::swap(s.earlierLaid_, s.labelLaid_);
  std::swap(s.earlierSized_, s.labelSized_);
  if (!back) {
    s.LabelText = text;
    s.labelSized_ = false;
    s.labelLaid_ = QStaticText();
  }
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
  DirtyStation(n);
  Sync(n);
}

void TStationLayer::PutLabelUnderIcon(int n) {
  if (!Has(n)) return;
  const QRect icon = stations_[size_t(n - 1)].Icon;
  SetLabelPos(n, QPoint(icon.left(), icon.top() + icon.height()));
}

QString TStationLayer::HintText(int n) const {
  const TMapStationView &s = Station(n);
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
  locked_ = locked;
  for (const QPointer<QLabel> &h : iconHandles_)
    if (h) h->setEnabled(!locked);
  for (const QPointer<QLabel> &h : labelHandles_)
    if (h) h->setEnabled(!locked);
}

void TStationLayer::BeginBulk() { ++bulk_; }

void TStationLayer::EndBulk() {
  if (bulk_ > 0 && --bulk_ == 0) {
    if (bulkDirty_) {
      icons_->update();
      lobes_->update();
    }
    bulkDirty_ = false;
    if (movedInBulk_) {
      movedInBulk_ = false;
      emit IconMoved(0);
    }
  }
}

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
  lobes_->lower();
  if (back) back->lower();
  icons_->raise();
}

void TStationLayer::PaintIcons(QPainter &p, const QRect &area) {
  // A label is its background and its text laid out once, when its box is
  // first needed: no picture of its own, so thousands of labels cost little
  // memory, and a paint lays out only texts that changed.
  p.setFont(labelFont_);
  QColor pen;
  for (int i = 0; i < Count(); ++i) {
    const TMapStationView &s = stations_[size_t(i)];
    if (s.IconVisible && s.HasPicture && s.Icon.intersects(area)) p.drawPixmap(s.Icon.topLeft(), s.Picture);
    if (s.LabelVisible && !s.LabelText.isEmpty()) {
      const QRect box = s.LabelRect();
      if (!box.intersects(area)) continue;
      p.fillRect(box, s.LabelBg);
      if (pen != s.LabelFg) {
        pen = s.LabelFg;
        p.setPen(pen);
      }
      p.drawStaticText(s.LabelPos, s.labelLaid_);
    }
  }
}

void TStationLayer::PaintLobes(QPainter &p, const QRect &area) {
  if (!anyLobe_) return;
  for (const TMapStationView &s : stations_)
    if (!s.Lobe.isNull() && s.IconVisible && s.LobeRect().intersects(area))
      p.drawPixmap(s.LobeRect().topLeft(), s.Lobe);
}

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
    h = new TLabelHandle(icons_);
    h->setObjectName(QStringLiteral("LabelStanice%1").arg(n));
    h->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->setFont(labelFont_);
    Sync(n);
  }
  return h;
}

void TStationLayer::Sync(int n) {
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
      h->update();
    }
}

}  // namespace network
