#include "link/portprofiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/userfilesbeside.h"
#include "support/testutil.h"

using namespace qlink;

TEST(PortProfiles, LinesBuildMatchAndLoad) {
  TPortControls com;
  com.Type = 0;
  com.Port = 2;
  com.Rate = 7;
  com.Bits = 3;
  com.StopBits = 0;
  com.Parity = 2;
  com.AlwaysAccept = true;
  EXPECT_EQ(BuildProfileLine(QStringLiteral("Lab"), com), QStringLiteral("Lab\t0\t2\t7\t3\t0\t2\t1"));
  TPortControls udp;
  udp.Type = 1;
  udp.UdpIp = QStringLiteral("192.168.1.5");
  udp.UdpPort = 30294;
  udp.UdpTimeout = 1000;
  const QString udpLine = BuildProfileLine(QStringLiteral("Net"), udp);
  EXPECT_EQ(udpLine, QStringLiteral("Net\t1\t192.168.1.5\t30294\t1000"));
  TPortControls tcp;
  tcp.Type = 2;
  tcp.TcpIp = QStringLiteral("10.0.0.1");
  tcp.TcpPort = 30295;
  EXPECT_EQ(BuildProfileLine(QStringLiteral("Srv"), tcp), QStringLiteral("Srv\t2\t10.0.0.1\t30295"));

  EXPECT_TRUE(ProfileMatchesControls(SplitProfileLine(udpLine), udp));
  TPortControls other = udp;
  other.UdpTimeout = 999;
  EXPECT_FALSE(ProfileMatchesControls(SplitProfileLine(udpLine), other));
  other = com;
  other.AlwaysAccept = false;
  EXPECT_FALSE(ProfileMatchesControls(SplitProfileLine(BuildProfileLine(QStringLiteral("Lab"), com)), other));
  EXPECT_FALSE(ProfileMatchesControls(SplitProfileLine(udpLine), com));

  // Only a name and "1": UDP with cleared address, port 0, time-out 0.
  TPortControls shown = udp;
  ShowProfile(SplitProfileLine(QStringLiteral("bare\t1")), shown, {});
  EXPECT_EQ(shown.Type, 1);
  EXPECT_TRUE(shown.UdpIp.isEmpty());
  EXPECT_EQ(shown.UdpPort, 0);
  EXPECT_EQ(shown.UdpTimeout, 0);

  // List positions beyond a list keep the former selection; type above 2 is TCP.
  TPortControls c = com;
  TPortListSizes sizes;
  sizes.Port = 3;
  ShowProfile(SplitProfileLine(QStringLiteral("x\t0\t5\t12\t1\tz\t1\t0")), c, sizes);
  EXPECT_EQ(c.Port, 2);
  EXPECT_EQ(c.Rate, 7);
  EXPECT_EQ(c.Bits, 1);
  EXPECT_EQ(c.StopBits, 0);  // "z" reads as 0
  EXPECT_EQ(c.Parity, 1);
  EXPECT_FALSE(c.AlwaysAccept);
  ShowProfile(SplitProfileLine(QStringLiteral("x\t7\t1.2.3.4\t9")), c, sizes);
  EXPECT_EQ(c.Type, 2);
  EXPECT_EQ(c.TcpPort, 9);
  // A port past 65535 or below 0 reads as none, never wrapped.
  ShowProfile(SplitProfileLine(QStringLiteral("x\t2\t1.2.3.4\t70000")), c, sizes);
  EXPECT_EQ(c.TcpPort, 0);
  ShowProfile(SplitProfileLine(QStringLiteral("x\t1\t1.2.3.4\t-1\t1000")), c, sizes);
  EXPECT_EQ(c.UdpPort, 0);
  EXPECT_EQ(c.UdpTimeout, 1000);
  ShowProfile(SplitProfileLine(QStringLiteral("x\t-1")), c, sizes);
  EXPECT_EQ(c.Type, -1);

  // Ten fields at most.
  EXPECT_EQ(SplitProfileLine(QStringLiteral("a\tb\tc\td\te\tf\tg\th\ti\tj\tk")).size(), 10);
  EXPECT_EQ(SplitProfileLine(QStringLiteral("a\tb\tc\td\te\tf\tg\th\ti\tj\tk")).last(), QStringLiteral("j"));
  EXPECT_TRUE(ProfileNameExists({udpLine}, QStringLiteral("Net")));
  EXPECT_FALSE(ProfileNameExists({udpLine}, QStringLiteral("net")));
}

namespace {
QStringList loaded(const QString &path) {
  QStringList lines{QStringLiteral("stale")};
  EXPECT_TRUE(LoadProfileFile(path, lines));
  return lines;
}
}  // namespace

TEST(PortProfiles, FileIsEightBitTextWithCrLf) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ProfPort.cfg"));
  EXPECT_TRUE(loaded(path).isEmpty());
  const QStringList lines{QStringLiteral("Kancelář\t1\t1.2.3.4\t30294\t1000"),
                          QStringLiteral("B\t0\t0\t7\t3\t0\t2\t0")};
  ASSERT_TRUE(SaveProfileFile(path, lines));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("Kancel\xE1\xF8\t1\t1.2.3.4\t30294\t1000\r\nB\t0\t0\t7\t3\t0\t2\t0\r\n"));
  EXPECT_EQ(loaded(path), lines);
  ASSERT_TRUE(SaveProfileFile(path, {}));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(loaded(path).isEmpty());
}

// A file read in part would lose the rest at the next save: one past the
// cap, or one that cannot be read, gives no lines and the reason.
TEST(PortProfiles, AFileThatCannotBeReadWholeGivesNoLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ProfPort.cfg"));
  testsupport::WriteFile(path, QByteArray(ProfileFileCap, 'a'));
  EXPECT_EQ(loaded(path).size(), 1);  // up to the cap it is read
  testsupport::WriteFile(path, QByteArray(ProfileFileCap + 1, 'a'));
  QStringList lines{QStringLiteral("stale")};
  QString error;
  EXPECT_FALSE(LoadProfileFile(path, lines, &error));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_FALSE(error.isEmpty());
  QFile::remove(path);
  ASSERT_TRUE(QDir().mkdir(path));  // a folder by that name
  EXPECT_FALSE(LoadProfileFile(path, lines, &error));
}

// Saving the profiles leaves the user's files beside them alone, whatever
// their names, mode and age; a killed save's own temporary goes once old.
TEST(PortProfiles, SavingLeavesTheFilesBesideItAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ProfPort.cfg"));
  const QStringList lines{QStringLiteral("Net\t1\t1.2.3.4\t30294\t1000")};
  for (const testsupport::PlantedKind &kind : testsupport::kPlantedKinds) {
    SCOPED_TRACE(kind.name);
    const QStringList planted =
        testsupport::PlantUserFiles(dir.path(), {QStringLiteral("ProfPort.cfg")}, kind);
    ASSERT_TRUE(SaveProfileFile(path, lines));
    testsupport::ExpectUserFilesKeptAndClear(dir.path(), planted, "a save");
  }
  const QString killed = path + QStringLiteral(".qxtmp.Ab12Cd");
  testsupport::PlantFile(killed, "Old\t1\r\n", 0600, testsupport::kHoursAgo);
  ASSERT_TRUE(SaveProfileFile(path, lines));
  EXPECT_FALSE(QFile::exists(killed));
  EXPECT_EQ(testsupport::FilesMatching(dir.path(), QStringLiteral("*")),
            QStringList{QStringLiteral("ProfPort.cfg")});
}
