#pragma once
// The windows that live for the whole run, created at start in a fixed order
// and destroyed at exit, the last created first.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <span>

namespace core {

struct StartupWindow {
  int number;                         // place in the creation order
  const char *name;                   // the window's objectName
  std::function<QWidget *()> create;  // builds it (its own set-up runs here)
  bool translate;                     // translated by the start-up right after creation
};

// Row 1 is the main window. It is created first but translated only once
// every window numbered up to this one that exists has been created.
constexpr int kMainWindowTranslatedAfter = 9;

class StartupWindows {
 public:
  using Translator = std::function<void(QWidget *)>;
  // Translator defaults to TranslateForm.
  explicit StartupWindows(std::span<const StartupWindow> rows, Translator translator = {});
  ~StartupWindows();  // destroys what is left, last created first

  void createAll();
  void destroyAll();

  QWidget *mainWindow() const { return windows_.isEmpty() ? nullptr : windows_.first().data(); }
  // The windows in creation order (nullptr for one already gone).
  QList<QWidget *> windows() const;

 private:
  std::span<const StartupWindow> rows_;
  Translator translate_;
  QList<QPointer<QWidget>> windows_;
};

}  // namespace core
