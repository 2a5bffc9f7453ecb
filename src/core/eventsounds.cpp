/*
 * Turns program events into calls of an installed playback hook. An event takes its file name from
 * Settings, passes the global mute switch, and is then resolved to an existing file whose absolute
 * path goes to the hook.
 */
#include "core/eventsounds.h"

#include <QFileInfo>

#include "core/fcfg.h"
#include "core/fileutils.h"

namespace core {

namespace {
// Created on first use, so a player can be installed even during static initialization.
SoundPlayer &player() {
  static SoundPlayer p;
  return p;
}

void playEvent(const QString &file) {
  if (!file.isEmpty()) PlaySoundIfEnabled(file);
}
}  // namespace

bool SoundPlayerInstalled() { return bool(player()); }
void SetSoundPlayer(SoundPlayer p) { player() = std::move(p); }

void PlaySoundSend() { playEvent(Settings.Zvuky.Sound1); }
void PlaySoundAck() { playEvent(Settings.Zvuky.Sound2); }
void PlaySoundAnswer() { playEvent(Settings.Zvuky.Sound3); }
void PlaySoundTimeout() { playEvent(Settings.Zvuky.Sound4); }
void PlaySoundEnd() { playEvent(Settings.Zvuky.Sound5); }

// The mute switch is tested only here; a direct PlaySoundFile call plays regardless of it.
void PlaySoundIfEnabled(const QString &name) {
  if (!Settings.Zvuky.VypVse) PlaySoundFile(name);
}

void PlaySoundFile(const QString &name) {
  if (name.isEmpty()) return;
  QString path = name;
  // The name is first tried as given, a relative one against the current folder, and only then in
  // the sounds folder.
  if (!QFileInfo(path).isFile()) {
    const QString folder = NormalizeDir(Settings.Adresare.Zvuky);
    if (folder.isEmpty()) return;
    path = FindPathCaseInsensitive(folder + name);
    if (!QFileInfo(path).isFile()) return;
  }
  if (player()) player()(QFileInfo(path).absoluteFilePath());
}

}  // namespace core
