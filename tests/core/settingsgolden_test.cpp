// The settings file that the defaults make, byte for byte (the lines end in
// CR LF). The station icons are relative to the current folder, here "/".
#include <gtest/gtest.h>

#include <QDir>

#include "core/fcfg.h"
#include "core/settingsfile.h"

using namespace core;

namespace {

// Both tests here compare what FormatIniFile writes with this text. Each passes an FCFG through
// defaultsWritten, which applies the defaults under a fixed program folder and formats the result.
// The first test starts from a new FCFG, the second from one that ParseIniFile has filled with
// other values, so a setting that SetConfigDefaults passes over shows up only there. Key order and
// the blanks that pad some numbers count as well.
const char kDefaultIni[] = R"(ExistDBF=N
AktuDBF=NEEXIST.$$$
IdxVybrMisto=1
IdxVybrAdresa=1
IdxVybrFunkce=1
PouzitPosuny=1
ShowAntene=0
PrvekMisto=A
PrvekAdresa=N
PrvekFunkce=N
AktuAdresovani=0
ZobrazeniCar=0
PosledniAdresovani=0
VybranaLogAdresa=0
MonitoringZobrVse=0
Monitor=0
ParTerminal=0,0,0
PocetBytePing=  100
AR_PLCNET_STAN=1
Adr_PLCNET_Slave=1
SpojPripojObecne=1
SpojPripojTerm=1
RestartTCP=1
VelikostGraf=10
TextUvnitr=0
MainWinPos=0,0,0,0
ZurnalPos=0,0,0,0
SpecSpeedCom=0
RS232=0,5,0,3,0,2,4294967295,30294,3232235777,30295
TimeOutPrijem=20000
CProdlevaGSMMer=  2
TimeOutInst= 3000
TimeOutUDP= 1000
ProdlevaZprav= 1000
VyberPodlePrip=1
AutodetSit=1
ConRetrTab=1
VyberParametru=  1
ZaznamMonitor=0
FiltrovatMon=0
FiltrovanaSitMon=8200
MonJmenoSoub=MONITOR
Zvuk=0
ZobrazitMapu=0
ZobrZkratky=1
BarGrafPing=105,90,80,70,0,1
ColorMonGraf=0,0,0,0,0,0,0
Sound1=
Sound2=
Sound3=
Sound4=
Sound5=
VypVseZvuky=1
TimeAna=3,1,0
TypKalibraceVF=2
Actual_enabled=1
ActualProxyHost=
ActualProxyPort=
EnReadExtCFG=0
Actual_DATE=0
ActualServer=
ActualTimeout=60
TestRadSouborTest=
TestRadSouborPoTestu=
TestRadAdrProtistannice=1
TestRadDelka=100
TestRadPocTestZprav=5
AdresarDBF=DBF
AdresarSTA=STA
AdresarMON=MON
AdresarARET=ARET
AdresarKONFIG=KONFIG
AdresarParam=MODEL
AdresarLadovani=BIN
AdresarBmp=BMP
AdresarSBX=SBX
AdresarZvuky=SOUND
AdresareSestavy=TXT
JmenoSBX=
FileEX_IOB=
FilePatchEX_IOB=
IkonaNormal=/bmp/Bitmap1.bmp
PouzitiMapy=2
IdxUser=-1
AutoOdp=1
ZurnalStep=20
simJmenoIpAdresa=10.0.0.3
simJmenoTelCis=0
simJmenoSimPIN=7979
simJmenoCS1=6194
simJmenoTimeOut=720
simJmenoDataLimit=100
simJmenoHlasVyp=0
simJmenoPocUcObdobi=1
simJmenoStavSim=-1
simJmenoUzivatel=-1
simJmenoIpGlobal=10.0.0.1
simJmenoIpLokal=10.0.0.1
simJmenoLogPing=254
simJmenoCisSitePing=900B
simJmenoAPN=internet
simJmenoHostname=localhost
simJmenoSQLDatabaze=GPRS
simHeslo=simreg
simUzivJmeno=simreg
simCardTyp=1
simZvlastniAPN=
EvSvsJmenoSQLDB=SERVICE
EvSvsHostname=localhost
EvSvsHeslo=svcrec
EvSvsUzivatel=svcrec
QelEvidJmenoSQLDB=qelevid
QelEvidHostname=localhost
QelEvidHeslo=
QelEvidUzivatel=tavrim
QelEvidFilter=
QelEvidVynechX=0
LoginSqlHostname=localhost
LoginSqlUzivatel=osobni
LoginSqlHeslo=osobni
LoginSqlJmenoDB=osoby
SepktAnaPocKmit=0
SepktAnaKoncKmit=0
SepktAnaKrok=0
SepktAnaCasVzorku=1000
SepktAnaKanRoztec=12.5
SelProfil=0
ZurnalCasFiltr=
ZurnalZaklSkupFiltr=0
ZurnalPodskupFiltr=0
PlcnetBalitPevix=1
WinViewMon_X=0
WinViewMon_Y=0
WinViewMon_Panel1Y=0
WinViewMon_PosX=0
WinViewMon_PosY=0
IkonaVybr=/bmp/Bitmap2.bmp
IkonalNul=/bmp/Bitmap3.bmp
IkonaVybrNul=/bmp/Bitmap4.bmp
IkonaPrip=/bmp/Bitmap5.bmp
LangVersion=CZ
AktuARET=None
GPRSAktiv=100
UkladatSPObecne=0
UkladatSPTerm=0
JmenoSP=Dataport.byt
ZobrDataMon=0
AdrDlePripoj=0
AutoDetekceCBR=0
RezimEvidSvs=0
VynechatDotazModul=0
VynechatDotazHromadne=0
TimeDelayReset=10000
SelIndexMon=0
JournalSort=1
PingTypOkna=1
ProtokolTerm=1
TypZpravyTerm=0
TypTerminalu=0
TypUzivZpravy=1
ScanCD=1
HistVybrTelCis=0
HistVybrATCmd=0
NetPasswordScramble=Kp4RfM%t
DbfHist0=
DbfHist1=
DbfHist2=
DbfHist3=
DbfHist4=
DbfHist5=
DbfHist6=
DbfHist7=
DbfHist8=
DbfHist9=
HistATTuneling=0
HistTelod=0
HistObecZpr=0
HistTelCis=0
HistATCmd=0
Rastr=1,40,40
Kalibrace=100,80
Ladovani=0,4,0,5000,0,1
)";

QByteArray goldenIni() {
  QByteArray text(kDefaultIni);
  // The raw string begins right after its opening parenthesis and ends with a line break, so the
  // result has no blank first line and its last setting also ends in CR LF.
  return text.replace("\n", "\r\n");
}

// Writes the defaults with "/" as the program folder.
QByteArray defaultsWritten(FCFG &c) {
  // The folder must be set before the defaults are made, because the icon paths such as
  // /bmp/Bitmap1.bmp depend on it. It is set back afterwards, since the setting outlives this
  // call.
  SetConfigFolder(QStringLiteral("/"));
  SetConfigDefaults(c);
  SetConfigFolder(QString());
  return FormatIniFile(c);
}

TEST(DefaultSettingsFile, WriterReproducesTheGoldenFile) {
  // A setting that is never reset shows here the value a new FCFG holds, such as
  // WinViewMon_PosX=0.
  FCFG c;
  // Compared as std::string so that a mismatch is printed as differing lines.
  EXPECT_EQ(defaultsWritten(c).toStdString(), goldenIni().toStdString());
}

// Every stored setting takes its default again, whatever it held before,
// except the few that are never reset.
TEST(DefaultSettingsFile, DefaultsReplaceEveryStoredValueButTheUnresetOnes) {
  QByteArray changed;
  // Splitting at LF leaves a CR at the end of each line, which does no harm because only the key
  // left of the equals sign is used.
  for (const QByteArray &line : goldenIni().split('\n')) {
    const qsizetype eq = line.indexOf('=');
    // The piece after the final line break is empty and has no key.
    if (eq < 0) continue;
    const QByteArray key = line.left(eq);
    // A history is stored as a count followed by that many lines, so HistTelCis becomes
    // "HistTelCis=1" and one line "entry". The two excluded keys share the prefix but hold a plain
    // number. RS232 needs ten values; seven are enough for the other keys, the longest being
    // ColorMonGraf.
    if (key.startsWith("Hist") && key != "HistVybrTelCis" && key != "HistVybrATCmd")
      changed += key + "=1\r\nentry\r\n";
    else if (key == "RS232")
      changed += "RS232=2,1,1,1,1,1,1,1,1,1\r\n";
    else
      changed += key + "=7,7,7,7,7,7,7\r\n";
  }
  FCFG c;
  ParseIniFile(c, changed);
  // These two have no key of their own name in the golden text, so they are set by hand here and
  // checked directly at the end.
  c.AesKey = QStringLiteral("key");
  c.PocUniCesta = 3;

  QByteArray expected = goldenIni();
  // These three settings keep the sevens that were read in. If a search text here no longer
  // matches the golden text, replace changes nothing and the comparison below fails.
  expected.replace("WinViewMon_PosX=0", "WinViewMon_PosX=7");
  expected.replace("WinViewMon_PosY=0", "WinViewMon_PosY=7");
  expected.replace("ColorMonGraf=0,0,0,0,0,0,0", "ColorMonGraf=7,7,7,7,7,7,7");
  EXPECT_EQ(defaultsWritten(c).toStdString(), expected.toStdString());
  EXPECT_TRUE(c.AesKey.isEmpty());
  EXPECT_EQ(c.PocUniCesta, 0);
}

}  // namespace
