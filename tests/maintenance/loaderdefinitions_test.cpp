#include "maintenance/loaderdefinitions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "maintenance/maintenancestate.h"
#include "support/scripteddialogs.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

namespace {

TDataLdr Parse(const QByteArray &line, TDataLdr r = {}) {
  ParseLoaderLine(line, u"/fw/"_s, r);
  return r;
}

QList<int> Lengths(const TDataLdr &r) {
  QList<int> l;
  for (int i = 1; i <= r.SeznamPovBloku.Pocet; ++i) l.append(r.SeznamPovBloku.Blok[size_t(i)]);
  return l;
}

class LoaderFile : public ::testing::Test {
 protected:
  void SetUp() override { ResetState(); }
  void TearDown() override { ResetState(); }
  QString Write(const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir;
};

}  // namespace

TEST(LoaderLine, AWholeDefinition) {
  const TDataLdr r = Parse("21 M21.BIN 8000 3FFFF L21.BIN 1000 7FFF TYPE21 BLOCKLEN=(128,256) CONFIRM=N");
  EXPECT_EQ(r.TypStanice, 21);
  EXPECT_EQ(r.JmenoMain, u"/fw/M21.BIN"_s);
  EXPECT_EQ(r.PocAdrMain, 0x8000u);
  EXPECT_EQ(r.KoncAdrMain, 0x3FFFFu);
  EXPECT_EQ(r.JmenoLoad, u"/fw/L21.BIN"_s);
  EXPECT_EQ(r.PocAdrLoad, 0x1000u);
  EXPECT_EQ(r.KoncAdrLoad, 0x7FFFu);
  EXPECT_EQ(r.JmenoStanice, u"TYPE21"_s);
  EXPECT_EQ(Lengths(r), (QList<int>{128, 256}));
  EXPECT_EQ(r.MaxBloku, 32);
  EXPECT_EQ(r.MinTimeOut, 99999);
  EXPECT_EQ(r.Potvrzovani, "N");
  EXPECT_EQ(r.CheckTimeOut, 0);
  EXPECT_TRUE(r.MainPovolen);
  EXPECT_TRUE(r.LoadPovolen);
}

TEST(LoaderLine, OptionsAndOddTokens) {
  const QByteArray base = "5 M 100 200 L 10 20 T ";
  struct Case {
    QByteArray options;
    QList<int> lengths;
    QByteArray confirm;
    int maxBlocks, minTimeout, checkTimeout;
  } cases[] = {
      {"", {128, 256, 512}, "YN", 32, 99999, 0},
      {"BLOCKLEN=(512,256)", {512, 256}, "YN", 32, 99999, 0},
      {"BLOCKLEN=(100)", {}, "YN", 32, 99999, 0},
      {"BLOCKLEN=(128,256", {128}, "YN", 32, 99999, 0},    // the last value is not closed
      {"BLOCKLEN=(128, 256)", {128}, "YN", 32, 99999, 0},  // the blank ends the token
      {"BLOCKLEN=(128,128,256,256,512)", {128, 128, 256, 512}, "YN", 32, 99999, 0},  // a fifth replaces the
                                                                                     // fourth
      {"blocklen=(256) maxnumblock=8", {256}, "YN", 8, 99999, 0},
      {"MINTIMEOUT=1500 CHECKTIMEOUT=40", {128, 256, 512}, "YN", 32, 1500, 40},
      {"MAXNUMBLOCK=q7", {128, 256, 512}, "YN", 0, 99999, 0},  // no number: 0
      {"CONFIRM=X", {128, 256, 512}, "Y", 32, 99999, 0},
      {"CONFIRM=NY", {128, 256, 512}, "YN", 32, 99999, 0},
      {"CONFIRM=y", {128, 256, 512}, "Y", 32, 99999, 0},
      {"OTHER=1 MAXNUMBLOCK=4", {128, 256, 512}, "YN", 4, 99999, 0},     // unknown tokens are ignored
      {"A B C D E MAXNUMBLOCK=4", {128, 256, 512}, "YN", 32, 99999, 0},  // past the 13th token
  };
  for (const Case &c : cases) {
    const TDataLdr r = Parse(base + c.options);
    EXPECT_EQ(Lengths(r), c.lengths) << c.options.constData();
    EXPECT_EQ(r.Potvrzovani, c.confirm) << c.options.constData();
    EXPECT_EQ(r.MaxBloku, c.maxBlocks) << c.options.constData();
    EXPECT_EQ(r.MinTimeOut, c.minTimeout) << c.options.constData();
    EXPECT_EQ(r.CheckTimeOut, c.checkTimeout) << c.options.constData();
  }

  // A leading blank is an empty first token: everything moves one place on.
  TDataLdr r = Parse(" 21 M21.BIN 8000 3FFFF L21.BIN 1000 7FFF TYPE21");
  EXPECT_EQ(r.TypStanice, 0);
  EXPECT_EQ(r.JmenoMain, u"/fw/21"_s);
  EXPECT_EQ(r.PocAdrMain, 0x00210B00u);  // "0M21.BIN": a character that is no hex digit counts 0
  EXPECT_EQ(r.JmenoStanice, u"7FFF"_s);
  // Trailing blanks change nothing; a tab is part of a token.
  EXPECT_EQ(Parse("7 M 1 2 L 3 4 T   ").JmenoStanice, u"T"_s);
  EXPECT_EQ(Parse("7 M\tX 1 2 L 3 4 T").JmenoMain, u"/fw/M\tX"_s);
  // Addresses: up to eight hex digits, a longer token by its first eight.
  r = Parse("7 M 0 0 L 123456789 ffffffff T");
  EXPECT_FALSE(r.MainPovolen);
  EXPECT_TRUE(r.LoadPovolen);
  EXPECT_EQ(r.PocAdrLoad, 0x12345678u);
  EXPECT_EQ(r.KoncAdrLoad, 0xFFFFFFFFu);
  EXPECT_FALSE(Parse("7 M 1 2 L 0 00000000 T").LoadPovolen);
  // A keyword among the first eight tokens is a positional value.
  EXPECT_EQ(Parse("7 M 1 2 L 3 4 CONFIRM=N").JmenoStanice, u"CONFIRM=N"_s);
  EXPECT_EQ(Parse("7 M 1 2 L 3 4 CONFIRM=N").Potvrzovani, "YN");
  // A type beyond a cardinal, or negative, reads as 0.
  EXPECT_EQ(Parse("-3 M").TypStanice, 0);
  EXPECT_EQ(Parse("99999999999 M").TypStanice, 0);
  // The type name is Windows-1250 text.
  EXPECT_EQ(Parse("7 M 1 2 L 3 4 St\x9A\xE8"
                  "e")
                .JmenoStanice,
            u"Stšče"_s);
}

TEST(LoaderLine, AnEmptyLineKeepsWhatTheRecordHeldButNotItsOptions) {
  TDataLdr r = Parse("9 M9 10 20 L9 1 2 NINE MAXNUMBLOCK=4 CONFIRM=N");
  r = Parse("", r);
  EXPECT_EQ(r.TypStanice, 9);
  EXPECT_EQ(r.JmenoMain, u"/fw/M9"_s);
  EXPECT_EQ(r.KoncAdrMain, 0x20u);
  EXPECT_EQ(r.JmenoStanice, u"NINE"_s);
  EXPECT_EQ(r.MaxBloku, 32);
  EXPECT_EQ(r.Potvrzovani, "YN");
  EXPECT_EQ(Parse("").TypStanice, 0);
}

TEST_F(LoaderFile, EveryLineIsARecordAndTheHundredthSlotTakesTheLast) {
  QByteArray text;
  for (int i = 1; i <= 105; ++i)
    text += QByteArray::number(i) + " M 1 2 L 3 4 T" + QByteArray::number(i) + "\r\n";
  ASSERT_TRUE(ReadLoaderDefinitionsFrom(Write(u"DefFile.LDR"_s, text), u"/fw/"_s));
  EXPECT_EQ(LoaderDefinitionCount, 100);
  EXPECT_EQ(LoaderDefinitions[99].TypStanice, 99);
  EXPECT_EQ(LoaderDefinitions[100].TypStanice, 105);
  QString name;
  EXPECT_FALSE(FindLoaderDefinition(100, name));
  EXPECT_EQ(name, u"Unknown"_s);

  // Empty lines are records too; the first of two with one type is found.
  ASSERT_TRUE(ReadLoaderDefinitionsFrom(
      Write(u"Two.LDR"_s, "7 A 1 2 L 3 4 FIRST\n\n7 B 1 2 L 3 4 SECOND\rX\n"), u"/fw/"_s));
  EXPECT_EQ(LoaderDefinitionCount, 4);
  EXPECT_EQ(LoaderDefinitions[2].TypStanice, 2);          // kept from the reading before
  EXPECT_EQ(LoaderDefinitions[4].TypStanice, 0);          // "X" after a lone CR
  EXPECT_EQ(LoaderDefinitions[4].JmenoMain, u"/fw/M"_s);  // no second token: kept
  TDataLdr found;
  int index = 0;
  ASSERT_TRUE(FindLoaderDefinition(7, name, &found, &index));
  EXPECT_EQ(name, u"FIRST"_s);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(found.JmenoMain, u"/fw/A"_s);
}

TEST_F(LoaderFile, MissingEmptyAndOversizedFiles) {
  ASSERT_TRUE(ReadLoaderDefinitionsFrom(Write(u"a.LDR"_s, "1 M 1 2 L 3 4 T\n"), u"/fw/"_s));
  ASSERT_EQ(LoaderDefinitionCount, 1);
  EXPECT_TRUE(ReadLoaderDefinitionsFrom(dir.filePath(u"none.LDR"_s), u"/fw/"_s));
  EXPECT_EQ(LoaderDefinitionCount, 0);
  EXPECT_TRUE(ReadLoaderDefinitionsFrom(Write(u"empty.LDR"_s, ""), u"/fw/"_s));
  EXPECT_EQ(LoaderDefinitionCount, 0);
  QString error;
  EXPECT_FALSE(ReadLoaderDefinitionsFrom(Write(u"big.LDR"_s, QByteArray(2 << 20, '1')), u"/fw/"_s, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(LoaderDefinitionCount, 0);
  // Bytes that are no text at all still give records, without harm.
  QByteArray junk;
  for (int i = 0; i < 4096; ++i) junk.append(char((i * 37) & 0xFF));
  EXPECT_TRUE(ReadLoaderDefinitionsFrom(Write(u"junk.LDR"_s, junk), u"/fw/"_s));
  EXPECT_GT(LoaderDefinitionCount, 0);
}

TEST_F(LoaderFile, ReadFromTheConfigurationFolderWithFirmwareFilesInTheirFolder) {
  const auto saved = core::Settings.Adresare;
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"Konfig"_s));
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"Lad"_s));
  Write(u"Konfig/deffile.ldr"_s, "21 M21.BIN 8000 3FFFF L21.BIN 1000 7FFF TYPE21\n");
  core::Settings.Adresare.KONFIG = dir.filePath(u"Konfig"_s);
  core::Settings.Adresare.Lad = dir.filePath(u"Lad"_s);
  EXPECT_TRUE(ReadLoaderDefinitions());
  ASSERT_EQ(LoaderDefinitionCount, 1);
  EXPECT_EQ(LoaderDefinitions[1].JmenoMain, dir.filePath(u"Lad/M21.BIN"_s));
  // Without the firmware folder the bare names stay.
  core::Settings.Adresare.Lad = dir.filePath(u"NoSuchFolder"_s);
  EXPECT_TRUE(ReadLoaderDefinitions());
  EXPECT_EQ(LoaderDefinitions[1].JmenoLoad, u"L21.BIN"_s);
  // A file that cannot be read is reported.
  testsupport::ScriptedDialogs dialogs;
  QFile::remove(dir.filePath(u"Konfig/deffile.ldr"_s));
  Write(u"Konfig/DefFile.LDR"_s, QByteArray(2 << 20, ' '));
  QString error;
  EXPECT_FALSE(ReadLoaderDefinitions(&error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_FALSE(dialogs.messages.isEmpty());
  core::Settings.Adresare = saved;
}

// A station type past a Word is no type: the line is left out and named in
// the warning, never wrapped onto the type of another station (70000 would
// be 4464).
TEST_F(LoaderFile, StationTypesPastAWordAreLeftOut) {
  const auto saved = core::Settings.Adresare;
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"Konfig"_s));
  Write(u"Konfig/DefFile.LDR"_s,
        "70000 BIG.BIN 8000 3FFFF L.BIN 1000 7FFF WRAPPED\r\n"
        "65535 TOP.BIN 8000 3FFFF L.BIN 1000 7FFF TOP\r\n"
        "-1 NEG.BIN 8000 3FFFF L.BIN 1000 7FFF NEGATIVE\r\n"
        "99999999999 HUGE.BIN 8000 3FFFF L.BIN 1000 7FFF HUGE\r\n"
        "4464 M.BIN 8000 3FFFF L.BIN 1000 7FFF OWN\r\n");
  core::Settings.Adresare.KONFIG = dir.filePath(u"Konfig"_s);
  core::Settings.Adresare.Lad = dir.filePath(u"Konfig"_s);
  testsupport::ScriptedDialogs dialogs;
  EXPECT_TRUE(ReadLoaderDefinitions());
  EXPECT_EQ(LoaderDefinitionCount, 2);
  QString name;
  int index = 0;
  EXPECT_TRUE(FindLoaderDefinition(65535, name, nullptr, &index));
  EXPECT_EQ(name, u"TOP"_s);
  EXPECT_EQ(index, 1);
  // The station whose loader reports 4464 gets its own line.
  ASSERT_TRUE(FindLoaderDefinition(4464, name, nullptr, &index));
  EXPECT_EQ(name, u"OWN"_s);
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(FindLoaderDefinition(0, name));
  ASSERT_EQ(dialogs.messages.size(), 1);
  for (const char *type : {"70000", "-1", "99999999999"})
    EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromLatin1(type))) << type;
  core::Settings.Adresare = saved;
}

TEST_F(LoaderFile, FirmwareNamesStayInsideTheFirmwareFolder) {
  const auto saved = core::Settings.Adresare;
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"Konfig"_s));
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"Lad"_s));
  Write(u"Konfig/DefFile.LDR"_s,
        "21 ../../../../etc/passwd 8000 3FFFF sub/L21.BIN 1000 7FFF TYPE21\r\n"
        "22 M22.BIN 8000 3FFFF /etc/shadow 1000 7FFF TYPE22\r\n"
        "23 ..\\x.bin 8000 3FFFF a/../../y.bin 1000 7FFF TYPE23\r\n");
  core::Settings.Adresare.KONFIG = dir.filePath(u"Konfig"_s);
  core::Settings.Adresare.Lad = dir.filePath(u"Lad"_s);
  testsupport::ScriptedDialogs dialogs;
  EXPECT_TRUE(ReadLoaderDefinitions());
  ASSERT_EQ(LoaderDefinitionCount, 3);
  const TDataLdr &a = LoaderDefinitions[1], &b = LoaderDefinitions[2], &c = LoaderDefinitions[3];
  // The refused part is neither named nor loaded; the other part stays.
  EXPECT_TRUE(a.JmenoMain.isEmpty());
  EXPECT_FALSE(a.MainPovolen);
  EXPECT_EQ(a.JmenoLoad, dir.filePath(u"Lad/sub/L21.BIN"_s));
  EXPECT_TRUE(a.LoadPovolen);
  EXPECT_EQ(b.JmenoMain, dir.filePath(u"Lad/M22.BIN"_s));
  EXPECT_TRUE(b.MainPovolen);
  EXPECT_TRUE(b.JmenoLoad.isEmpty());
  EXPECT_FALSE(b.LoadPovolen);
  EXPECT_FALSE(c.MainPovolen || c.LoadPovolen);
  ASSERT_EQ(dialogs.messages.size(), 1);
  for (const char *name : {"../../../../etc/passwd", "/etc/shadow", "..\\x.bin", "a/../../y.bin"})
    EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromLatin1(name))) << name;
  core::Settings.Adresare = saved;
}
