#pragma once
// The command line: "SETPORT=" arguments set the port description for the
// run, and a few single words switch on diagnostic aids.

#include <QString>
#include <QStringList>

namespace qlink {

// Applies every "SETPORT=" argument to Settings in order (the program's own
// arguments when none are given). An argument with a missing separator, a
// port number below 1, an address that is not one, a negative IP port or a
// UDP time-out that is not a number of 0 or more changes nothing.
void ParseSetPort();
void ParseSetPort(const QStringList &arguments);

// "resource", "debug", "CBR", "CONV_TEMP": true when Name is the only
// argument, exactly as written.
bool CommandLineSwitch(const QString &name);
bool CommandLineSwitch(const QStringList &arguments, const QString &name);

// Installs ParseSetPort as the last step of the start of the configuration.
void InstallCommandLinePort();

}  // namespace qlink
