/*
 * Takes a watchdog answer apart into a reset count and eight words, and turns these into lines of
 * text.
 */
#include "diag/watchdog.h"

#include "core/conversions.h"

namespace diag {

bool ParseWatchdogAnswer(const QByteArray &answer, TWatchdogAnswer &out) {
  // A refused answer leaves out untouched.
  if (answer.size() < 20 || quint8(answer[0]) != 0x01 || quint8(answer[1]) != 0x20) return false;
  out.Resets = quint8(answer[2]);
  // Words start at byte 4, high byte first: 0x12 0x34 gives 0x1234. The last ends at byte 19,
  // hence the minimum of 20.
  for (int i = 0; i < 8; ++i)
    out.Words[size_t(i)] = quint16(quint8(answer[4 + 2 * i]) << 8 | quint8(answer[5 + 2 * i]));
  return true;
}

QString WatchdogCauseLine(quint16 word) {
  // Bits 13 and 12 name nothing.
  static const char16_t *names[16] = {u"ARx ",  u"ATx ",  u"C1Rx ",  u"C1Tx ", u"C2Rx ", u"C2Tx ",
                                      u"C3Rx ", u"C3Tx ", u"RIO1 ",  u"RIO2 ", u"RIO3 ", u"Route ",
                                      nullptr,  nullptr,  u"Alive ", u"Idle "};
  QString line = core::WordToHex(word) + QStringLiteral(": ");
  // A cleared bit adds its name: 0x7FFF gives only "Idle".
  for (int bit = 15; bit >= 0; --bit)
    if (!(word & (1u << bit)) && names[bit]) line += QString::fromUtf16(names[bit]);
  return line;
}

QString WatchdogResetLine(quint8 resets) {
  return QStringLiteral("Number of RESET :") + QString::number(resets);
}

}  // namespace diag
