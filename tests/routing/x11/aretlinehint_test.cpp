// The map in ARET mode on a real X display: the real pointer resting on a
// link line of the whole-network view brings up the line's hint, the two
// stations' state and level toward each other.
#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QTest>
#include <QToolTip>

#include "controls/ui/tlinecontainer.h"
#include "core/obecunit.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/linklayer.h"
#include "routing/aretfile.h"
#include "routing/ui/tfdretab.h"
#include "support/realpointer.h"

namespace {

using testsupport::PointerTo;
using testsupport::WaitFor;

class AretMapOnDisplay : public kestuntest::NetworkWindowTest {
 protected:
  void TearDown() override {
    QToolTip::hideText();
    w.reset();
    network::TKestun::SetAretLinkSource({});
    NetworkWindowTest::TearDown();
  }
  std::unique_ptr<network::TKestun> w;
};

}  // namespace

TEST_F(AretMapOnDisplay, HintComesUpOverAnAretLine) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  ASSERT_NO_FATAL_FAILURE(
      WriteNetworkAndSettings(QStringLiteral("aret.DBR"), kestuntest::RadioAndCableNetwork()));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  network::InstallStationTablesView();        // as the program's start does
  core::Settings.Adresare.ARET = dir.path();  // the ARET text file beside the network
  // A and B hear each other; the whole-network view draws one line.
  testsupport::WriteFile(dir.filePath(QStringLiteral("aret.COP")),
                         "TRACE ALL\r\n"
                         "LOG 1,Unknown=0,Changes=0,Age=0\r\n"
                         "  1:0:0:0,  2:2:2:61\r\n"
                         "LOG 2,Unknown=0,Changes=0,Age=0\r\n"
                         "  2:0:0:0,  1:1:1:63\r\n");
  routing::InstallAretEntries();
  w->MZobrNicClick();  // the file is new: draw the links afresh
  w->MZobrAutoClick();
  const network::TMapLine *line = w->LinkLine(QStringLiteral("spoj00010002"));
  ASSERT_NE(line, nullptr);
  // The pair's hint as B reports it, B's view written last on the line.
  const QString hint = QStringLiteral("B: Stat=1 Lev=-63dBm\nA: Stat=2 Lev=-61dBm");
  EXPECT_EQ(line->Hint, hint);

  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  QWidget *content = w->Cont()->Content();
  // A point of the segment near its middle, away from the station icons.
  const QPoint middle = (line->P1 + line->P2) / 2;
  ASSERT_EQ(w->LinkLayer()->LineAt(middle), line) << "the line is hit near its middle";
  PointerTo(content->mapToGlobal(QPoint(2, 2)));
  EXPECT_FALSE(WaitFor([] { return QToolTip::isVisible(); }, 1500)) << "no line there";
  PointerTo(content->mapToGlobal(middle));
  ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), hint);
}
