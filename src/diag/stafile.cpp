#include "diag/stafile.h"

#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/fileutils.h"
#include "link/programlog.h"

namespace diag {

TStaFile::TStaFile(const QString &what) {
  const QString name = core::GetStaFileName();
  file_.setFileName(name);
  if (core::FileHasData(name)) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append))
      qlink::WriteLog(QStringLiteral("EInOutError by writing ") + what);
  } else if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qlink::WriteLog(QStringLiteral("EInOutError by creating STA for writing ") + what);
  }
}

TStaFile::~TStaFile() { Close(); }

void TStaFile::Line(const QString &text) {
  if (file_.isOpen())
    file_.write(core::ToCp1250(text) + "\r\n");
  else
    qlink::WriteLogRaw(text);
}

void TStaFile::Close() {
  if (!file_.isOpen()) return;
  file_.flush();
  file_.close();
}

}  // namespace diag
