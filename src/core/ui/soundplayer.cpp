#include "core/ui/soundplayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "core/eventsounds.h"

namespace core {

namespace {
// One effect for the whole program: a new sound stops the one playing.
QSoundEffect *effect() {
  static QSoundEffect *e = [] {
    auto *s = new QSoundEffect(QCoreApplication::instance());
    return s;
  }();
  return e;
}

void play(const QString &path) {
  if (QMediaDevices::audioOutputs().isEmpty()) return;
  QSoundEffect *e = effect();
  e->stop();
  e->setSource(QUrl::fromLocalFile(path));
  e->play();
}
}  // namespace

void InstallSoundPlayer() { SetSoundPlayer(&play); }

}  // namespace core
