/*
 * Provides the steps of a radio link test: a configuration file is checked and loaded, single
 * pings are sent, and counters taken before and after them become difference lines in a protocol.
 * LoadTestConfigFile and ExamineTestConfigFile share readTestFile, but only the former writes to
 * the station image in params. PingOnce waits on reply flags in qlink::State() while it runs the
 * event loop, so an event handler that started a second ping would clear the flags the first is
 * waiting for.
 */
#include "diag/radiolinktest.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include "core/conversions.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/translate.h"
#include "core/waits.h"
#include "diag/ping.h"
#include "link/linkstate.h"
#include "link/sendframe.h"
#include "params/paramimport.h"
#include "params/stationimage.h"

namespace diag {

namespace {

using core::Tr;
QString notFound(const QString &name) { return Tr("File ") + name + Tr(" not found!") + u'.'; }

// The ping's frame builder asks its length here; nothing is shown.
class QuietPingDisplay : public TPingDisplay {
 public:
  void SetText(const QString &, const QString &) override {}
  QString Text(const QString &) const override { return {}; }
  QString Caption(const QString &) const override { return {}; }
  int EditDelka() const override { return core::TextToInt(core::Settings.PocBytePing.str()); }
  void SetTitle(const QString &) override {}
  void HideBars() override {}
  void DrawLevelBars(quint8, std::optional<quint8>) override {}
};

// TooLong is kept apart from Invalid because the callers differ on it: loading fails with an empty
// error text, while examining reports both as an invalid file type.
enum class TFileCheck { Ok, NotFound, TooLong, Invalid };

// Checks length and structure and hands back the raw bytes; nothing is stored in the image, so a
// rejected file leaves the loaded configuration as it was. An empty or unreadable file counts as
// NotFound.
TFileCheck readTestFile(const QString &name, QByteArray &bytes) {
  qint32 size = 0;
  if (!core::QueryFileSize(name, size) || size <= 0) return TFileCheck::NotFound;
  if (size > TestFileMax) return TFileCheck::TooLong;
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return TFileCheck::NotFound;
  bytes = f.read(2048);
  if (bytes.isEmpty()) return TFileCheck::NotFound;
  // A basic block that ends before the module id is of no station: the
  // write's module check would pass on the station's own id, and the file's
  // bytes would land in its address table.
  const auto holdsModuleId = [](const QByteArray &basic) {
    return basic.size() >= params::ModuleTypeIdByte ? TFileCheck::Ok : TFileCheck::Invalid;
  };
  // The size alone decides the format: 254 bytes are still a raw block, 255 are already taken as
  // two records, the second starting at offset 254. Both records must unpack, but only the first,
  // the basic block, is tested for the module id.
  if (bytes.size() <= RawBlockMax) return holdsModuleId(bytes);
  QByteArray a, b;
  if (!params::UnpackRfRecord(bytes, 0, a) || !params::UnpackRfRecord(bytes, RawBlockMax, b))
    return TFileCheck::Invalid;
  return holdsModuleId(a);
}

}  // namespace

bool LoadTestConfigFile(const QString &name, QString &error) {
  error.clear();
  QByteArray bytes;
  switch (readTestFile(name, bytes)) {
    case TFileCheck::NotFound:
      error = notFound(name);
      return false;
    case TFileCheck::TooLong:
      return false;  // no progress line, as the stored setting is at fault
    case TFileCheck::Invalid:
      error = Tr("Invalid file type.");
      return false;
    case TFileCheck::Ok:
      break;
  }
  using params::BasicConfigBlock;
  using params::ExtendedConfigBlock;
  if (bytes.size() <= RawBlockMax) {
    std::copy(bytes.begin(), bytes.end(), BasicConfigBlock.begin());
    params::StationImage.BasicLength = quint16(bytes.size());
    return true;
  }
  QByteArray basic, extended;
  // The results need no test here, since readTestFile has already unpacked both records from these
  // same bytes.
  params::UnpackRfRecord(bytes, 0, basic);
  params::UnpackRfRecord(bytes, RawBlockMax, extended);
  // The copy is cut to the block's size so that a longer record cannot write past it. After a
  // shorter record the rest of the block keeps its earlier contents.
  std::copy(basic.begin(), basic.begin() + qMin<qsizetype>(basic.size(), BasicConfigBlock.size()),
            BasicConfigBlock.begin());
  std::copy(extended.begin(), extended.begin() + qMin<qsizetype>(extended.size(), ExtendedConfigBlock.size()),
            ExtendedConfigBlock.begin());
  return true;
}

bool ExamineTestConfigFile(const QString &name, QString &error) {
  QByteArray bytes;
  switch (readTestFile(name, bytes)) {
    case TFileCheck::NotFound:
      error = notFound(name);
      return false;
    case TFileCheck::TooLong:
    case TFileCheck::Invalid:
      error = Tr("Invalid file type.");
      return false;
    case TFileCheck::Ok:
      break;
  }
  error.clear();
  return true;
}

// The offsets count from 0, and the last counter ends at byte 18, hence the minimum of 19. Bytes
// 11 to 14 lie between NotSent and Repeated and are not used. On a short answer the counters stay
// unchanged.
bool CountersFromStatistics(const QByteArray &a, TLinkCounters &c) {
  if (a.size() < 19) return false;
  const auto *b = reinterpret_cast<const uchar *>(a.constData());
  c.Sent = qFromBigEndian<quint32>(b + 3);
  c.NotSent = qFromBigEndian<quint32>(b + 7);
  c.Repeated = qFromBigEndian<quint32>(b + 15);
  return true;
}

QStringList BuildProtocol(const TProtocolInput &in) {
  // Unsigned subtraction keeps the difference right when a counter wraps once between the
  // readings: from 4294967290 to 5 gives 11.
  auto diff = [](quint32 after, quint32 before) { return QString::number(quint32(after - before)); };
  auto block = [&](const TLinkCounters c[2]) {
    return QStringList{QStringLiteral("Sent messages    : ") + diff(c[1].Sent, c[0].Sent),
                       QStringLiteral("Not sent messages: ") + diff(c[1].NotSent, c[0].NotSent),
                       QStringLiteral("Repeated messages: ") + diff(c[1].Repeated, c[0].Repeated)};
  };
  QStringList l;
  l << Tr("Measuring file") << QString() << Tr("Serial number  :") + QString::number(in.Serial)
    << Tr("Date and time  :") + in.DateTime << QString() << Tr("Bit error rate 2nd station:") + in.Ber1
    << Tr("Bit error rate from 2nd station : ") + in.Ber2 << QString() << Tr("Tested station");
  l << block(in.Tested) << QString() << Tr("2nd station") << block(in.Second);
  return l;
}

// A frame that cannot be built returns False before any link state is reset or anything is sent.
bool PingOnce(const std::atomic_bool &stop) {
  auto &st = qlink::State();
  QuietPingDisplay display;
  TPing ping(display);
  if (!ping.BuildPingFrame(true)) return false;
  // The flags must be cleared before the frame goes out; otherwise those left by an earlier reply
  // would end the wait at once as a success.
  st.ReplyComplete = false;
  st.MatchFlags[0] = 0;
  st.AckState[0] = 0;
  quint16 length = st.SendLength;
  qlink::SendFrame(ping.Frame, length, false, 0);
  core::TWatchedTime clock;
  clock.start();
  const qint64 timeout = core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str());
  // Both flags are needed for an answer. Events are processed within the wait so that the rest of
  // the program keeps running, and the flags are read once more after the loop, so a reply that
  // came together with the stop or the time-out still counts.
  while (!(st.ReplyComplete && st.MatchFlags[0]) && !stop && clock.elapsed() <= timeout) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);  // a wait, not a spin
  }
  return st.ReplyComplete && st.MatchFlags[0];
}

}  // namespace diag
