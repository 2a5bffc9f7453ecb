/*
 * Checks the program log against real files: the session header, the line format, the code page,
 * the context text and writes from several threads. The fixture points the log name at a temporary
 * folder before a test and afterwards clears the registered views and puts the settings back to
 * defaults, because these live outside the test and would carry over into the next one. The file
 * tests write through the log functions and read the raw bytes back, so carriage returns count.
 * The context test compares a string built from a stub view, the settings and the chosen station.
 */
#include "link/programlog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "link/linkstate.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/testutil.h"

using namespace qlink;

namespace {

// A file that cannot be opened reads as empty, just like an empty log. Text mode is not asked for,
// so "\r\n" comes back as written.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ProgramLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
    ResetState();
  }
  void TearDown() override {
    // The view a test registers is a local of its body and is gone by now, so the pointer has to
    // be dropped.
    SetLogContextView(nullptr);
    SetLogWindowView(nullptr);
    core::Settings = core::FCFG{};
    ResetState();
  }
  QTemporaryDir dir;
};

struct Context : LogContextView {
  int fn = 0;
  bool loader = false;
  int ActiveFunction() const override { return fn; }
  bool LoaderLogging() const override { return loader; }
};

}  // namespace

TEST_F(ProgramLogTest, SessionHeaderFirstAndSecondStart) {
  const QString name = LogFileName();
  StartLogFile();
  EXPECT_TRUE(QDir::isAbsolutePath(LogFileName()));
  QByteArray first = readAll(name);
  EXPECT_TRUE(first.startsWith("Execute program : ")) << first.constData();
  const QList<QByteArray> lines = first.split('\n');
  ASSERT_GE(lines.size(), 3);
  // Splitting at "\n" leaves the "\r" at the end of the line.
  EXPECT_EQ(lines[1], QByteArray("Time     Event  \r"));
  EXPECT_EQ(lines[2], QByteArray(78, '-') + '\r');

  WriteLog(QStringLiteral("one"));
  WriteLogRaw(QStringLiteral("raw line"));
  StartLogFile();  // the next session
  const QByteArray second = readAll(name);
  // The second start appends: the earlier lines stay, and a blank line separates the sessions.
  EXPECT_TRUE(second.contains(" one\r\nraw line\r\n\r\nExecute program : ")) << second.constData();
}

TEST_F(ProgramLogTest, LineFormatAndUnwritableLog) {
  // The text begins after nine characters, under "Event" in the header: seven of time and two
  // blanks, or eight and one.
  EXPECT_EQ(FormatLogLine(QStringLiteral("9:05:01"), QStringLiteral("x")), QStringLiteral("9:05:01  x"));
  EXPECT_EQ(FormatLogLine(QStringLiteral("19:05:01"), QStringLiteral("x")), QStringLiteral("19:05:01 x"));
  // Text in the 8-bit code page.
  WriteLogRaw(QStringLiteral("Jméno"));
  EXPECT_EQ(readAll(LogFileName()), QByteArray("Jm\xE9no\r\n"));
  // A log that cannot be opened loses the line and nothing else happens.
  SetLogFileName(dir.filePath(QStringLiteral("missing/folder/TAVRIM.LOG")));
  WriteLog(QStringLiteral("lost"));
  EXPECT_FALSE(QFile::exists(LogFileName()));
}

// Function numbers are one above the index in the name table: 4 gives FunctionNames[3], "Ping".
// 101 and 106 get their texts without an entry set here, and 50 counts as inactive.
TEST_F(ProgramLogTest, Context) {
  Context ctx;
  SetLogContextView(&ctx);
  core::FunctionNames[3] = QStringLiteral("Ping");
  core::FunctionNames[16] = QStringLiteral("Upload");
  core::FunctionNames[0] = QStringLiteral("Configuration");
  core::Settings.PocBytePing = QStringLiteral("32");
  core::Settings.ParLadovani.LadVelikostBloku = 2;
  core::Settings.ParLadovani.LadPocBloku = QStringLiteral("300");  // low byte: 44
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  net.setRows({QStringLiteral("Q17\tQuebec\t17")}, {0x400117});
  net.naIa = {17};
  ASSERT_TRUE(testsupport::ChooseStation(net, 1));

  struct Case {
    int fn;
    quint8 addressing;
    quint16 coLadovat;
    bool loader;
    const char *expected;
  } cases[] = {
      {0, 0, 0, false, " Fce=inactive"},
      {1, 0, 0, false, ",Fce=Configuration,Log=17"},
      {4, 0, 0, false, ",Fce=Ping,Log=17,Length=32"},
      {17, 0, 0, true, ",Fce=Upload,Log=17,VelBloku=512,NrBlock=44,UPLOADED:LOAD+MAIN-MAIN"},
      {17, 0, 0, false, ",Fce=Upload,Log=17,VelBloku=512,NrBlock=44,UPLOADED:LOAD+MAIN-LOAD"},
      {17, 0, 1, false, ",Fce=Upload,Log=17,VelBloku=512,NrBlock=44,UPLOADED:MAIN"},
      {17, 0, 9, false, ",Fce=Upload,Log=17,VelBloku=512,NrBlock=44,UPLOADED:"},
      {101, 0, 0, false, ",Fce=Terminal"},
      {106, 0, 0, false, ",Fce=Station RESET,Log=17"},
      // The chosen station, not the end of a path set to another one.
      {1, 1, 0, false, ",Fce=Configuration,Uni=4194583"},
      {50, 0, 0, false, " Fce=inactive"},
  };
  // The path holds other stations on purpose: the expected Uni=4194583 is 0x400117, the station
  // chosen above.
  core::Settings.UniCesta[0] = 0x111111;
  core::Settings.UniCesta[1] = 0x010203;
  core::Settings.PocUniCesta = 2;
  for (const Case &c : cases) {
    ctx.fn = c.fn;
    ctx.loader = c.loader;
    State().RequestAddressing = c.addressing;
    core::Settings.ParLadovani.CoLadovat = c.coLadovat;
    QString text;
    GetLogContext(text);
    EXPECT_EQ(text, QString::fromLatin1(c.expected)) << c.fn;
  }
  // The length as a fresh settings file holds it, blanks first: the line
  // gives the number alone, as after any length the user set.
  core::Settings.PocBytePing = QStringLiteral("  100");
  ctx.fn = 4;
  State().RequestAddressing = 0;
  QString text;
  GetLogContext(text);
  EXPECT_EQ(text, QStringLiteral(",Fce=Ping,Log=17,Length=100"));
}

// Lines from several threads arrive whole.
TEST_F(ProgramLogTest, WritersOnOtherThreads) {
  std::vector<std::unique_ptr<QThread>> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back(QThread::create([t] {
      for (int i = 0; i < 200; ++i)
        WriteLogRaw(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, u'x')));
    }));
    threads.back()->start();
  }
  for (auto &t : threads) t->wait();
  const QList<QByteArray> lines = readAll(LogFileName()).split('\n');
  // 4 threads times 200 lines make 800, and the empty piece after the last "\n" makes 801. The
  // order between threads is left open.
  EXPECT_EQ(lines.size(), 801);
  for (int i = 0; i < 800; ++i) EXPECT_TRUE(lines[i].startsWith("thread ") && lines[i].endsWith("x\r")) << i;
}
