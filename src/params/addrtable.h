#pragma once
// The station's address table: which addresses are valid for its module
// type, the working list of interface addresses in use in the network
// being edited, and the table compacted and encoded into the basic block.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace params {

// By the address type of the edited module (byte 48).
bool IsValidNa(quint16 na);
bool IsValidIa(quint16 ia, quint16 na);
QString NaRangeText();
QString IaRangeText(quint16 na);
// The text left-padded with "0" to four hex digits; 0 when it is no number.
// Ok (when given) is False for a text that is not one to four hex digits;
// the result is then 0.
quint16 HexTextToWord(const QString &text, bool *ok = nullptr);

// The interface addresses used in the network being edited.
QList<quint16> &AddrWorkList();
void InitWorkList();  // a copy of the active network's IA list
bool IsIaFree(quint16 ia);
void FirstFreeIa(quint16 &ia);
void PridejLogAdresuDoPracSeznamu(quint16 ia);
void NahradLogAdresuVPracSeznamu(quint16 oldIa, quint16 newIa);
void OdeberLogAdresuZPracSeznamu(quint16 ia);
// The check of every place an IA is given (the address dialog, the records
// editor's address grid): an IA of the active network that Used holds is
// another station's, unless it is the one the address had (Own; 0 for a
// new address). The message that refuses it; empty when it may be given.
QString IaInUseMessage(const QList<quint16> &used, quint16 na, quint16 ia, quint16 own);

// Entries 1 .. the module's NUMADDR.
int ModuleAddrCount();
bool IsEntryUsed(int i);
bool FindFreeEntry(int &i);
void CompactAddrTable();
// Into the basic block from the position of "ADR1"; False with a message
// when the module file or the parameter is missing.
bool EncodeAddrTable();

// One row of the per-port address list.
struct TAddrListRow {
  int Entry = 0;  // address-table entry, from 1
  int Port = 0;
  QString Na, Ret, Exist, Ia, PortText, Protocol;
};
// Entries in use whose port the module has; False when the module's
// address format is unknown.
bool BuildAddressList(QList<TAddrListRow> &rows);
// Frees entry J (NA 0x8200, IA the port) and drops its IA from the working
// list; the table is compacted and encoded.
void RemoveAddressEntry(int j);

}  // namespace params
