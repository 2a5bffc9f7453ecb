// Blob texts, packed extended configurations and the offline queue with
// its transfer to the real MariaDB server.
#include "maintenance/servicedata.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "maintenance/centralregistry.h"
#include "maintenance/cuttingproxy.h"
#include "maintenance/servicerecords.h"
#include "maintenance/throttlingproxy.h"
#include "network/tdbxml.h"
#include "support/processreport.h"
#include "support/testutil.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Header(const char *name) {
  return QByteArray("MIME-Version: 1.0\r\nContent-Type: application/octet-stream; name=\"") + name +
         "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name +
         "\"\r\n\r\n";
}

QByteArray ReadFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(ServiceBlob, EncodesWithoutPaddingAndDecodesBack) {
  const struct {
    QByteArray data, base64;
  } cases[] = {{"", ""},
               {"\x01", "AQ"},
               {"\x01\x02", "AQI"},
               {"\x01\x02\x03", "AQID"},
               {"\xff\xfe\xfd\xfc", "//79/A"}};
  for (const auto &c : cases) {
    const QByteArray blob = EncodeServiceBlob(c.data, "STAT_AIR");
    EXPECT_EQ(blob, Header("STAT_AIR") + c.base64);
    EXPECT_EQ(DecodeServiceBlob(blob), c.data) << c.base64.constData();
  }
  QByteArray all(256, 0);
  for (int i = 0; i < 256; ++i) all[i] = char(i);
  EXPECT_EQ(DecodeServiceBlob(EncodeServiceBlob(all, "PARAMS")), all);
  // Without a header the whole text is data; foreign characters count 0.
  EXPECT_EQ(DecodeServiceBlob("AQID"), QByteArray("\x01\x02\x03"));
  EXPECT_EQ(DecodeServiceBlob("A*ID"), QByteArray("\x00\x02\x03", 3));
  // Longer data are cut at the blob's limit.
  EXPECT_EQ(DecodeServiceBlob(EncodeServiceBlob(QByteArray(MaxServiceBlob + 7, 'x'), "LOG")).size(),
            MaxServiceBlob);
}

TEST(ServiceBlob, AContentIdInTheHeaderLeavesTheDataAsTheyWere) {
  const QByteArray data = QByteArray::fromHex("00ff10");
  for (const QByteArray &blob :
       {EncodeServiceBlob(data, "PARAMS"), data.toBase64(QByteArray::OmitTrailingEquals)}) {
    EXPECT_TRUE(ServiceBlobContentId(blob).isEmpty());
    const QByteArray keyed = ServiceBlobWithContentId(blob, "k-1");
    EXPECT_TRUE(keyed.contains("Content-ID: <k-1>\r\n")) << keyed.constData();
    EXPECT_EQ(ServiceBlobContentId(keyed), "k-1");
    EXPECT_EQ(DecodeServiceBlob(keyed), data);
  }
}

TEST(ServiceBlob, ExtendedConfigurationsPackAndUnpackPerPort) {
  network::TDBXML db;
  db.Clear();
  db.Append();
  db.SetPol("P2", "EXTCONF", QByteArray("abc"));
  db.SetPol("P4", "EXTCONF", QByteArray(300, 'z'));
  db.SetPol("P16", "EXTCONF", QByteArray("never"));
  const QByteArray packed = PackExtConf(db, 20);
  EXPECT_EQ(packed.left(6), QByteArray("\x02\x00\x03"
                                       "abc",
                                       6));
  EXPECT_EQ(packed.mid(6, 3), QByteArray("\x04\x01\x2c", 3));
  EXPECT_EQ(packed.size(), 6 + 3 + 300);
  EXPECT_EQ(PackExtConf(db, 3), packed.left(6));  // only the module's ports

  network::TDBXML back;
  back.Clear();
  back.Append();
  // A truncated last entry keeps what is there; a port byte above 15 ends it.
  UnpackExtConfEntries(packed + QByteArray("\x05\x00\x09xy", 5), back);
  EXPECT_EQ(back.GetPolBytes("P2", "EXTCONF"), "abc");
  EXPECT_EQ(back.GetPolBytes("P4", "EXTCONF"), QByteArray(300, 'z'));
  EXPECT_EQ(back.GetPolBytes("P5", "EXTCONF"), "xy");
  UnpackExtConfEntries(QByteArray("\x10\x00\x01q\x01\x00\x01r", 8), back);
  EXPECT_FALSE(back.PolExist("P1", "EXTCONF"));
}

// A network address of a service row shows in at least 4 hex digits: one
// past 16 bits shows whole, not as another network's address.
TEST(ServiceRows, NetworkAddressesShowWhole) {
  QList<QByteArray> row = {"1",     "2024-01-01", "4194353", "",  "8201", "5",
                           "70000", "6",          "33280",   "7", "0",    "8"};
  const QStringList c = ServiceGridCells(row);
  EXPECT_EQ(c.mid(4, 6), (QStringList{u"2009"_s, u"5"_s, u"11170"_s, u"6"_s, QString(), QString()}));
}

TEST(ServiceQueue, EntriesFollowEachOtherWithoutBreaks) {
  QTemporaryDir dir;
  const QString file = dir.filePath(u"SERVICE_SQL.Ofl"_s);
  ASSERT_TRUE(QueueServiceStatement(file, "INSERT INTO STATIONS (A) VALUES (1)"));
  ASSERT_TRUE(QueueServiceStatement(file, "INSERT INTO STATIONS (A) VALUES ('x y')"));
  EXPECT_EQ(ReadFile(file),
            "35 INSERT INTO STATIONS (A) VALUES (1)39 INSERT INTO STATIONS (A) VALUES ('x y')");
  QByteArray damaged;
  EXPECT_EQ(ParseServiceQueue(ReadFile(file) + "garbage text!", &damaged).size(), 2);
  EXPECT_EQ(damaged, "garbage text!");
  EXPECT_FALSE(QueueServiceStatement(dir.filePath(u"no/such/folder/x.Ofl"_s), "X"));
}

TEST(ServiceQueue, ANewQueueIsTheOwnersOnlyAndAnOldOneKeepsItsMode) {
  // The queue carries the stations' configurations read back.
  const mode_t oldMask = ::umask(022);
  QTemporaryDir dir;
  const QString fresh = dir.filePath(u"SERVICE_SQL.Ofl"_s);
  ASSERT_TRUE(QueueServiceStatement(fresh, "INSERT INTO STATIONS (A) VALUES (1)"));
  ASSERT_TRUE(QueueServiceStatement(fresh, "INSERT INTO STATIONS (A) VALUES (2)"));
  const QString shared = dir.filePath(u"shared.Ofl"_s);
  {
    QFile f(shared);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0640), 0);
  ASSERT_TRUE(QueueServiceStatement(shared, "INSERT INTO STATIONS (A) VALUES (1)"));
  ::umask(oldMask);
  auto mode = [](const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  EXPECT_EQ(mode(fresh), 0600);
  EXPECT_EQ(mode(shared), 0640);
}

// Copies queueing check-ins at the same moment keep each other's entries.
TEST(ServiceQueue, CopiesQueueingAtOnceLoseNoEntry) {
  QTemporaryDir dir;
  const QString file = dir.filePath(u"SERVICE_SQL.Ofl"_s);
  constexpr int kCopies = 3, kEach = 20;
  std::atomic<int> ready{0}, failed{0};
  std::vector<std::thread> copies;
  QList<QByteArray> expected;
  for (int n = 0; n < kCopies * kEach; ++n)
    expected << "INSERT INTO X VALUES (" + QByteArray::number(n) + ")";
  for (int c = 0; c < kCopies; ++c) {
    copies.emplace_back([&, c] {
      ++ready;
      while (ready < kCopies) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i)
        if (!QueueServiceStatement(file, expected[c * kEach + i])) ++failed;
    });
  }
  for (std::thread &t : copies) t.join();
  EXPECT_EQ(failed, 0);
  QList<QByteArray> queued = ParseServiceQueue(ReadFile(file));
  std::sort(queued.begin(), queued.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(queued, expected);
}

TEST(ServiceQueue, LengthPastTheEndIsADamagedEntry) {
  const QByteArray good = "6 SELECT";
  for (const QByteArray &length : {QByteArray("9223372036854775807"), QByteArray("9223372036854775806"),
                                   QByteArray("24"), QByteArray("-3"), QByteArray("99999999999999999999")}) {
    SCOPED_TRACE(length.constData());
    const QByteArray bad = length + " INSERT INTO x VALUES(1)";
    QByteArray damaged;
    const QList<QByteArray> statements = ParseServiceQueue(good + bad, &damaged);
    ASSERT_EQ(statements.size(), 1);
    EXPECT_EQ(statements[0], "SELECT");
    EXPECT_EQ(damaged, bad);
  }
  // The exact length is still a whole entry.
  QByteArray damaged;
  EXPECT_EQ(ParseServiceQueue("23 INSERT INTO x VALUES(1)", &damaged),
            QList<QByteArray>{"INSERT INTO x VALUES(1)"});
  EXPECT_TRUE(damaged.isEmpty());
}

// The transfer into a private STATIONS table of the test's own session.
class ServiceTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadMySqlLibrary());
    server = testsupport::TestMariaDb();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(centraltest::Connect(db, *server));
    // NOTES is short, so a long note fails the way a full disk would.
    ASSERT_TRUE(db.ExecQuery(centraltest::CreateStationsStatement(true, "VARCHAR(20)")))
        << db.GetErrorText().toStdString();
    ASSERT_TRUE(db.ExecQuery(QByteArray("SET SESSION sql_mode = 'STRICT_ALL_TABLES'")));
    file = dir.filePath(u"SERVICE_SQL.Ofl"_s);
  }
  static QByteArray Record(const QString &notes, quint32 serial = 4194561) {
    TServiceCheckIn d;
    d.VyrCislo = serial;
    d.Na[0] = 0x8001;
    d.Ia[0] = 7;
    d.Params = QByteArray::fromHex("0102ff00");
    d.Notes = notes;
    return ServiceInsertStatement(d);
  }
  QStringList Notes() {
    QStringList out;
    EXPECT_TRUE(db.ExecQuery(QByteArray("SELECT NOTES FROM STATIONS ORDER BY ID")));
    MYSQL_RES *r = db.StoreResult();
    while (auto row = db.FetchRow(r)) out << QString::fromLatin1(row->value(0));
    db.FreeMyResult(r);
    return out;
  }
  const testsupport::MariaDbServer *server = nullptr;
  TMyDB db;
  QTemporaryDir dir;
  QString file;
  QStringList lines;
  std::function<void(const QString &)> status = [this](const QString &s) { lines.append(s); };
};

TEST_F(ServiceTransfer, AFailedStatementStaysInTheFileForNextTime) {
  const QByteArray tooLong = Record(u"a note much longer than twenty"_s);
  for (const QByteArray &q : {Record(u"a"_s), tooLong, Record(u"it's \\ \"ok\""_s)})
    ASSERT_TRUE(QueueServiceStatement(file, q));
  const TTransferResult r = TransferServiceQueue(db, true, file, status);
  EXPECT_EQ(r.Attempts, 3);
  EXPECT_EQ(r.Sent, 2);
  EXPECT_EQ(r.FirstId, 1u);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(u"Error: "_s)) << lines[0].toStdString();
  // The failed record stays as it was queued, with the key it was sent
  // under in its PARAMS header.
  const QList<QByteArray> kept = ParseServiceQueue(ReadFile(file));
  ASSERT_EQ(kept.size(), 1);
  const QRegularExpressionMatch key =
      QRegularExpression(u"\\r\\nContent-ID: <[^>\\r\\n]+>(?=\\r\\n)"_s).match(QString::fromLatin1(kept[0]));
  ASSERT_TRUE(key.hasMatch()) << kept[0].left(300).toStdString();
  EXPECT_EQ(QByteArray(kept[0]).remove(key.capturedStart(), key.capturedLength()), tooLong);
  // Quotes and backslashes of the notes arrive as they were typed.
  EXPECT_EQ(Notes(), (QStringList{u"a"_s, u"it's \\ \"ok\""_s}));

  // Without a connection nothing changes; once all went in the file goes.
  const QByteArray before = ReadFile(file);
  EXPECT_EQ(TransferServiceQueue(db, false, file, status).Attempts, 0);
  EXPECT_EQ(ReadFile(file), before);
  ASSERT_TRUE(db.ExecQuery(QByteArray("ALTER TABLE STATIONS MODIFY NOTES TEXT")));
  EXPECT_EQ(TransferServiceQueue(db, true, file, status).Sent, 1);
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ServiceTransfer, ARecordStoredUnderItsKeyIsFoundAndNotSentAgain) {
  // As the program writes it, and a hand-made one whose PARAMS has no header.
  const QByteArray own = Record(u"own"_s);
  QByteArray bare = Record(u"bare"_s);
  bare.replace(EncodeServiceBlob(QByteArray::fromHex("0102ff00"), "PARAMS"), "AQL/AA");
  for (const QByteArray &q : {own, bare}) {
    SCOPED_TRACE(q.right(8).constData());
    ASSERT_TRUE(db.ExecQuery(QByteArray("DELETE FROM STATIONS")));
    // Stored once, its answer lost: the file still holds it, with its key.
    const std::optional<QByteArray> keyed = WithQueuedInsertKey(q, NewServiceQueueKey());
    ASSERT_TRUE(keyed.has_value());
    ASSERT_TRUE(db.ExecQuery(*RebuildQueuedInsert(db, *keyed)));
    const quint32 id = db.GetLastInsertID();
    ASSERT_TRUE(QueueServiceStatement(file, *keyed));
    // A record of the same content, not yet sent, is sent all the same.
    ASSERT_TRUE(QueueServiceStatement(file, q));
    const TTransferResult r = TransferServiceQueue(db, true, file, status);
    EXPECT_EQ(r.Sent, 2);
    EXPECT_EQ(r.FirstId, id);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Notes().size(), 2);
  }
  EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
}

TEST_F(ServiceTransfer, ADamagedRemainderEndsTheWalkAndIsKept) {
  ASSERT_TRUE(QueueServiceStatement(file, Record(u"a"_s)));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("this has no length at all");
  }
  const TTransferResult r = TransferServiceQueue(db, true, file, status);
  EXPECT_EQ(r.Sent, 1);
  EXPECT_EQ(ReadFile(file), "this has no length at all");
}

TEST_F(ServiceTransfer, ForeignStatementsInTheQueueAreNeverRun) {
  ASSERT_TRUE(db.ExecQuery(QByteArray("CREATE TEMPORARY TABLE KEEP (V INT)")));
  ASSERT_TRUE(db.ExecQuery(QByteArray("INSERT INTO KEEP VALUES (1)")));
  const QByteArray good = Record(u"good"_s);
  const QByteArray head = good.left(good.indexOf("VALUES (") + 8);
  const QList<QByteArray> foreign = {
      "DELETE FROM KEEP",
      "INSERT INTO KEEP VALUES (2)",
      // The right head with a second statement, or an expression, in the values.
      good.left(good.size() - 1) + "); DELETE FROM KEEP; -- )",
      head + "NOW(),(SELECT COUNT(*) FROM KEEP),0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,'','','','','',''",
      head + "NOW(),1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,'','','','','','x' 'y')",
      good + " ",
  };
  for (const QByteArray &q : foreign) ASSERT_TRUE(QueueServiceStatement(file, q));
  ASSERT_TRUE(QueueServiceStatement(file, good));
  const TTransferResult r = TransferServiceQueue(db, true, file, status);
  EXPECT_EQ(r.Sent, 1);
  EXPECT_EQ(Notes(), QStringList{u"good"_s});
  ASSERT_TRUE(db.ExecQuery(QByteArray("SELECT COUNT(*) FROM KEEP")));
  MYSQL_RES *res = db.StoreResult();
  EXPECT_EQ(db.FetchRow(res).value_or(QList<QByteArray>{}).value(0), "1");
  db.FreeMyResult(res);
  EXPECT_EQ(lines.count(), foreign.size());
  for (const QString &l : lines) EXPECT_TRUE(l.startsWith(u"Not a service record, not transferred: "_s));
  // Refused entries stay in the file, untouched.
  QByteArray kept;
  for (const QByteArray &q : foreign) kept += ServiceQueueEntry(q);
  EXPECT_EQ(ReadFile(file), kept);
}

// Transfers into the shared table STATIONS through a line that breaks.
class ServiceQueueTransfer : public centraltest::CentralDbTest<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CentralDbTest::SetUp());
    ASSERT_TRUE(centraltest::CreateStationsTable(db)) << db.GetErrorText().toStdString();
    file = dir.filePath(u"SERVICE_SQL.Ofl"_s);
  }
  void TearDown() override {
    if (centraltest::Connect(db, *server)) db.ExecQuery(QByteArray("DROP TABLE IF EXISTS STATIONS"));
  }
  void Queue(const QString &notes) {
    TServiceCheckIn d;
    d.VyrCislo = 4194561;
    d.Params = params;
    d.Notes = notes;
    ASSERT_TRUE(QueueServiceStatement(file, ServiceInsertStatement(d)));
  }
  TTransferResult TransferThrough(const centraltest::CutPlan &plan) {
    centraltest::CuttingProxy proxy(server->port, plan);
    EXPECT_TRUE(db.Connect(server->host.toUtf8(), proxy.port(), 10, server->user.toUtf8(),
                           server->password.toUtf8(), false, server->db.toUtf8()));
    const TTransferResult r = TransferServiceQueue(db, true, file, status);
    EXPECT_TRUE(proxy.cut());
    return r;
  }
  TTransferResult TransferOnASoundLine() {
    EXPECT_TRUE(centraltest::Connect(db, *server));
    return TransferServiceQueue(db, true, file, status);
  }
  // Connects as the server's owner, by its socket.
  void ConnectOwner(TMyDB &owner) {
    const passwd *pw = getpwuid(geteuid());
    ASSERT_TRUE(pw != nullptr);
    ASSERT_TRUE(owner.Connect(server->socket.toUtf8(), 0, 60, pw->pw_name, "", false, server->db.toUtf8()))
        << owner.GetErrorText().toStdString();
  }
  // Connects straight to the server or through a relay's port, in the
  // server's usual mode or with NO_BACKSLASH_ESCAPES.
  void ConnectTo(TMyDB &client, int port, int timeout, bool noBackslashEscapes) {
    ASSERT_TRUE(client.Connect(server->host.toUtf8(), port, timeout, server->user.toUtf8(),
                               server->password.toUtf8(), false, server->db.toUtf8()))
        << client.GetErrorText().toStdString();
    if (noBackslashEscapes)
      ASSERT_TRUE(
          client.ExecQuery(QByteArray("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')")));
  }
  // How many rows hold each key in their PARAMS header, and the notes of
  // every row.
  QMap<QByteArray, int> StoredKeys(QStringList *notes = nullptr) {
    QMap<QByteArray, int> keys;
    const QRegularExpression field(u"\\r\\nContent-ID: <([^>\\r\\n]+)>\\r\\n"_s);
    for (const auto &row : centraltest::Rows(db, "SELECT PARAMS, NOTES FROM STATIONS ORDER BY ID")) {
      const QRegularExpressionMatch m = field.match(QString::fromLatin1(row.value(0)));
      ++keys[m.hasMatch() ? m.captured(1).toLatin1() : QByteArray()];
      if (notes) *notes << QString::fromLatin1(row.value(1));
    }
    return keys;
  }
  // The key in the PARAMS header of each queued record.
  QList<QByteArray> QueuedKeys() {
    QList<QByteArray> keys;
    for (const QByteArray &q : ParseServiceQueue(ReadFile(file))) {
      const qsizetype at = q.indexOf("\r\nContent-ID: <");
      const qsizetype end = q.indexOf('>', at);
      keys << (at < 0 || end < 0 ? QByteArray() : q.mid(at + 15, end - at - 15));
    }
    return keys;
  }

  QTemporaryDir dir;
  QString file;
  QByteArray params = QByteArray::fromHex("0102ff00");
  QStringList lines;
  std::function<void(const QString &)> status = [this](const QString &s) { lines << s; };
};

TEST_F(ServiceQueueTransfer, ARecordWhoseAnswerWasLostIsStoredOnceThoughTheLineStaysDown) {
  for (const QString &notes : {u"first"_s, u"second"_s, u"third"_s}) ASSERT_NO_FATAL_FAILURE(Queue(notes));
  centraltest::CutPlan plan;
  plan.marker = "'second'";
  plan.then.clear();
  plan.lineStaysDown = true;  // no second connection gets through either
  EXPECT_EQ(TransferThrough(plan).Sent, 1) << lines.join(u'\n').toStdString();
  EXPECT_EQ(QueuedKeys().size(), 2);
  const TTransferResult r = TransferOnASoundLine();
  EXPECT_EQ(r.Attempts, 2);
  EXPECT_EQ(r.Sent, 2) << lines.join(u'\n').toStdString();
  EXPECT_EQ(r.FirstId, 2u);
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(centraltest::Rows(db, "SELECT NOTES FROM STATIONS ORDER BY ID"),
            (QList<QList<QByteArray>>{{"first"}, {"second"}, {"third"}}));
}

TEST_F(ServiceQueueTransfer, IdenticalRecordsAreEachStoredOnce) {
  // The same station checked in five times without a change.
  for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(Queue(u"same"_s));
  centraltest::CutPlan plan;
  plan.marker = "INSERT INTO STATIONS";
  plan.occurrence = 2;
  plan.then.clear();
  plan.lost = centraltest::CutPlan::Lost::Request;  // the second never reaches the server
  const QList<QByteArray> queued = QueuedKeys();
  EXPECT_EQ(TransferThrough(plan).Sent, 1) << lines.join(u'\n').toStdString();
  // Each record keeps the key it was queued with: the one sent into the
  // break and those never sent.
  const QList<QByteArray> keys = QueuedKeys();
  ASSERT_EQ(keys.size(), 4);
  EXPECT_EQ(keys, queued.mid(1));
  EXPECT_EQ(QSet<QByteArray>(queued.begin(), queued.end()).size(), 5);

  const TTransferResult r = TransferOnASoundLine();
  EXPECT_EQ(r.Sent, 4) << lines.join(u'\n').toStdString();
  EXPECT_FALSE(QFile::exists(file));
  const auto rows = centraltest::Rows(db, "SELECT NOTES, PARAMS FROM STATIONS ORDER BY ID");
  ASSERT_EQ(rows.size(), 5);
  for (const auto &row : rows) {
    EXPECT_EQ(row.value(0), "same");
    EXPECT_EQ(DecodeServiceBlob(row.value(1)), params);
  }
}

// The request of one record would reach the server only after the client
// gave up on it and the next transfer, on a sound line, stored the records:
// that transfer ends the session the request waits for, so it never runs.
TEST_F(ServiceQueueTransfer, AnInsertThatReachesTheServerLateStoresNothing) {
  const struct {
    int held;  // which insert of the five comes late
    bool noBackslashEscapes;
  } rounds[] = {{1, false}, {3, true}, {5, false}};
  const QString note = u"it's \\ \"same\""_s;
  for (const auto &round : rounds) {
    SCOPED_TRACE(testing::Message() << "insert " << round.held
                                    << (round.noBackslashEscapes ? ", NO_BACKSLASH_ESCAPES" : ""));
    ASSERT_TRUE(centraltest::CreateStationsTable(db)) << db.GetErrorText().toStdString();
    QFile::remove(file);
    lines.clear();
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(Queue(note));

    centraltest::CutPlan plan;
    plan.marker = "INSERT INTO STATIONS";
    plan.occurrence = round.held;
    plan.then.clear();
    plan.lost = centraltest::CutPlan::Lost::Late;
    centraltest::CuttingProxy proxy(server->port, plan);
    TMyDB client;
    // The client gives up after 3 s; the server waits for the rest of the
    // request far longer than the test holds it.
    ASSERT_NO_FATAL_FAILURE(ConnectTo(client, proxy.port(), 3, round.noBackslashEscapes));
    ASSERT_TRUE(client.ExecQuery(QByteArray("SET SESSION net_read_timeout = 600")));
    EXPECT_EQ(TransferServiceQueue(client, true, file, status).Sent, round.held - 1)
        << lines.join(u'\n').toStdString();
    ASSERT_TRUE(proxy.cut());
    client.Disconnect();

    TMyDB next;
    ASSERT_NO_FATAL_FAILURE(ConnectTo(next, server->port, 10, round.noBackslashEscapes));
    EXPECT_EQ(TransferServiceQueue(next, true, file, status).Sent, 5 - (round.held - 1))
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(file));

    proxy.HandOverHeld();
    for (int i = 0; i < 1200 && !proxy.handedOver(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(proxy.handedOver());
    EXPECT_FALSE(proxy.heldAnswered()) << "the late request found its session still there";
    QStringList notes;
    const QMap<QByteArray, int> keys = StoredKeys(&notes);
    EXPECT_EQ(notes.size(), 5);
    EXPECT_EQ(keys.size(), 5);
    EXPECT_FALSE(keys.contains(QByteArray()));
    for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
    for (const QString &n : notes) EXPECT_EQ(n, note);
  }
}

// Another session holds the record's lock, as the session that sent a copy
// of it before does until it ends, and may have stored that copy: one of
// this user's is ended and whatever it did counts; another user's is never
// ended and waited for, the send tried again until it is gone.
TEST_F(ServiceQueueTransfer, ASessionStillHoldingTheRecordIsEndedOnlyWhenItIsThisUsers) {
  const struct {
    const char *name;
    bool committed;  // the copy is in; else its transaction is still open
    bool otherUser;  // the transfer runs as another, privileged account
  } cases[] = {
      {"copy stored", true, false}, {"copy not committed", false, false}, {"another user's", true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(centraltest::CreateStationsTable(db)) << db.GetErrorText().toStdString();
    QFile::remove(file);
    lines.clear();
    TServiceCheckIn d;
    d.VyrCislo = 4194561;
    d.Params = params;
    d.Notes = u"copy"_s;
    const std::optional<QByteArray> keyed =
        WithQueuedInsertKey(ServiceInsertStatement(d), NewServiceQueueKey());
    ASSERT_TRUE(keyed.has_value());
    ASSERT_TRUE(QueueServiceStatement(file, *keyed));

    TMyDB other;
    ASSERT_NO_FATAL_FAILURE(ConnectTo(other, server->port, 60, false));
    const QByteArray lock = "SELECT GET_LOCK(" + other.Quote(QueuedInsertLockName(*keyed)) + ", 0)";
    ASSERT_EQ(centraltest::Rows(other, lock.constData()), QList<QList<QByteArray>>{{"1"}});
    if (!c.committed) ASSERT_TRUE(other.ExecQuery(QByteArray("START TRANSACTION")));
    ASSERT_TRUE(other.ExecQuery(RebuildQueuedInsert(other, *keyed).value_or("")))
        << other.GetErrorText().toStdString();
    const quint32 copyId = other.GetLastInsertID();
    const QByteArray otherId = centraltest::Rows(other, "SELECT CONNECTION_ID()").value(0).value(0);

    // The server's owner, over its socket: its account may end any session
    // and sees them all.
    auto asOwner = [&](TMyDB &client) {
      const passwd *pw = getpwuid(geteuid());
      ASSERT_TRUE(pw != nullptr);
      ASSERT_TRUE(client.Connect(server->socket.toUtf8(), 0, 60, pw->pw_name, "", false, server->db.toUtf8()))
          << client.GetErrorText().toStdString();
    };
    TMyDB mine, watcher;
    if (c.otherUser) {
      ASSERT_NO_FATAL_FAILURE(asOwner(mine));
      ASSERT_NO_FATAL_FAILURE(asOwner(watcher));
    } else {
      ASSERT_NO_FATAL_FAILURE(ConnectTo(mine, server->port, 60, false));
    }
    // The transfer's session while it waits for a lock.
    const QByteArray waits =
        "SELECT 1 FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' AND ID = " +
        centraltest::Rows(mine, "SELECT CONNECTION_ID()").value(0).value(0);
    TTransferResult r;
    std::thread transfer([&] { r = TransferServiceQueue(mine, true, file, status); });
    if (c.otherUser) {
      // Once the transfer has waited out its first try, the other session
      // is still there; then it goes.
      auto waiting = [&] { return !centraltest::Rows(watcher, waits.constData()).isEmpty(); };
      bool waited = false;
      for (int i = 0; i < 3000 && !waited; ++i) {
        waited = waiting();
        if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(waited);
      for (int i = 0; i < 3000 && waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(centraltest::Rows(other, "SELECT CONNECTION_ID()").value(0).value(0), otherId);
      other.Disconnect();
    }
    transfer.join();
    EXPECT_EQ(r.Sent, 1);
    // The copy of a session that gave the record back by itself is named
    // as another connection's; one this transfer ended is not.
    if (c.otherUser) {
      ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
      EXPECT_TRUE(lines[0].contains(u"sent by another connection"_s)) << lines[0].toStdString();
    } else {
      EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(StoredKeys(), (QMap<QByteArray, int>{{QueuedInsertKey(*keyed), 1}}));
    const auto ids = centraltest::Rows(db, "SELECT ID FROM STATIONS");
    EXPECT_EQ(ids, QList<QList<QByteArray>>{{QByteArray::number(r.FirstId)}});
    // The stored copy is the row; one never committed is undone with its
    // session.
    if (c.committed)
      EXPECT_EQ(r.FirstId, copyId);
    else
      EXPECT_NE(r.FirstId, copyId);
    if (!c.otherUser) EXPECT_FALSE(other.ExecQuery(QByteArray("SELECT 1")));
  }
}

// Every record is looked for before it is inserted, by an index on the
// serial number and the head of PARAMS where its key stands, which the
// transfer adds to a table that lacks it: of 4096 rows of the same station
// it reads a handful, for a record marked as never sent as for one whose
// answer was lost.
TEST_F(ServiceQueueTransfer, EveryRecordIsLookedForByItsKeysIndex) {
  // 4096 rows of earlier records.
  ASSERT_NO_FATAL_FAILURE(Queue(u"earlier"_s));
  ASSERT_EQ(TransferServiceQueue(db, true, file, status).Sent, 1);
  // The transfer gives the index up when anything holds the table at that
  // moment, and the server's own background work takes it after rows change:
  // its statistics are turned off here, and each transfer below starts once
  // its purge is done.
  ASSERT_TRUE(db.ExecQuery(QByteArray("ALTER TABLE STATIONS STATS_AUTO_RECALC=0")));
  TMyDB owner;
  ASSERT_NO_FATAL_FAILURE(ConnectOwner(owner));
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(
        db.ExecQuery(QByteArray("INSERT INTO STATIONS (MES_DATE, UNI_ADDR, PARAMS, NOTES) "
                                "SELECT MES_DATE, UNI_ADDR, PARAMS, NOTES FROM STATIONS")));
  constexpr qint64 kRows = 4096;
  // The rows this session has read so far, less what the count reads itself.
  auto rowsRead = [&] {
    return centraltest::Rows(db,
                             "SELECT SUM(VARIABLE_VALUE) FROM information_schema.SESSION_STATUS "
                             "WHERE VARIABLE_NAME LIKE 'HANDLER_READ%'")
        .value(0)
        .value(0)
        .toLongLong();
  };
  const qint64 first = rowsRead(), itself = rowsRead() - first;
  TServiceCheckIn d;
  d.VyrCislo = 4194561;
  d.Params = params;
  d.Notes = u"new"_s;
  const QByteArray record = ServiceInsertStatement(d);
  const struct {
    const char *name;
    QByteArray queued;
  } cases[] = {
      {"never sent", record},
      {"sent before, its answer lost", WithQueuedInsertKey(record, NewServiceQueueKey()).value_or("")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(file);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(QueueServiceStatement(file, c.queued));
    ASSERT_TRUE(owner.ExecQuery(QByteArray("SET GLOBAL innodb_max_purge_lag_wait = 0")))
        << owner.GetErrorText().toStdString();
    const qint64 before = rowsRead();
    EXPECT_EQ(TransferServiceQueue(db, true, file, status).Sent, 3) << lines.join(u'\n').toStdString();
    const qint64 read = rowsRead() - before - itself;
    EXPECT_LT(read, kRows / 40);
  }
  EXPECT_FALSE(centraltest::Rows(db,
                                 "SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                 "DATABASE() AND TABLE_NAME = 'STATIONS' AND INDEX_NAME = 'QX_SERVICE_KEY'")
                   .isEmpty());
}

// The first transfer after an upgrade that meets a record which may be
// stored already adds the key's index to the table as it stands, which takes
// seconds on a large one: the operator is told before it starts, and only
// then.
TEST_F(ServiceQueueTransfer, AddingTheKeysIndexIsAnnouncedBeforeItStarts) {
  const QString announcement = u"Adding an index to table STATIONS (this may take a while)..."_s;
  TMyDB watcher;
  ASSERT_TRUE(centraltest::Connect(watcher, *server));
  auto indexed = [&] {
    return !centraltest::Rows(watcher,
                              "SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                              "DATABASE() AND TABLE_NAME = 'STATIONS' AND INDEX_NAME = 'QX_SERVICE_KEY'")
                .isEmpty();
  };
  QStringList busy;
  std::optional<bool> indexedWhenAnnounced;
  auto told = [&](const QString &s) {
    busy << s;
    if (s == announcement) indexedWhenAnnounced = indexed();
  };
  TServiceCheckIn d;
  d.VyrCislo = 4194561;
  d.Params = params;
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first transfer" : "index there");
    lines.clear();
    busy.clear();
    indexedWhenAnnounced.reset();
    // Keyed and not marked as never sent: its answer may have been lost.
    d.Notes = first ? u"first"_s : u"second"_s;
    const QByteArray keyed = *WithQueuedInsertKey(ServiceInsertStatement(d), NewServiceQueueKey());
    ASSERT_NO_FATAL_FAILURE(testsupport::WriteFile(file, ServiceQueueEntry(keyed)));
    ASSERT_TRUE(centraltest::Connect(db, *server));
    EXPECT_EQ(TransferServiceQueue(db, true, file, status, {}, told).Sent, 1)
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(indexed());
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    if (first) {
      EXPECT_EQ(busy, QStringList{announcement});
      EXPECT_EQ(indexedWhenAnnounced, std::optional<bool>(false));
    } else {
      EXPECT_TRUE(busy.isEmpty()) << busy.join(u'\n').toStdString();
    }
  }
}

// Two technicians send their own queues at the same moment: their records
// never collide.
TEST_F(ServiceQueueTransfer, TwoTechniciansSendingAtOnceAreNeitherRefusedNorDoubled) {
  constexpr int kRecords = 300;
  struct Technician {
    QString file;
    TMyDB db;
    QStringList lines;
    TTransferResult result;
  } technicians[2];
  QStringList expected;
  for (int t = 0; t < 2; ++t) {
    Technician &tech = technicians[t];
    tech.file = dir.filePath(u"SERVICE_SQL%1.Ofl"_s.arg(t));
    QByteArray queue;
    for (int i = 0; i < kRecords; ++i) {
      TServiceCheckIn d;
      d.VyrCislo = quint32(1000 * (t + 1) + i);
      d.Params = params;
      d.Notes = u"%1-%2"_s.arg(t).arg(i);
      expected << d.Notes;
      queue += ServiceQueueEntry(ServiceInsertStatement(d));
    }
    QFile f(tech.file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(queue) == queue.size());
    f.close();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(tech.db, server->port, 60, false));
  }
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (Technician &tech : technicians)
    threads.emplace_back([&ready, &tech] {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      tech.result =
          TransferServiceQueue(tech.db, true, tech.file, [&tech](const QString &s) { tech.lines << s; });
    });
  for (std::thread &t : threads) t.join();
  for (const Technician &tech : technicians) {
    EXPECT_EQ(tech.result.Sent, kRecords) << tech.lines.join(u'\n').toStdString();
    EXPECT_TRUE(tech.lines.isEmpty());
    EXPECT_FALSE(QFile::exists(tech.file));
  }
  QStringList notes;
  const QMap<QByteArray, int> keys = StoredKeys(&notes);
  EXPECT_EQ(keys.size(), 2 * kRecords);
  EXPECT_FALSE(keys.contains(QByteArray()));
  for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
  notes.sort();
  expected.sort();
  EXPECT_EQ(notes, expected);
}

// Two program copies sharing one program folder send the same queue file at
// once: neither ends the other's connection, every record is stored once,
// and a copy that meets a record the other is sending says so.
TEST_F(ServiceQueueTransfer, TwoCopiesSendingOneQueueAtOnceEndNoConnectionAndStoreEachRecordOnce) {
  constexpr int kRecords = 5;
  // Inserts that take a while, as on a busy server: the copies meet on a
  // record while the other one sends it.
  ASSERT_TRUE(
      db.ExecQuery(QByteArray("CREATE TRIGGER STATIONS_SLOW BEFORE INSERT ON STATIONS FOR EACH ROW "
                              "SET @qx_slow = SLEEP(0.1)")))
      << db.GetErrorText().toStdString();
  const struct {
    const char *name;
    bool keyed;  // an earlier transfer left the records, which may be stored
  } cases[] = {{"records an earlier transfer left", true}, {"records as the program queues them", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db.ExecQuery(QByteArray("DELETE FROM STATIONS")));
    QFile::remove(file);
    QStringList expected;
    for (int i = 0; i < kRecords; ++i) {
      TServiceCheckIn d;
      d.VyrCislo = 4194561;
      d.Params = params;
      d.Notes = u"copy %1"_s.arg(i);
      expected << d.Notes;
      const QByteArray record = ServiceInsertStatement(d);
      ASSERT_TRUE(
          QueueServiceStatement(file, c.keyed ? *WithQueuedInsertKey(record, NewServiceQueueKey()) : record));
    }
    struct Copy {
      TMyDB db;
      QStringList lines;
      TTransferResult result;
      QByteArray id;
    } copies[2];
    for (Copy &copy : copies) {
      ASSERT_NO_FATAL_FAILURE(ConnectTo(copy.db, server->port, 30, false));
      copy.id = centraltest::Rows(copy.db, "SELECT CONNECTION_ID()").value(0).value(0);
    }
    auto run = [this](Copy &copy) {
      copy.result = TransferServiceQueue(copy.db, true, file, [&copy](const QString &s) { copy.lines << s; });
    };
    std::atomic<int> ready{0};
    std::thread first([&] {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      run(copies[0]);
    });
    std::thread second([&] {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      run(copies[1]);
    });
    first.join();
    second.join();

    QStringList said;
    for (Copy &copy : copies) {
      EXPECT_EQ(copy.result.Sent, kRecords) << copy.lines.join(u'\n').toStdString();
      // Still the session it started with, and it ended none.
      EXPECT_EQ(centraltest::Rows(copy.db, "SELECT CONNECTION_ID()").value(0).value(0), copy.id);
      EXPECT_EQ(centraltest::Rows(copy.db, "SHOW SESSION STATUS LIKE 'Com_kill'").value(0).value(1), "0");
      said << copy.lines;
    }
    for (const QString &l : std::as_const(said))
      EXPECT_TRUE(l.contains(u"sent by another connection"_s)) << l.toStdString();
    EXPECT_FALSE(said.isEmpty()) << "neither copy met the other";
    EXPECT_FALSE(QFile::exists(file));
    QStringList notes;
    const QMap<QByteArray, int> keys = StoredKeys(&notes);
    EXPECT_EQ(keys.size(), kRecords);
    for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
    notes.sort();
    EXPECT_EQ(notes, expected);
  }
}

// A program copy of its own, for the test below: connects, says "ready",
// sends the queue file it is named once told "go", and prints what it said
// and how many records it counted as stored.
TEST(ServiceQueueCopy, Child) {
  const QString file = qEnvironmentVariable("QX_SERVICE_QUEUE_COPY");
  if (file.isEmpty()) GTEST_SKIP() << "run by TwoCopiesReadingAQueueWithoutKeysAtOnceStoreEachRecordOnce";
  ASSERT_TRUE(LoadMySqlLibrary());
  const testsupport::MariaDbServer *server = testsupport::TestMariaDb();
  ASSERT_NE(server, nullptr);
  TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, *server)) << db.GetErrorText().toStdString();
  std::cout << "ready" << std::endl;
  std::string go;
  ASSERT_TRUE(std::getline(std::cin, go));
  const TTransferResult r = TransferServiceQueue(
      db, true, file, [](const QString &s) { std::cout << "said " << s.toStdString() << '\n'; });
  std::cout << "sent " << r.Sent << std::endl;
}

// Two program copies, each a process of its own, send a queue that an
// earlier version of the program wrote, without keys, at the same moment:
// whichever keys the records first, the other sends them under the same
// keys.
TEST_F(ServiceQueueTransfer, TwoCopiesReadingAQueueWithoutKeysAtOnceStoreEachRecordOnce) {
  constexpr int kRecords = 5;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    ASSERT_TRUE(db.ExecQuery(QByteArray("DELETE FROM STATIONS")));
    QByteArray queue;
    QStringList expected;
    for (int i = 0; i < kRecords; ++i) {
      TServiceCheckIn d;
      d.VyrCislo = 4194561;
      d.Params = params;
      d.Notes = u"round %1 record %2"_s.arg(round).arg(i);
      expected << d.Notes;
      queue += ServiceQueueEntry(ServiceInsertStatement(d));
    }
    ASSERT_NO_FATAL_FAILURE(testsupport::WriteFile(file, queue));
    QProcess copies[2];
    QByteArray out[2];
    for (QProcess &copy : copies) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(u"QX_SERVICE_QUEUE_COPY"_s, file);
      env.remove(u"GTEST_TOTAL_SHARDS"_s);
      env.remove(u"GTEST_SHARD_INDEX"_s);
      copy.setProcessEnvironment(env);
      copy.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=ServiceQueueCopy.Child"_s});
      ASSERT_TRUE(copy.waitForStarted()) << testsupport::ProcessEnd(copy);
    }
    auto gather = [&] {
      for (int i = 0; i < 2; ++i) out[i] += copies[i].readAllStandardOutput();
    };
    const bool ready = testsupport::WaitUntil(
        [&] {
          gather();
          return out[0].contains("ready\n") && out[1].contains("ready\n");
        },
        60000);
    for (int i = 0; i < 2 && !ready; ++i)
      ADD_FAILURE() << testsupport::ProcessReport(copies[i], copies[i].readAllStandardError(), out[i]);
    ASSERT_TRUE(ready);
    // Both told at once: a write waits in its buffer until it is pushed.
    for (QProcess &copy : copies) copy.write("go\n");
    for (QProcess &copy : copies) copy.waitForBytesWritten(10000);
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(copies[i].waitForFinished(120000));
      gather();
      ASSERT_TRUE(copies[i].exitStatus() == QProcess::NormalExit && copies[i].exitCode() == 0)
          << testsupport::ProcessReport(copies[i], copies[i].readAllStandardError(), out[i]);
      ASSERT_TRUE(out[i].contains("\nsent ")) << out[i].toStdString();
      // Nothing refused, nothing lost: at most a record met that the other sent.
      for (const QByteArray &line : out[i].split('\n'))
        if (line.startsWith("said "))
          EXPECT_TRUE(line.contains("sent by another connection")) << line.toStdString();
    }
    EXPECT_FALSE(QFile::exists(file));
    QStringList notes;
    const QMap<QByteArray, int> keys = StoredKeys(&notes);
    EXPECT_EQ(keys.size(), kRecords);
    for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
    notes.sort();
    EXPECT_EQ(notes, expected) << out[0].toStdString() << out[1].toStdString();
  }
}

// A third copy queues records while a transfer runs, its insert held up by
// the server: they stay in the file, never sent, and the records the
// transfer stored go from it.
TEST_F(ServiceQueueTransfer, RecordsQueuedWhileATransferRunsAreKept) {
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(Queue(u"sent %1"_s.arg(i)));
  TMyDB blocker, copy;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(blocker, server->port, 60, false));
  ASSERT_NO_FATAL_FAILURE(ConnectTo(copy, server->port, 60, false));
  ASSERT_TRUE(blocker.ExecQuery(QByteArray("LOCK TABLES STATIONS READ")));
  const QByteArray inserting =
      "SELECT 1 FROM information_schema.PROCESSLIST WHERE INFO LIKE 'INSERT%' AND ID = " +
      centraltest::Rows(copy, "SELECT CONNECTION_ID()").value(0).value(0);
  TTransferResult r;
  QStringList said;
  std::thread transfer(
      [&] { r = TransferServiceQueue(copy, true, file, [&said](const QString &s) { said << s; }); });
  const bool waits =
      testsupport::WaitUntil([&] { return !centraltest::Rows(db, inserting.constData()).isEmpty(); }, 60000);
  if (waits) {
    ASSERT_NO_FATAL_FAILURE(Queue(u"queued meanwhile 1"_s));
    ASSERT_NO_FATAL_FAILURE(Queue(u"queued meanwhile 2"_s));
  }
  EXPECT_TRUE(blocker.ExecQuery(QByteArray("UNLOCK TABLES")));
  transfer.join();
  ASSERT_TRUE(waits) << "the transfer's insert never waited for the table";
  EXPECT_EQ(r.Sent, 3) << said.join(u'\n').toStdString();
  EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
  // Only the records queued meanwhile are left, still never sent.
  const QList<QByteArray> left = ParseServiceQueue(ReadFile(file));
  ASSERT_EQ(left.size(), 2) << ReadFile(file).left(200).toStdString();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(left[i].endsWith(",'queued meanwhile " + QByteArray::number(i + 1) + "')"));
    EXPECT_TRUE(QueuedInsertUnsent(left[i]));
  }
  EXPECT_EQ(TransferOnASoundLine().Sent, 2) << lines.join(u'\n').toStdString();
  EXPECT_FALSE(QFile::exists(file));
  QStringList notes;
  const QMap<QByteArray, int> keys = StoredKeys(&notes);
  EXPECT_EQ(keys.size(), 5);
  for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
  EXPECT_EQ(notes, (QStringList{u"sent 0"_s, u"sent 1"_s, u"sent 2"_s, u"queued meanwhile 1"_s,
                                u"queued meanwhile 2"_s}));
}

// The queue file is put back from a copy made before a transfer (a backup
// restored, a folder copied back): its records, still marked as never sent,
// are found stored and go from the file; a record queued after it is
// stored. Each is stored once.
TEST_F(ServiceQueueTransfer, AQueuePutBackFromACopyStoresNoRecordTwice) {
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(Queue(u"checked in %1"_s.arg(i)));
  const QString copy = dir.filePath(u"copy.Ofl"_s);
  ASSERT_TRUE(QFile::copy(file, copy));
  TTransferResult r = TransferOnASoundLine();
  EXPECT_EQ(r.Sent, 3) << lines.join(u'\n').toStdString();
  const quint32 firstId = r.FirstId;
  EXPECT_FALSE(QFile::exists(file));

  ASSERT_TRUE(QFile::copy(copy, file));
  ASSERT_NO_FATAL_FAILURE(Queue(u"checked in later"_s));
  r = TransferOnASoundLine();
  EXPECT_EQ(r.Attempts, 4);
  EXPECT_EQ(r.Sent, 4) << lines.join(u'\n').toStdString();
  EXPECT_EQ(r.FirstId, firstId);  // the rows listed start at the first record
  EXPECT_FALSE(QFile::exists(file));
  QStringList notes;
  const QMap<QByteArray, int> keys = StoredKeys(&notes);
  EXPECT_EQ(keys.size(), 4);
  for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
  EXPECT_EQ(notes,
            (QStringList{u"checked in 0"_s, u"checked in 1"_s, u"checked in 2"_s, u"checked in later"_s}));
}

// A copy whose line stalls in the middle of an insert looks idle to the
// server, and another copy that meets its records ends it and stores them.
// When the stalled copy then learns its line is lost, it puts none of them
// back into the file: only what it stored goes, and the file is gone.
TEST_F(ServiceQueueTransfer, ACopyWhoseLineStallsPutsNothingStoredBackIntoTheFile) {
  for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(Queue(u"stalled %1"_s.arg(i)));
  centraltest::CutPlan plan;
  plan.marker = "INSERT INTO STATIONS";
  plan.occurrence = 2;
  plan.then.clear();
  plan.lost = centraltest::CutPlan::Lost::Late;
  centraltest::CuttingProxy proxy(server->port, plan);
  TMyDB stalled, other;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(stalled, proxy.port(), 60, false));
  ASSERT_TRUE(stalled.ExecQuery(QByteArray("SET SESSION net_read_timeout = 600")));
  TTransferResult first;
  QStringList firstLines;
  std::thread transfer(
      [&] { first = TransferServiceQueue(stalled, true, file, [&](const QString &s) { firstLines << s; }); });
  const bool stalls = testsupport::WaitUntil([&] { return proxy.cut(); }, 60000);
  if (stalls) {
    ASSERT_NO_FATAL_FAILURE(ConnectTo(other, server->port, 60, false));
    const TTransferResult second = TransferServiceQueue(other, true, file, status);
    EXPECT_EQ(second.Sent, 5) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(file));
  }
  // The line comes back to life: the stalled copy's bytes reach a server
  // that has ended its session.
  proxy.HandOverHeld();
  transfer.join();
  ASSERT_TRUE(stalls) << "the first copy's second insert was never held";
  EXPECT_TRUE(testsupport::WaitUntil([&] { return proxy.handedOver(); }, 60000));
  EXPECT_FALSE(proxy.heldAnswered());
  EXPECT_EQ(first.Sent, 1) << firstLines.join(u'\n').toStdString();
  EXPECT_FALSE(QFile::exists(file)) << ReadFile(file).left(300).toStdString();
  QStringList notes;
  const QMap<QByteArray, int> keys = StoredKeys(&notes);
  EXPECT_EQ(keys.size(), 5);
  for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
  EXPECT_EQ(notes,
            (QStringList{u"stalled 0"_s, u"stalled 1"_s, u"stalled 2"_s, u"stalled 3"_s, u"stalled 4"_s}));
}

// A copy whose insert the server holds up (a lock on the table) is alive: a
// second copy that meets its record waits, and leaves the record to it
// rather than end its connection.
TEST_F(ServiceQueueTransfer, ALiveCopyWhoseInsertIsSlowIsNeverEnded) {
  for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(Queue(u"slow %1"_s.arg(i)));
  struct Copy {
    TMyDB db;
    QByteArray id;
    TTransferResult result;
    QStringList lines;
    std::atomic<bool> said{false};
  } copies[2];
  for (Copy &c : copies) {
    ASSERT_NO_FATAL_FAILURE(ConnectTo(c.db, server->port, 60, false));
    c.id = centraltest::Rows(c.db, "SELECT CONNECTION_ID()").value(0).value(0);
  }
  auto run = [this](Copy &c) {
    c.result = TransferServiceQueue(c.db, true, file, [&c](const QString &s) {
      c.lines << s;
      c.said = true;
    });
  };
  auto session = [&](const Copy &c, const char *condition) {
    return !centraltest::Rows(
                db,
                ("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + c.id + condition).constData())
                .isEmpty();
  };
  TMyDB blocker;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(blocker, server->port, 60, false));
  ASSERT_TRUE(blocker.ExecQuery(QByteArray("LOCK TABLES STATIONS READ")));
  std::thread first([&] { run(copies[0]); });
  const bool slow =
      testsupport::WaitUntil([&] { return session(copies[0], " AND INFO LIKE 'INSERT%'"); }, 60000);
  std::thread second([&] { run(copies[1]); });
  // The second copy gives up on the record the first one sends, or (as it
  // must not) ends the first one's connection.
  const bool over =
      slow && testsupport::WaitUntil([&] { return copies[1].said || !session(copies[0], ""); }, 120000);
  EXPECT_TRUE(blocker.ExecQuery(QByteArray("UNLOCK TABLES")));
  first.join();
  second.join();
  ASSERT_TRUE(slow) << "the first copy's insert never waited for the table";
  EXPECT_TRUE(over);

  EXPECT_EQ(centraltest::Rows(copies[0].db, "SELECT CONNECTION_ID()").value(0).value(0), copies[0].id);
  EXPECT_EQ(centraltest::Rows(copies[1].db, "SHOW SESSION STATUS LIKE 'Com_kill'").value(0).value(1), "0");
  EXPECT_EQ(copies[0].result.Sent, 2) << copies[0].lines.join(u'\n').toStdString();
  EXPECT_TRUE(copies[0].lines.isEmpty()) << copies[0].lines.join(u'\n').toStdString();
  EXPECT_FALSE(copies[1].lines.isEmpty());
  for (const QString &l : std::as_const(copies[1].lines))
    EXPECT_TRUE(l.contains(u"sent by another connection"_s)) << l.toStdString();
  EXPECT_FALSE(QFile::exists(file));
  const QMap<QByteArray, int> keys = StoredKeys();
  EXPECT_EQ(keys.size(), 2);
  for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
}

// A copy on a slow uplink takes several seconds to hand each insert to the
// server, which shows its session as idle meanwhile: a second copy that
// meets its records waits for it, finds them stored, and never ends it.
TEST_F(ServiceQueueTransfer, ACopyUploadingALargeInsertOverASlowLineIsWaitedForNotEnded) {
  // About 40 KB a statement, some five seconds each at 8 KB a second.
  params = QByteArray(30000, '\x5a');
  for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(Queue(u"uploaded %1"_s.arg(i)));
  const QList<QByteArray> queued = ParseServiceQueue(ReadFile(file));
  ASSERT_EQ(queued.size(), 2);
  centraltest::ThrottlingProxy line(server->port, 8000);
  struct Copy {
    TMyDB db;
    QByteArray id;
    TTransferResult result;
    QStringList lines;
  } slow, fast;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(slow.db, line.port(), 60, false));
  ASSERT_NO_FATAL_FAILURE(ConnectTo(fast.db, server->port, 60, false));
  for (Copy *c : {&slow, &fast}) c->id = centraltest::Rows(c->db, "SELECT CONNECTION_ID()").value(0).value(0);
  auto run = [this](Copy &c) {
    c.result = TransferServiceQueue(c.db, true, file, [&c](const QString &s) { c.lines << s; });
  };
  // The slow copy holds the first record's key and has been sending its
  // insert for a second: the server sees it idle.
  const QByteArray uploading = "SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + slow.id +
                               " AND ID = IS_USED_LOCK(" + db.Quote(QueuedInsertLockName(queued[0])) +
                               ") AND COMMAND = 'Sleep' AND TIME >= 1";
  std::thread first([&] { run(slow); });
  const bool meanwhile =
      testsupport::WaitUntil([&] { return !centraltest::Rows(db, uploading.constData()).isEmpty(); }, 60000);
  std::thread second([&] {
    if (meanwhile) run(fast);
  });
  first.join();
  second.join();
  ASSERT_TRUE(meanwhile) << "the slow copy's insert was never seen on its way";

  EXPECT_EQ(centraltest::Rows(fast.db, "SHOW SESSION STATUS LIKE 'Com_kill'").value(0).value(1), "0");
  EXPECT_EQ(centraltest::Rows(slow.db, "SELECT CONNECTION_ID()").value(0).value(0), slow.id);
  EXPECT_EQ(slow.result.Sent, 2) << slow.lines.join(u'\n').toStdString();
  EXPECT_TRUE(slow.lines.isEmpty()) << slow.lines.join(u'\n').toStdString();
  for (const QString &l : std::as_const(fast.lines))
    EXPECT_TRUE(l.contains(u"sent by another connection"_s)) << l.toStdString();
  EXPECT_FALSE(QFile::exists(file));
  const QMap<QByteArray, int> keys = StoredKeys();
  EXPECT_EQ(keys.size(), 2);
  for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
}

// An account that may not add the key's index still stores a record that
// may be stored already, by reading the table, and tells why.
TEST_F(ServiceQueueTransfer, WithoutTheRightToAddTheKeysIndexTheTableIsRead) {
  TMyDB owner;
  ASSERT_NO_FATAL_FAILURE(ConnectOwner(owner));
  for (const QByteArray &q :
       {QByteArray("DROP USER IF EXISTS 'qx_plain'@'127.0.0.1'"),
        QByteArray("CREATE USER 'qx_plain'@'127.0.0.1' IDENTIFIED BY 'plain'"),
        "GRANT SELECT, INSERT ON " + server->db.toUtf8() + ".STATIONS TO 'qx_plain'@'127.0.0.1'"})
    ASSERT_TRUE(owner.ExecQuery(q)) << q.constData() << owner.GetErrorText().toStdString();
  TServiceCheckIn d;
  d.VyrCislo = 4194561;
  d.Params = params;
  d.Notes = u"plain"_s;
  // Keyed and not marked as never sent: its answer may have been lost.
  const QByteArray keyed = *WithQueuedInsertKey(ServiceInsertStatement(d), NewServiceQueueKey());
  ASSERT_NO_FATAL_FAILURE(testsupport::WriteFile(file, ServiceQueueEntry(keyed)));
  TMyDB limited;
  ASSERT_TRUE(limited.Connect(server->host.toUtf8(), server->port, 60, "qx_plain", "plain", false,
                              server->db.toUtf8()))
      << limited.GetErrorText().toStdString();
  const TTransferResult r = TransferServiceQueue(limited, true, file, status);
  limited.Disconnect();
  EXPECT_TRUE(owner.ExecQuery(QByteArray("DROP USER 'qx_plain'@'127.0.0.1'")));
  EXPECT_EQ(r.Sent, 1) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(r.NoKeyIndex.contains(u"ALTER command denied"_s)) << r.NoKeyIndex.toStdString();
  EXPECT_TRUE(centraltest::Rows(db,
                                "SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                "DATABASE() AND TABLE_NAME = 'STATIONS' AND INDEX_NAME = 'QX_SERVICE_KEY'")
                  .isEmpty());
  EXPECT_EQ(StoredKeys().value(QueuedInsertKey(keyed)), 1);
  EXPECT_FALSE(QFile::exists(file));
}

TEST(ServiceQueue, OwnInsertsAreWrittenAgainFromTheirValues) {
  TServiceCheckIn d;
  d.VyrCislo = 12;
  d.Na = {1, 2, 3, 4, 5, 6, 7, 8, -9};
  d.StatAir = QByteArray(300, '\x7f');
  d.Journal = QByteArray("j");
  d.Notes = u"tab\there, 'quote' and \\"_s;
  const QByteArray q = ServiceInsertStatement(d);
  TMyDB offline;  // texts rebuilt as hexadecimal literals
  const std::optional<QByteArray> again = RebuildQueuedInsert(offline, q);
  ASSERT_TRUE(again.has_value());
  // The notes' own bytes, whatever the queue's escaping made of them.
  EXPECT_TRUE(again->endsWith(",X'" + QByteArray("tab\there, 'quote' and \\").toHex() + "')"));
  EXPECT_TRUE(again->startsWith("INSERT INTO STATIONS (MES_DATE,UNI_ADDR,"));
  EXPECT_TRUE(again->contains(",12,1,2,3,4,5,6,7,8,-9,0,"));
  EXPECT_FALSE(RebuildQueuedInsert(offline, q.left(q.size() - 1)).has_value());
  EXPECT_FALSE(RebuildQueuedInsert(offline, QByteArray(q).replace(",12,", ",012,")).has_value());

  // A check-in's own time goes as it was written; nothing else stands there.
  const QByteArray dated = WithQueuedInsertTime(q, QDateTime(QDate(2025, 1, 15), QTime(13, 30, 5))).value();
  EXPECT_TRUE(dated.contains("VALUES ('2025-01-15 13:30:05',12,"));
  EXPECT_TRUE(RebuildQueuedInsert(offline, dated).value_or("").contains("VALUES ('2025-01-15 13:30:05',12,"));
  for (const char *forged : {"'2025-01-15 13:30:05' OR 1", "'2025-02-30 13:30:05'", "'2025-01-15 3:30:05'",
                             "SYSDATE()", "'2025-01-15 13:30:05'-1", "''"})
    EXPECT_FALSE(RebuildQueuedInsert(offline, QByteArray(dated).replace("'2025-01-15 13:30:05'", forged)))
        << forged;
}
