#include "maintenance/servicerecords.h"

#include <QCryptographicHash>
#include <optional>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "maintenance/servicedata.h"
#include "maintenance/tmydb.h"

namespace maintenance {

namespace {
QByteArray Num(qint64 v) { return QByteArray::number(v); }
TServiceJournal journalAccess;

const char kInsertHead[] =
    "INSERT INTO STATIONS "
    "(MES_DATE,UNI_ADDR,NET_ADDR1,NET_ADDR2,NET_ADDR3,NET_ADDR4,NET_ADDR5,NET_ADDR6,"
    "NET_ADDR7,NET_ADDR8,NET_ADDR9,AR1,AR2,AR3,AR4,AR5,AR6,AR7,AR8,AR9,PARAMS,EXTCONF,STAT_AIR,STAT_"
    "PORT,"
    "LOG,NOTES) VALUES (";
constexpr int kInsertNumbers = 19;  // UNI_ADDR, NET_ADDR1..9, AR1..9
constexpr int kInsertTexts = 6;     // PARAMS .. NOTES

// A text as the queue file writes it: between single quotes, with quotes,
// backslashes and control bytes behind a backslash. The file's own form;
// what reaches the server is quoted again by the connection.
QByteArray queueText(const QByteArray &text) {
  QByteArray out = "'";
  for (const char c : text) {
    switch (c) {
      case '\0':
        out += "\\0";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\x1A':
        out += "\\Z";
        break;
      case '\\':
      case '\'':
      case '"':
        out += '\\';
        out += c;
        break;
      default:
        out += c;
    }
  }
  return out + '\'';
}

// A value as queueText writes it, from `i` on; `i` ends after it.
std::optional<QByteArray> unquote(const QByteArray &s, qsizetype &i) {
  if (i >= s.size() || s[i] != '\'') return std::nullopt;
  QByteArray out;
  for (++i; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'') {
      ++i;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case '0':
        out += '\0';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'Z':
        out += '\x1A';
        break;
      case '\\':
      case '\'':
      case '"':
        out += s[i];
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;  // unterminated
}
}  // namespace

void SetServiceJournal(TServiceJournal journal) { journalAccess = std::move(journal); }
const TServiceJournal &ServiceJournal() { return journalAccess; }

QByteArray ServiceInsertStatement(const TServiceCheckIn &d) {
  QList<QByteArray> v = {"NOW()", Num(d.VyrCislo)};
  for (int na : d.Na) v.append(Num(na));
  for (int ia : d.Ia) v.append(Num(ia));
  auto blob = [](const QByteArray &data, const char *name) {
    return '\'' + EncodeServiceBlob(data, name) + '\'';
  };
  v.append(blob(d.Params, "PARAMS"));
  v.append(blob(d.ExtConf, "EXTCONF"));
  v.append(blob(d.StatAir, "STAT_AIR"));
  v.append(blob(d.StatPort, "STAT_PORT"));
  v.append(d.Journal ? blob(*d.Journal, "ZURNAL") : QByteArray("''"));
  v.append(queueText(core::ToCp1250(d.Notes)));
  return kInsertHead + v.join(",") + ")";
}

namespace {

// A queued insert of the program's own shape, taken apart: the numbers as
// written and the texts as they are.
struct TQueuedInsert {
  QByteArray Date = "NOW()";  // or the check-in's time as a literal
  QList<QByteArray> Numbers;  // UNI_ADDR, NET_ADDR1..9, AR1..9
  QList<QByteArray> Texts;    // PARAMS, EXTCONF, STAT_AIR, STAT_PORT, LOG, NOTES
};

// A check-in time as the queue writes it: 'yyyy-MM-dd HH:mm:ss'.
QByteArray dateLiteral(const QDate &day, const QTime &time) {
  return '\'' + day.toString(u"yyyy-MM-dd").toLatin1() + ' ' + time.toString(u"HH:mm:ss").toLatin1() + '\'';
}

std::optional<TQueuedInsert> parseQueued(const QByteArray &statement) {
  const QByteArray head(kInsertHead);
  if (!statement.startsWith(head)) return std::nullopt;
  qsizetype i = head.size();
  TQueuedInsert v;
  // The date is the server's NOW() or a time this program wrote; anything
  // else from the file is not taken.
  const qsizetype dateEnd = statement.indexOf(',', i);
  if (dateEnd < 0) return std::nullopt;
  const QByteArray date = statement.mid(i, dateEnd - i);
  if (date != "NOW()") {
    // Read as a plain date and time: no time zone of this machine decides.
    const QDate day = QDate::fromString(QString::fromLatin1(date.mid(1, 10)), u"yyyy-MM-dd");
    const QTime time = QTime::fromString(QString::fromLatin1(date.mid(12, 8)), u"HH:mm:ss");
    if (!day.isValid() || !time.isValid() || dateLiteral(day, time) != date) return std::nullopt;
    v.Date = date;
  }
  i = dateEnd + 1;
  // The values are taken apart and written again by this program: nothing
  // of the file's text reaches the server but numbers and escaped texts.
  for (int n = 0; n < kInsertNumbers; ++n) {
    const qsizetype comma = statement.indexOf(',', i);
    if (comma < 0) return std::nullopt;
    bool ok = false;
    const qint64 value = statement.mid(i, comma - i).toLongLong(&ok);
    if (!ok || statement.mid(i, comma - i) != Num(value)) return std::nullopt;
    v.Numbers.append(Num(value));
    i = comma + 1;
  }
  for (int n = 0; n < kInsertTexts; ++n) {
    const std::optional<QByteArray> text = unquote(statement, i);
    if (!text) return std::nullopt;
    v.Texts.append(*text);
    const char next = i < statement.size() ? statement[i] : '\0';
    if (next != (n + 1 < kInsertTexts ? ',' : ')')) return std::nullopt;
    ++i;
  }
  if (i != statement.size()) return std::nullopt;
  return v;
}

// The statement as the queue file keeps it: blob texts between quotes as
// they are (they hold no quote), the notes escaped.
QByteArray queuedStatement(const TQueuedInsert &v) {
  QList<QByteArray> out = {v.Date};
  out += v.Numbers;
  for (qsizetype n = 0; n < v.Texts.size(); ++n) {
    const QByteArray &t = v.Texts[n];
    const bool plain = n + 1 < v.Texts.size() && !t.contains('\'') && !t.contains('\\') &&
                       !t.contains('\0') && !t.contains('\x1A');
    out.append(plain ? '\'' + t + '\'' : queueText(t));
  }
  return kInsertHead + out.join(",") + ")";
}

// The values as the server of `db` reads them, the date first.
QByteArray quotedValues(TMyDB &db, const TQueuedInsert &v) {
  QList<QByteArray> out = {v.Date};
  out += v.Numbers;
  for (const QByteArray &t : v.Texts) out.append(db.Quote(t));
  return out.join(",");
}

// The condition that finds the row stored with the key of `v`; none
// without a key. The header up to the key's line is stored as it stands.
std::optional<QByteArray> keyCondition(TMyDB &db, const TQueuedInsert &v) {
  const QByteArray &params = v.Texts.first();
  const QByteArray key = ServiceBlobContentId(params);
  if (key.isEmpty()) return std::nullopt;
  const QByteArray line = "\r\n" + QByteArray(ServiceContentIdField) + key + '>';
  const QByteArray head = params.left(("\r\n" + params).indexOf(line) + line.size() - 2);
  // The same head as a LIKE prefix lets the key's index find the row; the
  // exact comparison stays.
  QByteArray pattern;
  for (const char c : head) {
    if (c == '!' || c == '%' || c == '_') pattern += '!';
    pattern += c;
  }
  return "UNI_ADDR = " + v.Numbers.first() + " AND PARAMS LIKE " + db.Quote(pattern + '%') +
         " ESCAPE '!' AND LEFT(PARAMS, " + Num(head.size()) + ") = " + db.Quote(head);
}

}  // namespace

std::optional<QByteArray> RebuildQueuedInsert(TMyDB &db, const QByteArray &statement) {
  const std::optional<TQueuedInsert> v = parseQueued(statement);
  if (!v) return std::nullopt;
  return kInsertHead + quotedValues(db, *v) + ")";
}

QByteArray TQueuedInsertMark::LockName() const {
  // The key comes from the file: its hash keeps the name short and plain.
  return Key.isEmpty() ? QByteArray()
                       : "STATIONS:" + QCryptographicHash::hash(Key, QCryptographicHash::Sha1).toHex();
}

TQueuedInsertMark QueuedInsertMark(const QByteArray &statement) {
  const std::optional<TQueuedInsert> v = parseQueued(statement);
  TQueuedInsertMark m;
  if (!v) return m;
  const QByteArray &params = v->Texts.first();
  m.Own = true;
  m.Key = ServiceBlobContentId(params);
  m.Unsent = !m.Key.isEmpty() && ServiceBlobHasHeaderLine(params, ServiceUnsentLine);
  return m;
}

QByteArray QueuedInsertLockName(const QByteArray &statement) {
  return QueuedInsertMark(statement).LockName();
}

QByteArray QueuedInsertKey(const QByteArray &statement) { return QueuedInsertMark(statement).Key; }

std::optional<QByteArray> WithQueuedInsertKey(const QByteArray &statement, const QByteArray &key) {
  std::optional<TQueuedInsert> v = parseQueued(statement);
  if (!v) return std::nullopt;
  v->Texts[0] = ServiceBlobWithContentId(v->Texts[0], key);
  return queuedStatement(*v);
}

std::optional<QByteArray> WithQueuedInsertTime(const QByteArray &statement, const QDateTime &when) {
  std::optional<TQueuedInsert> v = parseQueued(statement);
  if (!v || !when.isValid()) return std::nullopt;
  v->Date = dateLiteral(when.date(), when.time());
  return queuedStatement(*v);
}

bool QueuedInsertUnsent(const QByteArray &statement) { return QueuedInsertMark(statement).Unsent; }

std::optional<QByteArray> WithQueuedInsertUnsent(const QByteArray &statement, bool unsent) {
  std::optional<TQueuedInsert> v = parseQueued(statement);
  if (!v) return std::nullopt;
  QByteArray &params = v->Texts[0];
  // The mark belongs to a key: it stands after the key's line.
  if (unsent && ServiceBlobContentId(params).isEmpty()) return std::nullopt;
  params = ServiceBlobWithoutHeaderLine(params, ServiceUnsentLine);
  if (unsent) params = ServiceBlobWithHeaderLine(params, ServiceUnsentLine);
  return queuedStatement(*v);
}

std::optional<QByteArray> QueuedInsertLookup(TMyDB &db, const QByteArray &statement) {
  const std::optional<TQueuedInsert> v = parseQueued(statement);
  if (!v) return std::nullopt;
  const std::optional<QByteArray> stored = keyCondition(db, *v);
  if (!stored) return std::nullopt;
  return "SELECT ID FROM STATIONS WHERE " + *stored + " ORDER BY ID LIMIT 1";
}

namespace {
constexpr char kKeyIndex[] = "QX_SERVICE_KEY";
// The serial number and the head of PARAMS up to a record's key, or the
// serial number alone where the server takes no index that long.
constexpr const char *kKeyIndexColumns[] = {"(UNI_ADDR, PARAMS(255))", "(UNI_ADDR)"};
}  // namespace

bool EnsureServiceKeyIndex(TMyDB &db, QString *error, const std::function<void()> &building) {
  const QByteArray exists =
      "SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
      "'STATIONS' AND INDEX_NAME = '" +
      QByteArray(kKeyIndex) + "' LIMIT 1";
  auto found = [&]() -> std::optional<bool> {
    if (!db.ExecQuery(exists)) return std::nullopt;
    MYSQL_RES *result = db.StoreResult();
    const bool any = db.FetchRow(result).has_value();
    db.FreeMyResult(result);
    return any;
  };
  const std::optional<bool> there = found();
  if (!there || *there) {
    if (!there && error) *error = db.GetErrorText();
    return there.value_or(false);
  }
  // Built beside the table's traffic, which goes on meanwhile: never by
  // copying the table, and given up at once rather than queued behind a
  // session that holds the table, which would hold up everyone after it.
  bool made = false;
  QString why;
  if (building) building();
  for (const char *columns : kKeyIndexColumns) {
    made = db.ExecQuery("ALTER TABLE STATIONS NOWAIT ADD INDEX " + QByteArray(kKeyIndex) + ' ' + columns +
                        ", ALGORITHM=INPLACE, LOCK=NONE");
    const unsigned int number = made ? 0 : db.LastErrorNumber();
    if (!made) why = db.GetErrorText();
    // Another copy made it meanwhile.
    if (number == 1061) made = true;
    // Too long for this table: the shorter one.
    if (made || number != 1071) break;
  }
  if (!made && error) *error = why;
  return made;
}

QByteArray ServiceFirstRowsQuery() {
  return QByteArray("SELECT ") + ServiceColumns + " FROM STATIONS  ORDER BY `ID` ASC LIMIT 0, 100 ";
}

QByteArray ServiceRowsQuery(const QByteArray &condition, bool orderById) {
  return QByteArray("SELECT ") + ServiceColumns + " FROM STATIONS " + condition +
         (orderById ? " ORDER BY `ID` ASC " : "");
}

QByteArray ServiceFindCondition(TMyDB &db, const QString &serial, std::optional<int> na,
                                std::optional<int> ia) {
  QList<QByteArray> parts;
  if (!serial.isEmpty()) parts.append(" UNI_ADDR = " + db.Quote(core::ToCp1250(serial)));
  auto anyOf = [](const char *column, int value) {
    QList<QByteArray> t;
    for (int i = 1; i <= 9; ++i) t.append(column + Num(i) + " = " + Num(value));
    return " (" + t.join(" OR ") + ") ";
  };
  if (na) parts.append(anyOf("NET_ADDR", *na));
  if (ia) parts.append(anyOf("AR", *ia));
  return parts.join(" AND ");
}

QByteArray ServiceNotesQuery(quint32 id) { return "SELECT NOTES FROM STATIONS WHERE ID = " + Num(id); }

QByteArray ServiceNotesUpdate(TMyDB &db, quint32 id, const QString &notes) {
  return "UPDATE STATIONS SET  NOTES = " + db.Quote(core::ToCp1250(notes)) + " " + " WHERE ID = " + Num(id) +
         " ";
}

QByteArray ServiceBlobQuery(const QByteArray &column, quint32 id) {
  return "SELECT " + column + " FROM STATIONS WHERE ID = " + Num(id);
}

QStringList ServiceGridHeader() {
  QStringList h = {QStringLiteral("ID"), QStringLiteral("Date"), QStringLiteral("Ser. number"),
                   QStringLiteral("LOG")};
  for (int i = 1; i <= 9; ++i) h << QStringLiteral("NA%1").arg(i) << QStringLiteral("IA%1").arg(i);
  return h;
}

QStringList ServiceGridCells(const QList<QByteArray> &row) {
  auto t = [&](int i) { return core::FromCp1250(row.value(i)); };
  QStringList c = {t(0), t(1), t(2), row.value(3).isEmpty() ? QStringLiteral("No") : QStringLiteral("Yes")};
  for (int i = 0; i < 9; ++i) {
    const int na = core::TextToInt(t(4 + 2 * i));
    if (na == 0 || na == 0x8200)
      c << QString() << QString();
    else
      // At least 4 hex digits: a number past 16 bits shows whole, never
      // as another network's address.
      c << QStringLiteral("%1").arg(quint32(na), 4, 16, QLatin1Char('0')).toUpper() << t(5 + 2 * i);
  }
  return c;
}

TServiceDbAccount ServiceDbAccount() {
  const core::TParEvidServis &p = core::Settings.ParEvidServis;
  const core::TDbServer server = core::SplitDbServer(p.kEvSvsHostname);
  return {core::ToCp1250(server.Host), server.Port, core::ToCp1250(p.kEvSvsUzivatel),
          core::ToCp1250(p.kEvSvsHeslo), core::ToCp1250(p.kEvSvsJmenoSQLDB)};
}

bool ConnectServiceDb(TMyDB &db, const TServiceDbAccount &a) {
  return db.Connect(a.Host, a.Port, 30, a.User, a.Password, true, a.Database);
}

bool ConnectServiceDb(TMyDB &db) { return ConnectServiceDb(db, ServiceDbAccount()); }

}  // namespace maintenance
