/*
 * Turns port configurations between bytes and hex text, makes default ones and fills a one-record
 * database with a module's id, addresses and port settings. WriteModulePortsToDbxml leads: it adds
 * the record and stores the module id, then calls WriteAddressesToDbxml once and
 * WritePortExtConfToDbxml for each port. All three look the module up by the same source flag, and
 * its table entry decides how many addresses and ports are written. InstallExtConfigView hands
 * these routines and the sender to params.
 */
#include "extconf/extconfig.h"

#include "core/crcstep.h"
#include "extconf/extconftransfer.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/configread.h"
#include "params/configwrite.h"
#include "params/moduletable.h"
#include "params/portprotocol.h"
#include "params/stationimage.h"

namespace extconf {

bool HasExtConfig(quint16 protocolId) {
  return protocolId == 61 || protocolId == 68 || protocolId == 69 || protocolId == 2915;
}

QString ConfigBytesToHex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

quint32 IecCrc32(const QByteArray &bytes, int mode) {
  // This value is not 0, so a check of data too short to hold a CRC fails as well.
  if (bytes.size() < 4) return 0xFFFFFFFF;
  QByteArray data = bytes;
  // Four zero bytes stand where the CRC will go, so computing and checking run over the same
  // length.
  if (mode == 0) data.append(4, '\0');
  return core::Crc32Update(0xFFFFFFFF, reinterpret_cast<const quint8 *>(data.constData()),
                           size_t(data.size()));
}

void MakeDefaultExtConf(quint16 protocolId, QString &text) {
  switch (protocolId) {
    case 61:
      text = QStringLiteral("010000");
      break;
    case 68: {
      // The 8 payload bytes and their 4 CRC bytes make 12 = 000C. The 7-byte header below holds it
      // twice, as the total (bytes 1-2) and as the length of this part (bytes 5-6), with offset
      // 0000 between them.
      const QByteArray payload = QByteArray::fromHex("2008072900000000");
      const quint32 crc = IecCrc32(payload, 0);
      text = QStringLiteral("02000C0000000C2008072900000000") +
             QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
      break;
    }
    case 69:
      // One byte 01 and 1570 zero bytes, two characters each: 3142 characters in all.
      text = QStringLiteral("01") + QString(1570 * 2, u'0');
      break;
    case 2915: {
      static const char *const codes[] = {"C.81.1", "1.8.1",  "1.6.1",  "1.6.2",  "1.6.3",  "81.6.0",
                                          "21.6.0", "41.6.0", "61.6.0", "91.6.0", "31.6.0", "51.6.0",
                                          "71.6.0", "32.7",   "52.7",   "72.7",   "91.7",   "31.7",
                                          "51.7",   "71.7",   "33.7",   "53.7",   "73.7"};
      QByteArray b = QByteArray::fromHex("010000020000");
      // Each entry is a number from 3 up, a zero byte, the code's length and its characters; the
      // first is 03 00 06 "C.81.1". The bound 23 must match the number of codes in the table.
      for (int i = 1; i <= 23; ++i) {
        const QByteArray code(codes[i - 1]);
        b.append(char(i + 2)).append('\0').append(char(code.size())).append(code);
      }
      text = ConfigBytesToHex(b);
      break;
    }
    default:
      break;
  }
}

QByteArray HexToConfigBytes(const QString &text, bool *ok) {
  if (ok) *ok = true;
  QByteArray out;
  // Ok stays true here, so a caller has to test for an empty result too, as SendExtConfig does.
  if (text.size() % 2 != 0) return out;
  const auto nibble = [](QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return int(u - u'0');
    if (u >= u'A' && u <= u'F') return int(u - u'A' + 10);
    if (u >= u'a' && u <= u'f') return int(u - u'a' + 10);
    return -1;
  };
  out.reserve(text.size() / 2);
  for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) {
      if (ok) *ok = false;
      break;
    }
    out.append(char(hi << 4 | lo));
  }
  return out;
}

namespace {

// The module id from the chosen source, 0 when the database record gives none. ModuleTypeIdByte
// counts from 1, the block from 0.
int sourceModuleId(bool fromImage) {
  if (fromImage) return params::BasicConfigBlock[params::ModuleTypeIdByte - 1];
  int id = 0;
  return network::Dbf1.GetModuleId(id) ? id : 0;
}

// FindModuleEntry counts from 1; an index outside the table gives nullptr, which callers must
// test.
const params::TModuleEntry *moduleOf(int moduleId) {
  const int idx = params::FindModuleEntry(quint32(moduleId));
  return idx >= 1 && idx <= params::ModuleCount ? &params::ModuleTable[size_t(idx - 1)] : nullptr;
}

}  // namespace

bool WriteModulePortsToDbxml(network::TDBXML &db, bool fromImage, bool copyExtConf) {
  const int moduleId = sourceModuleId(fromImage);
  if (moduleId == 0) return false;
  db.SetActive(true);
  db.Add();
  db.First();
  if (!db.SetPol("VF", "MODUL", QString::number(moduleId))) return false;
  if (!WriteAddressesToDbxml(db, fromImage)) return false;
  const params::TModuleEntry *m = moduleOf(moduleId);
  if (!m) return false;
  // Serial ports come first and Ethernet ports follow in one numbering: with com 2 and eth 1, port
  // 3 is the Ethernet one.
  for (int port = 1; port <= m->com + m->eth; ++port)
    WritePortExtConfToDbxml(db, fromImage, copyExtConf, port);
  return true;
}

bool WriteAddressesToDbxml(network::TDBXML &db, bool fromImage) {
  const params::TModuleEntry *m = moduleOf(sourceModuleId(fromImage));
  if (!m) return false;
  const int n = m->numaddr;
  for (int i = 1; i <= n; ++i)
    if (!db.DelSevatAddr(i)) return false;
  for (int i = 1; i <= n; ++i) {
    // An entry without data is written with NA 0x8200, which lies outside the ranges
    // FindPortAddress accepts, so it is not chosen as a port's address.
    quint16 na = 0x8200, ia = 0;
    quint8 route = 0;
    if (fromImage) {
      if (i <= params::MaxAddrEntries) {
        na = params::StationImage.AddrNa[size_t(i)];
        ia = params::StationImage.AddrIa[size_t(i)];
        route = params::StationImage.AddrRoute[size_t(i)];
      }
    } else if (!network::Dbf1.GetSevatAddr(i, na, ia, route)) {
      // Whatever the failed read left in the variables must not reach the new record.
      na = 0x8200;
      ia = 0;
      route = 0;
    }
    if (!db.SetSevatAddr(i, na, ia, route)) return false;
  }
  return true;
}

// The protocol field counts serial and Ethernet ports separately, but the section counts them
// together: with two serial ports, port 3 uses SOFTFUNKCEEVP1 and section "P3".
bool WritePortExtConfToDbxml(network::TDBXML &db, bool fromImage, bool copyExtConf, int port) {
  const params::TModuleEntry *m = moduleOf(sourceModuleId(fromImage));
  if (!m) return false;
  const int nrCom = m->com;
  const QByteArray field = port > nrCom ? "SOFTFUNKCEEVP" + QByteArray::number(port - nrCom)
                                        : "SOFTFUNKCECOM" + QByteArray::number(port);
  const quint16 id = params::GetPortProtocolId(port);
  const QByteArray section = "P" + QByteArray::number(port);
  if (!db.SetPol("VF", field, QString::number(id))) return false;
  // The field is set empty first, so it exists even when the port gets no configuration below.
  if (!db.SetPol(section, "EXTCONF", QString())) return false;
  if (fromImage && !copyExtConf) return true;
  QString text;
  if (!fromImage) text = network::Dbf1.GetPol(section, "EXTCONF");
  bool made = false;
  if (text.isEmpty()) {
    MakeDefaultExtConf(id, text);
    made = true;
  }
  if (text.isEmpty()) return true;
  if (!db.SetPol(section, "EXTCONF", text)) return false;
  // Only a default made here still needs its check byte; text copied from Dbf1 is stored as it
  // was.
  return made ? db.AddPolHexSum(section, "EXTCONF") : true;
}

namespace {
class ExtConfigViewImpl : public params::ExtConfigView {
 public:
  bool HasExtConfig(quint16 protocolId) const override { return extconf::HasExtConfig(protocolId); }
  bool WriteModulePortsToDbxml(network::TDBXML &db, bool fromImage, bool copyExtConf) override {
    return extconf::WriteModulePortsToDbxml(db, fromImage, copyExtConf);
  }
  bool ReadAllExtConfigs(network::TDBXML &db) override { return extconf::ReadAllExtConfigs(db); }
};
}  // namespace

void InstallExtConfigView() {
  // Static, because params keeps the pointer beyond this call.
  static ExtConfigViewImpl view;
  params::SetExtConfigView(&view);
  params::SetExtConfigSender(&extconf::SendExtConfig);
}

}  // namespace extconf
