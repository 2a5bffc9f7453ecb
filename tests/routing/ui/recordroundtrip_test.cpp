// Station records opened in the parameter editor as function 2 opens them
// and saved: what the editor did not change stays byte for byte as stored,
// time stamp included, with the real relay and routing table stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/waits.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/bcblock_test.h"
#include "params/bcstorage.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/paramformat.h"
#include "params/samplestation_test.h"
#include "params/seznamparametru.h"
#include "params/stanconfdata.h"
#include "params/stationimage.h"
#include "params/ui/tfadrvse.h"
#include "params/ui/tfeditgroup.h"
#include "params/ui/tfparam.h"
#include "routing/relaytables.h"
#include "routing/routingtables.h"
#include "routing/ui/tfeditret.h"
#include "support/modalanswer.h"
#include "support/sourcedir.h"

using namespace params;

namespace {

// Every section of the current record, field by field, and its time stamp.
QStringList recordContent(network::TDBXML &db) {
  QStringList all{QStringLiteral("TIMESTAMP=") + db.GetTimeStamp()}, sections;
  db.VyberSeznamSekci(sections);
  for (const QString &section : std::as_const(sections)) {
    QStringList names, values;
    db.VyberSeznam(section.toLatin1(), names, values);
    for (int i = 0; i < names.size(); ++i) all << section + u'.' + names[i] + u'=' + values[i];
  }
  return all;
}

// What one list holds and the other does not, for a failure's message.
std::string difference(const QStringList &a, const QStringList &b) {
  QStringList out;
  for (const QString &l : a)
    if (!b.contains(l)) out << u'+' + l;
  for (const QString &l : b)
    if (!a.contains(l)) out << u'-' + l;
  if (out.isEmpty()) out << QStringLiteral("(order)");
  return out.join(u' ').toStdString();
}

QList<QStringList> allRecords(network::TDBXML &db) {
  QList<QStringList> records;
  for (db.First(); !db.Eof(); db.Next()) records << recordContent(db);
  return records;
}

class RecordRoundTrip : public paramstest::SampleModules {
 protected:
  void SetUp() override {
    SampleModules::SetUp();
    ASSERT_TRUE(dir_.isValid());
    core::SetDelayClock(nullptr);  // the save's timed message runs on the real clock
    core::Settings.Adresare.Sestavy = dir_.filePath(QStringLiteral("reports"));
    // The stores the program installs at start.
    SetTableStores({[](network::TDBXML &db) { routing::SaveRelayTablesToDb(true, db); },
                    [](network::TDBXML &db) { routing::SaveRoutingTablesToDb(db); }});
    DbStoreState() = {};
    RelayTableList.clear();
    RoutingTableList.clear();
    ClearBcInfo(BcInfo);
  }
  void TearDown() override {
    SetTableStores({});
    network::Dbf1.SetActive(false);
    network::Dbf1.Clear();
    network::Net().ActiveNa = 0;
    RelayTableList.clear();
    RoutingTableList.clear();
    ClearBcInfo(BcInfo);
    SampleModules::TearDown();
  }

  // Opens the network file as the program's open network.
  static void openNetwork(const QString &file) {
    network::TDBXML &db = network::Dbf1;
    db.SetActive(false);
    db.Clear();
    db.SetTableName(file);
    db.SetActive(true);
    ASSERT_TRUE(db.Active());
  }

  // Record n (from 1) opened as function 2 opens it; Act runs on the editor,
  // which is then closed. The list of parameters filled with defaults that
  // opening may show is closed.
  static void openRecord(int n, const std::function<void(TfParam &)> &act) {
    network::TDBXML &db = network::Dbf1;
    db.First();
    db.MoveBy(n - 1);
    bool acted = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QWidget *modal = QApplication::activeModalWidget();
      if (auto *missing = dynamic_cast<TfChybParam *>(modal)) {
        missing->close();
      } else if (auto *editor = dynamic_cast<TfParam *>(modal); editor && !acted) {
        acted = true;
        act(*editor);
        click(*editor, "butZavrit");
      }
    });
    timer.start();
    OpenParamsFromDatabase(db, nullptr);
    timer.stop();
    ASSERT_TRUE(acted);
  }

  static void click(TfParam &form, const char *name) {
    auto *button = form.findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    // A button on a page of the editor: that page is brought up first.
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("NazevVF"));
    QWidget *stack =
        tabs ? tabs->findChild<QWidget *>(QStringLiteral("qt_tabwidget_stackedwidget")) : nullptr;
    QWidget *page = button;
    while (page && page->parentWidget() != stack) page = page->parentWidget();
    if (page && stack) tabs->setCurrentWidget(page);
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  static QString fieldOf(int n, const char *section, const char *name) {
    network::TDBXML &db = network::Dbf1;
    db.First();
    db.MoveBy(n - 1);
    return db.GetPol(section, name).trimmed();
  }

  QTemporaryDir dir_;
};

TEST_F(RecordRoundTrip, EverySampleRecordSavedUnchangedStaysAsStored) {
  const QString file = dir_.filePath(QStringLiteral("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), file));
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  openNetwork(file);
  network::Net().ActiveNa = 0x1234;
  const QList<QStringList> before = allRecords(network::Dbf1);
  ASSERT_EQ(before.size(), 20);
  for (int n = 1; n <= before.size(); ++n) {
    openRecord(n, [](TfParam &form) { click(form, "tlDoDBF"); });
    network::Dbf1.First();
    network::Dbf1.MoveBy(n - 1);
    EXPECT_EQ(recordContent(network::Dbf1), before[n - 1]) << "record " << n;
  }
  // The file written by the saves reads back the same.
  openNetwork(file);
  EXPECT_EQ(allRecords(network::Dbf1), before);
}

TEST_F(RecordRoundTrip, SampleRecordKeepsItsAddressesOverTwoSaves) {
  const QString file = dir_.filePath(QStringLiteral("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), file));
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  openNetwork(file);
  network::Net().ActiveNa = 0x1234;
  TEditPar *freq = nullptr;
  for (const QString &value : {QStringLiteral("433200"), QStringLiteral("433300")}) {
    openRecord(2, [&](TfParam &form) {
      for (int f = 1; f <= ParamFileCount && !freq; ++f) freq = FindParam(f, QStringLiteral("KMITOCET"));
      ASSERT_NE(freq, nullptr);
      SetParamFromText(*freq, freq->IdxRam, value);
      click(form, "tlDoDBF");
    });
    EXPECT_EQ(fieldOf(2, "VF", "KMITOCET"), value);
    EXPECT_EQ(fieldOf(2, "VF", "ADR1"), QStringLiteral("1234H"));
    EXPECT_EQ(fieldOf(2, "VF", "LADR1"), QStringLiteral("2"));
    EXPECT_EQ(fieldOf(2, "VF", "ROUTTAB1"), QStringLiteral("0"));
    EXPECT_EQ(fieldOf(2, "VF", "ADRUNI"), QStringLiteral("50002"));
    // Its relay record: 9 relay bytes, flags 0, NA 1234, "Pe 1 3 10 11 12 Se", checksum.
    EXPECT_EQ(fieldOf(2, "RT", "RT1"), QStringLiteral("09001234FF8301030A0B0CFF808B"));
  }
}

// A network of the program's own making whose first record holds every kind
// of section: VF with a value outside its limits, EX, ports with an external
// configuration, block configurations, relay records of two networks and
// routing records of two ports.
class FullRecord : public RecordRoundTrip {
 protected:
  void SetUp() override {
    RecordRoundTrip::SetUp();
    openNetwork(dir_.filePath(QStringLiteral("Full.DBR")));
    network::Net().ActiveNa = 0x1234;
    network::TDBXML &db = network::Dbf1;
    // Record 1: a QX-300B stored by the program, then given what the
    // program does not make itself.
    db.Add();
    db.SetPol("VF", "MODUL", "24");
    db.SetPol("VF", "ADRUNI", "70001");
    db.SetSevatAddr(1, 0x1234, 7, 0);
    db.SetPol("VF", "KMITOCET", "433125");
    ASSERT_TRUE(LoadImageFromDb(db, true, nullptr));
    const int file = FindModuleFile();
    ClearBcInfo(BcInfo);
    ASSERT_TRUE(paramstest::AddDescribedBcBlock(file, 5, 1));
    TStanConfData &d = BcInfo.DataBC.back();
    QStringList pairs{QStringLiteral("ALARMVSTUPY_M1=0x002A")};
    ASSERT_TRUE(d.SetParam1(QStringLiteral("ALARMVSTUPY_M1"), true, &pairs));
    ASSERT_TRUE(d.AddFrame());
    // Stored whole, as a record that came from a station read is.
    QString error;
    ASSERT_TRUE(SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, &error))
        << error.toStdString();
    for (int n = 1; n <= 4; ++n)
      ASSERT_TRUE(SavePortParamsToDb(db, n, StationImage.PortLength[size_t(n)], &error))
          << error.toStdString();
    SaveBcToDb(db);
    db.SetPol("VF", "MEZERACOM1", "6000");  // above its limit of 5000
    db.SetPol("EX", "UDPPORT", "30300");
    db.SetPol("P1", "EXTCONF", "010000FF");
    db.DelSekce("RT");
    db.SetPol("RT", "RT1", "07001234FF83020809FF809F");
    db.SetPol("RT", "RT2", "05005678FF8101FF802D");
    db.DelSekce("ST");
    db.SetPol("ST", "ST1", "040101FF90016A");
    db.SetPol("ST", "ST2", "02020506F1");
    db.SetTimeStamp(QByteArray("2000-01-01 00:00:00"));
    // Record 2: the same type without block configurations.
    db.Add();
    db.SetPol("VF", "MODUL", "24");
    db.SetPol("VF", "ADRUNI", "70002");
    db.SetSevatAddr(1, 0x1234, 8, 0);
    db.SetTimeStamp(QByteArray("2000-01-01 00:00:00"));
    ASSERT_TRUE(db.Save());
    ClearBcInfo(BcInfo);
    ResetImageState();
    RelayTableList.clear();
    RoutingTableList.clear();
  }
  static int FindModuleFile() {
    int index = 0;
    QString name;
    EXPECT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 24, index, true));
    return index;
  }
};

TEST_F(FullRecord, SavedUnchangedEverySectionAndTheTimeStampStay) {
  const QList<QStringList> before = allRecords(network::Dbf1);
  ASSERT_EQ(before[0].filter(QStringLiteral("VF.ALARMVSTUPY_M1=")).size(), 1);
  for (int n = 1; n <= 2; ++n) {
    openRecord(n, [](TfParam &form) { click(form, "tlDoDBF"); });
    network::Dbf1.First();
    network::Dbf1.MoveBy(n - 1);
    const QStringList after = recordContent(network::Dbf1);
    EXPECT_EQ(after, before[n - 1]) << "record " << n << ": " << difference(after, before[n - 1]);
  }
  // The stored value outside its limits was shown as stored, not as 0.
  EXPECT_EQ(fieldOf(1, "VF", "MEZERACOM1"), QStringLiteral("6000"));
}

TEST_F(FullRecord, AnEditStoredOnNextKeepsTheOtherTables) {
  const QStringList before = allRecords(network::Dbf1)[0];
  openRecord(1, [](TfParam &form) {
    const TEditPar *par = FindParam(FindModuleFile(), QStringLiteral("KANAL"));
    ASSERT_NE(par, nullptr);
    SetParamFromText(*par, par->IdxRam, QStringLiteral("17"));
    click(form, "tlNasled");
    click(form, "tlPred");
  });
  EXPECT_EQ(fieldOf(1, "VF", "KANAL"), QStringLiteral("17"));
  EXPECT_NE(network::Dbf1.GetTimeStamp(), QStringLiteral("2000-01-01 00:00:00"));
  // Everything else of the record as it was.
  network::Dbf1.First();
  QStringList after = recordContent(network::Dbf1);
  QStringList expected = before;
  for (QStringList *l : {&after, &expected}) {
    l->removeFirst();  // the time stamp
    l->removeIf([](const QString &f) { return f.startsWith(u"VF.KANAL="); });
  }
  EXPECT_EQ(after, expected) << difference(after, expected);
  // The file holds it too.
  openNetwork(network::Dbf1.TableName());
  EXPECT_EQ(fieldOf(1, "VF", "KANAL"), QStringLiteral("17"));
  EXPECT_EQ(fieldOf(1, "RT", "RT2"), QStringLiteral("05005678FF8101FF802D"));
}

TEST_F(FullRecord, TheSecondRecordGetsNoBlockConfigurationOfTheFirst) {
  openRecord(1, [](TfParam &) {});
  EXPECT_FALSE(BcInfo.DataBC.empty());
  const QStringList second = allRecords(network::Dbf1)[1];
  openRecord(2, [](TfParam &form) {
    EXPECT_TRUE(BcInfo.DataBC.empty());
    click(form, "tlDoDBF");
  });
  network::Dbf1.First();
  network::Dbf1.Next();
  EXPECT_EQ(recordContent(network::Dbf1), second);
  EXPECT_FALSE(network::Dbf1.PolExist("VF", "ALARMVSTUPY_M1"));
}

// Record 2 has no relay record of its own: what the relay table editor
// made of its default table is stored as its record all the same.
TEST_F(FullRecord, ARelayTableEditedOnARecordWithoutOneIsStored) {
  struct Case {
    const char *name;
    bool automatic;
    QString hexTyped;  // empty: the table stays as shown
    QString stored;
  };
  // Count, flags, NA, the relay bytes, a check byte that makes the sum 0.
  const Case cases[] = {
      {"fixed table typed", false, QStringLiteral("FF 83 02 08 09 FF 80"),
       QStringLiteral("07001234FF83020809FF809F")},
      {"only the kind switched to fixed", false, QString(), QStringLiteral("04001234FF86FF80B2")},
  };
  params::SetRelayTableEditor(&routing::EditRelayTable);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    openRecord(2, [&](TfParam &form) {
      testsupport::AnswerModal<routing::TfEditRet>([&](routing::TfEditRet *d) {
        QTest::mouseClick(d->findChild<QRadioButton *>(c.automatic ? u"ButAuto"_qs : u"ButPevna"_qs),
                          Qt::LeftButton, {}, QPoint(4, 4));
        if (!c.hexTyped.isEmpty()) {
          auto *hex = d->findChild<QLineEdit *>(u"Edit2"_qs);
          hex->selectAll();
          QTest::keyClick(hex, Qt::Key_Delete);
          QTest::keyClicks(hex, c.hexTyped);
        }
        QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
      });
      click(form, "butRetrTab");
      click(form, "tlDoDBF");
    });
    EXPECT_EQ(fieldOf(2, "RT", "RT1"), c.stored);
    // Record 1 keeps its own.
    EXPECT_EQ(fieldOf(1, "RT", "RT1"), QStringLiteral("07001234FF83020809FF809F"));
    network::Dbf1.First();
    network::Dbf1.Next();
    network::Dbf1.DelSekce("RT");
  }
  params::SetRelayTableEditor({});
}

}  // namespace
