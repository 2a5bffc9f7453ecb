#include "link/commandline.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <optional>

#include "core/conversions.h"
#include "core/fcfg.h"
#include "core/settingsfile.h"

using namespace Qt::StringLiterals;

namespace qlink {

namespace {

QStringList programArguments() {
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  return args;
}

// Cuts Rest at the first Separator; false when there is none.
bool takeUntil(QString &rest, QChar separator, QString &piece) {
  const qsizetype at = rest.indexOf(separator);
  if (at < 0) return false;
  piece = rest.left(at);
  rest = rest.mid(at + 1);
  return true;
}

// The text as a number, Otherwise when it is not one. A number too long
// for an int is none of the ranges asked for (nullopt): an extra digit must
// not read as "not a number".
std::optional<int> numberOr(const QString &text, int otherwise) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (ok) return v;
  static const QRegularExpression digits(u"^\\s*[+-]?[0-9]+\\s*$"_s);
  if (digits.match(text).hasMatch()) return std::nullopt;
  return otherwise;
}

void applyCom(QString rest) {
  QString port, baud, data, parity;
  if (!takeUntil(rest, u':', port) || !takeUntil(rest, u',', baud) || !takeUntil(rest, u',', data) ||
      !takeUntil(rest, u',', parity))
    return;
  const std::optional<int> number = numberOr(port, 1);
  if (!number || *number < 1 || *number > 65536) return;  // the port index is a Word: no wrapping
  core::TParPrenos &pp = core::Settings.ParPrenos;
  pp.TypPortu = 0;
  static const char *const rates[] = {"300",  "600",   "1200",  "2400",  "4800",
                                      "9600", "19200", "38400", "57600", "115200"};
  for (int i = 0; i < 10; ++i)
    if (baud == QLatin1String(rates[i])) pp.BOX0 = quint16(i);
  pp.BOX1 = quint16(*number - 1);
  pp.BOX2 = data == u"5"_s ? 0 : data == u"6"_s ? 1 : data == u"7"_s ? 2 : 3;
  pp.BOX4 = parity == u"O"_s ? 0 : parity == u"E"_s ? 1 : 2;
  pp.BOX3 = rest == u"1"_s ? 0 : 1;
  core::Settings.RychlostPortuVolitelna = true;
}

void applyTcp(QString rest) {
  QString address;
  if (!takeUntil(rest, u',', address)) return;
  const std::optional<int> port = numberOr(rest, 0);
  if (!port || *port < 0 || *port > 65535) return;  // not a port: refused, never wrapped
  // A mistyped address would leave the parts read before the fault, an
  // address nobody gave, and the save would keep it in place of the good one.
  quint32 ip = 0;
  if (!core::StrToIp(address, ip)) return;
  core::TParPrenos &pp = core::Settings.ParPrenos;
  pp.TypPortu = 2;
  pp.TcpIp = ip;
  pp.TcpPort = quint32(*port);
}

void applyUdp(QString rest) {
  QString address, portText;
  if (!takeUntil(rest, u',', address) || !takeUntil(rest, u',', portText)) return;
  const std::optional<int> port = numberOr(portText, 0);
  if (!port || *port < 0 || *port > 65535) return;  // not a port: refused, never wrapped
  // The link reads the time-out with TextToInt: an empty, negative or
  // non-numeric text would be a time-out nobody gave, with which the link
  // never connects, and the next save would keep it for later starts.
  const QString timeout = rest.left(5);
  qint32 whole = -1;
  if (core::TextToInt(timeout) <= 0 && !(core::TryTextToInt(timeout, whole) && whole == 0)) return;
  quint32 ip = 0;
  if (!core::StrToIp(address, ip)) return;  // as for TCP
  core::TParPrenos &pp = core::Settings.ParPrenos;
  pp.TypPortu = 1;
  pp.UdpIP = ip;
  pp.UdpPort = quint32(*port);
  core::Settings.ParObec.TimeOutUDP = timeout;
}

}  // namespace

void ParseSetPort() { ParseSetPort(programArguments()); }

void ParseSetPort(const QStringList &arguments) {
  for (const QString &arg : arguments) {
    QString a = core::TrimBlanks(arg).toUpper();
    if (!a.startsWith(u"SETPORT="_s)) continue;
    a = a.mid(8);
    if (a.startsWith(u"COM"_s))
      applyCom(a.mid(3));
    else if (a.startsWith(u"TCP:"_s))
      applyTcp(a.mid(4));
    else if (a.startsWith(u"UDP:"_s))
      applyUdp(a.mid(4));
  }
}

bool CommandLineSwitch(const QStringList &arguments, const QString &name) {
  return arguments.size() == 1 && arguments.first() == name;
}

bool CommandLineSwitch(const QString &name) { return CommandLineSwitch(programArguments(), name); }

void InstallCommandLinePort() {
  core::SetCommandLinePortHook([] { ParseSetPort(); });
}

}  // namespace qlink
