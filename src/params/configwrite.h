#pragma once
// Writing the edited configuration back into a station: the write blocks
// built from the raw blocks by the descriptions' write positions, the
// request sections, the station's verdict, the database store afterwards,
// and the short write of the factory page.

#include <QString>
#include <QtGlobal>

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

// Judges the blocks' results in the reply; Text the collected errors.
bool CheckBlockResults(QString &text);

int WriteConfigToStation(quint16 stationNo, bool showStored, bool showCommError, quint16 &result,
                         bool allowModuleChange, network::TDBXML *extDb);

// Factory page: the clock and the factory bytes.
void PutClockIntoBlock();
bool BuildFactoryBlock(QByteArray &data);
bool WriteFactoryWindow();

}  // namespace params
