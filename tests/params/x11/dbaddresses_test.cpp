// The address grid of the records editor on a real display with a window
// manager, used as a new user would: an address typed into the grid of a
// station whose parameters cannot be loaded is stored with the network and
// shown again when the network is opened anew. With QX_SCREENSHOT_DIR set,
// it leaves a picture of the screen there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "core/dialoghost.h"
#include "network/tdbxml.h"
#include "params/samplestation_test.h"
#include "params/ui/functionentries.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"
#include "support/windowmanager.h"

using namespace params;
using namespace Qt::StringLiterals;

namespace {

QLineEdit *cellEditor(TStringGrid1 *grid) {
  for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
    if (e->isVisible()) return e;
  return nullptr;
}

QStringList shownRows(TStringGrid1 *grid) {
  QStringList rows;
  for (int r = 1; r < grid->RowCount() && !grid->Cells(0, r).isEmpty(); ++r)
    rows << grid->Model()->Row(r).join(u'/');
  return rows;
}

TEST(DatabaseAddressesOnScreen, AnAddressTypedIntoTheRecordsEditorComesBackAfterReopening) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  testsupport::WindowManager manager;
  ASSERT_TRUE(manager.Start());
  // The sample configuration without the QX-100's description: a QX-100
  // record shows its own address rows.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir sample(qxtest::SourcePath("/data/config"));
  for (const QString &name : sample.entryList(QDir::Files))
    if (name != u"QX100.PAR") ASSERT_TRUE(QFile::copy(sample.filePath(name), dir.filePath(name)));
  ASSERT_NO_FATAL_FAILURE(paramstest::LoadModules(dir.path()));
  testsupport::ScriptedDialogs dialogs;
  const QString path = dir.filePath(u"Hills.DBR"_s);
  {
    network::TDBXML db;
    db.SetTableName(path);
    db.SetActive(true);
    db.Add();
    db.SetPol("ZM", "NAZEV", "Hill");
    db.SetPol("VF", "MODUL", "1");
    db.SetSevatAddr(1, 0x8001, 5, 0);
    ASSERT_TRUE(db.Save());
  }
  const auto open = [&path](std::function<void(TfParam *)> use) {
    network::TDBXML db;
    db.SetTableName(path);
    db.SetActive(true);
    db.First();
    testsupport::AnswerModal<TfParam>(use);
    OpenParamsFromDatabase(db, nullptr);
  };

  open([&dialogs](TfParam *form) {
    ASSERT_TRUE(testsupport::WaitFor([form] { return form->isActiveWindow(); }));
    TStringGrid1 *grid = form->GridByName(u"GridAdrDbf"_s);
    ASSERT_TRUE(testsupport::WaitFor([grid] { return grid->isVisible(); }));
    EXPECT_EQ(shownRows(grid), QStringList{u"8001/5/1"_s});
    // A click on the first free row, then the address typed cell by cell.
    ASSERT_TRUE(testsupport::RealClick(
        grid->viewport()->mapToGlobal(grid->visualRect(grid->Model()->index(2, 0)).center())));
    ASSERT_TRUE(testsupport::WaitFor([grid] { return grid->currentIndex().row() == 2 && grid->Editing(); }));
    QTest::keyClick(grid, Qt::Key_8);
    for (const char *rest : {"001", "9", "2"}) {
      ASSERT_TRUE(testsupport::WaitFor([grid] { return cellEditor(grid) != nullptr; }));
      QTest::keyClicks(cellEditor(grid), QString::fromLatin1(rest));
      QTest::keyClick(cellEditor(grid), rest[0] == '2' ? Qt::Key_Return : Qt::Key_Tab);
    }
    ASSERT_TRUE(testsupport::WaitFor([grid] { return !grid->CellEditOpen(); }));
    EXPECT_EQ(shownRows(grid), (QStringList{u"8001/5/1"_s, u"8001/9/2"_s}));
    testsupport::Screenshot("database-address-grid");
    dialogs.answerMessage(core::mbYes);  // "Save changes?"
    ASSERT_TRUE(testsupport::RealClick(form->findChild<QWidget *>(u"butZavrit"_s)));
  });
  EXPECT_TRUE(std::any_of(dialogs.messages.cbegin(), dialogs.messages.cend(),
                          [](const core::MessageRequest &m) { return m.text == u"Save changes?"_s; }));

  network::TDBXML saved;
  saved.SetTableName(path);
  saved.SetActive(true);
  saved.First();
  EXPECT_EQ(saved.GetPol("VF", "ADR2"), u"8001"_s);
  EXPECT_EQ(saved.GetPol("VF", "LADR2"), u"9"_s);
  EXPECT_EQ(saved.GetPol("VF", "ROUTTAB2"), u"1"_s);
  EXPECT_EQ(saved.GetPol("VF", "LADR1"), u"5"_s);
  QStringList again;
  open([&again](TfParam *form) {
    again = shownRows(form->GridByName(u"GridAdrDbf"_s));
    form->reject();
  });
  EXPECT_EQ(again, (QStringList{u"8001/5/1"_s, u"8001/9/2"_s}));
  paramstest::UnloadModules();
}

}  // namespace
