// The "Save relay tables" window run with its buttons against the station
// simulator.
#include "routing/ui/tfulozst.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/livelink.h"
#include "link/requestengine.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/simconfig.h"
#include "support/sourcedir.h"

using namespace routing;

// Drives the window through its real buttons. Spustit does not return while the window is open, so
// a test that needs clicks first arms AnswerModal, whose timer finds the open window and runs the
// test's lambda on it. OneStation prepares the global tables, the network fake and the simulator
// for these runs. The checks afterwards use values the lambda copied out and the requests the
// simulator received.
TEST(SaveTablesWindow, NoStationShowsNoWindow) {
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  TfUlozST window;
  window.Spustit(true);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"No station.");
}

namespace {

// One station A1 (IA 5) on the simulated link, with the module table and a
// database record its relay table comes from.
struct OneStation {
  OneStation() {
    core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
    params::ClearModuleTable();
    params::TVlastnostiPar state;
    // Kept in flags for the tests to assert, because a fatal ASSERT cannot be used in a
    // constructor.
    loaded = params::LoadModuleTable(state);
    params::ResetImageState();
    linkUp = link.startUdp();
    // setRows stores this serial at position 1 and sets both station counts to 1, while naIa and
    // itemIndex count from 0, so index 0 below means the same station.
    net.setRows({u"A1\tOne\t5"_qs}, {0x400101});
    net.naIa = {5};
    net.itemIndex = 0;
    network::Net().ActiveNa = 0x8001;
    network::Dbf1.Clear();
    network::Dbf1.SetActive(true);
    network::Dbf1.Add();
    cfg.basic = QByteArray(120, '\0');
    // ModuleTypeIdByte counts from 1 and the byte array from 0, hence the minus one.
    cfg.basic[params::ModuleTypeIdByte - 1] = 1;
    cfg.attach(link.sim);
  }
  // These tables are global and would carry over into the next test; the network view is taken
  // away afterwards, by the destructor of net.
  ~OneStation() {
    network::Dbf1.Clear();
    network::ClearNetwork();
    params::ClearModuleTable();
    params::ResetImageState();
  }
  // Declared first, so destroyed last: cfg is attached to link.sim and goes before it.
  testsupport::LiveLink link;
  bool loaded = false, linkUp = false;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  testsupport::SimConfig cfg;
};

}  // namespace

TEST(SaveTablesWindow, RelayTableToTheSelectedStation) {
  OneStation one;
  ASSERT_TRUE(one.loaded && one.linkUp);
  testsupport::LiveLink &link = one.link;
  link.sim.setStatusReplies(1, 6, {0});

  QStringList memo;
  testsupport::AnswerModal<TfUlozST>([&](TfUlozST *w) {
    EXPECT_EQ(w->windowTitle(), u"Save relay tables");
    // One button with two captions: after the run the same pointer reads Quit, and clicking it
    // ends Spustit.
    auto *cancel = w->findChild<QPushButton *>(u"Button4"_qs);
    EXPECT_EQ(cancel->text(), u"&Cancel");
    QTest::mouseClick(w->findChild<QPushButton *>(u"Button2"_qs), Qt::LeftButton);
    memo = w->findChild<QPlainTextEdit *>(u"Memo1"_qs)->toPlainText().split(u'\n');
    EXPECT_EQ(w->findChild<QProgressBar *>(u"StavPovedenych"_qs)->value(), 100);
    EXPECT_EQ(cancel->text(), u"&Quit");
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  TfUlozST window;
  window.Spustit(true);
  EXPECT_EQ(memo, (QStringList{u"Station configuration One (A1, IA=5)...Done"_qs,
                               u"Transfer to station One (A1, IA=5)...OK"_qs}));
  ASSERT_EQ(link.requestsOf(6).size(), 1);
  EXPECT_EQ(link.requestsOf(6)[0].frame.data.toHex(), QByteArray("01065aa540098001008001ff86ff80"));
}

// A second run in the same window starts its gauges from nothing: a run
// whose station refuses the table does not show the first run's 100 %.
TEST(SaveTablesWindow, ASecondRunThatFailsShowsNothingSaved) {
  OneStation one;
  ASSERT_TRUE(one.loaded && one.linkUp);
  one.link.sim.setStatusReplies(1, 6, {0, 5, 5, 5});
  // Starting at -1 keeps a lambda that never ran from passing as the 0 expected of the second run.
  int first = -1, second = -1;
  testsupport::AnswerModal<TfUlozST>([&](TfUlozST *w) {
    auto *saved = w->findChild<QProgressBar *>(u"StavPovedenych"_qs);
    auto *toSelected = w->findChild<QPushButton *>(u"Button2"_qs);
    QTest::mouseClick(toSelected, Qt::LeftButton);
    first = saved->value();
    QTest::mouseClick(toSelected, Qt::LeftButton);
    second = saved->value();
    QTest::mouseClick(w->findChild<QPushButton *>(u"Button4"_qs), Qt::LeftButton);
  });
  TfUlozST window;
  window.Spustit(true);
  EXPECT_EQ(first, 100);
  EXPECT_EQ(second, 0);
  // The first run takes reply 0 with one request; the second meets 5 three times and sends three,
  // so 1 + 3 = 4.
  EXPECT_EQ(one.link.requestsOf(6).size(), 4);
}

// Next clicked while no run goes on gives up nothing: once the window is
// left, the next request of another function waits for its answer.
TEST(SaveTablesWindow, NextOutsideARunLeavesTheNextRequestAlone) {
  OneStation one;
  ASSERT_TRUE(one.loaded && one.linkUp);
  testsupport::AnswerModal<TfUlozST>([](TfUlozST *w) {
    QTest::mouseClick(w->findChild<QPushButton *>(u"Button3"_qs), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>(u"Button4"_qs), Qt::LeftButton);
  });
  TfUlozST window;
  window.Spustit(true);
  one.link.sim.setAnswer(1, 0x36, QByteArray::fromHex("01360000000000"));
  core::Pole2048 request{};
  request[1] = 0x01;
  request[2] = 0x36;
  // Result 0 with a single request shows that the answer was waited for and nothing was sent
  // again.
  EXPECT_EQ(qlink::SendRequest(true, core::SitZnamaAdr, one.link.sim.config.IA, request, 2, 0x19), 0);
  EXPECT_EQ(one.link.requestsOf(0x36).size(), 1);
}
