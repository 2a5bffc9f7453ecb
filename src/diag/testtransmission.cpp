#include "diag/testtransmission.h"

#include <QCoreApplication>
#include <QThread>

#include "core/arrayofbyte.h"
#include "link/linkstate.h"
#include "link/requestengine.h"

namespace diag {

bool SendTransmissionRequest(quint8 code) {
  auto &st = qlink::State();
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = code;
  // The acknowledge is the only answer: over UDP the station sends it only
  // when the request asks for it.
  qlink::SendConfirmedRequestNoWait(data, 2, st.TargetIa);
  st.AckState[0] = 0;
  st.ReplyTimer = 0;
  while (st.ReplyTimer <= 1000 && st.AckState[0] == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  st.WaitingForReply[0] = 0;
  return st.AckState[0] != 0;
}

}  // namespace diag
