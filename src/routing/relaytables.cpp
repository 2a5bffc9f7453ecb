#include "routing/relaytables.h"

#include <QStringList>
#include <array>

#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/stationimage.h"

namespace routing {

namespace {

// Token words by code 0x80..0x86.
constexpr std::array<const char16_t *, 7> kTokenWords{u"Se", u"Re", u"Ce", u"Pe", u"Ve", u"Ae", u"De"};

int tokenCode(QStringView word) {
  for (size_t i = 0; i < kTokenWords.size(); ++i)
    if (word == QStringView(kTokenWords[i])) return 0x80 + int(i);
  return -1;
}

QByteArray relayHexText(const QByteArray &bytes) { return core::BytesToHexText(bytes).toLatin1(); }

QByteArray rtName(int i) { return "RT" + QByteArray::number(i); }

}  // namespace

QByteArray RelayTextToBytes(const QString &text, bool *ok, std::optional<QString> *notNumber) {
  QByteArray out;
  if (ok) *ok = true;
  if (notNumber) notNumber->reset();
  const auto words = QStringView(text).split(u' ', Qt::SkipEmptyParts);
  for (QStringView word : words) {
    const int code = tokenCode(word);
    if (code >= 0) {
      if (out.size() > 253) break;
      out.append(char(0xFF));
      out.append(char(code));
    } else {
      if (out.size() > 254) break;
      const qint32 v = core::TextToInt(word.toString());
      qint32 whole = 0;
      if (!core::TryTextToInt(word.toString(), whole)) {
        if (ok) *ok = false;
        if (notNumber && !*notNumber) *notNumber = word.toString();
      }
      // 255 is no IA: as a byte it would start a token.
      if (v < 0 || v > 0xFE) {
        if (ok) *ok = false;
        continue;
      }
      out.append(char(quint8(v)));
    }
  }
  return out;
}

QString RelayBytesToText(const QByteArray &bytes) {
  QString text;
  bool token = false;
  for (char c : bytes) {
    const quint8 b = quint8(c);
    QString item;
    if (!token) {
      if (b == 0xFF) {
        token = true;
        continue;
      }
      item = QString::number(b);
    } else {
      token = false;
      if (b >= 0x80 && b <= 0x86) item = QString::fromUtf16(kTokenWords[size_t(b - 0x80)]);
    }
    // An item that produces nothing still leaves its blank, but only after text.
    if (!text.isEmpty()) text += u' ';
    text += item;
  }
  return text;
}

quint8 CheckByte(const QByteArray &bytes) {
  quint32 sum = 0;
  for (char c : bytes) sum += quint8(c);
  return quint8((0x100 - (sum & 0xFF)) & 0xFF);
}

QByteArray BuildRelayRecord(quint16 na, const QByteArray &relayBytes, quint8 flags) {
  QByteArray r;
  r.append(char(quint8(relayBytes.size())));
  r.append(char(flags));
  r.append(char(na >> 8));
  r.append(char(na & 0xFF));
  for (char c : relayBytes) {
    if (r.size() >= 254) break;
    r.append(c);
    if (r.size() >= 254) core::ShowError(core::TranslateText(QStringLiteral("Relay table too long.")));
  }
  r.append(char(CheckByte(r)));
  return r;
}

void LoadRelayTablesFromDb(network::TDBXML &db) {
  params::RelayTableList.clear();
  QStringList names, values;
  db.VyberSeznam("RT", names, values);
  for (const QString &v : std::as_const(values))
    params::RelayTableList.append(core::HexToBinary(v.toLatin1()));
}

void LoadRelayTablesFromDb() { LoadRelayTablesFromDb(network::Dbf1); }

void PutRelayTableToList() {
  const quint16 na = network::Net().ActiveNa;
  if (na == 0) return;
  int found = -1;
  for (int i = 0; i < params::RelayTableList.size(); ++i) {
    const QByteArray &r = params::RelayTableList[i];
    if (r.size() >= 5 && quint16(quint8(r[2]) << 8 | quint8(r[3])) == na) {
      found = i;
      break;
    }
  }
  const params::TRelayRec &t = params::StationImage.RelayTables[1];
  // An empty table is no table (it lacks even its end): the station's
  // stored record stays as it is, whether the read brought none or the
  // editor was emptied. "De Se" is the table that sends everything direct.
  if (t.Count == 0) return;
  QByteArray r;
  r.append(char(t.Count));
  r.append(char(t.Flags));
  r.append(char(na >> 8));
  r.append(char(na & 0xFF));
  for (int i = 1; i <= t.Count; ++i) r.append(char(t.Data[size_t(i)]));
  r.append(char(CheckByte(r)));
  if (found >= 0)
    params::RelayTableList[found] = r;
  else
    params::RelayTableList.append(r);
}

void SaveRelayTablesToDb(bool putFirst, network::TDBXML &db) {
  if (putFirst) PutRelayTableToList();
  const QList<QByteArray> &list = params::RelayTableList;
  network::DbStampOnChange = false;
  for (int i = 0; i < list.size(); ++i) {
    if (db.GetPolBytes("RT", rtName(i + 1)) != relayHexText(list[i])) {
      network::DbStampOnChange = true;
      break;
    }
  }
  // A record taken away is a change as well: the time stamp tells the
  // central synchronisation which copy is newer.
  QStringList names, values;
  db.VyberSeznam("RT", names, values);
  const bool removed = names.size() > list.size();
  db.DelSekce("RT");
  if (removed) db.SetTimeStamp(network::NowTimeStamp());
  for (int j = 0; j < list.size(); ++j) {
    const QByteArray text = relayHexText(list[j]);
    if (db.GetPolBytes("RT", rtName(j + 1)) != text) db.SetPol("RT", rtName(j + 1), text);
  }
  network::DbStampOnChange = true;
}

void SaveRelayTablesToDb(bool putFirst) { SaveRelayTablesToDb(putFirst, network::Dbf1); }

QString GetStationRelayTableText(int n) {
  if (n < 1 || n > network::Net().DbStationCount) return {};
  network::TDBXML &db = network::Dbf1;
  const network::TZalozkaXML mark = db.GetBookmark();
  const bool wasActive = db.Active();
  if (!wasActive) db.SetActive(true);
  db.First();
  db.MoveBy(n - 1);
  // The hint must not disturb the station being edited: its relay table
  // and the list are taken aside and put back.
  params::TRelayRec &own = params::StationImage.RelayTables[1];
  const params::TRelayRec savedOwn = own;
  const QList<QByteArray> savedList = params::RelayTableList;
  own = params::TRelayRec{};
  LoadRelayTablesFromDb(db);
  params::LoadRelayTableToImage(network::Net().ActiveNa);
  const QByteArray bytes(reinterpret_cast<const char *>(own.Data.data()) + 1, own.Count);
  own = savedOwn;
  params::RelayTableList = savedList;
  if (wasActive) db.GotoBookmark(mark);
  return u'\n' + RelayBytesToText(bytes);
}

}  // namespace routing
