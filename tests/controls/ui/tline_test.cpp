#include "controls/ui/tline.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "controls/ui/tlinecontainer.h"

using namespace controls;

namespace {

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = std::make_unique<TLineContainer>();
    c->resize(400, 300);
    icon1 = new QPushButton(c->Content());
    icon1->setGeometry(20, 20, 40, 40);
    icon2 = new QPushButton(c->Content());
    icon2->setGeometry(300, 200, 40, 40);
    c->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.get()));
  }

  TLine *Link(QWidget *from, QWidget *to) {
    auto *line = new TLine(c->Content());
    line->setObjectName(QStringLiteral("spoj00010002"));
    line->SetColor(Qt::red);
    line->SetThick(3);
    line->SetControlSrc(from);
    line->SetControlDest(to);
    line->show();
    return line;
  }

  QColor Pixel(QPoint p) { return c->Content()->grab().toImage().pixelColor(p); }

  // A real click at a point of the content, found by the window's own hit test.
  void ClickAt(QPoint p) {
    const QPoint inWindow = c->Content()->mapTo(c.get(), p);
    QTest::mouseClick(c->windowHandle(), Qt::LeftButton, {}, inWindow);
    QApplication::processEvents();
  }

  std::unique_ptr<TLineContainer> c;
  QPushButton *icon1 = nullptr;
  QPushButton *icon2 = nullptr;
};

}  // namespace

TEST_F(LineTest, LinkFollowsMovedIconsAndIsPainted) {
  TLine *line = Link(icon1, icon2);
  // The control covers the segment's bounds with the mask's reach, no more.
  EXPECT_EQ(line->geometry(), QRect(QPoint(40, 40), QPoint(320, 220)).adjusted(-5, -5, 5, 5));
  EXPECT_EQ(line->P1(), QPoint(40, 40));
  EXPECT_EQ(line->P2(), QPoint(320, 220));
  EXPECT_EQ(Pixel({180, 130}), QColor(Qt::red));

  icon1->move(20, 200);
  EXPECT_EQ(line->P1(), QPoint(40, 220));
  icon2->setGeometry(300, 180, 60, 80);
  EXPECT_EQ(line->P2(), QPoint(330, 220));
  EXPECT_EQ(Pixel({185, 220}), QColor(Qt::red));
  EXPECT_NE(Pixel({180, 130}), QColor(Qt::red));
}

TEST_F(LineTest, OnlyClicksNearTheSegmentHitTheLine) {
  TLine *line = Link(icon1, icon2);
  icon1->move(20, 200);  // horizontal now: y 220 from x 40 to 320
  QSignalSpy lineClicks(line, &TLine::Clicked);
  QSignalSpy iconClicks(icon2, &QPushButton::clicked);

  ClickAt({180, 222});
  EXPECT_EQ(lineClicks.count(), 1);
  ClickAt({180, 230});  // 10 px away: not the line
  EXPECT_EQ(lineClicks.count(), 1);
  ClickAt({305, 205});  // on the icon, away from the line: the icon below gets it
  EXPECT_EQ(iconClicks.count(), 1);
  EXPECT_EQ(lineClicks.count(), 1);
  ClickAt({318, 221});  // on the icon but near the line, which lies above it
  EXPECT_EQ(lineClicks.count(), 2);
  EXPECT_EQ(iconClicks.count(), 1);
  EXPECT_TRUE(line->HitTest({180, 223}));
  EXPECT_FALSE(line->HitTest({180, 224}));
  EXPECT_DOUBLE_EQ(line->GetDist(180, 224), 4.0);
  EXPECT_EQ(line->GetLength(), 280);
}

TEST_F(LineTest, RemovedIconFreesOrReleasesItsLines) {
  TLine *kept = Link(icon1, icon2);
  QPointer<TLine> freed = Link(icon2, icon1);
  c->SetDeleteUnconnected(false);
  delete icon1;
  EXPECT_FALSE(freed.isNull());
  EXPECT_EQ(kept->ControlSrc(), nullptr);
  EXPECT_EQ(kept->P1(), QPoint(40, 40));  // last points kept
  EXPECT_EQ(freed->ControlDest(), nullptr);

  c->SetDeleteUnconnected(true);
  delete icon2;
  EXPECT_TRUE(freed.isNull());
  EXPECT_EQ(c->Lines().size(), 0);
}

TEST_F(LineTest, FindLineByExactName) {
  TLine *line = Link(icon1, icon2);
  EXPECT_EQ(c->FindLine(QStringLiteral("spoj00010002")), line);
  EXPECT_EQ(c->FindLine(QStringLiteral("SPOJ00010002")), nullptr);
}

TEST_F(LineTest, PropertyRules) {
  TLine *line = Link(icon1, icon2);
  line->SetX1(50);  // ignored while attached
  EXPECT_EQ(line->X1(), 40);
  line->SetArrowAngle(120);
  EXPECT_EQ(line->ArrowAngle(), 90);
  line->SetProximity(0);
  EXPECT_EQ(line->Proximity(), 1);
  line->SetThick(-2);
  EXPECT_EQ(line->Thick(), 0);
  line->SetArrowLength(-1);
  EXPECT_EQ(line->ArrowLength(), 0);

  // Edge mode: the end sits on the side facing the other end.
  auto *free = new TLine(c->Content(), 0, 220, 0, 0);
  free->SetStickDest(smEdge);
  free->SetControlDest(icon2);
  EXPECT_EQ(free->P2(), QPoint(300, 220));
  free->SetY1(-300);  // re-attached: the top side faces it now
  EXPECT_EQ(free->P2(), QPoint(320, 200));
}

TEST_F(LineTest, HalvesWithTheirOwnPens) {
  auto *line = new TLine(c->Content(), 60, 120, 260, 120);
  line->show();
  line->SetColorSrc(Qt::red);
  line->SetColorDest(Qt::blue);
  line->SetThickSrc(3);
  line->SetThickDest(1);
  EXPECT_EQ(line->Thick(), 2);
  EXPECT_EQ(Pixel({100, 121}), QColor(Qt::red));  // three pixels wide
  EXPECT_EQ(Pixel({220, 120}), QColor(Qt::blue));
  EXPECT_NE(Pixel({220, 121}), QColor(Qt::blue));  // one pixel wide
  line->SetColor(Qt::green);
  EXPECT_EQ(line->ColorSrc(), line->ColorDest());
  EXPECT_EQ(Pixel({220, 120}), QColor(Qt::green));
  EXPECT_EQ(Pixel({100, 120}), QColor(Qt::green));
}

TEST_F(LineTest, LineTakingNoMouseKeepsNoMaskButPaintsTheSame) {
  TLine *line = Link(icon1, icon2);
  EXPECT_FALSE(line->mask().isEmpty());
  EXPECT_FALSE(line->mask().contains(QPoint(150, 10) - line->pos()));  // inside the bounds, far off
  line->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->SetThick(1);
  EXPECT_TRUE(line->mask().isEmpty());
  EXPECT_EQ(Pixel({180, 130}), QColor(Qt::red));
  EXPECT_NE(Pixel({150, 60}), QColor(Qt::red));
}
