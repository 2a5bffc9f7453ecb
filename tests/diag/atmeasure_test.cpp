/*
 * Checks the bytes of modem requests sent to a station and the texts made from its answers and
 * address table. Messages lie in buffers counted from 1, so byte 0 is skipped both when a request
 * is compared and when an answer is built.
 */
#include "diag/atmeasure.h"

#include <gtest/gtest.h>

#include "diag/gsmmeasure.h"
#include "params/stationimage.h"

namespace {

using namespace Qt::StringLiterals;

QStringList lines(const QByteArray &text) {
  const QByteArray answer = QByteArray::fromHex("00011f") + text;  // [0] unused, class at 1
  return diag::AtAnswerLines(reinterpret_cast<const quint8 *>(answer.constData()), int(answer.size()) - 1);
}

TEST(AtMeasure, RequestAndAnswerLines) {
  core::Pole2048 req{};
  ASSERT_EQ(diag::BuildAtMonitorRequest(req), 17);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(req.data() + 1), 17),
            QByteArray::fromHex("011f") + "AT^MONI;^MONP\r\n");
  // Only CRLF ends a line: an empty line in the middle stays, a final CRLF adds none, and a lone
  // CR or LF remains in the text.
  EXPECT_EQ(lines("Serving\r\n\r\nChann 12\r\n"), (QStringList{u"Serving"_s, u""_s, u"Chann 12"_s}));
  EXPECT_EQ(lines("a\r\nlast"), (QStringList{u"a"_s, u"last"_s}));
  EXPECT_EQ(lines("x\ry\n"), (QStringList{u"x\ry\n"_s}));
  EXPECT_TRUE(lines("").isEmpty());
  // The modem's text is Windows-1250: F8 9A are r caron and s caron.
  EXPECT_EQ(lines("\xF8\x9A\r\n"), (QStringList{QString::fromUtf16(u"\u0159\u0161")}));
}

// A GSM command's text goes to the station as Windows-1250 bytes.
TEST(GsmMeasure, RequestTextIsWindows1250) {
  core::Pole2048 req{};
  ASSERT_EQ(diag::BuildGsmRequest(2, QString::fromUtf16(u"AT \u0159"), req), 7);
  // The literal is split inside a byte; joined, it ends in 41 54 20 f8. UTF-8 would need two bytes
  // for the last letter and make the length 8.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(req.data() + 1), 7), QByteArray::fromHex("01230241542"
                                                                                               "0f8"));
}

TEST(AtMeasure, PortTextsFromTheAddressTable) {
  params::ResetImageState();
  auto &im = params::StationImage;
  im.AddrIa[1] = 5, im.AddrRoute[1] = 0x80;  // port 1
  im.AddrIa[2] = 7, im.AddrRoute[2] = 0x02;  // port 3
  im.AddrIa[3] = 9, im.AddrRoute[3] = 0x03;  // both low bits: left out
  im.AddrIa[4] = 11, im.AddrRoute[4] = 0x00;
  // Routes 0x80 and 0x00 both lead to port 1, so the top bit has no say in the port.
  EXPECT_EQ(diag::AtPortTexts(4),
            (QStringList{u"Port 1     : 5 11"_s, u"Port 2     :"_s, u"Port 3     : 7"_s}));
  EXPECT_EQ(diag::AtPortTexts(0), (QStringList{u"Port 1     :"_s, u"Port 2     :"_s, u"Port 3     :"_s}));
  EXPECT_EQ(diag::AtReportHead(0x8001, diag::AtPortTexts(0)).first(),
            QStringLiteral("Private network address : 8001"));
  params::ResetImageState();
}

}  // namespace
