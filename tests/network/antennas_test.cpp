#include "network/antennas.h"

#include <gtest/gtest.h>

#include <QFile>

#include "support/sourcedir.h"

using namespace network;
using namespace Qt::StringLiterals;

TEST(AntennaFile, LinesGiveTypeAndPatternAndBrokenLinesAreSkipped) {
  const QByteArray text =
      "\"YAGI5\", 1, \"Yagi 5 elements\", \"030EA09\"\r\n"
      "  \"OMNI\" ,0,\"Dipole, vertical\",\"000ND00\"\n"  // a comma inside a quoted name
      "\"BROKEN\", 1 \"no second comma\" \"x\"\n"
      "\n"
      "\"PANEL\",1,\"Sector \xB9\",\"065EA14\"\n";  // Windows-1250 text
  const TAntennaTypes t = ParseAntennaTypes(text);
  EXPECT_EQ(t.SeznamTypAnten, (QStringList{u"YAGI5"_s, u"OMNI"_s, u"PANEL"_s}));
  // The quoted name is taken whole, so its own comma does not count.
  EXPECT_EQ(t.SeznamVyzarAnten, (QStringList{u"030EA09"_s, u"000ND00"_s, u"065EA14"_s}));
}

TEST(AntennaFile, ShippedSampleReads) {
  QFile f(qxtest::SourcePath("/data/config/ANTENY.TXT"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const TAntennaTypes t = ParseAntennaTypes(f.readAll());
  ASSERT_EQ(t.SeznamTypAnten.size(), 6);
  EXPECT_EQ(t.SeznamVyzarAnten[0], QStringLiteral("030EA09"));
}

TEST(AntennaFile, LongestListedPrefixOfTheTypeWins) {
  TAntennaTypes t;
  t.SeznamTypAnten = {u"YAGI"_s, u"YAGI9"_s, u"OMNI"_s};
  EXPECT_EQ(FindAntennaType(t, u"YAGI9-H"_s), 1);
  EXPECT_EQ(FindAntennaType(t, u"YAGI5"_s), 0);
  EXPECT_EQ(FindAntennaType(t, u"OMNI"_s), 2);
  EXPECT_EQ(FindAntennaType(t, u"PANEL"_s), -1);
  EXPECT_EQ(FindAntennaType(t, u""_s), -1);
}

TEST(AntennaLobe, HalfWidthByPattern) {
  struct Case {
    const char *pattern;
    int h;
  } cases[] = {{"030EA09", 30},    {"020eb13", 20},  {"X30EA09", 0}, {"100KA02", 180},
               {" 000ND00 ", 180}, {"050KA06", 160}, {"000ND01", 0}, {"", 0}};
  for (const Case &c : cases) EXPECT_EQ(LobeHalfWidth(QString::fromLatin1(c.pattern)), c.h) << c.pattern;
}

TEST(AntennaLobe, DirectionsGiveOneOrTwoAngles) {
  EXPECT_EQ(LobeAngles(u"90"_s), (QList<int>{360}));
  EXPECT_EQ(LobeAngles(u" 45 / 225"_s), (QList<int>{405, 225}));
  EXPECT_EQ(LobeAngles(u"10,20/30"_s), (QList<int>{440, 450}));  // the comma splits first
  EXPECT_EQ(LobeAngles(u"north"_s), (QList<int>{450}));
  EXPECT_EQ(LobeAngles(u""_s), (QList<int>{450}));
}

TEST(AntennaLobe, PiePointsOnTheCircle) {
  // Azimuth 0 (north) with 30 degrees either side.
  const TLobePie p = LobePie(450, 30);
  EXPECT_EQ(p.From, QPoint(LobeX(420), LobeY(420)));
  EXPECT_EQ(QPoint(LobeX(90), LobeY(90)), QPoint(16, 0));
  EXPECT_EQ(QPoint(LobeX(0), LobeY(0)), QPoint(32, 16));
  EXPECT_EQ(QPoint(LobeX(180), LobeY(180)), QPoint(0, 16));
  EXPECT_EQ(p.From, QPoint(24, 2));  // 16 + 16 cos 60, 16 - 16 sin 60
  EXPECT_EQ(p.To, QPoint(8, 2));
  EXPECT_EQ(LobePictureName(300), QStringLiteral("UHEL012C"));
}
