/*
 * Checks the conversion of entered text into the bytes of a configuration block and, for group
 * lists, back again. Each test describes a parameter with param(), presets the basic block, stores
 * a text and compares both the error flag and the raw bytes. The block and the program switches
 * are global state shared with the code under test, so the fixture resets them around every test.
 */
#include "params/storeparamvalue.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include "core/globprom.h"
#include "params/stationimage.h"

using namespace params;

namespace {

class StoreValue : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetImageState();
    core::ResetState();
  }
  void TearDown() override {
    ResetImageState();
    core::ResetState();
  }
  static TEditPar param(quint8 format, int pos, int len) {
    TEditPar p;
    p.JmenoPar = QStringLiteral("X");
    p.Format = format;
    p.PPozice = {TConfigBlock::Basic, quint16(pos)};
    p.Delka = quint8(len);
    // Limits this wide keep the range check out of the way, so a refusal comes from the format or
    // the byte width unless a test narrows them.
    p.Min = -1e12;
    p.Max = 1e12;
    return p;
  }
  // Basic block bytes pos..pos+len-1 as hex.
  static QByteArray bytes(int pos, int len) {
    // Positions count from 1, hence the - 1 for the array index.
    return QByteArray(reinterpret_cast<const char *>(BasicConfigBlock.data() + pos - 1), len).toHex(' ');
  }
};

TEST_F(StoreValue, WritesEachKindAtItsPositionOnly) {
  struct Case {
    quint8 format;
    int len;
    double multi;
    const char *text;
    const char *expected;
  } cases[] = {
      {zD, 2, 1, "1000", "03 e8"},
      {zD, 2, 0.1, "12.5", "00 7d"},
      {zD, 2, 0.1, "12,5", "00 7d"},
      {zH, 2, 1, "1AH", "00 1a"},
      {zH, 4, 1, "0102", "00 00 01 02"},
      {zsD, 1, 1, "-2", "fe"},
      {zBcd, 3, 1, "433125", "43 31 25"},
      {zIP, 4, 1, "192.168.1.20", "c0 a8 01 14"},
      {zMac, 6, 1, "00:1A:2B:3C:4D:5E", "00 1a 2b 3c 4d 5e"},
      {zHodMin, 2, 1, "12:30", "02 ee"},
      {zText, 5, 1, "ab", "02 61 62 20 20"},
      {zChar, 3, 1, "A", "41 20 30"},
      {zFloat, 4, 1, "12.5", "41 48 00 00"},
      // As the value dialog hands them over: a point after every number.
      {zH, 2, 1, "000A.", "00 0a"},
      {zH, 4, 1, "00000ABC.", "00 00 0a bc"},
      {zD, 2, 1, "1000.", "03 e8"},
      {zsD, 1, 1, "-2.", "fe"},
      {zBcd, 3, 1, "433125.", "43 31 25"},
  };
  // Multi is the worth of one stored unit, so 12.5 at 0.1 is stored as 125 = 0x7D. A time becomes
  // minutes, 12:30 being 750 = 0x02EE, and zText puts the length first and pads with spaces.
  // Numbers are stored high byte first.
  for (const Case &c : cases) {
    ResetImageState();
    BasicConfigBlock.fill(0x55);
    TEditPar par = param(c.format, 10, c.len);
    par.Multi = c.multi;
    // Starts as true so that a successful store has to clear it.
    bool error = true;
    StoreParamValue(QString::fromLatin1(c.text), par, error);
    EXPECT_FALSE(error) << c.text;
    EXPECT_EQ(bytes(10, c.len), QByteArray(c.expected)) << c.text;
    // The value starts at index 9, so indexes 8 and 9 + len are its neighbours and must keep the
    // fill byte.
    EXPECT_EQ(BasicConfigBlock[8], 0x55) << c.text;
    EXPECT_EQ(BasicConfigBlock[9 + c.len], 0x55) << c.text;
  }
}

TEST_F(StoreValue, RefusedTextsLeaveTheBytes) {
  struct Case {
    quint8 format;
    int len;
    const char *text;
  } cases[] = {
      {zIP, 4, "300.1.1.1"},
      {zIP, 4, "1.2.3"},
      {zHodMin, 2, "12:75"},
      {zD, 2, "abc"},
      {zMac, 6, "00:11"},
      {zH, 4, "XYZ"},
      {zBcd, 3, "1234567"},
      // Beyond a single: it would be stored as 0.
      {zFloat, 4, "1e39"},
      {zFloat, 4, "-99999999999999999999999999999999999999999"},
  };
  // A refusal must happen before anything is written: every byte of the field still holds the fill
  // value, even where the first pieces of the text were valid, as in 1.2.3.
  for (const Case &c : cases) {
    BasicConfigBlock.fill(0x55);
    bool error = false;
    StoreParamValue(QString::fromLatin1(c.text), param(c.format, 10, c.len), error);
    EXPECT_TRUE(error) << c.text;
    for (int i = 0; i < c.len; ++i) EXPECT_EQ(BasicConfigBlock[9 + i], 0x55) << c.text;
  }
}

TEST_F(StoreValue, RangeIsCheckedOnlyWhileTheSwitchIsOn) {
  TEditPar par = param(zD, 10, 1);
  par.Min = 1;
  par.Max = 10;
  bool error = false;
  StoreParamValue(QStringLiteral("11"), par, error);
  EXPECT_TRUE(error);
  EXPECT_EQ(BasicConfigBlock[9], 0);
  // With the switch off, 11 is stored although Max is 10, because it still fits the single byte.
  core::ProgramSwitches.TestFormatu = false;
  StoreParamValue(QStringLiteral("11"), par, error);
  EXPECT_FALSE(error);
  EXPECT_EQ(BasicConfigBlock[9], 11);
}

// Limits wider than the bytes (the defaults, a MULTI below 1, the switch
// off) still refuse a number the bytes cannot hold instead of cutting it.
TEST_F(StoreValue, NumbersBeyondTheirBytesAreRefusedWhateverTheLimits) {
  struct Case {
    quint8 format;
    int len;
    double multi;
    const char *text;
    bool refused;
  } cases[] = {
      {zD, 1, 1, "300", true},      {zD, 1, 1, "255", false},        {zD, 1, 0.5, "200", true},
      {zD, 1, 0.5, "127.5", false}, {zH, 1, 1, "100H", true},        {zH, 2, 1, "FFFFH", false},
      {zD, 2, 1, "70000", true},    {zD, 4, 1, "4294967295", false}, {zD, 4, 1, "4294967296", true},
      {zsD, 1, 1, "-128", false},   {zsD, 1, 1, "-129", true},       {zsD, 1, 1, "128", true},
      {zB, 1, 1, "256", true},
  };
  // The outcome must be the same for every combination of range switch and Zobrazit. What counts
  // is the number after division by Multi: at 0.5, 200 becomes 400 and overflows one byte, while
  // 127.5 becomes 255 and just fits.
  for (bool check : {true, false}) {
    core::ProgramSwitches.TestFormatu = check;
    for (const Case &c : cases) {
      for (bool shown : {true, false}) {
        TEditPar par = param(c.format, 10, c.len);
        par.Multi = c.multi;
        par.Zobrazit = shown;
        BasicConfigBlock.fill(0x55);
        bool error = false;
        StoreParamValue(QString::fromLatin1(c.text), par, error);
        EXPECT_EQ(error, c.refused) << c.text << " shown " << shown << " check " << check;
        // 'U' is 0x55, the fill byte, so this compares with an untouched field.
        if (c.refused) EXPECT_EQ(bytes(10, c.len), QByteArray(c.len, 'U').toHex(' ')) << c.text;
      }
    }
  }
}

TEST_F(StoreValue, MaskedValueKeepsTheOtherBitsAndALabelStoresNothing) {
  TEditPar par = param(zD, 10, 1);
  par.Zobrazit = false;
  par.BitMaska = 0x30;
  BasicConfigBlock[9] = 0xC5;
  bool error = false;
  StoreParamValue(QStringLiteral("2"), par, error);
  EXPECT_FALSE(error);
  // The value is shifted to the mask's lowest bit: 2 becomes 0x20 inside 0x30, and 0xC5 with those
  // two bits replaced gives 0xE5. A 4 would need 0x40, outside the mask, and is refused.
  EXPECT_EQ(BasicConfigBlock[9], 0xE5);
  StoreParamValue(QStringLiteral("4"), par, error);  // does not fit the two bits
  EXPECT_TRUE(error);
  EXPECT_EQ(BasicConfigBlock[9], 0xE5);

  TEditPar label = param(zD, 10, 1);
  // A parameter with a label node accepts the text without an error yet leaves the byte as it was.
  label.LabelNode = 3;
  StoreParamValue(QStringLiteral("7"), label, error);
  EXPECT_FALSE(error);
  EXPECT_EQ(BasicConfigBlock[9], 0xE5);
}

TEST_F(StoreValue, GroupListReadsToTheFirstZeroAndWritesWithinItsBytes) {
  TEditPar par = param(zGroup, 20, 8);
  par.GroupMax = 4;
  // Four items of two bytes each, high byte first: 10, 20, 0, 30. Reading stops at the zero, so
  // the 30 behind it never appears in the text.
  const quint8 held[] = {0x00, 0x0A, 0x00, 0x14, 0x00, 0x00, 0x00, 0x1E};
  std::copy(std::begin(held), std::end(held), BasicConfigBlock.begin() + 19);
  EXPECT_EQ(GroupValuesToText(par), QStringLiteral("10,20"));

  BasicConfigBlock[28] = 0x77;  // the byte after the group
  // The unreadable x is stored as 0 rather than refused, and the unused fourth item is cleared
  // too, which removes the old 30.
  EXPECT_TRUE(TextToGroupValues(QStringLiteral("1,2,x"), par));
  EXPECT_EQ(bytes(20, 8), QByteArray("00 01 00 02 00 00 00 00"));

  EXPECT_FALSE(TextToGroupValues(QStringLiteral("1,2,3,4,5"), par));  // more pieces than items
  EXPECT_EQ(bytes(20, 8), QByteArray("00 01 00 02 00 00 00 00"));
  // With room for no items, writing is refused and reading gives an empty text, though the bytes
  // still hold 1 and 2.
  par.GroupMax = 0;
  EXPECT_FALSE(TextToGroupValues(QStringLiteral("9"), par));
  EXPECT_EQ(GroupValuesToText(par), QString());
  EXPECT_EQ(bytes(20, 8), QByteArray("00 01 00 02 00 00 00 00"));
  EXPECT_EQ(BasicConfigBlock[28], 0x77);
}

}  // namespace
