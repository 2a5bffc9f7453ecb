// A station's addresses edited in the records editor of the running program
// on a real X display with a window manager, as a user does: "Edit database"
// on the chosen station, the grid or the address dialog, Save, Close. With
// QX_SCREENSHOT_DIR set, each step leaves a picture of the screen there.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/startfixture.h"
#include "app/x11/displayfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/sourcedir.h"
#include "support/testutil.h"
#include "support/windowmanager.h"

namespace {

using testsupport::Screenshot;
using testsupport::WaitFor;

class AddressesOnDisplay : public apptest::OnDisplay<network::TKestun> {
 protected:
  // The sample configuration without the QX-100's description (a QX-100
  // record shows its own address rows) and a network of two stations in
  // NA 1234: Hill, a QX-100 with IAs 5, 6 and 7, and Dale, a QX-300B
  // with IA 1. The program started on it, its main window shown.
  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartManager());
    const QDir sample(qxtest::SourcePath("/data/config"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("config")));
    for (const QString &name : sample.entryList(QDir::Files))
      if (name != u"QX100.PAR")
        ASSERT_TRUE(QFile::copy(sample.filePath(name), dir.filePath(QStringLiteral("config/") + name)));
    path = dir.filePath(QStringLiteral("Hills.DBR"));
    {
      network::TDBXML db;
      db.SetTableName(path);
      db.SetActive(true);
      db.Add();
      db.SetPol("ZM", "NAZEV", "Hill");
      db.SetPol("ZM", "ZKRATKA", "H1");
      db.SetPol("VF", "MODUL", "1");
      for (int e = 1; e <= 3; ++e) db.SetSevatAddr(e, 0x1234, quint16(4 + e), 0);
      db.Add();
      db.SetPol("ZM", "NAZEV", "Dale");
      db.SetPol("ZM", "ZKRATKA", "D2");
      db.SetPol("VF", "MODUL", "24");
      db.SetSevatAddr(1, 0x1234, 1, 0);
      ASSERT_TRUE(db.Save());
    }
    testsupport::WriteFile(dir.filePath(QStringLiteral("Tavrim.ini")),
                           (QStringLiteral("AdresarKONFIG=") + dir.filePath(QStringLiteral("config")) +
                            QStringLiteral("\nAktuDBF=") + path + u'\n')
                               .toUtf8());
    CreateWindows();
    main = qobject_cast<network::TKestun *>(windows->mainWindow());
    ASSERT_NE(main, nullptr);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ASSERT_EQ(network::Stations().Count(), 2);
  }
  // The station of this combo row chosen, "Edit database" chosen in the
  // function list, then the start button clicked; Use runs in the editor.
  void EditDatabase(int row, std::function<void(params::TfParam *)> use) {
    auto *stations = main->findChild<QComboBox *>(QStringLiteral("ZaklPopis"));
    ASSERT_NE(stations, nullptr);
    stations->setCurrentIndex(row);
    emit stations->activated(row);
    ASSERT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), row + 1);
    auto *functions = main->findChild<QComboBox *>(QStringLiteral("CSeznamFunkci"));
    ASSERT_NE(functions, nullptr);
    const int edit = functions->findData(2);  // "Edit database"
    ASSERT_GE(edit, 0);
    functions->setCurrentIndex(edit);
    bool shown = false;
    testsupport::AnswerModal<params::TfParam>(
        [&shown, use](params::TfParam *form) {
          shown = true;
          ASSERT_TRUE(WaitFor([form] { return form->isActiveWindow(); }));
          use(form);
        },
        60000);
    ASSERT_TRUE(testsupport::RealClick(main->findChild<QWidget *>(QStringLiteral("IkonaStartStop"))));
    ASSERT_TRUE(WaitFor([&shown] { return shown; }, 60000));
    ASSERT_TRUE(WaitFor([] {
      for (QWidget *t : QApplication::topLevelWidgets())
        if (dynamic_cast<params::TfParam *>(t) && t->isVisible()) return false;
      return true;
    }));
  }
  static QLineEdit *cellEditor(params::TStringGrid1 *grid) {
    for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
      if (e->isVisible()) return e;
    return nullptr;
  }
  // The network file as written, on its record of this number.
  network::TDBXML *reopened(int record = 1) {
    file = std::make_unique<network::TDBXML>();
    file->SetTableName(path);
    file->SetActive(true);
    file->First();
    file->MoveBy(record - 1);
    return file.get();
  }

  QString path;
  std::unique_ptr<network::TDBXML> file;
};

}  // namespace

// Hill's first address row cleared in the grid, Save, Close: the main
// window reloads the network and Hill keeps IAs 6 and 7 in the combo and on
// the map, not "-------".
TEST_F(AddressesOnDisplay, ClearingTheFirstAddressRowKeepsTheOtherIas) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(network::Stations().Station(1).ComboRow(), QStringLiteral("H1\tHill\t5,6,7"));
  const auto clearFirstRow = [this](params::TfParam *form) {
    params::TStringGrid1 *grid = form->GridByName(QStringLiteral("GridAdrDbf"));
    ASSERT_TRUE(WaitFor([grid] { return grid->isVisible(); }));
    ASSERT_EQ(grid->Cells(0, 1), QStringLiteral("1234"));
    ASSERT_TRUE(testsupport::RealClick(
        grid->viewport()->mapToGlobal(grid->visualRect(grid->Model()->index(1, 0)).center())));
    ASSERT_TRUE(
        WaitFor([grid] { return grid->currentIndex().row() == 1 && grid->currentIndex().column() == 0; }));
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([grid] { return cellEditor(grid) != nullptr; }));
    cellEditor(grid)->selectAll();
    QTest::keyClick(cellEditor(grid), Qt::Key_Backspace);
    QTest::keyClick(cellEditor(grid), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([grid] { return !grid->CellEditOpen() && grid->Cells(0, 1).isEmpty(); }));
    Screenshot("address-row-cleared");
    auto *save = form->findChild<QPushButton *>(QStringLiteral("tlDoDBF"));
    ASSERT_TRUE(WaitFor([save] { return save->isEnabled(); }));
    ASSERT_TRUE(testsupport::RealClick(save));
    ASSERT_TRUE(WaitFor([this] { return reopened()->GetPol("VF", "ADR1").isEmpty(); }));
    ASSERT_TRUE(testsupport::RealClick(form->findChild<QWidget *>(QStringLiteral("butZavrit"))));
  };
  ASSERT_NO_FATAL_FAILURE(EditDatabase(0, clearFirstRow));
  network::TDBXML *saved = reopened();
  EXPECT_TRUE(saved->PolExist("VF", "ADR1")) << "an emptied entry stays in the file";
  EXPECT_EQ(saved->GetPol("VF", "LADR2"), QStringLiteral("6"));
  ASSERT_TRUE(WaitFor([] { return network::Stations().Station(1).IaText == QStringLiteral("6,7"); }))
      << network::Stations().Station(1).ComboRow().toStdString();
  EXPECT_EQ(network::Stations().Station(1).ComboRow(), QStringLiteral("H1\tHill\t6,7"));
  auto *stations = main->findChild<QComboBox *>(QStringLiteral("ZaklPopis"));
  EXPECT_TRUE(stations->itemText(0).startsWith(QStringLiteral("H1"))) << stations->itemText(0).toStdString();
  EXPECT_EQ(network::Net().ActiveNaIaList, (QList<quint16>{6, 7, 1}));
  Screenshot("address-row-cleared-main");
}

// 70000 typed as Dale's IA in the address dialog: "Interface address out of
// range.", the dialog stays, and nothing is stored.
TEST_F(AddressesOnDisplay, AnIaAbove65535IsRefusedAndNothingStored) {
  ASSERT_NO_FATAL_FAILURE(Start());
  bool refusedWhileOpen = false;
  const auto typeIa = [&](params::TfParam *form) {
    auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("NazevVF"));
    QWidget *page = form->findChild<QWidget *>(QStringLiteral("tlacAdresy"));
    ASSERT_TRUE(tabs && page);
    ASSERT_TRUE(testsupport::RealClick(
        tabs->tabBar()->mapToGlobal(tabs->tabBar()->tabRect(tabs->indexOf(page)).center())));
    ASSERT_TRUE(WaitFor([tabs, page] { return tabs->currentWidget() == page; }));
    params::TStringGrid1 *grid = form->GridByName(QStringLiteral("GridAdr"));
    ASSERT_TRUE(WaitFor([grid] { return grid->isVisible(); }));
    ASSERT_TRUE(testsupport::RealClick(
        grid->viewport()->mapToGlobal(grid->visualRect(grid->Model()->index(1, 0)).center())));
    ASSERT_TRUE(WaitFor([grid] { return grid->currentIndex().row() == 1; }));
    bool answered = false;
    testsupport::AnswerModal<params::TfEditAdr>([&](params::TfEditAdr *d) {
      answered = true;
      ASSERT_TRUE(WaitFor([d] { return d->isActiveWindow(); }));
      auto *ia = d->findChild<QLineEdit *>(QStringLiteral("eLogCis"));
      ASSERT_TRUE(testsupport::RealClick(ia));
      ASSERT_TRUE(WaitFor([ia] { return ia->hasFocus(); }));
      ia->selectAll();
      QTest::keyClicks(ia, QStringLiteral("70000"));
      ASSERT_EQ(ia->text(), QStringLiteral("70000"));
      Screenshot("address-ia-70000");
      const qsizetype before = dialogs.messages.size();
      ASSERT_TRUE(testsupport::RealClick(d->findChild<QWidget *>(QStringLiteral("Button1"))));
      ASSERT_TRUE(WaitFor([&] { return dialogs.messages.size() > before; }));
      EXPECT_EQ(dialogs.messages.last().text, QStringLiteral("Interface address out of range."));
      refusedWhileOpen = d->isVisible();
      ASSERT_TRUE(testsupport::RealClick(d->findChild<QWidget *>(QStringLiteral("Button2"))));
    });
    ASSERT_TRUE(testsupport::RealClick(form->findChild<QWidget *>(QStringLiteral("Button31"))));
    ASSERT_TRUE(WaitFor([&answered] {
      if (!answered) return false;
      for (QWidget *t : QApplication::topLevelWidgets())
        if (dynamic_cast<params::TfEditAdr *>(t) && t->isVisible()) return false;
      return true;
    }));
    EXPECT_EQ(grid->Model()->Cell(3, 1), QStringLiteral("1"));
    ASSERT_TRUE(WaitFor([form] { return form->isActiveWindow(); }));
    ASSERT_TRUE(testsupport::RealClick(form->findChild<QWidget *>(QStringLiteral("butZavrit"))));
  };
  ASSERT_NO_FATAL_FAILURE(EditDatabase(1, typeIa));
  EXPECT_TRUE(refusedWhileOpen);
  EXPECT_EQ(reopened(2)->GetPol("VF", "LADR1").trimmed(), QStringLiteral("1"));
  EXPECT_EQ(network::Stations().Station(2).ComboRow(), QStringLiteral("D2\tDale\t1"));
}
