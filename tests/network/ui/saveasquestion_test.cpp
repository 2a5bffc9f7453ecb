// Network > Save as with the real file dialog and message boxes: a name of
// an existing file is asked about once, by the program's own question, which
// names the whole path of the file that will be written. A dialog of a folder
// a fresh install has not made yet opens in the program folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/ui/widgetdialoghost.h"
#include "network/tdbxml.h"
#include "network/ui/kestunfixture.h"
#include "support/modalanswer.h"

namespace {

using testsupport::S;

class SaveAsQuestion : public kestuntest::NetworkWindowTest {
 protected:
  void SetUp() override {
    NetworkWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(WriteNetworkAndSettings(
        S("Walk.DBR"), kestuntest::RadioAndCableNetwork(),
        S("AdresarDBF=") + dir.path() + S("\nAdresarARET=") + dir.filePath(S("ARET")) + u'\n'));
    ASSERT_NO_FATAL_FAILURE(StartWindow(w));
    ASSERT_TRUE(w->NetworkOpen());
    previous = core::SetDialogHost(&host);
  }
  void TearDown() override {
    core::SetDialogHost(previous);
    w.reset();
    NetworkWindowTest::TearDown();
  }
  // Save as, the name typed into the real dialog; the questions that came,
  // each answered with Answer.
  QStringList SaveAs(const QString &typed, QMessageBox::StandardButton answer) {
    testsupport::EveryMessageBox boxes(answer);
    testsupport::AnswerModal<QFileDialog>(
        [typed](QFileDialog *d) {
          auto *name = d->findChild<QLineEdit *>(S("fileNameEdit"));
          ASSERT_TRUE(name);
          name->clear();
          QTest::keyClicks(name, typed);
          QTest::keyClick(name, Qt::Key_Return);
          if (d->isVisible()) d->reject();
        },
        30000);
    w->findChild<QAction *>(S("MUlozitJako"))->trigger();
    return boxes.texts;
  }
  static int Records(const QString &file) {
    network::TDBXML db;
    db.SetTableName(file);
    db.SetActive(true);
    return db.Count();
  }

  core::WidgetDialogHost host;
  core::DialogHost *previous = nullptr;
  std::unique_ptr<network::TKestun> w;
};

}  // namespace

TEST_F(SaveAsQuestion, AnExistingFileIsAskedAboutOnceByItsWholePath) {
  const struct {
    const char *typed, *file;
    QMessageBox::StandardButton answer;
  } cases[] = {
      {"Other", "Other.DBR", QMessageBox::No},
      {"Other", "Other.DBR", QMessageBox::Yes},
      {"walk.v2", "walk.v2.DBR", QMessageBox::Yes},
      {"Third.DBR", "Third.DBR", QMessageBox::Yes},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.answer == QMessageBox::Yes ? " Yes" : " No"));
    const QString file = dir.filePath(QString::fromLatin1(c.file));
    QFile::remove(file);
    ASSERT_TRUE(testnet::WriteNetwork(file, {{S("X"), S("Xray"), 99}}));
    const QString before = core::Settings.AktuDbf;
    const QStringList asked = SaveAs(QString::fromLatin1(c.typed), c.answer);
    EXPECT_EQ(asked.join(u'|').toStdString(),
              (S("File ") + file + S(" exists. Overwrite anyway?")).toStdString());
    if (c.answer == QMessageBox::Yes) {
      EXPECT_EQ(core::Settings.AktuDbf, file);
      EXPECT_EQ(Records(file), 5);
    } else {
      EXPECT_EQ(core::Settings.AktuDbf, before);
      EXPECT_EQ(Records(file), 1);
    }
  }
}

// The user saves the network under another name in the database folder and
// gives up; then picks an ARET file, whose folder is not there yet.
TEST_F(SaveAsQuestion, TheDialogOfAMissingFolderOpensInTheProgramFolderNotWhereTheLastWasLeft) {
  ASSERT_FALSE(QFileInfo::exists(dir.filePath(S("ARET"))));
  testsupport::AnswerModal<QFileDialog>([](QFileDialog *d) { d->reject(); }, 30000);
  w->findChild<QAction *>(S("MUlozitJako"))->trigger();
  QString opened;
  testsupport::AnswerModal<QFileDialog>(
      [&opened](QFileDialog *d) {
        opened = QFileInfo(d->directory().absolutePath()).canonicalFilePath();
        d->reject();
      },
      30000);
  w->findChild<QAction *>(S("MSouborARET"))->trigger();
  EXPECT_EQ(opened.toStdString(), QFileInfo(core::ProgramDir).canonicalFilePath().toStdString());
  EXPECT_NE(opened.toStdString(), QFileInfo(dir.path()).canonicalFilePath().toStdString());
}
