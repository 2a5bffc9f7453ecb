#pragma once
// The monitoring file viewer: the runs of a monitoring file, newest first;
// the selected run's frames filtered by network and IAs, each frame's data,
// times between frames, a text search and the search for messages that a
// station's numbers show as missing.

#include <QAbstractTableModel>
#include <QDialog>
#include <QSet>

#include "diag/monitorfile.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSplitter;
class QTableView;
class QTabWidget;

namespace controls {
class TNumEdit;
}

namespace diag {

// One column: the filtered messages of the run, marked rows yellow.
class TViewMonModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  static constexpr int MarkedRole = Qt::UserRole + 1;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Fill(const QString &header, const TZpravyMon *messages);
  void SetMarks(const QSet<int> &marks);

 private:
  QString header_;
  const TZpravyMon *messages_ = nullptr;
  QSet<int> marks_;
};

class TfViewMon : public QDialog {
  Q_OBJECT
 public:
  explicit TfViewMon(QWidget *parent = nullptr);
  ~TfViewMon() override;

  // Reads the file and fills the run list; False after the message when
  // the file cannot be read.
  bool Open(const QString &path);

  QString JmenoMon;
  QList<TMonHlavicky> Hlavicky;
  TZpravyMon ZpravaPar;
  int CelkemRadku = 0;
  int VybranyRadek = 0;  // 1-based row of the messages
  int PocatekHledani = 0;
  QString PuvodniTextHledani;
  TCasMon ReferencniCas;
  QSet<int> Marks;

  void FilterAndFill();
  void SelectRow(int row);  // 1-based
  void SearchText();
  void SearchMissing();
  void NextItem();
  void PreviousItem();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void RefreshDisplays();
  void ClearMarks();
  TViewerFilter Filter() const;

  QSplitter *Splitter;
  QWidget *Panel1;
  QListWidget *ListHlav;
  QPlainTextEdit *ObsahData;
  QLabel *labIndex, *labCas;
  controls::TNumEdit *eSit, *eArRX, *eArTX, *eARSrc, *eARDest;
  QTableView *Grid;
  TViewMonModel *model_;
  QTabWidget *PageControl1;
  QLineEdit *eHledani;
  QLabel *labPocetNalezenych, *labChybVynech, *labCelkemVynechanych;
  QRadioButton *rbData, *rbError;
};

// Opens the viewer modally on the file, or shows that it is missing.
void ShowMonitoringFile(const QString &file);

}  // namespace diag
