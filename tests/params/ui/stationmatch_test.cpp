// Function 1 against the simulated station and a network file: the station
// read is matched with its record by serial number or by address, or the
// user picks the record in the serial-number dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "controls/ui/tlinecontainer.h"
#include "core/obecunit.h"
#include "link/connection.h"
#include "link/linkviewimpl.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/networkfiles.h"
#include "params/compare.h"
#include "params/dbstore.h"
#include "params/editpar.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/portprotocol.h"
#include "params/stanconfdata.h"
#include "params/stationimage.h"
#include "params/ui/changedmodulelist.h"
#include "params/ui/tfadrvse.h"
#include "params/ui/tfnesradr.h"
#include "params/ui/tfparam.h"
#include "params/ui/tfprocres.h"
#include "params/ui/tftablist.h"
#include "params/ui/tstringgrid1.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/simconfig.h"
#include "support/sourcedir.h"

using testsupport::S;

namespace {

constexpr quint16 kNa = 0x1234;

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StationMatch : public kestuntest::LinkedWindowTest {
 protected:
  void SetUp() override {
    LinkedWindowTest::SetUp();
    if (HasFatalFailure()) return;
    core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
    core::Settings.Adresare.Sestavy = dir.filePath(S("reports"));
    params::TVlastnostiPar state;
    ASSERT_TRUE(params::LoadModuleTable(state));
    qlink::InstallLinkView();
    network::InstallStationTablesView();
    // Three QX-300B stations of one network.
    net = dir.filePath(S("net.dbr"));
    ASSERT_TRUE(
        testnet::WriteNetwork(net, {
                                       {S("A1"), S("Alpha"), 1001, {{kNa, 1, 0}}, {}, {}, {}, 24, {}, 0},
                                       {S("B2"), S("Beta"), 1002, {{kNa, 2, 0}}, {}, {}, {}, 24, {}, 0},
                                       {S("C3"), S("Gamma"), 1003, {{kNa, 3, 0}}, {}, {}, {}, 24, {}, 0},
                                   }));
    openNetworkAndWaitForAddress(net, kNa);
    if (HasFatalFailure()) return;
    for (const auto &m : dialogs.messages)
      if (!m.text.startsWith(S("Missing or invalid configuration in database.")))
        ADD_FAILURE() << m.text.toStdString();
    ASSERT_EQ(network::Net().DbStationCount, 3);
    ASSERT_EQ(network::Net().ActiveNa, kNa);
    params::DbStoreState() = {};
  }
  // The station accepts a write, with a good result for every block
  // configuration written.
  void acceptEveryBlockWrite() {
    link->sim.setHandler(1, 6, [](const testsupport::SimRequest &) -> std::optional<QByteArray> {
      QByteArray r = QByteArray::fromHex("010600");
      for (const params::TStanConfData &d : params::BcInfo.DataBC)
        r += QByteArray::fromHex("9000060100") + char(d.BcType() >> 8) + char(d.BcType()) +
             char(d.BcMainId()) + char(d.BcSubsId());
      return r;
    });
  }
  void TearDown() override {
    network::Dbf1.Clear();
    LinkedWindowTest::TearDown();
    params::ResetImageState();
    params::ClearModuleTable();
    // Tests read descriptions from folders of their own: none outlives them.
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    network::ClearNetwork();
    network::StationTables.Clear();
  }

  // The simulated station: a QX-300B with serial number Sn and IA Ia in the
  // network's NA, its basic block built the way a record would give it.
  void station(quint32 sn, quint16 ia, const char *firmware = nullptr) {
    network::TDBXML rec;
    rec.SetActive(true);
    rec.Add();
    rec.SetPol("VF", "MODUL", S("24"));
    rec.SetPol("VF", "ADRUNI", QString::number(sn));
    if (firmware) rec.SetPol("VF", "VERZEFW", QString::fromLatin1(firmware));
    rec.SetSevatAddr(1, kNa, ia, 0);
    ASSERT_TRUE(params::LoadImageFromDb(rec, false, nullptr));
    ASSERT_EQ(params::GetImageSerialNumber(), sn);
    cfg.basic = QByteArray(reinterpret_cast<const char *>(params::BasicConfigBlock.data()),
                           params::StationImage.BasicLength);
    cfg.attach(link->sim);
    params::ResetImageState();
  }

  // Function 1 on the main window's station Current; what the editor showed.
  struct Shown {
    bool editor = false;
    QString title, info;
    bool diff = false;
    bool init = false;
    bool relay = false;
  };
  Shown open(int current) {
    Shown shown;
    EXPECT_TRUE(chooseStation(current));
    testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
      shown.editor = true;
      shown.title = f->windowTitle();
      shown.info = f->findChild<QGroupBox *>(S("gInfo"))->title();
      shown.diff = f->findChild<QPushButton *>(S("butAdrRozdil"))->isEnabled();
      shown.init = f->findChild<QPushButton *>(S("butInit"))->isEnabled();
      shown.relay = f->findChild<QPushButton *>(S("butRetrTab"))->isEnabled();
      f->accept();
    });
    params::OpenParamsFromStation();
    return shown;
  }

  QString net;
  testsupport::SimConfig cfg;
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(StationMatch, MatchesWithoutAQuestionWhenSerialAndCurrentStationAgree) {
  struct Case {
    const char *what;
    quint32 sn;
    quint16 ia;
    int current;
    int matched;
    const char *info;
  } cases[] = {
      {"serial number of the current station", 1002, 2, 2, 2, "Index/total 2/3"},
      // A temporary station beyond the records takes its serial number's record.
      {"temporary station", 1003, 3, 4, 3, "Index/total 4/3"},
      {"unknown serial number and address", 999, 77, 1, 0, "Index/total ---/3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    station(c.sn, c.ia);
    const Shown shown = open(c.current);
    EXPECT_TRUE(shown.editor);
    EXPECT_EQ(params::DbStoreState().MatchedDbStation, c.matched);
    EXPECT_EQ(shown.info, S(c.info));
    EXPECT_EQ(shown.title, S("Station configuration"));
    if (c.matched == 0) {
      EXPECT_FALSE(shown.diff);
    }
  }
  for (const auto &m : dialogs.messages)
    if (!m.text.startsWith(S("Missing or invalid configuration in database.")))
      ADD_FAILURE() << m.text.toStdString();
}

TEST_F(StationMatch, InitIsOfferedOnlyWhileTheStationIsOnTheConnectedList) {
  station(1002, 2);
  auto &st = qlink::State();
  for (bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "connected" : "not connected");
    // B2, the station chosen, is at IA 2.
    st.ConnectedStations[1].IA = connected ? quint16(2) : quint16(3);
    st.ConnectedCount = 1;
    const Shown shown = open(2);
    ASSERT_TRUE(shown.editor);
    EXPECT_EQ(shown.init, connected);
  }
}

TEST_F(StationMatch, RelayTableIsOfferedOnlyForAModuleTypeThatHasOne) {
  params::SetRelayTableEditor([] { return false; });
  struct Removed {
    ~Removed() { params::SetRelayTableEditor({}); }
  } removed;
  station(1002, 2);
  EXPECT_TRUE(open(2).relay) << "the QX-300B keeps an automatic relay table";
  {
    const paramstest::ChangedModuleList config(dir.filePath(S("config")), "QX-300B", "TYPRET=AUTO",
                                               "TYPRET=ZADNA");
    ASSERT_TRUE(config.ok);
    station(1002, 2);
    const Shown shown = open(2);
    EXPECT_TRUE(shown.editor);
    EXPECT_FALSE(shown.relay) << "a type of no relay table";
  }
}

// The firmware is checked when the editor shows: not before the question
// about the record, not at all when the user quits it, and also for a
// stored configuration from the service records.
TEST_F(StationMatch, FirmwareIsCheckedWhenTheEditorShows) {
  core::FirmwareHistory = {{24, {{S("020A01"), {{0xFFFF, 1}}}}}};
  struct Cleared {
    ~Cleared() { core::FirmwareHistory.clear(); }
  } cleared;
  const QString hint =
      S("For correct operation of the station, regarding basic parameters, the FW must be "
        "updated to latest version.");
  const auto hints = [&] {
    int n = 0;
    for (const auto &m : dialogs.messages) n += m.text == hint;
    return n;
  };
  // Serial number of record 1 on current station 3: the question comes
  // first, and Quit opens nothing.
  station(1001, 1, "020A01H");
  int hintsAtQuestion = -1;
  testsupport::AnswerModal<params::TfNesrAdr>([&](params::TfNesrAdr *d) {
    hintsAtQuestion = hints();
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  ASSERT_TRUE(chooseStation(3));
  params::OpenParamsFromStation();
  EXPECT_EQ(hintsAtQuestion, 0);
  EXPECT_EQ(hints(), 0) << "no editor, no warning";
  // The station of its own record: the editor shows, and the warning with it.
  station(1002, 2, "020A01H");
  EXPECT_TRUE(open(2).editor);
  EXPECT_EQ(hints(), 1);
  // A service record's configuration, already in the image.
  dialogs.messages.clear();
  network::TDBXML rec;
  rec.SetActive(true);
  rec.Add();
  rec.SetPol("VF", "MODUL", S("24"));
  rec.SetPol("VF", "ADRUNI", S("1002"));
  rec.SetPol("VF", "VERZEFW", S("020A01H"));
  rec.SetSevatAddr(1, kNa, 2, 0);
  ASSERT_TRUE(params::LoadImageFromDb(rec, false, nullptr));
  core::ServiceRecordMode = true;
  bool shown = false;
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    shown = true;
    f->accept();
  });
  params::OpenParamsFromServiceRecord(nullptr, true);
  core::ServiceRecordMode = false;
  EXPECT_TRUE(shown);
  EXPECT_EQ(hints(), 1);
}

TEST_F(StationMatch, ClosingUnchangedOffersToRepairTheRecordNoKeepsItYesRewritesIt) {
  station(1002, 2);
  const QByteArray before = fileBytes(net);
  for (int answer : {core::mbNo, core::mbYes}) {
    SCOPED_TRACE(answer == core::mbYes ? "Yes" : "No");
    dialogs.messages.clear();
    dialogs.answerMessage(answer);
    ASSERT_TRUE(open(2).editor);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text,
              S("Missing or invalid configuration in database.\n\rStart of update?"));
    if (answer == core::mbNo) {
      EXPECT_EQ(fileBytes(net), before);
    }
  }
  // The record now holds the station's parameters.
  EXPECT_FALSE(network::Stations().Station(2).Kmitocet.isEmpty());
}

TEST_F(StationMatch, ClosingAfterAChangeAsksToSaveInsteadOfTheRepair) {
  station(1002, 2);
  dialogs.answerMessage(core::mbNo);
  ASSERT_TRUE(chooseStation(2));
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    params::BasicConfigBlock[54] ^= 1;  // the transmitter power
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  params::OpenParamsFromStation();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Save changes?"));
}

// Read while the type's description is missing from the configuration
// folder: nothing can be shown or edited, so closing asks nothing about
// changes.
TEST_F(StationMatch, ClosingUnchangedWithTheTypeDescriptionMissingAsksNoSave) {
  station(1002, 2);
  ASSERT_TRUE(paramstest::ConfigWithout(dir.filePath(S("konfig")), S("QX300B.PAR")));
  ASSERT_TRUE(chooseStation(2));
  dialogs.messages.clear();
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  params::OpenParamsFromStation();
  QStringList texts = dialogs.texts();
  EXPECT_FALSE(texts.contains(S("Save changes?"))) << texts.join(S(" | ")).toStdString();
}

TEST_F(StationMatch, MatchedRecordIsComparedAndItsDifferencesReported) {
  station(1002, 2);
  const Shown shown = open(2);
  ASSERT_EQ(params::DbStoreState().MatchedDbStation, 2);
  // The record holds only addresses and a module; the station all its
  // parameters: the differences button offers the report.
  EXPECT_TRUE(shown.diff);
  QFile report(params::DifferenceFilePath());
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  EXPECT_FALSE(report.readAll().isEmpty());
}

TEST_F(StationMatch, DialogOffersTheCandidatesAndContinueTakesTheChosenOne) {
  struct Case {
    const char *what;
    quint32 sn;
    quint16 ia;
    int current;
    bool uni;
    QStringList rows;  // shortcuts of the records offered
    int pick;          // row to continue with
    int matched;
  } cases[] = {
      {"serial number unknown, address of record 3", 999, 3, 1, false, {S("C3")}, 0, 3},
      {"serial number of record 1 on current station 2", 1001, 1, 2, false, {S("B2"), S("A1")}, 1, 1},
      {"serial number path: serial of record 3, address of record 1",
       1003,
       1,
       3,
       true,
       {S("A1"), S("C3")},
       1,
       3},
      {"serial number path: serial of record 2, address unknown", 1002, 50, 2, true, {S("B2")}, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    core::Settings.DruhAdresovani = c.uni ? core::Uni : core::SitZnamaAdr;
    station(c.sn, c.ia);
    QStringList lines;
    QString stationLine, caption;
    testsupport::AnswerModal<params::TfNesrAdr>([&](params::TfNesrAdr *d) {
      caption = d->windowTitle();
      auto *list = d->findChild<QListWidget *>(S("ListBox1"));
      for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
      stationLine = d->findChild<QLabel *>(S("Label3"))->text();
      list->setCurrentRow(c.pick);
      QTest::mouseClick(d->findChild<QPushButton *>(S("ButSDBF")), Qt::LeftButton);
    });
    const Shown shown = open(c.current);
    EXPECT_EQ(caption, S("Inconsistency in serial numbers between station and database"));
    ASSERT_EQ(lines.size(), c.rows.size());
    for (int i = 0; i < lines.size(); ++i) {
      const int rec = core::FindStationBySn(lines[i].left(8).trimmed().toInt());
      EXPECT_EQ(lines[i], params::TfNesrAdr::RecordLine(rec));
      EXPECT_EQ(core::GetStationShortcut(rec), c.rows[i]);
    }
    EXPECT_EQ(stationLine,
              QString::number(c.sn).rightJustified(7) + QString(6, u' ') + QString::number(c.ia));
    EXPECT_TRUE(shown.editor);
    EXPECT_EQ(params::DbStoreState().MatchedDbStation, c.matched);
  }
}

// A Ctrl+click on the highlighted record leaves it highlighted: Continue
// takes the record the user sees highlighted.
TEST_F(StationMatch, CtrlClickKeepsTheChosenRecordHighlighted) {
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  station(1001, 1);
  bool highlightedAtContinue = false;
  testsupport::AnswerModal<params::TfNesrAdr>([&](params::TfNesrAdr *d) {
    auto *list = d->findChild<QListWidget *>(S("ListBox1"));
    ASSERT_EQ(list->count(), 2);
    const QPoint at = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    highlightedAtContinue = list->item(1)->isSelected();
    QTest::mouseClick(d->findChild<QPushButton *>(S("ButSDBF")), Qt::LeftButton);
  });
  EXPECT_TRUE(open(2).editor);
  EXPECT_TRUE(highlightedAtContinue);
  EXPECT_EQ(params::DbStoreState().MatchedDbStation, 1);
}

TEST_F(StationMatch, QuitLeavesNoMatchAndOpensNoEditor) {
  station(1001, 1);
  testsupport::AnswerModal<params::TfNesrAdr>([](params::TfNesrAdr *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  ASSERT_TRUE(chooseStation(3));
  params::OpenParamsFromStation();  // an editor shown here would be left unanswered and fail
  EXPECT_EQ(params::DbStoreState().MatchedDbStation, 0);
  EXPECT_EQ(params::GetImageSerialNumber(), 1001u);  // the configuration stays read
}

TEST(StationMatchLine, RecordLineLaysOutItsColumns) {
  testsupport::FakeNetwork fake;
  network::TStationRecord r;
  r.SetComboRow(S("K7\tPump house\t12,13"));
  r.Serial = 4711;
  network::Stations().SetAll({r});
  fake.setRows({r.ComboRow()}, {4711});
  EXPECT_EQ(params::TfNesrAdr::RecordLine(1),
            S("    4711        12,13       K7      Pump house                    "));
  network::Stations().Clear();
}

}  // namespace

namespace {

TEST_F(StationMatch, SaveWritesStationAndRecordAndTheMainWindowReloadsTheNetwork) {
  station(1002, 2);
  acceptEveryBlockWrite();
  ASSERT_TRUE(network::Stations().Station(2).Kmitocet.isEmpty());  // the record has no frequency yet
  // The map zoomed in and scrolled: the network read again keeps the view.
  window->resize(400, 300);
  window->show();
  window->findChild<QComboBox *>(S("Velikost"))->setCurrentIndex(7);  // 300%
  QScrollBar *h = window->Cont()->horizontalScrollBar(), *v = window->Cont()->verticalScrollBar();
  ASSERT_GT(h->maximum(), 40);
  ASSERT_GT(v->maximum(), 30);
  h->setValue(40);
  v->setValue(30);
  ASSERT_TRUE(chooseStation(2));
  bool saved = false;
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    auto *save = f->findChild<QPushButton *>(S("tlDoDBF"));
    QTest::mouseClick(save, Qt::LeftButton);
    saved = save->isEnabled();
    f->accept();
  });
  params::OpenParamsFromStation();
  EXPECT_TRUE(saved);
  int writes = 0;
  for (const auto &r : link->sim.requests) writes += r.cls() == 1 && r.code() == 6;
  EXPECT_EQ(writes, 1);
  // The record now holds the station's parameters, and the main window's
  // model was read again from the file.
  EXPECT_FALSE(network::Stations().Station(2).Kmitocet.isEmpty());
  EXPECT_EQ(window->findChild<QComboBox *>(S("ZaklPopis"))->currentIndex(), 1);
  EXPECT_EQ(window->findChild<QComboBox *>(S("Velikost"))->currentIndex(), 7);
  EXPECT_EQ(h->value(), 40);
  EXPECT_EQ(v->value(), 30);
  for (const auto &m : dialogs.messages)
    if (!m.text.startsWith(S("Missing or invalid configuration in database.")))
      ADD_FAILURE() << m.text.toStdString();
}

}  // namespace

namespace {

// Esc while the station does not yet answer the write: the write's wait
// ends, the window closes asking nothing and no error follows, and the
// record is left as it was.
TEST_F(StationMatch, EscWhileTheWriteWaitsEndsItAndClosesTheEditorSilently) {
  station(1002, 2);
  const QByteArray before = fileBytes(net);
  QPointer<params::TfParam> editor;
  int writes = 0;
  link->sim.setHandler(1, 6, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    ++writes;
    QTimer::singleShot(0, editor, [&] { QTest::keyClick(editor, Qt::Key_Escape); });
    return std::nullopt;  // no answer yet
  });
  ASSERT_TRUE(chooseStation(2));
  bool open = true;
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    editor = f;
    params::BasicConfigBlock[54] ^= 1;  // the transmitter power, so the close would offer a save
    QTest::mouseClick(f->findChild<QPushButton *>(S("tlDoDBF")), Qt::LeftButton);
    open = f->isVisible();
  });
  params::OpenParamsFromStation();
  EXPECT_FALSE(open);
  EXPECT_EQ(writes, 1);
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  EXPECT_EQ(fileBytes(net), before);
  EXPECT_FALSE(core::StopRequest);
}

// The main window's Stop while a one-station reset waits for its answer:
// the wait ends with no box, and no function starts under the reset.
TEST_F(StationMatch, StopWhileTheResetWaitsEndsItAndStartsNoFunction) {
  auto *stop = window->findChild<QPushButton *>(S("IkonaStartStop"));
  ASSERT_NE(stop, nullptr);
  link->sim.behaviour.silent = true;  // no answer, not even the acknowledgement
  QObject::connect(&link->sim, &testsupport::StationSim::requestReceived, stop,
                   [stop](const testsupport::SimRequest &r) {
                     if (r.cls() == 1 && r.code() == 0x0B)
                       QTimer::singleShot(0, stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); });
                   });
  testsupport::AnswerModal<params::TfProcRes>([](params::TfProcRes *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  params::ShowResetDialog();
  int resets = 0, others = 0;
  for (const auto &r : link->sim.requests) {
    if (r.cls() == 1 && r.code() == 0x0B)
      ++resets;
    else if (r.cls() == 1 && r.code() == 5)
      ++others;
  }
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(others, 0);  // no configuration read started by the Stop
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  EXPECT_FALSE(core::StopRequest);
  EXPECT_FALSE(core::FunctionRunning);
}

// The station read and its text print-out with the type's description
// missing from the configuration folder, or with one that gives its
// Ethernet port no place: each action says so once, and names the file
// that is missing rather than a port without a place.
TEST_F(StationMatch, AMissingOrPlacelessTypeDescriptionIsToldOncePerAction) {
  struct Case {
    const char *what;
    bool missing;           // QX300B.PAR left out, else its Ethernet protocol renamed
    const char *told;       // the message of it
    int opening, printOut;  // how often each action tells it
    const char *absent;
  } cases[] = {
      {"description missing", true, "QX300B.PAR", 1, 1, "Invalid port identification"},
      // The print-out has only the serial ports, which have their place.
      {"no place for the Ethernet protocol", false, "Invalid port identification", 1, 0, "File not found"},
  };
  const QDir source(qxtest::SourcePath("/data/config"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    core::Settings.Adresare.KONFIG = source.path();
    station(1001, 1);
    const QString konfig = dir.filePath(QString::fromLatin1(c.what));
    ASSERT_TRUE(QDir().mkpath(konfig));
    for (const QString &name : source.entryList(QDir::Files)) {
      QByteArray text = fileBytes(source.filePath(name));
      if (name == S("QX300B.PAR") && c.missing) continue;
      if (name == S("ETHPORT.INC") && !c.missing) text.replace("SOFTFUNKCEEVP1;", "SOFTFUNKCEEVPX;");
      QFile out(konfig + u'/' + name);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(text);
    }
    core::Settings.Adresare.KONFIG = konfig;
    // As a program started on that folder: none of its files loaded yet.
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    ASSERT_TRUE(chooseStation(1));
    dialogs.messages.clear();
    QList<QStringList> told;
    const auto endOfAction = [&] {
      QStringList texts;
      for (const auto &m : std::as_const(dialogs.messages)) texts << m.text;
      told << texts;
      dialogs.messages.clear();
    };
    const QString printed = konfig + S("/station.TXT");
    testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
      endOfAction();
      dialogs.answerFile(printed);
      QTest::mouseClick(f->findChild<QPushButton *>(S("butSoubor")), Qt::LeftButton);
      endOfAction();
      f->accept();
    });
    params::OpenParamsFromStation();
    ASSERT_EQ(told.size(), 2);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "opening" : "print-out");
      const std::string all = told[i].join(S(" | ")).toStdString();
      EXPECT_EQ(told[i].filter(QString::fromLatin1(c.told)).size(), i == 0 ? c.opening : c.printOut) << all;
      EXPECT_TRUE(told[i].filter(QString::fromLatin1(c.absent)).isEmpty()) << all;
    }
    EXPECT_TRUE(QFile::exists(printed));
  }
}

// A description file missing from the configuration folder: "&Save",
// "Im&port" and "Di&ff." each say so once, however many of their steps look
// for it.
TEST_F(StationMatch, EditorButtonsTellAMissingDescriptionFileOncePerClick) {
  acceptEveryBlockWrite();
  const QDir source(qxtest::SourcePath("/data/config"));
  struct Case {
    const char *gone;
    QStringList told;         // what names it
    QMap<QString, int> once;  // per button, how often it is named
  } cases[] = {
      // Without its type's description the record has nothing to compare.
      {"QX300B.PAR", {S("QX300B.PAR")}, {{S("tlDoDBF"), 1}, {S("butImportVF"), 1}}},
      // Port 1's protocol: the basic window's import does without it.
      {"TRANSP.PAR",
       {S("TRANSP.PAR"), S("Protocol file not found.")},
       {{S("tlDoDBF"), 1}, {S("butImportVF"), 0}, {S("butAdrRozdil"), 1}}},
  };
  // The basic window exported with every file at hand, to import.
  const QString exported = dir.filePath(S("basic.rf"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.gone);
    core::Settings.Adresare.KONFIG = source.path();
    station(1002, 2);
    const QString gone = QString::fromLatin1(c.gone);
    const QString konfig = dir.filePath(gone);
    ASSERT_TRUE(QDir().mkpath(konfig));
    for (const QString &name : source.entryList(QDir::Files))
      if (name != gone) ASSERT_TRUE(QFile::copy(source.filePath(name), konfig + u'/' + name));
    if (!QFile::exists(exported)) {
      params::ParamFiles.clear();
      params::ParamFileCount = 0;
      ASSERT_TRUE(chooseStation(2));
      testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
        dialogs.answerFile(exported);
        QTest::mouseClick(f->findChild<QPushButton *>(S("butExportVF")), Qt::LeftButton);
        f->accept();
      });
      params::OpenParamsFromStation();
      ASSERT_TRUE(QFile::exists(exported));
    }
    core::Settings.Adresare.KONFIG = konfig;
    // As a program started on that folder: none of its files loaded yet.
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    ASSERT_TRUE(chooseStation(2));
    QMap<QString, int> told;  // per button, how often the file was named
    testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
      const auto press = [&](const char *button) {
        dialogs.messages.clear();
        auto *b = f->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_TRUE(b && b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        QStringList texts;
        int n = 0;
        for (const auto &m : std::as_const(dialogs.messages)) {
          texts << m.text;
          n += std::any_of(c.told.cbegin(), c.told.cend(),
                           [&](const QString &t) { return m.text.contains(t); });
        }
        told[S(button)] = n;
        EXPECT_EQ(n, c.once.value(S(button))) << button << ": " << texts.join(S(" | ")).toStdString();
      };
      press("tlDoDBF");
      dialogs.answerFile(exported);
      press("butImportVF");
      if (c.once.contains(S("butAdrRozdil"))) press("butAdrRozdil");
      params::TabListWindow().close();
      dialogs.answerMessage(core::mbNo);  // "Save changes?"
      f->reject();
    });
    params::OpenParamsFromStation();
    EXPECT_EQ(told.size(), c.once.size());
  }
}

// The difference list open beside the editor while "&Save" waits for the
// station: "&Use DBF" and "Di&ff." start nothing, so the write goes on with
// the blocks it sends, and Esc then ends it.
TEST_F(StationMatch, UseDbfAndDiffStartNothingWhileTheSaveWaits) {
  station(1002, 2);
  QPointer<params::TfParam> editor;
  QByteArray atWrite;
  bool listShown = false, basicKept = false;
  link->sim.setHandler(1, 6, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    QTimer::singleShot(0, editor, [&] {
      atWrite = QByteArray(reinterpret_cast<const char *>(params::BasicConfigBlock.data()),
                           params::BasicConfigBlockSize);
      params::TfTabList &list = params::TabListWindow();
      QTest::mouseClick(list.findChild<QPushButton *>(S("butDBF")), Qt::LeftButton);
      QTest::mouseClick(editor->findChild<QPushButton *>(S("butAdrRozdil")), Qt::LeftButton);
      listShown = list.isVisible();
      basicKept = QByteArray(reinterpret_cast<const char *>(params::BasicConfigBlock.data()),
                             params::BasicConfigBlockSize) == atWrite;
      QTest::keyClick(editor, Qt::Key_Escape);
    });
    return std::nullopt;  // no answer yet
  });
  ASSERT_TRUE(chooseStation(2));
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    editor = f;
    QTest::mouseClick(f->findChild<QPushButton *>(S("butAdrRozdil")), Qt::LeftButton);
    ASSERT_TRUE(params::TabListWindow().isVisible());
    QTest::mouseClick(f->findChild<QPushButton *>(S("tlDoDBF")), Qt::LeftButton);
  });
  params::OpenParamsFromStation();
  ASSERT_FALSE(atWrite.isEmpty());
  EXPECT_TRUE(listShown);
  EXPECT_TRUE(basicKept);
}

// A station whose firmware returned a shorter basic block: "&Init" gives
// the parameters beyond it their defaults but leaves them marked, counted
// and closed to editing, as the station still ignores them.
TEST_F(StationMatch, InitKeepsTheParametersTheFirmwareLacksMarked) {
  station(1001, 1);         // the station on the link
  cfg.basic.truncate(110);  // COM2's send delay (114-115) lies beyond it
  cfg.attach(link->sim);
  ASSERT_TRUE(chooseStation(1));
  const QString mark = S("(Not supported in FW)");
  struct State {
    QString name, status;
    bool editable = true;
  } before, after;
  const auto look = [&](params::TfParam *f, State &s) {
    params::TStringGrid1 *vf = f->GridByName(S("GridVF"));
    for (int r = 1; r < vf->RowCount(); ++r)
      if (const params::TEditPar *p = vf->Rows().RowParam(r); p && p->JmenoPar == S("MEZERACOM2")) {
        s.name = vf->Cells(0, r);
        s.editable = vf->Rows().PovolenaEditace[size_t(r)];
      }
    s.status = f->findChild<QLabel *>(S("StatusBar3"))->text();
  };
  dialogs.answerMessage(core::mbYes);  // "Are you sure to initiate parameters?"
  dialogs.answerMessage(core::mbNo);   // "Save changes?"
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    look(f, before);
    auto *init = f->findChild<QPushButton *>(S("butInit"));
    ASSERT_TRUE(init->isEnabled());
    QTest::mouseClick(init, Qt::LeftButton);
    look(f, after);
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  params::OpenParamsFromStation();
  ASSERT_TRUE(before.name.endsWith(mark)) << before.name.toStdString();
  EXPECT_FALSE(before.editable);
  ASSERT_TRUE(before.status.contains(S("Not supported in FW: "))) << before.status.toStdString();
  EXPECT_EQ(after.name, before.name);
  EXPECT_FALSE(after.editable);
  // Still counted (the ports' rows are counted only until a refill raises
  // their blocks, Init or not).
  EXPECT_GT(after.status.section(S("Not supported in FW: "), 1).toInt(), 0) << after.status.toStdString();
  EXPECT_EQ(params::StationImage.BasicLength, 110);
  // The default is in the image all the same: bytes 114-115 hold 10.
  EXPECT_EQ(params::BasicConfigBlock[113], 0);
  EXPECT_EQ(params::BasicConfigBlock[114], 10);
  QStringList texts;
  for (const auto &m : dialogs.messages) texts << m.text;
  EXPECT_EQ(texts.count(S("Are you sure to initiate parameters?")), 1) << texts.join(S(" | ")).toStdString();
}

}  // namespace
