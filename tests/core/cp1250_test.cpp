#include "core/cp1250.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

using namespace core;

namespace {

// Runs iconv over Input; returns false when iconv refuses it.
bool iconv(const QStringList &args, const QByteArray &input, QByteArray &output) {
  QProcess p;
  p.start(QStringLiteral("iconv"), args);
  if (!p.waitForStarted()) return false;
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished();
  output = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

const QList<int> kUndefined = {0x81, 0x83, 0x88, 0x90, 0x98};

}  // namespace

class Cp1250 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty()) GTEST_SKIP() << "iconv missing";
  }
};

TEST_F(Cp1250, EveryByteDecodesAsIconvDoes) {
  const QStringList args = {QStringLiteral("-f"), QStringLiteral("CP1250"), QStringLiteral("-t"),
                            QStringLiteral("UTF-8")};
  for (int b = 0; b < 256; ++b) {
    const QByteArray in(1, char(b));
    QByteArray out;
    if (iconv(args, in, out)) {
      EXPECT_EQ(FromCp1250(in), QString::fromUtf8(out)) << "byte " << b;
    } else {
      // Bytes the code page leaves undefined stand for the control
      // characters of their value.
      EXPECT_TRUE(kUndefined.contains(b)) << "iconv refused byte " << b;
      EXPECT_EQ(FromCp1250(in), QString(QChar(char16_t(b)))) << "byte " << b;
    }
  }
}

TEST_F(Cp1250, EncodesAsIconvDoes) {
  const QString czech = QStringLiteral("Přihlášení – „Žluťoučký kůň“ ĎŤŇ €");
  QByteArray expected;
  ASSERT_TRUE(
      iconv({QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("CP1250")},
            czech.toUtf8(), expected));
  EXPECT_EQ(ToCp1250(czech), expected);
}

TEST(Cp1250Codec, EveryByteComesBackUnchanged) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  EXPECT_EQ(ToCp1250(FromCp1250(all)), all);
  for (int b : kUndefined) EXPECT_EQ(Cp1250ToUnicode(quint8(b)), char16_t(b)) << "byte " << b;
}

TEST(Cp1250Codec, UnmappableCharactersBecomeOneQuestionMarkEach) {
  // n with tilde, a Cyrillic letter, an emoji (surrogate pair), a lone
  // surrogate, the replacement character, a control character without a byte.
  const QString text = QStringLiteral("a\u00F1b\u0416c") + QString::fromUcs4(U"\U0001F600") + QChar(0xD800) +
                       QChar(0xFFFD) + QChar(0x0080);
  EXPECT_EQ(ToCp1250(text), QByteArray("a?b?c????"));
  EXPECT_TRUE(ToCp1250(QString()).isEmpty());
  EXPECT_TRUE(FromCp1250(QByteArray()).isEmpty());
}
