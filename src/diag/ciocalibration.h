#pragma once
// CIO calibration (request 0x01 0x0F to the station on the link): the
// station calibrates its CIO inputs against the box connected to it and
// answers five result bits and its calibration constant.

#include <QString>
#include <QtGlobal>

namespace diag {

struct TCioCalibration {
  QString Lines;  // the bit lines and the constant or error line
  bool Valid = false;
};

// The result word W of a module type.
TCioCalibration DecodeCioCalibration(quint16 w, quint8 moduleType);

// Sends the request with the 10000 ms time-out; 0 with W on success, else
// the link's result.
quint8 RequestCioCalibration(quint16 &w);

}  // namespace diag
