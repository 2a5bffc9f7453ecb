// The station the list shows is the one a function talks to, on a real X
// display with the program's own main window on a simulated network: B and
// C in the network file behind A on the link, A with no record of its own.
// A new user saves a record in the database editor, or changes the map grid
// in Program > Properties, and then pings from the toolbar: the ping goes to
// the station the list shows. Everything is done with the mouse and keys.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/targetsfixture.h"
#include "app/x11/displayfixture.h"
#include "core/ui/tfnastav.h"
#include "diag/ui/tfping.h"
#include "network/networkfixture.h"
#include "network/ui/kestun.h"
#include "params/ui/tfparam.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/testutil.h"
#include "support/windowmanager.h"

namespace {

using namespace apptest;
using testsupport::WaitFor;

class CurrentStationOnDisplay : public OnDisplay<network::TKestun> {
 protected:
  void Start() {
    ServicedStation(a, cfgA);
    a.config.NA = Na;
    RemoteStation(b, cfgB, IaB, SnB);
    RemoteStation(c, cfgC, IaC, SnC);
    a.setStationBehind(&b);
    a.addStationBehind(&c);
    ASSERT_TRUE(a.startUdp(0, QHostAddress(S("127.0.0.2"))));
    const QString net = dir.filePath(S("Two.DBR"));
    ASSERT_TRUE(WriteNetworkOfThree(net, 0, false));
    testsupport::WriteFile(
        dir.filePath(S("Tavrim.ini")),
        S("AdresarKONFIG=%1\nTimeOutUDP= 1000\nTimeOutPrijem=20000\nAktuDBF=%2\nAutodetSit=0\n")
            .arg(qxtest::SourcePath("/data/config"), net)
            .toUtf8());
    main = ShowMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(testsupport::ShownAndSettled(*main)) << "the manager frames the main window";
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ChooseUdp("127.0.0.2", a.udpPort());
    ASSERT_TRUE(WaitFor([] { return LinkHasStation(); }, testsupport::kLinkUpMs));
    // The modem on the link is on the map after the two of the file.
    ASSERT_TRUE(WaitFor([this] { return List()->count() == 3; }));
  }
  QComboBox *List() const { return main->findChild<QComboBox *>(S("ZaklPopis")); }
  // The IA of the station the list shows: B and C by their rows, the modem last.
  quint16 ShownIa() const {
    static const quint16 rows[] = {IaB, IaC, IaA};
    const int row = List()->currentIndex();
    return row >= 0 && row < 3 ? rows[row] : 0;
  }
  // "Ping" of the toolbar, its window closed with Quit once the station
  // was asked: where the pings went.
  QList<quint16> Ping() {
    const int from = int(a.requests.size());
    const auto pings = [this, from] {
      QList<quint16> to;
      for (const SimRequest &r : a.requests.mid(from))
        if (r.cls() == 0x81 && r.code() == 0x02 && !(r.frame.header & testsupport::simcodec::Response))
          to << r.frame.address.dest;
      return to;
    };
    testsupport::AnswerModal<diag::TfPing>(
        [&](diag::TfPing *w) {
          EXPECT_TRUE(WaitFor([&] { return !pings().isEmpty(); }));
          QTest::mouseClick(w->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
        },
        30000);
    dialogs.messages.clear();
    QTest::mouseClick(main->findChild<QWidget *>(S("butPing")), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([] { return !core::FunctionRunning; }));
    for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
    return pings();
  }

  StationSim a, b, c;
  testsupport::SimConfig cfgA, cfgB, cfgC;
};

TEST_F(CurrentStationOnDisplay, PingGoesToTheStationShownAfterSaveAndProperties) {
  ASSERT_NO_FATAL_FAILURE(StartManager());
  ASSERT_NO_FATAL_FAILURE(Start());

  // C chosen in the list; "Edit database" from the function list, started
  // with the start button; Save, then Close.
  ASSERT_NO_FATAL_FAILURE(testsupport::PickComboRow(List(), 1));
  auto *functions = main->findChild<QComboBox *>(S("CSeznamFunkci"));
  int edit = -1;
  for (int i = 0; i < functions->count() && edit < 0; ++i)
    if (functions->itemText(i).startsWith(S("Edit database"))) edit = i;
  ASSERT_GE(edit, 0);
  ASSERT_NO_FATAL_FAILURE(testsupport::PickComboRow(functions, edit));
  bool saved = false;
  testsupport::AnswerModal<params::TfParam>(
      [&](params::TfParam *w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        auto *save = w->findChild<QPushButton *>(S("tlDoDBF"));
        QTest::mouseClick(save, Qt::LeftButton);
        saved = WaitFor([save] { return save->isEnabled(); });
        QTest::mouseClick(w->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
      },
      60000);
  QTest::mouseClick(main->findChild<QWidget *>(S("IkonaStartStop")), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return saved && !core::FunctionRunning; }, 30000));
  EXPECT_EQ(ShownIa(), IaC);
  EXPECT_EQ(main->findChild<QLineEdit *>(S("ModifikovanyObjekt"))->text().trimmed(), S("2"));
  EXPECT_EQ(Ping(), QList<quint16>{IaC}) << "after Save";

  // The modem on the link chosen; another map grid in Program > Properties, Ok.
  ASSERT_NO_FATAL_FAILURE(testsupport::PickComboRow(List(), 2));
  testsupport::AnswerModal<core::TfNastav>(
      [](core::TfNastav *w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        auto *grid = w->findChild<QLineEdit *>(S("eRastrX"));
        QTest::mouseClick(grid, Qt::LeftButton);
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(grid, grid->text() == S("37") ? S("38") : S("37"));
        QTest::mouseClick(w->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
      },
      30000);
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(main, "menuProgram", "menuCinnostProg"));
  ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 30000));
  testsupport::Screenshot("current-station-after-properties");
  const quint16 shown = ShownIa();
  EXPECT_EQ(shown, IaA) << "the list kept the station chosen";
  EXPECT_EQ(main->findChild<QLineEdit *>(S("ModifikovanyObjekt"))->text().trimmed(),
            QString::number(List()->currentIndex() + 1));
  EXPECT_EQ(Ping(), QList<quint16>{shown}) << "after Properties";
}

}  // namespace
