/*
 * Reads a station's whole configuration over the link and decodes it into StationImage and the raw
 * blocks. ReadConfigFromStation drives it: one request covers the module and ports 1 to 3, a
 * second covers further ports when the module has more than three, and both replies are joined and
 * decoded as one. Block configurations, which may need many replies, are then fetched in a loop
 * whose state lives in a TInfoBC. Decoding must come before collecting block items, because the
 * items depend on the module type and port lengths found in the image.
 */
#include "params/configread.h"

#include <QSet>

#include "core/crcstep.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "network/stationtables.h"
#include "params/bcstorage.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"

namespace params {

namespace {
ExtConfigView defaultExtView;
ExtConfigView *extView = &defaultExtView;

using core::Tr;

constexpr quint8 ConfigControl = 0x19;
}  // namespace

// The view is borrowed, not owned, so it must outlive its use here. Null puts the default view
// back, which keeps CurrentExtConfigView from ever dereferencing null.
void SetExtConfigView(ExtConfigView *view) { extView = view ? view : &defaultExtView; }
ExtConfigView &CurrentExtConfigView() { return *extView; }

// Request bytes are counted from 1 and index 0 stays unused, so the position of the last byte
// written is also the length. These two bytes open each request; whatever is appended starts at 3.
void InitReadRequest(core::Pole2048 &request) {
  request[1] = 0x01;
  request[2] = 0x05;
}

// Returns the request length: 2 opening bytes plus the 18 below give 20. The active NA goes high
// byte first after the 0x40 tag, so 0x1234 is sent as 0x12, 0x34.
int BuildFirstReadRequest(core::Pole2048 &request, quint16 activeNa) {
  InitReadRequest(request);
  const quint8 rest[] = {0x10,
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
                         quint8(activeNa >> 8),
                         quint8(activeNa),
                         0x31,
                         0x32,
                         0x33};
  int pos = 2;
  for (quint8 b : rest) request[size_t(++pos)] = b;
  return pos;
}

// Covers only ports from 4 up, since the first request has 1 to 3. Each port takes three bytes in
// the first loop and one in the second: with 6 ports that is 9 + 3 bytes after the opening two, so
// 14 is returned. With 3 ports or fewer nothing is added and 2 is returned.
int BuildSecondReadRequest(core::Pole2048 &request, int portCount) {
  InitReadRequest(request);
  int pos = 2;
  for (int n = 4; n <= qMin(portCount, PortConfigBlockCount); ++n) {
    request[size_t(++pos)] = quint8(0x20 + n);
    request[size_t(++pos)] = 0xFF;
    request[size_t(++pos)] = 0xFF;
  }
  for (int n = 4; n <= qMin(portCount, PortConfigBlockCount); ++n) request[size_t(++pos)] = quint8(0x30 + n);
  return pos;
}

// The sum runs over the whole block including its stored CRC, so an intact block leaves zero. Four
// bytes or fewer cannot hold data and a CRC, and fail at once.
bool CheckBcCrc(const TStanConfData &block) {
  if (block.Count() <= 4) return false;
  return core::Crc32Update(0xFFFFFFFFu, block.DataPtr(), size_t(block.Count())) == 0;
}

namespace {
quint16 word(const quint8 *r, int p) { return quint16(r[p] << 8 | r[p + 1]); }

// Blocks are completed in list order, so the count of finished ones is also the index of the block
// being received. The transfer is done when that index runs past the list.
void finishBlock(TInfoBC &info) {
  ++info.PocetHotovychBc;
  if (info.PocetHotovychBc >= int(info.DataBC.size())) info.Vysledek = bcInfoHotovo;
}
}  // namespace

// Takes one record at pos and appends its data to the block in progress; a block may arrive in
// several records over several replies. False means decoding of the reply must stop, with the
// reason in info.Vysledek. A CRC failure still returns true, because the record itself was well
// formed; callers must look at Vysledek too.
bool DecodeBcRecords(const quint8 *r, int len, quint16 &pos, TInfoBC &info) {
  if (pos > len || r[pos] != 0x01) {
    info.Vysledek = bcNeznamaStruktura;
    return false;
  }
  if (pos + 9 > len) {
    info.Vysledek = bcNeznamaStruktura;
    return false;
  }
  // 0x0B is not a failure: it marks a block that is empty in the station. Other nonzero statuses
  // end the transfer, and info.Stav keeps the code for BcReadResultText.
  const quint8 status = r[pos + 1];
  info.Stav = status;
  if (status != 0 && status != 0x0B) {
    info.Vysledek = bcChybaStatus;
    return false;
  }
  const bool empty = status == 0x0B;
  info.Prazdna = empty;
  const quint16 type = word(r, pos + 2);
  const quint8 mainId = r[pos + 4];
  const quint8 subId = r[pos + 5];
  const quint16 offset = word(r, pos + 6);
  const quint16 count = word(r, pos + 8);
  const int data = pos + 10;
  // The reply's last valid index is len, not len - 1. With pos 60 and count 20 the data fill 70 to
  // 89, so len must be at least 89 and the next section starts at 90.
  if (data + count - 1 > len) {
    // Data past the received reply are not read.
    info.Vysledek = bcNeznamaStruktura;
    return false;
  }
  pos = quint16(data + count);
  // A record for a block nobody collected beforehand still gets a place in the list.
  const int i = info.PocetHotovychBc;
  while (int(info.DataBC.size()) < i + 1) AddBcBlock(info);
  TStanConfData &block = info.DataBC[size_t(i)];
  // The identifiers are taken from the first record of a block only; its later records do not
  // change them.
  if (info.PocetZpracovavanychBc < i + 1) {
    ++info.PocetZpracovavanychBc;
    block.SetBcType(type);
    block.SetBcMainId(mainId);
    block.SetBcSubsId(subId);
  }
  // Records must join without gap or repeat: the offset has to equal the bytes already held. If
  // 200 bytes are in, only a record with offset 200 is accepted.
  if (block.Count() != offset) {
    info.Vysledek = bcInfoChybaIdx;
    return false;
  }
  block.AddFromMem(r + data, count);
  int framed = -1;
  // Bytes 2 and 3 of the block carry a length that leaves out eight bytes of framing. A value of
  // 100 means the block is complete at 108 bytes; until then the function just returns true and
  // waits for more.
  if (block.Count() >= 4 && block.GetItem(0) == 0x01) framed = block.GetItem(2) << 8 | block.GetItem(3);
  if (block.Count() < 4 && empty) {
    finishBlock(info);
    return true;
  }
  if (!empty && framed >= 0 && block.Count() >= framed + 8) {
    if (CheckBcCrc(block)) {
      block.SetFramed(true);
      finishBlock(info);
    } else {
      // A damaged block is not kept: it is emptied and refilled from its parameter file, whose
      // index IdxRam holds at the same position as the block. It is not counted as finished.
      info.Vysledek = bctInfoChybaCRC;
      block.Clear();
      block.PreassignPar(info.IdxRam[size_t(i)], true);
      block.AddFrame();
    }
  }
  return true;
}

namespace {
// tag, L, L bytes: none of them past the reply.
bool fits(int pos, int len, int replyLength) {
  // For a tag at 10 with L = 5, the data fill 12 to 16, so replyLength must be at least 16.
  return pos + 1 <= replyLength && pos + 1 + len <= replyLength;
}

// Kind 0 has two more leading bytes than the other kinds, hence s. With kind 0 and len 9, the
// flags are B[3], the address B[4] and B[5], and the 4 entries B[6] to B[9]; with other kinds the
// flags are B[1] and entries begin at B[4]. A section too short for flags and address still marks
// the table as existing, with no entries, and kind 0 then takes its address from the first two
// bytes.
void decodeRelay(const quint8 *r, int pos, int len) {
  const quint8 k = r[pos] & 0x0F;
  const quint8 *B = r + pos + 1;  // B[1..len]
  TRelayRec &t = StationImage.RelayTables[1];
  const int s = k == 0 ? 3 : 1;
  quint16 netAddr = k == 0 && len >= 2 ? quint16(B[1] << 8 | B[2]) : 0;
  if (len >= s + 2) {
    t.Flags = B[s];
    netAddr = quint16(B[s + 1] << 8 | B[s + 2]);
    t.Count = quint8(len - s - 2);
    for (int i = 1; i <= t.Count; ++i) t.Data[size_t(i)] = B[s + 2 + i];
  } else {
    t.Count = 0;
    t.Flags = 0;
  }
  t.Exist = true;
  t.Kind = k;
  t.NetAddr = netAddr;
}
}  // namespace

// Walks the tagged sections from pos to the end of the reply, storing each in the image. It resets
// no lengths or port flags itself, so it can be run again on follow-up replies; DecodeConfigReply
// does the resetting. Bad means the structure broke. Block transfer errors of other sorts leave
// Complete and are told by info.Vysledek alone.
TDecodeResult DecodeConfigSections(const quint8 *r, int replyLength, quint16 &pos, bool &relayFound,
                                   TInfoBC &info) {
  TDecodeResult result = TDecodeResult::Complete;
  while (pos < replyLength) {
    const quint8 tag = r[pos];
    const quint8 hi = tag & 0xF0, n = tag & 0x0F;
    const int len = pos + 1 <= replyLength ? r[pos + 1] : 0;
    // Tags 0x20 and 0x30 are left out because n is the port number, which starts at 1. The copies
    // below rely on this check to stay inside the reply.
    const bool lengthed = tag == 0x10 || tag == 0x70 || tag == 0x80 || (hi == 0x20 && n >= 1) ||
                          (hi == 0x30 && n >= 1) || hi == 0x40;
    if (lengthed && !fits(pos, len, replyLength)) {
      result = TDecodeResult::Bad;
      break;
    }
    if (tag == 0x10) {
      StationImage.BasicLength = quint16(len);
      std::copy(r + pos + 2, r + pos + 2 + len, BasicConfigBlock.begin());
      StationImage.EthPortsKnown = true;
      DecodeAddrTable();
      pos = quint16(pos + 2 + len);
    } else if (tag == 0x70) {
      StationImage.ExtendedLength = quint16(len);
      std::copy(r + pos + 2, r + pos + 2 + len, ExtendedConfigBlock.begin());
      pos = quint16(pos + 2 + len);
    } else if (tag == 0x80) {
      StationImage.FeatureLength = quint16(len);
      std::copy(r + pos + 2, r + pos + 2 + len, FeatureBlock.begin());
      pos = quint16(pos + 2 + len);
    } else if (hi == 0x20 && n >= 1) {
      // Two bytes precede the port's data and are counted in len: len 66 stores 64 bytes, taken
      // from pos + 4. A shorter length leaves the port at length 0, which later code treats as
      // having no configuration.
      if (len < 2) {
        core::ShowInfo(Tr("Invalid protocol length") + QString::number(n) + u'.');
        StationImage.PortLength[n] = 0;
      } else {
        StationImage.PortLength[n] = quint16(len - 2);
        StationImage.PortPresent[n] = true;
        std::copy(r + pos + 4, r + pos + 4 + (len - 2), PortConfigBlocks[size_t(n - 1)].begin());
      }
      pos = quint16(pos + 2 + len);
    } else if (hi == 0x30 && n >= 1) {
      TDataST1 &t = StationImage.RouteTables[n];
      t.Exist = true;
      t.Delka = quint8(len);
      // Route table data are stored from index 1.
      std::copy(r + pos + 2, r + pos + 2 + len, t.Data.begin() + 1);
      pos = quint16(pos + 2 + len);
    } else if (hi == 0x40) {
      decodeRelay(r, pos, len);
      relayFound = true;
      pos = quint16(pos + 2 + len);
    } else if (tag == 0x90) {
      if (pos + 3 > replyLength) {
        result = TDecodeResult::Bad;
        break;
      }
      quint16 p = quint16(pos + 3);
      const bool ok = DecodeBcRecords(r, replyLength, p, info);
      pos = p;
      if (!ok) {
        // Any failed record ends the walk, since what follows cannot be placed, but only an
        // unknown structure makes the whole reply Bad.
        if (info.Vysledek == bcNeznamaStruktura) result = TDecodeResult::Bad;
        break;
      }
    } else {
      ++pos;  // 0xA0, 0x20, 0x30 and anything not handled
    }
  }
  if (!relayFound && core::ModuleHasRouteTable(BasicConfigBlock[ModuleTypeIdByte - 1])) {
    // No table came: none is known, which is not an empty one.
    StationImage.RelayTables[1].Count = 0;
    StationImage.RelayTables[1].Exist = false;
  }
  return result;
}

// Decodes a full configuration reply, whose sections begin at index 5.
TDecodeResult DecodeConfigReply(const quint8 *r, int replyLength, bool &relayFound, TInfoBC &info) {
  if (replyLength >= 4) {
    StationImage.ReadStamp[0] = r[3];
    StationImage.ReadStamp[1] = r[4];
  }
  // Cleared first so that a section absent from this reply does not keep the length of the
  // previously read station. The block bytes themselves stay, so lengths must be checked before
  // the data are used.
  StationImage.ExtendedLength = 0;
  StationImage.FeatureLength = 0;
  for (int n = 1; n <= PortConfigBlockCount; ++n) {
    StationImage.PortPresent[n] = false;
    StationImage.PortLength[n] = 0;
    StationImage.RouteTables[n].Delka = 0;
  }
  relayFound = false;
  quint16 pos = 5;
  const TDecodeResult result = DecodeConfigSections(r, replyLength, pos, relayFound, info);
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  // Must follow the decoding, as it relies on the new port lengths. GetPortProtocolPos counts from
  // 1, so p = 10 fills indexes 9 and 10 of the chosen block.
  for (int n = com + 1; n <= PortConfigBlockCount; ++n) {
    if (StationImage.PortLength[n] != 0) continue;
    bool extended = false;
    const int p = GetPortProtocolPos(n, extended);
    if (p > 0 && p + 1 <= BasicConfigBlockSize) {
      auto &block = extended ? ExtendedConfigBlock : BasicConfigBlock;
      block[size_t(p - 1)] = 0xFF;
      block[size_t(p)] = 0xFF;
    }
  }
  return result;
}

TDecodeResult DecodeConfigReply(bool &relayFound, TInfoBC &info) {
  const qlink::TLinkState &st = qlink::State();
  // The length is capped at the buffer size so that the decoder cannot be sent past the buffer.
  return DecodeConfigReply(st.ReplyBuffer.data(), qMin<int>(st.ReplyLength, qlink::ReplyBufferSize),
                           relayFound, info);
}

TDecodeResult DecodeConfigSections(quint16 &pos, bool &relayFound, TInfoBC &info) {
  const qlink::TLinkState &st = qlink::State();
  return DecodeConfigSections(st.ReplyBuffer.data(), qMin<int>(st.ReplyLength, qlink::ReplyBufferSize), pos,
                              relayFound, info);
}

namespace {
// Keeps a block from being requested twice. The module's blocks use subId 0 and a port's blocks
// its number, so the same type on ports 1 and 2 counts as two blocks.
bool listed(const TInfoBC &info, quint16 type, quint16 subId) {
  for (const TStanConfData &d : info.DataBC)
    if (d.BcType() == type && d.BcSubsId() == subId) return true;
  return false;
}

// DataBC and IdxRam run in parallel: the file index set here is what DecodeBcRecords needs to
// refill a block after a CRC failure.
void addBlock(TInfoBC &info, const TEditPar &p, quint16 subId, int file, bool fillDefaults) {
  AddBcBlock(info);
  TStanConfData &d = info.DataBC.back();
  d.SetBcType(p.BcType);
  d.SetBcMainId(p.BcMainId);
  d.SetBcSubsId(subId);
  info.IdxRam.back() = file;
  if (fillDefaults) d.PreassignPar(file, true);
}

// The protocol file of a port, loaded; 0 with the message when it cannot be had.
int portFile(int port) {
  QString path, name;
  int file = 0;
  if (!FindPortProtocolFile(port, path, name) || !core::FileHasData(path) ||
      !FindOrLoadParFile(path, ProtoParFile, file)) {
    TellParFileMissing(path.isEmpty() ? QStringLiteral("LISTCOM.PAR") : path, Tr("Protocol file not found."));
    return 0;
  }
  if (!ParFileWhole(file)) return 0;
  return file;
}

// The module type byte must already be in BasicConfigBlock, as it selects the file.
int moduleFile() {
  QString name;
  int file = 0;
  if (!FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], file, true)) {
    TellParFileNotFound(name);
    return 0;
  }
  return file;
}
}  // namespace

// Port 0 stands for the module, so (0, 3) collects the module and ports 1 to 3, and (4, 6) only
// those ports. The list is extended, never cleared, and added tells whether it grew. Ports of
// length 0 are skipped, which is why their sections must be decoded first.
void CollectBcItems(int fromPort, int toPort, TInfoBC &info, bool fillDefaults, bool &added) {
  added = false;
  if (fromPort == 0) {
    if (const int file = moduleFile())
      for (const TEditPar &p : ParamFile(file)->Par)
        if (p.Funkce == 4 && p.IsBlockConfig() && !listed(info, p.BcType, 0)) {
          addBlock(info, p, 0, file, fillDefaults);
          added = true;
        }
  }
  for (int port = qMax(fromPort, 1); port <= qMin(toPort, PortConfigBlockCount); ++port) {
    if (StationImage.PortLength[port] == 0) continue;
    if (const int file = portFile(port))
      for (const TEditPar &p : ParamFile(file)->Par)
        if (p.Funkce == 4 && p.IsBlockConfig() && !listed(info, p.BcType, quint16(port))) {
          addBlock(info, p, quint16(port), file, fillDefaults);
          added = true;
        }
  }
}

// Several parameters can belong to one block, so distinct keys are counted instead of parameters.
// Type 7 gives "7" for the module and "7 2" for port 2, two blocks. The total comes from the
// parameter files and does not depend on what was collected so far.
int CountBcConfigurations() {
  QSet<QString> keys;
  if (const int file = moduleFile())
    for (const TEditPar &p : ParamFile(file)->Par)
      if (p.Funkce == 4 && p.IsBlockConfig()) keys.insert(QString::number(p.BcType));
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int port = 1; port <= qMin(com + eth, PortConfigBlockCount); ++port) {
    if (StationImage.PortLength[port] == 0) continue;
    if (const int file = portFile(port))
      for (const TEditPar &p : ParamFile(file)->Par)
        if (p.Funkce == 4 && p.IsBlockConfig()) keys.insert(QStringLiteral("%1 %2").arg(p.BcType).arg(port));
  }
  return int(keys.size());
}

// An unknown structure gets no text here, so ReportBcReadResult stays silent about it.
QString BcReadResultText(const TInfoBC &info) {
  switch (info.Vysledek) {
    case bctInfoChybaCRC:
      return Tr("Block configuration: CRC error.");
    case bcInfoChybaIdx:
      return Tr("Unexpected parameter position in configuration block in received message.");
    case bcChybaStatus:
      return BcErrorText(info.Stav);
    default:
      return {};
  }
}

void ReportBcReadResult(const TInfoBC &info, bool show) {
  if (!show) return;
  const QString text = BcReadResultText(info);
  if (!text.isEmpty()) core::ShowError(text);
}

namespace {
// One request; True when it was answered without a station error. A
// refusal's text is kept for those that report it unattended (the bulk
// runs show no message boxes); Refusal, when given, gets it too.
bool ask(quint8 addressing, const core::Pole2048 &request, int length, bool showMessages,
         QString *refusal = nullptr, bool *unanswered = nullptr) {
  qlink::TLinkState &st = qlink::State();
  const quint8 result =
      qlink::SendRequest(true, addressing, st.TargetIa, request, quint16(length), ConfigControl);
  // Lets the caller tell silence from a refusal, as both return false.
  if (unanswered) *unanswered = result == qlink::NoReply;
  if (result == qlink::NoReply) {
    // A wait the user ended is not reported as a communication error.
    if (showMessages && !core::StopRequest && !qlink::LastWaitEndedByUser())
      core::ShowError(Tr("Comm. error."));
    return false;
  }
  bool known = false, ok = false;
  QString text;
  quint16 code = 0;
  qlink::EvaluateReply(true, known, ok, text, code, true);
  if (!ok) {
    LastConfigReadError = text;
    if (refusal) *refusal = text;
    if (showMessages) core::ShowError(text);
  }
  return ok;
}

// A mark for comparing the state before and after a reply; only a change matters, not its size.
// Appending 200 bytes moves it by 200, and a finished block or a new result code moves it as well.
int bcProgress(const TInfoBC &info) {
  int bytes = 0;
  for (const TStanConfData &d : info.DataBC) bytes += d.Count();
  return bytes + info.PocetHotovychBc * 65536 + info.PocetZpracovavanychBc * 4096 + int(info.Vysledek) * 7;
}
}  // namespace

// Returns true when the requests succeeded, and the external configurations too if extDb is given;
// null skips those. BcInfo is replaced on every call, also after a failure.
bool ReadConfigFromStation(quint8 addressing, bool showMessages, network::TDBXML *extDb) {
  qlink::TLinkState &st = qlink::State();
  // A reference: an unset active NA is filled in for the whole network state, not just for this
  // read.
  quint16 &activeNa = network::Net().ActiveNa;
  if (activeNa == 0) activeNa = qlink::ActiveConnectedStation().NA;
  StationImage.RelayCount = 1;  // only the station's own table until an installation adds others
  DbStoreState().ImageFromRecord = false;

  TInfoBC info;
  core::Pole2048 request{};
  int length = BuildFirstReadRequest(request, activeNa);
  bool ok = ask(addressing, request, length, showMessages);
  int com = 0, eth = 0;
  if (ok) {
    // The module type is picked out ahead of the decoding because the port count decides whether a
    // second request is needed.
    BasicConfigBlock[ModuleTypeIdByte - 1] = st.ReplyBuffer[54];
    EditedModulePorts(com, eth);
  }
  const int ports = qMin(com + eth, PortConfigBlockCount);
  if (ok && ports > 3) {
    // The next request overwrites the link's reply buffer, so the first reply is copied for
    // joining later.
    const std::array<quint8, qlink::ReplyBufferSize + 1> first = st.ReplyBuffer;
    const int firstLength = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
    st.RequestPending = true;
    request = {};
    length = BuildSecondReadRequest(request, ports);
    ClearBcInfo(info);
    info.PocetZpracovavanychBc = info.PocetHotovychBc = 0;
    info.Vysledek = bcInfoRozpracovano;
    {
      TInfoBC scratch;
      bool relay = false;
      quint16 pos = 5;
      // Decoded early only so that CollectBcItems finds the lengths of ports 1 to 3. The scratch
      // TInfoBC keeps this pass from touching the real transfer state; the joined reply is decoded
      // again below.
      DecodeConfigSections(first.data(), firstLength, pos, relay, scratch);
    }
    bool added = false;
    CollectBcItems(0, 3, info, false, added);
    if (!info.DataBC.empty()) {
      quint16 p = quint16(length);
      AddBcReadItem(info, request, p);
      length = p;
    }
    ok = ask(addressing, request, length, showMessages, &LastStationErrorText);
    if (ok) {
      core::PlaySoundAnswer();
      const int second = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
      // The first reply's sections, from index 5 on, are appended to the second as far as the
      // buffer has room. Lengths 200 and 100 give 196 bytes placed at 101 to 296, and a joined
      // length of 296.
      const int extra = qMin(firstLength - 4, qlink::ReplyBufferSize - second);
      if (extra > 0)
        std::copy(first.begin() + 5, first.begin() + 5 + extra, st.ReplyBuffer.begin() + second + 1);
      st.ReplyLength = quint16(second + qMax(extra, 0));
    }
  }

  std::array<quint8, qlink::ReplyBufferSize + 1> combined{};
  quint16 combinedLength = 0;
  if (ok) {
    bool relayFound = false;
    DecodeConfigReply(relayFound, info);
    // Kept because the block requests below reuse the buffer.
    combined = st.ReplyBuffer;
    combinedLength = st.ReplyLength;
    info.CelkemBCKonfiguraci = CountBcConfigurations();
    if (info.Vysledek == bcChybaStatus) {
      ReportBcReadResult(info, showMessages);
      info.PocetZpracovavanychBc = 0;
    }

    // With more than three ports, the module and ports 1 to 3 were collected for the second
    // request, so only the rest are missing.
    const int start = ports > 3 ? 4 : 0;
    if (info.DataBC.empty()) {
      ClearBcInfo(info);
      info.PocetZpracovavanychBc = info.PocetHotovychBc = 0;
      info.Vysledek = bcInfoRozpracovano;
    }
    bool added = false;
    CollectBcItems(start, ports, info, false, added);
    if (added) ++info.PocetZpracovavanychBc;
    // Blocks of the further ports are still to be read even when those of
    // the first reply are all done.
    if (added && info.Vysledek == bcInfoHotovo && info.PocetHotovychBc < int(info.DataBC.size()))
      info.Vysledek = bcInfoRozpracovano;
    // No block was started or added, so there is nothing to fetch.
    if (info.PocetZpracovavanychBc <= 0) {
      info.CelkemBCKonfiguraci = 0;
    } else {
      if (info.Vysledek != bcInfoRozpracovano && info.Vysledek != bcInfoHotovo)
        ReportBcReadResult(info, showMessages);
      int failures = 0;
      while (info.Vysledek == bcInfoRozpracovano && !core::StopRequest) {
        request = {};
        InitReadRequest(request);
        quint16 p = 2;
        AddBcReadItem(info, request, p);
        const int before = bcProgress(info);
        bool unanswered = false;
        ok = ask(addressing, request, p, showMessages, nullptr, &unanswered);
        if (ok) {
          StationImage.ReadStamp[0] = st.ReplyBuffer[3];
          StationImage.ReadStamp[1] = st.ReplyBuffer[4];
          // Passed as true because follow-up replies bring no relay table; false would make
          // DecodeConfigSections mark the one already read as missing.
          bool relay = true;
          quint16 pos = 5;
          DecodeConfigSections(pos, relay, info);
          core::PlaySoundAnswer();
        }
        // A station that answers without moving the transfer on is not
        // asked for ever, nor is a silent one in a read nobody watches. A
        // watched read asks again after a frame the link lost, as a radio
        // link loses some: each loss is told, and Stop in the wait ends it.
        const bool lostFrame = unanswered && !qlink::LastWaitEndedByUser();
        // Only failures in a row count: any progress starts the count again.
        if (ok && bcProgress(info) != before)
          failures = 0;
        else if (!(lostFrame && showMessages))
          ++failures;
        if (failures >= MaxBcReadFailures) {
          // Answered, but the transfer went nowhere: still a failed read.
          if (ok && showMessages && !core::StopRequest) core::ShowError(Tr("Comm. error."));
          ok = false;
          break;
        }
      }
      // Tells why the loop ended early; while the result is merely unfinished, the text is empty
      // and nothing is shown.
      if (!info.DataBC.empty() && info.Vysledek != bcInfoHotovo) ReportBcReadResult(info, showMessages);
    }
  }
  BcInfo = info;

  if (ok && extDb) {
    // WriteModulePortsToDbxml runs between snapshot and restore, so the image just read comes
    // through unchanged even if the call fails.
    const TImageSnapshot saved = TakeImageSnapshot();
    bool any = false;
    for (int port = 1; port <= ports && !any; ++port) any = extView->HasExtConfig(GetPortProtocolId(port));
    if (any && !extView->WriteModulePortsToDbxml(*extDb, true, false)) ok = false;
    RestoreImageSnapshot(saved);
    if (any && ok) {
      // ReadAllExtConfigs may use the link, so the reply is put back afterwards.
      const auto reply = st.ReplyBuffer;
      const quint16 replyLength = st.ReplyLength;
      ok = extView->ReadAllExtConfigs(*extDb);
      st.ReplyBuffer = reply;
      st.ReplyLength = replyLength;
    }
  }
  // Callers find the joined configuration reply in the link state, not the last block reply. The
  // length is still 0 if the opening requests failed, and the buffer is then left alone.
  if (combinedLength > 0) {
    st.ReplyBuffer = combined;
    st.ReplyLength = combinedLength;
  }
  return ok;
}

}  // namespace params
