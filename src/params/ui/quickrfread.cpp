/*
 * Asks the linked station for its basic block alone and turns the reply into a frequency band in
 * kHz and a channel spacing. QuickReadRfChannel sends the frame, puts the module type byte into
 * the shared BasicConfigBlock, finds the parameter file and lets RfChannelFromReply decode the
 * reply by it. The outputs are written last, after every early return.
 */
#include "params/ui/quickrfread.h"

#include <QCoreApplication>
#include <cmath>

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
#include "params/paramwindowfill.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/ui/tfvybmod.h"

namespace params {

namespace {

using core::Tr;

// The number an item's text spells ("12.5", "12.5 kHz"); false when none.
bool SpelledNumber(const QString &text, double &value) {
  const QString word = text.trimmed().section(u' ', 0, 0);
  bool ok = false;
  value = word.toDouble(&ok);
  return ok && std::isfinite(value);
}

}  // namespace

// The message number fills the top three bits of its byte and wraps at 8: 3 gives 0x60, 9 gives
// 0x20.
void BuildQuickRfReadFrame(core::Pole2048 &frame, bool udp) {
  const quint8 head[] = {0x6D,
                         0xAB,
                         quint8(udp ? 0x09 : 0x19),
                         quint8(qlink::State().MessageNumber * 32),
                         0x03,
                         0x00,
                         0x00,
                         0x01,
                         0x05,
                         0x10};
  for (int i = 0; i < 10; ++i) frame[size_t(i + 1)] = head[i];
  // The CRC covers the ten head bytes, so it must follow the loop that fills them.
  const quint16 crc = qlink::FrameCrc16(frame, 10);
  frame[11] = quint8(crc >> 8);
  frame[12] = quint8(crc);
}

TRfChannel RfChannelFromReply(int fileIndex, const quint8 *reply, int replyLength) {
  const TRfChannel defaults;
  const TSeznamParametru *file = ParamFile(fileIndex);
  if (!file) return defaults;
  const TEditPar *band = nullptr, *spacing = nullptr;
  for (const TEditPar &p : file->Par) {
    if (p.OdkudBuf != bufModem) continue;
    if (!band && p.JmenoPar.compare(QLatin1String("ZAKLKMITOCET"), Qt::CaseInsensitive) == 0) band = &p;
    if (!spacing && p.JmenoPar.compare(QLatin1String("KANROZTEC"), Qt::CaseInsensitive) == 0) spacing = &p;
    if (band && spacing) break;
  }
  if (!band || !spacing) return defaults;
  // A Pozice of 10 is read at reply[16].
  const int at = spacing->Pozice + 6;
  const int items = qMin<int>(spacing->PrvkuVyctu, int(spacing->ParVycetZobr.size()));
  auto find = [&](qint64 value) -> const TVycetItem * {
    for (int i = 0; i < items; ++i)
      if (spacing->ParVycetZobr[i].Hodnota == value) return &spacing->ParVycetZobr[i];
    return nullptr;
  };
  const TVycetItem *item = at >= 1 && at <= replyLength ? find(reply[at]) : nullptr;
  // A byte beyond the reply or matching no item falls back to the parameter's initial value, and
  // only then to the defaults.
  if (!item) item = find(std::llround(spacing->Init));
  if (!item) return defaults;
  TRfChannel r;
  r.MinKhz = int(std::lround(band->Min * 1000));
  r.MaxKhz = int(std::lround(band->Max * 1000));
  // A failed parse has already overwritten SpacingKhz, so the default is set again.
  if (!SpelledNumber(item->Popis, r.SpacingKhz)) r.SpacingKhz = 25.0;
  return r;
}

bool QuickReadRfChannel(int &minKhz, int &maxKhz, double &spacingKhz) {
  qlink::TLinkState &st = qlink::State();
  core::Pole2048 frame{};
  BuildQuickRfReadFrame(frame, core::Settings.ParPrenos.TypPortu == 1);
  if (!qlink::ReadLinkedConfiguration(frame, true)) return false;
  const int replyLength = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
  const quint8 *reply = st.ReplyBuffer.data();
  // Set before GetModuleParPath is called, and left in the shared block afterwards; a reply
  // shorter than 54 bytes gives type 0.
  BasicConfigBlock[ModuleTypeIdByte - 1] = replyLength >= 54 ? reply[54] : 0;
  TParamPages pages;
  bool cancelled = false;
  pages.ChooseModuleType = [&cancelled] {
    // The station on the link may have no record: no record's name.
    const int module = ChooseModuleType(0, QString());
    // The flag tells a cancel from a missing file, which would show an error and still return
    // true.
    cancelled = !ModuleChosen;
    return ModuleChosen ? module : 0;
  };
  const QString path = GetModuleParPath(&pages, true);
  // Cancel of the module type ends the function, as any way out does.
  if (cancelled) return false;
  int fileIndex = 0;
  // Keeps the defaults unless a whole description is loaded, so a missing file yields 400000,
  // 440000 and 25.0.
  TRfChannel r;
  if (path.trimmed().isEmpty() || !FindOrLoadParFile(path, ModuleParFile, fileIndex))
    core::ShowError(Tr("File not found") + u' ' + path.trimmed());
  else if (ParFileWhole(fileIndex))
    r = RfChannelFromReply(fileIndex, reply, replyLength);
  minKhz = r.MinKhz;
  maxKhz = r.MaxKhz;
  spacingKhz = r.SpacingKhz;
  return true;
}

}  // namespace params
