#pragma once
// The settings file "Tavrim.ini" beside the program, its copy "Tavrim.bak",
// the one-time import "SIM.INI", the marker "DeleteMe.ini", and the start of
// the configuration that reads them into Settings.
//
// Saving never loses settings: the new text goes to a temporary file in the
// same folder, is flushed to disk and renamed over the old one. Both files
// hold database passwords and are created readable by the owner only.
//
// Every setting is one row of the key table in settingsfile.cpp (its key,
// its field and its default): SetConfigDefaults, the reader and the writer
// all loop over those rows.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/fcfg.h"

namespace core {

// Folder of the settings files. Empty (the default) means the program folder.
void SetConfigFolder(const QString &dir);
QString ConfigFolder();

// The whole start of the configuration: restores "Tavrim.ini" from
// "Tavrim.bak" when it is missing or unusable, takes the defaults, reads
// the file (with the "SIM.INI" import and "DeleteMe.ini"), asks the network
// type when none is chosen yet, and writes the file at the first start.
// Called once, first thing when the main window is created.
//
// Nothing the user had is lost on the way: keys that a cut or incomplete
// "Tavrim.ini" lacks are taken from "Tavrim.bak"; only regular files are
// read; a file that cannot be read in full (too large, read error) is set
// aside as "Tavrim.ini.unread" rather than half-read and later overwritten.
// Whenever the backup stands in or the settings are reset, the user is told.
// Temporaries of killed saves beside the two files go first (see
// RemoveLeftoverTemps); every other file beside them stays, whatever its name.
void StartConfig();

// The network the settings files name as the last one opened (AktuDbf), read
// before StartConfig and changing nothing: from "Tavrim.ini", or from its
// backup when that cannot be used; empty when neither can.
QString LastNetworkBeforeStart();

// Reads the settings file over Settings, then imports "SIM.INI" and handles
// "DeleteMe.ini".
void LoadIniConfig();

// Writes Settings to "Tavrim.ini", then makes "Tavrim.bak". False with the
// reason in Error when the file could not be written; the old file and
// backup then stay as they were, the failure is logged, and the user is told
// (once per run). Also the write at program end.
bool SaveIniConfig(QString *error = nullptr);

// Copies "Tavrim.ini" line by line to "Tavrim.bak"; gives up when the
// settings file cannot be read.
void BackupIniFile();

// When "SIM.INI" exists: its section "SIMPar" gives the SIM register
// defaults (a missing key takes the built-in value), the settings are saved
// and "SIM.INI" is deleted.
void LoadSimIni();

// The items of a list value: split at commas, each trimmed and cut to 60
// characters, at most 20; an empty part after the last comma gives no item.
QStringList SplitCommaList(const QString &value);

// "A" for true, "N" for false.
QString BoolToAN(bool value);

// The network type chosen in the "Network type" dialog: 1 GPRS, 0 radio,
// 2 Ethernet, 3 combined. The windows install the dialog; without it the
// dialog's preselected answer (GPRS) is taken.
using NetworkTypeChooser = std::function<quint8()>;
void SetNetworkTypeChooser(NetworkTypeChooser chooser);
bool NetworkTypeChooserInstalled();
quint8 ChooseNetworkType();

// The command-line port description, applied last in StartConfig. Installed
// by whoever reads the command line; nothing happens without it.
void SetCommandLinePortHook(std::function<void()> hook);
bool CommandLinePortHookInstalled();

// The text of a settings file for Config (every key in order, lines ending
// in CR LF, Windows-1250), and the reading of such a text over Config.
QByteArray FormatIniFile(const FCFG &config);
void ParseIniFile(FCFG &config, const QByteArray &bytes);

// Writes Data to Path through a temporary file in the same folder, flushed
// to disk before it is renamed over Path (over the file a link at Path
// names: the link stays). The file keeps the mode of the one
// it replaces, a new one gets what the umask gives; OwnerOnly makes it 0600
// (files holding passwords). False with a reason in Error when anything
// fails, a read-only Path included; Path is then untouched.
bool WriteFileSafely(const QString &path, const QByteArray &data, QString *error = nullptr,
                     bool ownerOnly = false);
// Removes the temporaries that killed WriteFileSafely saves of Path left
// behind: Path + ".qxtmp." + six characters, regular files of this user,
// mode 0600, unlocked and unchanged for ten minutes. Nothing else beside
// Path is touched. Each removal is logged.
void RemoveLeftoverTemps(const QString &path);

}  // namespace core
