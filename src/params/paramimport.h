#pragma once
// The parameter editor's configuration files: the basic and extended blocks
// (.rf records, .xrf fields), one port (.scc raw, .xsc fields), the CIO
// parameters (.cio, the .rf layout) and the Ethernet parameters (.xeth
// fields). Export builds a file from the station image; import takes a
// file into it through the import masks the grids left; the selective
// "Load" gives the values a file would bring without changing the image.
//
// A file that cannot be read, has a size no form allows or holds a broken
// record changes nothing and says why.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "params/stationimage.h"

namespace network {
class TDBXML;
}

namespace params {

enum class TImportResult {
  Imported,
  ModuleDiffers,  // the file is of another module type: nothing taken
  Bad,            // unreadable or malformed: nothing taken
};

// 0xAA, L, bytes 1..L of the block, a check byte making the record's sum 0.
QByteArray PackRfRecord(const TConfigBlockBytes &block, int len);
// The record at Offset: its L data bytes; False when it does not start
// with 0xAA, runs past the end or its sum is not 0.
bool UnpackRfRecord(const QByteArray &file, int offset, QByteArray &data);

// .rf and .cio: the basic record in a slot of max(254, L1 + 3) bytes, then
// the extended record likewise. False when a block is longer than a record
// can describe (255 bytes).
bool BuildRfFile(QByteArray &out, QString *error);
// Which bytes an .rf or .cio import takes: the basic window's (factory and
// basic parameters that may be imported) or the CIO window's.
enum class TRfKind { Basic, Cio };
// An .rf file of 1..510 bytes: below 255 bytes the raw basic block (the
// module must match; its length becomes the block's), else the records.
// A .cio file: raw up to 224 bytes, no module check.
TImportResult ImportRfBytes(const QByteArray &file, TRfKind kind, QString *error);

// .scc of port Port: the h header bytes at the port's protocol id (9 for a
// serial port, 2 for an Ethernet port), then the port's block.
bool BuildSccFile(int port, QByteArray &out, QString *error);
// h + 1..309 bytes (10 for a serial port, so that an Ethernet port's own
// export of a short block comes back); the port's length becomes size - h.
TImportResult ImportSccBytes(int port, const QByteArray &file, QString *error);
int SccMinSize(int port);

// One-record plain XML files.
bool ExportVfExXml(const QString &fileName, QString *error);
// "VF" and "EX" into the blocks; parameters the file lacks get their
// defaults and are listed as "VF:NAME" in Missing. Parameters of the
// factory window keep their values.
TImportResult ImportVfExXml(const QString &fileName, QStringList *missing, QString *error);
// EcDbf (may be null) gives the protocol id key and "EXTCONF".
bool ExportPortXml(int port, const QString &fileName, network::TDBXML *ecDbf, QString *error);
TImportResult ImportPortXml(int port, const QString &fileName, network::TDBXML *ecDbf, QStringList *missing,
                            QString *error);
bool ExportEthXml(const QString &fileName, QString *error);
// A block configuration the file stores whole (with its marker) that does
// not come out whole keeps what it held and is listed in NotTaken as
// "<row text>: ErrBC…".
TImportResult ImportEthXml(const QString &fileName, QStringList *missing, QString *error,
                           QStringList *notTaken = nullptr);

// Selective import: the value texts, row by row of the basic window (or of
// the port's page), that the file would give; the image stays as it was
// except for what the Parts keep (a port's protocol header and length).
TImportResult LoadBasicSelective(const QByteArray &file, QStringList &values, QString *error);
TImportResult LoadPortSelective(int port, const QByteArray &file, QStringList &values, QString *error);

// Reads an import file whose size must lie in MinSize..MaxSize.
bool ReadImportFile(const QString &path, qint64 minSize, qint64 maxSize, QByteArray &bytes, QString *error);
// The module ids the edited station's module type allows include Id.
bool ModuleIdMatches(quint8 id);

}  // namespace params
