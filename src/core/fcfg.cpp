#include "core/fcfg.h"

#include <QDir>

namespace core {

FCFG Settings;

const TBuiltInDefaults &BuiltInDefaults() {
  static const TBuiltInDefaults defaults = [] {
    TBuiltInDefaults d;
    TZaradSim &s = d.ZaradSim;
    s.kJmenoIpAdresa = QStringLiteral("10.0.0.3");
    s.kJmenoTelCis = QStringLiteral("0");
    s.kJmenoSimPIN = QStringLiteral("7979");
    s.kJmenoCS1 = QStringLiteral("6194");
    s.kJmenoTimeOut = QStringLiteral("720");
    s.kJmenoDataLimit = QStringLiteral("100");
    s.kJmenoHlasVyp = QStringLiteral("0");
    s.kJmenoPocUcObdobi = QStringLiteral("1");
    s.kJmenoStavSim = QStringLiteral("-1");
    s.kJmenoUzivatel = QStringLiteral("-1");
    s.kJmenoIpGlobal = QStringLiteral("10.0.0.1");
    s.kJmenoIpLokal = QStringLiteral("10.0.0.1");
    s.kJmenoLogPing = QStringLiteral("254");
    s.kJmenoCisSitePing = QStringLiteral("900B");
    s.kJmenoAPN = QStringLiteral("internet");
    s.kJmenoHostname = QStringLiteral("localhost");
    s.kJmenoSQLDatabaze = QStringLiteral("GPRS");
    s.kHeslo = QStringLiteral("simreg");
    s.kUzivJmeno = QStringLiteral("simreg");
    s.kTypKaret = 1;

    d.EvidServis.kEvSvsJmenoSQLDB = QStringLiteral("SERVICE");
    d.EvidServis.kEvSvsHostname = QStringLiteral("localhost");
    d.EvidServis.kEvSvsHeslo = QStringLiteral("svcrec");
    d.EvidServis.kEvSvsUzivatel = QStringLiteral("svcrec");

    d.QelEvid.kQelEvidJmenoSQLDB = QStringLiteral("qelevid");
    d.QelEvid.kQelEvidHostname = QStringLiteral("localhost");
    d.QelEvid.kQelEvidHeslo = QString();
    d.QelEvid.kQelEvidUzivatel = QStringLiteral("tavrim");
    d.QelEvid.kQelEvidFiltr = QString();
    d.QelEvid.kQelEvidVynechX = false;

    d.TcpIp = (192u << 24) | (168u << 16) | (1u << 8) | 1u;  // 192.168.1.1
    return d;
  }();
  return defaults;
}

void SetPortDefaults() { SetPortDefaults(Settings.ParPrenos); }

void SetConfigDefaults() { SetConfigDefaults(Settings); }

void SetPortDefaults(TParPrenos &p) {
  p.TypPortu = 0;
  p.BOX0 = 5;
  p.BOX1 = 0;
  p.BOX2 = 3;
  p.BOX3 = 0;
  p.BOX4 = 2;
  p.UdpIP = 0xFFFFFFFFu;
  p.UdpPort = 30294;
  p.TcpIp = BuiltInDefaults().TcpIp;
  p.TcpPort = 30295;
  p.kSelProfil = 0;
}

void SetConfigDefaults(FCFG &s) {
  s.ExistDBF = false;
  s.AktuDbf = QStringLiteral("NEEXIST.$$$");
  s.IdxVybrMisto = 1;
  s.IdxVybrAdresa = 1;
  s.IdxVybrFunkce = 1;
  s.PrvekMisto = true;
  s.kUseShift = true;
  s.kAnteny = false;
  s.PrvekAdresa = false;
  s.PrvekFunkce = false;
  s.DruhAdresovani = SitZnamaAdr;
  s.PosledniAdresovani = SitZnamaAdr;
  s.VybranaLogAdr = 0;
  s.ParMon = 0;
  s.UniCesta[0] = 0;
  s.PocUniCesta = 0;
  s.Rastr = {1, 40, 40};
  s.ParTerminal = {};
  s.ParSpektAna.PocKmit = 0;
  s.ParSpektAna.KoncKmit = 0;
  s.ParSpektAna.Krok = 0;
  s.ParSpektAna.CasVzorku = 1000;
  s.ParSpektAna.KanRoztec = 12.5;
  s.ParTestRad.cSouborTest.clear();
  s.ParTestRad.cSouborPoTestu.clear();
  s.ParTestRad.cAdrProtistanice = 1;
  s.ParTestRad.cDelka = 100;
  s.ParTestRad.cPocTestZprav = 5;
  s.PocBytePing = QStringLiteral("  100");
  s.Adresa_AR_Stanice = 1;
  s.Adresa_Slave_Plcnet = 1;
  s.GrafVelikost = QStringLiteral("10");
  s.TextUvnitr = 0;
  s.RychlostPortuVolitelna = false;
  s.ParPosWin.Left = s.ParPosWin.Top = s.ParPosWin.Width = s.ParPosWin.Height = 0;
  s.ParPosZurnal = {};
  SetPortDefaults(s.ParPrenos);

  const TBuiltInDefaults &d = BuiltInDefaults();
  s.ParZaradSim = d.ZaradSim;
  s.ParEvidServis = d.EvidServis;
  s.ParQelEvid = d.QelEvid;

  TParObec &o = s.ParObec;
  o.TimeOutPrijem = QStringLiteral("20000");
  o.TimeOutInst = QStringLiteral(" 3000");
  o.TimeOutUDP = QStringLiteral(" 1000");
  o.ProdlevaZprav = QStringLiteral(" 1000");
  o.VyberStr = QStringLiteral("  1");
  o.PrvekDlePripoj = 1;
  o.kSpojeRetrTab = 1;
  o.kAutodetSit = 1;
  o.MonZaznam = 0;
  o.MonJmenoSoub = QStringLiteral("MONITOR");
  o.MonZobrVse = 0;
  o.Zvuk = 0;
  o.FiltrovatSit = 0;
  o.SitFiltr = QStringLiteral("8200");
  o.SpojPripojObecne = 1;
  o.SpojPripojTerm = 1;
  o.ZobrZkratky = 1;
  o.ZobrazitMapu = 0;
  o.kTypSite = 100;
  o.kUkladatSPObecne = 0;
  o.kUkladatSPTerm = 0;
  o.kJmenoSP = QStringLiteral("Dataport.byt");
  o.kZobrDataMon = 0;
  o.kAdrDlePripoj = 0;
  o.kDetekovatCBR = 0;
  o.kRezimEvid = 0;
  o.kVynechatDotazModul = 0;
  o.kVynechatDotazHromadne = 0;
  o.TimeDelayReset = 10000;
  o.ZalozkaMon = 0;
  o.kTridZurnal = 1;
  o.kRestartTCP = 1;

  TBarGrafPing &b = s.BarGrafPing;
  b.Mez1 = QStringLiteral("105");
  b.Mez2 = QStringLiteral("90");
  b.Mez3 = QStringLiteral("80");
  b.Mez4 = QStringLiteral("70");
  b.Barvy = 0;
  b.ZobrMax = 1;

  s.Zvuky = {};
  s.Zvuky.VypVse = true;
  s.CasAna = {3, 1, 0};
  s.kPingTypOkna = 1;

  TAdresare &a = s.Adresare;
  a.DBF = QStringLiteral("DBF");
  a.STA = QStringLiteral("STA");
  a.MON = QStringLiteral("MON");
  a.ARET = QStringLiteral("ARET");
  a.KONFIG = QStringLiteral("KONFIG");
  a.Param = QStringLiteral("MODEL");
  a.Lad = QStringLiteral("BIN");
  a.Bmp = QStringLiteral("BMP");
  a.Sestavy = QStringLiteral("TXT");
  a.SBX = QStringLiteral("SBX");
  a.Zvuky = QStringLiteral("SOUND");

  s.JmenoSBX.clear();
  s.kSouborEX_IOB.clear();
  s.ParLadovani.CoLadovat = 0;
  s.ParLadovani.LadPocBloku = QStringLiteral("4");
  s.ParLadovani.LadVelikostBloku = 0;
  s.ParLadovani.TimeOutLad = QStringLiteral("5000");
  s.ParLadovani.PotvrdLad = QStringLiteral("0");
  s.ParLadovani.MaxOpak = 1;
  s.StavCar = CaryZadne;
  s.ParKalibrace = {100, 80};

  QString start = QDir::currentPath();
  if (!start.endsWith(QLatin1Char('/'))) start += QLatin1Char('/');
  s.IkonaNormal = start + QStringLiteral("bmp/Bitmap1.bmp");
  s.IkonaVybr = start + QStringLiteral("bmp/Bitmap2.bmp");
  s.IkonaNul = start + QStringLiteral("bmp/Bitmap3.bmp");
  s.IkonaVybrNul = start + QStringLiteral("bmp/Bitmap4.bmp");
  s.IkonaPrip = start + QStringLiteral("bmp/Bitmap5.bmp");

  s.LangVersion = QStringLiteral("CZ");
  s.AktuAret = QStringLiteral("None");
  s.kProtokolTerm = 1;
  s.kTypZpravyTerm = 0;
  s.kTypTerminalu = 0;
  s.kTypUzivZpravy = 1;
  s.kScanCD = 1;
  s.kKalibraceVF = 2;
  s.kPovolAktu = 1;
  s.kProxyHost.clear();
  s.kProxyPort.clear();
  s.kPovolCistExtCfg = false;
  s.kDatumAktu = 0;
  s.kAktuServer.clear();
  s.kAktuTimeout = 60;
  s.HistVybrTelCis = 0;
  s.HistVybrATCmd = 0;
  s.Hist.fill(QString());
  s.PocetHistAT = 0;
  s.PocetHistTelod = 0;
  s.PocetHistTelCis = 0;
  s.PocetHistATCmd = 0;
  s.ProdlevaGsmMer = QStringLiteral("  2");
  s.PocetHistObecZpr = 0;
  s.kPouzitiMapy = 2;
  s.kAutoOdp = 1;
  s.kZurnalKrok = 20;
  s.kZurnalCasFiltr.clear();
  s.kZurnalZaklSkupFiltr = 0;
  s.kZurnalPodskupFiltr = 0;
  s.kPlcnetBalitPevix = 1;
  s.kOknoViewMon.X = 0;
  s.kOknoViewMon.Y = 0;
  s.kOknoViewMon.Panel1Y = 0;
  s.kIdxUser = -1;
  s.AesKey.clear();
}

}  // namespace core
