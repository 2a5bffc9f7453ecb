// The options dialog on a real display: on every page each label, button,
// edit and group shows its text whole, and the dialog fits the screen; under
// a window manager it opens at the same place every time. With
// QX_SCREENSHOT_DIR set, each page leaves a picture of the screen there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "core/fcfg.h"
#include "core/ui/tfnastav.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::Screenshot;

TEST(PropertiesOnScreen, EveryPageShowsItsFieldsWhole) {
  const core::FCFG saved = core::Settings;
  core::SetConfigDefaults();
  core::TfNastav d;
  d.NaplnOvlPrvky();
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_TRUE(d.screen()->availableGeometry().contains(d.frameGeometry())) << "the dialog fits the screen";
  auto *pages = d.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
  ASSERT_NE(pages, nullptr);
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the page lays itself out
    const std::string page = pages->tabText(i).toStdString();
    Screenshot(QStringLiteral("properties-%1").arg(i));
    for (QWidget *w : pages->widget(i)->findChildren<QWidget *>()) {
      // The edit inside a spin box or a combo box is its parent's to size.
      if (!w->isVisible() || qobject_cast<QAbstractSpinBox *>(w->parentWidget()) ||
          qobject_cast<QComboBox *>(w->parentWidget()))
        continue;
      const std::string name =
          page + " " + w->objectName().toStdString() + " " + w->metaObject()->className();
      if (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
          qobject_cast<QComboBox *>(w)) {
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
      }
      if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        const QString text = button->text().remove(u'&');
        EXPECT_GE(button->width(), QFontMetrics(button->font()).horizontalAdvance(text) + 8) << name;
      }
      if (auto *edit = qobject_cast<QLineEdit *>(w);
          edit && !edit->text().isEmpty() && edit->echoMode() == QLineEdit::Normal) {
        EXPECT_GE(edit->width(), QFontMetrics(edit->font()).horizontalAdvance(edit->text()) + 8)
            << name << " \"" << edit->text().toStdString() << '"';
      }
      if (auto *box = qobject_cast<QGroupBox *>(w))
        EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(box->title()) + 16) << name;
    }
  }
  d.reject();
  core::Settings = saved;
}

// "&Properties" opened three times while the main window is shown: the
// dialog's frame comes up at the same place each time, the first time too,
// before the window manager has ever framed it.
TEST(PropertiesOnScreen, OpensAtTheSamePlaceEveryTime) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  const core::FCFG saved = core::Settings;
  core::SetConfigDefaults();
  core::DestroyOptionsDialog();  // a dialog never shown yet
  QWidget owner;                 // a stand-in for the main window
  owner.setWindowTitle(QStringLiteral("Quendrax"));
  owner.resize(900, 640);
  owner.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(250, 180));
  owner.show();
  ASSERT_TRUE(testsupport::ShownAndSettled(owner));
  QList<QRect> frames, insides;
  for (int opening = 1; opening <= 3; ++opening) {
    testsupport::AnswerModal<core::TfNastav>([&](core::TfNastav *d) {
      if (testsupport::ShownAndSettled(*d)) {
        frames << testsupport::ScreenFrame(*d);
        insides << d->geometry();
      }
      d->reject();
    });
    core::OptionsDialog()->DialogCinnostProgramu();
  }
  core::DestroyOptionsDialog();
  core::Settings = saved;
  ASSERT_EQ(frames.size(), 3);
  for (int i = 1; i < 3; ++i)
    EXPECT_EQ(frames[i], frames[0]) << "opening " << i + 1 << " at " << frames[i].x() << "," << frames[i].y()
                                    << ", the first at " << frames[0].x() << "," << frames[0].y();
  // Its inside in the middle of the screen.
  const QPoint off = insides[0].center() - QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
}

}  // namespace
