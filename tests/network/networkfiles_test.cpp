/*
 * Checks the file side of networks: which names may become file names, how files are created,
 * backed up and copied, and how cable ports are read from a station's address entries. The file
 * tests work in a temporary folder and compare what is on disk afterwards, including the mode
 * bits. The cable tests write a small network, ask for the ports of one station, and check how a
 * chosen cable is stored in the two global link matrices. Those matrices outlive a test, so the
 * test that fills them also clears them.
 */
#include "network/networkfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/cp1250.h"
#include "network/cableconnections.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "networkfixture.h"

using namespace network;
using namespace Qt::StringLiterals;

// Refused are empty and blank names, path separators, "..", a drive prefix and control characters.
// A dot inside a name is fine, and so are letters beyond ASCII.
TEST(NetworkNames, NamesFromOutsideStayInTheFolder) {
  for (const char *bad : {"", "  ", "../x", "a/b", "a\\b", "..", "/etc/x", "C:net", "C:\\net", "a\x01b",
                          "net\x1b[2Jx", "a\tb", "a\nb", "a\rb", "a\x7f"})
    EXPECT_FALSE(IsSafeNetworkName(QString::fromLatin1(bad))) << bad;
  for (const char *good : {"Sit", "Net 2", "a.b", "S\xed\x9d"})
    EXPECT_TRUE(IsSafeNetworkName(core::FromCp1250(QByteArray(good)))) << good;
  // Names as the central database sends them, in Windows-1250: its
  // unassigned bytes decode to C1 controls.
  for (const char *bad : {"a\x81"
                          "b",
                          "\x83", "x\x88", "\x90y", "Net\x98"}) {
    // Decoding comes first because the check works on characters: byte 81 hex turns into U+0081,
    // which lies in the C1 range that the pattern below looks for.
    const QString name = core::FromCp1250(QByteArray(bad));
    EXPECT_FALSE(IsSafeNetworkName(name)) << bad;
    EXPECT_FALSE(ShownNetworkName(name).contains(QRegularExpression(u"[\\x00-\\x1f\\x7f-\\x9f]"_s))) << bad;
  }
  // Bytes from 80 hex upwards are not refused as such: those that Windows-1250 assigns, such as
  // the euro sign at 80 hex, give ordinary characters.
  for (const char *good : {"\x80"
                           "uro",
                           "S\x9a"
                           "e",
                           "\xa0"
                           "x",
                           "Z\x9f"})
    EXPECT_TRUE(IsSafeNetworkName(core::FromCp1250(QByteArray(good)))) << good;
  EXPECT_EQ(ShownNetworkName(core::FromCp1250("a\x90"
                                              "b\x1b"
                                              "c")),
            u"a?b?c"_s);
  // An extension already there is recognised in any case and kept as typed. Another extension
  // counts as part of the name, so net.xml gets .DBR added after it.
  EXPECT_EQ(WithDbrExtension(u"net.dbr"_s), QStringLiteral("net.dbr"));
  EXPECT_EQ(WithDbrExtension(u"net.DbR"_s), QStringLiteral("net.DbR"));
  EXPECT_EQ(WithDbrExtension(u"net"_s), QStringLiteral("net.DBR"));
  EXPECT_EQ(WithDbrExtension(u"net.xml"_s), QStringLiteral("net.xml.DBR"));
}

TEST(NetworkFiles, NewNetworkHasOneDatedRecordAndAnOldFileBecomesTheBackup) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"Net.dbr"_s);
  ASSERT_TRUE(testnet::WriteNetwork(path, {{u"OLD"_s, u"Old station"_s, 5}}));
  TDBXML db;
  QString file = path;
  const QDate day(2026, 3, 4);
  // The path already holds the network OLD. Creating the new one must move that to Net.BAK, which
  // the second half of the test opens as a network of its own.
  ASSERT_TRUE(CreateNetworkFile(db, file, day));
  EXPECT_EQ(file, path);
  TDBXML back;
  back.SetTableName(file);
  back.SetActive(true);
  ASSERT_EQ(back.Count(), 1);
  back.First();
  EXPECT_EQ(GetStationField(back, "DATUM"), QStringLiteral("4.3.2026"));
  EXPECT_TRUE(GetStationField(back, "ZKRATKA").isEmpty());
  TDBXML bak;
  bak.SetTableName(dir.filePath(u"Net.BAK"_s));
  bak.SetActive(true);
  ASSERT_EQ(bak.Count(), 1);
  bak.First();
  EXPECT_EQ(GetStationField(bak, "ZKRATKA"), QStringLiteral("OLD"));
}

TEST(NetworkFiles, CentralDatabaseNamesAreCheckedAndCopiesReplaceWhole) {
  QTemporaryDir dir;
  TDBXML db;
  QString file, error;
  // A refused name must fail before anything is written, so the test also looks in the parent
  // folder for the file the name would have reached.
  EXPECT_FALSE(CreateEmptyNetworkFile(db, dir.path(), u"../escape"_s, &file, &error));
  EXPECT_FALSE(QFile::exists(dir.filePath(u"../escape.DBR"_s)));
  ASSERT_TRUE(CreateEmptyNetworkFile(db, dir.path(), u"Central"_s, &file, &error)) << error.toStdString();
  EXPECT_EQ(file, dir.filePath(u"Central.DBR"_s));
  EXPECT_TRUE(QFile::exists(file));
  ASSERT_TRUE(CopyNetworkFile(file, dir.filePath(u"Copy.dbr"_s)));
  QFile a(file), b(dir.filePath(u"Copy.dbr"_s));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll());
  // A failed copy must not leave an empty or partial target behind.
  EXPECT_FALSE(CopyNetworkFile(dir.filePath(u"missing.dbr"_s), dir.filePath(u"Copy2.dbr"_s)));
  EXPECT_FALSE(QFile::exists(dir.filePath(u"Copy2.dbr"_s)));
}

// A copy holds the station keys: a new one is the owner's alone, whatever
// the umask; a file it replaces keeps its mode.
TEST(NetworkFiles, ACopyIsReadableByItsOwnerAloneOrKeepsTheModeOfWhatItReplaces) {
  QTemporaryDir dir;
  const QString from = dir.filePath(u"From.DBR"_s), fresh = dir.filePath(u"Fresh.DBR"_s),
                kept = dir.filePath(u"Kept.DBR"_s);
  for (const QString &f : {from, kept}) {
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("PK");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
  for (mode_t mask : {mode_t(022), mode_t(002)}) {
    // The umask belongs to the whole process. It is put back before the first ASSERT below, which
    // could leave the test early; the copies in between use EXPECT for that reason.
    const mode_t old = ::umask(mask);
    // Without this the second pass would replace the file of the first and keep its mode, instead
    // of creating a new one under the other umask.
    QFile::remove(fresh);
    EXPECT_TRUE(CopyNetworkFile(from, fresh));
    EXPECT_TRUE(CopyNetworkFile(from, kept));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "umask " << mask;
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "umask " << mask;
  }
}

TEST(CableConnection, PortsOfTheActiveNetworkInEntryOrder) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"Cable.dbr"_s);
  ASSERT_TRUE(testnet::WriteNetwork(
      path,
      {{u"A"_s, u"Alpha"_s, 1, {{0x10, 7, 0}, {0x10, 3, 0}, {0x20, 9, 1}, {0x10, 12, 2}, {0x10, 15, 0x0A}}},
       {u"B"_s, u"Beta"_s, 2, {{0x20, 4, 0}}}}));
  TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  QList<TCablePort> ports;
  // The port is the low three bits of the route plus 1. Station 1 thus has IAs 7 and 3 on port 1
  // and 12 and 15 on port 3, while IA 9 belongs to NA 20 hex and is passed over.
  ASSERT_TRUE(CablePortsOfStation(db, 1, 0x10, ports));
  ASSERT_EQ(ports.size(), 2);  // route 0x0A & 7 = 2 gives port 3 as well
  EXPECT_EQ(ports[0].Port, 1);
  EXPECT_EQ(ports[0].Text, QStringLiteral("COM1 : 7,3"));
  EXPECT_EQ(ports[1].Port, 3);
  EXPECT_EQ(ports[1].Text, QStringLiteral("COM3 : 12,15"));
  // The list still holds the two ports of station 1, so an empty result also shows that the call
  // clears what it was given.
  ASSERT_TRUE(CablePortsOfStation(db, 2, 0x10, ports));
  EXPECT_TRUE(ports.isEmpty());  // no address in the active network
}

// The ports offered hold the IAs the network was opened with: an NA
// written with more than four digits is read by its first four, and an IA
// beyond 16 bits is left out, never offered as its low bits (70000 would be
// IA 4464, another station's).
TEST(CableConnection, PortsReadTheEntriesAsTheNetworkDoes) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"Odd.dbr"_s);
  ASSERT_TRUE(testnet::WriteNetwork(path, {{u"A"_s, u"Alpha"_s, 1, {{0x1234, 1, 0}}}}));
  TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  db.First();
  const char *entries[][3] = {{"1234H", "70000", "0"},
                              {"12345H", "9", "0"},
                              {"1234h", "14H", "1"},
                              {"1234H", "-1", "1"},
                              {"1234H", "", "2"}};
  // The fixture wrote entry 1, so the odd ones go in as entries 2 to 6.
  for (int e = 0; e < 5; ++e) {
    const QByteArray n = QByteArray::number(e + 2);
    db.SetPol("VF", "ADR" + n, entries[e][0]);
    db.SetPol("VF", "LADR" + n, entries[e][1]);
    db.SetPol("VF", "ROUTTAB" + n, entries[e][2]);
  }
  QList<TCablePort> ports;
  ASSERT_TRUE(CablePortsOfStation(db, 1, 0x1234, ports));
  QStringList texts;
  for (const TCablePort &p : ports) texts << p.Text;
  // 12345H is read as NA 1234 hex and puts IA 9 next to IA 1. 14H is hex, hence 20. An empty IA
  // counts as 0, while 70000 and -1 are left out.
  EXPECT_EQ(texts, (QStringList{u"COM1 : 1,9"_s, u"COM2 : 20"_s, u"COM3 : 0"_s}));
  ASSERT_TRUE(ReadNetwork(db));
  EXPECT_EQ(Net().ActiveNaIaList, (QList<quint16>{1, 9, 20, 0}));
}

TEST(CableConnection, StoredInBothMatricesWithThePortInTheHighNibble) {
  RelayLinkMatrix.Clear();
  RelayPathMatrix.Clear();
  // The cable runs from port 2 of station 3 to port 15 of station 7. Each direction holds its own
  // side's port: 2 * 16 + 2 = 22 hex one way and 15 * 16 + 2 = F2 hex the other.
  StoreCable(3, 7, 2, 15);
  for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix}) {
    EXPECT_EQ((*m)(3, 7), 0x22);
    EXPECT_EQ((*m)(7, 3), 0xF2);
  }
  EXPECT_EQ(CablePortOfEntry(0x22), 2);
  EXPECT_EQ(CablePortOfEntry(0xF2), 15);
  // An entry with an empty high nibble names no port, whether its low nibble is the 1 of a radio
  // link or the 2 of a cable.
  EXPECT_EQ(CablePortOfEntry(0x01), 0);
  EXPECT_EQ(CablePortOfEntry(0x02), 0);
  RelayLinkMatrix.Clear();
  RelayPathMatrix.Clear();
}
