/*
 * Reads the hop and level entries of an ARET file and compares them with the project's network or
 * with each other. Load turns the file into lines and FromLines groups them into sections, which
 * Find and Hops search by number, the first match winning. NetworkCheckDifferences sets the
 * reported hops against a path search over the link matrix, while BuildLevelsReport pairs the
 * level a station gives a direct neighbour with the level given back. Numbers that cannot be read
 * travel as -1, and each reader decides what that means.
 */
#include "diag/aretsections.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>

#include "core/cp1250.h"
#include "routing/fretgenerator.h"

namespace diag {

namespace {

// The decimal number at the start of Text (blanks before it allowed); -1
// without a digit or when it would not fit.
int LeadingNumber(QStringView text) {
  text = text.trimmed();
  qint64 value = 0;
  int digits = 0;
  while (digits < text.size() && text[digits].isDigit() && text[digits].unicode() < 128) {
    value = value * 10 + (text[digits].unicode() - '0');
    // Checked after each digit, so a long run of digits cannot overflow and the result fits an
    // int: 16777215 passes, 16777216 gives -1.
    if (value > 0xFFFFFF) return -1;
    ++digits;
  }
  return digits == 0 ? -1 : int(value);
}

// Stricter than LeadingNumber: the whole text must be the number, so "12 x" gives -1 here but 12
// there. A negative number also becomes -1.
int WholeNumber(QStringView text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok && n >= 0 ? n : -1;
}

TAretEntry ParseEntry(QStringView item) {
  TAretEntry e;
  const QList<QStringView> f = item.split(u':');
  int *fields[] = {&e.Dest, &e.Via, &e.Hops, &e.Level};
  // Missing fields keep their -1 and fields after the fourth are ignored: "5:7:2" gives Dest 5,
  // Via 7, Hops 2 and Level -1.
  for (int i = 0; i < 4 && i < f.size(); ++i) *fields[i] = WholeNumber(f[i]);
  return e;
}

}  // namespace

TAretSections TAretSections::FromLines(const QStringList &lines) {
  TAretSections out;
  // The download writes a station's cable block ("CAB n" and its port
  // lines) after its section: those lines are no entries.
  bool inSection = false;
  for (const QString &line : lines) {
    if (line.startsWith(u"LOG")) {
      // "LOG 12" gives 12. A line without a number still opens a section, numbered -1, which
      // BuildLevelsReport later takes as a syntax error.
      out.sections_.push_back({LeadingNumber(QStringView(line).mid(4)), {}});
      inSection = true;
      continue;
    }
    if (line.startsWith(u"CAB")) inSection = false;
    if (!inSection) continue;
    for (QStringView item : QStringView(line).split(u',')) {
      if (item.trimmed().isEmpty()) continue;
      // inSection becomes true only after a section was added, so back() has one to return.
      out.sections_.back().Entries.push_back(ParseEntry(item));
    }
  }
  return out;
}

bool TAretSections::Load(const QString &fileName) {
  QFile f(fileName);
  // A missing file has size 0 and ends here too. On failure the sections held before stay; they
  // are replaced only once the new text is parsed.
  if (f.size() <= 0 || f.size() > MaxAretSectionsFileSize || !f.open(QIODevice::ReadOnly)) return false;
  const QString text = core::FromCp1250(f.readAll());
  QStringList lines = text.split(u'\n');
  for (QString &l : lines)
    if (l.endsWith(u'\r')) l.chop(1);
  *this = FromLines(lines);
  return true;
}

const TAretSection *TAretSections::Find(int number) const {
  for (const TAretSection &s : sections_)
    if (s.Number == number) return &s;
  return nullptr;
}

int TAretSections::Hops(int section, int destination) const {
  const TAretSection *s = Find(section);
  // A section line without a number is stored as -1, so Find could match a negative argument; the
  // test keeps that from giving a hop count.
  if (!s || section < 0) return 255;
  for (const TAretEntry &e : s->Entries)
    if (e.Dest == destination) return e.Hops < 0 ? 255 : e.Hops;
  return 255;
}

// Loads the whole file on each call; for several lookups keep a TAretSections. The 255 does not
// tell a failed load from an absent entry.
int ReadAretHops(const QString &fileName, int section, int destination) {
  TAretSections aret;
  if (!aret.Load(fileName)) return 255;
  return aret.Hops(section, destination);
}

QString AretFilePattern(const QString &dbFile) {
  const QString name = QFileInfo(dbFile).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return (dot < 0 ? QString() : name.left(dot + 1)) + QStringLiteral("a??");
}

QString NetworkCheckReportName(const QString &aretFile) {
  // Only the file's own name changes: the report stays in its folder. A
  // name of one or two characters gets the K in front.
  const qsizetype slash = aretFile.lastIndexOf(u'/');
  // Without a slash the index is -1, so the folder is empty and the whole text is the name.
  const QString folder = aretFile.left(slash + 1);
  QString name = aretFile.mid(slash + 1);
  if (name.size() >= 3)
    name[name.size() - 3] = u'K';
  else
    name.prepend(u'K');
  return folder + name;
}

QStringList NetworkCheckDifferences(const network::TLinkMatrix &matrix,
                                    const std::vector<TCheckStation> &stations, int source,
                                    const TAretSections &aret,
                                    const std::function<bool(int done, int total)> &step, bool *cancelled) {
  QStringList out;
  if (cancelled) *cancelled = false;
  const int count = int(stations.size()) - 1;
  if (source < 1 || source > count) return out;
  routing::TFirstHopSearch search(matrix, count);
  for (int r = 1; r <= count; ++r) {
    // Called before the source is skipped, so the count runs over every station, from 0 to count -
    // 1.
    if (step && !step(r - 1, count)) {
      if (cancelled) *cancelled = true;
      return out;
    }
    if (r == source) continue;
    for (const auto &[a, b] : {std::pair{source, r}, std::pair{r, source}}) {
      routing::TFirstHops path;
      if (!search.Search(a, b, path)) continue;
      // A Minimal of 2 gives 3 here: a reported 4 still passes, 5 is listed.
      const int project = path.Minimal + 1;
      const int ia = stations[size_t(a)].Ia, ib = stations[size_t(b)].Ia;
      // An IA above 255 cannot be named in the file: such a pair is listed
      // as not checked, so the report never calls it as planned.
      const bool beyond = ia > 255 || ib > 255;
      // A station without an IA has no entries either: listed with "---".
      const int h = beyond ? 255 : aret.Hops(ia, ib);
      // One hop more than the project's path is still as planned.
      if (!beyond && h <= project + 1) continue;
      // The heading goes in with the first difference, so an empty list means nothing to report.
      if (out.isEmpty()) out << QStringLiteral("Od - DoProjekt/ARET");
      out << stations[size_t(a)].Shortcut + u'-' + stations[size_t(b)].Shortcut + u':' + u'\t' +
                 QString::number(project).rightJustified(4) + u'/' +
                 (beyond     ? QStringLiteral("not checked (IA above 255)")
                  : h == 255 ? QStringLiteral("---")
                             : QString::number(h));
    }
  }
  return out;
}

TLevelsReport BuildLevelsReport(const TAretSections &aret, const std::function<QString(int ia)> &shortcut) {
  TLevelsReport out;
  std::vector<int> present;
  for (const TAretSection &s : aret.Sections()) {
    if (s.Number < 1 || s.Number > 255) {
      out.SyntaxError = true;
      return out;
    }
    present.push_back(s.Number);
  }
  std::sort(present.begin(), present.end());
  // Find returns the first section of a number, so a repeated number would only list the same
  // section twice.
  present.erase(std::unique(present.begin(), present.end()), present.end());
  auto bad = [](const TAretEntry &e) {
    return e.Dest < 0 || e.Via < 0 || e.Hops < 0 || e.Level < 0 || e.Dest > 255 || e.Via > 255 ||
           e.Hops > 255 || e.Level > 255;
  };
  for (int s : present) {
    std::array<int, 256> level{};
    std::array<bool, 256> seen{};
    for (const TAretEntry &e : aret.Find(s)->Entries) {
      // Must come before the arrays are indexed: it limits Dest to 1..255.
      if (bad(e) || e.Dest == 0 || e.Via == 0) {
        out.SyntaxError = true;
        return out;
      }
      // Only direct neighbours count, those reached via themselves. If one is entered twice, the
      // last level stays, whereas the search for the way back below stops at the first match.
      if (e.Via == e.Dest && e.Dest != s) {
        level[size_t(e.Dest)] = e.Level;
        seen[size_t(e.Dest)] = true;
      }
    }
    for (int r = 1; r <= 255; ++r) {
      if (!seen[size_t(r)]) continue;
      QString back = QStringLiteral("---");
      if (const TAretSection *rs = aret.Find(r)) {
        for (const TAretEntry &e : rs->Entries) {
          // A bad entry met before the match also ends the report; entries after the match are
          // judged only when their own section's turn comes.
          if (bad(e)) {
            out.SyntaxError = true;
            return out;
          }
          if (e.Dest == s && e.Via == s) {
            back = QString::number(e.Level).rightJustified(3);
            break;
          }
        }
      }
      out.Lines << shortcut(s).trimmed() + QStringLiteral(" - ") + shortcut(r).trimmed() + u'\t' +
                       QString::number(level[size_t(r)]).rightJustified(3) + u'/' + back;
    }
  }
  return out;
}

}  // namespace diag
