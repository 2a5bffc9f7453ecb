/*
 * Drives the modem list window in two ways: directly, with rows put in by hand, and through the
 * connection state machine, with fake identification blocks as its input. In the second way a test
 * queues a block, runs the machine once and looks at the rows, while a timer callback plays the
 * user inside the modal window. The choice reaches the shared state only when
 * TakeServicePortResult runs after the window has closed. Settings, hooks and connection state are
 * global, so the tests reset what they change.
 */
#include "link/ui/udpmodemlist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <deque>

#include "core/fcfg.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "link/receiveparser.h"
#include "link/serviceportlist.h"
#include "link/udpserviceports.h"

using namespace qlink;

namespace {

TConnectedStation Entry(qint32 sn, quint16 na, quint8 module = 7) {
  TConnectedStation e;
  e.Valid = true;
  e.SN = sn;
  e.NA = na;
  e.IA = 5;
  e.Port = 1;
  e.ModuleId = module;
  e.FwVersion = 0x0213;
  e.FwBuild = 0x0A;
  e.FwFlags = 0x81;
  e.IP = 0x7F000002;
  return e;
}

// Gives viewport coordinates, so clicks must go to the grid's viewport and not to the grid itself.
// Row and column count from 0.
QPoint CellCentre(QTableWidget *g, int row, int col) {
  return g->visualRect(g->model()->index(row, col)).center();
}

// FirstBlock and FirstIp read the front of the deque, so they need HasData to be true first. Clear
// drops the whole queue and not just the front block, which is why the tests queue one answer and
// run the machine before they queue the next.
struct IdentQueue : TIdentQueue {
  std::deque<std::pair<QByteArray, quint32>> blocks;
  bool HasData() const override { return !blocks.empty(); }
  QByteArray FirstBlock() const override { return blocks.front().first; }
  quint32 FirstIp() const override { return blocks.front().second; }
  void Clear() override { blocks.clear(); }
};

// Carries the same values as Entry: module 7, firmware 0x0213, build 0x0A, flags 0x81, NA 0x12 and
// IA 5. The serial number goes in high byte first and only its low 24 bits survive, so 0x400001
// becomes 40 00 01.
QByteArray Ident(quint32 sn) {
  QByteArray b = QByteArray::fromHex("01190007");
  b.append(char(sn >> 16)).append(char(sn >> 8)).append(char(sn));
  b.append(QByteArray::fromHex("02130A8100120005"));
  return b;
}

}  // namespace

TEST(UdpModemList, RowTexts) {
  ConnectionHooks = {};
  ConnectionHooks.ModuleRadioName = [](quint8 id, QString &name) {
    if (id != 7) return false;
    name = QStringLiteral("RM7");
    return true;
  };
  // Firmware 0x0213 with build 0x0A and flags 0x81 ends up as 2 in one column and 1301081 in the
  // next, which reads as 13, 010 (build 10 in decimal) and 81.
  EXPECT_EQ(TfUdpSrvPort::RowTexts(Entry(4198512, 0x12)),
            QStringLiteral("RM7|4198512|12H|5|127.0.0.2|2|1301081").split(QLatin1Char('|')));
  // The hook returns false for module 99, so the name falls back to a question mark.
  EXPECT_EQ(TfUdpSrvPort::RowTexts(Entry(1, 0x345, 99))[0], QStringLiteral("?"));
  EXPECT_EQ(TfUdpSrvPort::RowTexts(Entry(1, 0x345))[2], QStringLiteral("345H"));
  ConnectionHooks = {};
}

TEST(UdpModemList, ClicksKeysAndStatusBar) {
  TfUdpSrvPort w;
  w.ShowStationRow(1, Entry(0x400001, 0x12));
  w.ShowStationRow(2, Entry(0x400002, 0x12));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTableWidget *g = w.StringGrid;
  EXPECT_EQ(g->rowCount(), 2);
  // ShowStationRow counts from 1 and the grid from 0, so station 2 is in grid row 1; 0x400002 is
  // 4194306.
  EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("4194306"));

  // The header row changes nothing, a double click there does not close.
  QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
  EXPECT_EQ(w.FSelectedRow, -1);
  QTest::mouseDClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
  EXPECT_TRUE(w.isVisible());

  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, CellCentre(g, 1, 2));
  // FSelectedRow also counts from 1: a click in grid row 1 gives 2, and -1 means no selection.
  EXPECT_EQ(w.FSelectedRow, 2);
  EXPECT_TRUE(w.InsideClick);

  QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
  // Reading the request also clears it, so one key press gives one enrolment.
  EXPECT_TRUE(w.TakeEnrol());
  EXPECT_FALSE(w.TakeEnrol());

  for (int i = 0; i < 3; ++i) w.ShowInvalidSerialCount();
  EXPECT_EQ(w.StatusBar->text(), QStringLiteral("Invalid serial number: 3 x"));

  QTest::mouseClick(w.btCancel, Qt::LeftButton);
  EXPECT_EQ(w.FSelectedRow, -1);
  EXPECT_FALSE(w.isVisible());
}

// The machine fills the open list as the modems answer on the service
// port; Ok on the second row makes it the active station.
TEST(UdpModemList, CollectionFillsTheListAndOkChoosesTheStation) {
  ResetState();
  ResetConnectionState();
  auto &s = core::Settings;
  s.ParPrenos.TypPortu = 1;
  s.ParPrenos.UdpIP = 0xFFFFFFFF;
  s.ParPrenos.UdpPort = UdpServicePort;
  s.ParObec.SpojPripojObecne = 1;
  s.ParObec.TimeOutUDP = QStringLiteral("1000");
  ASSERT_TRUE(IsUdpServicePortMode());
  IdentQueue kestun;
  ConnectionHooks = {};
  ConnectionHooks.DataKestun = &kestun;
  InstallServicePortWindow();
  int enrols = 0;
  auto collect = [&] {
    RestartIdentification();
    for (int i = 0; i < 3; ++i) {
      StepCounters100ms();
      RunConnectionStateMachine();
    }
    ++enrols;
  };

  TfUdpSrvPort *w = nullptr;
  // Must be set before ShowServicePortStations, which blocks in the modal window until the
  // callback closes it.
  QTimer::singleShot(50, [&] {
    w = qobject_cast<TfUdpSrvPort *>(QApplication::activeModalWidget());
    ASSERT_TRUE(w);
    // The middle number, 0x123456, is refused: it adds to the status bar count but gets no row, so
    // 0x400002 lands in the second row.
    for (quint32 sn : {0x400001u, 0x123456u, 0x400002u}) {
      kestun.blocks.push_back({Ident(sn), 0x7F000002});
      RunConnectionStateMachine();
    }
    EXPECT_EQ(w->StringGrid->rowCount(), 2);
    EXPECT_EQ(w->StatusBar->text(), QStringLiteral("Invalid serial number: 1 x"));
    QTest::mouseClick(w->StringGrid->viewport(), Qt::LeftButton, {}, CellCentre(w->StringGrid, 1, 0));
    QTest::mouseClick(w->btOk, Qt::LeftButton);
  });
  ShowServicePortStations(nullptr, collect);
  EXPECT_EQ(enrols, 1);
  EXPECT_EQ(State().ConnectionState, 20);
  EXPECT_EQ(State().ConnectedCount, 2);
  // Ok has closed the dialog, but the window still counts as open until its result is taken.
  EXPECT_TRUE(ServicePortWindowOpen());
  TakeServicePortResult();  // the 55 ms tick
  EXPECT_EQ(State().ActiveStationIndex, 2u);
  EXPECT_FALSE(ServicePortWindowOpen());
  SetServicePortListFactory({});
  // The hooks hold a pointer to the local queue, so they are emptied before it goes out of scope.
  ConnectionHooks = {};
  s = core::FCFG{};
  ResetState();
}

// "Station enrol" while the list is open starts a new round: the rows of the
// round before go, so a modem that no longer answers cannot be chosen.
TEST(UdpModemList, EnrolEmptiesTheListOfTheRoundBefore) {
  ResetState();
  ResetConnectionState();
  auto &s = core::Settings;
  s.ParPrenos.TypPortu = 1;
  s.ParPrenos.UdpIP = 0xFFFFFFFF;
  s.ParPrenos.UdpPort = UdpServicePort;
  s.ParObec.SpojPripojObecne = 1;
  s.ParObec.TimeOutUDP = QStringLiteral("1000");
  IdentQueue kestun;
  ConnectionHooks = {};
  ConnectionHooks.DataKestun = &kestun;
  ConnectionHooks.StationEnrol = [] { RestartIdentification(); };
  InstallServicePortWindow();
  auto answer = [&](quint32 sn) {
    kestun.blocks.push_back({Ident(sn), 0x7F000002});
    RunConnectionStateMachine();
  };

  QTimer::singleShot(0, [&] {
    auto *w = qobject_cast<TfUdpSrvPort *>(QApplication::activeModalWidget());
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));  // Ctrl+R is the window's shortcut
    answer(0x400001);
    answer(0x400002);
    ASSERT_EQ(w->StringGrid->rowCount(), 2);
    QTest::mouseClick(w->StringGrid->viewport(), Qt::LeftButton, {}, CellCentre(w->StringGrid, 1, 0));
    ASSERT_EQ(w->FSelectedRow, 2);
    QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(w->FKestun);
    RunConnectionStateMachine();  // takes the request: the identification restarts
    RunConnectionStateMachine();  // and asks the modems again
    ASSERT_EQ(State().ConnectionState, 20);
    answer(0x400001);  // only one answers this time
    EXPECT_EQ(w->StringGrid->rowCount(), 1);
    // The old selection pointed at row 2, which no longer exists, so it has to go together with
    // the rows.
    EXPECT_EQ(w->FSelectedRow, -1);
    QTest::mouseClick(w->btOk, Qt::LeftButton);
  });
  ShowServicePortStations(nullptr, [] {
    RestartIdentification();
    RunConnectionStateMachine();
  });
  TakeServicePortResult();
  EXPECT_EQ(State().ConnectedCount, 1);
  // Ok was pressed with no row selected, and the only station left still became the active one.
  EXPECT_EQ(State().ActiveStationIndex, 1u);
  SetServicePortListFactory({});
  ConnectionHooks = {};
  s = core::FCFG{};
  ResetState();
}
