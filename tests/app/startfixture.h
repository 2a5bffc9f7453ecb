#pragma once
// The program's start sequence run in the test's process: the modules, the
// hooks, then the windows that live for the whole run, in a configuration
// folder of the test's own.

#include <gtest/gtest.h>

#include <QAction>
#include <QHostAddress>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/startsequence.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/startup.h"
#include "core/ui/windowtable.h"
#include "link/linkstate.h"
#include "link/ui/tfnascom.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "routing/ui/tfpret.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

namespace apptest {

class StartSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetState();
    qlink::ResetState();
    network::ClearNetwork();
    network::StationTables.Clear();
    core::SetConfigFolder(dir.path());
    // As the program with its dialogs answered: the network type is not asked.
    core::SetNetworkTypeChooser([] { return quint8(1); });
    app::InitializeModules();
    app::InstallHooks();
  }
  void TearDown() override {
    windows.reset();
    core::FinalizeModules();
    core::SetNetworkTypeChooser({});
    core::SetConfigFolder(QString());
    network::ClearNetwork();
    network::StationTables.Clear();
    qlink::ResetState();
    core::ResetState();
  }
  // The windows in the program's order, or with the main window and the
  // network selection first and the others the other way round.
  void CreateWindows(bool reversed = false) {
    rows.assign(app::StartupWindowRows().begin(), app::StartupWindowRows().end());
    if (reversed) std::reverse(rows.begin() + 2, rows.end());
    windows = std::make_unique<core::StartupWindows>(rows);
    windows->createAll();
  }
  QAction *Action(const char *name) {
    return windows->mainWindow()->findChild<QAction *>(QString::fromLatin1(name));
  }
  // "&Communication port" of the main window: UDP to the address, Ok.
  void ChooseUdp(const char *ip, quint16 port) {
    const quint32 address = QHostAddress(QString::fromLatin1(ip)).toIPv4Address();
    testsupport::AnswerModal<qlink::TfNasCom>([address, port](qlink::TfNasCom *d) {
      QTest::mouseClick(d->findChild<QRadioButton *>(QStringLiteral("rTypPortu1")), Qt::LeftButton);
      d->findChild<controls::TIPEdit *>(QStringLiteral("eUDPIP"))->setLong(address);
      auto *edit = d->findChild<controls::TNumEdit *>(QStringLiteral("eUDPPort"));
      edit->selectAll();
      QTest::keyClicks(edit, QString::number(port));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    Action("Com1")->trigger();
  }
  // Build FRET of the map, its window left by the button named; the relay
  // table file goes to the test's folder. False when the window never came.
  bool RunBuildFret(const char *button) {
    auto *main = qobject_cast<network::TKestun *>(windows->mainWindow());
    if (!main) return false;
    const QString programDir = core::ProgramDir;
    core::ProgramDir = dir.path() + u'/';  // RetrTab.txt goes there
    auto shown = std::make_shared<bool>(false);
    testsupport::AnswerModal<routing::TfPRET>([shown, button](routing::TfPRET *d) {
      *shown = true;
      QTest::mouseClick(d->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    });
    main->Interaction()->VytvoreniPRETClick();
    core::ProgramDir = programDir;
    return *shown;
  }

  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  std::vector<core::StartupWindow> rows;
  std::unique_ptr<core::StartupWindows> windows;
};

}  // namespace apptest
