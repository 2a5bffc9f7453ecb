#include "controls/ui/taddressedit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include "controls/ipparse.h"
#include "controls/ui/keychar.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/pasteguard.h"

namespace controls {

namespace {

// The style's line edit frame, so the control looks like the other edits.
QStyleOptionFrame FrameOption(const QWidget *w) {
  QStyleOptionFrame opt;
  opt.initFrom(w);
  opt.rect = w->rect();
  opt.lineWidth = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, w);
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  return opt;
}

class AddressPanel : public QWidget {
 public:
  explicit AddressPanel(QWidget *owner) : QWidget(owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    QStyleOptionFrame opt = FrameOption(this);
    const QWidget *focus = QApplication::focusWidget();
    if (focus && owner_->isAncestorOf(focus)) opt.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
  }

 private:
  QWidget *owner_;
};

}  // namespace

// A field takes only its digits, so nothing pasted reads as 0 later;
// pasted hex letters are upper-cased as typed ones are.
class TAddressEdit::FieldGuard : public QValidator {
 public:
  FieldGuard(bool hex, QObject *parent) : QValidator(parent), hex_(hex) {}
  State validate(QString &input, int &) const override {
    if (hex_) input = input.toUpper();
    for (QChar c : input) {
      const char16_t u = c.unicode();
      if ((u >= u'0' && u <= u'9') || (hex_ && u >= u'A' && u <= u'F')) continue;
      refused = true;
      return Invalid;
    }
    return Acceptable;
  }
  mutable bool refused = false;

 private:
  bool hex_;
};

TAddressEdit::TAddressEdit(const Layout &layout, QWidget *parent) : QWidget(parent), layout_(layout) {
  guard_ = new FieldGuard(layout_.hex, this);
  panel_ = new AddressPanel(this);
  panel_->setBackgroundRole(QPalette::Base);
  panel_->setCursor(Qt::IBeamCursor);
  panel_->installEventFilter(this);

  for (int i = 0; i < layout_.fields; ++i) {
    auto *f = new QLineEdit(panel_);
    f->setObjectName(QStringLiteral("field%1").arg(i));
    f->setFrame(false);
    f->setAlignment(Qt::AlignCenter);
    // At most FieldChars characters are typed; a pasted number is let in
    // whole so that a too large one is named and written as the largest
    // value, not cut to its first digits.
    f->setValidator(guard_);
    core::SetPasteRule(f, [this, i](QLineEdit *, const QString &text) { fieldPaste(i, text); });
    f->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    f->installEventFilter(this);
    connect(f, &QLineEdit::textChanged, this, [this, i] { fieldChange(i); });
    fields_.append(f);
    showSelection(f, false);
    if (i + 1 < layout_.fields) {
      auto *s = new QLabel(QString(layout_.separator), panel_);
      s->setAlignment(Qt::AlignCenter);
      s->setAutoFillBackground(true);
      s->setBackgroundRole(QPalette::Base);
      s->installEventFilter(this);
      separators_.append(s);
    }
  }
  setFocusProxy(fields_[0]);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  FitToFont();
  resize(sizeHint());

  // Leaving the control selects the whole first field again.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
    const bool was = old && isAncestorOf(old), is = now && isAncestorOf(now);
    if (was && !is) fields_[0]->selectAll();
    if (was != is) panel_->update();  // the frame shows the focus
  });
}

TAddressEdit::~TAddressEdit() {
  // Deleting a focused field moves the focus: the fields are gone by then.
  disconnect(qApp, nullptr, this, nullptr);
  for (QLineEdit *f : fields_) disconnect(f, nullptr, this, nullptr);
}

void TAddressEdit::FitToFont() {
  const QFontMetrics fm(font());
  // The widest text a field holds when full, the line edit's 2-pixel text
  // margins on each side and room for the caret.
  const QString digits = layout_.hex ? QStringLiteral("0123456789ABCDEF") : QStringLiteral("0123456789");
  int digit = 0;
  for (QChar c : digits) digit = qMax(digit, fm.horizontalAdvance(c));
  fieldWidth_ = qMax(layout_.fieldWidth, digit * layout_.advanceAfter + 6);
  separatorWidth_ = qMax(layout_.fieldStep - layout_.fieldWidth, fm.horizontalAdvance(layout_.separator));
  // The height of a line edit in this font.
  QStyleOptionFrame opt = FrameOption(this);
  const QSize text(fieldWidth_, qMax(fm.height(), 14) + 2);
  height_ = qMax(21, style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, this).height());
  setFixedHeight(height_);
  setMinimumWidth(sizeHint().width());
  updateGeometry();
}

QSize TAddressEdit::sizeHint() const {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int n = int(fields_.size());
  const int inner = n * fieldWidth_ + (n - 1) * separatorWidth_ + 2;
  return QSize(qMax(layout_.width, inner + 2 * frame), height_);
}

void TAddressEdit::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitToFont();
}

void TAddressEdit::resizeEvent(QResizeEvent *) {
  panel_->setGeometry(rect());
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const QRect inside = panel_->rect().adjusted(frame, frame, -frame, -frame);
  const int h = qMax(1, inside.height());
  const int step = fieldWidth_ + separatorWidth_;
  for (int i = 0; i < fields_.size(); ++i)
    fields_[i]->setGeometry(inside.left() + step * i + 1, inside.top(), fieldWidth_, h);
  for (int i = 0; i < separators_.size(); ++i)
    separators_[i]->setGeometry(inside.left() + step * i + 1 + fieldWidth_, inside.top(), separatorWidth_, h);
}

int TAddressEdit::fieldValue(int i) const {
  if (i < 0 || i >= fields_.size()) return -1;
  return AddressFieldValue(fields_[i]->text(), layout_.hex);
}

QString TAddressEdit::Text() {
  bool any = false;
  for (QLineEdit *f : fields_) any = any || !f->text().isEmpty();
  if (!any) return QString();
  ++quiet_;
  for (QLineEdit *f : fields_)
    if (f->text().isEmpty()) f->setText(QStringLiteral("0"));
  NormaliseFields();
  --quiet_;
  QStringList parts;
  for (QLineEdit *f : fields_) parts << f->text();
  return parts.join(layout_.separator);
}

void TAddressEdit::setText(const QString &text) {
  ++quiet_;
  if (text.isEmpty()) {
    for (QLineEdit *f : fields_) f->clear();
  } else {
    QList<int> values;
    if (ParseText(text, values) && values.size() == fields_.size()) {
      for (int i = 0; i < fields_.size(); ++i) fields_[i]->setText(FieldText(values[i]));
      fields_[0]->selectAll();
    }
  }
  --quiet_;
}

int TAddressEdit::GetField(int i) const {
  const int v = fieldValue(i);
  return v < 0 ? 0 : qMin(v, 255);
}

void TAddressEdit::SetField(int i, int value) {
  if (i < 0 || i >= fields_.size()) return;
  ++quiet_;
  fields_[i]->setText(FieldText(value & 0xFF));
  --quiet_;
}

bool TAddressEdit::IsValid() const {
  for (int i = 0; i < fields_.size(); ++i)
    if (fieldValue(i) < 0) return false;
  return true;
}

void TAddressEdit::setReadOnly(bool on) {
  readOnly_ = on;
  for (QLineEdit *f : fields_) f->setReadOnly(on);
}

QColor TAddressEdit::Color() const { return panel_->palette().color(QPalette::Base); }

void TAddressEdit::setColor(const QColor &color) {
  QList<QWidget *> all{this, panel_};
  for (QLineEdit *f : fields_) all << f;
  for (QLabel *s : separators_) all << s;
  for (QWidget *w : all) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
  }
  for (QLineEdit *f : fields_) showSelection(f, f->hasFocus());
}

void TAddressEdit::showSelection(QLineEdit *f, bool show) {
  // The first field keeps a selection while the focus is elsewhere, ready
  // for the focus to come back; shown then, it would look as if the keys
  // went there. So a field without the focus paints its selection as plain
  // text, as the platform's own edits do.
  const QPalette shown = panel_->palette();
  QPalette p = f->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Highlight, shown.color(group, show ? QPalette::Highlight : QPalette::Base));
    p.setColor(group, QPalette::HighlightedText,
               shown.color(group, show ? QPalette::HighlightedText : QPalette::Text));
  }
  f->setPalette(p);
}

void TAddressEdit::selectWhole() {
  focusField(0, true);
  for (QLineEdit *f : fields_) {
    f->selectAll();
    showSelection(f, true);
  }
  wholeSelected_ = true;
}

void TAddressEdit::endWhole() {
  if (!wholeSelected_) return;
  wholeSelected_ = false;
  for (int k = 1; k < fields_.size(); ++k) {
    if (fields_[k]->hasFocus()) continue;
    fields_[k]->deselect();
    showSelection(fields_[k], false);
  }
}

void TAddressEdit::clearFields() {
  for (QLineEdit *f : fields_) f->clear();
}

void TAddressEdit::focusField(int i, bool selectAll) {
  QLineEdit *f = fields_[i];
  f->setFocus(Qt::OtherFocusReason);
  if (selectAll)
    f->selectAll();
  else
    f->setCursorPosition(int(f->text().size()));
}

bool TAddressEdit::eventFilter(QObject *watched, QEvent *event) {
  int fi = -1, si = -1;
  for (int i = 0; i < fields_.size(); ++i)
    if (watched == fields_[i]) fi = i;
  for (int i = 0; i < separators_.size(); ++i)
    if (watched == separators_[i]) si = i;
  if (fi >= 0) {
    if (event->type() == QEvent::KeyPress) {
      auto *ke = static_cast<QKeyEvent *>(event);
      return fieldKeyDown(fi, ke) || fieldKeyPress(fi, ke);
    }
    if (event->type() == QEvent::FocusOut) {
      showSelection(fields_[fi], false);
      if (static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason) endWhole();
    }
    if (event->type() == QEvent::FocusIn) {
      showSelection(fields_[fi], true);
      const auto reason = static_cast<QFocusEvent *>(event)->reason();
      if (reason == Qt::MouseFocusReason) advancedTo_ = -1;
      if (fi == 0 && reason != Qt::MouseFocusReason) fields_[0]->selectAll();
      // The press that brought the focus comes next.
      clickedInto_ = reason == Qt::MouseFocusReason ? fi : -1;
    }
    if (event->type() == QEvent::MouseMove) {
      // A drag out of the field it started in selects the whole address,
      // as a drag across a plain edit's text does.
      const auto *me = static_cast<QMouseEvent *>(event);
      if (me->buttons() & Qt::LeftButton) {
        const QRect r = fields_[fi]->rect();
        const int x = int(me->position().x());
        if (!wholeSelected_ && (x < r.left() || x > r.right())) selectWhole();
        if (wholeSelected_) return true;
      }
    }
    if (event->type() == QEvent::MouseButtonPress) {
      endWhole();
      // A field clicked into from elsewhere is selected whole, so that what
      // is typed replaces it: the caret placed in a full field would take no
      // digit. A further click places the caret as usual.
      const bool select = clickedInto_ == fi && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
      clickedInto_ = -1;
      if (select) {
        fields_[fi]->selectAll();
        return true;
      }
    }
    return false;
  }
  if (si >= 0 && event->type() == QEvent::MouseButtonPress) {
    focusField(si, false);
    return true;
  }
  if (watched == panel_ && event->type() == QEvent::MouseButtonPress) {
    focusField(int(fields_.size()) - 1, false);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool TAddressEdit::fieldKeyDown(int i, QKeyEvent *event) {
  if (readOnly_) return false;
  const int key = event->key();
  if (key == Qt::Key_Shift || key == Qt::Key_Control) return false;
  const int last = int(fields_.size()) - 1;
  QLineEdit *f = fields_[i];
  const int caret = f->hasSelectedText() ? f->selectionStart() : f->cursorPosition();
  // The field was just entered by the automatic advance and nothing was
  // typed into it yet.
  const bool justAdvanced = advancedTo_ == i;
  advancedTo_ = -1;
  const bool keypadPoint =
      (event->modifiers() & Qt::KeypadModifier) && (key == Qt::Key_Period || key == Qt::Key_Comma);
  // The separator the control shows moves on as the full stop does: a MAC
  // typed with its colons fills its fields in order.
  const std::optional<QChar> typedKey = TypedChar(event);
  const bool separator = key == Qt::Key_Period || key == Qt::Key_Space || keypadPoint ||
                         (typedKey && *typedKey == layout_.separator);
  if (wholeSelected_) {
    // The whole address is selected: Backspace and Delete empty it, a digit
    // replaces it (fieldKeyPress); any other key leaves the first field's
    // selection alone.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
      clearFields();
      endWhole();
      focusField(0, false);
      return true;
    }
    const bool typing = typedKey && typedKey->isPrint() && !separator;
    if (!typing && !IsEditingShortcut(event)) endWhole();
  }
  switch (key) {
    case Qt::Key_Home:
      focusField(0, true);
      return true;
    case Qt::Key_End:
      focusField(last, true);
      return true;
    case Qt::Key_Right:
      if (i < last && caret == f->text().size()) {
        focusField(i + 1, true);
        return true;
      }
      return false;
    case Qt::Key_Left:
      if (i > 0 && caret == 0) {
        focusField(i - 1, false);
        return true;
      }
      return false;
    case Qt::Key_Backspace:
      // At a field's start Backspace goes on into the field before and
      // deletes its last character, as it would over the dot in a plain
      // text; a selection is deleted in its own field. Right after the caret
      // moved on by itself the next field is selected, yet the key belongs
      // to the field just typed.
      if (i > 0 && (justAdvanced || (caret == 0 && !f->hasSelectedText()))) {
        QLineEdit *prev = fields_[i - 1];
        focusField(i - 1, false);
        prev->backspace();
        return true;
      }
      return false;
    default:
      break;
  }
  if (separator) {
    // After three digits the caret has moved on already: the dot the user
    // types next belongs to that step, as in "127.0.0.1".
    if (!justAdvanced) {
      // One that cannot move on (an empty or the last field) is refused
      // aloud: the bytes after it would otherwise shift unnoticed.
      if (i < last && !f->text().isEmpty())
        focusField(i + 1, true);
      else
        Beep();
    }
    return true;  // neither character is ever typed into a field
  }
  return false;
}

bool TAddressEdit::fieldKeyPress(int i, QKeyEvent *event) {
  if (IsEditingShortcut(event)) {
    // Select all takes the whole address, not one field: what is typed next
    // replaces all of it.
    if (event->matches(QKeySequence::SelectAll)) {
      selectWhole();
      return true;
    }
    if (wholeSelected_ && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut))) {
      QGuiApplication::clipboard()->setText(Text());
      if (event->matches(QKeySequence::Cut)) {
        clearFields();
        endWhole();
        focusField(0, false);
      }
      return true;
    }
    if (!event->matches(QKeySequence::Paste)) endWhole();
    // Copy, paste and the rest work in a field as in any edit.
    guard_->refused = false;
    fields_[i]->event(event);
    if (guard_->refused) Beep();
    guard_->refused = false;
    return true;
  }
  const std::optional<QChar> typed = TypedChar(event);
  // Keys that type nothing, and Tab, Enter and Escape, keep their usual way.
  if (!typed || *typed == QChar(9) || *typed == QChar(13) || *typed == QChar(27)) return false;
  QChar c = *typed;
  if (OnKeyPress) OnKeyPress(this, c);
  QLineEdit *f = fields_[i];
  event->accept();
  if (layout_.hex && c.unicode() >= u'a' && c.unicode() <= u'z') c = c.toUpper();
  const char16_t u = c.unicode();
  const bool accepted = (u >= u'0' && u <= u'9') || (layout_.hex && u >= u'A' && u <= u'F');
  if (accepted) {
    if (f->isReadOnly()) return true;
    if (wholeSelected_) {
      // The first field is selected and takes the character; the others go.
      for (int k = 1; k < fields_.size(); ++k) fields_[k]->clear();
      endWhole();
    }
    QString would = f->text();
    if (f->hasSelectedText())
      would.replace(f->selectionStart(), f->selectedText().size(), c);
    else
      would.insert(f->cursorPosition(), c);
    if (would.size() > FieldChars || AddressFieldValue(would, layout_.hex) >= 256) {
      Beep();
      return true;
    }
    f->insert(QString(c));
    return true;
  }
  if (u == 8) {
    if (!f->isReadOnly()) f->backspace();
  } else if (!c.isNull()) {
    Beep();  // a character no field takes is not dropped without a sign
  }
  return true;
}

void TAddressEdit::fieldPaste(int i, const QString &pasted) {
  if (readOnly_) return;
  const QString text = pasted.trimmed();
  if (text.isEmpty()) return;
  const QString fieldRange = core::TranslateText(
      QStringLiteral(" is not a valid entry. Please specify a value between 0 and 255 for this field."));
  if (text.contains(layout_.separator)) {
    // A whole address copied from elsewhere fills every field.
    QList<int> values;
    if (!ParseText(text, values) || values.size() != fields_.size()) {
      core::ShowPasteRefused(
          core::TranslateText(layout_.hex
                                  ? QStringLiteral("%1 is not a valid MAC address. Please specify six "
                                                   "values between 00 and FF separated by colons.")
                                  : QStringLiteral("%1 is not a valid IP address. Please specify four "
                                                   "values between 0 and 255 separated by dots."))
              .arg(core::ShownPaste(text)));
      return;
    }
    ++quiet_;
    for (int k = 0; k < fields_.size(); ++k) fields_[k]->setText(FieldText(values[k]));
    --quiet_;
    endWhole();
    focusField(int(fields_.size()) - 1, false);
    return;
  }
  QLineEdit *f = fields_[i];
  const QString would = core::TextAfterPaste(f, layout_.hex ? text.toUpper() : text);
  const int value = AddressFieldValue(would, layout_.hex);
  if (value < 0) {
    core::ShowPasteRefused(core::ShownPaste(text) + fieldRange);
    return;
  }
  if (wholeSelected_) {
    // One number pasted over the whole address replaces all of it.
    for (int k = 0; k < fields_.size(); ++k)
      if (k != i) fields_[k]->clear();
    endWhole();
  }
  // Too large: the field names it and shows the largest value (fieldChange).
  // Within range but long (leading zeros): the value in the field's form.
  f->setText(value < 256 && would.size() > FieldChars ? FieldText(value) : would);
}

void TAddressEdit::fieldChange(int i) {
  QLineEdit *f = fields_[i];
  const QString t = f->text();
  if (!t.isEmpty() && fieldValue(i) >= 256) {
    // Written, not typed: the caret does not move on to the next field.
    ++quiet_;
    f->setText(layout_.hex ? QStringLiteral("FF") : QStringLiteral("255"));
    --quiet_;
    f->selectAll();
    core::MessageRequest r;
    r.kind = core::MsgKind::Error;
    r.text = t + core::TranslateText(QStringLiteral(
                     " is not a valid entry. Please specify a value between 0 and 255 for this field."));
    r.buttons = core::mbOk;
    r.defaultButton = core::mbOk;
    core::MessageBox(r);
    return;
  }
  const int last = int(fields_.size()) - 1;
  if (quiet_ == 0 && i < last && t.size() == layout_.advanceAfter && f->cursorPosition() == t.size() &&
      f->hasFocus()) {
    focusField(i + 1, true);
    advancedTo_ = i + 1;
  }
  emit OnChange();
}

}  // namespace controls
