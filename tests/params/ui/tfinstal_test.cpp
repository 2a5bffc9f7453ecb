/*
 * Runs ConfigureStationsFromDb against a fake network of two stations, with a lambda standing in
 * for the real installation work. The tests that expect the window register the installer and the
 * AnswerModal handler before the call, because the window opens and is closed inside it. The
 * handler copies widget values into locals, which are checked once the call has returned.
 */
#include "params/ui/tfinstal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/linkstate.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace params;

namespace {

class InstallWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Settings = core::FCFG{};
    // NONAME.SCF is looked up and written under this directory, so each test starts without
    // records of earlier installations.
    core::Settings.Adresare.STA = dir.path();
    net.setRows({QStringLiteral("A1\tAlpha\t11"), QStringLiteral("B2\tBravo\t12")}, {4001, 4002});
    net.naIa = {11, 12};
  }
  void TearDown() override {
    // An installer may capture locals of its test by reference, so it must not stay registered
    // after the test.
    SetStationInstaller({});
    core::Settings = core::FCFG{};
    core::ResetState();
  }
  QTemporaryDir dir;
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(InstallWindowTest, SelectedStationsAreInstalledAfterTheQuestion) {
  net.selected[0] = net.selected[1] = 1;
  QList<int> installed;
  SetStationInstaller([&](int n, bool, const std::function<void(const QString &)> &log) {
    installed << n;
    log(QStringLiteral("Getting configuration"));
    return TInstallOutcome{true, true, QStringLiteral("Configuration has been stored")};
  });
  dialogs.answerMessage(core::mbYes);
  QString memo, status, button;
  int overall = -1;
  testsupport::AnswerModal<TfInstal>([&](TfInstal *w) {
    // A failed ASSERT here leaves only the lambda, so the checks after the call still run, on the
    // initial values.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      return w->findChild<QStatusBar *>(QStringLiteral("StatusBar1"))->currentMessage() ==
             QStringLiteral("Done");
    }));
    memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
    status = w->findChild<QStatusBar *>(QStringLiteral("StatusBar1"))->currentMessage();
    overall = w->findChild<QProgressBar *>(QStringLiteral("pHromadne"))->value();
    auto *b = w->findChild<QPushButton *>(QStringLiteral("Button1"));
    button = b->text();
    QTest::mouseClick(b, Qt::LeftButton);
  });
  ConfigureStationsFromDb();
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Configure selected station by database?"));
  // Stations are numbered from 1 for the installer: selected[0] and selected[1] arrive as 1 and 2,
  // in row order.
  EXPECT_EQ(installed, QList<int>({1, 2}));
  EXPECT_EQ(status, QStringLiteral("Done"));
  EXPECT_EQ(button, QStringLiteral("&OK"));
  EXPECT_EQ(overall, 100);
  EXPECT_TRUE(memo.contains(QStringLiteral("B2: Configuration has been stored")));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("NONAME.SCF"))));
}

// A station that was not installed leaves its progress where its steps
// left it: a full bar beside "Invalid module" reads as done.
TEST_F(InstallWindowTest, OneStationNotInstalledDoesNotShowAFullBar) {
  net.selected[0] = 1;
  SetStationInstaller([&](int, bool, const std::function<void(const QString &)> &) {
    return TInstallOutcome{false, true, QStringLiteral("Invalid module")};
  });
  // Starts at -1 because 0 is the expected result; a handler that never read the bar then fails
  // the check.
  int step = -1;
  QString percent, status, memo;
  testsupport::AnswerModal<TfInstal>([&](TfInstal *w) {
    auto *b = w->findChild<QPushButton *>(QStringLiteral("Button1"));
    // Waits for the button rather than for "Done", since the status bar stays empty when the
    // station was not installed.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return b->text() == QStringLiteral("&OK"); }));
    step = w->findChild<QProgressBar *>(QStringLiteral("Pravitko"))->value();
    percent = w->findChild<QLabel *>(QStringLiteral("procDilci"))->text();
    status = w->findChild<QStatusBar *>(QStringLiteral("StatusBar1"))->currentMessage();
    memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
    QTest::mouseClick(b, Qt::LeftButton);
  });
  ConfigureStationsFromDb();
  EXPECT_TRUE(memo.contains(QStringLiteral("Invalid module")));
  EXPECT_EQ(step, 0);
  EXPECT_EQ(percent.trimmed(), QStringLiteral("0 %"));
  EXPECT_TRUE(status.isEmpty());
}

TEST_F(InstallWindowTest, NothingLeftToInstallIsSaidWithoutTheWindow) {
  net.selected[0] = net.selected[1] = 1;
  QFile f(dir.filePath(QStringLiteral("NONAME.SCF")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 4001 and 4002 are the numbers given to setRows; with an OK line under both, neither selected
  // station is left to install.
  f.write("4001 A1 x\r\n OK x\r\n4002 B2 x\r\n OK x\r\n");
  // Closing flushes the buffered text to disk before the records are read.
  f.close();
  ConfigureStationsFromDb();  // no window: AnswerModal would be needed otherwise
  // Exactly one message also proves that the "Configure selected station by database?" question
  // was not asked.
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Station not found to configure."));
}

}  // namespace
