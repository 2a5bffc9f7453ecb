#pragma once
// The update's download thread: GET and HEAD of files on the update server
// over libcurl. The window hands it one request at a time through StavHTTP
// and polls StavHTTP for the end; every field both threads touch is an
// atomic or behind the thread's mutex.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>

namespace core {

// Bytes received by the HTTP client so far (the update resets it before
// each download), a GET running, and the result code of the last GET (0
// when the request never got an answer).
extern std::atomic<qint64> HttpReceivedBytes;
extern std::atomic<bool> UpdateDownloadRunning;
extern std::atomic<int> UpdateResultCode;

struct THttpSettings {
  QString BaseAddress;  // update server, "http://…" or "https://…"
  QString ProxyHost;    // empty: no proxy
  QString ProxyPort;
  int GetTimeoutSeconds = 60;  // the version page in all; another file while it stalls
  int HeadTimeoutSeconds = 100;
};
// The settings as Settings holds them.
THttpSettings HttpSettingsFromConfig();

class THTTPThread : public QThread {
  Q_OBJECT
 public:
  enum : int { Idle = 0, GetRequested = 1, HeadRequested = 2, HeadDone = 100 };

  explicit THTTPThread(const THttpSettings &settings, QObject *parent = nullptr);
  ~THTTPThread() override;  // aborts a running request and waits for the thread

  std::atomic<int> StavHTTP{Idle};
  std::atomic<quint32> ThreadVelikost{0};  // size found by the last HEAD

  // Starts a GET of the server file Name into Folder/Target.
  void RequestGet(const QString &name, const QString &folder, const QString &target);
  // Starts a HEAD of the server file Name.
  void RequestHead(const QString &name);
  // Abandons the request: a running transfer ends as soon as libcurl lets
  // it, and StavHTTP goes back to Idle.
  void Abort();
  // Ends the thread (after aborting).
  void Stop();

  // Lines of the last "version.htm" fetched; the libcurl error text of the
  // last request (empty when it got an answer).
  QStringList ListVersion() const;
  QString LastError() const;

 protected:
  void run() override;

 private:
  void DoGet();
  void DoHead();

  THttpSettings settings_;
  mutable QMutex mutex_;
  QString name_, folder_, target_;
  QStringList listVersion_;
  QString lastError_;
  std::atomic<bool> abort_{false};
  std::atomic<bool> stop_{false};
};

}  // namespace core
