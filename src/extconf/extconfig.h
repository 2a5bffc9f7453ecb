#pragma once
// Extended configurations of station ports: which protocols carry one, the
// default blocks, the stored hex form with its check byte, and the routines
// that write a module's ports, addresses and extended configurations into
// a one-record network database.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace network {
class TDBXML;
}

namespace extconf {

// True for the protocol ids whose ports keep an extended configuration.
bool HasExtConfig(quint16 protocolId);

// The protocol's default block as hex text without check byte; Text is
// left as given for any other protocol.
void MakeDefaultExtConf(quint16 protocolId, QString &text);

// Each pair of characters as one hex byte. Odd length: empty. A pair that
// is not hex ends the conversion (Ok false).
QByteArray HexToConfigBytes(const QString &text, bool *ok = nullptr);
// Two upper-case hex digits per byte.
QString ConfigBytesToHex(const QByteArray &bytes);

// CRC-32 of the IEC table blocks: mode 0 computes, mode 1 checks bytes that
// end with their CRC (0 when right). Under 4 bytes: 0xFFFFFFFF.
quint32 IecCrc32(const QByteArray &bytes, int mode);

// Source of the station's data: the station image (FromImage) or the
// current record of the open network database Dbf1.
bool WriteModulePortsToDbxml(network::TDBXML &db, bool fromImage, bool copyExtConf);
bool WriteAddressesToDbxml(network::TDBXML &db, bool fromImage);
bool WritePortExtConfToDbxml(network::TDBXML &db, bool fromImage, bool copyExtConf, int port);

// Installs this subsystem's side of params::ExtConfigView; once at start-up.
void InstallExtConfigView();

}  // namespace extconf
