// The editor's configuration files: layouts, round trips through the
// import masks, and files that must change nothing.
#include "params/paramimport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

#include "core/obecunit.h"
#include "network/tdbxml.h"
#include "network/xmltree.h"
#include "params/bcblock_test.h"
#include "params/bcstorage.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/paramformat.h"
#include "params/paramwindowfill.h"
#include "params/portprotocol.h"
#include "params/sampleconfig_test.h"
#include "params/seznamparametru.h"
#include "support/testutil.h"
#include "support/xmledit.h"

using namespace params;

namespace {

using testsupport::H;

class ParamImport : public paramstest::SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    // A CIO parameter in each block and a basic one that may not be imported.
    QFile par(dir_.filePath(QStringLiteral("QX300B.PAR")));
    ASSERT_TRUE(par.open(QIODevice::Append));
    par.write(
        "\r\nPARAMETR CIOREZIM;\r\n  TEXT=CIO; TEXT_E=CIO mode;\r\n"
        "  POZICE=80; FORMAT=DEC; EDIT=LINE; OKNO=CIO; INIT=3;\r\nEND\r\n"
        "\r\nPARAMETR CIOEXT;\r\n  TEXT=CIO ext; TEXT_E=CIO extended;\r\n"
        "  ZDROJ=N; POZICE=5; FORMAT=DEC; EDIT=LINE; OKNO=CIO; INIT=4;\r\nEND\r\n"
        "\r\nPARAMETR NOIMP;\r\n  TEXT=Kept; TEXT_E=Kept;\r\n"
        "  POZICE=81; FORMAT=DEC; EDIT=LINE; IMPORT=0; INIT=5;\r\nEND\r\n");
    par.close();
    network::TDBXML rec;
    rec.SetActive(true);
    rec.Add();
    rec.SetPol("VF", "MODUL", "24");
    rec.SetPol("VF", "ADRUNI", "4711");
    rec.SetSevatAddr(1, 0x8001, 5, 0);
    ASSERT_TRUE(LoadImageFromDb(rec, false, nullptr));
    StationImage.BasicLength = 130;
    StationImage.ExtendedLength = 20;
    for (int i = 0; i < 20; ++i) ExtendedConfigBlock[size_t(i)] = quint8(0x40 + i);
  }

  // Every byte that the import must leave alone is compared.
  struct Image {
    TConfigBlockBytes basic, ext;
    TPortConfigBlocks ports;
    quint16 basicLen, extLen;
    bool operator==(const Image &) const = default;
  };
  static Image image() {
    return {BasicConfigBlock, ExtendedConfigBlock, PortConfigBlocks, StationImage.BasicLength,
            StationImage.ExtendedLength};
  }
  static QByteArray rfFile() {
    QByteArray file;
    QString error;
    EXPECT_TRUE(BuildRfFile(file, &error)) << error.toStdString();
    return file;
  }
  QString frequency() {
    TEditPar *p = FindParam(fileOf("QX300B.PAR"), QStringLiteral("KMITOCET"));
    QString text;
    ParamStoreText(*p, text);
    return text.trimmed();
  }
  void setFrequency(const char *khz) {
    SetParamFromText(*FindParam(fileOf("QX300B.PAR"), QStringLiteral("KMITOCET")), fileOf("QX300B.PAR"),
                     QString::fromLatin1(khz));
  }
  QString path(const char *name) { return dir_.filePath(QString::fromLatin1(name)); }

  // The routes and the SMS alarm shown on the Ethernet page; their file.
  int routesAndAlarmOnEthPage() {
    const int file = fileOf("QX300B.PAR");
    FindParam(file, QStringLiteral("TRASY"))->okno = oETH0;
    FindParam(file, QStringLiteral("SMSALARM"))->okno = oETH0;
    return file;
  }
  // A block configuration built as the editor builds it, from "NAME_Mx=value"
  // pairs, one list per parameter.
  static TStanConfData ethBlock(int file, quint16 type, const QList<QStringList> &members) {
    TStanConfData d;
    d.SetBcType(type);
    d.SetBcMainId(1);
    d.SetBcSubsId(0);
    EXPECT_TRUE(d.PreassignPar(file, true));
    for (QStringList pairs : members)
      EXPECT_TRUE(d.SetParam1(pairs.first().section(u'=', 0, 0).section(u'_', 0, 1), true, &pairs))
          << pairs.join(u' ').toStdString();
    EXPECT_TRUE(d.AddFrame());
    return d;
  }
  static void holdEthBlocks(int file, const TStanConfData &routes, const TStanConfData &alarm) {
    ClearBcInfo(BcInfo);
    BcInfo.DataBC = {routes, alarm};
    BcInfo.IdxRam = {file, file};
  }
};

TEST(RfRecord, PacksWithAZeroSumAndUnpacksOnlyWholeGoodRecords) {
  TConfigBlockBytes block{};
  EXPECT_EQ(PackRfRecord(block, 0).toHex(), "aa0056");
  for (int i = 0; i < 255; ++i) block[size_t(i)] = quint8(i * 7);
  const QByteArray full = PackRfRecord(block, 255);
  ASSERT_EQ(full.size(), 258);
  QByteArray data;
  ASSERT_TRUE(UnpackRfRecord(full, 0, data));
  EXPECT_EQ(data, full.mid(2, 255));
  QByteArray broken = full;
  broken[100] = char(broken[100] ^ 1);
  EXPECT_FALSE(UnpackRfRecord(broken, 0, data));
  EXPECT_FALSE(UnpackRfRecord(full.left(257), 0, data));  // cut short
  EXPECT_FALSE(UnpackRfRecord(H("ab0055"), 0, data));     // no 0xAA
}

TEST_F(ParamImport, RfFileLaysOutItsTwoRecordSlots) {
  struct Case {
    quint16 l1, l2;
    int second, size;
  } cases[] = {{100, 20, 254, 508}, {252, 10, 255, 255 + 254}, {30, 255, 254, 254 + 258}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.l1);
    StationImage.BasicLength = c.l1;
    StationImage.ExtendedLength = c.l2;
    const QByteArray file = rfFile();
    EXPECT_EQ(file.size(), c.size);
    QByteArray basic, ext;
    ASSERT_TRUE(UnpackRfRecord(file, 0, basic));
    ASSERT_TRUE(UnpackRfRecord(file, c.second, ext));
    EXPECT_EQ(basic.size(), c.l1);
    EXPECT_EQ(ext.size(), c.l2);
  }
  StationImage.BasicLength = 300;  // more than a record holds
  QByteArray file;
  QString error;
  EXPECT_FALSE(BuildRfFile(file, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(ParamImport, RfImportTakesTheBasicWindowsBytesAndTheWholeExtendedBlock) {
  BasicConfigBlock[79] = 9;  // CIOREZIM
  BasicConfigBlock[80] = 9;  // NOIMP
  const QByteArray file = rfFile();
  const QString freq = frequency();
  setFrequency("440000");
  BasicConfigBlock[79] = 1;
  BasicConfigBlock[80] = 1;
  ExtendedConfigBlock.fill(0);
  QString error;
  ASSERT_EQ(ImportRfBytes(file, TRfKind::Basic, &error), TImportResult::Imported) << error.toStdString();
  EXPECT_EQ(frequency(), freq);
  EXPECT_EQ(BasicConfigBlock[79], 1);  // a CIO parameter: not the basic window's
  EXPECT_EQ(BasicConfigBlock[80], 1);  // may not be imported
  EXPECT_EQ(ExtendedConfigBlock[0], 0x40);
  EXPECT_EQ(ExtendedConfigBlock[19], 0x53);
  EXPECT_EQ(StationImage.BasicLength, 130);

  // A 255-byte file ends inside the first record's slot: its record alone.
  setFrequency("440000");
  ExtendedConfigBlock.fill(0);
  ASSERT_EQ(ImportRfBytes(file.left(255), TRfKind::Basic, &error), TImportResult::Imported)
      << error.toStdString();
  EXPECT_EQ(frequency(), freq);
  EXPECT_EQ(ExtendedConfigBlock[0], 0);
}

TEST_F(ParamImport, OldRawRfSetsTheBasicLengthUpTo254Bytes) {
  for (int size : {200, 254}) {
    SCOPED_TRACE(size);
    QByteArray raw(reinterpret_cast<const char *>(BasicConfigBlock.data()), size);
    raw[51] = char(0x44);  // KMITOCET 440000 in BCD
    raw[52] = raw[53] = 0;
    ASSERT_EQ(ImportRfBytes(raw, TRfKind::Basic, nullptr), TImportResult::Imported);
    EXPECT_EQ(StationImage.BasicLength, size);
    EXPECT_EQ(frequency(), QStringLiteral("440000"));
    setFrequency("433125");
  }
}

TEST_F(ParamImport, MalformedOrForeignFilesChangeNothingAndSayWhy) {
  const QByteArray good = rfFile();
  QByteArray badFirst = good;
  badFirst[10] = char(badFirst[10] ^ 0x10);
  QByteArray badSecond = good;
  badSecond[254 + 5] = char(badSecond[254 + 5] ^ 0x10);
  QByteArray noMarker = good;
  noMarker[0] = 0x55;
  QByteArray otherModule = good;
  otherModule[2 + 47] = char(60);  // the module id inside the record
  otherModule[2 + 130] = char(otherModule[2 + 130] - (60 - 24));
  QByteArray rawOther(200, '\0');
  rawOther[47] = char(60);
  // Blocks that end before the module id: a text file, and records of 20 bytes.
  TConfigBlockBytes junk{};
  junk.fill(0x5A);
  QByteArray shortRecords = PackRfRecord(junk, 20);
  shortRecords.append(QByteArray(254 - shortRecords.size(), '\0'));
  shortRecords += PackRfRecord(junk, 20);
  shortRecords.append(QByteArray(508 - shortRecords.size(), '\0'));
  struct Case {
    const char *what;
    QByteArray file;
    TImportResult result;
  } cases[] = {
      {"empty", QByteArray(), TImportResult::Bad},
      {"511 bytes", QByteArray(511, '\xAA'), TImportResult::Bad},
      {"first record damaged", badFirst, TImportResult::Bad},
      {"second record damaged", badSecond, TImportResult::Bad},
      {"no record marker", noMarker, TImportResult::Bad},
      {"records of another module", otherModule, TImportResult::ModuleDiffers},
      {"raw block of another module", rawOther, TImportResult::ModuleDiffers},
      {"raw bytes without a module id", QByteArray("not a configuration\n"), TImportResult::ModuleDiffers},
      {"records without a module id", shortRecords, TImportResult::ModuleDiffers},
  };
  setFrequency("440000");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Image before = image();
    QString error;
    EXPECT_EQ(ImportRfBytes(c.file, TRfKind::Basic, &error), c.result);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(image() == before);
    QStringList values;
    EXPECT_EQ(LoadBasicSelective(c.file, values, nullptr), c.result);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_TRUE(image() == before);
  }
}

TEST_F(ParamImport, CioImportTakesOnlyTheCioParameters) {
  BasicConfigBlock[79] = 7;
  ExtendedConfigBlock[4] = 8;
  const QByteArray file = rfFile();  // 508 bytes: both records
  BasicConfigBlock[79] = 0;
  ExtendedConfigBlock[4] = 0;
  setFrequency("440000");
  ExtendedConfigBlock[0] = 0;
  struct Case {
    const char *what;
    QByteArray file;
    quint8 basic, ext;
  } cases[] = {
      {"records", file, 7, 8},
      {"first record only (230 bytes)", file.left(230), 7, 0},
      {"first record only (255 bytes)", file.left(255), 7, 0},
      {"raw (224 bytes)", file.mid(2, 224), 7, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BasicConfigBlock[79] = 0;
    ExtendedConfigBlock[4] = 0;
    QString error;
    ASSERT_EQ(ImportRfBytes(c.file, TRfKind::Cio, &error), TImportResult::Imported) << error.toStdString();
    EXPECT_EQ(BasicConfigBlock[79], c.basic);
    EXPECT_EQ(ExtendedConfigBlock[4], c.ext);
    EXPECT_EQ(frequency(), QStringLiteral("440000"));  // not a CIO parameter
    EXPECT_EQ(ExtendedConfigBlock[0], 0);
  }
}

TEST_F(ParamImport, SccFileCarriesThePortHeaderAndBlockIntoAnotherPort) {
  BasicConfigBlock[107] = 0x00;
  BasicConfigBlock[108] = 0x01;  // port 2: Modbus RTU
  BasicConfigBlock[109] = 6;     // its speed
  StationImage.PortLength[2] = 4;
  PortConfigBlocks[1] = {};
  PortConfigBlocks[1][0] = 0x11, PortConfigBlocks[1][3] = 0x44;
  QByteArray file;
  QString error;
  ASSERT_TRUE(BuildSccFile(2, file, &error)) << error.toStdString();
  EXPECT_EQ(file.toHex(),
            QByteArray("000106") +
                QByteArray(reinterpret_cast<const char *>(BasicConfigBlock.data()) + 110, 6).toHex() +
                "11000044");
  ASSERT_EQ(ImportSccBytes(1, file, &error), TImportResult::Imported);
  EXPECT_EQ(GetPortProtocolId(1), 0x0001);
  EXPECT_EQ(BasicConfigBlock[100], 6);
  EXPECT_EQ(StationImage.PortLength[1], 4);
  EXPECT_EQ(PortConfigBlocks[0][3], 0x44);

  for (const QByteArray &bad : {file.left(9), QByteArray(310, '\0')}) {
    const Image before = image();
    EXPECT_EQ(ImportSccBytes(1, bad, &error), TImportResult::Bad);
    EXPECT_TRUE(image() == before);
  }
  EXPECT_EQ(ImportSccBytes(9, file, &error), TImportResult::Bad);  // no such port
}

TEST_F(ParamImport, XrfRoundTripFillsMissingParametersWithDefaults) {
  const QString file = path("station.xrf");
  QString error;
  ASSERT_TRUE(ExportVfExXml(file, &error)) << error.toStdString();
  {
    network::TDBXML db;
    db.SetTableName(file);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    EXPECT_EQ(db.GetPol("VF", "DELKA"), QStringLiteral("130"));
    EXPECT_EQ(db.GetPol("EX", "DELKA"), QStringLiteral("20"));
    EXPECT_FALSE(db.PolExist("VF", "ADRUNI"));  // the factory window stays out
    EXPECT_TRUE(db.PolExist("VF", "KMITOCET"));
  }
  if (const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint")); !xmllint.isEmpty()) {
    EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), file}), 0);
  }

  const QString freq = frequency();
  setFrequency("440000");
  QStringList missing;
  ASSERT_EQ(ImportVfExXml(file, &missing, &error), TImportResult::Imported) << error.toStdString();
  EXPECT_EQ(frequency(), freq);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();

  // A file with an empty frequency and none for the channel: their
  // defaults, listed.
  {
    network::TDBXML db;
    db.SetTableName(file);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    db.DelParam("VF", "KMITOCET");
    ASSERT_TRUE(db.Save());
    QByteArray text;
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      text = f.readAll();
    }
    const qsizetype at = text.indexOf("<KANAL");
    ASSERT_GE(at, 0);
    text.remove(at, text.indexOf('>', text.indexOf("</KANAL", at)) + 1 - at);
    testsupport::WriteFile(file, text);
  }
  setFrequency("440000");
  BasicConfigBlock[8] = 0x77;  // the serial number is the station's own
  ASSERT_EQ(ImportVfExXml(file, &missing, &error), TImportResult::Imported);
  EXPECT_EQ(frequency(), QStringLiteral("433125"));
  EXPECT_EQ(missing, (QStringList{QStringLiteral("VF:KMITOCET"), QStringLiteral("VF:KANAL")}));
  EXPECT_EQ(BasicConfigBlock[8], 0x77);
}

TEST_F(ParamImport, BrokenXmlFilesChangeNothing) {
  testsupport::WriteFile(path("broken.xrf"), "<?xml version=\"1.0\"?><DATABASE><ITEM>");
  testsupport::WriteFile(path("empty.xrf"), "");
  testsupport::WriteFile(path("foreign.xrf"), "<?xml version=\"1.0\"?><other/>");
  for (const char *name : {"broken.xrf", "empty.xrf", "foreign.xrf", "absent.xrf"}) {
    SCOPED_TRACE(name);
    const Image before = image();
    QString error;
    EXPECT_EQ(ImportVfExXml(path(name), nullptr, &error), TImportResult::Bad);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ImportEthXml(path(name), nullptr, &error), TImportResult::Bad);
    EXPECT_EQ(ImportPortXml(1, path(name), nullptr, nullptr, &error), TImportResult::Bad);
    EXPECT_TRUE(image() == before);
  }
}

// A protocol description cut short on its way to this computer would give
// the port a short block and lose the values past the cut: the import is
// refused with the file's name and line and the station stays as it was;
// an export would list the port by the part read, and writes nothing.
TEST_F(ParamImport, XscIsRefusedWhileItsProtocolDescriptionIsCut) {
  QFile par(path("MODBUS.PAR"));
  ASSERT_TRUE(par.open(QIODevice::ReadWrite));
  const QByteArray whole = par.readAll();
  const qsizetype cut = whole.indexOf("PARAMETR MBOPAKOVANI");
  ASSERT_GT(cut, 0);
  ASSERT_TRUE(par.resize(cut + 30));  // inside the retries' description
  par.close();
  const QString told = QStringLiteral("Syntactic error in file ") + path("MODBUS.PAR") +
                       QStringLiteral(" at line ") + QString::number(whole.left(cut + 30).count('\n') + 1) +
                       u'.';
  // Port 1 of Modbus RTU as another installation wrote it.
  network::TDBXML x;
  x.SetActive(true);
  x.Add();
  x.SetPol("VF", "IDPROT", "0001H");
  x.SetPol("P1", "MBADRESA", "17");
  x.SetPol("P1", "MBTIMEOUT", "2500");
  x.SetPol("P1", "MBOPAKOVANI", "5");
  const QString file = path("modbus.xsc");
  testsupport::WriteFile(file, network::WriteXmlText(*x.Root(), true));
  StationImage.PortLength[1] = 12;
  PortConfigBlocks[0].fill(0x5A);
  const Image before = image();
  QStringList missing;
  QString error;
  EXPECT_EQ(ImportPortXml(1, file, nullptr, &missing, &error), TImportResult::Bad);
  EXPECT_EQ(error, told);
  EXPECT_TRUE(image() == before);
  EXPECT_EQ(StationImage.PortLength[1], 12);
  EXPECT_NE(GetPortProtocolId(1), 0x0001);

  BasicConfigBlock[98] = 0x00;
  BasicConfigBlock[99] = 0x01;  // port 1: Modbus RTU
  const QString out = path("out.xsc");
  error.clear();
  EXPECT_FALSE(ExportPortXml(1, out, nullptr, &error));
  EXPECT_EQ(error, told);
  EXPECT_FALSE(QFileInfo::exists(out));
}

// The protocol the file names has no description in the configuration
// folder: the message names the missing file and the station stays as it was.
TEST_F(ParamImport, XscOfAProtocolWhoseDescriptionIsMissingNamesIt) {
  ASSERT_TRUE(QFile::remove(path("MODBUS.PAR")));
  network::TDBXML x;
  x.SetActive(true);
  x.Add();
  x.SetPol("VF", "IDPROT", "0001H");
  x.SetPol("P1", "MBADRESA", "17");
  const QString file = path("modbus.xsc");
  testsupport::WriteFile(file, network::WriteXmlText(*x.Root(), true));
  PortConfigBlocks[0].fill(0x5A);
  const Image before = image();
  QString error;
  EXPECT_EQ(ImportPortXml(1, file, nullptr, nullptr, &error), TImportResult::Bad);
  EXPECT_EQ(error, QStringLiteral("File not found MODBUS.PAR."));
  EXPECT_TRUE(image() == before);
}

TEST_F(ParamImport, XscFromPort2IsTakenIntoPort1WithItsProtocol) {
  BasicConfigBlock[107] = 0x00;
  BasicConfigBlock[108] = 0x01;  // port 2: Modbus RTU
  int last = 0;
  ParamSection = 2;
  ASSERT_TRUE(FillPortProtocolDefaults(2, last, false));
  StationImage.PortLength[2] = quint16(last);
  PortConfigBlocks[1][1] = 0x22;  // an address other than the default
  const TPortConfigBlocks exported = PortConfigBlocks;
  network::TDBXML ec;
  ec.SetActive(true);
  ec.Add();
  ec.SetPol("P2", "EXTCONF", "0102FD");
  const QString file = path("port.xsc");
  QString error;
  ASSERT_TRUE(ExportPortXml(2, file, &ec, &error)) << error.toStdString();
  {
    network::TDBXML db;
    db.SetTableName(file);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    EXPECT_EQ(db.GetPol("VF", "IDPROT"), QStringLiteral("0001H"));
    EXPECT_EQ(db.GetPol("P2", "EXTCONF"), QStringLiteral("0102FD"));
  }
  QStringList missing;
  ASSERT_EQ(ImportPortXml(1, file, &ec, &missing, &error), TImportResult::Imported) << error.toStdString();
  EXPECT_EQ(GetPortProtocolId(1), 0x0001);
  EXPECT_EQ(StationImage.PortLength[1], last);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(PortConfigBlocks[0].data()), last),
            QByteArray(reinterpret_cast<const char *>(exported[1].data()), last));
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
  EXPECT_EQ(ec.GetPol("VF", "SOFTFUNKCECOM1"), QStringLiteral("1"));
  EXPECT_EQ(ec.GetPol("P1", "EXTCONF"), QStringLiteral("0102FD"));
}

TEST_F(ParamImport, XethCarriesOnlyTheEthernetParameters) {
  const quint8 ip[] = {10, 1, 2, 3};
  std::copy(std::begin(ip), std::end(ip), ExtendedConfigBlock.begin() + 10);
  const QString file = path("eth.xeth");
  QString error;
  ASSERT_TRUE(ExportEthXml(file, &error)) << error.toStdString();
  {
    network::TDBXML db;
    db.SetTableName(file);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    EXPECT_EQ(db.GetPol("VF", "MODUL"), QStringLiteral("24"));
    EXPECT_EQ(db.GetPol("EX", "IPADR").trimmed(), QStringLiteral("10.1.2.3"));
    EXPECT_FALSE(db.PolExist("VF", "KMITOCET"));  // not an Ethernet parameter
  }
  ExtendedConfigBlock[10] = 192;
  setFrequency("440000");
  QStringList missing;
  ASSERT_EQ(ImportEthXml(file, &missing, &error), TImportResult::Imported) << error.toStdString();
  EXPECT_EQ(ExtendedConfigBlock[10], 10);
  EXPECT_EQ(frequency(), QStringLiteral("440000"));  // the rest of the station stays
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
}

TEST_F(ParamImport, XethRoundTripKeepsAnEthernetBlockConfiguration) {
  // The static routes shown on the Ethernet page: a counted list of route
  // structures (destination, mask, gateway, metric), so every value has a
  // pair of its own such as "CILIP_M1_S2".
  const int file = fileOf("QX300B.PAR");
  FindParam(file, QStringLiteral("TRASY"))->okno = oETH0;
  // Two routes: 10.1.0.0/255.255.0.0 via 10.0.0.1 metric 3, and
  // 10.2.0.0/255.255.255.0 via 10.0.0.2 metric 4.
  const QByteArray two = H("02 0a010000 ffff0000 0a000001 03 0a020000 ffffff00 0a000002 04");
  ClearBcInfo(BcInfo);
  BcInfo.DataBC.push_back(paramstest::RoutesBlock(two));
  BcInfo.IdxRam.push_back(file);
  const QByteArray framed = BcInfo.DataBC[0].Bytes();

  const QString xeth = path("routes.xeth");
  QString error;
  ASSERT_TRUE(ExportEthXml(xeth, &error)) << error.toStdString();
  {
    network::TDBXML db;
    db.SetTableName(xeth);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    EXPECT_EQ(db.GetPol("VF", "CILIP_M1_S2").trimmed(), QStringLiteral("10.2.0.0"));
    EXPECT_EQ(db.GetPol("VF", "CILMASKA_M1_S1").trimmed(), QStringLiteral("255.255.0.0"));
    EXPECT_EQ(db.GetPol("VF", "PRES_M1_S1").trimmed(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(db.GetPol("VF", "METRIKA_M1_S2").trimmed(), QStringLiteral("4"));
  }
  QStringList missing;
  ASSERT_EQ(ImportEthXml(xeth, &missing, &error), TImportResult::Imported) << error.toStdString();
  ASSERT_EQ(BcInfo.DataBC.size(), 1u);
  EXPECT_EQ(BcInfo.DataBC[0].Bytes().toHex().toStdString(), framed.toHex().toStdString())
      << "the round trip changes nothing";

  // Into a station with one other route, the file's two routes come back.
  BcInfo.DataBC[0] = paramstest::RoutesBlock(H("01 ac100000 ffff0000 ac100001 01"));
  ASSERT_EQ(ImportEthXml(xeth, &missing, &error), TImportResult::Imported) << error.toStdString();
  EXPECT_EQ(BcInfo.DataBC[0].Bytes().toHex().toStdString(), framed.toHex().toStdString());
  ClearBcInfo(BcInfo);
}

// The Ethernet page's block configurations go to and come from an .xeth
// file only as far as the parameter level shows their rows: a hidden row is
// neither written nor overwritten.
TEST_F(ParamImport, XethTakesOnlyTheBlockConfigurationsShownAtTheLevel) {
  const int file = fileOf("QX300B.PAR");
  TEditPar *routes = FindParam(file, QStringLiteral("TRASY"));
  routes->okno = oETH0;
  routes->VyberPar = 2;  // an "extended" row
  const QByteArray two = H("02 0a010000 ffff0000 0a000001 03 0a020000 ffffff00 0a000002 04");
  const QByteArray one = H("01 ac100000 ffff0000 ac100001 01");
  const auto exported = [&](int level) {
    core::SetParameterSelection(level);
    ClearBcInfo(BcInfo);
    BcInfo.DataBC.push_back(paramstest::RoutesBlock(two));
    BcInfo.IdxRam.push_back(file);
    const QString xeth = path("level.xeth");
    QString error;
    EXPECT_TRUE(ExportEthXml(xeth, &error)) << error.toStdString();
    network::TDBXML db;
    db.SetTableName(xeth);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    return db.GetPol("VF", "CILIP_M1_S2").trimmed();
  };
  EXPECT_EQ(exported(0), QString());  // basic: the row is hidden
  EXPECT_EQ(exported(1), QStringLiteral("10.2.0.0"));

  // The file holds the two routes; a station with one route takes them only
  // where the row is shown.
  struct Case {
    int level;
    QByteArray after;
  } cases[] = {{0, one}, {1, two}, {3, two}};
  for (const Case &c : cases) {
    core::SetParameterSelection(c.level);
    BcInfo.DataBC[0] = paramstest::RoutesBlock(one);
    QStringList missing;
    QString error;
    ASSERT_EQ(ImportEthXml(path("level.xeth"), &missing, &error), TImportResult::Imported)
        << error.toStdString();
    EXPECT_EQ(BcInfo.DataBC[0].Bytes().toHex().toStdString(),
              paramstest::RoutesBlock(c.after).Bytes().toHex().toStdString())
        << "level " << c.level;
  }
  core::SetParameterSelection(0);
  ClearBcInfo(BcInfo);
}

// An emptied text travels as an empty value: the import makes it empty
// again and does not list it as missing (an empty number field still
// gives the number's default, above).
TEST_F(ParamImport, AnEmptyTextCrossesXrfAndXscAsEmpty) {
  const int file = fileOf("QX300B.PAR");
  TEditPar *heslo = FindParam(file, QStringLiteral("HESLO"));
  ASSERT_NE(heslo, nullptr);
  const auto text = [](TEditPar &p) {
    QString t;
    ParamStoreText(p, t);
    return t;
  };
  // An empty, a blank and a one-letter password, as a station holds them
  // (a count byte, then the characters).
  const QString xrf = path("empty.xrf");
  QString error;
  QStringList missing;
  // An empty text stays empty; a shorter one than two characters gets its
  // pad blank, as a typed one does.
  const std::pair<const char *, const char *> passwords[] = {{"", ""}, {" ", "  "}, {"a", "a "}};
  for (const auto &[password, back] : passwords) {
    SCOPED_TRACE(password);
    quint8 *b = BasicConfigBlock.data() + heslo->Pozice - 1;
    std::fill(b, b + heslo->Delka, 0);
    b[0] = quint8(qstrlen(password));
    std::copy(password, password + b[0], b + 1);
    ASSERT_EQ(text(*heslo).toStdString(), password);
    ASSERT_TRUE(ExportVfExXml(xrf, &error)) << error.toStdString();
    SetParamFromText(*heslo, file, QStringLiteral("secret"));
    ASSERT_EQ(text(*heslo).toStdString(), "secret");
    missing.clear();
    ASSERT_EQ(ImportVfExXml(xrf, &missing, &error), TImportResult::Imported) << error.toStdString();
    EXPECT_EQ(text(*heslo).toStdString(), back);
    EXPECT_FALSE(missing.contains(QStringLiteral("VF:HESLO"))) << missing.join(u' ').toStdString();
  }

  // A port protocol with a text of its own.
  {
    QFile par(dir_.filePath(QStringLiteral("MODBUS.PAR")));
    ASSERT_TRUE(par.open(QIODevice::Append));
    par.write(
        "\r\nPARAMETR MBNAZEV;\r\n  TEXT_E=Name; ZDROJ=C; POZICE=6; DELKA=9; FORMAT=ASCII; "
        "INIT=x;\r\nEND\r\n");
  }
  BasicConfigBlock[107] = 0x00;
  BasicConfigBlock[108] = 0x01;  // port 2: Modbus RTU
  int last = 0;
  ParamSection = 2;
  ASSERT_TRUE(FillPortProtocolDefaults(2, last, false));
  StationImage.PortLength[2] = quint16(last);
  std::fill(PortConfigBlocks[1].begin() + 5, PortConfigBlocks[1].begin() + 14, 0);  // the name emptied
  const QString xsc = path("empty.xsc");
  ASSERT_TRUE(ExportPortXml(2, xsc, nullptr, &error)) << error.toStdString();
  PortConfigBlocks[1][5] = 3;
  PortConfigBlocks[1][6] = 'a';
  missing.clear();
  ASSERT_EQ(ImportPortXml(2, xsc, nullptr, &missing, &error), TImportResult::Imported) << error.toStdString();
  EXPECT_EQ(PortConfigBlocks[1][5], 0);  // no character
  EXPECT_FALSE(missing.contains(QStringLiteral("P2:MBNAZEV"))) << missing.join(u' ').toStdString();
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
}

// A station text holds Windows-1250 bytes: each of the 128 bytes from 0x80
// to 0xFF, as a station password holds it, is written as that very byte
// into an .xrf file and into the network file, and comes back from each.
TEST_F(ParamImport, EveryHighByteOfAStationTextCrossesXrfAndTheNetworkFile) {
  const int file = fileOf("QX300B.PAR");
  TEditPar *heslo = FindParam(file, QStringLiteral("HESLO"));
  ASSERT_NE(heslo, nullptr);
  ASSERT_EQ(heslo->Delka, 8);
  quint8 *b = BasicConfigBlock.data() + heslo->Pozice - 1;
  const auto held = [b] { return QByteArray(reinterpret_cast<const char *>(b), 8); };
  const QString xrf = path("high.xrf");
  const QString net = path("high.xml");
  QString error;
  QStringList xrfLost, netLost;
  for (int first = 0x80; first <= 0xFF; first += 7) {
    // Seven letters of the range (the last round fewer) after the count.
    QByteArray letters;
    for (int v = first; v < first + 7 && v <= 0xFF; ++v) letters += char(v);
    const QByteArray station = char(letters.size()) + letters + QByteArray(7 - letters.size(), ' ');
    std::copy(station.begin(), station.end(), b);
    const QString round = QString::number(first, 16);

    ASSERT_TRUE(ExportVfExXml(xrf, &error)) << error.toStdString();
    if (!testsupport::ReadAll(xrf).contains(letters)) xrfLost << round + QStringLiteral(" not in file");
    SetParamFromText(*heslo, file, QStringLiteral("secret"));
    QStringList missing;
    ASSERT_EQ(ImportVfExXml(xrf, &missing, &error), TImportResult::Imported) << error.toStdString();
    if (held() != station) xrfLost << round + u':' + QString::fromLatin1(held().toHex(' '));

    std::copy(station.begin(), station.end(), b);
    QFile::remove(net);
    {
      network::TDBXML db;
      db.SetTableName(net);
      db.ZipFileEn(false);
      db.SetActive(true);
      db.Add();
      db.SetPol("VF", "MODUL", "24");
      db.SetSevatAddr(1, 0x8001, 5, 0);
      DbStoreState().ImageFromRecord = false;  // stored whole, as a station read is
      ASSERT_TRUE(SaveImageToDb(true, db, nullptr, &error)) << error.toStdString();
    }
    if (!testsupport::ReadAll(net).contains(letters)) netLost << round + QStringLiteral(" not in file");
    SetParamFromText(*heslo, file, QStringLiteral("secret"));
    network::TDBXML back;
    back.SetTableName(net);
    back.ZipFileEn(false);
    back.SetActive(true);
    back.First();
    ASSERT_TRUE(LoadImageFromDb(back, false, nullptr));
    if (held() != station) netLost << round + u':' + QString::fromLatin1(held().toHex(' '));
  }
  DbStoreState() = {};
  EXPECT_TRUE(xrfLost.isEmpty()) << xrfLost.join(u' ').toStdString();
  EXPECT_TRUE(netLost.isEmpty()) << netLost.join(u' ').toStdString();
}

// What a station text shows for each byte the code page defines is the
// letter iconv gives for that byte (the table's reference); the five bytes
// it leaves undefined are kept as themselves.
TEST_F(ParamImport, HighBytesOfAStationTextShowAsTheirWindows1250Letters) {
  const int file = fileOf("QX300B.PAR");
  TEditPar *heslo = FindParam(file, QStringLiteral("HESLO"));
  ASSERT_NE(heslo, nullptr);
  quint8 *b = BasicConfigBlock.data() + heslo->Pozice - 1;
  const QByteArray undefined("\x81\x83\x88\x90\x98");
  QByteArray bytes;
  for (int v = 0x80; v <= 0xFF; ++v)
    if (!undefined.contains(char(v))) bytes += char(v);
  QProcess iconv;
  iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1250"), QStringLiteral("-t"),
                                        QStringLiteral("UTF-8")});
  ASSERT_TRUE(iconv.waitForStarted());
  iconv.write(bytes);
  iconv.closeWriteChannel();
  ASSERT_TRUE(iconv.waitForFinished());
  const QString reference = QString::fromUtf8(iconv.readAllStandardOutput());
  ASSERT_EQ(reference.size(), bytes.size());
  QStringList wrong;
  for (int v = 0x80; v <= 0xFF; ++v) {
    b[0] = 1;
    b[1] = quint8(v);
    QString shown;
    ParamStoreText(*heslo, shown);
    const qsizetype at = bytes.indexOf(char(v));
    const QString want = at < 0 ? QString(QChar(v)) : reference.mid(at, 1);
    if (shown != want) wrong << QString::number(v, 16) + u'=' + shown;
  }
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u' ').toStdString();
}

// The Ethernet page's block configurations travel as the network record
// holds them: an erased route set, an empty item and a blank text come
// back as they left, into a station that held other values.
TEST_F(ParamImport, XethCarriesEmptiedBlocksAndEmptyValues) {
  const int file = routesAndAlarmOnEthPage();
  const TStanConfData noRoutes = ethBlock(file, 7, {});
  const TStanConfData alarm =
      ethBlock(file, 5,
               {{QStringLiteral("ALARMTEL_M1_O1=+420600000001"), QStringLiteral("ALARMTEL_M1_O2="),
                 QStringLiteral("ALARMTEL_M1_O3=+420600000003")},
                {QStringLiteral("ALARMVSTUPY_M1=0x0101")}});
  holdEthBlocks(file, noRoutes, alarm);
  const QString xeth = path("emptied.xeth");
  QString error;
  ASSERT_TRUE(ExportEthXml(xeth, &error)) << error.toStdString();

  holdEthBlocks(file,
                ethBlock(file, 7,
                         {{QStringLiteral("CILIP_M1_S1=10.0.0.0")},
                          {QStringLiteral("CILMASKA_M1_S1=255.0.0.0")},
                          {QStringLiteral("PRES_M1_S1=10.0.0.1")},
                          {QStringLiteral("METRIKA_M1_S1=1")}}),
                ethBlock(file, 5,
                         {{QStringLiteral("ALARMTEL_M1_O1=+420777000001")},
                          {QStringLiteral("ALARMVSTUPY_M1=0x0202")}}));
  QStringList missing;
  ASSERT_EQ(ImportEthXml(xeth, &missing, &error), TImportResult::Imported) << error.toStdString();
  ASSERT_EQ(BcInfo.DataBC.size(), 2u);
  EXPECT_EQ(BcInfo.DataBC[0].Bytes().toHex().toStdString(), noRoutes.Bytes().toHex().toStdString());
  EXPECT_EQ(BcInfo.DataBC[1].Bytes().toHex().toStdString(), alarm.Bytes().toHex().toStdString());
  ClearBcInfo(BcInfo);
}

// A block configuration the file does not hold whole is not taken at all:
// the station keeps it and is told which, and the file's other blocks come.
TEST_F(ParamImport, XethBlockNotWholeIsNamedAndKept) {
  const int file = routesAndAlarmOnEthPage();
  const auto route = [&](const char *ip) {
    return ethBlock(file, 7,
                    {{QStringLiteral("CILIP_M1_S1=") + QString::fromLatin1(ip)},
                     {QStringLiteral("CILMASKA_M1_S1=255.0.0.0")},
                     {QStringLiteral("PRES_M1_S1=10.0.0.1")},
                     {QStringLiteral("METRIKA_M1_S1=1")}});
  };
  const auto alarm = [&](const char *tel) {
    return ethBlock(file, 5,
                    {{QStringLiteral("ALARMTEL_M1_O1=") + QString::fromLatin1(tel)},
                     {QStringLiteral("ALARMVSTUPY_M1=0x0101")}});
  };
  const TStanConfData fileRoutes = route("10.1.0.0"), fileAlarm = alarm("+420600000001");
  const TStanConfData ownRoutes = route("172.16.0.0"), ownAlarm = alarm("+420777000001");
  // A heading row without a text of its own shows "?": the block is named
  // by its key, as the record's load names it.
  TEditPar *heading = FindParam(file, QStringLiteral("TRASY"));
  const QString caption = heading->Popis;
  struct Case {
    const char *field, *value, *named;
    bool captioned;
  } cases[] = {
      {"METRIKA_M1_S1", "300", "Static routes: ErrBC: METRIKA_M1_S1", true},  // a value the block cannot hold
      {"TRASA_M1", "x", "Static routes: ErrBC: TRASA_M1", true},              // a count that is no number
      {"METRIKA_M1_S1", "300", "Bc7M1: ErrBC: METRIKA_M1_S1", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.named);
    heading->Popis = c.captioned ? caption : QStringLiteral("?");
    holdEthBlocks(file, fileRoutes, fileAlarm);
    const QString xeth = path("edited.xeth");
    QString error;
    ASSERT_TRUE(ExportEthXml(xeth, &error)) << error.toStdString();
    if (!testsupport::EditXmlField(xeth, c.field, c.value))
      GTEST_SKIP() << "no python3, or no field " << c.field;
    holdEthBlocks(file, ownRoutes, ownAlarm);
    dialogs_.messages.clear();
    QStringList missing, notTaken;
    ASSERT_EQ(ImportEthXml(xeth, &missing, &error, &notTaken), TImportResult::Imported)
        << error.toStdString();
    ASSERT_EQ(BcInfo.DataBC.size(), 2u);
    EXPECT_EQ(BcInfo.DataBC[0].Bytes().toHex().toStdString(), ownRoutes.Bytes().toHex().toStdString())
        << "the routes are kept whole";
    EXPECT_EQ(BcInfo.DataBC[1].Bytes().toHex().toStdString(), fileAlarm.Bytes().toHex().toStdString());
    EXPECT_EQ(notTaken.join(u'|').toStdString(), c.named);
    // The caller tells the user, once.
    for (const auto &m : dialogs_.messages) ADD_FAILURE() << m.text.toStdString();
  }
  ClearBcInfo(BcInfo);
}

TEST_F(ParamImport, SelectiveLoadListsTheFilesValuesAndKeepsTheImage) {
  setFrequency("440000");
  const QByteArray file = rfFile();
  setFrequency("433125");
  const Image before = image();
  QStringList values;
  QString error;
  ASSERT_EQ(LoadBasicSelective(file, values, &error), TImportResult::Imported) << error.toStdString();
  EXPECT_TRUE(image() == before);
  // One value per row of the basic window, the frequency's among them.
  QList<TGridRow> rows;
  ASSERT_TRUE(CollectWindowRows(0, fileOf("QX300B.PAR"), rows));
  ASSERT_EQ(values.size(), rows.size());
  int freqRow = -1;
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].Value != values[i]) {
      EXPECT_EQ(freqRow, -1) << rows[i].Name.toStdString();
      freqRow = i;
    }
  ASSERT_GE(freqRow, 0);
  EXPECT_TRUE(values[freqRow].contains(QStringLiteral("440")));
}

// An export replaces a file of its name only once the new one is written
// in full: a disk that refuses the write leaves the earlier file as it was.
TEST_F(ParamImport, AFailedExportLeavesTheFileItWouldReplace) {
  BasicConfigBlock[107] = 0x00;
  BasicConfigBlock[108] = 0x01;  // port 2: Modbus RTU
  int last = 0;
  ParamSection = 2;
  ASSERT_TRUE(FillPortProtocolDefaults(2, last, false));
  StationImage.PortLength[2] = quint16(last);
  const struct {
    const char *name;
    std::function<bool(const QString &, QString *)> run;
  } exports[] = {
      {"station.xrf", [](const QString &f, QString *e) { return ExportVfExXml(f, e); }},
      {"port.xsc", [](const QString &f, QString *e) { return ExportPortXml(2, f, nullptr, e); }},
      {"eth.xeth", [](const QString &f, QString *e) { return ExportEthXml(f, e); }},
  };
  const QByteArray earlier = "the user's earlier file";
  for (const auto &x : exports) {
    SCOPED_TRACE(x.name);
    const QString file = path(x.name);
    testsupport::WriteFile(file, earlier);
    QString error;
    const bool exported = testsupport::WithFileSizeLimit(0, [&] { return x.run(file, &error); });
    EXPECT_FALSE(exported);
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(testsupport::ReadAll(file), earlier);
    ASSERT_TRUE(x.run(file, &error)) << error.toStdString();
    EXPECT_TRUE(testsupport::ReadAll(file).startsWith("<?xml"));
  }
}

}  // namespace
