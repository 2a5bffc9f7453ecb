// Blob texts, packed extended configurations and the offline queue with
// its transfer to the real MariaDB server.
#include "maintenance/servicedata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "maintenance/centralregistry.h"
#include "maintenance/cuttingproxy.h"
#include "maintenance/servicerecords.h"
#include "network/tdbxml.h"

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
    QByteArray create =
        "CREATE TEMPORARY TABLE STATIONS (ID INT AUTO_INCREMENT PRIMARY KEY, MES_DATE DATETIME, UNI_ADDR INT";
    for (int i = 1; i <= 9; ++i)
      create += ",NET_ADDR" + QByteArray::number(i) + " INT,AR" + QByteArray::number(i) + " INT";
    // NOTES is short, so a long note fails the way a full disk would.
    create +=
        ",PARAMS MEDIUMTEXT,EXTCONF MEDIUMTEXT,STAT_AIR MEDIUMTEXT,STAT_PORT MEDIUMTEXT,LOG MEDIUMTEXT,"
        "NOTES VARCHAR(20))";
    ASSERT_TRUE(db.ExecQuery(create)) << db.GetErrorText().toStdString();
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
  EXPECT_EQ(TransferThrough(plan).Sent, 1) << lines.join(u'\n').toStdString();
  const QList<QByteArray> keys = QueuedKeys();
  ASSERT_EQ(keys.size(), 4);
  EXPECT_EQ(QSet<QByteArray>(keys.begin(), keys.end()).size(), 4);
  EXPECT_FALSE(keys.contains(QByteArray()));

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

// The request of one record reaches the server only after the client gave
// up on it and the next transfer, on a sound line, stored the records.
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
    ASSERT_TRUE(proxy.heldAnswered()) << "the server never answered the late request";
    QStringList notes;
    const QMap<QByteArray, int> keys = StoredKeys(&notes);
    EXPECT_EQ(notes.size(), 5);
    EXPECT_EQ(keys.size(), 5);
    EXPECT_FALSE(keys.contains(QByteArray()));
    for (auto k = keys.cbegin(); k != keys.cend(); ++k) EXPECT_EQ(k.value(), 1) << k.key().constData();
    for (const QString &n : notes) EXPECT_EQ(n, note);
  }
}

// Another copy of a record's insert runs at the moment the transfer sends
// it, in a transaction of its own: the transfer waits for it and finds its
// row, or the server picks the transfer as the victim of their deadlock and
// the record stays queued until the next one finds the row.
TEST_F(ServiceQueueTransfer, ACopyRunningAtTheSameMomentLeavesOneRow) {
  for (const bool deadlock : {false, true}) {
    SCOPED_TRACE(deadlock ? "deadlock" : "wait");
    ASSERT_TRUE(centraltest::CreateStationsTable(db)) << db.GetErrorText().toStdString();
    ASSERT_TRUE(db.ExecQuery(QByteArray("DROP TABLE IF EXISTS WEIGHT")));
    ASSERT_TRUE(db.ExecQuery(QByteArray("CREATE TABLE WEIGHT (V INT) ENGINE=InnoDB")));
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
    ASSERT_NO_FATAL_FAILURE(ConnectTo(other, server->port, 120, false));
    const std::optional<QByteArray> copy = QueuedInsertOnce(other, *keyed);
    ASSERT_TRUE(copy.has_value());
    ASSERT_TRUE(other.ExecQuery(QByteArray("START TRANSACTION")));
    if (deadlock) {
      // The other transaction has written more, so the transfer's is the one
      // the server undoes; it holds a share of the table's end first.
      ASSERT_TRUE(other.ExecQuery(QByteArray("INSERT INTO WEIGHT VALUES (1),(2),(3),(4),(5),(6),(7),(8)")));
      ASSERT_EQ(centraltest::Rows(other, "SELECT COUNT(*) FROM STATIONS LOCK IN SHARE MODE").size(), 1);
    } else {
      ASSERT_TRUE(other.ExecQuery(*copy)) << other.GetErrorText().toStdString();
    }
    const quint32 id = deadlock ? 0 : other.GetLastInsertID();

    TMyDB mine;
    ASSERT_NO_FATAL_FAILURE(ConnectTo(mine, server->port, 120, false));
    TTransferResult r;
    std::thread transfer([&] { r = TransferServiceQueue(mine, true, file, status); });
    // The transfer's insert has waited a while for the other transaction.
    bool waiting = false;
    for (int i = 0; i < 600 && !waiting; ++i) {
      waiting =
          !centraltest::Rows(db,
                             "SELECT 1 FROM information_schema.PROCESSLIST WHERE INFO LIKE 'INSERT INTO "
                             "STATIONS%' AND TIME >= 1")
               .isEmpty();
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(waiting);
    quint32 copyId = id;
    if (deadlock) {
      EXPECT_TRUE(other.ExecQuery(*copy)) << other.GetErrorText().toStdString();
      copyId = other.GetLastInsertID();
    }
    EXPECT_TRUE(other.ExecQuery(QByteArray("COMMIT")));
    transfer.join();
    ASSERT_NE(copyId, 0u);
    if (deadlock) {
      EXPECT_EQ(r.Sent, 0);
      EXPECT_EQ(lines.size(), 1);
      EXPECT_TRUE(lines.value(0).contains(u"Deadlock"_s)) << lines.value(0).toStdString();
      EXPECT_EQ(QueuedKeys().size(), 1);
      r = TransferServiceQueue(mine, true, file, status);
    }
    EXPECT_EQ(r.Sent, 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(r.FirstId, copyId);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(StoredKeys(), (QMap<QByteArray, int>{{QueuedInsertKey(*keyed), 1}}));
  }
  EXPECT_TRUE(db.ExecQuery(QByteArray("DROP TABLE IF EXISTS WEIGHT")));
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
}
