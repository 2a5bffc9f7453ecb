#pragma once
// The firmware upload options (Settings.ParLadovani) as a station type's
// loader definition limits them.

#include "maintenance/loaderdefinitions.h"

namespace maintenance {

// The limits of one definition as the upload keeps them.
struct TLoaderLimits {
  TSeznamPovBloku SeznamPovBloku;
  int MaxBloku = 0;
  int MinTimeOut = 0;
  int CheckTimeOut = 0;
  QByteArray Potvrzovani;
  bool LoadPovolen = false;
  bool MainPovolen = false;
};
TLoaderLimits LimitsOf(const TDataLdr &d);

// Limits Settings.ParLadovani by a definition.
void ApplyLoaderLimits(const TLoaderLimits &l);
// The block length of the upload: the permitted length at the stored
// index, else 512.
quint16 UploadBlockLength(const TSeznamPovBloku &lengths);

}  // namespace maintenance
