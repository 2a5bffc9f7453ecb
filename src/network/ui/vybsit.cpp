/*
 * Lets the user choose among several network addresses and loads the last network at start-up.
 * VybSitFormCreate registers SelectNetworkNumber and the picture check first, then opens the
 * configured database in the main window, draws its map step by step and restores the selection.
 * SelectNetworkNumber makes a dialog of its own for each question; the one made at start-up is
 * returned to the caller without being shown here.
 */
#include "network/ui/vybsit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "controls/ui/tlinecontainer.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/startwindow.h"
#include "core/ui/translateform.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"

namespace network {

TVybSit::TVybSit(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("VybSit"));
  setWindowTitle(QStringLiteral("Select network"));
  auto *column = new QVBoxLayout(this);
  SeznamSiti_ = core::Named<QListWidget>(this, u"SeznamSiti");
  Button1_ = core::Named<QPushButton>(this, u"Button1");
  Button1_->setText(QStringLiteral("&Ok"));
  TestObr_ = core::Named<QLabel>(this, u"TestObr");
  TestObr_->hide();
  column->addWidget(SeznamSiti_);
  column->addWidget(Button1_);
  connect(Button1_, &QPushButton::clicked, this, &QDialog::accept);
  connect(SeznamSiti_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  core::KeepCurrentRowHighlighted(SeznamSiti_);  // the choice has no "none"
  resize(220, 260);
  core::FormBuilt(this);
  core::NoDefaultButton(this);
}

// Each address is padded to four digits, so 26 is listed as 001A. With an empty list no row gets
// selected.
void TVybSit::SetNetworks(const QList<quint16> &nas) {
  SeznamSiti_->clear();
  for (quint16 na : nas)
    SeznamSiti_->addItem(QStringLiteral("%1").arg(na, 4, 16, QLatin1Char('0')).toUpper());
  SeznamSiti_->setCurrentRow(0);
}

// List rows count from 0 and the result from 1, so the second line gives 2. No selection gives 1,
// the same as the first line; a caller with an empty list must not take it as an index.
int TVybSit::Selected() const {
  const QList<QListWidgetItem *> sel = SeznamSiti_->selectedItems();
  return (sel.isEmpty() ? 0 : SeznamSiti_->row(sel.first())) + 1;
}

int SelectNetworkNumber(const QList<quint16> &nas) {
  TVybSit dialog(Kestun);
  dialog.SetNetworks(nas);
  core::RunForm(dialog);  // Esc keeps the selected row as well
  return dialog.Selected();
}

QWidget *VybSitFormCreate() {
  auto *dialog = new TVybSit(Kestun);
  core::TranslateForm(dialog);
  SetSelectNetworkNumber(&SelectNetworkNumber);
  // canRead looks at the start of the file and does not decode the whole picture, which keeps the
  // check cheap.
  SetPictureCheck(
      [](const QString &file) { return QImageReader(core::FindPathCaseInsensitive(file)).canRead(); });
  // The load runs without returning to the event loop, so events are processed after each text to
  // let the start window repaint. Without a start window the text is dropped.
  auto progress = [](const char *text) {
    if (core::fStart) core::fStart->setProgressText(core::TranslateText(QString::fromLatin1(text)));
    QCoreApplication::processEvents();
  };
  if (core::fStart)
    core::fStart->setVersionText(core::TranslateText(QStringLiteral("version ")) +
                                 QCoreApplication::applicationVersion());
  LoadComFunctionList();
  TKestun *main = Kestun;
  // Without a main window the load is left out, but the dialog is still returned and the callbacks
  // above stay registered.
  if (!main) return dialog;
  const QString file = core::FindPathCaseInsensitive(core::Settings.AktuDbf);
  if (core::FileHasData(file)) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The table is closed before its name changes, so that the next opening reads the file found
    // here and not one already open.
    Dbf1.SetActive(false);
    Dbf1.SetTableName(file);
    progress("Reading database...");
    // When the opening fails, the map is neither generated nor shown and the network is not marked
    // as open.
    if (main->OpenNetwork()) {
      progress("Generating connection...");
      main->GenerateMapView();
      progress("Drawing stations...");
      main->Cont()->show();
      main->SetNetworkOpen(true);
      if (TMapInteraction *map = main->Interaction()) {
        map->SetLobesShown(core::Settings.kAnteny);
        if (map->LobesShown()) map->DoplnUhly();
      }
    }
    // Override cursors are stacked, so this stands outside the check and undoes the wait cursor
    // after a failed opening too.
    QApplication::restoreOverrideCursor();
  } else {
    main->SetNetworkOpen(false);
    // The last network's file (or its folder) went away since the last run:
    // said, so that no one takes the empty map for that network. A blank
    // (a closed network) and the settings' own "none" name are no network.
    const QString last = core::Settings.AktuDbf.trimmed();
    if (!last.isEmpty() && last != u"NEEXIST.$$$") {
      if (QFileInfo::exists(file))
        core::ShowError(core::TranslateText(QStringLiteral("File ")) + file +
                        core::TranslateText(QStringLiteral(" is empty.")));
      else
        core::ShowFileNotFound(file);
    }
  }
  // From here on relative paths start at the program folder, whether a network was loaded or not.
  QDir::setCurrent(core::ProgramDir);
  main->RestoreSelection();
  if (qEnvironmentVariableIsSet("QX_REPORT_STARTUP")) {
    // What the start-up load drew, for the end-to-end tests.
    QStringList lines = main->LinkLineNames();
    // Sorted, so that the report does not depend on the order in which the links come.
    lines.sort();
    std::fprintf(stderr, "network: %d stations, NA %04X, lines %s\n", int(Net().MapStationCount),
                 Net().ActiveNa, qPrintable(lines.join(u',')));
    std::fflush(stderr);
  }
  return dialog;
}

}  // namespace network
