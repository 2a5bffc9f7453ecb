// The universal block editor: its list of values (instances, items) and
// the window over it, on a block of static routes of port 1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "core/fcfg.h"
#include "core/userfilesbeside.h"
#include "extconf/bcfile.h"
#include "extconf/parfolder_test.h"
#include "extconf/ui/tfunibc.h"
#include "extconf/unibclist.h"
#include "network/tdbxml.h"
#include "params/bcblock_test.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using extconf::TUniBcList;
using params::TStanConfData;
using testsupport::S;

namespace {

class UniBc : public ::testing::Test {
 protected:
  void SetUp() override {
    extconftest::UseOwnConfigFolder(dir);
    ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("ROUTES.PAR"), extconftest::kRoutesPar, file));
    ASSERT_TRUE(paramstest::PreassignBcBlock(block, file, 7, 1, 1));  // port 1's routes
  }
  void TearDown() override { extconftest::UnloadParFiles(); }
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

  // The block's values as its bytes hold them.
  QStringList stored(int mpf, const char *name) {
    TStanConfData parsed = block;
    if (parsed.Framed()) parsed.CutOffFrame();
    EXPECT_TRUE(parsed.AssignPar(mpf, false));
    QStringList pairs;
    parsed.GetParam1(S(name), false, pairs);
    return pairs;
  }

  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  int file = 0;
  TStanConfData block;
};

// The window over a block; whatever fails in Body, the window closes.
template <class Body>
void InEditor(Body body) {
  testsupport::AnswerModal<extconf::TfUniBc>([body](extconf::TfUniBc *f) {
    struct Closer {
      extconf::TfUniBc *f;
      ~Closer() {
        if (f->isVisible()) f->reject();
      }
    } closer{f};
    body(f, f->findChild<QTreeWidget *>(S("Tree")));
  });
}

void ClickNode(QTreeWidget *tree, QTreeWidgetItem *node) {
  tree->scrollToItem(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

void TypeInto(QLineEdit *edit, const QString &text) {
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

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
  ASSERT_TRUE(paramstest::PreassignBcBlock(other, file, 7, 1, 1));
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
  // A cut file: why it cannot be read goes to the caller, who shows it.
  const QString cut = dir.filePath(S("cut.xml"));
  testsupport::WriteFile(cut, "<TAVRIM><Station><P1>");
  EXPECT_FALSE(extconf::ImportUniBcXml(cut, file, other, &error));
  EXPECT_TRUE(error.contains(cut) && error.contains(S("ends inside"))) << error.toStdString();
  EXPECT_EQ(other.Bytes(), before);
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

// A list outside any structure with an empty item, a blank name in the
// first route and a route set erased to nothing cross the block file as
// they left, into a block that held other values.
TEST_F(UniBc, BlockFileCarriesListsEmptyValuesAndErasedRoutes) {
  int own = 0;
  ASSERT_TRUE(extconftest::LoadOwnParFile(
      dir, S("LISTS.PAR"),
      "PARAMETR HDR;\r\n  FUNKCE=BC; BCTYPE=8;\r\nEND\r\n"
      "PARAMETR TEL;\r\n  BCTYPE=8; POZICE=1; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; BCITEMNR=0; "
      "BCITEMNRCHRS=1;\r\nEND\r\n"
      "PARAMETR R;\r\n  BCTYPE=8; POZICE=2; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1;\r\nEND\r\n"
      "PARAMETR NAME;\r\n  BCTYPE=8; STRUCTREF=1; POZICE=1; FORMAT=CHARSTR; LEN=4;\r\nEND\r\n",
      own));
  const auto make = [&](QStringList tel, QStringList names) {
    TStanConfData d;
    EXPECT_TRUE(paramstest::PreassignBcBlock(d, own, 8, 1, 1));
    if (!tel.isEmpty()) EXPECT_TRUE(d.SetParam1(S("TEL_M1"), true, &tel));
    if (!names.isEmpty()) EXPECT_TRUE(d.SetParam1(S("NAME_M1"), true, &names));
    EXPECT_TRUE(d.IsConsistent());
    return d;
  };
  const TStanConfData other =
      make({S("TEL_M1_O1=9")}, {S("NAME_M1_S1=X"), S("NAME_M1_S2=Y"), S("NAME_M1_S3=Z")});
  const QString name = dir.filePath(S("lists.xml"));
  QString error;
  for (const TStanConfData &sent : {make({S("TEL_M1_O1=111"), S("TEL_M1_O2="), S("TEL_M1_O3=333")},
                                         {S("NAME_M1_S1="), S("NAME_M1_S2=AB")}),
                                    make({S("TEL_M1_O1=")}, {})}) {
    ASSERT_TRUE(extconf::ExportUniBcXml(sent, own, name, &error)) << error.toStdString();
    TStanConfData into = other;
    ASSERT_TRUE(extconf::ImportUniBcXml(name, own, into, &error)) << error.toStdString();
    EXPECT_EQ(into.Bytes().toHex().toStdString(), sent.Bytes().toHex().toStdString());
  }
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

// A block file of an earlier version: every value the block yields a field,
// without the mark. Its lists outside any structure and the structures
// nested in structures come back as they left.
TEST_F(UniBc, BlockFileOfAnEarlierVersionLoadsItsListsAndNestedStructures) {
  int own = 0;
  ASSERT_TRUE(extconftest::LoadOwnParFile(
      dir, S("NESTED.PAR"),
      "PARAMETR HDR;\r\n  FUNKCE=BC; BCTYPE=8;\r\nEND\r\n"
      "PARAMETR TEL;\r\n  BCTYPE=8; POZICE=1; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; BCITEMNR=0; "
      "BCITEMNRCHRS=1;\r\nEND\r\n"
      "PARAMETR R;\r\n  BCTYPE=8; POZICE=2; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1;\r\nEND\r\n"
      "PARAMETR NAME;\r\n  BCTYPE=8; STRUCTREF=1; POZICE=1; FORMAT=CHARSTR; LEN=4;\r\nEND\r\n"
      "PARAMETR V;\r\n  BCTYPE=8; STRUCTREF=1; POZICE=2; STRUCTNODE=2; BCITEMNR=0; BCITEMNRCHRS=1;\r\nEND\r\n"
      "PARAMETR GW;\r\n  BCTYPE=8; STRUCTREF=2; POZICE=1; FORMAT=IP; LEN=4;\r\nEND\r\n"
      "PARAMETR TAG;\r\n  BCTYPE=8; STRUCTREF=2; POZICE=2; FORMAT=DEC; LEN=1; BCITEMNR=0; "
      "BCITEMNRCHRS=1;\r\nEND\r\n",
      own));
  TStanConfData sent;
  ASSERT_TRUE(paramstest::PreassignBcBlock(sent, own, 8, 1, 1));
  for (QStringList pairs :
       {QStringList{S("TEL_M1_O1=111"), S("TEL_M1_O2="), S("TEL_M1_O3=333")},
        QStringList{S("NAME_M1_S1=A"), S("NAME_M1_S2=B"), S("NAME_M1_S3=C")},
        QStringList{S("GW_M1_S1_S1=10.0.0.1"), S("GW_M1_S1_S2=10.0.0.2"), S("GW_M1_S3_S1=10.0.3.1")},
        QStringList{S("TAG_M1_S1_S2_O1=7"), S("TAG_M1_S1_S2_O2=8"), S("TAG_M1_S3_S1_O1=9")}}) {
    const QString name = pairs.first().section(u'_', 0, 1);
    ASSERT_TRUE(sent.SetParam1(name, true, &pairs)) << name.toStdString();
  }
  ASSERT_TRUE(sent.IsConsistent());
  const QString path = dir.filePath(S("earlier.xml"));
  {
    network::TDBXML db;
    db.SetTableName(path);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.Add();
    for (const params::TEditPar &p : params::ParamFile(own)->Par) {
      if (p.BcType != 8 || p.Funkce != 0) continue;
      QStringList pairs;
      sent.GetParam1(p.JmenoPar, false, pairs);
      for (const QString &pair : std::as_const(pairs))
        db.SetPol("P1", pair.section(u'=', 0, 0).toLatin1(), pair.section(u'=', 1));
    }
    ASSERT_TRUE(db.Save());
  }
  TStanConfData into;
  ASSERT_TRUE(paramstest::PreassignBcBlock(into, own, 8, 1, 1));
  QString error;
  ASSERT_TRUE(extconf::ImportUniBcXml(path, own, into, &error)) << error.toStdString();
  EXPECT_EQ(into.Bytes().toHex().toStdString(), sent.Bytes().toHex().toStdString());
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
  EXPECT_EQ(list.AddBcItem(1, S("P_M1")), 2);
  EXPECT_EQ(list.JmenoBc[2], S("P_M1_S1_O3"));
  EXPECT_EQ(list.AddBcItem(2, S("Q_M1")), 4);  // another member starts at 1
  EXPECT_EQ(list.JmenoBc[4], S("Q_M1_S2_O1"));
  EXPECT_EQ(list.AddBcItem(3, S("P_M1")), -1);
}

// Written back one value at a time: a parameter of one value that the
// defaults already hold takes the list's value, and a value the block
// refuses is named and nothing of the block is kept as whole.
TEST_F(UniBc, WriteBackKeepsEveryValueAndNamesTheOneRefused) {
  core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
  int sample = 0;
  ASSERT_TRUE(
      params::FindOrLoadParFile(params::ParConfigPath(S("QX300B.PAR")), params::ModuleParFile, sample));
  TStanConfData alarm;
  ASSERT_TRUE(paramstest::PreassignBcBlock(alarm, sample, 5, 1));
  TUniBcList list;
  list.LoadBcParams(alarm, sample);
  ASSERT_EQ(list.JmenoBc, QStringList{S("ALARMVSTUPY_M1")});
  list.HodnotaBc[0] = S("0003H");
  list.JmenoBc << S("ALARMTEL_M1_O1") << S("ALARMTEL_M1_O2");
  list.HodnotaBc << S("+420601111222") << S("112");
  ASSERT_TRUE(list.WriteBack(alarm, sample));
  EXPECT_EQ(alarm.Bytes(), QByteArray("\x02\x0d+420601111222\x03"
                                      "112\x00\x03",
                                      21));

  TUniBcList routes = threeRoutes();
  routes.HodnotaBc[2] = S("FFFFFH");  // the second route's destination: 2 bytes
  QStringList refused;
  EXPECT_FALSE(routes.WriteBack(block, file, &refused));
  EXPECT_EQ(refused, QStringList{S("CIL_M1_S2")});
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
    QTest::keyClicks(edit, S("0x0ff"));  // a hex edit: capitals, no other letters
    EXPECT_EQ(edit->text(), S("00FF"));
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

// A file exported from another block of the same descriptions, imported
// into the routes: refused once by name, the routes shown stay, and
// nothing counts as imported.
TEST_F(UniBc, AFileOfAnotherBlockIsRefusedAndTheTreeStays) {
  const QByteArray limits =
      "PARAMETR LIMITY;\r\n  TEXT_E=Limits; FUNKCE=BC; BCTYPE=8;\r\nEND\r\n"
      "PARAMETR LIMIT;\r\n  TEXT_E=Limit; BCTYPE=8; POZICE=1; FORMAT=DEC; LEN=2; INIT=5;\r\nEND\r\n";
  int both = 0;
  ASSERT_TRUE(
      extconftest::LoadOwnParFile(dir, S("TWO.PAR"), QByteArray(extconftest::kRoutesPar) + limits, both));
  TStanConfData other;
  ASSERT_TRUE(paramstest::PreassignBcBlock(other, both, 8, 1, 1));
  const QString name = dir.filePath(S("limits.xml"));
  ASSERT_TRUE(extconf::ExportUniBcXml(other, both, name, nullptr));
  ASSERT_TRUE(paramstest::PreassignBcBlock(block, both, 7, 1, 1));
  TUniBcList list;
  list.LoadBcParams(block, both);
  list.AddBcInstance(block, both);
  list.HodnotaBc.last() = S("7");
  ASSERT_TRUE(list.WriteBack(block, both));
  const auto shown = [](QTreeWidget *tree) {
    QStringList texts;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) texts << (*it)->text(0);
    return texts;
  };
  const TStanConfData before = block;
  InEditor([&](extconf::TfUniBc *f, QTreeWidget *tree) {
    const QStringList was = shown(tree);
    ASSERT_TRUE(was.join(u'|').contains(S("Metric : 7"))) << was.join(u'|').toStdString();
    dialogs.answerFile(name);
    QTest::mouseClick(f->findChild<QPushButton *>(S("butImport")), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.value(0).text.contains(name))
        << dialogs.messages.value(0).text.toStdString();
    EXPECT_EQ(shown(tree), was);
    f->reject();
  });
  EXPECT_FALSE(extconf::EditUniBcBlock(both, block));
  EXPECT_EQ(block.Bytes(), before.Bytes());
}

// "&Export" into a folder that is not there names the file it could not
// write, and why.
TEST_F(UniBc, ExportWhereNoFileCanBeMadeNamesTheFile) {
  const QString name = dir.filePath(S("Missing/routes.xml"));
  dialogs.answerFile(name);
  testsupport::AnswerModal<extconf::TfUniBc>([](extconf::TfUniBc *f) {
    QTest::mouseClick(f->findChild<QPushButton *>(S("butExport")), Qt::LeftButton);
    f->reject();
  });
  extconf::EditUniBcBlock(file, block);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(S("File ") + name + S(" cannot be written: ")))
      << dialogs.messages[0].text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(S("Missing"))));
}

// What is typed is kept when the window is confirmed: with "&Ok" at once,
// and after Down on the last node; the keyboard goes to the editor of a
// node clicked or reached with the keys in the tree.
TEST_F(UniBc, TypedValuesAreKeptOnOkAndTheClickedNodesEditorHasTheKeys) {
  TUniBcList list = threeRoutes();
  ASSERT_TRUE(list.WriteBack(block, file));
  InEditor([](extconf::TfUniBc *f, QTreeWidget *tree) {
    auto *number = f->findChild<QLineEdit *>(S("NumEdit1"));
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 4);  // protocol and three routes
    QTreeWidgetItem *lastMetric = root->child(3)->child(1);
    ClickNode(tree, lastMetric);
    EXPECT_EQ(f->focusWidget(), number);
    TypeInto(number, S("7"));
    QTest::keyClick(number, Qt::Key_Down);  // no node below
    EXPECT_EQ(tree->currentItem(), lastMetric);
    EXPECT_EQ(lastMetric->text(0), S("Metric : 7"));

    // Keys in the tree: the editor of the node reached takes the keyboard.
    tree->setFocus();
    tree->setCurrentItem(root->child(2));  // "Route 2"
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentItem(), root->child(2)->child(0));
    EXPECT_EQ(f->focusWidget(), number);
    TypeInto(number, S("ABC"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
  });
  ASSERT_TRUE(extconf::EditUniBcBlock(file, block));
  EXPECT_EQ(stored(file, "CIL_M1"),
            (QStringList{S("CIL_M1_S1=10H"), S("CIL_M1_S2=abcH"), S("CIL_M1_S3=10H")}));
  EXPECT_EQ(stored(file, "METRIKA_M1"),
            (QStringList{S("METRIKA_M1_S1=1"), S("METRIKA_M1_S2=2"), S("METRIKA_M1_S3=7")}));
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

// A four-byte decimal field takes values beyond the signed 32-bit range in
// the number edit: the field's width is the limit.
TEST_F(UniBc, AFourByteFieldTakesItsWholeRange) {
  extconftest::UnloadParFiles();
  QByteArray wide = extconftest::kRoutesPar;
  wide.replace("FORMAT=DEC; LEN=1;", "FORMAT=DEC; LEN=4;");
  ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("WIDE.PAR"), wide, file));
  block = TStanConfData{};
  ASSERT_TRUE(paramstest::PreassignBcBlock(block, file, 7, 1, 1));
  TUniBcList list;
  list.LoadBcParams(block, file);
  list.AddBcInstance(block, file);
  ASSERT_TRUE(list.WriteBack(block, file));
  InEditor([](extconf::TfUniBc *f, QTreeWidget *tree) {
    auto *number = f->findChild<QLineEdit *>(S("NumEdit1"));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);           // protocol and one route
    ClickNode(tree, tree->topLevelItem(0)->child(1)->child(1));  // Metric
    TypeInto(number, S("4000000000"));
    EXPECT_EQ(number->text(), S("4000000000"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  ASSERT_TRUE(extconf::EditUniBcBlock(file, block));
  EXPECT_EQ(stored(file, "METRIKA_M1"), QStringList{S("METRIKA_M1_S1=4000000000")});
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

// A value longer than its field is refused in the editor, by the field's
// name, on Enter, on a move to another node and on "&Ok"; the window stays
// and every other value is kept.
TEST_F(UniBc, AValueTheFieldCannotHoldIsRefusedByNameAndNothingElseIsLost) {
  TUniBcList list = threeRoutes();
  ASSERT_TRUE(list.WriteBack(block, file));
  const QByteArray before = block.Bytes();
  InEditor([this](extconf::TfUniBc *f, QTreeWidget *tree) {
    auto *number = f->findChild<QLineEdit *>(S("NumEdit1"));
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QTreeWidgetItem *cil2 = root->child(2)->child(0);
    ClickNode(tree, cil2);
    TypeInto(number, S("FFFFF"));
    QTest::keyClick(number, Qt::Key_Return);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.last().text, S("Value out of range: Destination : FFFFFH"));
    EXPECT_EQ(cil2->text(0), S("Destination : 10H"));

    ClickNode(tree, root->child(1)->child(1));  // another node: refused again
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(tree->currentItem(), cil2);
    EXPECT_EQ(number->text(), S("FFFFF"));

    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 3);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->focusWidget(), number);  // back where it is to be put right

    TypeInto(number, S("FFFF"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
  });
  ASSERT_TRUE(extconf::EditUniBcBlock(file, block));
  EXPECT_EQ(stored(file, "CIL_M1"),
            (QStringList{S("CIL_M1_S1=10H"), S("CIL_M1_S2=ffffH"), S("CIL_M1_S3=10H")}));
  EXPECT_EQ(stored(file, "METRIKA_M1"),
            (QStringList{S("METRIKA_M1_S1=1"), S("METRIKA_M1_S2=2"), S("METRIKA_M1_S3=3")}));
  EXPECT_EQ(dialogs.messages.size(), 3);

  // Cancelled with a refused value: the block stays as it was.
  const QByteArray kept = block.Bytes();
  InEditor([](extconf::TfUniBc *f, QTreeWidget *tree) {
    ClickNode(tree, tree->topLevelItem(0)->child(1)->child(1));
    TypeInto(f->findChild<QLineEdit *>(S("NumEdit1")), S("300"));  // one byte
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZrusit")), Qt::LeftButton);
  });
  EXPECT_FALSE(extconf::EditUniBcBlock(file, block));
  EXPECT_EQ(block.Bytes(), kept);
  EXPECT_NE(kept, before);
  EXPECT_EQ(dialogs.messages.last().text, S("Value out of range: Metric : 300"));
}

// An emptied number, hexadecimal or decimal, is refused by the field's name
// on Enter and on "&Ok", the window staying on the field; the block keeps
// the value it had.
TEST_F(UniBc, AnEmptiedNumberIsRefusedByName) {
  TUniBcList list = threeRoutes();
  ASSERT_TRUE(list.WriteBack(block, file));
  const QByteArray before = block.Bytes();
  struct Case {
    int route, field;
    QString message;
  };
  for (const Case &c : {Case{2, 0, S("Destination is empty.")}, Case{1, 1, S("Metric is empty.")}}) {
    dialogs.messages.clear();
    InEditor([&](extconf::TfUniBc *f, QTreeWidget *tree) {
      auto *number = f->findChild<QLineEdit *>(S("NumEdit1"));
      ClickNode(tree, tree->topLevelItem(0)->child(c.route)->child(c.field));
      number->selectAll();
      QTest::keyClick(number, Qt::Key_Backspace);
      QTest::keyClick(number, Qt::Key_Return);
      QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
      EXPECT_TRUE(f->isVisible());
      EXPECT_EQ(f->focusWidget(), number);
      QTest::mouseClick(f->findChild<QPushButton *>(S("butZrusit")), Qt::LeftButton);
    });
    EXPECT_FALSE(extconf::EditUniBcBlock(file, block));
    EXPECT_EQ(block.Bytes(), before);
    ASSERT_EQ(dialogs.messages.size(), 2);
    for (const auto &m : dialogs.messages) EXPECT_EQ(m.text, c.message);
  }
}

// Meters with repeatable points, and scales with a float factor.
const char kMetersPar[] =
    "PARAMETR METERS;\r\n  TEXT_E=Meters; FUNKCE=BC; BCTYPE=8;\r\nEND\r\n"
    "PARAMETR METER;\r\n  TEXT_E=Meter; BCTYPE=8; POZICE=1; STRUCTNODE=1; BCITEMNR=0; "
    "BCITEMNRCHRS=1;\r\nEND\r\n"
    "PARAMETR POINT;\r\n  TEXT_E=Point; BCTYPE=8; STRUCTREF=1; POZICE=1; FORMAT=DEC; LEN=1; BCITEMNR=0; "
    "BCITEMNRCHRS=1;\r\nEND\r\n"
    "PARAMETR SCALES;\r\n  TEXT_E=Scales; FUNKCE=BC; BCTYPE=6;\r\nEND\r\n"
    "PARAMETR SCALE;\r\n  TEXT_E=Scale; BCTYPE=6; POZICE=1; STRUCTNODE=1; BCITEMNR=0; "
    "BCITEMNRCHRS=1;\r\nEND\r\n"
    "PARAMETR FACTOR;\r\n  TEXT_E=Factor; BCTYPE=6; STRUCTREF=1; POZICE=1; FORMAT=FLOAT; LEN=4; "
    "INIT=1;\r\nEND\r\n";

class UniBcMeters : public UniBc {
 protected:
  void SetUp() override {
    UniBc::SetUp();
    ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("METERS.PAR"), kMetersPar, meters));
  }
  TStanConfData blockOf(quint16 type, const QStringList &pairs, const char *name) {
    TStanConfData b;
    EXPECT_TRUE(paramstest::PreassignBcBlock(b, meters, type, 1, 2));
    QStringList p = pairs;
    EXPECT_TRUE(b.SetParam1(S(name), true, &p));
    return b;
  }
  int meters = 0;
};

// After "Erase" of an item the node shown just above it is selected: for
// the first point of a meter, the meter itself. "Add parameter" adds a
// point at the end of the meter, selected with its editor focused.
TEST_F(UniBcMeters, EraseSelectsTheNodeAboveAndAddSelectsTheNewPoint) {
  block =
      blockOf(8, {S("POINT_M1_S1_O1=1"), S("POINT_M1_S1_O2=2"), S("POINT_M1_S2_O1=3"), S("POINT_M1_S2_O2=4")},
              "POINT");
  InEditor([](extconf::TfUniBc *f, QTreeWidget *tree) {
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 3);
    QTreeWidgetItem *first = root->child(2)->child(0);
    EXPECT_EQ(first->text(0), S("Point 1 : 3"));
    ClickNode(tree, first);
    QMenu *menu = f->BuildPopupMenu(first);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), S("Erase Point 1"));
    menu->actions()[0]->trigger();
    root = tree->topLevelItem(0);
    EXPECT_EQ(tree->currentItem(), root->child(2));
    EXPECT_EQ(root->child(2)->text(0), S("Meter 2"));
    EXPECT_EQ(root->child(2)->child(0)->text(0), S("Point 1 : 4"));

    menu = f->BuildPopupMenu(root->child(1));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), S("Add parameter Point"));
    menu->actions()[0]->trigger();
    root = tree->topLevelItem(0);
    QTreeWidgetItem *added = root->child(1)->child(2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(tree->currentItem(), added);
    EXPECT_EQ(added->text(0), S("Point 3 : "));
    auto *number = f->findChild<QLineEdit *>(S("NumEdit1"));
    EXPECT_EQ(f->focusWidget(), number);
    TypeInto(number, S("9"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  ASSERT_TRUE(extconf::EditUniBcBlock(meters, block));
  EXPECT_EQ(stored(meters, "POINT_M1"), (QStringList{S("POINT_M1_S1_O1=1"), S("POINT_M1_S1_O2=2"),
                                                     S("POINT_M1_S1_O3=9"), S("POINT_M1_S2_O1=4")}));
}

// A float is typed with at most 4 decimals.
TEST_F(UniBcMeters, FloatTakesFourDecimals) {
  block = blockOf(6, {S("FACTOR_M1_S1=2.5")}, "FACTOR");
  InEditor([](extconf::TfUniBc *f, QTreeWidget *tree) {
    QTreeWidgetItem *factor = tree->topLevelItem(0)->child(1)->child(0);
    ClickNode(tree, factor);
    auto *edit = f->findChild<QLineEdit *>(S("EditDLMS"));
    EXPECT_EQ(f->focusWidget(), edit);
    EXPECT_EQ(edit->text(), S("2.5000"));
    TypeInto(edit, S("1.23456"));
    EXPECT_EQ(edit->text(), S("1.2345"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  ASSERT_TRUE(extconf::EditUniBcBlock(meters, block));
  EXPECT_EQ(stored(meters, "FACTOR_M1"), QStringList{S("FACTOR_M1_S1=  1.2345")});
}

// A text longer than its length byte counts is refused where it is typed,
// not cut to the low byte of its length on Ok.
const char kTagsPar[] =
    "PARAMETR TAGS;\r\n  TEXT_E=Tags; FUNKCE=BC; BCTYPE=4;\r\nEND\r\n"
    "PARAMETR TAG;\r\n  TEXT_E=Tag; BCTYPE=4; POZICE=1; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1;\r\nEND\r\n"
    "PARAMETR TAGNAME;\r\n  TEXT_E=Name; BCTYPE=4; STRUCTREF=1; POZICE=1; FORMAT=CHARSTR; LEN=0; "
    "BCITEMLENCHRS=1;\r\nEND\r\n";

TEST_F(UniBc, ATextPastItsLengthByteIsRefused) {
  int tags = 0;
  ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("TAGS.PAR"), kTagsPar, tags));
  ASSERT_TRUE(paramstest::PreassignBcBlock(block, tags, 4, 1, 1));
  QStringList one{S("TAGNAME_M1_S1=a")};
  ASSERT_TRUE(block.SetParam1(S("TAGNAME"), true, &one));
  InEditor([this](extconf::TfUniBc *f, QTreeWidget *tree) {
    QTreeWidgetItem *name = tree->topLevelItem(0)->child(1)->child(0);
    ClickNode(tree, name);
    auto *edit = f->findChild<QLineEdit *>(S("EditCharStr"));
    edit->setText(QString(256, u'x'));  // pasted
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(S("Value out of range: Name : xxx")));
    EXPECT_EQ(name->text(0), S("Name : a"));
    edit->setText(QString(255, u'x'));
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  ASSERT_TRUE(extconf::EditUniBcBlock(tags, block));
  EXPECT_EQ(stored(tags, "TAGNAME_M1"), QStringList{S("TAGNAME_M1_S1=") + QString(255, u'x')});
  EXPECT_EQ(dialogs.messages.size(), 1);
}

// Codes of measured points: a DLMS member in a list of structures.
const char kCodesPar[] =
    "PARAMETR CODES;\r\n  TEXT_E=Codes; FUNKCE=BC; BCTYPE=3;\r\nEND\r\n"
    "PARAMETR POINT;\r\n  TEXT_E=Point; BCTYPE=3; POZICE=1; STRUCTNODE=1; BCITEMNR=0; "
    "BCITEMNRCHRS=1;\r\nEND\r\n"
    "PARAMETR OBIS;\r\n  TEXT_E=Code; BCTYPE=3; STRUCTREF=1; POZICE=1; FORMAT=DLMS; LEN=4;\r\nEND\r\n";

// A typed code the block cannot read is refused by name where it is typed,
// never stored as the initial value; a code confirmed untouched keeps its
// bytes, a fourth number of 0 included.
TEST_F(UniBc, ACodeTheBlockCannotReadIsRefusedAndAnUntouchedOneKeepsItsBytes) {
  int codes = 0;
  ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("CODES.PAR"), kCodesPar, codes));
  ASSERT_TRUE(paramstest::PreassignBcBlock(block, codes, 3, 1, 1));
  const QByteArray station = testsupport::H("02 01006300 01006305");  // two points as read
  block.AssignFromMem(station.constData(), quint32(station.size()));
  InEditor([this](extconf::TfUniBc *f, QTreeWidget *tree) {
    QTreeWidgetItem *first = tree->topLevelItem(0)->child(1)->child(0);
    ASSERT_EQ(first->text(0), S("Code : 1.0.99"));
    auto *edit = f->findChild<QLineEdit *>(S("EditDLMS"));
    for (const QString &bad : {S("abc"), S("1.2.300"), S("1.2"), S("1.2.3*"), S("10.1.0.300")}) {
      dialogs.messages.clear();
      ClickNode(tree, first);
      TypeInto(edit, bad);
      QTest::keyClick(edit, Qt::Key_Return);
      ASSERT_EQ(dialogs.messages.size(), 1) << bad.toStdString();
      EXPECT_EQ(dialogs.messages[0].text, S("Value out of range: Code : ") + bad);
      EXPECT_EQ(first->text(0), S("Code : 1.0.99"));
      EXPECT_EQ(edit->text(), bad);  // kept where it is to be put right
    }
    TypeInto(edit, S("1.0.99"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
  });
  ASSERT_TRUE(extconf::EditUniBcBlock(codes, block));
  EXPECT_EQ(block.Bytes().toHex().toStdString(), station.toHex().toStdString());
}

// A block file whose text is past its length byte, imported with the
// window's button, as this version writes it and without the mark (as an
// earlier one did): the import names the refused field once and says it
// holds its default, which the tree shows and Ok stores; the other tags
// keep the file's names.
TEST_F(UniBc, ImportedTextPastItsLengthByteIsRefusedAndTheRestStands) {
  int tags = 0;
  ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("TAGS.PAR"), kTagsPar, tags));
  ASSERT_TRUE(paramstest::PreassignBcBlock(block, tags, 4, 1, 1));
  QStringList three{S("TAGNAME_M1_S1=a"), S("TAGNAME_M1_S2=b"), S("TAGNAME_M1_S3=c")};
  ASSERT_TRUE(block.SetParam1(S("TAGNAME"), true, &three));
  const QString path = dir.filePath(S("tags.xml"));
  ASSERT_TRUE(extconf::ExportUniBcXml(block, tags, path, nullptr));
  QByteArray text = testsupport::ReadAll(path);
  ASSERT_TRUE(text.contains("          b\r\n"));
  text.replace("          b\r\n", "          " + QByteArray(3000, 'x') + "\r\n");
  testsupport::WriteFile(path, text);
  const QString unmarked = dir.filePath(S("earlier.xml"));
  QFile::copy(path, unmarked);
  {
    network::TDBXML db;
    db.SetTableName(unmarked);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    ASSERT_TRUE(db.RemovePol("P1", params::BcBlockMarker(4, 1)));
    ASSERT_TRUE(db.Save());
  }

  TStanConfData into;
  ASSERT_TRUE(paramstest::PreassignBcBlock(into, tags, 4, 1, 1));
  for (const QString &file : {path, unmarked}) {
    SCOPED_TRACE(file.toStdString());
    block = into;
    dialogs.messages.clear();
    dialogs.answerFile(file);
    QStringList shown;
    InEditor([&](extconf::TfUniBc *f, QTreeWidget *tree) {
      QTest::mouseClick(f->findChild<QPushButton *>(S("butImport")), Qt::LeftButton);
      QTreeWidgetItem *root = tree->topLevelItem(0);
      for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->childCount() > 0) shown << root->child(i)->child(0)->text(0);
      QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
    });
    ASSERT_TRUE(extconf::EditUniBcBlock(tags, block));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(
        dialogs.messages[0].text.toStdString(),
        "ErrBC: TAGNAME_M1_S2\nThese values of the file were not taken: the block holds its defaults there.");
    EXPECT_EQ(shown, (QStringList{S("Name : a"), S("Name : "), S("Name : c")}));
    EXPECT_EQ(stored(tags, "TAGNAME_M1"),
              (QStringList{S("TAGNAME_M1_S1=a"), S("TAGNAME_M1_S2="), S("TAGNAME_M1_S3=c")}));
  }
}

}  // namespace

// Enter where a click on a node left the focus (the tree, on a route's
// node) does not confirm the window; Esc then leaves with nothing written.
TEST_F(UniBc, EnterInTheTreeDoesNotConfirmTheWindow) {
  TUniBcList list = threeRoutes();
  ASSERT_TRUE(list.WriteBack(block, file));
  bool stayed = false;
  InEditor([&](extconf::TfUniBc *f, QTreeWidget *tree) {
    ClickNode(tree, tree->topLevelItem(0)->child(2));  // "Route 2"
    ASSERT_EQ(f->focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key_Return);
    stayed = f->isVisible();
    QTest::keyClick(f->focusWidget(), Qt::Key_Escape);
  });
  EXPECT_FALSE(extconf::EditUniBcBlock(file, block));
  EXPECT_TRUE(stayed);
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

// The editor and its buttons act on the current node: a Ctrl+click on it
// leaves it highlighted, so the node acted on is the one the user sees.
TEST_F(UniBc, ACtrlClickLeavesTheNodeActedOnHighlighted) {
  TUniBcList list = threeRoutes();
  ASSERT_TRUE(list.WriteBack(block, file));
  InEditor([&](extconf::TfUniBc *, QTreeWidget *tree) {
    QTreeWidgetItem *route = tree->topLevelItem(0)->child(2);
    ClickNode(tree, route);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      tree->visualItemRect(route).center());
    EXPECT_EQ(tree->currentItem(), route);
    EXPECT_TRUE(route->isSelected());
  });
  extconf::EditUniBcBlock(file, block);
}
