#pragma once
// The radio link test between the selected station and a second one: its
// configuration files, the counters read from the RF statistics, the pings
// and the measuring protocol.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>

namespace diag {

// The largest test configuration file; up to RawBlockMax bytes it is a raw
// basic block, above that two .rf records (the second at offset 254).
constexpr int TestFileMax = 510;
constexpr int RawBlockMax = 254;

// Reads a test configuration file into the station image's blocks. False
// with the progress line (if any) in Error.
bool LoadTestConfigFile(const QString &name, QString &error);
// Examines a file the operator chose, without loading it; False with the
// message text.
bool ExamineTestConfigFile(const QString &name, QString &error);

// Sent, not-sent and repeated messages of an RF statistics answer (class
// first): bytes 4-7, 8-11 and 16-19. False when it is too short.
struct TLinkCounters {
  quint32 Sent = 0, NotSent = 0, Repeated = 0;
};
bool CountersFromStatistics(const QByteArray &answer, TLinkCounters &counters);

struct TProtocolInput {
  quint32 Serial = 0;
  QString DateTime;
  QString Ber1, Ber2;
  TLinkCounters Tested[2], Second[2];  // [0] before the pings, [1] after
};
// The protocol's lines; the differences are taken modulo 2^32.
QStringList BuildProtocol(const TProtocolInput &in);

// One ping of the test to TargetIa (the ping function's length); waits up
// to the receive time-out or until Stop is set. True when answered.
bool PingOnce(const std::atomic_bool &stop);

}  // namespace diag
