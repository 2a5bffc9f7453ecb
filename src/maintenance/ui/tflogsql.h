#pragma once
// "Přihlášení": the operator picks a person of the central login database
// and types the password before the central registry may be used.

#include <QDialog>
#include <QList>

#include "maintenance/sqllogin.h"

class QComboBox;
class QPushButton;

namespace controls {
class TPasswordEdit;
}

namespace maintenance {

class TfLogSql : public QDialog {
  Q_OBJECT
 public:
  explicit TfLogSql(QWidget *parent = nullptr);

  bool PrihlaseniOk = false;
  QString UserName() const;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void ReadPersons();
  void Ok();

  QList<TSqlPerson> Persons;
  QString ReadError;  // why no names could be read
  QComboBox *cJmenoUziv_;
  controls::TPasswordEdit *PasswordEdit1_;
  QPushButton *butOk_, *butStorno_;
};

// The modal login; True with the chosen full name when it was accepted.
bool ShowSqlLogin(QString &userName);

// True when central registry work may go on: the login was made earlier in
// this run, the central database is the test one, or the operator logs in
// now (the name is kept for the synchronisation log).
bool EnsureCentralLogin();

}  // namespace maintenance
