/*
 * Brings a stored configuration reply back into the global station image by running it through the
 * decoder for replies. DecodeStoredConfiguration fills the reply buffer, the basic block and the
 * image; UnpackExtConf and StoredSerialNumber read that shared state, so they need a successful
 * decode first. ServiceNetworkFileName depends only on its argument and the folder settings.
 */
#include "maintenance/serviceconfig.h"

#include <algorithm>

#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/singleinstance.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "maintenance/servicedata.h"
#include "network/tdbxml.h"
#include "params/configread.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/stationimage.h"

namespace maintenance {

namespace {
using core::Tr;

// Class, code, the two stamp bytes and at least one section header.
constexpr int kMinReply = 6;
}  // namespace

bool DecodeStoredConfiguration(const QByteArray &params, QString *error) {
  using namespace params;
  qlink::TLinkState &st = qlink::State();
  const int length = int(qMin<qsizetype>(params.size(), qlink::ReplyBufferSize));
  // A record refused here leaves the image as it was; one refused as damaged further down has
  // already overwritten it.
  if (length < kMinReply || quint8(params[0]) != 0x01 || quint8(params[1]) != 0x05) {
    if (error) *error = Tr("The record holds no station configuration.");
    return false;
  }
  ResetImageState();
  DbStoreState().ImageFromRecord = false;
  st.ReplyBuffer.fill(0);
  // The buffer is filled from index 1, so params[53] lands in ReplyBuffer[54], which exists only
  // from a length of 54.
  std::copy_n(reinterpret_cast<const quint8 *>(params.constData()), length, st.ReplyBuffer.begin() + 1);
  st.ReplyLength = quint16(length);
  // The module decides the ports; the read takes it from the same place.
  if (length >= 54) BasicConfigBlock[ModuleTypeIdByte - 1] = st.ReplyBuffer[54];
  for (int i = 1; i <= MaxAddrEntries; ++i) {
    StationImage.AddrNa[size_t(i)] = 0x8200;
    StationImage.AddrIa[size_t(i)] = 0;
  }
  bool relayFound = false;
  TInfoBC info;
  if (DecodeConfigReply(relayFound, info) != TDecodeResult::Complete) {
    if (error) *error = Tr("The stored configuration is damaged.");
    return false;
  }
  // Taken over only now, so a damaged reply leaves the previous BcInfo in place.
  BcInfo = info;
  ReadModuleId = BasicConfigBlock[ModuleTypeIdByte - 1];
  DecodeAddrTable();
  return true;
}

void UnpackExtConf(const QByteArray &packed, network::TDBXML &db) {
  using namespace params;
  db.Clear();
  db.SetActive(true);
  db.Append();
  db.Edit();
  db.SetPol("VF", "MODUL", QString::number(BasicConfigBlock[ModuleTypeIdByte - 1]));
  CurrentExtConfigView().WriteModulePortsToDbxml(db, true, false);
  // Comes last, so that the stored texts are written over the ports just set up from the image.
  UnpackExtConfEntries(packed, db);
}

// The highest byte comes first: 1, 2, 3 gives 0x010203, which is 66051.
quint32 StoredSerialNumber() {
  const auto &b = params::BasicConfigBlock;
  return quint32(b[8]) << 16 | quint32(b[9]) << 8 | b[10];
}

QString ServiceNetworkFileName(const QString &serialCell) {
  const QString serial = serialCell.trimmed();
  // Digits alone keep path separators and dots out of the file name.
  if (serial.isEmpty() || serial.size() > 10 ||
      !std::all_of(serial.begin(), serial.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
    return {};
  QString folder = core::NormalizeDir(core::Settings.Adresare.DBF);
  if (folder.isEmpty()) folder = core::ProgramFolderWithSlash();
  return folder + serial + QStringLiteral(".DBR");
}

}  // namespace maintenance
