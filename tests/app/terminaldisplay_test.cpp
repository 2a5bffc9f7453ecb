// The terminal's traffic view in the program the start sequence builds,
// fed by a simulated station over UDP: after "Erase" the view follows the
// new traffic again, whatever was selected before.
#include <QPushButton>
#include <QScrollBar>

#include "app/startfixture.h"
#include "controls/ui/tcomdisplay.h"
#include "link/ui/tfmoncom.h"

namespace {

using testsupport::SimTransport;

class TerminalDisplay : public apptest::StartSequence {
 protected:
  testsupport::StationSim sim;
};

QPoint HexCell(const controls::TComDisplay *d, int byte) {
  const int row = byte / d->CharsOnRow() - d->TopRow(), col = byte % d->CharsOnRow();
  return QPoint(d->HexRect().x() + col * d->HexWidth() + d->HexWidth() / 2,
                row * d->RowHeight() + d->RowHeight() / 2);
}

bool AtTheEnd(const controls::TComDisplay *d) {
  return d->ActiveByte() == d->Count() - 1 && d->SelStart() == d->ActiveByte() &&
         d->SelEnd() == d->ActiveByte() && d->TopRow() == d->RowsTotal() - d->RowsOnCanvas();
}

}  // namespace

TEST_F(TerminalDisplay, EraseDropsTheSelectionAndTheViewFollowsNewTrafficAgain) {
  ASSERT_NE(StartConnected(sim), nullptr);
  Action("MTerminal")->trigger();
  qlink::TfMonCom *terminal = qlink::fMonCom;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return terminal->isVisible(); }));
  auto *d = terminal->findChild<controls::TComDisplay *>(QStringLiteral("ComMon"));
  auto *erase = terminal->findChild<QPushButton *>(QStringLiteral("Button1"));
  ASSERT_TRUE(d && erase);
  QTest::mouseClick(erase, Qt::LeftButton);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return d->Count() == 0; }));

  const auto receive = [&](int n) {
    const int before = d->Count();
    sim.sendRaw(SimTransport::Udp, QByteArray(n, 'a'));
    return testsupport::WaitUntil([&] { return d->Count() == before + n; });
  };
  ASSERT_TRUE(receive(1000));
  ASSERT_GT(d->RowsTotal(), d->RowsOnCanvas()) << "the traffic fills more than the view";
  EXPECT_TRUE(AtTheEnd(d)) << d->ActiveByte() << " top " << d->TopRow();

  // Bytes dragged over with the mouse, then "Erase".
  const int first = (d->TopRow() + 1) * d->CharsOnRow() + 2, last = first + 40;
  QTest::mousePress(d->viewport(), Qt::LeftButton, {}, HexCell(d, first));
  QTest::mouseMove(d->viewport(), HexCell(d, last));
  QTest::mouseRelease(d->viewport(), Qt::LeftButton, {}, HexCell(d, last));
  ASSERT_EQ(d->SelStart(), first);
  ASSERT_EQ(d->SelEnd(), last);
  QTest::mouseClick(erase, Qt::LeftButton);
  ASSERT_EQ(d->Count(), 0);
  EXPECT_EQ(d->SelStart(), 0);
  EXPECT_EQ(d->SelEnd(), 0);

  // New traffic: the cursor and the view go with its end, nothing is lit.
  ASSERT_TRUE(receive(1000));
  EXPECT_TRUE(AtTheEnd(d)) << "cursor " << d->ActiveByte() << ", selection " << d->SelStart() << ".."
                           << d->SelEnd() << ", top row " << d->TopRow() << " of " << d->RowsTotal();
}
