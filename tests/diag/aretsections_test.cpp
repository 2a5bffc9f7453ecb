/*
 * Checks how the text of an ARET file is read and what is reported from it. Lines grouped under
 * LOG headings become one TAretSections, which answers hop counts itself and feeds two reports:
 * the network check compares those counts with the paths over a link matrix, and the levels report
 * pairs what two neighbours hear of each other. Entries read as station, next station, hops,
 * level, so 3:2:2:90 under LOG 1 is station 3 reached through 2 in two hops.
 */
#include "diag/aretsections.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using diag::TAretSections;

QStringList L(std::initializer_list<const char *> lines) {
  QStringList out;
  for (const char *l : lines) out << QString::fromLatin1(l);
  return out;
}

TEST(AretSections, HopsTakeTheFirstEntryOfTheFirstMatchingSection) {
  const TAretSections a = TAretSections::FromLines(L({
      "header",
      "LOG 1,NET 100",
      " 2:2:1:80, 3:2:2:90",
      "3:3:1:70,4:2:6:70",
      "LOG 2",
      "1:1:1:75",
      "LOG 1",
      "4:4:1:60",
  }));
  EXPECT_EQ(a.Hops(1, 2), 1);
  EXPECT_EQ(a.Hops(1, 3), 2);  // the first of two entries for 3
  EXPECT_EQ(a.Hops(1, 4), 6);  // the second "LOG 1" never counts
  // 255 stands for no count, both when the section has no entry for the station, as here, and when
  // there is no such section, as for 9 below.
  EXPECT_EQ(a.Hops(2, 3), 255);
  EXPECT_EQ(a.Hops(9, 1), 255);
}

TEST(AretSections, ReadAretHopsOnMissingAndEmptyFiles) {
  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("n.a01"));
  // The temporary QFile creates the file and closes it at the end of the statement, so a file of
  // no length is tested apart from a missing one.
  QFile(empty).open(QIODevice::WriteOnly);
  EXPECT_EQ(diag::ReadAretHops(empty, 1, 2), 255);
  EXPECT_EQ(diag::ReadAretHops(dir.filePath(QStringLiteral("none")), 1, 2), 255);
  const QString f = dir.filePath(QStringLiteral("n.a02"));
  QFile w(f);
  ASSERT_TRUE(w.open(QIODevice::WriteOnly));
  // Several spaces after LOG and CRLF line ends must not hide the section or spoil its numbers.
  w.write("LOG   7\r\n9:9:3:50\r\n");
  w.close();
  EXPECT_EQ(diag::ReadAretHops(f, 7, 9), 3);
}

TEST(AretSections, FileNames) {
  EXPECT_EQ(diag::AretFilePattern(QStringLiteral("/d/NET.XML")), QStringLiteral("NET.a??"));
  EXPECT_EQ(diag::AretFilePattern(QStringLiteral("/d.x/NET")), QStringLiteral("a??"));
  EXPECT_EQ(diag::AretFilePattern(QStringLiteral("A.B.zip")), QStringLiteral("A.B.a??"));
  // The report stays in the ARET file's folder whatever the name's length.
  const std::pair<const char *, const char *> reports[] = {
      {"/d/NET.a12", "/d/NET.K12"}, {"/d/x.abc/NET", "/d/x.abc/KET"}, {"/d/ab", "/d/Kab"}, {"/d/a", "/d/Ka"}};
  // The K replaces the third character from the end, the a of .a12 or the N of NET. A name of
  // fewer than three characters gets it in front, since counting back would reach the slash.
  for (const auto &[aret, report] : reports)
    EXPECT_EQ(diag::NetworkCheckReportName(QString::fromUtf8(aret)), QString::fromUtf8(report)) << aret;
}

// Stations 1-2-3-4 in a line plus 1-5 directly; IA = position x 10.
struct CheckFixture {
  network::TLinkMatrix m;
  // Stations are counted from 1 as in the matrix, so element 0 is a filler and st[3] is S3 with IA
  // 30.
  std::vector<diag::TCheckStation> st{{}};
  CheckFixture() {
    for (int i = 1; i <= 5; ++i) st.push_back({i * 10, QStringLiteral("S%1").arg(i)});
    auto link = [&](int a, int b) { m(a, b) = m(b, a) = 1; };
    link(1, 2), link(2, 3), link(3, 4), link(1, 5);
  }
};

TEST(NetworkCheck, ListsPairsWhoseReportedHopsExceedTheProjectPlusOne) {
  CheckFixture f;
  const TAretSections a = TAretSections::FromLines(L({
      "LOG 10",
      "20:20:2:1,30:20:4:1,40:20:5:1",  // 20 direct: 2 is fine; 30 (1 relay): 4 > 2 + 1
      "LOG 20",
      "10:10:3:1",  // direct, 3 is listed with project 1
      "LOG 30",
      "10:20:2:1",
      "LOG 40",
      "10:30:3:1",
      "LOG 50",
      "10:10:1:1",
  }));
  // The check starts from position 1 and takes the other stations in turn, first the way there
  // from S1's section, then the way back from the other's. S1-S4 has 3 hops in the project, so 4
  // would pass and 5 is listed, while S4-S1 reports 3 and is left out. LOG 10 has no entry for 50,
  // hence the dashes.
  EXPECT_EQ(
      diag::NetworkCheckDifferences(f.m, f.st, 1, a),
      L({"Od - DoProjekt/ARET", "S2-S1:\t   1/3", "S1-S3:\t   2/4", "S1-S4:\t   3/5", "S1-S5:\t   1/---"}));
  // No path: nothing is checked; every other pair as in the file.
  f.m(3, 4) = f.m(4, 3) = 0;
  EXPECT_EQ(diag::NetworkCheckDifferences(f.m, f.st, 4, a), QStringList());
}

TEST(NetworkCheck, EveryPathAsInTheProjectGivesNoLines) {
  CheckFixture f;
  f.m(3, 4) = f.m(4, 3) = f.m(1, 5) = f.m(5, 1) = 0;  // 4 and 5 out of reach
  const TAretSections a = TAretSections::FromLines(
      L({"LOG 20", "10:10:1:1,30:30:2:1", "LOG 10", "20:20:1:1", "LOG 30", "20:20:1:1"}));
  // From S2 the entry 30:30:2:1 reports 2 hops against 1 in the project, still within the one
  // extra hop allowed. With no difference the heading is left out too.
  EXPECT_TRUE(diag::NetworkCheckDifferences(f.m, f.st, 2, a).isEmpty());
  // Position 9 lies past the five stations and must give an empty list.
  EXPECT_TRUE(diag::NetworkCheckDifferences(f.m, f.st, 9, a).isEmpty());
}

TEST(NetworkCheck, StopsBetweenStationsWhenAskedAndChecksAMeshWhole) {
  CheckFixture f;
  const TAretSections a = TAretSections::FromLines(L({"LOG 10", "20:20:2:1,30:20:4:1,40:20:5:1"}));
  QList<std::pair<int, int>> steps;
  bool cancelled = false;
  const QStringList some = diag::NetworkCheckDifferences(
      f.m, f.st, 1, a,
      [&](int done, int total) {
        // Called before each station with the number already finished: 0 for S1 itself, then 1 and
        // 2; the refusal at 3 stops the work before S4.
        steps.append({done, total});
        return done < 3;
      },
      &cancelled);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(steps, (QList<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}}));
  // Stations 2 and 3 were checked before the stop.
  EXPECT_EQ(some, L({"Od - DoProjekt/ARET", "S2-S1:\t   1/---", "S1-S3:\t   2/4", "S3-S1:\t   2/---"}));

  // A grid of 255 stations, 16 to a row, against a file without sections:
  // every other station is listed, both ways.
  network::TLinkMatrix grid;
  std::vector<diag::TCheckStation> st{{}};
  for (int p = 1; p <= 255; ++p) st.push_back({p, QStringLiteral("G%1").arg(p)});
  for (int p = 1; p <= 255; ++p) {
    // Multiples of 16 end a row, so they get no link to the first station of the next row.
    if (p % 16 != 0 && p + 1 <= 255) grid(p, p + 1) = grid(p + 1, p) = 1;
    if (p + 16 <= 255) grid(p, p + 16) = grid(p + 16, p) = 1;
  }
  // Set beforehand, so that the check after the call proves a complete run clears the flag.
  cancelled = true;
  const QStringList all = diag::NetworkCheckDifferences(grid, st, 1, TAretSections(), {}, &cancelled);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(all.size(), 1 + 2 * 254);
  // Position 255 is 15 rows down and 14 places across from position 1, which makes 29 hops.
  EXPECT_TRUE(all.contains(QStringLiteral("G1-G255:\t  29/---")));
}

TEST(NetworkCheck, PairsWithAnIaAbove255AreListedAsNotChecked) {
  CheckFixture f;
  f.m(3, 4) = f.m(4, 3) = f.m(1, 5) = f.m(5, 1) = 0;
  f.st[3].Ia = 300;  // the file cannot name it; 300 taken as a byte would be 44
  const TAretSections a = TAretSections::FromLines(
      L({"LOG 20", "10:10:1:1,44:44:1:1", "LOG 10", "20:20:1:1", "LOG 44", "20:20:1:1"}));
  // The entries for 44 are there as bait: an IA cut to a byte would find them, read 1 hop both
  // ways and list nothing.
  EXPECT_EQ(diag::NetworkCheckDifferences(f.m, f.st, 2, a),
            L({"Od - DoProjekt/ARET", "S2-S3:\t   1/not checked (IA above 255)",
               "S3-S2:\t   1/not checked (IA above 255)"}));
}

TEST(NetworkCheck, AStationWithoutAnIaIsListedWithoutAReportedCount) {
  CheckFixture f;
  f.m(3, 4) = f.m(4, 3) = f.m(1, 5) = f.m(5, 1) = 0;
  f.st[3].Ia = 0;  // no IA in the database
  const TAretSections a = TAretSections::FromLines(
      L({"LOG 20", "10:10:1:1,30:30:1:1", "LOG 10", "20:20:1:1", "LOG 30", "20:20:1:1"}));
  // The file still has entries for IA 30, but S3 no longer bears that number, so neither way finds
  // a count.
  EXPECT_EQ(diag::NetworkCheckDifferences(f.m, f.st, 2, a),
            L({"Od - DoProjekt/ARET", "S2-S3:\t   1/---", "S3-S2:\t   1/---"}));
}

TEST(NetworkLevels, PairsWithBothSidesAndMissingReturnLevels) {
  const TAretSections a = TAretSections::FromLines(L({
      "LOG 2",
      "1:1:1:80,3:3:1:95,2:2:0:10",  // the own entry is no neighbour
      "LOG 1", "2:2:1:78,3:2:2:99", "LOG 3",
      "1:2:2:60",  // 3 hears 2 only indirectly? no: its entry for 2 is missing
  }));
  const auto r = diag::BuildLevelsReport(a, [](int ia) { return QStringLiteral(" S%1 ").arg(ia); });
  EXPECT_FALSE(r.SyntaxError);
  // The first level comes from the first station's own section, the second from its neighbour's.
  // Lines follow the station numbers although LOG 2 comes first in the file, names lose their
  // outer spaces, and the relayed 3:2:2:99 gives no line.
  EXPECT_EQ(r.Lines, L({"S1 - S2\t 78/ 80", "S2 - S1\t 80/ 78", "S2 - S3\t 95/---"}));
}

TEST(NetworkLevels, CableBlocksOfADownloadAreNoEntries) {
  // As the ARET download writes the text file: a trace line, padded
  // entries, and a cable block after the sections of stations on a cable.
  const TAretSections a = TAretSections::FromLines(L({
      "TRACE ALL",
      "LOG 1,Unknown=0,Changes=0,Age=3",
      "  1:1:0:0,      2:2:1:63,      3:2:2:70",
      "LOG 2,Unknown=0,Changes=1,Age=1",
      "  1:1:1:61,      2:2:0:0,      3:3:1:10",
      "CAB 2",
      "1234/2:50002,1234/3",
      "LOG 3,Unknown=0,Changes=0,Age=1",
      "  2:2:1:10,      3:3:0:0",
      "CAB 3",
      "1234/3:50003,1234/2",
  }));
  const auto r = diag::BuildLevelsReport(a, [](int ia) { return QStringLiteral("S%1").arg(ia); });
  EXPECT_FALSE(r.SyntaxError);
  EXPECT_EQ(r.Lines, L({"S1 - S2\t 63/ 61", "S2 - S1\t 61/ 63", "S2 - S3\t 10/ 10", "S3 - S2\t 10/ 10"}));
  // Entries on either side of the CAB 2 block are still found, so the block neither spoils LOG 2
  // nor swallows LOG 3.
  EXPECT_EQ(a.Hops(2, 3), 1);
  EXPECT_EQ(a.Hops(3, 2), 1);
}

TEST(NetworkLevels, SyntaxErrors) {
  auto run = [](std::initializer_list<const char *> lines) {
    return diag::BuildLevelsReport(TAretSections::FromLines(L(lines)), [](int) { return QString(); });
  };
  // The bad heading leaves the report empty, although the LOG 1 after it is valid.
  const auto zero = run({"LOG 0", "1:1:1:1", "LOG 1", "2:2:1:1"});
  EXPECT_TRUE(zero.SyntaxError);
  EXPECT_TRUE(zero.Lines.isEmpty());
  EXPECT_TRUE(run({"LOG 1", "0:2:1:1"}).SyntaxError);
  EXPECT_TRUE(run({"LOG 1", "2:2:1:300"}).SyntaxError);
  EXPECT_TRUE(run({"LOG 256"}).SyntaxError);
  // Lines found before the error stay.
  const auto late = run({"LOG 1", "2:2:1:50", "LOG 3", "4:0:1:1"});
  EXPECT_TRUE(late.SyntaxError);
  EXPECT_EQ(late.Lines.size(), 1);
}

}  // namespace
