#pragma once
// Every message box, question and file dialog of the program goes through
// these routines. The windows layer installs a host that shows real modal
// dialogs; tests install one that answers from a script, so nothing waits
// on a modal window. Without a host the default answer is taken.

#include <QString>
#include <QStringList>

namespace core {

enum class MsgKind { Information, Warning, Error, Question };

// Buttons of a message box (a set of flags) and the answer (one of them).
enum MsgButton : int {
  mbNone = 0,
  mbOk = 1,
  mbCancel = 2,
  mbYes = 4,
  mbNo = 8,
  mbAbort = 16,
  mbRetry = 32,
  mbIgnore = 64,
};

struct MessageRequest {
  MsgKind kind = MsgKind::Information;
  QString caption;
  QString text;
  int buttons = mbOk;
  int defaultButton = mbOk;
  // A long question: the box at least 600 x 260, its text 400 x 150.
  bool large = false;
};

struct FileRequest {
  enum Mode { Open, Save, Folder } mode = Open;
  QString caption;
  QString folder;    // starting folder
  QString fileName;  // proposed name
  QString filter;    // "Text files (*.txt);;All files (*)"
  // Save: the caller asks itself before it replaces an existing file, naming
  // the path it got back; the dialog then does not ask as well.
  bool callerAsksOverwrite = false;
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Returns the pressed button; Esc answers mbCancel, or mbNo when there is
  // no Cancel button.
  virtual int messageBox(const MessageRequest &request) = 0;
  // Returns the chosen path, empty when cancelled; ChosenFilter gets the
  // filter the user left selected (empty: the request's first).
  virtual QString fileDialog(const FileRequest &request, QString *chosenFilter) = 0;
};

// Installs the host (not owned); nullptr removes it. Returns the previous one.
DialogHost *SetDialogHost(DialogHost *host);
DialogHost *CurrentDialogHost();

int MessageBox(const MessageRequest &request);
// Shorthands for the common cases.
void ShowInfo(const QString &text, const QString &caption = QString());
void ShowWarning(const QString &text, const QString &caption = QString());
void ShowError(const QString &text, const QString &caption = QString());
// The chosen path; a name saved without an ending gets the chosen filter's.
QString FileDialog(const FileRequest &request);
// FileDialog for a path the program keeps (settings, profiles, history): the
// settings file is 8-bit, so a path with a character its code page cannot
// hold is refused with a message and answers as a Cancel (empty) instead of
// coming back as "????" at the next start.
QString KeptFileDialog(const FileRequest &request);
// The message KeptFileDialog gives for Path; empty when the path can be kept.
QString UnkeptPathText(const QString &path);

// The ending a save filter gives a name: ".txt" of "Text (*.txt *.TXT)"
// (its first pattern "*.ending"); empty for "All files (*)" and "*.*". Of
// several filters (";;") the first.
QString FilterEnding(const QString &filter);
// Path with the ending of the Chosen filter (empty: the first of Filters)
// unless its name already ends with an ending one of Filters lists.
QString WithFilterEnding(const QString &path, const QString &filters, const QString &chosen = QString());

}  // namespace core
