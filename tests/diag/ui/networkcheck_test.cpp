/*
 * Compares routes recorded in ARET text files with the routes planned in the global relay link
 * matrix, and lists the signal levels from the same files. A test writes such a file into the
 * temporary folder, queues it as the file dialog's answer, runs the function, then reads the
 * window's list, the written report and the collected messages. The later tests call the window's
 * Check directly, to cancel it midway or to pass it a network that is too large. The matrix, the
 * settings and both windows are global, so they carry state from one test to the next unless
 * TearDown resets them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <random>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "diag/ui/tfkonsit.h"
#include "diag/ui/tfurovne.h"
#include "network/linkmatrix.h"
#include "network/ui/kestun.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

QStringList Items(QListWidget *list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// The marker keeps an absent file apart from an empty one in a failed comparison.
QByteArray Read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Three stations A-B-C in a line with IAs 1, 2, 3; the ARET folder and the
// program folder are a temporary folder.
class NetworkCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net.setRows({S("A\tAlpha\t1"), S("B\tBeta\t2"), S("C\tGamma\t3")}, {11, 12, 13});
    net.itemIndex = 0;
    core::Settings.ParObec.kSpojeRetrTab = 1;
    core::Settings.AktuDbf = dir.filePath(S("NET.DBR"));
    core::Settings.Adresare.ARET = dir.path();
    core::ProgramDir = dir.path();
    network::RelayLinkMatrix.Clear();
    // Links are entered both ways. With only 1-2 and 2-3 linked, A to C is planned as 2 hops
    // through B, and neighbours as 1.
    auto link = [](int a, int b) { network::RelayLinkMatrix(a, b) = network::RelayLinkMatrix(b, a) = 1; };
    link(1, 2);
    link(2, 3);
  }
  void TearDown() override {
    network::RelayLinkMatrix.Clear();
    core::Settings.ParObec.kSpojeRetrTab = 0;
    // The accessors hand out one shared window each, so rows from this test would still be listed
    // in the next. They are deleted here, while the fake network and dialogs still exist.
    delete diag::KonSitWindow();
    delete diag::UrovneWindow();
  }
  // Returns the full path, ready for answerFile. The file is closed when f goes out of scope, so
  // the contents are on disk before the caller uses them. A subfolder in the name must already
  // exist.
  QString writeAret(const char *name, const QByteArray &text) {
    const QString path = dir.filePath(S(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
  }

  QTemporaryDir dir;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(NetworkCheckTest, FunctionNineteenWritesTheReportAndTheList) {
  // In an entry the first number is the station reached, the third the hop count and the fourth
  // the signal level: 3:2:4:80 under LOG 1 says that A reaches C in 4 hops.
  const QString aret = writeAret("NET.a07", "LOG   1,x\r\n2:2:1:70,3:2:4:80\r\nLOG   3\r\n1:2:2:60\r\n");
  dialogs.answerFile(aret);
  network::TKestun::SetFunctionRoutine(19, &diag::CheckNetworkPaths);
  diag::CheckNetworkPaths();
  ASSERT_EQ(dialogs.fileRequests.size(), 1);
  // The literal is cut between the question marks because two of them followed by a closing
  // bracket form a trigraph, which some compilers replace.
  EXPECT_EQ(dialogs.fileRequests[0].filter, S("NET.a?"
                                              "? (NET.a?"
                                              "?)"));
  EXPECT_EQ(QDir(dialogs.fileRequests[0].folder), QDir(dir.path()));

  diag::TfKonSit *w = diag::KonSitWindow();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->findChild<QLineEdit *>(S("Edit1"))->text(), S("NET.a07"));
  EXPECT_EQ(w->findChild<QLineEdit *>(S("Edit3"))->text(), S("A"));
  auto *list = w->findChild<QListWidget *>(S("Okno"));
  // A->C is 4 hops against a project of 2; B has no section, so B->A is "---".
  const QStringList shown = Items(list);
  // Four pairs are checked, but A to B (1 hop) and C to A (2 hops) match the plan and get no row.
  // That leaves the heading, two differences and two closing rows.
  ASSERT_EQ(shown.size(), 5);
  EXPECT_EQ(shown[0], S("Od - DoProjekt/ARET"));
  EXPECT_TRUE(shown[1].startsWith(S("B-A:")) && shown[1].endsWith(S("   1/---")));
  EXPECT_TRUE(shown[2].startsWith(S("A-C:")) && shown[2].endsWith(S("   2/4")));
  EXPECT_EQ(shown[4], S("  network checking done"));
  EXPECT_EQ(list->currentRow(), 4);

  const QByteArray report = Read(dir.filePath(S("NET.K07")));
  // Splitting at the line feed leaves the carriage return on each piece, so the comparisons below
  // also check the line ends.
  const QList<QByteArray> lines = report.split('\n');
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines[0], "Network path checking NET.a07\r");
  EXPECT_EQ(lines[1], "ARET file         : NET.a07\r");
  EXPECT_TRUE(lines[2].startsWith("Create time       :"));
  EXPECT_EQ(lines[3], "Source station   :A\r");
  EXPECT_EQ(lines[4], "\r");
  EXPECT_EQ(lines[5], "Od - DoProjekt/ARET\r");
  EXPECT_EQ(lines[6], "B-A:\t   1/---\r");
  EXPECT_EQ(lines[7], "A-C:\t   2/4\r");
  EXPECT_FALSE(report.contains("checking done"));
}

TEST_F(NetworkCheckTest, CancelledMissingOrEmptyFileShowsNothing) {
  diag::CheckNetworkPaths();  // cancelled
  dialogs.answerFile(writeAret("NET.a01", ""));
  diag::CheckNetworkPaths();
  // An empty file is passed over silently here, while the levels function reports it with a
  // message.
  EXPECT_FALSE(diag::KonSitWindow()->isVisible());
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath(S("NET.K01"))));
}

TEST_F(NetworkCheckTest, TheReportNeverLeavesTheFolderNorReplacesTheChosenFile) {
  // A two-letter name: the report goes beside it, not one folder up.
  ASSERT_TRUE(QDir(dir.path()).mkdir(S("aret")));
  dialogs.answerFile(writeAret("aret/ab", "LOG 1\n2:2:1:1,3:2:2:1\n"));
  diag::CheckNetworkPaths();
  // The report's name has K in place of the third character from the end, so NET.a07 gives
  // NET.K07. In aret/ab that character is the slash, and replacing it would give aretKab in the
  // parent folder.
  EXPECT_TRUE(QFile::exists(dir.filePath(S("aret/Kab"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(S("aretKab"))));
  EXPECT_TRUE(dialogs.messages.isEmpty());

  // A file whose name already reads as a report keeps its contents.
  const QByteArray text = "LOG 1\n2:2:1:1,3:2:2:1\n";
  // The third character from the end is already K, so the report's path equals the chosen one and
  // the write must be refused.
  const QString chosen = writeAret("NET.K05", text);
  dialogs.answerFile(chosen);
  diag::CheckNetworkPaths();
  EXPECT_EQ(Read(chosen), text);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("File not written: ") + chosen);
}

TEST_F(NetworkCheckTest, PathsAsPlannedSayGo) {
  // A to C takes 3 hops here against 2 planned and still passes, whereas 4 against 2 is listed as
  // a difference in the first test: one extra hop is tolerated.
  dialogs.answerFile(writeAret("NET.a02", "LOG 1\n2:2:1:1,3:2:3:1\nLOG 2\n1:1:1:1\nLOG 3\n1:2:2:1\n"));
  diag::CheckNetworkPaths();
  const QStringList shown = Items(diag::KonSitWindow()->findChild<QListWidget *>(S("Okno")));
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown[0], S("All path is as from project"));
  EXPECT_TRUE(Read(dir.filePath(S("NET.K02"))).endsWith("\r\n\r\nAll path is as from project\r\n"));
}

TEST_F(NetworkCheckTest, LevelsWindowListsBothSidesAndWritesUrovne) {
  dialogs.answerFile(writeAret("NET.a03", "LOG 1\n2:2:1:70\nLOG 2\n1:1:1:72,3:3:1:90\nLOG 3\n"));
  diag::ShowNetworkLevels();
  auto *list = diag::UrovneWindow()->findChild<QListWidget *>(S("Memo1"));
  EXPECT_EQ(Items(list).size(), 3);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  const QByteArray text = Read(dir.filePath(S("Urovne.txt")));
  EXPECT_TRUE(text.startsWith("RF signal level\r\nARET file         :NET.a03\r\nCreate time       :"));
  // The level from the first station's section comes before the one from the second's: A has B at
  // 70, B has A at 72. C's section is empty, so B - C ends in dashes and there is no C - B row.
  EXPECT_TRUE(text.endsWith("A - B\t 70/ 72\r\nB - A\t 72/ 70\r\nB - C\t 90/---\r\n"));
}

TEST_F(NetworkCheckTest, LevelsErrors) {
  dialogs.answerFile(writeAret("NET.a04", ""));
  diag::ShowNetworkLevels();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Invalid selected file."));

  dialogs.answerFile(writeAret("NET.a05", "LOG 0\n1:1:1:1\n"));
  diag::ShowNetworkLevels();
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[1].text, S("Syntactic error in file NET.a05."));
  // Three line ends are the heading alone: no level row is written after the syntax error.
  EXPECT_EQ(Read(dir.filePath(S("Urovne.txt"))).count('\n'), 3);
}

}  // namespace

TEST_F(NetworkCheckTest, CancelDuringTheCheckStopsItAndKeepsTheLastReport) {
  const QString aret = writeAret("NET.a03", "LOG 1\n2:2:1:1,3:2:9:1\n");
  const QString report = dir.filePath(S("NET.K03"));
  {
    QFile old(report);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("last report\r\n");
  }
  diag::TfKonSit *w = diag::KonSitWindow();
  auto *button = w->findChild<QPushButton *>(S("Button1"));
  // Stays empty if Check never processes events while it works, which fails the comparison with
  // the Cancel caption.
  QString during;
  // Clicked as soon as the check lets window messages in.
  QTimer::singleShot(0, [&] {
    during = button->text();
    QTest::mouseClick(button, Qt::LeftButton);
  });
  // A cancelled check returns true just as a finished one does; only the last row of the list
  // tells them apart.
  EXPECT_TRUE(w->Check(aret, 1));
  EXPECT_EQ(during, S("&Cancel"));
  EXPECT_EQ(button->text(), S("&Quit"));
  EXPECT_TRUE(w->isVisible());  // the click ended the check, not the window
  const QStringList shown = Items(w->findChild<QListWidget *>(S("Okno")));
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.last(), S("  network checking cancelled"));
  EXPECT_EQ(Read(report), QByteArray("last report\r\n"));
  // Quit closes the window once the check is over.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(NetworkCheckTest, CancelDuringTheCheckOfA255StationMeshStopsIt) {
  // A random tree keeps the 255 stations connected; random links bring the
  // mean degree to 4. The source's section names nobody, so every pair
  // that is checked gives a line.
  const int n = 255;
  QStringList rows;
  QList<qint32> serials;
  // Addresses run from 1 to 254 and then start again, so station 255 shares address 1 with station
  // 1. Serial numbers stay unique.
  for (int s = 1; s <= n; ++s) rows << S("M%1\tMesh\t%2").arg(s).arg((s - 1) % 254 + 1), serials << s;
  net.setRows(rows, serials);
  network::RelayLinkMatrix.Clear();
  // The fixed seed and the plain remainders give the same mesh on every run and platform.
  std::mt19937 rng(19);
  int links = 0;
  auto link = [&](int a, int b) {
    // Self-links and repeats are not counted, so the loop below ends with 510 distinct links: 2 *
    // 510 / 255 is the mean degree of 4.
    if (a == b || network::RelayLinkMatrix(a, b)) return;
    network::RelayLinkMatrix(a, b) = network::RelayLinkMatrix(b, a) = 1;
    ++links;
  };
  // Each station is tied to a random one with a lower number, which makes 254 links and leaves no
  // station cut off.
  for (int s = 2; s <= n; ++s) link(int(rng() % unsigned(s - 1)) + 1, s);
  while (links < 2 * n) link(int(rng() % n) + 1, int(rng() % n) + 1);
  const QString aret = writeAret("NET.a04", "LOG 1\n");

  diag::TfKonSit *w = diag::KonSitWindow();
  auto *button = w->findChild<QPushButton *>(S("Button1"));
  auto *list = w->findChild<QListWidget *>(S("Okno"));
  QTimer::singleShot(0, [&] { QTest::mouseClick(button, Qt::LeftButton); });
  EXPECT_TRUE(w->Check(aret, 1));
  QStringList shown = Items(list);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.last(), S("  network checking cancelled"));
  EXPECT_LT(shown.size(), 2 * (n - 1)) << "the check stopped before its end";
  EXPECT_FALSE(QFile::exists(dir.filePath(S("NET.K04"))));

  // Not cancelled, the same mesh is checked whole: both ways for every
  // station, no pair without a path.
  EXPECT_TRUE(w->Check(aret, 1));
  shown = Items(list);
  // The 254 other stations checked both ways give 508 rows; the heading and two closing rows make
  // 511. The exact count also shows that the cancelled run's rows were cleared first.
  ASSERT_EQ(shown.size(), 1 + 2 * (n - 1) + 2);
  EXPECT_EQ(shown.last(), S("  network checking done"));
  EXPECT_TRUE(QFile::exists(dir.filePath(S("NET.K04"))));
}

TEST_F(NetworkCheckTest, NetworkOfMoreThan255StationsIsRefusedUnchecked) {
  // Beyond 255 stations the link matrices hold nothing, so no pair could
  // be checked: the check must say so instead of reporting every path good.
  QStringList rows;
  QList<qint32> serials;
  for (int s = 1; s <= 300; ++s) rows << S("M%1\tMesh\t%2").arg(s).arg(s), serials << s;
  net.setRows(rows, serials);
  const QString aret = writeAret("NET.a06", "LOG 1\n2:2:1:1\n");
  dialogs.answerFile(aret);
  diag::CheckNetworkPaths();
  // The size is tested before the file dialog opens, so the queued answer is never asked for.
  EXPECT_TRUE(dialogs.fileRequests.isEmpty());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Function could not be done with more than 255 station."));

  // Asked directly, the window refuses the same way and writes no report.
  diag::TfKonSit *w = diag::KonSitWindow();
  w->Check(aret, 1);
  EXPECT_EQ(dialogs.messages.size(), 2);
  // With nothing compared there are no differences either, and that must not be shown as a good
  // result.
  EXPECT_FALSE(Items(w->findChild<QListWidget *>(S("Okno"))).contains(S("All path is as from project")));
  EXPECT_FALSE(QFile::exists(dir.filePath(S("NET.K06"))));
}
