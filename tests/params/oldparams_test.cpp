#include "params/oldparams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "network/dbfconvert.h"
#include "network/dbffixture.h"
#include "network/tdbxml.h"
#include "params/dbstore.h"
#include "params/moduletable.h"
#include "params/paramformat.h"
#include "params/parfile.h"
#include "params/parfiles_test.h"
#include "params/stationimage.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"

using namespace params;
using namespace Qt::StringLiterals;
using network::TOldBlocks;
using paramstest::ParFolder;
using testsupport::DbfFixture;
using testsupport::OldFrame;

namespace {

class OldDefaults : public ParFolder {
 protected:
  void TearDown() override {
    OnChooseOldModuleType = nullptr;
    network::SetOldParamsView(nullptr);
    ParFolder::TearDown();
  }
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(OldDefaults, InitValuesArePlacedByFormat) {
  write(u"ListMod.PAR"_s,
        "MODUL\n MODNAME=T; IDMOD=7; RFFILE=T.PAR; COM=1; TYPADDR=1; NUMADDR=1; TYPRET=AUTO;\nEND\n");
  write(u"T.PAR"_s,
        "PARAMETR HX;\n POZICE=10; DELKA=2; FORMAT=HEX; INIT=1FH;\nEND\n"
        "PARAMETR DC;\n POZICE=20; DELKA=2; FORMAT=DEC; MULTI=0.1; INIT=12.5;\nEND\n"
        "PARAMETR EN;\n POZICE=30; INIT=5; FORMAT=VYCET[a(3),b(4)];\nEND\n"
        "PARAMETR BCTYPED;\n POZICE=40; BCTYPE=1; INIT=2;\nEND\n"
        "PARAMETR LAST;\n POZICE=200; DELKA=2; FORMAT=DEC; INIT=0;\nEND\n");
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  TOldBlocks b;
  b.Basic[47] = 7;
  ASSERT_TRUE(LoadOldBlockDefaults(b, bufModem, false));
  EXPECT_EQ(b.Basic[9], 0x00);
  EXPECT_EQ(b.Basic[10], 0x1F);
  EXPECT_EQ(b.Basic[19] << 8 | b.Basic[20], 125);
  EXPECT_EQ(b.Basic[29], 3);  // INIT not among the items: the first item
  EXPECT_EQ(b.BasicLength, 201);
  EXPECT_EQ(b.RelayTable, QByteArray::fromHex("ff86ff80"));
  EXPECT_EQ(b.RelayFlags, 0x10);
  EXPECT_TRUE(dialogs.messages.isEmpty());

  // A value outside its limits is an error of the file, with its message.
  write(u"T.PAR"_s, "PARAMETR X;\n POZICE=10; FORMAT=DEC; LIMITS=(0,10); INIT=11;\nEND\n");
  ParamFiles.clear();
  ParamFileCount = 0;
  EXPECT_FALSE(LoadOldBlockDefaults(b, bufModem, false));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(u"Syntactic error in file"_s));
}

TEST_F(OldDefaults, KeysOfNewerFilesAreSkippedWithoutANote) {
  write(u"ListMod.PAR"_s,
        "MODUL\n MODNAME=T; IDMOD=7; RFFILE=T.PAR; COM=1; TYPADDR=1; NUMADDR=1; TYPRET=AUTO;\nEND\n");
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  ParSyntaxErrors.emplace();
  // Keys of newer files are skipped without a note.
  write(u"T.PAR"_s,
        "PARAMETR A;\n POZICE=10; FORMAT=DEC; BCTYPE=1; LABELREF=2; TIMEOUT=5; NOSUCHKEY=1; INIT=7;\nEND\n");
  TOldBlocks b;
  b.Basic[47] = 7;
  ASSERT_TRUE(LoadOldBlockDefaults(b, bufModem, false));
  EXPECT_EQ(b.Basic[9], 7);
  EXPECT_TRUE(ParSyntaxErrors->isEmpty()) << ParSyntaxErrors->join(u'|').toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  // Words of the module files in use are read, their defaults placed.
  write(u"T.PAR"_s,
        "PARAMETR A;\n POZICE=10; FORMAT=DEC; INIT=7; OKNO=ETH0;\nEND\n"
        "PARAMETR M;\n POZICE=20; DELKA=6; FORMAT=MAC; EDIT=MAC; INIT=00:11:22:33:44:55;\nEND\n");
  TOldBlocks c;
  c.Basic[47] = 7;
  EXPECT_TRUE(LoadOldBlockDefaults(c, bufModem, false));
  EXPECT_EQ(c.Basic[9], 7);
  EXPECT_EQ(c.Basic[24], 0x55);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  ParSyntaxErrors.reset();
}

TEST_F(OldDefaults, MissingModuleFileAndUnknownProtocol) {
  write(u"ListMod.PAR"_s, "MODUL\n MODNAME=T; IDMOD=7; RFFILE=NOFILE.PAR; COM=1;\nEND\n");
  write(u"LISTCOM.PAR"_s, "PROTOKOL\n NAME=P; ID=9; FILE=P9.PAR;\nEND\n");
  write(u"Neznamy.par"_s, "PARAMETR U;\n ZDROJ=C; POZICE=2; FORMAT=DEC; INIT=77;\nEND\n");
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  TOldBlocks b;
  b.Basic[47] = 7;
  EXPECT_FALSE(LoadOldBlockDefaults(b, bufModem, false));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(u"NOFILE.PAR"_s));

  b.Basic[98] = 0x12;  // protocol 0x1234 of port 1: not listed
  b.Basic[99] = 0x34;
  ASSERT_TRUE(LoadOldPortDefaults(b, 1, false));
  EXPECT_EQ(b.Ports[0][1], 77);
  EXPECT_EQ(b.PortLength[0], 2);
}

// An error inside an included file is told with the included file's name
// and its own line, for the module file and the protocol file alike.
TEST_F(OldDefaults, AnErrorInAnIncludedFileIsToldAtItsOwnLine) {
  write(u"ListMod.PAR"_s, "MODUL\n MODNAME=T; IDMOD=7; RFFILE=T.PAR; COM=1;\nEND\n");
  write(u"LISTCOM.PAR"_s, "PROTOKOL\n NAME=P; ID=9; FILE=P9.PAR;\nEND\n");
  const QString inc = write(u"INC.PAR"_s,
                            "PARAMETR B;\n POZICE=11; FORMAT=DEC; INIT=1;\nEND\n"
                            "PARAMETR C;\n POZICE=12; NO PAIR\nEND\n");
  write(u"T.PAR"_s,
        "PARAMETR A;\n POZICE=10; FORMAT=DEC; INIT=1;\nEND\nINCLUDE INC.PAR;\n"
        "PARAMETR D;\n POZICE=13; INIT=1;\nEND\n");
  write(u"P9.PAR"_s, "PARAMETR A;\n ZDROJ=C; POZICE=1; INIT=1;\nEND\nINCLUDE INC.PAR;\n");
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  TOldBlocks b;
  b.Basic[47] = 7;
  EXPECT_FALSE(LoadOldBlockDefaults(b, bufModem, false));
  b.Basic[98] = 0x00;  // port 1: protocol 9
  b.Basic[99] = 0x09;
  EXPECT_FALSE(LoadOldPortDefaults(b, 1, false));
  const QString told = u"Syntactic error in file "_s + inc + u" at line 5."_s;
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[0].text.toStdString(), told.toStdString());
  EXPECT_EQ(dialogs.messages[1].text.toStdString(), told.toStdString());

  // Storing a station of that type into a record names the file too.
  BasicConfigBlock[ModuleTypeIdByte - 1] = 7;
  network::TDBXML db;
  db.SetActive(true);
  db.Add();
  QString error;
  EXPECT_FALSE(SaveVfExToDb(db, 13, 0, &error));
  EXPECT_EQ(error.toStdString(), told.toStdString());
  ResetImageState();
}

// A converted record holds the texts the editor stores for the same bytes,
// also where a plain number text would differ: scaled decimals keep their
// decimals, 4-byte values are signed, BCD is scaled. A value that is no
// item has no text that reads back: it is not stored, and the user is told.
TEST_F(OldDefaults, StoredTextsAreTheEditorsOwn) {
  write(u"ListMod.PAR"_s,
        "MODUL\n MODNAME=T; IDMOD=7; RFFILE=T.PAR; COM=1; ETH=0; TYPADDR=3; NUMADDR=1; TYPNET=2;\nEND\n");
  write(u"T.PAR"_s,
        "PARAMETR MODUL;\n POZICE=48; FORMAT=DEC;\nEND\n"
        "PARAMETR CENT;\n POZICE=60; FORMAT=DEC; MULTI=0.01;\nEND\n"
        "PARAMETR BIG;\n POZICE=61; DELKA=4; FORMAT=DEC;\nEND\n"
        "PARAMETR VER;\n POZICE=65; DELKA=2; FORMAT=BCD; MULTI=0.1;\nEND\n"
        "PARAMETR EN;\n POZICE=67; FORMAT=VYCET[a(3),b(4)];\nEND\n"
        "PARAMETR HX;\n POZICE=68; DELKA=3; FORMAT=HEX;\nEND\n"
        "PARAMETR SD;\n POZICE=71; DELKA=2; FORMAT=SDEC;\nEND\n"
        "PARAMETR PROT;\n POZICE=99; DELKA=2; FORMAT=HEX;\nEND\n"
        "PARAMETR HALF;\n ZDROJ=N; POZICE=1; DELKA=2; FORMAT=DEC; MULTI=0.5;\nEND\n");
  write(u"LISTCOM.PAR"_s, "PROTOKOL\n NAME=P; ID=9; FILE=P9.PAR;\nEND\n");
  write(u"P9.PAR"_s, "PARAMETR PD;\n ZDROJ=C; POZICE=2; DELKA=2; FORMAT=DEC; MULTI=0.01;\nEND\n");
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  InstallOldParamsView();

  QTemporaryDir tmp;
  const QString path = tmp.filePath(u"SIT.DBF"_s);
  DbfFixture f(path, testsupport::CurrentLayoutSpec());
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f.Add({{"NAZEV", "Formaty"}, {"UNI_ADR", "    1234"}, {"ID", "1"}}));
  QByteArray basic(100, '\0');
  basic[47] = 7;
  basic[59] = 100;                                        // CENT
  basic.replace(60, 4, QByteArray::fromHex("80000000"));  // BIG
  basic.replace(64, 2, QByteArray::fromHex("0123"));      // VER
  basic[66] = 9;                                          // EN: no item
  basic.replace(67, 3, QByteArray::fromHex("0a0b0c"));    // HX
  basic.replace(70, 2, QByteArray::fromHex("fffe"));      // SD
  basic[98] = 0, basic[99] = 9;                           // COM1: protocol 9
  ASSERT_TRUE(f.PatchRaw(0, "PARAM", OldFrame(basic)));
  ASSERT_TRUE(f.PatchRaw(0, "PARAM2", OldFrame(QByteArray::fromHex("0003"))));
  ASSERT_TRUE(f.PatchRaw(0, "PARCOM1", OldFrame(QByteArray::fromHex("00012c"))));
  // The serial number and the first address (bytes 9-15) come from the
  // text fields, as the conversion merges them.
  basic[8] = 0, basic[9] = 0x04, basic[10] = 0xD2, basic[11] = char(0x82);
  BasicConfigBlock[47] = 0x55;  // what the editor holds stays as it was

  QString dbr, error;
  ASSERT_TRUE(network::ConvertDbfNetwork(path, &dbr, &error)) << error.toStdString();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.endsWith(u"keeps what it held: VF.EN"_s))
      << dialogs.messages[0].text.toStdString();
  EXPECT_EQ(BasicConfigBlock[47], 0x55);
  network::TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  db.First();
  const struct {
    const char *section, *key, *text;
  } expected[] = {
      {"VF", "DELKA", "100"},  {"VF", "MODUL", "7"}, {"VF", "CENT", "1.00"},  {"VF", "BIG", "-2147483648"},
      {"VF", "VER", "012.3"},  {"VF", "EN", ""},     {"VF", "HX", "0A0B0CH"}, {"VF", "SD", "-2"},
      {"VF", "PROT", "0009H"}, {"EX", "DELKA", "2"}, {"EX", "HALF", "1.5"},   {"P1", "DELKA", "3"},
      {"P1", "PD", "3.00"},
  };
  for (const auto &e : expected)
    EXPECT_EQ(db.GetPol(e.section, e.key), QString::fromLatin1(e.text)) << e.section << "." << e.key;
  EXPECT_FALSE(db.PolExist("VF", "EN"));

  // The same bytes in the editor's image give the same texts.
  ResetImageState();
  std::copy(basic.begin(), basic.end(), BasicConfigBlock.begin());
  int file = 0;
  QString name;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 7, file, true));
  for (TEditPar &par : ParamFile(file)->Par) {
    if (par.OdkudBuf != bufModem) continue;
    QString text;
    ParamStoreText(par, text);
    EXPECT_EQ(db.GetPol("VF", par.JmenoPar.toLatin1()), text == u"?" ? QString() : text)
        << par.JmenoPar.toStdString();
  }
  ResetImageState();
}

// Whole conversions against the sample parameter files.
class OldConversion : public ParFolder {
 protected:
  void SetUp() override {
    ParFolder::SetUp();
    core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
    TVlastnostiPar st;
    ASSERT_TRUE(LoadModuleTable(st));
    InstallOldParamsView();
    for (int i = 0; i < ModuleCount; ++i)
      if (ModuleTable[i].RfFile.compare(u"QX100"_s, Qt::CaseInsensitive) == 0) qx100 = i + 1;
    ASSERT_GT(qx100, 0);
    ASSERT_TRUE(tmp.isValid());
    path = tmp.filePath(u"SIT.DBF"_s);
  }
  void TearDown() override {
    OnChooseOldModuleType = nullptr;
    network::SetOldParamsView(nullptr);
    ParFolder::TearDown();
  }
  int qx100 = 0;
  QTemporaryDir tmp;
  QString path;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(OldConversion, SoundAndDamagedFieldsGiveTheParameterSections) {
  DbfFixture f(path, testsupport::CurrentLayoutSpec());
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f.Add({{"NAZEV", "Vrch"},
                     {"UNI_ADR", "    1234"},
                     {"ADR1", "  5-3/8201*0"},
                     {"KMITOCET", "433.125"},
                     {"ID", "1"}}));
  ASSERT_TRUE(f.Add({{"NAZEV", "Poskozeny"}, {"ID", "2"}}));

  QByteArray basic(120, '\0');
  basic[47] = 1;                   // QX-100
  basic[98] = 0, basic[99] = 9;    // COM1 transparent
  basic[107] = 0, basic[108] = 1;  // COM2 Modbus RTU
  basic[57] = 7;                   // channel
  basic[14] = char(0xFC);          // route byte of the first address: only bits 0-1 change
  ASSERT_TRUE(f.PatchRaw(0, "PARAM", OldFrame(basic)));
  ASSERT_TRUE(f.PatchRaw(0, "PARAM2", OldFrame(QByteArray::fromHex("0102"))));
  ASSERT_TRUE(f.PatchRaw(0, "PARCOM1", OldFrame(QByteArray::fromHex("00140d0100"))));
  ASSERT_TRUE(f.PatchRaw(0, "PARCOM2", QByteArray::fromHex("aa0501")));  // damaged
  ASSERT_TRUE(f.PatchRaw(1, "PARAM", QByteArray(10, '\0')));             // damaged
  int asked = 0;
  OnChooseOldModuleType = [&](const QString &) {
    ++asked;
    return qx100;
  };

  QString dbr, error;
  ASSERT_TRUE(network::ConvertDbfNetwork(path, &dbr, &error)) << error.toStdString();
  network::TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  db.First();
  EXPECT_EQ(db.GetPol("VF", "DELKA"), u"120"_s);
  EXPECT_EQ(db.GetPol("VF", "MODUL"), u"1"_s);
  EXPECT_EQ(db.GetPol("VF", "KANAL"), u"7"_s);
  EXPECT_EQ(db.GetPol("VF", "ADRUNI"), u"1234"_s);  // from UNI_ADR
  EXPECT_EQ(db.GetPol("VF", "KMITOCET"), u"433125"_s);
  // The first address entry: NA, IA and the route byte with bits 0-1 changed.
  EXPECT_EQ(db.GetPol("VF", "ADR1"), u"8201H"_s);
  EXPECT_EQ(db.GetPol("VF", "LADR1"), u"5"_s);
  EXPECT_EQ(db.GetPol("VF", "ROUTTAB1"), u"254"_s);
  EXPECT_EQ(db.GetPol("EX", "DELKA"), u"2"_s);
  EXPECT_EQ(db.GetPol("P1", "DELKA"), u"5"_s);
  EXPECT_EQ(db.GetPol("P1", "ZPOZDENI"), u"20"_s);
  EXPECT_EQ(db.GetPol("P1", "KONECZNAK"), u"0DH"_s);
  EXPECT_EQ(db.GetPol("P1", "MAXDELKA"), u"256"_s);
  EXPECT_EQ(db.GetPol("P2", "MBADRESA"), u"1"_s);  // defaults of the Modbus file
  EXPECT_EQ(db.GetPol("P2", "MBTIMEOUT"), u"1000"_s);

  db.Next();
  EXPECT_EQ(db.GetPol("VF", "MODUL"), u"1"_s);  // the chosen type, asked once
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(db.GetPol("VF", "KANAL"), u"1"_s);
  EXPECT_EQ(db.GetPol("VF", "TIMEOUTRF"), u"100"_s);
  EXPECT_EQ(db.GetPol("VF", "DELKA"), u"115"_s);
  EXPECT_EQ(db.GetPol("P1", "ZPOZDENI"), u"20"_s);
  EXPECT_EQ(db.GetPol("ST", "ST1"), u"040101FF9000"_s + u"6B"_s);

  // The repaired frames went back into the table.
  QByteArray data;
  ASSERT_TRUE(network::CheckOldBlock(DbfFixture::ReadRaw(path, 1, "PARAM"), &data));
  EXPECT_EQ(quint8(data[47]), 1);
  EXPECT_TRUE(network::CheckOldBlock(DbfFixture::ReadRaw(path, 0, "PARCOM2"), &data));
  EXPECT_EQ(DbfFixture::ReadRaw(path, 0, "ADR1"), QByteArray("  5-7/8201*1"));  // cut to the field
}

TEST_F(OldConversion, RecordWhoseTypeIsNotChosenKeepsNoParameterSections) {
  DbfFixture f(path, testsupport::CurrentLayoutSpec());
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f.Add({{"NAZEV", "Bez typu"}, {"ZKRATKA", "BT"}, {"ID", "3"}}));
  ASSERT_TRUE(f.Add({{"NAZEV", "Druhy"}, {"ZKRATKA", "DR"}, {"ID", "4"}}));
  // Cancel of the station type is asked once per record, never twice.
  QStringList asked;
  OnChooseOldModuleType = [&](const QString &shortcut) {
    asked << shortcut;
    return 0;
  };
  QString dbr;
  ASSERT_TRUE(network::ConvertDbfNetwork(path, &dbr));
  EXPECT_EQ(asked, (QStringList{u"BT"_s, u"DR"_s}));
  network::TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  db.First();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), u"Bez typu"_s);
  EXPECT_FALSE(db.PolExist("VF", "DELKA"));
  db.Next();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), u"Druhy"_s);
  EXPECT_FALSE(db.PolExist("VF", "DELKA"));
}

}  // namespace
