#pragma once
// One block configuration of a station, or one fixed configuration
// section: its raw bytes, the templates built from its descriptions and the
// bytes parsed into name=value pairs. It remembers whether bytes and pairs
// still agree: every byte added clears Consistent.

#include <QStringList>
#include <memory>
#include <vector>

#include "core/arrayofbyte.h"
#include "core/arrayofword.h"
#include "params/editpar.h"

namespace params {

enum TStanConfDataType : quint8 { scdNone, scdSection, scdBc };
enum TParamTemplType : quint8 { pttNone, pttParam, pttStructNode };
enum TParamChunkType : quint8 { pctNone, pctParam, pctStructNode, pctStruct };

// CRC-32 of block configuration frames: polynomial 0x04C11DB7 from
// 0xFFFFFFFF over the bytes and four zero bytes, no final inversion.
quint32 BcCrc32(const QByteArray &bytes);

class TParamTempl;
class TParamChunk;

// Lists that own their items.
class TParamTemplList : public std::vector<std::unique_ptr<TParamTempl>> {
 public:
  void Clear() { clear(); }
};

class TParamChunkList : public std::vector<std::unique_ptr<TParamChunk>> {
 public:
  void Clear() { clear(); }
  qint32 GetParamIx(size_t n) const;
};

class TParamTempl {
 public:
  TParamTemplType TemplType = pttNone;
  qint32 EditParIx = -1;  // description number in the file, from 1
  qint32 MpfIx = -1;      // file index in ParamFiles, from 1
  qint32 StructRef = 0;
  TParamTemplList ParamTemplList;

  // The description; nullptr while unset or when the file is gone.
  const TEditPar *Par() const;
};

class TParamChunk {
 public:
  TParamChunkType ChunkType = pctNone;
  const TParamTempl *ParamTempl = nullptr;  // not owned
  qint32 ParamIx = -1;                      // where its data started in the block when parsed
  bool Consistent = false;
  core::TArrayOfByte ByteSeq;  // bytes of its own (counts, lengths, values)
  QStringList ParamPairList;   // name=value, for a parameter
  TParamChunkList ParamChunkList;
};

// A name's instance suffix: _M id, _S numbers (outermost first), _O order.
struct TPostfixDesc {
  core::TArrayOfWord BcMainId;
  core::TArrayOfWord StructHier;
  core::TArrayOfWord Order;
};
// Splits "RATE_M2_S3_O2" into the suffix "_M2_S3_O2" and its numbers.
bool ParsePostfix(const QString &name, QString &suffix, TPostfixDesc &desc);

// Value converters of block configuration parameters by display format.
bool BcBytesToText(const core::TArrayOfByte &bytes, int position, int length, QString &text,
                   const TEditPar &par);
bool BcTextToBytes(const QString &text, const TEditPar &par, int length, bool clear,
                   core::TArrayOfByte &bytes);

class TStanConfData : public core::TArrayOfByte {
 public:
  TStanConfData();
  TStanConfData(const TStanConfData &other);
  TStanConfData &operator=(const TStanConfData &other);
  ~TStanConfData() override;

  QString ClassName() const override { return QStringLiteral("TStanConfData"); }

  int Add(quint8 value) override;

  TStanConfDataType StanConfDataType() const { return FStanConfDataType; }
  quint8 Section() const { return FStanConfDataType == scdSection ? FSection : 0; }
  void SetSection(quint8 section);
  quint16 BcType() const { return FStanConfDataType == scdBc ? FBcType : 65535; }
  quint16 BcMainId() const { return FStanConfDataType == scdBc ? FBcMainId : 65535; }
  quint16 BcSubsId() const { return FStanConfDataType == scdBc ? FBcSubsId : 65535; }
  void SetBcType(quint16 v);
  void SetBcMainId(quint16 v);
  void SetBcSubsId(quint16 v);
  bool Framed() const { return FStanConfDataType == scdBc && FFramed; }
  void SetFramed(bool framed);
  qint32 MpfIx() const { return FMpfIx; }
  bool Consistent() const { return FConsistent; }

  // 01 00 length(2) data CRC-32(4), all big-endian.
  bool AddFrame();
  bool CutOffFrame();

  bool PreassignPar(qint32 mpfIx, bool fillDef);
  bool AssignPar(qint32 mpfIx, bool fillDef);
  bool GetParam1(const QString &paramName, bool addDbSecName, QStringList &list) const;
  bool SetParam1(const QString &paramName, bool clearParamPair, QStringList *list);
  // The instance count of every structure of variable count, as
  // "<node name><suffix>=<count>", the suffix naming the instances of the
  // structures around it ("HOP_M1_S2=1"); the block must be assigned.
  void GetStructCounts(QStringList &list) const;
  // Gives the structure so named at least Count instances (new ones empty).
  bool SetStructCount(const QString &nodeName, int count);
  bool GetDbSecName(QString &name) const;
  bool IsConsistent();

  const TParamTempl &ParamTemplRoot() const { return *FParamTemplRoot; }
  const TParamChunk &ParamChunkRoot() const { return *FParamChunkRoot; }

 protected:
  TStanConfDataType FStanConfDataType = scdNone;
  quint8 FSection = 0;
  quint16 FBcType = 65535, FBcMainId = 65535, FBcSubsId = 65535;
  bool FFramed = false;
  qint32 FMpfIx = -1;
  std::unique_ptr<TParamTempl> FParamTemplRoot;
  std::unique_ptr<TParamChunk> FParamChunkRoot;
  bool FConsistent = false;

 private:
  void resetTrees();
  void idsChanged();
  void rebuildBytes();
};

}  // namespace params
