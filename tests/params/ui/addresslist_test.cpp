// The per-port address list: which entries it shows and removing one.
#include <QPushButton>
#include <QTest>

#include "../sampleconfig_test.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "params/moduletable.h"
#include "params/samplestation_test.h"
#include "params/ui/tfadrvse.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"

using namespace params;
using namespace paramstest;

namespace {

class AddressList : public SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    setModule(24);  // QX-300B: three COM ports, one Ethernet, three addresses, mask 7
    network::Net().ActiveNa = 0x8001;
    StationImage.AddrNa = {0, 0x8001, 0x8001, 0x8002};
    StationImage.AddrIa = {0, 5, 6, 7};
    StationImage.AddrRoute = {0, 0x80, 0x01, 0x07};  // ports 1 (existing), 2, 8
  }
  void TearDown() override {
    network::Net().ActiveNa = 0;
    SampleConfig::TearDown();
  }
};

TEST_F(AddressList, ShowsEntriesOfTheModulesPortsAndRemovesOne) {
  testsupport::AnswerModal<TfAdrVse>([](TfAdrVse *d) {
    auto *grid = d->findChild<TStringGrid1 *>(u"GridAdr"_qs);
    ASSERT_EQ(grid->RowCount(), 3);  // port 8 is beyond the module's four ports
    EXPECT_EQ(grid->Cells(0, 1), u"8001H"_qs);
    EXPECT_EQ(grid->Cells(1, 1), u"f"_qs);
    EXPECT_EQ(grid->Cells(2, 1), u"Y"_qs);
    EXPECT_EQ(grid->Cells(3, 2), u"6"_qs);
    EXPECT_EQ(grid->Cells(4, 2), u"Port2"_qs);
    EXPECT_EQ(grid->Row(), 2);  // opened on port 2
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button33"_qs), Qt::LeftButton);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(4, 1), u"Port1"_qs);
    EXPECT_FALSE(d->findChild<QPushButton *>(u"butRetrTab"_qs)->isEnabled());
    d->accept();
  });
  EXPECT_TRUE(ShowAddressList(2));
  EXPECT_EQ(StationImage.AddrNa[2], 0x8002);  // compacted
  EXPECT_EQ(StationImage.AddrNa[3], 0x8200);
}

// The colour of a cell as the grid draws it, clear of its text and lines.
QColor DrawnCell(TStringGrid1 *grid, int col, int row) {
  const QRect r = grid->visualRect(grid->Model()->index(row, col));
  return grid->viewport()->grab().toImage().pixelColor(r.topLeft() + QPoint(1, 1));
}

TEST_F(AddressList, RowsAreDrawnAsEditableAddressRows) {
  StationImage.AddrNa[2] = 0x8002;  // another network: its RET column is blank
  testsupport::AnswerModal<TfAdrVse>([](TfAdrVse *d) {
    auto *grid = d->findChild<TStringGrid1 *>(u"GridAdr"_qs);
    ASSERT_EQ(grid->RowCount(), 3);
    ASSERT_EQ(grid->Cells(1, 2), u" "_qs);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->Model()->index(1, 3)).center());
    ASSERT_EQ(grid->Row(), 1);
    EXPECT_EQ(DrawnCell(grid, 3, 1), QColor::fromRgb(GridYellow));  // selected, editable, no group
    EXPECT_EQ(DrawnCell(grid, 1, 2), QColor::fromRgb(GridRed));     // blank RET
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(grid->Row(), 2);
    EXPECT_EQ(DrawnCell(grid, 3, 1), QColor::fromRgb(GridWhite));
    d->accept();
  });
  EXPECT_TRUE(ShowAddressList(1));
}

// A module with twenty address entries: the rows past the sixteenth are
// drawn as address rows too.
TEST_F(AddressList, EveryRowOfAFullModuleIsAnAddressRow) {
  TModuleEntry &module = ModuleTable[size_t(FindModuleIndex(24) - 1)];
  const auto entries = paramstest::FillEveryAddressEntry(module);
  testsupport::AnswerModal<TfAdrVse>([](TfAdrVse *d) {
    auto *grid = d->findChild<TStringGrid1 *>(u"GridAdr"_qs);
    ASSERT_EQ(grid->RowCount(), MaxAddrEntries + 1);
    ASSERT_EQ(grid->Cells(1, 18), u" "_qs);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->Model()->index(1, 3)).center());
    grid->scrollTo(grid->Model()->index(MaxAddrEntries, 3));
    EXPECT_EQ(DrawnCell(grid, 1, 18), QColor::fromRgb(GridRed));
    d->accept();
  });
  EXPECT_TRUE(ShowAddressList(1));
  module.numaddr = entries;
}

TEST_F(AddressList, FullListAddsNothingAndUnknownFormatShowsNothing) {
  StationImage.AddrRoute[3] = 0x02;  // all three entries on ports 1..3
  testsupport::AnswerModal<TfAdrVse>([](TfAdrVse *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button32"_qs), Qt::LeftButton);  // no dialog opens
    EXPECT_EQ(d->AdrRowEntry.size(), 3);
    d->accept();
  });
  EXPECT_TRUE(ShowAddressList(1));

  ModuleTable[size_t(FindModuleEntry(24) - 1)].typaddr = 9;
  EXPECT_FALSE(ShowAddressList(1));
}

}  // namespace
