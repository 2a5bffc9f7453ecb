/*
 * Starts the main window with settings whose last network is an old-format table, and checks that
 * the converted table takes its place. The fixture writes the table and the settings file first,
 * because the window reads the settings when it is created. The load that follows comes from
 * creating the network selection form.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "link/linkstate.h"
#include "network/dbffixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/vybsit.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace network;
using namespace Qt::StringLiterals;

namespace {

class DbfOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetState();
    qlink::ResetState();
    ClearNetwork();
    StationTables.Clear();
    core::SetConfigFolder(dir.path());
    old = dir.filePath(u"OLD.DBF"_s);
    testsupport::DbfFixture f(old, testsupport::CurrentLayoutSpec());
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(f.Add({{"NAZEV", "Alpha"}, {"ZKRATKA", "A"}, {"ID", "1"}}));
    ASSERT_TRUE(f.Add({{"NAZEV", "Beta"}, {"ZKRATKA", "B"}, {"ID", "2"}}));
    testsupport::WriteFile(dir.filePath(u"Tavrim.ini"_s), (u"AktuDBF=%1\nGPRSAktiv=0\n"_s.arg(old)).toUtf8());
  }
  // Runs before dir is destroyed, so the global state stops referring to the temporary folder
  // while it still exists.
  void TearDown() override {
    core::SetConfigFolder(QString());
    ClearNetwork();
    StationTables.Clear();
    qlink::ResetState();
    core::ResetState();
  }
  QTemporaryDir dir;
  QString old;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(DbfOpen, TheLastNetworkInTheOldFormatOpensByItsConversion) {
  auto w = std::make_unique<TKestun>();
  // Creating the form does the loading; the form itself is not needed afterwards and the caller
  // deletes it.
  delete VybSitFormCreate();
  const QString dbr = dir.filePath(u"OLD.DBR"_s);
  EXPECT_EQ(core::Settings.AktuDbf, dbr);
  EXPECT_TRUE(QFile::exists(dbr));
  EXPECT_TRUE(QFile::exists(old));  // the old table stays
  EXPECT_TRUE(w->NetworkOpen());
  EXPECT_EQ(Dbf1.TableName(), dbr);
  // Both records of the fixture, Alpha and Beta, arrive in the model.
  EXPECT_EQ(Net().DbStationCount, 2);
}

}  // namespace
