// The main window reads the word partners of Lang.par when it starts and
// frees them when it goes.
#include <gtest/gtest.h>

#include <QDir>

#include "network/networkmodel.h"
#include "network/ui/kestunfixture.h"
#include "params/networkmoduleinfo.h"
#include "params/parfile.h"

using testsupport::S;

TEST(MainWindowLangPar, ReadAtStartAndFreedAtShutdown) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString konfig = dir.filePath(S("KONFIG"));
  QDir().mkpath(konfig);
  testsupport::WriteFile(konfig + S("/Lang.par"), "RADEK LINE\r\nHEXA HEX\r\n");
  testsupport::WriteFile(dir.filePath(S("Tavrim.ini")), (S("AdresarKONFIG=") + konfig + u'\n').toUtf8());
  core::SetConfigFolder(dir.path());
  params::InstallNetworkModuleInfo();
  params::FreeLangPar();
  {
    testsupport::ScriptedDialogs dialogs;  // ListMod.PAR is missing: its message is answered
    network::TKestun window;
    EXPECT_EQ(params::LangParWord(S("RADEK")), S("LINE"));
    EXPECT_EQ(params::LangParKeys.size(), 2);
  }
  EXPECT_TRUE(params::LangParKeys.isEmpty());
  EXPECT_TRUE(params::LangParTexts.isEmpty());
  network::SetNetworkModuleInfo(nullptr);
  core::SetConfigFolder(QString());
  core::SetConfigDefaults();
}
