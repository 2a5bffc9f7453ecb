// Fields of the service windows whose text is kept in the settings or sent
// to the central database as 8-bit (Windows-1250) text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

#include "controls/ui/keychar.h"
#include "core/fcfg.h"
#include "maintenance/ui/tfevidservis.h"
#include "maintenance/ui/tfexiob.h"
#include "maintenance/ui/tfqelevid.h"
#include "maintenance/ui/tfzaradsim.h"

using namespace maintenance;

namespace {

QString TextOf(QWidget *field) {
  if (auto *line = qobject_cast<QLineEdit *>(field)) return line->text();
  if (auto *memo = qobject_cast<QPlainTextEdit *>(field)) return memo->toPlainText();
  return QStringLiteral("<no text field>");
}

// A letter the code page lacks (Cyrillic zhe) is refused with the beep as it
// is typed, never stored as "?"; the Czech letters around it are taken.
TEST(EightBitFields, LettersTheCodePageCannotHoldAreRefused) {
  const core::FCFG saved = core::Settings;
  core::Settings = core::FCFG{};  // the fields start empty
  struct Case {
    const char *field;
    std::function<std::unique_ptr<QWidget>()> window;
  };
  const Case cases[] = {
      {"Memo1", [] { return std::make_unique<TfEvidServis>(); }},  // the service record's notes
      {"eSoubor", [] { return std::make_unique<TfEX_IOB>(); }},
      {"ePatch110", [] { return std::make_unique<TfEX_IOB>(); }},
      {"eFiltr", [] { return std::make_unique<TfQelEvid>(); }},
      {"eTarif", [] { return std::make_unique<TfZaradSIM>(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    const std::unique_ptr<QWidget> window = c.window();
    auto *field = window->findChild<QWidget *>(QString::fromLatin1(c.field));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(TextOf(field), QString());
    const int beeps = controls::BeepCount();
    for (QChar ch : QStringLiteral("\u010d\u0436a")) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(field, &press);
    }
    EXPECT_EQ(TextOf(field), QStringLiteral("\u010da"));
    EXPECT_EQ(controls::BeepCount(), beeps + 1);
  }
  core::Settings = saved;
}

}  // namespace
