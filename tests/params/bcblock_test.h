#pragma once
// Block configurations as the editor keeps them: of a type and ids, with the
// parameters of a loaded description file.

#include <gtest/gtest.h>

#include <QByteArray>

#include "params/bcstorage.h"
#include "params/stanconfdata.h"
#include "params/stationimage.h"

namespace paramstest {

// Gives Block the type and ids and the parameters of the loaded description
// file File (at their defaults with FillDefaults); false where the file does
// not describe it.
inline bool PreassignBcBlock(params::TStanConfData &block, int file, quint16 type, quint16 mainId,
                             quint16 subsId = 0, bool fillDefaults = true) {
  block.SetBcType(type);
  block.SetBcMainId(mainId);
  block.SetBcSubsId(subsId);
  return block.PreassignPar(file, fillDefaults);
}

// The same for a block added to BcInfo (its DataBC.back()), noted as File's.
inline bool AddDescribedBcBlock(int file, quint16 type, quint16 mainId, quint16 subsId = 0,
                                bool fillDefaults = true) {
  params::AddBcBlock(params::BcInfo);
  params::BcInfo.IdxRam.back() = file;
  return PreassignBcBlock(params::BcInfo.DataBC.back(), file, type, mainId, subsId, fillDefaults);
}

// The Ethernet block of static routes (type 7, ids 1 and 0) holding Data,
// framed as a station sends it.
inline params::TStanConfData RoutesBlock(const QByteArray &data) {
  params::TStanConfData d;
  d.SetBcType(7);
  d.SetBcMainId(1);
  d.SetBcSubsId(0);
  d.AssignFromMem(data.constData(), quint32(data.size()));
  EXPECT_TRUE(d.AddFrame());
  return d;
}

}  // namespace paramstest
