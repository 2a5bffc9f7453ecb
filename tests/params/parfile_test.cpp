// The .PAR language: pairs, values, lists, headers, INCLUDE and errors.
#include <QLocale>

#include "parfiles_test.h"

using namespace params;
using namespace paramstest;

namespace {

class ParReader : public ParFolder {
 protected:
  // One block named P holding Body; its description.
  TEditPar one(const char *body, bool *error = nullptr) {
    const QByteArray text = QByteArray("PARAMETR P;\n") + body + "\nEND\n";
    write(QStringLiteral("one.par"), text.constData());
    TVlastnostiPar st;
    const TSeznamParametru *f = load(QStringLiteral("one.par"), &st);
    EXPECT_NE(f, nullptr);
    if (error)
      *error = st.chyba;
    else
      EXPECT_FALSE(st.chyba) << body;
    return f && f->PocetParam() > 0 ? f->Par[0] : TEditPar();
  }
};

TEST_F(ParReader, NumbersInEveryNotation) {
  struct Case {
    const char *text;
    std::optional<double> value;
  } cases[] = {
      {"10H", 16},        {"1fh", 31},          {"0x1F", 31},   {"0X1234567", 0x123456},
      {"0b00001111", 15}, {"0B1x000000", 0xC0}, {"0b0101", {}}, {"2.5", 2.5},
      {"-3", -3},         {"1e3", 1000},        {"abc", {}},    {"", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(StrToNumber(U(c.text)), c.value) << c.text;
}

TEST_F(ParReader, PairsLinesAndKeys) {
  // Lower-case keys, blanks around "=" and ";", apostrophes, two pairs on a
  // line and a comment after the last ";".
  const TEditPar p =
      one(" delka = 2 ; 'POZICE'='10H'; # two pairs\n"
          "TEXT_E=Speed; TEXT=Rychlost;\n"
          "# a comment line\n"
          "\n"
          "BITS=00001111; LEN=0x1234567;");
  EXPECT_EQ(p.JmenoPar, U("P"));
  EXPECT_EQ(p.Pozice, 16);
  EXPECT_EQ(p.Delka, 0x56);  // low byte of the first six hex digits
  EXPECT_EQ(p.BitMaska, 0x0F);
  EXPECT_EQ(p.Popis, U("Speed"));
  EXPECT_EQ(p.PPozice, (TParPos{TConfigBlock::Basic, 16}));
  EXPECT_EQ(p.PoziceDBF, (TParPos{TConfigBlock::DbBasic, 16}));
}

TEST_F(ParReader, ValuesOfTheKeys) {
  TEditPar p = one("EDIT=CHECKBOX[Enabled,1,]; ZDROJ=n; POZICE=3; INIT=192.168.1.1; FORMAT=IP;");
  EXPECT_EQ(p.FormaEdit, eKrizek);
  EXPECT_EQ(p.KrizekText, U("Enabled"));
  EXPECT_EQ(p.KrizekAktiv, 1);
  EXPECT_EQ(p.OdkudBuf, bufE);
  EXPECT_EQ(p.PPozice, (TParPos{TConfigBlock::Extended, 3}));
  EXPECT_EQ(p.Init, 3232235777.0);

  p = one("IDMOD=1|2|3|4|5|6|7|8|9|10|11; TYPADDR=0x81; COMPATIBILITY=4, 5;");
  EXPECT_EQ(p.idmod.PocetModulu, 10);
  EXPECT_EQ(p.idmod.PoleId[9], 11);
  EXPECT_EQ(p.typaddr, 1);
  EXPECT_FALSE(p.ViditelnostAdres);
  EXPECT_EQ(p.Kompatib.PocetModulu, 2);
  EXPECT_EQ(p.Kompatib.Modul[1], 5);

  p = one("MULTI=0.5;");
  EXPECT_EQ(p.Max, 16777215);
  p = one("MULTI=2; LEN=1;");
  EXPECT_EQ(p.Max, 510);
  EXPECT_EQ(p.StrMax, U("510.000000"));
  p = one("MULTI=2; LEN=1; LIMITS=(1, 0x20);");
  EXPECT_EQ(p.Max, 32);
  EXPECT_EQ(p.StrMax, U("20H"));

  p = one("MODEMTYPE=6, 24:1|3, 25:0; TYPPROT=eth; TYPRET=auto; NAME=Modbus <RTU>; ID=7;");
  ASSERT_EQ(p.PocModemuProt, 3);
  EXPECT_TRUE(p.SeznamModemuProt[0].Porty.none());
  EXPECT_EQ(p.SeznamModemuProt[1].Modul, 24);
  EXPECT_TRUE(p.SeznamModemuProt[1].Porty.test(3));
  EXPECT_EQ(p.SeznamModemuProt[1].Porty.count(), 2u);
  EXPECT_TRUE(p.SeznamModemuProt[2].Porty.none());
  EXPECT_EQ(p.TypProt, protEth);
  EXPECT_EQ(p.TypRetrTab, tabAuto);
  EXPECT_EQ(p.ProtJmeno, U("Modbus"));
  EXPECT_EQ(p.ProtID, 65535);  // the rest of a NAME line with "<" is dropped

  p = one("DISIA=1,2, 300, 7a, 0x10; POZICE=9;\nFUNKCE=bc; RFFILE=dir\\QX300Bextra.PAR; PORTTYPE=2,3;");
  EXPECT_EQ(p.PocetZakAdr, 5);
  EXPECT_EQ(p.ZakAdresy[2], 300);
  EXPECT_EQ(p.ZakAdresy[3], 7);  // the number its text begins with
  EXPECT_EQ(p.ZakAdresy[4], 16);
  EXPECT_EQ(p.Pozice, 1);  // dropped with the rest of the DISIA line
  EXPECT_EQ(p.Funkce, 4);
  EXPECT_EQ(p.Format, zSpec);
  EXPECT_EQ(p.RfFile, U("QX300Bex"));
  EXPECT_EQ(p.PortType.Count(), 2);
}

// The upper limit worked out from MULTI is written with the decimal
// separator of the user's locale.
TEST_F(ParReader, ComputedUpperLimitUsesTheLocaleSeparator) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
  const TEditPar p = one("MULTI=2.5; LEN=2;");
  QLocale::setDefault(before);
  EXPECT_EQ(p.Max, 163837.5);
  EXPECT_EQ(p.StrMax, U("163837,500000"));
}

TEST_F(ParReader, EnumerationsAndLanguages) {
  const char *body =
      "TEXT=Rychlost; UNIT_E=baud;\n"
      "FORMAT=LISTING[Off(0), On(1),\n"
      "  Auto(0x10)]; POZICE=4;\n"
      "FORMAT_E=VYCET[No(0)]; EDIT=RADIOGROUP;";
  TEditPar p = one(body);
  EXPECT_EQ(p.Popis, U("Rychlost"));  // the only variant shows in both languages
  EXPECT_EQ(p.Jednotka, U("baud"));
  EXPECT_EQ(p.Format, zVycet);
  EXPECT_EQ(p.FormaEdit, eTecka);
  EXPECT_EQ(p.Pozice, 1);  // a list ending on a continuation line uses it up
  ASSERT_EQ(p.PrvkuVyctu, 1);
  EXPECT_EQ(p.ParVycetZobr[0].Popis, U("No"));

  EnglishUi = false;
  p = one(body);
  ASSERT_EQ(p.PrvkuVyctu, 3);
  EXPECT_EQ(p.ParVycetZobr[0], (TVycetItem{U("Off"), 0}));
  EXPECT_EQ(p.ParVycetZobr[1], (TVycetItem{U(" On"), 1}));
  EXPECT_EQ(p.ParVycetZobr[2], (TVycetItem{U("Auto"), 16}));

  p = one("FORMAT=LISTING[A(1)]; POZICE=5;");
  EXPECT_EQ(p.Pozice, 5);
}

// A Lang.par written the other way round, a word of the program, then the
// word a file writes in its place: the block keyword is always read so,
// and the words of EDIT, FORMAT, FUNKCE and OKNO are read so as well. The
// program's own words keep their meaning.
TEST_F(ParReader, WordPartnersOfLangPar) {
  write(QStringLiteral("Lang.par"),
        "# partners\nLINE  RADEK   # one line\nNO NE\nDEC DESITKOVE\nHEX HEXA\nMAN VYROBCE\n"
        "BC BLOK\nLISTING SEZNAM\nPARAMETR PARAMETER\nSINGLE\n");
  LoadLangPar();
  EXPECT_EQ(LangParWord(U("LINE")), U("RADEK"));
  EXPECT_EQ(LangParWord(U("RADEK")), U("RADEK"));  // a partner is no key
  EXPECT_EQ(LangParWord(U("SINGLE")), U("SINGLE"));

  struct Case {
    const char *pairs;
    TFormaEdit edit;
    TZobrazeni format;
    TOknoPar okno;
  } cases[] = {
      {"EDIT=radek; FORMAT=desitkove; OKNO=vyrobce;", eRadek, zD, oVyr},
      {"EDIT=LINE; FORMAT=DEC; OKNO=MAN;", eRadek, zD, oVyr},
      {"EDIT=NE; FORMAT=HEXA; OKNO=RF;", eNe, zH, oVF},
      {"EDIT=NO; FORMAT=SEZNAM[A(1)]; OKNO=CIO;", eNe, zVycet, oCIO},
  };
  for (const Case &c : cases) {
    const TEditPar p = one(c.pairs);
    EXPECT_EQ(p.FormaEdit, c.edit) << c.pairs;
    EXPECT_EQ(p.Format, c.format) << c.pairs;
    EXPECT_EQ(p.okno, c.okno) << c.pairs;
  }
  EXPECT_EQ(one("FUNKCE=BLOK;").Funkce, 4);

  // A whole file in the partner words: nothing after its first block is lost.
  write(QStringLiteral("cz.par"),
        "PARAMETER A;\nPOZICE=1; FORMAT=DESITKOVE; EDIT=RADEK;\nEND\n"
        "PARAMETER B;\nPOZICE=2; OKNO=VYROBCE; EDIT=NE;\nEND\n"
        "PARAMETR C;\nPOZICE=3; FORMAT=HEXA;\nEND\n");
  TVlastnostiPar st;
  const TSeznamParametru *f = load(QStringLiteral("cz.par"), &st);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(st.chyba) << st.NumLineNormal;
  ASSERT_EQ(f->PocetParam(), 3);
  EXPECT_EQ(f->Par[2].JmenoPar, U("C"));
  EXPECT_EQ(f->Par[2].Format, zH);

  // A partner is compared whole, as the word it stands for.
  bool error = false;
  one("FORMAT=DESITKOVEX;", &error);
  EXPECT_TRUE(error);
}

// Lang.par as installations deliver it: a value word of the file, then the
// program's word it stands for. Every value word is read through it, and a
// file written in those words loads whole.
TEST_F(ParReader, ValueWordsOfLangParAreTheFilesWordsFirst) {
  write(QStringLiteral("Lang.par"),
        "RADEK LINE\nNE NO\nDESITKOVE DEC\nHEXA HEX\nVYROBCE MAN\nBLOK BC\nSEZNAM LISTING\n");
  LoadLangPar();
  struct Case {
    const char *pairs;
    TFormaEdit edit;
    TZobrazeni format;
    TOknoPar okno;
  } cases[] = {
      {"EDIT=radek; FORMAT=desitkove; OKNO=vyrobce;", eRadek, zD, oVyr},
      {"EDIT=NE; FORMAT=HEXA; OKNO=RF;", eNe, zH, oVF},
      {"EDIT=LINE; FORMAT=SEZNAM[A(1)]; OKNO=MAN;", eRadek, zVycet, oVyr},
  };
  for (const Case &c : cases) {
    const TEditPar p = one(c.pairs);
    EXPECT_EQ(p.FormaEdit, c.edit) << c.pairs;
    EXPECT_EQ(p.Format, c.format) << c.pairs;
    EXPECT_EQ(p.okno, c.okno) << c.pairs;
  }
  EXPECT_EQ(one("FUNKCE=BLOK;").Funkce, 4);

  write(QStringLiteral("cz.par"),
        "PARAMETR A;\nPOZICE=1; FORMAT=DESITKOVE; EDIT=RADEK;\nEND\n"
        "PARAMETR B;\nPOZICE=2; FORMAT=HEXA;\nEND\n");
  TVlastnostiPar st;
  const TSeznamParametru *f = load(QStringLiteral("cz.par"), &st);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(st.chyba) << st.NumLineNormal;
  ASSERT_EQ(f->PocetParam(), 2);
  EXPECT_EQ(f->Par[1].Format, zH);
}

// Each case: the file, whether reading stops, and the line of the stop.
TEST_F(ParReader, SyntaxErrorsStopAtTheirLine) {
  struct Case {
    const char *file;
    quint16 line;
  } cases[] = {
      {"PARAMETR A;\nDELKA=2\nEND\n", 2},
      {"PARAMETR A;\nBITS=0101;\nEND\n", 2},
      {"PARAMETR A;\nMULTI=0;\nEND\n", 2},
      {"PARAMETR A;\nSOURCE=X;\nEND\n", 2},
      {"PARAMETR A;\nLIMITS=(1 2);\nEND\n", 2},
      {"PARAMETR A;\nEDIT=CHECKBOX[x];\nEND\n", 2},
      {"PARAMETR A;\nEDIT=SPINNER;\nEND\n", 2},
      {"PARAMETR A;\nFORMAT=OCT;\nEND\n", 2},
      {"PARAMETR A;\nIDMOD=1|2|;\nEND\n", 2},
      {"PARAMETR A;\nPORTTYPE=2,x;\nEND\n", 2},
      {"PARAMETR A;\nFORMAT=LISTING[A(1),\n", 2},  // end of file inside the list
      {"PARAMETR A;\nPOZICE=0;\nEND\n", 3},
      {"PARAMETR A;\nPOZICE=1000; DELKA=2;\nEND\n", 3},  // beyond its block
      {"PARAMETR A;\nSOURCE=C; POZICE=300;\nEND\n", 0},
      {"PARAMETR A;\nSOURCE=C; POZICE=301;\nEND\n", 3},
      {"PARAMETR A;\nPOZICE=2;\n", 2},  // no END
      {"PARAMETR ;\nEND\n", 1},         // no name
      {"PARAMETR A\nEND\n", 1},         // no ";": no name
      {"# only\nPARAMETR A;", 2},       // header on the last line
  };
  for (const Case &c : cases) {
    write(QStringLiteral("bad.par"), c.file);
    TVlastnostiPar st;
    ASSERT_NE(load(QStringLiteral("bad.par"), &st), nullptr);
    EXPECT_EQ(st.chyba, c.line != 0) << c.file;
    if (c.line != 0) {
      EXPECT_EQ(st.NumLineNormal, c.line) << c.file;
    }
  }
}

TEST_F(ParReader, BlocksBeforeTheErrorStayLoaded) {
  write(QStringLiteral("m.par"),
        "PARAMETR A;\nPOZICE=2;\nEND\nPARAMETR B;\nPOZICE=7; LEN=3\nEND\nPARAMETR C;\nEND\n");
  TVlastnostiPar st;
  const TSeznamParametru *f = load(QStringLiteral("m.par"), &st);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(st.chyba);
  EXPECT_TRUE(f->Chyba);
  ASSERT_EQ(f->PocetParam(), 2);
  EXPECT_EQ(f->Par[1].JmenoPar, U("B"));
  EXPECT_EQ(f->Par[1].Pozice, 7);  // what was read before the error
  EXPECT_EQ(f->ErrorAt.NumLineNormal, 5);
}

// Both spellings of the header start a block without any Lang.par.
TEST_F(ParReader, HeadersSpelledParameterStartBlocks) {
  write(QStringLiteral("e.par"),
        "PARAMETER A;\nPOZICE=1;\nEND\nparameter b; # lower case\nPOZICE=2;\nEND\n"
        "PARAMETR C;\nPOZICE=3;\nEND\n");
  TVlastnostiPar st;
  const TSeznamParametru *f = load(QStringLiteral("e.par"), &st);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(st.chyba) << st.NumLineNormal;
  ASSERT_EQ(f->PocetParam(), 3);
  EXPECT_EQ(f->Par[0].JmenoPar, U("A"));
  EXPECT_EQ(f->Par[1].JmenoPar, U("B"));
  EXPECT_EQ(f->Par[1].Pozice, 2);
}

TEST_F(ParReader, UnknownKeysAreListedOnceAndReadingGoesOn) {
  ParSyntaxErrors.emplace();
  write(QStringLiteral("u.par"), "PARAMETR A;\nFOO=1; QUUX=2; POZICE=3;\nEND\n");
  const TSeznamParametru *f = load(QStringLiteral("u.par"));
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->Chyba);
  EXPECT_EQ(f->Par[0].Pozice, 3);
  EXPECT_EQ(*ParSyntaxErrors, QStringList{dir_.filePath(QStringLiteral("u.par")) + U(" 2")});

  ASSERT_TRUE(SaveParSyntaxErrors(dir_.path()));
  QFile saved(dir_.filePath(QStringLiteral("SyntaxErr.txt")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), core::ToCp1250(ParSyntaxErrors->first()) + "\r\n");

  // Without the list nothing is collected.
  ParSyntaxErrors.reset();
  load(QStringLiteral("u.par"));
  EXPECT_FALSE(ParSyntaxErrors.has_value());
}

TEST_F(ParReader, IncludedFilesCountTheirOwnLines) {
  write(QStringLiteral("Common.inc"), "PARAMETR B;\nPOZICE=5;\nEND\n");
  write(QStringLiteral("main.par"),
        "PARAMETR A;\nPOZICE=1;\nEND\n  include 'COMMON.INC'; # shared\nPARAMETR C;\nPOZICE=9;\nEND\n");
  TVlastnostiPar st;
  const TSeznamParametru *f = load(QStringLiteral("main.par"), &st);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(st.chyba);
  ASSERT_EQ(f->PocetParam(), 3);
  EXPECT_EQ(f->Par[1].JmenoPar, U("B"));
  EXPECT_EQ(f->Par[2].Pozice, 9);

  // An error inside the included file names that file and its line.
  write(QStringLiteral("Common.inc"), "PARAMETR B;\nPOZICE=5;\nDELKA 2;\nEND\n");
  f = load(QStringLiteral("main.par"), &st);
  EXPECT_TRUE(st.chyba);
  EXPECT_TRUE(st.JeInclude);
  EXPECT_EQ(st.NumLineInc, 3);
  EXPECT_EQ(QFileInfo(st.JmenoInc).fileName(), U("Common.inc"));
  dialogs_.messages.clear();
  core::ShowParSyntaxError(st);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.messages[0].text.endsWith(U("Common.inc at line 3.")))
      << dialogs_.messages[0].text.toStdString();

  // A missing included file stops the main file.
  dialogs_.messages.clear();
  write(QStringLiteral("main.par"), "INCLUDE NONE.INC;\nPARAMETR C;\nEND\n");
  f = load(QStringLiteral("main.par"), &st);
  EXPECT_TRUE(st.chyba);
  EXPECT_EQ(f->PocetParam(), 0);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.messages[0].text.endsWith(U("NONE.INC.")));
}

// Included files that include each other end as an error at the include
// line instead of reading on forever; the main file may include a file again.
TEST_F(ParReader, IncludedFilesThatIncludeEachOtherAreAnError) {
  struct Case {
    const char *a, *b;
  } cases[] = {
      {"PARAMETR B;\nPOZICE=5;\nEND\nINCLUDE A.INC;\n", ""},
      {"INCLUDE B.INC;\nPARAMETR B;\nPOZICE=5;\nEND\n", "PARAMETR D;\nPOZICE=6;\nEND\nINCLUDE A.INC;\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a);
    write(QStringLiteral("A.INC"), c.a);
    write(QStringLiteral("B.INC"), c.b);
    write(QStringLiteral("main.par"), "INCLUDE A.INC;\nPARAMETR C;\nPOZICE=9;\nEND\n");
    TVlastnostiPar st;
    load(QStringLiteral("main.par"), &st);
    EXPECT_TRUE(st.chyba);
    EXPECT_TRUE(st.JeInclude);
    EXPECT_EQ(QFileInfo(st.JmenoInc).fileName(), c.b[0] ? U("B.INC") : U("A.INC"));
  }
  write(QStringLiteral("A.INC"), "PARAMETR B;\nPOZICE=5;\nEND\n");
  write(QStringLiteral("main.par"), "INCLUDE A.INC;\nPARAMETR C;\nPOZICE=9;\nEND\nINCLUDE A.INC;\n");
  TVlastnostiPar st;
  const TSeznamParametru *f = load(QStringLiteral("main.par"), &st);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->PocetParam(), 2);  // the second B is a duplicate
}

TEST_F(ParReader, MissingMainFile) {
  TVlastnostiPar st;
  OpenParFile(dir_.filePath(QStringLiteral("gone.par")), st);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text,
            U("File not found  ") + dir_.filePath(QStringLiteral("gone.par")) + u'.');
  EXPECT_TRUE(ParFileEof(st));
  bool found = true;
  FindParBlock(U("PARAMETR"), st, found);
  EXPECT_FALSE(found);
  EXPECT_FALSE(LoadParFile(ModuleParFile, dir_.filePath(QStringLiteral("gone.par"))));
  EXPECT_EQ(ParamFileCount, 0);
}

}  // namespace
