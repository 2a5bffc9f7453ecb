/*
 * Keeps one byte image of the module's data, filled by TakeCioAnswer, from which the texts, the
 * output indexes and the write request are worked out. The mask inside that image decides which
 * values count, so an answer has to be taken before the decoders can show anything current.
 * CheckCioPort is a separate path: it builds a read frame, has the link fetch the configuration,
 * lets FindCioPorts search the reply and words the message when the cable's port is not among the
 * matches. Errors shown inside FindCioPorts set told, which keeps CheckCioPort from adding a
 * second message.
 */
#include "diag/cio.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/sendframe.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/seznamparametru.h"

namespace diag {

namespace {

QString tr(const char *text) { return core::TranslateText(QString::fromLatin1(text)); }

// Mask bits in the order the answer carries the input values, and the
// DataCIO pair (its high byte) each goes to.
struct TValueSlot {
  int bit;
  int pos;
};
// The order of the rows is the order of the values on the wire, not of their places in data: bits
// 11 to 13 come last in the answer but go to pairs 17 to 21, below those of bits 8 to 10. Sorting
// by position would mix up the values.
constexpr TValueSlot kSlots[] = {{0, 7},  {1, 9},   {2, 11},  {3, 13},  {4, 15}, {8, 23},
                                 {9, 25}, {10, 27}, {11, 17}, {12, 19}, {13, 21}};

struct TInputInfo {
  int bit;
  int pos;
};
// Indexed by TCioInput, so the rows must stay in the order of that enum: V12 is 5 and finds bit 8
// and pair 23.
constexpr TInputInfo kInputs[CioInputCount] = {{0, 7},  {1, 9},  {2, 11}, {3, 13},
                                               {4, 15}, {8, 23}, {9, 25}, {10, 27}};

// OUT1..OUT5, PWSAV, Battery: their bit in the mask and in the output word.
constexpr int kOutputBits[CioOutputCount] = {0, 1, 2, 3, 4, 7, 6};

// Pos is the place of the high byte; pos + 1 must still lie inside the array.
quint16 pair(const TDataCio &d, int pos) { return quint16((d[size_t(pos)] << 8) | d[size_t(pos + 1)]); }

const TInputInfo &info(TCioInput input) { return kInputs[int(input)]; }

// With n = 0 the result is 0; with n above 4 the leading bytes are shifted out. The bytes 0x12
// 0x34 give 0x1234.
quint32 bigEndian(const quint8 *b, int n) {
  quint32 v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
  return v;
}

}  // namespace

quint16 CioMask(const TDataCio &data) { return pair(data, 1); }
quint16 CioOutputs(const TDataCio &data) { return pair(data, 5); }

bool TakeCioAnswer(const quint8 *answer, int length, TDataCio &data) {
  if (length < 7) return false;
  for (int i = 1; i <= 6; ++i) data[size_t(i)] = answer[i + 1];  // answer[1] is byte 1
  // The mask is read back from data, so the six leading bytes must be copied before this.
  const quint16 mask = CioMask(data);
  int at = 8;
  // A value takes up room in the answer only when its mask bit is set. Mask 0x0101 sends answer
  // bytes 8 and 9 to data[7..8] and bytes 10 and 11 to data[23..24]. If length were 10 the second
  // value would lack its low byte, and neither of its bytes would be stored.
  for (const TValueSlot &s : kSlots) {
    if (!(mask & (1u << s.bit))) continue;
    if (at + 1 > length) break;  // cut short: the rest keep their contents
    data[size_t(s.pos)] = answer[at];
    data[size_t(s.pos + 1)] = answer[at + 1];
    at += 2;
  }
  return true;
}

QString CioRawText(const TDataCio &data, TCioInput input) {
  const TInputInfo &i = info(input);
  if (!(CioMask(data) & (1u << i.bit))) return QStringLiteral("----");
  return QStringLiteral("%1").arg(pair(data, i.pos), 4, 16, QLatin1Char('0')).toUpper();
}

QString CioValueText(const TDataCio &data, TCioInput input) {
  const TInputInfo &i = info(input);
  const QString unit = input == TCioInput::Temp ? QStringLiteral(" \u00B0C") : QStringLiteral(" V");
  if (!(CioMask(data) & (1u << i.bit))) return QStringLiteral("----") + unit;
  const double v = pair(data, i.pos);
  switch (input) {
    case TCioInput::Temp:
      // v is a double, so the division keeps its fraction. The scaled word is in tenths with an
      // offset of 2730: 600 gives 2929.7, less 2730 is 199.7, shown as 20.0.
      return QString::asprintf("%5.1f", (v * 625 / 128 - 2730) / 10) + unit;
    case TCioInput::V12:
    case TCioInput::V230:
      // Full scale 1024 stands for 21.5 here and for 5 in the default case: a raw 256 shows 5.4
      // here, a raw 512 shows 2.5 there.
      return QString::asprintf("%4.1f", v / 1024 * 21.5) + unit;
    default:
      return QString::asprintf("%4.1f", v / 1024 * 5) + unit;
  }
}

// Output must be 0..6, as it indexes kOutputBits unchecked. The last two outputs are not in bit
// order: output 5 is bit 7 and output 6 is bit 6.
int CioOutputIndex(const TDataCio &data, int output) {
  const int bit = kOutputBits[output];
  if (!(CioMask(data) & (1u << bit))) return 2;
  return (CioOutputs(data) >> bit) & 1;
}

int BuildCioWrite(const TDataCio &data, const std::array<int, CioOutputCount> &listIndex,
                  core::Pole2048 &request) {
  request[1] = CioWrite;
  for (int i = 1; i <= 4; ++i) request[size_t(1 + i)] = data[size_t(i)];
  quint8 out = 0;
  // Index 0 and the "absent" index 2 both leave the bit clear. The bits in kOutputBits all lie in
  // 0..7, so one byte holds them.
  for (int o = 0; o < CioOutputCount; ++o)
    if (listIndex[size_t(o)] == 1) out |= quint8(1u << kOutputBits[o]);
  request[6] = out;
  const quint16 mask = CioMask(data);
  int n = 0;
  for (int bit = 0; bit <= 4; ++bit) n += (mask >> bit) & 1;
  for (int k = 0; k < 2 * n; ++k) request[size_t(7 + k)] = data[size_t(6 + k)];
  // With two of the five inputs present the length is 10: request[1..6] and four bytes after them.
  return 6 + 2 * n;
}

// The caller owns the counter and has to put it back to 0 for a new pause, as nothing here does.
// With pauseMs 200 the ticks give 55, 110, 165 and 220: the bar goes off at 110, past the half,
// and the pause ends at 220. A pause of 0 ends on the first tick.
bool CioPauseTick(quint16 &counter, int pauseMs, bool &barOff) {
  // The largest value that is still raised is 65479, which becomes 65534, so the 16-bit counter
  // cannot wrap.
  if (counter < 65480) counter = quint16(counter + 55);
  barOff = counter > pauseMs / 2;
  // The counter stops below 65535; a pause it cannot reach ends there.
  if (counter >= pauseMs || counter >= 65480) {
    barOff = true;
    return true;
  }
  return false;
}

int CioPauseSetting() {
  return std::clamp(core::TextToInt(core::Settings.ParObec.ProdlevaZprav.str()), 0, 65535);
}

// The module number in the reply leads to its address format and parameter file; ADR1 in that file
// tells where the address entries begin, and the module table how many there are.
bool FindCioPorts(const quint8 *answer, int length, QList<int> &ports, bool *told) {
  ports.clear();
  if (told) *told = false;
  if (length < 54) return false;
  const quint32 moduleId = answer[54];
  params::TAddrFormat format;
  if (!params::GetAddrFormat(moduleId, format)) return false;
  QString name;
  int file = 0;
  if (!params::FindOrLoadModuleParFile(params::ModuleParFile, name, moduleId, file, true)) {
    core::ShowError(tr("File can not be loaded") + u' ' + QFileInfo(name).fileName());
    if (told) *told = true;
    return false;
  }
  const params::TEditPar *adr1 = params::FindParam(file, QStringLiteral("ADR1"));
  if (!adr1) {
    // Cut off by a syntax error it is there, and the error is what is told.
    if (params::ParFileWhole(file))
      core::ShowError(tr("Parameter") + u' ' + QStringLiteral("ADR1") + u' ' +
                      tr("Is is not possible to find in file") + u' ' + QFileInfo(name).fileName());
    if (told) *told = true;
    return false;
  }
  // Entries are numbered from 1 and a result of 0 or less means none; the count is then 0 and the
  // loop below does not run.
  const int entry = params::FindModuleEntry(moduleId);
  const int count = entry > 0 ? qMin<int>(params::ModuleTable[size_t(entry - 1)].numaddr, 20) : 0;
  // Formats without a route byte reach every address through port 1.
  const int width = format.NaSize + format.IaSize + (format.RouteMask != 0 ? 1 : 0);
  const qlink::TConnectedStation &cable = qlink::ActiveConnectedStation();
  bool found = false;
  // Pozice counts block bytes, which lie 6 further on in the answer: position 10 is answer[16].
  int at = adr1->Pozice + 6;
  // An entry is read only if its last byte is within length. The loop stops at the cable's own
  // port, so ports is the full list of matches only when the result is False, which is when the
  // message needs it.
  for (int k = 1; k <= count && !found && at + width - 1 <= length; ++k, at += width) {
    const quint16 na = quint16(bigEndian(answer + at, format.NaSize));
    const int route =
        format.RouteMask != 0 ? answer[at + format.NaSize + format.IaSize] & format.RouteMask : 0;
    // The masked route counts from 0 and ports are shown from 1, as with cable.Port below.
    const int port = route + 1;
    if (na != cable.NA) continue;
    ports << port;
    if (cable.Port + 1 == port) found = true;
  }
  return found;
}

void BuildCableConfigRead(core::Pole2048 &frame) {
  // The message number goes into the top three bits of byte 4: 3 gives 0x60, and the cast drops
  // whatever exceeds eight bits, so 8 gives 0 again.
  const quint8 head[] = {0x6D, 0xAB, 0x19, quint8(qlink::State().MessageNumber * 32), 0x03, 0x00, 0x00,
                         0x01, 0x05, 0x10};
  for (int i = 0; i < 10; ++i) frame[size_t(i + 1)] = head[i];
  // The checksum is taken after the ten bytes are in place and stored high byte first.
  const quint16 crc = qlink::FrameCrc16(frame, 10);
  frame[11] = quint8(crc >> 8);
  frame[12] = quint8(crc);
}

bool CheckCioPort() {
  qlink::TLinkState &st = qlink::State();
  st.MatchFlags[0] = 0;
  core::Pole2048 frame{};
  BuildCableConfigRead(frame);
  if (!qlink::ReadLinkedConfiguration(frame, false)) return false;
  QList<int> ports;
  // The reply length is capped at the buffer size, since FindCioPorts trusts the length it is
  // given when it indexes the answer.
  const int length2 = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
  bool told = false;
  if (FindCioPorts(st.ReceivedMessage.data(), length2, ports, &told)) return true;
  // The station's addresses were not read: nothing can be said of them.
  if (told) return false;
  const qlink::TConnectedStation &cable = qlink::ActiveConnectedStation();
  QString text = tr("Function is unavailable, on the port ") + QString::number(cable.Port + 1) +
                 tr(" private network address is not available ") +
                 QStringLiteral("%1").arg(cable.NA, 4, 16, QLatin1Char('0')).toUpper() + u'.';
  if (!ports.isEmpty()) {
    // Ports were collected in the order of the address entries; sorting makes the hint read in
    // rising order, such as "1 or 3".
    std::sort(ports.begin(), ports.end());
    QStringList list;
    for (int p : ports) list << QString::number(p);
    text += u' ' + tr("Connect cable to port ") + list.join(tr(" or ")) + tr(" and start function again.");
  }
  core::ShowError(text);
  return false;
}

}  // namespace diag
