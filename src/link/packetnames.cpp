/*
 * Gives readable names to service and generated messages and builds the one-line description of a
 * packet. The English texts are registered under resource numbers, and FillPacketNames loads them
 * back by number into four tables, one for each pairing of message kind and direction.
 * TPacket::ToStr picks a table by the packet's class and its Reply flag and looks the type up
 * there. Before the tables are filled, or after ClearPacketNames, the lookups return empty strings
 * and ToStr writes the type as an unknown number instead.
 */
#include "link/packetnames.h"

#include <QStringList>
#include <array>

#include "core/resstrings.h"
#include "core/startup.h"
#include "link/packet.h"

namespace qlink {

namespace {

// Resource numbers: table base + slot.
constexpr int resRequestBase = 64200;
// The bases must stay far enough apart for their slots. Service requests use 64201..64254 and
// responses 64301..64354; generated commands use 64401..64425 and their responses start at 64451,
// so more than 50 generated slots would run into the next table.
constexpr int resResponseBase = 64300;
constexpr int resGenCommandBase = 64400;
constexpr int resGenResponseBase = 64450;

// Gaps in the numbering are meant to be there for slots without a text: request 14 has none
// although response 14 does, and request 9 has no response partner. A new entry must keep its slot
// within ServiceNameSlots or GeneratedNameSlots, because FillPacketNames loads no slot beyond
// them.
constexpr core::ResStringEntry kNames[] = {
    {resRequestBase + 1, u"old statistic request"},
    {resRequestBase + 2, u"ping request"},
    {resRequestBase + 3, u"reading/setting real time clock"},
    {resRequestBase + 4, u"statistic request"},
    {resRequestBase + 5, u"modem configuration request"},
    {resRequestBase + 6, u"store modem configuration"},
    {resRequestBase + 7, u"relay table request"},
    {resRequestBase + 8, u"neighbour table request"},
    {resRequestBase + 9, u"monitoring on/off"},
    {resRequestBase + 10, u"firmware upload - command"},
    {resRequestBase + 11, u"Reset"},
    {resRequestBase + 12, u"QELINST link up"},
    {resRequestBase + 13, u"reading/setting ALIAS"},
    {resRequestBase + 15, u"CIO calibration"},
    {resRequestBase + 16, u"change password"},
    {resRequestBase + 17, u"modem configuration request with password"},
    {resRequestBase + 18, u"store modem configuration with password"},
    {resRequestBase + 19, u"port statistic request"},
    {resRequestBase + 20, u"start transmitting without modulation"},
    {resRequestBase + 21, u"start transmitting with random modulation"},
    {resRequestBase + 22, u"stop transmitting"},
    {resRequestBase + 23, u"start receive signal strength measuring"},
    {resRequestBase + 24, u"stop receive signal strength  measuring"},
    {resRequestBase + 25, u"connection set up"},
    {resRequestBase + 26, u"DNS login request"},
    {resRequestBase + 27, u"BER measuring request"},
    {resRequestBase + 28, u"TELOD Slave table request"},
    {resRequestBase + 29, u"TELOD Master table request"},
    {resRequestBase + 30, u"store TELOD Master table"},
    {resRequestBase + 31, u"AT command tunneling"},
    {resRequestBase + 32, u"Watch Dog reset description request"},
    {resRequestBase + 34, u"GPRS signal level request"},
    {resRequestBase + 35, u"GSM signal quality measurement"},
    {resRequestBase + 36, u"packet error measurement request"},
    {resRequestBase + 37, u"regular neighbour table request"},
    {resRequestBase + 38, u"spectral analyse request"},
    {resRequestBase + 39, u"journal request"},
    {resRequestBase + 43, u"GSM module baud rate autodetection request"},
    {resRequestBase + 46, u"radio module diagnostic request "},
    {resRequestBase + 49, u"external protocol configuration request"},
    {resRequestBase + 50, u"external protocol configuration write request"},
    {resRequestBase + 51, u"RF calibration"},
    {resRequestBase + 52, u"eye diagram testing on/off"},
    {resRequestBase + 53, u"cable connected station addresses request"},
    {resRequestBase + 54, u"complete ARET request"},

    {resResponseBase + 1, u"old statistic"},
    {resResponseBase + 2, u"ping response"},
    {resResponseBase + 3, u"real time clock"},
    {resResponseBase + 4, u"statistic"},
    {resResponseBase + 5, u"modem configuration"},
    {resResponseBase + 6, u"modem configuration ACK"},
    {resResponseBase + 7, u"aut. retranslating table"},
    {resResponseBase + 8, u"neighbour table"},
    {resResponseBase + 10, u"firmware upload - response"},
    {resResponseBase + 12, u"QELINST link up ACK"},
    {resResponseBase + 13, u"ALIAS"},
    {resResponseBase + 14, u"remote monitoring data"},
    {resResponseBase + 15, u"CIO calibration result"},
    {resResponseBase + 16, u"password change acknowledge"},
    {resResponseBase + 17, u"modem configuration with password"},
    {resResponseBase + 18, u"modem configuration with password ACK"},
    {resResponseBase + 19, u"port statistic"},
    {resResponseBase + 25, u"connection confirmation"},
    {resResponseBase + 26, u"DNS login ACK"},
    {resResponseBase + 27, u"BER result"},
    {resResponseBase + 28, u"TELOD Slave table"},
    {resResponseBase + 29, u"TELOD Master table"},
    {resResponseBase + 30, u"TELOD Master table setting ACK"},
    {resResponseBase + 31, u"AT command response tunneling"},
    {resResponseBase + 32, u"list of Watch Dog reset description"},
    {resResponseBase + 33, u"service error"},
    {resResponseBase + 34, u"GPRS signal level"},
    {resResponseBase + 35, u"GSM signal quality"},
    {resResponseBase + 36, u"packet error measurement result"},
    {resResponseBase + 37, u"regular neighbour table"},
    {resResponseBase + 38, u"spectral analyse result"},
    {resResponseBase + 39, u"journal"},
    {resResponseBase + 46, u"radio module diagnostic"},
    {resResponseBase + 49, u"external protocol configuration"},
    {resResponseBase + 50, u"external protocol configuration write acknowledge"},
    {resResponseBase + 51, u"RF calibration result"},
    {resResponseBase + 52, u"eye diagram testing on/off acknowledge"},
    {resResponseBase + 53, u"cable connected station addresses"},
    {resResponseBase + 54, u"complete ARET"},

    {resGenCommandBase + 1, u"unique number request"},
    {resGenCommandBase + 3, u"local relay table request"},
    {resGenCommandBase + 4, u"CIO state query"},
    {resGenCommandBase + 5, u"CIO operation"},
    {resGenCommandBase + 6, u"break"},
    {resGenCommandBase + 7, u"RIO state query"},
    {resGenCommandBase + 8, u"data to RIO"},
    {resGenCommandBase + 10, u"station activation request"},
    {resGenCommandBase + 11, u"IP table request V1"},
    {resGenCommandBase + 12, u"DNS login V1"},
    {resGenCommandBase + 13, u"traffic statistic request"},
    {resGenCommandBase + 14, u"terminal login"},
    {resGenCommandBase + 15, u"IP table request V2"},
    {resGenCommandBase + 16, u"DNS login V2"},
    {resGenCommandBase + 17, u"DNS login V3"},
    {resGenCommandBase + 18, u"IP table request V3"},
    {resGenCommandBase + 19, u"packet error measurement request"},
    {resGenCommandBase + 20, u"sending SMS"},

    {resGenResponseBase + 1, u"unique number"},
    {resGenResponseBase + 2, u"Error"},
    {resGenResponseBase + 3, u"local relay table"},
    {resGenResponseBase + 4, u"CIO state"},
    {resGenResponseBase + 5, u"CIO state"},
    {resGenResponseBase + 7, u"RIO state"},
    {resGenResponseBase + 8, u"data from RIO"},
    {resGenResponseBase + 10, u"activation ACK or NACK"},
    {resGenResponseBase + 11, u"IP table V1"},
    {resGenResponseBase + 12, u"DNS login acknowledge V2"},
    {resGenResponseBase + 13, u"traffic statistic"},
    {resGenResponseBase + 15, u"IP table V2"},
    {resGenResponseBase + 16, u"DNS login acknowledge V2"},
    {resGenResponseBase + 17, u"DNS login acknowledge V3"},
    {resGenResponseBase + 18, u"IP table V3"},
    {resGenResponseBase + 19, u"BER measuring"},
    {resGenResponseBase + 20, u"confirmation of sending SMS message"},
    {resGenResponseBase + 21, u"receiving SMS"},
    {resGenResponseBase + 25, u"received signal actual level"},
};

// Each array has one element more than its slots, so a slot number is used directly as the index.
// Element 0 is never filled.
struct Tables {
  std::array<QString, ServiceNameSlots + 1> requests;
  std::array<QString, ServiceNameSlots + 1> responses;
  std::array<QString, GeneratedNameSlots + 1> genCommands;
  std::array<QString, GeneratedNameSlots + 1> genResponses;
};

// The one set of tables, built on the first call. It is returned by reference, so filling and
// clearing change the same object that the lookups read.
Tables &names() {
  static Tables t;
  return t;
}

// Bounds check for the lookups. N includes the unused element 0, so a generated table with N = 26
// accepts slots 1..25, while 0, 26 or a negative slot gives an empty string.
template <size_t N>
QString slotOf(const std::array<QString, N> &table, int slot) {
  return slot >= 1 && slot < int(N) ? table[size_t(slot)] : QString();
}

// The digit count is a minimum width, filled with zeros on the left: 0x5 with 2 digits gives "05",
// and a longer value is not cut.
QString hexUpper(uint value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Stands in for a missing name: type 0x0123 with 4 digits and no reply gives "unknown type 0123 -
// command".
QString unknownType(uint type, int digits, bool reply) {
  return QStringLiteral("unknown type ") + hexUpper(type, digits) + QStringLiteral(" - ") +
         (reply ? QStringLiteral("response") : QStringLiteral("command"));
}

void addStrings() {
  // The initializer of a static local runs once, so the texts are registered a single time even
  // when FillPacketNames is called again.
  static const bool added = [] {
    core::AddResStrings(kNames);
    return true;
  }();
  (void)added;
}

}  // namespace

// Registers the texts before it loads any of them, as LoadResString looks them up by number. Slots
// 1 to the last are all overwritten, so the tables can be filled again after a clear.
void FillPacketNames() {
  addStrings();
  Tables &t = names();
  for (int i = 1; i <= ServiceNameSlots; ++i) {
    t.requests[size_t(i)] = core::LoadResString(resRequestBase + i);
    t.responses[size_t(i)] = core::LoadResString(resResponseBase + i);
  }
  for (int i = 1; i <= GeneratedNameSlots; ++i) {
    t.genCommands[size_t(i)] = core::LoadResString(resGenCommandBase + i);
    t.genResponses[size_t(i)] = core::LoadResString(resGenResponseBase + i);
  }
}

// Puts fresh empty tables in place of the old ones. The lookups can still be called afterwards and
// then return empty strings.
void ClearPacketNames() { names() = Tables{}; }

void RegisterPacketNamesModule() {
  core::RegisterModule(core::modQel98, QStringLiteral("cQel98"), &FillPacketNames, &ClearPacketNames);
}

// The lookups return a QString by value, so a name already handed out stays valid when the tables
// are cleared or refilled.
QString ServiceRequestName(int slot) { return slotOf(names().requests, slot); }
QString ServiceResponseName(int slot) { return slotOf(names().responses, slot); }
QString GeneratedCommandName(int slot) { return slotOf(names().genCommands, slot); }
QString GeneratedResponseName(int slot) { return slotOf(names().genResponses, slot); }

// --- the description of a packet

QString TPacket::ToStr(quint16 MaxData, bool LowerCase) const {
  QString s;
  // The message classes are siblings, so at most one cast succeeds. A TDataPacket and a plain
  // TPacket match none of them and end up as "Data message".
  if (auto *sp = dynamic_cast<const TServicePacket *>(this)) {
    // The top bit marks a response and is taken off, so 0x8102 and 0x0102 both lead to slot 2.
    // Which of the two tables is read depends on Reply, not on that bit.
    const quint16 type = sp->GetType() & 0x7FFF;
    QString name;
    // Only class byte 1 has names, that is types 0x0101..0x0136 for the 54 slots. Another class
    // leaves the name empty and falls through to the unknown text.
    if (type >= 0x0101 && type <= 0x0100 + ServiceNameSlots)
      name = sp->Reply ? ServiceResponseName(type - 0x0100) : ServiceRequestName(type - 0x0100);
    if (name.isEmpty()) name = unknownType(type, 4, sp->Reply);
    s = QStringLiteral("Service message (") + name + u')';
  } else if (auto *gp = dynamic_cast<const TGeneratedPacket *>(this)) {
    // The first data byte is the slot itself and needs no range check here, because slotOf returns
    // an empty string for 0 or anything above 25.
    const quint8 type = gp->GetType();
    QString name = gp->Reply ? GeneratedResponseName(type) : GeneratedCommandName(type);
    if (name.isEmpty()) name = unknownType(type, 2, gp->Reply);
    s = QStringLiteral("Generated message (") + name + u')';
  } else if (dynamic_cast<const TControlPacket *>(this)) {
    s = QStringLiteral("Control message");
  } else {
    s = QStringLiteral("Data message");
  }

  // GetAddressMode never returns amAuto, so the default branch stands for amNetBase.
  switch (GetAddressMode()) {
    case TAddressMode::amNetLarge:
      s += QStringLiteral(", LSrc: %1, LDest: %2").arg(SrcLargeLog).arg(DestLargeLog);
      break;
    case TAddressMode::amNetExt:
      // Networks are shown in hex and logs in decimal, for example ", Src: 5000:1, Dest: 5001:12".
      s += QStringLiteral(", Src: %1:%2, Dest: %3:%4")
               .arg(hexUpper(SrcNet, 4))
               .arg(SrcLog)
               .arg(hexUpper(DestNet, 4))
               .arg(DestLog);
      break;
    case TAddressMode::amUni:
      // amUni can also be set by hand on a packet whose path is empty; the line then has no
      // address part.
      if (UniPath.Count() > 0) s += QStringLiteral(", Uni: ") + UniPath.ToStr(QStringLiteral("->"));
      break;
    default:
      s += QStringLiteral(", Src: %1, Dest: %2").arg(SrcLog).arg(DestLog);
      break;
  }
  s += QStringLiteral(", PIN: %1, DataLen: %2").arg(PIN).arg(DataLen());
  if (DataLen() != 0 && MaxData != 0) {
    // DataLen in the text is the full length even when fewer bytes are listed. MaxData 0 leaves
    // the data part out altogether.
    const int shown = qMin<int>(DataLen(), MaxData);
    s += QStringLiteral(", Data: ");
    for (int i = 0; i < shown; ++i) {
      s += hexUpper(Data[size_t(i)], 2);
      // The comma is left off only after the packet's real last byte, not after the last one
      // shown. Two bytes in full give "01,02"; five bytes with MaxData 3 give "01,02,03,...".
      if (i != DataLen() - 1) s += u',';
    }
    if (MaxData < DataLen()) s += QStringLiteral("...");
  }
  // Only the first letter changes, so the names and hex digits keep their case.
  if (LowerCase && !s.isEmpty()) s[0] = s[0].toLower();
  return s;
}

}  // namespace qlink
