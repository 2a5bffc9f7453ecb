/*
 * Keeps a sparse flash image and the state of one upload, and answers each upload request with a
 * status built from them. The constructor registers handle with the station, which holds this
 * object's address from then on. An upload runs from mode request and erase through the blocks to
 * the end request, whose CRC is checked against the flash. The reported address tells the sender
 * where to go on.
 */
#include "support/simloader.h"

namespace testsupport {

namespace {

// High byte first; the caller checks that i + 3 is inside the data.
quint32 get32(const QByteArray &d, int i) {
  return quint32(quint8(d[i])) << 24 | quint32(quint8(d[i + 1])) << 16 | quint32(quint8(d[i + 2])) << 8 |
         quint8(d[i + 3]);
}

void put16(QByteArray &d, quint16 v) { d.append(char(v >> 8)).append(char(v)); }
void put32(QByteArray &d, quint32 v) {
  put16(d, quint16(v >> 16));
  put16(d, quint16(v));
}

}  // namespace

SimLoader::SimLoader(StationSim &sim) : sim_(sim) {
  sim.setHandler(1, 0x0A, [this](const SimRequest &r) { return handle(r); });
}

// Starting from 0, leading zero bytes leave the register at 0, and empty input gives 0.
quint32 SimLoader::Crc32(const QByteArray &bytes) {
  quint32 reg = 0;
  auto feed = [&reg](quint8 b) {
    for (int i = 7; i >= 0; --i) {
      const bool top = reg & 0x80000000u;
      reg = (reg << 1) | ((b >> i) & 1);
      if (top) reg ^= 0x04C11DB7u;
    }
  };
  for (char c : bytes) feed(quint8(c));
  for (int i = 0; i < 4; ++i) feed(0);
  return reg;
}

QByteArray SimLoader::flash(quint32 first, int size) const {
  QByteArray out(size, char(0xFF));
  for (int i = 0; i < size; ++i) {
    const auto it = flash_.constFind(first + quint32(i));
    if (it != flash_.constEnd()) out[i] = char(it.value());
  }
  return out;
}

// Only four bits of the type fit: type 21 shows as 5, so in phase 1 without the loader the word is
// 0x5004.
quint16 SimLoader::statusWord() const {
  return quint16((type & 0xF) << 12 | (lastEndBad_ ? 0x40 : 0) | (phase & 3) << 2 | (runsLoader ? 1 : 0));
}

QByteArray SimLoader::statusAnswer(quint8 answerType, bool withType, bool withAccess) const {
  QByteArray d;
  d.append(char(1)).append(char(0x0A)).append(char(answerType));
  if (withType) put16(d, type);
  put16(d, statusWord());
  put32(d, address);
  d.append(char(day)).append(char(month)).append(char(year1)).append(char(year2));
  if (withAccess) d.append(access);
  return d;
}

std::optional<QByteArray> SimLoader::handle(const SimRequest &r) {
  const QByteArray &d = r.frame.data;
  if (d.size() < 3) return std::nullopt;
  const quint8 sub = quint8(d[2]);
  // Noted before the tests for silence, so requests left unanswered are listed too.
  subCommands << sub;
  if (answerAsAddressed) {
    const simcodec::Address &a = r.frame.address;
    const quint32 to =
        a.mode == simcodec::SnPath ? (a.path.isEmpty() ? 0 : a.path.last() & 0x1FFFFF) : a.dest;
    if (silentStations.contains(to)) return std::nullopt;
    // The station builds its reply after this handler returns, so it then answers under the
    // addressed IA, which stays set.
    if (a.mode != simcodec::SnPath) sim_.config.IA = quint16(to);
  }
  // With silentFrom 3 the first three requests are answered; the count moves only while silentFrom
  // is not negative.
  if (silentFrom >= 0 && count_++ >= silentFrom) return std::nullopt;
  switch (sub) {
    case 0xA0:  // a type of more than 4 bits needs the long layout
      return type > 15 ? statusAnswer(0x25, true, false) : statusAnswer(0x21, false, false);
    case 0xA2:
      if (d.size() < 4) return std::nullopt;
      if (!(refuseLoader && d[3] == 1)) runsLoader = d[3] == 1;
      lastEndBad_ = false;
      // An upload under way keeps its address, so it can go on after a repeated mode request.
      if (phase != 2) address = current().first;
      return statusAnswer(0x23, false, true);
    case 0xA8:
      if (d.mid(3, 4) != access) return statusAnswer(0x25, true, false);
      ++erases;
      lastEndBad_ = false;
      // Removed bytes read as 0xFF again; the end of the range is not included.
      for (quint32 a = current().first; a < current().end; ++a) flash_.remove(a);
      address = current().first;
      phase = 1;
      return statusAnswer(0x25, true, false);
    case 0x24:
    case 0xA4: {
      if (d.size() < 11) return std::nullopt;
      const quint32 at = get32(d, 3);
      const QByteArray bytes = d.mid(11);
      blockAddresses << at;
      blockLengths << int(bytes.size());
      // A block that fails a test is listed above but not stored, and the address stays as it was.
      if (d.mid(7, 4) == access && at >= current().first && at + quint32(bytes.size()) <= current().end &&
          (!sequential || at == address)) {
        for (int i = 0; i < bytes.size(); ++i) flash_[at + quint32(i)] = quint8(bytes[i]);
        // A block sent again lower down does not move the address back.
        address = qMax(address, at + quint32(bytes.size()));
        phase = 2;
      }
      if (sub == 0x24) return std::nullopt;
      return statusAnswer(0x25, true, false);
    }
    case 0xA6: {
      if (d.size() < 15) return std::nullopt;
      endRequests << d;
      const quint32 first = get32(d, 3), size = get32(d, 7), crc = get32(d, 11);
      // Bytes never written count as 0xFF, so a lost block generally shows as a wrong CRC.
      const bool ok = Crc32(flash(first, int(size))) == crc;
      lastEndBad_ = !ok || rejectEnds > 0;
      if (rejectEnds > 0) --rejectEnds;
      if (!lastEndBad_)
        phase = 0;
      else
        address = first;
      return statusAnswer(0x25, true, false);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace testsupport
