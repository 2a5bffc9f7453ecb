#include "controls/numeditrules.h"

#include <cmath>
#include <optional>

namespace controls {

namespace {

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

// Text of hex digits only (nullopt for any other), read as far as 32 bits
// go: past them the reading stops at a value above UINT32_MAX. Significant
// counts the digits from the first one that is not 0.
struct HexTextReading {
  uint64_t value = 0;
  int significant = 0;
};
std::optional<HexTextReading> ReadHexText(const QString &text) {
  for (QChar c : text)
    if (HexDigit(c) < 0) return std::nullopt;
  HexTextReading r;
  for (QChar c : text) {
    r.value = (r.value << 4) | uint64_t(HexDigit(c));
    if (r.value != 0) ++r.significant;
    if (r.value > UINT32_MAX) break;
  }
  return r;
}

// Decimal digits with an optional sign before them (nullopt for any other
// text), read as far as 32 bits go: past them the reading stops at a value
// no int32_t holds.
std::optional<int64_t> ReadDecimalText(const QString &text) {
  int i = 0;
  bool negative = false;
  if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i >= text.size()) return std::nullopt;
  for (int k = i; k < text.size(); ++k)
    if (text[k].unicode() < u'0' || text[k].unicode() > u'9') return std::nullopt;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    v = v * 10 + (text[i].unicode() - u'0');
    if (v > int64_t(INT32_MAX) + 1) break;
  }
  return negative ? -v : v;
}

// Text with the user's decimal point: nullopt where it is no number. Only
// the user's separator counts as the decimal point.
std::optional<double> ReadFloatText(const QString &text, QChar decimalPoint) {
  QString t = text.trimmed();
  if (decimalPoint != u'.') {
    if (t.contains(u'.')) return std::nullopt;
    t.replace(decimalPoint, u'.');
  }
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

int32_t NumEditRules::TryGetRaw(const QString &text) const {
  if (text.isEmpty()) return 0;
  if (hex) {
    // Leading zeros do not count against the 32 bits (Digits may pad
    // beyond eight digits).
    const std::optional<HexTextReading> r = ReadHexText(text);
    if (!r || r->value > UINT32_MAX) return 0;
    return int32_t(uint32_t(r->value));
  }
  const std::optional<int64_t> v = ReadDecimalText(text);
  if (!v || *v > INT32_MAX || *v < INT32_MIN) return 0;
  return int32_t(*v);
}

int32_t NumEditRules::Clamp(int32_t v) const {
  if (minValue == maxValue) return v;
  if (v < minValue) return minValue;
  if (v > maxValue) return maxValue;
  return v;
}

bool NumEditRules::IsBeyondRange(const QString &text) const {
  if (text.isEmpty()) return false;
  if (hex) {
    const std::optional<HexTextReading> r = ReadHexText(text);
    if (!r) return false;
    if (r->value > UINT32_MAX) return true;
    if (minValue == maxValue) return false;
    if (minValue >= 0) return r->value > uint64_t(uint32_t(maxValue));
    // With negative values allowed a shorter text may still grow into one
    // (FFFFFFF6 is -10); only eight digits are final.
    if (r->significant < 8) return false;
    const int32_t s = int32_t(uint32_t(r->value));
    return s < minValue || s > maxValue;
  }
  const std::optional<int64_t> v = ReadDecimalText(text);
  if (!v) return false;
  if (*v > INT32_MAX || *v < INT32_MIN) return true;
  if (minValue == maxValue) return false;
  return (*v > 0 && *v > maxValue) || (*v < 0 && *v < minValue);
}

bool NumEditRules::IsNumberOrStart(const QString &text) const {
  if (text.isEmpty()) return true;
  if (hex) return ReadHexText(text).has_value();
  if (text == u"+" || text == u"-") return minValue == maxValue || minValue < 0;
  return ReadDecimalText(text).has_value();
}

bool FloatEditRules::IsBeyondRange(const QString &text, QChar decimalPoint) const {
  if (minValue == maxValue) return false;
  const std::optional<double> v = ReadFloatText(text, decimalPoint);
  if (!v) return false;
  return (*v > 0 && *v > maxValue) || (*v < 0 && *v < minValue);
}

QString NumEditRules::Format(int32_t v) const {
  if (!hex) return QString::number(v);
  QString s = QString::number(uint32_t(v), 16).toUpper();
  if (s.size() < digits) s = s.rightJustified(digits, u'0');
  return s;
}

bool NumEditRules::IsValidChar(QChar ch, int selStart, const QString &textAfter) const {
  const char16_t u = ch.unicode();
  if (u >= u'0' && u <= u'9') return true;
  if (u == u'.' || u == 8 || u == 13 || u == 3 || u == 22 || u == 24) return true;
  if (hex && ((u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f'))) return true;
  if (u == u'+' || u == u'-') {
    return selStart == 0 && !textAfter.contains(u'+') && !textAfter.contains(u'-') &&
           (minValue == maxValue || minValue < 0);
  }
  return false;
}

double FloatEditRules::Clamp(double v) const {
  if (minValue == maxValue) return v;
  if (v < minValue) return minValue;
  if (v > maxValue) return maxValue;
  return v;
}

double FloatEditRules::Value(const QString &text, QChar decimalPoint) const {
  const std::optional<double> v = ReadFloatText(text, decimalPoint);
  if (!v || !std::isfinite(*v)) return minValue;
  return *v;
}

bool FloatEditRules::IsNumber(const QString &text, QChar decimalPoint) {
  const std::optional<double> v = ReadFloatText(text, decimalPoint);
  return v && std::isfinite(*v);
}

QString FloatEditRules::Format(double v, QChar decimalPoint) {
  QString s = QString::number(v, 'g', 15);
  if (decimalPoint != u'.') s.replace(u'.', decimalPoint);
  return s;
}

}  // namespace controls
