// The editor's file buttons: export and import of the basic page, the
// selective import (Load, Select, Move) and a broken file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "core/dialoghost.h"
#include "core/globprom.h"
#include "network/tdbxml.h"
#include "params/bcblock_test.h"
#include "params/bcstorage.h"
#include "params/configread.h"
#include "params/imagefromdb.h"
#include "params/paramformat.h"
#include "params/sampleconfig_test.h"
#include "params/samplestation_test.h"
#include "params/seznamparametru.h"
#include "params/stanconfdata.h"
#include "params/ui/tfeditgroup.h"
#include "params/ui/tfparam.h"
#include "params/ui/tfvybmod.h"
#include "params/ui/tfvybprot.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"
#include "support/rejectmodals.h"
#include "support/testutil.h"
#include "support/xmledit.h"

using namespace params;

namespace {

class ParamFiles : public paramstest::SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    network::TDBXML rec;
    rec.SetActive(true);
    rec.Add();
    rec.SetPol("VF", "MODUL", "24");
    rec.SetSevatAddr(1, 0x8001, 5, 0);
    // The block lengths as the load gives them: exports must take them.
    ASSERT_TRUE(LoadImageFromDb(rec, false, nullptr));
    freq = FindParam(fileOf("QX300B.PAR"), QStringLiteral("KMITOCET"));
    ASSERT_NE(freq, nullptr);
    form = std::make_unique<TfParam>();
    form->NastaveniOvlPrvku(false);
    form->FillAllPages(false);
  }
  void TearDown() override {
    form.reset();
    paramstest::ClearFillRecords();
    SampleConfig::TearDown();
  }
  QString frequency() const {
    QString text;
    ParamStoreText(*freq, text);
    return text.trimmed();
  }
  void setFrequency(const char *khz) {
    SetParamFromText(*freq, fileOf("QX300B.PAR"), QString::fromLatin1(khz));
  }
  void click(const char *name) {
    auto *button = form->findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  int freqRow(TStringGrid1 *grid) const {
    for (int r = 1; r < grid->RowCount(); ++r)
      if (grid->Rows().RowParam(r) == freq) return r;
    return -1;
  }
  // Exports the basic page to Name with the frequency Khz, then puts the
  // frequency back to what it was.
  void exportWith(const char *khz, const QString &name) {
    const QString before = frequency();
    setFrequency(khz);
    dialogs_.answerFile(name);
    click("butExportVF");
    setFrequency(before.toLatin1().constData());
  }

  TEditPar *freq = nullptr;
  std::unique_ptr<TfParam> form;
};

TEST_F(ParamFiles, ExportedBasicPageImportsBackInBothForms) {
  for (const char *name : {"basic.rf", "basic.xrf"}) {
    SCOPED_TRACE(name);
    const QString file = dir_.filePath(QString::fromLatin1(name));
    exportWith("440000", file);
    ASSERT_TRUE(QFile::exists(file));
    dialogs_.answerFile(file);
    click("butImportVF");
    EXPECT_EQ(frequency(), QStringLiteral("440000"));
    TStringGrid1 *grid = form->GridByName(QStringLiteral("GridVF"));
    EXPECT_TRUE(grid->Cells(1, freqRow(grid)).contains(QStringLiteral("440")));
    EXPECT_TRUE(form->BylaZmena);
    setFrequency("433125");
  }
  for (const auto &m : dialogs_.messages) ADD_FAILURE() << m.text.toStdString();
}

// The exports and the text print-out hold the station password: each is
// the owner's alone, whatever the user's umask lets others read.
TEST_F(ParamFiles, FilesHoldingTheStationPasswordAreTheOwnersAlone) {
  const testsupport::ScopedUmask usual(022);
  const struct {
    const char *button, *file;
  } cases[] = {{"butExportVF", "basic.rf"}, {"butExportVF", "basic.xrf"}, {"butSoubor", "station.TXT"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const QString file = dir_.filePath(QString::fromLatin1(c.file));
    dialogs_.answerFile(file);
    click(c.button);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(testsupport::FileMode(file), 0600);
  }
  for (const auto &m : dialogs_.messages) ADD_FAILURE() << m.text.toStdString();
}

TEST_F(ParamFiles, SelectiveImportLoadsSelectsAndMovesTheChangedValue) {
  const QString file = dir_.filePath(QStringLiteral("other.rf"));
  exportWith("440000", file);
  dialogs_.answerFile(file);
  click("butNacistImportVF");
  TStringGrid1 *grid = form->GridByName(QStringLiteral("GridVF"));
  ASSERT_TRUE(grid->ExistImport());
  EXPECT_EQ(frequency(), QStringLiteral("433125"));  // loading changes nothing yet
  const int row = freqRow(grid);
  ASSERT_GT(row, 0);
  EXPECT_TRUE(grid->Cells(2, row).contains(QStringLiteral("440")));
  for (int r = 1; r < grid->RowCount(); ++r) grid->Rows().ImportVybran[size_t(r)] = false;
  click("butVybratSelImpVF");
  for (int r = 1; r < grid->RowCount(); ++r) EXPECT_EQ(grid->Rows().ImportVybran[size_t(r)], r == row) << r;
  // Loading again starts from the plain columns.
  dialogs_.answerFile(file);
  click("butNacistImportVF");
  ASSERT_EQ(grid->ColCount(), 6);
  EXPECT_TRUE(grid->Cells(2, row).contains(QStringLiteral("440")));
  EXPECT_EQ(grid->Cells(4, row), QStringLiteral("(433125)"));
  EXPECT_EQ(grid->Cells(5, row), QStringLiteral("kHz"));
  click("butPresunImportVF");
  EXPECT_EQ(frequency(), QStringLiteral("440000"));
  for (const auto &m : dialogs_.messages) ADD_FAILURE() << m.text.toStdString();
}

// A loaded file's values stay beside their own parameters when another
// level changes the rows: Move then takes only what differs.
TEST_F(ParamFiles, SelectiveImportFollowsItsParametersToAnotherLevel) {
  const QString file = dir_.filePath(QStringLiteral("other.rf"));
  exportWith("440000", file);
  const int level = core::GetParameterSelection();
  dialogs_.answerFile(file);
  click("butNacistImportVF");
  TStringGrid1 *grid = form->GridByName(QStringLiteral("GridVF"));
  ASSERT_TRUE(grid->ExistImport());
  const int rowsBefore = grid->RowCount();
  auto *combo = form->findChild<QComboBox *>(QStringLiteral("cVyberPar"));
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_End);  // "all": more rows than the file's values were read for
  ASSERT_NE(grid->RowCount(), rowsBefore);
  ASSERT_TRUE(grid->ExistImport());
  for (int r = 1; r < grid->RowCount(); ++r) {
    const TEditPar *par = grid->Rows().RowParam(r);
    if (!par || par->LabelNode != 0) continue;
    // The import column holds the file's value of the row's own parameter.
    if (par == freq)
      EXPECT_TRUE(grid->Cells(2, r).contains(QStringLiteral("440"))) << r;
    else
      EXPECT_TRUE(grid->Cells(2, r).isEmpty() || !grid->Rows().ImportDiffers(r))
          << par->JmenoPar.toStdString() << ": " << grid->Cells(2, r).toStdString();
  }
  const TConfigBlockBytes before = BasicConfigBlock;
  click("butVybratSelImpVF");
  click("butPresunImportVF");
  EXPECT_EQ(frequency(), QStringLiteral("440000"));
  for (int p = 1; p <= int(before.size()); ++p)
    if (p < freq->Pozice || p >= freq->Pozice + freq->Delka)
      EXPECT_EQ(BasicConfigBlock[size_t(p - 1)], before[size_t(p - 1)]) << "byte " << p;
  core::SetParameterSelection(level);
}

TEST_F(ParamFiles, BrokenFileIsReportedAndChangesNothing) {
  const QString file = dir_.filePath(QStringLiteral("broken.rf"));
  exportWith("440000", file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  bytes[60] = char(bytes[60] ^ 0x01);
  f.seek(0);
  f.write(bytes);
  f.close();
  const TConfigBlockBytes before = BasicConfigBlock;
  for (const char *button : {"butImportVF", "butNacistImportVF"}) {
    SCOPED_TRACE(button);
    dialogs_.messages.clear();
    dialogs_.answerFile(file);
    click(button);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].text,
              QStringLiteral("The basic configuration record of the file is damaged."));
    EXPECT_EQ(BasicConfigBlock, before);
    EXPECT_FALSE(form->GridByName(QStringLiteral("GridVF"))->ExistImport());
  }
  // A cut configuration file: one box, which names the file and says why.
  const QString xrf = dir_.filePath(QStringLiteral("broken.xrf"));
  exportWith("440000", xrf);
  QFile cut(xrf);
  ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
  cut.resize(cut.size() / 2);
  cut.close();
  dialogs_.messages.clear();
  dialogs_.answerFile(xrf);
  click("butImportVF");
  ASSERT_EQ(dialogs_.messages.size(), 1);
  const QString text = dialogs_.messages[0].text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("File broken.xrf is not a configuration file. ")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("ends inside"))) << text.toStdString();
  EXPECT_EQ(BasicConfigBlock, before);
}

// A file naming a module type the table lacks cannot hand the open editor
// that type: the .rf form is refused by its module check, the .cio and
// .xrf forms never take the type byte. No type question comes and the
// station stays a QX-300B.
TEST_F(ParamFiles, AFileOfAnUnknownModuleTypeLeavesTheEditorsType) {
  QByteArray raw(100, '\0');
  raw[ModuleTypeIdByte - 1] = char(99);
  const QString rf = dir_.filePath(QStringLiteral("unknown.rf")),
                cio = dir_.filePath(QStringLiteral("unknown.cio"));
  testsupport::WriteFile(rf, raw);
  testsupport::WriteFile(cio, raw);
  const QString xrf = dir_.filePath(QStringLiteral("unknown.xrf"));
  exportWith("440000", xrf);
  {
    network::TDBXML db;
    db.SetTableName(xrf);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    db.SetPol("VF", "MODUL", QStringLiteral("99"));
    ASSERT_TRUE(db.Save());
  }
  const struct {
    QString file;
    const char *button;
    bool refused;
  } cases[] = {{rf, "butImportVF", true}, {cio, "butImportCio", false}, {xrf, "butImportVF", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const qsizetype before = dialogs_.messages.size();
    testsupport::RejectModals<TfVybMod> questions;
    dialogs_.answerFile(c.file);
    click(c.button);
    QCoreApplication::processEvents();
    questions.stop();
    EXPECT_EQ(questions.titles, QStringList());
    EXPECT_EQ(BasicConfigBlock[ModuleTypeIdByte - 1], 24);
    EXPECT_EQ(dialogs_.messages.size() - before, c.refused ? 1 : 0);
  }
}

// Parameters an imported file lacks take their initial values and are
// counted on the status panel, each listed by its description; no window
// opens by itself.
TEST_F(ParamFiles, ParametersAFileLacksAreCountedOnThePanelByTheirDescriptions) {
  const QString xrf = dir_.filePath(QStringLiteral("lacking.xrf"));
  exportWith("440000", xrf);
  const QString xsc = dir_.filePath(QStringLiteral("lacking.xsc"));
  dialogs_.answerFile(xsc);
  click("butExportCom1");
  const auto drop = [](const QString &file, const char *section, const char *field) {
    network::TDBXML db;
    db.SetTableName(file);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    ASSERT_TRUE(db.PolExist(section, field)) << field;
    db.DelParam(section, field);
    ASSERT_TRUE(db.Save());
  };
  drop(xrf, "VF", "KMITOCET");
  drop(xsc, "P1", "ZPOZDENI");
  testsupport::RejectModals<TfChybParam> lists;
  dialogs_.answerFile(xrf);
  click("butImportVF");
  dialogs_.answerFile(xsc);
  click("butImportCom1");
  QCoreApplication::processEvents();  // a list the imports queued would open here
  lists.stop();
  EXPECT_EQ(lists.titles, QStringList());
  EXPECT_EQ(frequency(), QStringLiteral("433125"));  // its initial value
  const QString panel = form->findChild<QLabel *>(QStringLiteral("StatusBar1"))->text();
  EXPECT_TRUE(panel.startsWith(QStringLiteral("Number of missing and added parameters : ")))
      << panel.toStdString();
  QStringList basic, ports;
  testsupport::AnswerModal<TfChybParam>([&](TfChybParam *d) {
    for (const char *name : {"ListExt", "ListPort"}) {
      auto *list = d->findChild<QListWidget *>(QString::fromLatin1(name));
      for (int i = 0; i < list->count(); ++i) (name[4] == 'E' ? basic : ports) << list->item(i)->text();
    }
    QTest::keyClick(d, Qt::Key_Escape);
  });
  QTest::mouseClick(form->findChild<QLabel *>(QStringLiteral("StatusBar1")), Qt::LeftButton);
  EXPECT_TRUE(basic.contains(QStringLiteral("(D) Radio frequency"))) << basic.join(u'|').toStdString();
  EXPECT_EQ(ports, QStringList{QStringLiteral("(D) Port1:Send delay")});
  EXPECT_EQ(panel.section(u':', -1).trimmed().toInt(), basic.size() + ports.size());
}

// "Load" of a serial port shows the file's values of that port, whatever
// port's page was filled last (the Ethernet port's, on opening).
TEST_F(ParamFiles, PortLoadShowsTheFilesValuesOfThatPort) {
  const QString file = dir_.filePath(QStringLiteral("port1.scc"));
  dialogs_.answerFile(file);
  click("butExportCom1");
  QByteArray bytes = testsupport::ReadAll(file);
  ASSERT_EQ(bytes.size(), 9 + 5);  // header, then send delay, end character, maximum length
  bytes[9] = 0x00;
  bytes[10] = 0x1E;  // send delay 30 ms
  testsupport::WriteFile(file, bytes);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("NazevVF"));
  const int page = tabs->indexOf(form->findChild<QWidget *>(QStringLiteral("tlacCom1")));
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
  dialogs_.answerFile(file);
  click("butNactiSelImportCom1");
  TStringGrid1 *grid = form->GridByName(QStringLiteral("GridCom1"));
  ASSERT_TRUE(grid->ExistImport());
  const QStringList values = grid->Rows().ASeznamImportHodnot;
  EXPECT_TRUE(values.contains(QStringLiteral("30"))) << values.join(u'|').toStdString();
  EXPECT_TRUE(values.contains(QStringLiteral("0DH"))) << values.join(u'|').toStdString();
  EXPECT_TRUE(values.contains(QStringLiteral("256"))) << values.join(u'|').toStdString();
  for (const auto &m : dialogs_.messages) ADD_FAILURE() << m.text.toStdString();
}

// A station's record may hold values outside their limits (the network
// file takes them as stored): its .xrf and .xsc carry them to another
// station as they are, and typed values are checked again afterwards.
TEST_F(ParamFiles, ValuesOutsideTheirLimitsCrossXrfAndXscAsStored) {
  const auto openStation = [this](const char *gap, const char *delay) {
    network::TDBXML rec;
    rec.SetActive(true);
    rec.Add();
    rec.SetPol("VF", "MODUL", "24");
    rec.SetPol("VF", "MEZERACOM1", QString::fromLatin1(gap));
    rec.SetPol("P1", "ZPOZDENI", QString::fromLatin1(delay));
    ASSERT_TRUE(LoadImageFromDb(rec, false, nullptr));
    form->FillAllPages(false);
  };
  // Character gap COM1: basic bytes 105..106; send delay: port bytes 1..2.
  const auto gap = [] { return BasicConfigBlock[104] << 8 | BasicConfigBlock[105]; };
  const auto delay = [](int port) {
    return PortConfigBlocks[size_t(port - 1)][0] << 8 | PortConfigBlocks[size_t(port - 1)][1];
  };
  openStation("6000", "20000");  // limits 0..5000 and 0..10000
  ASSERT_EQ(gap(), 6000);
  ASSERT_EQ(delay(1), 20000);
  const QString xrf = dir_.filePath(QStringLiteral("wide.xrf"));
  const QString xsc = dir_.filePath(QStringLiteral("wide.xsc"));
  dialogs_.answerFile(xrf);
  click("butExportVF");
  dialogs_.answerFile(xsc);
  click("butExportCom1");
  openStation("10", "20");
  dialogs_.answerFile(xrf);
  click("butImportVF");
  dialogs_.answerFile(xsc);
  click("butImportCom2");
  EXPECT_EQ(gap(), 6000);
  EXPECT_EQ(delay(2), 20000);
  EXPECT_TRUE(core::ProgramSwitches.TestFormatu);
  for (const auto &m : dialogs_.messages) ADD_FAILURE() << m.text.toStdString();
}

// A station's port whose extended configuration was not read yet: the .xsc
// export reads it first, without its window, or writes nothing.
TEST_F(ParamFiles, XscExportOfAStationFetchesTheMissingExtendedConfiguration) {
  struct AllCarryOne : ExtConfigView {
    bool HasExtConfig(quint16) const override { return true; }
  } view;
  SetExtConfigView(&view);
  const TExtConfigHooks saved = CurrentExtConfigHooks();
  QList<int> fetched;
  QString answer;
  TExtConfigHooks hooks = saved;
  hooks.OpenExtConfig = [](int, network::TDBXML &) { ADD_FAILURE() << "no window for an export"; };
  hooks.FetchExtConfig = [&](int port, network::TDBXML &db) {
    fetched << port;
    if (!answer.isEmpty()) db.SetPol("P" + QByteArray::number(port), "EXTCONF", answer);
  };
  SetExtConfigHooks(hooks);
  network::TDBXML ec;
  ec.SetActive(true);
  ec.Add();
  form->SetEcDbf(&ec);

  const QString silent = dir_.filePath(QStringLiteral("silent.xsc"));
  dialogs_.answerFile(silent);
  click("butExportCom1");
  EXPECT_EQ(fetched, QList<int>{1});
  ASSERT_EQ(dialogs_.messages.size(), 1) << "the station did not give it: said so";
  EXPECT_FALSE(QFile::exists(silent)) << "no file without it";

  answer = QStringLiteral("0102FD");
  const QString file = dir_.filePath(QStringLiteral("port1.xsc"));
  dialogs_.answerFile(file);
  click("butExportCom1");
  EXPECT_EQ(fetched, (QList<int>{1, 1}));
  network::TDBXML out;
  out.SetTableName(file);
  out.ZipFileEn(false);
  out.SetActive(true);
  out.First();
  EXPECT_EQ(out.GetPol("P1", "EXTCONF"), QStringLiteral("0102FD"));

  // Already there: not read again.
  dialogs_.answerFile(file);
  dialogs_.answerMessage(core::mbYes);  // overwrite
  click("butExportCom1");
  EXPECT_EQ(fetched.size(), 2);
  form->SetEcDbf(nullptr);
  SetExtConfigHooks(saved);
  SetExtConfigView(nullptr);
}

// An Ethernet port without a protocol has no sub-page; the "Protocols - all"
// buttons still act on that port. A protocol given with "Add" goes into the
// .xsc, and the .scc of a short block comes back.
TEST_F(ParamFiles, EthernetPortFilesWithAndWithoutItsSubPage) {
  const TExtConfigHooks saved = CurrentExtConfigHooks();
  TExtConfigHooks hooks = saved;
  hooks.ResetExtConfigProtocol = [](network::TDBXML &db, int port) {
    db.SetPol("VF", "SOFTFUNKCEEVP" + QByteArray::number(port - 3), QString::number(GetPortProtocolId(port)));
  };
  SetExtConfigHooks(hooks);
  network::TDBXML ec;
  ec.SetActive(true);
  ec.Add();
  ec.SetPol("VF", "SOFTFUNKCEEVP1", "65535");  // as the editor opened
  form->SetEcDbf(&ec);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("NazevVF"));
  const int page = tabs->indexOf(form->findChild<QWidget *>(QStringLiteral("tETH")));
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
  ASSERT_EQ(tabs->currentIndex(), page);
  ASSERT_EQ(GetPortProtocolId(4), 0xFFFF);  // module 24: 3 serial ports, Ethernet port 4

  testsupport::AnswerModal<TfVybProt>([](TfVybProt *d) {
    auto *list = d->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    list->setCurrentRow(list->row(list->findItems(QStringLiteral("Modbus TCP"), Qt::MatchExactly).value(0)));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
  });
  click("butProtEthPridat");
  ASSERT_EQ(GetPortProtocolId(4), 0x20);
  const QString xsc = dir_.filePath(QStringLiteral("eth.xsc")),
                scc = dir_.filePath(QStringLiteral("eth.scc"));
  dialogs_.answerFile(xsc);
  click("butExportEthPort");
  dialogs_.answerFile(scc);
  click("butExportEthPort");
  {
    network::TDBXML db;
    db.SetTableName(xsc);
    db.ZipFileEn(false);
    db.SetActive(true);
    db.First();
    EXPECT_EQ(db.GetPol("VF", "IDPROT"), QStringLiteral("0020H"));
    EXPECT_EQ(db.GetPol("P4", "TCPPORT"), QStringLiteral("502"));
  }
  // The id high byte first, then TCP port 502, unit 255, 4 connections.
  EXPECT_EQ(testsupport::ReadAll(scc).toHex(' '), QByteArray("00 20 01 f6 ff 04"));

  for (const QString &file : {scc, xsc}) {
    SCOPED_TRACE(file.toStdString());
    click("butEthOdebrat");
    ASSERT_EQ(GetPortProtocolId(4), 0xFFFF);
    // Remove leaves the editor on another page: the user comes back.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
    dialogs_.answerFile(file);
    click("butImportEthPort");
    EXPECT_EQ(GetPortProtocolId(4), 0x20);
    EXPECT_EQ(StationImage.PortLength[4], 4);
  }
  for (const auto &m : dialogs_.messages) ADD_FAILURE() << m.text.toStdString();
  form->SetEcDbf(nullptr);
  SetExtConfigHooks(saved);
}

// An .xeth file edited elsewhere so that its routes block no longer fits:
// the user is told, in one box, that the routes stayed as they were.
TEST_F(ParamFiles, EthernetImportNamesTheBlockItDidNotTake) {
  const int file = fileOf("QX300B.PAR");
  FindParam(file, QStringLiteral("TRASY"))->okno = oETH0;
  const auto routes = [&](const QByteArray &data) {
    ClearBcInfo(BcInfo);
    const TStanConfData d = paramstest::RoutesBlock(data);
    BcInfo.DataBC.push_back(d);
    BcInfo.IdxRam.push_back(file);
    return d.Bytes();
  };
  routes(testsupport::H("01 0a010000 ffff0000 0a000001 03"));
  form->FillAllPages(false);
  const QString xeth = dir_.filePath(QStringLiteral("edited.xeth"));
  dialogs_.answerFile(xeth);
  click("Button25");
  if (!testsupport::EditXmlField(xeth, "METRIKA_M1_S1", "300")) GTEST_SKIP() << "no python3";
  const QByteArray own = routes(testsupport::H("01 ac100000 ffff0000 ac100001 01"));
  dialogs_.messages.clear();
  dialogs_.answerFile(xeth);
  click("Button26");
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text,
            QStringLiteral("These block configurations were not taken from file edited.xeth; they keep their "
                           "values:\nStatic routes: ErrBC: METRIKA_M1_S1"));
  EXPECT_EQ(BcInfo.DataBC[0].Bytes().toHex().toStdString(), own.toHex().toStdString());
  ClearBcInfo(BcInfo);
}

// The "&Date/Time" page runs the clock read with the configuration.
TEST_F(ParamFiles, StationClockRunsOnTheDateTimePage) {
  QFile par(dir_.filePath(QStringLiteral("QX300B.PAR")));
  ASSERT_TRUE(par.open(QIODevice::Append));
  par.write(
      "\r\nPARAMETR HODINY;\r\n  TEXT_E=Station clock; POZICE=90; DELKA=7; FORMAT=DATETIME; "
      "EDIT=DATETIME; OKNO=MAN;\r\nEND\r\n");
  par.close();
  params::ParamFiles.clear();
  params::ParamFileCount = 0;
  const quint8 clock[] = {0x26, 0x12, 0x31, 0x04, 0x23, 0x59, 0x59};
  std::copy(std::begin(clock), std::end(clock), BasicConfigBlock.begin() + 89);
  form = std::make_unique<TfParam>();
  form->NastaveniOvlPrvku(false);
  form->FillAllPages(true);
  ASSERT_EQ(FillRecords().ClockParamPos, 90);
  form->StartStationClock();
  TStringGrid1 *grid = form->GridByName(QStringLiteral("GridVyr"));
  const int row = FillRecords().ClockParamRow;
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return grid->Cells(1, row).endsWith(QStringLiteral("00:00:00")); }, 30000))
      << grid->Cells(1, row).toStdString();
  EXPECT_TRUE(grid->Cells(1, row).startsWith(QStringLiteral("31.12.")));  // the date stays
  form->StopStationClock();
}

}  // namespace
