#pragma once
// The radio and cable links of the open network, built from the relay
// tables stored with the stations, and the check for links that exist in
// one direction only.

#include <QByteArray>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace network {

class TDBXML;

constexpr int MaxLinkStations = 255;

// [from][to] for map stations 1..255: 0 none, 1 radio link, port x 16 + 2
// cable link from the row station's port, (value AND 0x0F) OR 0x10 the
// mirrored entry of a module 14 station.
struct TLinkMatrix {
  std::array<std::array<quint8, MaxLinkStations + 1>, MaxLinkStations + 1> m{};
  quint8 &operator()(int from, int to) { return m[size_t(from)][size_t(to)]; }
  quint8 operator()(int from, int to) const { return m[size_t(from)][size_t(to)]; }
  void Clear() { m = {}; }
};
inline bool IsCableEntry(quint8 v) { return (v & 3) == 2; }

extern TLinkMatrix RelayLinkMatrix;  // undirected
extern TLinkMatrix RelayPathMatrix;  // directed
// The one the map and the checks use: RelayLinkMatrix when kSpojeRetrTab is 1.
TLinkMatrix &ActiveLinkMatrix();

// The findings of CheckAsymmetricLinks (`SeznamChybSpoju`).
extern QStringList SeznamChybSpoju;
extern QStringList DamagedRelayRecords;

// Relay tokens as they follow a 0xFF byte.
enum TRelayToken : quint8 { tokSe = 0x80, tokRe, tokCe, tokPe, tokVe, tokAe, tokDe };

// The relay bytes of each station's record of the active NA (section RT of
// its database record), station n at index n - 1; none without a record.
// Records that fail their length or check byte are skipped and listed in
// DamagedRelayRecords, which heads the error list.
std::vector<std::optional<QByteArray>> LoadStationRelayBytes(TDBXML &dbf);

// Clears and rebuilds both matrices from the relay bytes of the stations of
// the open network, then refills SeznamChybSpoju. Nothing is entered with
// more than 255 map stations.
void BuildLinkMatrices(const std::vector<std::optional<QByteArray>> &relayBytes);
// Reads the relay bytes from the database and builds; with more than 255
// map stations none are read. The database is left at its end.
void BuildLinkMatrices(TDBXML &dbf);

void CheckAsymmetricLinks();
// Every ordered pair of distinct stations with an IA in the active NA is
// linked (1) in the active matrix; True with 256 or more records.
bool AllStationsLinked();
void ClearActiveLinks();

}  // namespace network
