#pragma once
// The number of addresses a station of a module type has comes from the
// module table, which the station parameters subsystem (above this one)
// keeps. It installs its answer at start-up; tests install their own.

namespace network {

// Most address entries a station record holds (ADR1..ADR20).
constexpr int MaxStationAddrs = 20;

class ModuleAddrSource {
 public:
  virtual ~ModuleAddrSource() = default;
  // The module table entry's number of addresses for the module id (the
  // first entry's for an id no entry lists).
  virtual int ModuleAddrCount(int moduleId) const = 0;
};

// Installs the source (not owned); nullptr goes back to the default, which
// reads every address entry a record can hold.
void SetModuleAddrSource(ModuleAddrSource *source);
bool ModuleAddrSourceInstalled();

// The number of address entries to read for the module id, 0..20.
int GetModuleAddrCount(int moduleId);

}  // namespace network
