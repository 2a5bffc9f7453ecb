#pragma once
// The text file viewer: a file line by line in a one-column grid, in a
// window that is not modal and is reused for every file. Monitoring files
// are shown record by record, the record's station and header lines above
// the grid.

#include <QDialog>
#include <QPointer>

#include "core/viewerfile.h"

class QLabel;

namespace controls {
class TEnhStringGrid;
}

namespace core {

class TfView : public QDialog {
  Q_OBJECT
 public:
  explicit TfView(QWidget *parent = nullptr);

  QString Soubor;    // the file shown
  QString Hlavicka;  // the caption given by the caller
  QList<TPopisMon> PopisMon;

  // Loads Soubor into the grid and selects its last row.
  void Aktivace();
  void LoadViewerFile(const QString &fileName);
  void ShowRecordHeader();

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  friend void ViewTextFile(const QString &fileName, const QString &caption, const QString &heading);

  QLabel *labHlavicka = nullptr;  // the caller's heading, above the grid
  QLabel *labStaniceMOn = nullptr;
  QLabel *labHlavMon = nullptr;
  controls::TEnhStringGrid *Grid = nullptr;

  void PlaceGrid(bool monitoring);
};

extern QPointer<TfView> fView;

// Shows the file (found from the program folder) under the caption, or
// "File <name> not found!" when it is missing or empty. The heading, when
// given, stands above the grid, wrapped at the window's width.
void ViewTextFile(const QString &fileName, const QString &caption, const QString &heading = QString());

}  // namespace core
