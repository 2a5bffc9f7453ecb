/*
 * Turns a SIM card's form data into SQL text for IP_TAB and SIM_LOG, and result rows back into
 * display texts. Nothing here runs a statement: a TMyDB is passed only so that texts are escaped
 * by its connection. Form values enter a statement through SimNum, Num or Q, depending on whether
 * they are numbers, typed digits or free text. The IPv4 address as a number identifies a card's
 * row. Rows are read by position, which ties SimRowTexts to the column order of SimRowQuery.
 */
#include "maintenance/simregister.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <algorithm>

#include "core/cp1250.h"
#include "maintenance/tmydb.h"

namespace maintenance {

namespace {
QByteArray SimNum(qint64 v) { return QByteArray::number(v); }
// A text as a quoted SQL text of the connection.
QByteArray Q(TMyDB &db, const QString &text) { return db.Quote(core::ToCp1250(text)); }
// Digits typed into a numeric field, as a number of any length (a phone
// number has up to 32 digits); 0 when empty or not digits, so the statement
// stays whole.
QByteArray Num(const QString &digits) {
  // Characters outside Latin-1 become '?' here and so fail the digit check. A sign or an inner
  // space fails it too: "+420 123" gives 0.
  QByteArray d = digits.trimmed().toLatin1();
  if (d.isEmpty() || !std::all_of(d.cbegin(), d.cend(), [](char c) { return c >= '0' && c <= '9'; }))
    return QByteArray("0");
  while (d.size() > 1 && d.startsWith('0')) d.remove(0, 1);
  // One digit is always left: "007" gives "7" and "000" gives "0".
  return d;
}
QString Text(const QByteArray &b) { return core::FromCp1250(b); }
// Reads a decimal column and shows it in hex: 10 gives "000A", 70000 gives "11170". NULL stays
// empty, and text that is no number is shown unchanged.
QString Na(const QByteArray &b) {
  if (b.isEmpty()) return {};
  bool ok = false;
  const uint v = b.trimmed().toUInt(&ok);
  // At least 4 hex digits: a number past 16 bits shows whole, never as
  // another network's address.
  return ok ? QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper() : Text(b);
}
}  // namespace

QStringList SimStateNames() {
  // The position is the stored value, so reordering or inserting a name would relabel existing
  // rows; a new one belongs at the end.
  return {QStringLiteral("Skladem"), QStringLiteral("Sevat"),     QStringLiteral("Zapůjčená"),
          QStringLiteral("Prodaná"), QStringLiteral("Systémová"), QStringLiteral("Pouze IP adr.")};
}

QString SimStateName(int index) {
  const QStringList names = SimStateNames();
  return index >= 0 && index < names.size() ? names[index] : QStringLiteral("nedef");
}

QString SimReportName(int index) {
  switch (index) {
    case 0:
      return QStringLiteral("Ne");
    case 1:
      return QStringLiteral("Operator A");
    case 2:
      return QStringLiteral("Operator B");
    default:
      return QStringLiteral("nedef");
  }
}

std::optional<quint32> SimIpNumber(const QString &dotted) {
  const QStringList parts = dotted.trimmed().split(u'.');
  // Empty parts are kept by the split, so "10.0.0." also has four parts and is refused below,
  // where its last part does not parse.
  if (parts.size() != 4) return std::nullopt;
  quint32 ip = 0;
  for (const QString &p : parts) {
    bool ok = false;
    const uint v = p.toUInt(&ok);
    if (!ok || v > 255) return std::nullopt;
    ip = ip << 8 | v;
  }
  return ip;
}

QString SimIpText(quint32 ip) {
  return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg(ip >> 16 & 0xFF).arg(ip >> 8 & 0xFF).arg(ip & 0xFF);
}

QByteArray DottedBytes(const QString &dotted) {
  const QStringList parts = dotted.split(u'.');
  // Starts as four zero bytes, so missing parts stay 0: "10.5" gives 10, 5, 0, 0. Unlike
  // SimIpNumber, this never refuses a text.
  QByteArray out(4, '\0');
  for (int i = 0; i < 4 && i < parts.size(); ++i) {
    bool ok = false;
    const uint v = parts[i].trimmed().toUInt(&ok);
    out[i] = char(ok ? quint8(v) : 0);
  }
  return out;
}

QString PaddedPin(const QString &pin) {
  const QString p = pin.trimmed();
  // Pads but never cuts: "12" becomes "0012", while "12345" stays whole.
  return p.isEmpty() ? QString() : p.rightJustified(4, u'0');
}

QByteArray SimInsertStatement(TMyDB &db, const TSimCard &c) {
  // The 21 values stand in the order of the column list below; a change to one needs the same
  // change in the other. Both address columns come from c.Ip, so they agree. The user is fixed at
  // 1 here; c.UserId is written only by SimDefaultsStatement.
  const QList<QByteArray> v = {SimNum(c.Ip),
                               Q(db, SimIpText(c.Ip)),
                               SimNum(c.ApnId),
                               "1",
                               "NULL",
                               "NULL",
                               "NOW()",
                               "NULL",
                               Num(c.TelNumber),
                               Q(db, c.SimNumber),
                               Q(db, PaddedPin(c.Pin)),
                               SimNum(c.CisSitePing),
                               "NULL",
                               "NULL",
                               Num(c.TrafTout),
                               Num(c.DataLimit),
                               SimNum(c.State),
                               "0",
                               SimNum(c.Report),
                               Num(c.AccountingStart),
                               Q(db, c.Tariff)};
  QByteArray s =
      "INSERT INTO IP_TAB (IP_ADDR,IP_ADDR_TEXT,APN_ID,ID_USER,UNI_ADDR,MODUL_TYPE,INIT_DATE,ACTIV_DATE,"
      "TEL_NUMBER,SIM_NUMBER,SIM_PIN,CS1,CS2,CS3,TRAF_TOUT,DATA_LIMIT,STAVSIM,STATE,SEND_REPORT,"
      "ACCOUNTING_START,TARIF)VALUES (";
  for (int i = 0; i < v.size(); ++i) s += (i ? "," : "") + v[i];
  return s + ")";
}

QByteArray SimDeleteStatement(quint32 ip) { return "DELETE FROM IP_TAB WHERE IP_ADDR = " + SimNum(ip); }

QByteArray SimLogStatement(TMyDB &db, const TSimCard &c, const QString &remark, const QString &host) {
  return "INSERT INTO SIM_LOG (IP,MES_DATE,STAVSIM,ID_USER,DATA_LIMIT,TRAF_TOUT,REM,HOST,TARIF) VALUES (" +
         SimNum(c.Ip) + ",NOW(),0,1," + Num(c.DataLimit) + "," + Num(c.TrafTout) + "," + Q(db, remark) + "," +
         Q(db, host) + "," + Q(db, c.Tariff) + ")";
}

QByteArray SimDefaultsStatement(const TSimCard &c) {
  // Leaves the phone number, SIM number, PIN and tariff as stored. An empty FirstNa writes NULL
  // rather than 0, so SimRowTexts later shows an empty NA instead of "0000".
  return "UPDATE IP_TAB SET UNI_ADDR = NULL,ID_USER =   " + SimNum(c.UserId) +
         ",MODUL_TYPE = NULL,ACTIV_DATE = NULL,CS1 = " +
         (c.FirstNa ? SimNum(*c.FirstNa) : QByteArray("NULL")) +
         ",CS2 = NULL,CS3 = NULL,STAVSIM = " + SimNum(c.State) + " WHERE IP_ADDR = " + SimNum(c.Ip);
}

QByteArray SimRowQuery(quint32 ip) {
  // SimRowTexts picks these columns by index, from IP_ADDR at 0 to TARIF at 23. A new column goes
  // at the end, or the indexes there must move with it.
  return "SELECT IP_ADDR,IP_ADDR_TEXT,IP_LDNS,APN_ID,ID_USER,UNI_ADDR,MODUL_TYPE,INIT_DATE,ACTIV_DATE,"
         "STOP_DATE,MS_TYPE,TEL_NUMBER,SIM_NUMBER,SIM_PIN,CS1,CS2,CS3,TRAF_TOUT,DATA_LIMIT,STAVSIM,STATE,"
         "SEND_REPORT,ACCOUNTING_START,TARIF FROM IP_TAB WHERE IP_ADDR = " +
         SimNum(ip);
}

QString SimHostText() {
  QString address;
  for (const QHostAddress &a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
      address = a.toString();
      break;
    }
  // With no outside IPv4 address the loopback address stands in, so the brackets are never empty.
  if (address.isEmpty()) address = QHostAddress(QHostAddress::LocalHost).toString();
  return QHostInfo::localHostName() + QStringLiteral(" (") + address + u')';
}

QList<TSimName> SimNames(const QList<QList<QByteArray>> &rows, int limit) {
  QList<TSimName> out;
  for (const auto &row : rows) {
    if (out.size() >= limit) break;
    bool ok = false;
    // value() gives an empty array for a missing column, so a short row yields ID 0 or an empty
    // name instead of an out-of-range access.
    const quint32 id = row.value(0).trimmed().toUInt(&ok);
    out.append({ok ? id : 0u, Text(row.value(1)).left(100)});
  }
  return out;
}

TSimRowTexts SimRowTexts(const QList<QByteArray> &row, const QList<TSimName> &users) {
  TSimRowTexts t;
  t.Ip = Text(row.value(1));
  bool ok = false;
  const quint32 user = row.value(4).trimmed().toUInt(&ok);
  t.UserKnown = false;
  // The test of `ok` matters because SimNames gives entries with an unreadable ID the number 0:
  // without it, a NULL user would match such an entry.
  for (const TSimName &u : users)
    if (ok && u.Id == user) {
      t.User = u.Name;
      t.UserKnown = true;
      break;
    }
  const QByteArray state = row.value(19).trimmed();
  // An empty array converts to 0, which would show a NULL state as "Skladem"; -1 makes it "nedef".
  // The report below is treated the same way, where 0 would read "Ne".
  t.State = SimStateName(state.isEmpty() ? -1 : state.toInt());
  t.SaleDate = Text(row.value(7));
  t.Tel = Text(row.value(11));
  t.Sim = Text(row.value(12));
  t.Pin = Text(row.value(13));
  t.AccStart = Text(row.value(22));
  t.DataLimit = Text(row.value(18));
  t.Interval = Text(row.value(17));
  const QByteArray report = row.value(21).trimmed();
  t.Report = SimReportName(report.isEmpty() ? -1 : report.toInt());
  t.ActivDate = Text(row.value(8));
  t.ModemSerial = Text(row.value(5));
  t.ModemType = Text(row.value(6));
  t.Na1 = Na(row.value(14));
  t.Na2 = Na(row.value(15));
  t.Na3 = Na(row.value(16));
  t.Tariff = Text(row.value(23));
  return t;
}

}  // namespace maintenance
