/*
 * Holds the English texts of the general routines and registers them with the shared string table
 * on first request, so that no start-up call is needed before a text is loaded.
 */
#include "core/obecstrings.h"

#include <mutex>

#include "core/resstrings.h"

namespace core {

namespace {
constexpr ResStringEntry kTexts[] = {
    {resPortReduction, u"This operation cause port reduction"},
    {resPortsBefore, u"Previously :"},
    {resPortsNow, u"Now         :"},
    {resTooManyStations, u"Function could not be done with more than 255 station."},
    {resAddressAbove254, u"Function could not be done with any address higher than 254."},
    {resIa, u"IA"},
    {resIaNotSelected, u"Interface address is not selected."},
    {resSerialInitFailed, u"Serial port inicialization failed."},
};
}  // namespace

QString ObecText(int id) {
  // call_once lets several threads ask for the first text at once; the later ones wait until the
  // table is filled.
  static std::once_flag once;
  std::call_once(once, [] { AddResStrings(kTexts); });
  return LoadResString(id);
}

}  // namespace core
