// A port's protocol changed where the new protocol's description cannot
// give its defaults (missing, or stopping at a syntax error), and a port
// compared by such a description.
#include <QFile>
#include <algorithm>

#include "core/cp1250.h"
#include "network/tdbxml.h"
#include "params/compare.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/installation.h"
#include "params/paramwindowfill.h"
#include "params/portprotocol.h"
#include "params/protocolchoice.h"
#include "sampleconfig_test.h"
#include "support/brokenparfile.h"

using namespace params;
using namespace paramstest;

namespace {

class ProtocolDefaults : public SampleConfig {
 protected:
  void TearDown() override {
    DbStoreState() = {};
    SampleConfig::TearDown();
  }
  // A line without "=" in the second parameter: the first one is read. The
  // line number the reader gives for it.
  int breakInSecondParameter(const char *name) {
    const int line = testsupport::InsertLineAfter(dir_.filePath(QString::fromLatin1(name)), "PARAMETR ",
                                                  "  A LINE WITHOUT AN EQUALS SIGN\r", 2);
    EXPECT_GT(line, 0);
    return line;
  }
  QString syntaxMessage(const char *name, int line) {
    return QStringLiteral("Syntactic error in file ") + dir_.filePath(QString::fromLatin1(name)) +
           QStringLiteral(" at line ") + QString::number(line) + u'.';
  }
  QStringList told() const {
    QStringList t;
    for (const auto &m : dialogs_.messages) t << m.text;
    return t;
  }
  // A QX-100 record with port 1 on the given protocol, read as the editor
  // reads it.
  void loadRecord(network::TDBXML &db, const char *protocol) {
    db.Add();
    db.SetPol("VF", "MODUL", "1");
    db.SetPol("VF", "SOFTFUNKCECOM1", QString::fromLatin1(protocol));
    db.SetSevatAddr(1, 0x8001, 5, 0);
    ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
    ASSERT_GT(StationImage.PortLength[1], 0);
  }
};

// The change is refused: the port keeps its protocol, bytes and length,
// and the user is told why once.
TEST_F(ProtocolDefaults, ChangeToAProtocolWithoutWholeDefaultsLeavesThePortAsItWas) {
  struct Case {
    const char *what;
    bool broken;  // else removed
  } cases[] = {{"description with a syntax error", true}, {"description removed", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ResetImageState();
    ParamFiles.clear();
    ParamFileCount = 0;
    network::TDBXML db;
    loadRecord(db, "0009H");  // transparent
    const auto port = PortConfigBlocks[0];
    const quint16 length = StationImage.PortLength[1];
    QString expected = QStringLiteral("Protocol file not found.");
    if (c.broken)
      expected = syntaxMessage("MODBUS.PAR", breakInSecondParameter("MODBUS.PAR"));
    else
      ASSERT_TRUE(QFile::remove(dir_.filePath(QStringLiteral("MODBUS.PAR"))));
    dialogs_.messages.clear();
    EXPECT_EQ(ApplyPortProtocol(1, 0x0001, nullptr), 0x0009);
    EXPECT_EQ(GetPortProtocolId(1), 0x0009);
    EXPECT_EQ(PortConfigBlocks[0], port);
    EXPECT_EQ(StationImage.PortLength[1], length);
    EXPECT_EQ(told(), QStringList{expected});
    if (c.broken) ASSERT_TRUE(QFile::remove(dir_.filePath(QStringLiteral("MODBUS.PAR"))));
    ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/config/MODBUS.PAR"),
                            dir_.filePath(QStringLiteral("MODBUS.PAR"))));
  }
}

// Before an installation, a protocol the module does not offer is put back
// to the transparent one; when that one's description stops at an error the
// port keeps its protocol with its own bytes.
TEST_F(ProtocolDefaults, InstallationCheckKeepsAPortWhoseDefaultProtocolIsBroken) {
  network::TDBXML db;
  loadRecord(db, "0002H");  // IEC 101: not on a QX-100
  ReadModuleId = 1;
  const auto port = PortConfigBlocks[0];
  const quint16 length = StationImage.PortLength[1];
  const int line = breakInSecondParameter("TRANSP.PAR");
  ParamFiles.clear();
  ParamFileCount = 0;
  dialogs_.messages.clear();
  QStringList log;
  CheckPortProtocols([&](const QString &l) { log << l; });
  EXPECT_EQ(GetPortProtocolId(1), 0x0002);
  EXPECT_EQ(PortConfigBlocks[0], port);
  EXPECT_EQ(StationImage.PortLength[1], length);
  EXPECT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
  EXPECT_EQ(told(), QStringList{syntaxMessage("TRANSP.PAR", line)});
}

// The station's side of a port is not listed by part of its description:
// the port is left out of the comparison, as the record's side is, and the
// error is told.
TEST_F(ProtocolDefaults, ComparisonLeavesOutAPortWhoseDescriptionIsBroken) {
  core::Settings.Adresare.Sestavy = dir_.filePath(QStringLiteral("reports"));
  network::TDBXML db;
  loadRecord(db, "0001H");  // Modbus RTU
  DbStoreState().ImageFromRecord = false;
  QString error;
  ASSERT_TRUE(SaveImageToDb(false, db, nullptr, &error)) << error.toStdString();
  ASSERT_FALSE(db.GetPol("P1", "MBADRESA").isEmpty());
  ResetImageState();
  ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));  // the station read as its record
  const int line = breakInSecondParameter("MODBUS.PAR");
  ParamFiles.clear();  // as a program started with it
  ParamFileCount = 0;
  dialogs_.messages.clear();
  {
    const TParFileReports oneAction;  // as the editor compares after a read
    CompareWithDbRecord(db, 1, nullptr);
  }
  QFile f(DifferenceFilePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(core::FromCp1250(f.readAll()).toStdString(), std::string());
  EXPECT_TRUE(told().contains(syntaxMessage("MODBUS.PAR", line))) << told().join(u'\n').toStdString();
}

}  // namespace
