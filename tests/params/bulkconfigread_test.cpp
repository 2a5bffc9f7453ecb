// The bulk download's configuration kind against the station simulator:
// each selected station is read over the link and its record rewritten;
// a station that does not answer is listed and its record left alone.
#include <QFile>

#include "core/derivedfiles.h"
#include "core/globprom.h"
#include "fiveportstation_test.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "network/bulkdownload.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/installation.h"
#include "sampleconfig_test.h"
#include "support/fakeviews.h"
#include "support/simconfig.h"
#include "support/testutil.h"

using namespace params;
using namespace paramstest;
using testsupport::SimConfig;

namespace {

using testsupport::H;

// A QX-100 (module 1, two serial ports): port 1 Transparent, port 2 Modbus.
SimConfig Qx100Station(quint8 channel) {
  SimConfig cfg;
  cfg.basic = QByteArray(120, '\0');
  cfg.basic[47] = 1;
  cfg.basic[57] = char(channel);  // KANAL
  cfg.basic[99] = 9;
  cfg.basic[108] = 1;
  cfg.ports[1] = {9, H("00140d0100")};
  cfg.ports[2] = {1, H("000703e8")};  // slave 7, time-out 1000
  cfg.extended = H("0102");
  return cfg;
}

class BulkConfigurationRead : public SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    link = std::make_unique<testsupport::LiveLink>();
    core::Settings.Adresare.KONFIG = dir_.path();
    core::Settings.Adresare.STA = dir_.path();
    ASSERT_TRUE(link->startUdp());
    // One run asks the answering station and waits out the silent one: the
    // short time-out is set as the answering station's last request goes out
    // (whose own wait was fixed as it was sent).
    link->sim.setFrameHook([this](const testsupport::SimRequest &r, QByteArray &) {
      if (r.frame.address.dest == 11 && ++toAnswering == answeredRequests) {
        core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
        core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");
      }
      return false;
    });
    InstallInstallationServices();

    net.setRows({QStringLiteral("A1\tAlpha\t11"), QStringLiteral("B2\tBravo\t12")}, {4001, 4002});
    net.naIa = {11, 12};
    net.selected[0] = net.selected[1] = 1;
    network::Net().ActiveNa = 0x8001;

    network::TDBXML &db = network::Dbf1;
    db.Clear();
    db.SetTableName(dir_.filePath(QStringLiteral("net.xml")));
    db.ZipFileEn(false);
    db.SetActive(true);
    for (int id = 1; id <= 2; ++id) {
      db.Add();
      db.SetID(id);
      db.SetPol("VF", "MODUL", "1");
      db.SetPol("VF", "KANAL", "99");
      db.SetPol("P1", "EXTCONF", "kept");
    }
    ASSERT_TRUE(db.Save());

    alpha = Qx100Station(5);
    // Station 11 answers from its configuration, station 12 keeps silent.
    link->sim.setHandler(1, 5, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      asked << r.frame.address.dest;
      if (r.frame.address.dest == 11) return alpha.answer(r.frame.data);
      return std::nullopt;
    });
    dialogs_.messages.clear();
  }
  void TearDown() override {
    network::SetBulkStationAccess({});
    network::Dbf1.Clear();
    network::Net().ActiveNa = 0;
    link.reset();
    SampleConfig::TearDown();
  }

  // The bulk download of the configurations; its log goes to Lines.
  network::TBulkResult runBulkRead() {
    network::TBulkOutput out;
    out.AddLine = [this](const QString &t) { lines << t; };
    out.AppendToLastLine = [this](const QString &t) { lines.last() += t; };
    network::TBulkDownload run(network::stazPar, out);
    return run.StahniPar(true);
  }
  // The network file as stored, at its first record.
  static void openStored(network::TDBXML &db) {
    db.SetTableName(network::Dbf1.TableName());
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
  }

  std::unique_ptr<testsupport::LiveLink> link;
  testsupport::FakeNetwork net;
  SimConfig alpha;
  QList<quint16> asked;
  QStringList lines;
  int answeredRequests = 1;  // that the answering station gets in a run
  int toAnswering = 0;
};

TEST_F(BulkConfigurationRead, AnsweringStationIsStoredSilentOneListed) {
  const network::TBulkResult result = runBulkRead();

  EXPECT_EQ(result.Successes, 1);
  EXPECT_EQ(result.Failed, QList<int>{2});
  EXPECT_EQ(asked.count(11), 1);
  EXPECT_EQ(asked.count(12), 3);  // three attempts
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("...Done"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("...Error"))) << lines[1].toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Configuration has not stored from ")))
      << lines.join(u'|').toStdString();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();

  // The stored file holds the station's values; the silent one's record is
  // as it was; the ports' external configuration stays.
  network::TDBXML db;
  openStored(db);
  EXPECT_EQ(db.GetPol("VF", "KANAL"), QStringLiteral("5"));
  EXPECT_EQ(db.GetPol("VF", "DELKA"), QStringLiteral("120"));
  EXPECT_EQ(db.GetPol("EX", "DELKA"), QStringLiteral("2"));
  EXPECT_EQ(db.GetPol("P1", "DELKA"), QStringLiteral("5"));
  EXPECT_EQ(db.GetPol("P1", "ZPOZDENI"), QStringLiteral("20"));
  EXPECT_EQ(db.GetPol("P2", "MBTIMEOUT"), QStringLiteral("1000"));
  EXPECT_EQ(db.GetPol("P1", "EXTCONF"), QStringLiteral("kept"));
  db.Next();
  EXPECT_EQ(db.GetPol("VF", "KANAL"), QStringLiteral("99"));
  EXPECT_FALSE(db.PolExist("VF", "DELKA"));
  EXPECT_TRUE(QFile::exists(core::GetMerFileName()));
}

// A station of more than three ports that refuses the second request: its
// line gives the station's reason; the next station, which keeps silent,
// is not given that reason.
TEST_F(BulkConfigurationRead, SecondRequestRefusedGivesTheStationsReason) {
  ASSERT_TRUE(AddFivePortStation(alpha));
  link->sim.setHandler(1, 5, RefusingSecondRead(alpha, 11, asked));
  answeredRequests = 6;

  const network::TBulkResult result = runBulkRead();

  EXPECT_EQ(result.Successes, 0);
  EXPECT_EQ(result.Failed, (QList<int>{1, 2}));
  EXPECT_EQ(asked.count(11), 6);  // both requests, three times
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(")Invalid password."))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(")...Error"))) << lines[1].toStdString();
  EXPECT_EQ(LastStationErrorText, QStringLiteral("Invalid password."));
  EXPECT_EQ(LastConfigReadError, QStringLiteral("Invalid password."));
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
  // Neither record was touched.
  network::TDBXML db;
  openStored(db);
  EXPECT_EQ(db.GetPol("VF", "KANAL"), QStringLiteral("99"));
}

}  // namespace
