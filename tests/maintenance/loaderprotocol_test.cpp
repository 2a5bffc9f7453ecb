// The loader messages and the upload options, checked against literal
// bytes and the worked values of their descriptions.

#include "maintenance/loaderprotocol.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/fcfg.h"
#include "maintenance/uploadsettings.h"
#include "support/simloader.h"
#include "support/testutil.h"

using namespace maintenance;
using testsupport::S;

// Each expected string is the whole payload in hex, so a changed field order, width or byte order
// shows up at once. The first two bytes are 01 0a in each request and the third is the subcommand.
TEST(LoaderProtocol, RequestDataLayouts) {
  const std::array<quint8, 4> pass{0xC0, 0xDE, 0xFA, 0xCE};
  EXPECT_EQ(StatusRequestData().toHex(), "010aa0");
  EXPECT_EQ(ModeRequestData(rLoader).toHex(), "010aa201");
  EXPECT_EQ(ModeRequestData(rMain).toHex(), "010aa200");
  EXPECT_EQ(EraseRequestData(pass).toHex(), "010aa8c0deface");
  // The address goes out as four bytes, high byte first, then the four password bytes, then the
  // block's data: 00018000, c0deface, 4142 for "AB".
  EXPECT_EQ(BlockRequestData(false, 0x00018000, pass, "AB").toHex(), "010a2400018000c0deface4142");
  // The true flag turns subcommand 24 into a4 (0x24 | 0x80), which the uploads send as the last
  // block of a batch. Empty data leaves just the header, address and password.
  EXPECT_EQ(BlockRequestData(true, 1, pass, {}).toHex(), "010aa400000001c0deface");
  // Start address, length and CRC follow as three big-endian 32-bit values; the length 1000
  // becomes 000003e8.
  EXPECT_EQ(EndRequestData(0x8000, 1000, 0x89A1897F).toHex(), "010aa600008000000003e889a1897f");
}

TEST(LoaderProtocol, Crc32MatchesTheCheckValueAndTheSimulator) {
  // This is not the common reflected CRC-32, which gives 0xCBF43926 for these digits, so zlib's
  // crc32 cannot stand in for it.
  EXPECT_EQ(LoaderCrc32("123456789"), 0x89A1897Fu);
  EXPECT_EQ(LoaderCrc32({}), 0u);
  QByteArray big;
  // The products wrap to a byte and, 7 being odd, run through all 256 values, including those that
  // are negative in a signed char.
  for (int i = 0; i < 3000; ++i) big.append(char(i * 7));
  EXPECT_EQ(LoaderCrc32(big), testsupport::SimLoader::Crc32(big));
  QTemporaryDir dir;
  const QString file = dir.filePath(S("img.bin"));
  testsupport::WriteFile(file, big);  // more than two 1024-byte chunks
  quint32 crc = 0;
  ASSERT_TRUE(FileCrc32(file, crc));
  EXPECT_EQ(crc, LoaderCrc32(big));
  EXPECT_FALSE(FileCrc32(dir.filePath(S("none.bin")), crc));
}

TEST(LoaderProtocol, StatusWordTexts) {
  // Texts are compared exactly: Heslo reads "ok" in lower case, while Povel and Blok read "OK".
  const TStatusTexts t = StatusWordTexts(0x4049);
  EXPECT_EQ(t.Sektor, S("Selectable size"));
  EXPECT_EQ(t.Povel, S("OK"));
  EXPECT_EQ(t.Lad, S("Error"));
  EXPECT_EQ(t.Blok, S("OK"));
  EXPECT_EQ(t.Faze, S("in progress"));
  EXPECT_EQ(t.Heslo, S("ok"));
  EXPECT_EQ(t.Rezim, S("Loader"));
  const TStatusTexts u = StatusWordTexts(0x0E32);  // 512, invalid check sum, block 3, phase 0, pass error
  EXPECT_EQ(u.Sektor, S("512 bytes"));
  EXPECT_EQ(u.Povel, S("Invalid check sum"));
  EXPECT_EQ(u.Blok, S("Invalid block len."));
  EXPECT_EQ(u.Faze, S("Standby"));
  EXPECT_EQ(u.Heslo, S("Error"));
  EXPECT_EQ(u.Rezim, S("Main"));
}

TEST(LoaderProtocol, AnswersDecodeByLayout) {
  // Short status: type in the status word's top bits.
  const TLoaderAnswer s = DecodeStatusAnswer(QByteArray::fromHex("010a21404900018000851220160000"));
  ASSERT_TRUE(s.Decoded);
  // The type is the top four bits, 0x4049 >> 12 = 4, yet Status keeps the whole word with those
  // bits in it.
  EXPECT_EQ(s.TypStaniceLdr, 4);
  EXPECT_EQ(s.Status, 0x4049);
  EXPECT_EQ(s.AdresaA1, 0x18000u);
  // The date bytes 85 12 20 16 are BCD; the top bit of the day is a flag shown as "(u)", leaving
  // day 5.
  EXPECT_EQ(FirmwareDateText(s.DatumSW), S("5.12.2016(u)"));
  // Long status: type in bytes 3-4.
  const TLoaderAnswer l = DecodeStatusAnswer(QByteArray::fromHex("010a250015000100001000011020"));
  ASSERT_TRUE(l.Decoded);
  EXPECT_EQ(l.TypStaniceLdr, 0x15);
  EXPECT_EQ(l.Status, 0x0001);
  EXPECT_EQ(l.AdresaA1, 0x1000u);
  // Mode answers carry the access word.
  const TLoaderAnswer m = DecodeModeAnswer(QByteArray::fromHex("010a23000100008000050320201122aabb"));
  ASSERT_TRUE(m.Decoded && m.HasHeslo);
  // The access word is the last four bytes, after the status word, the address and four date
  // bytes.
  EXPECT_EQ(m.Heslo, (std::array<quint8, 4>{0x11, 0x22, 0xAA, 0xBB}));
  EXPECT_EQ(m.AdresaA1, 0x8000u);
  // Eleven bytes are accepted but decode nothing.
  EXPECT_FALSE(DecodeStatusAnswer(QByteArray(11, '\1')).Decoded);
  EXPECT_FALSE(DecodeModeAnswer(QByteArray(11, '\1')).Decoded);
}

TEST(LoaderProtocol, FirmwareDateAgainstTheFile) {
  const TDatumSW d{0x85, 0x12, 0x2016};  // the flag bit does not count
  EXPECT_EQ(CompareFirmwareDate(d, QDate(2016, 12, 5)), Stejne);
  // The result describes the station's firmware, not the file: 5 December against a file of 6
  // December is Stare.
  EXPECT_EQ(CompareFirmwareDate(d, QDate(2016, 12, 6)), Stare);
  EXPECT_EQ(CompareFirmwareDate(d, QDate(2015, 1, 1)), Nove);
}

TEST(UploadSettings, LimitsOfTheDefinition) {
  struct Case {
    const char *name;
    TLoaderLimits limits;
    core::TParLadovani before;
    quint16 coLadovat, index;
    const char *blocks, *timeout, *confirm;
  };
  // Slot 0 of each list is a filler, as the lengths count from 1.
  TSeznamPovBloku only256{1, {0, 256}}, two{2, {0, 128, 256}}, three{3, {0, 128, 256, 512}};
  // The index 2 and time-out 5000 here let the cases show a limit pulling a value down; 99999
  // leaves 5000 alone.
  const core::TParLadovani base{0, S("32"), 2, S("5000"), S("0"), 1};
  const Case cases[] = {
      {"main only", {three, 32, 99999, 0, "YN", false, true}, base, 1, 2, "32", "5000", "0"},
      {"load only", {three, 32, 99999, 0, "YN", true, false}, base, 2, 2, "32", "5000", "0"},
      {"only 256", {only256, 32, 99999, 0, "YN", true, true}, base, 0, 0, "32", "5000", "0"},
      {"128 and 256 keep 1",
       {two, 32, 99999, 0, "YN", true, true},
       {0, S("4"), 1, S("5000"), S("0"), 1},
       0,
       1,
       "4",
       "5000",
       "0"},
      {"max blocks and time-out", {three, 16, 3000, 0, "YN", true, true}, base, 0, 2, "16", "3000", "0"},
      {"confirm Y forces on", {three, 32, 99999, 0, "Y", true, true}, base, 0, 2, "32", "5000", "1"},
      {"confirm N forces off",
       {three, 32, 99999, 0, "N", true, true},
       {0, S("4"), 0, S("5000"), S("1"), 1},
       0,
       0,
       "4",
       "5000",
       "0"},
  };
  for (const Case &c : cases) {
    // ApplyLoaderLimits changes the global settings in place, so each case must load its own
    // starting values first.
    core::Settings.ParLadovani = c.before;
    ApplyLoaderLimits(c.limits);
    const core::TParLadovani &p = core::Settings.ParLadovani;
    EXPECT_EQ(p.CoLadovat, c.coLadovat) << c.name;
    EXPECT_EQ(p.LadVelikostBloku, c.index) << c.name;
    EXPECT_EQ(p.LadPocBloku.str(), S(c.blocks)) << c.name;
    EXPECT_EQ(p.TimeOutLad.str(), S(c.timeout)) << c.name;
    EXPECT_EQ(p.PotvrdLad.str(), S(c.confirm)) << c.name;
  }
  // Block length: the entry at the index, else 512.
  TSeznamPovBloku four{4, {0, 128, 256, 512, 128}};
  // The stored index counts from 0 and the list from 1: index 3 reads slot 4, which is 128 here,
  // but lies past the end of a list of three.
  core::Settings.ParLadovani.LadVelikostBloku = 3;
  EXPECT_EQ(UploadBlockLength(four), 128);
  EXPECT_EQ(UploadBlockLength(three), 512);
  core::Settings.ParLadovani.LadVelikostBloku = 1;
  EXPECT_EQ(UploadBlockLength(three), 256);
  // The settings are shared by the whole test program, so the defaults are put back for later
  // tests.
  core::Settings = core::FCFG{};
}
