#pragma once
// A station's firmware loader for the simulator: answers the upload
// requests (class 1, code 0x0A) of a StationSim with its own flash image,
// written from the message layouts alone.
//
//   SimLoader loader(sim);               // installs its handler
//   loader.type = 21; loader.mainRange = {0x8000, 0x40000};
//   ... upload ...
//   loader.flash(0x8000, size) == image bytes
//
// Status word it reports: bits 15-12 the type (short answers), bit 6 upload
// error, bits 3-2 phase, bit 0 the running firmware (1 = loader).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <functional>

#include "support/stationsim.h"

namespace testsupport {

class SimLoader {
 public:
  explicit SimLoader(StationSim &sim);

  struct Range {
    quint32 first = 0, end = 0;
  };
  quint16 type = 21;
  Range mainRange{0x8000, 0x40000};
  Range loaderRange{0x1000, 0x8000};
  bool runsLoader = false;                                      // bit 0
  bool refuseLoader = false;                                    // the mode request to the loader is ignored
  quint8 day = 0x05, month = 0x03, year1 = 0x20, year2 = 0x20;  // firmware date, BCD
  quint8 phase = 0;                                             // 2 = upload in progress
  quint32 address = 0;                                          // next address to be written
  QByteArray access = QByteArray::fromHex("C0DEFACE");
  int silentFrom = -1;  // requests from this count on stay unanswered
  int rejectEnds = 0;   // so many end requests report an error
  // A block is taken only at the next address to be written, as a loader
  // that writes its flash in order: one lost on the link leaves the
  // address where it was.
  bool sequential = false;
  // Several stations behind one loader: answers come from the station a
  // request is addressed to (its IA, or the path's last serial number);
  // requests to these IAs or serial numbers stay unanswered.
  bool answerAsAddressed = false;
  QList<quint32> silentStations;

  // Whether R is an upload status request (sub-command 0xA0) addressed to IA.
  static bool IsStatusRequestTo(const SimRequest &r, quint32 ia) {
    const QByteArray &d = r.frame.data;
    return r.cls() == 1 && r.code() == 0x0A && d.size() > 2 && quint8(d[2]) == 0xA0 &&
           r.frame.address.dest == ia;
  }

  // What arrived, in order.
  QList<quint8> subCommands;
  QList<quint32> blockAddresses;
  QList<int> blockLengths;
  QList<QByteArray> endRequests;
  int erases = 0;

  // Flash bytes (0xFF where not written).
  QByteArray flash(quint32 first, int size) const;
  // CRC-32 of the end request: 0x04C11DB7, from 0, not reflected, with
  // four zero bytes after the data.
  static quint32 Crc32(const QByteArray &bytes);

 private:
  std::optional<QByteArray> handle(const SimRequest &r);
  QByteArray statusAnswer(quint8 answerType, bool withType, bool withAccess) const;
  quint16 statusWord() const;
  Range current() const { return runsLoader ? mainRange : loaderRange; }

  StationSim &sim_;
  QMap<quint32, quint8> flash_;
  bool lastEndBad_ = false;
  int count_ = 0;
};

}  // namespace testsupport
