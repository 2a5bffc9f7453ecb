#pragma once
// The parameter editor's tables of the basic and the extended section:
// names looked up by FindSectionParamIndex.

#include <QList>
#include <QString>

namespace params {

struct TSectionParam {
  QString Name;  // short text
};

struct TSectionParamTable {
  quint16 Count = 0;  // entries in use
  QList<TSectionParam> Entries;

  void Clear();
  void Add(const QString &name);
};

extern TSectionParamTable BasicSectionParams;
extern TSectionParamTable ExtendedSectionParams;

}  // namespace params
