/*
 * Asks the target station for its neighbour table through the link's shared state and gives the
 * bulk download a function that does so. NeighbourAnswer copies from that state, so it must run
 * before another request replaces the answer.
 */
#include "diag/neighbourtable.h"

#include <algorithm>

#include "core/arrayofbyte.h"
#include "core/fcfg.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "network/bulkdownload.h"

namespace diag {

bool ZjistiSousedy() {
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x25;
  const quint8 status =
      qlink::SendRequest(true, quint8(core::Settings.DruhAdresovani), qlink::State().TargetIa, data, 2, 0x19);
  return status != qlink::NoReply;
}

QByteArray NeighbourAnswer() {
  const auto &st = qlink::State();
  // The message starts at index 1, so at most size - 1 bytes can be copied.
  const int n = std::clamp<int>(st.ReplyLength, 0, int(st.ReceivedMessage.size()) - 1);
  return QByteArray(reinterpret_cast<const char *>(st.ReceivedMessage.data() + 1), n);
}

void InstallBulkNeighbourReader() {
  network::BulkStationAccess().ReadNeighbours = [](QByteArray &message) {
    if (!ZjistiSousedy()) return false;
    message = NeighbourAnswer();
    return true;
  };
}

}  // namespace diag
