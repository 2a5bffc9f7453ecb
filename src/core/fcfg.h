#pragma once
// The program's one configuration record. Every option lives in `Settings`;
// nobody keeps a copy. The record is filled with SetConfigDefaults, then read
// from the settings file (settingsfile.h), changed by the windows and written
// back at the usual moments.

#include <QString>
#include <array>
#include <cstdint>

namespace core {

// A text of at most N characters: longer values are cut to N when stored.
template <int N>
class ShortText {
 public:
  static constexpr int Capacity = N;

  ShortText() = default;
  ShortText(const QString &s) : s_(s.left(N)) {}  // NOLINT: used like a string
  ShortText &operator=(const QString &s) {
    s_ = s.left(N);
    return *this;
  }

  const QString &str() const { return s_; }
  operator const QString &() const { return s_; }  // NOLINT
  int length() const { return int(s_.size()); }
  bool isEmpty() const { return s_.isEmpty(); }

  friend bool operator==(const ShortText &a, const ShortText &b) { return a.s_ == b.s_; }
  friend bool operator==(const ShortText &a, const QString &b) { return a.s_ == b; }

 private:
  QString s_;
};

// How requests address a station.
enum TDruhAdresovani : quint8 {
  SitZnamaAdr = 0,   // network addressing by NA and IA
  Uni = 1,           // a path of serial numbers
  SitRozsirene = 2,  // extended network addressing
};

// Which links the map draws.
enum TStavCar : quint8 {
  CaryZadne = 0,
  CaryRetrTab = 1,
  CaryUni = 2,
  CaryARET = 3,
};

// Map grid. Bit 7 of Povolen is set while "Use coordinates by map" is off.
struct TRastr {
  quint8 Povolen = 0;
  quint16 x = 0;
  quint16 y = 0;
};

struct TParTerminal {
  quint16 BOX0 = 0, BOX1 = 0, BOX2 = 0;
};

struct TParSpektAna {
  double PocKmit = 0;
  double KoncKmit = 0;
  double Krok = 0;
  quint16 CasVzorku = 0;
  double KanRoztec = 0;
};

struct TParTestRad {
  QString cSouborTest;
  QString cSouborPoTestu;
  quint16 cAdrProtistanice = 0;
  quint16 cDelka = 0;
  quint16 cPocTestZprav = 0;
};

// Main window position; all four 0 keeps the designed position and size.
struct TParPosWin {
  qint32 Left = 0, Top = 0, Width = 0, Height = 0;
  bool PovolitUlozeni = false;  // neither reset nor stored
};

struct TParPosZurnal {
  qint32 Left = 0, Top = 0, Width = 0, Height = 0;
};

// The port description. IPv4 addresses have the first octet in the high byte.
struct TParPrenos {
  quint16 TypPortu = 0;  // 0 serial port, 1 UDP, 2 TCP
  quint16 BOX0 = 0;      // baud index into 300 ... 115200
  quint16 BOX1 = 0;      // serial port number minus 1
  quint16 BOX2 = 0;      // data bits index: 5, 6, 7, 8
  quint16 BOX3 = 0;      // stop bits: 0 one, 1 two
  quint16 BOX4 = 0;      // parity: 0 odd, 1 even, 2 none
  quint32 UdpIP = 0;
  quint32 UdpPort = 0;
  quint32 TcpIp = 0;
  quint32 TcpPort = 0;
  qint32 kSelProfil = 0;  // port profile chosen last, -1 none
};

// SIM register: what the register window offers for a new card, and the
// register database account.
struct TZaradSim {
  QString kJmenoIpAdresa;
  QString kJmenoTelCis;
  QString kJmenoSimPIN;
  QString kJmenoCS1;
  QString kJmenoTimeOut;
  QString kJmenoDataLimit;
  QString kJmenoHlasVyp;
  QString kJmenoPocUcObdobi;
  QString kJmenoStavSim;
  QString kJmenoUzivatel;
  QString kJmenoIpGlobal;     // global DNS address
  QString kJmenoIpLokal;      // local DNS address
  QString kJmenoLogPing;      // ping interface address
  QString kJmenoCisSitePing;  // ping network address, hex
  QString kJmenoAPN;
  QString kJmenoHostname;  // SIM register database server
  QString kJmenoSQLDatabaze;
  QString kHeslo;  // database password: never logged or shown in clear
  QString kUzivJmeno;
  qint32 kTypKaret = 0;
};

// Service-record database account.
struct TParEvidServis {
  QString kEvSvsJmenoSQLDB;
  QString kEvSvsHostname;
  QString kEvSvsHeslo;  // never logged or shown in clear
  QString kEvSvsUzivatel;
};

// Central registry database account.
struct TParQelEvid {
  QString kQelEvidJmenoSQLDB;
  QString kQelEvidHostname;
  QString kQelEvidHeslo;  // never logged or shown in clear
  QString kQelEvidUzivatel;
  QString kQelEvidFiltr;
  bool kQelEvidVynechX = false;
  // The account that reads the list of persons for the central login.
  QString kLoginSqlHostname;
  QString kLoginSqlUzivatel;
  QString kLoginSqlHeslo;  // never logged or shown in clear
  QString kLoginSqlJmenoDB;
};

// General time-outs and options. Time-outs are decimal texts, possibly with
// leading blanks; users convert them with TextToInt when they need them.
struct TParObec {
  ShortText<6> TimeOutPrijem;  // reply time-out, ms
  ShortText<5> TimeOutInst;    // connection time-out, ms
  ShortText<5> TimeOutUDP;
  ShortText<5> ProdlevaZprav;  // repetition period, ms
  ShortText<3> VyberStr;       // parameter level mask
  qint32 PrvekDlePripoj = 0;
  qint32 kSpojeRetrTab = 0;
  quint16 kAutodetSit = 0;
  quint16 MonZaznam = 0;
  ShortText<8> MonJmenoSoub;
  quint16 MonZobrVse = 0;
  quint16 Zvuk = 0;
  quint16 FiltrovatSit = 0;
  ShortText<4> SitFiltr;
  quint16 SpojPripojObecne = 0;
  quint16 SpojPripojTerm = 0;
  quint16 ZobrZkratky = 0;
  quint16 ZobrazitMapu = 0;
  quint16 kTypSite = 0;  // 0 radio, 1 GPRS, 2 Ethernet, 3 combined, 100 not chosen
  quint16 kUkladatSPObecne = 0;
  quint16 kUkladatSPTerm = 0;
  QString kJmenoSP;  // capture file
  quint16 kZobrDataMon = 0;
  qint32 kAdrDlePripoj = 0;
  quint16 kDetekovatCBR = 0;
  qint32 kRezimEvid = 0;
  qint32 kVynechatDotazModul = 0;
  qint32 kVynechatDotazHromadne = 0;
  qint32 TimeDelayReset = 0;
  qint32 ZalozkaMon = 0;
  qint32 kTridZurnal = 0;
  qint32 kRestartTCP = 0;
};

// Signal level limits in -dBm, weakest first.
struct TBarGrafPing {
  ShortText<3> Mez1, Mez2, Mez3, Mez4;
  quint16 Barvy = 0;
  quint16 ZobrMax = 0;
};

struct TZvuky {
  bool VypVse = false;  // "Disable sound"
  QString Sound1, Sound2, Sound3, Sound4, Sound5;
};

struct TCasAna {
  qint32 Doba = 0, Rezim = 0, StopRol = 0;
};

// Data folders, relative to the program folder unless full paths.
struct TAdresare {
  QString DBF, STA, MON, ARET, KONFIG, Param, Lad, Bmp, Sestavy, SBX, Zvuky;
};

// Firmware upload options.
struct TParLadovani {
  quint16 CoLadovat = 0;
  ShortText<3> LadPocBloku;
  quint16 LadVelikostBloku = 0;
  ShortText<5> TimeOutLad;
  ShortText<1> PotvrdLad;
  qint32 MaxOpak = 0;
};

struct TParKalibrace {
  quint8 Mer1 = 0, Mer2 = 0;
};

struct TOknoViewMon {
  qint32 X = 0, Y = 0, PosX = 0, PosY = 0, Panel1Y = 0;
};

struct TBarvyColorMon {
  quint8 bPozadi = 0, bText = 0, bKruznice = 0, bSpojnice = 0, bVyplnKruhu = 0, bVybrusek = 0,
         bVybrStanice = 0;
};

constexpr int HistoryCapacity = 20;  // entries of each short-text history
constexpr int DbHistoryCapacity = 10;
constexpr int UniPathCapacity = 20;

// Histories below are 0-based in memory: entry 1 of the file is index 0.
struct FCFG {
  bool ExistDBF = false;
  QString AktuDbf;
  quint16 IdxVybrMisto = 0;
  quint16 IdxVybrAdresa = 0;
  quint8 IdxVybrFunkce = 0;
  bool PrvekMisto = false;
  bool kUseShift = false;
  bool kAnteny = false;
  bool PrvekAdresa = false;
  bool PrvekFunkce = false;
  TDruhAdresovani DruhAdresovani = SitZnamaAdr;
  TDruhAdresovani PosledniAdresovani = SitZnamaAdr;
  quint8 VybranaLogAdr = 0;
  quint16 ParMon = 0;
  std::array<qint32, UniPathCapacity> UniCesta{};  // not stored in the file
  quint8 PocUniCesta = 0;
  TRastr Rastr;
  TParTerminal ParTerminal;
  TParSpektAna ParSpektAna;
  TParTestRad ParTestRad;
  ShortText<5> PocBytePing;
  quint16 Adresa_AR_Stanice = 0;
  quint8 Adresa_Slave_Plcnet = 0;
  ShortText<2> GrafVelikost;
  quint16 TextUvnitr = 0;
  bool RychlostPortuVolitelna = false;
  TParPosWin ParPosWin;
  TParPosZurnal ParPosZurnal;
  TParPrenos ParPrenos;
  TZaradSim ParZaradSim;
  TParEvidServis ParEvidServis;
  TParQelEvid ParQelEvid;
  TParObec ParObec;
  TBarGrafPing BarGrafPing;
  TZvuky Zvuky;
  TCasAna CasAna;
  quint16 kPingTypOkna = 0;
  TAdresare Adresare;
  QString JmenoSBX;
  QString kSouborEX_IOB;
  QString kSouborPatchEX_IOB;  // the chip maker's patch for EX-IOB loaders 1.10
  TParLadovani ParLadovani;
  TStavCar StavCar = CaryZadne;
  TParKalibrace ParKalibrace;
  QString IkonaNormal;
  QString IkonaVybr;
  QString IkonaNul;
  QString IkonaVybrNul;
  QString IkonaPrip;
  QString LangVersion;
  QString AktuAret;
  quint16 kProtokolTerm = 0;
  quint16 kTypZpravyTerm = 0;
  quint16 kTypTerminalu = 0;
  qint32 kTypUzivZpravy = 0;
  quint8 kScanCD = 0;
  qint32 kKalibraceVF = 0;  // 0 old, 1 new, 2 automatically
  qint32 kPovolAktu = 0;
  QString kProxyHost;
  QString kProxyPort;
  QString NetPasswordScramble;  // 8 bytes added to the network password's bytes
  bool kPovolCistExtCfg = false;
  qint32 kDatumAktu = 0;
  QString kAktuServer;      // update server base address, "https://…" or "http://…"
  qint32 kAktuTimeout = 0;  // seconds a download may take
  qint32 HistVybrTelCis = 0;
  qint32 HistVybrATCmd = 0;
  std::array<QString, DbHistoryCapacity> Hist;  // newest first
  std::array<ShortText<255>, HistoryCapacity> HistAT;
  std::array<ShortText<255>, HistoryCapacity> HistTelod;
  quint8 PocetHistAT = 0;
  quint8 PocetHistTelod = 0;
  std::array<ShortText<30>, HistoryCapacity> HistTelCis;
  quint8 PocetHistTelCis = 0;
  std::array<ShortText<255>, HistoryCapacity> HistATCmd;
  quint8 PocetHistATCmd = 0;
  ShortText<3> ProdlevaGsmMer;
  std::array<ShortText<255>, HistoryCapacity> HistObecZpr;
  quint8 PocetHistObecZpr = 0;
  quint8 kPouzitiMapy = 0;
  quint16 kAutoOdp = 0;
  quint16 kZurnalKrok = 0;
  QString kZurnalCasFiltr;
  quint8 kZurnalZaklSkupFiltr = 0;
  quint8 kZurnalPodskupFiltr = 0;
  quint8 kPlcnetBalitPevix = 0;
  TOknoViewMon kOknoViewMon;
  TBarvyColorMon BarvyColorMon;
  qint32 kIdxUser = 0;
  QString AesKey;  // link encryption key: never written to the settings file
  // SIM register line-up: the APN whose stations get the marker 59 D9 in
  // the extended block; empty: none.
  QString kZvlastniAPN;
};

// The one configuration of the program.
extern FCFG Settings;

// Gives every field of Settings its default, except the few that are never
// reset (ParPosWin.PovolitUlozeni, kOknoViewMon.PosX/PosY, BarvyColorMon,
// UniCesta after its first entry, the entries of the short-text histories).
// The icon defaults are built from the current folder at the moment of the call.
// The defaults of the settings stored in the file live in the rows of the key
// table (settingsfile.cpp), one row per key.
void SetConfigDefaults();
void SetConfigDefaults(FCFG &config);
// Sets Settings.ParPrenos to its defaults: serial COM1 at 9600 8N1, UDP
// broadcast to port 30294, TCP to the built-in station server on 30295.
void SetPortDefaults();
void SetPortDefaults(TParPrenos &port);

}  // namespace core
