/*
 * Fills the blocks of an old station record with the INIT values of parameter files and stores
 * finished blocks as database sections. A load finds the file by the module type in the basic
 * block or by a port's protocol id, reads it block by block and places each value where its
 * position points. The basic block must therefore hold the protocol ids before port defaults are
 * loaded. A store borrows the global station image and section variables for its duration and puts
 * them back at the end. The view class at the end only forwards the network side's calls to these
 * functions.
 */
#include "params/oldparams.h"

#include <QFileInfo>
#include <QStringList>
#include <cmath>

#include "core/cp1250.h"
#include "core/fileutils.h"
#include "core/obecunit.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/parfile.h"
#include "params/stationimage.h"

namespace params {

std::function<int(const QString &)> OnChooseOldModuleType;

namespace {

using network::TOldBlocks;

// Reads the blocks of one keyword, handing each to `each` as it is read;
// stops at the first error (of the file or of `each`).
bool ReadParBlocks(const QString &path, TParFileType type, const QString &keyword, TVlastnostiPar &state,
                   const std::function<bool(const TEditPar &)> &each) {
  OpenParFile(path, state);
  state.Restricted = true;
  while (!state.chyba) {
    bool found = false;
    // Running out of blocks is the normal end: the loop stops with chyba still false, so the
    // function returns true, even for a file without a single matching block.
    FindParBlock(keyword, state, found);
    if (!found || state.chyba) break;
    // Block headers without a name are accepted here.
    if (state.JmenoParametru.isEmpty()) state.JmenoParametru = QStringLiteral("?");
    // A fresh description for each block, so that a field one block leaves out is not inherited
    // from the block before it.
    TEditPar par;
    par.ParFileType = type;
    ParseParBlock(state, par);
    if (state.chyba) break;
    // A refusal by the callback becomes a file error: reading ends at this block and the position
    // kept below points to it.
    if (!each(par)) state.chyba = true;
  }
  // The report names the place the reading stopped, an included file's
  // line too: closing forgets which file was being read.
  const core::ParReadPosition stop = state;
  CloseParFile(state);
  // Only the position part is copied back, through the base-class reference; everything else in
  // state stays as closing left it.
  static_cast<core::ParReadPosition &>(state) = stop;
  return !state.chyba;
}

bool HasData(const QString &path) { return core::FileHasData(core::FindPathCaseInsensitive(path)); }

// Fills from the last byte backwards and drops what does not fit. Callers pass negative numbers
// sign-extended to 64 bits, which gives two's complement at shorter lengths: 300 in two bytes is
// 01 2C, -2 is FF FE.
void PutBigEndian(quint8 *at, int length, quint64 v) {
  for (int i = length - 1; i >= 0; --i, v >>= 8) at[i] = quint8(v);
}

// Number of the lowest set bit, by which a value is shifted to lie under the mask: 0x30 gives 4.
// An empty mask gives 8, which moves a byte value out of the byte altogether.
int MaskShift(quint8 mask) {
  int s = 0;
  while (s < 8 && !(mask & (1 << s))) ++s;
  return s;
}

bool InLimits(const TEditPar &p, double v) { return v >= p.Min && v <= p.Max; }

// Where a parameter's bytes lie while `section` is 0 (blocks) or port n.
quint8 *Target(TOldBlocks &b, const TEditPar &p, int section) {
  // Positions in the parameter files count from 1, offsets in the blocks from 0. A parameter whose
  // end would cross its block gets nullptr, which the caller takes as nothing to store.
  const int pos = p.Pozice - 1;
  switch (p.OdkudBuf) {
    case bufCom: {
      // A port block is needed even when no port is selected, so a section outside the port range
      // falls back to port 1.
      const int port = section >= 1 && section <= TOldBlocks::PortCount ? section : 1;
      return pos + p.Delka <= TOldBlocks::PortSize ? b.Ports[port - 1].data() + pos : nullptr;
    }
    case bufE:
      return pos + p.Delka <= TOldBlocks::BlockSize ? b.Extended.data() + pos : nullptr;
    case bufModem:
    default: {
      // The basic block holds a 9-byte group for each of ports 1 to 6, and the file describes port
      // 1's. Position 99 with section 3 becomes offset 98 + 18 = 116, the same place
      // LoadOldPortDefaults computes for port 3.
      const int at = pos + (section >= 2 && section <= 6 ? 9 * (section - 1) : 0);  // port n's group
      return at + p.Delka <= TOldBlocks::BlockSize ? b.Basic.data() + at : nullptr;
    }
  }
}

// Places the parameter's INIT value; false when the value is outside its
// limits or cannot be read.
bool StoreOldInitValue(TOldBlocks &b, const TEditPar &p, int section, bool protocolFile) {
  quint8 *at = Target(b, p, section);
  // A parameter without a place or length counts as stored; returning false here would end the
  // reading of the whole file.
  if (!at || p.Delka == 0) return true;
  const int n = p.Delka;
  // A multiplier of 0 counts as 1, because the values below are divided by it.
  const double multi = p.Multi == 0 ? 1.0 : p.Multi;
  const QString init = p.StrInit.trimmed();
  // Formats that can be written from an INIT text. Others, apart from the enumeration handled
  // first, leave the block's bytes as they are.
  static const QList<quint8> plain = {zH, zD, zB, zText, zIP, zChar, zBcd, zsD, zMac};
  if (p.Format == zVycet) {
    const qint32 want = qint32(std::lround(p.Init));
    // INIT is taken only when it is one of the listed items; otherwise the first item's value is
    // stored, or 0 for an empty list.
    qint32 v = p.ParVycetZobr.isEmpty() ? 0 : p.ParVycetZobr.first().Hodnota;
    for (const TVycetItem &i : p.ParVycetZobr)
      if (i.Hodnota == want) {
        v = want;
        break;
      }
    // Mask 255 means the value owns the whole field. Any other mask shares the first byte with
    // other parameters, so only its own bits change: value 2 under mask 0x0C is shifted by 2 and
    // sets 0x08.
    if (p.BitMaska == 255)
      PutBigEndian(at, n, quint64(qint64(v)));
    else
      at[0] = quint8((at[0] & ~p.BitMaska) | ((v << MaskShift(p.BitMaska)) & p.BitMaska));
    return true;
  }
  if (!plain.contains(p.Format)) return true;
  // Hidden parameters are stored without a limit check. A module file's value comes from the
  // already parsed Init, a protocol file's is read from the text and refused when that is no
  // number.
  if (!p.Zobrazit) {
    if (!protocolFile) {
      PutBigEndian(at, n, quint64(qint64(std::llround(p.Init / multi))));
      return true;
    }
    const auto v = StrToNumber(init);
    if (!v) return false;
    if (p.BitMaska == 255)
      PutBigEndian(at, n, quint64(qint64(std::llround(*v / multi))));
    else
      at[0] =
          quint8((at[0] & ~p.BitMaska) | ((qint64(std::llround(*v)) << MaskShift(p.BitMaska)) & p.BitMaska));
    return true;
  }
  switch (p.Format) {
    case zH: {
      QString t = init;
      // Both spellings of hexadecimal are accepted: 0x1F and 1FH store the same byte. The
      // multiplier is not applied to this format.
      if (t.startsWith(u"0x", Qt::CaseInsensitive)) t = t.mid(2);
      if (t.endsWith(u'H', Qt::CaseInsensitive)) t.chop(1);
      bool ok = false;
      const quint64 v = t.trimmed().toULongLong(&ok, 16);
      if (!ok || !InLimits(p, double(v))) return false;
      PutBigEndian(at, n, v);
      return true;
    }
    case zD:
    case zsD: {
      const auto v = StrToNumber(init);
      // Limits apply to the value as written in the file, before scaling: INIT 2.5 with multiplier
      // 0.1 is checked as 2.5 and stored as 25.
      if (!v || !InLimits(p, *v)) return false;
      PutBigEndian(at, n, quint64(qint64(std::llround(*v / multi))));
      return true;
    }
    case zBcd: {
      QString digits;
      // More than three bytes of digits are handled as 64-bit integers, with the limits read again
      // from their texts and without the multiplier. A trailing H on the maximum makes both limits
      // hexadecimal.
      if (n > 3) {
        bool ok = false;
        const bool hex = p.StrMax.endsWith(u'H');
        const qint64 v = init.toLongLong(&ok);
        const qint64 lo = p.StrMin.chopped(hex ? 1 : 0).toLongLong(nullptr, hex ? 16 : 10);
        const qint64 hi = p.StrMax.chopped(hex ? 1 : 0).toLongLong(nullptr, hex ? 16 : 10);
        if (!ok || v < lo || v > hi) return false;
        digits = init;
      } else {
        const auto v = StrToNumber(init);
        if (!v || !InLimits(p, *v)) return false;
        digits = QString::number(qint64(std::llround(*v / multi)));
      }
      // Exactly two digits per byte: shorter numbers get leading zeros, longer ones lose their
      // leading digits.
      digits = digits.rightJustified(2 * n, u'0').right(2 * n);
      // Reading a pair of decimal digits as hexadecimal puts one digit into each half byte, so
      // 0123 is stored as 01 23.
      for (int i = 0; i < n; ++i) at[i] = quint8(digits.mid(2 * i, 2).toUInt(nullptr, 16));
      return true;
    }
    case zB:
      // The INIT text is not read for this format: the field becomes zero, and the value is
      // refused only when the limits exclude 0.
      if (!InLimits(p, 0)) return false;
      std::fill(at, at + n, 0);
      return true;
    case zText: {
      // The first byte holds the text length, which leaves n - 1 bytes for characters. The
      // untrimmed text is used, so blanks at its ends are kept; the rest of the field is zeroed.
      const QByteArray t = core::ToCp1250(p.StrInit).left(n - 1);
      std::fill(at, at + n, 0);
      at[0] = quint8(t.size());
      std::copy(t.begin(), t.end(), at + 1);
      return true;
    }
    case zIP: {
      // Exactly four parts are required. A part that is no number is stored as 0, while one above
      // 255 refuses the value.
      const QStringList parts = init.split(u'.');
      if (parts.size() != 4 || n < 4) return false;
      for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok);
        if (ok && v > 0xFF) return false;  // out of range, not its low bits
        at[i] = quint8(v);
      }
      return true;
    }
    case zChar: {
      // No length byte here: the field is filled to its end with the character 0 and longer text
      // is cut. AB in four bytes becomes AB00.
      const QByteArray t = core::ToCp1250(p.StrInit).leftJustified(n, '0', true);
      std::copy(t.begin(), t.end(), at);
      return true;
    }
    case zMac: {
      const QStringList parts = init.split(u':');
      if (parts.size() != 6 || n < 6) return false;
      for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok, 16);
        if (ok && v > 0xFF) return false;  // out of range, not its low bits
        at[i] = quint8(v);
      }
      return true;
    }
    default:
      return true;
  }
}

// The answer is not checked here; callers must reject anything outside 1 to ModuleCount, which
// includes the 0 given when no chooser is set.
int ChooseEntry(const TOldBlocks &b) { return OnChooseOldModuleType ? OnChooseOldModuleType(b.Shortcut) : 0; }

network::TOldModule ToOld(const TModuleEntry &e) {
  network::TOldModule m;
  // A table entry may list no id at all; 0 then stands for the missing one.
  m.FirstId = e.idmod.PocetModulu > 0 ? e.idmod.PoleId[0] : 0;
  m.com = e.com;
  m.eth = e.eth;
  m.typaddr = e.typaddr;
  m.numaddr = e.numaddr;
  m.TypNet = e.TypNet;
  m.AutoRelay = e.TypRetrTab == tabAuto;
  return m;
}

// May change the block: when the stored type is unknown, the chosen entry's first id is written to
// byte 47, where LoadOldBlockDefaults picks it up. An empty result means no valid choice was made.
QString ModuleParPath(TOldBlocks &b) {
  int n = FindModuleEntry(b.ModuleId());
  if (n == 0) {
    n = ChooseEntry(b);
    if (n < 1 || n > ModuleCount) return {};
    b.Basic[47] = ModuleTable[n - 1].idmod.PoleId[0];
  }
  return ParConfigDir() + ModuleTable[n - 1].RfFile + QStringLiteral(".PAR");
}

// The protocol file of a port; empty when LISTCOM.PAR cannot be read.
QString ProtocolParPath(quint16 id) {
  TVlastnostiPar state;
  QString file;
  const QString list = ParConfigDir() + QStringLiteral("LISTCOM.PAR");
  if (!HasData(list)) {
    core::ShowFileNotFound(list);
    return {};
  }
  const bool ok =
      ReadParBlocks(list, ListComParFile, QStringLiteral("PROTOKOL"), state, [&](const TEditPar &p) {
        // The first entry with the id wins, but the list is read to its end, so an error further
        // down still makes the lookup fail.
        if (file.isEmpty() && p.ProtID == id) file = p.ProtFile;
        return true;
      });
  if (!ok) return {};
  // An id that the list does not contain is no failure: a common file for unknown protocols is
  // used.
  return ParConfigDir() + (file.isEmpty() ? QStringLiteral("Neznamy.par") : file);
}

}  // namespace

bool LoadOldBlockDefaults(TOldBlocks &b, TOdkudBuf source, bool ask) {
  // The question is asked only for the basic block; the extended block follows the type already in
  // the record.
  if (ask && source != bufE) {
    const int n = ChooseEntry(b);
    // Cancel ends here: the file lookup would ask the same question again.
    if (n < 1 || n > ModuleCount) return false;
    CurrentModuleIndex = n;
    b.Basic[47] = ModuleTable[n - 1].idmod.PoleId[0];
  }
  const QString path = ModuleParPath(b);
  if (path.isEmpty()) return false;
  if (!HasData(path)) {
    core::ShowFileNotFound(path);
    return false;
  }
  const quint8 moduleId = b.Basic[47];
  // Starting with a tail of 1 makes the final length 0 when no parameter matches.
  int length = 0, tail = 1;
  TVlastnostiPar state;
  const bool ok =
      ReadParBlocks(path, ModuleParFile, QStringLiteral("PARAMETR"), state, [&](const TEditPar &p) {
        if (p.OdkudBuf != source) return true;
        // The block length is the end of the parameter that lies furthest: position 120 with
        // length 2 gives 120 + 2 - 1 = 121 bytes. Position and length must come from the same
        // parameter.
        if (p.Pozice > length) length = p.Pozice, tail = p.Delka;
        return StoreOldInitValue(b, p, 0, false);
      });
  // The module type is what the defaults were read for: the file's INIT of
  // the module id must not take it away (a second question would follow).
  b.Basic[47] = moduleId;
  // The lengths below stay unchanged on an error, but values stored before it remain in the block.
  if (!ok) {
    TellOncePerAction(ParSyntaxErrorText(state));
    return false;
  }
  if (source == bufE) {
    b.ExtendedLength = quint16(length + tail - 1);
  } else {
    b.BasicLength = quint16(length + tail - 1);
    // The relay length must match the four default bytes set on the next line.
    b.RelayLength = 4;
    b.RelayTable = QByteArray::fromHex("FF86FF80");
    const int n = FindModuleIndex(b.ModuleId());
    b.RelayFlags = n <= ModuleCount && ModuleTable[n - 1].TypRetrTab == tabAuto ? 0x10 : 0;
  }
  return true;
}

bool LoadOldPortDefaults(TOldBlocks &b, int port, bool all) {
  if (port < 1 || port > TOldBlocks::PortCount) return false;
  // Each port's 9-byte group begins with the protocol id, high byte first. Port 1's group starts
  // at byte 98, port 3's at 116.
  const int at = 98 + 9 * (port - 1);
  const QString path = ProtocolParPath(quint16(b.Basic[at] << 8 | b.Basic[at + 1]));
  if (path.isEmpty()) return false;
  if (!HasData(path)) {
    core::ShowFileNotFound(path);
    return false;
  }
  int length = 0, tail = 1;
  TVlastnostiPar state;
  const bool ok =
      ReadParBlocks(path, ProtoParFile, QStringLiteral("PARAMETR"), state, [&](const TEditPar &p) {
        // The port length counts parameters of the port block only, although the same file also
        // describes bytes in the basic block.
        if (p.OdkudBuf == bufCom && p.Pozice > length) length = p.Pozice, tail = p.Delka;
        // Without all, the basic block stays as it is and only the port's own block receives
        // defaults.
        if (!all && p.OdkudBuf != bufCom) return true;
        // Ports above 6 have no section of their own: their port block is
        // filled, their basic-block group is not.
        if (port > 6 && p.OdkudBuf != bufCom) return true;
        return StoreOldInitValue(b, p, port, true);
      });
  if (!ok) {
    TellOncePerAction(ParSyntaxErrorText(state));
    return false;
  }
  b.PortLength[port - 1] = quint16(length + tail - 1);
  return true;
}

bool SaveOldBlocksToDb(network::TDBXML &db, const TOldBlocks &b, QString *error) {
  // The type is checked before the shared image is touched, so this early return has nothing to
  // restore.
  const int entry = FindModuleEntry(b.ModuleId());
  if (entry == 0) {
    if (error) *error = QStringLiteral("Unknown module type %1.").arg(b.ModuleId());
    return false;
  }
  // The editor's store routines read the station image: the record's blocks
  // go there for the time of the store, so the record holds exactly the
  // texts the editor would store; what was being edited comes back after.
  const TImageSnapshot kept = TakeImageSnapshot();
  // These globals are kept separately from the snapshot. Nothing between here and the restoring
  // lines may return early, or the editor would go on with the record's data.
  const quint8 keptSection = ParamSection;
  const int keptModule = CurrentModuleIndex;
  const bool keptStamp = network::DbStampOnChange;
  std::copy(b.Basic.begin(), b.Basic.end(), BasicConfigBlock.begin());
  std::copy(b.Extended.begin(), b.Extended.end(), ExtendedConfigBlock.begin());
  for (int j = 0; j < TOldBlocks::PortCount; ++j) {
    std::copy(b.Ports[j].begin(), b.Ports[j].end(), PortConfigBlocks[size_t(j)].begin());
    // The image counts its port lengths from 1, the record's blocks from 0.
    StationImage.PortLength[size_t(j + 1)] = b.PortLength[j];
  }
  StationImage.BasicLength = b.BasicLength;
  StationImage.ExtendedLength = b.ExtendedLength;
  CurrentModuleIndex = entry;
  // Section 0 keeps AdjustPortParamPos from moving positions to a port while the basic and
  // extended blocks are stored.
  ParamSection = 0;

  const bool ok = SaveVfExToDb(db, b.BasicLength, b.ExtendedLength, error);
  bool portsOk = true;
  const TModuleEntry &e = ModuleTable[entry - 1];
  const int ports = qMin<int>(e.com + e.eth, TOldBlocks::PortCount);
  // A port whose protocol file is missing loses only its own section.
  for (int j = 1; ok && j <= ports; ++j) {
    // The first e.com ports use their own number as section, the remaining ones share section 10.
    // With com 2 and eth 1 the sections are 1, 2 and 10.
    ParamSection = quint8(j <= e.com ? j : 10);
    QString why;
    if (!SavePortParamsToDb(db, j, b.PortLength[j - 1], &why)) {
      // A failed port does not stop the others; when several fail, the caller gets the message of
      // the last one.
      if (error) *error = why;
      portsOk = false;
    }
  }

  RestoreImageSnapshot(kept);
  ParamSection = keptSection;
  CurrentModuleIndex = keptModule;
  network::DbStampOnChange = keptStamp;
  return ok && portsOk;
}

namespace {

class OldView : public network::OldParamsView {
 public:
  std::optional<network::TOldModule> FindModule(quint8 id) const override {
    const int n = FindModuleEntry(id);
    if (n == 0) return std::nullopt;
    return ToOld(ModuleTable[n - 1]);
  }
  network::TOldModule FirstModule() const override {
    return ModuleCount > 0 ? ToOld(ModuleTable[0]) : network::TOldModule();
  }
  bool ProtocolNeedsRoutingTable(quint16 id) const override {
    for (int i = 0; i < core::ProtocolAddrRuleCount; ++i)
      if (core::ProtocolAddrRules[i].Id == id) return core::ProtocolAddrRules[i].VyzadujeSmertab;
    return false;
  }
  bool LoadBlockDefaults(TOldBlocks &b, bool extended, bool ask) override {
    return LoadOldBlockDefaults(b, extended ? bufE : bufModem, ask);
  }
  // Passes all as false, so the basic block taken from the old record is not overwritten by the
  // protocol's defaults.
  bool LoadPortDefaults(TOldBlocks &b, int port) override { return LoadOldPortDefaults(b, port, false); }
  bool SaveBlocks(network::TDBXML &db, const TOldBlocks &b, QString *error) override {
    return SaveOldBlocksToDb(db, b, error);
  }
};

}  // namespace

void InstallOldParamsView() {
  // Static because the network side keeps a pointer to it beyond this call; calling again installs
  // the same object.
  static OldView view;
  network::SetOldParamsView(&view);
}

}  // namespace params
