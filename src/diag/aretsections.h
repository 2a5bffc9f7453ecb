#pragma once
// The ARET file as the network check and the level list read it: sections
// opened by "LOG n" lines, each followed by "dest:via:hops:level" entries
// separated by ",", up to the next "LOG" or "CAB" line. The checks compare
// these with the project's links.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "network/linkmatrix.h"

namespace diag {

// A number that is missing or not decimal is -1; no other value is checked
// here, so the callers decide what a number above 255 means.
struct TAretEntry {
  int Dest = -1, Via = -1, Hops = -1, Level = -1;
};

struct TAretSection {
  int Number = -1;  // the decimal number from the fifth character
  std::vector<TAretEntry> Entries;
};

// A larger file is not an ARET text file.
constexpr qint64 MaxAretSectionsFileSize = 16 * 1024 * 1024;

class TAretSections {
 public:
  static TAretSections FromLines(const QStringList &lines);
  // False, with nothing read, when the file is missing, empty, too large
  // or unreadable.
  bool Load(const QString &fileName);

  const std::vector<TAretSection> &Sections() const { return sections_; }
  // The first section with this number, nullptr when none.
  const TAretSection *Find(int number) const;
  // The hop count of the first entry for Destination in the first section
  // numbered Section; 255 when absent.
  int Hops(int section, int destination) const;

 private:
  std::vector<TAretSection> sections_;
};

// `ReadAretHops`: the same, reading the file; 255 when it is missing or empty.
int ReadAretHops(const QString &fileName, int section, int destination);

// The open dialog's pattern: the database file name without folder up to
// and including its last ".", followed by "a??" ("NET.XML" gives "NET.a??").
QString AretFilePattern(const QString &dbFile);
// The report beside the ARET file: its third character from the end
// of its name becomes "K" ("NET.a12" gives "NET.K12"; "ab" gives "Kab").
QString NetworkCheckReportName(const QString &aretFile);

// One station of the check, by database position.
struct TCheckStation {
  int Ia = 0;
  QString Shortcut;
};

// The difference lines of the check for Source over the first stations
// (index 0 unused, position p at index p): for every other station R, the
// directions (Source, R) then (R, Source) that the matrix connects, whose
// reported hop count is above the project's. The first line is
// "Od - DoProjekt/ARET"; empty when every path is as in the project.
// Step, when given, is told the stations done of the total before each
// station and ends the check by returning False (Cancelled is then set and
// the lines found so far are returned).
QStringList NetworkCheckDifferences(const network::TLinkMatrix &matrix,
                                    const std::vector<TCheckStation> &stations, int source,
                                    const TAretSections &aret,
                                    const std::function<bool(int done, int total)> &step = {},
                                    bool *cancelled = nullptr);

// The lines of "Urovne.txt" after its header, and whether the file broke
// the syntax (a section number outside 1..255, an entry with destination
// or via 0 or a number above 255). Lines found before the error stay.
struct TLevelsReport {
  QStringList Lines;
  bool SyntaxError = false;
};
// Shortcut gives the shortcut of the station with an IA (empty when none).
TLevelsReport BuildLevelsReport(const TAretSections &aret, const std::function<QString(int ia)> &shortcut);

}  // namespace diag
