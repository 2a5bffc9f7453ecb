/*
 * Decides once, when the file is opened, where text goes: each line tests only whether the file is
 * open, so a failed open or an early Close diverts it to the program log.
 */
#include "diag/stafile.h"

#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/fileutils.h"
#include "link/programlog.h"

namespace diag {

TStaFile::TStaFile(const QString &what)
    : TStaFile(QStringLiteral("EInOutError by writing ") + what,
               QStringLiteral("EInOutError by creating STA for writing ") + what) {}

TStaFile::TStaFile(const QString &writingError, const QString &creatingError) {
  const QString name = core::GetStaFileName();
  file_.setFileName(name);
  if (core::FileHasData(name)) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) qlink::WriteLog(writingError);
  } else if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qlink::WriteLog(creatingError);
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
  // Lets the destructor call this again after an explicit Close, or after a failed open.
  if (!file_.isOpen()) return;
  file_.flush();
  file_.close();
}

}  // namespace diag
