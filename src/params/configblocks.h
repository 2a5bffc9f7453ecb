#pragma once
// The raw configuration blocks of the station being edited.

#include <QtGlobal>
#include <array>

namespace params {

constexpr int BasicConfigBlockSize = 1000;
constexpr int ExtendedConfigBlockSize = 1000;
constexpr int PortConfigBlockCount = 15;
constexpr int PortConfigBlockSize = 300;

// Byte n (counted from 1) is BasicConfigBlock[n - 1]; byte 48 holds the
// station's module type id.
extern std::array<quint8, BasicConfigBlockSize> BasicConfigBlock;
extern std::array<std::array<quint8, PortConfigBlockSize>, PortConfigBlockCount> PortConfigBlocks;
constexpr int ModuleTypeIdByte = 48;

// Sets every block to zero.
void ClearConfigBlocks();

}  // namespace params
