// A station's address entries with an unused entry between them, as the
// records editor leaves them and as earlier versions wrote them: after the
// network is opened again, every reader of the entries takes all of them
// (station information, the central synchronisation's IA list, the
// editor's address grid and its record details, and the network the main
// window loads).
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "controls/stringgridmodel.h"
#include "core/dialoghost.h"
#include "maintenance/networksync.h"
#include "network/networkmodel.h"
#include "network/stationinfo.h"
#include "network/tdbxml.h"
#include "params/sampleconfig_test.h"
#include "params/ui/functionentries.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"

using namespace Qt::StringLiterals;

namespace {

class AddressEntries : public paramstest::SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    // A QX-100 whose description file is missing: the editor shows the
    // record's own address rows.
    ASSERT_TRUE(QFile::remove(dir_.filePath(u"QX100.PAR"_s)));
    path = dir_.filePath(u"net.xml"_s);
  }

  // The network file as it was written, opened afresh.
  std::unique_ptr<network::TDBXML> reopened() const {
    auto db = std::make_unique<network::TDBXML>();
    db->SetTableName(path);
    db->ZipFileEn(false);
    db->SetActive(true);
    db->First();
    return db;
  }

  // What each reader takes from the record: station information, the
  // central synchronisation, the editor's address grid and its details.
  struct Seen {
    std::string info, sync, grid, details;
  };
  Seen readers() {
    Seen seen;
    std::unique_ptr<network::TDBXML> db = reopened();
    seen.info = network::ReadStationInfo(*db, 0x8001).Adresy.toStdString();
    seen.sync = maintenance::LocalIaList(*db, 0x8001).toStdString();
    testsupport::AnswerModal<params::TfParam>([&seen](params::TfParam *form) {
      const controls::StringGridModel *rows = form->GridByName(u"GridAdrDbf"_s)->Model();
      QStringList shown;
      for (int r = 1; r < rows->RowCount() && !rows->Cell(0, r).isEmpty(); ++r)
        shown << rows->Cell(0, r) + u'/' + rows->Cell(1, r);
      seen.grid = shown.join(u',').toStdString();
      seen.details = form->findChild<QLabel *>(u"lDatabaseDetails"_s)->text().toStdString();
      form->reject();
    });
    params::OpenParamsFromDatabase(*db, nullptr);
    return seen;
  }

  // In the records editor: the row's NA cleared in place, then Close and
  // "Save changes?" Yes, as a user does.
  void clearRowAndSave(int row) {
    std::unique_ptr<network::TDBXML> db = reopened();
    testsupport::AnswerModal<params::TfParam>([this, row](params::TfParam *form) {
      params::TStringGrid1 *grid = form->GridByName(u"GridAdrDbf"_s);
      const auto editor = [grid]() -> QLineEdit * {
        for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
          if (e->isVisible()) return e;
        return nullptr;
      };
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                        grid->visualRect(grid->Model()->index(row, 0)).center());
      QTest::keyClick(grid, Qt::Key_Return);
      ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 30000));
      QTest::keyClick(editor(), Qt::Key_Backspace);
      QTest::keyClick(editor(), Qt::Key_Return);
      EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(0, row).isEmpty(); }, 30000));
      dialogs_.answerMessage(core::mbYes);  // "Save changes?"
      QTest::mouseClick(form->findChild<QWidget *>(u"butZavrit"_s), Qt::LeftButton);
    });
    params::OpenParamsFromDatabase(*db, nullptr);
  }

  QString path;
};

}  // namespace

// A station with IAs 5, 6 and 7 whose first or second address row is
// cleared in the records editor keeps its other IAs in the network the main
// window loads (combo row, IA list), so none of them can be given to another
// station.
TEST_F(AddressEntries, ClearedRowLeavesTheOtherAddressesInTheLoadedNetwork) {
  struct Case {
    int row;
    const char *combo;
    QList<quint16> ias;
  };
  for (const Case &c : {Case{1, "H1\tHill\t6,7", {6, 7}}, Case{2, "H1\tHill\t5,7", {5, 7}}}) {
    SCOPED_TRACE(c.row);
    QFile::remove(path);  // a network of its own for each case
    {
      network::TDBXML db;
      db.SetTableName(path);
      db.ZipFileEn(false);
      db.SetActive(true);
      db.Add();
      db.SetPol("ZM", "NAZEV", "Hill");
      db.SetPol("ZM", "ZKRATKA", "H1");
      db.SetPol("VF", "MODUL", "1");
      for (int e = 1; e <= 3; ++e) db.SetSevatAddr(e, 0x8001, quint16(4 + e), 0);
      ASSERT_TRUE(db.Save());
    }
    clearRowAndSave(c.row);
    std::unique_ptr<network::TDBXML> db = reopened();
    ASSERT_TRUE(network::ReadNetwork(*db));
    ASSERT_EQ(network::Stations().Count(), 1);
    EXPECT_EQ(network::Stations().Station(1).ComboRow(), QString::fromLatin1(c.combo));
    EXPECT_EQ(network::Net().ActiveNaIaList, c.ias);
    EXPECT_EQ(network::Net().ActiveNa, 0x8001);
    network::ClearNetwork();
  }
}

TEST_F(AddressEntries, EveryReaderTakesTheEntriesAfterAnUnusedOne) {
  // Written by an earlier version: entry 2 left out.
  {
    network::TDBXML db;
    db.SetTableName(path);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.Add();
    db.SetPol("ZM", "NAZEV", "Hill");
    db.SetPol("VF", "MODUL", "1");
    db.SetSevatAddr(1, 0x8001, 5, 0);
    db.SetSevatAddr(3, 0x8001, 7, 0);
    ASSERT_TRUE(db.Save());
  }
  Seen seen = readers();
  EXPECT_EQ(seen.info, "5,7");
  EXPECT_EQ(seen.sync, "5,7");
  EXPECT_EQ(seen.grid, "8001/5,8001/7");
  EXPECT_EQ(seen.details, "Module: QX-100\nNA/IA 1: 8001H/5\nNA/IA 3: 8001H/7");

  // In the records editor the user adds IA 6 and saves, then takes it away
  // again: the entry is removed, and the readers see 5 and 7 as before.
  for (const char *na : {"8001", ""}) {
    SCOPED_TRACE(na);
    dialogs_.messages.clear();
    std::unique_ptr<network::TDBXML> db = reopened();
    testsupport::AnswerModal<params::TfParam>([this, na](params::TfParam *form) {
      params::TStringGrid1 *grid = form->GridByName(u"GridAdrDbf"_s);
      const int row = *na ? 3 : 2;
      const auto editor = [grid]() -> QLineEdit * {
        for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
          if (e->isVisible()) return e;
        return nullptr;
      };
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                        grid->visualRect(grid->Model()->index(row, 0)).center());
      QTest::keyClick(grid, Qt::Key_Return);
      ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 30000));
      if (*na) {
        for (const char *cell : {na, "6", "1"}) {
          ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 30000));
          QTest::keyClicks(editor(), QString::fromLatin1(cell));
          QTest::keyClick(editor(), Qt::Key_Tab);
        }
      } else {
        QTest::keyClick(editor(), Qt::Key_Backspace);
        QTest::keyClick(editor(), Qt::Key_Return);
      }
      EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(0, row) == QString::fromLatin1(na); }, 30000));
      EXPECT_EQ(grid->Cells(0, row), QString::fromLatin1(na));
      dialogs_.answerMessage(core::mbYes);  // "Save changes?"
      QTest::mouseClick(form->findChild<QWidget *>(u"butZavrit"_s), Qt::LeftButton);
    });
    params::OpenParamsFromDatabase(*db, nullptr);
    EXPECT_TRUE(std::any_of(dialogs_.messages.cbegin(), dialogs_.messages.cend(),
                            [](const core::MessageRequest &m) { return m.text == u"Save changes?"_s; }));
    if (*na) {
      EXPECT_EQ(readers().info, "5,6,7");
      continue;
    }
    // Emptied, not taken out: a reader that ends at the first missing
    // entry still reaches entry 3.
    std::unique_ptr<network::TDBXML> saved = reopened();
    for (const char *emptied : {"ADR2", "LADR2", "ROUTTAB2"}) {
      EXPECT_TRUE(saved->PolExist("VF", emptied)) << emptied;
      EXPECT_EQ(saved->GetPol("VF", emptied), QString()) << emptied;
    }
  }
  seen = readers();
  EXPECT_EQ(seen.info, "5,7");
  EXPECT_EQ(seen.sync, "5,7");
  EXPECT_EQ(seen.grid, "8001/5,8001/7");
  EXPECT_EQ(seen.details, "Module: QX-100\nNA/IA 1: 8001H/5\nNA/IA 3: 8001H/7");
}
