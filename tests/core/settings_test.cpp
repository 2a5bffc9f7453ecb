/*
 * Exercises the settings record in both directions: formatted to the text of Tavrim.ini, parsed
 * back, and carried through a start and a save with the backup, the one-time sim.ini import and
 * the DeleteMe.ini marker. Most tests put files into a temporary folder, call StartConfig or
 * SaveIniConfig, and then look at the global Settings, the bytes on disk and the captured log. The
 * parser tests use local FCFG records filled by SetConfigDefaults instead. Settings, the core
 * state and the hooks are shared by the whole process, so the fixture sets them before a test and
 * resets them after it. The last tests, outside the fixture, cover that shared state and the host
 * and port texts of database servers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "core/centraldb.h"
#include "core/corelog.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "support/logcapture.h"
#include "support/testutil.h"

using namespace core;

namespace {

// A missing file and an empty one both give an empty array, so tests that care about the
// difference ask QFileInfo::exists as well.
QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The return type must stay void because ASSERT_TRUE returns from the function it stands in. A
// failed open therefore leaves this helper but not the calling test. The data reaches the disk
// when the QFile closes on leaving.
void writeFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

// Windows-1250 bytes of a UTF-8 text, made by iconv.
QByteArray iconvCp1250(const QByteArray &utf8) {
  // The expected bytes come from an outside program, so the writer's encoding is not compared with
  // itself. If iconv cannot be started the result is empty, and the comparison in the calling test
  // fails.
  QProcess p;
  p.start(QStringLiteral("iconv"),
          {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("CP1250")});
  p.write(utf8);
  // Closing the channel gives iconv its end of input; otherwise it would go on waiting and
  // waitForFinished would run into its time limit.
  p.closeWriteChannel();
  p.waitForFinished();
  return p.readAllStandardOutput();
}

// Gives only the permission bits, the file type being masked away. A failed stat gives 0, which
// cannot be taken for the expected 0600.
mode_t fileMode(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Runs Body while the kernel refuses any write past 512 bytes (EFBIG), as a
// full disk would. Root ignores folder permissions, so this is how a failed
// save is made real.
QStringList keysOf(const QByteArray &ini) {
  QStringList keys;
  for (const QByteArray &line : ini.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    // Only the first "=" splits the line. A line without one gives -1 and a line that begins with
    // one gives 0, and neither has a key. A history entry that contains "=" would be counted as a
    // key, so callers need empty histories.
    if (eq > 0) keys << QString::fromLatin1(line.left(eq));
  }
  return keys;
}

// Every test runs in its own empty program folder, with a network type
// chooser that counts its calls and a log that keeps its lines.
class SettingsFileTest : public ::testing::Test {
 protected:
  // The config folder is set before a test body runs because the settings files and the default
  // icon paths are looked for below it. The old current folder is kept so TearDown can go back.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetConfigFolder(dir.path());
    oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    Settings = FCFG{};
    ResetState();
    // The callback holds a pointer to this fixture, so it must be taken out again in TearDown
    // before the object goes away.
    SetNetworkTypeChooser([this] {
      ++asked;
      return answer;
    });
    testsupport::CaptureLog(log);
  }
  void TearDown() override {
    // The hooks are dropped while the fixture still exists: the chooser uses its counter, the log
    // writer fills its list, and a test's port hook may refer to locals of a body that has ended.
    SetNetworkTypeChooser({});
    SetCommandLinePortHook({});
    SetLogWriter({});
    SetConfigFolder(QString());
    // The process leaves the temporary folder here, before the destructor of dir removes it.
    QDir::setCurrent(oldCurrent);
    Settings = FCFG{};
    ResetState();
  }
  QString path(const QString &name) const { return dir.filePath(name); }

  // A complete settings file with a few values that differ from the defaults.
  QByteArray goodIni(quint16 networkType = 2) {
    FCFG c;
    SetConfigDefaults(c);
    c.ParObec.kTypSite = networkType;
    c.AktuDbf = QStringLiteral("backup.xml");
    c.kProxyHost = QStringLiteral("proxy.local");
    return FormatIniFile(c);
  }

  // Deletes the folder with its content when the fixture is destroyed, which happens after
  // TearDown.
  QTemporaryDir dir;
  QString oldCurrent;
  // Number of times a start called the network type chooser. Tests that start several times in a
  // loop set it back to 0 themselves.
  int asked = 0;
  // Differs from the 2 that goodIni writes, so the type found after a start shows whether it came
  // from the chooser or from a file.
  quint8 answer = 3;
  QStringList log;
};

TEST_F(SettingsFileTest, FirstStartAsksTheTypeAndWritesEveryKeyToFileAndBackup) {
  // The folder is empty here, with neither a settings file nor a backup, so the type has to be
  // asked for and both files have to be created.
  StartConfig();

  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Settings.ParObec.kTypSite, 3);
  const QByteArray ini = readFile(path(QStringLiteral("Tavrim.ini")));
  const QByteArray bak = readFile(path(QStringLiteral("Tavrim.bak")));
  ASSERT_FALSE(ini.isEmpty());
  EXPECT_EQ(bak, ini);
  // The file holds passwords as readable text, so nobody but its owner may read it; the backup has
  // the same content and needs the same mode.
  EXPECT_EQ(fileMode(path(QStringLiteral("Tavrim.ini"))), 0600u);
  EXPECT_EQ(fileMode(path(QStringLiteral("Tavrim.bak"))), 0600u);
  EXPECT_TRUE(ini.startsWith("ExistDBF=N\r\nAktuDBF=NEEXIST.$$$\r\nIdxVybrMisto=1\r\n"));
  // The blanks in front of the number belong to the stored text and must survive the writer.
  EXPECT_TRUE(ini.contains("\r\nPocetBytePing=  100\r\n"));
  EXPECT_TRUE(ini.contains("\r\nTimeOutInst= 3000\r\n"));
  EXPECT_TRUE(ini.contains("\r\nGPRSAktiv=3\r\n"));
  EXPECT_TRUE(ini.contains("\r\nRS232=0,5,0,3,0,2,4294967295,30294,"));
  EXPECT_TRUE(ini.contains("\r\nHistTelCis=0\r\nHistATCmd=0\r\nRastr=1,40,40\r\n"));
  EXPECT_TRUE(ini.endsWith("\r\nKalibrace=100,80\r\nLadovani=0,4,0,5000,0,1\r\n"));
  // An empty history writes its count line and nothing after it, so no blank line may appear
  // between keys.
  EXPECT_FALSE(ini.contains("\r\n\r\n"));

  QStringList keys = keysOf(ini);
  // With the histories empty no entry can be mistaken for a key, so this is the true number of
  // keys. Adding or dropping a key in the format changes it.
  EXPECT_EQ(keys.size(), 182);
  EXPECT_TRUE(ini.contains("\r\nActual_DATE=0\r\nActualServer=\r\nActualTimeout=60\r\n"));
  // removeDuplicates changes the list in place and returns how many items it took out, so it works
  // on a copy and the order check below still sees the original.
  EXPECT_EQ(QStringList(keys).removeDuplicates(), 0);
  // A few keys whose spelling the file format fixes, in their order.
  const QStringList sample = {QStringLiteral("ParTerminal"),     QStringLiteral("SpecSpeedCom"),
                              QStringLiteral("CProdlevaGSMMer"), QStringLiteral("TestRadAdrProtistannice"),
                              QStringLiteral("AdresareSestavy"), QStringLiteral("SepktAnaKanRoztec"),
                              QStringLiteral("IkonalNul"),       QStringLiteral("AktuARET"),
                              QStringLiteral("DbfHist9"),        QStringLiteral("HistATTuneling")};
  // Starting at -1 lets the first key stand at index 0. A key that is not found also gives -1,
  // which is never greater than last, so an absent key fails the same check as a wrong order.
  qsizetype last = -1;
  for (const QString &k : sample) {
    const qsizetype at = keys.indexOf(k);
    EXPECT_GT(at, last) << k.toStdString();
    last = at;
  }

  // A later start reads the file and does not ask again.
  Settings = FCFG{};
  StartConfig();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Settings.ParObec.kTypSite, 3);
}

TEST_F(SettingsFileTest, DefaultsKeepTheirBlanksAndLeaveTheUnresetFieldsAlone) {
  // Distinct values go into fields beforehand, so that a field the defaults skip can be told from
  // one they reset. The pairs matter: PosX stays while X of the same window becomes 0, and only
  // the first element of UniCesta is cleared.
  Settings.ParPosWin.PovolitUlozeni = true;
  Settings.kOknoViewMon.PosX = 11;
  Settings.kOknoViewMon.X = 12;
  Settings.BarvyColorMon.bText = 13;
  Settings.UniCesta[0] = 14;
  Settings.UniCesta[1] = 15;
  Settings.HistAT[0] = QStringLiteral("kept");
  Settings.PocetHistAT = 1;

  SetConfigDefaults();

  EXPECT_TRUE(Settings.ParPosWin.PovolitUlozeni);
  EXPECT_EQ(Settings.kOknoViewMon.PosX, 11);
  EXPECT_EQ(Settings.kOknoViewMon.X, 0);
  EXPECT_EQ(Settings.BarvyColorMon.bText, 13);
  EXPECT_EQ(Settings.UniCesta[0], 0);
  EXPECT_EQ(Settings.UniCesta[1], 15);
  EXPECT_EQ(Settings.HistAT[0], QStringLiteral("kept"));
  // Emptying a history resets its count and leaves the old text in place, so code must go by the
  // count and not by whether an entry has text.
  EXPECT_EQ(Settings.PocetHistAT, 0);

  // These defaults are padded texts, not numbers; a plain "3000" would change the line that is
  // written to the file.
  EXPECT_EQ(Settings.ParObec.TimeOutInst, QStringLiteral(" 3000"));
  EXPECT_EQ(Settings.ParObec.TimeOutUDP, QStringLiteral(" 1000"));
  EXPECT_EQ(Settings.ProdlevaGsmMer, QStringLiteral("  2"));
  EXPECT_TRUE(Settings.Zvuky.VypVse);
  EXPECT_EQ(Settings.ParZaradSim.kUzivJmeno, Settings.ParZaradSim.kHeslo);
  EXPECT_EQ(Settings.ParEvidServis.kEvSvsUzivatel, Settings.ParEvidServis.kEvSvsHeslo);
  EXPECT_EQ(Settings.IkonaNormal, path(QStringLiteral("bmp/Bitmap1.bmp")));
  EXPECT_EQ(Settings.IkonaPrip, path(QStringLiteral("bmp/Bitmap5.bmp")));
  EXPECT_EQ(Settings.ParPrenos.UdpIP, 0xFFFFFFFFu);
  EXPECT_EQ(Settings.ParPrenos.BOX0, 5);
  // The default 100 marks a network type not chosen yet; a start that finds no type in the file
  // then calls the chooser.
  EXPECT_EQ(Settings.ParObec.kTypSite, 100);
}

// One line of the file and what it must do to the record.
struct ReadCase {
  // The text goes in without its last line break, which the loop adds. A case may hold several
  // lines, as the one with two AktuDBF lines does, where the later line wins.
  const char *line;
  std::function<void(const FCFG &)> check;
};

// Feeds one line at a time to the parser and looks at the field it reaches. Key names and the
// letter A for true are case-sensitive: "existdbf=A" and "PrvekMisto=a" both leave false. Blanks
// and tabs around key and value are dropped, and a value may itself contain "=", since the first
// one ends the key.
TEST_F(SettingsFileTest, ReaderRules) {
  // Narrow numbers keep their low bits: 300 is 256 + 44 and gives 44 in a byte, and -1 gives 65535
  // in 16 bits. Time-outs are texts and follow other rules. TimeOutInst and TimeOutPrijem are
  // capped, and the cap looks at the full number: 1234567 gives 65535, whereas cutting it first
  // would give 12345. ProdlevaZprav and CProdlevaGSMMer are only cut to their width, so 65536
  // becomes "655".
  const ReadCase cases[] = {
      // Numbers are read with TextToInt and kept in their field's width, or
      // in the low bits the key names: files of earlier versions rely on it.
      {"IdxVybrMisto=300", [](const FCFG &c) { EXPECT_EQ(c.IdxVybrMisto, 44); }},
      {"IdxVybrMisto=255", [](const FCFG &c) { EXPECT_EQ(c.IdxVybrMisto, 255); }},
      {"IdxVybrFunkce=300", [](const FCFG &c) { EXPECT_EQ(c.IdxVybrFunkce, 44); }},
      {"RestartTCP=-1", [](const FCFG &c) { EXPECT_EQ(c.ParObec.kRestartTCP, 65535); }},
      {"TypUzivZpravy=65537", [](const FCFG &c) { EXPECT_EQ(c.kTypUzivZpravy, 1); }},
      {"TypUzivZpravy=65535", [](const FCFG &c) { EXPECT_EQ(c.kTypUzivZpravy, 65535); }},
      {"SelIndexMon=257", [](const FCFG &c) { EXPECT_EQ(c.ParObec.ZalozkaMon, 1); }},
      {"MainWinPos=10,99999999999,20",
       [](const FCFG &c) {
         EXPECT_EQ(c.ParPosWin.Left, 10);
         // Ten nines would exceed 2147483647, the largest signed 32-bit number, so nine digits
         // remain. The item after it still lands in its own place.
         EXPECT_EQ(c.ParPosWin.Top, 999999999);  // the longest prefix that is a number
         EXPECT_EQ(c.ParPosWin.Width, 20);
       }},
      {"IdxUser=-5", [](const FCFG &c) { EXPECT_EQ(c.kIdxUser, -5); }},
      {"Actual_DATE=$10", [](const FCFG &c) { EXPECT_EQ(c.kDatumAktu, 16); }},
      {"TimeOutInst=70000", [](const FCFG &c) { EXPECT_EQ(c.ParObec.TimeOutInst, QStringLiteral("65535")); }},
      {"TimeOutPrijem=1234567",
       [](const FCFG &c) { EXPECT_EQ(c.ParObec.TimeOutPrijem, QStringLiteral("65535")); }},
      {"CProdlevaGSMMer=65536", [](const FCFG &c) { EXPECT_EQ(c.ProdlevaGsmMer, QStringLiteral("655")); }},
      {"TimeOutUDP=65535", [](const FCFG &c) { EXPECT_EQ(c.ParObec.TimeOutUDP, QStringLiteral("65535")); }},
      {"ProdlevaZprav=1234567",
       [](const FCFG &c) { EXPECT_EQ(c.ParObec.ProdlevaZprav, QStringLiteral("12345")); }},
      {"  TimeOutUDP \t=  500 \t",
       [](const FCFG &c) { EXPECT_EQ(c.ParObec.TimeOutUDP, QStringLiteral("500")); }},
      {"PocetBytePing=  100", [](const FCFG &c) { EXPECT_EQ(c.PocBytePing, QStringLiteral("100")); }},
      {"ExistDBF=A", [](const FCFG &c) { EXPECT_TRUE(c.ExistDBF); }},
      {"PrvekMisto=a", [](const FCFG &c) { EXPECT_FALSE(c.PrvekMisto); }},
      {"existdbf=A", [](const FCFG &c) { EXPECT_FALSE(c.ExistDBF); }},
      {"ShowAntene=7", [](const FCFG &c) { EXPECT_TRUE(c.kAnteny); }},
      {"PouzitPosuny=x", [](const FCFG &c) { EXPECT_FALSE(c.kUseShift); }},
      {"SpecSpeedCom=2", [](const FCFG &c) { EXPECT_FALSE(c.RychlostPortuVolitelna); }},
      {"AktuAdresovani=2", [](const FCFG &c) { EXPECT_EQ(c.DruhAdresovani, SitRozsirene); }},
      {"PosledniAdresovani=5", [](const FCFG &c) { EXPECT_EQ(c.PosledniAdresovani, SitZnamaAdr); }},
      {"ZobrazeniCar=3", [](const FCFG &c) { EXPECT_EQ(c.StavCar, CaryARET); }},
      {"ZobrazeniCar=7", [](const FCFG &c) { EXPECT_EQ(c.StavCar, CaryUni); }},  // unchanged
      {"Rastr=129",
       [](const FCFG &c) {
         EXPECT_EQ(c.Rastr.Povolen, 129);
         // The line has one item, and the fields without an item keep what they had, here the
         // default 40.
         EXPECT_EQ(c.Rastr.x, 40);
       }},
      {"MainWinPos=-10, 20 ,300,,9",
       [](const FCFG &c) {
         EXPECT_EQ(c.ParPosWin.Left, -10);
         EXPECT_EQ(c.ParPosWin.Top, 20);
         EXPECT_EQ(c.ParPosWin.Width, 300);
         // An item that is present but empty reads as 0, unlike an item missing at the end of a
         // line, which leaves its field alone.
         EXPECT_EQ(c.ParPosWin.Height, 0);
       }},
      {"TimeAna=5,x,7",
       [](const FCFG &c) {
         EXPECT_EQ(c.CasAna.Doba, 5);
         EXPECT_EQ(c.CasAna.Rezim, 1);
         // The unreadable item in the middle does not shift the list: 7 still goes to the third
         // field.
         EXPECT_EQ(c.CasAna.StopRol, 7);
       }},
      {"BarGrafPing=1000,95,,70",
       [](const FCFG &c) {
         // Text items are cut to the width of their field, so "1000" leaves "100", and the empty
         // third item gives an empty text.
         EXPECT_EQ(c.BarGrafPing.Mez1, QStringLiteral("100"));
         EXPECT_EQ(c.BarGrafPing.Mez3, QString());
         EXPECT_EQ(c.BarGrafPing.ZobrMax, 1);
       }},
      {"Ladovani=1,12345,7,1234567,99,abc",
       [](const FCFG &c) {
         const auto &l = c.ParLadovani;
         // Each text item has its own width: 12345 is cut to three characters, 1234567 to five and
         // 99 to one. The time-out here is cut and not capped. After "abc" MaxOpak is 1, which is
         // also its default.
         EXPECT_EQ(l.CoLadovat, 1);
         EXPECT_EQ(l.LadPocBloku, QStringLiteral("123"));
         EXPECT_EQ(l.LadVelikostBloku, 7);
         EXPECT_EQ(l.TimeOutLad, QStringLiteral("12345"));
         EXPECT_EQ(l.PotvrdLad, QStringLiteral("9"));
         EXPECT_EQ(l.MaxOpak, 1);
       }},
      {"RS232=1,5,0,3,0,2,4294967295,30294,0,30295",
       [](const FCFG &c) {
         EXPECT_EQ(c.ParPrenos.TypPortu, 1);
         EXPECT_EQ(c.ParPrenos.UdpIP, 0xFFFFFFFFu);
         EXPECT_EQ(c.ParPrenos.UdpPort, 30294u);
         EXPECT_EQ(c.ParPrenos.TcpIp, 0u);
       }},
      {"RS232=2,9,3,3,1,1,4294967297,-1,abc,77",
       [](const FCFG &c) {
         EXPECT_EQ(c.ParPrenos.TypPortu, 2);
         // 4294967297 is 2^32 + 1, so the low 32 bits are 1.
         EXPECT_EQ(c.ParPrenos.UdpIP, 1u);  // low 32 bits
         EXPECT_EQ(c.ParPrenos.UdpPort, 0xFFFFFFFFu);
         EXPECT_EQ(c.ParPrenos.TcpIp, 0u);
         EXPECT_EQ(c.ParPrenos.TcpPort, 77u);
       }},
      // Addresses written as signed 32-bit numbers keep their address; the
      // other items keep their field's width.
      {"RS232=65537,65545,70000,-1,x,2,-1062731510,70000,-16777215,99999999999",
       [](const FCFG &c) {
         // In the 16-bit items 65545 leaves 9, since 65545 - 65536 = 9, and 70000 leaves 4464.
         // UdpPort is a 32-bit field and keeps 70000. For the address, -1062731510 + 4294967296 =
         // 3232235786, which is 0xC0A8010A.
         const auto &p = c.ParPrenos;
         EXPECT_EQ(p.TypPortu, 1);
         EXPECT_EQ(p.BOX0, 9);
         EXPECT_EQ(p.BOX1, 4464);
         EXPECT_EQ(p.BOX2, 65535);
         EXPECT_EQ(p.BOX3, 0);
         EXPECT_EQ(p.BOX4, 2);
         EXPECT_EQ(p.UdpIP, 0xC0A8010Au);  // 192.168.1.10
         EXPECT_EQ(p.UdpPort, 70000u);
         EXPECT_EQ(p.TcpIp, 0xFF000001u);  // 255.0.0.1
         EXPECT_EQ(p.TcpPort, 999999999u);
       }},
      {"RS232=1,9,65535,0,1,0,0,65535,0,0",
       [](const FCFG &c) {
         // 65535 is the upper edge of a 16-bit field and must come through unchanged.
         EXPECT_EQ(c.ParPrenos.BOX1, 65535);
         EXPECT_EQ(c.ParPrenos.UdpPort, 65535u);
         EXPECT_EQ(c.ParPrenos.TcpPort, 0u);
       }},
      {"SepktAnaKanRoztec=25", [](const FCFG &c) { EXPECT_DOUBLE_EQ(c.ParSpektAna.KanRoztec, 25.0); }},
      {"FiltrovanaSitMon=82001",
       [](const FCFG &c) { EXPECT_EQ(c.ParObec.SitFiltr, QStringLiteral("8200")); }},
      {"AktuDBF=a=b", [](const FCFG &c) { EXPECT_EQ(c.AktuDbf, QStringLiteral("a=b")); }},
      {"AktuDBF", [](const FCFG &c) { EXPECT_EQ(c.AktuDbf, QStringLiteral("NEEXIST.$$$")); }},
      {"AktuDBF=first\r\nAktuDBF=second",
       [](const FCFG &c) { EXPECT_EQ(c.AktuDbf, QStringLiteral("second")); }},
  };
  for (const ReadCase &rc : cases) {
    SCOPED_TRACE(rc.line);
    // Each case gets a fresh record, so nothing read for one line can make the next case pass.
    FCFG c;
    SetConfigDefaults(c);
    // Gives the case with the unknown value 7 a known state to keep.
    c.StavCar = CaryUni;
    ParseIniFile(c, QByteArray(rc.line) + "\r\n");
    rc.check(c);
  }
}

// A settings file of a writer of signed numbers: the addresses of the port
// line and the numbers of narrower fields keep their values through a
// start and the next save, never the defaults.
TEST_F(SettingsFileTest, SignedNumbersKeepTheirValuesThroughAStartAndASave) {
  // GPRSAktiv is part of the file so that the type is known without asking. The keys that are left
  // out take their defaults.
  writeFile(path(QStringLiteral("Tavrim.ini")),
            "GPRSAktiv=1\r\nRS232=1,5,0,3,0,2,-1062731510,30294,-16777215,30295\r\nIdxVybrMisto=300\r\n"
            "RestartTCP=-1\r\nZurnalPos=-5,-1,100,200\r\n");
  StartConfig();
  EXPECT_EQ(Settings.ParPrenos.UdpIP, 0xC0A8010Au);  // 192.168.1.10, not the broadcast address
  EXPECT_EQ(Settings.ParPrenos.TcpIp, 0xFF000001u);  // 255.0.0.1
  EXPECT_EQ(Settings.IdxVybrMisto, 44);
  EXPECT_EQ(Settings.ParObec.kRestartTCP, 65535);
  ASSERT_TRUE(SaveIniConfig());
  const QByteArray ini = readFile(path(QStringLiteral("Tavrim.ini")));
  // The save writes addresses as unsigned numbers: -16777215 + 4294967296 = 4278190081. The 32
  // bits are the same, so the next read gives the same address.
  EXPECT_TRUE(ini.contains("\r\nRS232=1,5,0,3,0,2,3232235786,30294,4278190081,30295\r\n")) << ini.constData();
  // Narrowing lasts: once 300 was read into a byte, the file holds 44 after the next save.
  EXPECT_TRUE(ini.contains("\r\nIdxVybrMisto=44\r\n"));
  EXPECT_TRUE(ini.contains("\r\nRestartTCP=65535\r\n"));
  // Window positions are signed fields, so their negative numbers are written back as they were.
  EXPECT_TRUE(ini.contains("\r\nZurnalPos=-5,-1,100,200\r\n"));
}

TEST_F(SettingsFileTest, PortLineWithoutTenItemsGivesThePortDefaults) {
  // Six items, none, and eleven. Other lists fill the fields they have items for, but this line is
  // taken as a whole, with exactly ten items or not at all.
  for (const char *line : {"RS232=1,5,0,3,0,2", "RS232=", "RS232=1,2,3,4,5,6,7,8,9,10,11"}) {
    SCOPED_TRACE(line);
    FCFG c;
    SetConfigDefaults(c);
    // No value here equals its port default, so a field the parser failed to reset would show.
    c.ParPrenos = {2, 9, 4, 0, 1, 0, 1, 2, 3, 4, -1};
    ParseIniFile(c, line);
    FCFG d;
    SetConfigDefaults(d);
    EXPECT_EQ(c.ParPrenos.TypPortu, 0);
    EXPECT_EQ(c.ParPrenos.BOX0, 5);
    EXPECT_EQ(c.ParPrenos.BOX4, 2);
    EXPECT_EQ(c.ParPrenos.UdpIP, 0xFFFFFFFFu);
    EXPECT_EQ(c.ParPrenos.TcpIp, d.ParPrenos.TcpIp);
    EXPECT_EQ(c.ParPrenos.TcpPort, 30295u);
    // The profile has a key of its own, SelProfil, and no item in the RS232 line, yet falling back
    // to the port defaults resets it too.
    EXPECT_EQ(c.ParPrenos.kSelProfil, 0);
  }
}

TEST_F(SettingsFileTest, HistoriesTakeTheirRawLines) {
  FCFG c;
  SetConfigDefaults(c);
  // A count line makes the parser take that many following lines as they stand, without looking
  // for keys in them. So the first "ExistDBF=A" is stored as an entry and the second one sets the
  // flag.
  ParseIniFile(c,
               "HistTelCis=3\r\n"
               "  +420 123\r\n"
               "ExistDBF=A\r\n"
               "0123456789012345678901234567890123456789\r\n"
               "ExistDBF=A\r\n");
  EXPECT_EQ(c.PocetHistTelCis, 3);
  // The leading blanks stay, although they would be trimmed around an ordinary key or value.
  EXPECT_EQ(c.HistTelCis[0], QStringLiteral("  +420 123"));
  EXPECT_EQ(c.HistTelCis[1], QStringLiteral("ExistDBF=A"));  // an entry, not a key
  // The line has 40 digits and an entry keeps 30 characters.
  EXPECT_EQ(c.HistTelCis[2], QStringLiteral("012345678901234567890123456789"));
  EXPECT_TRUE(c.ExistDBF);  // the line after the history is a key again

  QByteArray text = "HistATCmd=25\r\n";
  for (int i = 1; i <= 25; ++i) text += "AT+" + QByteArray::number(i) + "\r\n";
  text += "ZurnalStep=7\r\n";
  ParseIniFile(c, text);
  // The array has 20 places. Entries 20 to 25 are written one after another into the last place,
  // so index 19 ends with AT+25 and AT+20 to AT+24 are lost.
  EXPECT_EQ(c.PocetHistATCmd, 20);
  EXPECT_EQ(c.HistATCmd[0], QStringLiteral("AT+1"));
  EXPECT_EQ(c.HistATCmd[18], QStringLiteral("AT+19"));
  EXPECT_EQ(c.HistATCmd[19], QStringLiteral("AT+25"));
  // Reading this key shows that all 25 lines were consumed; had the parser stopped at 20, the rest
  // would have been treated as key lines.
  EXPECT_EQ(c.kZurnalKrok, 7);

  // The writer writes at most 20 entries, so the file reads back the same.
  const QByteArray written = FormatIniFile(c);
  EXPECT_TRUE(written.contains("\r\nHistATCmd=20\r\nAT+1\r\n"));
  EXPECT_TRUE(written.contains("\r\nAT+19\r\nAT+25\r\nRastr="));

  // The count is read as a byte: 300 takes 44 lines, the ones past 20
  // landing in the last entry, and the key after them is read again.
  const struct {
    const char *count;
    int taken;
    int count20;
  } counts[] = {{"300", 44, 20}, {"-1", 255, 20}, {"256", 0, 0}, {"2", 2, 2}};
  // As a byte -1 becomes 255 and 256 becomes 0, so with 256 the very next line is already a key.
  // The file is built with exactly as many entries as the parser should take, so one too many or
  // too few loses ZurnalStep.
  for (const auto &k : counts) {
    FCFG h;
    QByteArray file = QByteArray("HistObecZpr=") + k.count + "\r\n";
    for (int i = 1; i <= k.taken; ++i) file += "line" + QByteArray::number(i) + "\r\n";
    file += "ZurnalStep=7\r\n";
    ParseIniFile(h, file);
    EXPECT_EQ(h.PocetHistObecZpr, k.count20) << k.count;
    EXPECT_EQ(h.kZurnalKrok, 7) << k.count;
    if (k.taken > 20) EXPECT_EQ(h.HistObecZpr[19], QStringLiteral("line%1").arg(k.taken)) << k.count;
  }

  // A count that runs past the end of the file stops there.
  FCFG e;
  ParseIniFile(e, "HistObecZpr=5\r\none\r\ntwo");
  // The count stays at 5 although only two lines were there, so entries past the second are empty
  // texts and not an error.
  EXPECT_EQ(e.PocetHistObecZpr, 5);
  EXPECT_EQ(e.HistObecZpr[1], QStringLiteral("two"));
}

TEST_F(SettingsFileTest, SplitCommaListRules) {
  // A comma at the end adds no empty item, while one at the front or a double one in the middle
  // does. Blanks and tabs around an item are dropped, an item is cut to 60 characters, and an
  // empty text gives an empty list, not a list with one empty item.
  const struct {
    QString value;
    QStringList items;
  } cases[] = {
      {QString(), {}},
      {QStringLiteral("a"), {QStringLiteral("a")}},
      {QStringLiteral("a,"), {QStringLiteral("a")}},
      {QStringLiteral(",a"), {QString(), QStringLiteral("a")}},
      {QStringLiteral(" x ,\ty\t"), {QStringLiteral("x"), QStringLiteral("y")}},
      {QStringLiteral("1,,3"), {QStringLiteral("1"), QString(), QStringLiteral("3")}},
      {QString(70, u'z'), {QString(60, u'z')}},
  };
  for (const auto &c : cases) EXPECT_EQ(SplitCommaList(c.value), c.items) << c.value.toStdString();

  QStringList many;
  for (int i = 0; i < 25; ++i) many << QString::number(i);
  const QStringList items = SplitCommaList(many.join(u','));
  // Of the 25 items the first 20 are kept and the rest dropped, unlike the histories, where a
  // surplus entry overwrites the last one.
  EXPECT_EQ(items, many.mid(0, 20));
}

TEST_F(SettingsFileTest, WrittenFileReadsBackTheSameInWindows1250) {
  FCFG a;
  SetConfigDefaults(a);
  // Letters outside ASCII make a wrong encoding visible, as would a loss of characters on the way
  // back.
  a.AktuDbf = QStringLiteral("Síť Žďár.xml");
  a.ExistDBF = true;
  a.IdxVybrMisto = 200;
  a.DruhAdresovani = Uni;
  a.StavCar = CaryRetrTab;
  a.PocBytePing = QStringLiteral("512");
  a.ParObec.TimeOutPrijem = QStringLiteral("30000");
  a.ParObec.TimeOutInst = QStringLiteral("4000");
  a.ParObec.TimeOutUDP = QStringLiteral("900");
  a.ParObec.ProdlevaZprav = QStringLiteral("800");
  a.ParObec.VyberStr = QStringLiteral("31");
  a.ProdlevaGsmMer = QStringLiteral("5");
  a.ParPrenos = {1, 7, 2, 3, 1, 0, 0x0A000005u, 4000, 0xC0A80101u, 5000, 2};
  a.ParPosWin = {-5, 10, 800, 600, false};
  a.ParSpektAna.KanRoztec = 6.25;
  a.ParSpektAna.PocKmit = 433.1;
  a.CasAna = {9, 2, 1};
  a.ParLadovani.TimeOutLad = QStringLiteral("9000");
  a.ParZaradSim.kHeslo = QStringLiteral("tajné");
  a.ParQelEvid.kQelEvidVynechX = true;
  a.Hist[3] = QStringLiteral("/data/sítě/a.xml");
  a.PocetHistAT = 2;
  a.HistAT[0] = QStringLiteral("AT+CSQ");
  // Leading blanks and an "=" in an entry would both be damaged if it were read as an ordinary key
  // line.
  a.HistAT[1] = QStringLiteral("  ATI = 3");
  a.BarvyColorMon.bVybrStanice = 200;
  a.kOknoViewMon.PosY = -3;

  const QByteArray bytes = FormatIniFile(a);
  EXPECT_TRUE(bytes.contains("\r\nAktuDBF=" + iconvCp1250("Síť Žďár.xml") + "\r\n"));
  // Addresses appear in decimal: 0x0A000005 is 10 * 16777216 + 5 = 167772165.
  EXPECT_TRUE(bytes.contains("\r\nRS232=1,7,2,3,1,0,167772165,4000,3232235777,5000\r\n"));
  EXPECT_TRUE(bytes.contains("\r\nHistATTuneling=2\r\nAT+CSQ\r\n  ATI = 3\r\nHistTelod=0\r\n"));
  EXPECT_TRUE(bytes.contains("\r\nSelProfil=2\r\n"));

  FCFG b;
  SetConfigDefaults(b);
  ParseIniFile(b, bytes);
  // Comparing the two written texts covers the whole file at once. It cannot notice a field the
  // writer leaves out both times, which is why single fields are compared with the original below.
  EXPECT_EQ(FormatIniFile(b), bytes);
  EXPECT_EQ(b.AktuDbf, a.AktuDbf);
  EXPECT_EQ(b.ParZaradSim.kHeslo, a.ParZaradSim.kHeslo);
  EXPECT_EQ(b.HistAT[1], a.HistAT[1]);
  EXPECT_DOUBLE_EQ(b.ParSpektAna.PocKmit, 433.1);
  EXPECT_EQ(b.ParPrenos.TcpIp, 0xC0A80101u);
  EXPECT_EQ(b.kOknoViewMon.PosY, -3);
}

TEST_F(SettingsFileTest, LineBreaksInATextCannotForgeOtherKeys) {
  FCFG a;
  SetConfigDefaults(a);
  // Written as it stands, the part after the break would be a line of its own and would set the
  // host name of another group.
  a.AktuDbf = QStringLiteral("net.xml\r\nQelEvidHostname=elsewhere");
  a.PocetHistAT = 1;
  // Here the break is a bare line feed and the history count is 1, so a raw second line would fall
  // outside the history and be read as a key.
  a.HistAT[0] = QStringLiteral("AT\nEvSvsHostname=elsewhere");
  FCFG b;
  SetConfigDefaults(b);
  ParseIniFile(b, FormatIniFile(a));
  EXPECT_EQ(b.ParQelEvid.kQelEvidHostname, a.ParQelEvid.kQelEvidHostname);
  EXPECT_EQ(b.ParEvidServis.kEvSvsHostname, a.ParEvidServis.kEvSvsHostname);
  // Only the beginning is fixed; what the writer puts in place of the break is left open.
  EXPECT_TRUE(b.AktuDbf.startsWith(QStringLiteral("net.xml")));
}

TEST_F(SettingsFileTest, TimeOutAboveTheCapIsSavedAs65535) {
  // The full file already has a TimeOutInst line, and the appended one takes effect because the
  // last of two equal keys wins.
  writeFile(path(QStringLiteral("Tavrim.ini")), goodIni() + "TimeOutInst=70000\r\n");
  StartConfig();
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(SaveIniConfig());
  const QByteArray ini = readFile(path(QStringLiteral("Tavrim.ini")));
  EXPECT_TRUE(ini.contains("\r\nTimeOutInst=65535\r\n"));
  // The backup is made from the newly saved content, not from the file as it was before the save.
  EXPECT_EQ(readFile(path(QStringLiteral("Tavrim.bak"))), ini);
}

TEST_F(SettingsFileTest, SimIniResetsTheMissingKeysSavesAndIsDeleted) {
  FCFG c;
  SetConfigDefaults(c);
  c.ParObec.kTypSite = 1;
  // None of these stored values equals the import's value or the default, so the checks can tell
  // which of the three sources a field ended up with.
  c.ParZaradSim.kJmenoSimPIN = QStringLiteral("1111");
  c.ParZaradSim.kJmenoTelCis = QStringLiteral("555");
  c.ParZaradSim.kJmenoAPN = QStringLiteral("old.apn");
  c.ParZaradSim.kHeslo = QStringLiteral("mine");
  writeFile(path(QStringLiteral("Tavrim.ini")), FormatIniFile(c));
  // The section name is found in any letter case, and blanks and quotes around values are removed.
  // TelNum stands in another section and must not be picked up.
  writeFile(path(QStringLiteral("sim.ini")),
            iconvCp1250("; one-time import\r\n[Other]\r\nTelNum=999\r\n[simpar]\r\n"
                        "SimPIN = 4321 \r\nhostname=\"db.síť\"\r\n"));

  StartConfig();

  FCFG defaults;
  SetConfigDefaults(defaults);
  const TZaradSim &d = defaults.ParZaradSim;
  EXPECT_EQ(Settings.ParZaradSim.kJmenoSimPIN, QStringLiteral("4321"));
  EXPECT_EQ(Settings.ParZaradSim.kJmenoHostname, QStringLiteral("db.síť"));
  // A key absent from the section is reset, so neither the stored 555 nor the 999 from the other
  // section remains; the file below shows the default 0.
  EXPECT_EQ(Settings.ParZaradSim.kJmenoTelCis, d.kJmenoTelCis);
  EXPECT_EQ(Settings.ParZaradSim.kJmenoAPN, d.kJmenoAPN);
  EXPECT_EQ(Settings.ParZaradSim.kJmenoCisSitePing, QStringLiteral("900B"));
  EXPECT_EQ(Settings.ParZaradSim.kHeslo, QStringLiteral("mine"));  // not one of the import's keys
  // Deleting the import file keeps the next start from overwriting the settings with it again.
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("sim.ini"))));
  const QByteArray ini = readFile(path(QStringLiteral("Tavrim.ini")));
  EXPECT_TRUE(ini.contains("\r\nsimJmenoSimPIN=4321\r\nsimJmenoCS1=6194\r\n"));
  EXPECT_TRUE(ini.contains("\r\nsimJmenoTelCis=0\r\n"));
  EXPECT_EQ(readFile(path(QStringLiteral("Tavrim.bak"))), ini);
}

TEST_F(SettingsFileTest, DeleteMeMarkerIsRemovedAndTheUpdateDateCleared) {
  FCFG c;
  SetConfigDefaults(c);
  c.ParObec.kTypSite = 0;
  c.kDatumAktu = 45000;
  writeFile(path(QStringLiteral("Tavrim.ini")), FormatIniFile(c));
  // The marker is an empty file: its presence alone counts.
  writeFile(path(QStringLiteral("DeleteMe.ini")), "");

  StartConfig();

  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("DeleteMe.ini"))));
  EXPECT_EQ(Settings.kDatumAktu, 0);
  // 0 is a chosen type and must not be taken for a missing one, hence no question.
  EXPECT_EQ(Settings.ParObec.kTypSite, 0);
  EXPECT_EQ(asked, 0);

  // Without the marker the stored date stays.
  Settings = FCFG{};
  // The settings are written again so that the second start reads 45000 whatever the first one did
  // to the file.
  writeFile(path(QStringLiteral("Tavrim.ini")), FormatIniFile(c));
  StartConfig();
  EXPECT_EQ(Settings.kDatumAktu, 45000);
}

// A failed write must leave both files as they were.
TEST_F(SettingsFileTest, FailedSaveLeavesFileAndBackupUntouchedAndIsLogged) {
  StartConfig();
  Settings.ParEvidServis.kEvSvsHeslo = QStringLiteral("Secret-42");
  // The first save under normal conditions gives both files a known content to compare with after
  // the failure.
  ASSERT_TRUE(SaveIniConfig());
  const QByteArray ini = readFile(path(QStringLiteral("Tavrim.ini")));
  const QByteArray bak = readFile(path(QStringLiteral("Tavrim.bak")));
  ASSERT_TRUE(ini.contains("Secret-42"));

  Settings.AktuDbf = QStringLiteral("changed.xml");
  // The 182 key lines are far longer than 512 bytes, so the write breaks off partway and the new
  // content is incomplete.
  const bool saved = testsupport::WithFileSizeLimit(512, [] { return SaveIniConfig(); });

  EXPECT_FALSE(saved);
  EXPECT_EQ(readFile(path(QStringLiteral("Tavrim.ini"))), ini);
  EXPECT_EQ(readFile(path(QStringLiteral("Tavrim.bak"))), bak);
  // Hidden files are listed too, so a temporary file left by the broken save would raise the count
  // above two.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no leftovers
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("Tavrim.ini")));
  // The message has to name the file that failed but must not carry settings values, since
  // passwords are among them.
  for (const QString &line : log) {
    EXPECT_FALSE(line.contains(QStringLiteral("Secret-42")));
    EXPECT_FALSE(line.contains(QStringLiteral("simreg")));
  }

  // A save that works again replaces both.
  ASSERT_TRUE(SaveIniConfig());
  EXPECT_TRUE(readFile(path(QStringLiteral("Tavrim.ini"))).contains("AktuDBF=changed.xml"));
  EXPECT_TRUE(readFile(path(QStringLiteral("Tavrim.bak"))).contains("AktuDBF=changed.xml"));
}

// A settings file the user keeps elsewhere and links into the program
// folder: the save writes the file the link names and the link stays.
TEST_F(SettingsFileTest, SettingsFileReachedThroughALinkIsSavedWhereItLeads) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("shared")));
  writeFile(path(QStringLiteral("shared/Tavrim.ini")), goodIni());
  // The target is relative and is resolved from the folder that holds the link.
  ASSERT_EQ(::symlink("shared/Tavrim.ini", QFile::encodeName(path(QStringLiteral("Tavrim.ini"))).constData()),
            0);

  StartConfig();
  EXPECT_EQ(Settings.AktuDbf, QStringLiteral("backup.xml"));
  Settings.AktuDbf = QStringLiteral("changed.xml");
  ASSERT_TRUE(SaveIniConfig());

  const QFileInfo link(path(QStringLiteral("Tavrim.ini")));
  // Replacing the path itself with a new file would turn the link into a plain file and leave the
  // shared one with its old content.
  EXPECT_TRUE(link.isSymLink());
  EXPECT_EQ(link.symLinkTarget(), path(QStringLiteral("shared/Tavrim.ini")));
  EXPECT_TRUE(readFile(path(QStringLiteral("shared/Tavrim.ini"))).contains("\r\nAktuDBF=changed.xml\r\n"));
  // The backup belongs to the program folder, beside the link; the shared folder is checked below
  // to hold nothing but the settings file.
  EXPECT_TRUE(readFile(path(QStringLiteral("Tavrim.bak"))).contains("\r\nAktuDBF=changed.xml\r\n"));
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("shared"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Tavrim.ini")});  // no leftovers
}

// A settings file an editor saved with a byte order mark keeps its first
// key and its letters.
TEST_F(SettingsFileTest, SettingsFileWithAByteOrderMarkIsReadInItsEncoding) {
  // The first line is the one at risk: a mark left in front of it would become part of the key
  // name, and AktuDBF would not be recognised.
  const QString text = QStringLiteral("AktuDBF=Síť.DBR\r\nGPRSAktiv=2\r\n");
  // FF FE announces little-endian UTF-16, so the loop adds the low byte first: "ť" is U+0165 and
  // becomes 65 01.
  QByteArray utf16 = "\xFF\xFE";
  for (const QChar c : text) {
    utf16 += char(c.unicode() & 0xFF);
    utf16 += char(c.unicode() >> 8);
  }
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {{"UTF-8", "\xEF\xBB\xBF" + text.toUtf8()}, {"UTF-16", utf16}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path(QStringLiteral("Tavrim.ini")), c.bytes);
    Settings = FCFG{};
    asked = 0;
    StartConfig();
    EXPECT_EQ(Settings.AktuDbf, QStringLiteral("Síť.DBR"));
    EXPECT_EQ(Settings.ParObec.kTypSite, 2);
    EXPECT_EQ(asked, 0);
  }
}

TEST_F(SettingsFileTest, SimIniStaysWhenTheImportCannotBeSaved) {
  // The name is in capitals here, so the import must find the file in either spelling even where
  // file names are case-sensitive.
  writeFile(path(QStringLiteral("SIM.INI")), "[SIMPar]\r\nSimPIN=4321\r\n");
  testsupport::WithFileSizeLimit(512, [] {
    LoadSimIni();
    // The helper hands back the result of the callable, so the lambda has to return something
    // although LoadSimIni gives nothing to check.
    return 0;
  });
  // The import file may go only after its values are stored in the settings file; otherwise a
  // failed save would lose them.
  EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("SIM.INI"))));
  LoadSimIni();  // the next start imports it
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("SIM.INI"))));
  EXPECT_TRUE(readFile(path(QStringLiteral("Tavrim.ini"))).contains("\r\nsimJmenoSimPIN=4321\r\n"));
}

TEST_F(SettingsFileTest, SaveIntoAMissingFolderFailsWithoutHarm) {
  // The folder is never created, and the save is expected to report failure, not to create it.
  SetConfigFolder(dir.filePath(QStringLiteral("gone")));
  EXPECT_FALSE(SaveIniConfig());
  EXPECT_FALSE(log.isEmpty());
}

TEST_F(SettingsFileTest, BadSettingsFileIsReplacedByAGoodBackup) {
  QByteArray binary;
  // A fixed formula gives the same bytes on every run. As 131 is odd, each stretch of 256 steps
  // passes through all byte values once, line breaks and zero included.
  for (int i = 0; i < 4096; ++i) binary += char((i * 131 + 7) & 0xFF);
  // Without "=" no line can have a key, so the file cannot be recognised by accident.
  binary.replace('=', 'x');
  const struct {
    const char *name;
    bool iniExists;
    QByteArray ini;
  } cases[] = {
      {"missing", false, {}},
      {"empty", true, {}},
      {"binary", true, binary},
      {"unknown keys only", true, "Foo=1\r\nBar=2\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path(QStringLiteral("Tavrim.ini")));
    // A file with keys but no known one counts as bad too, just like an empty one, so the test for
    // a usable file cannot go by size or shape.
    if (c.iniExists) writeFile(path(QStringLiteral("Tavrim.ini")), c.ini);
    writeFile(path(QStringLiteral("Tavrim.bak")), goodIni());
    Settings = FCFG{};
    asked = 0;
    // Read ahead of the start, the network comes from the backup too, and
    // both files stay as they were.
    EXPECT_EQ(LastNetworkBeforeStart(), QStringLiteral("backup.xml"));
    // These two checks must come before StartConfig, which does change both files.
    EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("Tavrim.ini"))), c.iniExists);
    EXPECT_EQ(readFile(path(QStringLiteral("Tavrim.bak"))), goodIni());

    StartConfig();

    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Settings.AktuDbf, QStringLiteral("backup.xml"));
    EXPECT_EQ(Settings.ParObec.kTypSite, 2);
    // The restored file equals the backup byte for byte; it is not written anew from the record.
    EXPECT_EQ(readFile(path(QStringLiteral("Tavrim.ini"))), goodIni());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Tavrim.bak"))));  // until the next save
  }
}

TEST_F(SettingsFileTest, LastNetworkBeforeStartIsTheSettingsFileOne) {
  EXPECT_EQ(LastNetworkBeforeStart(), QString()) << "no files: nothing";
  // A backup with another network lies beside the file, so the result also shows that a readable
  // settings file comes first.
  writeFile(path(QStringLiteral("Tavrim.bak")), goodIni());
  FCFG c;
  SetConfigDefaults(c);
  c.AktuDbf = QStringLiteral("Síť.DBR");
  writeFile(path(QStringLiteral("Tavrim.ini")), FormatIniFile(c));
  EXPECT_EQ(LastNetworkBeforeStart(), QStringLiteral("Síť.DBR"));
  // The value read ahead has to agree with what the real start loads afterwards.
  StartConfig();
  EXPECT_EQ(Settings.AktuDbf, QStringLiteral("Síť.DBR"));
}

TEST_F(SettingsFileTest, BadSettingsFileWithoutBackupStillStarts) {
  // Type 0 is not what the chooser answers, so the two cannot be mixed up. In the truncated case
  // the cut comes before GPRSAktiv, and the type has to be asked for.
  const QByteArray good = goodIni(0);
  // The binary case gives its length of 9 because its first byte is zero and would end the text at
  // once. "TimeOutPrijem=" has 14 characters, so adding 16 keeps two characters of the value.
  const struct {
    const char *name;
    QByteArray ini;
    bool asksType;
  } cases[] = {
      {"empty", {}, true},
      {"binary", QByteArray("\x00\xff\xfe=\x01\r\n\x80\x81", 9).repeated(50), true},
      // Cut in the middle of a line: what is there is read, the rest is default.
      {"truncated", good.left(good.indexOf("TimeOutPrijem=") + 16), true},
      {"wrong types", "IdxVybrMisto=abc\r\nRastr=x,y\r\nGPRSAktiv=zero\r\nSepktAnaKrok=fast\r\n", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A backup left in the folder would be restored in place of the bad file and the case would
    // test something else.
    QFile::remove(path(QStringLiteral("Tavrim.bak")));
    writeFile(path(QStringLiteral("Tavrim.ini")), c.ini);
    Settings = FCFG{};
    asked = 0;

    StartConfig();

    EXPECT_EQ(asked, c.asksType ? 1 : 0);
    // With "GPRSAktiv=zero" the text is not a number and gives type 0, which counts as chosen, so
    // no question follows. The other cases lack the key and end with the chooser's 3.
    EXPECT_EQ(Settings.ParObec.kTypSite, c.asksType ? 3 : 0);
    EXPECT_EQ(Settings.ParObec.TimeOutInst, QStringLiteral(" 3000"));  // default
    // Even a start that had to ask leaves an existing file as it is, unlike the first start in an
    // empty folder, which writes both files at once.
    EXPECT_EQ(readFile(path(QStringLiteral("Tavrim.ini"))), c.ini);    // not written yet
  }
  // The truncated file kept the values before the cut.
  writeFile(path(QStringLiteral("Tavrim.ini")), good.left(good.indexOf("TimeOutPrijem=") + 16));
  Settings = FCFG{};
  StartConfig();
  EXPECT_EQ(Settings.AktuDbf, QStringLiteral("backup.xml"));
}

TEST_F(SettingsFileTest, BackupIsALineByLineCopy) {
  // The three lines end in a line feed, a bare carriage return and nothing. The copy recognises
  // each as a line and closes each with both characters, so it need not equal the source byte for
  // byte.
  writeFile(path(QStringLiteral("Tavrim.ini")), "ExistDBF=A\nAktuDBF=x.xml\rZvuk=1");
  BackupIniFile();
  EXPECT_EQ(readFile(path(QStringLiteral("Tavrim.bak"))), "ExistDBF=A\r\nAktuDBF=x.xml\r\nZvuk=1\r\n");
  EXPECT_EQ(fileMode(path(QStringLiteral("Tavrim.bak"))), 0600u);

  // Without a settings file nothing happens.
  QFile::remove(path(QStringLiteral("Tavrim.ini")));
  QFile::remove(path(QStringLiteral("Tavrim.bak")));
  BackupIniFile();
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Tavrim.bak"))));
}

TEST_F(SettingsFileTest, CommandLinePortIsAppliedAfterTheFile) {
  writeFile(path(QStringLiteral("Tavrim.ini")), goodIni());
  // The type field is unsigned and cannot give -1, so this value would remain only if the hook
  // were never called.
  int typeWhenApplied = -1;
  // The hook runs inside StartConfig and notes what Settings held at that moment. Seeing type 2
  // proves the file had been read, and the port set here must not be overwritten afterwards.
  SetCommandLinePortHook([&] {
    typeWhenApplied = Settings.ParObec.kTypSite;
    Settings.ParPrenos.TypPortu = 2;
  });
  StartConfig();
  EXPECT_EQ(typeWhenApplied, 2);
  EXPECT_EQ(Settings.ParPrenos.TypPortu, 2);
}

TEST(GlobProm, InitGivesFlagsTheirStartValuesAndLoadsFunctionNames) {
  // Everything is set to the opposite of its start value first, so a flag the call forgets cannot
  // pass by chance.
  StopRequest = SkipStation = WaitAborted = true;
  ProgramSwitches.PovolitHlaseni = false;
  ProgramSwitches.JmenoPrihlaseneho = QStringLiteral("someone");
  Settings.PocUniCesta = 4;

  InitGlobProm();

  EXPECT_FALSE(StopRequest);
  EXPECT_FALSE(SkipStation);
  EXPECT_FALSE(WaitAborted);
  EXPECT_TRUE(ProgramSwitches.PovolitHlaseni);
  EXPECT_TRUE(ProgramSwitches.JmenoPrihlaseneho.isEmpty());
  EXPECT_TRUE(ProgramSwitches.TestFormatu);
  EXPECT_FALSE(ProgramSwitches.EndTavrim);
  EXPECT_DOUBLE_EQ(LatLonRatio, 1.585714);
  EXPECT_EQ(Settings.PocUniCesta, 0);
  EXPECT_EQ(SouradniceMapy.X1, QStringLiteral("00.00.00"));
  EXPECT_EQ(SouradniceMapy.Y2, QStringLiteral("00.00.00"));
  EXPECT_EQ(FunctionNames[0], QStringLiteral("Configuration"));
  EXPECT_EQ(FunctionNames[12], QStringLiteral("Monitoring"));
  EXPECT_EQ(FunctionNames[19], QStringLiteral("Rout. tab. into station"));
  // The names are loaded by InitGlobProm and emptied again here, so they may be used only between
  // the two calls.
  DoneGlobProm();
  EXPECT_TRUE(FunctionNames[0].isEmpty());
  // There is no fixture to clean up here, so the test puts back the shared record itself.
  Settings = FCFG{};
}

// The flags' names are the members of the one state object, and one call
// puts all of it back.
TEST(GlobProm, OneCallResetsTheWholeCoreState) {
  // One flag is set by its bare name and read through State(), the other is set through State()
  // and read by its bare name, so both ways must reach the same storage.
  StopRequest = true;
  State().FunctionRunning = true;
  ProgramDir = QStringLiteral("/opt/q/");
  SouradniceMapy.X1 = QStringLiteral("49.15.30");
  EXPECT_TRUE(State().StopRequest);
  EXPECT_EQ(State().ProgramDir, QStringLiteral("/opt/q/"));
  State().SettingsSaveFailureShown = true;

  ResetState();

  EXPECT_FALSE(StopRequest);
  EXPECT_FALSE(FunctionRunning);
  EXPECT_TRUE(ProgramDir.isEmpty());
  EXPECT_EQ(SouradniceMapy.X1, QStringLiteral("00.00.00"));
  EXPECT_DOUBLE_EQ(LatLonRatio, 1.585714);
  EXPECT_FALSE(State().SettingsSaveFailureShown);
}

}  // namespace

// A database server setting: "host:port", and "[address]:port" for an IPv6
// address; a bare name with several ":" is an address without a port, as
// older files hold it.
TEST(DbServerSetting, HostsAndPortsIpv6IncludedSurviveTheSettingsFile) {
  // A port must lie in 1 to 65535. With 0 or 70000 the whole text, brackets included, is kept as
  // the host and the port falls back to 3306.
  const struct {
    const char *setting, *host;
    int port;
    // Tells a port written in the setting from the 3306 filled in for a missing one; the number
    // alone cannot show the difference.
    bool given;
    const char *text;  // for messages
  } read[] = {
      {"db.example", "db.example", 3306, false, "db.example:3306"},
      {" db.example:3310 ", "db.example", 3310, true, "db.example:3310"},
      {"fe80::5", "fe80::5", 3306, false, "[fe80::5]:3306"},
      {"[::1]:3307", "::1", 3307, true, "[::1]:3307"},
      {"[::1]", "::1", 3306, false, "[::1]:3306"},
      {"[::1]:0", "[::1]:0", 3306, false, nullptr},  // not a port: kept as it stands
      {"db:70000", "db:70000", 3306, false, nullptr},
  };
  for (const auto &c : read) {
    const TDbServer s = SplitDbServer(QString::fromLatin1(c.setting));
    EXPECT_EQ(s.Host, QString::fromLatin1(c.host)) << c.setting;
    EXPECT_EQ(s.Port, c.port) << c.setting;
    EXPECT_EQ(s.PortGiven, c.given) << c.setting;
    // Null marks the settings whose port is not valid, for which no message text is checked.
    if (c.text)
      EXPECT_EQ(DbServerText(QString::fromLatin1(c.setting)), QString::fromLatin1(c.text)) << c.setting;
  }

  // A port of 3306 is left out, and an IPv6 address gets brackets only when a port follows. A port
  // already inside the host text gives way to the one passed separately: "db:3310" with 3311
  // becomes "db:3311".
  const struct {
    const char *host;
    int port;
    const char *setting;
  } written[] = {
      {"::1", 3307, "[::1]:3307"},
      {"::1", 3306, "::1"},
      {"db", 3310, "db:3310"},
      {"[::1]:3307", 3306, "::1"},
      {"db:3310", 3311, "db:3311"},
      {"localhost", 3306, "localhost"},
      {"fe80::5%eth0", 3400, "[fe80::5%eth0]:3400"},
  };
  for (const auto &c : written) {
    const QString setting = JoinDbServer(QString::fromLatin1(c.host), c.port);
    EXPECT_EQ(setting, QString::fromLatin1(c.setting)) << c.host << " " << c.port;
    // Through the file and back, host and port as they were.
    FCFG config;
    SetConfigDefaults(config);
    // The same setting goes into four fields with keys of their own, since each has to keep
    // colons, brackets and "%" through the file.
    config.ParQelEvid.kQelEvidHostname = config.ParQelEvid.kLoginSqlHostname = setting;
    config.ParEvidServis.kEvSvsHostname = config.ParZaradSim.kJmenoHostname = setting;
    FCFG back;
    SetConfigDefaults(back);
    ParseIniFile(back, FormatIniFile(config));
    for (const QString &s : {back.ParQelEvid.kQelEvidHostname, back.ParQelEvid.kLoginSqlHostname,
                             back.ParEvidServis.kEvSvsHostname, back.ParZaradSim.kJmenoHostname}) {
      const TDbServer server = SplitDbServer(s);
      // Some inputs carry a port in the host text, so the expected host is split as well:
      // "db:3310" has to come back as "db".
      EXPECT_EQ(server.Host, SplitDbServer(QString::fromLatin1(c.host)).Host) << c.host;
      // For the entries with 3306 the file holds no port, and the number comes back through the
      // default that SplitDbServer fills in.
      EXPECT_EQ(server.Port, c.port) << c.host;
    }
  }
}
