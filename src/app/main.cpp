// The program's entry.
#include <QApplication>
#include <QMainWindow>

#include "core/dialoghost.h"
#include "core/ui/widgetdialoghost.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quendrax"));
  core::WidgetDialogHost dialogs;
  core::SetDialogHost(&dialogs);
  QMainWindow main;
  main.setObjectName(QStringLiteral("Kestun"));
  main.setWindowTitle(QStringLiteral("Quendrax"));
  main.show();
  return app.exec();
}
