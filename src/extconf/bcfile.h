#pragma once
// A block configuration's values in a file: a one-record plain XML network
// database whose section "P1" (a port's block) or "VF" (the basic part's)
// holds one field per value, named as the block names it.

#include <QString>

#include "params/stanconfdata.h"

namespace network {
class TDBXML;
}

namespace extconf {

// MpfIx is the block's description list in ParamFiles.
bool ExportUniBcXml(const params::TStanConfData &block, int mpfIx, const QString &fileName, QString *error);
// Replaces Block by a new one of the same ids, its defaults overwritten by
// the file's values. False (Block untouched) when the file cannot be read.
bool ImportUniBcXml(const QString &fileName, int mpfIx, params::TStanConfData &block, QString *error);
bool BcInstanceExists(network::TDBXML &db, const QByteArray &section, int mpfIx, int instance,
                      quint16 bcType);

}  // namespace extconf
