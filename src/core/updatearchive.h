#pragma once
// ZIP archives of the update: the name of the first entry and the
// extraction of all files, all or nothing. An archive whose entries would
// land outside the folder (an absolute name or ".."), or that is larger
// than an update package can be, is refused as a whole: nothing is written.

#include <QString>

namespace core {

// What an update archive may hold, unpacked.
struct TArchiveLimits {
  qint64 MaxEntries;
  qint64 MaxTotalBytes;
};
// The configuration package: parameter description files and lists.
inline constexpr TArchiveLimits ConfigPackageLimits{5000, qint64(256) << 20};
// The installation archive of the program.
inline constexpr TArchiveLimits InstallerLimits{20000, qint64(2) << 30};

// The name of the archive's first entry; empty when the archive cannot be
// read or is empty.
QString ArchiveFirstEntry(const QString &zipFile);

// Unpacks every entry of ZipFile into a new folder made beside nothing else:
// Parent (created when missing) + "/" + Prefix + a unique suffix. True with
// the folder in NewFolder; on failure the folder is gone again and Error
// holds the reason.
bool ExtractArchiveToNewFolder(const QString &zipFile, const QString &parent, const QString &prefix,
                               const TArchiveLimits &limits, QString &newFolder, QString *error = nullptr);

// Unpacks every entry of ZipFile into Folder (created when missing),
// overwriting files of the same name. The archive is unpacked beside Folder
// first and moved in only when every entry succeeded, so a failure leaves
// Folder as it was. False with a reason in Error when the archive cannot be
// read or is damaged, an entry name is unsafe, a limit is passed or a file cannot be
// written.
bool ExtractArchive(const QString &zipFile, const QString &folder, QString *error = nullptr,
                    const TArchiveLimits &limits = ConfigPackageLimits);

// True when Name is a relative path that stays inside its folder.
bool SafeArchiveEntryName(const QString &name);

}  // namespace core
