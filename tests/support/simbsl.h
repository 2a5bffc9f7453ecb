#pragma once
// The MSP430 bootstrap loader of an EX-IOB board behind a simulated
// station. The station takes the 01 37 request: sub-command 1 starts the
// board's loader, 2 leaves it, 3 hands the BSL frame that follows to the
// loader; the reply is 01 37, the sub-command, then the loader's answer:
// 90 acknowledge, A0 refused, FF when the loader does not run, or a data
// frame 80 00 N N data checksum.
//
// The loader keeps a 64 KB memory: RAM at 0x0200-0x09FF, its own ROM at
// 0x0C00-0x0FFF with the version at 0x0FFA/0x0FFB, flash from 0x1000
// (programming can only clear bits, a mass erase sets every flash byte to
// 0xFF). Frames are 80 Cmd L L A-lo A-hi N-lo N-hi data CK-lo CK-hi, with
// L = data + 4 and CK the complement of the XOR of the little-endian
// words; a bad checksum or a malformed frame is refused. Every command
// but the mass erase and the version command (1E, 16 bytes from 0x0FF0)
// needs the password: the 32 bytes at 0xFFE0. Loader 1.10 does not know
// the version command and refuses it.
//
// Loader 1.10 writes flash only through the patch (1A = load program
// counter): loading 0x0C22 restarts the loader, which clears its RAM and
// wants the password again; the patch is then written to RAM at 0x0220,
// and loading 0x0220 is taken only after that restart and with a patch
// there that begins and ends as the published one. It makes the very next
// frame, when that is a write, able to write flash; any flash write
// without it is refused.
//
// Usage:
//   SimBsl bsl(SimBsl::V110);
//   bsl.attach(sim);
//   ... bsl.memory, bsl.commands, bsl.inLoader ...

#include <QByteArray>
#include <QList>
#include <optional>

namespace testsupport {

class StationSim;

class SimBsl {
 public:
  enum Version { V161, V110 };
  explicit SimBsl(Version version = V161);

  void attach(StationSim &sim);
  // The reply data to the request data 01 37 ...; nullopt: no reply.
  std::optional<QByteArray> answer(const QByteArray &request);

  QByteArray read(quint16 address, int count) const { return memory.mid(address, count); }

  QByteArray memory;       // 65536 bytes
  bool inLoader = false;   // sub-command 1 came and 2 did not
  bool unlocked = false;   // the right password came since the loader started
  QList<quint8> subs;      // sub-commands received
  QList<quint8> commands;  // BSL commands of well-formed frames
  QList<quint16> pcLoads;  // addresses of the 1A frames acknowledged
  int badFrames = 0;       // refused for checksum or layout
  // Faults to script: the n-th write (from 1) refused; the n-th read
  // answered with one byte changed; no answer at all.
  int refuseWrite = 0;
  int corruptRead = 0;
  bool silent = false;

 private:
  QByteArray frameAnswer(const QByteArray &frame);
  Version version_;
  int writes_ = 0, reads_ = 0;
  bool restarted_ = false;  // 1.10: the program counter was loaded with 0x0C22
  bool patchRuns_ = false;  // 1.10: 0x0220 was loaded for this frame
};

}  // namespace testsupport
