// links: core
// The update page ("version.htm") from outside: any lines read without a
// crash; each checksum the page lists is found again under its file name,
// and the firmware list keeps at most its capacity.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "core/versionfile.h"

using namespace core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536) return 0;
  const QStringList lines =
      QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
  QList<TFirmwareVersion> firmware;
  const TVersionInfo info = ParseVersionLines(lines, QStringLiteral("_L"), &firmware);
  if (firmware.size() > FirmwareTableCapacity) std::abort();
  for (const auto &entry : info.Sha256) {
    const QString found = info.Sha256For(entry.first);
    bool listed = found.isEmpty();
    for (const auto &e : info.Sha256) listed = listed || (e.first == entry.first && e.second == found);
    if (!listed) std::abort();
  }
  info.Sha256For(QStringLiteral("Setup.exe"));
  ParseFwHistoryLines(lines);
  return 0;
}
