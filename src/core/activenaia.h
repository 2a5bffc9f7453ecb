#pragma once
// The address a station is asked by in the active network.

#include <QtGlobal>
#include <optional>

#include "core/networkview.h"
#include "core/obecunit.h"

namespace core {

// The row's first IA in the active network; none when it has no address
// there (IA 0 would reach the station on the cable instead).
inline std::optional<quint16> ActiveNaIaOfRow(int row) {
  const quint16 pos = FindIaInAddrList(row);
  const NetworkView &v = CurrentNetworkView();
  if (pos < 1 || pos > v.NaIaCount()) return std::nullopt;
  return v.ActiveNaIa(pos - 1);
}

}  // namespace core
