#pragma once
// The main window's functions: their shortcuts from "HotKey.cfg", the list
// a network type offers, and the checks the dispatcher makes before one
// runs.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace network {

constexpr int FunctionIdCount = 20;
// Functions the program selects by itself; the lists of some network types
// skip ids, so a row is found by its id, never by its place.
constexpr quint8 FnConfiguration = 1, FnEditDatabase = 2, FnFretDefinition = 7;

// Entry n - 1 is the shortcut text of function n (empty: none).
using THotKeyTexts = std::array<QString, FunctionIdCount>;
// Reads the file (8-bit text); a missing or empty file gives no shortcuts.
THotKeyTexts ReadHotKeys(const QString &fileName);

struct TFunctionItem {
  quint8 Id = 0;
  QString Text;    // name, " RF" where it applies, a tab and the shortcut
  QString HotKey;  // the shortcut text
};
// The functions a network type offers (0 radio, 1 GPRS, 2 Ethernet, 3
// combined), in id order.
QList<TFunctionItem> BuildFunctionList(int networkType, const THotKeyTexts &hotKeys);

// Functions that need a connected station and an IA in the active network.
bool NeedsIaAddressing(int id);
// Functions that work on the current station (the number in the station
// edit): every one but the FRET definition, which works on map clicks.
bool UsesCurrentStation(int id);

enum class TDispatchCheck { Run, NotConnected, OtherNetwork };
// Whether function id may run on the current station (map number from 1,
// 0 none): a connected station first, then an IA the network can address.
TDispatchCheck CheckStationReachable(int id, int station);

// Whether a hot key may start function id on a network type: GPRS networks
// have no relay-table functions (7..12, 19), radio networks no id 21.
bool HotFunctionAllowed(int networkType, int id);

// Menu items shown only on some network types (bit t set: shown on type t).
struct TMenuVisibility {
  const char *Name;  // object name of the item
  quint8 Types;
};
constexpr quint8 OnRadio = 1, OnGprs = 2, OnEthernet = 4, OnCombined = 8;
// Every item whose visibility depends on the network type.
const QList<TMenuVisibility> &MenuVisibilityTable();
bool MenuItemShown(const TMenuVisibility &item, int networkType);

// The frequency group (1..6) of every station from the frequencies of the
// database stations in order: the six groups are the first six distinct
// frequencies, largest first (a later one counts in group 6); a station whose
// frequency no group holds gets the number of groups.
std::vector<quint8> FrequencyGroups(const QStringList &frequencies);

}  // namespace network
