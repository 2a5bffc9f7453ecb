#pragma once
// The network's statistics file (GetStaFileName): every diagnostic reading
// appends its block there. When the file cannot be opened the failure is
// logged and the lines go to the program log instead, without time stamp.

#include <QFile>
#include <QString>

namespace diag {

class TStaFile {
 public:
  // Opens the file for appending when it has data, else creates it. What
  // names the writer in the log lines ("PING", "STA"...): "EInOutError by
  // writing " + What or "EInOutError by creating STA for writing " + What.
  explicit TStaFile(const QString &what);
  // The same with the two log lines given whole.
  TStaFile(const QString &writingError, const QString &creatingError);
  ~TStaFile();
  bool IsOpen() const { return file_.isOpen(); }
  // One line, ended by CR LF, as Windows-1250 text.
  void Line(const QString &text);
  // Flushes and closes; later lines go to the program log.
  void Close();

 private:
  QFile file_;
};

}  // namespace diag
