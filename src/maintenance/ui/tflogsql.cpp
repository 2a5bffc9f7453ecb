/*
 * Asks for a name and password and compares them with the persons read from an SQL database.
 * EnsureCentralLogin() is the way in: it opens the dialog through ShowSqlLogin() when a login is
 * needed and records the result in core::ProgramSwitches. The dialog reads its list only once it
 * is visible, and Ok is locked until that read is over.
 */
#include "maintenance/ui/tflogsql.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "controls/ui/tpasswordedit.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"
#include "maintenance/tmydb.h"

namespace maintenance {

// Builds the controls only; the list of names stays empty until ReadPersons() fills it.
TfLogSql::TfLogSql(QWidget *parent)
    : QDialog(parent),
      cJmenoUziv_(core::Named<QComboBox>(this, u"cJmenoUziv")),
      PasswordEdit1_(core::Named<controls::TPasswordEdit>(this, u"PasswordEdit1")),
      butOk_(core::Named<QPushButton>(this, u"butOk")),
      butStorno_(core::Named<QPushButton>(this, u"butStorno")) {
  setObjectName(QStringLiteral("fLogSql"));
  setWindowTitle(QStringLiteral("Přihlášení"));
  PasswordEdit1_->setEchoMode(QLineEdit::Password);
  cJmenoUziv_->setMinimumWidth(220);
  butOk_->setText(QStringLiteral("&Ok"));
  butOk_->setDefault(true);
  butStorno_->setText(QStringLiteral("&Quit"));
  auto *grid = new QGridLayout(this);
  auto *labName = core::Named<QLabel>(this, u"Label1");
  labName->setText(QStringLiteral("Name"));
  auto *labPassword = core::Named<QLabel>(this, u"Label2");
  labPassword->setText(QStringLiteral("Password"));
  grid->addWidget(labName, 0, 0);
  grid->addWidget(cJmenoUziv_, 0, 1);
  grid->addWidget(labPassword, 1, 0);
  grid->addWidget(PasswordEdit1_, 1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butOk_);
  buttons->addWidget(butStorno_);
  grid->addLayout(buttons, 2, 0, 1, 2);
  connect(butOk_, &QPushButton::clicked, this, &TfLogSql::Ok);
  connect(butStorno_, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfLogSql::UserName() const { return cJmenoUziv_->currentText(); }

void TfLogSql::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Restored from the task bar, it keeps the list and the name chosen.
  if (event->spontaneous()) return;
  // Read once the dialog runs: its ways out end the wait for the server.
  cJmenoUziv_->clear();
  // Locked while the list is read, so Ok() cannot work with persons left from an earlier showing.
  butOk_->setEnabled(false);
  QTimer::singleShot(0, this, &TfLogSql::ReadPersons);
}

void TfLogSql::ReadPersons() {
  // The dialog may have been closed between the timer's start and this call.
  if (!isVisible()) return;
  {
    core::WindowWait wait(this);
    TMyDB db;
    Persons = ReadSqlPersons(db, &ReadError);
    if (wait.Left()) return;
  }
  // Unlocked for an empty list too, because Ok() is where the reason for it is reported.
  butOk_->setEnabled(true);
  for (const TSqlPerson &p : Persons) cJmenoUziv_->addItem(p.Name);
  const int idx = core::Settings.kIdxUser;
  // The remembered row may lie outside today's list: 5 with three persons falls back to row 0.
  if (!Persons.isEmpty()) cJmenoUziv_->setCurrentIndex(idx >= 0 && idx < Persons.size() ? idx : 0);
  PasswordEdit1_->setFocus();
}

// Rows were added in the order of Persons, so the selected row is also the index of the person to
// compare.
void TfLogSql::Ok() {
  const int idx = cJmenoUziv_->currentIndex();
  core::Settings.kIdxUser = idx;
  if (Persons.isEmpty()) {
    // Without the list nobody can log in: the operator is told where it
    // was looked for and why it failed.
    const QString reason =
        ReadError.isEmpty() ? core::TranslateText(QStringLiteral("No person is listed.")) : ReadError;
    core::ShowError(core::TranslateText(QStringLiteral("The login database could not be read from ")) +
                    core::DbServerText(core::Settings.ParQelEvid.kLoginSqlHostname) + QStringLiteral(": ") +
                    reason);
    return;
  }
  if (idx < 0 || idx >= Persons.size()) return;
  if (SqlPasswordMatches(Persons[idx], PasswordEdit1_->Password())) {
    // Set before accept(), as ShowSqlLogin() reads this flag and not the dialog's result.
    PrihlaseniOk = true;
    accept();
    return;
  }
  core::MessageBox({core::MsgKind::Error, QString(),
                    core::TranslateText(QStringLiteral("Chybné jméno nebo heslo")), core::mbOk, core::mbOk});
  // The dialog stays open with the password selected, so the next attempt types over it.
  PasswordEdit1_->selectAll();
  PasswordEdit1_->setFocus();
}

// userName is written only after a successful login; otherwise the caller's text stays.
bool ShowSqlLogin(QString &userName) {
  TfLogSql dialog;
  dialog.PrihlaseniOk = false;
  core::RunForm(dialog);
  if (dialog.PrihlaseniOk) userName = dialog.UserName();
  return dialog.PrihlaseniOk;
}

bool EnsureCentralLogin() {
  core::TProgramSwitches &sw = core::ProgramSwitches;
  if (sw.PrihlaseniSQL) return true;
  if (core::Settings.ParQelEvid.kQelEvidJmenoSQLDB == QStringLiteral("qelevid_test")) return true;
  QString name;
  // A login given up leaves both switches unchanged, so the next call asks again.
  if (!ShowSqlLogin(name)) return false;
  sw.PrihlaseniSQL = true;
  sw.JmenoPrihlaseneho = name;
  return true;
}

}  // namespace maintenance
