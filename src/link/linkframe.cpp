/*
 * Turns link frames into bytes and back, and works out the address part of outgoing requests.
 * BuildLinkFrame and ParseLinkFrame mirror each other through WriteAddressPart and
 * ReadAddressPart, while ScanLinkFrame runs the parser along a stream buffer until there is a
 * frame to report. BuildAddressHeader serves requests written straight into a frame buffer: it
 * takes the path from the settings and the selected station, and records in the link state which
 * station the request is meant for.
 */
#include "link/linkframe.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/corelog.h"
#include "core/crcstep.h"
#include "core/fcfg.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/serialnumber.h"
#include "link/linkstate.h"
#include "link/udpserviceports.h"

namespace qlink {

// For example, 0x19 becomes 0x09 with typPortu 1, then 0xC9 with addressing 1 or 0x89 with large
// addressing. The mode bits are only ORed in, so any already set in control remain.
quint8 RequestHeader(quint8 control, quint16 typPortu, quint8 addressing, bool largeAddressing) {
  quint8 h = control;
  if (typPortu == 1) h &= quint8(~HdrConfirm);
  if (EffectiveAddressing(addressing) == 1)
    h |= 0xC0;
  else if (largeAddressing)
    h |= 0x80;
  return h;
}

quint16 FrameCrc16(std::span<const quint8> bytes) {
  static constexpr quint8 zeros[2] = {0, 0};
  quint16 crc = core::Crc16Update(0xFFFF, bytes.data(), bytes.size());
  // The two zero bytes leave a register that has reached 0 at 0, so ParseLinkFrame can run this
  // over a frame with its CRC still attached and compare with 0.
  return core::Crc16Update(crc, zeros, 2);
}

quint16 FrameCrc16(const core::Pole2048 &frame, quint16 count) {
  const size_t n = std::min<size_t>(count, frame.size() - 1);
  return FrameCrc16(std::span<const quint8>(frame.data() + 1, n));
}

void NextMessageNumber(quint8 &number) { number = number > 6 ? 0 : quint8(number + 1); }

std::array<quint8, 3> SnPathBytes(quint32 sn) {
  // 0x12345 becomes 21 23 45 hex. Bits above 20 are dropped, so SnFromPathBytes gives back only
  // serial numbers below 0x200000 unchanged.
  return {quint8(((sn >> 16) & 0x1F) | 0x20), quint8((sn >> 8) & 0xFF), quint8(sn & 0xFF)};
}

int AddressPartLength(TAddrMode mode, quint8 countByte) {
  switch (mode) {
    case amNetBase:
      return 2;
    case amNetExt:
      return 6;
    case amNetLarge:
      return 4;
    case amUni: {
      // A count byte of 0x31 means 3 stations and 10 address bytes; 0x01 means 16 stations and 49
      // bytes, the longest address part.
      const int n = (countByte >> 4) == 0 ? 16 : (countByte >> 4);
      return 1 + 3 * n;
    }
  }
  return 2;
}

int WriteAddressPart(const TFrameAddress &a, quint8 *out, QString *error) {
  switch (a.Mode) {
    case amNetBase:
      out[0] = quint8(a.Dest);
      out[1] = quint8(a.Src);
      return 2;
    case amNetExt:
      out[0] = quint8(a.DestNet >> 8);
      out[1] = quint8(a.DestNet);
      out[2] = quint8(a.Dest);
      out[3] = quint8(a.SrcNet >> 8);
      out[4] = quint8(a.SrcNet);
      out[5] = quint8(a.Src);
      return 6;
    case amNetLarge:
      out[0] = quint8(a.Dest >> 8);
      out[1] = quint8(a.Dest);
      out[2] = quint8(a.Src >> 8);
      out[3] = quint8(a.Src);
      return 4;
    case amUni: {
      const size_t n = a.Path.size();
      // Refused before anything is written: 17 would leave 1 in the count nibble, and 0 would read
      // back as 16.
      if (n == 0 || n > size_t(MaxSnPath)) {
        if (error)
          *error = n == 0 ? QStringLiteral("Serial number path is empty")
                          : QStringLiteral("Serial number path longer than 16 stations (%1)").arg(n);
        return -1;
      }
      out[0] = quint8(((n & 0x0F) << 4) | (a.HopIndex & 0x0F));  // 16 is written as 0
      int pos = 1;
      for (quint32 sn : a.Path) {
        const auto b = SnPathBytes(sn);
        out[pos++] = b[0];
        out[pos++] = b[1];
        out[pos++] = b[2];
      }
      return pos;
    }
  }
  return -1;
}

QByteArray BuildLinkFrame(const TLinkFrame &f, QString *error) {
  if (f.Data.size() > MaxFrameData) {
    if (error) *error = QStringLiteral("Frame data longer than 2047 bytes (%1)").arg(f.Data.size());
    return {};
  }
  quint8 address[1 + 3 * MaxSnPath];
  // The address is built aside first, so a path that cannot be described leaves no half-made
  // frame.
  const int addrLen = WriteAddressPart(f.Address, address, error);
  if (addrLen < 0) return {};
  const bool crc = f.Header & HdrCrc;
  QByteArray out;
  out.reserve(5 + addrLen + f.Data.size() + 2);
  // Bits 7-6 given in f.Header are thrown away, so the header cannot disagree with the address
  // that follows.
  const quint8 header = quint8((f.Header & 0x3F) | (quint8(f.Address.Mode) << 6));
  const quint16 info = InfoWord(f.MessageNumber, quint16(f.Data.size()), f.Ext);
  out.append(char(FrameSync1));
  out.append(char(FrameSync2));
  out.append(char(header));
  out.append(char(info >> 8));
  out.append(char(info & 0xFF));
  out.append(reinterpret_cast<const char *>(address), addrLen);
  out.append(f.Data);
  if (crc) {
    const quint16 c = FrameCrc16(ByteSpan(out));
    out.append(char(c >> 8));
    out.append(char(c & 0xFF));
  }
  return out;
}

namespace {

// Needs a.Mode set and the whole address part present at p; it checks no length itself.
void ReadAddressPart(const quint8 *p, TFrameAddress &a) {
  switch (a.Mode) {
    case amNetBase:
      a.Dest = p[0];
      a.Src = p[1];
      break;
    case amNetExt:
      a.DestNet = quint16((p[0] << 8) | p[1]);
      a.Dest = p[2];
      a.SrcNet = quint16((p[3] << 8) | p[4]);
      a.Src = p[5];
      break;
    case amNetLarge:
      a.Dest = quint16((p[0] << 8) | p[1]);
      a.Src = quint16((p[2] << 8) | p[3]);
      break;
    case amUni: {
      const int n = (p[0] >> 4) == 0 ? 16 : (p[0] >> 4);
      a.HopIndex = p[0] & 0x0F;
      a.Path.resize(size_t(n));
      for (int i = 0; i < n; ++i)
        a.Path[size_t(i)] = SnFromPathBytes(p[1 + 3 * i], p[2 + 3 * i], p[3 + 3 * i]);
      break;
    }
  }
}

}  // namespace

TFrameParse ParseLinkFrame(std::span<const quint8> b) {
  TFrameParse r;
  const size_t have = b.size();
  auto bad = [&r](TFrameError e) {
    r.Status = TFrameStatus::Bad;
    r.Error = e;
    // A length of 1 makes a caller that drops Length bytes move on by just one, so a frame
    // starting at the next byte is still found.
    r.Length = 1;
    return r;
  };
  if (have == 0) return r;
  if (b[0] != FrameSync1) return bad(TFrameError::NotSync);
  if (have < 2) return r;
  if (b[1] != FrameSync2) return bad(TFrameError::NotSync);
  if (have < 3) return r;
  const quint8 header = b[2];
  const TAddrMode mode = HeaderAddrMode(header);
  if (mode == amUni && have < 6) return r;  // the count byte tells the address length
  if (have < 5) return r;
  const int addrLen = AddressPartLength(mode, mode == amUni ? b[5] : 0);
  // The upper five bits of b[3] are not length: A3 05 hex means message number 5, Ext clear and
  // 773 data bytes.
  const int dataLen = ((b[3] & 0x07) << 8) | b[4];
  const bool crc = header & HdrCrc;
  const int total = 5 + addrLen + dataLen + (crc ? 2 : 0);
  r.DataOffset = 5 + addrLen;
  r.Length = total;
  // The largest possible sum is 5 + 49 + 2047 + 2 = 2103.
  if (total > MaxFrameLength) return bad(TFrameError::TooLong);  // cannot happen by the format
  if (have < size_t(total)) return r;

  TLinkFrame &f = r.Frame;
  f.Header = header;
  f.MessageNumber = quint8(b[3] >> 5);
  f.Ext = b[3] & 0x10;
  f.Address.Mode = mode;
  ReadAddressPart(b.data() + 5, f.Address);
  f.Data = QByteArray(reinterpret_cast<const char *>(b.data() + r.DataOffset), dataLen);
  if (crc && FrameCrc16(b.first(size_t(total))) != 0) {
    // Over data and CRC the augmented register ends at 0 for an intact frame.
    r.Status = TFrameStatus::Bad;
    r.Error = TFrameError::CrcError;
    return r;
  }
  r.Status = TFrameStatus::Complete;
  return r;
}

TFrameScan ScanLinkFrame(std::span<const quint8> b) {
  TFrameScan s;
  size_t pos = 0;
  while (pos < b.size()) {
    const void *hit = std::memchr(b.data() + pos, FrameSync1, b.size() - pos);
    if (!hit) break;
    pos = size_t(static_cast<const quint8 *>(hit) - b.data());
    TFrameParse p = ParseLinkFrame(b.subspan(pos));
    // Only a byte that cannot start a frame is stepped over. In 00 6D 11 6D AB the first 6D fails
    // on 11, and the scan ends at offset 3 with an incomplete frame. A CRC error is returned
    // instead, because the frame's length is known and the caller can drop it whole.
    if (p.Status == TFrameStatus::Bad && p.Error != TFrameError::CrcError) {
      ++pos;
      continue;
    }
    s.Offset = int(pos);
    s.Parse = std::move(p);
    return s;
  }
  s.Offset = int(b.size());
  return s;
}

std::optional<qint32> SelectedStationSerial() {
  // A target serial number set in the link state wins over the object chosen in the network view.
  if (State().TargetSn > 0) return State().TargetSn;
  const core::NetworkView &v = core::CurrentNetworkView();
  const std::optional<qint32> pos = v.ModifikovanyObjekt();
  if (!pos || *pos < 0 || *pos > 4096) return std::nullopt;
  return v.StationSerial(*pos);
}

std::vector<quint32> SnPathToSelected(quint32 *viaIp) {
  const TLinkState &st = State();
  const TConnectedStation &active = ActiveConnectedStation();
  const int configured = std::clamp<int>(core::Settings.PocUniCesta, 0, core::UniPathCapacity);
  const std::optional<qint32> selected = SelectedStationSerial();
  std::vector<quint32> path;
  // The configured path is used only if its last station is the selected one; otherwise the
  // request would end elsewhere.
  if (configured > 0 && selected &&
      core::SameSerial(*selected, core::Settings.UniCesta[size_t(configured - 1)])) {
    path.assign(core::Settings.UniCesta.begin(), core::Settings.UniCesta.begin() + configured);
    for (int i = 1; i <= st.ConnectedCount && viaIp; ++i) {
      if (core::SameSerial(st.ConnectedStations[size_t(i)].SN, path.front())) {
        *viaIp = st.ConnectedStations[size_t(i)].IP;
        break;
      }
    }
  } else {
    // The connected station itself is reached at the path's first entry:
    // naming it twice sends the request on to itself, and it never answers.
    path = {quint32(active.SN)};
    if (!selected || !core::SameSerial(*selected, active.SN)) path.push_back(quint32(selected.value_or(0)));
  }
  return path;
}

bool BuildAddressHeader(core::Pole2048 &frame, quint16 &nextIndex, quint8 mode, quint32 &targetIp,
                        quint16 target) {
  TLinkState &st = State();
  const TConnectedStation &active = ActiveConnectedStation();
  // Set before SnPathToSelected runs, which overwrites it only when the configured path starts at
  // a connected station.
  targetIp = active.IP;
  const bool withSource = core::Settings.ParObec.kAdrDlePripoj != 0;

  if (EffectiveAddressing(mode) == 0) {
    st.RequestTarget = target;
    if (core::UseLargeAddressing()) {
      frame[6] = quint8(target >> 8);
      frame[7] = quint8(target);
      frame[8] = withSource ? quint8(active.IA >> 8) : 0;
      frame[9] = withSource ? quint8(active.IA) : 0;
      nextIndex = 10;
    } else {
      frame[6] = quint8(target);
      frame[7] = withSource ? quint8(active.IA) : 0;
      nextIndex = 8;
    }
  } else {
    TFrameAddress address;
    address.Mode = amUni;
    address.HopIndex = 1;
    address.Path = SnPathToSelected(&targetIp);
    QString error;
    const int len = WriteAddressPart(address, frame.data() + 6, &error);
    if (len < 0) {
      // The count nibble cannot describe it; cutting the path would send the
      // request to another station.
      core::CoreLog(error);
      nextIndex = 0;
      return false;
    }
    // Reached only when the path could be written; after a refusal RequestTargetSn keeps its
    // former value.
    st.RequestTargetSn = SnPathBytes(address.Path.back());
    // A path of two stations takes 7 bytes, so the data starts at position 13.
    nextIndex = quint16(6 + len);
  }

  if (!IsUdpServicePortMode()) targetIp = 0;
  return true;
}

}  // namespace qlink
