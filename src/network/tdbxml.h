#pragma once
// The network database: one record (`Station`) per station, each holding
// named sections of named text fields, plus the network's global sections
// under `PARAM_GLOB`; kept in memory as an element tree and stored in one
// file, normally a ZIP archive holding the XML text.
//
// Names are 8-bit (ASCII in practice) and compare case-sensitively. Values
// are 8-bit Windows-1250 text; the QString forms of values convert at the
// boundary.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "network/xmltree.h"

namespace network {

// A bookmark: the current record and its index.
struct TZalozkaXML {
  TXmlNode *Uzel = nullptr;
  int Pos = -1;
};

// One address entry as GetSevatAddr reads it; Ok says it was read.
struct TSevatAddrRead {
  quint16 NA = 0, IA = 0;
  quint8 Route = 0;
  bool Ok = false;
};

// The local time as "Y-MM-DD hh:mm:ss".
QByteArray NowTimeStamp();
// An ADRn text: hex of at most 16 bits with or without a trailing "H"; False
// for any other text (no NA, never its low bits).
bool ReadAddrNa(const QString &text, quint16 &na);
// An ADRn text as the network is read when it opens: its first four hex
// digits (empty: NA 0). False when the text, a trailing "H" aside, holds a
// character that is no hex digit: no address, never a number it does not hold.
bool ReadOpenedNa(QStringView text, quint16 &na);
// ADRn, LADRn or ROUTTABn of an address entry 1..20.
bool IsAddressEntryField(const QByteArray &name);
class TDBXML;
// Address entry e of the current record as the network is read when it
// opens: NA by its first four hex digits, IA and route decimal or hex with
// a trailing "H". False when the entry has no ADR field, its NA is not hex
// or its IA lies beyond 16 bits (no IA, never its low bits).
bool ReadOpenedAddrEntry(TDBXML &dbf, int e, quint16 &na, quint16 &ia, quint8 &route);

// The first field of each name of a fixed list in one section, as
// TDBXML::SectionPol, SectionByte and SectionHas find it, found with one
// walk of the section for all the names: a record of many fields is walked
// once, not once for every name asked for.
class TSectionFields {
 public:
  explicit TSectionFields(const QList<QByteArray> &names);  // distinct names
  // Finds the names in Section (none when null); valid until the tree
  // changes.
  void Read(const TXmlNode *section);
  // By the name's place in the list.
  bool Has(int i) const { return found_[size_t(i)] != nullptr; }
  QString Pol(int i) const;
  quint8 Byte(int i) const;
  // Pol's text for reading a number from it, held in Buffer when it fits:
  // a record's numbers are read without a string made for each. Valid while
  // Buffer lives and until it is used again.
  struct Buffer {
    char16_t Short[48];
    QString Long;
  };
  QStringView View(int i, Buffer &buffer) const;

 private:
  int SlotOf(const QByteArray &name) const;
  static unsigned HashOf(const char *p, size_t n);
  QList<QByteArray> names_;
  // Open addressing, a name's place in the list or -1: a record's fields
  // are looked up by the thousands.
  std::vector<int> table_;
  unsigned mask_ = 0;
  std::vector<const TXmlNode *> found_;
};

class TDBXML {
 public:
  TDBXML();
  ~TDBXML();
  TDBXML(const TDBXML &) = delete;
  TDBXML &operator=(const TDBXML &) = delete;

  // --- State and file ---
  QString TableName() const { return FFileName; }
  void SetTableName(const QString &name);
  bool Active() const { return DBOtevrena; }
  // True opens the file (an absent file gives an empty network); a file that
  // cannot be read or parsed is shown and logged with its reason and leaves
  // the database closed; such a file is never saved over. False only marks
  // the database closed.
  void SetActive(bool active);
  // SetActive(true) for a routine that passes the reason of a failure on to
  // its caller (in Error and LastError, and logged) instead of showing it,
  // so that the caller's own message is the only one.
  bool Open(QString *error);
  int StationIndex() const { return AktuPos; }
  void SetStationIndex(int index) { AktuPos = index; }
  bool CreateZip() const { return FCreateZip; }
  void ZipFileEn(bool en) { FCreateZip = en; }
  bool EditEnable() const { return FEditEnable; }
  // Why the last opening or saving failed.
  QString LastError() const { return FLastError; }

  // Back to the empty network, closed, no current record.
  void Clear();
  void Edit() { FEditEnable = true; }
  // Writes the database to TableName: the old file becomes ".BAK" and the
  // new one replaces it atomically. When the file cannot be written (the old
  // file and backup stay as they were), or when it failed to open, the
  // reason is shown, logged and kept in LastError, and the result is False.
  // Whoever gets that reason shows no second box for it.
  bool Save();
  bool Post() { return Save(); }
  // Save for a routine that passes the reason of a failure on to its caller
  // (in Error and LastError, and logged) instead of showing it.
  bool Save(QString *error);
  bool Post(QString *error) { return Save(error); }
  // While held, only the first save of the file makes the backup; the
  // saves after it leave that backup as it is, so it keeps the file as it
  // was before the first of them.
  void HoldBackup(bool hold);

  TXmlNode *GetAktuNode() const { return AktuNode; }
  TXmlNode *Root() const { return XML->Root(); }
  TZalozkaXML GetBookmark() const { return {AktuNode, AktuPos}; }
  void GotoBookmark(const TZalozkaXML &zal) {
    AktuNode = zal.Uzel;
    AktuPos = zal.Pos;
  }
  // The database in the file layout, without the declaration line.
  QByteArray XmlText() const;
  void DisplayXml() const;

  // --- Navigation ---
  void First();
  void Next();
  // On the first record, or without a current record, nothing happens.
  void Prior();
  void Last();
  void MoveBy(int i);
  bool Eof() const { return AktuNode == nullptr; }
  int Count() const;
  bool SelDevId(int id);

  // --- Records ---
  void Add();
  void Insert();
  void Append();
  bool Delete();
  bool DeleteParam();
  bool CopyZaznam(TDBXML &destDbf);

  // --- Fields of the current record ---
  bool SetPol(const QByteArray &sekce, const QByteArray &jmenoPol, const QByteArray &hodnota);
  bool SetPol(const QByteArray &sekce, const QByteArray &jmenoPol, const QString &hodnota);
  bool SetPol(const QByteArray &sekce, const QByteArray &jmenoPol, const char *hodnota) {
    return SetPol(sekce, jmenoPol, QByteArray(hodnota));
  }
  QString GetPol(const QByteArray &sekce, const QByteArray &s);
  QByteArray GetPolBytes(const QByteArray &sekce, const QByteArray &s);  // 8-bit form
  quint8 GetByte(const QByteArray &sekce, const QByteArray &s);
  bool PolExist(const QByteArray &sekce, const QByteArray &s);
  bool CopyPol(TDBXML &srcDbf, const QByteArray &sekce, const QByteArray &jmenoPol, bool copyEmpty);
  // Empties the field and keeps it: the field then holds an empty value.
  void DelParam(const QByteArray &klic, const QByteArray &jmenoPar);
  // Takes the field out of the record (DelParam only empties it); stamps the
  // record as SetPol does. True when the field was there.
  bool RemovePol(const QByteArray &sekce, const QByteArray &jmenoPol);
  bool DelSekce(const QByteArray &klic);
  void RenSekce(int maxP, const QByteArray &newSekce);
  void VyberSeznam(const QByteArray &sekce, QStringList &seznamJmen, QStringList &seznamHodnot);
  void VyberSeznamSekci(QStringList &seznam);
  int GetID();
  void SetID(int id);
  QString GetTimeStamp();
  bool SetTimeStamp(const QByteArray &s);
  bool SetTimeStamp(const QString &s);
  // The central ID the record's registration was sent under while its
  // outcome is unknown; 0 when none. An element beside ID, not a section:
  // no pass copies or compares it, and the save keeps it.
  int GetPendingID();
  void SetPendingID(int id);  // 0 removes it

  // The value escapes: "&" as "&amp;", bytes below 32 and blanks at the
  // ends of a value as "&#n;".
  static QByteArray ReplaceNP(const QByteArray &src);
  static QByteArray RecoverNP(const QByteArray &src);

  // --- Global sections under PARAM_GLOB (raw values, no time stamp) ---
  QString GetGlob(const QByteArray &sekce, const QByteArray &s) const;
  bool SetGlob(const QByteArray &sekce, const QByteArray &jmenoPol, const QString &hodnota);
  void ZapisGlobPar(const QByteArray &sekce, const QByteArray &jmenoPar, const QString &hodnota);

  // --- Typed fields of the current record ---
  // ADRn (NA, four hex digits and "H"; NA 0 as 0x8200), LADRn, ROUTTABn.
  bool SetSevatAddr(int addrNr, quint16 na, quint16 ia, quint8 route);
  bool GetSevatAddr(int addrNr, quint16 &na, quint16 &ia, quint8 &route);
  // Many fields of one record: the current record's section as the field
  // operations find it (null without one), and its fields read as GetPol,
  // GetByte and PolExist read them. Valid until the tree changes.
  const TXmlNode *Section(const QByteArray &sekce) const;
  static QString SectionPol(const TXmlNode *section, const QByteArray &name);
  static quint8 SectionByte(const TXmlNode *section, const QByteArray &name);
  static bool SectionHas(const TXmlNode *section, const QByteArray &name);
  // GetModuleId and GetSevatAddrs of a given record, which need not be
  // the current one: records can be read on another thread while nothing
  // changes the tree.
  static bool RecordModuleId(const TXmlNode *record, int &moduleId);
  static void RecordSevatAddrs(const TXmlNode *record, int count, TSevatAddrRead *out);
  // The same from the record's VF section, found once (null: none).
  static bool VfModuleId(const TXmlNode *vf, int &moduleId);
  static void VfSevatAddrs(const TXmlNode *vf, int count, TSevatAddrRead *out);
  // Entries 1..Count (at most 20) into Out[0..Count - 1], each as
  // GetSevatAddr reads it, with one walk of the section for all of them.
  void GetSevatAddrs(int count, TSevatAddrRead *out);
  bool DelSevatAddr(int addrNr);
  // Every entry below the last ADRn of the current record gets the fields it
  // lacks as empty ones: readers end a station's entries at the first
  // missing ADR field. True when something was added.
  bool CloseAddressGaps();
  // VF.MODUL; False (ModuleId 0) when empty or not a number.
  bool GetModuleId(int &moduleId);
  bool GetProtoId(int portNr, int nrCom, int nrEvp, quint16 &protoId);
  bool ProtIdExist(const QByteArray &jmenoIdProt);
  bool GetExtConf(int portNr, bool check, bool withSum, QString &ecData);
  bool AddPolHexSum(const QByteArray &sekce, const QByteArray &s);
  bool CheckPolHexSum(const QByteArray &sekce, const QByteArray &s);
  // Rewrites the file with PocetDupl copies of record IdxDupl (from 1)
  // appended, each with fresh interface addresses; the tree in memory is not
  // changed. False (as Save) when the file cannot be written.
  bool AddRec(int idxDupl, int pocetDupl);

  // The protocol-id text rule: hex with a trailing "H", else decimal; the
  // valid prefix counts; 16 bits.
  static quint16 ParseProtoId(const QByteArray &text);

 private:
  TXmlNode *FirstStation() const;
  TXmlNode *NewRecord();
  TXmlNode *FindField(const QByteArray &sekce, const QByteArray &name) const;
  // GetPolBytes's value, which may still refer to the document's text: only
  // to be read at once.
  QByteArray FieldView(const QByteArray &sekce, const QByteArray &name) const;
  void StampNow();
  bool SaveTree(const TXmlNode &root, QString *error);
  bool SaveFailed(const QString &why, QString *error);

  bool DBOtevrena = false;
  std::unique_ptr<TXmlDocument> XML;
  int AktuPos = -1;
  TXmlNode *AktuNode = nullptr;
  bool FEditEnable = false;
  bool FCreateZip = true;
  QString FFileName;
  QString FLastError;
  // The file whose opening failed: it is not written over.
  QString FUnreadableFile;
  bool FHoldBackup = false;
  // The file whose backup was made while it was held.
  QString FBackupHeldFor;
};

}  // namespace network
