// "Build FRET" computed, shown and saved into the network database.
#include "routing/ui/tfpret.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <random>

#include "controls/ui/tstringgrid.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/ui/textviewer.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/samplestation_test.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using namespace routing;

namespace {

class BuildFretWindow : public paramstest::SampleModules {
 protected:
  void SetUp() override {
    SampleModules::SetUp();
    ASSERT_TRUE(dir.isValid());
    core::ProgramDir = dir.path() + u'/';
    net.setRows({u"S1\tOne\t1"_qs, u"S2\tTwo\t5"_qs, u"S3\tThree\t7"_qs}, {1, 2, 3});
    network::Net().DbStationCount = 3;
    network::Net().ActiveNa = 0x8001;
    network::Dbf1.Clear();
    network::Dbf1.SetTableName(dir.filePath(QStringLiteral("net.dbr")));
    network::Dbf1.SetActive(true);
    const int ias[] = {1, 5, 7};
    for (int ia : ias) {
      AddStation(ia);
    }
    network::RelayLinkMatrix.Clear();
    network::RelayLinkMatrix(1, 2) = network::RelayLinkMatrix(2, 1) = 1;
    network::RelayLinkMatrix(2, 3) = network::RelayLinkMatrix(3, 2) = 1;
    core::Settings.ParObec.kSpojeRetrTab = 1;
  }
  void TearDown() override {
    if (core::fView) core::fView->close();
    testnet::FreshNetworkState();  // no path into this test's folder outlives it
    network::RelayLinkMatrix.Clear();
    params::RelayTableList.clear();
    SampleModules::TearDown();
  }
  // A record of module 1 with one address, NA 8001H and the given IA, on port 1.
  static void AddStation(int ia) {
    network::Dbf1.Add();
    network::Dbf1.SetPol("VF", "MODUL", "1");
    network::Dbf1.SetPol("VF", "ADR1", "8001H");
    network::Dbf1.SetPol("VF", "LADR1", QByteArray::number(ia));
    network::Dbf1.SetPol("VF", "ROUTTAB1", "0");
  }
  QTemporaryDir dir;
  testsupport::FakeNetwork net;
};

}  // namespace

// Build FRET's last window, once the build is over: the window is modal
// during the build as well.
void AnswerBuiltWindow(std::function<void(TfPRET *)> answer) {
  testsupport::AnswerModal<TfPRET>(std::move(answer), 60000, [](TfPRET *w) {
    return w->findChild<QPushButton *>(QStringLiteral("butUlozit"))->isEnabled();
  });
}

TEST_F(BuildFretWindow, SaveStoresEveryStationsTable) {
  AnswerBuiltWindow([](TfPRET *w) {
    EXPECT_EQ(w->findChild<QProgressBar *>(u"ProgressBar1"_qs)->value(), 100);
    EXPECT_EQ(w->findChild<QStatusBar *>(u"StatusBar"_qs)->currentMessage(), u"Done");
    EXPECT_EQ(w->findChild<QListWidget *>(u"List"_qs)->count(), 0);
    EXPECT_FALSE(w->findChild<QWidget *>(u"LabelKudy"_qs)->isVisible());
    // The last pair looked at: S3's table, its last target S2.
    EXPECT_EQ(w->findChild<QLabel *>(u"LabelZkratkaOd"_qs)->text(), u"S3");
    EXPECT_EQ(w->findChild<QLabel *>(u"LabelZkratkaDo"_qs)->text(), u"S2");
    QTest::mouseClick(w->findChild<QPushButton *>(u"butUlozit"_qs), Qt::LeftButton);
  });
  BuildFret();
  ASSERT_TRUE(core::fView);
  EXPECT_EQ(core::fView->windowTitle(), u"Network relay table 8001");
  // The heading above the lines explains their words.
  auto *heading = core::fView->findChild<QLabel *>(u"labHlavicka"_qs);
  ASSERT_TRUE(heading);
  EXPECT_TRUE(heading->text().startsWith(u"Per station: Re own IA, Pe direct"_qs))
      << heading->text().toStdString();
  auto *grid = core::fView->findChild<controls::TStringGrid *>(u"Grid"_qs);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->Cells(0, 1), u"Re,1,Ve,5"_qs);
  network::Dbf1.First();
  EXPECT_EQ(network::Dbf1.GetPol("RT", "RT1"), u"05008001FF8405FF8073");
  network::Dbf1.Next();
  EXPECT_EQ(network::Dbf1.GetPol("RT", "RT1"), u"04008001FF86FF8077");
}

// The tables stored into a network file that cannot be saved (a folder
// stands where its backup goes): one box, the database's reason in it.
TEST_F(BuildFretWindow, SaveIntoANetworkThatCannotBeSavedShowsOneBox) {
  ASSERT_TRUE(network::Dbf1.Save());
  const QString backup = dir.filePath(QStringLiteral("net.BAK"));
  ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/kept")));
  testsupport::ScriptedDialogs dialogs;
  AnswerBuiltWindow(
      [](TfPRET *w) { QTest::mouseClick(w->findChild<QPushButton *>(u"butUlozit"_qs), Qt::LeftButton); });
  BuildFret();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(u"cannot be saved"_qs))
      << dialogs.messages[0].text.toStdString();
  EXPECT_TRUE(dialogs.messages[0].text.contains(backup)) << dialogs.messages[0].text.toStdString();
}

TEST_F(BuildFretWindow, AmbiguousStationsEndTheRunInErrorAndSayWhy) {
  // A square S1-S2-S4-S3-S1: the opposite corner is reached through either
  // neighbour, so no station gets a table; S5 hangs on S4 and has one.
  net.setRows({u"S1\tOne\t1"_qs, u"S2\tTwo\t2"_qs, u"S3\tThree\t3"_qs, u"S4\tFour\t4"_qs, u"S5\tFive\t5"_qs},
              {1, 2, 3, 4, 5});
  network::Net().DbStationCount = 5;
  network::Dbf1.Clear();
  network::Dbf1.SetActive(true);
  for (int ia = 1; ia <= 5; ++ia) {
    AddStation(ia);
  }
  network::RelayLinkMatrix.Clear();
  const std::pair<int, int> links[] = {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 5}};
  for (const auto &[a, b] : links) network::RelayLinkMatrix(a, b) = network::RelayLinkMatrix(b, a) = 1;

  QStringList listed;
  AnswerBuiltWindow([&listed](TfPRET *w) {
    auto *list = w->findChild<QListWidget *>(u"List"_qs);
    for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    auto *status = w->findChild<QStatusBar *>(u"StatusBar"_qs);
    EXPECT_EQ(status->currentMessage(),
              u"Finished with errors: stations without a table: 4 (see the list)"_qs);
    EXPECT_FALSE(status->styleSheet().contains(u"lime"_qs));
    EXPECT_FALSE(w->findChild<QLabel *>(u"LabelZkratkaOd"_qs)->text().isEmpty());
    EXPECT_FALSE(w->findChild<QLabel *>(u"LabelZkratkaDo"_qs)->text().isEmpty());
    EXPECT_TRUE(w->findChild<QPushButton *>(u"butUlozit"_qs)->isEnabled());  // S5's table can still be saved
    QTest::mouseClick(w->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
  });
  BuildFret();
  ASSERT_EQ(listed.size(), 4);
  const QString advice =
      u" Add or remove a link so that one path is the shortest, then build again; until then the station "
      u"keeps "
      "its table."_qs;
  EXPECT_EQ(
      listed[0],
      u"Error: ambiguous link from S1 to S4: equally short paths lead there through S2, S3."_qs + advice);
  EXPECT_EQ(
      listed[1],
      u"Error: ambiguous link from S2 to S3: equally short paths lead there through S1, S4."_qs + advice);
  EXPECT_EQ(
      listed[3],
      u"Error: ambiguous link from S4 to S1: equally short paths lead there through S2, S3."_qs + advice);
}

// No station with an address in the active network: the files are written
// empty and the window says so, with no box about a missing file.
TEST_F(BuildFretWindow, ANetworkWithoutAddressesMakesEmptyFilesAndSaysSo) {
  const QString none = QString::fromUtf16(core::kSeparatorShortcut);
  net.setRows({none + u"\tOne\t1"_qs, none + u"\tTwo\t5"_qs, none + u"\tThree\t7"_qs}, {1, 2, 3});
  testsupport::ScriptedDialogs dialogs;
  AnswerBuiltWindow([](TfPRET *w) {
    auto *list = w->findChild<QListWidget *>(u"List"_qs);
    EXPECT_EQ(list->count(), 1);
    if (list->count() > 0)
      EXPECT_EQ(list->item(0)->text(), u"No station got a table: the table files are empty."_qs);
    QTest::mouseClick(w->findChild<QPushButton *>(u"butUlozit"_qs), Qt::LeftButton);
  });
  BuildFret();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
  for (const char *name : {"Retrtab.txt", "Retr.tx1"}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.exists()) << name;
    EXPECT_EQ(f.size(), 0) << name;
  }
  for (network::Dbf1.First(); !network::Dbf1.Eof(); network::Dbf1.Next())
    EXPECT_FALSE(network::Dbf1.PolExist("RT", "RT1"));
}

TEST_F(BuildFretWindow, CancelStoresNothing) {
  network::RelayLinkMatrix(2, 3) = 0;  // one-way: no path to station 3
  AnswerBuiltWindow([](TfPRET *w) {
    auto *list = w->findChild<QListWidget *>(u"List"_qs);
    EXPECT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), u"Path not found from S1 to S3");
    QTest::mouseClick(w->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
  });
  BuildFret();
  network::Dbf1.First();
  EXPECT_FALSE(network::Dbf1.PolExist("RT", "RT1"));
}

TEST_F(BuildFretWindow, CancelDuringTheBuildEndsItAndShowsNothing) {
  bool clicked = false;
  QTimer::singleShot(0, [&clicked] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *f = qobject_cast<TfPRET *>(w); f && f->isVisible()) {
        QTest::mouseClick(f->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
        clicked = true;
      }
  });
  BuildFret();
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(core::fView && core::fView->isVisible());  // no table shown
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Retrtab.txt"))));
  network::Dbf1.First();
  EXPECT_FALSE(network::Dbf1.PolExist("RT", "RT1"));
}

// Esc and the close box during the build end it as "&Cancel" does: no
// table shown, no files, and the window does not come back for Save.
TEST_F(BuildFretWindow, EscOrCloseBoxDuringTheBuildEndsIt) {
  const std::function<void(TfPRET *)> waysOut[] = {
      [](TfPRET *f) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f, Qt::Key_Escape);
      },
      [](TfPRET *f) { f->close(); },
  };
  for (const auto &leave : waysOut) {
    bool left = false;
    QTimer::singleShot(0, [&left, &leave] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TfPRET *>(w); f && f->isVisible()) {
          leave(f);
          left = true;
        }
    });
    // Should the window come back modally, it is closed and noted.
    bool cameBack = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&cameBack] {
      if (auto *f = qobject_cast<TfPRET *>(QApplication::activeModalWidget())) {
        cameBack = true;
        f->reject();
      }
    });
    watch.start(10);
    BuildFret();
    watch.stop();
    EXPECT_TRUE(left);
    EXPECT_FALSE(cameBack);
    EXPECT_FALSE(core::fView && core::fView->isVisible());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Retrtab.txt"))));
  }
}

TEST_F(BuildFretWindow, AMeshOf255StationsIsBuiltWithoutFalseMissingPaths) {
  // A random tree keeps the 255 stations connected; random links bring the
  // mean degree to 4. IAs 1..254, the last station sharing IA 1.
  const int n = 255;
  QStringList rows;
  QList<int> serials;
  for (int s = 1; s <= n; ++s) rows << QStringLiteral("M%1\tMesh\t%1").arg(s), serials << s;
  net.setRows(rows, serials);
  network::Net().DbStationCount = n;
  network::Dbf1.Clear();
  network::Dbf1.SetActive(true);
  for (int s = 1; s <= n; ++s) {
    AddStation((s - 1) % 254 + 1);
  }
  network::RelayLinkMatrix.Clear();
  std::mt19937 rng(255);
  int links = 0;
  auto link = [&](int a, int b) {
    if (a == b || network::RelayLinkMatrix(a, b)) return;
    network::RelayLinkMatrix(a, b) = network::RelayLinkMatrix(b, a) = 1;
    ++links;
  };
  for (int s = 2; s <= n; ++s) link(int(rng() % unsigned(s - 1)) + 1, s);
  while (links < 2 * n) link(int(rng() % n) + 1, int(rng() % n) + 1);

  QStringList listed;
  AnswerBuiltWindow([&listed](TfPRET *w) {
    EXPECT_EQ(w->findChild<QProgressBar *>(u"ProgressBar1"_qs)->value(), 100);
    auto *list = w->findChild<QListWidget *>(u"List"_qs);
    for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    QTest::mouseClick(w->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
  });
  BuildFret();
  // Every station reaches every other: no "Path not found"; the stations
  // with two equally short ways are named.
  EXPECT_FALSE(listed.isEmpty());
  for (const QString &l : std::as_const(listed))
    EXPECT_TRUE(l.startsWith(u"Error: ambiguous link from M"_qs)) << l.toStdString();
  const QByteArray text = [&] {
    QFile f(dir.filePath(QStringLiteral("Retrtab.txt")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  EXPECT_EQ(text.count("\r\n") + listed.size(), n);
}
