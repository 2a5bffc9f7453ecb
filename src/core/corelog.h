#pragma once
// The core's way into the program log. The log itself belongs to the link
// (WriteLog); it installs its writer here at start-up. Until then, lines go
// to Qt's warning output and are kept (the first 200) for the first writer
// installed, which is given them at once. Without a writer after that, lines
// go to the warning output only.

#include <QString>
#include <functional>

namespace core {

using LogWriter = std::function<void(const QString &line)>;

void SetLogWriter(LogWriter writer);
bool LogWriterInstalled();
void CoreLog(const QString &line);

}  // namespace core
