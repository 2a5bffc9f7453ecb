/*
 * Turns the stations' stored relay tables into two link matrices and lists links that exist in one
 * direction only. LoadStationRelayBytes checks the records and keeps at most one per station;
 * BuildLinkMatrices parses them into a TBuild, pairs relay groups into cables, fills in for
 * stations without a table and ends with CheckAsymmetricLinks. The matrices and both text lists
 * are shared globals: loading refills the damage list, which the check copies to the head of the
 * error list, so loading comes first. Station numbers start at 1, and 0 stands for no station.
 */
#include "network/linkmatrix.h"

#include <QCoreApplication>
#include <bitset>

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/resstrings.h"
#include "core/translate.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"

namespace network {

TLinkMatrix RelayLinkMatrix;
TLinkMatrix RelayPathMatrix;
QStringList SeznamChybSpoju;

// The setting is read on each call, so changing it switches the matrix for later callers without a
// rebuild.
TLinkMatrix &ActiveLinkMatrix() {
  return core::Settings.ParObec.kSpojeRetrTab == 1 ? RelayLinkMatrix : RelayPathMatrix;
}

namespace {

constexpr int MaxRelayGroups = 15;

// One relay address of a station with the addresses listed behind it. Used marks a group already
// paired, so that it serves one cable at most.
struct TRelayGroup {
  quint16 Ia = 0;
  QList<quint16> Members;  // at most 255
  bool Used = false;
};

// Working state of one build. Both vectors hold count + 1 elements, so station numbers index them
// directly and slot 0 stays unused.
struct TBuild {
  int count = 0;  // map stations taking part (at most 255)
  std::vector<bool> relayStation;
  std::vector<std::vector<TRelayGroup>> groups;

  // The range test comes first, so the 0 that StationOfIa returns for an unknown address gives
  // False before any station is looked up.
  bool HasIa(int n) const { return n >= 1 && n <= count && Stations().Station(n).HasActiveIa(); }
  bool OwnIa(int n, quint16 ia) const { return Stations().Station(n).Ias.contains(ia); }
  // When two stations hold the same address, the lower number wins.
  int StationOfIa(quint16 ia) const {
    for (int n = 1; n <= count; ++n)
      if (Stations().Station(n).Ias.contains(ia)) return n;
    return 0;
  }
  // a-s in both directions of the link matrix, and a to s in the path matrix
  // when directed; False when either station takes no part.
  bool Enter(int a, int s, bool directed) {
    if (!HasIa(a) || !HasIa(s)) return false;
    RelayLinkMatrix(a, s) = 1;
    RelayLinkMatrix(s, a) = 1;
    if (directed) RelayPathMatrix(a, s) = 1;
    return true;
  }
  // A sixteenth group overwrites the last one, so the list never outgrows the limit. The reference
  // points into the vector and holds only until the next group is opened for the same station.
  TRelayGroup &OpenGroup(int a, quint16 ia) {
    relayStation[size_t(a)] = true;
    auto &list = groups[size_t(a)];
    if (int(list.size()) < MaxRelayGroups)
      list.push_back({});
    else
      list.back() = {};
    list.back().Ia = ia;
    return list.back();
  }
  // The port of station n that carries ia in the active NA; 0 after saying
  // why there is none.
  int PortOf(int n, quint16 ia) const {
    const TNetworkState &net = Net();
    const int module = Stations().Station(n).Module;
    for (int e = 0; e < net.AddressEntryCount(); ++e)
      if (net.AddressEntryStation[e] == n && net.AddressEntryNa[e] == net.ActiveNa &&
          net.AddressEntryIa[e] == ia) {
        quint8 mask = 0;
        if (!ModuleInfo().RouteMask(module, mask)) {
          core::ShowError(core::TranslateText(QStringLiteral("Type of addressing can not be detected.")));
          return 0;
        }
        const int port = net.AddressEntryPort.value(e);
        if (port <= ModuleInfo().PortCount(module)) return port;
        break;
      }
    core::ShowError(core::TranslateText(QStringLiteral("Port matching IA was not found.")));
    return 0;
  }
  void Parse(int a, const QByteArray &bytes, bool directed);
  void ResolveCables();
};

struct Item {
  bool token;
  quint8 value;
};

// Splits raw bytes into tokens and plain values. 0xFF starts a token only in front of 0x80 to
// 0x86, and the pair becomes one item: FF 82 05 07 gives token 0x82, then the values 5 and 7. Any
// other 0xFF, such as one in last place, stays the value 255.
std::vector<Item> Tokens(const QByteArray &bytes) {
  std::vector<Item> items;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const quint8 b = quint8(bytes[i]);
    if (b == 0xFF && i + 1 < bytes.size() && quint8(bytes[i + 1]) >= 0x80 && quint8(bytes[i + 1]) <= 0x86) {
      items.push_back({true, quint8(bytes[++i])});
    } else {
      items.push_back({false, b});
    }
  }
  return items;
}

// tokSe, tokRe and tokAe do not end a tokPe list; Parse steps over them there.
bool EndsList(const Item &it) {
  return it.token && (it.value == tokPe || it.value == tokVe || it.value == tokDe || it.value == tokCe);
}

// Walks the items with one index k. Values ahead of a token are passed over, a tokPe list names
// linked stations, tokCe and tokVe name a relay address, and tokDe links the rest. tokVe, tokDe
// and tokens without a branch end the table. With directed False only the link matrix and the
// groups are filled.
void TBuild::Parse(int a, const QByteArray &bytes, bool directed) {
  const std::vector<Item> items = Tokens(bytes);
  // Every address named so far; tokVe takes its members from those missing here.
  std::bitset<256> seen;
  QList<quint16> ceMembers;  // members of the current "Ce" list
  size_t k = 0;
  // Links a to each other station that owns no address of the last tokCe list. In FF 82 05 07 08
  // FF 86, with 5 held by a station taking part, the owners of 7 and 8 are left out. The list
  // restarts at each tokCe, so earlier lists exclude nothing.
  auto deClause = [&] {
    if (!directed) return;
    for (int s = 1; s <= count; ++s) {
      if (s == a || !HasIa(a) || !HasIa(s)) continue;
      bool member = false;
      for (quint16 ia : ceMembers)
        if (OwnIa(s, ia)) member = true;
      if (!member) RelayPathMatrix(a, s) = 1;
    }
  };
  while (k < items.size()) {
    const Item it = items[k];
    if (!it.token) {
      ++k;
      continue;
    }
    if (it.value == tokPe) {
      for (++k; k < items.size() && !EndsList(items[k]); ++k) {
        if (items[k].token) continue;
        seen.set(items[k].value);
        Enter(a, StationOfIa(items[k].value), directed);
      }
    } else if (it.value == tokCe || it.value == tokVe) {
      if (++k >= items.size() || items[k].token) return;
      const quint16 x = items[k].value;
      seen.set(x);
      const bool entered = Enter(a, StationOfIa(x), directed);
      // Only an address of a's own opens a group. Another station's relay address gives a link to
      // that station but no cable end at a.
      TRelayGroup *group = OwnIa(a, x) ? &OpenGroup(a, x) : nullptr;
      ++k;
      if (it.value == tokVe) {
        // tokVe carries no member list, so the group takes the addresses of the active NA not yet
        // seen: with 1 to 5 in the NA and 1, 2 and 3 seen, it gets 4 and 5.
        if (group)
          for (quint16 ia : Net().ActiveNaIaList)
            if (!seen.test(ia & 0xFF) && group->Members.size() < 255) group->Members.append(ia);
        if (k < items.size())
          core::ShowError(core::TranslateText(QStringLiteral("Unexpected content of relay table")) +
                          Stations().Station(a).Name.trimmed() + u'.');
        return;
      }
      ceMembers.clear();
      for (; k < items.size() && !items[k].token; ++k) {
        const quint16 m = items[k].value;
        seen.set(m);
        // When x belongs to no station taking part, its members count as seen but are not excluded
        // by a following tokDe.
        if (!entered) continue;
        ceMembers.append(m);
        if (group && group->Members.size() < 255) group->Members.append(m);
      }
    } else if (it.value == tokDe) {
      deClause();
      return;
    } else {
      return;
    }
  }
}

// Joins two groups into a cable when they point at each other: g lists an address of station o,
// and a group h of o lists g's address. The candidate with the fewest linked or relaying members
// wins, the first one on a tie. All tables must be parsed before, since the partner may be any
// other station.
void TBuild::ResolveCables() {
  auto hasLinks = [&](int n) {
    for (int s = 1; s <= count; ++s)
      if (RelayLinkMatrix(n, s)) return true;
    return false;
  };
  for (int i = 1; i <= count; ++i) {
    if (!relayStation[size_t(i)]) continue;
    for (TRelayGroup &g : groups[size_t(i)]) {
      if (g.Used) continue;
      const int portI = PortOf(i, g.Ia);
      if (!portI) continue;
      int bestStation = 0;
      TRelayGroup *best = nullptr;
      int bestSize = 0;
      for (quint16 member : g.Members) {
        const int o = StationOfIa(member);
        if (o == 0 || o == i || !relayStation[size_t(o)]) continue;
        for (TRelayGroup &h : groups[size_t(o)]) {
          if (h.Used || !h.Members.contains(g.Ia)) continue;
          int size = 0;
          for (quint16 m : h.Members) {
            const int s = StationOfIa(m);
            if (s && (hasLinks(s) || relayStation[size_t(s)])) ++size;
          }
          if (!best || size < bestSize) {
            best = &h;
            bestStation = o;
            bestSize = size;
          }
        }
      }
      if (!best) continue;
      const int portO = PortOf(bestStation, best->Ia);
      // With a port missing, neither group is marked, so both stay free for other partners.
      if (!portO) continue;
      // The port goes into the upper four bits and 2 marks the cable: port 3 gives 3 x 16 + 2 =
      // 50, and 50 AND 3 is 2, as IsCableEntry expects. An earlier radio entry of the pair is
      // overwritten.
      for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix}) {
        (*m)(i, bestStation) = quint8(portI * 16 + 2);
        (*m)(bestStation, i) = quint8(portO * 16 + 2);
      }
      best->Used = true;
      g.Used = true;
    }
  }
}

// Such a station is treated as one without a table, and its bytes enter nothing in the path
// matrix.
bool CatchAll(const QByteArray &relay) {
  return relay.size() < 2 || (relay.size() == 2 && quint8(relay[1]) == tokDe);
}

}  // namespace

QStringList DamagedRelayRecords;

namespace {
// Count, flags, NA (2), relay bytes up to the closing FF 80, check byte: the
// count is the number of relay bytes and all bytes add up to 0. Anything
// after the check byte is ignored; an empty result is a damaged record.
QByteArray validRelayRecord(const QByteArray &r) {
  // The search starts behind the four head bytes, so these cannot be taken for the closing pair.
  const qsizetype end = r.indexOf(QByteArray("\xFF\x80", 2), 4);
  if (end < 4 || end + 2 >= r.size()) return {};
  const QByteArray rec = r.left(end + 3);
  quint8 sum = 0;
  for (char c : rec) sum = quint8(sum + quint8(c));
  // Five bytes lie outside the count. Relay bytes FF 86 FF 80 have count 4, so the record must be
  // 9 bytes long.
  return rec.size() == quint8(rec[0]) + 5 && sum == 0 ? rec : QByteArray();
}
}  // namespace

std::vector<std::optional<QByteArray>> LoadStationRelayBytes(TDBXML &dbf) {
  std::vector<std::optional<QByteArray>> result;
  DamagedRelayRecords.clear();
  const quint16 activeNa = Net().ActiveNa;
  for (dbf.First(); !dbf.Eof(); dbf.Next()) {
    std::optional<QByteArray> found;
    QStringList names, values;
    dbf.VyberSeznam("RT", names, values);
    for (qsizetype i = 0; i < values.size(); ++i) {
      const QByteArray rec = validRelayRecord(QByteArray::fromHex(values[i].trimmed().toLatin1()));
      // The station's entry is pushed only after this loop, so result.size() + 1 is its number.
      if (rec.isEmpty()) {
        DamagedRelayRecords << core::TranslateText(QStringLiteral("Damaged relay table record")) + u' ' +
                                   names[i] + QStringLiteral(" - ") + QString::number(result.size() + 1);
        continue;
      }
      const quint16 na = quint16(quint8(rec[2]) << 8 | quint8(rec[3]));
      // The first valid record of the active NA counts. The loop still runs on, so damage in later
      // records is listed too.
      if (na != activeNa || found) continue;
      // The relay bytes without the closing "Se" and the check byte.
      found = rec.mid(4, rec.size() - 7);
    }
    // Pushed even when nothing was found, which keeps index n - 1 in step with station n.
    result.push_back(found);
  }
  return result;
}

void BuildLinkMatrices(TDBXML &dbf) {
  // A map above the link limit has no lines: its relay tables, thousands of
  // hex records, are not read for them. The records are passed over as the
  // reading would, which leaves the database at its end.
  if (Net().MapStationCount > MaxLinkStations) {
    DamagedRelayRecords.clear();
    for (dbf.First(); !dbf.Eof(); dbf.Next()) {
    }
    // Above the limit the other overload only clears the matrices and the error list, so an empty
    // argument is enough.
    BuildLinkMatrices(std::vector<std::optional<QByteArray>>());
    return;
  }
  BuildLinkMatrices(LoadStationRelayBytes(dbf));
}

void BuildLinkMatrices(const std::vector<std::optional<QByteArray>> &relayBytes) {
  RelayLinkMatrix.Clear();
  RelayPathMatrix.Clear();
  const int mapCount = Net().MapStationCount;
  if (mapCount > MaxLinkStations) {
    SeznamChybSpoju.clear();
    return;
  }
  TBuild b;
  b.count = std::min(mapCount, Stations().Count());
  b.relayStation.assign(size_t(b.count) + 1, false);
  b.groups.assign(size_t(b.count) + 1, {});
  std::vector<bool> withoutTable(size_t(b.count) + 1, false);
  for (int l = 1; l <= b.count; ++l) {
    if (!b.HasIa(l)) continue;
    const auto &relay =
        size_t(l - 1) < relayBytes.size() ? relayBytes[size_t(l - 1)] : std::optional<QByteArray>();
    if (!relay || CatchAll(*relay)) withoutTable[size_t(l)] = true;
    if (relay) b.Parse(l, *relay, !CatchAll(*relay));
  }
  b.ResolveCables();

  int withIa = 0, without = 0;
  for (int l = 1; l <= b.count; ++l) {
    if (b.HasIa(l)) ++withIa;
    if (withoutTable[size_t(l)]) ++without;
  }
  // When no database station has a table of its own and all have an active address, the path
  // matrix becomes a full mesh; the link matrix is left as it is.
  if (without > 0 && without == Net().DbStationCount && withIa == Net().DbStationCount) {
    for (int i = 1; i <= b.count; ++i)
      for (int k = 1; k <= b.count; ++k)
        if (i != k) RelayPathMatrix(i, k) = 1;
  } else if (without > 0) {
    // A station without a table gets paths to all once every other station taking part has a radio
    // path to it. Its own path row is empty until then, so of two such stations each fails on the
    // other and neither is filled.
    for (int i = 1; i <= b.count; ++i) {
      if (!withoutTable[size_t(i)]) continue;
      bool heardByAll = true;
      for (int o = 1; o <= b.count && heardByAll; ++o)
        if (o != i && b.HasIa(o) && RelayPathMatrix(o, i) != 1) heardByAll = false;
      if (heardByAll)
        for (int k = 1; k <= b.count; ++k) RelayPathMatrix(i, k) = 1;
    }
  }
  // Rewrites the rows of module 14 stations from the opposite direction, so it has to follow all
  // other entries. The low four bits keep the kind of link: 0x32 becomes 0x12, still a cable
  // entry.
  for (int j = 1; j <= b.count; ++j) {
    if (!b.HasIa(j) || Stations().Station(j).Module != 14) continue;
    for (int i = 1; i <= b.count; ++i) {
      if (i == j || !b.HasIa(i) || RelayLinkMatrix(i, j) == 0) continue;
      RelayLinkMatrix(j, i) = quint8((RelayLinkMatrix(i, j) & 0x0F) | 0x10);
      RelayPathMatrix(j, i) = quint8((RelayPathMatrix(i, j) & 0x0F) | 0x10);
    }
  }
  CheckAsymmetricLinks();
}

void CheckAsymmetricLinks() {
  // Assigning rather than appending drops the findings of the previous run, so repeated calls do
  // not pile up.
  SeznamChybSpoju = DamagedRelayRecords;
  const int count = std::min<int>({Net().MapStationCount, Stations().Count(), MaxLinkStations});
  const TLinkMatrix &m = ActiveLinkMatrix();
  const QString head = core::TranslateText(QStringLiteral("Asymetric path between"));
  auto withSn = [](int n) {
    const TStationRecord &r = Stations().Station(n);
    QString t = r.Shortcut.trimmed();
    if (r.Serial == 0)
      t += QStringLiteral(" (") + core::TranslateText(QStringLiteral("SN")) + QStringLiteral("=0)");
    return t;
  };
  for (int j = 1; j <= count; ++j) {
    if (!Stations().Station(j).HasActiveIa()) continue;
    for (int k = j + 1; k <= count; ++k) {
      if (!Stations().Station(k).HasActiveIa()) continue;
      const quint8 e = m(j, k), r = m(k, j);
      // Radio is tested first and names the station holding the entry first: e = 0 and r = 1 reads
      // k - j. A 1 against a cable entry also lands here, so the pair is reported once.
      if ((e == 1) != (r == 1)) {
        const int has = e != 0 ? j : k;
        SeznamChybSpoju.append(head + withSn(has) + QStringLiteral(" - ") + withSn(has == j ? k : j));
      } else if (IsCableEntry(e) != IsCableEntry(r)) {
        const QString sj = Stations().Station(j).Shortcut, sk = Stations().Station(k).Shortcut;
        SeznamChybSpoju.append(IsCableEntry(e) ? head + sk + QStringLiteral(" - ") + sj
                                               : head + sj + QStringLiteral(" - ") + sk);
      }
    }
  }
}

bool AllStationsLinked() {
  if (Net().DbStationCount >= 256) return true;
  const int count = std::min<int>(Stations().Count(), MaxLinkStations);
  const TLinkMatrix &m = ActiveLinkMatrix();
  // With fewer than two active stations there is no pair to fail, and the answer is True. A cable
  // entry is not 1, so a single cable makes it False.
  for (int i = 1; i <= count; ++i) {
    if (!Stations().Station(i).HasActiveIa()) continue;
    for (int k = 1; k <= count; ++k)
      if (k != i && Stations().Station(k).HasActiveIa() && m(i, k) != 1) return false;
  }
  return true;
}

// Touches only the pairs AllStationsLinked looks at; the diagonal, stations without an active
// address and the other matrix keep their values.
void ClearActiveLinks() {
  if (Net().DbStationCount >= 256) return;
  const int count = std::min<int>(Stations().Count(), MaxLinkStations);
  TLinkMatrix &m = ActiveLinkMatrix();
  for (int i = 1; i <= count; ++i)
    for (int k = 1; k <= count; ++k)
      if (i != k && Stations().Station(i).HasActiveIa() && Stations().Station(k).HasActiveIa()) m(i, k) = 0;
}

}  // namespace network
