#pragma once
// One parameter description of a .PAR file: where a value lies in a
// station's configuration blocks and how it is shown, edited and stored.

#include <QList>
#include <QString>
#include <array>
#include <bitset>

#include "core/arrayofbyte.h"

namespace params {

// Ordinal values are used in files and comparisons: keep the order.
enum TZobrazeni : quint8 {
  zH,
  zD,
  zB,
  zVycet,
  zText,
  zCharStr,
  zDLMS,
  zSpec,
  zIP,
  zFloat,
  zCas,
  zChar,
  zBcd,
  zsD,
  zTimeUnix,
  zGroup,
  zMac,
  zHodMin
};
enum TFormaEdit : quint8 {
  eNe,
  eRadek,
  eTecka,
  eKrizek,
  eList,
  eText,
  eSpec,
  eIP,
  eFloat,
  eCas,
  eChar,
  eGroup,
  eMac,
  eHodMin
};
enum TOdkudBuf : quint8 { bufModem, bufCom, bufE };
enum TOknoPar : quint8 { oVyr, oVF, oCIO, oETH0, oOpenVpn, oUni, oNedef };
enum TTypRetrTab : quint8 { tabPevna, tabAuto, tabZadna };
enum TTypProt : quint8 { protSerLine, protEth };
enum TParFileType : quint8 { ListModParFile, ListComParFile, ModuleParFile, ProtoParFile, UnknownParFile };

constexpr quint8 FormatText = zText;

// Which raw block a position points into; the Db blocks are the copies
// read from the network database.
enum class TConfigBlock : quint8 { Basic, Extended, Port, DbBasic, DbExtended, DbPort };

// A value's first byte: a block and a 1-based offset inside it. For port
// blocks the offset is into the first port's block; the grid adds the
// selected port.
struct TParPos {
  TConfigBlock Block = TConfigBlock::Basic;
  quint16 Offset = 1;
  bool operator==(const TParPos &) const = default;
};

constexpr int MaxEnumItems = 100;
constexpr int MaxModuleIds = 10;
constexpr int MaxCompatible = 100;
constexpr int MaxModemProt = 255;
constexpr int MaxDisabledAddr = 20;

struct TVycetItem {
  QString Popis;
  qint32 Hodnota = 0;
  bool operator==(const TVycetItem &) const = default;
};

// Module types that support a protocol; an empty port set means all ports.
struct TModemProt {
  quint8 Modul = 0;
  std::bitset<256> Porty;
};

struct TEditPar {
  QString JmenoPar;                     // name, upper case (30)
  QString Popis = QStringLiteral("?");  // grid text (70)
  QString Jednotka;                     // unit (10)
  TOdkudBuf OdkudBuf = bufModem;
  quint8 Delka = 1;
  quint16 Pozice = 1;   // 1-based position when reading
  quint16 Ulozeni = 0;  // position when writing
  TParFileType ParFileType = UnknownParFile;
  bool Kontrola = true;
  bool Vyber = true;
  bool Zobrazit = true;
  bool ProtPovolen = true;
  quint8 Funkce = 0;
  TParPos PPozice;                              // in the station's block
  TParPos PoziceDBF{TConfigBlock::DbBasic, 1};  // in the database copy
  quint8 BitMaska = 255;
  double Multi = 1.0;
  quint8 Format = zD;
  quint8 VyberPar = 1;
  quint16 PrvkuVyctu = 2;
  QList<TVycetItem> ParVycetZobr;      // at most 100, item k is element k - 1
  QList<TModemProt> SeznamModemuProt;  // at most 255
  quint8 PocModemuProt = 0;
  TFormaEdit FormaEdit = eNe;
  QString KrizekText = QStringLiteral("?");  // (60)
  quint8 KrizekAktiv = 1;
  double Min = 0;
  double Max = 16777215;
  qint32 GroupMax = 0;
  QString StrMin = QStringLiteral("0");         // (16)
  QString StrMax = QStringLiteral("16777215");  // (16)
  double Init = 0;
  QString StrInit = QStringLiteral("0");  // (32)
  quint8 Xpol = 0, Ypol = 0;
  QString ProtJmeno = QStringLiteral("?");  // (32)
  QString ProtFile;
  quint16 ProtID = 65535;
  QString RfFile = QStringLiteral("X");  // (8)
  struct {
    std::array<quint8, MaxModuleIds> PoleId{3};
    quint8 PocetModulu = 1;
  } idmod;
  struct {
    std::array<quint8, MaxCompatible> Modul{};
    quint8 PocetModulu = 0;
  } Kompatib;
  quint8 import = 1;
  quint8 com = 3;
  quint8 eth = 0;
  core::TArrayOfByte PortType;  // port types, element n for port n
  quint8 duplic = 1;
  quint8 ioport = 1;
  QString modname = QStringLiteral("???");  // (20)
  QString radname = QStringLiteral("???");  // (20)
  quint8 typaddr = 1;
  TTypProt TypProt = protSerLine;
  bool ViditelnostAdres = true;
  quint8 numaddr = 9;
  TOknoPar okno = oVF;
  quint8 PocetZakAdr = 0;
  std::array<quint16, MaxDisabledAddr> ZakAdresy{};
  quint8 TypNet = 1;
  TTypRetrTab TypRetrTab = tabPevna;
  quint16 StartLine = 0;
  QString JmenoAppend;  // (70)
  qint32 IdxRam = 0;    // 1-based index of the file in ParamFiles
  quint16 BcType = 65535;
  quint16 BcMainId = 65535;
  quint16 BcSubsId = 65535;
  qint32 BcItemPos = -1;
  qint32 BcItemLenChrs = 0;
  qint32 BcItemNrChrs = 0;
  qint32 BcItemNr = 1;
  qint32 StructNode = 0;
  qint32 StructRef = 0;
  qint32 LabelNode = 0;
  qint32 LabelRef = 0;
  qint32 HelpCnt = -1;
  qint32 Timeout = 10000;
  bool TimeOutExist = false;

  // The defaults a block starts from; the time-out follows the settings.
  static TEditPar Defaults();
  bool IsBlockConfig() const { return BcType != 65535; }
  // An empty text is a value of this kind (a text, a group of no items),
  // not a value missing; a number has no empty value.
  bool EmptyTextIsValue() const { return Format == zText || Format == zGroup; }
  // Whether a station record holds the parameter: factory parameters never
  // do, except the module type and the serial number, by which the network
  // knows the record.
  bool KeptInRecord() const { return okno != oVyr || JmenoPar == u"MODUL" || JmenoPar == u"ADRUNI"; }
};

}  // namespace params
