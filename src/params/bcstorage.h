#pragma once
// Block configurations of the station being edited: the record of all
// blocks (`TInfoBC`, instance `BcInfo` in stationimage.h), their storage in
// the network database, the 0x90 items that ask a station for a block and
// carry block bytes to it, the parse of a write's per-block results and the
// texts of block configuration errors.

#include <QList>
#include <QString>

#include "core/arrayofbyte.h"
#include "params/stationimage.h"

namespace network {
class TDBXML;
}

namespace params {

struct TSeznamParametru;

void ClearBcInfo(TInfoBC &info);
void AddBcBlock(TInfoBC &info);
// False for a block of no bytes, framed or not: one the station reported it
// does not have and nobody has edited since. Such a block is neither
// written to the station nor stored.
bool BcBlockHoldsData(const TStanConfData &block);

// In a section stored by an earlier version: it holds "<name>_S<s>" or
// "<name>_S<s>_O1" of some description of the file with that block type,
// and structure s was not removed there.
bool BcStructureInDb(network::TDBXML &db, const QByteArray &section, int fileIdx, quint16 bcType, int s);
// Builds every block of the current record of Db (network::Dbf1 by
// default) from the module's and the ports' description files.
void LoadBcFromDb(TInfoBC &info);
void LoadBcFromDb(TInfoBC &info, network::TDBXML &db);
// Writes every block of BcInfo into the current record; blocks end framed.
void SaveBcToDb();
void SaveBcToDb(network::TDBXML &db);

// The field that marks a block stored with a field for every value it
// holds, an empty one too, and none for a value removed ("Bc7M1"). A block
// without it was stored by an earlier version, which emptied the fields of
// removed values.
QByteArray BcBlockMarker(quint16 type, quint16 mainId);
// Writes an unframed block into its section of the current record of Db
// (values, instance counts of its structures, the marker) and removes the
// fields of values it no longer holds. False, with nothing written, when
// the block holds no data or does not read against the description file File.
bool StoreBcBlock(network::TDBXML &db, const TStanConfData &block, int file);
// When Db's current record holds Block (its ids set) stored with the
// marker: Block becomes exactly what the record holds (the refused fields
// named after "ErrBC" when a value does not fit its description), true. False, Block unchanged, for a
// record without the marker. With Problem given nothing is shown: Problem
// gets that text when the block did not come out whole, else is emptied.
bool LoadMarkedBcBlock(network::TDBXML &db, TStanConfData &block, int file, QString *problem = nullptr);
// Whether a field of a record section belongs to a block configuration
// described by File: a value, a structure's instance count or a marker.
bool IsBcStoreField(int file, const QString &name);
// Whether the section holds any such field of the block of Type and MainId.
bool SectionHoldsBcBlock(network::TDBXML &db, const QByteArray &section, int file, quint16 type,
                         quint16 mainId);

// The message for the fields of a block's values that it refused.
QString BcRefusedText(const QStringList &names);
// How a message names the block of a heading row: the row's caption as the
// editor shows it, or the block's key ("Bc7M1") when the row has none.
QString BcBlockName(const TEditPar &header);

void SplitNameValue(const QString &line, QString &name, QString &value);

// Request builders. Pos is the position of the last byte written (from 1);
// each byte advances it first. Past the request buffer: ConvertError.
void PutByte(core::Pole2048 &request, quint16 &pos, quint8 value);
void PutNibbles(core::Pole2048 &request, quint16 &pos, quint8 value);
// One read item (25 bytes) for the block at PocetHotovychBc.
void AddBcReadItem(const TInfoBC &info, core::Pole2048 &request, quint16 &pos);
void AddBcWriteHeader(core::Pole2048 &request, quint16 &pos, const TInfoBC &info, quint16 offset,
                      quint16 &countPos, quint16 &lengthPos);
// Chunks up to position 1014, then the end marker A0 00 03 01 01 and 0x01
// when the last block's end is in this request, else 0x00. Blocks without
// data are passed over.
void AddBcWriteChunks(core::Pole2048 &request, quint16 &pos, TInfoBC &info, quint16 &offset);
// 01 06 and the two stamp bytes of the last read; Pos = 4, the last of them.
void InitWriteRequest(core::Pole2048 &request, quint16 &pos);
constexpr int BcChunkLimit = 1014;

// The station's verdict on one written block.
struct TVysledkyUlozBc {
  quint16 BcType = 0;
  quint8 Status = 0;
  quint16 MainId = 0;
  quint16 BcSubsId = 0;
  bool operator==(const TVysledkyUlozBc &) const = default;
};
// The 0x90 items of the write reply in the link's ReplyBuffer.
void ParseBcWriteResults(QList<TVysledkyUlozBc> &results);
// The same over reply bytes (from 1: class, code, status...).
void ParseBcWriteResults(const quint8 *reply, int replyLength, QList<TVysledkyUlozBc> &results);
bool FindBcResult(const QList<TVysledkyUlozBc> &results, quint16 bcType, quint8 subsId, quint8 &status);

QString BcErrorText(quint8 code);

// The structure nodes around member Index of File, the outermost first: the
// node each refers to is the last one of its number before it, as the block
// takes them.
QList<int> StructureChain(const TSeznamParametru &file, qsizetype index);

}  // namespace params
