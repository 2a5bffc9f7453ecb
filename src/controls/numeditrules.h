#pragma once
// Rules of the numeric edits: conversion of their text, clamping, the
// written form and the key filter. The edits keep no value of their own;
// everything here works on the text.

#include <QChar>
#include <QString>
#include <cstdint>

namespace controls {

struct NumEditRules {
  bool hex = false;
  int digits = 0;  // minimum hexadecimal digits written
  int32_t minValue = 0;
  int32_t maxValue = 0;  // equal to minValue: no bound at all

  // Text as a number: decimal with an optional sign, or with hex
  // hexadecimal digits of a value up to 32 bits, taken as two's complement. Anything else,
  // the empty text included, is 0.
  int32_t TryGetRaw(const QString &text) const;
  int32_t Clamp(int32_t v) const;
  // The text written for v (already clamped by the caller when it wants).
  QString Format(int32_t v) const;
  // TryGetRaw followed by Clamp.
  int32_t Value(const QString &text) const { return Clamp(TryGetRaw(text)); }

  // True when text is a number the edit can never take, however it is
  // typed on: one that does not fit 32 bits, or one beyond the bound on its
  // own side of zero (a positive number above MaxValue, a negative one below
  // MinValue), which more digits only take further away. Text that is no
  // number at all is not judged here: it reads as 0.
  bool IsBeyondRange(const QString &text) const;
  // True when text converts as a number in the edit's form, or is on its
  // way to one (empty, or a lone sign where a sign may be typed).
  bool IsNumberOrStart(const QString &text) const;

  // Key filter: ch typed into text whose selection starts at selStart and
  // whose part after the selection is textAfter.
  bool IsValidChar(QChar ch, int selStart, const QString &textAfter) const;
};

// Rules of the floating-point spin edit.
struct FloatEditRules {
  double minValue = 0;
  double maxValue = 0;  // equal to minValue: no bound

  double Clamp(double v) const;
  // The text as a number with the decimal separator given; minValue when
  // it does not convert.
  double Value(const QString &text, QChar decimalPoint) const;
  // Shortest general form, up to 15 significant digits.
  static QString Format(double v, QChar decimalPoint);
  // A number beyond the bound on its own side of zero, as above.
  bool IsBeyondRange(const QString &text, QChar decimalPoint) const;
  // A finite number with the decimal separator given.
  static bool IsNumber(const QString &text, QChar decimalPoint);
};

}  // namespace controls
