#pragma once
// Raw descriptor calls of the serial port component. They live in their own
// unit because the system headers they need declare a function named like
// this subsystem's namespace.

namespace serialio {

// Writes at most size bytes without blocking: the count written, 0 when the
// driver takes nothing now, -1 on an error.
int WriteSome(int fd, const void *data, int size);
// Bytes waiting in the driver's output queue; -1 when the query fails.
int OutputQueued(int fd);
// Waits up to ms milliseconds until the descriptor can take more bytes.
void WaitWritable(int fd, int ms);
// Waits until all output has been transmitted.
void Drain(int fd);

}  // namespace serialio
