#pragma once
// A stacking window manager (openbox) on the test's X display, for what only
// a window's frame shows: where a window is put, and where it comes back.
// It runs while the object lives.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "support/realpointer.h"

namespace testsupport {

class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager &) = delete;
  WindowManager &operator=(const WindowManager &) = delete;
  ~WindowManager() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }

  // Starts it and waits until it manages the display: the root window
  // names a check window of its own.
  bool Start() {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) return false;
    if (!home_.isValid()) return false;
    const QByteArray before = CheckWindow();
    // Its settings and cache in a folder of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.path());
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("openbox"), {QStringLiteral("--replace"), QStringLiteral("--sm-disable")});
    if (!process_.waitForStarted(10000)) return false;
    const bool up = WaitFor(
        [&] {
          if (process_.state() != QProcess::Running) return false;
          const QByteArray now = CheckWindow();
          return now.contains("window id") && now != before;
        },
        20000);
    // It frames new windows: a window shown while it was still starting
    // can stay without a frame.
    return up && WaitFor([] { return ProbeFramed(); }, 30000);
  }

 private:
  static bool ProbeFramed() {
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("probe"));
    probe.resize(40, 30);
    probe.show();
    const bool framed = QTest::qWaitForWindowExposed(&probe) &&
                        WaitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 3000);
    probe.close();
    return framed;
  }
  static QByteArray CheckWindow() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (!xprop.waitForFinished(5000)) return {};
    return xprop.readAllStandardOutput();
  }

  QTemporaryDir home_;
  QProcess process_;
};

}  // namespace testsupport
