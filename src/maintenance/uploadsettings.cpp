/*
 * LimitsOf copies a definition's limits, ApplyLoaderLimits changes the shared core::Settings in
 * place to fit them, and UploadBlockLength reads the block index back from there.
 */
#include "maintenance/uploadsettings.h"

#include "core/conversions.h"
#include "core/fcfg.h"

namespace maintenance {

TLoaderLimits LimitsOf(const TDataLdr &d) {
  return {d.SeznamPovBloku, d.MaxBloku,    d.MinTimeOut, d.CheckTimeOut,
          d.Potvrzovani,    d.LoadPovolen, d.MainPovolen};
}

void ApplyLoaderLimits(const TLoaderLimits &l) {
  core::TParLadovani &p = core::Settings.ParLadovani;
  if (!l.LoadPovolen) p.CoLadovat = 1;
  if (!l.MainPovolen) p.CoLadovat = 2;
  const int n = l.SeznamPovBloku.Pocet;
  // The stored index counts from 0: with two lengths permitted, a stored 3 becomes 1.
  if ((n == 1 || n == 2) && p.LadVelikostBloku >= n) p.LadVelikostBloku = quint16(n - 1);
  if (core::TextToInt(p.LadPocBloku.str()) > l.MaxBloku) p.LadPocBloku = QString::number(l.MaxBloku).left(3);
  if (core::TextToInt(p.TimeOutLad.str()) > l.MinTimeOut)
    p.TimeOutLad = QString::number(l.MinTimeOut).left(5);
  if (!l.Potvrzovani.contains('Y')) p.PotvrdLad = QStringLiteral("0");
  if (!l.Potvrzovani.contains('N')) p.PotvrdLad = QStringLiteral("1");
}

quint16 UploadBlockLength(const TSeznamPovBloku &lengths) {
  const int i = core::Settings.ParLadovani.LadVelikostBloku;
  // Blok is read from 1, so stored index 1 takes Blok[2]; 4 is the highest subscript used.
  if (lengths.Pocet >= i + 1 && i + 1 <= 4) return quint16(lengths.Blok[size_t(i + 1)]);
  return 512;
}

}  // namespace maintenance
