/*
 * Checks text conversions, mostly by tables of input and expected output: times, coordinates,
 * small splitting parsers, hexadecimal numbers, the program version, messages and the first marked
 * row of a grid. Several of these functions read process-wide state, such as ProgramSwitches,
 * Settings, the locale and the application version, so a test that changes it puts it back at its
 * end or through a guard object. Variables that a parser fills through references start with
 * values other than the expected ones, so one that was left unwritten shows up.
 */
#include "core/textformats.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace core;

namespace {

using testsupport::S;

// The destructor runs on every way out of the test. The next test asserts that the switch is on
// and would stop there if it stayed off.
struct SwitchGuard {
  ~SwitchGuard() { ProgramSwitches.RespektovatFormatCasu = true; }
};

TEST(TextFormats, UnixTimeInTheFixedForm) {
  SwitchGuard guard;
  ProgramSwitches.RespektovatFormatCasu = false;
  // The cases sit on edges: the epoch, the last second of its day (86399 = 86400 - 1), one second
  // before it, and the largest qint32. Day and month have no leading zero, the time has.
  const struct {
    qint32 seconds;
    const char *text;
  } cases[] = {
      {0, "1.1.1970 00:00:00"},    {86399, "1.1.1970 23:59:59"},       {1000000000, "9.9.2001 01:46:40"},
      {-1, "31.12.1969 23:59:59"}, {2147483647, "19.1.2038 03:14:07"},
  };
  for (const auto &c : cases) EXPECT_EQ(UnixTimeToText(c.seconds), S(c.text)) << c.seconds;
}

TEST(TextFormats, UnixTimeInTheSystemFormLeavesMidnightWithoutTime) {
  ASSERT_TRUE(ProgramSwitches.RespektovatFormatCasu);
  // The expected date is built from the same system locale, so the test does not depend on the
  // machine's settings.
  const QString date = QLocale::system().toString(QDate(1970, 1, 2), QLocale::ShortFormat);
  EXPECT_EQ(UnixTimeToText(86400), date);
  const QString withTime = UnixTimeToText(86400 + 3723);  // 01:02:03
  EXPECT_TRUE(withTime.startsWith(date + u' ')) << withTime.toStdString();
  EXPECT_TRUE(withTime.contains(S("02"))) << withTime.toStdString();
  EXPECT_FALSE(withTime.contains(S("UTC"))) << withTime.toStdString();
}

TEST(TextFormats, DateTimeTextKeepsTheSecondsAndNoZone) {
  // The short date and the long time: a line says the same second on every
  // machine, in that machine's form.
  const QDateTime at(QDate(2026, 12, 8), QTime(9, 5, 7));
  // One moment in four locales: the order of day and month, the zero before the hour and the AM
  // mark all come from the locale.
  const struct {
    QLocale locale;
    const char *text, *time;
  } cases[] = {
      {QLocale(QLocale::Czech, QLocale::CzechRepublic), "08.12.26 9:05:07", "9:05:07"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "12/8/26 9:05:07 AM", "9:05:07 AM"},
      {QLocale(QLocale::German, QLocale::Germany), "08.12.26 09:05:07", "09:05:07"},
      {QLocale::c(), "8 Dec 2026 09:05:07", "09:05:07"},
  };
  for (const auto &c : cases) {
    testsupport::ScopedLocale locale(c.locale);
    EXPECT_EQ(DateTimeText(at), S(c.text)) << c.locale.name().toStdString();
    EXPECT_EQ(LongTimeText(at.time()), S(c.time)) << c.locale.name().toStdString();
  }
}

TEST(TextFormats, Coordinates) {
  // Whatever follows the second dot goes in front of the closing marks, letter included. Missing
  // parts leave their places empty, but the marks are still written.
  EXPECT_EQ(FormatCoordDms(S("49.15.30N")), S("49°15'30N''"));
  EXPECT_EQ(FormatCoordDms(S("49.15.30")), S("49°15'30''"));
  EXPECT_EQ(FormatCoordDms(S("16")), S("16°'''"));
  EXPECT_EQ(FormatCoordDms(QString()), S("°'''"));
  EXPECT_EQ(FormatCoordDots(S("49°15'30N")), S("49.15.30"));
  EXPECT_EQ(FormatCoordDots(S("4")), S("4.."));

  // The result tells only whether the parts fit a byte. Text that is no number counts as 0 and
  // still fits, as in "ab.15.3x"; the negative parts of "-1.05.-3" do not. 99 minutes pass here,
  // since the limits of a coordinate are CoordInRange's matter.
  const struct {
    const char *text;
    std::array<quint8, 3> parts;
    bool fit;
  } cases[] = {{"49.15.30N", {49, 15, 30}, true},
               {"ab.15.3x", {0, 15, 0}, true},
               {"4", {4, 0, 0}, true},
               {"", {0, 0, 0}, true},
               {"-1.05.-3", {0, 5, 0}, false},
               {"99.99.99", {99, 99, 99}, true}};
  for (const auto &c : cases) {
    std::array<quint8, 3> parts{9, 9, 9};
    EXPECT_EQ(ParseDmsBytes(S(c.text), parts), c.fit) << c.text;
    EXPECT_EQ(parts, c.parts) << c.text;  // a negative part is 0, never 255
  }
}

TEST(TextFormats, CoordinateRange) {
  // Minutes and seconds end at 59, and a latitude ends at exactly 90°00'00, so one second more is
  // out. A longitude may go beyond 90. Blank places and an empty text are in range, but a stray
  // letter as in "4x" is not.
  const struct {
    const char *text;
    bool latitude, inRange;
  } cases[] = {{"50°02'05N''", true, true}, {"50°75'99N''", true, false}, {"50°59'60N''", true, false},
               {"90°00'00N''", true, true}, {"90°00'01N''", true, false}, {"91°00'00''", true, false},
               {"99.00.00", false, true},   {"16°59'59E''", false, true}, {"  °  '  ''", true, true},
               {"5 °1 '2 ''", true, true},  {"4x.00.00", true, false},    {"", false, true}};
  for (const auto &c : cases) EXPECT_EQ(CoordInRange(S(c.text), c.latitude), c.inRange) << c.text;
}

TEST(TextFormats, ShortParsers) {
  // Without a slash both numbers are 0. With one, each side is read by itself, so "12/x" keeps the
  // 12 and gives 0 for the other.
  const struct {
    const char *text;
    qint32 a, b;
  } slash[] = {{"12/34", 12, 34}, {"12/x", 12, 0}, {"1234", 0, 0}, {"/5", 0, 5}, {" 7/-3", 7, -3}};
  for (const auto &c : slash) {
    qint32 a = 99, b = 99;
    SplitSlashPair(S(c.text), a, b);
    EXPECT_EQ(a, c.a) << c.text;
    EXPECT_EQ(b, c.b) << c.text;
  }

  QString before = S("x"), after = S("y");
  // The first dot splits; later ones stay in the second part. Without a dot both parts are
  // emptied.
  SplitAtDot(S("a.b.c"), before, after);
  EXPECT_EQ(before, S("a"));
  EXPECT_EQ(after, S("b.c"));
  SplitAtDot(S("abc"), before, after);
  EXPECT_TRUE(before.isEmpty() && after.isEmpty());

  QString name = S("n"), value = S("v");
  SplitNameValue(S(" Speed = 9600 "), name, value);
  EXPECT_EQ(name, S("Speed"));
  EXPECT_EQ(value, S("9600"));
  SplitNameValue(S("a=b=c"), name, value);
  EXPECT_EQ(name, S("a"));
  EXPECT_EQ(value, S("b=c"));
  // Without an equals sign the name is cleared but the value is not touched, so a caller has to
  // look at the name before using the value.
  SplitNameValue(S("no value"), name, value);
  EXPECT_EQ(name, QString());
  EXPECT_EQ(value, S("b=c"));  // left as it was
}

TEST(TextFormats, HexTexts) {
  // At most four characters are read, so "12345" gives 0x1234. A character that is no hex digit
  // counts as a zero digit: "zz12" gives 0x0012.
  const struct {
    const char *text;
    quint16 value;
  } words[] = {{"A", 0x000A}, {"12345", 0x1234}, {"ffff", 0xFFFF}, {"", 0}, {"zz12", 0x0012}};
  for (const auto &c : words) EXPECT_EQ(Hex4ToWord(S(c.text)), c.value) << c.text;

  // The trailing h makes the text hexadecimal: "1Fh" is 16 + 15 = 31. Without it the decimal
  // digits at the start count, so "1F" is 1; a leading $ also means hexadecimal.
  const struct {
    const char *text;
    qint32 value;
  } ints[] = {{"1F", 1}, {"1Fh", 31}, {"1FH", 31}, {"", 0}, {"h", 0}, {"10", 10}, {"$10", 16}};
  for (const auto &c : ints) EXPECT_EQ(HexSuffixToInt(S(c.text)), c.value) << c.text;
}

TEST(TextFormats, ExeVersionHasFourNumbers) {
  const QString saved = QCoreApplication::applicationVersion();
  // Missing numbers are filled with 0 and leading zeros dropped. More than four numbers, or a part
  // that is no number, give an empty text.
  const struct {
    const char *version, *text;
  } cases[] = {{"1.2", "1.2.0.0"}, {"3.10.0.7", "3.10.0.7"}, {"1.00", "1.0.0.0"},
               {"", ""},           {"1.2.3.4.5", ""},        {"1.x", ""}};
  for (const auto &c : cases) {
    QCoreApplication::setApplicationVersion(S(c.version));
    EXPECT_EQ(GetExeVersion(), S(c.text)) << c.version;
  }
  QCoreApplication::setApplicationVersion(saved);
}

TEST(TextFormats, MessagesAndGrid) {
  testsupport::ScriptedDialogs d;
  ShowText(S("wide"));
  // 0x8A is Š in Windows-1250, so bytes must be decoded by the code page; read as Latin-1 it would
  // be a control character.
  ShowText(QByteArray("\x8A"));
  ShowSerialPortInitFailed();
  ASSERT_EQ(d.messages.size(), 3);
  EXPECT_EQ(d.messages[0].text, S("wide"));
  EXPECT_EQ(d.messages[1].text, S("Š"));
  EXPECT_EQ(d.messages[2].text, S("Serial port inicialization failed."));

  SetConfigDefaults();
  EXPECT_EQ(GetMapGridX(), 40);
  Settings.Rastr.y = 25;
  EXPECT_EQ(GetMapGridY(), 25);
  SetConfigDefaults();
}

// Only column 1 holds the texts, so a lookup in another column shows itself in the result.
class Grid : public MarkedRowGrid {
 public:
  int RowCount() const override { return int(cells.size()); }
  bool RowMarked(int row) const override { return marks.contains(row); }
  QString Cell(int column, int row) const override { return column == 1 ? cells[row] : S("wrong column"); }
  QStringList cells;
  QList<int> marks;
};

TEST(TextFormats, FirstMarkedRowText) {
  Grid g;
  g.cells = {S("header"), S("first"), QString(40, u'p'), S("third")};
  QString text = S("stale");
  GetFirstMarkedRowText(&g, text);
  EXPECT_EQ(text, QString());
  g.marks = {0, 3};  // the fixed row 0 does not count
  GetFirstMarkedRowText(&g, text);
  EXPECT_EQ(text, S("third"));
  // The lowest marked row wins, whatever the order of the marks: row 2 comes before row 3. Its 40
  // characters are cut to 32.
  g.marks = {3, 2};
  GetFirstMarkedRowText(&g, text);
  EXPECT_EQ(text, QString(32, u'p'));
  GetFirstMarkedRowText(nullptr, text);
  EXPECT_EQ(text, QString());
}

}  // namespace
