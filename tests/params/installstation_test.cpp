// Installation from the database against the station simulator: the
// record's configuration written into the station, read back, stored, and
// the ".SCF" log that lets an interrupted run go on where it stopped.
#include "core/linkview.h"
#include "fiveportstation_test.h"
#include "installfixture_test.h"
#include "link/linkviewimpl.h"
#include "params/configwrite.h"
#include "params/dbstore.h"

using namespace params;
using namespace paramstest;
using namespace Qt::StringLiterals;
using testsupport::SimConfig;

namespace {

using testsupport::H;

TEST_F(InstallFromDb, FailedStationIsInstalledByTheNextRunOnly) {
  dialogs_.answerMessage(core::mbNo);  // not the whole database now
  {
    TInstallation run(output());
    ASSERT_TRUE(run.PrepareBulk());
    run.RunBulk();
  }
  // Station 11 was written the record's configuration, with port 1 of the
  // record (30 ms) and the defaults of what the record lacked.
  ASSERT_EQ(writes[11].size(), 1);
  EXPECT_TRUE(writes[11][0].contains(H("21070009001e0d0100"))) << writes[11][0].toHex().toStdString();
  EXPECT_TRUE(writes[12].isEmpty());
  EXPECT_TRUE(memo.contains(QStringLiteral("Missing configuration set to default.")))
      << memo.join(u'|').toStdString();
  // Read, compared, written, verified.
  EXPECT_EQ(reads.count(11), 2);
  // The record holds what the station answered after the write.
  EXPECT_EQ(stored(1, "VF", "KANAL"), QStringLiteral("7"));
  EXPECT_EQ(stored(1, "P1", "MAXDELKA"), QStringLiteral("256"));
  EXPECT_EQ(stored(2, "VF", "KANAL"), QStringLiteral("7"));  // untouched
  EXPECT_EQ(DbStoreState().MatchedDbStation, 1);

  QStringList lines = scf();
  ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("4001 A1 Alpha ")));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral(" OK Configuration has been stored ")))
      << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("4002 B2 Bravo ")));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("ERROR Comm. error. "))) << lines[3].toStdString();
  // The record was completed with defaults: the whole database is offered.
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_TRUE(dialogs_.messages.last().text.startsWith(QStringLiteral("Number of parameters were fixed.")));

  // The resumed run: station 11 stays as it is, station 12 answers now.
  silent12 = false;
  core::StopRequest = false;
  reads.clear();
  memo.clear();
  dialogs_.answerMessage(core::mbNo);
  {
    TInstallation run(output());
    ASSERT_TRUE(run.PrepareBulk());
    EXPECT_EQ(run.HromadneUspechu, 1);
    run.RunBulk();
  }
  EXPECT_EQ(reads.count(11), 0);
  EXPECT_EQ(writes[11].size(), 1);
  ASSERT_EQ(writes[12].size(), 1);
  lines = scf();
  ASSERT_EQ(lines.size(), 6) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("4002 B2 Bravo ")));
  EXPECT_TRUE(lines[5].startsWith(QStringLiteral(" OK Configuration has been stored ")));
}

// A record just stored from the station (as the bulk download stores it)
// is equal to the station: nothing is written.
TEST_F(InstallFromDb, StationEqualToItsRecordIsNotWritten) {
  stations[11].relays[0x8001] = {0x10, 0x8001, H("ff86ff80")};
  ASSERT_NO_FATAL_FAILURE(takeBulkTarget());
  QString error;
  ASSERT_TRUE(ReadConfigurationIntoRecord(1, error)) << error.toStdString();
  ASSERT_NO_FATAL_FAILURE(takeBulkTarget());
  const TInstallOutcome outcome = InstallCurrentStation(1, true, [this](const QString &t) { memo << t; });
  EXPECT_TRUE(writes[11].isEmpty());
  EXPECT_TRUE(outcome.Success);
  EXPECT_EQ(outcome.Text, QStringLiteral("RF, port, retr. and rout. table are identical."))
      << outcome.Text.toStdString() << " " << memo.join(u'|').toStdString() << differences().toStdString();
}

// Station and record hold the same relay table and routing table of port 1,
// neither the default: nothing is written. A station whose tables differ
// from the record's in one byte is written, and the report names the table.
TEST_F(InstallFromDb, StationAndRecordWithTheSameRealTablesAreIdentical) {
  struct Case {
    const char *name;
    QByteArray relay, route;  // the station's
    QString line;             // expected in the report; empty: identical
  };
  const Case cases[] = {
      {"same", H("ff83020809ff80"), H("01ff9001"), QString()},
      {"relay byte", H("ff83030809ff80"), H("01ff9001"), QStringLiteral("Relay table content")},
      {"routing byte", H("ff83020809ff80"), H("01ff9002"), QStringLiteral("Routing table content")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writes.clear();
    stations[11] = Qx100(4001, 7);
    stations[11].relays[0x8001] = {0x00, 0x8001, H("ff83020809ff80")};
    stations[11].routes[1] = H("01ff9001");
    ASSERT_NO_FATAL_FAILURE(takeBulkTarget());
    QString error;
    ASSERT_TRUE(ReadConfigurationIntoRecord(1, error)) << error.toStdString();
    // The record's tables as the table stores keep them: count, flags, NA,
    // the bytes and a check byte; count, port, the bytes and a check byte.
    network::TDBXML &db = network::Dbf1;
    db.First();
    db.DelSekce("RT");
    db.DelSekce("ST");
    db.SetPol("RT", "RT1", "07008001FF83020809FF8064");
    db.SetPol("ST", "ST1", "040101FF90016A");
    ASSERT_TRUE(db.Save());

    stations[11].relays[0x8001].bytes = c.relay;
    stations[11].routes[1] = c.route;
    ASSERT_NO_FATAL_FAILURE(takeBulkTarget());
    dialogs_.answerMessage(core::mbNo);
    const TInstallOutcome outcome = InstallCurrentStation(1, true, [this](const QString &t) { memo << t; });
    if (c.line.isEmpty()) {
      EXPECT_TRUE(writes[11].isEmpty());
      EXPECT_EQ(outcome.Text, QStringLiteral("RF, port, retr. and rout. table are identical."))
          << outcome.Text.toStdString() << " " << differences().toStdString();
    } else {
      EXPECT_EQ(writes[11].size(), 1);
      EXPECT_TRUE(differences().split(QStringLiteral("\r\n")).contains(c.line))
          << differences().toStdString();
    }
  }
}

}  // namespace

namespace {

// A station that answers the write with status 255 is written again after
// a pause until it takes the configuration.
TEST_F(InstallFromDb, UnconfirmedWriteIsRepeated) {
  int answered = 0;
  link->sim.setHandler(1, 6, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    writes[r.frame.address.dest] << r.frame.data;
    if (answered++ == 0) return H("0106ff");
    stations[11].basic[57] = 7;
    QTimer::singleShot(100, &link->sim,
                       [this] { link->sim.sendServiceMessage(testsupport::SimTransport::Udp); });
    return H("010600");
  });
  ASSERT_NO_FATAL_FAILURE(takeBulkTarget());
  dialogs_.answerMessage(core::mbNo);
  const TInstallOutcome outcome = InstallCurrentStation(1, true, [this](const QString &t) { memo << t; });
  EXPECT_TRUE(outcome.Success) << outcome.Text.toStdString() << " " << memo.join(u'|').toStdString();
  EXPECT_EQ(writes[11].size(), 2);
  EXPECT_EQ(writes[11].value(0), writes[11].value(1));
  EXPECT_TRUE(memo.contains(QStringLiteral("Waiting for repeated store."))) << memo.join(u'|').toStdString();
  EXPECT_EQ(stored(1, "VF", "KANAL"), QStringLiteral("7"));
}

// A station of more than three ports that refuses the second read request:
// the bulk run's error line keeps the station's reason, and no message box
// interrupts it.
TEST_F(InstallFromDb, RefusedSecondRequestLogsTheStationsReason) {
  ASSERT_TRUE(AddFivePortStation(stations[11]));
  link->sim.setHandler(1, 5, RefusingSecondRead(stations[11], 11, reads));
  ASSERT_NO_FATAL_FAILURE(takeBulkTarget());
  const TInstallOutcome outcome = InstallCurrentStation(1, true, [this](const QString &t) { memo << t; });
  EXPECT_FALSE(outcome.Success);
  EXPECT_EQ(outcome.Text, QStringLiteral("Comm. error. Invalid password."));
  EXPECT_EQ(reads.count(11), 2);
  EXPECT_TRUE(writes[11].isEmpty());
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
  EXPECT_EQ(LastStationErrorText, QStringLiteral("Invalid password."));

  // A station that only keeps silent (until the user stops) is not given
  // that reason.
  link->sim.setHandler(1, 5, [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    core::StopRequest = true;
    return std::nullopt;
  });
  const TInstallOutcome silent = InstallCurrentStation(1, true, [this](const QString &t) { memo << t; });
  core::StopRequest = false;
  EXPECT_EQ(silent.Text, QStringLiteral("Comm. error."));
  EXPECT_EQ(LastConfigReadError, QStringLiteral("Invalid password."));  // kept for later
}

// Alpha is the station on the UDP link, Bravo is reached through it.
class InstallThroughLinkStation : public InstallFromDb {
 protected:
  void SetUp() override {
    linkSn = 4001;
    linkIa = 11;
    InstallFromDb::SetUp();
    qlink::InstallLinkView();  // the stations connected on the link
    silent12 = false;
  }
  void TearDown() override {
    SetWriteWaitHooks({});
    core::SetLinkView(nullptr);
    InstallFromDb::TearDown();
  }
};

// A run over stations waits for the reset of the station it has just
// written when that one is the link's, whichever station the map shows:
// after Bravo's write it goes on at once, after Alpha's it waits for Alpha
// to connect again.
TEST_F(InstallThroughLinkStation, TheResetWaitFollowsTheStationWrittenNotTheMap) {
  for (const int shown : {1, 2}) {
    SCOPED_TRACE(shown == 1 ? "map shows Alpha" : "map shows Bravo");
    net.modifikovany = shown;
    writes.clear();
    link->sim.requests.clear();
    QFile::remove(dir_.filePath(QStringLiteral("NONAME.SCF")));
    QStringList waits;
    // Each wait named with the station whose write came last.
    const auto lastWritten = [this] {
      const QList<testsupport::SimRequest> w = link->requestsOf(6);
      return w.isEmpty() ? QStringLiteral("none") : QString::number(w.last().frame.address.dest);
    };
    SetWriteWaitHooks({[&](const QString &text, quint32) { waits << lastWritten() + u' ' + text.left(25); },
                       [&](const QString &text, quint32) { waits << lastWritten() + u' ' + text; }, nullptr,
                       nullptr});
    dialogs_.answerMessage(core::mbNo);  // not the whole database now
    {
      TInstallation run(output());
      ASSERT_TRUE(run.PrepareBulk());
      run.RunBulk();
    }
    EXPECT_EQ(waits,
              (QStringList{u"11 Waiting for station reset"_s, u"11 Waiting for station connection."_s}))
        << waits.join(u'|').toStdString();
    EXPECT_EQ(writes[11].size(), 1);
    EXPECT_EQ(writes[12].size(), 1);
    const QStringList lines = scf();
    ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(" OK "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(" OK "))) << lines[3].toStdString();
    EXPECT_EQ(qlink::ActiveConnectedStation().SN, 4001);
  }
}

}  // namespace
