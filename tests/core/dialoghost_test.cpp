#include "core/dialoghost.h"

#include <gtest/gtest.h>

#include "support/scripteddialogs.h"

using namespace core;

TEST(DialogHost, ScriptedAnswersAreTakenInOrderAndRecorded) {
  testsupport::ScriptedDialogs d;
  d.answerMessage(mbNo);
  d.answerFile(QStringLiteral("/tmp/x.xml"));
  MessageRequest r;
  r.kind = MsgKind::Question;
  r.text = QStringLiteral("Continue?");
  r.buttons = mbYes | mbNo;
  r.defaultButton = mbYes;
  EXPECT_EQ(MessageBox(r), mbNo);
  EXPECT_EQ(MessageBox(r), mbYes);  // script used up: the default answer
  EXPECT_EQ(FileDialog({}), QStringLiteral("/tmp/x.xml"));
  ASSERT_EQ(d.messages.size(), 2);
  EXPECT_EQ(d.messages[0].text, QStringLiteral("Continue?"));
}

TEST(DialogHost, WithoutHostTheDefaultAnswerIsTaken) {
  DialogHost *old = SetDialogHost(nullptr);
  MessageRequest r;
  r.buttons = mbOk | mbCancel;
  r.defaultButton = mbCancel;
  EXPECT_EQ(MessageBox(r), mbCancel);
  EXPECT_TRUE(FileDialog({}).isEmpty());
  SetDialogHost(old);
}

// A name saved without the chosen filter's ending gets it, so that the
// dialog that opens it again lists it.
TEST(DialogHost, ASavedNameWithoutAnEndingGetsTheChosenFiltersOne) {
  const struct {
    const char *typed, *filter, *chosen, *saved;
  } cases[] = {
      {"/d/Walk2", "*.DBR (*.DBR *.dbr)", "", "/d/Walk2.DBR"},
      {"/d/Walk2.DBR", "*.DBR (*.DBR *.dbr)", "", "/d/Walk2.DBR"},
      {"/d/Walk2.dbr", "*.DBR (*.DBR *.dbr)", "", "/d/Walk2.dbr"},
      {"/d/Walk2.dbr", "*.DBR (*.DBR)", "", "/d/Walk2.dbr"},        // the ending in other case
      {"/d/walk.v2", "*.DBR (*.DBR *.dbr)", "", "/d/walk.v2.DBR"},  // a dot of the name's own
      {"/d/walk.v2", "*.DBR (*.DBR *.dbr)", "*.DBR (*.DBR *.dbr)", "/d/walk.v2.DBR"},
      {"/d/plant.2024.11", "*.da4 (*.da4)", "", "/d/plant.2024.11.da4"},
      {"/d/qx-1.2", "*.zip", "", "/d/qx-1.2.zip"},
      {"/d/notes.log", "*.txt (*.txt);;* (*)", "", "/d/notes.log.txt"},
      {"/d/notes.log", "*.txt (*.txt);;* (*)", "* (*)", "/d/notes.log"},
      {"/d/notes.log", "*.* (*)", "", "/d/notes.log"},
      // An ending another offered filter lists stays: the caller writes that form.
      {"/d/vf.xrf", "*.rf (*.rf);;*.xrf (*.xrf)", "*.rf (*.rf)", "/d/vf.xrf"},
      {"/d/vf.v2", "*.rf (*.rf);;*.xrf (*.xrf)", "*.xrf (*.xrf)", "/d/vf.v2.xrf"},
      {"/d/notes", "*.txt (*.txt);;* (*)", "", "/d/notes.txt"},
      {"/d/notes", "*.txt (*.txt);;* (*)", "* (*)", "/d/notes"},  // all files chosen
      {"/d/notes", "Text files (*.txt);;All files (*)", "All files (*)", "/d/notes"},
      {"/d/notes", "Text files (*.txt);;All files (*)", "Text files (*.txt)", "/d/notes.txt"},
      {"/d/notes", "*.* (*)", "", "/d/notes"},
      {"/d/inst", "*.zip", "", "/d/inst.zip"},  // patterns without a name
      {"/d/net", "NET.a* (NET.a*)", "", "/d/net"},
      {"/d/Walk2.", "*.DBR (*.DBR)", "", "/d/Walk2.DBR"},
      {"/d.x/Walk2", "*.DBR (*.DBR)", "", "/d.x/Walk2.DBR"},  // a dot in the folder is not an ending
      {"Walk2", "*.ANA (*.ANA)", "", "Walk2.ANA"},
  };
  testsupport::ScriptedDialogs d;
  for (const auto &c : cases) {
    d.answerFile(QString::fromUtf8(c.typed), QString::fromUtf8(c.chosen));
    FileRequest r;
    r.mode = FileRequest::Save;
    r.filter = QString::fromUtf8(c.filter);
    EXPECT_EQ(FileDialog(r).toStdString(), c.saved) << c.typed << " " << c.filter << " " << c.chosen;
  }
  // Opening takes the name as it is.
  d.answerFile(QStringLiteral("/d/Walk2"));
  FileRequest open;
  open.filter = QStringLiteral("*.DBR (*.DBR *.dbr)");
  EXPECT_EQ(FileDialog(open), QStringLiteral("/d/Walk2"));
}

// The settings file is 8-bit: a kept path it cannot hold is refused with a
// word at the choice, never stored as "????".
TEST(DialogHost, AKeptPathTheCodePageCannotHoldIsRefused) {
  const struct {
    const char *chosen;
    bool kept;
  } cases[] = {
      {"/tmp/Walk.DBR", true},
      {"/tmp/Síť Žďár.DBR", true},  // Czech letters are in the code page
      {"/tmp/€ – „x“.rf", true},
      {"", true},  // Cancel stays a Cancel, without a word
      {"/tmp/Сеть.DBR", false},
      {"/tmp/тест.rf", false},
      {"/tmp/Сеть/walk.DBR", false},          // the folder too
      {"/tmp/a\xF0\x9F\x98\x80.DBR", false},  // a surrogate pair
      {"/tmp/ñ.DBR", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.chosen);
    testsupport::ScriptedDialogs d;
    const QString chosen = QString::fromUtf8(c.chosen);
    d.answerFile(chosen);
    EXPECT_EQ(KeptFileDialog({}), c.kept ? chosen : QString());
    if (c.kept) {
      EXPECT_TRUE(d.messages.isEmpty());
    } else {
      ASSERT_EQ(d.messages.size(), 1);
      EXPECT_EQ(d.messages[0].kind, MsgKind::Error);
      EXPECT_EQ(d.messages[0].text,
                QStringLiteral("The name ") + chosen +
                    QStringLiteral(" holds characters this program cannot store; rename the "
                                   "file or choose another."));
    }
  }
}
