#pragma once
// "Data of Modbus TCP/RTU protocol": meter data read from the station the
// main window selected, as a tree; the meter list in it may be rearranged
// (nothing goes back to the station).

#include <QDialog>
#include <QElapsedTimer>

#include "extconf/meterdata.h"

class QAction;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace extconf {

class TfExtKonfigProt2 : public QDialog {
 public:
  explicit TfExtKonfigProt2(QWidget *parent = nullptr);

  void BuildMeterDataTree(const TMeterDataReply &reply);
  void Timer1Timer();
  void UpdateMenu(QTreeWidgetItem *node);
  void EditNode(QTreeWidgetItem *node);
  void AddMeter();
  void DeleteMeter(QTreeWidgetItem *meter);
  void RenumberMeters();

  bool ModbusTcp = false;
  quint8 Stav = 1;
  int PocetMericu = 0;
  bool Finished = false;  // released: shown and closed, or given up
  QMenu *PopupMenu() const { return popmenu_; }

 private:
  QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, int kind, int type);
  QTreeWidgetItem *AddMeterSubtree(int number, int type, quint16 address);
  QTreeWidgetItem *meterOf(QTreeWidgetItem *node) const;
  QTreeWidgetItem *childOfKind(QTreeWidgetItem *meter, int kind) const;
  QTreeWidgetItem *countNode() const;
  void finish();

  QElapsedTimer timeCyk0_;
  QTreeWidget *Tree_;
  QTreeWidgetItem *ItemMeric_ = nullptr;
  QMenu *popmenu_;
  QAction *MEdit_, *MPridatMeric_, *MSmazMeric_;
  QPushButton *butKonec_;
  QTimer *Timer1_;
};

// Reads the meter data of TargetIa and shows it; TCP or RTU form.
void CreateMeterDataWindow(bool tcp);

}  // namespace extconf
