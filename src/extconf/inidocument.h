#pragma once
// A small INI text (sections in brackets, "key=value" lines) read and
// written in the order it holds, for history files. Windows-1250, CR LF.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace extconf {

class TIniDocument {
 public:
  void Parse(const QByteArray &bytes);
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
  };
  Section *find(const QString &name);
  const Section *find(const QString &name) const;
  QList<Section> sections_;
};

}  // namespace extconf
