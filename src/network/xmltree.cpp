#include "network/xmltree.h"

#include <sys/mman.h>

#include <QStringConverter>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/cp1250.h"
#include "network/freshmemory.h"

namespace network {

namespace {

constexpr int kSmallBlocks[] = {256, 512};
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kLargeBlock = 4 * kHugePage;

}  // namespace

// A large network has tens of thousands of elements, megabytes that are
// all written once while reading. Touching fresh memory page by page is
// slow, so past two small heap blocks (all a small network needs) the
// elements go to large mappings on huge-page boundaries that ask for huge
// pages; only the part of a mapping that is written is ever backed.
namespace {

// Large blocks made and backed ahead by other threads (see
// TElementMemoryAhead), taken before any new mapping.
struct TPreparedBlock {
  void *Start, *Base;
  size_t Mapped;
};
struct TPreparedBlocks {
  std::mutex Lock;
  std::condition_variable Backed;  // a block's backing ended
  std::deque<TPreparedBlock> Ready;
  std::deque<size_t> Wanted;  // how much of each block still to make is backed
  // Blocks handed out while a MakeOne still backs them: freeing one waits
  // for that to end, so nothing is backed at an address given back.
  std::vector<const void *> Backing;
  std::vector<const void *> Unwanted;  // freed meanwhile: backing stops
};
TPreparedBlocks &Prepared() {
  static TPreparedBlocks prepared;
  return prepared;
}

void *MapFresh(size_t bytes, void *&base, size_t &mapped);

// A large block on huge-page boundaries that asks for huge pages; only the
// part of it that is written is ever backed. Null when it cannot be had.
void *MapLarge(size_t bytes, void *&base, size_t &mapped) {
  if (bytes == kLargeBlock) {
    TPreparedBlocks &p = Prepared();
    std::lock_guard<std::mutex> g(p.Lock);
    if (!p.Ready.empty()) {
      const TPreparedBlock b = p.Ready.front();
      p.Ready.pop_front();
      base = b.Base;
      mapped = b.Mapped;
      return b.Start;
    }
  }
  return MapFresh(bytes, base, mapped);
}

void *MapFresh(size_t bytes, void *&base, size_t &mapped) {
#ifdef MADV_HUGEPAGE
  void *m = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const auto start = (reinterpret_cast<uintptr_t>(m) + kHugePage - 1) & ~(kHugePage - 1);
  madvise(reinterpret_cast<void *>(start), bytes, MADV_HUGEPAGE);
  base = m;
  mapped = bytes + kHugePage;
  return reinterpret_cast<void *>(start);
#else
  (void)bytes;
  (void)base;
  (void)mapped;
  return nullptr;
#endif
}

void FreeBlockMemory(void *base, size_t mapped) {
#ifdef MADV_HUGEPAGE
  if (mapped) {
    TPreparedBlocks &p = Prepared();
    std::unique_lock<std::mutex> g(p.Lock);
    if (std::find(p.Backing.begin(), p.Backing.end(), base) != p.Backing.end()) {
      p.Unwanted.push_back(base);
      p.Backed.wait(g,
                    [&] { return std::find(p.Backing.begin(), p.Backing.end(), base) == p.Backing.end(); });
      std::erase(p.Unwanted, base);
    }
    g.unlock();
    munmap(base, mapped);
    return;
  }
#endif
  ::operator delete(base, std::align_val_t(alignof(TXmlNode)));
}

}  // namespace

TElementMemoryAhead::TElementMemoryAhead(qsizetype textSize) {
  // Some 53 bytes of a network's text make an element of about 100 bytes
  // and its place in a list (8 bytes, and room to grow): the elements'
  // blocks are asked for first, the lists' soon after, then the elements'
  // again. Only what the reading will write is backed.
  const size_t nodes = size_t(textSize) / 53 * 100, pointers = size_t(textSize) / 53 * 12;
  TPreparedBlocks &p = Prepared();
  std::lock_guard<std::mutex> g(p.Lock);
  p.Wanted.clear();
  if (nodes < kHugePage) return;  // a small network's memory is soon made
  for (size_t left = nodes; left > 0; left -= std::min(left, kLargeBlock)) {
    p.Wanted.push_back(std::min(left, kLargeBlock));
    if (p.Wanted.size() == 1) p.Wanted.push_back(std::min(pointers, kLargeBlock));
  }
}

TElementMemoryAhead::~TElementMemoryAhead() {
  TPreparedBlocks &p = Prepared();
  std::deque<TPreparedBlock> left;
  {
    std::lock_guard<std::mutex> g(p.Lock);
    p.Wanted.clear();
    left.swap(p.Ready);
  }
  for (const TPreparedBlock &b : left) FreeBlockMemory(b.Base, b.Mapped);
}

bool TElementMemoryAhead::MakeOne(const std::function<bool()> &stopped) {
  TPreparedBlocks &p = Prepared();
  size_t wanted = 0;
  {
    std::lock_guard<std::mutex> g(p.Lock);
    if (p.Wanted.empty()) return false;
    wanted = p.Wanted.front();
    p.Wanted.pop_front();
  }
  TPreparedBlock b{};
  b.Start = MapFresh(kLargeBlock, b.Base, b.Mapped);
  if (!b.Start) return false;
  // Handed out at once: the reading writes a block from its start and soon
  // needs one; it is backed from the start too, ahead of the writing.
  {
    std::lock_guard<std::mutex> g(p.Lock);
    p.Ready.push_back(b);
    p.Backing.push_back(b.Base);
  }
  const auto unwanted = [&] {
    std::lock_guard<std::mutex> g(p.Lock);
    return std::find(p.Unwanted.begin(), p.Unwanted.end(), b.Base) != p.Unwanted.end();
  };
  // In huge pages, so that a stop is not kept waiting for the whole block.
  for (size_t at = 0; at < wanted && !stopped() && !unwanted(); at += kHugePage)
    BackFreshMemory(static_cast<char *>(b.Start) + at, kHugePage);
  std::lock_guard<std::mutex> g(p.Lock);
  std::erase(p.Backing, b.Base);
  p.Backed.notify_all();
  return true;
}

// A large network has tens of thousands of elements, megabytes that are
// all written once while reading. Touching fresh memory page by page is
// slow, so past two small heap blocks (all a small network needs) the
// elements go to large mappings on huge-page boundaries that ask for huge
// pages; only the part of a mapping that is written is ever backed.
void TXmlDocument::AddBlock() {
  Block b;
  const size_t small = blocks_.size() < std::size(kSmallBlocks) ? size_t(kSmallBlocks[blocks_.size()]) : 0;
  if (!small) {
    if (void *start = MapLarge(kLargeBlock, b.Base, b.Bytes)) {
      b.Nodes = static_cast<TXmlNode *>(start);
      b.Capacity = int(kLargeBlock / sizeof(TXmlNode));
    }
  }
  if (!b.Nodes) {
    b.Capacity = small ? int(small) : int(kLargeBlock / sizeof(TXmlNode));
    b.Base = ::operator new(sizeof(TXmlNode) * size_t(b.Capacity), std::align_val_t(alignof(TXmlNode)));
    b.Nodes = static_cast<TXmlNode *>(b.Base);
  }
  blocks_.push_back(b);
  usedInLast_ = 0;
}

TXmlNode **TXmlDocument::NewPointers(int count) {
  const size_t bytes = sizeof(TXmlNode *) * size_t(count);
  // Block sizes as for the elements: two small ones, then large mappings.
  const size_t smallBytes[] = {2048, 16384};
  if (pointerBlocks_.empty() || pointersUsed_ + bytes > pointerBlocks_.back().Size) {
    const size_t next = pointerBlocks_.size();
    const size_t want = std::max(next < std::size(smallBytes) ? smallBytes[next] : kLargeBlock, bytes);
    PointerBlock b;
    void *start = want >= kLargeBlock ? MapLarge(want, b.Base, b.Bytes) : nullptr;
    if (!start) {
      b.Bytes = 0;
      b.Base = ::operator new(want, std::align_val_t(alignof(TXmlNode)));
      start = b.Base;
    }
    b.Start = static_cast<char *>(start);
    b.Size = want;
    pointerBlocks_.push_back(b);
    pointersUsed_ = 0;
  }
  auto *p = reinterpret_cast<TXmlNode **>(pointerBlocks_.back().Start + pointersUsed_);
  pointersUsed_ += bytes;
  return p;
}

TXmlNode *TXmlDocument::NewNode(const QByteArray &name) {
  if (blocks_.empty() || usedInLast_ == blocks_.back().Capacity) AddBlock();
  return new (blocks_.back().Nodes + usedInLast_++) TXmlNode(TXmlNode::Key{}, this, name);
}

TXmlDocument::~TXmlDocument() {
  for (size_t c = 0; c < blocks_.size(); ++c) {
    const Block &b = blocks_[c];
    const int n = c + 1 == blocks_.size() ? usedInLast_ : b.Capacity;
    for (int i = 0; i < n; ++i) b.Nodes[i].~TXmlNode();
    FreeBlockMemory(b.Base, b.Bytes);
  }
  for (const PointerBlock &b : pointerBlocks_) FreeBlockMemory(b.Base, b.Bytes);
}

void FreeTreeAside(std::unique_ptr<TXmlDocument> tree) {
  if (!tree || !tree->Large()) return;
  static std::mutex lock;
  static std::future<void> last;
  std::lock_guard<std::mutex> g(lock);
  if (last.valid()) last.wait();
  last = std::async(std::launch::async, [t = std::move(tree)]() mutable { t.reset(); });
}

bool TXmlDocument::Large() const { return blocks_.size() > std::size(kSmallBlocks); }

TXmlNode *TXmlDocument::NewRoot(const QByteArray &name) {
  root_ = NewNode(name);
  return root_;
}

std::unique_ptr<TXmlDocument> TXmlDocument::Clone() const {
  auto copy = std::make_unique<TXmlDocument>();
  if (root_) {
    TXmlNode *r = copy->NewRoot(QByteArray(root_->Name.constData(), root_->Name.size()));
    r->Value = QByteArray(root_->Value.constData(), root_->Value.size());
    r->Attributes = root_->Attributes;
    for (int i = 0; i < root_->childCount_; ++i) r->AppendCopy(*root_->children_[i]);
  }
  return copy;
}

void TXmlNode::ReserveChildren(int count) {
  if (count <= childCapacity_) return;
  const int capacity = std::max({count, 2 * childCapacity_, 8});
  TXmlNode **place = doc_->NewPointers(capacity);
  if (childCount_) std::memcpy(place, children_, sizeof(TXmlNode *) * size_t(childCount_));
  children_ = place;
  childCapacity_ = capacity;
}

TXmlNode *TXmlNode::AppendChild(const QByteArray &name) {
  TXmlNode *child = doc_->NewNode(name);
  child->parent_ = this;
  child->indexHint_ = childCount_;
  ReserveChildren(childCount_ + 1);
  children_[childCount_++] = child;
  return child;
}

TXmlNode *TXmlNode::InsertChild(int index, const QByteArray &name) {
  TXmlNode *child = doc_->NewNode(name);
  child->parent_ = this;
  child->indexHint_ = index;
  ReserveChildren(childCount_ + 1);
  std::memmove(children_ + index + 1, children_ + index, sizeof(TXmlNode *) * size_t(childCount_ - index));
  children_[index] = child;
  ++childCount_;
  return child;
}

TXmlNode *TXmlNode::AppendCopy(const TXmlNode &source) {
  // Names and values may refer to their document's text: another document
  // gets copies of them.
  const bool here = source.doc_ == doc_;
  TXmlNode *copy = AppendChild(here ? source.Name : QByteArray(source.Name.constData(), source.Name.size()));
  copy->Value = here ? source.Value : QByteArray(source.Value.constData(), source.Value.size());
  copy->Attributes = source.Attributes;
  copy->ReserveChildren(source.childCount_);
  for (int i = 0; i < source.childCount_; ++i) copy->AppendCopy(*source.children_[i]);
  return copy;
}

void TXmlNode::RemoveChild(TXmlNode *child) {
  const int i = child->IndexInParent();
  if (i >= 0 && child->parent_ == this) {
    std::memmove(children_ + i, children_ + i + 1, sizeof(TXmlNode *) * size_t(childCount_ - i - 1));
    --childCount_;
    child->parent_ = nullptr;
  }
}

int TXmlNode::IndexInParent() const {
  if (!parent_) return -1;
  TXmlNode *const *sib = parent_->children_;
  const int n = parent_->childCount_;
  // The hint is right unless siblings were inserted or removed before it.
  if (indexHint_ >= 0 && indexHint_ < n && sib[size_t(indexHint_)] == this) return indexHint_;
  for (int i = 0; i < n; ++i) {
    if (sib[size_t(i)] == this) {
      indexHint_ = i;
      return i;
    }
  }
  return -1;
}

TXmlNode *TXmlNode::NextSibling() const {
  const int i = IndexInParent();
  if (i < 0 || i + 1 >= parent_->ChildCount()) return nullptr;
  TXmlNode *next = parent_->Child(i + 1);
  next->indexHint_ = i + 1;
  return next;
}

TXmlNode *TXmlNode::PriorSibling() const {
  const int i = IndexInParent();
  if (i <= 0) return nullptr;
  TXmlNode *prior = parent_->Child(i - 1);
  prior->indexHint_ = i - 1;
  return prior;
}

TXmlNode *TXmlNode::FindDescendant(const QByteArray &name) const {
  for (int i = 0; i < childCount_; ++i) {
    TXmlNode *c = children_[i];
    if (c->Name == name) return c;
    if (c->childCount_) {
      if (TXmlNode *found = c->FindDescendant(name)) return found;
    }
  }
  return nullptr;
}

std::unique_ptr<TXmlDocument> NewSkeleton() {
  auto doc = std::make_unique<TXmlDocument>();
  doc->NewRoot(QByteArrayLiteral("TAVRIM"))->AppendChild(QByteArrayLiteral("PARAM_GLOB"));
  return doc;
}

namespace {

bool IsBlank(char c) { return quint8(c) <= 0x20; }

bool StartsWithNoCase(const char *p, const char *end, const char *what) {
  const size_t n = std::strlen(what);
  if (size_t(end - p) < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = p[i];
    if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
    if (a != what[i]) return false;
  }
  return true;
}

const char *Find(const char *p, const char *end, const char *what) {
  const size_t n = std::strlen(what);
  std::string_view hay(p, size_t(end - p));
  const size_t at = hay.find(std::string_view(what, n));
  return at == std::string_view::npos ? nullptr : p + at;
}

// The blanks at the start of [B, E) (its end for the second) skipped,
// eight spaces at a time where they come so: the file's indent is most of
// its bytes.
constexpr uint64_t kEightSpaces = 0x2020202020202020ull;

const char *SkipBlanks(const char *b, const char *e) {
  uint64_t w;
  while (b < e) {
    if (e - b >= 8 && (std::memcpy(&w, b, 8), w == kEightSpaces))
      b += 8;
    else if (IsBlank(*b))
      ++b;
    else
      break;
  }
  return b;
}

const char *SkipBlanksBack(const char *b, const char *e) {
  uint64_t w;
  while (e > b) {
    if (e - b >= 8 && (std::memcpy(&w, e - 8, 8), w == kEightSpaces))
      e -= 8;
    else if (IsBlank(e[-1]))
      --e;
    else
      break;
  }
  return e;
}

// A value token: CR LF pairs and tabs become blanks, then the blanks at both
// ends go; the writer's escapes of "<" and ">" are turned back. A value that
// needs none of that refers to the text in place.
QByteArray ValueOf(const char *b, const char *e) {
  b = SkipBlanks(b, e);
  e = SkipBlanksBack(b, e);
  if (b == e) return {};
  bool plain = true;
  for (const char *q = b; q < e; ++q) {
    if (*q == '\t' || *q == '\r' || *q == '&') {
      plain = false;
      break;
    }
  }
  if (plain) return QByteArray::fromRawData(b, e - b);
  QByteArray out;
  out.reserve(e - b);
  for (const char *q = b; q < e; ++q) {
    if (*q == '\r' && q + 1 < e && q[1] == '\n') {
      out.append(' ');
      ++q;
    } else if (*q == '\t') {
      out.append(' ');
    } else if (*q == '&' && e - q >= 5 && std::memcmp(q, "&#60;", 5) == 0) {
      out.append('<');
      q += 4;
    } else if (*q == '&' && e - q >= 5 && std::memcmp(q, "&#62;", 5) == 0 && out.endsWith("]]")) {
      out.append('>');
      q += 4;
    } else {
      out.append(*q);
    }
  }
  return out;
}

class Reader {
 public:
  // Ready, when given, is asked for more of a text still being filled.
  explicit Reader(const QByteArray &text, const std::function<qsizetype(qsizetype)> *ready = nullptr)
      : text_(text), ready_(ready) {}

  XmlParseResult Run() {
    XmlParseResult r;
    const char *p = text_.constData();
    const char *end = p + text_.size();
    if (ready_) {
      end = p;
      // The first line decides whether a declaration is dropped.
      while (!Complete(end) && !std::memchr(p, '\n', size_t(end - p)))
        if (!Grow(end)) return Fail(Unfilled());
    }
    SkipDeclarationLine(p, end);
    auto doc = std::make_unique<TXmlDocument>();
    doc->KeepSource(text_);
    doc_ = doc.get();
    TXmlNode *cur = nullptr;        // nullptr: outside the root
    const char *rootEnd = nullptr;  // the end tag that closed the root
    int tokens = 0;
    int depth = 0;
    // Where a token's end is not yet in the filled part, more is waited
    // for and the token read again from its start.
    while (p < end || !Complete(end)) {
      const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
      // A tag's kind is told by up to nine bytes.
      if ((!lt || end - lt < 9) && !Complete(end)) {
        if (!Grow(end)) return Fail(Unfilled());
        continue;
      }
      const char *runEnd = lt ? lt : end;
      if (runEnd > p) {
        QByteArray v = ValueOf(p, runEnd);
        if (!v.isEmpty()) {
          ++tokens;
          if (cur) cur->Value = std::move(v);
        }
      }
      if (!lt) break;
      p = lt;
      if (StartsWithNoCase(p, end, "<![CDATA[")) {
        const char *close = Find(p + 9, end, "]]>");
        if (!close && !Complete(end)) {
          if (!Grow(end)) return Fail(Unfilled());
          continue;
        }
        if (!close) return Fail(QStringLiteral("the text ends inside a CDATA section"));
        ++tokens;
        if (cur) cur->Value = QByteArray(p + 9, close - (p + 9));
        p = close + 3;
      } else if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
        const char *close = Find(p + 4, end, "-->");
        if (!close && !Complete(end)) {
          if (!Grow(end)) return Fail(Unfilled());
          continue;
        }
        if (!close) return Fail(QStringLiteral("the text ends inside a comment"));
        p = close + 3;
      } else if (end - p >= 2 && p[1] == '?') {
        const char *close = Find(p + 2, end, "?>");
        if (!close && !Complete(end)) {
          if (!Grow(end)) return Fail(Unfilled());
          continue;
        }
        if (!close) return Fail(QStringLiteral("the text ends inside a declaration"));
        p = close + 2;
      } else if (end - p >= 2 && p[1] == '/') {
        const char *gt = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
        if (!gt && !Complete(end)) {
          if (!Grow(end)) return Fail(Unfilled());
          continue;
        }
        if (!gt) return Fail(QStringLiteral("the text ends inside an end tag"));
        ++tokens;
        // End tags are not matched by name; one too many means a start tag
        // is missing, and the rest of the network would be lost unseen.
        if (!cur && doc->Root()) {
          return Fail(QStringLiteral("the end tag </%1> on line %2 has no element open to close"
                                     " (a start tag may be missing before it)")
                          .arg(QString::fromLatin1(EndTagName(p, gt)))
                          .arg(LineAt(p)));
        }
        if (cur) {
          cur = cur->Parent();
          --depth;
          if (!cur) rootEnd = p;
        }
        p = gt + 1;
      } else {
        const char *gt = TagEnd(p + 1, end);
        if (!gt && !Complete(end)) {
          if (!Grow(end)) return Fail(Unfilled());
          continue;
        }
        if (!gt) return Fail(QStringLiteral("the text ends inside a tag"));
        ++tokens;
        const char *b = p + 1;
        const char *e = gt;
        bool empty = false;
        while (e > b && IsBlank(e[-1])) --e;
        if (e > b && e[-1] == '/') {
          empty = true;
          --e;
        }
        p = gt + 1;
        if (b < e && *b == '!') continue;  // a document type line
        const char *ne = b;
        while (ne < e && !IsBlank(*ne)) ++ne;
        if (ne == b) return Fail(QStringLiteral("a tag without a name"));
        if (!cur && doc->Root() && !rootEnd) {
          return Fail(
              QStringLiteral("the root element %1 is empty, but the element <%2> on line %3 follows it")
                  .arg(QString::fromLatin1(doc->Root()->Name))
                  .arg(QString::fromLatin1(QByteArray(b, ne - b)))
                  .arg(LineAt(lt)));
        }
        if (!cur && doc->Root()) {
          const char *rootGt = static_cast<const char *>(std::memchr(rootEnd, '>', size_t(end - rootEnd)));
          return Fail(
              QStringLiteral("the end tag </%1> on line %2 closes the root element %3, but the element"
                             " <%4> on line %5 follows it (a start tag may be missing before it)")
                  .arg(QString::fromLatin1(EndTagName(rootEnd, rootGt)))
                  .arg(LineAt(rootEnd))
                  .arg(QString::fromLatin1(doc->Root()->Name))
                  .arg(QString::fromLatin1(QByteArray(b, ne - b)))
                  .arg(LineAt(lt)));
        }
        TXmlNode *n = cur ? cur->AppendChild(Intern(b, ne)) : doc->NewRoot(Intern(b, ne));
        ReadAttributes(n, ne, e);
        if (!empty) {
          if (++depth > MaxXmlDepth) return Fail(QStringLiteral("elements nested too deep"));
          cur = n;
        }
      }
    }
    if (cur) {
      return Fail(
          QStringLiteral("the text ends inside the element \"%1\"").arg(QString::fromLatin1(cur->Name)));
    }
    if (tokens < 2 || !doc->Root()) {
      r.Doc = std::make_unique<TXmlDocument>();
      r.Doc->NewRoot(QByteArrayLiteral("TAVRIM"));
      r.Ok = true;
      return r;
    }
    if (doc->Root()->Name != "TAVRIM") {
      return Fail(QStringLiteral("the root element is \"%1\", not TAVRIM")
                      .arg(QString::fromLatin1(doc->Root()->Name)));
    }
    r.Doc = std::move(doc);
    r.Ok = true;
    return r;
  }

 private:
  // The name of the end tag "</name>" at P whose ">" is at Gt.
  static QByteArray EndTagName(const char *p, const char *gt) {
    const char *b = SkipBlanks(p + 2, gt);
    const char *e = b;
    while (e < gt && !IsBlank(*e)) ++e;
    return QByteArray(b, e - b);
  }

  // The line of the text (from 1) that holds At.
  qsizetype LineAt(const char *at) const { return 1 + std::count(text_.constData(), at, '\n'); }

  static QString Unfilled() { return QStringLiteral("the text could not be read in full"); }

  bool Complete(const char *end) const { return end == text_.constData() + text_.size(); }
  // More of the text; false when its filling failed.
  bool Grow(const char *&end) {
    const qsizetype have = end - text_.constData();
    const qsizetype now = (*ready_)(have);
    if (now <= have || now > text_.size()) return false;
    end = text_.constData() + now;
    return true;
  }

  static XmlParseResult Fail(const QString &why) {
    XmlParseResult out;
    out.Error = why;
    return out;
  }

  static void SkipDeclarationLine(const char *&p, const char *end) {
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    const char *lineEnd = nl ? nl : end;
    const char *q = p;
    while (q < lineEnd && IsBlank(*q)) ++q;
    if (lineEnd - q < 5 || std::memcmp(q, "<?xml", 5) != 0) return;
    // Another tool may go on with the tree on the declaration's line.
    const char *close = Find(q + 5, lineEnd, "?>");
    p = close ? close + 2 : (nl ? nl + 1 : end);
  }

  // The ">" that ends a tag, quoted attribute values skipped.
  static const char *TagEnd(const char *p, const char *end) {
    // Most tags hold no quote before their ">".
    const char *gt = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
    if (!gt) return nullptr;
    if (!std::memchr(p, '"', size_t(gt - p)) && !std::memchr(p, '\'', size_t(gt - p))) return gt;
    char quote = 0;
    for (; p < end; ++p) {
      if (quote) {
        if (*p == quote) quote = 0;
      } else if (*p == '"' || *p == '\'') {
        quote = *p;
      } else if (*p == '>') {
        return p;
      }
    }
    return nullptr;
  }

  static void ReadAttributes(TXmlNode *n, const char *p, const char *e) {
    while (p < e) {
      while (p < e && IsBlank(*p)) ++p;
      const char *nb = p;
      while (p < e && !IsBlank(*p) && *p != '=') ++p;
      if (p == nb) {
        ++p;
        continue;
      }
      QByteArray name(nb, p - nb);
      while (p < e && IsBlank(*p)) ++p;
      QByteArray value;
      if (p < e && *p == '=') {
        ++p;
        while (p < e && IsBlank(*p)) ++p;
        if (p < e && (*p == '"' || *p == '\'')) {
          const char q = *p++;
          const char *vb = p;
          while (p < e && *p != q) ++p;
          value = QByteArray(vb, p - vb);
          if (p < e) ++p;
        } else {
          const char *vb = p;
          while (p < e && !IsBlank(*p)) ++p;
          value = QByteArray(vb, p - vb);
        }
      }
      n->Attributes.append({name, value});
    }
  }

  // Element names repeat thousands of times: share one copy of each. A
  // small direct-mapped cache answers most lookups before the hash table.
  const QByteArray &Intern(const char *b, const char *e) {
    const size_t n = size_t(e - b);
    const unsigned slot =
        (unsigned(n) * 31u + quint8(b[0]) * 7u + quint8(e[-1]) * 3u + quint8(b[n / 2])) & 255u;
    QByteArray &cached = cache_[slot];
    if (size_t(cached.size()) == n && std::memcmp(cached.constData(), b, n) == 0) return cached;
    std::string_view key(b, n);
    auto it = names_.find(key);
    if (it == names_.end()) {
      // The document keeps the name; elements refer to it in place.
      const QByteArray owned(b, qsizetype(n));
      doc_->KeepSource(owned);
      it = names_.emplace(key, QByteArray::fromRawData(owned.constData(), owned.size())).first;
    }
    cached = it->second;
    return it->second;
  }

  const QByteArray &text_;
  const std::function<qsizetype(qsizetype)> *ready_;
  TXmlDocument *doc_ = nullptr;
  std::unordered_map<std::string_view, QByteArray> names_;
  QByteArray cache_[256];
};

// Appends into a byte array sized ahead, growing it only when the estimate
// was short.
class Writer {
 public:
  explicit Writer(QByteArray &out) : out_(out) {}
  ~Writer() { out_.truncate(len_); }

  void Raw(const QByteArray &b) { Put(b); }

  void Element(const TXmlNode &n, int depth) {
    Indent(2 * depth);
    Put('<');
    Put(n.Name);
    for (const auto &a : n.Attributes) {
      // A value read from single quotes may hold a double one.
      const char quote = a.second.contains('"') ? '\'' : '"';
      Put(' ');
      Put(a.first);
      Put('=');
      Put(quote);
      Put(a.second);
      Put(quote);
    }
    if (!n.HasChildren() && n.Value.isEmpty()) {
      Put("/>\r\n", 4);
      return;
    }
    Put(">\r\n", 3);
    if (!n.Value.isEmpty()) {
      Indent(2 * depth + 2);
      Value(n.Value);
      Put("\r\n", 2);
    }
    for (int i = 0; i < n.ChildCount(); ++i) Element(*n.Child(i), depth + 1);
    Indent(2 * depth);
    Put("</", 2);
    Put(n.Name);
    Put(">\r\n", 3);
  }

 private:
  char *Room(qsizetype n) {
    if (len_ + n > out_.size()) out_.resize(qMax(out_.size() * 2, len_ + n + 4096));
    char *at = out_.data() + len_;
    len_ += n;
    return at;
  }
  void Put(const char *p, qsizetype n) { std::memcpy(Room(n), p, size_t(n)); }
  void Put(const QByteArray &b) { Put(b.constData(), b.size()); }
  void Put(char c) { *Room(1) = c; }
  void Indent(int n) { std::memset(Room(n), ' ', size_t(n)); }

  void Value(const QByteArray &v) {
    // The reader trims a value, turns tabs and CR LF into blanks and "&#60;"
    // into "<"; a value it would change so goes verbatim in a CDATA section,
    // which every reader of the format takes as it stands.
    const bool changes = IsBlank(v.front()) || IsBlank(v.back()) || v.contains('\t') || v.contains("\r\n") ||
                         v.contains("&#60;") || v.contains("&#62;");
    if (changes && !v.contains("]]>")) {
      Put("<![CDATA[", 9);
      Put(v);
      Put("]]>", 3);
      return;
    }
    if (!v.contains('<') && !v.contains("]]>")) {
      Put(v);
      return;
    }
    for (qsizetype i = 0; i < v.size(); ++i) {
      if (v[i] == '<')
        Put("&#60;", 5);
      else if (v[i] == '>' && i >= 2 && v[i - 1] == ']' && v[i - 2] == ']')
        Put("&#62;", 5);
      else
        Put(v[i]);
    }
  }

  QByteArray &out_;
  qsizetype len_ = 0;
};

qsizetype EstimateSize(const TXmlNode &n, int depth) {
  qsizetype s = 2 * (2 * depth + n.Name.size() + 6) + n.Value.size() + 2 * depth + 4;
  for (int i = 0; i < n.ChildCount(); ++i) s += EstimateSize(*n.Child(i), depth + 1);
  return s;
}

XmlParseResult Read(const QByteArray &text, const std::function<qsizetype(qsizetype)> *ready) {
  if (text.size() > MaxXmlTextSize) {
    XmlParseResult r;
    r.Error = QStringLiteral("the text is longer than %1 bytes").arg(MaxXmlTextSize);
    return r;
  }
  return Reader(text, ready).Run();
}

}  // namespace

XmlParseResult ParseXmlText(const QByteArray &text) { return Read(text, nullptr); }

XmlParseResult ParseXmlTextAsFilled(const QByteArray &text,
                                    const std::function<qsizetype(qsizetype)> &ready) {
  return Read(text, &ready);
}

namespace {

// The encoding named by a declaration on the text's first line; empty when
// there is none.
QByteArray DeclaredEncoding(const QByteArray &text) {
  const qsizetype nl = text.indexOf('\n');
  const QByteArray line = text.left(nl < 0 ? text.size() : nl).trimmed();
  if (!line.startsWith("<?xml")) return {};
  const qsizetype close = line.indexOf("?>");
  const QByteArray decl = line.left(close < 0 ? line.size() : close);
  qsizetype p = decl.indexOf("encoding");
  if (p < 0) return {};
  p += 8;
  while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t')) ++p;
  if (p >= decl.size() || decl[p] != '=') return {};
  ++p;
  while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t')) ++p;
  if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return {};
  const qsizetype end = decl.indexOf(decl[p], p + 1);
  return end < 0 ? QByteArray() : decl.mid(p + 1, end - p - 1).trimmed();
}

}  // namespace

bool NamesAnotherEncoding(const QByteArray &head) {
  if (const auto mark = QStringConverter::encodingForData(head); mark && *mark != QStringConverter::System)
    return true;
  const QByteArray name = DeclaredEncoding(head).toLower();
  if (name.isEmpty() || name == "windows-1250" || name == "cp1250" || name == "x-cp1250") return false;
  return QStringDecoder(name.constData()).isValid();
}

QByteArray AnsiTextOf(QByteArray text) {
  if (!NamesAnotherEncoding(text)) return text;
  QString wide;
  if (const auto mark = QStringConverter::encodingForData(text); mark && *mark != QStringConverter::System) {
    QStringDecoder dec(*mark, QStringDecoder::Flag::ConvertInitialBom);
    wide = dec.decode(text);
    if (!wide.isEmpty() && wide.front() == QChar(0xFEFF)) wide.remove(0, 1);
    return core::ToCp1250(wide);
  }
  // Without a mark the declaration names the encoding: taken when the
  // bytes follow it, else the text stays as it is.
  QStringDecoder dec(DeclaredEncoding(text).toLower().constData());
  wide = dec.decode(text);
  if (dec.hasError()) return text;
  return core::ToCp1250(wide);
}

QByteArray WriteXmlText(const TXmlNode &root, bool withDeclaration) {
  static const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n";
  QByteArray out;
  out.resize(EstimateSize(root, 1) + 64);
  {
    Writer w(out);
    if (withDeclaration) w.Raw(declaration);
    w.Element(root, 1);
  }
  return out;
}

}  // namespace network
