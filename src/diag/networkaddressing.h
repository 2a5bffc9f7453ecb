#pragma once
// Requests to a station known by its IA alone go by network addressing: with
// serial-number addressing the link takes the path of the main window's
// current station, whatever station TargetIa names.

#include "core/fcfg.h"

namespace diag {

class TNetworkAddressing {
 public:
  TNetworkAddressing() : kept_(core::Settings.DruhAdresovani) {
    core::Settings.DruhAdresovani = core::SitZnamaAdr;
  }
  ~TNetworkAddressing() { core::Settings.DruhAdresovani = kept_; }
  TNetworkAddressing(const TNetworkAddressing &) = delete;
  TNetworkAddressing &operator=(const TNetworkAddressing &) = delete;

 private:
  core::TDruhAdresovani kept_;
};

}  // namespace diag
