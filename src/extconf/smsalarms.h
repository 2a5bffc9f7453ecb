#pragma once
// The extended configuration of protocol 69: SMS alarms of the EX-IOB I/O
// board (sending switch, limitation, six phones, object, alarm and state
// names, and which alarm goes to which phone).

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

namespace extconf {

constexpr int SmsBlockLength = 1571;
constexpr int SmsTextWidth = 80;
constexpr int SmsAlarmCount = 16;
constexpr int SmsPhoneCount = 6;

struct TExIobExtCfg {
  bool SMSEnabled = false;
  quint8 SMSTxBlock = 0;
  QString SMSObjectName;
  std::array<QString, SmsAlarmCount + 1> SMSAlarmName{};   // [1..16]
  std::array<QString, 3> SMSAlarmState{};                  // [1..2]
  std::array<QString, SmsPhoneCount + 1> SMSAlarmPhone{};  // [1..6]
  std::array<quint16, SmsPhoneCount + 1> SMSAlarmMask{};   // [1..6]
};

// The untranslated text of alarm K (1..16).
QString SmsAlarmText(int k);

// Data: the block from its structure byte; a short block leaves the rest
// empty or 0.
void DecodeSmsConfig(const QByteArray &data, TExIobExtCfg &record);
// The block (1571 bytes, fewer when Capacity is smaller).
QByteArray EncodeSmsConfig(quint8 structByte, const TExIobExtCfg &record, int capacity = 2044);

// Twelve digits read: "+" and the digits; twelve zeros: empty.
QString SmsPhoneFromDigits(const QString &digits);

}  // namespace extconf
