/*
 * Turns the bytes of a configuration block or section into named text values and back, guided by
 * the loaded parameter descriptions. PreassignPar builds a template tree from the descriptions,
 * and AssignPar parses the bytes along it into a chunk tree whose chunks hold their own bytes and
 * "name=value" pairs. SetParam1 and SetStructCount edit chunks and collect the bytes anew once the
 * whole tree is consistent. The section or the block ids must be set before the trees are built,
 * and values can be read or set after that. FConsistent lets AssignPar skip a parse when the tree
 * already matches.
 */
#include "params/stanconfdata.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/crcstep.h"
#include "core/dialoghost.h"
#include "params/seznamparametru.h"

namespace params {

namespace {

// Counts and lengths inside a block are at most 4 bytes; a count above
// this cannot describe a real block and is refused before it is walked.
constexpr qint64 MaxItemCount = 65535;

// The key that orders the members of a structure: those without an item
// position by position, then those with one by item position.
std::pair<int, qint64> orderKey(const TEditPar *p) {
  // A pair compares by its first number, then by its second. Pozice 12 without an item position
  // gives {0, 12} and item position 3 gives {1, 3}, so the second member follows the first
  // although 3 is less than 12.
  if (!p) return {0, 0};
  return p->BcItemPos == -1 ? std::pair<int, qint64>{0, p->Pozice} : std::pair<int, qint64>{1, p->BcItemPos};
}

// Takes over the item and puts it before the first one with a greater key. Members with equal keys
// thus keep the order in which they were inserted, which for templates is the order of the
// description file.
template <class List, class Item>
void insertOrdered(List &list, std::unique_ptr<Item> item, const TEditPar *par,
                   const std::function<const TEditPar *(const Item &)> &parOf) {
  const auto key = orderKey(par);
  auto it = list.begin();
  auto pos = list.end();
  for (; it != list.end(); ++it) {
    if (key < orderKey(parOf(**it))) {
      pos = it;
      break;
    }
  }
  list.insert(pos, std::move(item));
}

const TEditPar *templPar(const TParamTempl &t) { return t.Par(); }
const TEditPar *chunkPar(const TParamChunk &c) { return c.ParamTempl ? c.ParamTempl->Par() : nullptr; }

void insertTempl(TParamTempl &parent, std::unique_ptr<TParamTempl> t) {
  // The description is fetched in a statement of its own: within the call below, the move could
  // empty t before it is read.
  const TEditPar *p = t->Par();
  insertOrdered<TParamTemplList, TParamTempl>(parent.ParamTemplList, std::move(t), p, templPar);
}

// The returned pointer stays good while the list grows, since the list moves the owning pointers
// and not the chunks. The parent owns the chunk.
TParamChunk *insertChunk(TParamChunk &parent, std::unique_ptr<TParamChunk> c) {
  TParamChunk *raw = c.get();
  const TEditPar *p = chunkPar(*c);
  insertOrdered<TParamChunkList, TParamChunk>(parent.ParamChunkList, std::move(c), p, chunkPar);
  return raw;
}

// The chunk borrows its template, so the template tree has to live as long as chunks point into
// it.
std::unique_ptr<TParamChunk> newChunk(TParamChunkType type, const TParamTempl *t) {
  auto c = std::make_unique<TParamChunk>();
  c->ChunkType = type;
  c->ParamTempl = t;
  return c;
}

TParamChunkType memberChunkType(const TParamTempl &t) {
  return t.TemplType == pttStructNode ? pctStructNode : pctParam;
}

// The limit keeps the conversion to 64 bits defined; infinity, NaN and larger values give 0.
// Halves go to the even neighbour in the usual rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
qint64 roundedInit(const TEditPar &p) {
  return std::isfinite(p.Init) && std::fabs(p.Init) < 9e18 ? qint64(std::nearbyint(p.Init)) : 0;
}

// A count or length too big for its field would be cut to its low bytes
// and the bytes after it read as other values.
bool fitsIn(quint64 value, int len) { return len < 1 || len >= 8 || (value >> (8 * len)) == 0; }

// Writes the high byte first: 300 in two bytes is 01 2C, and in one byte it is refused with
// nothing written. Length 0 accepts the value and writes nothing, which serves descriptions
// without a count or length field.
bool addNumber(core::TArrayOfByte &out, quint64 value, int len) {
  if (len < 0 || len > 8 || !fitsIn(value, len)) return false;
  for (int i = len - 1; i >= 0; --i) out.Add(quint8(value >> (8 * i)));
  return true;
}

// Reads a number with its high byte first and also copies the bytes read into the chunk, so that
// counts and lengths are there when the block is put together again. On failure position, value
// and copy stay untouched. Length 0 gives 0.
bool readNumber(const core::TArrayOfByte &bytes, int &pos, int len, quint64 &value,
                core::TArrayOfByte &copy) {
  if (len < 0 || len > 4 || pos < 0 || qint64(pos) + len > bytes.Count()) return false;
  value = 0;
  for (int i = 0; i < len; ++i) {
    const quint8 b = quint8(bytes.Bytes()[pos + i]);
    value = (value << 8) | b;
    copy.Add(b);
  }
  pos += len;
  return true;
}

QString valueOf(const QString &pair) {
  // The first "=" divides the pair, so a value may hold further ones: "A=b=c" has the value "b=c".
  // Without "=" the value is empty.
  const qsizetype eq = pair.indexOf(u'=');
  return eq < 0 ? QString() : pair.mid(eq + 1);
}
QString nameOf(const QString &pair) {
  const qsizetype eq = pair.indexOf(u'=');
  return eq < 0 ? pair : pair.left(eq);
}

// Rebuilds the chunk's bytes from its pairs: a count when the number of items varies, and a length
// before each value when that varies. With a one-byte count and two-byte decimal values, 5 and 300
// give 02 00 05 01 2C. A result of true means that the values could be converted; whether a fixed
// number of items is complete is told by Consistent.
bool compileParam(TParamChunk &c) {
  const TEditPar *p = chunkPar(c);
  c.ByteSeq.Clear();
  c.Consistent = false;
  if (!p) return false;
  if (p->BcItemNr < 1 && !addNumber(c.ByteSeq, quint64(c.ParamPairList.size()), p->BcItemNrChrs))
    return false;
  core::TArrayOfByte value;
  for (const QString &pair : c.ParamPairList) {
    if (!BcTextToBytes(valueOf(pair), *p, p->Delka, true, value)) {
      c.ByteSeq.Clear();
      return false;
    }
    if (p->Delka == 0 && !addNumber(c.ByteSeq, quint64(value.Count()), p->BcItemLenChrs)) {
      c.ByteSeq.Clear();
      return false;
    }
    c.ByteSeq.AddFromMem(value.DataPtr(), value.Count());
  }
  c.Consistent = !(p->BcItemNr > 0 && p->BcItemNr != c.ParamPairList.size());
  return true;
}

// Builds the chunks of a block that has no bytes yet. Fixed counts get their full number of
// entries, variable ones a count of zero. For a parameter X with three items in the second
// instance of a structure the names are X_S2_O1 to X_S2_O3.
void fillDefault(TParamChunk &c, const QString &suffix) {
  const TEditPar *p = chunkPar(c);
  switch (c.ChunkType) {
    case pctParam:
      if (!p) return;
      // The pairs end in "=" with nothing behind it. For the number formats BcTextToBytes takes
      // such an empty text as the description's Init value.
      for (int k = 1; k <= p->BcItemNr && k <= MaxItemCount; ++k)
        c.ParamPairList.append(p->JmenoPar + suffix +
                               (p->BcItemNr > 1 ? QStringLiteral("_O") + QString::number(k) : QString()) +
                               u'=');
      compileParam(c);
      break;
    case pctStructNode:
      if (!p) return;
      if (p->BcItemNr < 1) addNumber(c.ByteSeq, 0, p->BcItemNrChrs);
      for (int i = 1; i <= p->BcItemNr && i <= MaxItemCount; ++i) {
        auto s = newChunk(pctStruct, c.ParamTempl);
        fillDefault(*s, suffix + QStringLiteral("_S") + QString::number(i));
        c.ParamChunkList.push_back(std::move(s));
      }
      c.Consistent = true;
      break;
    case pctStruct:
      if (!c.ParamTempl) return;
      for (const auto &t : c.ParamTempl->ParamTemplList) {
        auto m = newChunk(memberChunkType(*t), t.get());
        fillDefault(*m, suffix);
        c.ParamChunkList.push_back(std::move(m));
      }
      break;
    case pctNone:
      break;
  }
}

}  // namespace

namespace {

bool parseChunk(TParamChunk &c, const core::TArrayOfByte &bytes, int &pos, const QString &suffix);

// A fixed count costs no bytes; a variable one is read from the block and moves the position on.
// Counts above MaxItemCount are refused before the caller loops over them.
bool readCount(const TEditPar &p, const core::TArrayOfByte &bytes, int &pos, core::TArrayOfByte &copy,
               qint64 &count) {
  if (p.BcItemNr >= 1) {
    count = p.BcItemNr;
  } else {
    quint64 n = 0;
    if (!readNumber(bytes, pos, p.BcItemNrChrs, n, copy)) return false;
    count = qint64(n);
  }
  return count <= MaxItemCount;
}

// Parses one chunk and what lies below it, with pos as the cursor shared by the whole recursion.
// The bytes 02 00 05 01 2C, described as a one-byte count of two-byte decimals named X, become
// X_O1=5 and X_O2=300 and leave pos five further on. False ends the parse of the whole tree, as
// the place of the following values is then unknown.
bool parseChunk(TParamChunk &c, const core::TArrayOfByte &bytes, int &pos, const QString &suffix) {
  c.ParamIx = pos;
  c.Consistent = false;
  c.ByteSeq.Clear();
  c.ParamPairList.clear();
  c.ParamChunkList.Clear();
  const TEditPar *p = chunkPar(c);
  switch (c.ChunkType) {
    case pctParam: {
      if (!p) return false;
      qint64 count = 0;
      if (!readCount(*p, bytes, pos, c.ByteSeq, count)) return false;
      for (qint64 k = 1; k <= count; ++k) {
        quint64 len = p->Delka;
        if (p->Delka == 0 && !readNumber(bytes, pos, p->BcItemLenChrs, len, c.ByteSeq)) return false;
        // A length field of four bytes can exceed an int, so the sum is checked in 64 bits before
        // the length is cast below.
        if (qint64(pos) + qint64(len) > bytes.Count()) return false;
        QString text;
        if (!BcBytesToText(bytes, pos, int(len), text, *p)) return false;
        // With BcItemNr 0 even a single value is numbered _O1; a fixed count is numbered when it
        // is above 1.
        const bool ordered = p->BcItemNr == 0 || count > 1;
        c.ParamPairList.append(p->JmenoPar + suffix +
                               (ordered ? QStringLiteral("_O") + QString::number(k) : QString()) + u'=' +
                               text);
        // The bytes are kept as read instead of being compiled from the text. An enumerated value
        // that is not listed shows as the default, yet its own byte stays until this parameter is
        // set.
        c.ByteSeq.AddFromMem(bytes.DataPtr() + pos, int(len));
        pos += int(len);
      }
      break;
    }
    case pctStructNode: {
      if (!p) return false;
      qint64 count = 0;
      if (!readCount(*p, bytes, pos, c.ByteSeq, count)) return false;
      for (qint64 i = 1; i <= count; ++i) {
        auto s = newChunk(pctStruct, c.ParamTempl);
        const bool ok = parseChunk(*s, bytes, pos, suffix + QStringLiteral("_S") + QString::number(i));
        // The instance is stored before the result is looked at, so the tree keeps what was read
        // up to the failure.
        c.ParamChunkList.push_back(std::move(s));
        if (!ok) return false;
      }
      break;
    }
    case pctStruct:
      if (!c.ParamTempl) return false;
      for (const auto &t : c.ParamTempl->ParamTemplList) {
        auto m = newChunk(memberChunkType(*t), t.get());
        const bool ok = parseChunk(*m, bytes, pos, suffix);
        c.ParamChunkList.push_back(std::move(m));
        if (!ok) return false;
      }
      break;
    case pctNone:
      return false;
  }
  c.Consistent = true;
  return true;
}

// Checks the chunk and what lies below it, and on the way completes parts that are still empty,
// such as a missing zero count. It therefore changes the tree and has to run before the bytes are
// collected.
bool chunkConsistent(TParamChunk &c) {
  const TEditPar *p = chunkPar(c);
  switch (c.ChunkType) {
    case pctParam:
      if (c.Consistent) return true;
      if (!p) return false;
      // An untouched parameter of variable count is completed as "no items": with a one-byte count
      // field that is the single byte 00.
      if (p->BcItemNr == 0 && c.ByteSeq.Count() == 0 && c.ParamPairList.isEmpty()) {
        addNumber(c.ByteSeq, 0, p->BcItemNrChrs);
        return c.Consistent = true;
      }
      if (p->BcItemNr < 0 && c.ByteSeq.Count() == 0 && c.ParamPairList.isEmpty() && p->Delka == 0) {
        addNumber(c.ByteSeq, 0, p->BcItemLenChrs);
        return c.Consistent = true;
      }
      return false;
    case pctStructNode: {
      if (!p) return false;
      // An empty node is complete when its count is variable, as zero instances are then allowed.
      // A node of exactly one instance is not, since that instance is missing.
      if (p->BcItemNr <= 1 && c.ByteSeq.Count() == 0 && c.ParamChunkList.empty()) {
        if (p->BcItemNr < 1) addNumber(c.ByteSeq, 0, p->BcItemNrChrs);
        return c.Consistent = p->BcItemNr < 1;
      }
      bool all = p->BcItemNr < 1 || qint64(c.ParamChunkList.size()) == p->BcItemNr;
      // The call stands before "&& all" on purpose: the other way round, the first inconsistent
      // instance would keep the later ones from being checked and completed.
      for (auto &s : c.ParamChunkList) all = chunkConsistent(*s) && all;
      return c.Consistent = all;
    }
    case pctStruct: {
      if (!c.ParamTempl) return false;
      bool all = true;
      for (const auto &t : c.ParamTempl->ParamTemplList) {
        auto it = std::find_if(c.ParamChunkList.begin(), c.ParamChunkList.end(),
                               [&t](const auto &ch) { return ch->ParamTempl == t.get(); });
        if (it == c.ParamChunkList.end()) {
          const TEditPar *mp = t->Par();
          if (mp && mp->BcItemNr != 0 && mp->Delka != 0) continue;
          // The new member goes in by its order key and not at the end, because the bytes are
          // later collected in list order.
          TParamChunk *m = insertChunk(c, newChunk(memberChunkType(*t), t.get()));
          all = chunkConsistent(*m) && all;
        } else {
          all = chunkConsistent(**it) && all;
        }
      }
      return c.Consistent = all;
    }
    case pctNone:
      return false;
  }
  return false;
}

// A chunk's own bytes come before those of its children. For a node these are the instance count,
// so two instances give the count, the first instance and then the second.
void collectBytes(const TParamChunk &c, QByteArray &out) {
  out += c.ByteSeq.Bytes();
  for (const auto &ch : c.ParamChunkList) collectBytes(*ch, out);
}

QString upperName(const TEditPar *p) { return p ? p->JmenoPar.toUpper() : QString(); }

// A name asks for the parameter of exactly that name when the block has
// one; only otherwise for every parameter whose name holds it. One name
// may hold another ("ID_M1" in "RID_M1"), and each must get its own values.
bool hasParamNamed(const TParamTempl &t, const QString &name) {
  for (const auto &ch : t.ParamTemplList) {
    if (ch->TemplType == pttParam && upperName(ch->Par()) == name) return true;
    if (ch->TemplType == pttStructNode && hasParamNamed(*ch, name)) return true;
  }
  return false;
}

// The name has to come in upper case, as just the description's side is raised here. An empty name
// would be held by each parameter, which is why the callers refuse it first.
bool answersTo(const TEditPar *p, const QString &name, bool exact) {
  const QString n = upperName(p);
  return exact ? n == name : n.contains(name);
}

// The name is tested where a structure hands on to its members, so a parameter chunk adds its
// pairs without a further test. Structure nodes are entered whatever they are called, as a
// matching parameter may lie inside.
void collectPairs(const TParamChunk &c, const QString &name, bool exact, QStringList &out) {
  switch (c.ChunkType) {
    case pctParam:
      out += c.ParamPairList;
      break;
    case pctStructNode:
      for (const auto &s : c.ParamChunkList) collectPairs(*s, name, exact, out);
      break;
    case pctStruct:
      for (const auto &ch : c.ParamChunkList)
        if (ch->ChunkType == pctStructNode || answersTo(chunkPar(*ch), name, exact))
          collectPairs(*ch, name, exact, out);
      break;
    case pctNone:
      break;
  }
}

// Depth first in child order to the first parameter that answers to Name
// (a structure node itself with Node set).
bool findPathTo(const TParamTempl &t, const QString &name, bool exact, QList<const TParamTempl *> &path,
                bool node = false) {
  // A child is added to the path before it is tested and taken off again when its branch fails. On
  // success the path runs from the top-level member down to the one found, which is its last
  // element.
  for (const auto &ch : t.ParamTemplList) {
    path.append(ch.get());
    if (ch->TemplType == (node ? pttStructNode : pttParam) && answersTo(ch->Par(), name, exact)) return true;
    if (ch->TemplType == pttStructNode && findPathTo(*ch, name, exact, path, node)) return true;
    path.removeLast();
  }
  return false;
}

// How many instances every structure of variable count holds, named by
// its node with the "_S" parts of the structures around it.
void collectCounts(const TParamChunk &c, const QString &suffix, QStringList &out) {
  if (c.ChunkType == pctStruct) {
    for (const auto &ch : c.ParamChunkList)
      if (ch->ChunkType == pctStructNode) collectCounts(*ch, suffix, out);
    return;
  }
  if (c.ChunkType != pctStructNode) return;
  const TEditPar *p = chunkPar(c);
  if (p && p->BcItemNr < 1) out << p->JmenoPar + suffix + u'=' + QString::number(c.ParamChunkList.size());
  // The suffix grows by one part per level. If N holds two instances, whose inner nodes K hold
  // three and none, the list reads N=2, K_S1=3, K_S2=0.
  for (size_t i = 0; i < c.ParamChunkList.size(); ++i)
    collectCounts(*c.ParamChunkList[i], suffix + QStringLiteral("_S") + QString::number(i + 1), out);
}

// The chunk of the last template of Path, reached from At through the
// structure instances that Hier names (the first where it names none) and
// created where missing; Built gets an "_S" part per instance passed.
// Null when an instance number is out of range.
TParamChunk *chunkAlong(TParamChunk *at, const QList<const TParamTempl *> &path,
                        const core::TArrayOfWord &hier, QString &built) {
  // Level counts the structures passed, not the steps of the path. For the path N, K, X and the
  // numbers 2 and 1 the walk enters the second instance of N and the first of K there, adds
  // "_S2_S1" to the name and returns the chunk of X.
  int level = 0;
  for (const TParamTempl *t : path) {
    auto it = std::find_if(at->ParamChunkList.begin(), at->ParamChunkList.end(),
                           [t](const auto &ch) { return ch->ParamTempl == t; });
    TParamChunk *child =
        it != at->ParamChunkList.end() ? it->get() : insertChunk(*at, newChunk(memberChunkType(*t), t));
    // The last template ends the walk even when it is a structure node, since SetStructCount needs
    // the node itself and not one of its instances.
    if (child->ChunkType != pctStructNode || t == path.last()) return child;
    const int instance = level < hier.Count() ? hier.GetItem(level) : 1;
    if (instance < 1 || instance > MaxItemCount) return nullptr;
    const TEditPar *np = t->Par();
    // The test comes before instances are created: a number that the count field cannot hold must
    // not leave the node with more instances than it can state.
    if (np && np->BcItemNr < 1 && !fitsIn(quint64(instance), np->BcItemNrChrs)) return nullptr;
    // Asking for instance 3 of an empty node creates 1 and 2 as well, since instances are known by
    // their place alone.
    while (int(child->ParamChunkList.size()) < instance) {
      child->ParamChunkList.push_back(newChunk(pctStruct, t));
      child->Consistent = false;
    }
    // The node's own bytes are its instance count, so they are written again to match the list.
    if (np && np->BcItemNr < 1) {
      child->ByteSeq.Clear();
      addNumber(child->ByteSeq, child->ParamChunkList.size(), np->BcItemNrChrs);
    }
    built += QStringLiteral("_S") + QString::number(instance);
    at = child->ParamChunkList[size_t(instance - 1)].get();
    at->Consistent = false;
    ++level;
  }
  return at;
}

// Compares templates and not names, and so empties the parameter in each structure instance of the
// tree. Compiling at once leaves a zero count where BcItemNr is 0; a fixed count stays
// inconsistent until its values are set again.
void clearPairsOf(TParamChunk &c, const TParamTempl *target) {
  if (c.ChunkType == pctParam && c.ParamTempl == target) {
    c.ParamPairList.clear();
    compileParam(c);
  }
  for (auto &ch : c.ParamChunkList) clearPairsOf(*ch, target);
}

// A deep copy of a chunk tree; the templates it points to are shared.
std::unique_ptr<TParamChunk> cloneChunk(const TParamChunk &c) {
  auto n = std::make_unique<TParamChunk>();
  n->ChunkType = c.ChunkType;
  n->ParamTempl = c.ParamTempl;
  n->ParamIx = c.ParamIx;
  n->Consistent = c.Consistent;
  n->ByteSeq = c.ByteSeq;
  n->ParamPairList = c.ParamPairList;
  for (const auto &ch : c.ParamChunkList) n->ParamChunkList.push_back(cloneChunk(*ch));
  return n;
}

// Gives 0 for a name without an "_O" part or with a malformed suffix.
int orderOf(const QString &pairName) {
  QString suffix;
  TPostfixDesc d;
  if (!ParsePostfix(pairName, suffix, d) || d.Order.Count() == 0) return 0;
  return d.Order.GetItem(0);
}

}  // namespace

// Four zero bytes are run through after the data, as many as the checksum that AddFrame then
// appends.
quint32 BcCrc32(const QByteArray &bytes) {
  static const quint8 zeros[4] = {0, 0, 0, 0};
  quint32 crc = core::Crc32Update(0xFFFFFFFF, reinterpret_cast<const quint8 *>(bytes.constData()),
                                  size_t(bytes.size()));
  return core::Crc32Update(crc, zeros, 4);
}

qint32 TParamChunkList::GetParamIx(size_t n) const { return n < size() ? (*this)[n]->ParamIx : -1; }

// The description is looked up by its two numbers at each call, so a file no longer in use gives
// null instead of a stale pointer. After files were forgotten and loaded in another order the same
// numbers can mean other descriptions, and the trees have to be built again.
const TEditPar *TParamTempl::Par() const {
  const TSeznamParametru *f = ParamFile(MpfIx);
  if (!f || EditParIx < 1 || EditParIx > f->PocetParam()) return nullptr;
  return &f->Par[EditParIx - 1];
}

// Splits off the suffix, whose parts must come in the order _M, _S, _O, with _S repeated once per
// structure level. "ABC_M2_S1_S3_O4" gives main id 2, hierarchy 1 and 3, and order 4. A name
// without these marks is valid and has an empty suffix, while a mark without a number, as in
// "A_STOP", makes the result false.
bool ParsePostfix(const QString &name, QString &suffix, TPostfixDesc &desc) {
  desc = TPostfixDesc();
  suffix.clear();
  const qsizetype m = name.indexOf(u"_M");
  const qsizetype s = name.indexOf(u"_S");
  const qsizetype o = name.indexOf(u"_O");
  if (m >= 0 && s >= 0 && s < m) return false;
  if (s >= 0 && o >= 0 && o < s) return false;
  if (o >= 0 && m >= 0 && o < m) return false;
  qsizetype start = -1;
  for (qsizetype at : {m, s, o})
    if (at >= 0 && (start < 0 || at < start)) start = at;
  if (start < 0) return true;
  suffix = name.mid(start);
  // Reads the digits behind a two-character mark. The test against 128 leaves out the digits of
  // other scripts, which isDigit accepts, and the limit is checked at each digit, so v cannot
  // overflow.
  const auto digitsAt = [&name](qsizetype at, quint16 &value) {
    qsizetype i = at + 2;
    quint32 v = 0;
    while (i < name.size() && name[i].isDigit() && name[i].unicode() < 128) {
      v = v * 10 + quint32(name[i].unicode() - u'0');
      if (v > 65535) return false;
      ++i;
    }
    if (i == at + 2) return false;
    value = quint16(v);
    return true;
  };
  quint16 v = 0;
  if (m >= 0) {
    if (!digitsAt(m, v)) return false;
    desc.BcMainId.Add(v);
  }
  for (qsizetype at = s; at >= 0; at = name.indexOf(u"_S", at + 2)) {
    // The "_S" parts end where the order begins; later ones do not count as levels.
    if (o >= 0 && at > o) break;
    if (!digitsAt(at, v)) return false;
    desc.StructHier.Add(v);
  }
  if (o >= 0) {
    if (!digitsAt(o, v)) return false;
    desc.Order.Add(v);
  }
  return true;
}

// Turns the bytes of one value into the text of its format. False means that the range lies
// outside the bytes or that the length does not suit the format, and parseChunk then gives up the
// block.
bool BcBytesToText(const core::TArrayOfByte &bytes, int position, int length, QString &text,
                   const TEditPar &par) {
  if (position < 0 || length < 0 || qint64(position) + length > bytes.Count()) return false;
  const quint8 *d = bytes.DataPtr() + position;
  switch (par.Format) {
    case zH:
    case zD:
    case zVycet: {
      if (length > 4) return false;
      quint64 v = 0;
      for (int i = 0; i < length; ++i) v = (v << 8) | d[i];
      if (par.Format == zVycet) {
        const bool listed =
            std::any_of(par.ParVycetZobr.cbegin(), par.ParVycetZobr.cend(),
                        [v](const TVycetItem &it) { return quint64(quint32(it.Hodnota)) == v; });
        // A number that the enumeration does not list is shown as the default value, so that the
        // text is one the description knows.
        if (!listed) v = quint64(roundedInit(par));
      }
      // Hexadecimal text carries an H that BcTextToBytes takes off again: 255 is shown as "ffH".
      text = par.Format == zH ? QString::number(v, 16) + u'H' : QString::number(qint64(v));
      return true;
    }
    case zCharStr: {
      // Bytes below 0x21 are cut at both ends, that is blanks, control characters and the zeros
      // that pad a short text. Those inside the text stay.
      int b = 0, e = length;
      while (b < e && d[b] < 0x21) ++b;
      while (e > b && d[e - 1] < 0x21) --e;
      text = core::FromCp1250(QByteArray(reinterpret_cast<const char *>(d + b), e - b));
      return true;
    }
    case zDLMS:
      if (length < 4) return false;
      text = QStringLiteral("%1.%2.%3").arg(d[0]).arg(d[1]).arg(d[2]);
      // The fourth number appears when it is not 0: 01 08 00 05 gives "1.8.0*5" and 01 08 00 00
      // gives "1.8.0".
      if (d[3] != 0) text += u'*' + QString::number(d[3]);
      return true;
    case zIP:
      if (length < 4) return false;
      text = QStringLiteral("%1.%2.%3.%4").arg(d[0]).arg(d[1]).arg(d[2]).arg(d[3]);
      return true;
    case zFloat: {
      if (length != 4) return false;
      float f = 0;
      if (!bytes.GetFloatCheck(position, f)) return false;
      text = QString::asprintf("%8.4f", double(f));
      return true;
    }
    default:
      return false;
  }
}

// The counterpart of BcBytesToText. Length 0 stands for a variable length, where numbers and
// strings take as many bytes as they need; DLMS, IP and float values have four bytes whatever
// length is given. With Clear false the value is appended to the bytes already there.
bool BcTextToBytes(const QString &text, const TEditPar &par, int length, bool clear,
                   core::TArrayOfByte &bytes) {
  if (clear) bytes.Clear();
  switch (par.Format) {
    case zH:
    case zD:
    case zVycet: {
      qint64 v = 0;
      if (text.isEmpty()) {
        v = roundedInit(par);
      } else {
        bool ok = false;
        if (par.Format == zH) {
          QString hex = text;
          // The first H is taken out wherever it stands and in either case, so "1FH" and "1f" both
          // give 31.
          const qsizetype h = hex.indexOf(u'H', 0, Qt::CaseInsensitive);
          if (h >= 0) hex.remove(h, 1);
          v = hex.trimmed().toLongLong(&ok, 16);
        } else {
          v = text.trimmed().toLongLong(&ok, 10);
        }
        if (!ok) return false;
      }
      if (v < 0) return false;
      int significant = 0;
      // Counts the bytes up to the highest one in use: 300 needs two, 0 needs none. With a length
      // of 4 it is written as 00 00 01 2C, a length of 1 refuses it, and with variable length 0
      // becomes an empty value.
      for (quint64 x = quint64(v); x != 0; x >>= 8) ++significant;
      int len = significant;
      if (length != 0) {
        if (significant > length) return false;
        len = length;
      }
      return addNumber(bytes, quint64(v), len);
    }
    case zCharStr: {
      QByteArray s = core::ToCp1250(text);
      if (length != 0) {
        // A longer text is cut to the field and a shorter one filled up with zeros, which
        // BcBytesToText trims when it reads the value back.
        s.truncate(length);
        s.append(QByteArray(length - s.size(), '\0'));
      }
      bytes.AddString(s);
      return true;
    }
    case zDLMS: {
      quint32 v = 0;
      // Text that is no DLMS code does not fail: it gives the default value, as an unreadable IP
      // address does below.
      if (!core::DlmsTextToLong(text, v))
        v = quint32(roundedInit(par));
      else if (!text.contains(u'*'))
        v &= 0xFFFFFF00;  // shown without its fourth number when that is 0: so it reads back
      return addNumber(bytes, v, 4);
    }
    case zIP: {
      quint32 v = 0;
      if (!core::StrToIp(text, v)) v = quint32(roundedInit(par));
      return addNumber(bytes, v, 4);
    }
    case zFloat: {
      // A number of the user's locale; its first point stands for the
      // locale's separator, so the shown "%8.4f" text reads back.
      QString t = text.trimmed();
      if (const qsizetype point = t.indexOf(u'.'); point >= 0) t.replace(point, 1, QLocale().decimalPoint());
      QLocale locale;
      // Without this option a text with the locale's thousands separators would be read as a
      // number with the separators left out.
      locale.setNumberOptions(QLocale::RejectGroupSeparator);
      bool ok = false;
      const double v = locale.toDouble(t, &ok);
      // A number a single cannot hold would reach the station as infinity.
      if (!ok || !(std::fabs(v) <= double(std::numeric_limits<float>::max()))) return false;
      return bytes.AddFloat(float(v));
    }
    default:
      return false;
  }
}

TStanConfData::TStanConfData() { resetTrees(); }

TStanConfData::TStanConfData(const TStanConfData &other) : core::TArrayOfByte(other) {
  FStanConfDataType = other.FStanConfDataType;
  FSection = other.FSection;
  FBcType = other.FBcType;
  FBcMainId = other.FBcMainId;
  FBcSubsId = other.FBcSubsId;
  FFramed = other.FFramed;
  resetTrees();  // a copy parses its bytes again when assigned
}

TStanConfData &TStanConfData::operator=(const TStanConfData &other) {
  if (this == &other) return *this;
  core::TArrayOfByte::operator=(other);
  FStanConfDataType = other.FStanConfDataType;
  FSection = other.FSection;
  FBcType = other.FBcType;
  FBcMainId = other.FBcMainId;
  FBcSubsId = other.FBcSubsId;
  FFramed = other.FFramed;
  resetTrees();
  return *this;
}

TStanConfData::~TStanConfData() = default;

// Both trees are replaced together, because the chunks point into the templates. The root chunk is
// one structure instance whose template stands for the whole block. The bytes stay as they are,
// and FMpfIx -1 makes the value calls refuse until PreassignPar has run.
void TStanConfData::resetTrees() {
  FParamTemplRoot = std::make_unique<TParamTempl>();
  FParamTemplRoot->TemplType = pttStructNode;
  FParamChunkRoot = newChunk(pctStruct, FParamTemplRoot.get());
  FMpfIx = -1;
  FConsistent = false;
}

int TStanConfData::Add(quint8 value) {
  // The chunks no longer match the bytes, so the next AssignPar must parse instead of returning
  // early.
  FConsistent = false;
  return TArrayOfByte::Add(value);
}

void TStanConfData::SetSection(quint8 section) {
  if (FStanConfDataType != scdSection || FSection != section) FConsistent = false;
  FSection = section;
  FStanConfDataType = scdSection;
}

// 65535 marks an id that is not set. The data becomes a block configuration when the last of the
// three ids is given, in whatever order they come.
void TStanConfData::idsChanged() {
  FConsistent = false;
  if (FBcType != 65535 && FBcMainId != 65535 && FBcSubsId != 65535) FStanConfDataType = scdBc;
}

void TStanConfData::SetBcType(quint16 v) {
  if (FBcType == v) return;
  FBcType = v;
  idsChanged();
}

void TStanConfData::SetBcMainId(quint16 v) {
  if (FBcMainId == v) return;
  FBcMainId = v;
  idsChanged();
}

void TStanConfData::SetBcSubsId(quint16 v) {
  if (FBcSubsId == v) return;
  FBcSubsId = v;
  idsChanged();
}

void TStanConfData::SetFramed(bool framed) {
  if (FStanConfDataType != scdBc || FFramed == framed) return;
  FFramed = framed;
  FConsistent = false;
}

// Puts 01 00 and a two-byte length before the data and the checksum of header and data behind it,
// high byte first. Five bytes become 13: 01 00 00 05, the data and four checksum bytes. The length
// field is the reason for the limit of 65535.
bool TStanConfData::AddFrame() {
  if (FStanConfDataType != scdBc || Count() > 65535) return false;
  QByteArray framed;
  framed.reserve(Count() + 8);
  framed.append(char(0x01)).append(char(0x00)).append(char(Count() >> 8)).append(char(Count() & 0xFF));
  framed.append(FItems);
  const quint32 crc = BcCrc32(framed);
  for (int i = 3; i >= 0; --i) framed.append(char(crc >> (8 * i)));
  FItems = framed;
  FFramed = true;
  FConsistent = false;
  return true;
}

bool TStanConfData::CutOffFrame() {
  // Header and checksum take eight bytes, so a shorter content cannot be framed. Of 13 bytes the
  // five from index 4 on remain.
  if (FStanConfDataType != scdBc || Count() <= 7 || quint8(FItems[0]) != 0x01) return false;
  FItems = FItems.mid(4, Count() - 8);
  FFramed = false;
  return true;
}

// Builds the template tree from the descriptions that belong to this section or block. A true
// result speaks for the tree alone: when the defaults do not make a consistent block, the bytes
// are left empty and FConsistent stays false.
bool TStanConfData::PreassignPar(qint32 mpfIx, bool fillDef) {
  resetTrees();
  const TSeznamParametru *f = ParamFile(mpfIx);
  if (!f || FStanConfDataType == scdNone) return false;
  // Finds the template of a structure by its number; number 0 is the root.
  QList<TParamTempl *> nodes{FParamTemplRoot.get()};
  for (int i = 1; i <= f->PocetParam(); ++i) {
    const TEditPar &p = f->Par[i - 1];
    bool take = false;
    if (FStanConfDataType == scdSection) {
      take = (FSection == 0x10 && p.OdkudBuf == bufModem) || (FSection == 0x70 && p.OdkudBuf == bufE) ||
             ((FSection & 0x20) != 0 && p.OdkudBuf == bufCom);
    } else {
      // The main ids are those given when the file's block configurations were expanded. Headers,
      // with Funkce 4, stand for a whole instance and hold no value of their own.
      take = p.BcType == FBcType && p.BcMainId == FBcMainId && p.Funkce != 4;
    }
    if (!take) continue;
    // A member may refer to structures already met, so the description of a structure has to come
    // before its members in the file.
    if (p.StructRef < 0 || p.StructRef >= nodes.size()) return false;
    auto t = std::make_unique<TParamTempl>();
    t->TemplType = pttParam;
    t->EditParIx = i;
    t->MpfIx = mpfIx;
    t->StructRef = p.StructRef;
    TParamTempl *raw = t.get();
    if (p.StructNode > 0) {
      raw->TemplType = pttStructNode;
      // New structure numbers must follow one another: after 0 and 1 the next may be 2, while 3
      // makes the call fail. A number met again replaces the earlier node for the members that
      // follow.
      if (p.StructNode < nodes.size())
        nodes[p.StructNode] = raw;
      else if (p.StructNode == nodes.size())
        nodes.append(raw);
      else
        return false;
    }
    insertTempl(*nodes[p.StructRef], std::move(t));
  }
  FMpfIx = mpfIx;
  if (fillDef) {
    Clear();
    fillDefault(*FParamChunkRoot, QString());
    if (chunkConsistent(*FParamChunkRoot)) {
      rebuildBytes();
      FConsistent = true;
    }
  }
  return true;
}

// Makes the tree match the bytes and can be called before each use, as it returns at once when the
// same file is already assigned and nothing has changed since. After a failed parse FConsistent
// stays false, so the next call tries again.
bool TStanConfData::AssignPar(qint32 mpfIx, bool fillDef) {
  if (mpfIx <= 0 || FStanConfDataType == scdNone) return false;
  if (FConsistent && FMpfIx == mpfIx) return true;
  // Defaults only stand in for a block that has no bytes yet.
  if (!PreassignPar(mpfIx, fillDef && Count() == 0)) return false;
  if (FConsistent) return true;
  const core::TArrayOfByte copy = *this;
  int pos = 0;
  if (!parseChunk(*FParamChunkRoot, copy, pos, QString())) return false;
  // Bytes behind the last described value belong to no chunk and are cut off, so that the content
  // equals what the tree would give.
  if (pos < Count()) FItems.truncate(pos);
  FConsistent = true;
  return true;
}

bool TStanConfData::GetParam1(const QString &paramName, bool addDbSecName, QStringList &list) const {
  list.clear();
  if (paramName.isEmpty() || FMpfIx < 0) return false;
  const QString name = paramName.toUpper();
  // If a parameter bears exactly this name, its values alone are returned; otherwise those of each
  // parameter whose name holds it.
  collectPairs(*FParamChunkRoot, name, hasParamNamed(*FParamTemplRoot, name), list);
  if (addDbSecName) {
    QString sec;
    GetDbSecName(sec);
    for (QString &e : list) e = sec + u'.' + e;
  }
  return !list.isEmpty();
}

// Sets values of one parameter. The pairs may carry a section name and a suffix: from
// "VF.X_M1_S2_O3=5" the part up to the point is dropped, and the suffix picks the structure
// instance and the place among the values. Either the pairs are all taken over or the tree is put
// back as it was.
bool TStanConfData::SetParam1(const QString &paramName, bool clearParamPair, QStringList *list) {
  if (!list) {
    core::ShowError(QStringLiteral("Error in TStanConfData.SetParam1"));
    return false;
  }
  const QString name = paramName.toUpper();
  if (name.isEmpty() || FMpfIx < 0) return false;
  QStringList pairs;
  for (const QString &raw : *list) {
    QString n = nameOf(raw).toUpper();
    const qsizetype dot = n.indexOf(u'.');
    if (dot >= 0) n = n.mid(dot + 1);
    // Names are raised to upper case for the comparison; the value keeps its spelling.
    pairs.append(n + u'=' + valueOf(raw));
  }
  QList<const TParamTempl *> path;
  if (!findPathTo(*FParamTemplRoot, name, hasParamNamed(*FParamTemplRoot, name), path)) return false;
  // The parameter is fixed here for the whole list. The pairs below steer by their suffixes which
  // instance and which order they fill.
  const TParamTempl *target = path.last();
  const TEditPar *tp = target->Par();
  if (!tp) return false;
  // A pair refused halfway gives back the values as they were, so that the
  // values set before and after it still reach the bytes.
  std::unique_ptr<TParamChunk> saved = cloneChunk(*FParamChunkRoot);
  const auto fail = [this, &saved] {
    FParamChunkRoot = std::move(saved);
    return false;
  };
  if (clearParamPair) clearPairsOf(*FParamChunkRoot, target);

  for (const QString &pair : pairs) {
    QString suffix;
    TPostfixDesc d;
    const QString pname = nameOf(pair);
    if (!ParsePostfix(pname, suffix, d)) return fail();
    // A name that carries another main id belongs to a different instance of this block type and
    // is refused.
    if (FStanConfDataType == scdBc && d.BcMainId.Count() > 0 && d.BcMainId.GetItem(0) != FBcMainId)
      return fail();
    // The name is put together again from its parts, so that an omitted number appears in the
    // stored pair: for main id 1, "X" in the first instance of a structure becomes "X_M1_S1".
    QString built = pname.left(pname.size() - suffix.size());
    if (FStanConfDataType == scdBc) built += QStringLiteral("_M") + QString::number(FBcMainId);

    // Walk the chunks along the path, creating what is missing.
    TParamChunk *at = chunkAlong(FParamChunkRoot.get(), path, d.StructHier, built);
    if (!at || at->ChunkType != pctParam || at->ParamTempl != target) return fail();
    if (tp->BcItemNr != 1) {
      QList<int> taken;
      for (const QString &e : at->ParamPairList) taken.append(orderOf(nameOf(e)));
      int order = d.Order.Count() > 0 ? d.Order.GetItem(0) : 0;
      // An order number that already has a value is refused, not overwritten; replacing values
      // takes clearParamPair.
      if (order > 0 && taken.contains(order)) return fail();
      if (order == 0)
        for (order = 1; taken.contains(order);) ++order;
      built += QStringLiteral("_O") + QString::number(order);
      // Values stay in their order.
      qsizetype pos = 0;
      while (pos < taken.size() && taken[pos] < order) ++pos;
      at->ParamPairList.insert(pos, built + u'=' + valueOf(pair));
    } else {
      at->ParamPairList.append(built + u'=' + valueOf(pair));
    }
    // A value that its format refuses leaves no bytes and fails here. Too few values for a fixed
    // count are no failure at this point, since further pairs may still follow.
    if (!compileParam(*at) && at->ByteSeq.Count() == 0 && !at->ParamPairList.isEmpty()) return fail();
  }
  // While parts are missing the bytes stay as they were and the call still succeeds, so that a
  // caller can set one parameter after another. The bytes are built again by the call that
  // completes the tree.
  if (IsConsistent()) {
    rebuildBytes();
    FConsistent = true;
  }
  return true;
}

void TStanConfData::GetStructCounts(QStringList &list) const {
  list.clear();
  if (FMpfIx >= 0) collectCounts(*FParamChunkRoot, QString(), list);
}

// Raises a structure of variable count to the given number of instances. It does not remove any:
// with three instances present a count of 2 leaves three, and the count field states the three.
bool TStanConfData::SetStructCount(const QString &nodeName, int count) {
  const QString name = nodeName.toUpper();
  if (name.isEmpty() || FMpfIx < 0 || count < 0 || count > MaxItemCount) return false;
  QString suffix;
  TPostfixDesc d;
  if (!ParsePostfix(name, suffix, d) || d.Order.Count() > 0) return false;
  if (FStanConfDataType == scdBc && d.BcMainId.Count() > 0 && d.BcMainId.GetItem(0) != FBcMainId)
    return false;
  QString built = name.left(name.size() - suffix.size());
  if (FStanConfDataType == scdBc) built += QStringLiteral("_M") + QString::number(FBcMainId);
  QList<const TParamTempl *> path;
  if (!findPathTo(*FParamTemplRoot, built, true, path, true)) return false;
  const TEditPar *np = path.last()->Par();
  // The name must give one "_S" number for each structure around the node. A node inside one other
  // structure has a path of two, so it needs exactly one.
  if (!np || np->BcItemNr >= 1 || d.StructHier.Count() != path.size() - 1) return false;
  TParamChunk *node = chunkAlong(FParamChunkRoot.get(), path, d.StructHier, built);
  if (!node || node->ChunkType != pctStructNode || !fitsIn(quint64(count), np->BcItemNrChrs)) return false;
  // Instances that values were set in stay.
  while (int(node->ParamChunkList.size()) < count) {
    node->ParamChunkList.push_back(newChunk(pctStruct, path.last()));
    node->Consistent = false;
  }
  node->ByteSeq.Clear();
  // The count field takes the real number of instances, which can be above the one asked for.
  addNumber(node->ByteSeq, node->ParamChunkList.size(), np->BcItemNrChrs);
  if (IsConsistent()) {
    rebuildBytes();
    FConsistent = true;
  }
  return true;
}

// Gives the prefix that GetParam1 puts before the names: section 0x23 is "P3", and a block with
// subs id 0 is "VF" while one with 3 is "P3". For a section outside the listed values the name is
// left as it came in.
bool TStanConfData::GetDbSecName(QString &name) const {
  switch (FStanConfDataType) {
    case scdSection:
      if (FSection >= 0x20 && FSection <= 0x2F)
        name = QStringLiteral("P") + QString::number(FSection & 0x0F);
      else if (FSection == 0x10)
        name = QStringLiteral("VF");
      else if (FSection == 0x70)
        name = QStringLiteral("EX");
      return true;
    case scdBc:
      name = FBcSubsId != 0 ? QStringLiteral("P") + QString::number(FBcSubsId) : QStringLiteral("VF");
      return true;
    case scdNone:
      return false;
  }
  return false;
}

bool TStanConfData::IsConsistent() { return chunkConsistent(*FParamChunkRoot); }

// To be called after chunkConsistent has said true, as that check adds the missing zero counts;
// without them the following values would be read from the wrong place.
void TStanConfData::rebuildBytes() {
  QByteArray out;
  collectBytes(*FParamChunkRoot, out);
  FItems = out;
}

}  // namespace params
