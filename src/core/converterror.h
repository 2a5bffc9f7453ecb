#pragma once
// The one exception the shared arrays and number conversions raise: a value
// out of range, or a text that cannot be converted. Callers that expect it
// catch it; otherwise it travels up to the application's handler.

#include <QString>
#include <stdexcept>

namespace core {

class ConvertError : public std::runtime_error {
 public:
  enum Kind { Range, Conversion };

  ConvertError(Kind kind, const QString &message)
      : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}

  Kind kind() const { return kind_; }
  QString message() const { return message_; }

 private:
  Kind kind_;
  QString message_;
};

}  // namespace core
