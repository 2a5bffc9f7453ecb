/*
 * Keeps tab stops as two parallel lists and places the tab-separated fields of an item by them.
 * Entry 0 stands for the item's left edge, so field i belongs to entry i and the real stops begin
 * at 1. Layout and TextRight take text widths from the caller's function and stop using stops once
 * one is not further right than the one before it.
 */
#include "controls/tabstops.h"

#include <QStringList>
#include <cmath>

namespace controls {

TabStops::TabStops() {
  for (int i = 0; i <= 9; ++i) {
    pos_.append(i * 100);
    align_.append(TabAlign::Left);
  }
}

void TabStops::setCount(int n) {
  if (n <= 0 || n > 255 || n == count()) return;
  pos_.resize(n + 1, 0);
  align_.resize(n + 1, TabAlign::Left);
}

QString TabStops::text() const {
  QStringList parts;
  for (int i = 1; i <= count(); ++i) parts << QStringLiteral("%1|%2").arg(pos_[i]).arg(int(align_[i]));
  return parts.join(u';');
}

void TabStops::setText(const QString &value) {
  if (value.isEmpty()) return;
  for (int i = 0; i <= count(); ++i) {
    pos_[i] = 0;
    align_[i] = TabAlign::Left;
  }
  QString v = value;
  // With the final ";" ensured, "50|1;120" splits into two entries and an empty tail: stop 1
  // becomes 50, right; stop 2 becomes 120, left; the others stay 0.
  if (!v.endsWith(u';')) v += u';';
  const QStringList entries = v.split(u';');
  // The last entry is the empty tail after the final ";".
  for (int e = 0; e + 1 < entries.size() && e + 1 <= count(); ++e) {
    const QString &entry = entries[e];
    const qsizetype bar = entry.indexOf(u'|');
    bool ok = false;
    const int p = (bar < 0 ? entry : entry.left(bar)).toInt(&ok);
    pos_[e + 1] = ok ? p : 0;
    TabAlign a = TabAlign::Left;
    if (bar >= 0 && bar + 1 < entry.size()) {
      if (entry[bar + 1] == u'1') a = TabAlign::Right;
      if (entry[bar + 1] == u'2') a = TabAlign::Center;
    }
    align_[e + 1] = a;
  }
}

void TabStops::setAll(int value, TabAlign align) {
  if (value < 1) return;
  for (int i = 1; i <= count(); ++i) {
    pos_[i] = value;
    align_[i] = align;
  }
}

QList<TabStops::Piece> TabStops::Layout(const QString &item, const Measure &width) const {
  QList<Piece> out;
  // Tabs count as space too, so empty fields at the end vanish before the split.
  QString text = item;
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  if (!text.contains(u'\t')) {
    if (!text.isEmpty()) out.append({2, text});
    return out;
  }
  const QStringList fields = text.split(u'\t');
  for (int i = 0; i < fields.size(); ++i) {
    const QString &f = fields[i];
    const int stop = pos_[i];
    int end;
    if (f.isEmpty()) {
      end = stop;
    } else {
      const int w = width(f);
      // For a stop at 200 and a text 50 wide, x is 202 when left, 150 when right and 175 when
      // centered.
      int x = stop + 2;
      if (align_[i] == TabAlign::Right) x = stop - w;
      if (align_[i] == TabAlign::Center) x = stop - w / 2;
      out.append({x, f});
      end = x + w;
    }
    const bool more = i + 1 < fields.size();
    if (!more || i >= count()) break;
    // The remaining fields are joined without their tabs and follow this one. With stops 100, 200
    // and 0, the first three fields are placed, and the fourth and later ones start where the
    // third ends.
    if (pos_[i + 1] <= stop) {
      const QString rest = fields.mid(i + 1).join(QString());
      if (!rest.isEmpty()) out.append({end, rest});
      break;
    }
  }
  return out;
}

int TabStops::TextRight(const QString &item, const Measure &width) const {
  const qsizetype tabs = item.count(u'\t');
  if (tabs == 0) return width(item);
  int k = int(tabs);
  // Finds the last stop in use. Past the list position gives 0, so running out of stops ends the
  // search as a falling stop does: with 9 stops and 10 tabs, k becomes 9.
  for (int i = 1; i <= int(tabs) - 1; ++i) {
    if (position(i) >= position(i + 1)) {
      k = i;
      break;
    }
  }
  const QString rest = item.section(u'\t', k);
  const int stop = position(k);
  switch (align(k)) {
    case TabAlign::Right:
      return stop - 2;
    case TabAlign::Center:
      return stop - 2 + width(rest) / 2;
    case TabAlign::Left:
    default:
      return stop + 2 + width(rest);
  }
}

// The two conversions do not always undo each other: 100 gives 37.6, so 38, and 38 converts back
// to 101.
int PixelToMm(double value) { return int(std::nearbyint(value * 0.376)); }
int MmToPixel(double value) { return int(std::nearbyint(value / 0.376)); }

QString ShownText(const QString &text, QChar separator) {
  const qsizetype i = text.indexOf(separator);
  return i < 0 ? text : text.left(i);
}

// Text after the first separator is the hint whether or not the item fits. When the result is
// false, hint is left as it was.
bool HintForText(const QString &text, QChar separator, bool fits, bool showAlways, QString &hint) {
  const qsizetype i = text.indexOf(separator);
  if (i >= 0) {
    hint = text.mid(i + 1);
    return true;
  }
  if (!showAlways && fits) return false;
  hint = text;
  return true;
}

}  // namespace controls
