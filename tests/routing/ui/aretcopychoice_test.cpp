// A saved ARET copy chosen with the main window's "ARET:" item: one the map
// cannot show is refused by name, and the links shown stay as they were.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>

#include "core/fcfg.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/linklayer.h"
#include "routing/aretfile.h"
#include "routing/ui/tfdretab.h"

namespace {

using testsupport::S;

class AretCopyChoice : public kestuntest::NetworkWindowTest {
 protected:
  void TearDown() override {
    w.reset();
    network::TKestun::SetAretLinkSource({});
    NetworkWindowTest::TearDown();
  }
  QAction *Item(const char *name) { return w->findChild<QAction *>(S(name)); }
  bool LineShown() {
    const network::TMapLine *line = w->LinkLine(S("spoj00010002"));
    return line && !line->isHidden();
  }
  std::unique_ptr<network::TKestun> w;
};

}  // namespace

TEST_F(AretCopyChoice, CopyTheMapCannotShowIsRefusedAndTheShownLinksStay) {
  ASSERT_NO_FATAL_FAILURE(WriteNetworkAndSettings(S("aret.DBR"), kestuntest::RadioAndCableNetwork(),
                                                  S("AdresarARET=") + dir.path() + u'\n'));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  network::InstallStationTablesView();  // as the program's start does
  routing::InstallAretEntries();
  const QString cop = dir.filePath(S("aret.COP"));

  // A copy the map shows: A and B hear each other.
  const QString good = dir.filePath(S("aret.a01"));
  testsupport::WriteFile(good,
                         "TRACE ALL\r\n"
                         "LOG 1,Unknown=0,Changes=0,Age=0\r\n"
                         "  1:0:0:0,  2:2:2:61\r\n"
                         "LOG 2,Unknown=0,Changes=0,Age=0\r\n"
                         "  2:0:0:0,  1:1:1:63\r\n");
  Item("MZobrAuto")->trigger();
  dialogs.answerFile(good);
  Item("MSouborARET")->trigger();
  ASSERT_TRUE(LineShown());
  ASSERT_EQ(Item("MSouborARET")->text(), S("ARET: aret.a01"));
  const QByteArray shown = testsupport::ReadAll(cop);

  QByteArray manyLines = "TRACE ALL\r\n";
  for (qsizetype i = 0; i < routing::MaxAretLines; ++i) manyLines += "LOG 1,x\r\n";
  const struct {
    const char *what;
    QByteArray content;
    QString reason;
  } cases[] = {
      {"a line past any table", "TRACE ALL\r\nLOG 1,x\r\n" + QByteArray(20000, '1') + "\r\n",
       S("Line 3 is too long.")},
      {"more lines than 255 stations give", manyLines, S("More lines than")},
      {"larger than any network's file", QByteArray(routing::MaxAretFileSize + 1, '\n'),
       S("File too large.")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString wrong = dir.filePath(S("aret.a02"));
    testsupport::WriteFile(wrong, c.content);
    dialogs.answerFile(wrong);
    const qsizetype boxes = dialogs.messages.size();
    Item("MSouborARET")->trigger();
    ASSERT_EQ(dialogs.messages.size(), boxes + 1) << "the user is told";
    EXPECT_TRUE(dialogs.messages.last().text.startsWith(S("aret.a02: ")))
        << dialogs.messages.last().text.toStdString();
    EXPECT_TRUE(dialogs.messages.last().text.contains(c.reason))
        << dialogs.messages.last().text.toStdString();
    EXPECT_EQ(Item("MSouborARET")->text(), S("ARET: aret.a01"));
    EXPECT_EQ(core::Settings.AktuAret, good);
    EXPECT_EQ(testsupport::ReadAll(cop), shown);
    EXPECT_TRUE(LineShown());
  }
}

// The chosen ARET file is copied again whenever the menus are set up (here:
// another network type picked). A copy that cannot be written is told, once
// while it keeps failing, and again after a copy that worked.
TEST_F(AretCopyChoice, AFailedCopyOfTheChosenFileIsToldOnce) {
  const QString chosen = dir.filePath(S("aret.a01"));
  testsupport::WriteFile(chosen, "TRACE ALL\r\nLOG 1,Unknown=0,Changes=0,Age=0\r\n  1:0:0:0,  2:2:2:61\r\n");
  ASSERT_NO_FATAL_FAILURE(
      WriteNetworkAndSettings(S("aret.DBR"), kestuntest::RadioAndCableNetwork(),
                              S("AdresarARET=") + dir.path() + S("\nAktuARET=") + chosen + u'\n'));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  network::InstallStationTablesView();
  routing::InstallAretEntries();
  const QString cop = dir.filePath(S("aret.COP"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(S("aret.COP")));  // in the copy's way

  auto *type = w->findChild<QComboBox *>(S("cTypSite"));
  const auto pickAnotherType = [&] {
    type->setFocus();
    QTest::keyClick(type, type->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
  };
  const auto told = [&] {
    QStringList t;
    for (const auto &m : std::as_const(dialogs.messages)) t << m.text.section(u'\n', 0, 0);
    dialogs.messages.clear();
    return t;
  };
  const QStringList once{S("Save error ") + cop};
  pickAnotherType();
  EXPECT_EQ(told(), once);
  pickAnotherType();
  EXPECT_EQ(told(), QStringList());  // still failing: not told again

  ASSERT_TRUE(QDir(cop).removeRecursively());
  pickAnotherType();
  EXPECT_EQ(told(), QStringList());
  EXPECT_TRUE(testsupport::ReadAll(cop).startsWith("TRACE ALL\r\n"));

  ASSERT_TRUE(QFile::remove(cop));
  ASSERT_TRUE(QDir(dir.path()).mkdir(S("aret.COP")));
  pickAnotherType();
  EXPECT_EQ(told(), once);
}
