// The universal block editor: its list of values (instances, items) and
// the window over it, on a block of static routes of port 1.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "core/fcfg.h"
#include "core/userfilesbeside.h"
#include "extconf/bcfile.h"
#include "extconf/ui/tfunibc.h"
#include "extconf/unibclist.h"
#include "network/tdbxml.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using extconf::TUniBcList;
using params::TStanConfData;
using testsupport::S;

namespace {

const char kRoutesPar[] =
    "PARAMETR TRASY;\r\n  TEXT_E=Static routes; FUNKCE=BC; BCTYPE=7;\r\nEND\r\n"
    "PARAMETR TRASA;\r\n  TEXT_E=Route; BCTYPE=7; POZICE=1; STRUCTNODE=1; BCITEMNR=0; "
    "BCITEMNRCHRS=1;\r\nEND\r\n"
    "PARAMETR CIL;\r\n  TEXT_E=Destination; BCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=HEX; LEN=2; "
    "INIT=0x10;\r\nEND\r\n"
    "PARAMETR METRIKA;\r\n  TEXT_E=Metric; BCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=DEC; LEN=1; "
    "INIT=1;\r\nEND\r\n";

class UniBc : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetConfigDefaults();
    core::Settings.Adresare.KONFIG = dir.path();
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    testsupport::WriteFile(dir.filePath(S("ROUTES.PAR")), QByteArray(kRoutesPar));
    ASSERT_TRUE(params::FindOrLoadParFile(dir.filePath(S("ROUTES.PAR")), params::ModuleParFile, file));
    block.SetBcType(7);
    block.SetBcMainId(1);
    block.SetBcSubsId(1);
    ASSERT_TRUE(block.PreassignPar(file, true));
  }
  void TearDown() override {
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ResetImageState();
  }
  // Three routes with metrics 1, 2, 3.
  TUniBcList threeRoutes() {
    TUniBcList list;
    list.LoadBcParams(block, file);
    for (int i = 1; i <= 3; ++i) {
      list.AddBcInstance(block, file);
      list.HodnotaBc.last() = QString::number(i);
    }
    return list;
  }

  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  int file = 0;
  TStanConfData block;
};

TEST(UniBcNames, SplitIntoPrefixAndNumbers) {
  const extconf::TBcParamName n = extconf::SplitBcParamName(S("DLMSMETERTYPE_M1_S3_O2"));
  EXPECT_EQ(n.Prefix, S("DLMSMETERTYPE"));
  EXPECT_EQ(n.Main, 1);
  EXPECT_EQ(n.Instance, 3);
  EXPECT_EQ(n.Order, 2);
  EXPECT_EQ(extconf::SplitBcParamName(S("X_Mz")).Main, 0);
}

TEST_F(UniBc, InstancesAreAddedErasedAndRenumberedThenWrittenBack) {
  TUniBcList list = threeRoutes();
  EXPECT_EQ(list.JmenoBc, (QStringList{S("CIL_M1_S1"), S("METRIKA_M1_S1"), S("CIL_M1_S2"), S("METRIKA_M1_S2"),
                                       S("CIL_M1_S3"), S("METRIKA_M1_S3")}));
  EXPECT_EQ(list.HodnotaBc.first(), S("10H"));  // the default text
  list.DeleteBcInstance(2);
  EXPECT_EQ(list.JmenoBc,
            (QStringList{S("CIL_M1_S1"), S("METRIKA_M1_S1"), S("CIL_M1_S2"), S("METRIKA_M1_S2")}));
  EXPECT_EQ(list.HodnotaBc[3], S("3"));  // the old third route is the second now

  ASSERT_TRUE(list.WriteBack(block, file));
  TUniBcList back;
  TStanConfData parsed = block;
  ASSERT_TRUE(parsed.AssignPar(file, false));
  back.LoadBcParams(parsed, file);
  EXPECT_EQ(back.JmenoBc, list.JmenoBc);
  EXPECT_EQ(back.HodnotaBc, list.HodnotaBc);
}

TEST_F(UniBc, BlockFileCarriesThePortsValuesIntoAnotherPort) {
  TUniBcList list = threeRoutes();
  ASSERT_TRUE(list.WriteBack(block, file));
  block.SetBcSubsId(2);
  const QString name = dir.filePath(S("routes.xml"));
  QString error;
  ASSERT_TRUE(extconf::ExportUniBcXml(block, file, name, &error)) << error.toStdString();
  {
    network::TDBXML db;
    db.SetTableName(name);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    EXPECT_EQ(db.GetPol("P1", "METRIKA_M1_S3"), S("3"));
  }
  TStanConfData other;
  other.SetBcType(7);
  other.SetBcMainId(1);
  other.SetBcSubsId(1);
  ASSERT_TRUE(other.PreassignPar(file, true));
  ASSERT_TRUE(extconf::ImportUniBcXml(name, file, other, &error)) << error.toStdString();
  EXPECT_EQ(other.BcSubsId(), 1);
  TUniBcList back;
  back.LoadBcParams(other, file);
  EXPECT_EQ(back.JmenoBc, list.JmenoBc);
  EXPECT_EQ(back.HodnotaBc, list.HodnotaBc);

  const QByteArray before = other.Bytes();
  EXPECT_FALSE(extconf::ImportUniBcXml(dir.filePath(S("absent.xml")), file, other, &error));
  EXPECT_EQ(error, S("File not exists."));
  EXPECT_EQ(other.Bytes(), before);
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

// The block file replaces a file of its name only once written in full, and
// leaves the user's files beside it alone; a killed save's own temporary
// goes once old.
TEST_F(UniBc, BlockFileLeavesTheFilesBesideItAloneAndAFailedExportTheOldFile) {
  TUniBcList list = threeRoutes();
  ASSERT_TRUE(list.WriteBack(block, file));
  const QString name = dir.filePath(S("routes.xml"));
  QString error;
  for (const testsupport::PlantedKind &kind : testsupport::kPlantedKinds) {
    SCOPED_TRACE(kind.name);
    const QStringList planted = testsupport::PlantUserFiles(dir.path(), {S("routes.xml")}, kind);
    ASSERT_TRUE(extconf::ExportUniBcXml(block, file, name, &error)) << error.toStdString();
    testsupport::ExpectUserFilesKeptAndClear(dir.path(), planted, "an export");
  }
  const QString killed = name + S(".qxtmp.Ab12Cd");
  testsupport::PlantFile(killed, "<TAVRIM/>", 0600, testsupport::kHoursAgo);
  ASSERT_TRUE(extconf::ExportUniBcXml(block, file, name, &error)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(killed));

  // A disk that refuses the write (as a full one would).
  const QByteArray before = testsupport::ReadAll(name);
  const bool exported =
      testsupport::WithFileSizeLimit(0, [&] { return extconf::ExportUniBcXml(block, file, name, &error); });
  EXPECT_FALSE(exported);
  EXPECT_EQ(testsupport::ReadAll(name), before);
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

TEST(UniBcItems, ErasingAnItemRenumbersTheRest) {
  TUniBcList list;
  list.JmenoBc = {S("P_M1_S1_O1"), S("P_M1_S1_O2"), S("P_M1_S1_O3"), S("P_M1_S2_O1")};
  list.HodnotaBc = {S("a"), S("b"), S("c"), S("d")};
  list.DeleteBcItem(0);
  EXPECT_EQ(list.JmenoBc, (QStringList{S("P_M1_S1_O1"), S("P_M1_S1_O2"), S("P_M1_S2_O1")}));
  EXPECT_EQ(list.HodnotaBc, (QStringList{S("b"), S("c"), S("d")}));
  EXPECT_EQ(list.AddBcItem(1), 2);
  EXPECT_EQ(list.JmenoBc[2], S("DLMSMETERMEASSUREDPOINT_M1_S1_O1"));
}

TEST_F(UniBc, WindowEditsAHexValueAndAddsARouteFromThePopup) {
  testsupport::AnswerModal<extconf::TfUniBc>([](extconf::TfUniBc *f) {
    // Whatever fails below, the window closes.
    struct Closer {
      extconf::TfUniBc *f;
      ~Closer() {
        if (f->isVisible()) f->reject();
      }
    } closer{f};
    auto *tree = f->findChild<QTreeWidget *>(S("Tree"));
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), S("Port 1"));
    EXPECT_EQ(root->childCount(), 1);                        // the protocol; no route yet
    f->BuildPopupMenu(root)->actions().value(0)->trigger();  // "Add Route"
    root = tree->topLevelItem(0);                            // the tree was built anew
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *route = root->child(1);
    EXPECT_EQ(route->text(0), S("Route 1"));
    tree->setCurrentItem(route->child(0));
    auto *edit = f->findChild<QLineEdit *>(S("NumEdit1"));
    EXPECT_EQ(edit->text(), S("10"));
    edit->selectAll();
    QTest::keyClicks(edit, S("00FF"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(route->child(0)->text(0), S("Destination : 00FFH"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  ASSERT_TRUE(extconf::EditUniBcBlock(file, block));
  TStanConfData parsed = block;
  ASSERT_TRUE(parsed.AssignPar(file, false));
  QStringList pairs;
  parsed.GetParam1(S("CIL_M1"), false, pairs);
  EXPECT_EQ(pairs, QStringList{S("CIL_M1_S1=ffH")});  // as the block writes 0x00FF
}

}  // namespace
