#include "params/bcstorage.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/converterror.h"
#include "core/dialoghost.h"
#include "core/fileutils.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"

namespace params {

namespace {
QByteArray B(const QString &s) { return s.toLatin1(); }
using core::Tr;

// The digits of an "_S"/"_O" part at At; -1 when there are none.
int numberAt(const QString &name, qsizetype &at) {
  const qsizetype from = at;
  int v = 0;
  while (at < name.size() && name[at] >= u'0' && name[at] <= u'9' && v < 100000)
    v = v * 10 + (name[at++].unicode() - u'0');
  return at == from ? -1 : v;
}

// Name is Base followed by "_S<n>" parts (exactly Levels of them, any number
// when Levels is -1) and, with Ordered, at most one "_O<k>": the numbers,
// the order last (0 when none), go to Numbers.
bool suffixedName(const QString &name, const QString &base, int levels, bool ordered, QList<int> *numbers) {
  if (!name.startsWith(base)) return false;
  qsizetype at = base.size();
  QList<int> found;
  int structures = 0;
  while (name.mid(at, 2) == u"_S") {
    at += 2;
    const int n = numberAt(name, at);
    if (n < 1) return false;
    found << n;
    ++structures;
  }
  if (levels >= 0 && structures != levels) return false;
  int order = 0;
  if (ordered && name.mid(at, 2) == u"_O") {
    at += 2;
    order = numberAt(name, at);
    if (order < 1) return false;
  }
  if (at != name.size()) return false;
  if (numbers) *numbers = found << order;
  return true;
}

// The members of a block from its templates (the block must be assigned):
// each description with how many structures enclose it.
struct TBcMember {
  const TEditPar *par = nullptr;
  int levels = 0;
  bool node = false;
};

void membersOf(const TParamTempl &t, int levels, QList<TBcMember> &out) {
  for (const auto &ch : t.ParamTemplList) {
    const TEditPar *p = ch->Par();
    if (!p) continue;
    const bool node = ch->TemplType == pttStructNode;
    if (node || p->Funkce == 0) out.append({p, levels, node});
    if (node) membersOf(*ch, levels + 1, out);
  }
}

QList<TBcMember> membersOf(const TStanConfData &block) {
  QList<TBcMember> out;
  membersOf(block.ParamTemplRoot(), 0, out);
  return out;
}

// A field of the block: a value (list item, structure member) of a member
// or the instance count of one of its structures.
bool fieldOfBlock(const QString &name, const QList<TBcMember> &members) {
  for (const TBcMember &m : members)
    if (suffixedName(name, m.par->JmenoPar, m.levels, !m.node, nullptr)) return true;
  return false;
}

// Everything the record keeps of an assigned block, as name and value: the
// values of its members and the instance counts of its structures.
QList<std::pair<QString, QString>> storedValues(const TStanConfData &block) {
  QList<std::pair<QString, QString>> out;
  for (const TBcMember &m : membersOf(block)) {
    if (m.node) continue;
    QStringList pairs;
    block.GetParam1(m.par->JmenoPar, false, pairs);
    for (const QString &line : std::as_const(pairs)) {
      QString name, value;
      SplitNameValue(line, name, value);
      if (!name.isEmpty()) out.append({name, value});
    }
  }
  QStringList counts;
  block.GetStructCounts(counts);
  for (const QString &line : std::as_const(counts)) {
    QString name, value;
    SplitNameValue(line, name, value);
    out.append({name, value});
  }
  return out;
}

// "_S<s>" for each instance of Path.
QByteArray instanceSuffix(const QList<int> &path) {
  QByteArray out;
  for (int s : path) out += "_S" + QByteArray::number(s);
  return out;
}

// A block stored with the marker has a field for every value it holds (an
// empty one too), one for the instance count of every structure of variable
// count, and none for a value removed. A block stored without it comes from
// an earlier version of the program, which emptied the fields of removed
// values: an empty field there counts as removed when nothing after it in
// its list, or in a later structure of its own list, holds a value. Each
// structure list counts on its own: a list of the block (its main id and
// structure node) and, nested in a structure, the list inside each instance
// of it. Another list's values say nothing of its emptied structures.
class TOldFields {
 public:
  TOldFields(network::TDBXML &db, const QByteArray &section, int file, quint16 type)
      : db_(db), section_(section) {
    QStringList names, values;
    db.VyberSeznam(section, names, values);
    const TSeznamParametru *f = ParamFile(file);
    if (!f) return;
    for (qsizetype i = 0; i < f->Par.size(); ++i) {
      const TEditPar &p = f->Par[i];
      if (p.BcType != type || p.StructRef < 1 || p.StructNode != 0) continue;
      const QList<int> chain = StructureChain(*f, i);
      for (qsizetype v = 0; v < names.size(); ++v) {
        QList<int> n;
        if (!suffixedName(names[v], p.JmenoPar, int(chain.size()), true, &n)) continue;
        // A field names its structure and each structure around it; a
        // value holds them.
        for (qsizetype level = 0; level < chain.size(); ++level) {
          const QString k = key(p.BcMainId, chain[level], n.mid(0, level));
          present_.insert(k + QString::number(n[level]));
          if (values[v].isEmpty()) continue;
          int &last = last_[k];
          last = qMax(last, n[level]);
        }
      }
    }
  }
  bool exists(const QByteArray &key) { return db_.PolExist(section_, key); }
  // Item K of the list whose items are "<base>_O<k>".
  bool item(const QByteArray &base, int k) {
    for (;; ++k) {
      const QByteArray key = base + "_O" + QByteArray::number(k);
      if (!exists(key)) return false;
      if (!db_.GetPol(section_, key).isEmpty()) return true;
    }
  }
  // The structures the earlier version did not empty, of the list of node
  // Ref inside the instances Outer of the structures around it.
  int count(quint16 mainId, int ref, const QList<int> &outer) const {
    const auto it = last_.find(key(mainId, ref, outer));
    return it == last_.end() ? 0 : it->second;
  }
  // Every instance a member inside the structures of Chain has, in order:
  // the instance numbers from the outermost structure in. A list ends at
  // its first structure no member has a field of.
  QList<QList<int>> instances(quint16 mainId, const QList<int> &chain) const {
    QList<QList<int>> paths{{}};
    for (int ref : chain) {
      QList<QList<int>> deeper;
      for (const QList<int> &outer : std::as_const(paths)) {
        const QString k = key(mainId, ref, outer);
        for (int s = 1, n = count(mainId, ref, outer); s <= n && present_.contains(k + QString::number(s));
             ++s)
          deeper.append(QList<int>(outer) << s);
      }
      paths = deeper;
    }
    return paths;
  }
  // Structure S of some list of the type (not nested in another) is held.
  bool structureHeld(int s) const {
    for (const auto &[k, last] : last_)
      if (last >= s && k.count(u'/') == 2 && present_.contains(k + QString::number(s))) return true;
    return false;
  }

 private:
  static QString key(quint16 mainId, int ref, const QList<int> &outer) {
    QString k = QStringLiteral("%1/%2/").arg(mainId).arg(ref);
    for (int s : outer) k += QString::number(s) + u'/';
    return k;
  }

  network::TDBXML &db_;
  QByteArray section_;
  std::map<QString, int> last_;
  QSet<QString> present_;
};

QByteArray sectionOf(int port) { return port > 0 ? "P" + QByteArray::number(port) : QByteArray("VF"); }

// One member of a block as the loader takes it: its name, whether it lies
// in a structure (S) and holds a variable number of values (O), its main id
// and the structure nodes around it.
struct TBcLine {
  QString name;
  bool s = false, o = false;
  quint16 mainId = 0;
  QList<int> chain;
};

// Whether a module block's member is in a record stored without the marker.
bool oldModuleMember(TOldFields &old, const TBcLine &l) {
  const QByteArray name = B(l.name);
  if (!l.s) return old.exists(name) || old.item(name, 1);
  for (const QList<int> &path : old.instances(l.mainId, l.chain)) {
    const QByteArray key = name + instanceSuffix(path);
    if (old.exists(key) || old.exists(key + "_O1")) return true;
  }
  return false;
}

// The members of the block of Type and MainId that the loader takes from
// the record, in the loader's order; none when the record holds no such
// module block. A port block is always there.
QList<TBcLine> blockLines(network::TDBXML &db, int port, quint16 type, quint16 mainId, int file) {
  QList<TBcLine> lines;
  const TSeznamParametru *f = ParamFile(file);
  if (!f) return lines;
  const QByteArray section = sectionOf(port);
  const bool marked = db.PolExist(section, BcBlockMarker(type, mainId));
  TOldFields old(db, section, file, type);
  for (qsizetype i = 0; i < f->Par.size(); ++i) {
    const TEditPar &p = f->Par[i];
    if (p.BcType != type || p.BcMainId != mainId || p.Funkce != 0 || p.StructNode != 0) continue;
    const TBcLine l{p.JmenoPar, p.StructRef >= 1, p.BcItemNr == 0, p.BcMainId, StructureChain(*f, i)};
    if (port == 0 && !marked && !oldModuleMember(old, l)) continue;
    lines.append(l);
  }
  std::sort(lines.begin(), lines.end(), [](const TBcLine &a, const TBcLine &b) { return a.name < b.name; });
  return lines;
}

// The values of a block stored with the marker: every field of the block
// as it stands, and the instance counts of its structures. A value the
// block refuses keeps its default and its field goes to Refused; the
// others stand.
bool loadMarkedBlock(network::TDBXML &db, const QByteArray &section, TStanConfData &block,
                     QStringList &refused) {
  QStringList names, values;
  db.VyberSeznam(section, names, values);
  const QList<TBcMember> members = membersOf(block);
  bool ok = true;
  for (const TBcMember &m : members) {
    if (m.node) continue;
    QList<std::pair<QList<int>, QString>> found;
    for (qsizetype i = 0; i < names.size(); ++i) {
      QList<int> n;
      if (suffixedName(names[i], m.par->JmenoPar, m.levels, true, &n))
        found.append({n, names[i] + u'=' + values[i]});
    }
    if (found.isEmpty()) continue;
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList pairs;
    for (const auto &f : std::as_const(found)) pairs << f.second;
    if (block.SetParam1(m.par->JmenoPar, true, &pairs)) continue;
    // One value at a time, so that only the refused ones are left out; a
    // value of a fixed count keeps its place with the default.
    QStringList kept;
    for (const QString &pair : std::as_const(pairs)) {
      QStringList next = kept;
      next << pair;
      if (block.SetParam1(m.par->JmenoPar, true, &next)) {
        kept = next;
        continue;
      }
      refused << pair.left(pair.indexOf(u'='));
      if (m.par->BcItemNr < 1) continue;
      next.last() = pair.left(pair.indexOf(u'=')) + u'=';
      if (block.SetParam1(m.par->JmenoPar, true, &next)) kept = next;
    }
  }
  for (const TBcMember &m : members) {
    if (!m.node || m.par->BcItemNr >= 1) continue;
    for (qsizetype i = 0; i < names.size(); ++i) {
      bool number = false;
      const int count = values[i].toInt(&number);
      if (suffixedName(names[i], m.par->JmenoPar, m.levels, false, nullptr) &&
          !(number && block.SetStructCount(names[i], count))) {
        refused << names[i];
        ok = false;
      }
    }
  }
  return ok && block.IsConsistent();
}

// The values of a block stored without the marker, as the earlier
// versions read them back.
void loadOldBlock(network::TDBXML &db, const QByteArray &section, TStanConfData &block, int file,
                  const QList<TBcLine> &lines, QStringList &refused) {
  TOldFields old(db, section, file, block.BcType());
  for (const TBcLine &l : lines) {
    const QByteArray name = B(l.name);
    QStringList pairs{QString()};
    if (!l.s && (l.o || old.item(name, 1)) && !(old.exists(name) && !db.GetPol(section, name).isEmpty())) {
      // A list of values, one field each; a list the earlier version
      // emptied, or never held a value of, is an empty list.
      pairs.clear();
      for (int k = 1; old.item(name, k); ++k) {
        const QByteArray key = name + "_O" + QByteArray::number(k);
        pairs << QString::fromLatin1(key) + u'=' + db.GetPol(section, key);
      }
      block.SetParam1(l.name, true, &pairs);
    } else if (!l.s) {
      pairs[0] = l.name + u'=' + db.GetPol(section, name);
      block.SetParam1(l.name, true, &pairs);
    } else if (!l.o) {
      // Only the first structure clears the parameter's values: clearing
      // again would drop the structures set before it. The member's values
      // in a list end at its first structure without its field.
      bool first = true;
      QList<QList<int>> ended;
      for (const QList<int> &path : old.instances(l.mainId, l.chain)) {
        const QList<int> outer = path.mid(0, path.size() - 1);
        if (ended.contains(outer)) continue;
        const QByteArray key = name + instanceSuffix(path);
        if (!old.exists(key)) {
          ended << outer;
          continue;
        }
        pairs[0] = QString::fromLatin1(key) + u'=' + db.GetPol(section, key);
        if (!block.SetParam1(l.name, first, &pairs)) refused << QString::fromLatin1(key);
        first = false;
      }
    } else {
      pairs.clear();
      for (const QList<int> &path : old.instances(l.mainId, l.chain)) {
        const QByteArray base = name + instanceSuffix(path);
        for (int k = 1; old.item(base, k); ++k)
          pairs << QString::fromLatin1(base + "_O" + QByteArray::number(k)) + u'=' +
                       db.GetPol(section, base + "_O" + QByteArray::number(k));
      }
      if (!pairs.isEmpty() && !block.SetParam1(l.name, true, &pairs)) refused << l.name;
    }
  }
}

// Block (its ids set, defaults assigned from File) with the values the
// record holds for it; false when the record holds no such block. Whole
// tells whether the block took every value the record holds; when given,
// the message names the block, one of many the record holds.
bool loadBlock(network::TDBXML &db, TStanConfData &block, int file, bool quiet, bool *whole = nullptr) {
  const int port = block.BcSubsId() & 0xFF;
  const QByteArray section = sectionOf(port);
  const QByteArray marker = BcBlockMarker(block.BcType(), block.BcMainId());
  // One message a block, naming the block and what it refused.
  QStringList refused;
  const auto report = [&](bool failed) {
    const bool bad = failed || !refused.isEmpty();
    if (whole) *whole = !bad;
    if (quiet || !bad) return;
    if (!whole) {
      core::ShowInfo(BcRefusedText(refused));
      return;
    }
    QString name = QString::fromLatin1(marker);
    if (const TSeznamParametru *f = ParamFile(file))
      for (const TEditPar &p : f->Par)
        if (p.Funkce == 4 && p.BcType == block.BcType() && p.BcMainId == block.BcMainId()) {
          name = BcBlockName(p);
          break;
        }
    core::ShowInfo(name + QStringLiteral(": ") + BcRefusedText(refused));
  };
  if (db.PolExist(section, marker)) {
    report(!loadMarkedBlock(db, section, block, refused));
    return true;
  }
  const QList<TBcLine> lines = blockLines(db, port, block.BcType(), block.BcMainId(), file);
  if (port == 0 && lines.isEmpty()) return false;
  loadOldBlock(db, section, block, file, lines, refused);
  report(false);
  return true;
}
}  // namespace

QList<int> StructureChain(const TSeznamParametru &file, qsizetype index) {
  const TEditPar &p = file.Par[index];
  QList<int> chain;
  for (int ref = p.StructRef; ref >= 1 && chain.size() < 16;) {
    chain.prepend(ref);
    do {
      --index;
    } while (index >= 0 && !(file.Par[index].BcType == p.BcType && file.Par[index].BcMainId == p.BcMainId &&
                             file.Par[index].StructNode == ref));
    if (index < 0) break;
    ref = file.Par[index].StructRef;
  }
  return chain;
}

QByteArray BcBlockMarker(quint16 type, quint16 mainId) {
  return "Bc" + QByteArray::number(type) + "M" + QByteArray::number(mainId);
}

QString BcBlockName(const TEditPar &header) {
  const QString caption = header.Popis.trimmed();
  // "?" is what a row without a text of its own shows.
  if (!caption.isEmpty() && header.Popis != u"?") return caption;
  return QString::fromLatin1(BcBlockMarker(header.BcType, header.BcMainId));
}

namespace {
bool storeField(const TSeznamParametru &f, const QString &name,
                std::optional<std::pair<quint16, quint16>> of) {
  for (const TEditPar &p : f.Par) {
    if (p.BcType == 0xFFFF || p.Funkce == 4) continue;
    if (of && (p.BcType != of->first || p.BcMainId != of->second)) continue;
    if (suffixedName(name, p.JmenoPar, -1, p.StructNode == 0, nullptr) ||
        name == QString::fromLatin1(BcBlockMarker(p.BcType, p.BcMainId)))
      return true;
  }
  return false;
}
}  // namespace

bool IsBcStoreField(int file, const QString &name) {
  const TSeznamParametru *f = ParamFile(file);
  return f && storeField(*f, name, std::nullopt);
}

bool SectionHoldsBcBlock(network::TDBXML &db, const QByteArray &section, int file, quint16 type,
                         quint16 mainId) {
  const TSeznamParametru *f = ParamFile(file);
  if (!f) return false;
  QStringList names, values;
  db.VyberSeznam(section, names, values);
  for (const QString &name : std::as_const(names))
    if (storeField(*f, name, std::pair{type, mainId})) return true;
  return false;
}

void ClearBcInfo(TInfoBC &info) {
  info.DataBC.clear();
  info.IdxRam.clear();
  info.NotWhole.clear();
}

void AddBcBlock(TInfoBC &info) {
  info.DataBC.emplace_back();
  info.IdxRam.push_back(0);
}

QString BcRefusedText(const QStringList &names) {
  return names.isEmpty() ? QStringLiteral("ErrBC")
                         : QStringLiteral("ErrBC: ") + names.join(QStringLiteral(", "));
}

bool BcBlockHoldsData(const TStanConfData &block) {
  // A frame is 4 header and 4 CRC bytes around the data.
  return block.Count() > (block.Framed() ? 8 : 0);
}

bool BcStructureInDb(network::TDBXML &db, const QByteArray &section, int fileIdx, quint16 bcType, int s) {
  return TOldFields(db, section, fileIdx, bcType).structureHeld(s);
}

void LoadBcFromDb(TInfoBC &info) { LoadBcFromDb(info, network::Dbf1); }

void LoadBcFromDb(TInfoBC &info, network::TDBXML &db) {
  ClearBcInfo(info);
  info.PocetHotovychBc = 0;
  info.CelkemBCKonfiguraci = 0;
  // "<port> <type> <main id> <file>", ordered as text: the order of the
  // blocks.
  std::set<QString> blocks;
  QSet<QString> checked;
  const auto key = [](int port, int type, int mainId, int file) {
    return QStringLiteral("%1 %2 %3 %4").arg(port).arg(type).arg(mainId).arg(file);
  };

  QString moduleFile;
  int moduleIdx = 0;
  if (!FindOrLoadModuleParFile(ModuleParFile, moduleFile, BasicConfigBlock[ModuleTypeIdByte - 1], moduleIdx,
                               true)) {
    TellParFileNotFound(moduleFile);
    return;
  }
  for (const TEditPar &p : ParamFile(moduleIdx)->Par) {
    if (p.BcSubsId != 0 || p.BcType == 0xFFFF || p.Funkce != 0 || p.StructNode != 0) continue;
    const QString k = key(0, p.BcType, p.BcMainId, moduleIdx);
    if (checked.contains(k)) continue;
    checked.insert(k);
    if (!blockLines(db, 0, p.BcType, p.BcMainId, moduleIdx).isEmpty()) blocks.insert(k);
  }

  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int n = 1; n <= qMin(com + eth, PortConfigBlockCount); ++n) {
    if (StationImage.PortLength[size_t(n)] == 0) continue;
    QString path, name;
    int fileIdx = 0;
    if (!FindPortProtocolFile(n, path, name) || !core::FileHasData(path) ||
        !FindOrLoadParFile(path, ProtoParFile, fileIdx)) {
      TellParFileMissing(path.isEmpty() ? QStringLiteral("LISTCOM.PAR") : path,
                         Tr("Protocol file not found."));
      continue;
    }
    if (!ParFileWhole(fileIdx)) continue;
    TSeznamParametru *file = ParamFile(fileIdx);
    for (TEditPar &p : file->Par) {
      if (p.BcType == 0xFFFF || p.Funkce != 0) continue;
      // Later operations rely on the loaded descriptions knowing their port.
      p.BcSubsId = quint16(n);
      if (p.StructNode == 0) blocks.insert(key(n, p.BcType, p.BcMainId, fileIdx));
    }
  }

  // Each instance of a type is a block of its own: the values of a further
  // instance would not fit the block of the first.
  for (const QString &text : blocks) {
    const QStringList w = text.split(u' ');
    const int file = w[3].toInt();
    AddBcBlock(info);
    TStanConfData &d = info.DataBC.back();
    d.SetBcMainId(quint16(w[2].toInt()));
    d.SetBcSubsId(quint16(w[0].toInt()));
    d.SetBcType(quint16(w[1].toInt()));
    d.PreassignPar(file, true);
    info.IdxRam[size_t(info.PocetHotovychBc)] = file;
    ++info.PocetHotovychBc;
    ++info.CelkemBCKonfiguraci;
    bool whole = true;
    loadBlock(db, d, file, false, &whole);
    if (!whole) info.NotWhole[{d.BcSubsId(), d.BcType(), d.BcMainId()}] = d.Bytes();
  }
  for (TStanConfData &d : info.DataBC) d.AddFrame();
}

bool LoadMarkedBcBlock(network::TDBXML &db, TStanConfData &block, int file, QString *problem) {
  const QByteArray section = sectionOf(block.BcSubsId() & 0xFF);
  if (!db.PolExist(section, BcBlockMarker(block.BcType(), block.BcMainId()))) return false;
  if (!problem) {
    if (block.PreassignPar(file, true)) loadBlock(db, block, file, false);
    return true;
  }
  QStringList refused;
  const bool whole =
      block.PreassignPar(file, true) && loadMarkedBlock(db, section, block, refused) && refused.isEmpty();
  *problem = whole ? QString() : BcRefusedText(refused);
  return true;
}

bool StoreBcBlock(network::TDBXML &db, const TStanConfData &unframed, int file) {
  // A copy reads the bytes again: the values as the bytes hold them.
  TStanConfData block = unframed;
  if (!BcBlockHoldsData(block) || !ParamFile(file) || !block.AssignPar(file, false)) return false;
  const QByteArray section = sectionOf(block.BcSubsId() & 0xFF);
  const QByteArray marker = BcBlockMarker(block.BcType(), block.BcMainId());
  const QList<std::pair<QString, QString>> values = storedValues(block);
  // A record that already holds these values (in whichever form) is only
  // brought into the form with the marker: that changes nothing it says.
  TStanConfData stored;
  stored.SetBcType(block.BcType());
  stored.SetBcMainId(block.BcMainId());
  stored.SetBcSubsId(block.BcSubsId());
  bool same = stored.PreassignPar(file, true) && loadBlock(db, stored, file, true) && stored.IsConsistent();
  if (same) {
    TStanConfData parsed = stored;
    same = parsed.AssignPar(file, false) && storedValues(parsed) == values;
  }
  const bool stamp = network::DbStampOnChange;
  network::DbStampOnChange = stamp && !same;
  QSet<QString> written;
  for (const auto &[name, value] : values) {
    db.SetPol(section, B(name), value);
    written.insert(name);
  }
  // A value the block no longer holds has no field: an empty field is an
  // empty value.
  QStringList names, fieldValues;
  db.VyberSeznam(section, names, fieldValues);
  const QList<TBcMember> members = membersOf(block);
  for (const QString &name : std::as_const(names))
    if (!written.contains(name) && fieldOfBlock(name, members)) db.RemovePol(section, B(name));
  db.SetPol(section, marker, QStringLiteral("1"));
  network::DbStampOnChange = stamp;
  return true;
}

void SaveBcToDb() { SaveBcToDb(network::Dbf1); }

void SaveBcToDb(network::TDBXML &db) {
  for (size_t i = 0; i < BcInfo.DataBC.size(); ++i) {
    TStanConfData &d = BcInfo.DataBC[i];
    if (d.Framed()) d.CutOffFrame();
    // A block that does not read against its description leaves the record
    // as it was: its values could not be told apart. Nor does one that
    // refused some of the record's values and is still as loaded: it holds
    // defaults in their place. A record that holds none of the block (a
    // station duplicated from the one shown) takes it as it stands.
    const auto notWhole = BcInfo.NotWhole.find({d.BcSubsId(), d.BcType(), d.BcMainId()});
    const bool asLoaded =
        notWhole != BcInfo.NotWhole.end() && notWhole->second == d.Bytes() &&
        SectionHoldsBcBlock(db, sectionOf(d.BcSubsId() & 0xFF), BcInfo.IdxRam[i], d.BcType(), d.BcMainId());
    if (!asLoaded && StoreBcBlock(db, d, BcInfo.IdxRam[i]) && notWhole != BcInfo.NotWhole.end())
      BcInfo.NotWhole.erase(notWhole);
    if (BcBlockHoldsData(d)) d.AddFrame();
  }
}

void SplitNameValue(const QString &line, QString &name, QString &value) {
  const int at = line.indexOf(u'=');
  if (at < 0) {
    name.clear();
    return;
  }
  name = line.left(at).trimmed();
  value = line.mid(at + 1).trimmed();
}

void PutByte(core::Pole2048 &request, quint16 &pos, quint8 value) {
  if (pos + 1 >= int(request.size()))
    throw core::ConvertError(core::ConvertError::Range, QStringLiteral("Request buffer overflow"));
  request[++pos] = value;
}

void PutNibbles(core::Pole2048 &request, quint16 &pos, quint8 value) {
  PutByte(request, pos, value >> 4);
  PutByte(request, pos, value & 0x0F);
}

namespace {
quint8 idByte(quint16 v) {
  if (v > 255) throw core::ConvertError(core::ConvertError::Range, QStringLiteral("Block id out of range"));
  return quint8(v);
}
}  // namespace

void AddBcReadItem(const TInfoBC &info, core::Pole2048 &request, quint16 &pos) {
  const size_t i = size_t(info.PocetHotovychBc);
  if (i >= info.DataBC.size())
    throw core::ConvertError(core::ConvertError::Range, QStringLiteral("No block configuration to read"));
  const TStanConfData &d = info.DataBC[i];
  const quint16 offset =
      info.PocetZpracovavanychBc == info.PocetHotovychBc ? 0 : quint16(qMin(d.Count(), 0xFFFF));
  PutByte(request, pos, 0x90);
  constexpr quint16 length = 10;
  for (int shift = 12; shift >= 0; shift -= 4) PutByte(request, pos, quint8((length >> shift) & 0x0F));
  const quint8 item[10] = {0x01,
                           0x00,
                           quint8(d.BcType() >> 8),
                           quint8(d.BcType()),
                           idByte(d.BcMainId()),
                           idByte(d.BcSubsId()),
                           quint8(offset >> 8),
                           quint8(offset),
                           0x00,
                           0x00};
  for (quint8 b : item) PutNibbles(request, pos, b);
}

void AddBcWriteHeader(core::Pole2048 &request, quint16 &pos, const TInfoBC &info, quint16 offset,
                      quint16 &countPos, quint16 &lengthPos) {
  const TStanConfData &d = info.DataBC[size_t(info.PocetHotovychBc)];
  PutByte(request, pos, 0x90);
  lengthPos = quint16(pos + 1);
  PutByte(request, pos, 0);
  PutByte(request, pos, 0);
  for (quint8 b : {quint8(0x01), quint8(0x00), quint8(d.BcType() >> 8), quint8(d.BcType()),
                   idByte(d.BcMainId()), idByte(d.BcSubsId()), quint8(offset >> 8), quint8(offset)})
    PutByte(request, pos, b);
  countPos = quint16(pos + 1);
  PutByte(request, pos, 0);
  PutByte(request, pos, 0);
}

void AddBcWriteChunks(core::Pole2048 &request, quint16 &pos, TInfoBC &info, quint16 &offset) {
  const int blocks = int(info.DataBC.size());
  // Sent empty, such a block would be made on the station.
  const auto passEmpty = [&] {
    while (offset == 0 && info.PocetHotovychBc < blocks &&
           !BcBlockHoldsData(info.DataBC[size_t(info.PocetHotovychBc)]))
      ++info.PocetHotovychBc;
  };
  passEmpty();
  while (info.PocetHotovychBc < blocks && pos < BcChunkLimit) {
    quint16 countPos = 0, lengthPos = 0;
    AddBcWriteHeader(request, pos, info, offset, countPos, lengthPos);
    const TStanConfData &d = info.DataBC[size_t(info.PocetHotovychBc)];
    quint16 n = 0;
    while (offset < d.Count() && pos <= BcChunkLimit - 1) {
      PutByte(request, pos, d.GetItem(offset));
      ++offset;
      ++n;
    }
    request[countPos] = quint8(n >> 8);
    request[countPos + 1] = quint8(n);
    request[lengthPos] = quint8((n + 10) >> 8);
    request[lengthPos + 1] = quint8(n + 10);
    if (offset >= d.Count()) {
      ++info.PocetHotovychBc;
      offset = 0;
      passEmpty();
    }
  }
  for (quint8 b : {quint8(0xA0), quint8(0x00), quint8(0x03), quint8(0x01), quint8(0x01)})
    PutByte(request, pos, b);
  PutByte(request, pos, info.PocetHotovychBc >= blocks ? 0x01 : 0x00);
}

void InitWriteRequest(core::Pole2048 &request, quint16 &pos) {
  request[1] = 0x01;
  request[2] = 0x06;
  request[3] = StationImage.ReadStamp[0];
  request[4] = StationImage.ReadStamp[1];
  pos = 4;
}

void ParseBcWriteResults(QList<TVysledkyUlozBc> &results) {
  const qlink::TLinkState &st = qlink::State();
  ParseBcWriteResults(st.ReplyBuffer.data(), qMin<int>(st.ReplyLength, qlink::ReplyBufferSize), results);
}

void ParseBcWriteResults(const quint8 *reply, int replyLength, QList<TVysledkyUlozBc> &results) {
  results.clear();
  int step = 1, left = 0;
  TVysledkyUlozBc r;
  for (int p = 4; p <= replyLength; ++p) {
    const quint8 b = reply[p];
    switch (step) {
      case 1:
        if (b != 0x90) return;
        step = 2;
        break;
      case 2:
        left = b << 8;
        step = 3;
        break;
      case 3:
        left |= b;
        step = 4;
        break;
      case 4:
        if (b != 0x01) return;
        --left;
        step = 5;
        break;
      case 5:
        r = {};
        r.Status = b;
        --left;
        step = 6;
        break;
      case 6:
        r.BcType = quint16(b << 8);
        --left;
        step = 7;
        break;
      case 7:
        r.BcType |= b;
        --left;
        step = 8;
        break;
      case 8:
        r.MainId = b;
        --left;
        step = 9;
        break;
      case 9:
        r.BcSubsId = b;
        // Ids read past the item's end are the next item's header: a
        // verdict built of them could pass a block the station never named.
        if (--left < 0) return;
        results << r;
        step = left > 0 ? 10 : 1;
        break;
      case 10:
        if (--left <= 0) step = 1;
        break;
    }
  }
}

bool FindBcResult(const QList<TVysledkyUlozBc> &results, quint16 bcType, quint8 subsId, quint8 &status) {
  for (const TVysledkyUlozBc &r : results)
    if (r.BcType == bcType && r.BcSubsId == subsId) {
      status = r.Status;
      return true;
    }
  return false;
}

QString BcErrorText(quint8 code) {
  switch (code) {
    case 2:
      return Tr("Unknown type of block configuration.");
    case 3:
      return Tr("Block configuration: memory allocation error.");
    case 4:
      return Tr("Block configuration: file open error.");
    case 5:
      return Tr("Block configuration: file status error.");
    case 6:
      return Tr("Block configuration: file read error.");
    case 7:
      return Tr("Block configuration: file write error.");
    case 8:
      return Tr("Block configuration: not enough space for operation.");
    case 9:
      return Tr("Block configuration: parameter value conversion error.");
    case 10:
      return Tr("Block configuration: CRC error.");
    case 14:
      return Tr("Erroneous value of position in block configuration required.");
    default:
      return Tr("Unspecified error of block configuration system.");
  }
}

}  // namespace params
