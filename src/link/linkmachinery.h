#pragma once
// Puts the receive parser, the connection state machine and the TCP
// client's reconnect machine to work in the communication window: its 10 ms
// timer parses the receive queue, its 55 ms timer advances the counters,
// watches the carrier, reconnects TCP and stores the capture.

#include <QString>
#include <functional>

namespace qlink {

class TfKomun;

// Status panel 3 of the main window as the link last wrote it; the main
// window shows it through OnStatusPanel3.
QString StatusPanel3();
extern std::function<void(const QString &text)> OnStatusPanel3;
// Status panel 5 of the main window: the time of day ("H:mm:ss"), given on
// every 55 ms tick.
extern std::function<void(const QString &text)> OnStatusPanel5;

void InstallConnectionMachinery(TfKomun &komun);
// Takes everything back out (the window is going away).
void RemoveConnectionMachinery();

}  // namespace qlink
