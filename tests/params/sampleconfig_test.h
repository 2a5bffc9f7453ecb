#pragma once
// The sample configuration set copied into a configuration folder of the
// test's own, its module table loaded, and the station image cleared.

#include <QDir>
#include <QFile>

#include "network/networkfixture.h"
#include "network/stationtables.h"
#include "params/stationimage.h"
#include "parfiles_test.h"
#include "support/sourcedir.h"

namespace paramstest {

class SampleConfig : public ParFolder {
 protected:
  void SetUp() override {
    ParFolder::SetUp();
    const QDir from(qxtest::SourcePath("/data/config"));
    for (const QString &name : from.entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(from.filePath(name), dir_.filePath(name)));
    params::TVlastnostiPar state;
    ASSERT_TRUE(params::LoadModuleTable(state));
    params::ResetImageState();
  }
  void TearDown() override {
    params::ResetImageState();
    // Several of these tests keep the network file as plain XML; the program
    // always writes it zipped, and so must the tests after them.
    testnet::FreshNetworkState();
    ParFolder::TearDown();
  }
  // The file index of a loaded description file.
  int fileOf(const char *name) {
    int index = 0;
    EXPECT_TRUE(
        params::FindOrLoadParFile(dir_.filePath(QString::fromLatin1(name)), params::ModuleParFile, index));
    return index;
  }
  static void setModule(quint8 id) { params::BasicConfigBlock[params::ModuleTypeIdByte - 1] = id; }
};

}  // namespace paramstest
