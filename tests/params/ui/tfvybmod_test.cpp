// "Select station type": the module types listed for the network type, the
// answer by double click, Ok or Cancel, and the conversion of an old DBF
// network asking it for a damaged record.
#include "params/ui/tfvybmod.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/translate.h"
#include "network/dbfconvert.h"
#include "network/dbffixture.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/oldparams.h"
#include "params/samplestation_test.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

using namespace params;
using namespace Qt::StringLiterals;

namespace {

QStringList Rows(TfVybMod *d) {
  QStringList out;
  auto *list = d->findChild<QListWidget *>(u"ListBox1"_s);
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

class ModuleTypeChoice : public paramstest::SampleModules {
 protected:
  void SetUp() override {
    SampleModules::SetUp();
    ModuleChosen = false;
    ShowAllModules = false;
    LastModuleRow = -1;
  }
  void TearDown() override {
    OnChooseOldModuleType = nullptr;
    network::SetOldParamsView(nullptr);
    network::Dbf1.Clear();
    SampleModules::TearDown();
  }
};

TEST_F(ModuleTypeChoice, TypesOfTheNetworkTypeAndTheAnswers) {
  struct Case {
    int site;
    bool all;
    QStringList rows;
  };
  const Case cases[] = {
      {0, false, {u"QX-100"_s, u"QX-200E"_s, u"QX-300B"_s}},
      {1, false, {u"QX-90 GPRS"_s}},
      {2, false, {u"QX-90 GPRS"_s}},
      {3, false, {u"QX-100"_s, u"QX-200E"_s, u"QX-300B"_s, u"QX-90 GPRS"_s}},
      {0, true, {u"QX-100"_s, u"QX-200E"_s, u"QX-300B"_s, u"QX-90 GPRS"_s}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.site);
    core::Settings.ParObec.kTypSite = quint16(c.site);
    ShowAllModules = c.all;
    QStringList shown;
    // A double click on the second row chooses it.
    testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
      EXPECT_EQ(d->windowTitle(), u"Select station type"_s);
      shown = Rows(d);
      // QX_HOLD_MS keeps the dialog shown that long (for screenshots).
      if (const int ms = qEnvironmentVariableIntValue("QX_HOLD_MS"); ms > 0 && c.site == 3) QTest::qWait(ms);
      auto *list = d->findChild<QListWidget *>(u"ListBox1"_s);
      const int row = qMin(1, list->count() - 1);
      list->setCurrentRow(row);
      emit list->itemDoubleClicked(list->item(row));
    });
    const int chosen = ChooseModuleType(0);
    EXPECT_EQ(shown, c.rows);
    EXPECT_TRUE(ModuleChosen);
    EXPECT_FALSE(ShowAllModules);  // all of them once only
    ASSERT_GT(chosen, 0);
    EXPECT_EQ(ModuleTable[size_t(chosen - 1)].modname, c.rows.value(qMin(1, int(c.rows.size()) - 1)));
  }

  // Cancel: not chosen; the row chosen last time is preselected; a given
  // module is preselected in its place.
  core::Settings.ParObec.kTypSite = 0;
  int preselected = -1;
  testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
    preselected = d->findChild<QListWidget *>(u"ListBox1"_s)->currentRow();
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
  });
  ChooseModuleType(0);
  EXPECT_FALSE(ModuleChosen);
  EXPECT_EQ(preselected, 1);
  const int qx300 = FindModuleEntry(ModuleTable[2].idmod.PoleId[0]);
  testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
    preselected = d->findChild<QListWidget *>(u"ListBox1"_s)->currentRow();
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
  });
  EXPECT_EQ(ChooseModuleType(qx300), qx300);
  EXPECT_EQ(preselected, 2);
  EXPECT_TRUE(ModuleChosen);
}

TEST_F(ModuleTypeChoice, CaptionNamesTheRecordsShortcut) {
  QTemporaryDir dir;
  network::TDBXML &db = network::Dbf1;
  db.SetTableName(dir.filePath(u"n.xml"_s));
  db.SetActive(true);
  db.Add();
  db.SetPol("ZM", "ZKRATKA", "VRCH");
  QString caption;
  testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
    caption = d->windowTitle();
    d->reject();
  });
  ChooseModuleType(0);
  EXPECT_EQ(caption, u"Select station type VRCH"_s);
}

// Only the dialog's own texts are translated: module names and the record's
// shortcut that are dictionary keys are shown as they are, and none of them
// is noted as untranslated.
TEST_F(ModuleTypeChoice, ModuleNamesAndTheShortcutAreNotTranslated) {
  QTemporaryDir dir;
  const QString dct = dir.filePath(u"q.dct"_s);
  testsupport::WriteFile(dct,
                         "\"Select station type\"\r\n \"Vyber typu stanice\"\r\n\"QX-100\"\r\n \"Jedna\"\r\n"
                         "\"VRCH\"\r\n \"Kopec\"\r\n\"&Ok\"\r\n \"&Dobre\"\r\n");
  core::ReleaseTranslation();
  ASSERT_TRUE(core::LoadDictionary(dct));
  struct Release {
    ~Release() { core::ReleaseTranslation(); }
  } release;
  network::TDBXML &db = network::Dbf1;
  db.SetTableName(dir.filePath(u"n.xml"_s));
  db.SetActive(true);
  db.Add();
  db.SetPol("ZM", "ZKRATKA", "VRCH");
  core::Settings.ParObec.kTypSite = 0;
  QString caption, ok;
  QStringList rows;
  testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
    caption = d->windowTitle();
    rows = Rows(d);
    ok = d->findChild<QPushButton *>(u"Button1"_s)->text();
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
  });
  ChooseModuleType(0);
  EXPECT_EQ(caption, u"Vyber typu stanice VRCH"_s);
  EXPECT_EQ(ok, u"&Dobre"_s);
  EXPECT_EQ(rows, (QStringList{u"QX-100"_s, u"QX-200E"_s, u"QX-300B"_s}));
  for (const core::TDictionary &e : core::UnknownTexts())
    EXPECT_FALSE(e.L1.contains(u"QX-"_s) || e.L1.contains(u"VRCH"_s)) << e.L1.toStdString();
}

// A record whose basic block is damaged: the conversion asks for its type,
// and the record gets the defaults of the type chosen.
TEST_F(ModuleTypeChoice, DamagedOldRecordTakesTheChosenType) {
  InstallOldParamsView();
  InstallModuleTypeChooser();
  core::Settings.ParObec.kTypSite = 0;  // a radio network
  QTemporaryDir dir;
  const QString path = dir.filePath(u"SIT.DBF"_s);
  testsupport::DbfFixture f(path, testsupport::CurrentLayoutSpec());
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f.Add({{"NAZEV", "Poskozeny"}, {"ZKRATKA", "POSK"}, {"ID", "2"}}));
  ASSERT_TRUE(f.PatchRaw(0, "PARAM", QByteArray(10, '\0')));
  // The open network's current record is another station: the question
  // names the record being converted.
  QTemporaryDir open;
  network::TDBXML &current = network::Dbf1;
  current.SetTableName(open.filePath(u"n.xml"_s));
  current.SetActive(true);
  current.Add();
  current.SetPol("ZM", "ZKRATKA", "JINY");
  QStringList shown;
  QString caption;
  testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
    shown = Rows(d);
    caption = d->windowTitle();
    auto *list = d->findChild<QListWidget *>(u"ListBox1"_s);
    list->setFocus();
    list->setCurrentRow(1);  // QX-200E
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
  });
  QString dbr, error;
  ASSERT_TRUE(network::ConvertDbfNetwork(path, &dbr, &error)) << error.toStdString();
  EXPECT_EQ(shown.value(1), u"QX-200E"_s);
  EXPECT_EQ(caption.toStdString(), "Select station type POSK");
  network::TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  db.First();
  EXPECT_EQ(db.GetPol("VF", "MODUL"), u"6"_s);
  EXPECT_TRUE(db.PolExist("P3", "DELKA"));  // its Ethernet port too
}

}  // namespace

// Nothing preselected: the list's focus marks its first row, highlighted,
// and Ok takes that row (an old network's conversion would otherwise ask
// again, or go on without the record's type).
TEST_F(ModuleTypeChoice, OkTakesTheRowTheFocusMarks) {
  core::Settings.ParObec.kTypSite = 0;
  int marked = -2;
  bool highlighted = false;
  testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
    auto *list = d->findChild<QListWidget *>(u"ListBox1"_s);
    d->activateWindow();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->hasFocus(); }));
    marked = list->currentRow();
    highlighted = list->selectedItems().size() == 1 && list->item(0)->isSelected();
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
  });
  const int chosen = ChooseModuleType(0);
  EXPECT_EQ(marked, 0);
  EXPECT_TRUE(highlighted);
  EXPECT_TRUE(ModuleChosen);
  ASSERT_GT(chosen, 0);
  EXPECT_EQ(ModuleTable[size_t(chosen - 1)].modname, u"QX-100"_s);
  EXPECT_EQ(LastModuleRow, 0);
}

// A Ctrl+click on the highlighted type leaves it highlighted: Ok takes a
// type, and it is the one the user sees highlighted.
TEST_F(ModuleTypeChoice, CtrlClickKeepsTheChosenTypeHighlighted) {
  core::Settings.ParObec.kTypSite = 0;
  bool highlightedAtOk = false;
  QString shown;
  testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
    auto *list = d->findChild<QListWidget *>(u"ListBox1"_s);
    ASSERT_GE(list->count(), 2);
    const QPoint at = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    highlightedAtOk = list->item(1)->isSelected();
    shown = list->item(1)->text();
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
  });
  const int chosen = ChooseModuleType(0);
  EXPECT_TRUE(highlightedAtOk);
  EXPECT_TRUE(ModuleChosen);
  ASSERT_GT(chosen, 0);
  EXPECT_EQ(ModuleTable[size_t(chosen - 1)].modname, shown);
  EXPECT_EQ(LastModuleRow, 1);
}
