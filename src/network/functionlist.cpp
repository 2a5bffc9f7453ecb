/*
 * Decides which functions and menu items a network type offers and whether a function can run on a
 * station. The texts from ReadHotKeys go into BuildFunctionList, which joins them with the
 * function names; both index their arrays by id - 1. CheckStationReachable asks NeedsIaAddressing
 * first and then looks at the live link state. FrequencyGroups stands apart and turns station
 * frequencies into small group codes.
 */
#include "network/functionlist.h"

#include <QFile>
#include <QHash>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/paramsview.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "network/networkmodel.h"

namespace network {

THotKeyTexts ReadHotKeys(const QString &fileName) {
  THotKeyTexts texts;
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return texts;
  // A shortcut line is short; a huge file is read only as far as sense goes.
  const QByteArray bytes = f.read(1 << 20);
  // Each line is a function number, a colon and the shortcut text. Only the first colon divides,
  // so the text may hold more of them, and a later line for the same number replaces the earlier
  // one.
  for (QByteArray line : bytes.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const qsizetype colon = line.indexOf(':');
    if (colon < 1) continue;
    // Only the low byte of the number counts, and text that is no number becomes 0 and is skipped
    // by the range check.
    const int n = core::TextToIntDef(line.left(colon), 0) & 0xFF;
    if (n < 1 || n > FunctionIdCount) continue;
    texts[size_t(n - 1)] = core::FromCp1250(line.mid(colon + 1));
  }
  return texts;
}

QList<TFunctionItem> BuildFunctionList(int networkType, const THotKeyTexts &hotKeys) {
  QList<TFunctionItem> items;
  const bool ipNetwork = networkType == 1 || networkType == 2;
  for (int id = 1; id <= FunctionIdCount; ++id) {
    // After these gaps a row no longer equals its id: on type 1 the seventh row holds id 13.
    if (ipNetwork && id >= 7 && id <= 12) continue;
    if (ipNetwork && id == 19) continue;
    TFunctionItem item;
    item.Id = quint8(id);
    item.Text = core::State().FunctionNames[size_t(id - 1)];
    // A function without a name shows its number, so that its row is not blank.
    if (item.Text.isEmpty()) item.Text = QString::number(id);
    if (networkType != 2 && (id == 4 || id == 5 || id == 13))
      item.Text += core::TranslateText(QStringLiteral(" RF"));
    item.HotKey = hotKeys[size_t(id - 1)];
    // The tab is added even when there is no shortcut.
    item.Text += u'\t' + item.HotKey;
    items.append(item);
  }
  return items;
}

bool NeedsIaAddressing(int id) { return id >= 1 && id <= FunctionIdCount && id != 2 && id != 7 && id != 19; }

bool UsesCurrentStation(int id) { return id >= 1 && id <= FunctionIdCount && id != FnFretDefinition; }

bool HotFunctionAllowed(int networkType, int id) {
  if (networkType == 1) return !((id >= 7 && id <= 12) || id == 19);
  if (networkType == 0) return id != 21;
  return true;
}

const QList<TMenuVisibility> &MenuVisibilityTable() {
  // As bits, radio is 1 + 8 = 9, gprs is 2 + 8 = 10 and notEthernet is 9 + 2 = 11.
  constexpr quint8 radio = OnRadio | OnCombined, gprs = OnGprs | OnCombined, notEthernet = radio | OnGprs;
  static const QList<TMenuVisibility> table = {
      {"butSmazARET", radio},
      {"MSmazARET", radio},
      {"MMereniAT", gprs},
      {"MStavPripojGPRS", gprs},
      {"MDuplicPrihlGprs", gprs},
      {"MZaradSIM", gprs},
      {"MTestRad", radio},
      {"MAutoDetRychGSM", gprs},
      {"MUrovneVSiti", radio},
      {"N7", radio},
      {"NastavARETDBF", radio},
      {"NastavPRETDBF", radio},
      // Radio measurements make no sense without a radio part.
      {"MNastavPEVIX", radio},
      {"KalibraceVF1", radio},
      {"MCasAna", radio},
      {"MSpekAna", radio},
      {"MZobrCasAna", radio},
      {"MSpektAna", radio},
      {"MVysModulace", radio},
      {"MSousedi", radio},
      {"MKalibCio", notEthernet},
      {"MPricinyWD", notEthernet},
      {"MZurnal", notEthernet},
  };
  return table;
}

bool MenuItemShown(const TMenuVisibility &item, int networkType) {
  // The range check comes first because a shift by a negative count is undefined. For type 1 the
  // bit is 2, so an item with Types 9 is hidden and one with 10 is shown.
  return networkType >= 0 && networkType <= 3 && (item.Types & (1 << networkType)) != 0;
}

TDispatchCheck CheckStationReachable(int id, int station) {
  if (!NeedsIaAddressing(id)) return TDispatchCheck::Run;
  const qlink::TLinkState &link = qlink::State();
  const quint32 active = link.ActiveStationIndex;
  // The index is checked against its limits before it is used on ConnectedStations, so the order
  // of these tests matters.
  if (active < 1 || active > quint32(qlink::MaxConnectedStations) || !link.ConnectedStations[active].Valid)
    return TDispatchCheck::NotConnected;
  // All three must hold to refuse: the station is not connected itself, the addressing is not Uni,
  // and its shortcut is the NoIaShortcut mark.
  if (!core::IsStationConnected(station) && core::Settings.DruhAdresovani != core::Uni &&
      Stations().Station(station).Shortcut == NoIaShortcut)
    return TDispatchCheck::OtherNetwork;
  return TDispatchCheck::Run;
}

// Works in two passes, first counting the groups and then giving each station its code. For the
// frequencies A, B, B, C the groups become B, A, C and the codes 2, 1, 1, 3.
std::vector<quint8> FrequencyGroups(const QStringList &frequencies) {
  struct Group {
    QString Frequency;
    int Count = 0;
  };
  std::vector<Group> groups;
  // This pass compares the trimmed text exactly. A seventh distinct text only raises the count of
  // the sixth group, which can move that group forward in the sort.
  for (const QString &f : frequencies) {
    const QString t = f.trimmed();
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.Frequency == t; });
    if (it != groups.end())
      ++it->Count;
    else if (groups.size() < 6)
      groups.push_back({t, 1});
    else
      ++groups[5].Count;
  }
  // Largest first; equal counts keep their order.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group &a, const Group &b) { return a.Count > b.Count; });
  std::vector<quint8> codes;
  codes.reserve(size_t(frequencies.size()));
  // Thousands of stations share a few frequencies: each text is compared
  // with the groups once.
  QHash<QString, quint8> codeOfText;
  for (const QString &f : frequencies) {
    const QString t = f.trimmed();
    const auto known = codeOfText.constFind(t);
    if (known != codeOfText.cend()) {
      codes.push_back(*known);
      continue;
    }
    size_t g = 0;
    // A station's frequency joins the first group of the same value, also
    // when written otherwise ("433.1" and "433.100").
    while (g < groups.size() &&
           !core::CurrentParamsView().SameParamValue(QStringLiteral("KMITOCET"), groups[g].Frequency, t))
      ++g;
    // Codes start at 1. When no group matched, g equals the group count, and that count itself is
    // the code.
    const quint8 code = quint8(g < groups.size() ? g + 1 : groups.size());
    codeOfText.insert(t, code);
    codes.push_back(code);
  }
  return codes;
}

}  // namespace network
