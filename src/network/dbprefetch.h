#pragma once
// The last network opened at start-up: its file is read and parsed on a
// worker thread while the windows are being made, and the network database
// takes the tree when it then opens that same, unchanged file. Only a file
// read without any fault is handed over; anything else is read again by
// the database itself, which reports the fault as always.

#include <QString>
#include <memory>

namespace network {

class TXmlDocument;

// Starts reading the zipped network file Path (relative names against the
// current folder); a read started before is kept when it is of the same,
// unchanged file, and otherwise waited for and dropped.
void PrefetchNetworkFile(const QString &path);

// The same for the network the settings name (Name relative to Folder, in
// any letter case) when the database opens it as a zip.
void PrefetchNetworkNamed(const QString &name, const QString &folder);

// The tree read in advance from Path when that read was of the same file,
// found no fault, and the file has not changed since it started; waits for
// the read to end. Null otherwise. A tree is handed out once.
std::unique_ptr<TXmlDocument> TakePrefetchedNetwork(const QString &path);

}  // namespace network
