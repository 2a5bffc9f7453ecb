/*
 * Checks the bit error measurement, first the decoding of an answer and its texts, then whole
 * requests against a simulated station. A request names a transmitter, which is asked, and a
 * receiver, which travels as one byte. While it is pending a far longer reply timeout holds, and
 * that state must end with the request however it finishes.
 */
#include "diag/ber.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include "link/livelink.h"
#include "link/requestengine.h"

namespace {

// Builds an answer with v as four bytes, highest first, after the unused byte 0. Decoding must
// succeed even for a value that is then marked not valid, such as 126.
diag::TBerResult decode(quint32 v) {
  QByteArray a = QByteArray::fromHex("011b");
  for (int s = 24; s >= 0; s -= 8) a.append(char(v >> s));
  const QByteArray at1 = QByteArray(1, '\0') + a;
  diag::TBerResult r;
  EXPECT_TRUE(diag::DecodeBerAnswer(reinterpret_cast<const quint8 *>(at1.constData()), int(a.size()), r));
  return r;
}

TEST(Ber, DecodingAndTheRateText) {
  // The error count is the value less 127, so 127 means none, 128 means one and anything lower is
  // invalid.
  const auto zero = decode(127);
  EXPECT_TRUE(zero.Valid);
  EXPECT_EQ(zero.Errors, 0u);
  EXPECT_EQ(zero.Ber, QStringLiteral(" 0.000000E+0000"));
  const auto one = decode(128);
  EXPECT_EQ(one.Errors, 1u);
  // One error gives 1 / 524280, which is 1.907378E-0006.
  EXPECT_EQ(one.Ber, QStringLiteral(" 1.907378E-0006"));
  EXPECT_EQ(diag::BerErrorsLine(one), QStringLiteral("Nr of err. : 1"));
  EXPECT_EQ(diag::BerRateLine(one), QStringLiteral("Ber              : 1.907378E-0006"));
  EXPECT_FALSE(decode(126).Valid);
  EXPECT_EQ(diag::BerErrorsLine(decode(126)), QStringLiteral("Invalid data"));
  // The largest value, 4294967168 errors over the same 524280, still fits the fixed 15 characters.
  EXPECT_EQ(decode(0xFFFFFFFF).Ber, QStringLiteral(" 8.192125E+0003"));
  EXPECT_EQ(decode(0xFFFFFFFF).Ber.size(), 15);
  // Too short for the value.
  const QByteArray shortAnswer = QByteArray::fromHex("00011b0000");
  diag::TBerResult r;
  EXPECT_FALSE(diag::DecodeBerAnswer(reinterpret_cast<const quint8 *>(shortAnswer.constData()), 4, r));
}

class BerRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  }
  testsupport::LiveLink link;
};

TEST_F(BerRequest, AsksTheTransmitterWithTheReceiversByte) {
  link.sim.setHandler(1, 0x1B, [&](const testsupport::SimRequest &) {
    // The wait is the long one while the request is pending.
    EXPECT_TRUE(diag::IsBerMeasuring());
    // Far above the 20000 set in SetUp, which would otherwise apply to this request.
    EXPECT_EQ(qlink::GetReplyTimeout(0, 1), 400000);
    return std::optional<QByteArray>(QByteArray::fromHex("011b00000083"));
  });
  diag::TBerResult r;
  // A receiver above 255 does not fit the byte (its low byte would measure
  // towards another station) and IA 0 is no station's: refused, nothing sent.
  for (const quint16 to : {quint16(0x0105), quint16(0x0100), quint16(0)}) {
    EXPECT_EQ(diag::RequestBer(1, to, r), diag::BerIaOutOfRange) << to;
    EXPECT_FALSE(r.Valid);
  }
  EXPECT_TRUE(link.requestsOf(0x1B).isEmpty());
  EXPECT_EQ(diag::RequestBer(1, 5, r), 0);
  EXPECT_FALSE(diag::IsBerMeasuring());
  EXPECT_TRUE(r.Valid);
  EXPECT_EQ(r.Errors, 4u);
  ASSERT_EQ(link.requestsOf(0x1B).size(), 1);
  // The request goes to station 1, and the receiver 5 is the last byte of its data.
  EXPECT_EQ(link.requestsOf(0x1B)[0].frame.data, QByteArray::fromHex("011b05"));
  EXPECT_EQ(qlink::State().TargetIa, 1);
}

TEST_F(BerRequest, ShortAnswerIsNoAnswerAndStopEndsTheWait) {
  link.sim.setAnswer(1, 0x1B, QByteArray::fromHex("011b0000"));
  diag::TBerResult r;
  EXPECT_NE(diag::RequestBer(1, 2, r), 0);
  link.sim.behaviour.silent = true;
  // The timer can fire only because RequestBer handles events while it waits; the stop must then
  // end the wait as no reply.
  QTimer::singleShot(300, [] { core::StopRequest = true; });
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(diag::RequestBer(1, 2, r), qlink::NoReply);
  EXPECT_LT(clock.elapsed(), 30000);  // a measurement's reply may take 400 s
  EXPECT_FALSE(qlink::State().BerMeasurementActive);
}

}  // namespace
