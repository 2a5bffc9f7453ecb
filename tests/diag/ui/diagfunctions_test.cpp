/*
 * Checks which diagnostic window each function number opens and that it works on the current
 * station. SetUp fills global settings and a two-station table whose first entry carries the
 * simulator's serial number, then registers the routines. Each test queues its handler with
 * AnswerModal before starting the function, because the window is modal and the start comes back
 * only once the handler has closed it. The handlers record what opened, and the expectations at
 * the end compare those records.
 */
#include "diag/ui/diagfunctions.h"

#include <gtest/gtest.h>

#include <QTest>

#include "diag/ui/tfcyklping.h"
#include "diag/ui/tfping.h"
#include "diag/ui/tfstat.h"
#include "diag/ui/tfstport.h"
#include "link/linkviewimpl.h"
#include "link/moncom.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"

using testsupport::S;

namespace {

// Functions 3 to 6 started from the main window's dispatcher on the
// station the simulator plays, connected over UDP.
class DiagFunctionsTest : public kestuntest::LinkedWindowTest {
 protected:
  void SetUp() override {
    LinkedWindowTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // lines below would use a link that may not be up.
    if (HasFatalFailure()) return;
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    core::Settings.Adresare.STA = dir.path();
    core::ProgramDir = dir.path();
    qlink::InstallLinkView();
    network::InstallStationTablesView();
    network::TStationRecord a, b;
    a.SetComboRow(S("SIM\tSimulated\t1"));
    a.Serial = qint32(link->sim.config.SN);
    b.SetComboRow(S("FAR\tFar away\t2"));
    b.Serial = 0x400999;
    network::Stations().SetAll({a, b});
    network::Net().DbStationCount = network::Net().MapStationCount = 2;
    // Both values select the first station: stations are numbered from 1, combo rows from 0.
    network::StationTables.ModifikovanyObjekt = 1;
    network::StationTables.ZaklPopisItemIndex = 0;
    diag::InstallDiagFunctions();
  }
  void TearDown() override {
    // The routines are registered on the class, not on the window, so they would outlast this
    // test; an empty routine takes each one out.
    for (int id = 3; id <= 6; ++id) network::TKestun::SetFunctionRoutine(id, {});
    LinkedWindowTest::TearDown();
    network::ClearNetwork();
    network::StationTables.Clear();
  }
  testsupport::ViewsRemovedAtEnd views;
  qlink::TMonCom terminal;
};

TEST_F(DiagFunctionsTest, PingStatisticsAndPortStatisticsOpenOnTheCurrentStation) {
  link->sim.config.PortStats.Ports = 1;
  QStringList opened;
  testsupport::AnswerModal<diag::TfPing>([&](diag::TfPing *w) {
    opened << w->objectName();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return w->Ping().PocPrij >= 1; }));
    w->reject();
  });
  window->StartFunctionById(3);
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    // Functions 4 and 5 open the same window class, so TypStat is appended to tell them apart:
    // fStat0 and then fStat4.
    opened << w->objectName() + QString::number(w->TypStat);
    w->reject();
  });
  window->StartFunctionById(4);
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    opened << w->objectName() + QString::number(w->TypStat);
    w->reject();
  });
  window->StartFunctionById(5);
  testsupport::AnswerModal<diag::TfStPort>([&](diag::TfStPort *w) {
    opened << w->objectName();
    w->reject();
  });
  window->StartFunctionById(6);
  EXPECT_EQ(opened, (QStringList{S("fPing"), S("fStat0"), S("fStat4"), S("fStPort")}));
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  EXPECT_FALSE(core::FunctionRunning);
}

TEST_F(DiagFunctionsTest, PingWithTwoSelectedStationsOpensTheCyclicPing) {
  auto a = network::Stations().Station(1), b = network::Stations().Station(2);
  a.Selected = b.Selected = 1;
  network::Stations().SetAll({a, b});
  // Stays -1 if the cyclic ping never opens, so the comparison below fails in that case too.
  int rows = -1;
  testsupport::AnswerModal<diag::TfCyklPing>([&](diag::TfCyklPing *w) {
    rows = int(w->Run().Rows.size());
    w->reject();
  });
  window->StartFunctionById(3);
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(link->sim.requests.isEmpty());
}

}  // namespace
