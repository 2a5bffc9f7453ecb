/*
 * Converts the SMS alarm settings between a TExIobExtCfg and their block of fixed-width fields.
 * The block carries no tags, so a field is known only by its place: DecodeSmsConfig and
 * EncodeSmsConfig must walk the same fields in the same order and be changed together. The arrays
 * are used from index 1.
 */
#include "extconf/smsalarms.h"

#include "extconf/blockcursor.h"

namespace extconf {

QString SmsAlarmText(int k) {
  static const char *const texts[SmsAlarmCount] = {
      "BIN1 - active level alarm", "BIN2 - active level alarm", "BIN3 - active level alarm",
      "BIN4 - active level alarm", "AN1 - lower limit alarm",   "AN1 - upper limit alarm",
      "AN2 - lower limit alarm",   "AN2 - upper limit alarm",   "CNT1 - upper limit alarm",
      "CNT2 - upper limit alarm",  "CIO1 - active level alarm", "CIO2 - active level alarm",
      "CIO3 - active level alarm", "CIO4 - active level alarm", "CIO5 - active level alarm",
      "Power failure alarm"};
  return k >= 1 && k <= SmsAlarmCount ? QString::fromLatin1(texts[k - 1]) : QString();
}

QString SmsPhoneFromDigits(const QString &digits) {
  if (digits.size() != 12) return digits;
  // Counterpart of the zero bytes EncodeSmsConfig writes for a phone without digits.
  if (digits == QStringLiteral("000000000000")) return {};
  return u'+' + digits;
}

void DecodeSmsConfig(const QByteArray &data, TExIobExtCfg &record) {
  record = TExIobExtCfg{};
  // The cursor also serves for writing, so it runs over a local copy instead of the const input.
  QByteArray copy = data;
  TBlockCursor c = BlockCursor(copy);
  BufGetByte(c);  // structure byte, kept by the window
  record.SMSEnabled = BufGetByte(c) != 0;
  record.SMSTxBlock = BufGetByte(c);
  BufGetText(c, SmsTextWidth, record.SMSObjectName);
  for (int k = 1; k <= SmsAlarmCount; ++k) BufGetText(c, SmsTextWidth, record.SMSAlarmName[size_t(k)]);
  for (int s = 1; s <= 2; ++s) BufGetText(c, SmsTextWidth, record.SMSAlarmState[size_t(s)]);
  for (int i = 1; i <= SmsPhoneCount; ++i) {
    QString digits;
    // Six bytes hold twelve digits, two to a byte.
    BufGetBcd(c, 6, digits);
    record.SMSAlarmPhone[size_t(i)] = SmsPhoneFromDigits(digits);
  }
  for (int i = 1; i <= SmsPhoneCount; ++i) record.SMSAlarmMask[size_t(i)] = BufGetWord(c);
}

QByteArray EncodeSmsConfig(quint8 structByte, const TExIobExtCfg &record, int capacity) {
  QByteArray buf(qMin(qMax(capacity, 0), 0xFFFF), '\0');
  TBlockCursor c = BlockCursor(buf);
  BufPutByte(c, structByte);
  BufPutByte(c, record.SMSEnabled ? 1 : 0);
  BufPutByte(c, record.SMSTxBlock);
  BufPutText(c, record.SMSObjectName, SmsTextWidth);
  for (int k = 1; k <= SmsAlarmCount; ++k) BufPutText(c, record.SMSAlarmName[size_t(k)], SmsTextWidth);
  for (int s = 1; s <= 2; ++s) BufPutText(c, record.SMSAlarmState[size_t(s)], SmsTextWidth);
  for (int i = 1; i <= SmsPhoneCount; ++i) {
    const QString &phone = record.SMSAlarmPhone[size_t(i)];
    // An empty phone or a lone "+" is stored as six zero bytes, which keeps the later fields in
    // place.
    bool anyDigit = false;
    for (QChar ch : phone) anyDigit = anyDigit || ch.isDigit();
    if (anyDigit)
      BufPutBcd(c, phone, 6);
    else
      for (int b = 0; b < 6; ++b) BufPutByte(c, 0);
  }
  for (int i = 1; i <= SmsPhoneCount; ++i) BufPutWord(c, record.SMSAlarmMask[size_t(i)]);
  // Cut to what was written: 3 + 19 texts of 80 + 6 phones of 6 + 6 masks of 2 = 1571 bytes.
  return buf.left(c.Pos);
}

}  // namespace extconf
