#pragma once
// The IEC 60870-5-101/104 table of a port of protocol 68: records pairing
// an IOA of the 104 side with one of the 101 side under a type, with two
// flags, and logical equations over the records. The block that holds it
// (7-byte part header, payload with MAGIC, records, the equations as a
// nibble stream and a CRC-32), the equation compiler and printer, the type
// list and the table's text file. All pure; the window calls them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

namespace extconf {

constexpr int MaxIecRecords = 220;
constexpr quint32 IecMagic = 0x20080729;
constexpr int MaxIecTypes = 256;

struct TIecRecord {
  quint8 Type = 0;
  qint32 IOA104 = 0;
  qint32 IOA101 = 0;
  quint8 IC = 0;
  quint8 IA = 0;
  bool operator==(const TIecRecord &) const = default;
};

struct TRovnice1 {
  QByteArray Data;    // operand: record index from 0; operator: its code
  QByteArray TypDat;  // 1 operand, 0 operator
  bool operator==(const TRovnice1 &) const = default;
};
using TDataRovnice = QList<TRovnice1>;

struct TIecTable {
  int PocZaznamu = 0;
  std::array<TIecRecord, MaxIecRecords + 1> Zaznam{};  // [1..220]
  TDataRovnice Rovnice;
  int PocetRovnic = 0;
  QByteArray BlockData;
  int BlockRecords = 0;  // records the last decoded block holds, past 220 included
  void Clear() { *this = TIecTable{}; }
};

bool IsUnaryOperator(int code);

// One part of a block (from its format byte) added to the table's
// BlockData. Complete: the block is whole, passed its checks and is
// decoded into the table. Error: "CRC error" or "Wrong value for MAGIC"
// when a whole block fails its checks. A part that does not continue the
// block is ignored. A block of more than 220 records decodes its first
// 220 and says so in Error; BlockRecords keeps the block's own count.
void DecodeIecPart(TIecTable &table, const QByteArray &part, bool &complete, QString *error = nullptr);

TDataRovnice DecodeEquations(const QByteArray &bytes);
QByteArray EncodeEquations(const TDataRovnice &equations, int first, int maxCount, int *encoded = nullptr);

// The single-part block of the records and the equations; empty when its
// payload would not fit the 16-bit lengths of the header.
QByteArray WriteIecBlock(const QList<TIecRecord> &records, const TDataRovnice &equations);

// --- the equation compiler
enum TEquationError : int {
  eqOk = 0,
  eqSourceOpen = 1,
  eqSourceClose = 2,
  eqSourceMissing = 3,
  eqSourceIndex = 4,
  eqOperator = 5,
  eqTargetOpen = 6,
  eqTargetMissing = 7,
  eqTargetIndex = 8,
  eqTargetClose = 9,
  eqNoTarget = 10,  // the text ends before "=" and its target
};
QString EquationErrorText(int error);
int FindEquationOperator(const QString &text, int *length = nullptr);
int FindIoa101(const TIecTable &table, qint32 value);
int FindIoa104(const TIecTable &table, qint32 value);
// A text without any characters gives an equation without elements.
TRovnice1 CompileEquation(const TIecTable &table, const QString &text, int &error);
QString PrintEquation(const TIecTable &table, const TRovnice1 &equation);
// Six hex digits as a 24-bit number: shorter counts as padded with zeros,
// only the first six count, a character that is no hex digit counts as 0.
qint32 HexAddress(const QString &text);

// --- the type list "IEC10XDB.PAR"
struct TIecTypeInfo {
  quint8 Id = 0;
  QString Name;
  QString Hint;
};
// At most 256 entries; further lines are not read.
QList<TIecTypeInfo> ParseIecTypes(const QByteArray &fileBytes);
// "Name (Id)"; a type not in the list: " (Id)".
QString IecTypeCellText(const QList<TIecTypeInfo> &types, quint8 type);
int FindIecType(const QList<TIecTypeInfo> &types, quint8 type);
// The number between the first blank (+1 character) and the last character.
quint8 IecTypeFromCellText(const QString &text);
QString IecFlagsText(bool ic, bool ia);
QString IecAddressText(qint32 address);

// --- the table's text file
QByteArray WriteIecTableText(const TIecTable &table, const QStringList &equationRows);
// False with Error ("Line n - missing delimiter.") and nothing changed.
bool ReadIecTableText(const QByteArray &fileBytes, TIecTable &table, QStringList &equationRows,
                      QString *error);

}  // namespace extconf
