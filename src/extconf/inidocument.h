#pragma once
// A small INI text (sections in brackets, "key=value" lines) read and
// written in the order it holds, for history files. Windows-1250, CR LF.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace extconf {

class TIniDocument {
 public:
  // Reads the text. With MaxSections >= 0 reading stops at the first
  // section past that many (Cut() then tells); with Keys given, other keys
  // are skipped. Names are matched without regard to case.
  void Parse(const QByteArray &bytes, qsizetype maxSections = -1, const QStringList &keys = {});
  bool Cut() const { return cut_; }
  QByteArray Text() const;
  QStringList Sections() const;
  bool HasSection(const QString &section) const;
  // The value, or Def when the section or key is missing.
  QString Value(const QString &section, const QString &key, const QString &def = QString()) const;
  // Sets the key, adding the section (at the end) and the key as needed.
  void SetValue(const QString &section, const QString &key, const QString &value);
  // Empties the section (it keeps its place), or adds it.
  void ClearSection(const QString &section);

 private:
  struct Section {
    QString Name;
    QList<QPair<QString, QString>> Keys;
    QHash<QString, qsizetype> KeyAt;  // folded key -> its place in Keys
  };
  Section *find(const QString &name);
  const Section *find(const QString &name) const;
  Section &add(const QString &name);
  static void set(Section &s, const QString &key, const QString &value);
  QList<Section> sections_;
  QHash<QString, qsizetype> sectionAt_;  // folded name -> its place in sections_
  bool cut_ = false;
};

}  // namespace extconf
