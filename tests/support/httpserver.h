#pragma once
// A real local HTTP(S) server for the tests: Python's file server on
// 127.0.0.1 and a port the system picks. The standard server looks up the
// host's name when it binds, which can stall for seconds on a machine
// without DNS; this one does no name lookup at all. Start waits for the
// port the server prints, with room for a loaded machine.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include "support/testutil.h"

namespace testsupport {

class LocalHttpServer {
 public:
  ~LocalHttpServer() { Stop(); }

  // Serves the files of Root; with a certificate and key over TLS. Returns
  // the port, 0 when the server did not come up (the reason in Output()).
  int Start(const QString &root, const QString &certFile = QString(), const QString &keyFile = QString()) {
    static const char *const script =
        "import functools, http.server, socketserver, ssl, sys\n"
        "class Server(http.server.ThreadingHTTPServer):\n"
        "    def server_bind(self):\n"
        "        socketserver.TCPServer.server_bind(self)\n"
        "        self.server_name = '127.0.0.1'\n"
        "        self.server_port = self.server_address[1]\n"
        "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
        "s = Server(('127.0.0.1', 0), handler)\n"
        "if len(sys.argv) > 3:\n"
        "    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
        "    c.load_cert_chain(sys.argv[2], sys.argv[3])\n"
        "    s.socket = c.wrap_socket(s.socket, server_side=True)\n"
        "print('port', s.server_address[1], flush=True)\n"
        "s.serve_forever()\n";
    QStringList args{QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(script), root};
    if (!certFile.isEmpty()) args << certFile << keyFile;
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("python3"), args);
    if (!process_.waitForStarted(kStartMs)) return 0;
    static const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
    QRegularExpressionMatch m;
    WaitUntil(
        [&] {
          output_ += process_.readAll();
          m = portLine.match(QString::fromLatin1(output_));
          return m.hasMatch() || process_.state() == QProcess::NotRunning;
        },
        kStartMs);
    port_ = m.hasMatch() ? m.captured(1).toInt() : 0;
    return port_;
  }
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(kStartMs);
  }
  int Port() const { return port_; }
  QByteArray Output() {
    output_ += process_.readAll();
    return output_;
  }

 private:
  // Python starts in well under a second on an idle machine; a machine busy
  // with parallel builds and tests may take many times that.
  static constexpr int kStartMs = 60000;
  QProcess process_;
  QByteArray output_;
  int port_ = 0;
};

}  // namespace testsupport
