#include "params/configread.h"

#include <cstring>

#include "core/networkview.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "params/configblocks.h"

namespace params {

TConfigRead LastConfigRead;

void InitReadRequest(core::Pole2048 &request) {
  request[1] = 0x01;
  request[2] = 0x05;
}

core::Pole2048 FirstReadRequest(quint16 na) {
  core::Pole2048 r{};
  InitReadRequest(r);
  const quint8 tail[] = {0x10,
                         0x70,
                         0x80,
                         0x21,
                         0xFF,
                         0xFF,
                         0x22,
                         0xFF,
                         0xFF,
                         0x23,
                         0xFF,
                         0xFF,
                         0x40,
                         quint8(na >> 8),
                         quint8(na & 0xFF),
                         0x31,
                         0x32,
                         0x33};
  std::memcpy(&r[3], tail, sizeof tail);
  return r;
}

void DecodeConfigSections(const quint8 *reply, int length, int pos, TConfigRead &out) {
  auto byteAt = [&](int p) { return reply[p]; };
  while (pos <= length) {
    const quint8 tag = byteAt(pos);
    const bool sized = tag == 0x10 || tag == 0x70 || tag == 0x80 || (tag >= 0x21 && tag <= 0x2F) ||
                       (tag >= 0x30 && tag <= 0x3F) || (tag >= 0x40 && tag <= 0x4F);
    if (!sized) {
      ++pos;  // 0xA0 and unknown bytes are skipped
      continue;
    }
    if (pos + 1 > length) break;
    const int l = byteAt(pos + 1);
    if (pos + 1 + l > length) break;  // a cut reply: nothing past it is trusted
    TConfigRead::Section s;
    s.Tag = tag;
    s.Data = QByteArray(reinterpret_cast<const char *>(reply + pos + 2), l);
    out.Sections.append(s);
    if (tag == 0x10) {
      out.BasicLength = std::min(l, BasicConfigBlockSize);
      std::memcpy(BasicConfigBlock.data(), s.Data.constData(), size_t(out.BasicLength));
      if (l >= ModuleTypeIdByte) out.ModuleId = quint8(s.Data[ModuleTypeIdByte - 1]);
    } else if (tag == 0x70) {
      out.ExtendedLength = l;
    } else if (tag == 0x80) {
      out.FeatureLength = l;
    } else if (tag >= 0x21 && tag <= 0x2F) {
      const int n = tag - 0x20;
      out.PortLength[size_t(n)] = l >= 2 ? std::min(l - 2, PortConfigBlockSize) : 0;
      if (l >= 2)
        std::memcpy(PortConfigBlocks[size_t(n - 1)].data(), s.Data.constData() + 2,
                    size_t(out.PortLength[size_t(n)]));
    } else if (tag >= 0x40) {
      out.RelayFound = true;
    }
    pos += 2 + l;
  }
}

bool ReadConfigFromStation(quint8 addressing, bool showMessages) {
  qlink::TLinkState &st = qlink::State();
  const core::Pole2048 request = FirstReadRequest(core::CurrentNetworkView().ActiveNa());
  const quint8 result = qlink::SendRequest(showMessages, addressing, st.TargetIa, request, 20, 0x19);
  if (result != 0) return false;
  LastConfigRead = TConfigRead();
  ClearConfigBlocks();
  DecodeConfigSections(st.ReplyBuffer.data(), std::min<int>(st.ReplyLength, qlink::ReplyBufferSize), 5,
                       LastConfigRead);
  return true;
}

}  // namespace params
