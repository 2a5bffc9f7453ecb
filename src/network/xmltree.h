#pragma once
// The element tree under the network database, with its lenient reader and
// its exact writer. Names and values are 8-bit (Windows-1250) bytes as they
// stand in the file; values keep the database's own escapes.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace network {

class TXmlDocument;

// The attributes of an element. Only hand-made files have any, so the list
// is made only for an element that has one: an element stays small.
class TXmlAttributes {
 public:
  using Item = QPair<QByteArray, QByteArray>;
  TXmlAttributes() = default;
  TXmlAttributes(const TXmlAttributes &other) { *this = other; }
  TXmlAttributes &operator=(const TXmlAttributes &other) {
    if (this != &other) list_ = other.isEmpty() ? nullptr : std::make_unique<QList<Item>>(*other.list_);
    return *this;
  }
  bool isEmpty() const { return !list_ || list_->isEmpty(); }
  qsizetype size() const { return list_ ? list_->size() : 0; }
  void append(const Item &item) {
    if (!list_) list_ = std::make_unique<QList<Item>>();
    list_->append(item);
  }
  const Item *begin() const { return list_ ? list_->constData() : nullptr; }
  const Item *end() const { return list_ ? list_->constData() + list_->size() : nullptr; }

 private:
  std::unique_ptr<QList<Item>> list_;
};

// One element. Elements live in their document, which frees them all at
// once; a removed element stays allocated until then.
class TXmlNode {
  struct Key {};

 public:
  TXmlNode(Key, TXmlDocument *doc, QByteArray name) : Name(std::move(name)), doc_(doc) {}
  TXmlNode(const TXmlNode &) = delete;
  TXmlNode &operator=(const TXmlNode &) = delete;

  QByteArray Name;
  QByteArray Value;
  TXmlAttributes Attributes;  // only those read from a file

  TXmlNode *Parent() const { return parent_; }
  int ChildCount() const { return childCount_; }
  TXmlNode *Child(int i) const { return children_[i]; }
  bool HasChildren() const { return childCount_ > 0; }

  TXmlNode *AppendChild(const QByteArray &name);
  TXmlNode *InsertChild(int index, const QByteArray &name);
  // A deep copy of Source as the last child; values of another document are
  // copied out of its text.
  TXmlNode *AppendCopy(const TXmlNode &source);
  void RemoveChild(TXmlNode *child);
  void ClearChildren() { childCount_ = 0; }

  int IndexInParent() const;
  TXmlNode *NextSibling() const;
  TXmlNode *PriorSibling() const;

  // The first element of that name among the descendants, depth first in
  // document order; nullptr when there is none.
  TXmlNode *FindDescendant(const QByteArray &name) const;

 private:
  friend class TXmlDocument;
  TXmlDocument *doc_;
  TXmlNode *parent_ = nullptr;
  mutable int indexHint_ = 0;
  // The children's pointers live in the document with the elements: a
  // large file has tens of thousands of lists, which as allocations of
  // their own would each touch fresh memory. A list that grows moves to a
  // larger place; the old one stays unused until the document goes.
  int childCount_ = 0;
  int childCapacity_ = 0;
  TXmlNode **children_ = nullptr;
  void ReserveChildren(int count);
};

// Owns the elements of one tree, and the texts it was read from: names and
// values read from a file refer to those texts in place, so they leave the
// document only as copies (see TXmlNode::AppendCopy).
class TXmlDocument {
 public:
  TXmlDocument() = default;
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument &) = delete;
  TXmlDocument &operator=(const TXmlDocument &) = delete;

  TXmlNode *Root() const { return root_; }
  // A new root element (replacing any).
  TXmlNode *NewRoot(const QByteArray &name);
  std::unique_ptr<TXmlDocument> Clone() const;
  // Keeps Text alive as long as the document; values may point into it.
  void KeepSource(const QByteArray &text) { sources_.append(text); }
  // Whether it holds more elements than a small network has.
  bool Large() const;

 private:
  friend class TXmlNode;
  // Elements come from blocks that double in size; see NewNode.
  struct Block {
    TXmlNode *Nodes = nullptr;
    int Capacity = 0;
    void *Base = nullptr;  // what was mapped or allocated
    size_t Bytes = 0;      // mapped length; 0 when allocated with malloc
  };
  TXmlNode *NewNode(const QByteArray &name);
  void AddBlock();
  // Room for Count child pointers.
  TXmlNode **NewPointers(int count);
  std::vector<Block> blocks_;
  int usedInLast_ = 0;
  // The places of the child lists, in blocks that grow as the element
  // blocks do.
  struct PointerBlock {
    char *Start = nullptr;
    size_t Size = 0;
    void *Base = nullptr;  // what was mapped or allocated
    size_t Bytes = 0;      // mapped length; 0 when allocated
  };
  std::vector<PointerBlock> pointerBlocks_;
  size_t pointersUsed_ = 0;
  TXmlNode *root_ = nullptr;
  QList<QByteArray> sources_;
};

// The memory of a large tree about to be read from a text of TextSize bytes,
// made ahead: threads other than the reading one call MakeOne while they
// have nothing else to do, each call making one large block, which the
// reading takes before making its own, and backing it from its start,
// ahead of the reading's writes. Fresh memory is slow to touch; so that is
// done beside the reading instead of in it. Blocks not taken go with the
// object, once every MakeOne has returned. One at a time.
class TElementMemoryAhead {
 public:
  explicit TElementMemoryAhead(qsizetype textSize);
  ~TElementMemoryAhead();
  TElementMemoryAhead(const TElementMemoryAhead &) = delete;
  TElementMemoryAhead &operator=(const TElementMemoryAhead &) = delete;
  // False when no more blocks are wanted; Stopped cuts the backing short.
  static bool MakeOne(const std::function<bool()> &stopped);
};

// Freeing a large network's tree (tens of thousands of elements, megabytes
// given back) is work no window need wait for: a large Tree that nothing
// refers to any more is freed on a thread of its own, a small one at once.
// One at a time; the program's end waits for the last.
void FreeTreeAside(std::unique_ptr<TXmlDocument> tree);

// The empty network: TAVRIM holding an empty PARAM_GLOB.
std::unique_ptr<TXmlDocument> NewSkeleton();

// Longest text the reader accepts.
constexpr qsizetype MaxXmlTextSize = qsizetype(512) * 1024 * 1024;
// Deepest nesting the reader accepts (the network uses four levels).
constexpr int MaxXmlDepth = 64;

struct XmlParseResult {
  std::unique_ptr<TXmlDocument> Doc;  // set when Ok
  bool Ok = false;
  QString Error;  // why not, when not Ok
};

// The lenient reader: a declaration starting the first line is dropped (a
// line without its "?>" whole); values are trimmed with CR LF pairs and
// tabs turned into blanks; end tags close the current element whatever
// their name; CDATA is a value. Fewer than two tokens give an empty TAVRIM.
// A text that ends inside a tag or with elements left open, that has an end
// tag with no element open or an element after the root's end, or whose
// root is not TAVRIM, is refused: a start tag left out would otherwise close
// the root early and drop the rest of the network unseen.
XmlParseResult ParseXmlText(const QByteArray &text);

// Another tool's text in the 8-bit code page the tree holds: a byte-order
// mark (UTF-8, UTF-16), else an encoding its declaration names that the
// bytes follow, says what it is. Any other text stays as it is.
QByteArray AnsiTextOf(QByteArray text);

// Whether a text's start (a byte-order mark or its declaration) names an
// encoding other than the code page, so that AnsiTextOf may change it.
bool NamesAnotherEncoding(const QByteArray &head);

// The same reading of a text while another thread fills it from its start:
// Ready(Have) waits until more than Have bytes are filled and answers how
// many are (the text's size once it is full), or -1 when the filling
// failed. Only the filled part is read.
XmlParseResult ParseXmlTextAsFilled(const QByteArray &text, const std::function<qsizetype(qsizetype)> &ready);

// The file layout: CR LF after every line, two blanks of indent per level
// (the root at level 1), an empty leaf as "<name/>", a value on its own line
// two blanks deeper than its element. A "<" in a value, and the ">" of a
// "]]>", are written as the escapes with the numbers 60 and 62, which the
// reader turns back, so the text stays well-formed and reads back.
QByteArray WriteXmlText(const TXmlNode &root, bool withDeclaration);

}  // namespace network
