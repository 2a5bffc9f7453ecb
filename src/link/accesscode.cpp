/*
 * Scrambles the network password bytewise with a table from the settings and derives 8-byte access
 * codes from the scrambled form. A request gets its code through InsertAccessCode, which draws a
 * new round count for each code and makes room for it in the frame.
 */
#include "link/accesscode.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "core/cp1250.h"
#include "core/crcstep.h"
#include "core/fcfg.h"
#include "link/linkstate.h"

namespace qlink {

TAccessCode ScrambleTable() {
  TAccessCode table{};
  // An empty setting (a record never given its defaults) keeps the
  // stations' table.
  const QString text = core::Settings.NetPasswordScramble.isEmpty() ? QStringLiteral("Kp4RfM%t")
                                                                    : core::Settings.NetPasswordScramble;
  const QByteArray bytes = core::ToCp1250(text);
  // Table bytes left at 0 leave their password byte unchanged; text beyond 8 bytes is ignored.
  for (int i = 0; i < 8 && i < bytes.size(); ++i) table[size_t(i)] = quint8(bytes[i]);
  return table;
}

void ScrambleNetPassword(QByteArray &password) {
  // The loop below indexes 8 bytes, so a shorter password must grow first; bytes after the eighth
  // are not scrambled.
  if (password.size() < 8) password.append(QByteArray(8 - password.size(), '\0'));
  const TAccessCode table = ScrambleTable();
  for (int i = 0; i < 8; ++i) password[i] = char(quint8(quint8(password[i]) + table[size_t(i)]));
}

QByteArray ScrambledPasswordFromEntry(const QByteArray &entry) {
  if (entry.size() > 8) return {};
  QByteArray p = entry;
  while (p.size() < 8) p.append('*');
  ScrambleNetPassword(p);
  return p;
}

// Adds the two big-endian 32-bit halves of the password to seed the CRC register hi:lo, then mixes
// that register into the code once per round. With 0 rounds the password bytes come back
// unchanged.
TAccessCode MakeAccessCode(const QByteArray &password, int rounds) {
  std::array<quint8, 8> b{};
  for (int i = 0; i < 8 && i < password.size(); ++i) b[size_t(i)] = quint8(password[i]);
  const quint16 w1 = quint16(b[0] << 8 | b[1]), w2 = quint16(b[2] << 8 | b[3]);
  const quint16 w3 = quint16(b[4] << 8 | b[5]), w4 = quint16(b[6] << 8 | b[7]);
  const quint32 lowSum = quint32(w2) + w4;
  quint16 lo = quint16(lowSum);
  // Takes the carry of the low words: FFFFh + 1 gives lo = 0 and adds 1 to hi. A carry out of hi
  // is dropped.
  quint16 hi = quint16(quint32(w1) + w3 + (lowSum >> 16));
  TAccessCode c = b;
  for (int r = 0; r < rounds; ++r) {
    // All 8 bytes enter the CRC before any of them changes; the register runs on from round to
    // round.
    for (quint8 byte : c) core::CrcStep32(byte, hi, lo);
    for (int half = 0; half < 8; half += 4) {
      c[size_t(half + 0)] ^= quint8(hi >> 8);
      c[size_t(half + 1)] ^= quint8(hi);
      c[size_t(half + 2)] ^= quint8(lo >> 8);
      c[size_t(half + 3)] ^= quint8(lo);
    }
  }
  return c;
}

int RandomAccessRounds() {
  // 0..96 without bias: bytes of 194 and more are drawn again.
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = getrandom(&byte, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) qFatal("getrandom failed");
    // 194 is 2 × 97, so each remainder 0..96 comes from exactly two bytes: 0 and 97 give 32, 96
    // and 193 give 128.
    if (byte < 194) return 32 + byte % 97;
  }
}

TAccessCode MakeAccessCode() { return MakeAccessCode(State().NetworkPassword, RandomAccessRounds()); }

void InsertAccessCode(core::Pole2048 &data, quint16 &length) {
  const int last = int(data.size()) - 1;  // positions 1..last
  if (length < 2 || length + 8 > last) return;
  // Must come before the code is copied in, and be memmove because the ranges can overlap. With
  // length 5, positions 3..5 go to 11..13 and the length becomes 13.
  std::memmove(data.data() + 11, data.data() + 3, size_t(length - 2));
  const TAccessCode code = MakeAccessCode();
  std::copy(code.begin(), code.end(), data.begin() + 3);
  length = quint16(length + 8);
}

}  // namespace qlink
