#pragma once
// The central service-record table STATIONS as the tests and benchmarks make
// it on their MariaDB server.

#include <QByteArray>
#include <QList>
#include <utility>

namespace centraltest {

// Its columns after ID, each with its type; NOTES of the given type.
inline QList<std::pair<QByteArray, QByteArray>> StationsColumnTypes(const QByteArray &notesType = "TEXT") {
  QList<std::pair<QByteArray, QByteArray>> columns = {{"MES_DATE", "DATETIME"}, {"UNI_ADDR", "INT"}};
  for (int i = 1; i <= 9; ++i) {
    columns.append({"NET_ADDR" + QByteArray::number(i), "INT"});
    columns.append({"AR" + QByteArray::number(i), "INT"});
  }
  for (const char *blob : {"PARAMS", "EXTCONF", "STAT_AIR", "STAT_PORT", "LOG"})
    columns.append({QByteArray(blob), QByteArray("MEDIUMTEXT")});
  columns.append({"NOTES", notesType});
  return columns;
}

// The column names after ID, comma-separated.
inline QByteArray StationsColumns() {
  QList<QByteArray> names;
  for (const auto &c : StationsColumnTypes()) names.append(c.first);
  return names.join(',');
}

// The CREATE statement: a TEMPORARY table lives with its session; NOTES of
// the given type.
inline QByteArray CreateStationsStatement(bool temporary = false, const QByteArray &notesType = "TEXT") {
  QByteArray create = temporary ? "CREATE TEMPORARY TABLE" : "CREATE TABLE";
  create += " STATIONS (ID INT AUTO_INCREMENT PRIMARY KEY";
  for (const auto &[name, type] : StationsColumnTypes(notesType)) create += ',' + name + ' ' + type;
  return create + ')';
}

}  // namespace centraltest
