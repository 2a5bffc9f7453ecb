/*
 * Splits a tree text at its first ": ", so the value may hold further ones: "A : b: c" has the
 * label "A" and the value "b: c".
 */
#include "extconf/extconfnode.h"

#include "core/obecunit.h"

namespace extconf {

QString NodeLabel(const QString &text) {
  const qsizetype at = text.indexOf(u": ");
  return (at < 0 ? text : text.left(at)).trimmed();
}

QString NodeValue(const QString &text) {
  const qsizetype at = text.indexOf(u": ");
  if (at < 0) return {};
  return text.mid(at + 2);
}

QString SetNodeValue(const QString &text, const QString &value) {
  const qsizetype at = text.indexOf(u": ");
  return at < 0 ? text : text.left(at + 2) + value;
}

QString ProtocolIdName(quint16 protId) {
  for (int i = 0; i < core::ProtocolAddrRuleCount && i < core::ProtocolAddrRuleCapacity; ++i)
    if (core::ProtocolAddrRules[size_t(i)].Id == protId) return core::ProtocolAddrRules[size_t(i)].Jmeno;
  // Id 61, when the table lacks it, gives "003DH".
  return QStringLiteral("%1H").arg(protId, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace extconf
