#pragma once
// The station being edited: its raw configuration blocks, the copies taken
// from the network database, the parameter image `StationImage` and the
// block configurations `BcInfo`. There is one station being edited at a
// time; everything lives in one state object so that a nested read, the
// comparison or the installation can take it aside whole and put it back.
//
// Raw blocks keep the layout of configblocks.h: byte n (from 1) is
// element n - 1. The per-entry arrays of `TProm98` keep their 1-based
// numbering: element 0 is not used.

#include <QString>
#include <QtGlobal>
#include <array>
#include <map>
#include <vector>

#include "params/editpar.h"
#include "params/stanconfdata.h"

namespace params {

constexpr int BasicConfigBlockSize = 1000;
constexpr int ExtendedConfigBlockSize = 1000;
constexpr int FeatureBlockSize = 1000;
constexpr int PortConfigBlockCount = 15;
constexpr int PortConfigBlockSize = 300;
constexpr int ModuleTypeIdByte = 48;
constexpr int MaxAddrEntries = 20;
constexpr int MaxRelayTables = 20;
constexpr int ParamListRows = 500;

using TConfigBlockBytes = std::array<quint8, BasicConfigBlockSize>;
using TPortConfigBlocks = std::array<std::array<quint8, PortConfigBlockSize>, PortConfigBlockCount>;

// One routing table: bytes 1..Delka of Data, the last one the table id.
struct TDataST1 {
  std::array<quint8, 256> Data{};
  quint8 Delka = 0;
  bool Pozadovana = false;
  bool Exist = false;
};
using TSmerTab = std::array<TDataST1, PortConfigBlockCount + 1>;  // ports 1..15
// What a routing table of 1 to 3 bytes is written to the station as, and so
// what the parameter editor shows for it: kind and ID shown are those sent.
constexpr std::array<quint8, 4> ShortRouteTableDefault{0x01, 0xFF, 0x90, 0x01};

// One relay table; Data[1..Count] are its bytes.
struct TRelayRec {
  bool Exist = false;
  quint8 Kind = 0;   // low nibble of the section tag; 0 the station's own
  quint8 Flags = 0;  // bit 4: automatic relay table
  quint16 NetAddr = 0;
  quint8 Count = 0;
  std::array<quint8, 256> Data{};
};
// What a relay table without bytes is written as.
constexpr std::array<quint8, 4> DefaultRelayTable{0xFF, 0x86, 0xFF, 0x80};

using TListPole = std::array<QString, ParamListRows + 1>;  // rows 1..500
using TListJedn = TListPole;

struct TProm98 {
  std::array<quint16, MaxAddrEntries + 1> AddrNa{};
  std::array<quint16, MaxAddrEntries + 1> AddrIa{};
  std::array<quint8, MaxAddrEntries + 1> AddrRoute{};
  quint8 AddrCount = 0;
  bool EthPortsKnown = false;
  TConfigBlockBytes ReadBasicBlock{};
  TConfigBlockBytes ReadExtendedBlock{};
  TPortConfigBlocks ReadPortBlocks{};
  quint8 CurrentPort = 0;  // 0 the basic block, else the port 1..15
  quint16 BasicLength = 0;
  quint16 ExtendedLength = 0;
  quint16 FeatureLength = 0;  // 0: the station sent no feature block
  quint16 DbBasicLength = 0;
  quint16 DbExtendedLength = 0;
  std::array<quint16, PortConfigBlockCount + 1> PortLength{};
  std::array<quint16, PortConfigBlockCount + 1> DbPortLength{};
  std::array<TListPole, 4> ParamTexts;
  TListJedn ParamUnits;
  std::array<bool, PortConfigBlockCount + 1> PortPresent{};
  TSmerTab RouteTables{};
  TSmerTab DbRouteTables{};
  TSmerTab SavedRouteTables{};
  std::array<TRelayRec, MaxRelayTables + 1> RelayTables{};
  std::array<TRelayRec, MaxRelayTables + 1> DbRelayTables{};
  quint8 RelayCount = 1;
  std::array<quint8, 2> ReadStamp{};
  // Year (two digits), month, day, a byte not used here, hour, minute, second.
  std::array<quint8, 7> StationClock{};
};

// The state of a block configuration transfer.
enum TStavInfoBc : quint8 {
  bcInfoRozpracovano,
  bctInfoChybaCRC,
  bcInfoHotovo,
  bcInfoChybaIdx,
  bcNeznamaStruktura,
  bcChybaStatus
};

// The block configurations of the station being edited. DataBC and IdxRam
// always have the same length.
struct TInfoBC {
  qint32 PocetZpracovavanychBc = 0;  // blocks being read
  qint32 PocetHotovychBc = 0;        // index of the block in transfer; blocks finished
  qint32 CelkemBCKonfiguraci = 0;    // blocks present
  std::vector<TStanConfData> DataBC;
  std::vector<qint32> IdxRam;  // file of block i in ParamFiles
  // Blocks that refused values their record holds, by port, type and main
  // id, with their unframed bytes as loaded: saved unchanged, they would
  // put defaults over what the record holds.
  std::map<std::array<quint16, 3>, QByteArray> NotWhole;
  TStavInfoBc Vysledek = bcInfoRozpracovano;
  quint8 Stav = 0;  // the station's status of a failed block
  bool Prazdna = false;
};

struct TImageState {
  TConfigBlockBytes BasicConfigBlock{};
  TConfigBlockBytes ExtendedConfigBlock{};
  TPortConfigBlocks PortConfigBlocks{};
  TConfigBlockBytes FeatureBlock{};
  TConfigBlockBytes DbBasicConfigBlock{};
  TConfigBlockBytes DbExtendedConfigBlock{};
  TPortConfigBlocks DbPortConfigBlocks{};
  TConfigBlockBytes LastWrittenBasicBlock{};
  TConfigBlockBytes LastWrittenExtendedBlock{};
  quint8 ReadModuleId = 0;
  // The editor's section: 0 basic, 1-6 serial port n, 7 CIO, 8 factory,
  // 9 Ethernet, 10 an Ethernet port page.
  quint8 ParamSection = 0;
  TProm98 StationImage;
  TInfoBC BcInfo;
  // The station's text of the last refused configuration read, and of the
  // last refused second request (a station of more than three ports); kept
  // until a later refusal replaces them.
  QString LastConfigReadError;
  QString LastStationErrorText;
};

TImageState &ImageState();
// Everything back to the start of the run (one relay table, nothing read).
void ResetImageState();

// What a nested read, the comparison or the installation takes aside: the
// three raw blocks and the whole record.
struct TImageSnapshot {
  TConfigBlockBytes BasicConfigBlock;
  TConfigBlockBytes ExtendedConfigBlock;
  TPortConfigBlocks PortConfigBlocks;
  TProm98 StationImage;
};
TImageSnapshot TakeImageSnapshot();
void RestoreImageSnapshot(const TImageSnapshot &snapshot);

inline TConfigBlockBytes &BasicConfigBlock = ImageState().BasicConfigBlock;
inline TConfigBlockBytes &ExtendedConfigBlock = ImageState().ExtendedConfigBlock;
inline TPortConfigBlocks &PortConfigBlocks = ImageState().PortConfigBlocks;
inline TConfigBlockBytes &FeatureBlock = ImageState().FeatureBlock;
inline TConfigBlockBytes &DbBasicConfigBlock = ImageState().DbBasicConfigBlock;
inline TConfigBlockBytes &DbExtendedConfigBlock = ImageState().DbExtendedConfigBlock;
inline TPortConfigBlocks &DbPortConfigBlocks = ImageState().DbPortConfigBlocks;
inline TConfigBlockBytes &LastWrittenBasicBlock = ImageState().LastWrittenBasicBlock;
inline TConfigBlockBytes &LastWrittenExtendedBlock = ImageState().LastWrittenExtendedBlock;
inline quint8 &ReadModuleId = ImageState().ReadModuleId;
inline quint8 &ParamSection = ImageState().ParamSection;
inline TProm98 &StationImage = ImageState().StationImage;
inline TInfoBC &BcInfo = ImageState().BcInfo;
inline QString &LastConfigReadError = ImageState().LastConfigReadError;
inline QString &LastStationErrorText = ImageState().LastStationErrorText;

// The three blocks as they are become the reference of the record's
// changes: what was read, loaded or stored, no edit.
void TakeBlocksAsRead();

// The Len value bytes at a description's position: a block and a 1-based
// offset. Port offsets run on through the following ports' blocks (300
// bytes each). nullptr when the bytes do not lie inside one block.
quint8 *ConfigBytes(const TParPos &pos, int len);

// The shown year of a two-digit clock year: 2000 + year below 90, else 1900 + year.
int ClockYear(quint8 twoDigitYear);

}  // namespace params
