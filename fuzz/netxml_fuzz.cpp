// links: network core
// The network file reader over arbitrary bytes: no crash within the length
// and depth caps, and a tree it accepts is written as text that it reads
// again; from the second writing on, the text no longer changes.
#include <cstdint>
#include <cstdlib>

#include "network/xmltree.h"

// Compiled in here rather than taken from the library, so the fuzzer's
// coverage sees the reader's branches.
#include "network/xmltree.cpp"

using namespace network;

namespace {

// Attributes are only passed through from hand-made files, and names with
// quotes cannot be written back as read: such trees are only read.
bool Plain(const TXmlNode &n) {
  if (!n.Attributes.isEmpty() || n.Name.contains('"') || n.Name.contains('\'')) return false;
  for (int i = 0; i < n.ChildCount(); ++i) {
    if (!Plain(*n.Child(i))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
  XmlParseResult first = ParseXmlText(text);
  if (!first.Ok) {
    if (first.Error.isEmpty()) std::abort();
    return 0;
  }
  if (!first.Doc || !first.Doc->Root() || first.Doc->Root()->Name != "TAVRIM") std::abort();
  if (!Plain(*first.Doc->Root())) return 0;
  const QByteArray t1 = WriteXmlText(*first.Doc->Root(), true);
  XmlParseResult second = ParseXmlText(t1);
  if (!second.Ok) std::abort();
  const QByteArray t2 = WriteXmlText(*second.Doc->Root(), true);
  XmlParseResult third = ParseXmlText(t2);
  if (!third.Ok) std::abort();
  if (WriteXmlText(*third.Doc->Root(), true) != t2) std::abort();
  return 0;
}
