#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "controls/ui/tlinecontainer.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/receiveparser.h"
#include "link/rslp.h"
#include "link/tcomport.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/linklayer.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/networkfiles.h"
#include "network/ui/vybsit.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using namespace network;
using testnet::Ias;
using testnet::Station;
using testnet::Tok;
using testsupport::S;

namespace {

// A network of radio, one-way and cable links: A-B radio both ways, B hears
// C but C not B, D and E joined by cable, F without an IA in the network.
QList<Station> LinkedNetwork() {
  return kestuntest::RadioAndCableNetwork()
         << Station{S("F"), S("Foreign"), 16, {{0x4321, 6, 0}}, S("16.10.00"), S("49.10.00")};
}

class MainWindowTest : public kestuntest::NetworkWindowTest {
 protected:
  void SetUp() override {
    NetworkWindowTest::SetUp();
    // Each test's first start asks: no choice is remembered from another test
    // (an answer armed for a question never asked would fail a later test).
    Net().RememberedNaList.clear();
    Net().ChosenNaIndex = 0;
    WriteNetworkAndSettings(QStringLiteral("Linked.DBR"), LinkedNetwork());
  }
  // The network has two NAs: the first start asks which one.
  std::unique_ptr<TKestun> Start(bool asked = true) {
    std::unique_ptr<TKestun> w;
    StartWindow(w, [&] {
      if (!asked) return;
      testsupport::AnswerModal<TVybSit>([this](TVybSit *d) {
        auto *list = d->findChild<QListWidget *>(S("SeznamSiti"));
        for (int i = 0; i < list->count(); ++i) offered.append(list->item(i)->text());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
      });
    });
    return w;
  }
  QStringList offered;
};

TEST_F(MainWindowTest, OpensTheLastNetworkWithItsStationsAndLinks) {
  auto w = Start();
  EXPECT_TRUE(w->NetworkOpen());
  EXPECT_EQ(offered, (QStringList{S("1234"), S("4321")}));
  EXPECT_EQ(Net().ActiveNa, 0x1234);
  auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
  ASSERT_EQ(combo->count(), 6);
  EXPECT_EQ(combo->itemText(0), S("A"));
  EXPECT_EQ(combo->itemText(5), NoIaShortcut);

  QMap<QString, std::pair<int, int>> lines;  // name: tag, thickness
  for (const QString &name : w->LinkLineNames())
    lines[name] = {w->LinkLine(name)->Tag, w->LinkLine(name)->Thick};
  const QMap<QString, std::pair<int, int>> want{
      {S("spoj00010002"), {1, 1}}, {S("spoj00020003"), {128, 1}}, {S("spoj00040005"), {1, 3}}};
  EXPECT_EQ(lines, want);
  EXPECT_EQ(w->LinkLineNames().size(), 3);
  const network::TMapLine *oneWay = w->LinkLine(S("spoj00020003"));
  EXPECT_EQ(oneWay->From, 2);
  EXPECT_EQ(oneWay->P1, w->Interaction()->StationPixelNow(2));
  EXPECT_EQ(oneWay->StyleSrc, Qt::SolidLine) << "B has the entry";
  EXPECT_EQ(oneWay->StyleDest, Qt::DotLine);
  EXPECT_NE(w->StationIcon(1)->pos(), w->StationIcon(3)->pos());
  EXPECT_LT(w->StationIcon(1)->x(), w->StationIcon(3)->x()) << "west on the left";
  EXPECT_GT(w->StationIcon(1)->y(), w->StationIcon(4)->y()) << "north on top";
  EXPECT_FALSE(w->findChild<QWidget *>(S("butChyby"))->isHidden()) << "the one-way link is listed";
  EXPECT_EQ(SeznamChybSpoju, QStringList{S("Asymetric path betweenB - C")});
}

TEST_F(MainWindowTest, SelectionIsStoredAtExitAndAppliedAtStart) {
  {
    auto w = Start();
    QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);
    EXPECT_EQ(StationTables.ModifikovanyObjekt, 3);
    w->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(2);
  }
  EXPECT_EQ(core::Settings.IdxVybrMisto, 3);
  EXPECT_EQ(core::Settings.IdxVybrFunkce, 3);
  ClearNetwork();
  auto w = Start(false);  // the same NAs: the choice made before
  EXPECT_EQ(w->findChild<QComboBox *>(S("ZaklPopis"))->currentIndex(), 2);
  EXPECT_EQ(w->findChild<QComboBox *>(S("CSeznamFunkci"))->currentIndex(), 2);
}

TEST_F(MainWindowTest, DispatcherChecksTheLinkBeforeItStartsAFunction) {
  auto w = Start();
  int runs = 0;
  bool runningInside = false;
  TKestun::SetFunctionRoutine(1, [&] {
    ++runs;
    runningInside = core::FunctionRunning && w->ActiveFunction() == 1;
  });
  auto *functions = w->findChild<QComboBox *>(S("CSeznamFunkci"));
  functions->setCurrentIndex(0);
  ASSERT_EQ(functions->currentData().toInt(), 1);
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  QTest::mouseClick(w->findChild<QPushButton *>(S("IkonaStartStop")), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Station is not connected."));
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(core::FunctionRunning);

  auto &link = qlink::State();
  link.ConnectedStations[1] = qlink::TConnectedStation{true, 0x4321, 6, 0, 0, 99};
  link.ConnectedCount = 1;
  link.ActiveStationIndex = 1;
  QTest::mouseDClick(w->StationIcon(6), Qt::LeftButton);  // F: no IA in this network
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[1].text, S("Station from different network could not be addressed using IA."));
  EXPECT_EQ(runs, 0);

  QTest::mouseDClick(w->StationIcon(1), Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(runningInside);
  EXPECT_FALSE(core::FunctionRunning);
  EXPECT_EQ(w->ActiveFunction(), 0);
  EXPECT_EQ(dialogs.messages.size(), 2);

  // The hidden shortcut items start their function the same way.
  functions->setCurrentIndex(3);
  w->findChild<QAction *>(S("hFce11"))->trigger();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(functions->currentIndex(), 0);

  // "FRET definition" needs no link: clicks on the map now draw links.
  w->Interaction()->MapMouseMode = network::mmNormal;
  w->findChild<QAction *>(S("hFce71"))->trigger();
  EXPECT_EQ(w->Interaction()->MapMouseMode, network::mmLink);
  EXPECT_EQ(dialogs.messages.size(), 2);
}

// A station chosen in the combo or typed into the number edit becomes the
// current one and its icon is redrawn as such.
TEST_F(MainWindowTest, ComboAndTypedNumberMakeTheStationCurrentAndRedrawTheIcons) {
  auto w = Start();
  auto shape = [&](int n) { return w->StationIcon(n)->property("shape").toInt(); };
  auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
  StationTables.TypedAddressActive = true;
  combo->setCurrentIndex(2);
  emit combo->activated(2);
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 3);
  EXPECT_FALSE(StationTables.TypedAddressActive);
  EXPECT_EQ(shape(3), 2);  // current
  EXPECT_EQ(shape(1), 1);

  auto *number = w->findChild<QLineEdit *>(S("ModifikovanyObjekt"));
  ASSERT_NE(number, nullptr);
  number->selectAll();
  QTest::keyClicks(number, S("5"));
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 5);
  EXPECT_EQ(combo->currentIndex(), 4);
  EXPECT_EQ(shape(5), 2);
  EXPECT_EQ(shape(3), 1);
  number->selectAll();
  QTest::keyClicks(number, S("99"));  // no such station: nothing changes
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 5);
}

// A station function with no current station says so.
TEST_F(MainWindowTest, StationFunctionWithoutACurrentStationSaysSo) {
  auto w = Start();
  int runs = 0;
  TKestun::SetFunctionRoutine(1, [&] { ++runs; });
  StationTables.ModifikovanyObjekt = 0;
  auto *functions = w->findChild<QComboBox *>(S("CSeznamFunkci"));
  functions->setCurrentIndex(0);
  QTest::mouseClick(w->findChild<QPushButton *>(S("IkonaStartStop")), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("No station selected."));
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(core::FunctionRunning);
}

}  // namespace

namespace {

// The serial link protocol exchange on a port that cannot be opened: the
// memo says so, the exchange ends by its time-out.
TEST_F(MainWindowTest, SerialLinkExchangeEndsByTimeOutOnADeadPort) {
  auto w = Start();
  core::Settings.ParPrenos.TypPortu = 0;
  core::Settings.ParPrenos.BOX1 = 12;  // above COM12
  qlink::TfKomun komun;
  komun.com->SetDevicePath(dir.filePath(QStringLiteral("no-such-tty")));
  qlink::fKomun = &komun;
  qlink::RslpSessionState = 1;
  w->Timer2Timer();
  ASSERT_NE(w->Rslp(), nullptr);
  EXPECT_EQ(w->Rslp()->ComName(), S("COM1"));
  EXPECT_TRUE(w->findChild<QPlainTextEdit *>(S("Memo1"))->toPlainText().contains(S("Chyba COM")));
  int steps = 0;
  while (qlink::RslpSessionState == 2 && steps < 100) {
    w->Timer2Timer();
    ++steps;
  }
  EXPECT_EQ(steps, 3000 / 55 + 1);
  // The port is tried at every tick; the user is told once.
  EXPECT_EQ(std::count_if(dialogs.messages.begin(), dialogs.messages.end(),
                          [](const core::MessageRequest &m) { return m.text == S("Chyba portu"); }),
            1);
  EXPECT_EQ(qlink::RslpSessionState, 10);
  w->Timer2Timer();
  EXPECT_EQ(qlink::RslpSessionState, 0);
  EXPECT_EQ(w->Rslp(), nullptr);
  EXPECT_FALSE(qlink::RslpModeUsed);
  qlink::fKomun = nullptr;
}

// "Select net number" reloads the network for the same number: the map keeps
// its scale and scroll position, and the typed temporary station comes back
// once, by its IA, as the current station.
TEST_F(MainWindowTest, SelectNetNumberKeepsTheViewAndTheTypedStation) {
  auto w = Start();
  auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
  auto *scale = w->findChild<QComboBox *>(S("Velikost"));
  const int dbRows = combo->count();
  scale->setCurrentIndex(7);  // 300%
  const double mapScale = w->Interaction()->MapScale;
  ASSERT_EQ(mapScale, 3.0);
  QScrollBar *h = w->Cont()->horizontalScrollBar(), *v = w->Cont()->verticalScrollBar();
  h->setValue(60);
  v->setValue(40);
  const QPoint scroll(h->value(), v->value());
  ASSERT_NE(scroll, QPoint());
  w->Interaction()->ZpracujStaniciLog(77);  // nobody has IA 77
  ASSERT_EQ(combo->count(), dbRows + 1);
  ASSERT_EQ(w->TempStationIndex(), dbRows + 1);

  testsupport::AnswerModal<TVybSit>(
      [](TVybSit *d) { QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton); });
  w->findChild<QAction *>(S("MVyberAdresy"))->trigger();
  QStringList rows;
  for (int i = 0; i < combo->count(); ++i) rows << combo->itemText(i);
  EXPECT_EQ(combo->count(), dbRows + 1) << rows.join(u'|').toStdString();
  EXPECT_EQ(rows.filter(S("77")).size(), 1) << rows.join(u'|').toStdString();
  EXPECT_EQ(w->TempStationIndex(), dbRows + 1);
  EXPECT_EQ(StationTables.ModifikovanyObjekt, dbRows + 1);
  EXPECT_EQ(combo->currentIndex(), dbRows);
  EXPECT_EQ(scale->currentIndex(), 7);
  EXPECT_EQ(w->Interaction()->MapScale, mapScale);
  EXPECT_EQ(QPoint(h->value(), v->value()), scroll);
  EXPECT_EQ(w->Interaction()->StationPixelNow(3), w->StationPixel(2) * 3) << "icons drawn at the kept scale";
}

// A Ctrl+click on the highlighted NA leaves it highlighted: the choice has
// no "none", and Ok takes the row the user sees highlighted.
TEST_F(MainWindowTest, SelectNetNumberKeepsItsRowHighlightedThroughACtrlClick) {
  auto w = Start();
  ASSERT_EQ(Net().ActiveNa, 0x1234);
  bool highlightedAtOk = false;
  testsupport::AnswerModal<TVybSit>([&](TVybSit *d) {
    auto *list = d->findChild<QListWidget *>(S("SeznamSiti"));
    const QPoint at = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    highlightedAtOk = list->item(1)->isSelected();
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  w->findChild<QAction *>(S("MVyberAdresy"))->trigger();
  EXPECT_TRUE(highlightedAtOk);
  EXPECT_EQ(Net().ActiveNa, 0x4321);
}

// A new network shows no links; the network opened after it shows all the
// links its file holds again, as they were at start, whichever function the
// combo shows.
using SampleNetworkTest = kestuntest::NetworkWindowTest;
TEST_F(SampleNetworkTest, LinksComeBackWhenANetworkIsOpenedAfterCreatingOne) {
  const QString sample = dir.filePath(S("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), sample));
  testsupport::WriteFile(
      dir.filePath(S("Tavrim.ini")),
      (S("AktuDBF=%1\nZobrazeniCar=1\nConRetrTab=0\nIdxVybrFunkce=1\n").arg(sample)).toUtf8());
  std::unique_ptr<TKestun> w;
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  const auto lines = [&w] {
    QStringList names = w->LinkLineNames();
    names.sort();
    return names;
  };
  const QStringList atStart = lines();
  ASSERT_GT(atStart.size(), 5);

  int editorOpened = 0;
  TNetworkFiles::SetOpenParamsFromDatabase([&](int, bool) { ++editorOpened; });  // and left at once
  dialogs.answerFile(dir.filePath(S("Walk1.DBR")));
  w->findChild<QAction *>(S("Nov2"))->trigger();
  TNetworkFiles::SetOpenParamsFromDatabase({});
  ASSERT_EQ(editorOpened, 1);
  ASSERT_FALSE(dialogs.fileRequests.isEmpty());
  EXPECT_EQ(dialogs.fileRequests.last().caption, S("Create new network"));
  ASSERT_EQ(Stations().Count(), 1);
  EXPECT_TRUE(lines().isEmpty());
  EXPECT_TRUE(w->findChild<QAction *>(S("MZobrNic"))->isChecked());

  dialogs.answerFile(sample);
  w->findChild<QAction *>(S("OtevriExist"))->trigger();
  ASSERT_EQ(Stations().Count(), 20);
  EXPECT_EQ(lines(), atStart);
  EXPECT_TRUE(w->findChild<QAction *>(S("MZobrPevne"))->isChecked());

  // Nothing, then Fixed, from the menu: the same lines again.
  w->findChild<QAction *>(S("MZobrNic"))->trigger();
  EXPECT_TRUE(lines().isEmpty());
  w->findChild<QAction *>(S("MZobrPevne"))->trigger();
  EXPECT_EQ(lines(), atStart);
}

}  // namespace
