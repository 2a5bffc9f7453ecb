/*
 * Turns the edited raw configuration blocks into tagged sections of a write request, sends them to
 * a station and sees the station through its reset. The full write checks the module type, sends
 * the sections with as many block configuration chunks as fit, repeats requests until no block is
 * left, then reconnects over UDP if needed, sends extended configurations and stores to the
 * database. The factory write is one request with basic, factory and extended sections. Both work
 * on shared globals: the raw blocks, StationImage, BcInfo and the link state. The range of blocks
 * sent last is kept here too and must be noted after chunks are added and before their results are
 * judged.
 */
#include "params/configwrite.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/connection.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/requestengine.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/bcstorage.h"
#include "params/checkwritereply.h"
#include "params/configread.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/modulecheck.h"
#include "params/moduledifferences.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"

namespace params {

namespace {
constexpr quint8 WriteControl = 0x19;

// The blocks whose chunks the last write request carried [from, to): its
// reply holds results for those only.
size_t sentFrom = 0, sentTo = 0;
// The end is exclusive. A nonzero offset means the block after the finished ones went out in part,
// so it counts as sent too. With from 2, four blocks finished and offset 120 the range is [2, 5);
// with offset 0 it is [2, 4). The cap at the list size keeps CheckBlockResults inside DataBC.
void noteSentBlocks(size_t from, quint16 offset) {
  sentFrom = from;
  sentTo = qMin(BcInfo.DataBC.size(), size_t(BcInfo.PocetHotovychBc) + (offset > 0 ? 1 : 0));
}

using core::Tr;

// The description is looked up by the module type held in the edited basic block, so it follows
// the user's edits and not the module read from the station. Zero means no description, and
// callers must stop on it before asking for parameters.
int editedModuleFile() {
  QString name;
  int index = 0;
  return FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], index, true)
             ? index
             : 0;
}

// One section: tag, length, body. Refused when the body does not fit the
// length byte.
bool putSection(core::Pole2048 &r, quint16 &pos, quint8 tag, const quint8 *body, int len, QString *error,
                const QByteArray &head = {}) {
  // The length byte counts head and body, not the tag or itself. With a five-byte head a body of
  // 250 bytes just fits and 251 is refused. The test comes before the first PutByte, so a refused
  // section leaves the request and its position as they were.
  const int total = len + int(head.size());
  if (total > 255) {
    if (error)
      *error = Tr("Configuration section is too long to be written: ") +
               QStringLiteral("%1 (%2 bytes)").arg(tag, 2, 16, QLatin1Char('0')).arg(total);
    return false;
  }
  PutByte(r, pos, tag);
  PutByte(r, pos, quint8(total));
  for (char c : head) PutByte(r, pos, quint8(c));
  for (int i = 0; i < len; ++i) PutByte(r, pos, body[i]);
  return true;
}

// Reads a word high byte first at a position counted from 1: 0x12 at p and 0x34 at p + 1 give
// 0x1234. The last position of the block is refused as well, since its second byte would lie past
// the end. Out of range gives 0xFFFF.
quint16 wordAt(const TConfigBlockBytes &b, int p) {
  if (p < 1 || p >= BasicConfigBlockSize) return 0xFFFF;
  return quint16(b[size_t(p - 1)] << 8 | b[size_t(p)]);
}

// Each value is cut to its low eight bits, which lets callers pass a word as a pair without
// masking: for id 0x0145, {id >> 8, id} becomes 01 45.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(char(quint8(v)));
  return out;
}

// A static inside the function is built on first use, so installing a sender works even during the
// start-up of other static objects. The wait hooks below are held the same way.
ExtConfigSender &extSender() {
  static ExtConfigSender sender;
  return sender;
}

TWriteWaitHooks &waitHooks() {
  static TWriteWaitHooks hooks;
  return hooks;
}

QString continueHint() { return Tr("If reset is over, press Continue, wait otherwise."); }

// The connected station with this serial number (from 1); 0 for none.
quint32 connectedIndexOf(qint32 serial) {
  const qlink::TLinkState &st = qlink::State();
  for (quint32 i = 1; i <= quint32(qlink::MaxConnectedStations); ++i)
    if (st.ConnectedStations[i].Valid && st.ConnectedStations[i].SN == serial) return i;
  return 0;
}

// The station the write went to is one of those connected on the link:
// judged by the write's own address, as a run over stations writes one
// station after another while the map keeps the station the user chose.
bool writtenStationConnected() {
  const qlink::TLinkState &st = qlink::State();
  if (qlink::EffectiveAddressing(core::Settings.DruhAdresovani) == 1) {
    // A missing or zero serial counts as not connected; a search for zero could otherwise match an
    // entry whose serial was never filled in.
    const std::optional<qint32> sn = qlink::SelectedStationSerial();
    return sn && *sn != 0 && connectedIndexOf(*sn) != 0;
  }
  if (st.TargetIa == 0) return true;  // the station on the cable
  // TargetIa alone does not name the network, so the network address of the active station is used
  // with it and both must match one entry.
  const quint16 na = qlink::ActiveConnectedStation().NA;
  for (int i = 1; i <= qlink::MaxConnectedStations; ++i) {
    const qlink::TConnectedStation &c = st.ConnectedStations[size_t(i)];
    if (c.Valid && c.IA == st.TargetIa && c.NA == na) return true;
  }
  return false;
}

// Meaningful only after a send, because sendWrite clears the event just before each one.
bool reconnected() { return qlink::State().ConnectEvent[0] != 0; }

// Sends and judges one request; False with Result set on failure.
bool sendWrite(const core::Pole2048 &request, quint16 length, bool showCommError, quint16 &result, bool &ok) {
  qlink::TLinkState &st = qlink::State();
  const quint8 addressing = core::Settings.DruhAdresovani;
  const qlink::TConnectedStation &active = qlink::ActiveConnectedStation();
  // Decided before the send: a reconnection may give the active station another address, and
  // afterwards the comparison could no longer tell that the write was meant for it.
  const bool self = addressing == core::SitZnamaAdr && st.TargetIa == active.IA;
  LogWriteStart();
  st.ConnectEvent[0] = 0;
  quint8 reply = qlink::SendRequest(false, addressing, st.TargetIa, request, length, WriteControl);
  // One repeat, and only when the link reported a connection during the unanswered send. Plain
  // silence is not repeated. If the target was the active station, its address is taken again
  // first, so the repeat goes to where the station is now.
  if (reply == qlink::NoReply && reconnected()) {
    if (self) st.TargetIa = qlink::ActiveConnectedStation().IA;
    LogWriteStart();
    st.ConnectEvent[0] = 0;
    reply = qlink::SendRequest(false, addressing, st.TargetIa, request, length, WriteControl);
  }
  ok = false;
  if (reply == qlink::NoReply) {
    // The user's stop ended the wait: the station is not blamed for it.
    if (showCommError && !core::StopRequest && !qlink::LastWaitEndedByUser())
      core::ShowError(Tr("Comm. error."));
    // No reply is reported as code 0xFF. Otherwise CheckWriteReply fills both the code and the
    // verdict, so a false return covers silence as well as a refusal by the station.
    result = 0xFF;
    return false;
  }
  CheckWriteReply(reply, ok, false, result, true);
  return ok;
}
}  // namespace

void GetModuleParamStoragePos(const QString &name, quint32 &pos, TOdkudBuf &block) {
  // The defaults stand when the file or the parameter is not found. The block then says nothing,
  // so callers have to test the position first.
  pos = 0;
  block = bufModem;
  const int file = editedModuleFile();
  if (!file) return;
  if (const TEditPar *p = FindParam(file, name)) {
    pos = p->Ulozeni;
    block = p->OdkudBuf;
  }
}

void BuildWriteBlocks(TConfigBlockBytes &basic, quint16 &basicLen, TConfigBlockBytes &extended,
                      quint16 &extendedLen) {
  // Clears only the first 300 bytes of the basic block and nothing of the extended one. Both
  // callers here pass arrays just initialised to zero, so positions no parameter covers go out as
  // zero; a new caller must do the same.
  std::fill(basic.begin(), basic.begin() + 300, 0);
  basicLen = extendedLen = 0;
  const int file = editedModuleFile();
  if (!file) return;
  int basicTop = 0, extTop = 0;
  for (const TEditPar &p : ParamFile(file)->Par) {
    if (p.okno != oVF && p.okno != oCIO && p.okno != oETH0) continue;
    // Write positions count from 1, and a position outside 1 to 1000 means the parameter is not
    // written through these blocks. Block configuration parameters are left out because they
    // travel as chunks from BcInfo.
    if (p.Ulozeni < 1 || p.Ulozeni > 1000 || p.IsBlockConfig()) continue;
    if (p.OdkudBuf != bufModem && p.OdkudBuf != bufE) continue;
    const bool isBasic = p.OdkudBuf == bufModem;
    const TConfigBlockBytes &from = isBasic ? BasicConfigBlock : ExtendedConfigBlock;
    TConfigBlockBytes &to = isBasic ? basic : extended;
    for (int i = 0; i < p.Delka; ++i) {
      // Pozice is the place in the edited block and Ulozeni the place in the written one. With
      // Pozice 40, Ulozeni 12 and Delka 2, elements 39 and 40 are copied to elements 11 and 12.
      // The bounds are tested for each byte, so a parameter reaching over the end is cut rather
      // than dropped.
      const int src = p.Pozice - 1 + i, dst = p.Ulozeni - 1 + i;
      if (src >= 0 && src < BasicConfigBlockSize && dst < BasicConfigBlockSize)
        to[size_t(dst)] = from[size_t(src)];
    }
    int &top = isBasic ? basicTop : extTop;
    quint16 &len = isBasic ? basicLen : extendedLen;
    // The section length is the end of the parameter with the highest write position, whatever the
    // order in the file; on equal positions the later one decides. Ulozeni 20 with Delka 2 gives
    // length 21, and a later parameter at 10 leaves it unchanged.
    if (p.Ulozeni >= top) {
      top = p.Ulozeni;
      len = quint16(qMin(p.Ulozeni + p.Delka - 1, BasicConfigBlockSize));
    }
  }
}

// Has to run after BuildWriteBlocks, which would copy the edited values over these words again.
// Only the written copies change; the edited blocks keep what the user entered.
void ApplyWriteFixups(TConfigBlockBytes &basic, TConfigBlockBytes &extended, int comPorts) {
  for (int n = 1; n <= 6; ++n) {
    quint32 p = 0;
    TOdkudBuf block = bufModem;
    GetModuleParamStoragePos(QStringLiteral("SOFTFUNKCECOM%1").arg(n), p, block);
    // Position 0, for a name the description lacks, skips the port, as does a word whose second
    // byte would fall outside the block.
    if (p < 1 || p + 1 > quint32(BasicConfigBlockSize)) continue;
    TConfigBlockBytes &b = block == bufModem ? basic : extended;
    // With two serial ports, ports 3 to 6 are set here, as far as the description knows them, and
    // ports 1 and 2 go on to the protocol test.
    if (n > comPorts) {
      b[p - 1] = 0x00;
      b[p] = 0x09;
    } else if (block == bufModem && (n == 1 || n == 2) && b[p - 1] == 0x00 && b[p] == 0x45) {
      quint32 q = 0;
      TOdkudBuf qb = bufModem;
      GetModuleParamStoragePos(QStringLiteral("BITRATECOM%1").arg(n), q, qb);
      // The speed word is written into the basic block, so a position that belongs to the extended
      // one is not used.
      if (q >= 1 && q + 1 <= quint32(BasicConfigBlockSize) && qb == bufModem) {
        basic[q - 1] = 0x03;
        basic[q] = 0xC0;
      }
    }
  }
}

// Sections go out in the order basic, ports, relay tables, route tables, features, extended. On
// false the request may already hold some of them and must not be sent. Default tables put in on
// the way stay in StationImage, because the tables are changed by reference.
bool BuildFirstWriteRequest(core::Pole2048 &request, quint16 &pos, QString &disallowed, QString *error) {
  try {
    int com = 0, eth = 0;
    EditedModulePorts(com, eth);
    TConfigBlockBytes basic{}, extended{};
    quint16 basicLen = 0, extLen = 0;
    BuildWriteBlocks(basic, basicLen, extended, extLen);
    // Descriptions without write positions give an empty basic section: the
    // station would take nothing, so nothing is sent.
    if (basicLen == 0) {
      // Most often the type's description is not there at all: that is said.
      QString name;
      int file = 0;
      if (error &&
          !FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], file, true))
        *error = Tr("File not found ") + name + u'.' + Tr("The operation can not be finished");
      else if (error)
        *error = core::TranslateText(
            QStringLiteral("The module description gives no parameter a write position; nothing to store."));
      return false;
    }
    // Works on the two local copies, so it must come before they are put into sections.
    ApplyWriteFixups(basic, extended, com);

    InitWriteRequest(request, pos);
    if (!putSection(request, pos, 0x10, basic.data(), basicLen, error)) return false;

    TProm98 &im = StationImage;
    bool ext = false;
    int p = GetPortProtocolPos(1, ext);
    for (int n = 1; n <= qMin(PortConfigBlockCount, com); ++n) {
      if (!im.PortPresent[n]) continue;
      const quint16 id = wordAt(BasicConfigBlock, p);
      NoteDisallowedFeature(id, disallowed);
      // The protocol id leads the section, high byte first, and counts in its length: 40 port
      // bytes give a length byte of 42. PortLength is capped at the array size, so a larger
      // recorded length cannot read past the port's block.
      const QByteArray head = bytes({id >> 8, id});
      if (!putSection(request, pos, quint8(0x20 + n), PortConfigBlocks[size_t(n - 1)].data(),
                      qMin<int>(im.PortLength[n], PortConfigBlockSize), error, head))
        return false;
      p += 9;
    }
    // Ethernet ports are numbered on from the serial ones: with two serial ports the first
    // Ethernet port is 3 and its section tag 0x23. They are sent only when the image knows them,
    // and an Ethernet port of zero length gets no section.
    if (eth > 0 && im.EthPortsKnown) {
      p = GetPortProtocolPos(com + 1, ext);
      for (int n = com + 1; n <= qMin(PortConfigBlockCount, com + eth); ++n) {
        if (!im.PortPresent[n] || im.PortLength[n] == 0) continue;
        const quint16 id = wordAt(ext ? ExtendedConfigBlock : BasicConfigBlock, p);
        NoteDisallowedFeature(id, disallowed);
        const QByteArray head = bytes({id >> 8, id});
        if (!putSection(request, pos, quint8(0x20 + n), PortConfigBlocks[size_t(n - 1)].data(),
                        qMin<int>(im.PortLength[n], PortConfigBlockSize), error, head))
          return false;
        p += 2;
      }
    }

    // Table bytes start at element 1 of Data, hence the + 1 here and where the tables are sent.
    auto makeDefault = [](TRelayRec &t) {
      t.Count = quint8(DefaultRelayTable.size());
      std::copy(DefaultRelayTable.begin(), DefaultRelayTable.end(), t.Data.begin() + 1);
    };
    // Done ahead of the loop, which passes over empty tables; later tables that are empty stay out
    // of the request.
    if (im.RelayTables[1].Count == 0) makeDefault(im.RelayTables[1]);
    for (int i = 1; i <= qMin<int>(im.RelayCount, MaxRelayTables); ++i) {
      TRelayRec &t = im.RelayTables[size_t(i)];
      if (t.Count == 0) continue;
      // A table of one to three bytes is replaced whole by the default, not padded, and its flag
      // 0x10 is set.
      if (t.Count < 4) {
        makeDefault(t);
        t.Flags |= 0x10;
      }
      // The head takes five bytes, with the network address both before and after the flags, which
      // leaves at most 250 bytes for the table itself.
      const QByteArray head = bytes({t.NetAddr >> 8, t.NetAddr, t.Flags, t.NetAddr >> 8, t.NetAddr});
      if (!putSection(request, pos, 0x40, t.Data.data() + 1, t.Count, error, head)) return false;
    }

    // Ethernet ports take part only when the image knows them, as with the port sections above.
    const int routePorts = im.EthPortsKnown ? com + eth : com;
    for (int n = 1; n <= qMin(PortConfigBlockCount, routePorts); ++n) {
      TDataST1 &t = im.RouteTables[size_t(n)];
      if (t.Delka == 0) continue;
      // A route table of one to three bytes is replaced by the short default and counted as four
      // bytes; an empty one is skipped.
      if (t.Delka < 4) {
        std::copy(ShortRouteTableDefault.begin(), ShortRouteTableDefault.end(), t.Data.begin() + 1);
        t.Delka = 4;
      }
      if (!putSection(request, pos, quint8(0x30 + n), t.Data.data() + 1, t.Delka, error)) return false;
    }

    // Half of FeatureLength is sent, so 32 gives 16 bytes. The result can be ignored because a
    // body this short never exceeds the length byte.
    if (im.FeatureLength > 0 && im.FeatureLength <= 32)
      putSection(request, pos, 0x80, FeatureBlock.data(), im.FeatureLength / 2, error);
    if (extLen > 0 && !putSection(request, pos, 0x70, extended.data(), extLen, error)) return false;
    return true;
  } catch (const core::ConvertError &) {
    // A ConvertError from any step above ends up here as a plain false with a message, so callers
    // need no handler of their own.
    if (error) *error = Tr("Configuration does not fit into one write request.");
    return false;
  }
}

void AddBlockConfigurations(core::Pole2048 &request, quint16 &pos, quint16 &offset) {
  // The index equals the list size once no block is left, so it is tested before use. Only the
  // next block is framed here, and Framed() keeps a block already sent in part from being framed
  // twice. Blocks without data stay unframed.
  if (size_t(BcInfo.PocetHotovychBc) < BcInfo.DataBC.size()) {
    TStanConfData &d = BcInfo.DataBC[size_t(BcInfo.PocetHotovychBc)];
    if (!d.Framed() && BcBlockHoldsData(d)) d.AddFrame();
  }
  AddBcWriteChunks(request, pos, BcInfo, offset);
}

bool CheckBlockResults(QString &text) {
  QList<TVysledkyUlozBc> results;
  ParseBcWriteResults(results);
  bool ok = true;
  // Only the noted range is judged, since results for other blocks are not in this reply. A block
  // with no result ends the check at once and its message replaces the text. A nonzero status is
  // collected and the walk goes on, so several failures appear in one text, for example "(001F
  // Port 2)" after the error for type 0x1F and port 2.
  for (size_t i = sentFrom; i < sentTo; ++i) {
    const TStanConfData &d = BcInfo.DataBC[i];
    if (!BcBlockHoldsData(d)) continue;  // not sent
    quint8 status = 0;
    if (!FindBcResult(results, d.BcType(), quint8(d.BcSubsId()), status)) {
      text = Tr("Block configuration save error.");
      return false;
    }
    if (status != 0) {
      ok = false;
      if (!text.isEmpty()) text += QStringLiteral(", ");
      text += BcErrorText(status) + u'(' +
              QStringLiteral("%1").arg(d.BcType(), 4, 16, QLatin1Char('0')).toUpper() +
              QStringLiteral(" Port ") + QString::number(d.BcSubsId()) + u')';
    }
  }
  return ok;
}

bool ExtConfigSenderInstalled() { return bool(extSender()); }
void SetExtConfigSender(ExtConfigSender sender) { extSender() = std::move(sender); }
const TWriteWaitHooks &CurrentWriteWaitHooks() { return waitHooks(); }
void SetWriteWaitHooks(TWriteWaitHooks hooks) { waitHooks() = std::move(hooks); }

bool WaitForStationConnection(const QString &text, quint32 ms, const std::function<bool()> &done) {
  TWriteWaitHooks &h = waitHooks();
  if (h.ShowConnectionWait) h.ShowConnectionWait(text, ms);
  core::TWatchedTime clock;
  clock.start();
  // Asked once before the loop, so a condition already met costs no waiting. The window hooks run
  // in pairs even then.
  bool ok = done();
  // Ended also by the user's stop, as every wait of a function.
  while (!ok && clock.elapsed() < qint64(ms) && !core::StopRequest &&
         !(h.ConnectionWaitEnded && h.ConnectionWaitEnded())) {
    QEventLoop slice;  // waits for events instead of spinning
    QTimer::singleShot(20, &slice, &QEventLoop::quit);
    slice.exec();
    // Asked again after each slice of about 20 ms, so a condition that comes true in the last
    // slice still counts although the time has run out.
    ok = done();
  }
  if (h.CloseConnectionWait) h.CloseConnectionWait();
  return ok;
}

// Returning early on the user's stop leaves serial and the active station index untouched, so
// callers must look at StopRequest before they treat false as a station that did not come back.
bool ReconnectAfterUdpReset(qint32 &serial) {
  if (waitHooks().Modal)
    waitHooks().Modal(Tr("Waiting for station reset finish before reconnection via UDP service port.") +
                          u' ' + continueHint(),
                      10000);
  // Stopped in the wait: nothing more is asked of the link or the station.
  if (core::StopRequest) return false;
  qlink::TLinkState &st = qlink::State();
  // Taken before identification starts again: the station may come back at another place in the
  // map, and the serial number is what finds it.
  serial = qlink::ActiveConnectedStation().SN;
  qlink::RestartIdentification();
  const qint64 udpTimeout = core::TextToInt(core::Settings.ParObec.TimeOutUDP.str());
  // A station still restarting misses the first identification request and
  // answers the next one; the link then goes on gathering answers for a
  // whole UDP time-out, which can end after this wait. Its answer is what
  // ends the wait, and the link's gathering is let finish.
  const auto gatheringWithStation = [&st, serial] {
    return st.ConnectionState == 20 && connectedIndexOf(serial) != 0;
  };
  // Waits up to twice the UDP time-out, so 3000 gives 6000 ms. The clamp limits this to ten
  // minutes and keeps a negative setting from turning into a huge unsigned time.
  WaitForStationConnection(Tr("Waiting for station connection."),
                           quint32(std::clamp<qint64>(2 * udpTimeout, 0, 600000)),
                           [&] { return st.ConnectionState == 3 || gatheringWithStation(); });
  if (gatheringWithStation()) {
    core::TWatchedTime clock;
    clock.start();
    // The station has answered but the link is still gathering. This second wait ends when the
    // state leaves 20, or after the UDP time-out plus one second: 4000 ms for a setting of 3000.
    while (st.ConnectionState == 20 && clock.elapsed() < std::clamp<qint64>(udpTimeout, 0, 600000) + 1000 &&
           !core::StopRequest) {
      QEventLoop slice;
      QTimer::singleShot(20, &slice, &QEventLoop::quit);
      slice.exec();
    }
  }
  // Only state 3 counts as connected again. In any other state the map is not consulted, and index
  // 1 is set so that the active index stays a usable position.
  const quint32 index = st.ConnectionState == 3 ? connectedIndexOf(serial) : 0;
  st.ActiveStationIndex = index ? index : 1;
  return index != 0;
}

int SendExtConfigsOfWrite(network::TDBXML &extDb, bool stationReconnected) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  // The checks and the wait for the reset are done once, at the first port that really has
  // something to send. A write without extended configurations therefore neither waits nor
  // complains about the addressing.
  bool prepared = false;
  for (int n = 1; n <= com + eth; ++n) {
    quint16 id = 0xFFFF;
    // A port whose protocol cannot be told gets 0xFFFF and is then judged by HasExtConfig like any
    // other id.
    if (!extDb.GetProtoId(n, com, eth, id)) id = 0xFFFF;
    QString text = extDb.GetPol("P" + QByteArray::number(n), "EXTCONF");
    if (!CurrentExtConfigView().HasExtConfig(id) || text.isEmpty()) continue;
    if (!prepared) {
      prepared = true;
      if (core::Settings.DruhAdresovani == core::Uni) {
        core::ShowError(Tr("Function can not be completed using SNA."));
        return WriteExtConfigSna;
      }
      QString name;
      int file = 0;
      if (!FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], file, true)) {
        core::ShowError(Tr("File not found ") + name + u'.' + Tr("The operation can not be finished"));
        return WriteFailed;
      }
      // After a UDP write the caller has already waited for the reset, so the wait is not
      // repeated.
      if (!stationReconnected) {
        if (waitHooks().Modal)
          waitHooks().Modal(Tr("Waiting for station reset finish before sending data of external confi") +
                                u' ' + continueHint(),
                            10000);
        if (core::StopRequest) return WriteFailed;
        if (qlink::State().ConnectionState != 3) {
          // The receive time-out plus two seconds, so 1500 gives 3500 ms. The outcome of the wait
          // is not tested: sending is tried anyway, and a failure is reported there.
          const qint64 ms = core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str()) + 2000;
          WaitForStationConnection(
              Tr("Waiting for station connection."), quint32(std::clamp<qint64>(ms, 0, 600000)),
              [] { return qlink::State().ConnectionState == 3 || qlink::ActiveConnectedStation().Valid; });
        }
        // Stopped while the station restarted: nothing more is sent.
        if (core::StopRequest) return WriteFailed;
      }
    }
    // The port must answer in the network of the station the link goes through.
    const quint16 na = qlink::ActiveConnectedStation().NA;
    TAddrFormat f;
    quint16 ia = 0;
    bool found = false;
    if (GetAddrFormat(BasicConfigBlock[ModuleTypeIdByte - 1], f)) {
      for (int i = 1; i <= qMin<int>(StationImage.AddrCount, MaxAddrEntries) && !found; ++i) {
        const quint16 entryNa = StationImage.AddrNa[size_t(i)];
        if (entryNa == 0 || entryNa == 0x8200 || entryNa == 0xFFFF) continue;
        // The masked route bits hold the port counted from 0. With mask 0x07 and route 0x12 the
        // result is 2, which is port 3. The network must match too, and the first matching entry
        // gives the address.
        if ((StationImage.AddrRoute[size_t(i)] & f.RouteMask) + 1 == n && entryNa == na) {
          ia = StationImage.AddrIa[size_t(i)];
          found = true;
        }
      }
    }
    // Not sent is said, whatever the reason: the basic configuration is
    // already in the station and the user would take the save as done.
    const auto failed = [] {
      core::ShowError(Tr("Error while saving data of external configuration.") + u' ' +
                      Tr("The operation can not be finished"));
      return WriteExtConfigFailed;
    };
    if (!found) return failed();
    // Drops the last two hex digits, which are the check byte the sender expects to be left out.
    text.chop(2);
    // With no sender installed the port counts as failed. Ports handled earlier in the loop have
    // been sent by then and are not taken back.
    if (!extSender() || !extSender()(n, ia, id, text)) {
      if (core::StopRequest) return WriteFailed;  // the user's stop: nothing to report
      return failed();
    }
  }
  return WriteOk;
}

int WriteConfigToStation(quint16 stationNo, bool showStored, bool showCommError, quint16 &result,
                         bool allowModuleChange, network::TDBXML *extDb) {
  result = 0;
  QString disallowed;

  const quint8 edited = BasicConfigBlock[ModuleTypeIdByte - 1];
  if (IsStationModuleCompatible(ReadModuleId)) {
    // For a compatible station the question comes up only when the types differ and the program
    // switch asks for it. Code 0xFE marks a refusal made here, before anything is sent.
    if (edited != ReadModuleId && core::ProgramSwitches.DotazNaModul &&
        !core::AskYesNo(Tr("Invalid module type parameters, continue anyway?"))) {
      result = 0xFE;
      return WriteModuleRefused;
    }
  } else {
    if (!allowModuleChange) {
      result = 0xFE;
      return WriteModuleChangeNotAllowed;
    }
    const int stationIdx = FindModuleIndex(ReadModuleId), editedIdx = FindModuleIndex(edited);
    // Copied before the module change touches the image. The addresses are put back from it after
    // CarryParamsOver, while the routes are not, so they keep the masking done just below.
    const TProm98 kept = StationImage;
    if (stationIdx != editedIdx) {
      TAddrFormat f;
      // Keeps the upper four bits and the port bits the station's module knows. With RouteMask
      // 0x03 the mask is 0xF3, and route 0x97 becomes 0x93.
      if (GetAddrFormat(ReadModuleId, f))
        for (int i = 1; i <= qMin<int>(StationImage.AddrCount, MaxAddrEntries); ++i)
          StationImage.AddrRoute[size_t(i)] &= quint8(f.RouteMask | 0xF0);
    }
    const bool skipQuestions = core::Settings.ParObec.kVynechatDotazModul != 0;
    if (!skipQuestions && ModuleTable[size_t(editedIdx - 1)].com > ModuleTable[size_t(stationIdx - 1)].com)
      core::ShowPortReductionWarning(ModuleTable[size_t(editedIdx - 1)].com,
                                     ModuleTable[size_t(stationIdx - 1)].com);
    // Prepared for this pair of modules before the differences are shown and the parameters
    // carried over. Answer 2 refuses the write, and answer 0 is passed on to CarryParamsOver as
    // true.
    PrepareCarryTables(stationIdx, editedIdx);
    const int answer = skipQuestions ? rmDoplnitImplic : ShowModuleDifferences(ReadModuleId);
    if (answer == 2) {
      result = 0xFE;
      return WriteModuleRefused;
    }
    CarryParamsOver(ReadModuleId, answer == 0);
    StationImage.AddrNa = kept.AddrNa;
    StationImage.AddrIa = kept.AddrIa;
    StationImage.AddrCount = kept.AddrCount;
  }

  core::Pole2048 request{};
  quint16 pos = 0;
  QString error;
  if (!BuildFirstWriteRequest(request, pos, disallowed, &error)) {
    core::ShowError(error);
    qlink::WriteLog(error);
    return WriteFailed;
  }
  quint16 offset = 0;
  // A block the station does not have and nobody edited is not sent: sent
  // empty, it would be made on the station.
  const bool blocks = std::any_of(BcInfo.DataBC.begin(), BcInfo.DataBC.end(), BcBlockHoldsData);
  BcInfo.CelkemBCKonfiguraci = qint32(BcInfo.DataBC.size());
  if (blocks) {
    // Both counters start over so that chunks begin with the first block, whatever an earlier
    // transfer left in BcInfo. The blocks are framed before the first chunk is cut from them.
    BcInfo.PocetZpracovavanychBc = 1;
    BcInfo.PocetHotovychBc = 0;
    for (TStanConfData &d : BcInfo.DataBC)
      if (!d.Framed() && BcBlockHoldsData(d)) d.AddFrame();
    AddBcWriteChunks(request, pos, BcInfo, offset);
  }
  // Noted also when no block is sent. Any block in the range then holds no data, and
  // CheckBlockResults passes over it.
  noteSentBlocks(0, offset);

  bool ok = false;
  // The station's code is returned, save one that would read as a verdict of
  // the write's own (1 to 4): that is a failure, its code kept in Result.
  if (!sendWrite(request, pos, showCommError, result, ok))
    return result > WriteExtConfigSna ? int(result) : WriteFailed;
  // Follow-up requests start from a cleared buffer and carry only what InitWriteRequest puts there
  // and the chunks. The offset carries over, so a block cut at the end of one request goes on in
  // the next. A failure here comes after the station has accepted the first request.
  while (ok && blocks && size_t(BcInfo.PocetHotovychBc) < BcInfo.DataBC.size()) {
    request = {};
    InitWriteRequest(request, pos);
    const size_t from = size_t(BcInfo.PocetHotovychBc);
    AddBlockConfigurations(request, pos, offset);
    noteSentBlocks(from, offset);
    if (!sendWrite(request, pos, showCommError, result, ok)) return WriteFailed;
  }

  // Must be known before the reconnection, which restarts identification and so changes the map
  // this is judged by.
  const bool udpReset = core::Settings.ParPrenos.TypPortu == 1 && writtenStationConnected();
  qint32 serial = 0;
  if (udpReset && !ReconnectAfterUdpReset(serial)) {
    if (core::StopRequest) return WriteFailed;  // stopped while it restarted
    const QString text = Tr("The station has not connected again after its reset.");
    core::ShowError(text);
    qlink::WriteLog(text + qlink::LogContext());
    return WriteFailed;
  }

  // Remembered only once the station has taken the basic configuration and, over UDP, has come
  // back.
  LastWrittenBasicBlock = BasicConfigBlock;
  if (extDb && extDb->Active()) {
    // A failure here returns before the database store, so the station then holds the new basic
    // configuration while the database keeps the old one.
    const int sent = SendExtConfigsOfWrite(*extDb, udpReset);
    if (sent != WriteOk) return sent;
  }
  if (!disallowed.isEmpty())
    core::ShowText(disallowed + u' ' + Tr("not allowed.") + u' ' +
                   Tr(" The protocol must be turned on in \"Modem properties\" tab."));
  core::PlaySoundAnswer();
  if (stationNo > 0) {
    network::TDBXML &db = network::Dbf1;
    db.First();
    // Station numbers count from 1: number 5 moves four records on from the first. Zero means no
    // database store.
    db.MoveBy(stationNo - 1);
    QString saveError;
    // The write is reported as failed although the station has the configuration; the message says
    // that part was done.
    if (!SaveImageToDb(true, db, extDb && extDb->Active() ? extDb : nullptr, &saveError)) {
      core::ShowError(Tr("Configuration has been stored to station") + u'\n' + saveError);
      return WriteFailed;
    }
    DbStoreState().DifferencesFound = false;
    const QString text = Tr("Configuration has been stored to station and database");
    qlink::WriteLog(text + qlink::LogContext());
    if (showStored) core::ShowTimedMessage(text, 1500);
  } else {
    LogStoreDone(showStored);
  }
  if (udpReset) {
    // The station is looked up again by serial, with index 1 standing in if it is not in the map.
    qlink::State().ActiveStationIndex = 1;
    if (const quint32 index = connectedIndexOf(serial)) qlink::State().ActiveStationIndex = index;
    qlink::ShowConnectionStatus(false);
    // The station list follows the station that came back.
    if (qlink::ConnectionHooks.SelectStationBySn) qlink::ConnectionHooks.SelectStationBySn(qint32(serial));
  }
  return WriteOk;
}

void PutClockIntoBlock() {
  const quint16 p = FillRecords().ClockParamPos;
  // Seven bytes are written, p to p + 6, and the last must still lie in the block. Position 0
  // means there is no clock parameter.
  if (p == 0 || p + 6 > BasicConfigBlockSize) return;
  const auto &c = StationImage.StationClock;
  // Packs two decimal digits into one byte, tens in the upper half: 47 becomes 0x47. This holds
  // for values up to 99.
  auto bcd = [](quint8 v) { return quint8((v / 10) << 4 | (v % 10)); };
  // The fourth byte is a fixed 0xFF, so c[3] is not used.
  const quint8 bytes[] = {bcd(c[0]), bcd(c[1]), bcd(c[2]), 0xFF, bcd(c[4]), bcd(c[5]), bcd(c[6])};
  std::copy(std::begin(bytes), std::end(bytes), BasicConfigBlock.begin() + (p - 1));
}

bool BuildFactoryBlock(QByteArray &data) {
  data.clear();
  int len = 0;
  QByteArray out(256, '\0');
  for (const TFillRecords::Factory &f : FillRecords().FactoryParamList) {
    // The list is given up at the first zero position, and data stays empty because it is filled
    // only at the end.
    if (f.Ulozeni == 0) {
      core::ShowError(Tr("Parameter has zero position."));
      return false;
    }
    for (int i = 0; i < f.Delka && f.Ulozeni - 1 + i < out.size(); ++i)
      out[f.Ulozeni - 1 + i] = char(BasicConfigBlock[size_t(f.Pozice - 1 + i)]);
    // The length is the furthest end reached: position 5 with four bytes gives 8, and a later one
    // at 2 with two bytes leaves it at 8. Gaps between parameters are sent as zero.
    len = qMax(len, qMin(int(out.size()), f.Ulozeni + f.Delka - 1));
  }
  data = out.left(len);
  return true;
}

bool WriteFactoryWindow() {
  // Comes first because both the factory bytes and the basic block below are copied from
  // BasicConfigBlock; later, the request would carry the old clock.
  PutClockIntoBlock();
  QByteArray factory;
  BuildFactoryBlock(factory);
  core::Pole2048 request{};
  quint16 pos = 0;
  TConfigBlockBytes basic{}, extended{};
  quint16 basicLen = 0, extLen = 0;
  BuildWriteBlocks(basic, basicLen, extended, extLen);
  InitWriteRequest(request, pos);
  QString error;
  // The first refused section stops the chain and leaves its message in error, so nothing is sent.
  // An extended block of zero length is left out, not sent empty.
  const bool built = putSection(request, pos, 0x10, basic.data(), basicLen, &error) &&
                     putSection(request, pos, 0x60, reinterpret_cast<const quint8 *>(factory.constData()),
                                int(factory.size()), &error) &&
                     (extLen == 0 || putSection(request, pos, 0x70, extended.data(), extLen, &error));
  if (!built) {
    core::ShowError(error);
    return false;
  }
  qlink::TLinkState &st = qlink::State();
  LogWriteStart();
  const quint8 reply =
      qlink::SendRequest(false, core::Settings.DruhAdresovani, st.TargetIa, request, pos, WriteControl);
  // Unlike the full write, an unanswered request is not repeated here after a reconnection.
  if (reply == qlink::NoReply) {
    if (!core::StopRequest && !qlink::LastWaitEndedByUser()) core::ShowError(Tr("Comm. error."));
    return false;
  }
  bool ok = false;
  quint16 code = 0;
  CheckWriteReply(reply, ok, true, code, false);
  if (!ok) return false;
  LastWrittenBasicBlock = BasicConfigBlock;
  // The database is touched only when a matching station record is known; otherwise the write ends
  // with the station alone.
  if (DbStoreState().MatchedDbStation != 0) {
    QString saveError;
    if (!SaveVfExToMatchedRecord(&saveError)) {
      core::ShowError(saveError);
      return false;
    }
    qlink::WriteLog(Tr("Configuration has been stored to station and database") + qlink::LogContext());
  }
  return true;
}

}  // namespace params
