/*
 * Types keys into the form's memo and reads the other end of a pseudo-terminal to check the bytes
 * sent, then checks the erase button and what the form's destruction leaves behind.
 */
#include "link/ui/tfkomunform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/fcfg.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "support/ptypair.h"
#include "support/scripteddialogs.h"

using namespace qlink;

TEST(TfKomunForm, TypedKeyGoesOutAsOneRawByte) {
  QTemporaryDir dir;
  SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
  core::Settings = core::FCFG{};
  testsupport::ScriptedDialogs dialogs;
  testsupport::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  {
    // The inner block ends the form's life before the checks on fKomun and the log below.
    TfKomunForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("fKomun"));
    ASSERT_EQ(fKomun, form.Komun());
    // The path must be set before ApplyPortSettings, after which the port has to be connected.
    fKomun->com->SetDevicePath(pty.devicePath());
    ApplyPortSettings(false);
    ASSERT_TRUE(fKomun->com->Connected());
    QTest::keyClick(form.Memo1, Qt::Key_Z, Qt::NoModifier);
    EXPECT_EQ(pty.readExactly(1), QByteArray("z"));
    // A Czech letter goes as its Windows-1250 byte (c caron is E8).
    QTest::sendKeyEvent(QTest::Click, form.Memo1, Qt::Key_unknown, QString(QChar(0x10D)), Qt::NoModifier);
    EXPECT_EQ(pty.readExactly(1), QByteArray("\xE8", 1));
    // The erase button empties the capture.
    EXPECT_FALSE(fKomun->FlagCom.isEmpty());
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_TRUE(fKomun->DataComKomun.isEmpty());
    EXPECT_TRUE(fKomun->FlagCom.isEmpty());
  }
  // Destroying the form must reset the global pointer, or it would dangle.
  EXPECT_EQ(fKomun, nullptr);
  QFile log(LogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().trimmed().endsWith("Quit program"));
  // Settings is global, so defaults are put back for later tests.
  core::Settings = core::FCFG{};
  ResetState();
}
