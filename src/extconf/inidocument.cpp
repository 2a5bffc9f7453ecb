#include "extconf/inidocument.h"

#include "core/cp1250.h"

namespace extconf {

void TIniDocument::Parse(const QByteArray &bytes) {
  sections_.clear();
  Section *current = nullptr;
  for (QByteArray line : bytes.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(';')) continue;
    const QString text = core::FromCp1250(line);
    if (text.startsWith(u'[') && text.endsWith(u']')) {
      const QString name = text.mid(1, text.size() - 2).trimmed();
      current = find(name);
      if (!current) {
        sections_.append({name, {}});
        current = &sections_.last();
      }
      continue;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (!current || eq <= 0) continue;
    const QString key = text.left(eq).trimmed(), value = text.mid(eq + 1).trimmed();
    bool set = false;
    for (auto &kv : current->Keys)
      if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
        kv.second = value;
        set = true;
      }
    if (!set) current->Keys.append({key, value});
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

TIniDocument::Section *TIniDocument::find(const QString &name) {
  for (Section &s : sections_)
    if (s.Name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const TIniDocument::Section *TIniDocument::find(const QString &name) const {
  for (const Section &s : sections_)
    if (s.Name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

bool TIniDocument::HasSection(const QString &section) const { return find(section) != nullptr; }

QString TIniDocument::Value(const QString &section, const QString &key, const QString &def) const {
  if (const Section *s = find(section))
    for (const auto &kv : s->Keys)
      if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return kv.second;
  return def;
}

void TIniDocument::SetValue(const QString &section, const QString &key, const QString &value) {
  Section *s = find(section);
  if (!s) {
    sections_.append({section, {}});
    s = &sections_.last();
  }
  for (auto &kv : s->Keys)
    if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
      kv.second = value;
      return;
    }
  s->Keys.append({key, value});
}

void TIniDocument::ClearSection(const QString &section) {
  if (Section *s = find(section))
    s->Keys.clear();
  else
    sections_.append({section, {}});
}

}  // namespace extconf
