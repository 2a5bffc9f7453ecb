#include "network/xmltree.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace network {

TXmlNode *TXmlNode::AppendChild(const QByteArray &name) {
  auto child = std::make_unique<TXmlNode>(name);
  child->parent_ = this;
  child->indexHint_ = int(children_.size());
  children_.push_back(std::move(child));
  return children_.back().get();
}

TXmlNode *TXmlNode::InsertChild(int index, const QByteArray &name) {
  auto child = std::make_unique<TXmlNode>(name);
  child->parent_ = this;
  child->indexHint_ = index;
  auto it = children_.insert(children_.begin() + index, std::move(child));
  return it->get();
}

void TXmlNode::AdoptChild(std::unique_ptr<TXmlNode> child) {
  child->parent_ = this;
  child->indexHint_ = int(children_.size());
  children_.push_back(std::move(child));
}

std::unique_ptr<TXmlNode> TXmlNode::TakeChild(int i) {
  std::unique_ptr<TXmlNode> child = std::move(children_[size_t(i)]);
  children_.erase(children_.begin() + i);
  child->parent_ = nullptr;
  return child;
}

void TXmlNode::RemoveChild(TXmlNode *child) {
  const int i = child->IndexInParent();
  if (i >= 0 && child->parent_ == this) children_.erase(children_.begin() + i);
}

int TXmlNode::IndexInParent() const {
  if (!parent_) return -1;
  const auto &sib = parent_->children_;
  const int n = int(sib.size());
  // The hint is right unless siblings were inserted or removed before it.
  if (indexHint_ >= 0 && indexHint_ < n && sib[size_t(indexHint_)].get() == this) return indexHint_;
  for (int i = 0; i < n; ++i) {
    if (sib[size_t(i)].get() == this) {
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
  for (const auto &c : children_) {
    if (c->Name == name) return c.get();
    if (!c->children_.empty()) {
      if (TXmlNode *found = c->FindDescendant(name)) return found;
    }
  }
  return nullptr;
}

std::unique_ptr<TXmlNode> TXmlNode::Clone() const {
  auto copy = std::make_unique<TXmlNode>(Name);
  copy->Value = Value;
  copy->Attributes = Attributes;
  copy->children_.reserve(children_.size());
  for (const auto &c : children_) copy->AdoptChild(c->Clone());
  return copy;
}

std::unique_ptr<TXmlNode> NewSkeleton() {
  auto root = std::make_unique<TXmlNode>(QByteArrayLiteral("TAVRIM"));
  root->AppendChild(QByteArrayLiteral("PARAM_GLOB"));
  return root;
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

// A value token: CR LF pairs and tabs become blanks, then the blanks at both
// ends go; the writer's escape of "<" is turned back.
QByteArray ValueOf(const char *b, const char *e) {
  while (b < e && IsBlank(*b)) ++b;
  while (e > b && IsBlank(e[-1])) --e;
  if (b == e) return {};
  bool plain = true;
  for (const char *q = b; q < e; ++q) {
    if (*q == '\t' || *q == '\r' || *q == '&') {
      plain = false;
      break;
    }
  }
  if (plain) return QByteArray(b, e - b);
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
    } else if (*q == '&' && e - q >= 5 && std::memcmp(q, "&#62;", 5) == 0) {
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
  explicit Reader(const QByteArray &text) : text_(text) {}

  XmlParseResult Run() {
    XmlParseResult r;
    const char *p = text_.constData();
    const char *end = p + text_.size();
    SkipDeclarationLine(p, end);
    TXmlNode doc;
    TXmlNode *cur = &doc;
    int tokens = 0;
    int depth = 0;
    while (p < end) {
      const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
      const char *runEnd = lt ? lt : end;
      if (runEnd > p) {
        QByteArray v = ValueOf(p, runEnd);
        if (!v.isEmpty()) {
          ++tokens;
          if (cur != &doc) cur->Value = std::move(v);
        }
      }
      if (!lt) break;
      p = lt;
      if (StartsWithNoCase(p, end, "<![CDATA[")) {
        const char *close = Find(p + 9, end, "]]>");
        if (!close) return Fail(QStringLiteral("the text ends inside a CDATA section"));
        ++tokens;
        if (cur != &doc) cur->Value = QByteArray(p + 9, close - (p + 9));
        p = close + 3;
      } else if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
        const char *close = Find(p + 4, end, "-->");
        if (!close) return Fail(QStringLiteral("the text ends inside a comment"));
        p = close + 3;
      } else if (end - p >= 2 && p[1] == '?') {
        const char *close = Find(p + 2, end, "?>");
        if (!close) return Fail(QStringLiteral("the text ends inside a declaration"));
        p = close + 2;
      } else if (end - p >= 2 && p[1] == '/') {
        const char *gt = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
        if (!gt) return Fail(QStringLiteral("the text ends inside an end tag"));
        ++tokens;
        if (cur != &doc) {
          cur = cur->Parent();
          --depth;
        }
        p = gt + 1;
      } else {
        const char *gt = TagEnd(p + 1, end);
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
        // Elements after the root's end are not part of the network.
        if (cur == &doc && doc.HasChildren()) continue;
        TXmlNode *n = cur->AppendChild(Intern(b, ne));
        ReadAttributes(n, ne, e);
        if (!empty) {
          if (++depth > MaxXmlDepth) return Fail(QStringLiteral("elements nested too deep"));
          cur = n;
        }
      }
    }
    if (cur != &doc) {
      return Fail(
          QStringLiteral("the text ends inside the element \"%1\"").arg(QString::fromLatin1(cur->Name)));
    }
    if (tokens < 2 || !doc.HasChildren()) {
      r.Root = std::make_unique<TXmlNode>(QByteArrayLiteral("TAVRIM"));
      r.Ok = true;
      return r;
    }
    if (doc.Child(0)->Name != "TAVRIM") {
      return Fail(QStringLiteral("the root element is \"%1\", not TAVRIM")
                      .arg(QString::fromLatin1(doc.Child(0)->Name)));
    }
    r.Root = doc.TakeChild(0);
    r.Ok = true;
    return r;
  }

 private:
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
    if (lineEnd - q >= 5 && std::memcmp(q, "<?xml", 5) == 0) p = nl ? nl + 1 : end;
  }

  // The ">" that ends a tag, quoted attribute values skipped.
  static const char *TagEnd(const char *p, const char *end) {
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

  // Element names repeat thousands of times: share one copy of each.
  QByteArray Intern(const char *b, const char *e) {
    std::string_view key(b, size_t(e - b));
    auto it = names_.find(key);
    if (it != names_.end()) return it->second;
    QByteArray name(b, e - b);
    names_.emplace(key, name);
    return name;
  }

  const QByteArray &text_;
  std::unordered_map<std::string_view, QByteArray> names_;
};

class Writer {
 public:
  explicit Writer(QByteArray &out) : out_(out) {}

  void Element(const TXmlNode &n, int depth) {
    Indent(2 * depth);
    out_.append('<');
    out_.append(n.Name);
    for (const auto &a : n.Attributes) {
      out_.append(' ');
      out_.append(a.first);
      out_.append("=\"", 2);
      out_.append(a.second);
      out_.append('"');
    }
    if (!n.HasChildren() && n.Value.isEmpty()) {
      out_.append("/>\r\n", 4);
      return;
    }
    out_.append(">\r\n", 3);
    if (!n.Value.isEmpty()) {
      Indent(2 * depth + 2);
      Value(n.Value);
      out_.append("\r\n", 2);
    }
    for (int i = 0; i < n.ChildCount(); ++i) Element(*n.Child(i), depth + 1);
    Indent(2 * depth);
    out_.append("</", 2);
    out_.append(n.Name);
    out_.append(">\r\n", 3);
  }

 private:
  void Indent(int n) {
    static const char blanks[] = "                                                                ";
    while (n > 0) {
      const int k = qMin(n, int(sizeof(blanks) - 1));
      out_.append(blanks, k);
      n -= k;
    }
  }

  void Value(const QByteArray &v) {
    if (!v.contains('<') && !v.contains("]]>")) {
      out_.append(v);
      return;
    }
    for (qsizetype i = 0; i < v.size(); ++i) {
      if (v[i] == '<')
        out_.append("&#60;", 5);
      else if (v[i] == '>' && i >= 2 && v[i - 1] == ']' && v[i - 2] == ']')
        out_.append("&#62;", 5);
      else
        out_.append(v[i]);
    }
  }

  QByteArray &out_;
};

qsizetype EstimateSize(const TXmlNode &n, int depth) {
  qsizetype s = 2 * (2 * depth + n.Name.size() + 6) + n.Value.size() + 2 * depth + 4;
  for (int i = 0; i < n.ChildCount(); ++i) s += EstimateSize(*n.Child(i), depth + 1);
  return s;
}

}  // namespace

XmlParseResult ParseXmlText(const QByteArray &text) {
  if (text.size() > MaxXmlTextSize) {
    XmlParseResult r;
    r.Error = QStringLiteral("the text is longer than %1 bytes").arg(MaxXmlTextSize);
    return r;
  }
  return Reader(text).Run();
}

QByteArray WriteXmlText(const TXmlNode &root, bool withDeclaration) {
  QByteArray out;
  out.reserve(EstimateSize(root, 1) + 64);
  if (withDeclaration) out.append("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n");
  Writer(out).Element(root, 1);
  return out;
}

}  // namespace network
