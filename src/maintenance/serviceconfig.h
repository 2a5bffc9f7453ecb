#pragma once
// A service record's stored configuration brought back: the configuration
// reply decoded into the station image as a read of the station leaves it,
// the one-record database of the ports' extended configurations rebuilt
// from its packed entries, and the name of the network file made of it.

#include <QByteArray>
#include <QString>

namespace network {
class TDBXML;
}

namespace maintenance {

// The reply bytes (class byte first, as a check-in stores them) into
// ReplyBuffer, the raw blocks and the station image. False (with the
// reason) for a reply too short to hold a configuration or one whose
// sections run past its end.
bool DecodeStoredConfiguration(const QByteArray &params, QString *error = nullptr);

// `db` emptied and given one record: the module type of the image, its
// ports as the image has them, then the stored extended configurations.
void UnpackExtConf(const QByteArray &packed, network::TDBXML &db);

// The 24-bit serial number in bytes 9 to 11 of the decoded basic block.
quint32 StoredSerialNumber();

// The network database folder + the serial number + ".DBR"; empty when the
// serial-number cell is not a plain decimal number (it names a file).
QString ServiceNetworkFileName(const QString &serialCell);

}  // namespace maintenance
