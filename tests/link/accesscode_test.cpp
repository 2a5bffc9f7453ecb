/*
 * Checks how a password entry becomes eight scrambled bytes, how those bytes and a round count
 * become an 8-byte access code, and how the code is put into an outgoing buffer. The scramble
 * table comes from the global settings and the scrambled password from the global link state, so
 * the fixture resets both around each test. Tests with a given round count compare exact codes;
 * those with random rounds can check only ranges, variety and layout.
 */
#include "link/accesscode.h"

#include <gtest/gtest.h>

#include <QSet>

#include "core/fcfg.h"
#include "link/linkstate.h"

using namespace qlink;

namespace {

class AccessCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    core::Settings = core::FCFG{};
    // Set after the settings are replaced by their defaults, which would otherwise overwrite the
    // table the expected bytes depend on.
    core::Settings.NetPasswordScramble = QStringLiteral("Kp4RfM%t");
  }
  void TearDown() override {
    core::Settings = core::FCFG{};
    ResetState();
  }
};

QByteArray hex(const TAccessCode &c) {
  return QByteArray(reinterpret_cast<const char *>(c.data()), 8).toHex().toUpper();
}

}  // namespace

TEST_F(AccessCodeTest, ScrambledEntriesArePaddedWithStars) {
  // "abc" + "*****", each byte plus "Kp4RfM%t".
  EXPECT_EQ(ScrambledPasswordFromEntry("abc").toHex().toUpper(), QByteArray("AC9099467C4CE7B6"));
  EXPECT_EQ(ScrambledPasswordFromEntry("secret12").toHex().toUpper(), QByteArray("BE1E99F070D02FDA"));
  // Nine characters are one too many: the result is empty, not a code for the first eight.
  EXPECT_TRUE(ScrambledPasswordFromEntry("toolong12").isEmpty());
  // The table is a setting.
  core::Settings.NetPasswordScramble = QStringLiteral("\x01");
  // With a one-character table only the first byte is shifted, 2A + 01 = 2B; positions past the
  // table's end keep the star's 2A.
  EXPECT_EQ(ScrambledPasswordFromEntry("").toHex(), QByteArray("2b2a2a2a2a2a2a2a"));
}

TEST_F(AccessCodeTest, CodeForRoundCountAndPassword) {
  const struct {
    const char *password;  // scrambled bytes, hex
    int rounds;
    const char *code;
  } cases[] = {
      {"AC9099467C4CE7B6", 32, "3F4F8B3403EA53D6"},  {"AC9099467C4CE7B6", 77, "74A3E7AD48063F4F"},
      {"BE1E99F070D02FDA", 128, "E00078159514B977"}, {"4A6F3351654C2473", 100, "22660B330D451C11"},
      {"0000000000000000", 32, "0000000000000000"},  // never entered
  };
  for (const auto &c : cases)
    EXPECT_EQ(hex(MakeAccessCode(QByteArray::fromHex(c.password), c.rounds)), QByteArray(c.code))
        << c.password << ' ' << c.rounds;
}

TEST_F(AccessCodeTest, RoundsAreRandomWithinTheirRange) {
  QSet<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int n = RandomAccessRounds();
    ASSERT_GE(n, 32);
    ASSERT_LE(n, 128);
    seen.insert(n);
  }
  // 32 to 128 gives 97 possible values, so 2000 even draws should meet nearly all of them; 80
  // leaves a wide margin against chance failures.
  EXPECT_GT(seen.size(), 80);

  State().NetworkPassword = ScrambledPasswordFromEntry("abc");
  QSet<QByteArray> codes;
  for (int i = 0; i < 20; ++i) codes.insert(hex(MakeAccessCode()));
  EXPECT_GT(codes.size(), 1);
}

TEST_F(AccessCodeTest, InsertMovesTheDataBehindTheCode) {
  State().NetworkPassword = ScrambledPasswordFromEntry("abc");
  core::Pole2048 d{};
  d[1] = 1;
  d[2] = 17;
  quint16 length = 2;
  InsertAccessCode(d, length);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(d[1], 1);
  EXPECT_EQ(d[2], 17);
  // The half-open range covers d[3] to d[10], the eight code bytes. Their values depend on random
  // rounds, so only their presence is checked.
  EXPECT_NE(std::vector<quint8>(d.begin() + 3, d.begin() + 11), std::vector<quint8>(8, 0));

  d = {};
  d[1] = 1, d[2] = 18, d[3] = 0xA1, d[4] = 0xA2, d[5] = 0xA3;
  length = 5;
  InsertAccessCode(d, length);
  EXPECT_EQ(length, 13);
  // Data starts at d[3] and moves up by eight, so the old d[3] to d[5] land in d[11] to d[13].
  EXPECT_EQ(d[11], 0xA1);
  EXPECT_EQ(d[12], 0xA2);
  EXPECT_EQ(d[13], 0xA3);

  // No room left: nothing changes.
  length = quint16(d.size() - 5);
  // Eight more bytes would make the length size + 3, past the end of the array.
  const core::Pole2048 before = d;
  InsertAccessCode(d, length);
  EXPECT_EQ(length, d.size() - 5);
  EXPECT_EQ(d, before);
}
