/*
 * Drives bulk station installation against a fake network, with a callback in place of the real
 * installer. The log NONAME.SCF ties the runs together: each run adds an identification line and a
 * result line per station, and PrepareBulk reads them back to leave out stations already done. The
 * tests check the line format and its reading, resuming after a stop, retrying failed stations,
 * and an unusable log. PrepareBulk has to succeed before RunBulk is called.
 */
#include "params/installation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/linkstate.h"
#include "support/fakeviews.h"
#include "support/testutil.h"

using namespace params;

namespace {

class InstallationTest : public ::testing::Test {
 protected:
  // Settings, link state and the stop request are globals, so they are reset here and again in
  // TearDown to keep one test from affecting the next. Pointing STA at the temporary folder makes
  // the log land there.
  void SetUp() override {
    core::ResetState();
    qlink::ResetState();
    core::Settings = core::FCFG{};
    core::Settings.Adresare.STA = dir.path();
    // Delta's address column is empty and naIa has no entry for it, which makes it the station out
    // of network.
    net.setRows({QStringLiteral("A1\tAlpha\t11"), QStringLiteral("B2\tBravo\t12"),
                 QStringLiteral("C3\tCharlie\t13"), QStringLiteral("-------\tDelta\t")},
                {4001, 4002, 4003, 4004});
    net.naIa = {11, 12, 13};
  }
  void TearDown() override {
    // The callbacks set by the tests capture local variables by reference, so none may stay
    // installed once the test body has returned.
    SetStationInstaller({});
    core::Settings = core::FCFG{};
    core::ResetState();
    qlink::ResetState();
  }
  QStringList scf() const {
    QFile f(dir.filePath(QStringLiteral("NONAME.SCF")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    // Splitting after the final CRLF leaves an empty string, which would upset the line counts.
    lines.removeAll(QString());
    return lines;
  }
  TInstallOutput output() {
    TInstallOutput o;
    o.Log = [this](const QString &t) { memo << t; };
    o.BulkProgress = [this](int p) { progress = p; };
    return o;
  }

  QTemporaryDir dir;
  testsupport::FakeNetwork net;
  QStringList memo;
  // Starts at -1 so that a run which never reports progress differs from one reporting 0.
  int progress = -1;
};

TEST_F(InstallationTest, LogLinesAndTheirReading) {
  const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5));
  {
    // The short date and the long time, seconds kept and no zone name.
    testsupport::ScopedLocale czech(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // Station numbers count from 1, so 2 is Bravo. Its address 12 is padded to eight places, and
    // one more blank precedes the date.
    EXPECT_TRUE(ScfIdLine(2, at).endsWith(QStringLiteral("AR=12       02.01.26 3:04:05")))
        << ScfIdLine(2, at).toStdString();
    EXPECT_EQ(ScfResultLine(true, QStringLiteral("Done"), at), QStringLiteral(" OK Done 02.01.26 3:04:05"));
  }
  const QString id = ScfIdLine(2, at);
  EXPECT_TRUE(id.startsWith(QStringLiteral("4002 B2 Bravo ").leftJustified(47, u' ') +
                            QStringLiteral("AR=12       ")))
      << id.toStdString();
  EXPECT_TRUE(ScfIdLine(4, at).contains(QStringLiteral("AR=         ")));  // no IA: eight blanks
  EXPECT_TRUE(ScfResultLine(true, QStringLiteral("Done"), at).startsWith(QStringLiteral(" OK Done ")));
  EXPECT_TRUE(ScfResultLine(false, QStringLiteral("Comm. error."), at)
                  .startsWith(QStringLiteral("ERROR Comm. error. ")));

  const QString path = dir.filePath(QStringLiteral("t.SCF"));
  QSet<qint32> done;
  ASSERT_TRUE(LoadScfResults(path, done));  // a missing log is created empty
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(done.isEmpty());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "4001 A1 Alpha   AR=11 x\r\n   ok Done x\r\n"  // OK in any case, after blanks
      "4002 B2 Bravo   AR=12 x\r\nERROR Comm. error. x\r\n"
      "4003 C3 Charlie AR=13 x\r\n OK Done x\r\n"
      "4003 C3 Charlie AR=13 x\r\nERROR Different serial number. x\r\n"  // the last result counts
      "4004 -- Delta   AR= x\r\nStation out of network.\r\n"
      "4005 half a pair\r\n");
  f.close();
  ASSERT_TRUE(LoadScfResults(path, done));
  // 4002 failed, the later error of 4003 overrides its OK, 4004 has no OK, and 4005 lacks a result
  // line.
  EXPECT_EQ(done, QSet<qint32>{4001});
}

TEST_F(InstallationTest, InterruptedRunResumesWithTheStationsWithoutOk) {
  for (int i = 0; i < 3; ++i) net.selected[i] = 1;
  QList<int> installed;
  QList<quint16> targets;
  bool stopAfterFirst = true;
  SetStationInstaller([&](int n, bool bulk, const std::function<void(const QString &)> &) {
    EXPECT_TRUE(bulk);
    installed << n;
    // Shows that the run has already aimed the link at the station when it calls the installer.
    targets << qlink::State().TargetIa;
    if (stopAfterFirst) core::StopRequest = true;  // the user stops after the first station
    return TInstallOutcome{true, true, QStringLiteral("Configuration has been stored")};
  });
  {
    TInstallation run(output());
    ASSERT_TRUE(run.PrepareBulk());
    EXPECT_EQ(run.SkutecneLadovanych, 3);
    run.RunBulk();
    EXPECT_TRUE(run.StopFunkce);
  }
  // The stop takes effect between stations: Alpha's result is still logged, Bravo and Charlie are
  // never started.
  EXPECT_EQ(installed, QList<int>{1});
  EXPECT_EQ(targets, QList<quint16>{11});
  QStringList lines = scf();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("4001 A1 Alpha")));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral(" OK Configuration has been stored ")));

  stopAfterFirst = false;
  installed.clear();
  targets.clear();
  // The test leaves core::StopRequest as it is, so this also checks that the earlier stop does not
  // halt a new run.
  TInstallation again(output());
  ASSERT_TRUE(again.PrepareBulk());
  EXPECT_EQ(again.HromadneUspechu, 1);  // Alpha is done already
  again.RunBulk();
  EXPECT_EQ(installed, QList<int>({2, 3}));
  EXPECT_EQ(targets, QList<quint16>({12, 13}));
  // The count begins with the one success read from the log and gains two here.
  EXPECT_EQ(again.HromadneUspechu, 3);
  EXPECT_EQ(progress, 100);
  // Three stations with two lines each, so the second run appended to the log.
  EXPECT_EQ(scf().size(), 6);

  // A third run finds nothing left to install.
  installed.clear();
  TInstallation third(output());
  EXPECT_FALSE(third.PrepareBulk());
  EXPECT_TRUE(installed.isEmpty());
}

TEST_F(InstallationTest, StationsThatCannotBeInstalledAreReportedOnceAndFailedOnesTriedAgain) {
  for (int i = 0; i < 4; ++i) net.selected[i] = 1;
  // The serial array counts from 1, unlike selected, which counts from 0.
  net.serial[2] = 0;  // Bravo has no serial number
  int calls = 0;
  QList<int> installed;
  SetStationInstaller([&](int n, bool, const std::function<void(const QString &)> &) {
    installed << n;
    ++calls;
    // Charlie fails once without giving up, then succeeds on the next pass.
    if (n == 3 && calls == 2) return TInstallOutcome{false, false, QStringLiteral("Comm. error.")};
    return TInstallOutcome{true, true, QStringLiteral("OK")};
  });
  TInstallation run(output());
  ASSERT_TRUE(run.PrepareBulk());
  EXPECT_EQ(run.SkutecneLadovanych, 2);  // Alpha and Charlie
  run.RunBulk();
  EXPECT_EQ(installed, QList<int>({1, 3, 3}));
  const QStringList lines = scf();
  // Matches whole lines, so this message carries no time; a second one would mean the retry pass
  // had reported Bravo again.
  EXPECT_EQ(lines.count(QStringLiteral("Station has invalid serial number.")), 1);
  EXPECT_EQ(lines.count(QStringLiteral("Station out of network.")), 1);
  EXPECT_EQ(lines.filter(QStringLiteral("ERROR Comm. error.")).size(), 1);
  EXPECT_EQ(run.HromadneUspechu, 2);
}

TEST_F(InstallationTest, UnwritableLogEndsTheRun) {
  net.selected[0] = net.selected[1] = 1;
  int calls = 0;
  SetStationInstaller([&](int, bool, const std::function<void(const QString &)> &) {
    ++calls;
    return TInstallOutcome{true, true, QStringLiteral("OK")};
  });
  TInstallation run(output());
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("NONAME.SCF")));  // a folder where the log should be
  QString error;
  // A folder cannot be opened as a file, so preparation must fail with a message before any
  // station is touched.
  EXPECT_FALSE(run.PrepareBulk(&error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(calls, 0);
}

}  // namespace
