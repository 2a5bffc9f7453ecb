#pragma once
// Test transmission: switches the target station's transmitter on (with or
// without modulation) and off. The link acknowledgement is the answer.

#include <QtGlobal>

namespace diag {

constexpr quint8 TxWithoutModulation = 0x14;
constexpr quint8 TxWithModulation = 0x15;
constexpr quint8 TxStop = 0x16;

// Sends 0x01 Code to TargetIa, asking for the link acknowledge on every
// transport, and waits up to about 1000 ms, processing
// window messages, for the positive acknowledgement; true when it came.
bool SendTransmissionRequest(quint8 code);

}  // namespace diag
