/*
 * Checks which sound file reaches the installed player for a given event, folder and switch. The
 * fixture lays out real files in a temporary folder and installs a player that just records the
 * path it is handed, so lookup can be compared without any audio. Settings and the player are
 * process-wide, which is why both are put back after each test.
 */
#include "core/eventsounds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/fcfg.h"
#include "support/testutil.h"

using namespace core;

namespace {

using testsupport::S;

class EventSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetConfigDefaults();
    QDir(dir.path()).mkdir(S("Sound"));
    for (const char *name : {"Sound/send.wav", "Sound/Ack.WAV", "full.wav"}) {
      QFile f(dir.filePath(S(name)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("RIFF");
    }
    Settings.Adresare.Zvuky = dir.filePath(S("SOUND"));  // found whatever its letter case
    SetSoundPlayer([this](const QString &path) { played << path; });
  }
  void TearDown() override {
    // The recording player captures this fixture, so it must be removed before the fixture and its
    // list are destroyed.
    SetSoundPlayer({});
    SetConfigDefaults();
  }
  QTemporaryDir dir;
  QStringList played;
};

TEST_F(EventSounds, SoundsAreOffByDefault) {
  ASSERT_TRUE(Settings.Zvuky.VypVse);
  Settings.Zvuky.Sound1 = S("send.wav");
  PlaySoundSend();
  PlaySoundIfEnabled(S("send.wav"));
  EXPECT_TRUE(played.isEmpty());
  PlaySoundFile(S("send.wav"));  // the options dialog's "Play sound" ignores the switch
  EXPECT_EQ(played, QStringList{dir.filePath(S("Sound/send.wav"))});
}

TEST_F(EventSounds, EachEventPlaysItsFile) {
  Settings.Zvuky.VypVse = false;
  Settings.Zvuky.Sound1 = S("send.wav");
  Settings.Zvuky.Sound2 = S("ack.wav");
  Settings.Zvuky.Sound3 = dir.filePath(S("full.wav"));
  // A missing file and, below, an empty name are skipped without a call to the player, so five
  // events leave three paths. The second one is set as "ack.wav" and comes back as "Ack.WAV", the
  // spelling on disk.
  Settings.Zvuky.Sound4 = S("missing.wav");
  Settings.Zvuky.Sound5 = QString();
  const std::function<void()> events[] = {PlaySoundSend, PlaySoundAck, PlaySoundAnswer, PlaySoundTimeout,
                                          PlaySoundEnd};
  for (const auto &e : events) e();
  EXPECT_EQ(played, (QStringList{dir.filePath(S("Sound/send.wav")), dir.filePath(S("Sound/Ack.WAV")),
                                 dir.filePath(S("full.wav"))}));
}

TEST_F(EventSounds, MissingFolderOrPlayerIsSilence) {
  Settings.Zvuky.VypVse = false;
  Settings.Adresare.Zvuky = dir.filePath(S("nowhere"));
  PlaySoundFile(S("send.wav"));
  PlaySoundFile(QString());
  EXPECT_TRUE(played.isEmpty());
  SetSoundPlayer({});
  PlaySoundFile(dir.filePath(S("full.wav")));  // no player installed: nothing happens
}

}  // namespace
