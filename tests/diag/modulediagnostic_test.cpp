/*
 * Checks how the answer of a radio module diagnostic becomes ten texts and how those texts are
 * logged. Answers are built by answerWith and go through decode, which adapts them to the 1-based
 * byte positions of DecodeModuleDiagnostic. The log tests skip decoding and pass labels and texts
 * straight on, one checking the finished lines, the other the fallback when the statistics file
 * cannot be written.
 */
#include "diag/modulediagnostic.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "link/programlog.h"

namespace {

// An answer with every word set to W except the one at byte At, which is V.
QByteArray answerWith(int at, quint16 v, quint16 w = 0) {
  // Bytes 1 to 5 of the answer; bytes 3 and 4 come out as field 0, "0213".
  QByteArray a = QByteArray::fromHex(
      "012e"
      "0213"
      "00");
  // Eight words, high byte first, fill bytes 6 to 21, so the closing 7 is byte 22. An at that
  // matches no position, such as 0, leaves every word at w.
  for (int pos = 6; pos <= 20; pos += 2) {
    const quint16 x = pos == at ? v : w;
    a.append(char(x >> 8)).append(char(x));
  }
  a.append(char(7));
  return a;
}

// The filler byte in front makes index 1 the first answer byte. The length does not count the
// filler; a negative one stands for the whole answer, a smaller one imitates a cut answer.
diag::TModuleDiagTexts decode(const QByteArray &answer, int length = -1) {
  const QByteArray at1 = QByteArray(1, '\0') + answer;
  return diag::DecodeModuleDiagnostic(reinterpret_cast<const quint8 *>(at1.constData()),
                                      length < 0 ? int(answer.size()) : length);
}

TEST(ModuleDiagnostic, ConversionsAndTheirLimits) {
  // For field 1 the bits above the low ten are dropped: 0xFC50 becomes 0x50, which is 80, and 80 -
  // 120 gives -40. One more, 0x51, is past the limit and gives dashes. Field 3 scales by 3/1024,
  // so 512 gives 1.50.
  struct Case {
    int at;
    quint16 v;
    int field;
    const char *text;
  } cases[] = {
      {6, 0x0050, 1, "-40"},      {6, 0x0051, 1, "---"},  {6, 0xFC50, 1, "-40"},  {6, 0, 1, "-120"},
      {8, 1024 - 1, 2, " 18.79"}, {10, 512, 3, "  1.50"}, {12, 497, 4, " 120.0"}, {12, 498, 4, "---"},
      {12, 0, 4, " -40.0"},       {14, 500, 5, "  5.00"}, {14, 501, 5, "---"},    {16, 545, 6, " 10.01"},
      {18, 0x3FF, 7, "  3.00"},   {20, 10, 8, "   1.0"},  {20, 200, 8, "  20.0"}, {20, 9, 8, "---"},
      {20, 201, 8, "---"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(decode(answerWith(c.at, c.v))[size_t(c.field)], QString::fromLatin1(c.text))
        << c.at << " " << c.v;
  const auto t = decode(answerWith(0, 0));
  EXPECT_EQ(t[0], QStringLiteral("0213"));
  EXPECT_EQ(t[9], QStringLiteral("7"));
}

TEST(ModuleDiagnostic, ShortAnswerLeavesTheMissingFieldsEmpty) {
  const QByteArray a = answerWith(6, 0x0040);
  // Length 8 holds the word at 6 whole (64 - 120 = -56) but only half of the word at 8, which must
  // not be decoded from one byte.
  const auto t = decode(a, 8);  // up to the first byte of the RX voltage
  EXPECT_EQ(t[1], QStringLiteral("-56"));
  for (int f = 2; f < diag::ModuleDiagFields; ++f) EXPECT_TRUE(t[size_t(f)].isEmpty()) << f;
}

TEST(ModuleDiagnostic, LogBlock) {
  std::array<QString, diag::ModuleDiagFields> labels;
  diag::TModuleDiagTexts texts;
  for (int i = 0; i < diag::ModuleDiagFields; ++i) {
    labels[size_t(i)] = QStringLiteral("L%1").arg(i);
    texts[size_t(i)] = QStringLiteral("v%1").arg(i);
  }
  const QStringList l =
      diag::ModuleDiagLogLines(QStringLiteral("radio module diagnostic"), QStringLiteral("1/2/26 10:00"),
                               QStringLiteral("A1\tAlpha"), labels, texts);
  // Three heading lines, ten fields and a closing rule make 14, so field i stands at l[i + 3].
  // Labels are padded to 35 characters, and the tab in the station name becomes a space.
  ASSERT_EQ(l.size(), 14);
  EXPECT_EQ(l[1], QStringLiteral("PC time             : 1/2/26 10:00        "));
  EXPECT_EQ(l[2], QStringLiteral("Station             :A1 Alpha"));
  EXPECT_EQ(l[3], QStringLiteral("L0") + QString(33, u' ') + QStringLiteral(": v0"));
  EXPECT_EQ(l[4], QStringLiteral("L1") + QString(33, u' ') + QStringLiteral(": v1 dbm"));
  EXPECT_EQ(l[7], QStringLiteral("L4") + QString(33, u' ') + QStringLiteral(": v4 C"));
  EXPECT_EQ(l[12], QStringLiteral("L9") + QString(33, u' ') + QStringLiteral(": v9"));
  EXPECT_EQ(l[13], QString(77, u'-'));
}

TEST(ModuleDiagnostic, AStatisticsFileThatCannotBeCreatedSendsTheBlockToTheProgramLog) {
  QTemporaryDir dir;
  const QString savedLog = qlink::LogFileName();
  const QString savedSta = core::Settings.Adresare.STA;
  qlink::SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
  core::Settings.Adresare.STA = dir.path();
  // A folder where the statistics file would be: it can be neither
  // appended to nor created.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("NONAME.STA")));
  std::array<QString, diag::ModuleDiagFields> labels;
  diag::TModuleDiagTexts texts;
  diag::WriteModuleDiagLog(QStringLiteral("radio module diagnostic"), QStringLiteral("A1\tAlpha"), labels,
                           texts);
  // Put back before the checks below, because a failed ASSERT leaves the test at once.
  qlink::SetLogFileName(savedLog);
  core::Settings.Adresare.STA = savedSta;
  QFile log(dir.filePath(QStringLiteral("TAVRIM.LOG")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // Lines end in CR LF, so splitting at the line feed leaves a \r on each.
  const QList<QByteArray> lines = log.readAll().split('\n');
  ASSERT_GE(lines.size(), 2);
  // The time stamp, then the text as it stands.
  EXPECT_TRUE(lines[0].endsWith(" EInOutError by creating STA\r")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "radio module diagnostic\r");
}

}  // namespace
