/*
 * Checks the splay-tree decompressor against fixed streams and against data packed by an encoder
 * kept here. Both sides start from the same balanced tree and reshape it after each symbol, so one
 * differing step garbles what follows. The stream has no end mark: the caller passes the number of
 * bytes to decode.
 */
#include "diag/splay.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <array>
#include <vector>

namespace {

// The encoder side of the code: the path from the root to the symbol's
// leaf, bit 0 of each byte first, then the same semi-splay as the decoder.
class SplayEncoder {
 public:
  // Nodes 0 to 255 are inner ones with 0 as the root; leaves 256 to 512 stand for symbols 0 to
  // 256.
  SplayEncoder() {
    for (int k = 1; k <= 512; ++k) up[size_t(k)] = (k - 1) / 2;
    for (int i = 0; i <= 255; ++i) {
      left[size_t(i)] = 2 * i + 1;
      right[size_t(i)] = 2 * i + 2;
    }
  }
  // The walk goes up from the leaf, so the bits come out last first and are sent in reverse. In
  // the fresh tree symbol 0 is leaf 256, reached by seven lefts and a right, which packs to 0x80.
  void Put(int symbol) {
    std::vector<bool> path;
    int a = symbol + 256;
    while (a != 0) {
      const int parent = up[size_t(a)];
      path.push_back(right[size_t(parent)] == a);
      a = parent;
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      if (*it) current |= quint8(1u << bits);
      if (++bits == 8) Flush();
    }
    // Only after the bits are out: the decoder can reshape its tree only once it knows the symbol.
    Splay(symbol + 256);
  }
  QByteArray Finish() {
    if (bits) Flush();
    return out;
  }

 private:
  void Flush() {
    out.append(char(current));
    current = 0;
    bits = 0;
  }
  // Swaps a with its parent's sibling b, then goes on from the grandparent d. Each swap lifts the
  // leaf one level, so a leaf at depth 8 ends at depth 4. At depth 1 nothing moves.
  void Splay(int a) {
    do {
      const int c = up[size_t(a)];
      if (c != 0) {
        const int d = up[size_t(c)];
        int b = left[size_t(d)];
        if (c == b) {
          b = right[size_t(d)];
          right[size_t(d)] = a;
        } else {
          left[size_t(d)] = a;
        }
        if (a == left[size_t(c)])
          left[size_t(c)] = b;
        else
          right[size_t(c)] = b;
        up[size_t(a)] = d;
        up[size_t(b)] = c;
        a = d;
      } else {
        a = c;
      }
    } while (a != 0);
  }
  std::array<int, 257> left{}, right{};
  std::array<int, 515> up{};
  QByteArray out;
  quint8 current = 0;
  int bits = 0;
};

QByteArray Encode(const QByteArray &plain) {
  SplayEncoder e;
  for (char c : plain) e.Put(quint8(c));
  return e.Finish();
}

TEST(SplayDecompress, KnownStreams) {
  struct Case {
    QByteArray input;
    int count;
    QByteArray expected;
  } cases[] = {
      {QByteArray::fromHex("ffffffff"), 3, QByteArray::fromHex("fe7ebe")},
      {QByteArray::fromHex("000000"), 2, QByteArray::fromHex("ff3f")},
      {QByteArray::fromHex("0100000000"), 1, QByteArray::fromHex("7f")},
      {QByteArray::fromHex("0000"), 0, QByteArray::fromHex("ff")},  // count 0 still gives one byte
  };
  for (const Case &c : cases) {
    QByteArray out;
    EXPECT_TRUE(diag::SplayDecompress(c.input, c.count, out)) << c.input.toHex().constData();
    EXPECT_EQ(out, c.expected) << c.input.toHex().constData();
  }
}

// Symbol 256 has a leaf of its own but decodes to the same byte as symbol 0.
TEST(SplayDecompress, SymbolOfTheLastLeafGivesZero) {
  SplayEncoder e;
  e.Put(256);
  QByteArray out;
  ASSERT_TRUE(diag::SplayDecompress(e.Finish(), 1, out));
  EXPECT_EQ(out, QByteArray(1, '\0'));
}

TEST(SplayDecompress, RoundTripOfEncodedData) {
  QByteArray text = QByteArrayLiteral("monitoring monitoring monitoring of radio traffic");
  QByteArray random(2047, '\0');
  QRandomGenerator gen(7);
  for (char &c : random) c = char(gen.bounded(256));
  QByteArray skewed(2000, 'A');
  for (int i = 0; i < skewed.size(); i += 7) skewed[i] = char(i);
  for (const QByteArray &plain : {text, random, skewed}) {
    const QByteArray packed = Encode(plain);
    QByteArray out;
    ASSERT_TRUE(diag::SplayDecompress(packed, int(plain.size()), out));
    EXPECT_EQ(out, plain);
  }
  // A repeated byte climbs until its code is a single bit.
  EXPECT_LT(Encode(skewed).size(), skewed.size() / 2);
}

TEST(SplayDecompress, ShortInputFailsWithoutReadingPastIt) {
  // Three symbols of 0xFF bytes need four input bytes.
  QByteArray out;
  const QByteArray input = QByteArray::fromHex("ffffffff");
  EXPECT_FALSE(diag::SplayDecompress(QByteArrayView(input.constData(), 3), 3, out));
  // What was decoded before the input ran out stays in the output.
  EXPECT_EQ(out, QByteArray::fromHex("fe7e"));
  EXPECT_FALSE(diag::SplayDecompress(QByteArrayView(), 5, out));
  EXPECT_TRUE(out.isEmpty());
  EXPECT_FALSE(diag::SplayDecompress(QByteArray(20000, '\0'), diag::SplayMaxCount + 1, out));
}

}  // namespace
