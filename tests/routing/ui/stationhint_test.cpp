// The map's station hint carries the station's relay table; "Build FRET"
// of the map popup.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "controls/ui/tlinecontainer.h"
#include "core/conversions.h"
#include "core/ui/textviewer.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/mapinteraction.h"
#include "routing/relaytables.h"
#include "routing/ui/routingentries.h"
#include "routing/ui/tfpret.h"
#include "support/modalanswer.h"

namespace {

// Drives a real main window over a small test network and checks what the routing code adds to it:
// relay tables in the map's station hints, the fixed table build started from the map, and the two
// menu routines that rewrite relay records. Tests that need records put them into the shared
// database Dbf1 first, then act through the window or a named routine, then read back widgets or
// the file. The routing functions reach the window through static hooks, so a test sets its hook
// before acting and the hook must be cleared afterwards.
class StationHint : public kestuntest::NetworkWindowTest {
 protected:
  // The text source is static and would outlive the test's window, so it is emptied here even when
  // an assertion ended the test early.
  void TearDown() override {
    network::TKestun::SetRelayTableTextSource({});
    NetworkWindowTest::TearDown();
  }
};

}  // namespace

// Build FRET's last window, once the build is over: the window is modal
// during the build as well.
void AnswerFretWindowWhenBuilt(std::function<void(routing::TfPRET *)> answer) {
  // Save is disabled while the build runs, so its enabled state tells the final window from the
  // running one. Call this before starting the build, because the modal window holds the caller
  // until it is answered.
  testsupport::AnswerModal<routing::TfPRET>(std::move(answer), 60000, [](routing::TfPRET *w) {
    return w->findChild<QPushButton *>(QStringLiteral("butUlozit"))->isEnabled();
  });
}

TEST_F(StationHint, HoverShowsTheRelayTableForLongerWhenItIsLong) {
  WriteNetworkAndSettings(QStringLiteral("hint.dbr"), kestuntest::RadioAndCableNetwork());
  std::unique_ptr<network::TKestun> w;
  StartWindow(w);
  network::TKestun::SetRelayTableTextSource(&routing::GetStationRelayTableText);
  // Valid records of the active network: A a short table, C a long one.
  QByteArray longTable("\xFF\x83", 2);
  // Twenty addresses, 100 to 119, make a table of 24 bytes with the markers, against five bytes
  // for station A.
  for (int ia = 100; ia < 120; ++ia) longTable += char(ia);
  longTable += QByteArray("\xFF\x80", 2);
  // SetPol writes to the current record, so the position decides the station: First is A, and
  // MoveBy(2) goes on to the third record, C.
  network::Dbf1.SetActive(true);
  network::Dbf1.First();
  network::Dbf1.SetPol(
      "RT", "RT1",
      core::BytesToHexText(routing::BuildRelayRecord(0x1234, QByteArray("\xFF\x83\x02\xFF\x80", 5), 0)));
  network::Dbf1.MoveBy(2);
  network::Dbf1.SetPol("RT", "RT1", core::BytesToHexText(routing::BuildRelayRecord(0x1234, longTable, 0)));

  QTest::mouseMove(w->StationIcon(1), QPoint(3, 3));
  QLabel *a = w->StationIcon(1);
  EXPECT_TRUE(a->toolTip().startsWith(u"Alpha (A,SN=11)\nPe 2"_qs)) << a->toolTip().toStdString();
  EXPECT_EQ(a->toolTipDuration(), 5000);
  QTest::mouseMove(w->StationIcon(3), QPoint(3, 3));
  QLabel *c = w->StationIcon(3);
  EXPECT_TRUE(c->toolTip().contains(u"\nPe 100 101"_qs)) << c->toolTip().toStdString();
  // The long table stays on screen four times as long as the short one, 20000 ms against 5000 ms.
  EXPECT_EQ(c->toolTipDuration(), 20000);
}

TEST_F(StationHint, BuildFretFromTheMapPopupHoldsTheMouseMode) {
  WriteNetworkAndSettings(QStringLiteral("fret.dbr"), kestuntest::RadioAndCableNetwork());
  std::unique_ptr<network::TKestun> w;
  StartWindow(w);
  const QString saved = core::ProgramDir;
  // The build writes its table files under ProgramDir, so it is pointed at the test's own folder.
  // The global is put back at the end for the tests that follow.
  core::ProgramDir = dir.path() + u'/';
  network::TMapInteraction::SetBuildFretRoutine(&routing::BuildFret);
  auto *popup = w->findChild<QMenu *>(u"MenuPlocha"_qs);
  ASSERT_TRUE(popup);
  QAction *build = popup->findChild<QAction *>(u"VytvoreniPRET"_qs);
  ASSERT_TRUE(build);
  EXPECT_EQ(build->text(), u"Build FRET");
  // Stays -1 if the answer never runs, so a build that showed no window is not mistaken for one
  // that held the mode.
  int modeDuring = -1;
  // Registered before the click below, which returns only after the window has closed. That also
  // keeps the locals captured by reference alive while the answer runs.
  AnswerFretWindowWhenBuilt([&](routing::TfPRET *d) {
    modeDuring = w->Interaction()->MapMouseMode;
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
  });
  w->Interaction()->VytvoreniPRETClick();
  EXPECT_EQ(modeDuring, network::mmBuildFret);
  EXPECT_EQ(w->Interaction()->MapMouseMode, network::mmNormal);
  network::TMapInteraction::SetBuildFretRoutine({});
  if (core::fView) core::fView->close();
  core::ProgramDir = saved;
}

// While the fixed tables are built nothing of the main window takes a
// click: neither the map (its popup would start a second build inside the
// first) nor the rest (a function chosen or the window closed would pull the
// network from under the build). After the build the map answers again.
TEST_F(StationHint, TheMainWindowTakesNoClickWhileTheTablesAreBuilt) {
  WriteNetworkAndSettings(QStringLiteral("busy.dbr"), kestuntest::RadioAndCableNetwork());
  std::unique_ptr<network::TKestun> w;
  StartWindow(w);
  const QString saved = core::ProgramDir;
  core::ProgramDir = dir.path() + u'/';
  network::TMapInteraction::SetBuildFretRoutine(&routing::BuildFret);
  auto *popup = w->findChild<QMenu *>(u"MenuPlocha"_qs);
  auto *functions = w->findChild<QComboBox *>(u"CSeznamFunkci"_qs);
  ASSERT_TRUE(popup && functions);
  QWidget *content = w->Cont()->Content();
  // The event is sent straight to the map's content, past Qt's blocking of input to windows behind
  // a modal one, so the program itself must hold the popup back. Hiding it afterwards lets the
  // next probe start from a closed popup.
  auto popupOnMap = [&] {
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), content->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(content, &e);
    const bool shown = popup->isVisible();
    popup->hide();
    return shown;
  };
  const struct {
    const char *name;
    std::function<bool()> clickOpens;
  } ways[] = {
      {"the map's popup", popupOnMap},
      {"the function list",
       [&] {
         // Through the window system, as a user's click comes.
         const QPoint at = functions->mapTo(w.get(), functions->rect().center());
         // A click on the window handle does pass Qt's modal check, which sending it to the combo
         // box would skip. The position must therefore be in the main window's coordinates.
         QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
         const bool shown = functions->view()->isVisible();
         functions->hidePopup();
         return shown;
       }},
  };
  for (const auto &way : ways) {
    SCOPED_TRACE(way.name);
    bool asked = false, opened = false;
    // At the build's first window messages: the click, then Cancel.
    QTimer::singleShot(0, [&] {
      for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<routing::TfPRET *>(top); f && f->isVisible()) {
          asked = true;
          opened = way.clickOpens();
          QTest::mouseClick(f->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
        }
    });
    w->Interaction()->VytvoreniPRETClick();
    // Without this, a build window that was never found would leave opened false and the next
    // check would pass for nothing.
    EXPECT_TRUE(asked);
    EXPECT_FALSE(opened);
    // Also proves that the probe can open the popup at all, so its false result during the build
    // means something.
    EXPECT_TRUE(popupOnMap());
  }
  network::TMapInteraction::SetBuildFretRoutine({});
  core::ProgramDir = saved;
}

TEST_F(StationHint, SetToAretAndBackMarksEveryStationsRelayTable) {
  WriteNetworkAndSettings(QStringLiteral("kind.dbr"), kestuntest::RadioAndCableNetwork());
  std::unique_ptr<network::TKestun> w;
  StartWindow(w);
  // Registers the routines under the names that RunMenuRoutine looks up below.
  routing::InstallRoutingEntries();
  network::Dbf1.SetActive(true);
  network::Dbf1.First();
  network::Dbf1.SetPol(
      "RT", "RT1",
      core::BytesToHexText(routing::BuildRelayRecord(0x1234, QByteArray("\xFF\x83\x02\xFF\x80", 5), 0)));
  // Reads through a second database object opened on the same table name, so the flags come from
  // what was stored and not from Dbf1's own state. The flags are the record's second byte; -1
  // stands for a record too short to have one.
  const auto flagsOfEveryStation = [] {
    QList<int> flags;
    network::TDBXML saved;
    saved.SetTableName(network::Dbf1.TableName());
    saved.SetActive(true);
    EXPECT_TRUE(saved.Active());
    for (saved.First(); !saved.Eof(); saved.Next()) {
      const QByteArray record = QByteArray::fromHex(saved.GetPol("RT", "RT1").toLatin1());
      flags << (record.size() > 1 ? quint8(record[1]) : -1);
    }
    return flags;
  };

  ASSERT_TRUE(network::TKestun::RunMenuRoutine(QStringLiteral("NastavARETDBF")));
  const QList<int> automatic = flagsOfEveryStation();
  // An empty list would let the loop below pass without checking a station.
  ASSERT_EQ(automatic.size(), network::Net().DbStationCount);
  for (int f : automatic) EXPECT_EQ(f & 0x10, 0x10);
  ASSERT_TRUE(network::TKestun::RunMenuRoutine(QStringLiteral("NastavPRETDBF")));
  for (int f : flagsOfEveryStation()) EXPECT_EQ(f & 0x10, 0);
  // The first station kept its own table through both.
  network::TDBXML saved;
  saved.SetTableName(network::Dbf1.TableName());
  saved.SetActive(true);
  saved.First();
  // 05 is the number of relay bytes, FF 83 02 FF 80, and 00 is the flags byte; with the 0x10 mark
  // still set the text would start with 0510.
  EXPECT_TRUE(saved.GetPol("RT", "RT1").startsWith(u"0500"_qs)) << saved.GetPol("RT", "RT1").toStdString();
}

// Both redraw the map at the scale its combo shows, every station where
// that scale puts it.
TEST_F(StationHint, SetToAretAndFretKeepTheShownScale) {
  WriteNetworkAndSettings(QStringLiteral("scale.dbr"), kestuntest::RadioAndCableNetwork());
  std::unique_ptr<network::TKestun> w;
  StartWindow(w);
  routing::InstallRoutingEntries();
  auto *scale = w->findChild<QComboBox *>(u"Velikost"_qs);
  // Pins entry 2 to 70%, on which the 0.7 used below depends.
  ASSERT_EQ(scale->itemText(2), u"70%"_qs);
  scale->setCurrentIndex(2);
  for (const char *routine : {"NastavARETDBF", "NastavPRETDBF"}) {
    SCOPED_TRACE(routine);
    ASSERT_TRUE(network::TKestun::RunMenuRoutine(QString::fromLatin1(routine)));
    EXPECT_EQ(scale->currentIndex(), 2);
    EXPECT_EQ(w->Interaction()->MapScale, 0.7);
    // StationPixelNow counts stations from 1 and StationPixel from 0, hence n - 1. The distance of
    // 2 allows one pixel of rounding in each direction: 101 scaled by 0.7 is 70.7, which may land
    // on 70 or 71.
    for (int n = 1; n <= network::Net().MapStationCount; ++n)
      EXPECT_LE((w->Interaction()->StationPixelNow(n) - w->StationPixel(n - 1) * 0.7).manhattanLength(), 2)
          << "station " << n;
  }
}

TEST_F(StationHint, SetToAretGivesAStationWithoutATableTheDefaultNotItsNeighbours) {
  WriteNetworkAndSettings(QStringLiteral("own.dbr"), kestuntest::RadioAndCableNetwork());
  std::unique_ptr<network::TKestun> w;
  StartWindow(w);
  routing::InstallRoutingEntries();
  network::Dbf1.SetActive(true);
  network::Dbf1.First();
  network::Dbf1.SetPol(
      "RT", "RT1",
      core::BytesToHexText(routing::BuildRelayRecord(0x1234, QByteArray("\xFF\x83\x02\xFF\x80", 5), 0)));
  // The other stations have no relay record.
  for (network::Dbf1.Next(); !network::Dbf1.Eof(); network::Dbf1.Next()) network::Dbf1.DelSekce("RT");
  // The second routine works on what the first one stored, so the default table has to survive
  // both.
  for (const char *routine : {"NastavARETDBF", "NastavPRETDBF"}) {
    SCOPED_TRACE(routine);
    ASSERT_TRUE(network::TKestun::RunMenuRoutine(QString::fromLatin1(routine)));
    network::TDBXML saved;
    saved.SetTableName(network::Dbf1.TableName());
    saved.SetActive(true);
    ASSERT_TRUE(saved.Active());
    int station = 0;
    for (saved.First(); !saved.Eof(); saved.Next()) {
      const QByteArray record = QByteArray::fromHex(saved.GetPol("RT", "RT1").toLatin1());
      // Four header bytes and the check byte are the least a record can have. A shorter one would
      // give mid below a negative length, which means everything up to the end.
      ASSERT_GE(record.size(), 5) << "station " << station;
      // The relay bytes between the four header bytes and the check byte.
      const QByteArray relay = record.mid(4, record.size() - 5);
      // The counter is raised before the comparison, so the first record is station 1 and must
      // keep its own table, while the others get the default.
      EXPECT_EQ(relay.toHex(' ').toUpper(), QByteArray(++station == 1 ? "FF 83 02 FF 80" : "FF 86 FF 80"))
          << "station " << station;
    }
    // Shows that the loop visited the whole network and did not stop early.
    EXPECT_EQ(station, network::Net().DbStationCount);
  }
}

// A network file that cannot be saved (a folder stands where its backup
// goes): "Set to ARET" shows one box, the database's, which says why.
TEST_F(StationHint, SetToAretThatCannotBeSavedShowsOneBox) {
  WriteNetworkAndSettings(QStringLiteral("own.dbr"), kestuntest::RadioAndCableNetwork());
  std::unique_ptr<network::TKestun> w;
  StartWindow(w);
  routing::InstallRoutingEntries();
  const QString backup = QFileInfo(net).path() + QStringLiteral("/own.BAK");
  // The inner folder keeps the backup folder from being empty, so it cannot simply be removed to
  // make room for the file.
  ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/kept")));
  dialogs.messages.clear();
  // The routine reports true even though the save fails; the failure shows only in the message
  // box.
  ASSERT_TRUE(network::TKestun::RunMenuRoutine(QStringLiteral("NastavARETDBF")));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("cannot be saved")))
      << dialogs.messages[0].text.toStdString();
  EXPECT_TRUE(dialogs.messages[0].text.contains(backup)) << dialogs.messages[0].text.toStdString();
}
