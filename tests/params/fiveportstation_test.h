#pragma once
// A station of more than three ports, whose configuration takes two read
// requests, that refuses the second one for want of its password.

#include <QList>

#include "params/moduletable.h"
#include "support/simconfig.h"
#include "support/stationsim.h"

namespace paramstest {

// Adds module 60, five serial ports and no Ethernet port, described by
// QX-300B's files, and makes Station one of it.
inline bool AddFivePortStation(testsupport::SimConfig &station) {
  params::TModuleEntry five = params::ModuleTable[size_t(params::FindModuleEntry(24) - 1)];
  five.idmod.PoleId = {60};
  five.idmod.PocetModulu = 1;
  five.com = 5;
  five.eth = 0;
  station.basic = QByteArray(200, '\0');
  station.basic[47] = 60;
  return params::AddModuleEntry(five);
}

// The read handler: Station answers at Ia, except that the request from
// section 0x24 on is refused with "invalid password"; any other station keeps
// silent. Every request's station is noted in Asked. Station and Asked must
// outlive the handler.
inline testsupport::StationSim::Handler RefusingSecondRead(const testsupport::SimConfig &station, quint16 ia,
                                                           QList<quint16> &asked) {
  return [&station, &asked, ia](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    asked << r.frame.address.dest;
    if (r.frame.address.dest != ia) return std::nullopt;
    if (r.frame.data.size() > 2 && quint8(r.frame.data[2]) == 0x24) return QByteArray::fromHex("01055aa508");
    return station.answer(r.frame.data);
  };
}

}  // namespace paramstest
