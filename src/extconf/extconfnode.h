#pragma once
// The texts of the extended configuration tree: "label : value".

#include <QString>
#include <QtGlobal>

namespace extconf {

// Text before ": ", trimmed (the whole text, trimmed, without ": ").
QString NodeLabel(const QString &text);
// Text after ":" without one leading blank; empty without ": ".
QString NodeValue(const QString &text);
// Keeps the text up to ": " and puts Value after it; a text without ": "
// stays as it is.
QString SetNodeValue(const QString &text, const QString &value);

// The protocol's name from the port-protocol table, else the id as four
// upper-case hex digits and "H".
QString ProtocolIdName(quint16 protId);

}  // namespace extconf
