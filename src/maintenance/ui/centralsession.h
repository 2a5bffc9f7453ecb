#pragma once
// The steps every central-database window takes before its work: connect
// with the saved login, set the character set, and compare the server's
// clock with the PC's. Each step is reported as a status line.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "core/waits.h"

namespace network {
class TKestun;
}

namespace maintenance {

class TMyDB;

using StatusLine = std::function<void(const QString &)>;

// A window's handler that talks to the central database: the window's ways
// out (Quit, Esc, its close box) end the handler's waits for the server at
// once, and Busy keeps the window's other handlers out meanwhile. A handler
// that finds the window busy does not run.
class CentralDbWork {
 public:
  CentralDbWork(QObject *window, bool &busy) : busy_(busy), runs_(!busy) {
    if (!runs_) return;
    busy_ = true;
    wait_.emplace(window);
  }
  ~CentralDbWork() {
    wait_.reset();
    if (runs_) busy_ = false;
  }
  CentralDbWork(const CentralDbWork &) = delete;
  CentralDbWork &operator=(const CentralDbWork &) = delete;
  bool Runs() const { return runs_; }
  bool Left() const { return wait_ && wait_->Left(); }
  // Gives the wait up as leaving the window does, the window staying.
  void Leave() {
    if (wait_) wait_->Leave();
  }

 private:
  bool &busy_;
  bool runs_;
  std::optional<core::WindowWait> wait_;
};

// Connects unless connected already; Connected tells whether the server
// took the login. False on any failure, with the server's text reported.
bool ConnectCentralDb(TMyDB &db, bool &connected, const StatusLine &status);
// The line is gone: the client closed it (its pings went unanswered) or the
// last statement found it dropped.
bool CentralLineLost(TMyDB &db);
// Reads the server's clock (UTC seconds) into Utc.
bool ReadCentralServerTime(TMyDB &db, qint64 &utc, const StatusLine &status);
// Beyond the allowed difference the operator is asked whether to go on; a
// database value never sets the PC clock.
bool CheckCentralServerTime(TMyDB &db, const StatusLine &status);

// "2026-3-4 5:06:07": minutes and seconds with two digits.
QString UtcText(qint64 secs);
// The program's main window, or null.
network::TKestun *FindMainWindow();

}  // namespace maintenance
