// The main window's menus, toolbar and keys over a small network.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <functional>

#include "controls/ui/tlinecontainer.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/linkstate.h"
#include "link/stationtarget.h"
#include "link/ui/tfmoncom.h"
#include "network/functionlist.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/linklayer.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/smalldialogs.h"
#include "network/ui/tfstazpar.h"
#include "support/fakeviews.h"
#include "support/menucommands.h"
#include "support/modalanswer.h"
#include "support/rejectmodals.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using namespace network;

namespace {

using testsupport::S;

using testsupport::ReadAll;

class MenusTest : public kestuntest::NetworkWindowTest {
 protected:
  void TearDown() override {
    for (int id = 1; id <= FunctionIdCount; ++id) TKestun::SetFunctionRoutine(id, {});
    for (const char *name : {"MResetStanice", "MUrovneVSiti", "LOG1", "MSpekAna"})
      TKestun::SetMenuRoutine(S(name), {});
    TKestun::SetAretLinkSource({});
    w.reset();
    kestuntest::NetworkWindowTest::TearDown();
  }
  void Start(int networkType = 0) {
    WriteNetworkAndSettings(S("net.DBR"), kestuntest::RadioAndCableNetwork());
    StartWindow(w);
    core::Settings.ParObec.kTypSite = quint16(networkType);
    w->NastaveniMenu();
  }
  // A modem on the link so that functions needing one may run.
  void Connect() {
    auto &link = qlink::State();
    link.ConnectedStations[1] = qlink::TConnectedStation{true, 0x1234, 1, 0, 0, 11};
    link.ConnectedCount = 1;
    link.ActiveStationIndex = 1;
  }
  QAction *Item(const char *name) { return w->findChild<QAction *>(S(name)); }
  // A map picture chosen in the map settings, its corners typed (left,
  // top, right, bottom), and shown.
  void ShowMapPicture(const char *left, const char *top, const char *right, const char *bottom) {
    dialogs.answerFile(qxtest::SourcePath("/data/bmp/Bitmap3.bmp"));
    testsupport::AnswerModal<TfParMapy>([&](TfParMapy *d) {
      QTest::mouseClick(d->findChild<QPushButton *>(S("butMapa")), Qt::LeftButton);
      d->findChild<QRadioButton *>(S("TypPouziti2"))->setChecked(true);
      const std::pair<const char *, const char *> fields[] = {
          {"ePoloha_VD1", left}, {"ePoloha_SS1", top}, {"ePoloha_VD2", right}, {"ePoloha_SS2", bottom}};
      for (const auto &[name, text] : fields) {
        auto *e = d->findChild<QLineEdit *>(S(name));
        e->clear();
        QTest::keyClicks(e, S(text));
      }
      d->findChild<QCheckBox *>(S("Zobrazit"))->setChecked(true);
      QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    });
    Item("Vbrmapy1")->trigger();
  }
  // Whether each station's icon or label is on the map.
  QList<bool> Shown() {
    QList<bool> v;
    for (int i = 0; i < 5; ++i) v << (w->StationImageVisible(i) || w->StationLabelVisible(i));
    return v;
  }
  QStringList LineNames() {
    QStringList names;
    names = w->LinkLineNames();
    names.sort();
    return names;
  }
  std::unique_ptr<TKestun> w;
};

TEST_F(MenusTest, EthernetHidesRadioAndGprsItemsAndLeavesThirteenFunctions) {
  Start(0);
  auto *types = w->findChild<QComboBox *>(S("cTypSite"));
  auto *functions = w->findChild<QComboBox *>(S("CSeznamFunkci"));
  functions->setCurrentIndex(4);
  types->setCurrentIndex(2);
  emit types->activated(2);
  EXPECT_EQ(core::Settings.ParObec.kTypSite, 2);
  EXPECT_EQ(functions->count(), 13);
  EXPECT_EQ(functions->currentIndex(), 0) << "a new type starts at the first function";
  for (const char *name : {"MSmazARET", "MMereniAT", "MZaradSIM", "KalibraceVF1", "MCasAna", "MZurnal",
                           "MSousedi", "NastavARETDBF", "N7"})
    EXPECT_FALSE(Item(name)->isVisible()) << name;
  // The toolbar hides the button when it lays itself out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_FALSE(w->findChild<QToolButton *>(S("butSmazARET"))->isVisible());
  EXPECT_TRUE(Item("MZaradDoQelEvid")->isVisible());
  // The addressing combo is filled anew, its choice kept.
  auto *kind = w->findChild<QComboBox *>(S("CDruhAdr"));
  ASSERT_EQ(kind->count(), 2);
  EXPECT_EQ(kind->itemText(0), S("Interface addressing (IA)"));
  EXPECT_EQ(kind->itemText(1), S("Serial number addressing (SNA)"));
  emit types->activated(3);
  for (const char *name : {"MSmazARET", "MMereniAT", "MZurnal", "MSousedi", "N7"})
    EXPECT_TRUE(Item(name)->isVisible()) << name;
  EXPECT_EQ(functions->count(), 20);
}

// The toolbar's "Erase ARET" goes and comes with the menu's item when the
// network type changes, also once the toolbar has laid itself out again.
TEST_F(MenusTest, TheToolbarsEraseAretFollowsTheMenuItem) {
  Start(0);
  auto *types = w->findChild<QComboBox *>(S("cTypSite"));
  auto *button = w->findChild<QToolButton *>(S("butSmazARET"));
  for (const int type : {1, 2, 0, 3, 1}) {
    SCOPED_TRACE(type);
    emit types->activated(type);
    w->resize(w->width() + 1, w->height());  // the toolbar lays out its widgets anew
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(button->isVisible(), Item("MSmazARET")->isVisible());
    EXPECT_EQ(button->isVisible(), type == 0 || type == 3);
  }
}

TEST_F(MenusTest, ServiceItemsRunTheirRoutineOnlyWhenInstalledAndTheChecksPass) {
  Start();
  QAction *reset = Item("MResetStanice");
  EXPECT_FALSE(reset->isEnabled()) << "no window for it yet";
  int runs = 0, function = -1;
  TKestun::SetMenuRoutine(S("MResetStanice"), [&] {
    ++runs;
    function = w->ActiveFunction();
  });
  EXPECT_TRUE(reset->isEnabled());
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  reset->trigger();
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Station is not connected."));
  Connect();
  reset->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(function, 106);
  EXPECT_EQ(w->ActiveFunction(), 0);

  // No condition: straight to the routine; removing it disables the item.
  TKestun::SetMenuRoutine(S("MUrovneVSiti"), [&] { ++runs; });
  Item("MUrovneVSiti")->trigger();
  EXPECT_EQ(runs, 2);
  TKestun::SetMenuRoutine(S("MUrovneVSiti"), {});
  EXPECT_FALSE(Item("MUrovneVSiti")->isEnabled());

  // Spectral analysis only on the station the PC is connected to.
  TKestun::SetMenuRoutine(S("MSpekAna"), [&] { ++runs; });
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  Item("MSpekAna")->trigger();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(dialogs.messages.last().text, S("Function could not be done on remote station."));
}

TEST_F(MenusTest, HotItemsAndToolbarReachTheDispatcher) {
  Start(1);  // GPRS: no relay-table functions
  Connect();
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  QList<int> ran;
  for (int id = 1; id <= FunctionIdCount; ++id) TKestun::SetFunctionRoutine(id, [&ran, id] { ran << id; });
  for (int id = 1; id <= 21; ++id) w->findChild<QAction *>(S("hFce%1").arg(id) + u'1')->trigger();
  EXPECT_EQ(ran, (QList<int>{1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18, 20}));

  ran.clear();
  core::Settings.ParObec.kTypSite = 0;
  w->NastaveniMenu();
  for (int id = 1; id <= 21; ++id) w->findChild<QAction *>(S("hFce%1").arg(id) + u'1')->trigger();
  EXPECT_EQ(ran.size(), 20) << "radio: every function, id 21 none";

  ran.clear();
  for (const char *b : {"butParametry", "butPing", "butStat", "butRozsStat", "butStatPort", "butMonitoring"})
    QTest::mouseClick(w->findChild<QToolButton *>(S(b)), Qt::LeftButton);
  EXPECT_EQ(ran, (QList<int>{1, 3, 4, 5, 6, 13}));
}

TEST(HotKeySequence, TakesTheKeyNamesOfTheShortcutFiles) {
  const struct {
    const char *text;
    QKeySequence key;
  } cases[] = {
      {"F5", QKeySequence(Qt::Key_F5)},
      {"Ctrl+S", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"Shift+Ctrl+A", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A)},
      {"Ctrl+PgDn", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
      {"ctrl+pgdn", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
      {"Alt+BkSp", QKeySequence(Qt::ALT | Qt::Key_Backspace)},
      {"Ctrl+Enter", QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {"PgUp", QKeySequence(Qt::Key_PageUp)},
      {"Ctrl+Ins", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
      {"Ctrl++", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
      // No key: the list still shows the text, the item gets no shortcut.
      {"", QKeySequence()},
      {"Ctrl+Nothing", QKeySequence()},
      {"Ctrl+S, Ctrl+M", QKeySequence()},
  };
  for (const auto &c : cases) {
    const QKeySequence k = HotKeySequence(S(c.text));
    EXPECT_EQ(k, c.key) << c.text << " gave " << k.toString().toStdString() << " of " << k.count() << " keys";
  }
}

TEST_F(MenusTest, LinkDisplayModes) {
  Start();
  core::Settings.StavCar = core::CaryRetrTab;
  const QStringList relayLines{S("spoj00010002"), S("spoj00020003"), S("spoj00040005")};
  ASSERT_EQ(LineNames(), relayLines);

  Item("MZobrNic")->trigger();
  EXPECT_TRUE(LineNames().isEmpty());
  EXPECT_EQ(core::Settings.StavCar, core::CaryZadne);
  EXPECT_TRUE(Item("MZobrNic")->isChecked());

  Item("MZobrPevne")->trigger();
  EXPECT_EQ(LineNames(), relayLines);
  EXPECT_EQ(core::Settings.StavCar, core::CaryRetrTab);

  // Automatic draws what the ARET text file gives.
  int loads = 0;
  const QString cop = dir.filePath(S("net.COP"));
  testsupport::WriteFile(cop, "TRACE ALL\r\n");
  TKestun::SetAretLinkSource({[cop] { return cop; },
                              [&](const QString &file, QString *) {
                                ++loads;
                                return file == cop;
                              },
                              [] {
                                TKestun::TRouteLine l;
                                l.From = 1, l.To = 3, l.GreyDest = true, l.ArrowDest = true,
                                l.Hint = S("A - C: 12");
                                return std::vector<TKestun::TRouteLine>{l};
                              }});
  Item("MZobrAuto")->trigger();
  EXPECT_EQ(LineNames(), QStringList{S("spoj00010003")});
  const network::TMapLine *line = w->LinkLine(S("spoj00010003"));
  EXPECT_EQ(line->ColorSrc, QColor(Qt::red));
  EXPECT_EQ(line->ColorDest, QColor(128, 128, 128));
  EXPECT_TRUE(line->ArrowDest);
  EXPECT_FALSE(line->ArrowSrc);
  // The canvas paints it, red at the source half and grey at the other, and
  // shows its hint where the pointer rests on it.
  QWidget *content = w->Cont()->Content();
  QApplication::processEvents();
  const QImage im = content->grab().toImage();
  auto colourAround = [&](QPoint at, const QColor &want) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (im.pixelColor(at + QPoint(dx, dy)) == want) return true;
    return false;
  };
  const QPoint along = line->P2 - line->P1;
  EXPECT_TRUE(colourAround(line->P1 + along * 0.3, Qt::red));
  EXPECT_FALSE(colourAround(line->P1 + along * 0.3, QColor(128, 128, 128)));
  EXPECT_TRUE(colourAround(line->P1 + along * 0.7, QColor(128, 128, 128)));
  const QPoint onLine = line->P1 + along * 0.4;
  QHelpEvent help(QEvent::ToolTip, onLine, content->mapToGlobal(onLine));
  QApplication::sendEvent(content, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), S("A - C: 12"));
  const QPoint offLine = onLine + QPoint(0, 12);
  QHelpEvent away(QEvent::ToolTip, offLine, content->mapToGlobal(offLine));
  QApplication::sendEvent(content, &away);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000)) << "no hint beside the line";
  EXPECT_TRUE(w->findChild<QToolButton *>(S("ButRetr"))->isHidden());
  Item("MZobrAuto")->trigger();
  EXPECT_EQ(loads, 1) << "chosen twice: the lines are not built again";
  EXPECT_EQ(w->LinkLine(S("spoj00010003")), line);
  Item("MZobrPevne")->trigger();
  EXPECT_EQ(LineNames(), relayLines);
}

TEST_F(MenusTest, OneWayLinksHideAndShow) {
  Start();
  core::Settings.StavCar = core::CaryRetrTab;
  const network::TMapLine *oneWay = w->LinkLine(S("spoj00020003"));
  ASSERT_TRUE(oneWay);
  Item("MJednosmerneSpoje")->trigger();
  EXPECT_TRUE(oneWay->isHidden());
  EXPECT_FALSE(w->LinkLine(S("spoj00010002"))->isHidden());
  // Drawn again while hidden: the one-way line comes back hidden.
  w->ReleaseLinkLines();
  w->GenerateConnections(false);
  EXPECT_TRUE(w->LinkLine(S("spoj00020003"))->isHidden());
  Item("MJednosmerneSpoje")->trigger();
  EXPECT_FALSE(w->LinkLine(S("spoj00020003"))->isHidden());
}

TEST_F(MenusTest, StationLabelKinds) {
  Start();
  QLabel *label = w->StationLabelHandle(2);
  Item("MPopisStanicAR")->trigger();
  EXPECT_EQ(core::Settings.ParObec.ZobrZkratky, 2);
  EXPECT_EQ(label->text(), S("IA:2"));
  EXPECT_TRUE(Item("MPopisStanicAR")->isChecked());
  EXPECT_FALSE(Item("MPopisStanicZkratky")->isChecked());
  Item("MPopisStanicZadne")->trigger();
  EXPECT_EQ(core::Settings.ParObec.ZobrZkratky, 0);
  EXPECT_TRUE(label->isHidden());
  Item("MPopisStanicZkratky")->trigger();
  EXPECT_EQ(label->text(), S("B"));
  EXPECT_FALSE(label->isHidden());
}

TEST_F(MenusTest, TelodAndPlcnetItemsHaveTheirShortcuts) {
  Start();
  int telod = 0, plcnet = 0;
  TKestun::SetMenuRoutine(S("MTelodSlave"), [&] { ++telod; });
  TKestun::SetMenuRoutine(S("MPlcnet"), [&] { ++plcnet; });
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  QTest::keyClick(w.get(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(telod, 1);
  QTest::keyClick(w.get(), Qt::Key_4, Qt::ControlModifier);
  EXPECT_EQ(plcnet, 1);
  TKestun::SetMenuRoutine(S("MTelodSlave"), {});
  TKestun::SetMenuRoutine(S("MPlcnet"), {});
}

TEST_F(MenusTest, TypedDigitsSelectTheStationAfterThePause) {
  Start();
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  auto *typed = w->findChild<QLineEdit *>(S("DocasneLog"));
  auto *kind = w->findChild<QComboBox *>(S("CDruhAdr"));
  w->findChild<QComboBox *>(S("ZaklPopis"))->setFocus();
  QTest::keyClick(w->focusWidget(), Qt::Key_4);
  EXPECT_EQ(typed->text(), S("4"));
  EXPECT_FALSE(typed->isHidden());
  EXPECT_TRUE(kind->isHidden());
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 1) << "nothing happens before the pause";
  for (int i = 0; i < 16; ++i) w->ProcLogAdr();
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 4);
  EXPECT_TRUE(typed->isHidden());
  EXPECT_FALSE(kind->isHidden());
  EXPECT_TRUE(StationTables.TypedAddressActive);

  // Two digits make one address; the timer of the window applies it.
  QTest::keyClick(w->focusWidget(), Qt::Key_1);
  QTest::keyClick(w->focusWidget(), Qt::Key_2);
  EXPECT_EQ(w->LogAdrBuf, 12);
  EXPECT_TRUE(QTest::qWaitFor([] { return StationTables.ModifikovanyObjekt == 6; }, 30000))
      << "an address no station has: a temporary station";
  // Its steps come at the communication window's tick, 15 of them (0.8 s)
  // after the last digit.
  EXPECT_EQ(w->findChild<QTimer *>(S("TimerLogAdr"))->interval(), 55);
}

// The typed IA is where the functions go: also a station's second IA. A
// station without an IA of its own (a serial number typed that no station
// has, whose temporary station lists IA 0; a station with no address in
// the network) has none to go to: the user is told, and the function does
// not go to IA 0, the station on the cable, instead.
TEST_F(MenusTest, TypedIaIsTheAddressTheFunctionsGoTo) {
  testsupport::ViewsRemovedAtEnd views;
  QList<testnet::Station> stations = kestuntest::RadioAndCableNetwork();
  stations[1].addrs.append({stations[1].addrs[0].na, 7, 0});  // B: IAs 2 and 7
  // F: no address at all.
  stations.append({S("F"), S("Foxtrot"), 16, {}, S("16.30.00"), S("49.20.00"), {}, 0, {}, 0});
  WriteNetworkAndSettings(S("net.DBR"), stations);
  StartWindow(w);
  InstallStationTablesView();  // as the program's start does
  auto *typed = w->findChild<QLineEdit *>(S("DocasneLog"));
  auto type = [&](const QString &digits) {
    w->findChild<QComboBox *>(S("ZaklPopis"))->setFocus();
    for (QChar d : digits) QTest::keyClick(w->focusWidget(), Qt::Key(Qt::Key_0 + d.digitValue()));
    // The window's timer applies the address after the pause.
    return QTest::qWaitFor([&] { return typed->isHidden(); }, 30000);
  };
  const struct {
    const char *digits;  // typed; empty: F clicked on the map
    int station;
    quint16 target;  // 0: none, the user is told
  } cases[] = {{"7", 2, 7}, {"70009", 7, 0}, {"2", 2, 2}, {"", 6, 0}, {"7", 2, 7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(*c.digits ? c.digits : "F clicked");
    if (*c.digits)
      ASSERT_TRUE(type(S(c.digits)));
    else
      QTest::mouseClick(w->StationIcon(c.station), Qt::LeftButton);
    EXPECT_EQ(StationTables.ModifikovanyObjekt, c.station);
    dialogs.messages.clear();
    qlink::State().TargetIa = 0xFFFF;  // a leftover on purpose: kept when there is no target
    EXPECT_EQ(qlink::AddressCurrentStation(), c.target != 0);
    if (c.target != 0) {
      EXPECT_EQ(qlink::State().TargetIa, c.target);
      EXPECT_TRUE(dialogs.messages.isEmpty());
    } else {
      EXPECT_EQ(qlink::State().TargetIa, 0xFFFF) << "nothing to send to";
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, S("Interface address is not selected."));
    }
  }
}

// A station chosen by its typed IA, then moved with the keys: the arrows
// move it, though the station combo, which had the focus and is disabled
// during the move, left the focus in its edit.
TEST_F(MenusTest, ArrowsMoveAStationChosenByItsTypedIa) {
  testsupport::ViewsRemovedAtEnd views;
  WriteNetworkAndSettings(S("net.DBR"), kestuntest::RadioAndCableNetwork());
  StartWindow(w);
  InstallStationTablesView();  // as the program's start does
  auto *typed = w->findChild<QLineEdit *>(S("DocasneLog"));
  w->findChild<QComboBox *>(S("ZaklPopis"))->setFocus();
  QTest::keyClick(w->focusWidget(), Qt::Key_3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return typed->isHidden(); }, 30000));
  ASSERT_EQ(StationTables.ModifikovanyObjekt, 3);
  const QPoint home = w->StationLayer()->Station(3).Icon.topLeft();
  w->findChild<QAction *>(S("stMove"))->trigger();
  ASSERT_EQ(w->Interaction()->MapMouseMode, mmMove);
  QWidget *focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left})
    QTest::keyClick(focus, key);
  EXPECT_EQ(w->StationLayer()->Station(3).Icon.topLeft(), home + QPoint(-10, 10))
      << focus->metaObject()->className();
  w->Interaction()->CancelStationMove();
}

// Opening the network that is open keeps the serial-number path, also when
// the settings name its file in another form than the file dialog gives.
TEST_F(MenusTest, ReopeningTheOpenNetworkKeepsTheSerialNumberPath) {
  WriteNetworkAndSettings(S("net.DBR"), kestuntest::RadioAndCableNetwork());
  const QString ini = dir.filePath(S("Tavrim.ini"));
  QByteArray text = ReadAll(ini);
  text.replace(net.toUtf8(), (dir.path() + S("/./net.DBR")).toUtf8());
  testsupport::WriteFile(ini, text);
  StartWindow(w);
  Connect();
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  Item("Unicesta1")->trigger();  // "SNA path" to B
  ASSERT_EQ(core::Settings.PocUniCesta, 2);
  dialogs.answerFile(net);
  Item("OtevriExist")->trigger();
  EXPECT_EQ(core::Settings.PocUniCesta, 2);
  // Another network drops it.
  const QString other = dir.filePath(S("Other.DBR"));
  ASSERT_TRUE(testnet::WriteNetwork(other, kestuntest::RadioAndCableNetwork()));
  dialogs.answerFile(other);
  Item("OtevriExist")->trigger();
  EXPECT_EQ(core::Settings.PocUniCesta, 0);
}

// A network whose name the 8-bit settings file cannot hold would come back
// as "????.DBR" at the next start: refused at the choice, the open one kept.
TEST_F(MenusTest, OpeningANetworkWhoseNameTheSettingsCannotHoldIsRefused) {
  WriteNetworkAndSettings(S("net.DBR"), kestuntest::RadioAndCableNetwork());
  StartWindow(w);
  ASSERT_EQ(core::Settings.AktuDbf, net);
  const QString cyrillic = dir.filePath(S("\u0421\u0435\u0442\u044c.DBR"));
  ASSERT_TRUE(testnet::WriteNetwork(cyrillic, kestuntest::RadioAndCableNetwork()));
  dialogs.answerFile(cyrillic);
  Item("OtevriExist")->trigger();
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text,
            S("The name ") + cyrillic +
                S(" holds characters this program cannot store; rename the file or choose another."));
  EXPECT_EQ(core::Settings.AktuDbf, net);
  for (int k = 0; k < 10; ++k)
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("MOt%1").arg(k))->text().contains(S("\u0421"))) << k;
}

// Space held shows every station's IAs, its key repeat too; its release
// gives the labels back, wherever the focus is.
TEST_F(MenusTest, SpaceShowsIaLabelsWhileHeldAndEnterStartsTheFunction) {
  Start();
  Connect();
  int runs = 0;
  TKestun::SetFunctionRoutine(1, [&] { ++runs; });
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  for (const char *focus : {"ZaklPopis", "CSeznamFunkci"}) {
    SCOPED_TRACE(focus);
    QWidget *at = w->findChild<QWidget *>(S(focus));
    at->setFocus();
    QTest::keyPress(at, Qt::Key_Space);
    EXPECT_EQ(w->StationLabelText(0), S("IA:1"));
    EXPECT_EQ(w->StationLabelText(4), S("IA:5"));
    // The keyboard's repeat: a release and a press marked as repeats.
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, S(" "), true);
    QApplication::sendEvent(at, &repeatUp);
    QTest::keyPress(at, Qt::Key_Space);
    EXPECT_EQ(w->StationLabelText(0), S("IA:1"));
    QTest::keyRelease(at, Qt::Key_Space);
    EXPECT_EQ(w->StationLabelText(0), S("A"));
    EXPECT_EQ(w->StationLabelText(4), S("E"));
  }
  w->findChild<QComboBox *>(S("ZaklPopis"))->setFocus();
  w->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(0);
  QTest::keyClick(w->focusWidget(), Qt::Key_Return);
  EXPECT_EQ(runs, 1);
}

// Enter in the station number edit starts the function on the station typed;
// a number of no station is refused with a word, kept as typed, and nothing
// runs on the station chosen before.
TEST_F(MenusTest, EnterAfterATypedNumberOfNoStationRunsNothing) {
  Start();
  Connect();
  const int stations = w->findChild<QComboBox *>(S("ZaklPopis"))->count();
  ASSERT_EQ(stations, 5);
  int runs = 0;
  TKestun::SetFunctionRoutine(1, [&] { ++runs; });
  w->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(0);
  auto *number = w->findChild<QLineEdit *>(S("ModifikovanyObjekt"));
  const struct {
    const char *typed;  // after the text is selected
    const char *said;
  } cases[] = {
      {"70", "70 is not a valid entry. Please specify a value between 1 and 5 for this field."},
      {"0", "0 is not a valid entry. Please specify a value between 1 and 5 for this field."},
      {"", "Station number is empty."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.messages.clear();
    QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
    QTest::mouseClick(number, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), number);
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    if (*c.typed)
      QTest::keyClicks(number, S(c.typed));
    else
      QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, S(c.said));
    EXPECT_EQ(number->text(), S(c.typed)) << "left to be mended";
    EXPECT_EQ(StationTables.ModifikovanyObjekt, 1);
  }
  // Mended to the number of a station, Enter runs the function on it.
  dialogs.messages.clear();
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  QTest::mouseClick(number, Qt::LeftButton);
  QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(number, S("1"));
  QTest::keyClick(number, Qt::Key_Return);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(dialogs.messages.size(), 0);
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 1);
}

// The network check and the database editor take the station in the number
// edit as well: a typed number of no station runs neither of them on the
// station chosen before.
TEST_F(MenusTest, EnterAfterATypedNumberOfNoStationChecksAndEditsNothing) {
  Start();
  Connect();
  auto *functions = w->findChild<QComboBox *>(S("CSeznamFunkci"));
  auto *number = w->findChild<QLineEdit *>(S("ModifikovanyObjekt"));
  for (const auto &[id, name] : {std::pair{19, "Network check"}, std::pair{2, "Edit database"}}) {
    SCOPED_TRACE(name);
    int runs = 0;
    TKestun::SetFunctionRoutine(id, [&runs] { ++runs; });
    // Listed by its name, or by its number where the names are not loaded.
    int item = functions->findText(S(name), Qt::MatchStartsWith);
    if (item < 0) item = functions->findText(QString::number(id) + u'\t', Qt::MatchStartsWith);
    ASSERT_GE(item, 0);
    functions->setCurrentIndex(item);
    dialogs.messages.clear();
    QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
    QTest::mouseClick(number, Qt::LeftButton);
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, S("70"));
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text,
              S("70 is not a valid entry. Please specify a value between 1 and 5 for this field."));
    // Mended to a station's number, Enter runs it.
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, S("2"));
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(StationTables.ModifikovanyObjekt, 2);
    TKestun::SetFunctionRoutine(id, {});
  }
}

// A service item chosen while the station number edit holds a typed number
// of no station is refused with Enter's word and runs nothing on the station
// chosen before; the number stays to be mended.
TEST_F(MenusTest, ServiceItemsAfterATypedNumberOfNoStationRunNothing) {
  Start();
  Connect();
  QStringList ran;
  const char *const items[] = {"MResetStanice", "MUrovneVSiti", "MSpekAna"};
  for (const char *name : items) TKestun::SetMenuRoutine(S(name), [&ran, name] { ran << S(name); });
  auto *number = w->findChild<QLineEdit *>(S("ModifikovanyObjekt"));
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  QTest::mouseClick(number, Qt::LeftButton);
  QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(number, S("70"));
  for (const char *name : items) {
    SCOPED_TRACE(name);
    dialogs.messages.clear();
    Item(name)->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text,
              S("70 is not a valid entry. Please specify a value between 1 and 5 for this field."));
    EXPECT_EQ(number->text(), S("70"));
  }
  EXPECT_EQ(ran, QStringList());
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 1);
  // Mended to a station's number, the items run on it.
  QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(number, S("1"));
  dialogs.messages.clear();
  Item("MResetStanice")->trigger();
  Item("MUrovneVSiti")->trigger();
  EXPECT_EQ(ran, QStringList({S("MResetStanice"), S("MUrovneVSiti")}));
  EXPECT_EQ(dialogs.messages.size(), 0);
}

// Leaving the edit with a number of no station says so before the edit
// shows the current station again.
TEST_F(MenusTest, LeavingATypedNumberOfNoStationIsSaidSo) {
  Start();
  QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);
  auto *number = w->findChild<QLineEdit *>(S("ModifikovanyObjekt"));
  QTest::mouseClick(number, Qt::LeftButton);
  QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(number, S("9"));
  QTest::keyClick(number, Qt::Key_Tab);
  ASSERT_NE(QApplication::focusWidget(), number);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.isEmpty(); }));
  EXPECT_EQ(dialogs.messages[0].text,
            S("9 is not a valid entry. Please specify a value between 1 and 5 for this field."));
  EXPECT_EQ(number->text(), S("3"));
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 3);
}

// The number edit refuses only what the user typed, once: left empty by a
// network without stations, by one that could not be read, or with no
// station chosen yet, it says nothing when the user leaves it, as often as
// he does; a typed number of no station is said once, the edit then showing
// the current station again.
TEST_F(MenusTest, LeavingTheStationNumberSaysOnlyOfATypedNumberOnce) {
  const auto settled = [this] {
    // The word comes queued after the focus moved: anything queued later
    // runs after it.
    bool done = false;
    QMetaObject::invokeMethod(
        w.get(), [&] { done = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return done; });
  };
  const struct {
    const char *name;
    QList<testnet::Station> stations;
    QByteArray file;  // written over the network file when not empty
  } cases[] = {
      {"no stations", {}, {}},
      {"not a network file", {}, "this is no zip archive"},
      {"no station chosen", kestuntest::RadioAndCableNetwork(), {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteNetworkAndSettings(S("net.DBR"), c.stations);
    if (!c.file.isEmpty()) testsupport::WriteFile(net, c.file);
    StartWindow(w);
    auto *number = w->findChild<QLineEdit *>(S("ModifikovanyObjekt"));
    const QString shown = number->text();
    dialogs.messages.clear();
    for (int round = 0; round < 3; ++round) {
      QTest::mouseClick(number, Qt::LeftButton);
      ASSERT_EQ(QApplication::focusWidget(), number);
      QTest::keyClick(number, Qt::Key_Tab);
      ASSERT_NE(QApplication::focusWidget(), number);
      ASSERT_TRUE(settled());
    }
    EXPECT_EQ(dialogs.messages.size(), 0) << dialogs.messages.value(0).text.toStdString();
    EXPECT_EQ(number->text(), shown);

    QTest::mouseClick(number, Qt::LeftButton);
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, S("99"));
    QTest::keyClick(number, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.isEmpty(); }));
    for (int round = 0; round < 2; ++round) {
      QTest::mouseClick(number, Qt::LeftButton);
      QTest::keyClick(number, Qt::Key_Tab);
      ASSERT_TRUE(settled());
    }
    EXPECT_EQ(dialogs.messages.size(), 1);
    w.reset();
  }
}

// A lock leaves only submenus open; locks count, and the last release gives
// every item back its own state, the program's items carrying no tag.
TEST_F(MenusTest, CaptionAndMenuLockByTag) {
  Start();
  EXPECT_EQ(w->windowTitle(), S("Quendrax - net.DBR (1234)"));
  const auto enabledLeaves = [this] { return testsupport::EnabledMenuCommands(w->menuBar()); };
  Item("Statistika1")->setEnabled(false);
  const QStringList before = enabledLeaves();
  ASSERT_GT(before.size(), 10);
  ASSERT_TRUE(before.contains(S("Teststanic1")));
  {
    core::TMainWindowLock first, second;
    first.Take({}, w->menuBar(), false);
    EXPECT_EQ(enabledLeaves(), QStringList());
    EXPECT_TRUE(w->findChild<QMenu *>(S("menuZobrazit"))->menuAction()->isEnabled()) << "it has sub-items";
    second.Take({}, w->menuBar(), false);
    first.Release();
    EXPECT_EQ(enabledLeaves(), QStringList()) << "the second lock still holds";
  }
  EXPECT_EQ(enabledLeaves(), before);
  EXPECT_FALSE(Item("Statistika1")->isEnabled());

  // What the program changes while the lock holds waits for the release.
  {
    core::TMainWindowLock lock;
    lock.Take({}, w->menuBar(), false);
    Item("Statistika1")->setEnabled(true);
    core::SetOwnEnabled(Item("Teststanic1"), false);
    EXPECT_EQ(enabledLeaves(), QStringList());
  }
  EXPECT_TRUE(Item("Statistika1")->isEnabled());
  EXPECT_FALSE(Item("Teststanic1")->isEnabled());
  core::SetOwnEnabled(Item("Teststanic1"), true);  // unlocked: at once
  EXPECT_TRUE(Item("Teststanic1")->isEnabled());

  // An item hidden on a radio network is there again, enabled, on a GPRS
  // network chosen after a lock; shown during one, it stays locked.
  QAction *gprs = Item("MDuplicPrihlGprs");
  ASSERT_FALSE(gprs->isVisible());
  core::TMainWindowLock lock;
  lock.Take({}, w->menuBar(), false);
  lock.Release();
  auto *types = w->findChild<QComboBox *>(S("cTypSite"));
  emit types->activated(1);
  ASSERT_TRUE(gprs->isVisible());
  EXPECT_TRUE(gprs->isEnabled());
  emit types->activated(0);
  lock.Take({}, w->menuBar(), false);
  emit types->activated(1);
  EXPECT_FALSE(gprs->isEnabled());
  lock.Release();
  EXPECT_TRUE(gprs->isEnabled());
}

TEST_F(MenusTest, ViewsOfStoredFiles) {
  Start();
  // Monitoring without an open network asks for the file.
  w->SetNetworkOpen(false);
  QString shown;
  TKestun::SetMenuFileRoutine(S("Monitoring1"), [&](const QString &f) { shown = f; });
  const QString mon = dir.filePath(S("a.MON"));
  testsupport::WriteFile(mon, "x");
  dialogs.answerFile(mon);
  Item("Monitoring1")->trigger();
  ASSERT_EQ(dialogs.fileRequests.size(), 1);
  EXPECT_EQ(shown, mon);
  dialogs.answerFile(dir.filePath(S("gone.MON")));
  Item("Monitoring1")->trigger();
  EXPECT_EQ(dialogs.messages.last().text, S("File  ") + dir.filePath(S("gone.MON")) + S("  not found!"));
  TKestun::SetMenuFileRoutine(S("Monitoring1"), {});

  int logs = 0;
  TKestun::SetMenuRoutine(S("LOG1"), [&] { ++logs; });
  Item("LOG1")->trigger();
  EXPECT_EQ(logs, 1);
}

}  // namespace

namespace {

TEST_F(MenusTest, EraseStationAsksThenRemovesTheRecordFromTheFile) {
  Start();
  QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);
  const QByteArray before = ReadAll(net);
  dialogs.answerMessage(core::mbNo);
  QTest::keyClick(w.get(), Qt::Key_Delete);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Erase station C?"));
  EXPECT_EQ(ReadAll(net), before);

  dialogs.answerMessage(core::mbYes);
  w->findChild<QAction *>(S("MSmazatStanici"))->trigger();
  EXPECT_EQ(Net().DbStationCount, 4);
  EXPECT_EQ(Stations().Station(3).Shortcut.trimmed(), S("D"));
  TDBXML reread;
  reread.SetTableName(net);
  reread.SetActive(true);
  EXPECT_EQ(reread.Count(), 4);
  EXPECT_FALSE(LineNames().contains(S("spoj00020003"))) << "B's one-way link to C went with C";
}

// A save of the network that fails (a folder stands where its backup goes)
// shows one box: the database's, which says why.
TEST_F(MenusTest, AFailedSaveOfTheNetworkShowsOneBox) {
  struct Case {
    const char *name;
    std::function<void()> change;
  } cases[] = {
      {"erase station",
       [this] {
         QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);
         dialogs.answerMessage(core::mbYes);
         w->StationIcon(3)->setFocus();
         QTest::keyClick(w->StationIcon(3), Qt::Key_Delete);
       }},
      {"map settings",
       [this] {
         dialogs.answerFile(qxtest::SourcePath("/data/bmp/Bitmap3.bmp"));
         testsupport::AnswerModal<TfParMapy>([](TfParMapy *d) {
           QTest::mouseClick(d->findChild<QPushButton *>(S("butMapa")), Qt::LeftButton);
           d->findChild<QRadioButton *>(S("TypPouziti1"))->setChecked(true);  // the stations' corners
           QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
         });
         Item("Vbrmapy1")->trigger();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    const QString backup = QFileInfo(net).path() + S("/") + QFileInfo(net).completeBaseName() + S(".BAK");
    ASSERT_TRUE(QDir().mkpath(backup + S("/kept")));
    const QByteArray before = ReadAll(net);
    dialogs.messages.clear();
    c.change();
    QList<core::MessageRequest> errors;
    for (const core::MessageRequest &m : std::as_const(dialogs.messages))
      if (m.kind == core::MsgKind::Error) errors << m;
    EXPECT_EQ(errors.size(), 1);
    const QString shown = errors.value(0).text;
    EXPECT_TRUE(shown.contains(S("cannot be saved"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(backup)) << shown.toStdString();
    EXPECT_EQ(ReadAll(net), before);
    w.reset();
    QDir(backup).removeRecursively();
  }
}

TEST_F(MenusTest, TheTypedAddressStationGoesWithoutTouchingTheFile) {
  Start();
  w->Interaction()->ZpracujStaniciLog(77);
  ASSERT_EQ(w->TempStationIndex(), 6);
  // Two connected stations after it on the map.
  for (int k = 0; k < 2; ++k) {
    const int row = w->AddComboRow(S("K%1\tConnected\t%2").arg(k).arg(80 + k));
    w->SetStationCount(row + 1);
    w->CreateStationImages();
    w->SetSerialOf(row, 500 + k);
    w->SetStationLabelText(row, S("K%1").arg(k));
  }
  ASSERT_EQ(w->ComboCount(), 8);
  const QByteArray before = ReadAll(net);
  QTest::mouseClick(w->StationIcon(6), Qt::LeftButton);
  dialogs.answerMessage(core::mbYes);
  w->MSmazatStaniciClick();
  EXPECT_EQ(ReadAll(net), before);
  EXPECT_EQ(w->TempStationIndex(), 0);
  EXPECT_EQ(w->ComboCount(), 7);
  EXPECT_EQ(w->StationCount(), 7);
  EXPECT_EQ(w->ComboRow(5), S("K0\tConnected\t80"));
  EXPECT_EQ(w->SerialOf(5), 500);
  EXPECT_EQ(w->StationLabelText(6), S("K1"));
  EXPECT_EQ(w->SerialOf(6), 501);
  EXPECT_EQ(Net().DbStationCount, 5);
}

}  // namespace

namespace {

TEST_F(MenusTest, RouteTraceNeedsTwoPicksAndTheFirmwareCheck) {
  Start();
  core::Settings.StavCar = core::CaryRetrTab;
  int traces = 0;
  bool firmwareOk = false, asFunction = false;
  TKestun::SetMenuRoutine(S("MOznaceni"), [&] {
    ++traces;
    // The walk holds the main window as function 11: Stop reaches it.
    asFunction = core::FunctionRunning && w->ActiveFunction() == 11;
  });
  TKestun::SetAretFirmwareCheck([&] { return firmwareOk; });
  QTest::mouseClick(w->StationIcon(4), Qt::LeftButton);
  w->FillStartIaItems();
  EXPECT_TRUE(Item("MAR1")->isVisible());
  EXPECT_FALSE(Item("MAR2")->isVisible());
  EXPECT_EQ(Item("MAR1")->text(), S("4"));
  Item("MAR1")->trigger();
  EXPECT_EQ(w->TraceSourceStation, 4);
  EXPECT_EQ(w->TraceSourceIa, 4);
  EXPECT_EQ(Item("MOznaceni")->text(), S("Target"));

  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  w->FillStartIaItems();
  Item("MAR1")->trigger();
  EXPECT_EQ(traces, 0) << "the firmware check refused";
  EXPECT_EQ(w->TraceTargetStation, 0);
  firmwareOk = true;
  Item("MAR1")->trigger();
  EXPECT_EQ(traces, 1);
  EXPECT_TRUE(asFunction);
  EXPECT_FALSE(core::FunctionRunning);
  EXPECT_EQ(w->ActiveFunction(), 0);
  EXPECT_EQ(w->TraceTargetStation, 2);
  EXPECT_EQ(w->TraceTargetIa, 2);
  EXPECT_EQ(core::Settings.StavCar, core::CaryARET) << "fixed links give way to the automatic ones";
  TKestun::SetMenuRoutine(S("MOznaceni"), {});
  TKestun::SetAretFirmwareCheck({});
}

}  // namespace

namespace {

TEST_F(MenusTest, PortSwitchingGoesRoundSerialUdpTcp) {
  Start();
  auto &port = core::Settings.ParPrenos;
  port.TypPortu = 2;
  Item("MPrepMeziPorty")->trigger();
  EXPECT_EQ(port.TypPortu, 0) << "from TCP back to the serial port";
  Item("MPrepMeziPorty")->trigger();
  EXPECT_EQ(port.TypPortu, 1);
}

// A name typed without an ending is saved as text, unless "*" was chosen.
TEST_F(MenusTest, PevixSaveGivesATypedNameTheTextEnding) {
  Start();
  qlink::TfMonCom terminal;
  terminal.findChild<QListWidget *>(S("ListPevix"))->addItems({S("only")});
  dialogs.answerFile(dir.filePath(S("pevix2")));
  Item("MUlozPEVIX")->trigger();
  EXPECT_EQ(ReadAll(dir.filePath(S("pevix2.txt"))), QByteArray("only\r\n\r\n"));
  EXPECT_FALSE(QFile::exists(dir.filePath(S("pevix2"))));
  dialogs.answerFile(dir.filePath(S("plain")), S("* (*)"));
  Item("MUlozPEVIX")->trigger();
  EXPECT_EQ(ReadAll(dir.filePath(S("plain"))), QByteArray("only\r\n\r\n"));
}

TEST_F(MenusTest, PevixListIsSavedAsTextWithAnEmptyLastLine) {
  Start();
  qlink::TfMonCom terminal;
  auto *list = terminal.findChild<QListWidget *>(S("ListPevix"));
  ASSERT_TRUE(list);
  list->addItems({S("first"), S("second")});
  const QString file = dir.filePath(S("pevix.txt"));
  dialogs.answerFile(file);
  Item("MUlozPEVIX")->trigger();
  EXPECT_EQ(ReadAll(file), QByteArray("first\r\nsecond\r\n\r\n"));
  dialogs.answerFile(dir.filePath(S("no/such/folder/p.txt")));
  Item("MUlozPEVIX")->trigger();
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.messages.last().text.startsWith(S("Save error ")));
  EXPECT_EQ(list->count(), 2) << "the list stays";
}

}  // namespace

namespace {

class DuplicateLoginTest : public kestuntest::LinkedWindowTest {};

TEST_F(DuplicateLoginTest, AnswerBitSevenTellsWhetherTheLoginWasDone) {
  ASSERT_TRUE(qlink::State().ConnectedStations[qlink::State().ActiveStationIndex].Valid);
  QAction *item = window->findChild<QAction *>(S("MDuplicPrihlGprs"));
  struct Case {
    QByteArray reply;  // empty: the station is silent
    const char *message;
  };
  const Case cases[] = {{QByteArray::fromHex("011A80"), "DNS login done."},
                        {QByteArray::fromHex("011A01"), "DNS login is invalid."},
                        {{}, "No answer"}};
  for (const Case &c : cases) {
    link->sim.requests.clear();
    if (c.reply.isEmpty()) {
      link->sim.setHandler(0x01, 0x1A,
                           [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
      // the time-out is the event now
      core::Settings.ParObec.TimeOutPrijem = S("300");
      core::Settings.ParObec.TimeOutInst = S("300");
    } else {
      link->sim.setAnswer(0x01, 0x1A, c.reply);
      core::Settings.ParObec.TimeOutPrijem = S("20000");
      core::Settings.ParObec.TimeOutInst = S("20000");
    }
    item->trigger();
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages.last().text, S(c.message));
    EXPECT_FALSE(core::FunctionRunning);
    EXPECT_TRUE(qlink::State().CheckMessageNumber);
    bool asked = false;
    for (const testsupport::SimRequest &r : link->sim.requests)
      asked |= r.frame.data == QByteArray::fromHex("011A01");
    EXPECT_TRUE(asked) << c.message;
  }
}

}  // namespace

namespace {

TEST_F(MenusTest, MapSettingsAreStoredWithTheNetworkAndTheMapRedrawn) {
  Start();
  const QString picture = qxtest::SourcePath("/data/bmp/Bitmap3.bmp");
  ShowMapPicture("155000", "491500", "163000", "484500");
  EXPECT_EQ(core::Settings.ParObec.ZobrazitMapu, 1);
  EXPECT_EQ(Net().MapPictureFile, picture) << "the network was read again";
  EXPECT_EQ(Net().MapCornerText[0], S("15.50.00"));
  EXPECT_EQ(Net().MapCornerText[3], S("48.45.00"));
  TDBXML reread;
  reread.SetTableName(net);
  reread.SetActive(true);
  EXPECT_EQ(reread.GetGlob("MAPA", "Mapa2"), S("49.15.00"));
  EXPECT_EQ(w->findChild<QComboBox *>(S("Velikost"))->currentText(), S("100%"));
  EXPECT_EQ(Stations().Count(), 5);
  // A click on the shown picture is a click on the map.
  auto *image = w->findChild<QLabel *>(S("Image1"));
  ASSERT_TRUE(image && image->isVisible());
  const QPoint at(image->width() - 3, image->height() - 3);
  QTest::mouseClick(image, Qt::LeftButton, {}, at);
  QTest::mouseClick(image, Qt::RightButton, {}, at);
  EXPECT_TRUE(w->isVisible());
}

TEST_F(MenusTest, PlaceStationToMapTakesTheCornersFromTheOutermostStations) {
  Start();
  // Alpha (16.00.00, 49.00.00) is the western and southern station, Gamma
  // (16.20.00, 49.00.00) the eastern and Delta (16.00.00, 49.10.00) the
  // northern one. Beta (16.10.00, 49.05.00) lies halfway both ways, so it
  // stands at the middle of the picture; Epsilon (16.20.00, 49.10.00) at
  // its right upper corner.
  dialogs.answerFile(qxtest::SourcePath("/data/bmp/Bitmap3.bmp"));
  testsupport::AnswerModal<TfParMapy>([](TfParMapy *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(S("butMapa")), Qt::LeftButton);
    d->findChild<QRadioButton *>(S("TypPouziti1"))->setChecked(true);
    auto *typed = d->findChild<QLineEdit *>(S("ePoloha_VD1"));
    typed->clear();
    QTest::keyClicks(typed, S("155000"));  // typed corners do not count here
    d->findChild<QCheckBox *>(S("Zobrazit"))->setChecked(true);
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  Item("Vbrmapy1")->trigger();
  EXPECT_EQ(core::Settings.kPouzitiMapy, 1);
  EXPECT_EQ(QStringList(std::begin(Net().MapCornerText), std::end(Net().MapCornerText)),
            (QStringList{S("16.00.00"), S("49.10.00"), S("16.20.00"), S("49.00.00")}));
  // On the picture: the corner stations at its edges, Beta inside.
  auto at = [&](int n) { return w->Interaction()->StationPixelNow(n); };
  EXPECT_EQ(at(1).x(), at(4).x());  // Alpha and Delta at the left edge
  EXPECT_EQ(at(3).x(), at(5).x());  // Gamma and Epsilon at the right edge
  EXPECT_EQ(at(4).y(), at(5).y());  // Delta and Epsilon at the top
  EXPECT_EQ(at(1).y(), at(3).y());  // Alpha and Gamma at the bottom
  EXPECT_GT(at(2).x(), at(1).x());
  EXPECT_LT(at(2).x(), at(3).x());
  EXPECT_GT(at(2).y(), at(4).y());
  EXPECT_LT(at(2).y(), at(1).y());
}

TEST_F(MenusTest, FretDisplaySwitchAndStationShiftRedrawTheLinks) {
  Start();
  core::Settings.StavCar = core::CaryRetrTab;
  auto *butRetr = w->findChild<QToolButton *>(S("ButRetr"));
  auto *butRetr2 = w->findChild<QToolButton *>(S("butRetr2"));
  QTest::mouseClick(butRetr2, Qt::LeftButton);
  EXPECT_EQ(core::Settings.ParObec.kSpojeRetrTab, 1);
  EXPECT_FALSE(butRetr->isHidden());
  EXPECT_TRUE(butRetr2->isHidden());
  EXPECT_EQ(LineNames(), (QStringList{S("spoj00010002"), S("spoj00020003"), S("spoj00040005")}));
  QTest::mouseClick(butRetr, Qt::LeftButton);
  EXPECT_EQ(core::Settings.ParObec.kSpojeRetrTab, 0);
  EXPECT_TRUE(butRetr->isHidden());

  const bool before = core::Settings.kUseShift;
  Item("MPouzitPosuny")->trigger();
  EXPECT_NE(core::Settings.kUseShift, before);
  EXPECT_EQ(Item("MPouzitPosuny")->isChecked(), core::Settings.kUseShift);
  EXPECT_EQ(LineNames().size(), 3) << "the links drawn again";
}

TEST_F(MenusTest, StationsOutsideTheMapPictureAreHiddenWhileThePictureIsShown) {
  Start();
  // A picture from 15.50.00 to 16.15.00: Gamma and Epsilon (16.20.00) lie
  // east of it.
  ShowMapPicture("155000", "491500", "161500", "484500");
  auto *outOfMap = w->findChild<QLabel *>(S("StatusPanel4"));
  const QList<bool> onMap{true, true, false, true, false};
  EXPECT_EQ(outOfMap->text(), S("Out of map:2"));
  EXPECT_EQ(Shown(), onMap);
  // Each command that draws the map and its links again keeps them hidden.
  QTest::mouseClick(w->findChild<QToolButton *>(S("butRetr2")), Qt::LeftButton);
  EXPECT_EQ(Shown(), onMap) << "the FRET display switch";
  Item("MPouzitPosuny")->trigger();
  EXPECT_EQ(Shown(), onMap) << "station shifts";
  EXPECT_EQ(outOfMap->text(), S("Out of map:2"));
  // Without the picture every station is placed by the stations' extent,
  // and Gamma is east of Beta again; with it, back on the picture.
  auto *mapButton = w->findChild<QToolButton *>(S("butZobrazMapu"));
  QTest::mouseClick(mapButton, Qt::LeftButton);
  EXPECT_EQ(core::Settings.ParObec.ZobrazitMapu, 0);
  EXPECT_EQ(Shown(), QList<bool>(5, true));
  EXPECT_EQ(outOfMap->text(), S("Out of map:0"));
  EXPECT_GT(w->StationPixel(2).x(), w->StationPixel(1).x());
  QTest::mouseClick(mapButton, Qt::LeftButton);
  EXPECT_EQ(Shown(), onMap);
  EXPECT_EQ(outOfMap->text(), S("Out of map:2"));
}

// West and north of the picture as east and south of it, with the stations'
// shifts used or not: hidden and counted, not drawn on the picture's edge.
TEST_F(MenusTest, StationsWestOrNorthOfTheMapPictureAreHiddenToo) {
  Start();
  // A picture from 16.05.00 to 16.25.00 and from 49.08.00 down: Alpha and
  // Delta (16.00.00) lie west of it, Delta and Epsilon (49.10.00) north.
  ShowMapPicture("160500", "490800", "162500", "484500");
  auto *outOfMap = w->findChild<QLabel *>(S("StatusPanel4"));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(core::Settings.kUseShift ? "shifts used" : "shifts not used");
    EXPECT_EQ(Shown(), (QList<bool>{false, true, true, false, false}));
    EXPECT_EQ(outOfMap->text(), S("Out of map:3"));
    Item("MPouzitPosuny")->trigger();
  }
}

TEST_F(MenusTest, ChosenAretFileIsCopiedAndLoadedWithoutChangingTheMode) {
  Start();
  core::Settings.StavCar = core::CaryRetrTab;
  const QString cop = dir.filePath(S("aret/net.COP"));
  QDir().mkpath(dir.filePath(S("aret")));
  QStringList loaded;
  TKestun::SetAretLinkSource({[cop] { return cop; },
                              [&](const QString &file, QString *) {
                                loaded << file;
                                return true;
                              },
                              [] { return std::vector<TKestun::TRouteLine>{}; }});
  const QString chosen = dir.filePath(S("net_01.a01"));
  testsupport::WriteFile(chosen, "TRACE ALL\nLOG 1,x\n  2:2:0:60\n");
  dialogs.answerFile(chosen);
  Item("MSouborARET")->trigger();
  ASSERT_EQ(dialogs.fileRequests.size(), 1);
  EXPECT_TRUE(dialogs.fileRequests[0].filter.contains(S("net*.a??")));
  EXPECT_EQ(Item("MSouborARET")->text(), S("ARET: net_01.a01"));
  EXPECT_EQ(core::Settings.AktuAret, chosen);
  EXPECT_EQ(ReadAll(cop), QByteArray("TRACE ALL\r\nLOG 1,x\r\n  2:2:0:60\r\n"));
  EXPECT_EQ(loaded, (QStringList{chosen, cop})) << "the chosen file is checked before it is copied";
  EXPECT_EQ(core::Settings.StavCar, core::CaryRetrTab) << "the display mode stays";
  EXPECT_EQ(LineNames().size(), 3);

  // An empty copy is refused: the item, the setting and the links stay
  // those of the copy shown.
  const QString empty = dir.filePath(S("net_02.a02"));
  testsupport::WriteFile(empty, "");
  dialogs.answerFile(empty);
  const qsizetype boxes = dialogs.messages.size();
  Item("MSouborARET")->trigger();
  ASSERT_EQ(dialogs.messages.size(), boxes + 1);
  EXPECT_EQ(dialogs.messages.last().text, S("net_02.a02 is empty."));
  EXPECT_EQ(Item("MSouborARET")->text(), S("ARET: net_01.a01"));
  EXPECT_EQ(core::Settings.AktuAret, chosen);
  EXPECT_EQ(ReadAll(cop), QByteArray("TRACE ALL\r\nLOG 1,x\r\n  2:2:0:60\r\n"));
  EXPECT_EQ(loaded, (QStringList{chosen, cop}));
}

}  // namespace

namespace {

TEST_F(MenusTest, InsertToDatabaseOffersItselfForStationsBeyondTheDatabase) {
  Start();
  // The station's address is found as every station command finds it, over
  // the program's view of its station list.
  testsupport::ViewsRemovedAtEnd views;
  network::InstallStationTablesView();
  QList<std::pair<bool, bool>> calls;
  bool succeed = false;
  TKestun::SetAddStationToDb([&](bool open, bool read) {
    calls.append({open, read});
    return succeed;
  });
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  w->StationPopupShown();
  EXPECT_FALSE(Item("MPridatCiziDoDBF")->isEnabled()) << "a database station";
  w->Interaction()->ZpracujStaniciLog(77);
  ASSERT_EQ(StationTables.ModifikovanyObjekt, 6);
  w->StationPopupShown();
  EXPECT_TRUE(Item("MPridatCiziDoDBF")->isEnabled());

  // Reading refused: the typed station is put back.
  Item("MPridatSCtenim")->trigger();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0], std::make_pair(true, true));
  EXPECT_EQ(qlink::State().TargetIa, 77);
  EXPECT_EQ(w->TempStationIndex(), 6);

  succeed = true;
  w->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(2);
  Item("MPridatBezCteni")->trigger();
  EXPECT_EQ(calls[1], std::make_pair(true, false));
  EXPECT_EQ(w->TempStationIndex(), 0) << "without reading the typed station goes first";
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 5) << "the last database station";
  EXPECT_EQ(Stations().Station(5).Selected, 1);
  EXPECT_EQ(Stations().Station(1).Selected, 0);
  EXPECT_EQ(w->findChild<QComboBox *>(S("CSeznamFunkci"))->currentIndex(), 2);
  TKestun::SetAddStationToDb({});
}

// Download configuration and the test of all stations start only from a
// station of the network: a typed temporary station opens no bulk window.
TEST_F(MenusTest, BulkFunctionsStartOnlyFromANetworkStation) {
  Start();
  Connect();
  InstallBulkDownloadFunctions();
  testsupport::RejectModals<TfStazPar> bulk;
  w->Interaction()->ZpracujStaniciLog(77);  // nobody has IA 77
  ASSERT_EQ(StationTables.ModifikovanyObjekt, w->TempStationIndex());
  for (int id : {17, 18}) w->StartFunctionById(id);
  EXPECT_EQ(bulk.titles, QStringList());
  EXPECT_FALSE(core::FunctionRunning);

  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  w->StartFunctionById(18);
  EXPECT_EQ(bulk.titles, QStringList{S("Test of all stations")});
}

}  // namespace
