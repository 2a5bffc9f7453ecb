#include "core/httpthread.h"

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/update.h"

namespace core {

std::atomic<qint64> HttpReceivedBytes{0};
std::atomic<bool> UpdateDownloadRunning{false};
std::atomic<int> UpdateResultCode{0};

THttpSettings HttpSettingsFromConfig() {
  THttpSettings s;
  s.BaseAddress = Settings.kAktuServer;
  s.ProxyHost = Settings.kProxyHost.trimmed();
  s.ProxyPort = Settings.kProxyPort.trimmed();
  s.GetTimeoutSeconds = Settings.kAktuTimeout > 0 ? Settings.kAktuTimeout : 60;
  return s;
}

namespace {

struct Transfer {
  QIODevice *out = nullptr;  // body target, none for HEAD
  QByteArray body;           // "version.htm" is kept as well
  bool keepBody = false;
  QStringList headers;
  const std::atomic<bool> *abort = nullptr;
  bool tooLarge = false;  // the kept body outgrew its limit
};

size_t OnBody(char *data, size_t size, size_t n, void *user) {
  auto *t = static_cast<Transfer *>(user);
  const size_t len = size * n;
  HttpReceivedBytes += qint64(len);
  // Whoever answers for the server could send without end: the page stops
  // at its limit, and returning short makes libcurl stop receiving.
  if (t->keepBody && t->body.size() + qint64(len) > VersionPageMaxBytes) {
    t->tooLarge = true;
    return 0;
  }
  if (t->out && t->out->write(data, qint64(len)) != qint64(len)) return 0;
  if (t->keepBody) t->body.append(data, qsizetype(len));
  return len;
}

size_t OnHeader(char *data, size_t size, size_t n, void *user) {
  auto *t = static_cast<Transfer *>(user);
  const size_t len = size * n;
  t->headers.append(QString::fromLatin1(data, qsizetype(len)).trimmed());
  return len;
}

int OnProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto *t = static_cast<Transfer *>(user);
  return t->abort->load() ? 1 : 0;
}

struct CurlSlist {
  curl_slist *list = nullptr;
  ~CurlSlist() { curl_slist_free_all(list); }
};

// One request as the update makes them: no-cache headers, the proxy of the
// settings, only http and https, certificates checked. Returns the curl
// result; Code gets the HTTP status.
CURLcode Perform(const THttpSettings &s, const QString &url, bool head, int timeoutSeconds, Transfer &t,
                 long &code, QString &error) {
  code = 0;
  CURL *c = curl_easy_init();
  if (!c) {
    error = QStringLiteral("libcurl could not start");
    return CURLE_FAILED_INIT;
  }
  char errbuf[CURL_ERROR_SIZE] = {};
  const QByteArray u = url.toUtf8();
  CurlSlist headers;
  headers.list = curl_slist_append(headers.list, "Pragma: no-cache");
  headers.list = curl_slist_append(headers.list, "Cache-Control: no-cache");
  curl_easy_setopt(c, CURLOPT_URL, u.constData());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  if (head || t.keepBody) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeoutSeconds));
  } else {
    // A file that keeps arriving may take minutes on a slow link (the window
    // offers Cancel meanwhile): only a transfer that stalls ends.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(timeoutSeconds));
  }
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(qMin(timeoutSeconds, 30)));
  QByteArray proxy;
  if (!s.ProxyHost.isEmpty()) {
    proxy = s.ProxyHost.toUtf8();
    if (!s.ProxyPort.isEmpty()) proxy += ':' + s.ProxyPort.toUtf8();
  }
  // An empty proxy also keeps libcurl from taking one from the environment.
  curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  if (head) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  if (rc != CURLE_OK) error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
  curl_easy_cleanup(c);
  return rc;
}

}  // namespace

THTTPThread::THTTPThread(const THttpSettings &settings, QObject *parent)
    : QThread(parent), settings_(settings) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

THTTPThread::~THTTPThread() {
  Stop();
  curl_global_cleanup();
}

void THTTPThread::RequestGet(const QString &name, const QString &folder, const QString &target) {
  {
    QMutexLocker lock(&mutex_);
    name_ = name;
    folder_ = folder;
    target_ = target;
  }
  abort_ = false;
  StavHTTP = GetRequested;
}

void THTTPThread::RequestHead(const QString &name) {
  {
    QMutexLocker lock(&mutex_);
    name_ = name;
  }
  abort_ = false;
  ThreadVelikost = 0;
  StavHTTP = HeadRequested;
}

void THTTPThread::Abort() {
  abort_ = true;
  StavHTTP = Idle;
}

void THTTPThread::Stop() {
  abort_ = true;
  stop_ = true;
  if (isRunning()) wait();
}

QStringList THTTPThread::ListVersion() const {
  QMutexLocker lock(&mutex_);
  return listVersion_;
}

QString THTTPThread::LastError() const {
  QMutexLocker lock(&mutex_);
  return lastError_;
}

void THTTPThread::run() {
  while (!stop_) {
    const int state = StavHTTP.load();
    if (state == GetRequested) {
      DoGet();
    } else if (state == HeadRequested) {
      DoHead();
    } else {
      msleep(5);
    }
  }
}

void THTTPThread::DoGet() {
  QString name, folder, target;
  {
    QMutexLocker lock(&mutex_);
    name = name_;
    folder = folder_;
    target = target_;
    lastError_.clear();
  }
  Transfer t;
  t.abort = &abort_;
  t.keepBody = name.compare(QString::fromUtf16(VersionFileName), Qt::CaseInsensitive) == 0;
  const QString path = QDir(folder).filePath(target);
  // The file appears only once it has fully arrived with a good answer.
  QSaveFile out(path);
  long code = 0;
  QString error;
  UpdateDownloadRunning = true;
  if (out.open(QIODevice::WriteOnly)) {
    t.out = &out;
    Perform(settings_, UpdateUrl(settings_.BaseAddress, name), false, settings_.GetTimeoutSeconds, t, code,
            error);
  } else {
    error = out.errorString();
  }
  UpdateDownloadRunning = false;
  if (t.tooLarge)
    error =
        QStringLiteral("%1 is larger than %2 MiB and was refused").arg(name).arg(VersionPageMaxBytes >> 20);
  if (error.isEmpty() && code == 200 && !abort_) {
    if (!out.commit()) error = out.errorString();
  } else {
    out.cancelWriting();
    out.commit();
  }
  {
    QMutexLocker lock(&mutex_);
    lastError_ = error;
    if (t.keepBody && error.isEmpty() && code == 200) {
      QString text = FromCp1250(t.body);
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      listVersion_ = text.split(u'\n');
      if (!listVersion_.isEmpty() && listVersion_.last().isEmpty()) listVersion_.removeLast();
    }
  }
  UpdateResultCode = int(code);
  int expected = GetRequested;
  StavHTTP.compare_exchange_strong(expected, Idle);
}

void THTTPThread::DoHead() {
  QString name;
  {
    QMutexLocker lock(&mutex_);
    name = name_;
    lastError_.clear();
  }
  Transfer t;
  t.abort = &abort_;
  long code = 0;
  QString error;
  Perform(settings_, UpdateUrl(settings_.BaseAddress, name), true, settings_.HeadTimeoutSeconds, t, code,
          error);
  {
    QMutexLocker lock(&mutex_);
    lastError_ = error;
  }
  // A HEAD without an answer, or with an error status, gives no size: the
  // window's wait then runs out and the check ends without an offer.
  int expected = HeadRequested;
  if (!error.isEmpty() || code < 200 || code >= 300) {
    StavHTTP.compare_exchange_strong(expected, Idle);
    return;
  }
  ThreadVelikost = HeadResponseSize(t.headers);
  StavHTTP.compare_exchange_strong(expected, HeadDone);
}

}  // namespace core
