/*
 * Turns a network database record into the station image: raw configuration blocks plus the
 * decoded address, relay and routing tables. LoadImageFromDb drives the path: it clears the
 * blocks, writes the module type byte, finds the description file by that byte, then passes each
 * stored value through SetParamFromText or writes a default where the record has none. Ports
 * follow the basic and extended blocks, because those blocks hold the protocol numbers that select
 * the port descriptions. The functions share the global blocks, StationImage, ParamSection and the
 * two record lists, so their order matters and ParamSection is put back on every exit. Defaults,
 * imported grid values and the database address page reuse the same helpers.
 */
#include "params/imagefromdb.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

#include "core/conversions.h"
#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "link/connection.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "params/dbstore.h"
#include "params/moduletable.h"
#include "params/paramconversions.h"
#include "params/paramformat.h"
#include "params/paramwindowfill.h"
#include "params/parfile.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/storeparamvalue.h"

namespace params {

// Raw records: a length byte, the flags, two bytes of NA, the data ending with FF 80, and a
// checksum byte. The length counts the data only, so a record has five bytes more than it says.
QList<QByteArray> RelayTableList;
// Raw records: a length byte, the port number, the data and a checksum byte, so three bytes more
// than the length says.
QList<QByteArray> RoutingTableList;

namespace {

QString tr(const char *text) { return core::TranslateText(QString::fromLatin1(text)); }

// Read from the basic block at each call, so the type byte must be in place before anything here
// looks up a description or a module entry.
quint8 imageModuleId() { return BasicConfigBlock[ModuleTypeIdByte - 1]; }

}  // namespace

// A description whose reading stopped at an error lacks what follows it:
// read by it, a record would lose those parameters (and its addresses when
// ADR1 comes after). Told once per action, as a missing file is.
QString ParSyntaxErrorText(const core::ParReadPosition &at) {
  return tr("Syntactic error in file ") + (at.JeInclude ? at.JmenoInc : at.JmenoNormal) + tr(" at line ") +
         QString::number(at.JeInclude ? at.NumLineInc : at.NumLineNormal) + u'.';
}

bool ParFileWhole(int index) {
  const TSeznamParametru *f = ParamFile(index);
  // An index that gives no file passes as whole; the callers here have found the file before they
  // ask.
  if (!f || !f->Chyba) return true;
  // A record loaded aside to be compared has been told of when shown.
  if (!core::ProgramSwitches.PovolitHlaseni) return false;
  TellOncePerAction(ParSyntaxErrorText(f->ErrorAt));
  return false;
}

namespace {

// On false the caller just gives up, as the telling is done here. The name is an output too, and
// callers use it to say which file lacks a parameter.
bool moduleFile(int &index, QString &name) {
  name.clear();
  if (FindOrLoadModuleParFile(ModuleParFile, name, imageModuleId(), index, true)) return ParFileWhole(index);
  TellParFileMissing(name, tr("File can not be loaded") + u' ' + QFileInfo(name).fileName());
  return false;
}

void paramMissing(const QString &name, const QString &file) {
  core::ShowError(tr("Parameter") + u' ' + name + tr("Is is not possible to find in file") + u' ' + file);
}

// A number, hexadecimal when it ends with "H".
int hexSuffixToInt(const QString &text) {
  // "1AH" gives 26 and "26" gives 26. Text that is no number, or too large for an int, gives 0,
  // while a negative number comes through, so callers check the range.
  const QString t = text.trimmed().toUpper();
  if (t.endsWith(u'H')) return t.chopped(1).toInt(nullptr, 16);
  return t.toInt();
}

// Highest byte first: 0x1234 in three bytes is 00 12 34. Bits above the n bytes are lost, so the
// range has to be checked before the call.
void putBytes(quint8 *b, quint32 value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    b[i] = quint8(value);
    value >>= 8;
  }
}
quint32 getBytes(const quint8 *b, int n) {
  quint32 v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
  return v;
}

// A description may write a decimal kind's INIT as any number of its
// language ("0x64", "64H", "0b101"); the value editor reads decimals only.
QString initText(const TEditPar &par) {
  const QString t = par.StrInit.trimmed();
  const bool other = t.endsWith(u'H', Qt::CaseInsensitive) ||
                     (t.size() > 2 && t[0] == u'0' && QStringLiteral("xXbB").contains(t[1]));
  // Seventeen digits carry a double without loss, so "0x64" goes on as "100". A text that cannot
  // be converted is left for the value editor to judge.
  if ((par.Format == zD || par.Format == zsD) && other)
    if (const std::optional<double> v = StrToNumber(t)) return QString::number(*v, 'g', 17);
  return par.StrInit;
}

// False means that the value editor refused the INIT text. Kinds with no default to write here
// leave the block alone and count as success.
bool storeDefault(const TEditPar &par) {
  switch (par.Format) {
    case zH:
    case zD:
    case zB:
    case zText:
    case zIP:
    case zChar:
    case zBcd:
    case zsD:
    case zMac:
    case zHodMin:
      if (par.Zobrazit) {
        bool error = false;
        StoreParamValue(initText(par), par, error);
        return !error;
      }
      // A hidden parameter takes the numeric Init, without the text checks of the value editor.
      SetParamNumber(par, par.Init);
      return true;
    case zVycet: {
      bool found = false;
      int index = 0;
      // Init holds an item's value, not its place in the list. A value that no item has falls back
      // to the first item, as indexes start at 1.
      FindEnumValue(par, std::llround(par.Init), found, index);
      SetEnumIndex(par, found ? index : 1);
      return true;
    }
    default:
      return true;
  }
}

// A short BCD field whose bytes are no decimal number (a station may send
// 06 9C 25) is stored as their hex digits, firmware's update flag as "(u)";
// such a text goes back as those bytes, not through the number it is not.
bool storeBcdDigits(const QString &input, const TEditPar &par) {
  // Returns false without touching the block when the text is not of this form, and the caller
  // then stores it the ordinary way. A hidden field qualifies only with a full bit mask, since
  // whole bytes are overwritten.
  const int n = par.Delka;
  if (n < 1 || n > 3 || par.LabelNode != 0 || (!par.Zobrazit && par.BitMaska != 0xFF)) return false;
  QString text = input.trimmed().toUpper();
  const bool updateFlag = par.JmenoPar == u"VERZEFW" && n == 3 && text.endsWith(u"(U)");
  if (updateFlag) text.chop(3);
  // The shown width may pad it on the left with "0".
  while (text.size() > 2 * n && text.startsWith(u'0')) text.remove(0, 1);
  // At least one digit A to F is required: "069C25" is taken here as 06 9C 25, while "123456" is
  // left to the number path. Only the update flag lets plain decimal digits through.
  static const QRegularExpression digits(QStringLiteral("^[0-9A-F]*[A-F][0-9A-F]*$"));
  if (text.size() != 2 * n || !(updateFlag || digits.match(text).hasMatch())) return false;
  static const QRegularExpression hex(QStringLiteral("^[0-9A-F]*$"));
  if (!hex.match(text).hasMatch()) return false;
  quint8 *b = ConfigBytes(AdjustedParamPos(par), n);
  if (!b) return false;
  HexPairsToBytes(text, b, n);
  // The flag is the top bit of the third byte, which exists because the flag is accepted only for
  // three-byte fields: "010203(U)" becomes 01 02 83.
  if (updateFlag) b[2] |= 0x80;
  return true;
}

// Adds modulo 256. The last byte of a record brings the total to zero, so a whole record is valid
// when this gives 0.
quint8 sum(const QByteArray &r) {
  quint8 s = 0;
  for (char c : r) s = quint8(s + quint8(c));
  return s;
}

}  // namespace

// Two digits stand for one byte: "12345" in four bytes becomes "12345FFF". A longer text is not
// cut.
QString PadWithF(const QString &text, const TEditPar &par) { return text.leftJustified(2 * par.Delka, u'F'); }

// The index returned is 1-based and par is a copy, so changing it leaves the file's description as
// it was. The first match wins, and without a match both outputs keep their values.
bool FindParamByNameUpper(int fileIndex, const QString &name, int &index, TEditPar &par) {
  TSeznamParametru *file = ParamFile(fileIndex);
  if (!file) return false;
  for (int k = 0; k < file->PocetParam(); ++k)
    if (file->Par[k].JmenoPar.toUpper() == name.toUpper()) {
      index = k + 1;
      par = file->Par[k];
      return true;
    }
  return false;
}

// Takes the value as shown and divides it by the multiplier: 50 with Multi 0.1 is stored as 500. A
// multiplier of zero or less counts as 1, which also avoids dividing by zero.
void SetParamNumber(const TEditPar &par, double value) {
  if (par.LabelNode != 0) return;
  const double multi = par.Multi > 0 ? par.Multi : 1.0;
  const int n = qMin<int>(par.Delka, 8);
  if (quint8 *b = ConfigBytes(AdjustedParamPos(par), n)) PutIntBE(std::llround(value / multi), b, n);
}

// Nothing is reported back: a refused value leaves the caller unaware. The file index serves only
// to find the parameter that continues this one.
void SetParamFromText(const TEditPar &par, int fileIndex, const QString &input) {
  if (par.IsBlockConfig()) return;
  QString text = input;
  bool error = false;
  switch (par.Format) {
    case zVycet: {
      bool found = false;
      int index = 0;
      // A stored or imported number past the 64-bit range names no item; refuse it
      // before the conversion (text that is no number still reads as 0).
      const double value = text.trimmed().toDouble();
      // The condition is written as a negated range so that NaN, which fails both comparisons, is
      // refused as well.
      if (!(value > -0x1p63 && value < 0x1p63)) {
        core::CoreLog(tr("Value out of range") + QStringLiteral(": ") + par.JmenoPar + u'=' + text.trimmed());
        return;
      }
      FindEnumValue(par, qint64(value), found, index);
      // Unlike a default, a number that matches no item changes nothing, and the bytes already in
      // the block stay.
      if (found) SetEnumIndex(par, index);
      return;
    }
    // These kinds are not taken from text. After LoadImageFromDb has cleared the blocks, their
    // bytes therefore remain zero unless another parameter covers them.
    case zCharStr:
    case zDLMS:
    case zSpec:
    case zCas:
      return;
    case zIP:
    case zMac:
    case zHodMin:
      StoreParamValue(text, par, error);
      return;
    case zGroup:
      TextToGroupValues(text, par);
      return;
    default:
      break;
  }
  if (par.Format != zText && par.Format != zChar) {
    // Accepts a decimal comma: "12,5" is read as "12.5". Texts and characters were excluded above
    // because a comma is content there.
    const int comma = text.indexOf(u',');
    if (comma >= 0) text[comma] = u'.';
  }
  if (par.Format == zChar) {
    QByteArray decoded;
    // Each "%" with two hex digits is one byte in CP1250: "%41%42" gives "AB". Decoding ends at
    // the first piece of another form, and what follows it is not kept.
    while (text.size() >= 3 && text[0] == u'%') {
      decoded += char(text.mid(1, 2).toUShort(nullptr, 16));
      text.remove(0, 3);
    }
    text = core::FromCp1250(decoded);
  }
  // Long BCD fields are filled to full width on the right with F. Short ones stay unpadded, as
  // storeBcdDigits compares their exact digit count.
  if (par.Format == zBcd && par.Delka > 3) text = PadWithF(text, par);
  if (par.Format == zBcd && storeBcdDigits(text, par)) return;
  // A stored empty text comes back empty; any other is padded as typed.
  if (par.JmenoAppend.isEmpty()) {
    StoreStoredText(text, par, error);
    return;
  }
  int appendedIndex = 0;
  TEditPar appended;
  // When the continuing parameter is not described in this file, the whole text goes to the first
  // one.
  if (!FindParamByNameUpper(fileIndex, par.JmenoAppend, appendedIndex, appended)) {
    StoreStoredText(text, par, error);
    return;
  }
  if (par.Format == zBcd) {
    // A point takes a place in the text but no digit in the field, so it widens the first share by
    // one. With three bytes and one appended, "123.4567" is padded to "123.45670" and splits into
    // "123.456" and "70".
    const int first = 2 * par.Delka + (text.contains(u'.') ? 1 : 0);
    text = text.leftJustified(first + 2 * appended.Delka, u'0');
    StoreParamValue(text.left(first), par, error);
    if (!error) StoreParamValue(text.mid(first), appended, error);
    return;
  }
  // The first field takes one character fewer than its length: with a length of 16, characters 1
  // to 15 go here and the rest to the appended field.
  StoreStoredText(text.left(par.Delka - 1), par, error);
  // The remainder is written only if the appended field ends inside the extended block.
  // ExtendedLength must thus be set before texts are loaded.
  if (appended.Pozice + appended.Delka - 1 <= StationImage.ExtendedLength)
    StoreStoredText(text.mid(par.Delka - 1), appended, error);
}

bool StoreParamDefault(const TEditPar &par) { return storeDefault(par); }

void SetDefaultRelayTable() {
  // Table 1 is the station's own, and its data start at element 1, hence the offset in the copy.
  TRelayRec &own = StationImage.RelayTables[1];
  own.Count = 4;
  std::copy(DefaultRelayTable.cbegin(), DefaultRelayTable.cend(), own.Data.begin() + 1);
  own.Flags = 0x10;
}

// Returns false only when the description is missing or broken; a refused default still gives
// true. lastPos is the 1-based end of the parameter that starts furthest on: position 50 with
// length 4 gives 53.
bool FillBlockDefaults(TOdkudBuf block, int &lastPos, bool defaultRelayTable) {
  lastPos = 0;
  const quint8 section = ParamSection;
  ParamSection = 0;
  int file = 0;
  QString name;
  if (!FindOrLoadModuleParFile(ModuleParFile, name, imageModuleId(), file, true)) {
    TellParFileNotFound(name);
    ParamSection = section;
    return false;
  }
  if (!ParFileWhole(file)) {
    ParamSection = section;
    return false;
  }
  int lastStart = -1;
  bool stopped = false;
  // The type is the one whose description this is, whatever its default:
  // the extended block is filled from the same description after this.
  const quint8 module = imageModuleId();
  for (const TEditPar &par : ParamFile(file)->Par) {
    if (par.OdkudBuf != block) continue;
    if (par.Pozice > lastStart) {
      lastStart = par.Pozice;
      lastPos = par.Pozice + par.Delka - 1;
    }
    // After a refused default no more are stored, but the loop runs on because lastPos needs the
    // remaining descriptions. Parameters whose names begin with MAC keep the bytes they have.
    if (stopped || par.JmenoPar.startsWith(u"MAC")) continue;
    if (!storeDefault(par)) stopped = true;
  }
  BasicConfigBlock[ModuleTypeIdByte - 1] = module;
  if (defaultRelayTable) SetDefaultRelayTable();
  ParamSection = section;
  return true;
}

void DecodeAddrTable() {
  // Every entry is first marked unused, so an early return below leaves no NA of the station
  // decoded before.
  for (int i = 1; i <= MaxAddrEntries; ++i) StationImage.AddrNa[size_t(i)] = 0x8200;
  const int entry = FindModuleEntry(imageModuleId());
  StationImage.AddrCount = entry > 0 ? qMin<int>(ModuleTable[size_t(entry - 1)].numaddr, MaxAddrEntries) : 0;
  TAddrFormat format;
  if (!GetAddrFormat(imageModuleId(), format)) return;
  int file = 0;
  QString name;
  if (!moduleFile(file, name)) return;
  const TEditPar *adr1 = FindParam(file, QStringLiteral("ADR1"));
  if (!adr1) return paramMissing(QStringLiteral("ADR1"), QFileInfo(name).fileName());
  // Without a route mask an entry has no route byte.
  const bool routed = format.RouteMask != 0;
  // With two-byte NA and IA and a route byte an entry takes 5 bytes, so if ADR1 lies at position
  // 10, entry 2 starts at 15. WriteAddrTableFromDb must use the same layout.
  const int width = format.NaSize + format.IaSize + (routed ? 1 : 0);
  int pos = adr1->Pozice;
  // Stops before an entry that would reach past the end of the block.
  for (int i = 1; i <= StationImage.AddrCount && pos + width - 1 <= BasicConfigBlockSize; ++i, pos += width) {
    const quint8 *b = BasicConfigBlock.data() + pos - 1;
    StationImage.AddrNa[size_t(i)] = quint16(getBytes(b, format.NaSize));
    StationImage.AddrIa[size_t(i)] = quint16(getBytes(b + format.NaSize, format.IaSize));
    StationImage.AddrRoute[size_t(i)] = routed ? b[format.NaSize + format.IaSize] : 0;
  }
}

// For a write, a description without ADRUNI is reported and ends the work; for showing, the unique
// number is just skipped and the addresses are still handled.
bool WriteAddrTableFromDb(network::TDBXML &db, bool forWrite) {
  int file = 0;
  QString name;
  if (!moduleFile(file, name)) return false;
  const TEditPar *uni = FindParam(file, QStringLiteral("ADRUNI"));
  if (!uni && forWrite) {
    paramMissing(QStringLiteral("ADRUNI"), QFileInfo(name).fileName());
    return false;
  }
  if (quint8 *b = uni ? ConfigBytes({TConfigBlock::Basic, uni->Pozice}, 3) : nullptr) {
    // A number its three bytes cannot hold is left out, never cut to its low bytes.
    const QString text = db.GetPol("VF", "ADRUNI").trimmed();
    // An empty field is valid and stores zero; only text that is no number or is out of range
    // leaves the bytes alone.
    bool ok = text.isEmpty();
    const qint64 unique = ok ? 0 : text.toLongLong(&ok);
    if (ok && unique >= 0 && unique <= 0xFFFFFF)
      putBytes(b, quint32(unique), 3);
    else
      core::CoreLog(tr("Value out of range") + QStringLiteral(": ADRUNI=") + text);
  }
  TAddrFormat format;
  if (!GetAddrFormat(imageModuleId(), format)) return false;
  const TEditPar *adr1 = FindParam(file, QStringLiteral("ADR1"));
  if (!adr1) {
    // Outside a write, the decoding that follows names it.
    if (forWrite) paramMissing(QStringLiteral("ADR1"), QFileInfo(name).fileName());
    return false;
  }
  const int entry = FindModuleEntry(imageModuleId());
  const int count = entry > 0 ? qMin<int>(ModuleTable[size_t(entry - 1)].numaddr, MaxAddrEntries) : 0;
  const bool routed = format.RouteMask != 0;
  const int width = format.NaSize + format.IaSize + (routed ? 1 : 0);
  int pos = adr1->Pozice;
  for (int n = 1; n <= count && pos + width - 1 <= BasicConfigBlockSize; ++n, pos += width) {
    const QByteArray k = QByteArray::number(n);
    // NA is read as hexadecimal with or without the final H, and only its first four digits count.
    // IA and route are decimal unless they end with H.
    QString na = db.GetPol("VF", "ADR" + k).trimmed().toUpper();
    if (na.endsWith(u'H')) na.chop(1);
    quint8 *b = BasicConfigBlock.data() + pos - 1;
    const int ia = hexSuffixToInt(db.GetPol("VF", "LADR" + k));
    const int route = hexSuffixToInt(db.GetPol("VF", "ROUTTAB" + k));
    // A value its field cannot hold goes as no address, never as its low
    // bits (IA 70000 is not IA 4464).
    if (ia < 0 || ia > 0xFFFF || route < 0 || route > 0xFF) {
      core::CoreLog(
          QStringLiteral("Address entry %1 out of range: IA %2, route %3").arg(n).arg(ia).arg(route));
      std::fill(b, b + width, quint8(0));
      continue;
    }
    putBytes(b, na.left(4).toUInt(nullptr, 16), format.NaSize);
    putBytes(b + format.NaSize, quint32(ia), format.IaSize);
    if (routed) b[format.NaSize + format.IaSize] = quint8(route);
  }
  return true;
}

// Modules of another kind need no frequency and pass. The others need a number from 0 to 999.999,
// and on false the block is unchanged and the user has been told.
bool WriteFrequencyFromDb(network::TDBXML &db) {
  if (qlink::GetModuleKind(imageModuleId()) != 1) return true;
  bool ok = false;
  const double mhz = db.GetPol("VF", "KMITOCET").trimmed().toDouble(&ok);
  const qint64 khz = ok ? std::llround(mhz * 1000) : -1;
  if (khz < 0 || khz > 999999) {
    core::ShowError(tr("Radio frequency out of range: ") + db.GetPol("VF", "KMITOCET").trimmed());
    return false;
  }
  // Stored in kHz as six decimal digits, two to a byte, in bytes 52 to 54: 433.92 becomes 433920
  // and then 43 39 20. Smaller numbers are filled with zeros on the left.
  HexPairsToBytes(QString::number(khz).rightJustified(6, u'0'), BasicConfigBlock.data() + 51, 3);
  return true;
}

bool RelayRecordValid(const QByteArray &r) {
  return !r.isEmpty() && r.size() == quint8(r[0]) + 5 && sum(r) == 0;
}

void ValidateRelayRecords() {
  // Runs backwards so that removing a record does not shift those still to be checked.
  for (int i = int(RelayTableList.size()) - 1; i >= 0; --i) {
    const QByteArray &r = RelayTableList[i];
    // The search starts after the four header bytes. For data 01 02 FF 80 the mark is at index 6,
    // the checksum at 8, and the record is cut to 9 bytes, which must match a length byte of 4.
    const int end = r.indexOf(QByteArray("\xFF\x80", 2), 4);
    bool valid = !r.isEmpty() && end >= 4 && end + 2 < r.size() && RelayRecordValid(r.left(end + 3));
    if (valid)
      RelayTableList[i] = r.left(end + 3);
    else
      RelayTableList.removeAt(i);
  }
}

// The first record with this NA wins; index is left as it was when there is none.
bool FindRelayRecord(quint16 na, int &index) {
  for (int i = 0; i < RelayTableList.size(); ++i) {
    const QByteArray &r = RelayTableList[i];
    if (r.size() >= 4 && quint16(quint8(r[2]) << 8 | quint8(r[3])) == na) {
      index = i;
      return true;
    }
  }
  return false;
}

void LoadRelayTableToImage(quint16 activeNa) {
  // Must come first: the data length below is taken from the record's size, which is exact only
  // after the records have been cut behind their checksum.
  ValidateRelayRecords();
  TRelayRec &own = StationImage.RelayTables[1];
  int index = 0;
  bool found = FindRelayRecord(activeNa, index);
  if (found) {
    const QByteArray &r = RelayTableList[index];
    own.Flags = quint8(r[1]);
    const int m = int(r.size()) - 5;
    for (int i = 0; i < m && i + 1 < int(own.Data.size()); ++i) own.Data[size_t(i + 1)] = quint8(r[4 + i]);
    // Fewer than nine bytes means fewer than four bytes of data, which is no usable table. The
    // record then counts as not found, though its flags have already been taken over.
    if (r.size() < 9)
      found = false;
    else
      own.Count = quint8(m);
  }
  // The default table goes in only when no usable record was found and the image's own table is
  // shorter than four bytes.
  if (!found && own.Count < 4) {
    own.Count = 4;
    std::copy(DefaultRelayTable.cbegin(), DefaultRelayTable.cend(), own.Data.begin() + 1);
    const int entry = FindModuleEntry(imageModuleId());
    const bool automatic = entry > 0 && ModuleTable[size_t(entry - 1)].TypRetrTab == tabAuto;
    own.Flags = automatic ? quint8(own.Flags | 0x10) : quint8(0x10);
  }
}

void ValidateRoutingRecords() {
  for (int i = int(RoutingTableList.size()) - 1; i >= 0; --i) {
    const QByteArray &r = RoutingTableList[i];
    // The port must be 1 to 15, as it later indexes the image's route tables. Bytes after the
    // checksum are tolerated and left out of the sum.
    const bool valid = r.size() >= 3 && r.size() >= quint8(r[0]) + 3 && quint8(r[1]) >= 1 &&
                       quint8(r[1]) <= 15 && sum(r.left(quint8(r[0]) + 3)) == 0;
    if (!valid) RoutingTableList.removeAt(i);
  }
}

void LoadRoutingTablesToImage() {
  ValidateRoutingRecords();
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int p = 1; p <= qMin(com + eth, PortConfigBlockCount); ++p)
    StationImage.RouteTables[size_t(p)].Delka = 0;
  QList<int> taken;
  for (const QByteArray &r : std::as_const(RoutingTableList)) {
    const int port = quint8(r[1]);
    // With several records for one port the first is used and the later ones are ignored.
    if (taken.contains(port)) continue;
    TDataST1 &t = StationImage.RouteTables[size_t(port)];
    // Data is filled from element 1, so Delka is both the length and the index of the last byte. A
    // record with length 3 and port 2 fills elements 1 to 3 of table 2.
    for (int i = 0; i < quint8(r[0]) && t.Delka < 255; ++i) t.Data[size_t(++t.Delka)] = quint8(r[2 + i]);
    taken << port;
  }
}

// Returns how many marked rows were handed over, not how many values were accepted, since
// SetParamFromText reports no failure.
int MoveImportedValues(TParamGrid &grid) {
  if (!grid.ExistImport()) return 0;
  int moved = 0;
  for (int r = 1; r < qMin(grid.Cells()->RowCount(), GridMaxRows); ++r) {
    if (!grid.ImportVybran[size_t(r)]) continue;
    const TEditPar *par = grid.RowParam(r);
    if (!par) continue;
    const QString text = grid.Cells()->Cell(2, r);
    if (par->Format == zVycet) {
      bool found = false;
      int index = 0;
      // The grid shows an item's text but SetParamFromText expects its number, so the text is
      // translated first; one that matches no item goes on as 0.
      FindEnumText(*par, text.trimmed(), found, index);
      const qint64 value = found ? par->ParVycetZobr[index - 1].Hodnota : 0;
      SetParamFromText(*par, grid.LinePole[size_t(r)].IdxRam, QString::number(value));
    } else {
      SetParamFromText(*par, grid.LinePole[size_t(r)].IdxRam, text);
    }
    ++moved;
  }
  return moved;
}

void FillDbAddressPage(TParamPages &pages, network::TDBXML &db) {
  TParamGrid *grid = pages.Grid(QStringLiteral("GridAdrDbf"));
  if (!grid) return;
  controls::StringGridModel *c = grid->Cells();
  for (int r = 0; r <= 20; ++r) grid->PovolenaEditace[size_t(r)] = true;
  c->setFixedRows(1);
  c->setColCount(3);
  if (c->RowCount() < 1) c->setRowCount(1);
  c->setRow(0, {u' ' + tr("NA"), u' ' + tr("IA"), u' ' + tr("Port")});
  // Maps a grid row to its entry number in the record. They differ once an entry is skipped: with
  // entries 1 and 3 in use, row 2 stands for entry 3.
  pages.DbAddrRowEntry = QList<int>(MaxAddrEntries + 1, 0);
  // The record's own type, never the one the image kept from the record
  // shown before: a record without one has no address format.
  int recordModule = 0;
  const bool typed = db.GetModuleId(recordModule) && recordModule > 0 && recordModule <= 0xFF;
  const int entry = typed ? FindModuleEntry(quint32(recordModule)) : 0;
  int row = 0;
  // Every entry is looked at: an unused one between two others is no end.
  for (int n = 1; n <= MaxAddrEntries; ++n) {
    const QByteArray k = QByteArray::number(n);
    if (!db.PolExist("VF", "ADR" + k)) continue;
    QString naText = db.GetPol("VF", "ADR" + k).trimmed().toUpper();
    if (naText.endsWith(u'H')) naText.chop(1);
    const quint16 na = quint16(naText.left(4).toUInt(nullptr, 16));
    const int ia = hexSuffixToInt(db.GetPol("VF", "LADR" + k));
    const int route = hexSuffixToInt(db.GetPol("VF", "ROUTTAB" + k));
    TAddrFormat format;
    if (entry == 0 || !GetAddrFormat(quint32(recordModule), format)) {
      // The row count stays as it was, but no row may go on showing the
      // addresses of the record shown before.
      for (int r = 1; r < c->RowCount(); ++r) c->setRow(r, {});
      return;
    }
    const int com = ModuleTable[size_t(entry - 1)].com, eth = ModuleTable[size_t(entry - 1)].eth;
    // The masked bits of the route hold the port counted from zero: with mask 0x0F, route 0x12
    // gives port 3.
    const int port = (route & format.RouteMask) + 1;
    if (port < 1 || port > com + eth || na == 0 || na == 0xFFFF || na == 0x8200) continue;
    if (ia < 0 || ia > 0xFFFF || route < 0 || route > 0xFF) continue;  // no address, not its low bits
    ++row;
    grid->TypRadku[size_t(row)] = rgAdresy;
    if (row >= c->RowCount()) c->setRowCount(row + 1);
    c->setRow(row, {QStringLiteral("%1").arg(na, 4, 16, QLatin1Char('0')).toUpper(), QString::number(ia),
                    QString::number(port)});
    pages.DbAddrRowEntry[row] = n;
    // The image's address table is filled by row, not by entry number, so it agrees with what the
    // grid shows.
    StationImage.AddrNa[size_t(row)] = na;
    StationImage.AddrIa[size_t(row)] = quint16(ia);
    StationImage.AddrRoute[size_t(row)] = quint8(port <= 15 ? port - 1 : 0);
  }
  // The page ends as a header and twenty rows; the unused ones are blanked so that nothing of an
  // earlier record stays visible.
  c->setRowCount(21);
  for (int r = row + 1; r < 21; ++r) c->setRow(r, {});
}

namespace {

// The descriptions of one file whose block is Block, from the section.
void loadSection(network::TDBXML &db, const QByteArray &section, int file, TOdkudBuf block,
                 QStringList *missing) {
  TSeznamParametru *f = ParamFile(file);
  if (!f) return;
  const bool port = section.startsWith('P');
  for (const TEditPar &par : std::as_const(f->Par)) {
    // Skips descriptions that have no plain value in this block, and factory parameters, which a
    // record does not hold and which must not count as missing.
    if (par.OdkudBuf != block || par.LabelNode != 0 || par.IsBlockConfig() || !par.KeptInRecord()) continue;
    const QByteArray name = par.JmenoPar.toLatin1();
    // A port's "INFO" is the station's own text: never taken from the
    // record, nor counted as missing.
    if (port && name == "INFO") continue;
    // Presence decides, not content: a field stored empty goes on as an empty text and gets no
    // default.
    if (db.PolExist(section, name)) {
      SetParamFromText(par, file, db.GetPol(section, name));
    } else if (section == "VF" && db.PolExist("EX", name)) {
      // A basic parameter kept in "EX" still belongs to the basic block.
      SetParamFromText(par, file, db.GetPol("EX", name));
    } else {
      storeDefault(par);
      // The form "VF:NAME" is what MissingParamLines takes apart again at the colon.
      if (missing) *missing << QString::fromLatin1(section) + u':' + par.JmenoPar;
    }
  }
}

}  // namespace

// Looks the descriptions up again to show their grid text, falling back to the bare name. The
// image must still be that of the loaded record, as its type and port protocols choose the files.
// "P2:X" becomes "(D) Port2:" and the text.
void MissingParamLines(const QStringList &missing, QStringList &basic, QStringList &ports) {
  for (const QString &entry : missing) {
    const qsizetype colon = entry.indexOf(u':');
    const QString section = entry.left(colon), name = entry.mid(colon + 1);
    int file = 0;
    QString path;
    const bool port = section.startsWith(u'P');
    bool found = false;
    if (port) {
      QString protocol;
      found = FindPortProtocolFile(section.mid(1).toInt(), path, protocol) &&
              FindOrLoadParFile(path, ProtoParFile, file);
    } else {
      found = FindOrLoadModuleParFile(ModuleParFile, path, imageModuleId(), file, true);
    }
    const TEditPar *par = found ? FindParam(file, name) : nullptr;
    const QString text = par ? par->Popis : name;
    if (port)
      ports << QStringLiteral("(D) Port") + section.mid(1) + u':' + text;
    else
      basic << QStringLiteral("(D) ") + text;
  }
}

// The length is the furthest end of any plain parameter, whatever their order in the file:
// position 100 with length 4 gives 103. An unknown file gives 0.
int GetBlockLength(int fileIndex, TOdkudBuf block) {
  int len = 0;
  if (const TSeznamParametru *f = ParamFile(fileIndex))
    for (const TEditPar &par : f->Par)
      if (par.OdkudBuf == block && !par.IsBlockConfig() && par.LabelNode == 0)
        len = qMax(len, par.Pozice + par.Delka - 1);
  return qMin(len, BasicConfigBlockSize);
}

// "1A2BH" gives 0x1A2B; a missing or unreadable address gives 0.
quint16 RecordNa(network::TDBXML &db) {
  QString text = db.GetPol("VF", "ADR1").trimmed().toUpper();
  if (text.endsWith(u'H')) text.chop(1);
  return quint16(text.left(4).toUInt(nullptr, 16));
}

void LoadRecordTables(network::TDBXML &db) {
  // Each list is emptied first, so a record without the section leaves none of the previous
  // record's tables. Validity is checked later, when the tables go into the image.
  const auto read = [&db](const QByteArray &section, QList<QByteArray> &list) {
    list.clear();
    QStringList names, values;
    db.VyberSeznam(section, names, values);
    for (const QString &v : std::as_const(values)) list.append(core::HexToBinary(v.trimmed().toLatin1()));
  };
  read("RT", RelayTableList);
  read("ST", RoutingTableList);
}

// On false the blocks have already been cleared and hold at most the type byte, so the image shown
// before is gone. The optional list collects parameters that were given defaults.
bool LoadImageFromDb(network::TDBXML &db, bool allPorts, QStringList *missing) {
  BasicConfigBlock.fill(0);
  ExtendedConfigBlock.fill(0);
  for (auto &port : PortConfigBlocks) port.fill(0);
  // A port this record's descriptions cannot read has no length of its own:
  // never the one of the record loaded before.
  StationImage.PortLength.fill(0);
  const quint8 section = ParamSection;
  ParamSection = 0;
  bool ok = false;
  const QString idText = db.GetPol("VF", "MODUL").trimmed();
  const int id = idText.toInt(&ok);
  // Past its byte it names no module, not the module of its low byte.
  if (ok && (id < 0 || id > 0xFF)) {
    core::ShowError(tr("Value out of range") + QStringLiteral(": MODUL=") + idText);
    ParamSection = section;
    return false;
  }
  // A type the module table lacks would be read by the table's first type:
  // the record would be shown, compared or installed as another type.
  if (!ok || FindModuleEntry(quint32(id)) == 0) {
    ParamSection = section;
    return false;
  }
  // Has to precede the lookup of the description, which goes by this byte.
  BasicConfigBlock[ModuleTypeIdByte - 1] = quint8(id);
  int file = 0;
  QString name;
  if (!moduleFile(file, name)) {
    ParamSection = section;
    return false;
  }
  // The lengths follow from the description, whatever the record says.
  StationImage.BasicLength = quint16(GetBlockLength(file, bufModem));
  StationImage.ExtendedLength = quint16(GetBlockLength(file, bufE));
  StationImage.RelayCount = 1;
  DbStoreState().ImageFromRecord = true;
  // A stored value outside its limits is shown as stored, never zeroed.
  const bool testFormat = core::ProgramSwitches.TestFormatu;
  // Turned back on only near the end, so no return may be added between without restoring it.
  core::ProgramSwitches.TestFormatu = false;
  loadSection(db, "VF", file, bufModem, missing);
  loadSection(db, "EX", file, bufE, missing);
  // Written again because loading the section may have stored another value over it, and
  // everything below depends on the type.
  BasicConfigBlock[ModuleTypeIdByte - 1] = quint8(id);
  // The result is not needed: the decoding that follows reads the block itself, so the image's
  // table agrees with the bytes.
  WriteAddrTableFromDb(db, false);
  DecodeAddrTable();
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  // An Ethernet port the record says nothing of has no protocol.
  for (int k = 1; k <= eth; ++k) {
    const QByteArray field = "SOFTFUNKCEEVP" + QByteArray::number(k);
    if (db.PolExist("VF", field) || db.PolExist("EX", field)) continue;
    bool extended = false;
    const int pos = GetPortProtocolPos(com + k, extended);
    // The protocol number takes two bytes, at pos and the one after, so the last position of the
    // block is refused too.
    if (pos <= 0 || pos >= BasicConfigBlockSize) {
      core::ShowError(tr("Invalid position (0) SOFTFUNKCEEVP ") + QString::number(k));
      continue;
    }
    auto &block = extended ? ExtendedConfigBlock : BasicConfigBlock;
    block[size_t(pos - 1)] = 0xFF;
    block[size_t(pos)] = 0xFF;
  }
  const int last = allPorts ? PortConfigBlockCount : qMin(com + eth, PortConfigBlockCount);
  for (int port = 1; port <= last; ++port) {
    if (port > com + eth) continue;
    QString path, protocol;
    int protoFile = 0;
    // A port whose description cannot be found or read whole keeps its zero bytes and length 0,
    // and the other ports are still loaded.
    if (!FindPortProtocolFile(port, path, protocol) || !FindOrLoadParFile(path, ProtoParFile, protoFile) ||
        !ParFileWhole(protoFile))
      continue;
    // Serial ports have a section each, while all Ethernet ports share section 10: with two serial
    // ports, port 3 gets 10. CurrentPort keeps them apart, so both are set before the values are
    // stored.
    ParamSection = port <= com ? quint8(port) : 10;
    StationImage.CurrentPort = quint8(port);
    int lastPos = 0;
    for (const TEditPar &par : std::as_const(ParamFile(protoFile)->Par))
      if (par.OdkudBuf == bufCom) lastPos = qMax(lastPos, par.Pozice + par.Delka - 1);
    StationImage.PortLength[size_t(port)] = quint16(lastPos);
    // A port of no protocol holds nothing: the placeholders describing it
    // are never stored, so they are not missing either.
    const bool free = GetPortProtocolId(port) == 0xFFFF;
    loadSection(db, QByteArray("P") + QByteArray::number(port), protoFile, bufCom, free ? nullptr : missing);
  }
  core::ProgramSwitches.TestFormatu = testFormat;
  ParamSection = section;
  LoadRecordTables(db);
  // The relay table belongs to one NA: the active one or, when none is set, the record's own first
  // address.
  quint16 na = network::Net().ActiveNa;
  if (na == 0) na = RecordNa(db);
  LoadRelayTableToImage(na);
  LoadRoutingTablesToImage();
  return true;
}

}  // namespace params
