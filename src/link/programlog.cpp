/*
 * Builds log lines and appends them to the log file, then passes them on to the LOG window.
 * WriteLog puts the time in front of the text and hands it to writeLine, as WriteLogRaw does with
 * bare text; writeLine appends under the shared lock and then calls toLogWindow. StartLogFile
 * should come first, because it fixes the full path that later lines use. LogContext is separate:
 * it only returns a suffix describing the running function, which callers add to their own text.
 */
#include "link/programlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/translate.h"
#include "link/komun.h"
#include "link/linkframe.h"
#include "link/linkstate.h"

namespace qlink {

namespace {

// The lock covers fileName and each append, so lines from different threads do not mix in the
// file.
struct LogShared {
  QMutex lock;
  QString fileName = QStringLiteral("TAVRIM.LOG");
  LogWindowView *window = nullptr;
  LogContextView *context = nullptr;
};
// Created on first use, so a line logged during static initialisation already finds it.
LogShared &shared() {
  static LogShared s;
  return s;
}

// Without an installed view the base class answers: function 0 and no loader logging. Callers need
// no null test.
const LogContextView &contextView() {
  static const LogContextView none;
  LogContextView *v = shared().context;
  return v ? *v : none;
}

// Removes the time zone letters with the blanks before them: "H:mm:ss t" becomes "H:mm:ss".
QString withoutZone(QString format) {
  static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
  return format.remove(zone).trimmed();
}

bool appendLines(const QString &name, const QByteArray &bytes) {
  QFile f(name);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const bool ok = f.write(bytes) == bytes.size();
  f.flush();
  return ok;
}

void toLogWindow(const QString &line) {
  // Runs on the user-interface thread, where the windows live.
  auto show = [line] {
    // Tested when the lambda runs, not when it is queued, so a window hidden or uninstalled in the
    // meantime gets nothing. The line itself is captured by value for the same delay.
    if (!fKomun || !fKomun->PovolitZapisDoLOGView) return;
    LogWindowView *w = shared().window;
    if (w && w->Visible()) w->PridejRadek(line);
  };
  QCoreApplication *app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread())
    show();
  else
    QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

void writeLine(const QString &line) {
  QString name;
  {
    // The lock is released before toLogWindow. A view that logs something itself would otherwise
    // block on this non-recursive mutex.
    QMutexLocker locker(&shared().lock);
    name = shared().fileName;
    // A log that cannot be opened loses the line; the program goes on.
    appendLines(name, core::ToCp1250(line) + "\r\n");
  }
  toLogWindow(line);
}

// The station the request went to: the end of its way, not of the path.
QString uniTarget() { return QString::number(SnPathToSelected().back()); }

QString targetText() {
  const TLinkState &s = State();
  if (s.RequestAddressing == 0) return QStringLiteral("Log=") + QString::number(s.TargetIa);
  return QStringLiteral("Uni=") + uniTarget();
}

QString uploadContext() {
  const core::TParLadovani &lad = core::Settings.ParLadovani;
  // Setting 1 means 256 bytes and 2 means 512; any other value counts as 128.
  const int blockSize = lad.LadVelikostBloku == 1 ? 256 : lad.LadVelikostBloku == 2 ? 512 : 128;
  QString loaded;
  switch (lad.CoLadovat) {
    case 0:
      // Both parts are being loaded, so the part in progress is named after the dash.
      loaded = QStringLiteral("LOAD+MAIN-") +
               (contextView().LoaderLogging() ? QStringLiteral("MAIN") : QStringLiteral("LOAD"));
      break;
    case 1:
      loaded = QStringLiteral("MAIN");
      break;
    case 2:
      loaded = QStringLiteral("LOAD");
      break;
    default:
      break;
  }
  // Only the low byte of the block count is logged: 300 appears as 44.
  return QStringLiteral(",VelBloku=") + QString::number(blockSize) + u',' +
         core::TranslateText(QStringLiteral("NrBlock=")) +
         QString::number(core::TextToInt(lad.LadPocBloku.str()) & 0xFF) + u',' +
         core::TranslateText(QStringLiteral("UPLOADED:")) + loaded;
}

}  // namespace

bool LogWindowViewInstalled() { return shared().window != nullptr; }
void SetLogWindowView(LogWindowView *view) { shared().window = view; }
LogContextView *SetLogContextView(LogContextView *view) {
  // The previous view is returned so that a caller can put it back when its own function ends.
  LogContextView *previous = shared().context;
  shared().context = view;
  return previous;
}

QString LogFileName() {
  QMutexLocker locker(&shared().lock);
  return shared().fileName;
}

void SetLogFileName(const QString &name) {
  QMutexLocker locker(&shared().lock);
  shared().fileName = name;
}

QString LogTimeText() {
  return QLocale::system().toString(QTime::currentTime(),
                                    withoutZone(QLocale::system().timeFormat(QLocale::LongFormat)));
}

QString FormatLogLine(const QString &timeText, const QString &text) {
  // "9:05:03" is padded to eight characters before the separating blank; a longer time text is not
  // cut, it only shifts the event column.
  return timeText.leftJustified(8, u' ') + u' ' + text;
}

void StartLogFile() {
  // Held to the end, which is why the header goes through appendLines directly: writeLine would
  // try to take the same lock again.
  QMutexLocker locker(&shared().lock);
  QString name = core::FindPathCaseInsensitive(shared().fileName);
  const bool isNew = !core::FileHasData(name);
  if (isNew) {
    QFile f(name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
  }
  // With an absolute path, a later change of the working directory does not move the log.
  name = QFileInfo(name).absoluteFilePath();
  shared().fileName = name;
  const QLocale loc = QLocale::system();
  // Date and time come from one reading, so they agree even around midnight.
  const QDateTime now = QDateTime::currentDateTime();
  const QString stamp = loc.toString(now.date(), loc.dateFormat(QLocale::ShortFormat)) + u' ' +
                        loc.toString(now.time(), withoutZone(loc.timeFormat(QLocale::LongFormat)));
  QByteArray out;
  // A blank line separates sessions, but a new or empty file starts directly with the header.
  if (!isNew) out += "\r\n";
  out += core::ToCp1250(QStringLiteral("Execute program : ") + stamp) + "\r\n";
  out += "Time     Event  \r\n";
  out += QByteArray(78, '-') + "\r\n";
  appendLines(name, out);
}

void WriteLog(const QString &text) { writeLine(FormatLogLine(LogTimeText(), text)); }

void WriteLogRaw(const QString &text) { writeLine(text); }

QString LogContext() {
  const int fn = contextView().ActiveFunction();
  if (fn >= 1 && fn <= core::FunctionCount) {
    // Function ids start at 1 and the name table at 0.
    QString t = QStringLiteral(",Fce=") + core::FunctionNames[size_t(fn - 1)] + u',' + targetText();
    if (fn == 4)
      t += core::TranslateText(QStringLiteral(",Length=")) + core::Settings.PocBytePing.str().trimmed();
    else if (fn == 17)
      t += uploadContext();
    return t;
  }
  if (fn >= 101 && fn <= 106) {
    static const char *const names[] = {
        "Terminal",     "PEVIX Factory setting", "Password-store to station", "GSM signal level using AT",
        "WD condition", "Station RESET"};
    const QString name = QString::fromLatin1(names[fn - 101]);
    // The terminal has no target station, so its context ends with the name, which is left
    // untranslated.
    if (fn == 101) return QStringLiteral(",Fce=") + name;
    return QStringLiteral(",Fce=") + core::TranslateText(name) + u',' + targetText();
  }
  return core::TranslateText(QStringLiteral(" Fce=inactive"));
}

void GetLogContext(QString &text) { text = LogContext(); }

}  // namespace qlink
