// The SIM line-up against the station simulator over UDP and the SIM
// register on the real MariaDB server: the station configured for the
// card, its PIN and SIM number, the card's row, the duplicate path.
#include "maintenance/ui/simlineup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "controls/ui/keychar.h"
#include "controls/ui/tnumedit.h"
#include "core/fcfg.h"
#include "diag/ui/tfpricwd.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "link/programlog.h"
#include "maintenance/centralregistry.h"
#include "maintenance/simregister.h"
#include "maintenance/ui/stalledserver.h"
#include "maintenance/ui/tfzaradsim.h"
#include "params/sampleconfig_test.h"
#include "support/fakeviews.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/simconfig.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

namespace {

// A GPRS station type whose description writes the fields of the line-up.
const char kListMod[] =
    "MODUL\n  MODNAME=QX-SIM; RADNAME=QG-SIM;\n  IDMOD=40; RFFILE=SIMGPRS.PAR;\n  COM=1; ETH=0; PORTTYPE=2;\n"
    "  TYPADDR=0x83; NUMADDR=1; TYPNET=2; TYPRET=ZADNA;\nEND\n";
// POZICE counts from one, so a field sits at byte POZICE - 1 of its block: CISSITE at 11, IPADR at
// 26, the two DNS addresses at 30 and 34. APN starts at 212 and is 21 long, which makes the basic
// block 233 bytes. EXMARK, with ZDROJ=N, lies in the extended block at 109 and 110, which makes
// that one 111 bytes. The checks on the written message rest on these numbers.
const char kSimPar[] =
    "PARAMETR ADRUNI;\n  TEXT=SN; TEXT_E=Serial number; POZICE=9; DELKA=3; FORMAT=DEC; EDIT=NO; "
    "OKNO=MAN;\nEND\n"
    "PARAMETR MODUL;\n  TEXT=Typ; TEXT_E=Module type; POZICE=48; FORMAT=DEC; EDIT=NO; OKNO=MAN;\nEND\n"
    "PARAMETR CISSITE;\n  TEXT=Sit; TEXT_E=Ping network; POZICE=12; ULOZENI=12; DELKA=2; FORMAT=HEX;\nEND\n"
    "PARAMETR IPADR;\n  TEXT=IP; TEXT_E=IP; POZICE=27; ULOZENI=27; DELKA=4; FORMAT=IP; EDIT=IP;\nEND\n"
    "PARAMETR DNS1;\n  TEXT=DNS1; TEXT_E=DNS1; POZICE=31; ULOZENI=31; DELKA=4; FORMAT=IP; EDIT=IP;\nEND\n"
    "PARAMETR DNS2;\n  TEXT=DNS2; TEXT_E=DNS2; POZICE=35; ULOZENI=35; DELKA=4; FORMAT=IP; EDIT=IP;\nEND\n"
    "PARAMETR APNLEN;\n  TEXT=Delka; TEXT_E=APN length; POZICE=212; ULOZENI=212; DELKA=1; FORMAT=DEC;\nEND\n"
    "PARAMETR APN;\n  TEXT=APN; TEXT_E=APN; POZICE=213; ULOZENI=213; DELKA=21; FORMAT=ASCII; "
    "EDIT=ASCII;\nEND\n"
    "PARAMETR EXMARK;\n  TEXT=Znacka; TEXT_E=Marker; ZDROJ=N; POZICE=110; ULOZENI=110; DELKA=2; FORMAT=HEX;\n"
    "END\n";

// The duplicate question comes only after the station steps of the run,
// which take long on a loaded machine.
constexpr int kQuestionMs = 150000;

// Builds the station's state reply: 80 zero bytes headed by the request's own 0x81 0x04, with the
// 32-bit state word at offset 67.
QByteArray StateAnswer(quint32 word) {
  QByteArray a(80, '\0');
  a[0] = char(0x81);
  a[1] = 0x04;
  // High byte first: 0x00010103 goes out as 00 01 01 03 in bytes 67 to 70.
  for (int i = 0; i < 4; ++i) a[67 + i] = char(word >> (24 - 8 * i));
  return a;
}

// Fixture for the tests that need a station and a register. It serves the station's requests from
// the members at its end, and the handlers capture this object, so a test changes the card or the
// station by setting simNumber or states before Run and reads writes, pins and logouts afterwards.
class SimLineUp : public paramstest::SampleConfig, protected centraltest::CentralServer {
 protected:
  // The parameter files are written before the module table is loaded from them, and the server is
  // reached before its host, port and login are copied into the settings the form opens with.
  void SetUp() override {
    SampleConfig::SetUp();
    // A fatal assertion in the base's SetUp only returns from that function, so the failure has to
    // be looked for here before its directory is used.
    if (HasFatalFailure()) return;
    write(u"ListMod.PAR"_s, kListMod);
    write(u"SIMGPRS.PAR"_s, kSimPar);
    // The sample's table was read already: read again from the files.
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ClearModuleTable();
    params::TVlastnostiPar state;
    ASSERT_TRUE(params::LoadModuleTable(state));
    ASSERT_NO_FATAL_FAILURE(ReachServer());
    TMyDB db;
    ASSERT_TRUE(centraltest::Connect(db, *server));
    // The tables are made anew for each test, so rows left by an earlier one cannot count;
    // dropping IP_TAB also removes the trigger that one test puts on it. The unique key on IP_ADDR
    // is what makes a second card with the same address a duplicate.
    for (const char *q :
         {"DROP TABLE IF EXISTS IP_TAB", "DROP TABLE IF EXISTS SIM_LOG", "DROP TABLE IF EXISTS USER_TAB",
          "DROP TABLE IF EXISTS APN_STATE",
          "CREATE TABLE IP_TAB (IP_ADDR INT UNSIGNED NOT NULL, IP_ADDR_TEXT VARCHAR(15), IP_LDNS "
          "VARCHAR(15), "
          "APN_ID INT, ID_USER INT, UNI_ADDR INT, MODUL_TYPE VARCHAR(20), INIT_DATE DATETIME, ACTIV_DATE "
          "DATETIME, STOP_DATE DATETIME, MS_TYPE INT, TEL_NUMBER BIGINT, SIM_NUMBER VARCHAR(40), SIM_PIN "
          "VARCHAR(4), CS1 INT, CS2 INT, CS3 INT, TRAF_TOUT INT, DATA_LIMIT INT, STAVSIM INT, STATE INT, "
          "SEND_REPORT INT, ACCOUNTING_START INT, TARIF VARCHAR(40), UNIQUE KEY (IP_ADDR)) ENGINE=InnoDB",
          "CREATE TABLE SIM_LOG (IP INT UNSIGNED, MES_DATE DATETIME, STAVSIM INT, ID_USER INT, DATA_LIMIT "
          "INT, "
          "TRAF_TOUT INT, REM VARCHAR(80), HOST VARCHAR(120), TARIF VARCHAR(40))",
          "CREATE TABLE USER_TAB (ID_USER INT, NOTES VARCHAR(100))",
          "CREATE TABLE APN_STATE (ID INT, APN VARCHAR(40))",
          "INSERT INTO USER_TAB VALUES (5,'Alpha'),(9,'Beta')",
          "INSERT INTO APN_STATE VALUES (3,'internet'),(4,'other')"})
      ASSERT_TRUE(db.ExecQuery(QByteArray(q))) << q << " " << db.GetErrorText().toStdString();

    link = std::make_unique<testsupport::LiveLink>();
    core::Settings.Adresare.KONFIG = dir_.path();
    ASSERT_TRUE(link->startUdp());
    // The time settings are texts, as typed by an operator. The long reception time-out keeps a
    // slow machine from failing a run whose answer is merely late.
    core::Settings.ParObec.TimeOutPrijem = u"20000"_s;
    core::Settings.ParObec.ProdlevaZprav = u"50"_s;
    cfg.basic = QByteArray(240, '\0');
    cfg.basic[10] = 0x21;
    // ModuleTypeIdByte counts from one, hence the minus one. The value 40 is the IDMOD of the type
    // in kListMod; with another number the station would not be matched to the description written
    // above.
    cfg.basic[params::ModuleTypeIdByte - 1] = 40;
    cfg.extended = QByteArray(120, '\0');
    // The simulator now answers configuration reads from cfg. A test can put its own handler over
    // the read, as the Stop test does, and still fall back on cfg.answer.
    cfg.attach(link->sim);
    terminal = std::make_unique<qlink::TMonCom>();
    // The station acknowledges every packet: a late acknowledgement under
    // load must not make the engine send the packet again.
    terminal->DataPacketEngine()->SetACKTimeout(20000);

    // These are the values the form opens with, so a test that wants another one changes it before
    // Run. Several are stored in another form than they are given: the PIN 7 becomes 0007, and the
    // First NA 6194 is hexadecimal and becomes 24980. The user 1 is a place in the list counted
    // from zero, not an ID_USER, so it picks Beta with ID 9.
    auto &s = core::Settings.ParZaradSim;
    s.kJmenoHostname = server->host + u':' + QString::number(server->port);
    s.kUzivJmeno = server->user;
    s.kHeslo = server->password;
    s.kJmenoSQLDatabaze = server->db;
    s.kJmenoIpAdresa = u"10.1.2.3"_s;
    s.kJmenoTelCis = u"420601"_s;
    s.kJmenoSimPIN = u"7"_s;
    s.kJmenoCS1 = u"6194"_s;
    s.kJmenoTimeOut = u"720"_s;
    s.kJmenoDataLimit = u"100"_s;
    s.kJmenoHlasVyp = u"1"_s;
    s.kJmenoPocUcObdobi = u"1"_s;
    s.kJmenoStavSim = u"1"_s;
    s.kJmenoUzivatel = u"1"_s;
    s.kJmenoIpGlobal = u"10.0.0.1"_s;
    s.kJmenoCisSitePing = u"900B"_s;
    s.kJmenoAPN = u"internet"_s;
    // With card type 1 the address is already in the first of the two configuration writes; type 0
    // would leave it zero there, and the check on both writes would not hold.
    s.kTypKaret = 1;

    // Keeps the whole configuration message, header included, and reports status 0, so the run
    // goes on to its next step.
    link->sim.setHandler(1, 6, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      writes << r.frame.data;
      return testsupport::StationSim::StatusReply(1, 6, 0);
    });
    link->sim.setHandler(1, 0x29, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      pins << r.frame.data;
      return QByteArray::fromHex("012900");
    });
    // simNumber is read when the request comes, not when the handler is set, so a test may still
    // replace it after SetUp.
    link->sim.setHandler(1, 0x2A, [this](const testsupport::SimRequest &) -> std::optional<QByteArray> {
      return QByteArray::fromHex("012A") + simNumber;
    });
    link->sim.setHandler(1, 0x28, [this](const testsupport::SimRequest &) -> std::optional<QByteArray> {
      ++logouts;
      return std::nullopt;  // the acknowledge is the answer
    });
    // Not yet in default mode, then default; not connected, then connected.
    link->sim.setHandler(0x81, 0x04, [this](const testsupport::SimRequest &) -> std::optional<QByteArray> {
      // The words are handed out in order and the last one stays for good, so a run may poll more
      // often than there are words. With the default four, the fourth poll and those after it get
      // 0x00020000. An empty list would give 0.
      const quint32 w = states.size() > 1 ? states.takeFirst() : states.value(0);
      return StateAnswer(w);
    });
  }
  // Takes things down in the reverse of their making: the terminal before the link, the base last.
  // GoogleTest calls this even after a failed SetUp, when both pointers may still be empty;
  // resetting them is then harmless.
  void TearDown() override {
    terminal.reset();
    link.reset();
    SampleConfig::TearDown();
  }
  // Copies the texts out of the form's message list, so the result outlives the form.
  QStringList Lines(TfZaradSIM &w) {
    auto *list = w.findChild<QListWidget *>(u"ListInfo"_s);
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // Reads through a connection of its own straight to the server, independent of the form's
  // settings. Values come back as the server's text, so numbers are compared as strings. A failed
  // connection or query yields no rows, the same as an empty table, which is why callers check the
  // size before they index.
  QList<QList<QByteArray>> Rows(const char *query) {
    TMyDB db;
    QList<QList<QByteArray>> rows;
    if (!centraltest::Connect(db, *server) || !db.ExecQuery(QByteArray(query))) return rows;
    MYSQL_RES *r = db.StoreResult();
    while (auto row = db.FetchRow(r)) rows << *row;
    // The result set belongs to the caller once stored, and has to be released before the
    // connection goes out of scope.
    db.FreeMyResult(r);
    return rows;
  }
  // Runs the line-up as the operator does from the menu: the form from the
  // settings, a tariff typed, Continue.
  QStringList Run(const std::function<void(TfZaradSIM *)> &fill = {}) {
    QStringList lines;
    bool shown = false;
    testsupport::AnswerModal<TfZaradSIM>(
        [&](TfZaradSIM *w) {
          shown = true;
          if (fill) fill(w);
          // The apostrophe in the tariff would end an SQL string that was put together without
          // escaping; the happy path thus checks this too.
          QTest::keyClicks(w->findChild<QLineEdit *>(u"eTarif"_s), u"T'1"_s);
          // The click returns only when the run it starts has ended, including any question
          // answered on the way. That is why the messages can be read on the next line.
          QTest::mouseClick(w->findChild<QPushButton *>(u"butStart"_s), Qt::LeftButton);
          lines = Lines(*w);
          w->close();
        },
        kQuestionMs + 60000);
    ShowSimLineUp();
    // Without this a form that never opened would look like a run that left no messages.
    EXPECT_TRUE(shown);
    return lines;
  }

  testsupport::ViewsRemovedAtEnd views;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<qlink::TMonCom> terminal;
  testsupport::SimConfig cfg;
  QList<QByteArray> writes, pins;
  QByteArray simNumber = "8942001";
  // One word for each poll of a normal run; see the state handler for how they are used up.
  QList<quint32> states = {0x0103, 0x0000, 0x00010103, 0x00020000};
  int logouts = 0;
};

}  // namespace

// The whole path without a duplicate: messages on the form, the log file, the PIN request, both
// configuration writes, then the rows in IP_TAB and SIM_LOG.
TEST_F(SimLineUp, TheCardIsLinedUpWithItsPinAsFourDigitsAndTheStationConfigured) {
  const QStringList lines = Run();
  ASSERT_TRUE(lines.contains(u"SIM file up done"_s)) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines.contains(u"SIM number : 8942001"_s));
  EXPECT_TRUE(lines.contains(u"PIN registration OK"_s));
  EXPECT_TRUE(lines.contains(u"DNS connection is not established"_s)) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines.contains(u"Station is activated"_s));
  // The PIN is looked for in the form it is sent and stored in, 0007, both in the operator's list
  // and in the program log: it must show up in neither.
  for (const QString &l : lines) EXPECT_FALSE(l.contains(u"0007"_s)) << l.toStdString();
  QFile log(qlink::LogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_FALSE(log.readAll().contains("0007"));

  // The PIN went to the station as four digit characters.
  ASSERT_EQ(pins.size(), 1);
  // The literal is split because a hexadecimal escape takes in the digits that follow: \x29 joined
  // to 0007 would be read as one number.
  EXPECT_EQ(pins[0], QByteArray("\x01\x29"
                                "0007"));
  // A lower bound only: the run logs out more than once, and how often is not part of what is
  // checked.
  EXPECT_GE(logouts, 2);

  // Both writes carry the card's addressing; the layout is the message's.
  ASSERT_EQ(writes.size(), 2);
  for (const QByteArray &m : writes) {
    ASSERT_GE(m.size(), 6 + 233) << m.toHex().toStdString();
    ASSERT_GE(m.size(), 6 + 233);
    // The last header byte is the length of the basic block: 0xE9 is 233.
    EXPECT_EQ(m.left(6), QByteArray::fromHex("01065AA510E9"));  // 233 basic bytes
    const QByteArray basic = m.mid(6, 233);
    EXPECT_EQ(basic.mid(11, 2), QByteArray::fromHex("900B"));
    EXPECT_EQ(basic.mid(26, 4), QByteArray::fromHex("0A010203"));
    EXPECT_EQ(basic.mid(30, 8), QByteArray::fromHex("0A0000010A000001"));
    // The length byte before the name: "internet" has 8 characters, and the name starts right
    // after it.
    EXPECT_EQ(quint8(basic[211]), 8);
    EXPECT_EQ(basic.mid(212, 8), QByteArray("internet"));
    const QByteArray rest = m.mid(6 + 233);
    // The extended block follows the basic one with two bytes of its own in front; 0x6F is 111,
    // its length.
    ASSERT_EQ(rest.left(2), QByteArray::fromHex("706F"));  // 111 extended bytes
    // The EXMARK field, zero here because the card has no particular APN. The 2 skips the bytes in
    // front of the block.
    EXPECT_EQ(rest.mid(2 + 109, 2), QByteArray::fromHex("0000"));
    // Port 1's section: its length counts the protocol id and the three
    // bytes of the port's block that follow.
    EXPECT_EQ(rest.mid(2 + 111), QByteArray::fromHex("21050009"
                                                     "1E0200"));
  }

  const auto rows = Rows(
      "SELECT IP_ADDR,IP_ADDR_TEXT,APN_ID,ID_USER,TEL_NUMBER,SIM_NUMBER,SIM_PIN,CS1,"
      "STAVSIM,SEND_REPORT,TARIF FROM IP_TAB");
  ASSERT_EQ(rows.size(), 1);
  const QList<QByteArray> expected = {"167838211", "10.1.2.3", "3", "9", "420601", "8942001",
                                      "0007",      "24980",    "1", "1", "T'1"};
  EXPECT_EQ(rows[0], expected);
  const auto logRows = Rows("SELECT IP,REM,TARIF FROM SIM_LOG");
  ASSERT_EQ(logRows.size(), 1);
  // The remark is compared in code page 1250, the encoding in which the register's text comes back
  // for the accented letter.
  EXPECT_EQ(logRows[0].value(1), core::ToCp1250(u"nová"_s));
  EXPECT_EQ(logRows[0].value(2), QByteArray("T'1"));
}

// A phone number with its country code is past what a 32-bit number holds:
// every typed digit is kept and stored.
TEST_F(SimLineUp, APhoneNumberWithItsCountryCodeIsStoredWhole) {
  QString shownPhone;
  const QStringList lines = Run([&](TfZaradSIM *w) {
    auto *phone = w->findChild<QLineEdit *>(u"eTelNumber"_s);
    QTest::mouseClick(phone, Qt::LeftButton);
    // Selects the number taken from the settings, so the typed one replaces it instead of being
    // added to it.
    QTest::keyClick(phone, Qt::Key_A, Qt::ControlModifier);
    // The closing x is not a digit and must be refused, which shows in the text read back from the
    // field.
    QTest::keyClicks(phone, u"420601123456x"_s);
    shownPhone = phone->text();
  });
  ASSERT_TRUE(lines.contains(u"SIM file up done"_s)) << lines.join(u'|').toStdString();
  EXPECT_EQ(shownPhone, u"420601123456"_s);
  const auto rows = Rows("SELECT TEL_NUMBER FROM IP_TAB");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0], QList<QByteArray>({"420601123456"}));
}

// An emptied First NA is stored as the register's none, not as NA 0: the
// row reads back as the form it came from.
TEST_F(SimLineUp, AnEmptiedFirstNaIsStoredAsNone) {
  // Must come before Run, because the form takes its fields from the settings as it opens.
  core::Settings.ParZaradSim.kJmenoCS1.clear();
  const QStringList lines = Run();
  ASSERT_TRUE(lines.contains(u"SIM file up done"_s)) << lines.join(u'|').toStdString();
  // Asks the server for the null test itself: 1 means none, while a stored NA 0 would give 0.
  const auto rows = Rows("SELECT CS1 IS NULL FROM IP_TAB");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0], QList<QByteArray>({"1"}));
}

// The watchdog causes read from another station of the network (IA 77)
// leave that station's address in the link. The card still goes
// into the station on the link: every request of the run goes to it.
TEST_F(SimLineUp, AfterAnotherStationsFunctionTheRunTalksToTheStationOnTheLink) {
  testsupport::FakeNetwork network;
  network.setRows({u"S1\tOther\t77"_s}, {70001});
  network.modifikovany = 1;
  network.itemIndex = 0;
  qlink::InstallLinkView();
  diag::ShowWatchdogCauses();
  if (diag::fPricWD) diag::fPricWD->close();
  ASSERT_FALSE(link->sim.requests.isEmpty()) << "the watchdog causes were asked of their station";
  // Checks the starting point: the last request did go to address 77. Without it the run could
  // pass with nothing left over in the link to go wrong.
  ASSERT_EQ(link->sim.requests.last().frame.address.dest, 77);

  // Marks where the run's requests begin, so that those to station 77 are left out of the
  // comparison.
  const qsizetype before = link->sim.requests.size();
  const QStringList lines = Run();
  ASSERT_TRUE(lines.contains(u"SIM file up done"_s)) << lines.join(u'|').toStdString();
  QStringList to;
  for (const auto &r : link->sim.requests.mid(before))
    if (r.frame.data.size() >= 2 && !(r.cls() == 1 && r.code() == 0x19))
      to << QString::fromLatin1(r.frame.data.toHex().left(4)) + u"->"_s +
                QString::number(r.frame.address.dest);
  ASSERT_FALSE(to.isEmpty());
  // Each entry reads like "0106->0": class and code in hexadecimal, then the destination. Keeping
  // only those that end in ->0 must leave the list unchanged, and a failure prints the ones sent
  // elsewhere.
  EXPECT_EQ(to.filter(QRegularExpression(u"->0$"_s)), to) << "requests went elsewhere";
}

TEST_F(SimLineUp, ADuplicateIsReplacedAndAHostileSimNumberIsStoredAsText) {
  TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, *server));
  ASSERT_TRUE(
      db.ExecQuery(QByteArray("INSERT INTO IP_TAB (IP_ADDR,SIM_NUMBER) VALUES (167838211,'old'),"
                              "(168430090,'other')")));
  simNumber = "1'; DELETE FROM IP_TAB; --";
  // Registered before Run, because the question opens on top of the form while the start click is
  // still being handled. The typed text is expected later as the remark in SIM_LOG.
  testsupport::AnswerModal<TfOtSim>(
      [](TfOtSim *d) {
        QTest::keyClicks(d->findChild<QLineEdit *>(u"ePoznLog"_s), u"swap 'x'"_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"butNahradit"_s), Qt::LeftButton);
      },
      kQuestionMs);
  const QStringList lines = Run();
  ASSERT_TRUE(lines.contains(u"SIM file up done"_s)) << lines.join(u'|').toStdString();
  // Only the beginning is compared, as the rest of the server's message names the value and the
  // key.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const QString &l) { return l.startsWith(u"Invalid data: Duplicate"_s); }));
  // Sorted by address, so the replaced row comes first and the bystander second.
  const auto rows = Rows("SELECT IP_ADDR,SIM_NUMBER FROM IP_TAB ORDER BY IP_ADDR");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0], (QList<QByteArray>{"167838211", "1'; DELETE FROM IP_TAB; --"}));
  EXPECT_EQ(rows[1], (QList<QByteArray>{"168430090", "other"}));
  const auto logRows = Rows("SELECT REM FROM SIM_LOG");
  ASSERT_EQ(logRows.size(), 1);
  EXPECT_EQ(logRows[0].value(0), QByteArray("swap 'x'"));
}

// The replacement deletes the old row before it inserts the new one. When that insert is refused,
// the old row must be there again, and the log must still tell of the attempt.
TEST_F(SimLineUp, ARefusedReplacementKeepsTheOldRowAndLogsTheFailure) {
  TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, *server));
  ASSERT_TRUE(
      db.ExecQuery(QByteArray("INSERT INTO IP_TAB (IP_ADDR,SIM_NUMBER,ID_USER) VALUES (167838211,'old',5)")));
  // The first insert meets the duplicate; the one after the delete is
  // refused.
  ASSERT_TRUE(db.ExecQuery(
      QByteArray("CREATE TRIGGER refuse_new BEFORE INSERT ON IP_TAB FOR EACH ROW "
                 "IF NOT EXISTS (SELECT 1 FROM IP_TAB WHERE IP_ADDR = NEW.IP_ADDR) THEN "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the register'; END IF")))
      << db.GetErrorText().toStdString();
  testsupport::AnswerModal<TfOtSim>(
      [](TfOtSim *d) {
        QTest::keyClicks(d->findChild<QLineEdit *>(u"ePoznLog"_s), u"swap"_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"butNahradit"_s), Qt::LeftButton);
      },
      kQuestionMs);
  const QStringList lines = Run();
  EXPECT_FALSE(lines.contains(u"SIM file up done"_s)) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines.contains(u"Invalid data: refused by the register"_s)) << lines.join(u'|').toStdString();
  // ID_USER is compared as well: the new card would have brought 9, so 5 shows that the row is the
  // old one as it was.
  EXPECT_EQ(Rows("SELECT IP_ADDR,SIM_NUMBER,ID_USER FROM IP_TAB"),
            (QList<QList<QByteArray>>{{"167838211", "old", "5"}}));
  // The failed attempt leaves exactly one log row, with the operator's remark behind the words
  // that tell it from a replacement.
  EXPECT_EQ(Rows("SELECT IP,REM FROM SIM_LOG"),
            (QList<QList<QByteArray>>{{"167838211", "Not replaced: swap"}}));
}

// The third answer to the duplicate question: the station is configured as usual, with both
// writes, but neither the card's row nor the log is touched.
TEST_F(SimLineUp, TestConfigurationWritesNothingIntoTheRegister) {
  TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, *server));
  ASSERT_TRUE(
      db.ExecQuery(QByteArray("INSERT INTO IP_TAB (IP_ADDR,SIM_NUMBER,ID_USER) VALUES (167838211,'old',5)")));
  testsupport::AnswerModal<TfOtSim>(
      [](TfOtSim *d) { QTest::mouseClick(d->findChild<QPushButton *>(u"butTest"_s), Qt::LeftButton); },
      kQuestionMs);
  const QStringList lines = Run();
  ASSERT_TRUE(lines.contains(u"SIM file up done"_s)) << lines.join(u'|').toStdString();
  EXPECT_EQ(writes.size(), 2);
  EXPECT_EQ(Rows("SELECT SIM_NUMBER,ID_USER FROM IP_TAB"), (QList<QList<QByteArray>>{{"old", "5"}}));
  EXPECT_TRUE(Rows("SELECT REM FROM SIM_LOG").isEmpty());
}

// Stop while the station's configuration read waits: the wait ends then,
// not on the link's time-out, and Repeat is offered only once the stopped
// run has ended; the repeated run is the only one that goes on.
// Restored from the task bar, the form keeps the focus in the field being
// typed and Start refused while that field is empty.
TEST_F(SimLineUp, RestoredFromTheTaskBarKeepsTheFocusAndStartRefused) {
  // Set only inside the answering code, so a form that never opened cannot pass for a good run.
  bool shown = false;
  testsupport::AnswerModal<TfZaradSIM>(
      [&](TfZaradSIM *w) {
        shown = true;
        auto *phone = w->findChild<QLineEdit *>(u"eTelNumber"_s);
        auto *start = w->findChild<QPushButton *>(u"butStart"_s);
        QTest::mouseClick(phone, Qt::LeftButton);
        // Select all and delete empties the field, which is what must turn Start off before the
        // form is minimised.
        QTest::keyClick(phone, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(phone, Qt::Key_Delete);
        ASSERT_FALSE(start->isEnabled());
        // The restore is where the focus could move and the button state be worked out anew, so
        // both are checked again after it.
        ASSERT_TRUE(testsupport::MinimiseAndRestore(w));
        EXPECT_EQ(w->focusWidget(), phone);
        EXPECT_FALSE(start->isEnabled());
        w->close();
      },
      kQuestionMs + 60000);
  ShowSimLineUp();
  EXPECT_TRUE(shown);
}

// ShowSimLineUp blocks, so a timer plays the operator and moves through phases: 0 waits for the
// first configuration read and presses Stop, 1 waits for Repeat and presses it, 2 waits for the
// end of the second run and closes the form, 3 is done.
TEST_F(SimLineUp, StopEndsTheStationsWaitAndRepeatRunsOnlyOnce) {
  // Set far beyond the time the test should need, so a wait that ends early was ended by Stop and
  // not by the time-out.
  core::Settings.ParObec.TimeOutPrijem = u"99999"_s;
  core::Settings.ParObec.TimeOutInst = u"99999"_s;
  int reads = 0;
  bool silent = true;
  // Takes the place of the read handler that cfg attached. While silent it sends no configuration,
  // which holds the run in its wait; afterwards it answers as cfg would.
  link->sim.setHandler(1, 5, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    ++reads;
    if (silent) return std::nullopt;
    return cfg.answer(r.frame.data);
  });
  // The first poll gets 0x0000, and those after it, in both runs, 0x00020000.
  states = {0x0000, 0x00020000};
  int questions = 0;
  QTimer questionWatch;
  // A duplicate question would mean that two runs had stored the card. It is counted and rejected
  // at once, so that the test fails on the count instead of waiting at an open dialog.
  QObject::connect(&questionWatch, &QTimer::timeout, [&] {
    if (auto *q = qobject_cast<TfOtSim *>(QApplication::activeModalWidget())) {
      ++questions;
      q->reject();
    }
  });
  questionWatch.start(10);
  // Turns null by itself when the form is destroyed, so the timer and the queued clicks can tell
  // that it is gone.
  QPointer<TfZaradSIM> win;
  int phase = 0;
  QString lastWhenRepeatOffered;
  QStringList lines;
  auto last = [&] {
    const QStringList l = Lines(*win);
    return l.isEmpty() ? QString() : l.last();
  };
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!win) {
      if (auto *m = qobject_cast<TfZaradSIM *>(QApplication::activeModalWidget())) {
        win = m;
        // The click is queued instead of made here, because the start click returns only at the
        // end of the run. Qt does not fire a timer again while its own slot is still running, so a
        // direct click would stop the polling that has to press Stop.
        QTimer::singleShot(
            0, m, [m] { QTest::mouseClick(m->findChild<QPushButton *>(u"butStart"_s), Qt::LeftButton); });
      }
      return;
    }
    // One button serves as Start, Stop and Repeat; its text and whether it is enabled tell which
    // of them a click would be now.
    auto *b = win->findChild<QPushButton *>(u"butStart"_s);
    if (phase == 0 && reads >= 1) {
      phase = 1;
      QTimer::singleShot(0, win, [b] { QTest::mouseClick(b, Qt::LeftButton); });  // Stop
    } else if (phase == 1 && b->text() == u"Repeat"_s && b->isEnabled()) {
      phase = 2;
      // Taken at the moment Repeat is first offered: if the stopped run were still going on, its
      // closing message would not be the last line yet.
      lastWhenRepeatOffered = last();
      // The station must answer before the second run starts, or that run would wait as the first
      // one did.
      silent = false;
      QTimer::singleShot(0, win, [b] { QTest::mouseClick(b, Qt::LeftButton); });  // Repeat
    } else if (phase == 2 && b->isEnabled() && b->text() != u"S&top"_s) {
      phase = 3;
      lines = Lines(*win);
      QTimer::singleShot(0, win, [&win] {
        if (win) QTest::mouseClick(win->findChild<QPushButton *>(u"butKonec"_s), Qt::LeftButton);
      });
    }
  });
  user.start(5);
  ShowSimLineUp();
  EXPECT_EQ(phase, 3);
  EXPECT_EQ(lastWhenRepeatOffered, u"File up incomplete"_s);
  EXPECT_EQ(lines.value(lines.size() - 1), u"SIM file up done"_s) << lines.join(u'|').toStdString();
  EXPECT_EQ(questions, 0);
  // Two writes are what a single run makes, so the stopped run wrote nothing and did not wake up
  // again beside the repeated one.
  EXPECT_EQ(writes.size(), 2);
  EXPECT_EQ(Rows("SELECT IP_ADDR FROM IP_TAB").size(), 1);
  EXPECT_EQ(Rows("SELECT IP FROM SIM_LOG").size(), 1);
}

// Stop while the register is asked for the row that holds the card's
// address: the run ends there, with no question about replacing that row
// for a run already stopped.
TEST_F(SimLineUp, StopWhileTheExistingRowIsReadAsksNothing) {
  TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, *server));
  ASSERT_TRUE(
      db.ExecQuery(QByteArray("INSERT INTO IP_TAB (IP_ADDR,SIM_NUMBER,ID_USER) VALUES (167838211,'old',5)")));
  // The opening's load and the card's insert reach the register; the read
  // of the row in the way stalls.
  testsupport::StalledServer stalling(2, quint16(server->port));
  // Only the form goes through the stalling server. The connection above and Rows use the real one
  // directly, so they neither stall nor use up its two connections.
  core::Settings.ParZaradSim.kJmenoHostname = stalling.Host();
  int questions = 0;
  QTimer questionWatch;
  QObject::connect(&questionWatch, &QTimer::timeout, [&] {
    if (auto *q = qobject_cast<TfOtSim *>(QApplication::activeModalWidget())) {
      ++questions;
      q->reject();
    }
  });
  questionWatch.start(10);
  QPointer<TfZaradSIM> win;
  bool stopped = false;
  QStringList lines;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!win) {
      if (auto *m = qobject_cast<TfZaradSIM *>(QApplication::activeModalWidget())) {
        win = m;
        QTimer::singleShot(
            0, m, [m] { QTest::mouseClick(m->findChild<QPushButton *>(u"butStart"_s), Qt::LeftButton); });
      }
      return;
    }
    auto *b = win->findChild<QPushButton *>(u"butStart"_s);
    // True once the read that stalls has arrived, which is the moment the operator presses Stop.
    if (!stopped && stalling.Connected()) {
      stopped = true;
      QTimer::singleShot(0, win, [b] { QTest::mouseClick(b, Qt::LeftButton); });  // Stop
    } else if (stopped && lines.isEmpty() && b->isEnabled() && b->text() == u"Repeat"_s) {
      // The messages also serve as the mark that this step is done: once they are filled, the
      // branch is not taken again.
      lines = Lines(*win);
      QTimer::singleShot(0, win, [&win] {
        if (win) QTest::mouseClick(win->findChild<QPushButton *>(u"butKonec"_s), Qt::LeftButton);
      });
    }
  });
  user.start(5);
  ShowSimLineUp();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(lines.value(lines.size() - 1), u"File up incomplete"_s) << lines.join(u'|').toStdString();
  // The old row is whole and the log empty: the stopped run neither replaced anything nor recorded
  // an attempt.
  EXPECT_EQ(Rows("SELECT SIM_NUMBER,ID_USER FROM IP_TAB"), (QList<QList<QByteArray>>{{"old", "5"}}));
  EXPECT_TRUE(Rows("SELECT REM FROM SIM_LOG").isEmpty());
}

// A First NA another tool stored past four hex digits is shown whole, and
// so differs from the form's NA of the same low digits.
TEST_F(SimLineUp, AStoredFirstNaIsShownWholeAndComparedWhole) {
  // 0x1170 is 4464, and 70000 is 0x11170, that is 65536 + 4464. Cut to four digits the stored
  // First NA would look equal to the form's; shown whole it reads 11170 and must be marked as
  // different.
  core::Settings.ParZaradSim.kJmenoCS1 = u"1170"_s;
  TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, *server));
  ASSERT_TRUE(db.ExecQuery(QByteArray(
      "INSERT INTO IP_TAB (IP_ADDR,SIM_NUMBER,ID_USER,CS1,CS2) VALUES (167838211,'old',5,70000,4464)")));
  QString na1, na2;
  QColor na1Colour;
  testsupport::AnswerModal<TfOtSim>(
      [&](TfOtSim *d) {
        // The fields of the row found in the register are in the window behind the question, so
        // they are read through the dialog's parent while the question is still open.
        const QWidget *w = d->parentWidget();
        const auto *sit1 = w->findChild<QLineEdit *>(u"edSit1"_s);
        na1 = sit1->text();
        // The background is how the form marks a value that differs from the one to be stored, so
        // the colour stands for the result of the comparison.
        na1Colour = sit1->palette().color(QPalette::Base);
        na2 = w->findChild<QLineEdit *>(u"edSit2"_s)->text();
        QTest::mouseClick(d->findChild<QPushButton *>(u"butZrusit"_s), Qt::LeftButton);
      },
      kQuestionMs);
  const QStringList lines = Run();
  EXPECT_EQ(na1, u"11170"_s);
  EXPECT_EQ(na1Colour, QColor(228, 166, 255));
  EXPECT_EQ(na2, u"1170"_s);
  // Cancelling the question ends the run without a replacement, and the last message says so.
  EXPECT_TRUE(lines.contains(u"File up incomplete"_s)) << lines.join(u'|').toStdString();
}

// The register's dates are shown whole, with their time; a value longer
// than its field shows its beginning.
TEST_F(SimLineUp, TheRegistersDatesAreReadableWhole) {
  // Forty digits fill the SIM_NUMBER column to its limit and are too long for the field on the
  // form.
  const QByteArray sim(40, '7');
  TMyDB db;
  ASSERT_TRUE(centraltest::Connect(db, *server));
  ASSERT_TRUE(
      db.ExecQuery("INSERT INTO IP_TAB (IP_ADDR,SIM_NUMBER,ID_USER,INIT_DATE,ACTIV_DATE) VALUES "
                   "(167838211,'" +
                   sim + "',5,'2026-12-18 08:09:10','2025-01-02 03:04:05')"));
  // The positions start at -1, so a field that was never read cannot pass for one that shows its
  // text from the beginning.
  struct Shown {
    QString text;
    int atLeft = -1, atRight = -1;
  };
  QMap<QString, Shown> shown;
  testsupport::AnswerModal<TfOtSim>(
      [&](TfOtSim *d) {
        for (const char16_t *name : {u"edDatumProdej", u"edDatumPoslAktivace", u"edCisloSIM"}) {
          auto *e = d->parentWidget()->findChild<QLineEdit *>(QString::fromUtf16(name));
          const int y = e->height() / 2;
          // The character positions at the field's two inner edges.
          shown[QString::fromUtf16(name)] = {e->text(), e->cursorPositionAt(QPoint(4, y)),
                                             e->cursorPositionAt(QPoint(e->width() - 4, y))};
        }
        QTest::mouseClick(d->findChild<QPushButton *>(u"butZrusit"_s), Qt::LeftButton);
      },
      kQuestionMs);
  Run();
  for (const auto &[name, date] : {std::pair{u"edDatumProdej"_s, u"2026-12-18 08:09:10"_s},
                                   std::pair{u"edDatumPoslAktivace"_s, u"2025-01-02 03:04:05"_s}}) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(shown[name].text, date);
    EXPECT_EQ(shown[name].atLeft, 0);
    // A date has 19 characters. Position 19 at the right edge and 0 at the left mean that the
    // whole text lies inside the field, with nothing scrolled out.
    EXPECT_EQ(shown[name].atRight, date.size());
  }
  EXPECT_EQ(shown[u"edCisloSIM"_s].text, QString::fromLatin1(sim));
  // Only the left edge is checked here: the number does not fit, but its beginning must be what is
  // seen.
  EXPECT_EQ(shown[u"edCisloSIM"_s].atLeft, 0);
}

// Opening the window: "No connection to SQL" only when the server was not
// reached; a load that failed on a reached server names its own reason, once.
TEST_F(SimLineUp, AFailedLoadIsShownOnceWithItsOwnReason) {
  const QString password = core::Settings.ParZaradSim.kHeslo;
  // The cases run in this order on the same tables. The first is refused at login; the second
  // drops both tables and expects USER_TAB to be named, as it is read first; the third brings
  // USER_TAB back, so APN_STATE is the one named; the fourth creates APN_STATE without rows.
  const struct {
    const char *name;
    QList<const char *> statements;  // run before opening; the cases build on each other
    bool wrongPassword;
    const char *message;
  } cases[] = {
      {"not reached", {}, true, "No connection to SQL"},
      {"no tables", {"DROP TABLE USER_TAB", "DROP TABLE APN_STATE"}, false, "USER_TAB' doesn't exist"},
      {"no APN table",
       {"CREATE TABLE USER_TAB (ID_USER INT, NOTES VARCHAR(100))", "INSERT INTO USER_TAB VALUES (5,'Alpha')"},
       false,
       "APN_STATE' doesn't exist"},
      {"no APN rows",
       {"CREATE TABLE APN_STATE (ID INT, APN VARCHAR(40))"},
       false,
       "The SIM register has no rows in table APN_STATE"},
  };
  TMyDB db;
  // Logs in with the server's own data, not the form's settings, so it can prepare the tables
  // whatever password a case sets.
  ASSERT_TRUE(centraltest::Connect(db, *server));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (const char *q : c.statements)
      ASSERT_TRUE(db.ExecQuery(QByteArray(q))) << q << " " << db.GetErrorText().toStdString();
    // Set anew for every case, so the wrong password of the first does not carry over to the next.
    core::Settings.ParZaradSim.kHeslo = c.wrongPassword ? password + u'x' : password;
    // Made inside the loop, so the messages of one case are not counted in another.
    testsupport::ScriptedDialogs dialogs;
    {
      TfZaradSIM w;
      EXPECT_FALSE(w.Prepare());
    }
    QStringList texts;
    for (const core::MessageRequest &m : dialogs.messages) texts << m.text;
    // Exactly one: a missing table must not bring a second message about the connection or about
    // the table read after it.
    EXPECT_EQ(texts.size(), 1) << texts.join(u'|').toStdString();
    if (texts.isEmpty()) continue;
    EXPECT_TRUE(texts[0].contains(QLatin1String(c.message))) << texts[0].toStdString();
    EXPECT_EQ(dialogs.messages[0].kind, core::MsgKind::Error);
  }
}

// The PIN and the start of the accounting period take at most four
// digits: a fifth is refused as typed, never cut off when the PIN is sent.
TEST(SimLineUpForm, ThePinAndTheAccountingStartTakeAtMostFourDigits) {
  // Needs neither station nor server: the form is only shown and typed into.
  TfZaradSIM w;
  w.show();
  for (const char *field : {"eSimPin", "eAccStart"}) {
    SCOPED_TRACE(field);
    auto *e = w.findChild<controls::TNumEdit *>(QString::fromLatin1(field));
    ASSERT_NE(e, nullptr);
    e->clear();
    // The counter runs on for the whole program, so only its increase counts: one beep, for the
    // fifth digit.
    const int beeps = controls::BeepCount();
    QTest::keyClicks(e, u"12345"_s);
    EXPECT_EQ(e->text(), u"1234"_s);
    EXPECT_EQ(controls::BeepCount(), beeps + 1);
  }
}

TEST(SimConfigFields, TheCardsAddressAndTheApnMarkerFollowTheCardTypeAndTheParticularApn) {
  // Type 0 holds the address back on the first write and gives it on the later one. A particular
  // APN equal to the default "internet" holds it back on both and puts 59D9 in the marker on the
  // first; "other" differs from the default and changes nothing.
  const struct {
    int cardType;
    const char *particular;
    bool first;
    QByteArray ip, marker;
  } cases[] = {
      {1, "", true, QByteArray::fromHex("0A010203"), QByteArray::fromHex("0000")},
      {0, "", true, QByteArray(4, '\0'), QByteArray::fromHex("0000")},  // card type 0: no address yet
      {0, "", false, QByteArray::fromHex("0A010203"), QByteArray::fromHex("1111")},
      {1, "internet", true, QByteArray(4, '\0'), QByteArray::fromHex("59D9")},
      {1, "internet", false, QByteArray(4, '\0'), QByteArray::fromHex("1111")},  // marker on the first only
      {1, "other", true, QByteArray::fromHex("0A010203"), QByteArray::fromHex("0000")},
  };
  for (const auto &c : cases) {
    params::ResetImageState();
    // Fills the marker with 0x11 so that a field left alone can be told from one set to zero: 1111
    // in the table means not written, 0000 means written as zero.
    params::ExtendedConfigBlock[109] = params::ExtendedConfigBlock[110] = 0x11;
    TSimStationValues v;
    v.Ip = 0x0A010203;
    v.DefApn = u"internet"_s;
    v.GlobalDns = u"10.0.0.1"_s;
    v.CisSitePing = 0x900B;
    v.CardType = c.cardType;
    v.ParticularApn = QString::fromLatin1(c.particular);
    SetSimConfigFields(v, c.first);
    const auto &b = params::BasicConfigBlock;
    const auto &e = params::ExtendedConfigBlock;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.data()) + 26, 4), c.ip)
        << c.cardType << c.particular;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(e.data()) + 109, 2), c.marker)
        << c.cardType << c.particular << c.first;
    // The high byte of 0x900B comes first, at index 11.
    EXPECT_EQ(b[11], 0x90);
    EXPECT_EQ(b[211], 8);
  }
  // A 21-character APN fills its field; a longer one keeps its full length
  // in the length byte and its first 21 characters.
  params::ResetImageState();
  TSimStationValues v;
  // Twenty-six letters against a field of 21: the length byte says 26, the name ends at u, and the
  // twenty-second byte compared lies past the field and must still be zero.
  v.DefApn = u"abcdefghijklmnopqrstuvwxyz"_s;
  SetSimConfigFields(v, true);
  EXPECT_EQ(params::BasicConfigBlock[211], 26);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(params::BasicConfigBlock.data()) + 212, 22),
            QByteArray("abcdefghijklmnopqrstu") + '\0');
  // The blocks are global, so they are cleared for whichever test runs next.
  params::ResetImageState();
}
