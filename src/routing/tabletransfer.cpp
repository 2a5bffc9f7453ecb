/*
 * Writes routing or relay tables from the database into stations over the link, for one station or
 * for each selected one. A station is first read and then written, because every write request
 * carries the ReadStamp held in the image. For routing tables the database version is set aside in
 * SavedRouteTables before the read and is what gets sent, while RouteTables is given over to the
 * read. DataRetrTab chooses between the two kinds of table, ByloEsc ends the run, and the outcome
 * of each station feeds a summary at the end.
 */
#include "routing/tabletransfer.h"

#include <QCoreApplication>
#include <cmath>

#include "core/activenaia.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/requestengine.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "params/checkwritereply.h"
#include "params/configread.h"
#include "params/imagefromdb.h"
#include "params/portprotocol.h"
#include "params/stationimage.h"
#include "routing/relaytables.h"
#include "routing/routingtables.h"

namespace routing {

namespace {

using core::Tr;

params::TProm98 &image() { return params::StationImage; }

// Rounds a fraction to whole percent, so 1 of 3 gives 33.
int percent(double value) { return int(std::lround(value * 100)); }

// The position moves before the byte is stored, so a request starts at index 1 and pos is at the
// same time its length.
void put(core::Pole2048 &r, int &pos, quint8 b) { r[size_t(++pos)] = b; }

quint8 addressing() { return quint8(core::Settings.DruhAdresovani); }

}  // namespace

// After the four leading bytes each port adds 0x30 + port, the table length and the table, so port
// 2 with 01 FF 90 03 adds 32 04 01 FF 90 03. A result of 0 means that the tables do not fit and
// nothing may be sent. With no port to write the result is 4, the leading bytes alone.
int BuildRoutingWriteRequest(core::Pole2048 &r, int ports) {
  int pos = 0;
  put(r, pos, 0x01);
  put(r, pos, 0x06);
  put(r, pos, image().ReadStamp[0]);
  put(r, pos, image().ReadStamp[1]);
  for (int p = 1; p <= qMin(ports, params::PortConfigBlockCount); ++p) {
    // The two arrays play different parts: RouteTables tells which ports take part,
    // SavedRouteTables supplies the bytes.
    if (!image().RouteTables[size_t(p)].Exist) continue;
    const params::TDataST1 &t = image().SavedRouteTables[size_t(p)];
    // The 2 stands for the port code and the length byte in front of the table.
    if (pos + 2 + t.Delka > MaxRequestLength) return 0;
    put(r, pos, quint8(0x30 + p));
    put(r, pos, t.Delka);
    for (int i = 1; i <= t.Delka; ++i) put(r, pos, t.Data[size_t(i)]);
  }
  return pos;
}

int BuildRelayWriteRequest(core::Pole2048 &r, quint8 flags, quint16 na, const QByteArray &relayBytes) {
  // The section length byte holds n + 5.
  if (relayBytes.size() > MaxRelayBytes) return 0;
  int pos = 0;
  // Five bytes stand between the length byte and the relay data: NA, flags and NA again, high byte
  // first. Four relay bytes therefore give a section length of 9. Of the flags only RelayAutoFlag
  // is let through.
  for (quint8 b : {quint8(0x01), quint8(0x06), image().ReadStamp[0], image().ReadStamp[1], quint8(0x40),
                   quint8(relayBytes.size() + 5), quint8(na >> 8), quint8(na), quint8(flags & RelayAutoFlag),
                   quint8(na >> 8), quint8(na)})
    put(r, pos, b);
  for (char c : relayBytes) put(r, pos, quint8(c));
  return pos;
}

// A table must end in FF 90 and an ID of at most 32, otherwise it is replaced whole by the empty
// table 01 FF 90 00 and its groups are lost. This has to run before the tables are copied to
// SavedRouteTables, since that copy is sent.
void EnsureRoutingTablesValid(int ports) {
  for (int p = 1; p <= qMin(ports, params::PortConfigBlockCount); ++p) {
    params::TDataST1 &t = image().RouteTables[size_t(p)];
    const int n = t.Delka;
    // The length is tested first, as the bytes at n - 2 and n - 1 exist only in a longer table.
    if (n <= 3 || t.Data[size_t(n - 2)] != 0xFF || t.Data[size_t(n - 1)] != 0x90 || t.Data[size_t(n)] > 32) {
      t.Data[1] = 0x01, t.Data[2] = 0xFF, t.Data[3] = 0x90, t.Data[4] = 0x00;
      t.Delka = 4;
    }
  }
}

// Compares all port slots, not only those of the current module. Lengths are compared first, so
// the byte comparison covers the same stretch of both tables; Data[0] is not part of a table and
// is left out.
bool RoutingTablesUnchanged() {
  for (int p = 1; p <= params::PortConfigBlockCount; ++p) {
    const params::TDataST1 &a = image().RouteTables[size_t(p)];
    const params::TDataST1 &b = image().SavedRouteTables[size_t(p)];
    if (a.Delka != b.Delka) return false;
    if (!std::equal(a.Data.begin() + 1, a.Data.begin() + 1 + a.Delka, b.Data.begin() + 1)) return false;
  }
  return true;
}

// SavedRouteTables is copied before the station is read, so its Pozadovana values are older than
// those in RouteTables. This brings them over without touching the tables to be sent.
void CopyRequestedFlags() {
  for (int p = 1; p <= params::PortConfigBlockCount; ++p)
    image().SavedRouteTables[size_t(p)].Pozadovana = image().RouteTables[size_t(p)].Pozadovana;
}

// The flags of all ports are cleared before asking, so nothing from an earlier station or attempt
// makes a port look present. Only a reply decoded as Complete counts as success; anything less is
// False, and serveStation may ask again.
bool ReadRoutingTablesFromStation(int ports) {
  for (int p = 1; p <= params::PortConfigBlockCount; ++p) {
    image().RouteTables[size_t(p)].Pozadovana = false;
    image().RouteTables[size_t(p)].Exist = false;
  }
  core::Pole2048 request{};
  params::InitReadRequest(request);
  // The port codes start at index 3, after the first two bytes of the request.
  int pos = 2;
  for (int p = 1; p <= qMin(ports, params::PortConfigBlockCount); ++p) put(request, pos, quint8(0x30 + p));
  qlink::TLinkState &st = qlink::State();
  const quint8 result =
      qlink::SendRequest(true, addressing(), st.TargetIa, request, quint16(pos), TableWriteControl);
  if (result == qlink::NoReply) return false;
  bool known = false, ok = false;
  QString text;
  quint16 code = 0;
  qlink::EvaluateReply(true, known, ok, text, code, false);
  if (!ok) return false;
  bool relayFound = false;
  params::TInfoBC info;
  return params::DecodeConfigReply(relayFound, info) == params::TDecodeResult::Complete;
}

namespace {

bool sendWrite(const core::Pole2048 &request, int length) {
  const quint8 reply = qlink::SendRequest(false, addressing(), qlink::State().TargetIa, request,
                                          quint16(length), TableWriteControl);
  // No reply is judged too: the user is told that no confirmation came.
  bool ok = false;
  quint16 code = 0;
  params::CheckWriteReply(reply, ok, false, code, false);
  // A write the user stopped or skipped is not the station's failure.
  if (!ok && !core::StopRequest && !core::SkipStation) qlink::WriteLog(Tr("Comm. error."));
  return ok;
}

}  // namespace

// Plays the answer sound itself, whereas for SendRelayTable the caller does so.
bool SendRoutingTables(int ports) {
  core::Pole2048 request{};
  const int length = BuildRoutingWriteRequest(request, ports);
  if (length == 0) {
    qlink::WriteLog(Tr("Routing table too long."));
    return false;
  }
  const bool ok = sendWrite(request, length);
  if (ok) core::PlaySoundAnswer();
  return ok;
}

bool SendRelayTable(quint8 flags, quint16 na, const QByteArray &relayBytes) {
  core::Pole2048 request{};
  const int length = BuildRelayWriteRequest(request, flags, na, relayBytes);
  if (length == 0) {
    qlink::WriteLog(Tr("Relay table too long."));
    return false;
  }
  // The image takes over the relay table only after the write is confirmed, so after a failure it
  // still holds the previous one.
  if (!sendWrite(request, length)) return false;
  params::TRelayRec &t = image().RelayTables[1];
  t.Flags = flags & RelayAutoFlag;
  t.Count = quint8(relayBytes.size());
  for (int i = 0; i < relayBytes.size(); ++i) t.Data[size_t(i + 1)] = quint8(relayBytes[i]);
  return true;
}

// Works on the current database record, so the caller must have moved to the station's record
// before. The table is looked up by the active NA.
bool SendRelayTableFromDb(network::TDBXML &db) {
  LoadRelayTablesFromDb(db);
  params::ValidateRelayRecords();
  const quint16 na = network::Net().ActiveNa;
  int index = 0;
  quint8 flags = 0;
  QByteArray bytes;
  if (params::FindRelayRecord(na, index)) {
    const QByteArray &r = params::RelayTableList[index];
    flags = quint8(r[1]) & RelayAutoFlag;
    // The first four bytes and the last one are not table data, so a record of 9 bytes gives 4.
    // Six is the smallest size that leaves any.
    if (r.size() >= 6) bytes = r.mid(4, r.size() - 5);
  } else {
    // A station without a record for this NA still gets a table: these four bytes, with flags 0.
    bytes = QByteArray("\xFF\x86\xFF\x80", 4);
  }
  return SendRelayTable(flags, na, bytes);
}

void TTableTransfer::gotoRecord(int station) {
  if (!db_.Active()) db_.SetActive(true);
  // Stations are numbered from 1, so station 1 is the first record itself and needs a move of 0.
  db_.First();
  db_.MoveBy(station - 1);
}

// True needs both a successful read and a successful write. A routing table that already matches
// counts as written.
bool TTableTransfer::serveStation(int s) {
  const std::optional<quint16> ia = core::ActiveNaIaOfRow(s);
  qlink::State().TargetIa = ia.value_or(0);
  // A station with no address in the active network would have its tables
  // read from and written into the station on the cable. Serial-number
  // addressing reaches it by its path.
  const bool reachable = ia || core::Settings.DruhAdresovani == core::Uni;
  bool readOk = false, written = false;
  add(Tr("Station configuration ") + core::GetStationDisplayText(s));
  // A skip asked for at the previous station must not carry over to this one.
  core::SkipStation = false;
  if (!reachable) {
    // Nothing is asked: the station fails and is named in the summary.
  } else if (DataRetrTab) {
    for (int attempt = 0; attempt < 3 && !readOk && !ByloEsc && !core::SkipStation; ++attempt) {
      // Lets the window take a Cancel or a skip between attempts, which the loop condition then
      // sees.
      QCoreApplication::processEvents();
      readOk = params::ReadConfigFromStation(addressing(), false, nullptr);
    }
  } else {
    gotoRecord(s);
    // The ports are those of the record's module.
    int moduleId = 0;
    db_.GetModuleId(moduleId);
    // The module type goes into the image before EditedModulePorts is asked, as the port count is
    // that of the edited module.
    params::BasicConfigBlock[params::ModuleTypeIdByte - 1] = quint8(moduleId);
    int com = 0, eth = 0;
    params::EditedModulePorts(com, eth);
    ports_ = qMin(com + eth, params::PortConfigBlockCount);
    LoadRoutingTablesFromDb(db_);
    params::LoadRoutingTablesToImage();
    EnsureRoutingTablesValid(ports_);
    // Taken after the tables were made valid and before the read clears flags in RouteTables. This
    // copy is both compared with the station's tables and sent.
    image().SavedRouteTables = image().RouteTables;
    for (int attempt = 0; attempt < 3 && !readOk && !ByloEsc && !core::SkipStation; ++attempt) {
      QCoreApplication::processEvents();
      readOk = ReadRoutingTablesFromStation(ports_);
    }
    if (readOk) CopyRequestedFlags();
  }
  if (view_.SetFunctionState) view_.SetFunctionState(percent(double(visited_) / total_ / 2));
  append(readOk ? Tr("...Done") : Tr("...Error"));
  if (readOk && !ByloEsc) {
    // The read has succeeded, so a skip that came during it no longer applies. Left set, it would
    // also keep sendWrite from logging a failed write.
    core::SkipStation = false;
    add(Tr("Transfer to station") + u' ' + core::GetStationDisplayText(s));
    if (DataRetrTab) {
      for (int attempt = 0; attempt < 3 && !written && !ByloEsc; ++attempt) {
        // SendRelayTableFromDb reads whatever record is current, and the relay branch has not
        // moved to this station before.
        gotoRecord(s);
        written = SendRelayTableFromDb(db_);
        if (written) core::PlaySoundAnswer();
      }
      // Nothing is sent when the station already holds the same tables, and the display gets no
      // further result text.
      append(written ? Tr("...OK") : Tr("...error"));
    } else if (RoutingTablesUnchanged()) {
      written = true;
    } else {
      for (int attempt = 0; attempt < 3 && !written && !ByloEsc; ++attempt)
        written = SendRoutingTables(ports_);
      append(written ? Tr("...OK") : Tr("...error"));
    }
  }
  return readOk && written;
}

void TTableTransfer::UlozVseSmerTabSt(bool vsechny) {
  core::NetworkView &net = core::CurrentNetworkView();
  Failures.clear();
  // The combo box counts from 0 and the stations from 1. With nothing chosen, an index of -1
  // becomes 0, which the loop below does not serve.
  const int remembered = net.StationComboItemIndex() + 1;
  int current = remembered;
  int total = 1;
  quint16 row = 0;
  bool atEnd = false;
  if (vsechny) {
    total = core::CountSelectedStations();
    if (total == 0) {
      core::ShowInfo(Tr("No station."));
      return;
    }
    // Serial-number addressing goes along one set path, so a run over several stations is refused
    // before anything is sent.
    if (core::Settings.DruhAdresovani == core::Uni && total > 1) {
      core::ShowInfo(Tr("Function can not be completed using SNA."));
      return;
    }
    core::NextSelectedStationRow(row, atEnd);
    if (atEnd) return;
    current = row;
    if (view_.SetCurrentRow) view_.SetCurrentRow(current);
  } else if (core::Settings.DruhAdresovani == core::Uni) {
    // The requests go to the chosen station, whatever path is set: the
    // tables served are that station's, not the path's last one's.
    current = qlink::SelectedStationSerial() ? core::FindStationBySn(qint32(qlink::SnPathToSelected().back()))
                                             : net.ModifikovanyObjekt().value_or(0);
  }
  int successes = 0;
  total_ = total;
  for (int c = 1;; ++c) {
    visited_ = c;
    const int s = current;
    // In a run over all stations one with serial number 0 is passed over, and it counts neither as
    // a success nor as a failure.
    if (s >= 1 && !(vsechny && net.StationSerial(s) == 0)) {
      const bool served = serveStation(s);
      if (view_.SetFunctionState) view_.SetFunctionState(percent(double(c) / total));
      if (served) {
        ++successes;
        if (view_.SetSaved) view_.SetSaved(percent(double(successes) / total));
      } else if (Failures.size() < 255) {
        // The list stops at 255 stations. Later failures are still tried and counted as not
        // served, but the summary does not name them.
        Failures.append(s);
      }
    }
    if (!vsechny || ByloEsc) break;
    // The search for the next selected station goes on from the row just handled.
    row = quint16(current);
    core::NextSelectedStationRow(row, atEnd);
    if (atEnd) break;
    current = row;
    if (view_.SetCurrentRow) view_.SetCurrentRow(current);
    // Cancel ends the pause as well.
    if (core::DelayMsUntil(1000, [this] { return ByloEsc; }) || ByloEsc) break;
  }
  // The walk moved the window's current row, so the one chosen before the run is put back.
  if (vsechny && view_.SetCurrentRow) view_.SetCurrentRow(remembered);
  summary(vsechny, successes);
}

// A single failure is enough for the failure report, even if other stations succeeded. With
// neither failures nor successes, as when no station was served, nothing is reported.
void TTableTransfer::summary(bool vsechny, int successes) {
  // A cancelled run reports neither its failures nor a success: the
  // stations after the Cancel were never tried.
  if (ByloEsc) return;
  if (!Failures.isEmpty()) {
    QString list;
    for (int s : std::as_const(Failures)) {
      // Only the log line is kept short: the limit is tested before a name is added, so the text
      // can run past 200 characters by the last one. The window below still gets the full list of
      // failures.
      if (list.size() >= 200) break;
      if (!list.isEmpty()) list += QStringLiteral(", ");
      list += core::GetStationShortcutIaText(s).trimmed();
    }
    if (view_.SetFunctionState) view_.SetFunctionState(100);
    const QString heading = DataRetrTab ? Tr("Relay tables have not been stored to:")
                                        : Tr("Routing tables have not been stored to:");
    qlink::WriteLog(heading + u' ' + list);
    add(heading);
    for (int s : std::as_const(Failures)) add(core::GetStationDisplayText(s));
  } else if (successes > 0) {
    QString message;
    if (vsechny)
      message = DataRetrTab ? Tr("Relay tables have been saved to all stations")
                            : Tr("Routing tables have been stored to all stations");
    else
      message = DataRetrTab ? Tr("Relay table has just been saved.") : Tr("Routing table has been stored");
    message = message.left(80);
    core::PlaySoundEnd();
    if (view_.SetFunctionState) view_.SetFunctionState(100);
    qlink::WriteLog(message);
    if (vsechny) add(message);
  }
}

}  // namespace routing
