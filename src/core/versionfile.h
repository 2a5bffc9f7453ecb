#pragma once
// The update description files: "version.htm" (program and configuration
// versions, firmware list) and "FW_Hist.htm" (firmware history), and the
// two firmware tables they fill for the firmware upload and the parameter
// editor.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace core {

// Both tables keep at most this many entries; the rest of a file is ignored.
constexpr int FirmwareTableCapacity = 255;

// A real "version.htm" is a few KB; a longer one, downloaded or saved, is
// refused rather than read into memory.
constexpr qint64 VersionPageMaxBytes = 1024 * 1024;

struct TFirmwareVersion {
  quint8 Kod = 0;  // firmware id
  QString FW;      // description
  bool operator==(const TFirmwareVersion &) const = default;
};

struct TProtWeight {
  quint16 IdProt = 0;
  quint8 Vaha = 0;
  bool operator==(const TProtWeight &) const = default;
};

struct TFwElement {
  QString FW;
  QList<TProtWeight> SezProt;
  bool operator==(const TFwElement &) const = default;
};

struct TFwHistoryEntry {
  quint8 Kod = 0;
  QList<TFwElement> Par;
  bool operator==(const TFwHistoryEntry &) const = default;
};

// The tables themselves, FirmwareVersions and FirmwareHistory, are part of
// the core's state (globprom.h).

// The dot-separated parts weighted 2^24, 2^16, 2^8 and 1; a part that is not
// a decimal number counts as 0, parts beyond the fourth add nothing.
quint32 VersionToInt(const QString &version);

// What "version.htm" says. Valid when all three values were found.
struct TVersionInfo {
  quint32 Latest = 0;
  quint32 Minimum = 0;
  qint32 ParVersion = 0;
  bool Valid = false;
  // SHA-256 values listed for downloadable files ("<dt>SHA256 name</dt>"
  // and "<dd>value</dd>" on the same or the next line), keyed by the
  // lower-case file name; empty values are not listed.
  QList<QPair<QString, QString>> Sha256;
  // The first value listed for the file; empty when none is.
  QString Sha256For(const QString &fileName) const;
};

// A listed checksum vouches for a file only when it is exactly 64 hex
// digits and equals the file's (case aside).
bool Sha256Matches(const QString &listed, const QString &actual);

// The reading of "version.htm" over its lines. Suffix is the edition's
// suffix of the two program keys. With Firmware the firmware list is
// collected there (emptied first).
TVersionInfo ParseVersionLines(const QStringList &lines, const QString &suffix,
                               QList<TFirmwareVersion> *firmware = nullptr);

// The lines of an 8-bit text file; False when it cannot be read or, with
// MaxBytes, holds more than that.
bool ReadTextLines(const QString &fileName, QStringList &lines, qint64 maxBytes = -1);

// The file as above with EditionSuffix(); with FillFirmware the firmware
// list replaces FirmwareVersions. A missing or unreadable file, or one
// longer than VersionPageMaxBytes, gives Valid False (and leaves
// FirmwareVersions as it was).
TVersionInfo ParseVersionFile(bool fillFirmware, const QString &fileName);

// The firmware history of the lines.
QList<TFwHistoryEntry> ParseFwHistoryLines(const QStringList &lines);
// Fills FirmwareHistory from the file (empty when it is missing).
void LoadFwHistory(const QString &fileName);

// The notes of a history element: key=value; pairs, a value optionally in
// "'". Parsing stops at the first malformed pair. LISTERRPROT pairs add
// their protocol weights to SezProt.
QList<QPair<QString, QString>> ParseFwNotes(const QString &notes, QList<TProtWeight> &sezProt);

// A protocol id: decimal, hexadecimal with the suffix "H" or the prefix
// "0x", binary with the prefix "0b"; to the nearest integer.
bool ParseProtocolId(const QString &text, qint64 &value);

// At start-up: the configuration folder's "version.htm" (when present) into
// FirmwareVersions and its "FW_Hist.htm" into FirmwareHistory.
void LoadLocalVersionFiles();

}  // namespace core
