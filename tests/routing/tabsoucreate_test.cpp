/*
 * Runs routing::DailyUpdateCheck with a counting callback, in a temporary program directory,
 * against the stored date, the marker file and the enabling setting.
 */
#include "routing/tabsoucreate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "support/testutil.h"

using core::Settings;

TEST(RelayTableWindowCreation, ChecksForUpdatesOncePerDayOrWhenTheMarkerAsks) {
  QTemporaryDir dir;
  const QString saved = core::ProgramDir;
  core::ProgramDir = dir.path() + u'/';
  int checks = 0;
  const auto check = [&] { ++checks; };
  Settings.kPovolAktu = 1;
  Settings.kDatumAktu = 20261211;
  EXPECT_TRUE(routing::DailyUpdateCheck(20261212, check));
  EXPECT_EQ(Settings.kDatumAktu, 20261212);
  EXPECT_FALSE(routing::DailyUpdateCheck(20261212, check));  // same day
  // The stored date is already today's, so only the marker can cause this check; it is deleted so
  // that it counts once.
  testsupport::WriteFile(dir.filePath(QStringLiteral("verif_PAR.ini")), "x");
  EXPECT_TRUE(routing::DailyUpdateCheck(20261212, check));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("verif_PAR.ini"))));
  EXPECT_EQ(checks, 2);
  // Switched off, even a new day neither checks nor moves the stored date.
  Settings.kPovolAktu = 0;
  EXPECT_FALSE(routing::DailyUpdateCheck(20261213, check));
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(Settings.kDatumAktu, 20261212);
  core::ProgramDir = saved;
}
