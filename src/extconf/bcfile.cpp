#include "extconf/bcfile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

#include "core/dialoghost.h"
#include "core/fileutils.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "network/tdbxml.h"
#include "network/xmltree.h"
#include "params/bcstorage.h"
#include "params/seznamparametru.h"

namespace extconf {

namespace {
QByteArray sectionOf(const params::TStanConfData &block) {
  return (block.BcSubsId() & 0xFF) != 0 ? QByteArray("P1") : QByteArray("VF");
}

// The pairs of a file's fields named Name with Levels "_S<n>" parts (and an
// "_O<k>" part for a list), in the order of their numbers.
QStringList uniBcNestedPairs(network::TDBXML &db, const QByteArray &section, const QString &name, int levels,
                             bool list) {
  QStringList names, values;
  db.VyberSeznam(section, names, values);
  const QRegularExpression form(u'^' + QRegularExpression::escape(name) +
                                QStringLiteral("((?:_S[0-9]{1,5}){%1})").arg(levels) +
                                (list ? QStringLiteral("(_O[0-9]{1,5})$") : QStringLiteral("()$")));
  QList<std::pair<QList<int>, QString>> found;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QRegularExpressionMatch m = form.match(names[i]);
    if (!m.hasMatch()) continue;
    QList<int> numbers;
    for (const QString &part : (m.captured(1) + m.captured(2)).split(u'_', Qt::SkipEmptyParts))
      numbers << part.mid(1).toInt();
    found.append({numbers, names[i] + u'=' + values[i]});
  }
  std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  QStringList pairs;
  for (const auto &f : std::as_const(found)) pairs << f.second;
  return pairs;
}

// The import goes on without the refused values: the block shown, and
// stored on Ok, holds defaults there, and the box says so.
void ShowNotTaken(const QString &refused) {
  core::ShowError(refused + u'\n' +
                  core::Tr("These values of the file were not taken: the block holds its defaults there."));
}
}  // namespace

bool ExportUniBcXml(const params::TStanConfData &block, int mpfIx, const QString &fileName, QString *error) {
  // The block as the network record stores it, a port's in "P1": every
  // value a field (an empty one too), the count of every structure, and
  // the mark that says so.
  params::TStanConfData parsed = block;
  if (parsed.Framed()) parsed.CutOffFrame();
  if (sectionOf(block) == "P1") parsed.SetBcSubsId(1);
  // Built in memory: a file of that name is replaced only once the new one
  // is written in full.
  network::TDBXML db;
  db.ZipFileEn(false);
  db.SetActive(true);
  db.Add();
  db.First();
  params::StoreBcBlock(db, parsed, mpfIx);
  // Block configurations may hold private keys and shared secrets: the
  // file is written readable by the owner only (the temporary it is
  // written through is made so before it holds anything).
  QString why;
  if (core::WriteFileSafely(fileName, network::WriteXmlText(*db.Root(), true), &why, true)) return true;
  if (error) *error = core::Tr("File ") + fileName + core::Tr(" cannot be written: ") + why;
  return false;
}

bool BcInstanceExists(network::TDBXML &db, const QByteArray &section, int mpfIx, int instance,
                      quint16 bcType) {
  const params::TSeznamParametru *file = params::ParamFile(mpfIx);
  if (!file) return false;
  const QByteArray s = "_S" + QByteArray::number(instance);
  for (const params::TEditPar &p : file->Par) {
    if (p.BcType != bcType) continue;
    const QByteArray name = p.JmenoPar.toLatin1() + s;
    if (db.PolExist(section, name) || db.PolExist(section, name + "_O1")) return true;
  }
  return false;
}

bool ImportUniBcXml(const QString &fileName, int mpfIx, params::TStanConfData &block, QString *error) {
  if (!QFileInfo::exists(fileName)) {
    if (error) *error = core::TranslateText(QStringLiteral("File not exists."));
    return false;
  }
  network::TDBXML db;
  db.SetTableName(fileName);
  db.ZipFileEn(false);
  // The caller shows why.
  QString why;
  if (!db.Open(&why) || db.Count() == 0) {
    if (error) *error = why.isEmpty() ? core::TranslateText(QStringLiteral("File not exists.")) : why;
    return false;
  }
  db.First();
  const int mpf = mpfIx;
  params::TStanConfData fresh;
  fresh.SetBcType(block.BcType());
  fresh.SetBcMainId(block.BcMainId() & 0xFF);
  fresh.SetBcSubsId(block.BcSubsId() & 0xFF);
  fresh.PreassignPar(mpf, true);
  const QByteArray section = sectionOf(fresh);
  // A file of another block (of another editor, say) holds nothing of this
  // one: taking it would only reset every value to its default.
  if (!params::SectionHoldsBcBlock(db, section, mpf, fresh.BcType(), fresh.BcMainId())) {
    if (error)
      *error = core::Tr("File ") + fileName + core::Tr(" holds no values of this block configuration.");
    return false;
  }
  // A file written with the mark holds the block whole.
  params::TStanConfData marked;
  marked.SetBcType(fresh.BcType());
  marked.SetBcMainId(fresh.BcMainId());
  marked.SetBcSubsId(section == "P1" ? 1 : 0);
  QString problem;
  if (params::LoadMarkedBcBlock(db, marked, mpf, &problem)) {
    if (!problem.isEmpty()) ShowNotTaken(problem);
    block = fresh;
    block.AssignFromMem(marked.Bytes().constData(), quint32(marked.Bytes().size()));
    block.AssignPar(mpf, false);
    return true;
  }
  const params::TSeznamParametru *file = params::ParamFile(mpf);
  // The candidates in the order of their sort lines.
  QStringList lines;
  QList<const params::TEditPar *> byLine;
  for (int k = 0; file && k < file->Par.size(); ++k) {
    const params::TEditPar &p = file->Par[k];
    if (p.BcType == 0xFFFF || p.Funkce != 0 || p.StructNode != 0) continue;
    // Another block's values are not this block's to take.
    if (p.BcType != fresh.BcType() || p.BcMainId != fresh.BcMainId()) continue;
    lines << QStringLiteral("0 %1 %2 %3 %4").arg(p.BcType).arg(p.BcMainId).arg(mpf).arg(p.JmenoPar) +
                 (p.StructRef > 0 ? QStringLiteral(" S") : QString()) +
                 (p.BcItemNr == 0 ? QStringLiteral(" O") : QString());
    byLine << &p;
  }
  QList<int> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return lines[a] < lines[b]; });
  const auto set = [&](const QString &name, QStringList pairs) {
    if (fresh.SetParam1(name, true, &pairs)) return;
    // The values the block takes stand; a refused one keeps its default
    // and is named.
    QStringList kept, refused;
    for (const QString &pair : std::as_const(pairs)) {
      QStringList next = kept;
      next << pair;
      if (fresh.SetParam1(name, true, &next)) {
        kept = next;
        continue;
      }
      refused << pair.left(pair.indexOf(u'='));
      next.last() = pair.left(pair.indexOf(u'=')) + u'=';
      if (fresh.SetParam1(name, true, &next)) kept = next;
    }
    ShowNotTaken(params::BcRefusedText(refused));
  };
  for (int i : std::as_const(order)) {
    const params::TEditPar &p = *byLine[i];
    const QString n = p.JmenoPar;
    const bool member = p.StructRef > 0, repeatable = p.BcItemNr == 0;
    const int levels = member ? int(params::StructureChain(*file, byLine[i] - file->Par.data()).size()) : 0;
    if (!member) {
      if (db.PolExist(section, n.toLatin1())) {
        set(n, {n + u'=' + db.GetPol(section, n.toLatin1())});
      } else if (p.BcItemNr != 1) {
        // A list of values, one field each, as earlier versions wrote it.
        QStringList pairs;
        for (int k = 1;; ++k) {
          const QString f = n + QStringLiteral("_O") + QString::number(k);
          if (!db.PolExist(section, f.toLatin1())) break;
          pairs << f + u'=' + db.GetPol(section, f.toLatin1());
        }
        if (!pairs.isEmpty()) set(n, pairs);
      }
    } else if (levels > 1) {
      // A member of a structure nested in another: every instance the file
      // holds, at once.
      const QStringList pairs = uniBcNestedPairs(db, section, n, levels, p.BcItemNr != 1);
      if (!pairs.isEmpty()) set(n, pairs);
    } else if (!repeatable) {
      // Every instance at once: a set replaces what the parameter held.
      QStringList pairs;
      for (int e = 1;; ++e) {
        const QString f = n + QStringLiteral("_S") + QString::number(e);
        if (!db.PolExist(section, f.toLatin1())) break;
        pairs << f + u'=' + db.GetPol(section, f.toLatin1());
      }
      if (!pairs.isEmpty()) set(n, pairs);
    } else {
      QStringList pairs;
      int e = 1, g = 1;
      while (true) {
        const QString f = n + QStringLiteral("_S%1_O%2").arg(e).arg(g);
        if (db.PolExist(section, f.toLatin1())) {
          pairs << f + u'=' + db.GetPol(section, f.toLatin1());
          ++g;
        } else if (BcInstanceExists(db, section, mpf, e + 1, fresh.BcType())) {
          ++e;
          g = 1;
        } else {
          break;
        }
      }
      if (!pairs.isEmpty()) set(n, pairs);
    }
  }
  fresh.AssignPar(mpf, false);
  block = fresh;
  block.AssignPar(mpf, false);  // a copy carries the bytes only
  return true;
}

}  // namespace extconf
