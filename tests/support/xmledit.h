#pragma once
// An XML file edited by another program than the one under test.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testsupport {

// Sets the text of every element Field of an XML file with Python's own
// XML library; false without python3 or without such an element.
inline bool EditXmlField(const QString &file, const char *field, const char *value) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) return false;
  static const char *script =
      "import sys, xml.etree.ElementTree as E\n"
      "t = E.parse(sys.argv[1])\n"
      "n = t.getroot().findall('.//' + sys.argv[2])\n"
      "for e in n: e.text = sys.argv[3]\n"
      "t.write(sys.argv[1], encoding='windows-1250', xml_declaration=True)\n"
      "sys.exit(0 if n else 3)\n";
  return QProcess::execute(python, {QStringLiteral("-c"), QString::fromLatin1(script), file,
                                    QString::fromLatin1(field), QString::fromLatin1(value)}) == 0;
}

}  // namespace testsupport
