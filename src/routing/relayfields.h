#pragma once
// The relay table editor's four fields that follow the table's structure,
// and their conversion to and from the editor text form:
//   Direct        "11,13,20..32"   items separated by ",", ranges "a..b"
//   Via groups    "31/40,45; 32/50..68"   relay IA "/" items, groups by ";"
//   Other via     "7"
//   Other direct  on / off

#include <QByteArray>
#include <QString>
#include <optional>

namespace routing {

struct TRelayFields {
  QString Direct;
  QString Via;
  QString OtherVia;
  bool OtherDirect = false;
  bool operator==(const TRelayFields &) const = default;
};

// NotNumber, when given, gets the first typed item that is no number (it
// is written as 0).
QString RelayFieldsToText(const TRelayFields &fields, std::optional<QString> *notNumber = nullptr);
TRelayFields RelayTextToFields(const QString &text);

// Bytes as two upper-case hex digits each, separated by one blank.
QString RelayBytesToHexText(const QByteArray &bytes);
// Each blank-separated word gives the byte of its first two hex digits (0
// for a shorter word, so two blanks in a row give a 0 byte).
QByteArray RelayHexTextToBytes(const QString &text);

}  // namespace routing
