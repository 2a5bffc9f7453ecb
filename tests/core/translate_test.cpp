/*
 * Checks how texts are translated through a dictionary file and how texts without an entry are
 * collected for a translator. LoadDictionary fills a process-wide table and TranslateText looks a
 * text up in it with the Czech accents folded away. A text not found comes back unchanged and,
 * unless it is itself a translation, joins the UnknownTexts list, which SaveUnknownTexts writes
 * and LoadUnknownTexts reads back. After HookLoadResString, string-table texts take the same way
 * until ReleaseTranslation. The files are converted by the external iconv program, so the expected
 * bytes do not come from the code under test.
 */
#include "core/translate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/corelog.h"
#include "core/resstrings.h"
#include "support/logcapture.h"

using namespace core;

namespace {

// Writes Utf8 to Path as Windows-1250 bytes, converted by iconv.
void writeCp1250(const QString &path, const QByteArray &utf8) {
  QProcess iconv;
  iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                        QStringLiteral("CP1250"), QStringLiteral("-o"), path});
  // A failed ASSERT leaves only this helper, not the calling test, which then fails at its own
  // load or comparison.
  ASSERT_TRUE(iconv.waitForStarted());
  iconv.write(utf8);
  // Tells iconv that its input has ended; otherwise it would go on reading and the wait below
  // would run into its timeout.
  iconv.closeWriteChannel();
  ASSERT_TRUE(iconv.waitForFinished());
  ASSERT_EQ(iconv.exitCode(), 0) << iconv.readAllStandardError().constData();
}

// The Windows-1250 file Path as UTF-8, converted by iconv.
QByteArray readCp1250(const QString &path) {
  QProcess iconv;
  iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1250"), QStringLiteral("-t"),
                                        QStringLiteral("UTF-8"), path});
  iconv.waitForFinished();
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
  EXPECT_EQ(iconv.exitCode(), 0);
  return iconv.readAllStandardOutput();
}

// A file that cannot be opened and an empty one both give an empty array, so a test that cares
// about the difference checks for existence as well.
QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dictionary, the untranslated list and the hook outlive a test, so they are released on both
// sides of it. The folder is new for each test.
class Translation : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseTranslation(); }
  void TearDown() override { ReleaseTranslation(); }
  QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir;
};

// Pairs of a key line and an indented translation line. Among them are a repeated key, an empty
// translation, a key stored without its accents, escapes, a key line with a comma and, at the end,
// a key whose translation line is missing.
const QByteArray kDictionary =
    "\"Aplikace ve složce\"\r\n"
    " \"Application in folder\"\r\n"
    "\"Open\"\r\n"
    " \"Otevřít\"\r\n"
    "\"Open\"\r\n"
    " \"Second entry of the same key\"\r\n"
    "\"Empty\"\r\n"
    " \"\"\r\n"
    "\"Zlutoucky kun\"\r\n"
    " \"Yellow horse\"\r\n"
    "\"Two\\nlines \\\"quoted\\\"\"\r\n"
    " \"Dva\\nřádky\"\r\n"
    // A pair as the untranslated-text file writes it.
    "\"Copied\",\r\n"
    " \"Zkopírováno\"\r\n"
    "\"Last key without its line\"\r\n";

}  // namespace

TEST(TranslateLines, UnquoteTakesTheQuotedTextWithItsEscapes) {
  // The text runs from the first quote to the next one that is not escaped, and the rest of the
  // line is ignored. A line without quotes is taken whole, and a missing end quote means up to the
  // end. An unknown escape vanishes with its letter: "x\qy" gives xy.
  const struct {
    const char *line;
    QString text;
  } cases[] = {
      {"\"abc\"", QStringLiteral("abc")},
      {"no quotes at all", QStringLiteral("no quotes at all")},
      {"  \"a\\\"b\" tail", QStringLiteral("a\"b")},
      {"\"first\" ignored \"second\"", QStringLiteral("first")},
      {"\"t\\tn\\nr\\r\\\\\"", QStringLiteral("t\tn\nr\r\\")},
      {"\"x\\qy\"", QStringLiteral("xy")},
      {"\"unterminated", QStringLiteral("unterminated")},
      {"\"ends in a backslash\\", QStringLiteral("ends in a backslash")},
      {"\"Copied\",", QStringLiteral("Copied")},
      {" \"\"", QString()},
      {"", QString()},
  };
  for (const auto &c : cases) EXPECT_EQ(UnquoteText(QString::fromUtf8(c.line)), c.text) << c.line;
}

TEST(TranslateLines, QuoteEscapesAndUnquoteReadsItBack) {
  const QString text = QStringLiteral("tab\tLF\nCR\r\"q\"\\ řádek");
  EXPECT_EQ(QuoteText(text), QStringLiteral("\"tab\\tLF\\nCR\\r\\\"q\\\"\\\\ řádek\""));
  EXPECT_EQ(UnquoteText(QuoteText(text)), text);
  // Key lines of the untranslated-text file have a comma after the closing quote; it must not
  // become part of the text.
  EXPECT_EQ(UnquoteText(QuoteText(text) + QStringLiteral(",")), text);
  EXPECT_EQ(QuoteText(QString()), QStringLiteral("\"\""));
}

TEST(TranslateLines, NormalizeKeyFoldsCzechLettersAndKeepsTheLength) {
  // Each character gives exactly one. Czech letters lose their accents, other accented letters
  // such as ö, ß and ľ become an underscore, and signs such as ° and ± stay.
  const struct {
    QString in, out;
  } cases[] = {
      {QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy"), QStringLiteral("Zlutoucky kun upel dabelske ody")},
      {QStringLiteral("ÁÉĚÍÓÚŮÝČĎŇŘŠŤŽ"), QStringLiteral("AEEIOUUYCDNRSTZ")},
      {QStringLiteral("Plain ASCII 0-9 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"),
       QStringLiteral("Plain ASCII 0-9 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~")},
      {QStringLiteral("Größe ľ"), QStringLiteral("Gr__e _")},
      {QStringLiteral("20 °C ± 5 µs"), QStringLiteral("20 °C ± 5 µs")},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NormalizeKey(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(NormalizeKey(c.in).size(), c.in.size());
  }
}

TEST_F(Translation, DictionaryInWindows1250TranslatesByFoldedKeyFirstEntryWins) {
  writeCp1250(path("q.dct"), kDictionary);
  ASSERT_TRUE(LoadDictionary(path("q.dct")));
  EXPECT_EQ(TranslateText(QStringLiteral("Open")), QStringLiteral("Otevřít"));
  // An entry with an empty translation gives an empty text, not the key.
  EXPECT_EQ(TranslateText(QStringLiteral("Empty")), QString());
  EXPECT_EQ(TranslateText(QStringLiteral("Žluťoučký kůň")), QStringLiteral("Yellow horse"));
  // Escapes are resolved while the file is read, so the lookup is made with the real line break
  // and quotes.
  EXPECT_EQ(TranslateText(QStringLiteral("Two\nlines \"quoted\"")), QStringLiteral("Dva\nřádky"));
  EXPECT_EQ(TranslateText(QStringLiteral("Copied")), QStringLiteral("Zkopírováno"));
  // The key without a translation line still counts as an entry, with an empty translation.
  EXPECT_EQ(TranslateText(QStringLiteral("Last key without its line")), QString());
  // Looked-up texts are case-sensitive and not noted as untranslated.
  EXPECT_EQ(TranslateText(QStringLiteral("open")), QStringLiteral("open"));
  // A text that is a translation already (translated in code, then met
  // again when its window is translated) stays and is not noted either.
  EXPECT_EQ(TranslateText(QStringLiteral("Otevřít")), QStringLiteral("Otevřít"));
  EXPECT_EQ(TranslateText(QStringLiteral("Yellow horse")), QStringLiteral("Yellow horse"));
  EXPECT_EQ(UnknownTexts(), QList<TDictionary>({{QStringLiteral("open"), QString()}}));
  EXPECT_EQ(TranslateText(QString()), QString());
}

TEST_F(Translation, StringTableTextsComeBackTranslated) {
  writeCp1250(path("q.dct"), kDictionary);
  LoadDictionary(path("q.dct"));
  EXPECT_EQ(LoadTranslatedResString(resAppInFolder), QStringLiteral("Application in folder"));
  // This text has no entry in the dictionary and so comes back as it stands in the string table.
  EXPECT_EQ(LoadTranslatedResString(resAlreadyRuns), QStringLiteral("již běží"));
  EXPECT_EQ(LoadTranslatedResString(1), QString());  // no such text

  EXPECT_EQ(LoadResString(resAppInFolder), QStringLiteral("Aplikace ve složce"));  // not hooked yet
  HookLoadResString();
  EXPECT_EQ(LoadResString(resAppInFolder), QStringLiteral("Application in folder"));
  // Qt's own texts pass through the dictionary too.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Otevřít"));
  // Undoes the dictionary and the hook together, for the string table and for Qt's texts alike.
  ReleaseTranslation();
  EXPECT_EQ(LoadResString(resAppInFolder), QStringLiteral("Aplikace ve složce"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Open"));
}

TEST_F(Translation, LongStringTableTextsAreCut) {
  // The entry carries only a pointer to the characters. Static storage keeps them valid after the
  // test, should the table still refer to them.
  static const std::u16string longText(3000, u'x');
  const ResStringEntry e[] = {{64999, longText.c_str()}};
  AddResStrings(e);
  EXPECT_EQ(ResStringText(64999).size(), 2047);
  EXPECT_EQ(LoadTranslatedResString(64999).size(), 2047);
}

TEST_F(Translation, WithoutDictionaryTextsStayAndAreNotedOnce) {
  EXPECT_FALSE(LoadDictionary(path("missing.dct")));
  EXPECT_EQ(TranslateText(QStringLiteral("Open")), QStringLiteral("Open"));
  EXPECT_EQ(TranslateText(QStringLiteral("Close")), QStringLiteral("Close"));
  // The second request for the same text adds nothing; the list keeps the order of first use.
  EXPECT_EQ(TranslateText(QStringLiteral("Open")), QStringLiteral("Open"));
  EXPECT_EQ(UnknownTexts(),
            QList<TDictionary>({{QStringLiteral("Open"), QString()}, {QStringLiteral("Close"), QString()}}));
}

TEST_F(Translation, UntranslatedTextsAccumulateAcrossRunsAndAreRewrittenInWindows1250) {
  const QString unk = path("q.unk");
  writeCp1250(unk,
              "\"Old text\",\r\n"
              " \"Starý text\"\r\n"
              "\"Čeština\\nřádek\",\r\n"
              " \"\"\r\n");
  // Saving rewrites the whole file from the list, so the old entries must be loaded first or they
  // would be lost.
  ASSERT_TRUE(LoadUnknownTexts(unk));
  // This text and the next are in the loaded list already and must not be added a second time.
  TranslateText(QStringLiteral("Old text"));
  TranslateText(QStringLiteral("Čeština\nřádek"));
  TranslateText(QStringLiteral("New \"one\"\twith tab"));
  // A character the 8-bit file cannot hold is written as "?"; the text is
  // still recognised on the next run instead of being added again.
  TranslateText(QStringLiteral("Arrow →"));
  ASSERT_TRUE(SaveUnknownTexts(unk));

  const QByteArray expected =
      "\"Old text\",\r\n"
      " \"Starý text\"\r\n"
      "\"Čeština\\nřádek\",\r\n"
      " \"\"\r\n"
      "\"New \\\"one\\\"\\twith tab\",\r\n"
      " \"\"\r\n"
      "\"Arrow ?\",\r\n"
      " \"\"\r\n";
  EXPECT_EQ(readCp1250(unk), expected);
  // The literal is split because a hex escape takes in all hex digits that follow: "\xC8e" would
  // be read as one number.
  EXPECT_TRUE(
      fileBytes(unk).contains("\xC8"
                              "e\x9A"
                              "tina"));  // "Čeština" in Windows-1250

  // Forgets everything in memory, so that the lines below behave like the next run of the program.
  ReleaseTranslation();
  LoadUnknownTexts(unk);
  TranslateText(QStringLiteral("Arrow →"));
  TranslateText(QStringLiteral("New \"one\"\twith tab"));
  // Two entries from the first file and two added later. The arrow text matches its stored form
  // "Arrow ?".
  EXPECT_EQ(UnknownTexts().size(), 4);
  // The translator's second lines are kept as they were.
  EXPECT_EQ(UnknownTexts().first().L2, QStringLiteral("Starý text"));
}

TEST_F(Translation, AnEmptyListReplacesTheOldFile) {
  const QString unk = path("q.unk");
  writeCp1250(unk, "\"Old\",\r\n \"\"\r\n");
  // Nothing was looked up since SetUp, so the list is empty and the old entry, which was never
  // loaded, goes.
  ASSERT_TRUE(SaveUnknownTexts(unk));
  EXPECT_TRUE(fileBytes(unk).isEmpty());
  EXPECT_TRUE(QFile::exists(unk));
}

TEST_F(Translation, AnUnwritableFileIsLoggedAndNothingElseHappens) {
  QStringList log;
  testsupport::CaptureLog(log);
  const QString blocked = path("blocked.unk");
  // The folder has one inside it, so it can be neither opened as a file nor replaced by one.
  ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));  // a folder where the file should be
  TranslateText(QStringLiteral("Something"));
  EXPECT_FALSE(SaveUnknownTexts(blocked));
  SetLogWriter({});
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(blocked));
  EXPECT_TRUE(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
  // The text stays in the list after the failed save, so a later save can still write it.
  EXPECT_EQ(UnknownTexts().size(), 1);
}

TEST_F(Translation, FilesSitBesideTheProgramNamedAfterIt) {
  const QString exe = QCoreApplication::applicationFilePath();
  EXPECT_EQ(DictionaryFilePath(), exe + QStringLiteral(".dct"));
  EXPECT_EQ(UnknownTextsFilePath(), exe + QStringLiteral(".unk"));
}
