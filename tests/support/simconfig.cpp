/*
 * Answers a station's configuration reads and writes from the fields of a SimConfig. attach and
 * attachWrites register handlers that hold this object's address, so it must outlive the station's
 * use of them. A read is walked tag by tag and each section found is appended in the order asked;
 * a write is walked the same way, but nothing from it is stored. Fields are looked up at the time
 * of the request, so a change to them shows in the next reply.
 */
#include "support/simconfig.h"

#include "support/stationsim.h"

namespace testsupport {

// Message bits enter at the low end, so the last 32 of them only take effect once four zero bytes
// have pushed them through.
quint32 SimConfig::Crc32(const QByteArray &bytes) {
  quint32 reg = 0xFFFFFFFF;
  const auto feed = [&reg](quint8 byte) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = reg & 0x80000000u;
      reg = (reg << 1) | ((byte >> bit) & 1u);
      if (top) reg ^= 0x04C11DB7u;
    }
  };
  for (char c : bytes) feed(quint8(c));
  for (int i = 0; i < 4; ++i) feed(0);
  return reg;
}

// The CRC covers the four bytes in front as well as the data. Three data bytes give 01 00 00 03,
// the data and four CRC bytes, 11 in all.
QByteArray SimConfig::Frame(const QByteArray &data) {
  QByteArray f;
  f.append(char(0x01)).append(char(0x00)).append(char(data.size() >> 8)).append(char(data.size()));
  f.append(data);
  const quint32 crc = Crc32(f);
  for (int shift = 24; shift >= 0; shift -= 8) f.append(char(crc >> shift));
  return f;
}

namespace {
// The length is one byte, so a body has to stay within 255 bytes for the reader to find the next
// section.
void lengthed(QByteArray &out, quint8 tag, const QByteArray &body) {
  out.append(char(tag)).append(char(body.size())).append(body);
}
}  // namespace

QByteArray SimConfig::answer(const QByteArray &req) const {
  QByteArray out;
  out.append(char(0x01)).append(char(0x05)).append(stamp);
  // The error code follows the stamp directly and ends the reply; no section is looked at.
  if (refuseWith) return out.append(char(refuseWith));
  int p = 2;
  // Bytes past the end read as 0, so a request cut short still parses.
  const auto at = [&req](int i) { return i < req.size() ? quint8(req[i]) : quint8(0); };
  while (p < req.size()) {
    const quint8 tag = at(p);
    // The low nibble is the port or route number: tag 0x23 asks for port 3.
    const int n = tag & 0x0F;
    if (tag == 0x10) {
      lengthed(out, tag, basic);
      ++p;
    } else if (tag == 0x70 || tag == 0x80) {
      const QByteArray &b = tag == 0x70 ? extended : feature;
      if (!b.isEmpty()) lengthed(out, tag, b);
      ++p;
    } else if ((tag & 0xF0) == 0x20) {
      if (ports.contains(n)) {
        QByteArray body;
        body.append(char(ports[n].first >> 8)).append(char(ports[n].first)).append(ports[n].second);
        lengthed(out, tag, body);
      }
      p += 3;
    } else if ((tag & 0xF0) == 0x30) {
      if (routes.contains(n)) lengthed(out, tag, routes[n]);
      ++p;
    } else if (tag == 0x40) {
      const quint16 na = quint16(at(p + 1) << 8 | at(p + 2));
      if (relays.contains(na)) {
        const Relay &r = relays[na];
        QByteArray body;
        body.append(char(na >> 8)).append(char(na)).append(char(r.flags));
        body.append(char(r.na >> 8)).append(char(r.na)).append(r.bytes);
        lengthed(out, 0x40, body);
      }
      p += 3;
    } else if (tag == 0x90) {
      // Item length in four nibbles, then that many bytes in two nibbles each.
      const int len = at(p + 1) << 12 | at(p + 2) << 8 | at(p + 3) << 4 | at(p + 4);
      QByteArray item;
      for (int i = 0; i < len; ++i) item.append(char(at(p + 5 + 2 * i) << 4 | (at(p + 6 + 2 * i) & 0x0F)));
      p += 5 + 2 * len;
      // Item bytes 0 and 1 are not looked at; the words are high byte first.
      const quint16 type = quint16(quint8(item[2]) << 8 | quint8(item[3]));
      const quint8 mainId = quint8(item[4]), subId = quint8(item[5]);
      const quint16 offset = quint16(quint8(item[6]) << 8 | quint8(item[7]));
      itemsAsked << Item{type, mainId, subId, offset};
      // Stays when no block matches the three ids.
      quint8 status = 0x0B;
      QByteArray data;
      for (const Block &b : blocks)
        if (b.type == type && b.mainId == mainId && b.subId == subId) {
          status = b.status;
          // With maxChunk 1000, a block of 2500 bytes goes out as 1000, 1000 and 500 for the
          // offsets 0, 1000 and 2000. An offset at the end gives an empty record with status 0.
          if (status == 0) data = b.framed.mid(offset, maxChunk);
          break;
        }
      QByteArray record;
      record.append(char(0x01)).append(char(status)).append(char(type >> 8)).append(char(type));
      record.append(char(mainId)).append(char(subId)).append(char(offset >> 8)).append(char(offset));
      record.append(char(data.size() >> 8)).append(char(data.size())).append(data);
      out.append(char(0x90)).append(char(record.size() >> 8)).append(char(record.size())).append(record);
    } else {
      ++p;
    }
  }
  return out;
}

QByteArray SimConfig::writeAnswer(const QByteArray &req) const {
  QByteArray out = QByteArray::fromHex("010600");
  const auto at = [&req](int i) { return i < req.size() ? quint8(req[i]) : quint8(0); };
  // Sections after 01 06 and the two stamp bytes: a tag and a length byte,
  // a chunk 90 with two length bytes, the end marker A0.
  for (int p = 4; p < req.size();) {
    const quint8 tag = at(p);
    if (tag == 0x90) {
      const int len = at(p + 1) << 8 | at(p + 2);
      QByteArray header = req.mid(p + 3, 10);
      if (header.size() < 10) break;
      const quint16 type = quint16(quint8(header[2]) << 8 | quint8(header[3]));
      quint8 status = 0;
      // Without a break the last matching block decides, while answer takes the first; a block not
      // listed gets status 0.
      for (const Block &b : blocks)
        if (b.type == type && b.mainId == quint8(header[4]) && b.subId == quint8(header[5]))
          status = b.status;
      // Only this byte of the echoed header changes, so the writer can match the result to its
      // chunk.
      header[1] = char(status);
      out.append(char(0x90)).append(char(0x00)).append(char(header.size())).append(header);
      p += 3 + len;
    } else if (tag == 0xA0) {
      break;
    } else {
      p += 2 + at(p + 1);
    }
  }
  return out;
}

void SimConfig::attachWrites(StationSim &sim) {
  sim.setHandler(
      1, 6, [this](const SimRequest &r) -> std::optional<QByteArray> { return writeAnswer(r.frame.data); });
}

void SimConfig::attach(StationSim &sim) {
  sim.setHandler(1, 5,
                 [this](const SimRequest &r) -> std::optional<QByteArray> { return answer(r.frame.data); });
}

}  // namespace testsupport
