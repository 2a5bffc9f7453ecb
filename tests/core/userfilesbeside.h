#pragma once
// Files a user keeps beside one of the program's files: copies under names
// of their own (some of them six letters and digits, as a random suffix
// would be), names with ".tmp." in them, and hidden names of the shape the
// network's saves write through, each in the modes and ages a copy has (cp
// of a 0600 file makes a 0600 one). Starts, opens and saves leave every one
// of them as it is. Beside them, what a killed save of the program leaves:
// its marked temporary, 0600, not changed for hours.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <ctime>

namespace testsupport {

struct PlantedKind {
  const char *name;
  mode_t mode;
  int age;  // seconds since it was last written
};

inline constexpr int kHoursAgo = 3 * 3600;

inline constexpr PlantedKind kPlantedKinds[] = {
    {"0600, hours old", 0600, kHoursAgo},
    {"0600, new", 0600, 0},
    {"0644, hours old", 0644, kHoursAgo},
    {"0644, new", 0644, 0},
};

// The names a user may give files beside Base (a file name, no folder).
inline QStringList UserNamesBeside(const QString &base) {
  QStringList names;
  for (const char *s :
       {"MyCopy", "OldOne", "SaveMe", "TestV2", "v1Copy", "Jan24a", "aB3dE9", "BACKUP", "201224", "Copy01",
        "tmp.before", "tmp.BACKUP", "tmp.201224", "tmp.aB3dE9", "qxtmp", "QXTMP.aB3dE9"})
    names << base + u'.' + QLatin1String(s);
  for (const char *s : {"MyCopy", "Copy01", "BACKUP", "201224", "aB3dE9", "Copy01.BACKUP", "2024v1.aB3dE9",
                        "tmp.aB3dE9", "qxtmp", "QXTMP.aB3dE9.x1Y2z3"})
    names << u'.' + base + u'.' + QLatin1String(s);
  return names;
}

inline void PlantFile(const QString &path, const QByteArray &text, mode_t mode, int age) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(text), text.size());
  f.close();
  const QByteArray name = QFile::encodeName(path);
  ASSERT_EQ(::chmod(name.constData(), mode), 0) << path.toStdString();
  const struct timeval when[2] = {{::time(nullptr) - age, 0}, {::time(nullptr) - age, 0}};
  ASSERT_EQ(::utimes(name.constData(), when), 0) << path.toStdString();
}

inline QByteArray PlantedText(const QString &name) { return "the user's own " + QFile::encodeName(name); }

// Plants the user's names beside each of Bases in Folder, of the given kind;
// returns the names planted.
inline QStringList PlantUserFiles(const QString &folder, const QStringList &bases, const PlantedKind &kind) {
  QStringList planted;
  for (const QString &base : bases)
    for (const QString &name : UserNamesBeside(base)) {
      PlantFile(QDir(folder).filePath(name), PlantedText(name), kind.mode, kind.age);
      planted << name;
    }
  return planted;
}

// Each planted file is still there with what it held; then they go, so that
// the next kind can be planted under the same names.
inline void ExpectUserFilesKeptAndClear(const QString &folder, const QStringList &planted,
                                        const char *after) {
  int kept = 0;
  for (const QString &name : planted) {
    QFile f(QDir(folder).filePath(name));
    if (f.open(QIODevice::ReadOnly) && f.readAll() == PlantedText(name))
      ++kept;
    else
      ADD_FAILURE() << name.toStdString() << " is gone or changed after " << after;
    f.close();
    f.remove();
  }
  EXPECT_EQ(kept, planted.size()) << after;
}

// The files of Folder matching the name filter.
inline QStringList FilesMatching(const QString &folder, const QString &filter) {
  return QDir(folder).entryList({filter}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive,
                                QDir::Name);
}

}  // namespace testsupport
