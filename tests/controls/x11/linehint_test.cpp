// Hints of lines that let the mouse through, as the map draws its ARET
// links: the real pointer resting on such a line shows its hint on a real
// X display; resting beside it shows none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "controls/ui/tline.h"
#include "controls/ui/tlinecontainer.h"
#include "support/realpointer.h"

using namespace controls;

namespace {

using testsupport::PointerTo;
using testsupport::WaitFor;

// Counts the hint requests Qt sends to a widget the pointer rests on.
class HintRequests : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::ToolTip) ++count;
    return false;
  }
};

}  // namespace

TEST(LineHint, ShownWhileThePointerRestsOnATransparentLine) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  QWidget window;
  auto *box = new QVBoxLayout(&window);
  auto *area = new TLineContainer;
  box->addWidget(area);
  window.resize(420, 320);
  auto *a = new QLabel(QStringLiteral("A"), area->Content());
  auto *b = new QLabel(QStringLiteral("B"), area->Content());
  a->setGeometry(20, 20, 20, 20);
  b->setGeometry(320, 220, 20, 20);
  auto *line = new TLine(area->Content());
  line->setEnabled(false);
  line->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->SetColor(Qt::red);
  line->SetThick(1);
  line->SetControlSrc(a);
  line->SetControlDest(b);
  const QString hint = QStringLiteral("A: Stat=2 Lev=-61dBm\nB: Stat=1 Lev=-63dBm");
  line->setToolTip(hint);
  window.move(40, 40);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  line->Reattach();
  ASSERT_EQ(area->LineAt(QPoint(180, 130)), line);

  // Beside the line: the resting pointer asks for a hint, and none comes.
  HintRequests requests;
  qApp->installEventFilter(&requests);
  PointerTo(area->Content()->mapToGlobal(QPoint(300, 40)));
  ASSERT_TRUE(WaitFor([&] { return requests.count > 0; })) << "no hint request came";
  qApp->removeEventFilter(&requests);
  EXPECT_FALSE(QToolTip::isVisible());

  // On it: the line's hint.
  PointerTo(area->Content()->mapToGlobal(QPoint(180, 130)));
  EXPECT_TRUE(WaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == hint; }));
  QToolTip::hideText();
}
