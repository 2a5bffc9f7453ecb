#pragma once
// Event sounds. The files are Settings.Zvuky.Sound1..Sound5; nothing plays
// while Zvuky.VypVse ("Disable sound", on by default) is set. Playback
// itself is a hook the windows layer installs; without it the core is silent.

#include <QString>
#include <functional>

namespace core {

// Stops any sound still playing and plays the wave file at Path without
// waiting for it.
using SoundPlayer = std::function<void(const QString &path)>;
void SetSoundPlayer(SoundPlayer player);
bool SoundPlayerInstalled();

void PlaySoundSend();     // "Send message"
void PlaySoundAck();      // "Acknowledge by connected station"
void PlaySoundAnswer();   // "Incoming answer"
void PlaySoundTimeout();  // "Timeout reached"
void PlaySoundEnd();      // "End of function"

// PlaySoundFile unless all sounds are off.
void PlaySoundIfEnabled(const QString &name);
// Plays Name, or the file of that name in the sounds folder; a file that
// exists in neither place is silence.
void PlaySoundFile(const QString &name);

}  // namespace core
