#pragma once
// The SIM register of the GPRS stations' cards: the statements on tables
// IP_TAB, SIM_LOG, USER_TAB and APN_STATE and the texts of a card's row.
// Every text a statement carries (the SIM number and PIN the station and
// the operator give, the tariff, remarks and host) goes in as an escaped
// quoted text; only numbers this program formats stand bare.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace maintenance {

class TMyDB;

// The SIM state names, index stored in STAVSIM.
QStringList SimStateNames();
// The state name of an index; "nedef" outside the list.
QString SimStateName(int index);
// The breakdown report stored in SEND_REPORT: 0 "Ne", 1 "Operator A",
// 2 "Operator B", others "nedef".
QString SimReportName(int index);

// A dotted IPv4 text as a number, first octet most significant; none when
// it is not four numbers of 0..255.
std::optional<quint32> SimIpNumber(const QString &dotted);
QString SimIpText(quint32 ip);
// The four bytes of a dotted text, its first four parts each a number (0
// when not one), as the station's DNS fields take them.
QByteArray DottedBytes(const QString &dotted);
// The PIN with leading "0" to four characters; empty stays empty.
QString PaddedPin(const QString &pin);

// What the line-up form holds.
struct TSimCard {
  quint32 Ip = 0;
  quint32 ApnId = 0;
  QString TelNumber;  // digits
  QString SimNumber;  // as the station gave it
  QString Pin;        // as typed
  quint16 CisSitePing = 0;
  std::optional<quint16> FirstNa;                // none when the field is empty
  QString TrafTout, DataLimit, AccountingStart;  // digits
  int State = 0, Report = 0;
  quint32 UserId = 0;
  QString Tariff;
};

QByteArray SimInsertStatement(TMyDB &db, const TSimCard &c);
QByteArray SimDeleteStatement(quint32 ip);
QByteArray SimLogStatement(TMyDB &db, const TSimCard &c, const QString &remark, const QString &host);
QByteArray SimDefaultsStatement(const TSimCard &c);
QByteArray SimRowQuery(quint32 ip);
inline constexpr char SimUsersQuery[] = "SELECT ID_USER,NOTES FROM USER_TAB ";
inline constexpr char SimApnsQuery[] = "SELECT ID,APN FROM APN_STATE ";

// "<computer name> (<first IPv4 address>)" for the log rows.
QString SimHostText();

// One entry of the users' or APNs' table.
struct TSimName {
  quint32 Id = 0;
  QString Name;
};
// Result rows (ID, name) as entries: the ID read as a decimal number (0
// when not one), the name cut to 100 characters, at most `limit` entries.
QList<TSimName> SimNames(const QList<QList<QByteArray>> &rows, int limit);

// The 24 columns of a card's row as the "IP_TAB database" group shows
// them: IP text, user name (empty when the ID is not among `users`), state
// name, notes, selling date, phone number, SIM number, PIN, accounting
// start, data limit, interval, breakdown report name, activation date,
// modem serial number, modem type, the three NAs as four hex digits (empty
// for NULL) and the tariff.
struct TSimRowTexts {
  QString Ip, User, State, Notes, SaleDate, Tel, Sim, Pin, AccStart, DataLimit, Interval, Report, ActivDate,
      ModemSerial, ModemType, Na1, Na2, Na3, Tariff;
  bool UserKnown = true;
};
TSimRowTexts SimRowTexts(const QList<QByteArray> &row, const QList<TSimName> &users);

}  // namespace maintenance
