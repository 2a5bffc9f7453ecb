#pragma once
// The program's folder before the application object exists.

#include <QString>

namespace core {

// The folder of the running executable, the one applicationDirPath gives
// once the application object is made.
QString ExecutableFolder();

}  // namespace core
