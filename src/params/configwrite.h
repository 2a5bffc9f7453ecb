#pragma once
// Writing the edited configuration back into a station: the write blocks
// built from the raw blocks by the descriptions' write positions, the
// request sections, the station's verdict, the database store afterwards,
// and the short write of the factory page.

#include <QString>
#include <QtGlobal>
#include <functional>

#include "core/arrayofbyte.h"
#include "params/stationimage.h"

namespace network {
class TDBXML;
}

namespace params {

enum TWriteResult : int {
  WriteOk = 0,
  WriteModuleRefused = 1,
  WriteModuleChangeNotAllowed = 2,
  WriteExtConfigFailed = 3,
  WriteExtConfigSna = 4,
  WriteFailed = -1,
};

// Basic and Extended are 1000 bytes each, byte n at element n - 1.
void BuildWriteBlocks(TConfigBlockBytes &basic, quint16 &basicLen, TConfigBlockBytes &extended,
                      quint16 &extendedLen);
// "SOFTFUNKCECOM<n>" of a port the module lacks becomes 00 09; a serial
// port 1 or 2 with protocol 0x0045 gets 03 C0 in "BITRATECOM<n>".
void ApplyWriteFixups(TConfigBlockBytes &basic, TConfigBlockBytes &extended, int comPorts);
// Write position and block of the named parameter of the module's file;
// Pos 0 when there is none.
void GetModuleParamStoragePos(const QString &name, quint32 &pos, TOdkudBuf &block);

// The first request up to the block configurations, and the list of
// features that its port protocols need but the station has off. False
// (with Error) when a section does not fit its one-byte length.
bool BuildFirstWriteRequest(core::Pole2048 &request, quint16 &pos, QString &disallowed, QString *error);
// Block configuration chunks and the end marker after the sections; the
// blocks are framed first.
void AddBlockConfigurations(core::Pole2048 &request, quint16 &pos, quint16 &offset);

// Judges the results of the blocks the last write request carried; Text
// the collected errors.
bool CheckBlockResults(QString &text);

// Sends one port's extended configuration (hex text without its check
// byte) to the station at Ia; installed by the extended configuration side.
using ExtConfigSender = std::function<bool(int port, quint16 ia, quint16 protocolId, const QString &text)>;
void SetExtConfigSender(ExtConfigSender sender);
bool ExtConfigSenderInstalled();

// The waits of the write around a station's reset, shown by the windows.
// Without them nothing is shown: the modal wait returns at once and the
// connection wait runs its time with no window.
struct TWriteWaitHooks {
  // Modal, button "Continue", closes by itself after Ms. Given up by the
  // user, it stops the run over stations it is shown in, whose stop sets
  // StopRequest; the write then ends there.
  std::function<void(const QString &text, quint32 ms)> Modal;
  // Modeless with button "Continue"; Ended is True once it was pressed.
  std::function<void(const QString &text, quint32 ms)> ShowConnectionWait;
  std::function<bool()> ConnectionWaitEnded;
  std::function<void()> CloseConnectionWait;
};
void SetWriteWaitHooks(TWriteWaitHooks hooks);
const TWriteWaitHooks &CurrentWriteWaitHooks();
// Processes window messages until Done, Ms pass or the wait's button is
// pressed; True when Done.
bool WaitForStationConnection(const QString &text, quint32 ms, const std::function<bool()> &done);

// After a write over UDP to a station connected on the link: the wait for
// its reset and its identification again. False when it did not come back
// (ActiveStationIndex is then 1).
bool ReconnectAfterUdpReset(qint32 &serial);
// The external configurations of ExtDb into the station; a TWriteResult.
int SendExtConfigsOfWrite(network::TDBXML &extDb, bool stationReconnected);

int WriteConfigToStation(quint16 stationNo, bool showStored, bool showCommError, quint16 &result,
                         bool allowModuleChange, network::TDBXML *extDb);

// Factory page: the clock and the factory bytes.
void PutClockIntoBlock();
bool BuildFactoryBlock(QByteArray &data);
bool WriteFactoryWindow();

}  // namespace params
