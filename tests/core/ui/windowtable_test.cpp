/*
 * Checks how the startup windows are built from a table of rows, each with a number, an object
 * name, a factory and a flag for translation. A recording helper supplies the factories and the
 * translator and writes each create, translate and destroy into one list of steps, so a test can
 * compare the whole order at once. The last test stands apart and checks the texts of the start
 * window before and after its setters run.
 */
#include "core/ui/windowtable.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "core/translate.h"
#include "core/ui/startwindow.h"

using namespace core;

namespace {

// The functions it hands out capture this, so a Trace must outlive the StartupWindows and the
// widgets made from it; the tests declare it first.
struct Trace {
  QStringList steps;
  std::function<QWidget *()> make(int n, bool fail = false) {
    return [this, n, fail]() -> QWidget * {
      // The step is recorded before a failure is played, so a row whose window could not be made
      // still shows its "create" step.
      steps.append(QStringLiteral("create %1").arg(n));
      if (fail) return nullptr;
      auto *w = new QWidget;
      QObject::connect(w, &QObject::destroyed,
                       [this, n] { steps.append(QStringLiteral("destroy %1").arg(n)); });
      return w;
    };
  }
  StartupWindows::Translator translator() {
    return [this](QWidget *w) { steps.append(QStringLiteral("translate ") + w->objectName()); };
  }
};

}  // namespace

TEST(StartupWindowTable, MainWindowIsTranslatedAfterTheNinthAndTheRestRightAfterCreation) {
  Trace t;
  const StartupWindow rows[] = {
      {1, "Kestun", t.make(1), true},          {2, "fWaitDlg", t.make(2), false},
      {9, "fPridatNStanic", t.make(9), false}, {10, "fUniBc", t.make(10), true},
      {11, "fStan", t.make(11, true), true},   {13, "VybSit", t.make(13), false},
      {16, "fKomun", t.make(16), true},
  };
  {
    StartupWindows windows(rows, t.translator());
    windows.createAll();
    EXPECT_EQ(windows.mainWindow()->objectName(), QStringLiteral("Kestun"));
    // Seven rows, six windows: row 11 returned null, so it is neither listed, translated nor
    // destroyed.
    EXPECT_EQ(windows.windows().size(), 6);
    // The marker separates what createAll did from what the destructor does at the closing brace,
    // where the windows go in reverse order of creation.
    t.steps.append(QStringLiteral("--"));
  }
  EXPECT_EQ(t.steps.join(u", "),
            QStringLiteral(
                "create 1, create 2, create 9, translate Kestun, create 10, translate fUniBc, create 11, "
                "create 13, create 16, translate fKomun, --, destroy 16, destroy 13, destroy 10, destroy 9, "
                "destroy 2, destroy 1"));
}

TEST(StartupWindowTable, WithFewerWindowsTheMainWindowIsTranslatedWhereTheRuleWouldPutIt) {
  Trace early;
  const StartupWindow onlyEarly[] = {{1, "Kestun", early.make(1), true},
                                     {5, "fMaskEdit", early.make(5), false}};
  // The temporary dies at the end of this statement and adds its destroy steps, which is why only
  // the first three steps are compared.
  StartupWindows(onlyEarly, early.translator()).createAll();
  EXPECT_EQ(early.steps.mid(0, 3).join(u", "), QStringLiteral("create 1, create 5, translate Kestun"));

  Trace late;
  const StartupWindow withLater[] = {{1, "Kestun", late.make(1), true}, {12, "fMonCom", late.make(12), true}};
  StartupWindows(withLater, late.translator()).createAll();
  EXPECT_EQ(late.steps.mid(0, 4).join(u", "),
            QStringLiteral("create 1, translate Kestun, create 12, translate fMonCom"));
}

TEST(StartupWindowTable, WindowsGoneBeforeTheEndAreSkipped) {
  Trace t;
  const StartupWindow rows[] = {{1, "Kestun", t.make(1), true}, {2, "fWaitDlg", t.make(2), false}};
  StartupWindows windows(rows, t.translator());
  windows.createAll();
  // Position 1 is window 2. It records its own destruction here, so a second "destroy 2" would
  // mean that destroyAll had touched a deleted widget.
  delete windows.windows().at(1);
  windows.destroyAll();
  EXPECT_EQ(t.steps.count(QStringLiteral("destroy 2")), 1);
  EXPECT_EQ(t.steps.last(), QStringLiteral("destroy 1"));
}

TEST(StartWindow, ShowsItsDesignedTexts) {
  ReleaseTranslation();
  TfStart start;
  EXPECT_EQ(start.objectName(), QStringLiteral("fStart"));
  EXPECT_EQ(start.windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(start.findChild<QLabel *>(QStringLiteral("labName"))->text(), QStringLiteral("Quendrax"));
  EXPECT_EQ(start.findChild<QLabel *>(QStringLiteral("labProgress"))->text(),
            QStringLiteral("Initializing program"));
  EXPECT_EQ(start.findChild<QLabel *>(QStringLiteral("labVersion"))->text(), QStringLiteral("Version X.XX"));
  start.setVersionText(QStringLiteral("Version 1.00"));
  start.setProgressText(QStringLiteral("Loading network"));
  EXPECT_EQ(start.findChild<QLabel *>(QStringLiteral("labVersion"))->text(), QStringLiteral("Version 1.00"));
  EXPECT_EQ(start.findChild<QLabel *>(QStringLiteral("labProgress"))->text(),
            QStringLiteral("Loading network"));
}
