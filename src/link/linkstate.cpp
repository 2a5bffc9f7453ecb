/*
 * Holds the single link state object and the helpers that reset it, look up the active station and
 * advance its counters. The object is created on the first State() call, so static initialisers
 * elsewhere may use it too.
 */
#include "link/linkstate.h"

#include <limits>

namespace qlink {

namespace {
TLinkState &instance() {
  static TLinkState s;
  return s;
}

constexpr quint16 CounterStop = 65435;

// Adding stops at 65435 because one more 100 could pass 65535: 65400 becomes 65500 and stays
// there, so a long wait does not look short again.
void StepSaturating(quint16 &counter) {
  if (counter < CounterStop) counter = quint16(counter + 100);
}
}  // namespace

TLinkState &State() { return instance(); }

void ResetState() { instance() = TLinkState{}; }

QRecursiveMutex &LoaderLock() {
  static QRecursiveMutex lock;
  return lock;
}

const TConnectedStation &ActiveConnectedStation() {
  const TLinkState &s = State();
  if (s.ActiveStationIndex >= 1 && s.ActiveStationIndex <= quint32(MaxConnectedStations))
    return s.ConnectedStations[s.ActiveStationIndex];
  static const TConnectedStation cleared;
  return cleared;
}

void StepCounters100ms() {
  TLinkState &s = State();
  StepSaturating(s.IdleWaitTimer);
  StepSaturating(s.AddressQueryTimer);
  StepSaturating(s.MonitorTimer);
  StepSaturating(s.KeepAliveTimer);
  StepSaturating(s.DelayTimer);
  ++s.TickCount100;  // wraps at 65535
  s.LinkStateTimer = s.LinkStateTimer >= CounterStop ? 0 : quint16(s.LinkStateTimer + 100);
  // Unbounded in principle; held at the top instead of overflowing.
  if (s.ReplyTimer <= std::numeric_limits<qint32>::max() - 100) s.ReplyTimer += 100;
}

}  // namespace qlink
