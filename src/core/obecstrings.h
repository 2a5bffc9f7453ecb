#pragma once
// Numbered texts of the general routines (station accessors, link and file
// helpers), loaded through the string table so that they are translated.

#include <QString>

namespace core {

enum : int {
  resPortReduction = 63760,     // "This operation cause port reduction"
  resPortsBefore = 63761,       // "Previously :"
  resPortsNow = 63762,          // "Now         :"
  resTooManyStations = 63786,   // "Function could not be done with more than 255 station."
  resAddressAbove254 = 63787,   // "Function could not be done with any address higher than 254."
  resIa = 63789,                // "IA"
  resIaNotSelected = 63790,     // "Interface address is not selected."
  resSerialInitFailed = 63791,  // "Serial port inicialization failed."
};

// The text of one of the numbers above (adds them to the table on first use).
QString ObecText(int id);

}  // namespace core
