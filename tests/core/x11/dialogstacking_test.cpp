// Message boxes and modal windows on a real display with a window manager: a
// box raised from a dialog stands over that dialog, and the dialog stays
// above the main window meanwhile, although the box belongs to the main
// window; one asked for while a window stays on top stands over that window
// and takes the user's clicks.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "core/dialoghost.h"
#include "core/ui/forms.h"
#include "core/ui/waitwindows.h"
#include "core/ui/widgetdialoghost.h"
#include "core/waits.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::RealClick;
using testsupport::StackedOver;
using testsupport::Stacking;
using testsupport::WaitFor;

TEST(DialogsOnScreen, ABoxFromADialogStandsOverItAndTheDialogStaysAboveTheMainWindow) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  core::WidgetDialogHost host;
  core::DialogHost *previous = core::SetDialogHost(&host);

  QMainWindow main;
  main.setWindowTitle(QStringLiteral("Quendrax"));
  main.resize(900, 700);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  // Like the windows made at start, it belongs to no other window.
  QDialog form;
  form.setWindowTitle(QStringLiteral("Properties"));
  form.resize(500, 400);
  form.setModal(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  bool seen = false;
  testsupport::AnswerModal<QMessageBox>(
      [&](QMessageBox *box) {
        EXPECT_EQ(box->parentWidget(), &main) << "the box belongs to the main window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        // Once the window manager has stacked the box.
        const bool stacked = WaitFor([&] {
          const QList<WId> ids = Stacking();
          return ids.contains(box->winId()) && ids.indexOf(box->winId()) > ids.indexOf(form.winId());
        });
        const QList<WId> ids = Stacking();
        EXPECT_TRUE(stacked) << "the box stands over the dialog it was raised from";
        EXPECT_GT(ids.indexOf(form.winId()), ids.indexOf(main.winId()))
            << "the dialog went behind the main window";
        seen = true;
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      },
      30000);
  core::ShowError(QStringLiteral("Can't connect to the server."));
  EXPECT_TRUE(seen);
  form.hide();
  core::SetDialogHost(previous);
}

// The main window with a window over it that stays on top, as the service
// records, the journal or the terminal do: a dialog of the main window's
// with a Quit of its own, over the middle of the main window.
class OnTopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    ASSERT_TRUE(wm.Start()) << "openbox";
    previous = core::SetDialogHost(&host);
    main.setWindowTitle(QStringLiteral("Quendrax"));
    main.resize(900, 700);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  }
  // Shows a new window that stays on top, without waiting for it.
  void ShowOnTop() {
    onTop = new QDialog(&main);
    onTop->setWindowTitle(QStringLiteral("Records"));
    onTop->setWindowFlag(Qt::WindowStaysOnTopHint);
    onTop->setAttribute(Qt::WA_DeleteOnClose);
    onTop->resize(800, 600);
    quit = new QPushButton(QStringLiteral("Quit"), onTop);
    QObject::connect(quit, &QPushButton::clicked, onTop, &QDialog::close);
    (new QVBoxLayout(onTop))->addWidget(quit, 0, Qt::AlignBottom | Qt::AlignRight);
    onTop->show();
  }
  void TearDown() override {
    delete onTop;
    core::SetDialogHost(previous);
  }
  // The window asked for by Ask stands over the window that stays on top,
  // and a real click on Ok closes it.
  template <class W>
  void ClickedAway(const std::function<QAbstractButton *(W *)> &ok, const std::function<void()> &ask) {
    bool clicked = false;
    testsupport::AnswerModal<W>(
        [&](W *w) {
          ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
          if (!StackedOver(*w, *onTop)) {
            ADD_FAILURE() << "the modal window is not over the window that stays on top";
            w->reject();
            return;
          }
          clicked = RealClick(ok(w));
        },
        30000);
    ask();
    EXPECT_TRUE(clicked);
  }
  // The window that stays on top closes with a real click on its Quit.
  void QuitByClick() {
    ASSERT_TRUE(onTop) << "closed before its Quit";
    ASSERT_TRUE(RealClick(quit));
    EXPECT_TRUE(WaitFor([&] { return !onTop; }, 30000)) << "Quit did not close it";
  }

  testsupport::WindowManager wm;
  core::WidgetDialogHost host;
  core::DialogHost *previous = nullptr;
  QMainWindow main;
  QPointer<QDialog> onTop;
  QPushButton *quit = nullptr;
};

// A small form with an Ok, as the program's forms are.
class OkForm : public QDialog {
 public:
  OkForm() {
    setWindowTitle(QStringLiteral("Station configuration"));
    ok = new QPushButton(QStringLiteral("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    (new QVBoxLayout(this))->addWidget(ok);
    resize(300, 200);
  }
  QPushButton *ok;
};

// A message box, a form run as forms are, a form run by exec() of its own
// and a form shown before over the main window alone, each asked for at
// once after the window that stays on top is shown, before it became the
// active window: each stands over it and takes the click; the window's Quit
// then closes it.
TEST_F(OnTopWindowTest, AModalWindowAskedBeforeTheWindowOnTopIsActiveStandsOverIt) {
  OkForm again;
  const struct {
    const char *what;
    std::function<void()> run;
  } cases[] = {
      {"message box",
       [this] {
         ClickedAway<QMessageBox>([](QMessageBox *b) { return b->button(QMessageBox::Ok); },
                                  [] { core::ShowError(QStringLiteral("No connection to SQL datatbase.")); });
       }},
      {"form",
       [this] { ClickedAway<OkForm>([](OkForm *f) { return f->ok; }, [] { core::RunForm<OkForm>(); }); }},
      {"form of its own exec()",
       [this] {
         ClickedAway<OkForm>([](OkForm *f) { return f->ok; },
                             [] {
                               OkForm f;
                               f.exec();
                             });
       }},
      {"form shown before over the main window alone",
       [this, &again] {
         ClickedAway<OkForm>([](OkForm *f) { return f->ok; }, [&again] { core::RunForm(again); });
       }},
  };
  testsupport::AnswerModal<OkForm>([](OkForm *f) { f->accept(); });
  core::RunForm(again);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ShowOnTop();
    c.run();
    QuitByClick();
  }
}

// A box asked for over a wait shown over the window that stays on top
// stands over that window, not over the wait alone: once the wait has gone,
// a click on the window underneath (blocked by the box) does not bury the
// box.
TEST_F(OnTopWindowTest, ABoxOverAWaitStaysOverTheWindowBelowWhenTheWaitGoes) {
  core::InstallWaitWindows();
  ShowOnTop();
  ASSERT_TRUE(QTest::qWaitForWindowActive(onTop));
  core::ShowWait(QStringLiteral("Reading"));
  ASSERT_TRUE(QTest::qWaitForWindowActive(core::CurrentWaitWindow()));
  bool clicked = false;
  testsupport::AnswerModal<QMessageBox>(
      [&](QMessageBox *box) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        core::HideWait();
        EXPECT_TRUE(StackedOver(*box, *onTop));
        // The click raises the window under it, and with it the windows
        // that stand over it.
        ASSERT_TRUE(RealClick(quit));
        ASSERT_TRUE(testsupport::ManagerRoundTrip());  // the click has been handled
        if (!StackedOver(*box, *onTop)) {
          ADD_FAILURE() << "a click on the window underneath buried the box";
          box->reject();
          return;
        }
        clicked = RealClick(box->button(QMessageBox::Ok));
      },
      30000);
  core::ShowError(QStringLiteral("Comm. error."));
  EXPECT_TRUE(clicked);
  QuitByClick();
  core::SetWaitWindows(nullptr);
}

}  // namespace
