// The spectral request and answer, the frequency labels' step and the
// ".SAN" lines.
#include "diag/spectral.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/testutil.h"

namespace {

using namespace diag;

// The frame is 01 26, a flag byte, start and end in hertz, the step in hertz and a two-byte last
// value, all high byte first. Only the two limits are rounded to whole kilohertz, so the 12.5 kHz
// step keeps its half.
TEST(Spectral, RequestCarriesWholeKilohertzAndTheStepInHertz) {
  // 435012.4 kHz goes out as 435012000 Hz, a 12.5 kHz step as 12500 Hz.
  EXPECT_EQ(BuildSpectralRequest(true, 435012.4, 440000, 12.5, 1000),
            QByteArray::fromHex("0126 01 19edc1a0 1a39de00 000030d4 03e8"));
  EXPECT_EQ(BuildSpectralRequest(false, 400000, 400000, 0.5, 20).left(3), QByteArray::fromHex("012600"));
}

TEST(Spectral, HalvesGoToTheEvenNeighbour) {
  // 435012.5 kHz is sent as 435012 kHz, 435013.5 as 435014.
  EXPECT_EQ(BuildSpectralRequest(true, 435012.5, 435013.5, 12.5, 1000),
            QByteArray::fromHex("0126 01 19edc1a0 19edc970 000030d4 03e8"));
  // 2.5 steps make 2 + 1 samples, 3.5 steps 4 + 1.
  EXPECT_EQ(CountFromStep(400000, 400025, 10), 3);
  EXPECT_EQ(CountFromStep(400000, 400035, 10), 5);
}

// Ten bytes make an answer: the header 01 26, a byte that is 0 in the last answer, four bytes of
// frequency and three levels. The second and third level change places on the way in, so 3c 41 46
// fills the fields as 3c, 46, 41.
TEST(Spectral, AnswerTakesItsLevelsInTheStoredOrder) {
  const QByteArray a = QByteArray::fromHex("0126 01 19edc1a0 3c 41 46");
  TSpectralSample s;
  bool last = true;
  ASSERT_TRUE(DecodeSpectralAnswer(reinterpret_cast<const quint8 *>(a.constData()), int(a.size()), s, last));
  EXPECT_FALSE(last);
  EXPECT_EQ(s, (TSpectralSample{435012000, 0x3c, 0x46, 0x41}));
  QByteArray end = a;
  end[2] = 0;
  ASSERT_TRUE(DecodeSpectralAnswer(reinterpret_cast<const quint8 *>(end.constData()), 10, s, last));
  EXPECT_TRUE(last);
  // One byte too few is refused, and so is a header other than 01 26.
  EXPECT_FALSE(DecodeSpectralAnswer(reinterpret_cast<const quint8 *>(a.constData()), 9, s, last));
  EXPECT_FALSE(DecodeSpectralAnswer(reinterpret_cast<const quint8 *>("\x01\x27"), 10, s, last));
}

// Here e is a fifth of the span. Exactly five steps are still accepted: a span of 10 keeps step 2,
// while a span of 6 would hold six steps of 1 and gets 2.
TEST(Spectral, LabelStepFollowsTheSpanAndDoublesWhenMoreThanFiveFit) {
  EXPECT_EQ(LabelStep(400000, 400006), 2);        // e = 1.2: step 1, six fit
  EXPECT_EQ(LabelStep(400000, 400010), 2);        // e = 2: five fit
  EXPECT_EQ(LabelStep(400000, 400002), 500000);   // e = 0.4
  EXPECT_EQ(LabelStep(400000, 400003), 0.5 * 2);  // e = 0.6: 0.5, six fit
  EXPECT_EQ(LabelStep(400000, 440000), 10000);    // e = 8000: 10000, four fit
  // Both ends count, so 100 / 25 = 4 steps make 5 samples.
  EXPECT_EQ(CountFromStep(435000, 435100, 25), 5);
  EXPECT_EQ(CountFromStep(435000, 435100, 0), 0);
}

// Two or three levels are accepted, none or four are not. 4294967296 is 2^32, one more than 32
// bits hold, as 256 is for a byte.
TEST(Spectral, SanLinesThatAreNoSampleAreSkippedAndCounted) {
  struct Case {
    const char *line;
    bool ok;
    TSpectralSample s;
  } cases[] = {
      {"435000000,60,70,65\r\n", true, {435000000, 60, 70, 65}},
      {"435000000,60,70\r\n", true, {435000000, 60, 70, 0}},  // level 3 stays 0
      {"435000000\r\n", false, {}},
      {"abc,1,2,3", false, {}},
      {"1,256,0,0", false, {}},
      {"1,2,3,4,5", false, {}},
      {"4294967296,1,2,3", false, {}},
      {"1,-2,3,4", false, {}},
  };
  for (const Case &c : cases) {
    TSpectralSample s;
    EXPECT_EQ(ParseSanLine(c.line, s), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(s, c.s) << c.line;
    }
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.SAN"));
  testsupport::WriteFile(path, "1000,1,2,3\r\nbad\r\n\r\n2000,4,5,6\r\n3000,7,999,9\r\n");
  QList<TSpectralSample> samples;
  int skipped = 0;
  ASSERT_TRUE(ReadSanFile(path, samples, skipped));
  EXPECT_EQ(samples, (QList<TSpectralSample>{{1000, 1, 2, 3}, {2000, 4, 5, 6}}));
  // The two are "bad" and the line with 999; the empty line is not counted.
  EXPECT_EQ(skipped, 2);
  QString error;
  EXPECT_FALSE(ReadSanFile(dir.filePath(QStringLiteral("none.SAN")), samples, skipped, &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
