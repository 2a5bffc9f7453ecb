#pragma once
// Plays the event sounds through Qt Multimedia. Where the machine has no
// audio output, sounds are silently skipped.

namespace core {

// Installs the player as the core's sound hook (SetSoundPlayer); call once
// the application object exists.
void InstallSoundPlayer();

}  // namespace core
