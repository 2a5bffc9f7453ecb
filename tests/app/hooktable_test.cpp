// The program's own start sequence, run in this process: after it, every
// hook one subsystem exposes for another is installed, unless the hook
// table lists it as waiting for a window that is not built (its item then
// greyed). A hook declared in the sources but missing from the table fails.
#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <map>
#include <set>

#include "app/startfixture.h"
#include "app/startsequence.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/startup.h"
#include "link/linkstate.h"
#include "link/linktick.h"
#include "network/functionlist.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

// Declarations the scan finds that are no hook between subsystems: each
// object's own handlers, wired by the window that owns the object.
const std::map<QString, const char *> kNotHooks = {
    {S("OnRecordsChanged"), "the IEC page's handler, set by its editor"},
    {S("OnAnswer"), "one extended-configuration transfer's handler, set by its window"},
    {S("OnIecBlockData"), "one extended-configuration transfer's handler, set by its window"},
    {S("OnKeyPress"), "an address edit's handler, set by its form"},
    {S("OnHint"),
     "a list or grid's optional event; no window binds it, the hidden hint text after the "
     "separator and the cut-item hint are the controls' own"},
    {S("OnDrawItem"),
     "a list's optional event; the terminal's packet list uses the list's own coloured drawing"},
    {S("OnGetControl"), "a grid's handler, set by its form"},
    {S("OnGetColor"), "a grid's optional event; the PLCNET window colours its rows itself"},
    {S("OnDrawCell"), "a grid's handler, set by its form"},
    {S("OnReceivePacket"), "a packet engine's events, bound by its owner"},
    {S("OnReceiveACK"), "a packet engine's events, bound by its owner"},
    {S("OnSendData"), "a packet engine's events, bound by its owner"},
    {S("OnSendPacket"), "a packet engine's optional event; no engine of the program binds it"},
    {S("OnPacketACK"), "a packet engine's optional event; its senders read the last packet instead"},
    {S("OnReceiveData"), "the serial port's event, bound by the communication window"},
    {S("OnConnecting"), "the TCP client's events, bound when the client is made"},
    {S("OnConnect"), "the TCP client's events, bound when the client is made"},
    {S("OnDisconnect"), "the TCP client's events, bound when the client is made"},
    {S("OnRead"), "the TCP client's events, bound when the client is made"},
    {S("OnError"), "a socket's event, bound by its owner"},
    {S("OnReceive"), "the UDP socket's event, bound by the communication window"},
    {S("NotifyRecMess"), "the serial link protocol's received messages; the main window's run only sends"},
    {S("Now"), "the traffic decoder's clock; unset, the PC's time"},
    {S("OnShowMessage"), "the upload thread's events, bound by the upload window"},
    {S("OnAddLine"), "the upload thread's events, bound by the upload window"},
    {S("OnSameDate"), "the upload thread's events, bound by the upload window"},
    {S("OnPressStart"), "the upload thread's events, bound by the upload window"},
    {S("OnClearLog"), "the upload thread's events, bound by the upload window"},
    {S("View"), "one ARET download's view, given by the window that runs it"},
    {S("HintSource"), "the map's station layer, given its hint texts by the main window"},
};

// The hook names the sources declare: the fields of the hook structures,
// the routines and views installed through setters, and the On… handlers.
std::set<QString> DeclaredHooks() {
  static const QRegularExpression structStart(S(R"(^struct T(\w+(Hooks|Stores|Editors|Access|Journal)) \{)"));
  static const QRegularExpression field(S(R"(^\s+(?:std::function<.*>|\w+ \*)\s*(\w+)\s*(?:=\s*nullptr)?;)"));
  static const QRegularExpression setter(S(
      R"(\bSet([A-Z]\w*)\((?:const )?(?:std::function<|[A-Za-z:]*(?:Fn|Factory|Routine|Reader|Hook|Hooks|View|)"
      R"(Source|Chooser|Writer|Player|Loader|Opener|Starter|Checker|Lookup|Dialog|Editors|Stores|Installer|Sender|)"
      R"(Journal|Access|Fields|Host|Info|Clock|Windows|Check|Display)\b))"));
  static const QRegularExpression handler(
      S(R"(std::function<.*>\s+(On[A-Z]\w*)\s*;|\b\w+Handler\s+(On[A-Z]\w*)\s*;|)"
        R"(\bT\w*Event\s+(On[A-Z]\w*)\s*;)"));
  std::set<QString> names;
  QDirIterator it(qxtest::SourcePath("/src"), {S("*.h")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (!f.open(QIODevice::ReadOnly)) continue;
    QString inStruct;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
      if (auto m = structStart.match(line); m.hasMatch()) {
        inStruct = m.captured(1);
        continue;
      }
      if (!inStruct.isEmpty()) {
        if (line.startsWith(u'}')) {
          inStruct.clear();
        } else if (auto m = field.match(line); m.hasMatch()) {
          names.insert(inStruct + u'.' + m.captured(1));
        }
        continue;
      }
      if (auto m = setter.match(line); m.hasMatch()) names.insert(m.captured(1));
      if (auto m = handler.match(line); m.hasMatch())
        for (int i = 1; i <= 3; ++i)
          if (!m.captured(i).isEmpty()) names.insert(m.captured(i));
    }
  }
  return names;
}

const app::HookRow *FindRow(const QString &name) {
  for (const app::HookRow &r : app::HookTable())
    if (r.name == name) return &r;
  return nullptr;
}

class StartSequence : public apptest::StartSequence {
 protected:
  // Every row is set, or says why it may be empty; every menu item that
  // opens another subsystem's window has its routine, or waits and is
  // greyed.
  void ExpectEveryHookInstalled() {
    for (const app::HookRow &r : app::HookTable()) {
      if (r.kind == app::HookKind::Required)
        EXPECT_TRUE(r.installed()) << "empty hook: " << r.name.toStdString();
      else
        EXPECT_STRNE(r.reason, "") << r.name.toStdString();
    }
    auto *main = qobject_cast<network::TKestun *>(windows->mainWindow());
    ASSERT_NE(main, nullptr);
    auto checkItem = [](QObject *item, bool enabled) {
      if (!item->property("qxRoutine").toBool() || item->objectName().isEmpty()) return;
      const QString name = item->objectName();
      if (network::TKestun::HasMenuRoutine(name)) return;
      const app::HookRow *row = FindRow(S("MenuRoutine:") + name);
      EXPECT_TRUE(row && row->kind == app::HookKind::WaitingForWindow)
          << "menu item without its routine: " << name.toStdString();
      EXPECT_FALSE(enabled) << "waiting item not greyed: " << name.toStdString();
    };
    for (QAction *a : main->findChildren<QAction *>()) checkItem(a, a->isEnabled());
    for (QToolButton *b : main->findChildren<QToolButton *>()) checkItem(b, b->isEnabled());
    for (int type = 0; type <= 3; ++type)
      for (const network::TFunctionItem &f : network::BuildFunctionList(type, {})) {
        if (network::TKestun::HasFunctionRoutine(f.Id)) continue;
        const app::HookRow *row = FindRow(S("Function:") + QString::number(f.Id));
        EXPECT_TRUE(row && row->kind != app::HookKind::Required)
            << "function without its routine: " << int(f.Id);
      }
  }
};

TEST_F(StartSequence, LeavesNoHookEmptyInTheProgramsWindowOrder) {
  CreateWindows(false);
  ExpectEveryHookInstalled();
}

// The communication window once wiped the terminal's modem-line gauges when
// it came after the terminal; no order may lose a hook.
TEST_F(StartSequence, LeavesNoHookEmptyInTheOtherWindowOrder) {
  CreateWindows(true);
  ExpectEveryHookInstalled();
}

TEST(HookTable, ListsEveryHookTheSourcesDeclare) {
  std::set<QString> tableNames;
  for (const app::HookRow &r : app::HookTable()) tableNames.insert(r.name);
  for (const QString &name : DeclaredHooks()) {
    if (kNotHooks.count(name)) continue;
    EXPECT_TRUE(tableNames.count(name)) << "hook not in the start sequence's table: " << name.toStdString();
  }
  // The scan does find the hooks it should.
  const std::set<QString> declared = DeclaredHooks();
  for (const char *known :
       {"ConnectionHooks.StationEnrol", "LinkTickHooks.ShowModemLines", "LoaderDefinitionsReader",
        "OnActivateLogin", "TableStores.SaveRelayTable", "BulkStationAccess.ReadNeighbours"})
    EXPECT_TRUE(declared.count(S(known))) << known;
}

}  // namespace
