#pragma once
// A dialog host for tests: answers message boxes and file dialogs from a
// queue the test fills, and records every request it was asked.

#include <QList>
#include <QString>
#include <QStringList>

#include "core/dialoghost.h"

namespace testsupport {

class ScriptedDialogs : public core::DialogHost {
 public:
  ScriptedDialogs();   // installs itself
  ~ScriptedDialogs();  // puts the previous host back

  void answerMessage(int button) { messageAnswers_.append(button); }
  // Filter: the one the user leaves selected; empty, the request's first.
  void answerFile(const QString &path, const QString &filter = QString()) {
    fileAnswers_.append(path);
    filterAnswers_.append(filter);
  }

  int messageBox(const core::MessageRequest &request) override;
  QString fileDialog(const core::FileRequest &request, QString *chosenFilter) override;

  QList<core::MessageRequest> messages;
  // The messages' texts, in the order shown.
  QStringList texts() const {
    QStringList out;
    for (const auto &m : messages) out << m.text;
    return out;
  }
  QList<core::FileRequest> fileRequests;

 private:
  core::DialogHost *previous_ = nullptr;
  QList<int> messageAnswers_;
  QList<QString> fileAnswers_, filterAnswers_;
};

}  // namespace testsupport
