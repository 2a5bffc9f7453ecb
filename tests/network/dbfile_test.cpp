#include <gtest/gtest.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/fileutils.h"
#include "core/userfilesbeside.h"
#include "network/dbarchive.h"
#include "network/dbprefetch.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "support/logcapture.h"
#include "support/processreport.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace network;
using testsupport::S;

namespace {

QByteArray ReadOrMark(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

mode_t Mode(const QString &path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}

// Runs a shell command; the exit code, with its output in Out.
int Shell(const QString &command, QByteArray *out = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
  p.waitForFinished(60000);
  if (out) *out = p.readAll();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A network of Count stations with About fields each.
void Fill(TDBXML &db, int count, int fields, int seed = 1) {
  QRandomGenerator rng{quint32(seed)};
  db.SetGlob("MAPA", "Jmeno", S("mapa.jpg"));
  for (int i = 0; i < count; ++i) {
    db.Add();
    db.SetID(i + 1);
    db.SetPol("ZM", "NAZEV", S("Stanice č. %1").arg(i + 1));
    db.SetPol("ZM", "ZKRATKA", S("S%1").arg(i + 1));
    db.SetPol("VF", "MODUL", QByteArray::number(i % 30));
    db.SetSevatAddr(1, 0x1234, quint16(i + 1), 0);
    for (int f = 4; f < fields; ++f)
      db.SetPol("VF", "PAR" + QByteArray::number(f), QByteArray::number(rng.generate()));
  }
}

class DbFileTest : public ::testing::Test {
 protected:
  QString Path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
  QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
  QTemporaryDir dir;
};

TEST_F(DbFileTest, PlainFileHasTheExactLayout) {
  TDBXML db;
  db.ZipFileEn(false);
  db.SetTableName(Path("one.xrf"));
  DbStampOnChange = false;
  db.SetGlob("MAPA", "Jmeno", S("map.jpg"));
  db.Add();
  db.SetTimeStamp(QByteArray("2001-02-03 04:05:06"));
  db.SetPol("ZM", "NAZEV", QByteArray("A & B\t<x>"));
  db.SetPol("ZM", "POZNAMKA", "");
  DbStampOnChange = true;
  ASSERT_TRUE(db.Save());
  const QByteArray want =
      "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
      "  <TAVRIM>\r\n"
      "    <PARAM_GLOB>\r\n"
      "      <MAPA>\r\n"
      "        <Jmeno>\r\n"
      "          map.jpg\r\n"
      "        </Jmeno>\r\n"
      "      </MAPA>\r\n"
      "    </PARAM_GLOB>\r\n"
      "    <Station>\r\n"
      "      <ID>\r\n"
      "        0\r\n"
      "      </ID>\r\n"
      "      <TIMESTAMP>\r\n"
      "        2001-02-03 04:05:06\r\n"
      "      </TIMESTAMP>\r\n"
      "      <ZM>\r\n"
      "        <NAZEV>\r\n"
      "          A &amp; B&#9;&#60;x>\r\n"
      "        </NAZEV>\r\n"
      "        <POZNAMKA/>\r\n"
      "      </ZM>\r\n"
      "    </Station>\r\n"
      "  </TAVRIM>\r\n";
  EXPECT_EQ(ReadOrMark(Path("one.xrf")), want);
  EXPECT_EQ(db.XmlText(), want.mid(want.indexOf('\n') + 1));

  TDBXML back;
  back.ZipFileEn(false);
  back.SetTableName(Path("one.xrf"));
  back.SetActive(true);
  ASSERT_TRUE(back.Active());
  EXPECT_EQ(back.GetPol("ZM", "NAZEV"), S("A & B\t<x>"));
  EXPECT_TRUE(back.PolExist("ZM", "POZNAMKA"));
  EXPECT_EQ(back.XmlText(), db.XmlText());
}

TEST_F(DbFileTest, ZippedNetworkIsValidXmlAndReadsBack) {
  TDBXML db;
  db.SetTableName(Path("Síť.DBR"));
  Fill(db, 40, 12);
  db.First();
  db.SetPol("ZM", "POZNAMKA", QByteArray("a<b>c & d\r\n\tend]]>x"));
  db.SetPol("ZM", "NAZEV", S("Příliš žluťoučký kůže úpěl ďábelské ódy"));
  db.SetPol("ZM", "DATUM", QByteArray(1, '\0'));
  ASSERT_TRUE(db.Save());

  const QString q = QStringLiteral("'%1'").arg(Path("Síť.DBR"));
  QByteArray out;
  const QString viaIconv =
      QStringLiteral("set -o pipefail; unzip -p %1 | iconv -f WINDOWS-1250 | xmllint --noout -");
  EXPECT_EQ(Shell(viaIconv.arg(q), &out), 0) << out.data();
  // The text turned into UTF-8 keeps its windows-1250 declaration, so a
  // letter whose UTF-8 form holds a byte the code page leaves undefined (the
  // 0x88 of "ň") is checked by xmllint reading the file as it is.
  db.SetPol("ZM", "NAZEV", S("kůň"));
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(Shell(QStringLiteral("set -o pipefail; unzip -p %1 | xmllint --noout -").arg(q), &out), 0)
      << out.data();
  EXPECT_EQ(Shell(QStringLiteral("unzip -Z -v %1").arg(q), &out), 0);
  EXPECT_TRUE(out.contains("compression method:                             deflated")) << out.data();
  const QByteArray zip = ReadOrMark(Path("Síť.DBR"));
  EXPECT_EQ(zip.count(core::ToCp1250(S("Síť.xml"))), 2) << "local and central header";
  EXPECT_EQ(zip.mid(4, 6).toHex(), "140000000800") << "version 20, no flags, deflate";

  TDBXML back;
  back.SetTableName(Path("Síť.DBR"));
  back.SetActive(true);
  ASSERT_TRUE(back.Active());
  EXPECT_EQ(back.Count(), 40);
  EXPECT_EQ(back.XmlText(), db.XmlText());
  back.First();
  EXPECT_EQ(back.GetPolBytes("ZM", "POZNAMKA"), QByteArray("a<b>c & d\r\n\tend]]>x"));
  EXPECT_EQ(back.GetPol("ZM", "NAZEV"), S("kůň"));
  EXPECT_EQ(back.GetPol("ZM", "DATUM"), S("%00"));
  back.Last();
  quint16 na = 0, ia = 0;
  quint8 route = 9;
  EXPECT_TRUE(back.GetSevatAddr(1, na, ia, route));
  EXPECT_EQ(na, 0x1234);
  EXPECT_EQ(ia, 40);
}

// The global section's values are kept raw: blanks at their ends, tabs,
// line ends and texts that look like the writer's escapes come back as
// they were written, from the plain file and from the zipped one.
TEST_F(DbFileTest, GlobalValuesComeBackExactly) {
  const QString values[] = {S(" map & <plan> "),        S("  "),      S("a\tb"),           S("x\r\ny"),
                            S("lit &#60; &#62; &amp;"), S("]]> end"), S("\u0159\u00e1d "), S("plain.jpg")};
  for (const bool zip : {false, true}) {
    SCOPED_TRACE(zip ? "zipped" : "plain");
    const QString file = Path(zip ? "glob.DBR" : "glob.xml");
    {
      TDBXML db;
      db.ZipFileEn(zip);
      db.SetTableName(file);
      db.SetActive(true);
      for (int i = 0; i < int(std::size(values)); ++i)
        db.ZapisGlobPar("MAPA", "V" + QByteArray::number(i), values[i]);
      ASSERT_TRUE(db.Save());
    }
    TDBXML back;
    back.ZipFileEn(zip);
    back.SetTableName(file);
    back.SetActive(true);
    ASSERT_TRUE(back.Active()) << back.LastError().toStdString();
    for (int i = 0; i < int(std::size(values)); ++i)
      EXPECT_EQ(back.GetGlob("MAPA", "V" + QByteArray::number(i)), values[i]) << i;
  }
  // A value the reader would change goes as CDATA, a plain one stays plain.
  const QByteArray text = testsupport::ReadAll(Path("glob.xml"));
  EXPECT_TRUE(text.contains("<V0>\r\n          <![CDATA[ map & <plan> ]]>\r\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("<V7>\r\n          plain.jpg\r\n")) << text.toStdString();
}

TEST_F(DbFileTest, HandMadeArchiveFollowsTheReaderRules) {
  QDir(dir.path()).mkdir(QStringLiteral("src"));
  testsupport::WriteFile(
      dir.filePath(QStringLiteral("src/other.xml")),
      QByteArray("<TAVRIM>\n<PARAM_GLOB><MAPA><Jmeno>m.jpg</Jmeno></MAPA></PARAM_GLOB>\n"
                 "<Station><ID>3</ID><TIMESTAMP>2020-01-01 10:00:00</TIMESTAMP>\n"
                 "<ZM><NAZEV>  Tom &amp; Jerry  </NAZEV><ZKRATKA>a &b</ZKRATKA>\n"
                 "<POZNAMKA>x\ty\r\nz</POZNAMKA><PARCIO><![cdata[ <raw> &#65; ]]></PARCIO>\n"
                 "<DATUM>&#0;</DATUM><POSUN>a") +
          QByteArray(1, '\0') +
          QByteArray("b</POSUN><TYP_ANTENY>one</TYP_ANTENY><EMPTY></EMPTY><LEAF />"
                     "<ATTR kind=\"x y\" n='2'>v</ATTR></ZM></Wrong>\n"
                     "<Station><ID>4</ID><VF><MODUL>5</MODUL></VF></Station></TAVRIM>\n"));
  ASSERT_EQ(Shell(QStringLiteral("cd '%1/src' && zip -q ../net.DBR other.xml").arg(dir.path())), 0);

  TDBXML db;
  db.SetTableName(Path("net.DBR"));
  db.SetActive(true);
  ASSERT_TRUE(db.Active()) << db.LastError().toStdString();
  EXPECT_EQ(db.Count(), 2);
  EXPECT_EQ(db.GetGlob("MAPA", "Jmeno"), S("m.jpg"));
  EXPECT_EQ(db.GetID(), 3);
  EXPECT_EQ(db.GetTimeStamp(), S("2020-01-01 10:00:00"));
  const std::pair<const char *, QByteArray> fields[] = {
      {"NAZEV", "Tom & Jerry"},
      {"ZKRATKA", "a b"},
      {"POZNAMKA", "x y z"},
      {"PARCIO", " <raw> A "},
      {"DATUM", QByteArray(1, '\0')},
      {"POSUN", QByteArray("a\0b", 3)},
      {"TYP_ANTENY", "one"},
      {"EMPTY", ""},
      {"LEAF", ""},
      {"ATTR", "v"},
  };
  for (const auto &[name, value] : fields) {
    EXPECT_TRUE(db.PolExist("ZM", name)) << name;
    EXPECT_EQ(db.GetPolBytes("ZM", name), value) << name;
  }
  db.Next();
  EXPECT_EQ(db.GetID(), 4);
  EXPECT_EQ(db.GetPol("VF", "MODUL"), S("5"));

  // Saved and read again, the records stay the same; attributes are kept.
  ASSERT_TRUE(db.Save());
  EXPECT_TRUE(QFile::exists(Path("net.BAK")));
  QByteArray names;
  Shell(QStringLiteral("unzip -Z1 '%1'").arg(Path("net.DBR")), &names);
  EXPECT_EQ(names, "net.xml\n");
  EXPECT_TRUE(db.XmlText().contains("<ATTR kind=\"x y\" n=\"2\">"));
  TDBXML back;
  back.SetTableName(Path("net.DBR"));
  back.SetActive(true);
  ASSERT_TRUE(back.Active());
  EXPECT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetID(), 3);
  for (const auto &[name, value] : fields) {
    // A value the reader would trim (the CDATA's blanks) goes back as CDATA.
    EXPECT_EQ(back.GetPolBytes("ZM", name), value) << name;
  }
}

// Archives made by other tools: a folder entry holds no data, so the
// network is the first entry that is a file; an archive the reader cannot
// take is named with its reason and never saved over.
TEST_F(DbFileTest, ArchivesOfOtherToolsOpenTheirFirstFileOrAreRefused) {
  QDir(dir.path()).mkpath(QStringLiteral("net/sub"));
  TDBXML plain;
  plain.ZipFileEn(false);
  plain.SetTableName(Path("net/sub/síť.xml"));
  Fill(plain, 3, 5);
  ASSERT_TRUE(plain.Save());
  // Python's zipfile: Zip(path, entries) where each entry is (name, data,
  // method); a name ending in "/" is a folder.
  const QString py =
      S("import zipfile,sys; d=open(sys.argv[1],'rb').read(); z=zipfile.ZipFile(sys.argv[2],'w',"
        "zipfile.ZIP_DEFLATED); %1; z.close()");
  struct Case {
    const char *name;
    QString make;  // shell command; $X is the network text, $Z the archive
    int stations;  // -1: refused
  } cases[] = {
      {"zip -r of a folder", S("cd \"$(dirname \"$X\")/..\" && zip -qr \"$Z\" sub"), 3},
      {"python, folder first",
       S("python3 -c \"%1\" \"$X\" \"$Z\"").arg(py.arg(S("z.writestr('d/',b''); z.writestr('d/n.xml',d)"))),
       3},
      {"two files",
       S("python3 -c \"%1\" \"$X\" \"$Z\"").arg(py.arg(S("z.writestr('a.xml',d); z.writestr('b.txt',b'x')"))),
       3},
      {"zip64",
       S("python3 -c \"%1\" \"$X\" \"$Z\"").arg(py.arg(S("z.open('a.xml','w',force_zip64=True).write(d)"))),
       3},
      {"folders alone",
       S("python3 -c \"%1\" \"$X\" \"$Z\"").arg(py.arg(S("z.writestr('d/',b''); z.writestr('d/e/',b'')"))),
       -1},
      {"empty first file",
       S("python3 -c \"%1\" \"$X\" \"$Z\"").arg(py.arg(S("z.writestr('a.xml',b''); z.writestr('b.xml',d)"))),
       -1},
      {"one empty file", S("python3 -c \"%1\" \"$X\" \"$Z\"").arg(py.arg(S("z.writestr('a.xml',b'')"))), -1},
      {"encrypted", S("cd \"$(dirname \"$X\")\" && zip -q -P secret \"$Z\" \"$(basename \"$X\")\""), -1},
      // Deflate64 (method 9), which the reader does not know: a stored entry
      // relabelled in both headers.
      {"deflate64",
       S("python3 -c \"%1\" \"$X\" \"$Z\" && python3 -c \"import sys; p=sys.argv[1]; "
         "b=bytearray(open(p,'rb').read()); i=b.find(b'PK\\x03\\x04'); b[i+8]=9; "
         "j=b.find(b'PK\\x01\\x02'); b[j+10]=9; open(p,'wb').write(b)\" \"$Z\"")
           .arg(py.arg(S("z.writestr(zipfile.ZipInfo('a.xml'),d)"))),
       -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path("other.DBR");
    QFile::remove(path);
    QFile::remove(Path("other.BAK"));
    QByteArray out;
    ASSERT_EQ(Shell(S("X='%1' Z='%2'; %3").arg(Path("net/sub/síť.xml"), path, c.make), &out), 0)
        << out.data();
    const QByteArray archive = ReadOrMark(path);
    testsupport::ScriptedDialogs dialogs;
    TDBXML db;
    db.SetTableName(path);
    QString why;
    if (c.stations >= 0) {
      ASSERT_TRUE(db.Open(&why)) << why.toStdString();
      EXPECT_EQ(db.Count(), c.stations);
      EXPECT_EQ(db.GetPol("ZM", "NAZEV"), S("Stanice č. 1"));
      continue;
    }
    EXPECT_FALSE(db.Open(&why));
    EXPECT_TRUE(why.contains(path)) << why.toStdString();
    EXPECT_EQ(db.Count(), 0);
    db.Add();
    EXPECT_FALSE(db.Save(&why));
    EXPECT_EQ(ReadOrMark(path), archive);
    EXPECT_FALSE(QFile::exists(Path("other.BAK")));
  }
}

// Texts another tool wrote, zipped by Python's zipfile or plain: a
// byte-order mark, else the declared encoding, gives the letters; a save
// keeps them. A declaration the bytes do not follow reads as the code page.
TEST_F(DbFileTest, TextsOfOtherToolsKeepTheirLetters) {
  struct Case {
    const char *declaration;
    const char *codec;  // Python's name of the bytes written
    bool zipped;
  } cases[] = {
      {"<?xml version=\"1.0\"?>", "utf-8-sig", true},
      {"<?xml version=\"1.0\"?>", "utf-16", true},
      {"<?xml version='1.0' encoding='UTF-8'?>", "utf-8", true},
      {"<?xml version=\"1.0\" encoding=\"utf-8\" ?>", "utf-8", false},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>", "iso-8859-2", true},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "cp1250", true},
      {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>", "cp1250", false},
  };
  for (const Case &c : cases) {
    const std::string label = std::string(c.declaration) + " " + c.codec;
    const QString xml = Path("in.xml"), dbr = Path("other.DBR");
    QFile::remove(dbr);
    QFile::remove(Path("other.BAK"));
    testsupport::WriteFile(xml, QString::fromLatin1(c.declaration).toUtf8() +
                                    S("\n<TAVRIM><PARAM_GLOB/><Station><ID>1</ID>"
                                      "<ZM><NAZEV>Řeka Žďár</NAZEV></ZM></Station></TAVRIM>\n")
                                        .toUtf8());
    const QString write = c.zipped ? S("zipfile.ZipFile(o,'w',zipfile.ZIP_DEFLATED).writestr('x.xml',b)")
                                   : S("open(o,'wb').write(b)");
    ASSERT_EQ(Shell(S("python3 -c \"import zipfile,sys; o=sys.argv[2]; "
                      "b=open(sys.argv[1],encoding='utf-8').read().encode('%1'); %2\" '%3' '%4'")
                        .arg(QString::fromLatin1(c.codec), write, xml, dbr)),
              0)
        << label;
    if (c.zipped) {
      // Read in advance, as at start-up.
      PrefetchNetworkFile(dbr);
      TDBXML early;
      early.SetTableName(dbr);
      early.SetActive(true);
      EXPECT_EQ(early.GetPol("ZM", "NAZEV"), S("Řeka Žďár")) << label << " read in advance";
    }
    TDBXML db;
    db.ZipFileEn(c.zipped);
    db.SetTableName(dbr);
    db.SetActive(true);
    if (!db.Active() || db.Count() != 1) {
      ADD_FAILURE() << label << " " << db.LastError().toStdString();
      continue;
    }
    EXPECT_EQ(db.GetPol("ZM", "NAZEV"), S("Řeka Žďár")) << label;
    ASSERT_TRUE(db.Save()) << label;
    TDBXML back;
    back.ZipFileEn(c.zipped);
    back.SetTableName(dbr);
    back.SetActive(true);
    ASSERT_TRUE(back.Active()) << label;
    EXPECT_EQ(back.GetPol("ZM", "NAZEV"), S("Řeka Žďár")) << label;
  }
}

TEST_F(DbFileTest, LenientPlainTexts) {
  struct Case {
    const char *name;
    QByteArray text;
    int records;
    const char *firstName;
  } cases[] = {
      {"empty", "", 0, ""},
      {"blanks", "  \r\n\t ", 0, ""},
      {"one tag", "<TAVRIM/>", 0, ""},
      {"one end tag", "</TAVRIM>", 0, ""},
      {"no declaration", "<TAVRIM><Station><ZM><NAZEV>a</NAZEV></ZM></Station></TAVRIM>", 1, "a"},
      {"declaration", "  <?xml version=\"1.0\"?>\n<TAVRIM><Station/><Station/></TAVRIM>", 2, ""},
      // As .NET's writer leaves it: the declaration and the tree on one line.
      {"declaration on the tree's line",
       "<?xml version=\"1.0\" "
       "encoding=\"utf-8\"?><TAVRIM><Station><ZM><NAZEV>d</NAZEV></ZM></Station></TAVRIM>",
       1, "d"},
      {"comment", "<TAVRIM><!-- <x> --><Station><ZM><NAZEV>b</NAZEV></ZM></Station></TAVRIM>", 1, "b"},
      {"later value wins", "<TAVRIM><Station><ZM><NAZEV>a<X/>c</NAZEV></ZM></Station></TAVRIM>", 1, "c"},
      {"utf-8 mark", "\xEF\xBB\xBF<TAVRIM><Station><ZM><NAZEV>\xC5\x99</NAZEV></ZM></Station></TAVRIM>", 1,
       "\xC5\x99"},
  };
  for (const Case &c : cases) {
    const QString path = Path("plain.xml");
    testsupport::WriteFile(path, c.text);
    TDBXML db;
    db.ZipFileEn(false);
    db.SetTableName(path);
    db.SetActive(true);
    ASSERT_TRUE(db.Active()) << c.name;
    EXPECT_EQ(db.Root()->Name, "TAVRIM") << c.name;
    EXPECT_EQ(db.Count(), c.records) << c.name;
    if (c.records) {
      EXPECT_EQ(db.GetPol("ZM", "NAZEV"), S(c.firstName)) << c.name;
    }
  }

  // An archive without entries opens as an empty network.
  testsupport::WriteFile(Path("none.DBR"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
  TDBXML db;
  db.SetTableName(Path("none.DBR"));
  db.SetActive(true);
  ASSERT_TRUE(db.Active()) << db.LastError().toStdString();
  EXPECT_EQ(db.Count(), 0);
  EXPECT_EQ(db.XmlText(), "  <TAVRIM>\r\n    <PARAM_GLOB/>\r\n  </TAVRIM>\r\n");
}

// Attributes another tool quoted with the other quote character: the saved
// file opens again with them unchanged.
TEST_F(DbFileTest, AttributesHoldingAQuoteOpenAgainAfterASave) {
  const QString path = Path("attr.xml");
  testsupport::WriteFile(path, QByteArray("<TAVRIM><PARAM_GLOB/><Station note='say \"hi\"' kind=\"it's\">"
                                          "<ZM><NAZEV>a</NAZEV></ZM></Station></TAVRIM>"));
  TDBXML db;
  db.ZipFileEn(false);
  db.SetTableName(path);
  db.SetActive(true);
  ASSERT_TRUE(db.Active());
  ASSERT_TRUE(db.Save());
  TDBXML back;
  back.ZipFileEn(false);
  back.SetTableName(path);
  back.SetActive(true);
  ASSERT_TRUE(back.Active()) << back.LastError().toStdString();
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetPol("ZM", "NAZEV"), S("a"));
  EXPECT_EQ(back.XmlText(), db.XmlText());
  const TXmlNode *station = back.Root()->FindDescendant("Station");
  ASSERT_NE(station, nullptr);
  ASSERT_EQ(station->Attributes.size(), 2);
  EXPECT_EQ(station->Attributes.begin()[0].second, QByteArray("say \"hi\""));
  EXPECT_EQ(station->Attributes.begin()[1].second, QByteArray("it's"));
}

TEST_F(DbFileTest, SavingKeepsThePreviousVersionAsBackup) {
  TDBXML db;
  db.SetTableName(Path("net.DBR"));
  db.SetActive(true);
  ASSERT_TRUE(db.Active());
  EXPECT_EQ(db.Count(), 0);
  EXPECT_EQ(db.StationIndex(), -1);
  EXPECT_FALSE(QFile::exists(Path("net.DBR"))) << "opening writes nothing";
  const mode_t mask = umask(0022);  // the usual one, which lets others read
  const bool saved = db.Save();
  umask(mask);
  ASSERT_TRUE(saved);
  EXPECT_EQ(Entries(), QStringList({S("net.DBR")}));
  const QByteArray v1 = ReadOrMark(Path("net.DBR"));
  EXPECT_EQ(Mode(Path("net.DBR")), 0600u) << "a new file holds station keys: the owner's only";
  ::chmod(QFile::encodeName(Path("net.DBR")).constData(), 0640);

  db.Append();
  db.SetPol("ZM", "NAZEV", "second");
  ASSERT_TRUE(db.Post());
  EXPECT_EQ(Entries(), QStringList({S("net.BAK"), S("net.DBR")}));
  EXPECT_EQ(Mode(Path("net.DBR")), 0640u) << "kept from the old file";
  EXPECT_EQ(Mode(Path("net.BAK")), 0640u) << "the old file itself";
  EXPECT_EQ(ReadOrMark(Path("net.BAK")), v1);
  const QByteArray v2 = ReadOrMark(Path("net.DBR"));

  db.SetPol("ZM", "NAZEV", "third");
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(ReadOrMark(Path("net.BAK")), v2);
  EXPECT_EQ(Entries(), QStringList({S("net.BAK"), S("net.DBR")}));

  // Active False only marks it closed; True again does not read the file.
  db.SetActive(false);
  EXPECT_EQ(db.Count(), 1);
  db.SetActive(true);
  db.SetPol("ZM", "NAZEV", "unsaved");
  db.SetActive(true);
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), S("unsaved"));
  EXPECT_EQ(ChangeFileExt(S("/a.b/net"), S(".BAK")), S("/a.b/net.BAK"));
  EXPECT_EQ(ChangeFileExt(S("/a/net.v2.dbr"), S(".BAK")), S("/a/net.v2.BAK"));
}

// A network file reached through a symbolic link is saved where the link
// leads: the link stays a link, the file it names gets the new contents and
// keeps its permissions, and the backup is the old contents in a file of its
// own. Whatever the umask, nothing becomes readable to others.
TEST_F(DbFileTest, SavingThroughASymbolicLinkWritesTheFileItNames) {
  QTemporaryDir elsewhere;
  struct Case {
    const char *name;
    bool absolute;
    bool dangling;
  } cases[] = {{"relative", false, false}, {"absolute", true, false}, {"dangling", false, true}};
  int round = 0;
  for (const Case &c : cases) {
    for (const mode_t mask : {mode_t(0022), mode_t(0002)}) {
      SCOPED_TRACE(testing::Message() << c.name << " umask " << std::oct << mask);
      const QString tag = S("%1").arg(++round);
      // The link in links<n>/, the file in data<n>/ (beside it, or in another folder).
      const QString links = Path("links") + tag;
      const QString data = (c.absolute ? elsewhere.path() + u'/' : dir.path() + u'/') + S("data") + tag;
      ASSERT_TRUE(QDir().mkpath(links));
      ASSERT_TRUE(QDir().mkpath(data));
      const QString real = data + S("/real.DBR");
      const QString link = links + S("/net.DBR");
      const QString pointed = c.absolute ? real : S("../data") + tag + S("/real.DBR");
      QByteArray old;
      if (!c.dangling) {
        TDBXML first;
        first.SetTableName(real);
        Fill(first, 2, 5);
        ASSERT_TRUE(first.Save());
        ::chmod(QFile::encodeName(real).constData(), 0640);
        old = ReadOrMark(real);
      }
      ASSERT_EQ(::symlink(QFile::encodeName(pointed).constData(), QFile::encodeName(link).constData()), 0);

      TDBXML db;
      db.SetTableName(link);
      db.SetActive(true);
      ASSERT_TRUE(db.Active());
      ASSERT_EQ(db.Count(), c.dangling ? 0 : 2);
      db.Append();
      db.SetPol("ZM", "NAZEV", "added");
      const mode_t before = ::umask(mask);
      const bool saved = db.Save();
      ::umask(before);
      ASSERT_TRUE(saved) << db.LastError().toStdString();

      EXPECT_TRUE(QFileInfo(link).isSymLink());
      char to[4096];
      const ssize_t n = ::readlink(QFile::encodeName(link).constData(), to, sizeof to);
      EXPECT_EQ(QFile::decodeName(QByteArray(to, int(std::max<ssize_t>(n, 0)))), pointed);
      EXPECT_FALSE(QFileInfo(real).isSymLink());
      EXPECT_EQ(Mode(real), c.dangling ? 0600u : 0640u);
      TDBXML back;
      back.SetTableName(real);
      back.SetActive(true);
      ASSERT_TRUE(back.Active());
      EXPECT_EQ(back.Count(), c.dangling ? 1 : 3);
      back.Last();
      EXPECT_EQ(back.GetPol("ZM", "NAZEV"), S("added"));

      const QString bak = links + S("/net.BAK");
      if (c.dangling) {
        EXPECT_FALSE(QFileInfo::exists(bak));
      } else {
        EXPECT_FALSE(QFileInfo(bak).isSymLink());
        EXPECT_TRUE(QFileInfo(bak).isFile());
        EXPECT_EQ(ReadOrMark(bak), old);
        EXPECT_EQ(Mode(bak), 0640u);
      }
      // Nothing else is left in either folder, and nothing is the others'.
      const QStringList linkFiles = QDir(links).entryList(
          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      EXPECT_EQ(linkFiles,
                c.dangling ? QStringList{S("net.DBR")} : QStringList({S("net.BAK"), S("net.DBR")}));
      EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList{S("real.DBR")});
      for (const QString &f : {real, bak})
        if (QFileInfo::exists(f)) EXPECT_EQ(Mode(f) & 0007u, 0u) << f.toStdString();
    }
  }

  // Links that lead round in a circle save nothing and say why.
  const QString loop = Path("loop.DBR");
  ASSERT_EQ(::symlink("loop.DBR", QFile::encodeName(loop).constData()), 0);
  testsupport::ScriptedDialogs dialogs;
  TDBXML circle;
  circle.SetTableName(loop);
  circle.Add();
  EXPECT_FALSE(circle.Save());
  EXPECT_TRUE(QFileInfo(loop).isSymLink());
}

TEST_F(DbFileTest, UnreadableFilesAreReportedAndNeverSavedOver) {
  TDBXML good;
  good.SetTableName(Path("good.DBR"));
  Fill(good, 20, 10);
  ASSERT_TRUE(good.Save());
  const QByteArray archive = ReadOrMark(Path("good.DBR"));
  QByteArray flipped = archive;
  for (int i = 60; i < 120; ++i) flipped[i] = char(flipped[i] ^ 0x5A);

  struct Case {
    const char *name;
    bool zip;
    QByteArray bytes;
    const char *where = nullptr;  // what the reason names besides the file
  } cases[] = {
      {"not an archive", true, "this is not a zip archive at all"},
      {"cut archive", true, archive.left(archive.size() / 2)},
      {"damaged data", true, flipped},
      {"cut text", false, "<TAVRIM><Station><ID>1</ID>"},
      {"inside a tag", false, "<TAVRIM><Station"},
      {"open CDATA", false, "<TAVRIM><Station><![CDATA[abc</Station></TAVRIM>"},
      {"other root", false, "<NET><Station/></NET>"},
      // A start tag left out: its end tag closed the record, the next one
      // the root, and the records after it were dropped unseen.
      {"start tag left out", false,
       "<TAVRIM>\r\n<Station><ID>1</ID>\r\n<RT1>01</RT1>\r\n</RT>\r\n</Station>\r\n"
       "<Station><ID>2</ID></Station>\r\n</TAVRIM>\r\n",
       "</Station> on line 5 closes the root element TAVRIM, but the element <Station> on line 6"},
      {"element after the root", false, "<TAVRIM><Station/></TAVRIM>\n<Trailing/>", "<Trailing> on line 2"},
      {"element after an empty root", false, "<TAVRIM/>\n<Station/>", "<Station> on line 2"},
      {"end tag with nothing open", false, "<TAVRIM/>\n</TAVRIM>", "</TAVRIM> on line 2"},
  };
  for (const Case &c : cases) {
    const QString path = Path("bad.DBR");
    QFile::remove(path);
    testsupport::WriteFile(path, c.bytes);
    testsupport::ScriptedDialogs dialogs;
    TDBXML db;
    db.ZipFileEn(c.zip);
    db.SetTableName(path);
    QString why;
    EXPECT_FALSE(db.Open(&why)) << c.name;
    EXPECT_TRUE(dialogs.messages.isEmpty()) << c.name << ": the caller shows why";
    EXPECT_EQ(why, db.LastError());
    db.SetActive(true);
    EXPECT_FALSE(db.Active()) << c.name;
    ASSERT_EQ(dialogs.messages.size(), 1) << c.name;
    EXPECT_TRUE(dialogs.messages[0].text.contains(path)) << c.name;
    EXPECT_EQ(dialogs.messages[0].text, db.LastError());
    EXPECT_GT(db.LastError().size(), path.size() + 30) << c.name << ": " << db.LastError().toStdString();
    if (c.where) EXPECT_TRUE(db.LastError().contains(QLatin1String(c.where))) << db.LastError().toStdString();
    EXPECT_EQ(db.Count(), 0) << c.name;

    db.Add();
    db.SetPol("ZM", "NAZEV", "new");
    dialogs.messages.clear();
    EXPECT_FALSE(db.Save()) << c.name;
    ASSERT_EQ(dialogs.messages.size(), 1) << c.name;
    EXPECT_EQ(dialogs.messages[0].text, db.LastError());
    EXPECT_TRUE(db.LastError().contains(S("not saved over"))) << c.name;
    db.Clear();
    EXPECT_FALSE(db.Save()) << c.name;
    EXPECT_EQ(ReadOrMark(path), c.bytes) << c.name;
    EXPECT_FALSE(QFile::exists(Path("bad.BAK"))) << c.name;

    // Saved under another name it is written.
    db.SetTableName(Path("rescued.DBR"));
    EXPECT_TRUE(db.Save()) << c.name;
    EXPECT_EQ(db.LastError(), QString());
  }
}

TEST_F(DbFileTest, FailedSaveLeavesFileAndBackupAsTheyWere) {
  TDBXML db;
  db.SetTableName(Path("net.DBR"));
  Fill(db, 3, 5);
  ASSERT_TRUE(db.Save());
  ASSERT_TRUE(db.Save());
  const QByteArray file = ReadOrMark(Path("net.DBR"));
  const QByteArray bak = ReadOrMark(Path("net.BAK"));
  Fill(db, 400, 20, 7);  // far beyond the size limit below

  testsupport::ScriptedDialogs dialogs;
  const bool saved = testsupport::WithFileSizeLimit(16 * 1024, [&] { return db.Save(); });

  EXPECT_FALSE(saved);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, db.LastError());
  EXPECT_TRUE(db.LastError().contains(Path("net.DBR"))) << db.LastError().toStdString();
  EXPECT_EQ(ReadOrMark(Path("net.DBR")), file);
  EXPECT_EQ(ReadOrMark(Path("net.BAK")), bak);
  EXPECT_EQ(Entries(), QStringList({S("net.BAK"), S("net.DBR")})) << "no temporary file left";

  // Given to a caller that shows it, the reason is not shown here; it is
  // logged all the same.
  QStringList log;
  testsupport::CaptureLog(log);
  log.clear();  // what was logged before a writer was there
  QString why;
  const bool passedOn = testsupport::WithFileSizeLimit(16 * 1024, [&] { return db.Save(&why); });
  core::SetLogWriter({});
  EXPECT_FALSE(passedOn);
  EXPECT_EQ(why, db.LastError());
  EXPECT_EQ(dialogs.messages.size(), 1) << "no second box";
  EXPECT_EQ(log.filter(why).size(), 1);

  TDBXML nowhere;
  nowhere.SetTableName(Path("missing/net.DBR"));
  EXPECT_FALSE(nowhere.Save());

  // What a killed save left behind goes with the next save once it is old.
  // The ZIP library's own temporary adds a second suffix.
  testsupport::PlantFile(Path(".net.DBR.qxtmp.AbC123"), "old", 0600, testsupport::kHoursAgo);
  testsupport::PlantFile(Path(".net.DBR.qxtmp.AbC124.dEf456"), "old, of the ZIP library", 0600,
                         testsupport::kHoursAgo);
  testsupport::PlantFile(Path(".net.DBR.qxtmp.XyZ789"), "running", 0600, 0);
  db.Clear();
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(Entries(), QStringList({S(".net.DBR.qxtmp.XyZ789"), S("net.BAK"), S("net.DBR")}));
}

// A network file the user made read-only is not saved over, as a write into
// it would fail; root may write any file, so its save runs as "nobody"
// (setfsuid, see fileutils_test) in a folder anyone may write.
TEST_F(DbFileTest, ReadOnlyFileIsNotSavedOver) {
  TDBXML db;
  db.SetTableName(Path("net.DBR"));
  Fill(db, 3, 5);
  ASSERT_TRUE(db.Save());
  ASSERT_TRUE(db.Save());
  ASSERT_TRUE(QFile::setPermissions(Path("net.DBR"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
  const QByteArray file = ReadOrMark(Path("net.DBR"));
  const QByteArray bak = ReadOrMark(Path("net.BAK"));
  Fill(db, 5, 5, 7);

  testsupport::ScriptedDialogs dialogs;
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    setfsgid(65534);
    setfsuid(65534);
  }
  const bool saved = db.Save();
  if (asRoot) {
    setfsuid(0);
    setfsgid(0);
  }

  EXPECT_FALSE(saved);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(db.LastError().contains(Path("net.DBR"))) << db.LastError().toStdString();
  EXPECT_EQ(ReadOrMark(Path("net.DBR")), file);
  EXPECT_EQ(Mode(Path("net.DBR")), mode_t(0444));
  EXPECT_EQ(ReadOrMark(Path("net.BAK")), bak);
  EXPECT_EQ(Entries(), QStringList({S("net.BAK"), S("net.DBR")})) << "no temporary file left";
}

// Child side of the test below: saves a large network over and over until it
// is killed. Runs only when the test below starts this executable for it.
TEST(DbSaveLoop, Child) {
  const QString path = qEnvironmentVariable("QX_NETDB_SAVE_LOOP");
  if (path.isEmpty()) GTEST_SKIP() << "run by KillingASaveLeavesAFileThatOpens";
  TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  ASSERT_TRUE(db.Active());
  const int base = db.GetGlob("TEST", "GEN").toInt();
  QTextStream out(stdout);
  for (int gen = base + 1;; ++gen) {
    db.SetGlob("TEST", "GEN", QString::number(gen));
    db.Last();
    db.SetPol("ZM", "POZNAMKA", QString::number(gen));
    ASSERT_TRUE(db.Save());
    out << "saved " << gen << Qt::endl;
  }
}

TEST_F(DbFileTest, KillingASaveLeavesAFileThatOpens) {
  const int stations = 1500;
  const QString path = Path("net.DBR");
  {
    TDBXML db;
    db.SetTableName(path);
    Fill(db, stations, 30);
    db.SetGlob("TEST", "GEN", S("0"));
    ASSERT_TRUE(db.Save());
  }
  QRandomGenerator rng(12345);
  int lastGen = 0;
  for (int round = 0; round < 14; ++round) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QX_NETDB_SAVE_LOOP"), path);
    // The child runs the one test it is named, whichever shard of the run this is.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DbSaveLoop.Child")});
    ASSERT_TRUE(child.waitForStarted()) << testsupport::ProcessEnd(child);
    QByteArray out;
    // First wait for a save to finish now and then, so kills land in later saves too.
    if (round % 2 == 0) {
      testsupport::WaitUntil([&] {
        out += child.readAllStandardOutput();
        return out.contains("saved") || child.state() == QProcess::NotRunning;
      });
      ASSERT_TRUE(out.contains("saved"))
          << testsupport::ProcessReport(child, child.readAllStandardError(), out);
    }
    QThread::msleep(rng.bounded(400));
    // A child that ended by itself has no id left: kill(0) would end this
    // test's whole process group.
    if (child.state() != QProcess::NotRunning) ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    // Only the kill ends the child's endless saving.
    ASSERT_TRUE(child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGKILL)
        << testsupport::ProcessReport(child, child.readAllStandardError(),
                                      out + child.readAllStandardOutput());

    for (const char *name : {"net.DBR", "net.BAK"}) {
      if (!QFile::exists(Path(name))) continue;
      testsupport::ScriptedDialogs dialogs;
      TDBXML db;
      db.SetTableName(Path(name));
      db.SetActive(true);
      ASSERT_TRUE(db.Active()) << name << " after round " << round << ": " << db.LastError().toStdString();
      EXPECT_EQ(db.Count(), stations) << name;
      if (QByteArray(name) == "net.DBR") {
        const int gen = db.GetGlob("TEST", "GEN").toInt();
        EXPECT_GE(gen, lastGen);
        lastGen = gen;
      }
    }
  }
  EXPECT_GT(lastGen, 3) << "the child saved now and then";

  // Once they are old, the next save removes what the killed ones left.
  for (const QString &name : Entries()) {
    QFile f(Path(name.toUtf8().constData()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
  }
  const QStringList left = Entries();
  TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  EXPECT_EQ(Entries(), QStringList({S("net.BAK"), S("net.DBR")}))
      << "opening the network at the next start, before any save; left were "
      << left.join(u' ').toStdString();
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(Entries(), QStringList({S("net.BAK"), S("net.DBR")}));
}

}  // namespace

namespace {

// What killed saves left beside the network goes when the network is next
// opened, once old enough that no save still running can own it: the saves'
// own marked temporaries, this user's, mode 0600. Each removal is logged.
TEST_F(DbFileTest, OpeningRemovesOldLeftoversOfKilledSaves) {
  {
    TDBXML db;
    db.SetTableName(Path("net.DBR"));
    db.SetActive(true);
    ASSERT_TRUE(db.Save());
  }
  const struct {
    const char *name;
    mode_t mode;
    int age;
    bool removed;
  } files[] = {
      {".net.DBR.qxtmp.Ab12Cd", 0600, 3600, true},
      {".net.DBR.qxtmp.Ab12Cd.Zz99Yy", 0600, 3600, true},  // the ZIP library's own temporary
      {".net.BAK.qxtmp.Ef34Gh", 0600, 3600, true},
      {".net.DBR.qxtmp.Ij56Kl", 0600, 5, false},  // a save running now
      {".net.DBR.qxtmp.Uv12Wx.Yz34Ab", 0600, 5, false},
      {".net.DBR.qxtmp.Qr90St", 0644, 3600, false},  // not a file a save made
      {".other.DBR.qxtmp.Mn78Op", 0600, 3600, false},
  };
  for (const auto &f : files) testsupport::PlantFile(Path(f.name), "partial", f.mode, f.age);
  QStringList log;
  testsupport::CaptureLog(log);
  TDBXML db;
  db.SetTableName(Path("net.DBR"));
  db.SetActive(true);
  core::SetLogWriter({});
  ASSERT_TRUE(db.Active());
  const QString logged = log.join(u'\n');
  for (const auto &f : files) {
    EXPECT_EQ(!QFile::exists(Path(f.name)), f.removed) << f.name;
    EXPECT_EQ(logged.contains(S("Removed ") + Path(f.name) + u':'), f.removed)
        << f.name << logged.toStdString();
  }
}

// Files of the user's beside the network and its backup, the hidden ones
// among them, stay through an open and a save whatever their names, mode
// and age.
TEST_F(DbFileTest, OpeningAndSavingLeaveTheFilesBesideItAlone) {
  {
    TDBXML db;
    db.SetTableName(Path("net.DBR"));
    db.SetActive(true);
    ASSERT_TRUE(db.Save());
    ASSERT_TRUE(db.Save());  // and a backup
  }
  for (const testsupport::PlantedKind &kind : testsupport::kPlantedKinds) {
    SCOPED_TRACE(kind.name);
    const QStringList planted = testsupport::PlantUserFiles(dir.path(), {S("net.DBR"), S("net.BAK")}, kind);
    TDBXML db;
    db.SetTableName(Path("net.DBR"));
    db.SetActive(true);
    ASSERT_TRUE(db.Active());
    ASSERT_TRUE(db.Save());
    testsupport::ExpectUserFilesKeptAndClear(dir.path(), planted, "an open and a save");
  }
}

}  // namespace

namespace {

TEST_F(DbFileTest, AddRecAppendsCopiesWithFreshInterfaceAddresses) {
  TDBXML db;
  db.SetTableName(Path("net.DBR"));
  db.SetActive(true);
  const struct {
    const char *name;
    QList<std::array<int, 2>> addrs;
  } rows[] = {
      {"One", {{0x1000, 1}, {0x8200, 5}}}, {"Two", {{0x1000, 2}, {0x1000, 4}}}, {"Three", {{0x1000, 3}}}};
  for (const auto &r : rows) {
    db.Add();
    db.SetPol("ZM", "NAZEV", r.name);
    db.SetPol("ZM", "ZKRATKA", r.name);
    for (int i = 0; i < r.addrs.size(); ++i)
      db.SetSevatAddr(i + 1, quint16(r.addrs[i][0]), quint16(r.addrs[i][1]), 0);
  }
  ASSERT_TRUE(db.Save());
  ASSERT_TRUE(db.AddRec(2, 2));
  EXPECT_EQ(db.Count(), 3) << "the tree in memory stays";

  TDBXML back;
  back.SetTableName(Path("net.DBR"));
  back.SetActive(true);
  ASSERT_EQ(back.Count(), 5);
  back.MoveBy(3);
  // IA 5 is free: it belongs to an address without a network address.
  const char *want[2][4] = {{"5", "5", "5", "6"}, {"7", "7", "7", "8"}};
  for (const auto &w : want) {
    EXPECT_EQ(back.GetPol("ZM", "NAZEV"), S(w[0]));
    EXPECT_EQ(back.GetPol("ZM", "ZKRATKA"), S(w[1]));
    EXPECT_EQ(back.GetPol("VF", "LADR1"), S(w[2]));
    EXPECT_EQ(back.GetPol("VF", "LADR2"), S(w[3]));
    EXPECT_EQ(back.GetPol("VF", "ADR2"), S("1000H"));
    back.Next();
  }
  EXPECT_TRUE(back.Eof());
}

}  // namespace

namespace {

// Names and values read from a file refer to the file's text; whatever is
// copied into another database must outlive the one it came from.
TEST_F(DbFileTest, CopiesOutliveTheDatabaseTheyCameFrom) {
  testsupport::WriteFile(Path("one.xml"),
                         "<TAVRIM><PARAM_GLOB/><Station><ID>1</ID><ZM><NAZEV>Alpha</NAZEV>"
                         "<ZKRATKA>A</ZKRATKA></ZM></Station></TAVRIM>");
  TDBXML dest;
  TDBXML fields;
  fields.Add();
  QByteArray value;
  {
    auto src = std::make_unique<TDBXML>();
    src->ZipFileEn(false);
    src->SetTableName(Path("one.xml"));
    src->SetActive(true);
    ASSERT_TRUE(src->CopyZaznam(dest));
    ASSERT_TRUE(fields.CopyPol(*src, "ZM", "NAZEV", false));
    value = src->GetPolBytes("ZM", "ZKRATKA");
  }
  QList<QByteArray> filler(200, QByteArray(64, 'x'));  // reuses the freed memory
  EXPECT_EQ(dest.GetPol("ZM", "NAZEV"), S("Alpha"));
  EXPECT_EQ(dest.GetID(), 1);
  EXPECT_EQ(fields.GetPol("ZM", "NAZEV"), S("Alpha"));
  EXPECT_EQ(value, "A");
  EXPECT_TRUE(dest.XmlText().contains("<ZKRATKA>\r\n          A\r\n"));
}

}  // namespace
