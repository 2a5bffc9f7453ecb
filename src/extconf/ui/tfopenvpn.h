#pragma once
// "OpenVpn configuration": the OpenVPN block configuration of a station,
// one control per parameter, the controls the authentication mode needs
// enabled, keys and certificates taken from PEM files.

#include <QDialog>
#include <QList>
#include <optional>

#include "params/stanconfdata.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace controls {
class TIPEdit;
}

namespace extconf {

class TfOpenVpn : public QDialog {
 public:
  explicit TfOpenVpn(QWidget *parent = nullptr);

  // True when every parameter was read (written); they stop at the first
  // that fails.
  bool FillParamsToCtrls(const params::TStanConfData &block);
  // Refused (when given): the label of the parameter the block refused.
  bool FetchParamsFromCtrls(params::TStanConfData &block, QString *refused = nullptr);
  static bool GetParam(const params::TStanConfData &block, const QString &name, QString &value);
  static bool SetParam(params::TStanConfData &block, const QString &name, const QString &value);
  // The lines of the first PEM block of Text, boundaries included; empty
  // when there is none.
  static QString PemBlock(const QString &text);
  void LoadKeyFromFile(QPlainTextEdit *memo);

 private:
  struct Row {
    QString name;
    QWidget *control;
    QList<QWidget *> parts;  // label, control, "From file" button
  };
  void chbEnableClick();
  void kcbAuthModeChange();
  QString valueOf(const Row &row) const;
  void setValue(const Row &row, const QString &value);
  // The message naming the value the block refused last, with its control
  // focused to be put right.
  void ShowRefused(const QString &refused);
  // An emptied number or address holds no value: named, focused, false.
  bool NoFieldEmpty();
  QWidget *refusedControl_ = nullptr;

  QScrollArea *sbOpenVpn_;
  QCheckBox *chbEnable_;
  QComboBox *kcbProtocol_, *kcbCompression_, *kcbNatRules_, *kcbAuthMode_;
  QLineEdit *keUdpPort_, *kePingInterval_, *kePingTimeOut_, *keRenegotiateInterval_, *keMaxFragmentSize_;
  controls::TIPEdit *ipeRemoteIpAddr_, *ipeRemoteSubnet_, *ipeRemoteSubnetMask_, *ipeLocalIfcIpAddr_,
      *ipeRemoteIfcIpAddr_;
  QPlainTextEdit *memPresharedSecret_, *memCaCertificate_, *memDhParams_, *memLocalCert_,
      *memLocalPrivateKey_;
  QPushButton *btOk_, *btCancel_, *butExport_, *butImport_;
  params::TStanConfData AConfData;  // the block the values come from
  int mpfIx_ = -1;

 public:
  // The block to export from, and the list its descriptions come from;
  // each number edit then takes only what its field holds.
  void SetBlock(const params::TStanConfData &block, int mpfIx);
  const params::TStanConfData &Block() const { return AConfData; }
  void butExportClick();
  void butImportClick();
  void btOkClick();

 private:
  QList<Row> OpenVpnParName;
};

// The file of a block configuration's values: "*.xml" in the parameter
// folder; a save asks before it overwrites. Empty when given up.
QString AskBcFile(bool save);

// The edited block, none after Cancel or when a parameter cannot be written.
std::optional<params::TStanConfData> EditOpenVpnBlock(const params::TStanConfData &block);

// Makes the parameter editor open the block configuration editors of this
// subsystem; once at start-up.
void InstallBcEditors();

}  // namespace extconf
