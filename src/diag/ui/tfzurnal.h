#pragma once
// The station journal window "fZurnal": reads a station's journal page by
// page (or shows a raw copy, or the blocks stored in the journal log file),
// shows it filtered by date, event group and subgroup in the order the
// options ask for, and appends what was read to the journal log file.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <optional>
#include <vector>

#include "core/ui/forms.h"
#include "core/ui/mainwindowlock.h"
#include "diag/journal.h"

namespace diag {

class TJournalGridModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetRows(std::vector<TJournalRow> rows);
  const std::vector<TJournalRow> &Rows() const { return rows_; }
  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QStringList Header;

 private:
  std::vector<TJournalRow> rows_;
};

class TfZurnal : public QDialog {
  Q_OBJECT
 public:
  explicit TfZurnal(QWidget *parent = nullptr);
  ~TfZurnal() override;

  // Prepares the window for a journal (lists, description files, groups,
  // caption, settings); OnLine says whether it reads from the station.
  void Prepare(bool onLine);
  bool ReadJournalPages(quint16 start, quint16 count, bool service);
  void ShowRawJournal();
  void FillJournalGrid();
  void FillGroupCombo();
  // The stored view of the station Name; False when nothing was found.
  bool LoadStoredJournal(const QString &name);

  void butZacatelClick();
  void butXKrokMinusClick();
  void ButXKrokPlusClick();
  void butPoslednichXClick();
  void butVsechnoClick();
  void eKrokChange();
  void ComboZaklChange();
  void ComboPodskupChange();

  bool OknoZavreno = false;
  QStringList List, ListDilci;
  TJournalDescriptions Descriptions;
  bool Vsechno = false;
  bool AktuGridPovolen = false;
  bool OnLine = false;
  bool ProhlizeniLOG = false;
  std::vector<TJournalGroup> ListFiltrZaklKod, ListFiltrPodskupKod;
  quint16 PocetZaznamuCelkem = 0;
  QByteArray DataSurova;  // the raw copy of the latest read (at most 65,535 bytes)

  QTableView *Grid = core::Named<QTableView>(this, u"Grid");
  int CurrentRow() const;
  void SetCurrentRow(int row);
  QString StatusText() const { return Label1->text(); }
  // The main window's station choice, function list and map stay locked
  // while the journal is read or shown on-line; the window gives back only
  // its own lock, when it closes or goes.
  void LockMainWindow();
  void UnlockMainWindow() { mainLock_.Release(); }
  // Closed on-line: the window goes by itself once its read has ended.
  // Also once its deletion is under way: a window about to go is never
  // opened again.
  bool ReleasedByItsTimer() const { return Timer1->isActive() || released_; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  bool released_ = false;
  std::optional<QString> reportedFilter_;  // a bad date filter already reported
  void setStepButtonsEnabled(bool on);
  void setOnlineControlsVisible(bool on);
  // The station index of a grid row: its index column minus 1.
  int stationIndex(int row) const;
  bool consecutive(int from, int to) const;
  int step() const { return eKrok->value(); }
  bool stepTaken();
  void fillFromSettings();

  TJournalGridModel *model_;
  core::TMainWindowLock mainLock_;
  QPushButton *butZacatel = core::Named<QPushButton>(this, u"butZacatel");
  QPushButton *butXKrokMinus = core::Named<QPushButton>(this, u"butXKrokMinus");
  QPushButton *ButXKrokPlus = core::Named<QPushButton>(this, u"ButXKrokPlus");
  QPushButton *butPoslednichX = core::Named<QPushButton>(this, u"butPoslednichX");
  QPushButton *butVsechno = core::Named<QPushButton>(this, u"butVsechno");
  QPushButton *butKonec = core::Named<QPushButton>(this, u"butKonec");
  QSpinBox *eKrok = core::Named<QSpinBox>(this, u"eKrok");
  QLabel *Label4 = core::Named<QLabel>(this, u"Label4");
  QGroupBox *GroupBox1 = core::Named<QGroupBox>(this, u"GroupBox1");
  QLineEdit *ePocCelkem = core::Named<QLineEdit>(this, u"ePocCelkem");
  QLineEdit *eObsPamet = core::Named<QLineEdit>(this, u"eObsPamet");
  QLabel *labObsPamet = core::Named<QLabel>(this, u"labObsPamet");
  QLineEdit *eFiltrDatum = core::Named<QLineEdit>(this, u"eFiltrDatum");
  QComboBox *ComboZakl = core::Named<QComboBox>(this, u"ComboZakl");
  QComboBox *ComboPodskup = core::Named<QComboBox>(this, u"ComboPodskup");
  QWidget *Panel1 = core::Named<QWidget>(this, u"Panel1");
  QLabel *Label1 = core::Named<QLabel>(this, u"Label1");
  QProgressBar *Pravitko = core::Named<QProgressBar>(this, u"Pravitko");
  QTimer *Timer1 = core::Named<QTimer>(this, u"Timer1");
};

// The window while it exists.
extern TfZurnal *fZurnal;
extern bool JournalWindowOpen;
extern bool JournalReadDone;

// On-line: reads the selected station's journal (TargetIa set by the
// caller); off-line: shows the raw copy the caller placed in fZurnal.
void ShowJournal(bool onLine);
// The blocks of the selected station in the journal log file, modally.
void ShowStoredJournal();
// Reads the whole journal without showing the window; the raw copy stays
// in fZurnal (hidden) for the caller, who releases it and the main window.
bool ReadJournalForService();
// The service records' use of the two: the whole journal's raw copy (none
// when the read failed), the window released and the main window unlocked;
// and the off-line window over a stored raw copy.
std::optional<QByteArray> ReadJournalRawForService();
void ShowServiceJournal(const QByteArray &raw, quint32 serial);

}  // namespace diag
