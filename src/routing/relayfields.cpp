/*
 * Converts a relay table between the separate fields of an editor and one line of keyword text,
 * and relay bytes to and from hex text. Going to text, the field lists are cut at their separators
 * and rewritten as words; going back, a small state machine lets the last keyword decide where a
 * number belongs. The two directions share no state.
 */
#include "routing/relayfields.h"

#include <QStringList>

#include "core/conversions.h"

namespace routing {

namespace {

// A number a byte cannot hold stays as typed, for the table's check to
// refuse: never its low bits. An item that is no number at all would be
// written as 0: the first such is noted for the editor to refuse.
QString number(const QString &text, std::optional<QString> *notNumber) {
  qint32 v = 0;
  // Only the first bad item is kept; later ones do not replace it.
  if (notNumber && !*notNumber && !core::TryTextToInt(text.trimmed(), v)) *notNumber = text.trimmed();
  return QString::number(core::TextToInt(text.trimmed()));
}

// An item list as editor words: "20..32" gives "20 Ae 32".
QString itemWords(const QString &list, std::optional<QString> *notNumber) {
  QStringList words;
  QString rest = list;
  while (true) {
    int i = 0;
    while (i < rest.size() && rest[i] == u' ') ++i;
    rest = rest.mid(i);
    if (rest.isEmpty()) break;
    const int comma = rest.indexOf(u',');
    const QString item = comma < 0 ? rest : rest.left(comma);
    rest = comma < 0 ? QString() : rest.mid(comma + 1);
    const int range = item.indexOf(QStringLiteral(".."));
    if (range >= 0)
      words << number(item.left(range), notNumber) + QStringLiteral(" Ae ") +
                   number(item.mid(range + 2), notNumber);
    else
      words << number(item, notNumber);
  }
  return words.join(u' ');
}

}  // namespace

// Direct "5,9", Via "7/12,20..22" and OtherDirect give "Pe 5 9 Ce 7 12 20 Ae 22 De Se". NotNumber
// is cleared first, so afterwards it speaks for this call alone.
QString RelayFieldsToText(const TRelayFields &f, std::optional<QString> *notNumber) {
  if (notNumber) notNumber->reset();
  QString t;
  if (!f.Direct.isEmpty()) t = QStringLiteral("Pe ") + itemWords(f.Direct, notNumber);
  QString rest = f.Via;
  while (true) {
    int i = 0;
    while (i < rest.size() && rest[i] == u' ') ++i;
    rest = rest.mid(i);
    if (rest.isEmpty()) break;
    const int semi = rest.indexOf(u';');
    const QString group = semi < 0 ? rest : rest.left(semi);
    rest = semi < 0 ? QString() : rest.mid(semi + 1);
    // An empty group, as between two semicolons, would otherwise be written as a relay.
    if (group.trimmed().isEmpty()) continue;
    // A group typed without "/" names only its relay IA.
    const int slash = group.indexOf(u'/');
    const QString relay = slash < 0 ? group : group.left(slash);
    const QString relayIa = number(relay, notNumber);
    const QString items = slash < 0 ? QString() : itemWords(group.mid(slash + 1), notNumber);
    if (!t.isEmpty()) t += u' ';
    t += QStringLiteral("Ce ") + relayIa;
    if (!items.isEmpty()) t += u' ' + items;
  }
  // OtherVia goes in as typed, without the number check the other fields get.
  if (!f.OtherVia.isEmpty()) t += QStringLiteral(" Ve ") + f.OtherVia;
  if (f.OtherDirect) t += QStringLiteral(" De");
  t += QStringLiteral(" Se");
  return t;
}

// "Re 1 Ce 7 12 20 Ae 22 Ve 9" gives Via "7/12,20..22" and OtherVia "9". The 1 is dropped, because
// Re sets no state and numbers before the first list keyword belong nowhere.
TRelayFields RelayTextToFields(const QString &text) {
  enum State { None, Via, FirstDest, Dests, Direct, OtherVia, Range };
  enum List { NoList, Groups, DirectList };
  TRelayFields f;
  State state = None;
  List list = NoList;
  const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
  for (const QString &w : words) {
    const QChar c = w[0];
    // Only the first letter counts, and only as a capital; other words are read as numbers.
    if (QStringLiteral("ACDPRSV").contains(c)) {
      switch (c.unicode()) {
        case u'C':
          state = Via;
          break;
        case u'P':
          state = Direct;
          break;
        case u'V':
          state = OtherVia;
          break;
        case u'A':
          state = Range;
          break;
        case u'D':
          f.OtherDirect = true;
          break;
        default:
          break;
      }
      continue;
    }
    const QString n = QString::number(core::TextToInt(w));
    switch (state) {
      case Via:
        if (!f.Via.isEmpty()) f.Via += QStringLiteral("; ");
        // The slash is written before any target is known, so a relay without targets stays "7/",
        // which converts back to "Ce 7".
        f.Via += n + u'/';
        state = FirstDest;
        break;
      case FirstDest:
        f.Via += n;
        state = Dests;
        list = Groups;
        break;
      case Dests:
        f.Via += u',' + n;
        break;
      case Direct:
        if (!f.Direct.isEmpty()) f.Direct += u',';
        f.Direct += n;
        list = DirectList;
        break;
      case OtherVia:
        f.OtherVia = n;
        break;
      case Range:
        // List remembers which field the range continues, since the Range state has replaced the
        // one that told. With no list begun, numbers are ignored until the next keyword.
        if (list == Groups) {
          f.Via += QStringLiteral("..") + n;
          state = Dests;
        } else if (list == DirectList) {
          f.Direct += QStringLiteral("..") + n;
          state = Direct;
        } else {
          state = None;
        }
        break;
      case None:
        break;
    }
  }
  return f;
}

QString RelayBytesToHexText(const QByteArray &bytes) {
  QStringList parts;
  for (char c : bytes) parts << core::ByteToHex(quint8(c));
  return parts.join(u' ');
}

// A word shorter than two characters, including the empty one between two spaces, becomes a 0
// byte, and of a longer word only the first two characters count: "12 5 0A" gives 12 00 0A. Words
// after the 255th byte are dropped.
QByteArray RelayHexTextToBytes(const QString &text) {
  QByteArray out;
  if (text.isEmpty()) return out;
  const QStringList words = text.split(u' ');
  for (const QString &w : words) {
    if (out.size() >= 255) break;
    out.append(char(w.size() < 2 ? 0 : core::HexPairToByte(w.left(2))));
  }
  return out;
}

}  // namespace routing
