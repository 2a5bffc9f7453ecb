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

TEST(SaveTablesWindow, NoStationShowsNoWindow) {
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  TfUlozST window;
  window.Spustit(true);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"No station.");
}

TEST(SaveTablesWindow, RelayTableToTheSelectedStation) {
  testsupport::LiveLink link;
  core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
  params::ClearModuleTable();
  params::TVlastnostiPar state;
  ASSERT_TRUE(params::LoadModuleTable(state));
  params::ResetImageState();
  ASSERT_TRUE(link.startUdp());
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  net.setRows({u"A1\tOne\t5"_qs}, {0x400101});
  net.naIa = {5};
  net.itemIndex = 0;
  network::Net().ActiveNa = 0x8001;
  network::Dbf1.Clear();
  network::Dbf1.SetActive(true);
  network::Dbf1.Add();
  testsupport::SimConfig cfg;
  cfg.basic = QByteArray(120, '\0');
  cfg.basic[params::ModuleTypeIdByte - 1] = 1;
  cfg.attach(link.sim);
  link.sim.setStatusReplies(1, 6, {0});

  QStringList memo;
  testsupport::AnswerModal<TfUlozST>([&](TfUlozST *w) {
    EXPECT_EQ(w->windowTitle(), u"Save relay tables");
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
  network::Dbf1.Clear();
  network::ClearNetwork();
  params::ClearModuleTable();
  params::ResetImageState();
}
