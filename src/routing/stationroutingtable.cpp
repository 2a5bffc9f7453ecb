/*
 * Translates one port's table between its bytes and the rows of an editor, and applies a table ID
 * chosen by the user to the image's table. Decoding gives one entry per group, with the addresses
 * as text. Encoding checks the typed text first and then writes the same byte layout back, so a
 * refused row yields no bytes at all. The functions keep no state between calls and change only
 * what they are given.
 */
#include "routing/stationroutingtable.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/conversions.h"
#include "params/stationimage.h"

namespace routing {

// States: 1 waits for FF, 2 reads the code after it, 3 the IA, 4 the items, 5 the ID. The table 04
// FF 91 05 11 FF 92 14 1E FF 90 03 gives N 4, ID 3 and the entry 5 with "17-20 30". Without a
// closing FF 90 and a byte after it, id keeps the caller's value.
bool DecodeStationTable(const QByteArray &table, int &n, int &id, QList<TStationTableEntry> &entries) {
  entries.clear();
  const int len = int(table.size());
  if (len <= 3) return false;
  auto at = [&](int pos) { return quint8(table[pos - 1]); };  // pos from 1
  n = at(1);
  int state = 1;
  int ia = -1;
  QString text;
  bool rangeEnd = false;
  for (int pos = 2; pos <= len; ++pos) {
    const quint8 b = at(pos);
    switch (state) {
      case 1:
        if (b == 0xFF) state = 2;
        break;
      case 2:
        if (b == 0x91) {
          state = 3;
        } else if (b == 0x92) {
          text += u'-';
          rangeEnd = true;
          state = 4;
        } else if (b == 0x90) {
          state = 5;
        }
        break;
      case 3:
        // A group's text is complete only when the next group begins, so the entry is added here
        // and the last one after the loop. An ia of -1 means that no group has been met yet.
        if (ia >= 0) entries.append({ia, text});
        ia = b;
        text.clear();
        state = 4;
        break;
      case 4:
        if (b == 0xFF && (pos + 1 > len || at(pos + 1) != 0xFF)) {
          state = 2;
          break;
        }
        // The blank separates items, but the end of a range must follow its dash directly.
        if (!text.isEmpty() && !rangeEnd) text += u' ';
        rangeEnd = false;
        text += QString::number(b);
        if (b == 0xFF) ++pos;  // FF FF is one 255
        break;
      case 5:
        id = b;
        break;
    }
  }
  if (ia >= 0) entries.append({ia, text});
  return true;
}

namespace {

void appendAddress(QByteArray &out, int value) {
  out.append(char(value));
  // The doubled FF keeps address 255 from being read as the start of a code.
  if (value == 0xFF) out.append(char(0xFF));
}

// An address as typed: digits only, 0..255; an empty text is 0.
bool isAddress(const QString &text) {
  if (text.isEmpty()) return true;
  // The length limit also refuses padded numbers such as "0017".
  if (text.size() > 3) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return text.toInt() <= 255;
}

int addressOf(const QString &text) { return text.trimmed().toInt(); }

}  // namespace

// An item with two dashes is refused whole. A missing range end passes, so "-5" is accepted here
// and encoded as the range 0 to 5.
QString BadAddressItem(const QString &list) {
  for (const QString &item : list.split(QRegularExpression(QStringLiteral("[ ,]")), Qt::SkipEmptyParts)) {
    const QStringList ends = item.split(u'-');
    if (ends.size() > 2) return item;
    for (const QString &e : ends)
      if (!isAddress(e)) return item;
  }
  return {};
}

// IA 5 with "17-20,30", N 4 and ID 3 becomes 04 FF 91 05 11 FF 92 14 1E FF 90 03. The length is
// not limited here, so it is up to the caller to check that the result fits a port's table.
QByteArray EncodeStationTable(int n, const QList<TStationTableRow> &rows, int id, TStationTableError *error) {
  const auto refuse = [error](int row, int column, const QString &text) {
    if (error) *error = {row, column, text};
    return QByteArray();
  };
  QByteArray out;
  out.append(char(quint8(n)));
  for (int r = 0; r < rows.size(); ++r) {
    const TStationTableRow &row = rows[r];
    QString rest = row.List.trimmed();
    if (!isAddress(row.Ia.trimmed())) return refuse(r, 0, row.Ia.trimmed());
    // Both checks come before the row can be skipped, so a wrong list is reported even when its IA
    // is empty.
    if (const QString bad = BadAddressItem(rest); !bad.isEmpty()) return refuse(r, 2, bad);
    const int ia = addressOf(row.Ia);
    if (ia <= 0 || rest.isEmpty()) continue;
    out.append(char(0xFF));
    out.append(char(0x91));
    // The IA is a single byte even when it is 255, as the decoder takes the byte after FF 91 as it
    // stands.
    out.append(char(ia));
    while (!rest.isEmpty()) {
      int cut = -1;
      for (int i = 0; i < rest.size(); ++i)
        if (rest[i] == u',' || rest[i] == u' ') {
          cut = i;
          break;
        }
      const QString item = (cut < 0 ? rest : rest.left(cut)).trimmed();
      // Trimming the remainder swallows the blank after a comma, so "17, 20" gives two items with
      // no empty one between them.
      rest = cut < 0 ? QString() : rest.mid(cut + 1).trimmed();
      const int dash = item.indexOf(u'-');
      if (dash >= 0) {
        appendAddress(out, addressOf(item.left(dash)));
        out.append(char(0xFF));
        out.append(char(0x92));
        appendAddress(out, addressOf(item.mid(dash + 1)));
      } else {
        appendAddress(out, addressOf(item));
      }
    }
  }
  out.append(char(0xFF));
  out.append(char(0x90));
  out.append(char(quint8(id)));
  return out;
}

// The range is the N addresses that end at IA * N: IA 5 with N 4 gives 17..20. The end wraps like
// the start, so IA 64 with N 4 shows 253..0.
QString StationRangeText(int ia, int n) {
  // IA 0 (a row just added) has no range of its own: its start wraps
  // below 0 to the top of the byte, never to a negative address.
  const int b = ((ia * n - n + 1) % 256 + 256) % 256;
  if (n == 1) return QString::number(b);
  return QString::number(b) + QStringLiteral("..") + QString::number((ia * n) % 256);
}

QByteArray HexPairsToBytes(const QString &text) {
  QByteArray out;
  // The step of three passes over the separator without looking at it. A single digit left at the
  // end is dropped.
  for (int i = 0; i + 1 < text.size(); i += 3) out.append(char(core::HexPairToByte(text.mid(i, 2))));
  return out;
}

QString BytesToSpacedHex(const QByteArray &bytes, bool trailing) {
  QStringList parts;
  for (char c : bytes) parts << core::ByteToHex(quint8(c));
  QString s = parts.join(u' ');
  if (trailing && !bytes.isEmpty()) s += u' ';
  return s;
}

int CurrentRoutingTableId(const params::TDataST1 &t) {
  if (t.Delka == 0) return 0;
  const int last = t.Data[t.Delka];
  return last >= 1 && last <= 9 ? last : 0;
}

void ApplyRoutingTableId(params::TDataST1 &t, int chosen, int old, bool fromStation,
                         const TTableByIdFinder &find) {
  if (chosen == old) return;
  if (t.Delka == 0) {
    // No table to carry the ID: the empty table gets it.
    t.Data[1] = 0x01, t.Data[2] = 0xFF, t.Data[3] = 0x90;
    t.Delka = 4;
  } else if (t.Delka >= 3 && t.Data[size_t(t.Delka - 2)] == 0xFF && t.Data[size_t(t.Delka - 1)] == 0x90) {
    // The table already ends with an ID (any value, 10..32 included): it
    // is replaced, never followed by a second one.
  } else if (t.Data[t.Delka] >= 10 && t.Delka < 255) {
    // A last byte of 10 or more is taken for table data and the ID goes after it. A smaller one is
    // taken for the old ID and overwritten below.
    ++t.Delka;
  }
  t.Data[t.Delka] = quint8(chosen);
  // For a table read from the station only the ID byte changes, and its groups stay.
  if (fromStation) return;
  QByteArray found;
  // A missing Find counts as nothing found.
  t.Exist = find && find(quint8(chosen), found);
  if (t.Exist && !found.isEmpty()) {
    const int n = qMin(int(found.size()), 255);
    // The found table brings its own ID as the last byte, so it replaces everything written above.
    for (int i = 0; i < n; ++i) t.Data[size_t(i + 1)] = quint8(found[i]);
    t.Delka = quint8(n);
  } else {
    t.Data[1] = 0x01, t.Data[2] = 0xFF, t.Data[3] = 0x90, t.Data[4] = quint8(chosen);
    t.Delka = 4;
  }
}

}  // namespace routing
