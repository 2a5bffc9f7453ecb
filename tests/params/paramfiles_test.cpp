// Loaded description files, the module table and the sample configuration
// set delivered with the program.
#include <QDirIterator>
#include <QSet>

#include "parfiles_test.h"
#include "support/sourcedir.h"

using namespace params;
using namespace paramstest;

namespace {

using ParFiles = ParFolder;

// Names in file order, so one comparison covers both which rows exist and where the expansion put
// them.
QStringList names(const TSeznamParametru &f) {
  QStringList out;
  for (const TEditPar &p : f.Par) out << p.JmenoPar;
  return out;
}

TEST_F(ParFiles, DuplicatesInTheSameWindowAreDropped) {
  // The second A falls into the same window as the first and is dropped. The third names another
  // window with OKNO=man, so it stays, and only one message is expected.
  write(QStringLiteral("d.par"),
        "PARAMETR A;\nPOZICE=1;\nEND\nPARAMETR A;\nPOZICE=2;\nEND\nPARAMETR A;\nOKNO=man; POZICE=3;\nEND\n");
  const TSeznamParametru *f = load(QStringLiteral("d.par"));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->PocetParam(), 2);
  EXPECT_EQ(f->Par[0].Pozice, 1);  // the first one stays
  EXPECT_EQ(f->Par[1].okno, oVyr);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text, U("Duplicate parameter A"));
}

TEST_F(ParFiles, LabelRowsTakeTheLevelOfTheirMembers) {
  write(QStringLiteral("l.par"),
        "PARAMETR L1;\nLABELNODE=1;\nEND\n"
        "PARAMETR A;\nLABELREF=1; VYBERPAR=3;\nEND\n"
        "PARAMETR B;\nLABELREF=1; VYBERPAR=0;\nEND\n"
        "PARAMETR C;\nLABELREF=1; VYBERPAR=2;\nEND\n"
        "PARAMETR L2;\nLABELNODE=2; VYBERPAR=1;\nEND\n"
        "PARAMETR L3;\nLABELNODE=3;\nEND\n"
        "PARAMETR D;\nLABELREF=3; VYBERPAR=4;\nEND\n"
        "PARAMETR E;\nLABELREF=9; VYBERPAR=1;\nEND\n");
  const TSeznamParametru *f = load(QStringLiteral("l.par"));
  ASSERT_NE(f, nullptr);
  // The level of a label is the smallest VYBERPAR above zero among the members directly after it:
  // 3, 0 and 2 give 2, the zero being passed over.
  EXPECT_EQ(f->Par[0].VyberPar, 2);
  // L2 has no members, so its own VYBERPAR=1 is not kept either.
  EXPECT_EQ(f->Par[4].VyberPar, 255);  // followed directly by another label
  // D gives 4. E refers to label 9, so its lower level 1 does not count for L3.
  EXPECT_EQ(f->Par[5].VyberPar, 4);    // the run ends at a member of another label
}

TEST_F(ParFiles, BlockConfigurationInstancesAreExpanded) {
  // Rows with FUNKCE=BC are the headers. The first header of a type takes over the rows of that
  // BCTYPE where they stand and renames them with _M1; a further header of the type gets copies of
  // them right behind it, with the next number.
  write(QStringLiteral("bc.par"),
        "PARAMETR H1;\nFUNKCE=BC; BCTYPE=7;\nEND\n"
        "PARAMETR X;\nBCTYPE=7; POZICE=1;\nEND\n"
        "PARAMETR OTHER;\nPOZICE=4;\nEND\n"
        "PARAMETR Y;\nBCTYPE=7; POZICE=2;\nEND\n"
        "PARAMETR H5;\nFUNKCE=BC; BCTYPE=5; BCMAINID=3;\nEND\n"
        "PARAMETR H2;\nFUNKCE=BC; BCTYPE=7;\nEND\n");
  const TSeznamParametru *f = load(QStringLiteral("bc.par"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(names(*f),
            (QStringList{U("H1"), U("X_M1"), U("OTHER"), U("Y_M1"), U("H5"), U("H2"), U("X_M2"), U("Y_M2")}));
  // Numbers run separately for each type: H1 and H2 of type 7 get 1 and 2, H5 of type 5 gets 1.
  // The BCMAINID=3 written for H5 is not used and causes the message below. OTHER belongs to no
  // block and keeps 65535.
  const int ids[] = {1, 1, 65535, 1, 1, 2, 2, 2};
  for (int i = 0; i < f->PocetParam(); ++i) EXPECT_EQ(f->Par[i].BcMainId, ids[i]) << i;
  EXPECT_EQ(f->Par[6].BcSubsId, 0);
  EXPECT_EQ(f->Par[1].okno, oUni);
  EXPECT_EQ(f->UPar[6], 0);  // added by the expansion, not read
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text, U("V par souboru neni povolene definovani BcMainId."));
}

TEST_F(ParFiles, AFileHoldsAtMostFiveHundred) {
  QByteArray text;
  // One parameter more than the limit: the load reports the error but still hands back the first
  // 500.
  for (int i = 1; i <= 501; ++i) text += "PARAMETR P" + QByteArray::number(i) + ";\nEND\n";
  write(QStringLiteral("big.par"), text.constData());
  TVlastnostiPar st;
  const TSeznamParametru *f = load(QStringLiteral("big.par"), &st);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(st.chyba);
  EXPECT_EQ(f->PocetParam(), MaxParamsPerFile);

  // The expansion does not grow a file beyond it either.
  text = "PARAMETR H0;\nFUNKCE=BC; BCTYPE=1;\nEND\n";
  for (int i = 1; i <= 100; ++i) text += "PARAMETR M" + QByteArray::number(i) + ";\nBCTYPE=1;\nEND\n";
  // Only 106 rows are read, which is within the limit. H0 uses the 100 members in place, but each
  // of the five further headers would add 100 copies, 606 rows in all, so the limit is met during
  // the expansion.
  for (int i = 1; i <= 5; ++i)
    text += "PARAMETR H" + QByteArray::number(i) + ";\nFUNKCE=BC; BCTYPE=1;\nEND\n";
  write(QStringLiteral("bc.par"), text.constData());
  f = load(QStringLiteral("bc.par"), &st);
  EXPECT_TRUE(st.chyba);
  // Only the upper bound is fixed here, not how many copies remain.
  EXPECT_LE(f->PocetParam(), MaxParamsPerFile);
}

TEST_F(ParFiles, LookupsByNameAndFile) {
  write(QStringLiteral("Mod.PAR"), "PARAMETR RATE;\nPOZICE=5; ULOZENI=6;\nEND\n");
  int index = 0;
  ASSERT_TRUE(FindOrLoadParFile(dir_.filePath(QStringLiteral("Mod.PAR")), ModuleParFile, index));
  // File numbers start at 1; ParamFileCount is therefore also the number of the file loaded last.
  EXPECT_EQ(index, 1);
  ASSERT_TRUE(FindOrLoadParFile(dir_.filePath(QStringLiteral("Mod.PAR")), ModuleParFile, index));
  EXPECT_EQ(ParamFileCount, 1);  // loaded once
  // The file on disk is Mod.PAR, and opening it ignores the case of letters here. The search among
  // the loaded files compares the path exactly, so this spelling gets an entry of its own.
  ASSERT_TRUE(FindOrLoadParFile(dir_.filePath(QStringLiteral("MOD.par")), ModuleParFile, index));
  EXPECT_EQ(index, 2);  // another spelling loads it again

  ASSERT_NE(FindParam(1, U("RATE")), nullptr);
  EXPECT_EQ(FindParam(1, U("rate")), nullptr);
  // Two files are loaded, so number 3 is past the end and gives null.
  EXPECT_EQ(FindParam(3, U("RATE")), nullptr);
  quint16 pos = 0;
  // The two positions differ so that the result tells them apart: with false it is the 6 from
  // ULOZENI, not the 5 from POZICE.
  EXPECT_TRUE(GetParamPos(1, U("RATE"), false, pos));
  EXPECT_EQ(pos, 6);

  ParamFileCount = 0;  // new files arrived: forget the loaded ones
  // Starts as true to show that the search clears it. Setting the count to zero is enough to hide
  // the old entries, and the next load begins again at 1.
  bool found = true;
  FindParFile(dir_.filePath(QStringLiteral("Mod.PAR")), found, index);
  EXPECT_FALSE(found);
  ASSERT_TRUE(FindOrLoadParFile(dir_.filePath(QStringLiteral("Mod.PAR")), ModuleParFile, index));
  EXPECT_EQ(index, 1);
}

TEST_F(ParFiles, ModuleTableIsSortedAndSearched) {
  // Module 4 is listed under both b and B, and the rows stand in reverse order, so the checks
  // below depend on the sorting.
  write(QStringLiteral("listmod.par"),
        "MODUL\nMODNAME=b; IDMOD=3|4; RFFILE=BB.PAR; PORTTYPE=2,3; TIMEOUT=5000;\nEND\n"
        "MODUL\nMODNAME=B; IDMOD=4; TYPADDR=6;\nEND\n"
        "MODUL\nMODNAME=A; IDMOD=7; COM=1; ETH=1; RADNAME=RA;\nEND\n");
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  ASSERT_EQ(ModuleCount, 3);
  EXPECT_EQ(ModuleTable[0].modname, U("A"));
  EXPECT_EQ(ModuleTable[1].modname, U("B"));  // upper case sorts first
  // The extension is cut off on loading; whoever opens the file has to add .PAR again.
  EXPECT_EQ(ModuleTable[2].RfFile, U("BB"));
  ASSERT_EQ(dialogs_.messages.size(), 1);
  // The unknown TYPADDR is only reported: the entry B stays in the table, which still has three.
  EXPECT_EQ(dialogs_.messages[0].text, U("Unknown type of addressing (typaddr=6)"));

  EXPECT_EQ(FindModuleIndex(4), 2);  // the entry whose name sorts first
  // An unknown id answers with entry 1 and makes it the current one, so this result does not tell
  // whether the module exists. GetModuleRadioName returns false for the same id.
  EXPECT_EQ(FindModuleIndex(99), 1);
  EXPECT_EQ(CurrentModuleIndex, 1);
  QString name;
  EXPECT_TRUE(GetModuleRadioName(7, name));
  EXPECT_EQ(name, U("RA"));
  EXPECT_FALSE(GetModuleRadioName(99, name));

  // PORTTYPE=2,3 is read by port: port 1 has type 2, RS232, and port 2 has type 3, RS485. Port 3
  // has no item and gives false.
  for (auto [port, text] : {std::pair{1, "RS232"}, std::pair{2, "RS485"}}) {
    ASSERT_TRUE(GetPortTypeName(3, port, name));
    EXPECT_EQ(name, U(text));
  }
  EXPECT_FALSE(GetPortTypeName(3, 3, name));
  // Each entry owns its copy of the list.
  ParamFile(1)->Par[0].PortType.Clear();
  EXPECT_TRUE(GetPortTypeName(3, 1, name));

  // Entries without TIMEOUT follow the settings; the link's reply time-out.
  EXPECT_EQ(ModuleReplyTimeout(3), 5000);
  EXPECT_EQ(ModuleReplyTimeout(7), 3000);
  // Once ApplyDefaultModuleTimeout has run, module 7 moves from 3000 to 4500, module 3 keeps the
  // 5000 from its own TIMEOUT, and an id outside the table gets the default as well.
  core::Settings.ParObec.TimeOutInst = U("4500");
  ApplyDefaultModuleTimeout();
  EXPECT_EQ(ModuleReplyTimeout(7), 4500);
  EXPECT_EQ(ModuleReplyTimeout(3), 5000);
  EXPECT_EQ(ModuleReplyTimeout(99), 4500);
}

// A module id past a byte is left out with the file's line in the error
// list, never wrapped onto another module's id (280 would be 24); a block
// left without ids stands for no module.
TEST_F(ParFiles, ModuleIdsPastAByteAreLeftOut) {
  // Wide has no other id, so its whole block goes. Mixed keeps 9 from its ids and 4 and 5 from
  // COMPATIBILITY, where 268 would otherwise wrap to 12.
  write(QStringLiteral("ListMod.PAR"),
        "MODUL\nMODNAME=QX-300B; IDMOD=24;\nEND\n"
        "MODUL\nMODNAME=Wide; IDMOD=280;\nEND\n"
        "MODUL\nMODNAME=Mixed; IDMOD=-1|9|300; COMPATIBILITY=4, 268, 5;\nEND\n");
  // The list is optional; emplace puts an empty one in place to collect into, and a second emplace
  // below starts the count afresh.
  ParSyntaxErrors.emplace();
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  ASSERT_EQ(ModuleCount, 2);
  EXPECT_EQ(ModuleTable[FindModuleEntry(24) - 1].modname, U("QX-300B"));
  const TModuleEntry &mixed = ModuleTable[FindModuleEntry(9) - 1];
  EXPECT_EQ(mixed.modname, U("Mixed"));
  EXPECT_EQ(mixed.idmod.PocetModulu, 1);
  EXPECT_EQ(mixed.Kompatib.PocetModulu, 2);
  // The items behind one that is left out move up, so the list has no gap.
  EXPECT_EQ(mixed.Kompatib.Modul[1], 5);
  const QString file = dir_.filePath(QStringLiteral("ListMod.PAR"));
  EXPECT_EQ(*ParSyntaxErrors, QStringList({file + U(" 5"), file + U(" 8")}));

  // A protocol's modem type list leaves such an item out with its ports.
  ParSyntaxErrors.emplace();
  // The item 280:1|3 goes together with its ports. Wrapped to a byte it would be a second 24 with
  // the wrong ports.
  write(QStringLiteral("one.par"), "PARAMETR P;\nMODEMTYPE=280:1|3, 6, 24:2;\nEND\n");
  const TSeznamParametru *f = load(QStringLiteral("one.par"));
  ASSERT_TRUE(f && f->PocetParam() == 1);
  const TEditPar &p = f->Par[0];
  ASSERT_EQ(p.PocModemuProt, 2);
  EXPECT_EQ(p.SeznamModemuProt[0].Modul, 6);
  EXPECT_EQ(p.SeznamModemuProt[1].Modul, 24);
  EXPECT_TRUE(p.SeznamModemuProt[1].Porty.test(2));
  EXPECT_EQ(ParSyntaxErrors->size(), 1);
}

TEST_F(ParFiles, ModuleTableWithoutItsFile) {
  TVlastnostiPar st;
  EXPECT_FALSE(LoadModuleTable(st));
  EXPECT_EQ(ModuleCount, 0);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.messages[0].text.startsWith(U("File not found ")));
  // Even with no modules the answer is 1, so the first table entry must exist and be blank, as the
  // next checks show.
  EXPECT_EQ(FindModuleIndex(5), 1);
  EXPECT_EQ(ModuleTable[0].idmod.PocetModulu, 0);
  EXPECT_EQ(ModuleTable[0].com, 0);
  EXPECT_FALSE(ModuleTable[0].PortType.has_value());
}

// The sample set delivered with the program.
class SampleSet : public ParFolder {
 protected:
  void SetUp() override {
    ParFolder::SetUp();
    // Set after the base class's SetUp, so that nothing done there can replace the folder.
    core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
  }
  // Loads the file, or finds it if already loaded, and returns a reference into the stored files.
  // A caller that goes on loading while it reads the list takes a copy.
  const TSeznamParametru &file(const QString &name, TParFileType type) {
    int index = 0;
    EXPECT_TRUE(FindOrLoadParFile(ParConfigPath(name), type, index)) << name.toStdString();
    const TSeznamParametru *f = ParamFile(index);
    EXPECT_NE(f, nullptr);
    EXPECT_FALSE(f->Chyba) << name.toStdString() << " line " << f->ErrorAt.NumLineNormal << " inc "
                           << f->ErrorAt.NumLineInc;
    return *f;
  }
};

TEST_F(SampleSet, LoadsWithoutErrors) {
  ParSyntaxErrors.emplace();
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  EXPECT_GE(ModuleCount, 4);
  for (int m = 0; m < ModuleCount; ++m) {
    const TSeznamParametru &f = file(ModuleTable[m].RfFile + QStringLiteral(".PAR"), ModuleParFile);
    EXPECT_GT(f.PocetParam(), 5);
    // The module id and the serial ports' protocol ids lie where the
    // station's block has them.
    EXPECT_EQ(FindParam(ParamFileCount, U("MODUL"))->Pozice, 48);
    // The protocol ids lie 9 bytes apart: 99 for port 1, 108 for port 2. AdjustedParamPos moves
    // the positions of protocol files by the same step.
    for (int port = 1; port <= ModuleTable[m].com; ++port)
      EXPECT_EQ(FindParam(ParamFileCount, U("SOFTFUNKCECOM%1").arg(port))->Pozice, 99 + 9 * (port - 1));
    if (ModuleTable[m].eth > 0) {
      EXPECT_NE(FindParam(ParamFileCount, U("SOFTFUNKCEEVP1")), nullptr);
    }
  }
  // A copy, because the loop below loads a protocol file for each row while it walks this list.
  const TSeznamParametru protocols = file(QStringLiteral("LISTCOM.PAR"), ListComParFile);
  ASSERT_GE(protocols.PocetParam(), 4);
  // A fresh install offers the protocols whose port opens the extended
  // configuration, and a protocol whose port has a routing table.
  QSet<int> extended;
  bool routing = false;
  for (const TEditPar &p : protocols.Par) {
    EXPECT_NE(p.ProtID, 65535);
    for (const TEditPar &q : file(p.ProtFile, ProtoParFile).Par) {
      if (q.Funkce == 3) extended.insert(p.ProtID);
      routing = routing || q.Funkce == 1;
    }
  }
  // The set is compared exactly: a delivered protocol that gains or loses a parameter with Funkce
  // 3 needs a change here.
  EXPECT_EQ(extended, (QSet<int>{61, 68, 69, 2915}));
  EXPECT_TRUE(routing);
  file(QStringLiteral("Neznamy.par"), ProtoParFile);
  // Errors have been collected since the start of the test, so this covers the module, list and
  // protocol files loaded above.
  EXPECT_TRUE(ParSyntaxErrors->isEmpty()) << ParSyntaxErrors->join(u'\n').toStdString();
}

// Every description file of the set reads the same with the set's Lang.par
// as without it: the files write the program's own words, which keep their
// meaning whatever partners Lang.par gives them.
TEST_F(SampleSet, ReadsTheSameWithItsLangPar) {
  const auto readAll = [] {
    QStringList out;
    const QDir folder(ParConfigDir());
    for (const QString &name : folder.entryList({U("*.PAR"), U("*.par")}, QDir::Files)) {
      if (name == U("Lang.par") || name.startsWith(U("Features"))) continue;
      // Every file is read anew, with the language partners in force at that moment, and is then
      // the only one loaded.
      ParamFiles.clear();
      ParamFileCount = 0;
      TParFileType type = UnknownParFile;
      GetParFileType(name, type);
      TVlastnostiPar st;
      if (!LoadParFile(type, folder.filePath(name), &st)) {
        out << name + U(" not loaded");
        continue;
      }
      // The line reached is part of the text, so a file that stops early in one pass only shows as
      // a difference.
      out << name + U(st.chyba ? " stopped at %1" : " read %1").arg(st.NumLineNormal);
      for (const TEditPar &p : ParamFile(ParamFileCount)->Par)
        out << U("%1 format %2 edit %3 window %4 function %5 items %6")
                   .arg(p.JmenoPar)
                   .arg(int(p.Format))
                   .arg(int(p.FormaEdit))
                   .arg(int(p.okno))
                   .arg(p.Funkce)
                   .arg(p.PrvkuVyctu);
    }
    return out;
  };
  const QStringList plain = readAll();
  // Two empty passes would also be equal; this makes sure there is something to compare.
  ASSERT_GT(plain.size(), 100);
  LoadLangPar();
  ASSERT_FALSE(LangParKeys.isEmpty());
  const QStringList partnered = readAll();
  // Runs to the end of the longer list. value() gives an empty text past the end, so a missing or
  // extra row fails too.
  for (qsizetype i = 0; i < qMax(plain.size(), partnered.size()); ++i)
    ASSERT_EQ(partnered.value(i).toStdString(), plain.value(i).toStdString()) << "line " << i;
}

TEST_F(SampleSet, HoldsEveryKindOfStationType) {
  // Set before loading, because the descriptions checked below are the Czech ones.
  EnglishUi = false;
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  bool serialOnly = false, ethernet = false, blocks = false;
  for (int m = 0; m < ModuleCount; ++m) {
    const TModuleEntry &e = ModuleTable[m];
    serialOnly |= e.eth == 0 && e.com > 0;
    ethernet |= e.eth > 0;
    const TSeznamParametru &f = file(e.RfFile + QStringLiteral(".PAR"), ModuleParFile);
    blocks |= std::any_of(f.Par.cbegin(), f.Par.cend(), [](const TEditPar &p) { return p.Funkce == 4; });
  }
  EXPECT_TRUE(serialOnly && ethernet && blocks);

  // Texts written in Windows-1250 read back with their accents; the
  // included Ethernet page and the multi-line lists.
  const TSeznamParametru qx200 = file(QStringLiteral("QX200E.PAR"), ModuleParFile);
  bool found = false;
  int i = 0;
  FindParFile(ParConfigPath(QStringLiteral("QX200E.PAR")), found, i);
  ASSERT_TRUE(found);
  EXPECT_EQ(FindParam(i, U("KMITOCET"))->Popis, U("Kmitočet"));
  const TEditPar *ip = FindParam(i, U("IPADR"));
  ASSERT_NE(ip, nullptr);
  EXPECT_EQ(ip->PPozice, (TParPos{TConfigBlock::Extended, 11}));
  EXPECT_EQ(ip->Init, double(0xC0A80164));
  EXPECT_EQ(FindParam(i, U("BITRATECOM1"))->PrvkuVyctu, 8);
  EXPECT_EQ(FindParam(i, U("PARITACOM2"))->ParVycetZobr[0].Popis, U("Žádná"));
  EXPECT_EQ(qx200.Par[0].JmenoPar, U("ADRUNI"));
}

}  // namespace

namespace {

TEST_F(SampleSet, FilesFoundByModuleIdAndKind) {
  TVlastnostiPar st;
  ASSERT_TRUE(LoadModuleTable(st));
  QString name;
  int index = 0;
  // With false nothing is loaded and the result is false, yet the name of the file for module 25
  // is filled in. It is cleared before the second call, so that call has to work it out from the
  // id again.
  EXPECT_FALSE(FindOrLoadModuleParFile(ModuleParFile, name, 25, index, false));
  EXPECT_EQ(QFileInfo(name).fileName(), U("QX300B.PAR"));
  name.clear();
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 25, index, true));
  EXPECT_NE(FindParam(index, U("TRASA_M1")), nullptr);

  file(QStringLiteral("LISTCOM.PAR"), ListComParFile);
  for (auto [file, kind] : {std::pair{"listmod.par", ListModParFile},
                            {"LISTCOM.PAR", ListComParFile},
                            {"qx100.par", ModuleParFile},
                            {"MODBUS.PAR", ProtoParFile},
                            {"Other.par", UnknownParFile}}) {
    // Other.par keeps this start value whether GetParFileType writes the unknown kind or leaves
    // the variable alone.
    TParFileType type = UnknownParFile;
    GetParFileType(U(file), type);
    EXPECT_EQ(type, kind) << file;
  }
}

}  // namespace
