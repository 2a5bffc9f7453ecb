#pragma once
// "external protocol configuration": the extended configuration of one
// port as a read-only tree of "label : value" nodes; the node selected is
// edited on the page beside the tree, and "&Ok" encodes and stores the
// configuration in the database record the window was opened on.

#include <QByteArray>
#include <QDialog>
#include <array>

#include "extconf/extconftransfer.h"
#include "extconf/meters.h"
#include "extconf/smsalarms.h"
#include "extconf/switchtimes.h"
#include "extconf/ui/iecpage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QGroupBox;
class QMenu;

namespace controls {
class TNumEdit;
}

namespace network {
class TDBXML;
}

namespace extconf {

struct TExtConfNodeData {
  quint8 Kind = 0;
  int Value = 0;
  int Port = 0;
  quint16 ProtID = 0;
  int HintIndex = 0;
};

class TfExtKonfigProt : public QDialog {
 public:
  explicit TfExtKonfigProt(QWidget *parent = nullptr);

  bool InitFromDbxml(network::TDBXML &db);
  // One entry of a read answer (or the stored block as one).
  void DecodeAnswer(const QList<TExtConfEntry> &entries);
  // Flag in: build the blocks that may fail; out: false when one failed.
  void SaveTreeToDbxml(bool &flag);
  void StoreExtConf(const QByteArray &bytes);
  QTreeWidgetItem *AddTreeNode(QTreeWidgetItem *parent, const QString &text, const TExtConfNodeData &data);
  static TExtConfNodeData NodeData(const QTreeWidgetItem *node);
  void ShowNodeEditor();
  void FillSwitchingGrid(int port);
  // The tree's "Number of records" node of the port with one node per record.
  void ShowIecRecords(int port);
  // The IEC page of a protocol-68 port whose block did not decode starts
  // from an empty table, so that a table can be typed for the port.
  void PrepareUndecodedIecPorts();
  TIecPage *IecPage() const { return iec_; }
  void butZavritClick();
  void Button1Click();
  // The rows of the day grid.
  QStandardItemModel *SwitchingModel() const { return gridModel_; }

  // Protocol 61: the meter list.
  void AddMeterNodes(QTreeWidgetItem *portNode, int port, int i, const TMeterRecord &record);
  void AddMeter(int type, int port);
  void MPridatMericClick();
  void MSmazMericClick();
  void SetMeterCountText(QTreeWidgetItem *node, int n);
  void RenumberMeters(int port);
  void UpdatePopupMenu();
  // The block of the port's meters as the tree holds them.
  bool EncodeMeterTree(QTreeWidgetItem *portNode, QByteArray &block, QString *error);
  QMenu *PopupMenu() const { return popmenu_; }
  std::array<int, 4> PocetMericu{};  // [1..3]

  TExtConfTransfer Transfer;  // module data, Dbf, PortNr, ProtID, the read machine
  bool ZobrazOkno = false;
  bool ShowMeModal = false;
  bool PovolitZavreniOkna = true;
  bool ByloKeyDown = false;
  bool UzJeZapisDoStromu = false;
  quint8 Struct = 0;
  QString MezVypln;
  std::array<TExIobExtCfg, 4> ExIobExtCfg{};    // [1..3]
  std::array<TOsvetlExtCFG, 4> OsvetlExtCfg{};  // [1..3]
  std::array<QByteArray, 4> RawExtCfg{};        // blocks kept as they came (meters)
  std::array<bool, 4> IecDecoded{};             // the port's IEC block decoded whole

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void reject() override;

 private:
  bool treeKeyDown_ = false;  // a key is down in the tree
  void addSmsNodes(QTreeWidgetItem *portNode, int port);
  void addSwitchingNodes(QTreeWidgetItem *portNode, int port);
  void TreeClick();
  void commitEditor(QObject *editor);
  void EditStringExit();
  void ComboBoxBooleanExit();
  void EditUInt8Exit();
  // The text the field refused last: committed again unchanged (the focus
  // a message took, Return's move) it is not refused twice.
  QString refusedUInt8_;
  // The editor just refused its text: Return leaves the focus on it.
  bool keepEditorFocus_ = false;
  void eStrExit();
  int alarmOfParent(const QTreeWidgetItem *node) const;
  void buildMeterPages(QWidget *t3, QWidget *t4, QWidget *t5);
  void ShowMeterPanel(QTreeWidgetItem *meter);
  void ShowValuePage(const QString &caption, bool hex, qint64 value, bool wide);
  void eAdresa1Exit();
  void eSkupinaExit();
  void NumEdit7Exit();
  // The shown meter page's field the user emptied, with its caption.
  controls::TNumEdit *emptiedMeterField(QString &caption) const;
  QTreeWidgetItem *meterChild(QTreeWidgetItem *meter, int kind) const;
  bool hasMeterNodes(QTreeWidgetItem *portNode) const;
  QTreeWidgetItem *meterOf(QTreeWidgetItem *node) const;
  QTreeWidgetItem *portNodeOf(QTreeWidgetItem *node) const;

  QTreeWidget *Tree_;
  QStackedWidget *PageControl1_;
  QLabel *LabelString_, *LabelBoolean_, *LabelInt_, *labelStr_, *labelJmeno_;
  QLineEdit *EditString_, *EditUInt8_, *eStr_, *eJmenoSouboruOsvetl_;
  QComboBox *ComboBoxBoolean_;
  QTableView *GridOsvetl_;
  QStandardItemModel *gridModel_;
  QPushButton *Button1_, *butZavrit_, *butZrusit_;
  TIecPage *iec_;
  // Meter pages: T3 the meter, T4 a GRM address, T5 one value.
  QLabel *labAdresa1_, *labAdresa2_, *Label10_, *Label11_, *labOfsetH_;
  controls::TNumEdit *eAdresa1_, *eAdresa2_, *eOfset_, *eSkupina_, *eAdresa_, *NumEdit7_;
  QGroupBox *groupCfg_;
  std::array<QLabel *, 6> cfgLabels_{}, cfgH_{};
  std::array<controls::TNumEdit *, 6> cfgEdits_{};
  QMenu *popmenu_;
  QAction *MPridatMeric_, *MSmazMeric_;
  std::array<QTreeWidgetItem *, 4> ItemIEC{};
  QTreeWidgetItem *edited_ = nullptr;  // the node whose editor is shown
  QString baseCaption_;
};

// Shows (ShowWindow) or silently re-stores the extended configuration of
// Port of the current record of Db, reading it from the station first when
// Db holds none.
void OpenExtConfig(int port, network::TDBXML &db, bool showWindow);

// The editor's side: opening a port's extended configuration.
void InstallExtConfigWindows();

}  // namespace extconf
