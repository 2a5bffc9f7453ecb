#pragma once
// The values of one block configuration as a flat list of name=value
// entries ("NAME_M<main>_S<instance>_O<order>"), the way the universal block
// editor shows and changes them: instances of the block's structure and
// the repeatable items inside an instance.

#include <QString>
#include <QStringList>

#include "params/stanconfdata.h"

namespace extconf {

struct TBcParamName {
  QString Prefix;  // before the first "_"
  int Main = 0, Instance = 0, Order = 0;
};
TBcParamName SplitBcParamName(const QString &name);

class TUniBcList {
 public:
  QStringList JmenoBc, HodnotaBc;  // parallel: full name, value text
  QString JmenoStruc;              // Popis of the block type's structure parameter

  // The values of every description of the block's type (Funkce 0), sorted
  // by instance and item order.
  void LoadBcParams(const params::TStanConfData &block, int mpfIx);
  void SortBcParams();
  // A new instance after the last one with every member at its default.
  int AddBcInstance(const params::TStanConfData &block, int mpfIx);
  void DeleteBcInstance(int instance);
  void RenumberBcInstances(int instance);
  void DeleteBcItem(int index);
  // A new item of the repeatable member Base ("NAME_M<main>") at the end
  // of the instance; its list index, -1 without the instance.
  int AddBcItem(int instance, const QString &base);
  // The block rebuilt from the defaults and the list, one entry at a time.
  // False when an entry was refused (its name added to Refused) or the
  // values do not make a whole block: the block is then not to be kept.
  bool WriteBack(params::TStanConfData &block, int mpfIx, QStringList *refused = nullptr) const;

 private:
  void rename(int i, const TBcParamName &n);
};

}  // namespace extconf
