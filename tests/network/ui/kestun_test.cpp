#include "network/ui/kestun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "core/settingsfile.h"

TEST(MainWindow, ReadsTheSettingsOnCreationAndWritesThemWhenDestroyed) {
  QTemporaryDir dir;
  core::SetConfigFolder(dir.path());
  const QString ini = dir.filePath(QStringLiteral("Tavrim.ini"));
  {
    network::TKestun w;
    EXPECT_EQ(w.objectName(), QStringLiteral("Kestun"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quendrax"));
    EXPECT_EQ(network::Kestun, &w);
    EXPECT_TRUE(QFile::exists(ini));  // first start writes the file
    QFile::remove(ini);
  }
  EXPECT_EQ(network::Kestun, nullptr);
  EXPECT_TRUE(QFile::exists(ini));  // written again at the end
  core::SetConfigFolder(QString());
}
