// The options dialog on a real display: on every page each label, button,
// edit and group shows its text whole, and the dialog fits the screen. With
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
#include "support/realpointer.h"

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
    QTest::qWait(50);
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

}  // namespace
