#pragma once
// Reading a station's whole configuration over the link into the raw
// blocks, StationImage and BcInfo, and the decoding of the read replies.
// The decoders are pure walks over reply bytes (from 1: class, code, two
// stamp bytes, sections); a section that runs past the reply is refused.

#include <QString>
#include <QtGlobal>

#include "core/arrayofbyte.h"
#include "params/stationimage.h"

namespace network {
class TDBXML;
}

namespace params {

// What the read needs of the extended configuration windows (installed by
// them at start-up; without them no protocol carries one).
class ExtConfigView {
 public:
  virtual ~ExtConfigView() = default;
  virtual bool HasExtConfig(quint16 /*protocolId*/) const { return false; }
  virtual bool WriteModulePortsToDbxml(network::TDBXML & /*db*/, bool /*fromImage*/, bool /*flag*/) {
    return false;
  }
  virtual bool ReadAllExtConfigs(network::TDBXML & /*db*/) { return false; }
};
void SetExtConfigView(ExtConfigView *view);
ExtConfigView &CurrentExtConfigView();

// Unanswered block configuration requests in a row after which the read
// gives up.
constexpr int MaxBcReadFailures = 3;

enum class TDecodeResult { Complete, Bad };

bool ReadConfigFromStation(quint8 addressing, bool showMessages, network::TDBXML *extDb);

void InitReadRequest(core::Pole2048 &request);
// The first request (20 bytes) and the second for ports 4..N.
int BuildFirstReadRequest(core::Pole2048 &request, quint16 activeNa);
int BuildSecondReadRequest(core::Pole2048 &request, int portCount);

// Over the link's ReplyBuffer and ReplyLength.
TDecodeResult DecodeConfigReply(bool &relayFound, TInfoBC &info);
TDecodeResult DecodeConfigSections(quint16 &pos, bool &relayFound, TInfoBC &info);
// Over given reply bytes (reply[1] is the class byte).
TDecodeResult DecodeConfigReply(const quint8 *reply, int replyLength, bool &relayFound, TInfoBC &info);
TDecodeResult DecodeConfigSections(const quint8 *reply, int replyLength, quint16 &pos, bool &relayFound,
                                   TInfoBC &info);
// One record of a 0x90 section at Pos; False on an index error or a
// record that does not fit the reply.
bool DecodeBcRecords(const quint8 *reply, int replyLength, quint16 &pos, TInfoBC &info);
bool CheckBcCrc(const TStanConfData &block);

void CollectBcItems(int fromPort, int toPort, TInfoBC &info, bool fillDefaults, bool &added);
int CountBcConfigurations();
void ReportBcReadResult(const TInfoBC &info, bool show);
// The message ReportBcReadResult shows; empty for none.
QString BcReadResultText(const TInfoBC &info);

}  // namespace params
