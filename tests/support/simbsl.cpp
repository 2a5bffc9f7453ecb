/*
 * Takes a request in two layers: answer handles the station's sub-command, and frameAnswer checks
 * the BSL frame inside it and carries it out on memory. What one frame leaves behind (unlocked,
 * restarted_, patchRuns_) decides whether the next is taken, so order matters: start the loader,
 * give the password, then read or write. On 1.10 each flash write also needs its own load of
 * 0x0220 directly before it.
 */
#include "support/simbsl.h"

#include "support/stationsim.h"

namespace testsupport {

namespace {

constexpr char kAck = char(0x90);
constexpr char kNak = char(0xA0);

quint16 Word(const QByteArray &b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }

// For 80 1A 04 04 22 0C 00 00 the words 1A80, 0404, 0C22 and 0000 XOR to 12A6; the complement ED59
// travels as 59 ED.
quint16 Check(const QByteArray &b, int count) {
  quint16 x = 0;
  for (int i = 0; i + 1 < count; i += 2) x ^= Word(b, i);
  return quint16(~x);
}

}  // namespace

// The flash bytes run from 0x30 to 0x36, so 32 bytes of 0xFF are no password until a mass erase
// has run.
SimBsl::SimBsl(Version version) : memory(0x10000, char(0)), version_(version) {
  // An old firmware in flash, its vectors included.
  for (int a = 0x1000; a < 0x10000; ++a) memory[a] = char(0x30 + (a % 7));
  memory[0x0FFA] = char(0x01);
  memory[0x0FFB] = char(version == V161 ? 0x61 : 0x10);
}

void SimBsl::attach(StationSim &sim) {
  // The handler holds this object's address, so the object must outlive the requests sim passes to
  // it.
  sim.setHandler(1, 0x37, [this](const SimRequest &r) { return answer(r.frame.data); });
}

std::optional<QByteArray> SimBsl::answer(const QByteArray &request) {
  if (silent || request.size() < 3) return std::nullopt;
  const quint8 sub = quint8(request[2]);
  subs << sub;
  QByteArray reply = request.left(3);
  switch (sub) {
    case 1:
      inLoader = true;
      unlocked = false;
      restarted_ = patchRuns_ = false;
      return reply + kAck;
    case 2:
      inLoader = false;
      return reply + kAck;
    case 3:
      if (!inLoader) return reply + char(0xFF);
      return reply + frameAnswer(request.mid(3));
    default:
      return reply + kNak;
  }
}

QByteArray SimBsl::frameAnswer(const QByteArray &f) {
  // The smallest frame has L = 4 and 10 bytes. The size test comes first because the others index
  // into the frame; together they keep L - 4 below from going negative.
  if (f.size() < 10 || quint8(f[0]) != 0x80 || f[2] != f[3] || f.size() != 4 + quint8(f[2]) + 2 ||
      Word(f, int(f.size()) - 2) != Check(f, int(f.size()) - 2)) {
    ++badFrames;
    return QByteArray(1, kNak);
  }
  const quint8 cmd = quint8(f[1]);
  const int address = Word(f, 4), count = Word(f, 6);
  const QByteArray data = f.mid(8, quint8(f[2]) - 4);
  commands << cmd;
  // The patch serves the one frame that follows its program counter load.
  const bool patched = patchRuns_;
  // Cleared before the command is looked at, so any well-formed frame uses the patch up, even one
  // that is refused.
  patchRuns_ = false;
  switch (cmd) {
    case 0x18:  // mass erase
      // The password lies in flash, so after this it is 32 bytes of 0xFF and has to be given
      // again.
      memory.replace(0x1000, 0xF000, QByteArray(0xF000, char(0xFF)));
      unlocked = false;
      return QByteArray(1, kAck);
    case 0x10:  // password
      // A wrong password also locks a loader that was unlocked.
      unlocked = data.size() == 32 && data == memory.mid(0xFFE0, 32);
      return QByteArray(1, unlocked ? kAck : kNak);
    case 0x12: {  // write
      // Refused writes count too, so refuseWrite goes by the write frames received.
      ++writes_;
      const bool ram = address >= 0x0200 && address + count <= 0x0A00;
      const bool flash = address >= 0x1000 && address + count <= 0x10000;
      if (!unlocked || count != data.size() || count % 2 || address % 2 || !(ram || flash) ||
          (flash && version_ == V110 && !patched) || writes_ == refuseWrite)
        return QByteArray(1, kNak);
      // Flash takes the AND of old and new: 0x0F written over 0x30 leaves 0x00, over an erased
      // 0xFF it leaves 0x0F.
      for (int i = 0; i < count; ++i)
        memory[address + i] = flash ? char(quint8(memory[address + i]) & quint8(data[i])) : data[i];
      return QByteArray(1, kAck);
    }
    case 0x14: {  // read
      ++reads_;
      if (!unlocked || !data.isEmpty() || count > 250 || address + count > 0x10000)
        return QByteArray(1, kNak);
      QByteArray out;
      out.append(char(0x80)).append(char(0)).append(char(count)).append(char(count));
      out += memory.mid(address, count);
      // Changed before the checksum is made, so the frame is well formed and only comparing the
      // data shows the fault.
      if (reads_ == corruptRead && count > 0) out[4 + count - 1] = char(out[4 + count - 1] ^ 0x01);
      const quint16 ck = Check(out, int(out.size()));
      return out.append(char(ck & 0xFF)).append(char(ck >> 8));
    }
    case 0x1E: {  // the loader's version: from 1.50 on, with no password
      if (version_ == V110) return QByteArray(1, kNak);
      QByteArray out;
      out.append(char(0x80)).append(char(0)).append(char(16)).append(char(16));
      out += memory.mid(0x0FF0, 16);
      const quint16 ck = Check(out, int(out.size()));
      return out.append(char(ck & 0xFF)).append(char(ck >> 8));
    }
    case 0x1A:  // load program counter
      if (!unlocked || !data.isEmpty()) return QByteArray(1, kNak);
      if (version_ == V110) {
        if (address == 0x0C22) {
          // This wipes a patch written earlier, which is why it must be written after the restart.
          memory.replace(0x0200, 0x0800, QByteArray(0x0800, char(0)));
          restarted_ = true;
          unlocked = false;
        } else if (address == 0x0220 && restarted_ &&
                   memory.mid(0x0220, 10) == QByteArray::fromHex("31401A020943B0122A0E") &&
                   memory.mid(0x0220 + 184, 10) == QByteArray::fromHex("BF23E2B30802BC233041")) {
          patchRuns_ = true;
        } else {
          return QByteArray(1, kNak);
        }
      }
      pcLoads << quint16(address);
      return QByteArray(1, kAck);
    default:
      return QByteArray(1, kNak);
  }
}

}  // namespace testsupport
