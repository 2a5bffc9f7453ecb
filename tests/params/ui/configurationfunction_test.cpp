#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/settingsfile.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "params/configblocks.h"
#include "params/configread.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/ui/changedmodulelist.h"
#include "params/ui/functionentries.h"
#include "params/ui/tfeditgroup.h"
#include "params/ui/tfeditrad.h"
#include "params/ui/tfparam.h"
#include "params/ui/tfvybmod.h"
#include "params/ui/tstringgrid1.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/rejectmodals.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using testsupport::S;

namespace {

// The radio frequency edited to 433200 kHz as a user does: a double click
// on its value, the new text typed into the value editor, Enter.
void editFrequency(params::TfParam *f) {
  params::TStringGrid1 *grid = f->GridByName(S("GridVF"));
  int row = -1;
  for (int r = 1; r < grid->RowCount(); ++r)
    if (grid->Rows().RowParam(r) && grid->Rows().RowParam(r)->JmenoPar == u"KMITOCET") row = r;
  ASSERT_GT(row, 0);
  testsupport::AnswerModal<params::TfEditRad>([](params::TfEditRad *d) {
    auto *edit = d->findChild<QLineEdit *>(S("eHodnota"));
    edit->selectAll();
    QTest::keyClicks(edit, S("433200"));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  const QPoint at = grid->visualRect(grid->Model()->index(row, 1)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// "Configuration" started from the main window's dispatcher on the station
// the simulator plays, connected over UDP.
class ConfigurationFunctionTest : public kestuntest::LinkedWindowTest {
 protected:
  void SetUp() override {
    LinkedWindowTest::SetUp();
    if (HasFatalFailure()) return;
    core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
    params::TVlastnostiPar state;
    ASSERT_TRUE(params::LoadModuleTable(state));
    qlink::InstallLinkView();
    network::InstallStationTablesView();
    network::TStationRecord station;
    station.SetComboRow(S("SIM\tSimulated\t1"));
    station.Serial = qint32(link->sim.config.SN);
    network::Stations().SetAll({station});
    network::Net().DbStationCount = network::Net().MapStationCount = 1;
    network::SetCurrentStation(1);  // as a click on its icon leaves it: the number edit shows it too
    params::InstallMainWindowFunctions();
  }
  void TearDown() override {
    network::TKestun::SetFunctionRoutine(1, {});
    network::TKestun::SetFunctionRoutine(2, {});
    LinkedWindowTest::TearDown();  // the network side as a fresh start has it
    params::ClearModuleTable();
    params::ParamFiles.clear();  // read from a test's own folder, maybe
    params::ParamFileCount = 0;
  }
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(ConfigurationFunctionTest, OpensTheEditorOnTheConnectedStation) {
  QByteArray basic(60, '\0');
  basic[47] = 1;  // module id: a type with two serial ports
  const QByteArray reply = QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) +
                           basic + QByteArray::fromHex("2104000901AA") + QByteArray::fromHex("A0");
  link->sim.setAnswer(1, 5, reply);

  bool opened = false;
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    opened = true;
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  window->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(0);
  window->CSeznamFunkciDblClick();

  EXPECT_TRUE(opened);
  const auto sent = link->requestsOf(5);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].frame.data.toHex(), QByteArray("0105107080"
                                                   "21ffff22ffff23ffff"
                                                   "408001"  // the connected station's network
                                                   "313233"));
  EXPECT_EQ(params::BasicConfigBlock[params::ModuleTypeIdByte - 1], 1);
  EXPECT_EQ(params::PortConfigBlocks[0][0], 0x01);
  EXPECT_EQ(params::PortConfigBlocks[0][1], 0xAA);
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  EXPECT_FALSE(core::FunctionRunning);
}

// The station's type has a description that stops at a syntax error: the
// basic page shows nothing read by the part before it, and the error is told
// once, with its line, for the whole reading.
TEST_F(ConfigurationFunctionTest, AStationWhoseTypeDescriptionHasASyntaxErrorShowsNoPartOfIt) {
  const QString konfig = dir.filePath(S("KONFIG"));
  ASSERT_TRUE(paramstest::ConfigWithout(konfig, QString()));
  int errorLine = 0;
  {
    QFile f(konfig + S("/QX100.PAR"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    const auto at = std::find_if(lines.cbegin(), lines.cend(),
                                 [](const QByteArray &l) { return l.startsWith("PARAMETR VYKON;"); });
    ASSERT_NE(at, lines.cend());
    errorLine = int(at - lines.cbegin()) + 2;
    lines.insert(at - lines.cbegin() + 1, "A LINE WITHOUT AN EQUALS SIGN");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
  }
  QByteArray basic(60, '\0');
  basic[47] = 1;  // module id: QX-100
  link->sim.setAnswer(1, 5,
                      QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) + basic +
                          QByteArray::fromHex("2104000901AA") + QByteArray::fromHex("A0"));
  QStringList basicRows;
  QStringList told;
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    QCoreApplication::processEvents();  // what the editor queued as it opened
    params::TStringGrid1 *grid = f->GridByName(S("GridVF"));
    for (int r = 1; r < grid->RowCount(); ++r) basicRows << grid->Model()->Row(r).join(u'|');
    for (const auto &m : std::as_const(dialogs.messages)) told << m.text;
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  window->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(0);
  window->CSeznamFunkciDblClick();

  EXPECT_EQ(told, QStringList{S("Syntactic error in file ") + konfig + S("/QX100.PAR at line ") +
                              QString::number(errorLine) + u'.'});
  EXPECT_EQ(basicRows.join(u' ').trimmed().remove(u'|'), QString()) << basicRows.join(S(" / ")).toStdString();
  EXPECT_FALSE(core::FunctionRunning);
}

TEST_F(ConfigurationFunctionTest, EditDatabaseOpensTheEditorOnTheStationsRecord) {
  network::Dbf1.Clear();
  network::Dbf1.Add();
  network::Dbf1.SetPol("ZM", "NAZEV", "First");
  network::Dbf1.Add();
  network::Dbf1.SetPol("ZM", "NAZEV", "Second");
  network::Dbf1.SetPol("ZM", "ZKRATKA", "S2");
  network::Dbf1.SetPol("VF", "MODUL", "1");
  network::Net().DbStationCount = network::Net().MapStationCount = 2;
  network::StationTables.ZaklPopisItemIndex = 1;  // the second combo row

  QString shown;
  bool missingListed = false;  // the record lacks most fields: counted, not popped up
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    missingListed = QApplication::activeModalWidget() != f;
    shown = f->findChild<QLabel *>(S("lDatabase"))->text();
    QTest::mouseClick(f->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
  });
  window->StartFunctionById(2);

  EXPECT_FALSE(missingListed);
  EXPECT_EQ(shown, S("Second (S2)"));
  EXPECT_TRUE(link->requestsOf(5).isEmpty());  // nothing asked of the station
  EXPECT_FALSE(core::FunctionRunning);
}

// Leaving the editor while its save waits for the station gives that save
// up, whether "Save" or the close question started it: nothing is written
// again, and nothing more is asked or reported.
TEST_F(ConfigurationFunctionTest, LeavingTheEditorWhileItsSaveWaitsGivesTheSaveUp) {
  QByteArray basic(60, '\0');
  basic[47] = 1;
  basic[51] = 0x43, basic[52] = 0x31, basic[53] = 0x25;  // 433125 kHz
  link->sim.setAnswer(1, 5,
                      QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) + basic);
  link->sim.setStatusReplies(1, 6, {0});

  for (const bool byButton : {true, false}) {
    SCOPED_TRACE(byButton ? "Save" : "Esc, then Yes to \"Save changes?\"");
    link->sim.behaviour.delayMs = 0;
    const qsizetype writesBefore = link->requestsOf(6).size();
    dialogs.messages.clear();
    if (!byButton) dialogs.answerMessage(core::mbYes);
    testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
      // Something to save.
      editFrequency(f);
      ASSERT_EQ(params::BasicConfigBlock[52], 0x32);

      // The station takes its time; once the write reached it, Esc.
      link->sim.behaviour.delayMs = 30000;
      QTimer esc;
      QObject::connect(&esc, &QTimer::timeout, f, [&] {
        if (link->requestsOf(6).size() == writesBefore) return;
        esc.stop();
        QTest::keyClick(f->focusWidget() ? f->focusWidget() : f, Qt::Key_Escape);
      });
      esc.start(10);
      if (byButton)
        QTest::mouseClick(f->findChild<QPushButton *>(S("tlDoDBF")), Qt::LeftButton);
      else
        QTest::keyClick(f->focusWidget() ? f->focusWidget() : f, Qt::Key_Escape);
      EXPECT_FALSE(esc.isActive()) << "the write was not sent";
    });
    window->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(0);
    window->CSeznamFunkciDblClick();

    EXPECT_EQ(link->requestsOf(6).size(), writesBefore + 1);
    QStringList asked = dialogs.texts();
    EXPECT_EQ(asked.join(S(" | ")).toStdString(), byButton ? "" : "Save changes?");
    EXPECT_FALSE(core::FunctionRunning);
  }
}

// A station of a type the module table lacks is edited as the type the user
// picks. That configuration is not written to it: "Save" says so, and the
// close question's Yes says so once, as before.
TEST_F(ConfigurationFunctionTest, ConfigurationOfAnotherTypeIsNotWrittenAndSaveSaysSo) {
  QByteArray basic(60, '\0');
  basic[47] = 99;  // a type the module table does not know
  link->sim.setAnswer(1, 5,
                      QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) + basic);
  link->sim.setStatusReplies(1, 6, {0});
  testsupport::AnswerModal<params::TfVybMod>([](params::TfVybMod *d) {
    auto *list = d->findChild<QListWidget *>(S("ListBox1"));
    const auto items = list->findItems(S("QX-300B"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    list->setCurrentItem(items.first());
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  QStringList bySave;
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    editFrequency(f);
    QTest::mouseClick(f->findChild<QPushButton *>(S("tlDoDBF")), Qt::LeftButton);
    for (const auto &m : dialogs.messages) bySave << m.text;
    dialogs.messages.clear();
    dialogs.answerMessage(core::mbYes);  // "Save changes?"
    QTest::keyClick(f->focusWidget() ? f->focusWidget() : f, Qt::Key_Escape);
  });
  window->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(0);
  window->CSeznamFunkciDblClick();

  EXPECT_EQ(bySave.join(S(" | ")).toStdString(), "Invalid module type parameters to write.");
  QStringList byClose = dialogs.texts();
  EXPECT_EQ(byClose.join(S(" | ")).toStdString(), "Save changes? | Invalid module type parameters to write.");
  EXPECT_TRUE(link->requestsOf(6).isEmpty());
  EXPECT_FALSE(core::FunctionRunning);
}

// Cancel, Esc and the close box of the type question for a station of a
// type the module table lacks end the function there: asked once, no
// editor, no message, the type read kept.
TEST_F(ConfigurationFunctionTest, CancelOfTheTypeQuestionEndsTheFunction) {
  QByteArray basic(60, '\0');
  basic[47] = 99;  // a type the module table does not know
  link->sim.setAnswer(1, 5,
                      QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) + basic);
  const struct {
    const char *way;
    std::function<void(params::TfVybMod *)> leave;
  } ways[] = {
      {"Cancel",
       [](params::TfVybMod *d) {
         QTest::mouseClick(d->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
       }},
      {"Esc",
       [](params::TfVybMod *d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); }},
      {"close box", [](params::TfVybMod *d) { d->close(); }},
  };
  for (const auto &w : ways) {
    SCOPED_TRACE(w.way);
    dialogs.messages.clear();
    int asked = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto *d = qobject_cast<params::TfVybMod *>(QApplication::activeModalWidget())) {
        ++asked;
        w.leave(d);
      }
    });
    answer.start(10);
    testsupport::RejectModals<params::TfParam> editors;
    window->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(0);
    window->CSeznamFunkciDblClick();
    answer.stop();
    editors.stop();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(editors.titles, QStringList());
    QStringList told = dialogs.texts();
    EXPECT_EQ(told, QStringList());
    EXPECT_EQ(params::BasicConfigBlock[params::ModuleTypeIdByte - 1], 99);
    EXPECT_TRUE(link->requestsOf(6).isEmpty());
    EXPECT_FALSE(core::FunctionRunning);
  }
}

// A port's file imported into the editor is a change like any other:
// leaving by "Close", Esc or the close box asks "Save changes?", whether
// the editor shows the station or its record.
TEST_F(ConfigurationFunctionTest, LeavingAfterAPortImportAsksToSaveIt) {
  QByteArray basic(60, '\0');
  basic[47] = 1;  // a type with two serial ports
  link->sim.setAnswer(1, 5,
                      QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) + basic +
                          QByteArray::fromHex("2104000901AA"));
  network::Dbf1.Clear();
  network::Dbf1.Add();
  network::Dbf1.SetPol("ZM", "NAZEV", "Record");
  network::Dbf1.SetPol("VF", "MODUL", "1");
  network::Dbf1.SetPol("P1", "DELKA", "2");
  const QString scc = dir.filePath(S("port.scc")), xsc = dir.filePath(S("port.xsc"));
  const struct {
    const char *mode;
    const char *file;
    const char *way;
  } cases[] = {
      {"station", "port.scc", "Close"}, {"station", "port.scc", "Esc"}, {"station", "port.scc", "close box"},
      {"record", "port.scc", "Close"},  {"record", "port.xsc", "Esc"},  {"record", "port.scc", "close box"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.file + " " + c.way);
    const QString file = dir.filePath(QString::fromLatin1(c.file));
    QFile::remove(file);
    dialogs.messages.clear();
    bool imported = false;
    testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
      const auto click = [f](const char *name) {
        QTest::mouseClick(f->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
      };
      // The port as it is, exported; the file then holds another send delay.
      dialogs.answerFile(file);
      click("butExportCom1");
      if (file == scc) {
        QByteArray bytes = testsupport::ReadAll(scc);
        ASSERT_GT(bytes.size(), 10);
        bytes[bytes.size() - 1] = char(bytes.back() ^ 0x11);
        testsupport::WriteFile(scc, bytes);
      } else {
        network::TDBXML x;
        x.ZipFileEn(false);
        x.SetTableName(xsc);
        x.SetActive(true);
        x.First();
        x.SetPol("P1", "ZPOZDENI", "77");
        ASSERT_TRUE(x.Save());
      }
      const QByteArray before(reinterpret_cast<const char *>(params::PortConfigBlocks[0].data()), 8);
      dialogs.answerFile(file);
      click("butImportCom1");
      imported = QByteArray(reinterpret_cast<const char *>(params::PortConfigBlocks[0].data()), 8) != before;
      dialogs.answerMessage(core::mbNo);  // "Save changes?"
      if (c.way[0] == 'C')
        click("butZavrit");
      else if (c.way[0] == 'E')
        QTest::keyClick(f->focusWidget() ? f->focusWidget() : f, Qt::Key_Escape);
      else
        f->close();
    });
    if (c.mode[0] == 's') {
      window->findChild<QComboBox *>(S("CSeznamFunkci"))->setCurrentIndex(0);
      window->CSeznamFunkciDblClick();
    } else {
      window->StartFunctionById(2);
    }
    EXPECT_TRUE(imported);
    QStringList asked = dialogs.texts();
    EXPECT_EQ(asked.join(S(" | ")).toStdString(), "Save changes?");
    EXPECT_FALSE(core::FunctionRunning);
  }
}

}  // namespace
