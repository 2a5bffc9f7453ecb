// The service records window in database mode, against table STATIONS of
// the real MariaDB server.
#include "maintenance/ui/tfevidservis.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "controls/ui/tnumedit.h"
#include "core/corelog.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "maintenance/centralregistry.h"
#include "maintenance/cuttingproxy.h"
#include "maintenance/servicedata.h"
#include "maintenance/servicerecords.h"
#include "maintenance/ui/recordsexits.h"
#include "support/logcapture.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

namespace {

// Watches the server's process list from a session of its own until a
// statement beginning with Start is there, i.e. waits on the server.
class StatementOnServer {
 public:
  StatementOnServer(const testsupport::MariaDbServer &server, const char *start)
      : watch_([this, &server,
                pattern = QByteArray("SELECT 1 FROM information_schema.PROCESSLIST WHERE INFO LIKE '") +
                          start + "%'"] {
          TMyDB watcher;
          if (!centraltest::Connect(watcher, server)) return;
          while (!over_ && !waiting_) {
            waiting_ = !centraltest::Rows(watcher, pattern).isEmpty();
            if (!waiting_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~StatementOnServer() {
    over_ = true;
    watch_.join();
  }
  bool Waiting() const { return waiting_; }

 private:
  std::atomic<bool> waiting_{false}, over_{false};
  std::thread watch_;
};

class ServiceRecords : public ::testing::Test, protected centraltest::CentralServer {
 protected:
  void SetUp() override {
    core::ResetState();
    ASSERT_NO_FATAL_FAILURE(ReachServer());
    TMyDB db;
    ASSERT_TRUE(centraltest::Connect(db, *server));
    ASSERT_TRUE(centraltest::CreateStationsTable(db)) << db.GetErrorText().toStdString();
    core::TParEvidServis &p = core::Settings.ParEvidServis;
    p.kEvSvsHostname = server->host + u':' + QString::number(server->port);
    p.kEvSvsUzivatel = server->user;
    p.kEvSvsHeslo = server->password;
    p.kEvSvsJmenoSQLDB = server->db;
    oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
  }
  void TearDown() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TfEvidServis *>(w)) w->close();
    QApplication::processEvents();
    QDir::setCurrent(oldDir);
    core::ResetState();
  }
  static TServiceCheckIn Station(quint32 serial, const QString &notes) {
    TServiceCheckIn d;
    d.VyrCislo = serial;
    d.Na = {0x1A2B, 0x8200, 0x0005};
    d.Ia = {7, 9, 0x20};
    d.Params = QByteArray("\x01\x02\x03\x00\xff", 5);
    d.StatAir = "rf";
    d.StatPort = QByteArray();
    d.Notes = notes;
    return d;
  }
  TfEvidServis *Window() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *s = qobject_cast<TfEvidServis *>(w); s && s->isVisible()) return s;
    return nullptr;
  }
  QStringList Lines(TfEvidServis *w) {
    auto *list = w->findChild<QListWidget *>(u"List"_s);
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
    return out;
  }
  QStringList Row(TfEvidServis *w, int r) {
    auto *g = w->findChild<QTableWidget *>(u"Grid"_s);
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c) out.append(g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
  }
  static void Click(QWidget *w, const char *name) {
    QTest::mouseClick(w->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
  }
  // Inserts one check-in through a window of its own.
  void CheckIn(const TServiceCheckIn &d, int mode) {
    TfEvidServis w;
    w.PrepareCheckIn();
    w.Data = d;
    w.findChild<QComboBox *>(u"chRezim"_s)->setCurrentIndex(mode);
    w.findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(d.Notes);
    w.findChild<QPushButton *>(u"butVlozit"_s)->setEnabled(true);
    w.show();
    Click(&w, "butVlozit");
    lastLines = Lines(&w);
    lastRow = Row(&w, w.findChild<QTableWidget *>(u"Grid"_s)->rowCount() - 1);
    w.close();
  }

  QTemporaryDir dir;
  QString oldDir;
  QStringList lastLines, lastRow;
  testsupport::ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(ServiceRecords, AnOnlineInsertIsListedAndItsNotesSurviveQuotesAndBackslashes) {
  const QString notes = u"it's \\ fine; 'x' Žluť"_s;
  CheckIn(Station(123456, notes), 0);
  EXPECT_TRUE(lastLines.contains(u"Connecting SQL... ok"_s)) << lastLines.join(u'|').toStdString();
  EXPECT_TRUE(lastLines.contains(u"Record added to database"_s));
  // Entry 2 has NA 0x8200 and entries 4..9 NA 0: empty cells; no journal.
  QStringList expected = {u"1"_s, lastRow.value(1), u"123456"_s, u"No"_s,   u"1A2B"_s,
                          u"7"_s, QString(),        QString(),   u"0005"_s, u"32"_s};
  for (int i = 4; i <= 9; ++i) expected << QString() << QString();
  EXPECT_EQ(lastRow, expected);
  EXPECT_FALSE(lastRow.value(1).isEmpty());

  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->findChild<QPlainTextEdit *>(u"Memo1"_s)->toPlainText(), notes);
  // The stored data come back unchanged.
  TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, *server));
  ASSERT_TRUE(db.ExecQuery(QByteArray("SELECT PARAMS, STAT_PORT, LOG FROM STATIONS")));
  MYSQL_RES *r = db.StoreResult();
  auto row = db.FetchRow(r);
  ASSERT_TRUE(row);
  EXPECT_EQ(DecodeServiceBlob(row->value(0)), QByteArray("\x01\x02\x03\x00\xff", 5));
  EXPECT_EQ(row->value(1), EncodeServiceBlob({}, "STAT_PORT"));
  EXPECT_TRUE(row->value(2).isEmpty());
  db.FreeMyResult(r);

  // Changing the notes writes them to the selected row.
  w->findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(u"new 'one'"_s);
  Click(w, "butUpdatePozn");
  EXPECT_EQ(Lines(w).last(), u"Updating ... ok"_s);
  ASSERT_TRUE(db.ExecQuery(QByteArray("SELECT NOTES FROM STATIONS WHERE ID = 1")));
  r = db.StoreResult();
  EXPECT_EQ(db.FetchRow(r).value_or(QList<QByteArray>{}).value(0), QByteArray("new 'one'"));
  db.FreeMyResult(r);
}

// The line breaks after the server stored the check-in but before its
// answer came: the window says so, and Insert pressed again, online or
// offline with the queue sent later, stores nothing more; online it lists
// the record the first press stored.
TEST_F(ServiceRecords, AnOnlineInsertWhoseAnswerWasLostIsStoredOnceWhenInsertedAgain) {
  for (const int againMode : {0, 1}) {
    SCOPED_TRACE(againMode);
    TMyDB db;
    ASSERT_TRUE(centraltest::Connect(db, *server));
    ASSERT_TRUE(centraltest::CreateStationsTable(db)) << db.GetErrorText().toStdString();
    // The line is compressed: the insert is known by its size, its
    // configuration being far larger than a login or a ping.
    centraltest::CutPlan plan;
    plan.minRequest = 3000;
    centraltest::CuttingProxy proxy(server->port, plan);
    core::Settings.ParEvidServis.kEvSvsHostname = server->host + u':' + QString::number(proxy.port());
    TfEvidServis w;
    w.PrepareCheckIn();
    w.Data = Station(4711, u"once"_s);
    w.Data.Params.clear();
    for (quint32 i = 0, x = 1; i < 6000; ++i)
      w.Data.Params.append(char((x = x * 1103515245u + 12345u) >> 24));
    w.findChild<QComboBox *>(u"chRezim"_s)->setCurrentIndex(0);
    w.findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(u"once"_s);
    w.findChild<QPushButton *>(u"butVlozit"_s)->setEnabled(true);
    w.show();
    Click(&w, "butVlozit");
    ASSERT_TRUE(proxy.cut());
    EXPECT_TRUE(Lines(&w).last().startsWith(u"Error: "_s)) << Lines(&w).join(u'|').toStdString();
    ASSERT_TRUE(w.findChild<QPushButton *>(u"butVlozit"_s)->isEnabled());

    w.findChild<QComboBox *>(u"chRezim"_s)->setCurrentIndex(againMode);
    Click(&w, "butVlozit");
    if (againMode == 0) {
      EXPECT_TRUE(Lines(&w).contains(u"Record added to database"_s)) << Lines(&w).join(u'|').toStdString();
    } else {
      EXPECT_EQ(Lines(&w).last(), u"Station data saved to local disc"_s);
      const TTransferResult sent =
          TransferServiceQueue(db, true, ServiceQueueFileName(), [](const QString &) {});
      EXPECT_EQ(sent.Sent, 1);
      EXPECT_FALSE(QFile::exists(ServiceQueueFileName()));
    }
    const QList<QList<QByteArray>> rows = centraltest::Rows(db, "SELECT ID, NOTES FROM STATIONS");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(1), QByteArray("once"));
    if (againMode == 0)
      EXPECT_EQ(Row(&w, w.findChild<QTableWidget *>(u"Grid"_s)->rowCount() - 1).value(0),
                QString::fromLatin1(rows[0].value(0)));
    EXPECT_FALSE(w.findChild<QPushButton *>(u"butVlozit"_s)->isEnabled());
  }
}

TEST_F(ServiceRecords, FindCombinesTheFilledFieldsAndANoMatchKeepsTheGrid) {
  CheckIn(Station(111, u"a"_s), 0);
  CheckIn(Station(222, u"b"_s), 0);
  TServiceCheckIn third = Station(333, u"c"_s);
  third.Na = {0x0044};
  third.Ia = {5};
  CheckIn(third, 0);
  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  auto *grid = w->findChild<QTableWidget *>(u"Grid"_s);
  EXPECT_EQ(grid->rowCount(), 3);
  auto *serial = w->findChild<controls::TNumEdit *>(u"eVyrCislo"_s);
  auto *na = w->findChild<controls::TNumEdit *>(u"eAs"_s);
  auto *ia = w->findChild<controls::TNumEdit *>(u"eAR"_s);
  const struct {
    const char *serial, *na, *ia;
    QStringList ids;
  } cases[] = {
      {"222", "", "", {u"2"_s}},   {"", "1A2B", "", {u"1"_s, u"2"_s}},     {"", "", "32", {u"1"_s, u"2"_s}},
      {"333", "44", "", {u"3"_s}}, {"", "", "", {u"1"_s, u"2"_s, u"3"_s}},  // nothing filled: every row
  };
  for (const auto &c : cases) {
    serial->setText(QString::fromLatin1(c.serial));
    na->setText(QString::fromLatin1(c.na));
    ia->setText(QString::fromLatin1(c.ia));
    Click(w, "butHledat");
    QStringList ids;
    for (int r = 0; r < grid->rowCount(); ++r) ids.append(Row(w, r).value(0));
    EXPECT_EQ(ids, c.ids) << c.serial << "/" << c.na << "/" << c.ia;
  }
  serial->setText(u"999"_s);
  Click(w, "butHledat");
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(Lines(w).last(), u"Checking data ... nok"_s);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, u"No record found for given condition."_s);
  // A serial number that tries to break out of its text finds nothing.
  serial->setText(u"1' OR '1'='1"_s);
  Click(w, "butHledat");
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(Lines(w).last(), u"Checking data ... nok"_s);
}

// The journal and the notes go by the current row: a Ctrl+click on it
// leaves it highlighted, so the record acted on is the one the user sees.
TEST_F(ServiceRecords, ACtrlClickLeavesTheRecordActedOnHighlighted) {
  CheckIn(Station(111, u"a"_s), 0);
  CheckIn(Station(222, u"b"_s), 0);
  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  auto *grid = w->findChild<QTableWidget *>(u"Grid"_s);
  ASSERT_EQ(grid->rowCount(), 2);
  const QPoint at = grid->visualItemRect(grid->item(0, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, {}));
}

// A search the server refuses says why; it is no answer that nothing
// matches, and the grid keeps its rows.
TEST_F(ServiceRecords, ARefusedSearchSaysWhyInsteadOfNoRecordFound) {
  CheckIn(Station(111, u"a"_s), 0);
  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  TMyDB holder;
  ASSERT_TRUE(centraltest::Connect(holder, *server));
  ASSERT_TRUE(holder.ExecQuery(QByteArray("RENAME TABLE STATIONS TO STATIONS_AWAY")));
  dialogs.messages.clear();
  for (const char *button : {"butHledat", "butVse"}) {
    SCOPED_TRACE(button);
    Click(w, button);
    const QStringList lines = Lines(w);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], u"Checking data ... nok"_s);
    EXPECT_TRUE(lines.last().startsWith(u"Error: "_s) && lines.last().contains(u"STATIONS"_s))
        << lines.last().toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
    EXPECT_EQ(Row(w, 0).value(2), u"111"_s);
  }
  ASSERT_TRUE(holder.ExecQuery(QByteArray("RENAME TABLE STATIONS_AWAY TO STATIONS")));
}

TEST_F(ServiceRecords, TheAddressFieldsTakeAtMostFourDigits) {
  TfEvidServis w;
  w.PrepareCheckOut(false);
  w.show();
  const struct {
    const char *field, *typed, *kept;
  } cases[] = {
      {"eAs", "FFFF0", "FFFF"}, {"eAs", "12345", "1234"}, {"eAR", "70000", "7000"}, {"eAR", "99999", "9999"}};
  for (const auto &c : cases) {
    auto *edit = w.findChild<controls::TNumEdit *>(QString::fromLatin1(c.field));
    edit->clear();
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text().toStdString(), c.kept) << c.field << " " << c.typed;
  }
}

TEST_F(ServiceRecords, TheJournalIsStoredAndShownThroughTheJournalWindow) {
  QList<QByteArray> shown;
  QList<quint32> of;
  SetServiceJournal({nullptr, [&](const QByteArray &raw, quint32 serial) {
                       shown.append(raw);
                       of.append(serial);
                     }});
  TServiceCheckIn d = Station(5, u"j"_s);
  d.Journal = QByteArray("\x10\x00\x20journal", 10);
  CheckIn(d, 0);
  EXPECT_EQ(lastRow.value(3), u"Yes"_s);
  CheckIn(Station(6, u"none"_s), 0);
  EXPECT_EQ(lastRow.value(3), u"No"_s);

  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  auto *journal = w->findChild<QPushButton *>(u"butZurnal"_s);
  ASSERT_TRUE(journal->isVisible() && journal->isEnabled());
  Click(w, "butZurnal");
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], *d.Journal);
  EXPECT_EQ(of, QList<quint32>{5});  // the record's station
  SetServiceJournal({});
}

TEST_F(ServiceRecords, OfflineCheckInsAreQueuedAndTransferredLater) {
  CheckIn(Station(11, u"one"_s), 1);
  EXPECT_EQ(lastLines.last(), u"Station data saved to local disc"_s);
  CheckIn(Station(12, u"two"_s), 1);
  EXPECT_EQ(core::Settings.ParObec.kRezimEvid, 1);
  QFile queue(dir.filePath(u"SERVICE_SQL.Ofl"_s));
  ASSERT_TRUE(queue.exists());

  TransferOfflineServiceData();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  const QStringList lines = Lines(w);
  EXPECT_TRUE(lines.contains(u"To SQL database tranferred 2 station(s)"_s)) << lines.join(u'|').toStdString();
  EXPECT_FALSE(queue.exists());
  EXPECT_EQ(Row(w, 0).value(2), u"11"_s);
  EXPECT_EQ(Row(w, 1).value(2), u"12"_s);
  w->close();

  // Without a queue there is only the message.
  TransferOfflineServiceData();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(dialogs.messages.last().text, u"No offline data"_s);

  // A server that refuses the account keeps the queue as it was.
  CheckIn(Station(13, u"three"_s), 1);
  ASSERT_TRUE(queue.open(QIODevice::ReadOnly));
  const QByteArray before = queue.readAll();
  queue.close();
  core::Settings.ParEvidServis.kEvSvsHeslo = u"wrong"_s;
  TransferOfflineServiceData();
  w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Lines(w).contains(u"Can not transfer any station"_s));
  ASSERT_TRUE(queue.open(QIODevice::ReadOnly));
  EXPECT_EQ(queue.readAll(), before);
}

// A record checked in offline is dated by its check-in, not by the
// transfer that may come days later.
TEST_F(ServiceRecords, AnOfflineCheckInKeepsItsOwnTimeWhenTransferredLater) {
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  CheckIn(Station(21, u"later"_s), 1);
  const qint64 after = QDateTime::currentSecsSinceEpoch();
  // The transfer starts once the clock has left the check-in's second.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > after; }, 5000));
  TransferOfflineServiceData();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  const QString shown = Row(w, 0).value(1).simplified();
  const QDateTime stored = QDateTime::fromString(shown, u"yyyy-MM-dd HH:mm:ss"_s);
  ASSERT_TRUE(stored.isValid()) << shown.toStdString();
  EXPECT_GE(stored.toSecsSinceEpoch(), before) << shown.toStdString();
  EXPECT_LE(stored.toSecsSinceEpoch(), after) << shown.toStdString();
  w->close();
}

// The first transfer after an upgrade of a record which may be stored
// already (its answer lost) adds an index to the table first: the window
// says so.
TEST_F(ServiceRecords, TheWindowSaysWhenTheTransferAddsTheTablesIndex) {
  const QByteArray keyed =
      *WithQueuedInsertKey(ServiceInsertStatement(Station(31, u"lost"_s)), NewServiceQueueKey());
  ASSERT_NO_FATAL_FAILURE(
      testsupport::WriteFile(dir.filePath(u"SERVICE_SQL.Ofl"_s), ServiceQueueEntry(keyed)));
  TransferOfflineServiceData();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  const QStringList lines = Lines(w);
  const qsizetype adding = lines.indexOf(u"Adding an index to table STATIONS (this may take a while)..."_s);
  EXPECT_GE(adding, 1) << lines.join(u'|').toStdString();
  EXPECT_GT(lines.indexOf(u"To SQL database tranferred 1 station(s)"_s), adding)
      << lines.join(u'|').toStdString();
  w->close();
}

// The transfer talks to the server on a thread of its own: while its first
// record waits for the table (held by another session), the window goes on
// processing events and its progress dots grow. Kept open, it stores every
// record once the table is free; left meanwhile (Quit), it ends after the
// record under way, the others kept in the queue.
TEST_F(ServiceRecords, TheWindowStaysAliveWhileATransferWaitsForTheServer) {
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "left meanwhile" : "kept open");
    {
      TMyDB db;
      ASSERT_TRUE(centraltest::Connect(db, *server));
      ASSERT_TRUE(centraltest::CreateStationsTable(db)) << db.GetErrorText().toStdString();
    }
    for (quint32 serial : {21u, 22u, 23u}) CheckIn(Station(serial, u"waiting"_s), 1);
    TMyDB blocker, watcher;
    ASSERT_TRUE(centraltest::Connect(blocker, *server));
    ASSERT_TRUE(centraltest::Connect(watcher, *server));
    const QByteArray blockerId = centraltest::Rows(blocker, "SELECT CONNECTION_ID()").value(0).value(0);
    ASSERT_TRUE(blocker.ExecQuery(QByteArray("LOCK TABLES STATIONS READ")));
    // The transfer's insert waits for the table.
    auto inserting = [&] {
      return !centraltest::Rows(watcher,
                                "SELECT 1 FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                "'INSERT INTO STATIONS%' AND STATE LIKE 'Waiting%'")
                  .isEmpty();
    };
    std::atomic<bool> alive{false}, returned{false};
    QString seen;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      TfEvidServis *w = Window();
      if (!w || returned || alive) return;
      QString last;
      for (const QString &l : Lines(w))
        if (l.startsWith(u"Connecting SQL..."_s)) last = l;
      if (seen.isEmpty()) {
        if (inserting()) seen = last;
      } else if (last.size() > seen.size()) {
        // Events went on, and the transfer's dots with them, while the
        // insert waited.
        alive = true;
        if (leave) Click(w, "butKonec");
        EXPECT_TRUE(blocker.ExecQuery(QByteArray("UNLOCK TABLES")));
      }
    });
    tick.start();
    // Without a live window the table is let go after a minute all the same.
    std::mutex m;
    std::condition_variable cv;
    std::thread guard([&] {
      std::unique_lock<std::mutex> lk(m);
      if (!cv.wait_for(lk, std::chrono::seconds(60), [&] { return alive || returned; })) {
        TMyDB owner;
        if (centraltest::Connect(owner, *server)) owner.ExecQuery("KILL CONNECTION " + blockerId);
      }
    });
    TransferOfflineServiceData();
    returned = true;
    tick.stop();
    {
      std::lock_guard<std::mutex> lk(m);
      cv.notify_all();
    }
    guard.join();
    blocker.ExecQuery(QByteArray("UNLOCK TABLES"));
    QApplication::processEvents();
    EXPECT_TRUE(alive) << "the window processed no events while the transfer waited";
    const QString queue = dir.filePath(u"SERVICE_SQL.Ofl"_s);
    QFile f(queue);
    const QByteArray left = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();
    const int stored = int(centraltest::Rows(watcher, "SELECT ID FROM STATIONS").size());
    if (leave) {
      EXPECT_EQ(Window(), nullptr);
      EXPECT_FALSE(core::ServiceRecordMode);
      EXPECT_EQ(stored, 1);
      EXPECT_EQ(ParseServiceQueue(left).size(), 2);
      QFile::remove(queue);
      continue;
    }
    TfEvidServis *w = Window();
    ASSERT_NE(w, nullptr);
    const QStringList lines = Lines(w);
    EXPECT_TRUE(lines.contains(u"To SQL database tranferred 3 station(s)"_s))
        << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.value(0).startsWith(u"Connecting SQL..."_s) && lines.value(0).endsWith(u". ok"_s))
        << lines.join(u'|').toStdString();
    EXPECT_EQ(stored, 3);
    EXPECT_TRUE(left.isEmpty());
    w->close();
    QApplication::processEvents();
  }
}

// A check-in whose window is left while its INSERT waits for another
// session's lock is cancelled on the server: nothing lands once the lock
// goes, the log says it was not stored, and the check-in repeated stores
// one record.
TEST_F(ServiceRecords, ACheckInLeftWhileItsInsertWaitsIsNotStoredLater) {
  QStringList log;
  testsupport::CaptureLog(log);
  const struct LogWriterRemoved {
    ~LogWriterRemoved() { core::SetLogWriter({}); }
  } logWriterRemoved;
  int rounds = 0;
  for (const recordstest::RecordsWindowExit &exit : recordstest::RecordsWindowExits()) {
    SCOPED_TRACE(exit.what);
    ++rounds;
    TMyDB holder;
    ASSERT_TRUE(centraltest::Connect(holder, *server));
    ASSERT_TRUE(centraltest::CreateStationsTable(holder)) << holder.GetErrorText().toStdString();
    // The other session holds the rows and the gap after the last one.
    ASSERT_TRUE(holder.ExecQuery(QByteArray("START TRANSACTION")));
    centraltest::Rows(holder, "SELECT ID FROM STATIONS FOR UPDATE");
    std::optional<StatementOnServer> insert;
    insert.emplace(*server, "INSERT INTO STATIONS");
    bool left = false;
    {
      TfEvidServis w;
      w.PrepareCheckIn();
      w.Data = Station(4711, u"left"_s);
      w.findChild<QComboBox *>(u"chRezim"_s)->setCurrentIndex(0);
      w.findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(u"left"_s);
      w.findChild<QPushButton *>(u"butVlozit"_s)->setEnabled(true);
      w.show();
      QTimer tick;
      tick.setInterval(10);
      QObject::connect(&tick, &QTimer::timeout, [&] {
        if (left || !insert->Waiting()) return;
        left = true;
        exit.leave(&w);
      });
      tick.start();
      Click(&w, "butVlozit");
      tick.stop();
      EXPECT_FALSE(w.isVisible());
    }
    insert.reset();
    ASSERT_TRUE(left);
    // The left statement ends while the lock is still held.
    EXPECT_TRUE(testsupport::WaitUntil([] { return CentralDbCallsUnderWay() == 0; }));
    ASSERT_TRUE(holder.ExecQuery(QByteArray("COMMIT")));
    EXPECT_TRUE(testsupport::WaitUntil([&] {
      return log.filter(u"have not been stored"_s).size() == rounds;
    })) << log.join(u'|').toStdString();

    CheckIn(Station(4711, u"again"_s), 0);
    EXPECT_TRUE(lastLines.contains(u"Record added to database"_s)) << lastLines.join(u'|').toStdString();
    const QList<QList<QByteArray>> rows = centraltest::Rows(holder, "SELECT NOTES FROM STATIONS");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0), QByteArray("again"));
  }
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
}

// The same for a change of the notes left while its UPDATE waits: the
// stored notes stay as they were.
TEST_F(ServiceRecords, ANotesChangeLeftWhileItsUpdateWaitsIsNotStoredLater) {
  QStringList log;
  testsupport::CaptureLog(log);
  const struct LogWriterRemoved {
    ~LogWriterRemoved() { core::SetLogWriter({}); }
  } logWriterRemoved;
  CheckIn(Station(815, u"first"_s), 0);
  CheckOutServicedStation();
  QPointer<TfEvidServis> w = Window();
  ASSERT_FALSE(w.isNull());
  TMyDB holder;
  ASSERT_TRUE(centraltest::Connect(holder, *server));
  ASSERT_TRUE(holder.ExecQuery(QByteArray("START TRANSACTION")));
  centraltest::Rows(holder, "SELECT ID FROM STATIONS WHERE ID = 1 FOR UPDATE");
  std::optional<StatementOnServer> update;
  update.emplace(*server, "UPDATE STATIONS");
  bool left = false;
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (left || !update->Waiting() || w.isNull()) return;
    left = true;
    QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.data(), Qt::Key_Escape);
  });
  tick.start();
  w->findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(u"changed by the window"_s);
  Click(w, "butUpdatePozn");
  tick.stop();
  update.reset();
  ASSERT_TRUE(left);
  EXPECT_TRUE(testsupport::WaitUntil([] { return CentralDbCallsUnderWay() == 0; }));
  ASSERT_TRUE(holder.ExecQuery(QByteArray("COMMIT")));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return log.filter(u"have not been stored"_s).size() == 1; }))
      << log.join(u'|').toStdString();
  const QList<QList<QByteArray>> rows = centraltest::Rows(holder, "SELECT NOTES FROM STATIONS");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].value(0), QByteArray("first"));
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
}

TEST_F(ServiceRecords, ARowChosenWhileNotesAreReadGetsItsOwnNotes) {
  CheckIn(Station(1, u"first"_s), 0);
  CheckIn(Station(2, u"second"_s), 0);
  CheckIn(Station(3, u"third"_s), 0);
  CheckOutServicedStation();
  QPointer<TfEvidServis> w = Window();
  ASSERT_FALSE(w.isNull());
  auto *grid = w->findChild<QTableWidget *>(u"Grid"_s);
  auto *memo = w->findChild<QPlainTextEdit *>(u"Memo1"_s);
  ASSERT_EQ(grid->rowCount(), 3);
  auto clickRow = [grid](int r) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(r, 0)).center());
  };
  // The table held by another session: the notes of the second row wait,
  // and meanwhile the operator clicks the third.
  TMyDB holder;
  ASSERT_TRUE(centraltest::Connect(holder, *server));
  ASSERT_TRUE(holder.ExecQuery(QByteArray("LOCK TABLES STATIONS WRITE")));
  std::optional<StatementOnServer> notes;
  notes.emplace(*server, "SELECT NOTES");
  bool clicked = false;
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (clicked || !notes->Waiting() || w.isNull()) return;
    clicked = true;
    clickRow(2);
    holder.Disconnect();
  });
  tick.start();
  clickRow(1);
  tick.stop();
  notes.reset();
  ASSERT_TRUE(clicked);
  ASSERT_FALSE(w.isNull());
  EXPECT_EQ(grid->currentRow(), 2);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return memo->toPlainText() == u"third"_s; }))
      << memo->toPlainText().toStdString();
  // Change stores what the memo shows into the row chosen: no row takes
  // another row's notes.
  Click(w, "butUpdatePozn");
  ASSERT_TRUE(centraltest::Connect(holder, *server));
  const QList<QList<QByteArray>> rows = centraltest::Rows(holder, "SELECT NOTES FROM STATIONS ORDER BY ID");
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[1].value(0), QByteArray("second"));
  EXPECT_EQ(rows[2].value(0), QByteArray("third"));
}

// --- check-in against the station simulator

#include "diag/ui/tfpricwd.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "params/sampleconfig_test.h"
#include "support/fakeviews.h"
#include "support/simconfig.h"

namespace {

class ServiceCheckIn : public paramstest::SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    link = std::make_unique<testsupport::LiveLink>();
    core::Settings.Adresare.KONFIG = dir_.path();
    ASSERT_TRUE(link->startUdp());
    core::Settings.ParObec.TimeOutPrijem = u"20000"_s;
    core::Settings.ParObec.TimeOutInst = u"20000"_s;
    // The simulated station, current in the main window, and another one
    // of the network (IA 77) behind it.
    network.setRows({u"S1\tSimulated\t"_s + QString::number(link->sim.config.IA), u"S2\tOther\t77"_s},
                    {qint32(link->sim.config.SN), 70001});
    Choose(1);
    qlink::InstallLinkView();
    cfg.basic = QByteArray(60, '\0');
    cfg.basic[8] = 0x01;  // serial number 0x01E240 = 123456
    cfg.basic[9] = char(0xE2);
    cfg.basic[10] = 0x40;
    cfg.basic[params::ModuleTypeIdByte - 1] = 24;
    cfg.attach(link->sim);
    link->sim.config.PortStats.Ports = 2;
    terminal = std::make_unique<qlink::TMonCom>();
    // The station acknowledges every packet: a late acknowledgement under
    // load must not make the engine send the packet again.
    terminal->DataPacketEngine()->SetACKTimeout(20000);
  }
  void TearDown() override {
    terminal.reset();
    link.reset();
    SampleConfig::TearDown();
  }
  // The user picks station N (from 1) in the main window's station list.
  void Choose(int n) {
    network.modifikovany = n;
    network.itemIndex = n - 1;
  }
  // The check-in as the menu starts it; its window, or null.
  static TfEvidServis *CheckInCurrent() {
    CheckInServicedStation();
    for (QWidget *t : QApplication::topLevelWidgets())
      if (auto *w = qobject_cast<TfEvidServis *>(t); w && w->isVisible()) return w;
    return nullptr;
  }
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork network;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<qlink::TMonCom> terminal;
  testsupport::SimConfig cfg;
};

}  // namespace

TEST_F(ServiceCheckIn, TheStationsDataAreReadAndQueued) {
  QTemporaryDir work;
  const QString oldDir = QDir::currentPath();
  {
    TfEvidServis *w = CheckInCurrent();
    ASSERT_NE(w, nullptr);
    QStringList lines;
    auto *list = w->findChild<QListWidget *>(u"List"_s);
    for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
    EXPECT_TRUE(lines.value(0).startsWith(u"Getting configuration"_s) && lines.value(0).endsWith(u" ok"_s))
        << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.value(1).endsWith(u" ok"_s)) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.value(2).endsWith(u" ok"_s)) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.last(), u"Using button INSERT data into database"_s);
    EXPECT_EQ(w->Data.VyrCislo, 123456u);
    EXPECT_EQ(w->Data.Params.left(2), QByteArray("\x01\x05"));
    EXPECT_FALSE(w->Data.StatAir.isEmpty());
    EXPECT_FALSE(w->Data.StatPort.isEmpty());
    EXPECT_TRUE(w->findChild<QPushButton *>(u"butVlozit"_s)->isEnabled());
    EXPECT_TRUE(lines.contains(u"Checking journal...Can not determine"_s));  // no journal window here

    // The extended RF statistics are stored, the ones "Stat...RF" shows.
    QList<QByteArray> statistics;
    for (const auto &r : link->sim.requests)
      if (r.cls() == 0x81 && r.code() == 0x04) statistics << r.frame.data.toHex();
    EXPECT_EQ(statistics, QList<QByteArray>{"810404"});

    w->findChild<QComboBox *>(u"chRezim"_s)->setCurrentIndex(1);
    QDir::setCurrent(work.path());  // the read goes back to the program's folder
    // A queue that cannot be written keeps the check-in for another try.
    ASSERT_TRUE(QDir(work.path()).mkdir(u"SERVICE_SQL.Ofl"_s));
    QTest::mouseClick(w->findChild<QPushButton *>(u"butVlozit"_s), Qt::LeftButton);
    EXPECT_EQ(list->item(list->count() - 1)->text(), u"Data can not save to local disc"_s);
    EXPECT_TRUE(w->findChild<QPushButton *>(u"butVlozit"_s)->isEnabled());
    ASSERT_TRUE(QDir(work.path()).rmdir(u"SERVICE_SQL.Ofl"_s));
    QTest::mouseClick(w->findChild<QPushButton *>(u"butVlozit"_s), Qt::LeftButton);
    EXPECT_FALSE(w->findChild<QPushButton *>(u"butVlozit"_s)->isEnabled());
    QFile queue(work.filePath(u"SERVICE_SQL.Ofl"_s));
    ASSERT_TRUE(queue.open(QIODevice::ReadOnly))
        << list->item(list->count() - 1)->text().toStdString() << " " << ServiceQueueFileName().toStdString();
    const QList<QByteArray> statements = ParseServiceQueue(queue.readAll());
    ASSERT_EQ(statements.size(), 1);
    EXPECT_TRUE(statements[0].startsWith("INSERT INTO STATIONS (MES_DATE,UNI_ADDR,"));
    // Dated by the check-in, not by the transfer to come.
    EXPECT_TRUE(QRegularExpression(u"VALUES \\('\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d',123456,"_s)
                    .match(QString::fromLatin1(statements[0]))
                    .hasMatch())
        << statements[0].left(320).constData();
    // The record has its key from the start, and is marked as never sent.
    EXPECT_FALSE(QueuedInsertKey(statements[0]).isEmpty());
    EXPECT_TRUE(QueuedInsertUnsent(statements[0]));

    // A station that stops answering ends the check-in on its line.
    core::Settings.ParObec.TimeOutPrijem = u"600"_s;  // the time-out is the event now
    core::Settings.ParObec.TimeOutInst = u"600"_s;
    link->sim.behaviour.silent = true;
    EXPECT_FALSE(w->CheckIn());
    w->close();
  }
  QDir::setCurrent(oldDir);
}

// The watchdog causes read from another station (IA 77) leave that
// station's address in the link; the check-in of the simulated station
// after it asks every one of its questions of the simulated station.
TEST_F(ServiceCheckIn, AfterAnotherStationsFunctionTheCheckInAsksTheCurrentStation) {
  Choose(2);
  // No station 77 answers: the time-out is the event now.
  core::Settings.ParObec.TimeOutPrijem = u"600"_s;
  core::Settings.ParObec.TimeOutInst = u"600"_s;
  qsizetype before = link->sim.requests.size();
  diag::ShowWatchdogCauses();
  if (diag::fPricWD) diag::fPricWD->close();
  ASSERT_GT(link->sim.requests.size(), before) << "the watchdog causes were asked of their station";
  ASSERT_EQ(link->sim.requests.last().frame.address.dest, 77);

  core::Settings.ParObec.TimeOutPrijem = u"20000"_s;
  core::Settings.ParObec.TimeOutInst = u"20000"_s;
  Choose(1);
  before = link->sim.requests.size();
  TfEvidServis *w = CheckInCurrent();
  ASSERT_NE(w, nullptr);
  QStringList to;
  for (const auto &r : link->sim.requests.mid(before))
    if (r.frame.data.size() >= 2 && !(r.cls() == 1 && r.code() == 0x19))
      to << QString::fromLatin1(r.frame.data.toHex().left(4)) + u"->"_s +
                QString::number(r.frame.address.dest);
  ASSERT_FALSE(to.isEmpty());
  EXPECT_EQ(to.filter(QRegularExpression(u"->"_s + QString::number(link->sim.config.IA) + u'$')), to)
      << "requests went elsewhere";
  EXPECT_EQ(w->Data.VyrCislo, 123456u);
  w->close();
}

namespace {

QStringList ListLines(const TfEvidServis &w) {
  auto *list = w.findChild<QListWidget *>(u"List"_s);
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
  return lines;
}

}  // namespace

// A station that refuses one of the statistics requests ends the check-in on
// that step at once, with the reason, and nothing is left to insert; one
// that does not answer ends it at the time-out the same way.
TEST_F(ServiceCheckIn, ARefusedOrUnansweredStatisticsStepEndsTheCheckInWithItsReason) {
  const auto answerRf = [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    return link->sim.statisticsReply(quint8(r.frame.data.size() > 2 ? r.frame.data[2] : 0));
  };
  const auto refuse = [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    return testsupport::StationSim::ErrorReply(0x84);
  };
  const auto silent = [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    return std::nullopt;
  };
  // The unanswered port statistics' time-out is the event: set as the RF
  // statistics, the last step answered, is asked (its own wait was fixed as
  // it was sent).
  const auto answerRfThenShort = [answerRf](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    core::Settings.ParObec.TimeOutPrijem = u"600"_s;
    core::Settings.ParObec.TimeOutInst = u"600"_s;
    return answerRf(r);
  };
  const struct {
    const char *what;
    testsupport::StationSim::Handler rf, port;
    QString timeout, step, reason;
  } cases[] = {
      {"RF statistics refused", refuse, answerRf, u"99999"_s, u"Checking statistics..."_s,
       u"Unsupported function"_s},
      {"port statistics refused", answerRf, refuse, u"99999"_s, u"Checking port statistics..."_s,
       u"Unsupported function"_s},
      {"port statistics unanswered", answerRfThenShort, silent, u"20000"_s, u"Checking port statistics..."_s,
       u"Comm. error."_s},
  };
  for (const auto &c : cases) {
    core::Settings.ParObec.TimeOutPrijem = c.timeout;
    core::Settings.ParObec.TimeOutInst = c.timeout;
    link->sim.setHandler(0x81, 0x04, c.rf);
    link->sim.setHandler(0x01, 0x13, c.port);
    QElapsedTimer clock;
    clock.start();
    TfEvidServis *w = CheckInCurrent();
    EXPECT_LT(clock.elapsed(), 50000) << c.what << ": the refusal ends the wait, not its time-out";
    ASSERT_NE(w, nullptr) << c.what;
    const QStringList lines = ListLines(*w);
    ASSERT_GE(lines.size(), 2) << c.what;
    const QString step = lines[lines.size() - 2];
    EXPECT_TRUE(step.startsWith(c.step) && step.endsWith(u" nok"_s))
        << c.what << ": " << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.last(), c.reason) << c.what;
    EXPECT_FALSE(w->findChild<QPushButton *>(u"butVlozit"_s)->isEnabled()) << c.what;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  core::Settings.ParObec.TimeOutPrijem = u"600"_s;
  core::Settings.ParObec.TimeOutInst = u"600"_s;
}

// A check-in is made on the main window's current station: without one it
// does not start, and nothing is asked of the station.
TEST_F(ServiceCheckIn, WithoutACurrentStationNoCheckInStarts) {
  Choose(0);
  const qsizetype before = link->sim.requests.size();
  CheckInServicedStation();
  QApplication::processEvents();
  bool opened = false;
  for (QWidget *t : QApplication::topLevelWidgets())
    if (auto *w = qobject_cast<TfEvidServis *>(t)) {
      opened = opened || w->isVisible();
      w->close();
    }
  QApplication::processEvents();
  EXPECT_FALSE(opened);
  EXPECT_EQ(link->sim.requests.size(), before);
}

// Esc, Quit or the window's close box while a step waits for the station
// ends that wait and the check-in, releases the window and unlocks the main
// window.
TEST_F(ServiceCheckIn, LeavingTheWindowDuringAStepEndsTheCheckIn) {
  core::Settings.ParObec.TimeOutPrijem = u"99999"_s;
  core::Settings.ParObec.TimeOutInst = u"99999"_s;
  link->sim.setHandler(0x01, 0x13,
                       [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  const auto exits = recordstest::RecordsWindowExits();
  for (const auto &e : exits) {
    QPointer<TfEvidServis> seen;
    bool left = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<TfEvidServis *>(t); w && w->isVisible() && !seen) {
          const QStringList lines = ListLines(*w);
          if (lines.isEmpty() || !lines.last().startsWith(u"Checking port statistics"_s)) return;
          seen = w;
          left = true;
          poll.stop();
          e.leave(w);
        }
    });
    poll.start();
    QElapsedTimer clock;
    clock.start();
    CheckInServicedStation();
    poll.stop();
    EXPECT_LT(clock.elapsed(), 50000) << e.what << ": leaving ends the wait, not its time-out";
    ASSERT_TRUE(left) << e.what << ": the step was reached";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull()) << e.what << ": the window is released";
    EXPECT_FALSE(core::FunctionRunning) << e.what;
    EXPECT_FALSE(core::ServiceRecordMode) << e.what;
  }
}

// --- a record's statistics

#include "diag/ui/tfstat.h"
#include "diag/ui/tfstport.h"

// A record's statistics are named by the record's station (or its serial
// number), not by the station chosen in the main window; stored RF
// statistics that cannot be read (a station that keeps none) give their
// message and no empty window.
TEST_F(ServiceRecords, ARecordsStatisticsAreNamedByItsStation) {
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork network;
  network.setRows({u"S1\tFirst\t5"_s, u"S2\tSecond\t77"_s}, {111, 222});
  network.modifikovany = 1;  // the first station chosen in the main window
  network.itemIndex = 0;
  testsupport::StationSim sim;
  TServiceCheckIn second = Station(222, u"b"_s);
  second.StatAir = sim.statisticsReply(4);
  CheckIn(second, 0);
  TServiceCheckIn unknown = Station(333, u"c"_s);
  unknown.StatAir.clear();
  CheckIn(unknown, 0);
  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  auto *grid = w->findChild<QTableWidget *>(u"Grid"_s);
  ASSERT_EQ(grid->rowCount(), 2);
  QStringList shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget *m = QApplication::activeModalWidget();
    if (qobject_cast<diag::TfStat *>(m) || qobject_cast<diag::TfStPort *>(m)) {
      shown << m->windowTitle();
      static_cast<QDialog *>(m)->reject();
    }
  });
  watch.start(10);
  auto chooseRow = [&](int r) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(r, 0)).center());
  };
  chooseRow(0);
  Click(w, "butStatVF");
  Click(w, "butStatPort");
  ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
  for (const QString &caption : shown) {
    EXPECT_TRUE(caption.contains(u"Second"_s)) << caption.toStdString();
    EXPECT_FALSE(caption.contains(u"First"_s)) << caption.toStdString();
  }
  shown.clear();
  dialogs.messages.clear();
  chooseRow(1);
  Click(w, "butStatVF");
  EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, u"Incomplete statistics received from the station."_s);
  Click(w, "butStatPort");
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(u"333"_s)) << shown[0].toStdString();
}
