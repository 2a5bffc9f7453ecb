#pragma once
// The wait window of the conversion of an old DBF network, and the
// conversion run with it shown.

#include <QDialog>

class QLabel;

namespace network {

class TDbfConvertWait : public QDialog {
  Q_OBJECT
 public:
  explicit TDbfConvertWait(QWidget *parent = nullptr);
  void SetText(const QString &text);  // shown at once

 private:
  QLabel *lText_;
};

// ConvertDbfNetwork (network/dbfconvert.h) with the wait window showing
// "Converting XML database.." and the count of converted records.
bool ConvertDbfNetworkShown(const QString &dbfPath, QString *dbrPath, QString *error = nullptr,
                            QWidget *parent = nullptr);

}  // namespace network
