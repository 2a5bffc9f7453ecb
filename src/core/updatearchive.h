#pragma once
// ZIP archives of the update: the name of the first entry and the
// extraction of all files into a folder, overwriting. An archive whose
// entries would land outside the folder (an absolute name or "..") is
// refused as a whole: nothing is written.

#include <QString>

namespace core {

// The name of the archive's first entry; empty when the archive cannot be
// read or is empty.
QString ArchiveFirstEntry(const QString &zipFile);

// Unpacks every entry of ZipFile into Folder (created when missing),
// overwriting files of the same name. False with a reason in Error when the
// archive cannot be read, an entry name is unsafe or a file cannot be
// written.
bool ExtractArchive(const QString &zipFile, const QString &folder, QString *error = nullptr);

// True when Name is a relative path that stays inside its folder.
bool SafeArchiveEntryName(const QString &name);

}  // namespace core
