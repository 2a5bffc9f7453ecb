// The time analysis' conversion, its files and its sampler thread reading a
// real receive queue that another thread fills.
#include "diag/timeanalysis.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/databuffer.h"
#include "support/testutil.h"

namespace {

using namespace diag;

TEST(TimeAnalysis, RawBytesBecomeLevelsClampedTo120) {
  struct Case {
    quint8 raw, adit, multi, level;
  } cases[] = {
      {0, 130, 100, 120},                                           // 130 is beyond the scale
      {133, 130, 100, 120},                                         // -3 as well
      {80, 130, 100, 50},   {81, 130, 100, 49}, {1, 100, 50, 100},  // 99.5: halves go to the even neighbour
      {3, 100, 50, 98},                                             // 98.5
      {0, 0, 0, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(LevelFromRaw(c.raw, c.adit, c.multi), c.level) << int(c.raw);
}

TEST(TimeAnalysis, OnlyLevelsFrom50To120CountInASecond) {
  TSecondBar bar;
  for (quint8 l : {49, 50, 120, 0, 80}) bar.Add(l);
  EXPECT_EQ(bar.PocetOk, 3);
  EXPECT_EQ(bar.SumUr, 250);
  EXPECT_EQ(bar.MinUr, 50);
  EXPECT_EQ(bar.MaxUr, 120);
  TSecondBar none;
  none.Add(49);
  EXPECT_EQ(none.PocetOk, 0);
  EXPECT_EQ(none.MinUr, 255);  // the bar runs across the whole graph
  EXPECT_EQ(none.MaxUr, 0);
}

TEST(TimeAnalysis, AFilesSizeGivesItsMeasuringTime) {
  EXPECT_EQ(MeasuringIndexForFileSize(500), 0);
  EXPECT_EQ(MeasuringIndexForFileSize(501), 1);
  EXPECT_EQ(MeasuringIndexForFileSize(2600), 2);
  EXPECT_EQ(MeasuringIndexForFileSize(27500), 3);
}

TEST(TimeAnalysis, BytesThatAreNoLevelAreSkippedAndCounted) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("A.ANA"));
  testsupport::WriteFile(path, QByteArray::fromHex("32 79 ff 50 78"));
  QByteArray levels;
  int skipped = -1;
  ASSERT_TRUE(ReadAnaFile(path, levels, skipped));
  EXPECT_EQ(levels, QByteArray::fromHex("325078"));
  EXPECT_EQ(skipped, 2);
  QString error;
  EXPECT_FALSE(ReadAnaFile(dir.filePath(QStringLiteral("none.ANA")), levels, skipped, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(SaveAnaFile(dir.filePath(QStringLiteral("no/such/dir/B.ANA")), levels, &error));
}

// A station streaming raw level bytes into the queue from its own thread.
class Sampler : public ::testing::Test {
 protected:
  void TearDown() override {
    if (feeder.joinable()) feeder.join();
  }
  void Stream(const QByteArray &bytes, int chunk, int pauseMs) {
    feeder = std::thread([this, bytes, chunk, pauseMs] {
      for (int i = 0; i < bytes.size(); i += chunk) {
        const QByteArray part = bytes.mid(i, chunk);
        queue.AddBlock(part.constData(), int(part.size()), 0, qlink::dbtGeneral);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      }
    });
  }
  QList<QByteArray> Sent() {
    std::lock_guard<std::mutex> g(lock);
    return sent;
  }
  qlink::TDataBuffer queue;
  std::mutex lock;
  QList<QByteArray> sent;
  std::atomic<int> notified{0};
  std::thread feeder;
  TTimeAnaThread thread{queue,
                        [this](const QByteArray &b) {
                          std::lock_guard<std::mutex> g(lock);
                          sent << b;
                        },
                        [this] { ++notified; }};
};

TEST_F(Sampler, TakesEveryByteOfATenSecondRunAndEnds) {
  thread.Adit = 130;
  thread.Multi = 100;
  thread.start();
  QByteArray raw, expected;
  for (int i = 0; i < 520; ++i) {
    raw.append(char(i % 90));
    if (i < 500) expected.append(char(LevelFromRaw(quint8(i % 90), 130, 100)));
  }
  thread.StartRun(0);
  Stream(raw, 7, 1);
  QByteArray levels;
  std::vector<TSecondBar> bars;
  bool ended = false;
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    TTimeAnaOutput o = thread.Take();
    levels += o.Levels;
    bars.insert(bars.end(), o.Bars.begin(), o.Bars.end());
    ended = ended || o.Ended;
    return ended;
  }));
  EXPECT_EQ(thread.Rezim(), 0);
  EXPECT_EQ(levels, expected);
  EXPECT_EQ(thread.Complete(), expected);
  ASSERT_EQ(bars.size(), 10u);
  // Second 1 holds raw 0..49: levels 120 down to 81, all valid.
  EXPECT_EQ(bars[0].PocetOk, 50);
  EXPECT_EQ(bars[0].MaxUr, 120);
  EXPECT_EQ(bars[0].MinUr, 81);
  // The stream start, then the keep-alive byte at second 0 only.
  EXPECT_EQ(Sent(), (QList<QByteArray>{QByteArray("\x10\x35", 2), QByteArray(1, '\0')}));
  feeder.join();
  EXPECT_EQ(queue.NrChar(), 20);  // what came after the run stays queued
  thread.Finish();
}

TEST_F(Sampler, AStopEndsTheRunAndAStartBeginsFromZero) {
  thread.start();
  thread.StartRun(3);
  Stream(QByteArray(120, char(10)), 10, 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.Complete().size() >= 100; }));
  thread.StopRun();
  feeder.join();
  const int taken = int(thread.Complete().size());
  EXPECT_EQ(thread.Rezim(), 0);
  testsupport::Pump(50);
  EXPECT_EQ(thread.Complete().size(), taken);
  queue.Clear();
  thread.StartRun(0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.Complete().isEmpty(); }));
  Stream(QByteArray(5, char(10)), 5, 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.Complete().size() == 5; }));
  EXPECT_EQ(Sent().count(QByteArray("\x10\x35", 2)), 2);
  thread.Finish();
  EXPECT_TRUE(thread.isFinished());
}

// Stop and Start clicked while the sampler is still busy with samples it took
// (a loaded machine): the new run begins from zero and samples, where the
// old one had gone on waiting for the rest of its second.
TEST(SamplerRestart, AStopAndAStartWhileTheSamplerIsBusyBeginANewRun) {
  qlink::TDataBuffer queue;
  std::mutex lock;
  std::condition_variable changed;
  bool hold = false, held = false, release = false;
  int notices = 0;
  QList<QByteArray> sent;
  TTimeAnaThread thread{queue,
                        [&](const QByteArray &b) {
                          std::lock_guard<std::mutex> g(lock);
                          sent << b;
                        },
                        [&] {
                          std::unique_lock<std::mutex> g(lock);
                          ++notices;
                          changed.notify_all();
                          if (!hold) return;
                          held = true;
                          changed.notify_all();
                          changed.wait(g, [&] { return release; });
                        }};
  thread.start();
  thread.StartRun(3);
  {
    // The run's start has been told, so the next notice is of samples.
    std::unique_lock<std::mutex> g(lock);
    ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(30), [&] { return notices == 1; }));
    hold = true;
  }
  EXPECT_TRUE(thread.Take().RunStarted);
  queue.AddBlock(QByteArray(10, char(10)).constData(), 10, 0, qlink::dbtGeneral);
  {
    // The sampler tells of the ten samples and is held there.
    std::unique_lock<std::mutex> g(lock);
    ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(30), [&] { return held; }));
  }
  thread.StopRun();
  thread.StartRun(0);
  {
    std::lock_guard<std::mutex> g(lock);
    hold = false;
    release = true;
  }
  changed.notify_all();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.Complete().isEmpty(); }));
  queue.AddBlock(QByteArray(5, char(10)).constData(), 5, 0, qlink::dbtGeneral);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.Complete().size() == 5; }));
  EXPECT_EQ(thread.Rezim(), 2);
  {
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(sent.count(QByteArray("\x10\x35", 2)), 2);  // each run asks for the stream
  }
  thread.Finish();
}

}  // namespace
