/*
 * Checks how a file's lines become the rows of the viewer's grid and a list of monitoring records.
 * For monitoring files, BuildViewerContent moves each run line and the header line after it into a
 * TPopisMon, drops empty lines and puts one empty row between records. RecordAtRow then finds the
 * record for a grid row. Run lines are also recognised through the loaded dictionary, which is
 * state outside the call, so it must be loaded before building and released afterwards.
 */
#include "core/viewerfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/cp1250.h"
#include "core/translate.h"

using namespace core;

namespace {
QStringList L(std::initializer_list<const char *> lines) {
  QStringList l;
  for (const char *s : lines) l << QString::fromUtf8(s);
  return l;
}
}  // namespace

TEST(TextViewerContent, MonitoringRecordsTakeTheirTwoHeaderLinesOutOfTheGrid) {
  const QStringList lines =
      L({"intro", "", "  MOnitoring at station nr. : 12", "Time  Src Dst", "a1", "", "a2",
         "MOnitoring at station nr. : 34", "Time  Src Dst Len", "b1", "b2", "b3"});
  const TViewerContent c = BuildViewerContent(lines, true);
  EXPECT_EQ(c.Rows, L({"intro", "a1", "a2", "", "b1", "b2", "b3"}));
  ASSERT_EQ(c.PopisMon.size(), 2);
  // The number is the record's last row, counted from 1: intro, a1 and a2 are rows 1 to 3, the
  // separator is row 4, and b1 to b3 end at row 7.
  EXPECT_EQ(c.PopisMon[0], (TPopisMon{lines[2], lines[3], 3}));
  EXPECT_EQ(c.PopisMon[1], (TPopisMon{lines[7], lines[8], 7}));

  const struct { int top, record; } cases[] = {{1, 0}, {3, 0}, {4, 1}, {7, 1}, {8, -1}};
  for (const auto &t : cases) EXPECT_EQ(RecordAtRow(c.PopisMon, t.top), t.record) << t.top;
  // A single record answers for any row, even past its end; with two, row 8 gives -1.
  EXPECT_EQ(RecordAtRow(c.PopisMon.mid(0, 1), 99), 0);
  EXPECT_EQ(RecordAtRow({}, 1), -1);
}

TEST(TextViewerContent, PlainFilesKeepEveryLineAndMonitoringFilesWithoutRecordsDropEmptyOnes) {
  const QStringList lines = L({"a", "", "MOnitoring at station nr. : 1", "b"});
  EXPECT_EQ(BuildViewerContent(lines, false).Rows, lines);
  const TViewerContent c = BuildViewerContent(L({"a", "", "b"}), true);
  EXPECT_EQ(c.Rows, L({"a", "b"}));
  EXPECT_TRUE(c.PopisMon.isEmpty());
  EXPECT_TRUE(IsMonitoringFile(QStringLiteral("x/traffic.mon")));
  EXPECT_TRUE(IsMonitoringFile(QStringLiteral("TRAFFIC.MON")));
  EXPECT_FALSE(IsMonitoringFile(QStringLiteral("traffic.txt")));
}

// The monitoring run writes its run line through the dictionary: a file
// recorded in a translated installation is shown record by record too, and
// so is one recorded in English.
TEST(TextViewerContent, TranslatedRunLinesStartRecordsToo) {
  QTemporaryDir dir;
  const QString dct = dir.filePath(QStringLiteral("q.dct"));
  {
    // The block closes the file, so its text is on disk before LoadDictionary reads it.
    QFile f(dct);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"MOnitoring at station nr. :\"\r\n\"" +
            ToCp1250(QString::fromUtf8("Monitorov\u00e1n\u00ed stanice \u010d. :")) + "\"\r\n");
  }
  ASSERT_TRUE(LoadDictionary(dct));
  const QStringList lines =
      L({"Monitorov\u00e1n\u00ed stanice \u010d. :Alpha Time: 1.1.2026", " Time  Src Dst", "a1", "",
         "MOnitoring at station nr. : 34", "Time  Src Dst Len", "b1"});
  const TViewerContent c = BuildViewerContent(lines, true);
  // Released before the checks, as a failing ASSERT would leave the test with the dictionary still
  // loaded.
  ReleaseTranslation();
  EXPECT_EQ(c.Rows, L({"a1", "", "b1"}));
  ASSERT_EQ(c.PopisMon.size(), 2);
  EXPECT_EQ(c.PopisMon[0], (TPopisMon{lines[0], lines[1], 1}));
  EXPECT_EQ(c.PopisMon[1], (TPopisMon{lines[4], lines[5], 3}));
}
