/*
 * Keeps one block's values as two parallel lists, names and values, where the name itself carries
 * the member, instance and order numbers. Changes of position parse a name, alter its numbers and
 * format it again, while the value stays at the same index. LoadBcParams fills and sorts the
 * lists; adding, deleting and renumbering instances then rely on entries of one instance standing
 * together in ascending order. WriteBack finally puts the entries into a block, one at a time.
 */
#include "extconf/unibclist.h"

#include "params/bcstorage.h"
#include "params/seznamparametru.h"

namespace extconf {

namespace {
// The number after Letter in one "_" part of the name; 0 when absent.
int part(const QStringList &parts, QChar letter) {
  // Index 0 is the prefix; starting at 1 keeps a prefix that begins with M, S or O from being read
  // as a number part.
  for (int i = 1; i < parts.size(); ++i)
    if (parts[i].startsWith(letter)) return parts[i].mid(1).toInt();
  return 0;
}
// The reverse of SplitBcParamName: {X, 5, 2, 0} gives "X_M5_S2". A zero Instance or Order is left
// out, and reads back as 0.
QString nameOf(const TBcParamName &n) {
  QString s = n.Prefix + QStringLiteral("_M") + QString::number(n.Main);
  if (n.Instance > 0) s += QStringLiteral("_S") + QString::number(n.Instance);
  if (n.Order > 0) s += QStringLiteral("_O") + QString::number(n.Order);
  return s;
}
}  // namespace

TBcParamName SplitBcParamName(const QString &name) {
  const QStringList parts = name.split(u'_');
  return {parts.value(0), part(parts, u'M'), part(parts, u'S'), part(parts, u'O')};
}

void TUniBcList::rename(int i, const TBcParamName &n) { JmenoBc[i] = nameOf(n); }

void TUniBcList::LoadBcParams(const params::TStanConfData &block, int mpfIx) {
  JmenoBc.clear();
  HodnotaBc.clear();
  const params::TSeznamParametru *file = params::ParamFile(mpfIx);
  // Without a parameter file the list stays empty, since both lists were cleared before.
  if (!file) return;
  for (const params::TEditPar &p : file->Par) {
    if (p.BcType != block.BcType() || p.Funkce != 0) continue;
    if (p.StructNode != 0) JmenoStruc = p.Popis;
    QStringList pairs;
    block.GetParam1(p.JmenoPar, false, pairs);
    for (const QString &pair : std::as_const(pairs)) {
      QString name, value;
      params::SplitNameValue(pair, name, value);
      JmenoBc << name;
      HodnotaBc << value;
    }
  }
  // Values arrive description by description, so A_S1, A_S2, B_S1, B_S2 must become A_S1, B_S1,
  // A_S2, B_S2 to bring each instance together.
  SortBcParams();
}

void TUniBcList::SortBcParams() {
  // A stable bubble sort: equal entries keep their order.
  for (qsizetype end = JmenoBc.size(); end > 1; --end)
    for (qsizetype i = 0; i + 1 < end; ++i) {
      const TBcParamName a = SplitBcParamName(JmenoBc[i]), b = SplitBcParamName(JmenoBc[i + 1]);
      if (b.Instance < a.Instance || (b.Instance == a.Instance && b.Order < a.Order)) {
        // Both lists swap together, or a name would get its neighbour's value.
        JmenoBc.swapItemsAt(i, i + 1);
        HodnotaBc.swapItemsAt(i, i + 1);
      }
    }
}

int TUniBcList::AddBcInstance(const params::TStanConfData &block, int mpfIx) {
  // The list is sorted, so the last entry holds the highest instance; an empty list starts at 1.
  const int instance = JmenoBc.isEmpty() ? 1 : SplitBcParamName(JmenoBc.last()).Instance + 1;
  const params::TSeznamParametru *file = params::ParamFile(mpfIx);
  if (!file) return instance;
  for (const params::TEditPar &p : file->Par) {
    if (p.BcType != block.BcType() || p.Funkce != 0 || p.StructNode != 0) continue;
    // A member with BcItemNr 0 starts with its first item, _O1; others get no order part.
    // Appending keeps the instances ascending.
    JmenoBc << p.JmenoPar + QStringLiteral("_S") + QString::number(instance) +
                   (p.BcItemNr == 0 ? QStringLiteral("_O1") : QString());
    HodnotaBc << p.StrInit;
  }
  return instance;
}

void TUniBcList::DeleteBcInstance(int instance) {
  // Runs backwards so that a removal does not shift entries still to be visited.
  for (qsizetype i = JmenoBc.size() - 1; i >= 0; --i)
    if (SplitBcParamName(JmenoBc[i]).Instance == instance) {
      JmenoBc.removeAt(i);
      HodnotaBc.removeAt(i);
    }
  RenumberBcInstances(instance);
}

// Closes the gap a deleted instance leaves: after 2 is removed from 1, 2, 3, the entries of 3
// become 2. Call it only once the instance has no entries left, or its entries and those of the
// next one would share a number.
void TUniBcList::RenumberBcInstances(int instance) {
  qsizetype from = 0;
  while (from < JmenoBc.size() && SplitBcParamName(JmenoBc[from]).Instance <= instance) ++from;
  for (qsizetype i = from; i < JmenoBc.size(); ++i) {
    TBcParamName n = SplitBcParamName(JmenoBc[i]);
    --n.Instance;
    rename(int(i), n);
  }
}

void TUniBcList::DeleteBcItem(int index) {
  if (index < 0 || index >= JmenoBc.size()) return;
  const TBcParamName gone = SplitBcParamName(JmenoBc[index]);
  JmenoBc.removeAt(index);
  HodnotaBc.removeAt(index);
  // The remaining items of the same member and instance are counted again from 1: with O2 gone
  // from O1, O2, O3, the last becomes O2. Order 0 marks an entry without items and is skipped.
  int order = 0;
  for (qsizetype i = 0; i < JmenoBc.size(); ++i) {
    TBcParamName n = SplitBcParamName(JmenoBc[i]);
    if (n.Prefix != gone.Prefix || n.Main != gone.Main || n.Instance != gone.Instance || n.Order == 0)
      continue;
    n.Order = ++order;
    rename(int(i), n);
  }
}

int TUniBcList::AddBcItem(int instance, const QString &base) {
  qsizetype i = 0;
  while (i < JmenoBc.size() && SplitBcParamName(JmenoBc[i]).Instance != instance) ++i;
  if (i == JmenoBc.size()) return -1;
  const TBcParamName member = SplitBcParamName(base);
  int lastOrder = 0;
  // Stops one past the instance's last entry, which is the insertion point, and remembers the
  // member's last order on the way. After O1 and O2 the new item is O3; with no item left it is
  // O1.
  for (; i < JmenoBc.size(); ++i) {
    const TBcParamName n = SplitBcParamName(JmenoBc[i]);
    if (n.Instance != instance) break;
    if (n.Prefix == member.Prefix && n.Main == member.Main) lastOrder = n.Order;
  }
  JmenoBc.insert(i, nameOf({member.Prefix, member.Main, instance, lastOrder + 1}));
  HodnotaBc.insert(i, QString());
  return int(i);
}

bool TUniBcList::WriteBack(params::TStanConfData &block, int mpfIx, QStringList *refused) const {
  if (!block.PreassignPar(mpfIx, true)) return false;
  // One entry at a time, in list order; the first entry a parameter takes
  // clears the defaults it was given, so that no value stands twice.
  QStringList taken;
  bool ok = true;
  for (qsizetype i = 0; i < JmenoBc.size(); ++i) {
    const TBcParamName n = SplitBcParamName(JmenoBc[i]);
    // The parameter is addressed without instance and order; the full name travels inside the
    // pair.
    const QString base = n.Prefix + QStringLiteral("_M") + QString::number(n.Main);
    QStringList pair{JmenoBc[i] + u'=' + HodnotaBc[i]};
    // The second argument is true until an entry of this parameter has been accepted. A refused
    // entry does not count as taken, so the next one still clears the defaults.
    if (block.SetParam1(base, !taken.contains(base), &pair)) {
      taken << base;
    } else {
      // The loop goes on after a refusal, so Refused collects every refused name and not just the
      // first.
      ok = false;
      if (refused) *refused << JmenoBc[i];
    }
  }
  return ok && block.IsConsistent();
}

}  // namespace extconf
