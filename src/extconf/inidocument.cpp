/*
 * Keeps INI text as a list of sections, each with a list of key/value pairs, and beside each list
 * a hash from the case-folded name to the position in it. Lookups go through the hashes; add and
 * set extend list and hash together. Parse and SetValue both store through these helpers, so a
 * repeated name lands in the existing entry. Text writes from the lists alone, so comment lines
 * and text outside a section do not survive a round trip.
 */
#include "extconf/inidocument.h"

#include <QSet>

#include "core/cp1250.h"

namespace extconf {

void TIniDocument::Parse(const QByteArray &bytes, qsizetype maxSections, const QStringList &keys) {
  sections_.clear();
  sectionAt_.clear();
  cut_ = false;
  QSet<QString> wanted;
  for (const QString &k : keys) wanted.insert(k.toCaseFolded());
  Section *current = nullptr;
  for (qsizetype at = 0; at < bytes.size();) {
    qsizetype end = bytes.indexOf('\n', at);
    if (end < 0) end = bytes.size();
    const QByteArray line = bytes.mid(at, end - at).trimmed();
    at = end + 1;
    if (line.isEmpty() || line.startsWith(';')) continue;
    const QString text = core::FromCp1250(line);
    if (text.startsWith(u'[') && text.endsWith(u']')) {
      const QString name = text.mid(1, text.size() - 2).trimmed();
      // A repeated header goes on with the first section of that name; only a new name counts
      // against the limit. With a limit of 2, [1] [2] [1] [3] stops at [3].
      current = find(name);
      if (!current) {
        if (maxSections >= 0 && sections_.size() >= maxSections) {
          cut_ = true;
          return;
        }
        current = &add(name);
      }
      continue;
    }
    const qsizetype eq = text.indexOf(u'=');
    // Drops lines before the first header, without '=' or with an empty key.
    if (!current || eq <= 0) continue;
    const QString key = text.left(eq).trimmed();
    if (!wanted.isEmpty() && !wanted.contains(key.toCaseFolded())) continue;
    set(*current, key, text.mid(eq + 1).trimmed());
  }
}

QByteArray TIniDocument::Text() const {
  QByteArray out;
  for (const Section &s : sections_) {
    out += core::ToCp1250(u'[' + s.Name + u']') + "\r\n";
    for (const auto &kv : s.Keys) out += core::ToCp1250(kv.first + u'=' + kv.second) + "\r\n";
    out += "\r\n";
  }
  return out;
}

QStringList TIniDocument::Sections() const {
  QStringList out;
  for (const Section &s : sections_) out << s.Name;
  return out;
}

// The pointer aims into sections_, so it must not be used after the next add.
TIniDocument::Section *TIniDocument::find(const QString &name) {
  const auto it = sectionAt_.constFind(name.toCaseFolded());
  return it == sectionAt_.cend() ? nullptr : &sections_[*it];
}

const TIniDocument::Section *TIniDocument::find(const QString &name) const {
  const auto it = sectionAt_.constFind(name.toCaseFolded());
  return it == sectionAt_.cend() ? nullptr : &sections_[*it];
}

TIniDocument::Section &TIniDocument::add(const QString &name) {
  // The size before the append is the new entry's index, so the insert comes first.
  sectionAt_.insert(name.toCaseFolded(), sections_.size());
  sections_.append({name, {}, {}});
  return sections_.last();
}

void TIniDocument::set(Section &s, const QString &key, const QString &value) {
  const QString folded = key.toCaseFolded();
  const auto it = s.KeyAt.constFind(folded);
  if (it != s.KeyAt.cend()) {
    // The key keeps its place and its first spelling.
    s.Keys[*it].second = value;
    return;
  }
  s.KeyAt.insert(folded, s.Keys.size());
  s.Keys.append({key, value});
}

bool TIniDocument::HasSection(const QString &section) const { return find(section) != nullptr; }

QString TIniDocument::Value(const QString &section, const QString &key, const QString &def) const {
  if (const Section *s = find(section)) {
    const auto it = s->KeyAt.constFind(key.toCaseFolded());
    if (it != s->KeyAt.cend()) return s->Keys[*it].second;
  }
  return def;
}

void TIniDocument::SetValue(const QString &section, const QString &key, const QString &value) {
  Section *s = find(section);
  set(s ? *s : add(section), key, value);
}

void TIniDocument::ClearSection(const QString &section) {
  if (Section *s = find(section)) {
    // Both go together: a position left in KeyAt would point past the emptied list.
    s->Keys.clear();
    s->KeyAt.clear();
  } else {
    add(section);
  }
}

}  // namespace extconf
