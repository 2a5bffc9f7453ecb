#pragma once
// Reading a station's configuration over the link: the first read request
// (basic, extended and feature blocks, the protocol blocks of ports 1 to 3,
// the relay table of the active network and the routing tables of ports 1
// to 3) and the sections of its reply.

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <array>

#include "core/arrayofbyte.h"

namespace params {

// What the last read brought, section by section.
struct TConfigRead {
  struct Section {
    quint8 Tag = 0;
    QByteArray Data;  // the section's bytes after tag and length
  };
  QList<Section> Sections;
  int BasicLength = 0, ExtendedLength = 0, FeatureLength = 0;
  std::array<int, 16> PortLength{};  // [1..15]
  quint8 ModuleId = 0;               // byte 48 of the basic block
  bool RelayFound = false;
};
extern TConfigRead LastConfigRead;

// Request bytes 1 and 2: service class 1, read configuration.
void InitReadRequest(core::Pole2048 &request);
// The first read request (20 bytes) for network address Na.
core::Pole2048 FirstReadRequest(quint16 na);

// Decodes Reply[Pos..Length] (1-based) into LastConfigRead and the raw
// blocks. A section that claims more bytes than the reply holds ends the
// walk.
void DecodeConfigSections(const quint8 *reply, int length, int pos, TConfigRead &out);

// Sends the first read request to TargetIa and decodes the reply; False
// (after the engine's message when ShowMessages) when it was not answered
// without error.
bool ReadConfigFromStation(quint8 addressing, bool showMessages);

}  // namespace params
