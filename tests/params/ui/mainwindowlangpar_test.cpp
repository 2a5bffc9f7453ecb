// The main window reads the word partners of Lang.par when it starts and
// frees them when it goes; a module table it cannot read is told once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "network/networkmodel.h"
#include "network/ui/kestunfixture.h"
#include "params/moduletable.h"
#include "params/networkmoduleinfo.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"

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

// A missing ListMod.PAR is told by its reader, with its path; one that does
// not read to its end with its path and the line it stopped at, never as a
// missing file. Either way one box.
TEST(MainWindowModuleTable, AModuleTableThatCannotBeReadIsToldOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString konfig = dir.filePath(S("KONFIG"));
  QDir().mkpath(konfig);
  testsupport::WriteFile(dir.filePath(S("Tavrim.ini")), (S("AdresarKONFIG=") + konfig + u'\n').toUtf8());
  core::SetConfigFolder(dir.path());
  params::InstallNetworkModuleInfo();
  const struct {
    const char *name;
    QByteArray file;  // empty: none
    QString box;
  } cases[] = {
      {"missing", {}, S("File not found ") + konfig + S("/ListMod.PAR.")},
      {"broken", "MODUL\n MODNAME=T; IDMOD=7\nEND\n",
       S("Syntactic error in file ") + konfig + S("/ListMod.PAR at line 2.")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(konfig + S("/ListMod.PAR"));
    if (!c.file.isEmpty()) testsupport::WriteFile(konfig + S("/ListMod.PAR"), c.file);
    params::ParamFiles.clear();  // a loaded file of that name would be taken as it is
    params::ParamFileCount = 0;
    testsupport::ScriptedDialogs dialogs;
    network::TKestun window;
    QStringList texts = dialogs.texts();
    EXPECT_EQ(texts, QStringList{c.box});
  }
  network::SetNetworkModuleInfo(nullptr);
  params::ClearModuleTable();
  params::ParamFiles.clear();
  params::ParamFileCount = 0;
  core::SetConfigFolder(QString());
  core::SetConfigDefaults();
}
