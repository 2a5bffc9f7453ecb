#pragma once
// The program's one exception type: a value out of range, or a text that
// cannot be converted (the shared arrays, the number conversions, the
// station accessors). Callers that expect it catch it. A window's handler
// that can meet it catches it itself; the application's handler (TApplication)
// is only the last net, so it never has to travel through the event loop.
// File and socket work does not throw: it returns false with the reason.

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
