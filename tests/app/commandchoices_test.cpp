// What the main window's commands leave chosen and what they say, run as a
// user runs them on the simulated network of three (A on the link, B and C
// behind it): the function a command selects in the function list, a wait
// the user ends himself (no box and no log line blaming the station), and
// the captions that name a station or toggle while a window runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "app/targetsfixture.h"
#include "core/globprom.h"
#include "core/ui/waitwindows.h"
#include "link/programlog.h"
#include "network/functionlist.h"
#include "network/linkmatrix.h"
#include "network/tdbxml.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfparam.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

namespace {

using namespace apptest;

class CommandChoices : public Targets {
 public:
  QComboBox *Functions() const { return main->findChild<QComboBox *>(S("CSeznamFunkci")); }
  // The function the list shows chosen.
  int Chosen() const { return Functions()->currentData().toInt(); }
  // The user picks the function of this id in the list.
  void PickFunction(int id) {
    int row = Functions()->count() - 1;
    while (row >= 0 && Functions()->itemData(row).toInt() != id) --row;
    ASSERT_GE(row, 0) << id;
    Functions()->setCurrentIndex(row);
    emit Functions()->activated(row);
    ASSERT_EQ(Chosen(), id);
  }
  static QByteArray ProgramLog() { return testsupport::ReadAll(qlink::LogFileName()); }
};

// "Add a database item" of a database station opens the editor on a new
// record with "Edit database" chosen, and leaves it chosen: the next Enter
// edits the database, it does not read a station over the link.
TEST_F(CommandChoices, AddADatabaseItemLeavesEditDatabaseChosen) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(PickFunction(3));  // Ping
  start_ = int(a.requests.size());
  std::optional<int> during;
  const QStringList came = Drive([this] { ASSERT_NO_FATAL_FAILURE(PopupItem(IaB, "MPridejStanici")); },
                                 {{"fParam", [this, &during](QWidget *) { during = Chosen(); }}});
  ASSERT_TRUE(came.contains(S("fParam"))) << came.join(u' ').toStdString();
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
  EXPECT_EQ(during, std::optional<int>(network::FnEditDatabase)) << "while the editor was open";
  EXPECT_EQ(Chosen(), network::FnEditDatabase) << Functions()->currentText().toStdString();
}

// "Add a database item" offers the address dialog's "Duplicate" box as the
// editor's own "New station" does. Left unticked, the new station starts
// from the default relay table, not from the table of the station it was
// added beside (B's relays to A).
TEST_F(CommandChoices, AddADatabaseItemOffersDuplicateAndStartsFromTheDefaultRelayTable) {
  prepare = [this](const QString &, const QString &net) {
    QList<testnet::Station> stations;
    stations << testnet::Station{S("A"),
                                 S("Alpha"),
                                 qint32(a.config.SN),
                                 {{Na, IaA, 0}},
                                 S("16.00.00"),
                                 S("49.00.00"),
                                 {},
                                 24}
             << testnet::Station{S("B"),
                                 S("Beta"),
                                 qint32(SnB),
                                 {{Na, IaB, 0}},
                                 S("16.10.00"),
                                 S("49.05.00"),
                                 {},
                                 24,
                                 testnet::Tok(network::tokPe) + testnet::Ias({IaA}),
                                 Na}
             << testnet::Station{S("C"),        S("Gamma"),    qint32(SnC), {{Na, IaC, 0}},
                                 S("16.20.00"), S("49.10.00"), {},          24};
    ASSERT_TRUE(testnet::WriteNetwork(net, stations));
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  bool offered = false, addressed = false;
  testsupport::AnswerModal<params::TfEditAdr>([&](params::TfEditAdr *d) {
    auto *box = d->findChild<QCheckBox *>(S("cDuplic"));
    offered = box && box->isVisible();
    if (box && box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
    auto *ia = d->findChild<QLineEdit *>(S("eLogCis"));
    ia->selectAll();
    QTest::keyClicks(ia, S("33"));
    QTest::keyClick(ia, Qt::Key_Return);
    addressed = true;
  });
  testsupport::AnswerModal<params::TfParam>(
      [](params::TfParam *f) {
        for (const char *button : {"tlDoDBF", "butZavrit"})
          QTest::mouseClick(f->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
      },
      60000, [&](params::TfParam *) { return addressed; });
  ASSERT_NO_FATAL_FAILURE(PopupItem(IaB, "MPridejStanici"));
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
  EXPECT_TRUE(offered) << "no Duplicate box";
  network::TDBXML db;
  db.SetTableName(dir.filePath(S("Three.DBR")));
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 4);
  QByteArray relay;
  for (db.First(); !db.Eof(); db.Next())
    if (db.GetPol("VF", "LADR1").trimmed() == S("33")) relay = db.GetPolBytes("RT", "RT1").trimmed();
  // Four bytes FF 86 FF 80, the flags byte 0x10, for the network's NA (the
  // last byte makes the record's bytes add up to 0); a record with no table
  // of its own reads as that table too.
  QByteArray expected = QByteArray::fromHex("04108001FF86FF80");
  quint8 sum = 0;
  for (char c : expected) sum = quint8(sum + quint8(c));
  expected.append(char(quint8(-sum)));
  EXPECT_TRUE(relay.isEmpty() || relay == expected.toHex().toUpper()) << relay.toStdString();
}

// "Add a database item" given up: Esc on the address dialog, then Esc on
// the editor. The network file, its backup, the station list and the map
// are as before: no empty record is left.
TEST_F(CommandChoices, AddADatabaseItemGivenUpLeavesTheNetworkAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString net = dir.filePath(S("Three.DBR")), backup = dir.filePath(S("Three.BAK"));
  // The records a file holds (a zip's own time stamps aside).
  auto records = [](const QString &path) {
    if (!QFile::exists(path)) return QByteArray();
    network::TDBXML db;
    db.SetTableName(path);
    db.SetActive(true);
    return db.XmlText();
  };
  const QByteArray file = records(net), oldBackup = records(backup);
  ASSERT_FALSE(file.isEmpty());
  bool cancelled = false, closed = false;
  testsupport::AnswerModal<params::TfEditAdr>([&](params::TfEditAdr *d) {
    QTest::keyClick(d, Qt::Key_Escape);
    cancelled = true;
  });
  testsupport::AnswerModal<params::TfParam>(
      [&](params::TfParam *f) {
        QTest::keyClick(f, Qt::Key_Escape);
        closed = !f->isVisible();
      },
      60000, [&](params::TfParam *) { return cancelled; });
  ASSERT_NO_FATAL_FAILURE(PopupItem(IaB, "MPridejStanici"));
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
  EXPECT_TRUE(closed) << "the editor asked before closing";
  EXPECT_EQ(records(net), file);
  // The backup holds the file as it was, or is as it was.
  const QByteArray nowBackup = records(backup);
  EXPECT_TRUE(nowBackup == file || nowBackup == oldBackup) << nowBackup.toStdString();
  EXPECT_EQ(network::Net().DbStationCount, 3);
  EXPECT_EQ(Stations()->count(), 3);
  for (int i = 0; i < Stations()->count(); ++i)
    EXPECT_FALSE(Stations()->itemText(i).contains(S("-------"))) << Stations()->itemText(i).toStdString();
}

// "Insert to database" of the modem on the link, which has no record:
// "Edit database" is chosen while its configuration is read, and the
// function chosen before comes back afterwards.
TEST_F(CommandChoices, InsertToDatabaseShowsEditDatabaseWhileItReads) {
  ASSERT_NO_FATAL_FAILURE(Start(3, false));
  ASSERT_TRUE(WaitUntil([this] { return Stations()->count() == 3; }));
  ASSERT_NO_FATAL_FAILURE(PickFunction(3));  // Ping
  std::optional<int> during;
  a.setFrameHook([this, &during](const SimRequest &r, QByteArray &) {
    if (r.cls() == 1 && r.code() == 5 && !during) during = Chosen();
    return false;
  });
  start_ = int(a.requests.size());
  Drive([this] { ASSERT_NO_FATAL_FAILURE(PopupItem(IaA, "MPridatSCtenim")); }, {});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
  a.setFrameHook({});
  EXPECT_EQ(during, std::optional<int>(network::FnEditDatabase)) << "while the station was read";
  EXPECT_EQ(Chosen(), 3) << "the function chosen before";
}

// A wait the user ends himself (Esc, Enter or the close box of "Processing",
// the main window's Stop) is his choice, not the station's silence: no box
// says the station did not answer and the program log does not note a
// message not received.
TEST_F(CommandChoices, AWaitTheUserEndsBlamesNoStation) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct TCase {
    const char *name;
    quint8 cls, code;  // the request left unanswered
    std::function<void(CommandChoices &)> run;
    TWayOut how;
  };
  auto item = [](const char *name) { return [name](CommandChoices &t) { t.Action(name)->trigger(); }; };
  auto button = [](const char *name) {
    return [name](CommandChoices &t) { QTest::mouseClick(t.Control(name), Qt::LeftButton); };
  };
  const TCase cases[] = {
      {"Duplicate login", 1, 0x1A, item("MDuplicPrihlGprs"), TWayOut::Esc},
      {"Duplicate login", 1, 0x1A, item("MDuplicPrihlGprs"), TWayOut::CloseBox},
      {"Duplicate login", 1, 0x1A, item("MDuplicPrihlGprs"), TWayOut::MainStop},
      {"Spectral analysis (its band read through the link)", 1, 0x05, item("MSpekAna"), TWayOut::Esc},
      {"Spectral analysis (its band read through the link)", 1, 0x05, item("MSpekAna"), TWayOut::CloseBox},
      {"Configuration", 1, 0x05, button("butParametry"), TWayOut::MainStop},
      {"Duplicate login", 1, 0x1A, item("MDuplicPrihlGprs"), TWayOut::Enter},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + WayOutName(c.how));
    ASSERT_NO_FATAL_FAILURE(Choose(IaA));
    bool left = false;
    const TWayOut how = c.how;
    a.setHandler(c.cls, c.code, [this, how, &left](const SimRequest &) -> std::optional<QByteArray> {
      // The user's key or click, handled while the program waits.
      QTimer::singleShot(0, main, [this, how, &left] {
        QWidget *wait = how == TWayOut::MainStop ? static_cast<QWidget *>(main) : core::CurrentWaitWindow();
        ASSERT_TRUE(wait && wait->isVisible()) << "no wait window";
        left = true;
        Leave(wait, how, nullptr, main);
      });
      return std::nullopt;
    });
    dialogs.messages.clear();
    const qsizetype logBefore = ProgramLog().size();
    start_ = int(a.requests.size());
    const QStringList came = Drive([&] { c.run(*this); }, {});
    ASSERT_TRUE(left) << "the request did not come";
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
    EXPECT_EQ(came, QStringList{}) << came.join(u' ').toStdString();
    for (const auto &m : dialogs.messages) ADD_FAILURE() << "box: " << m.text.toStdString();
    const QByteArray log = ProgramLog().mid(logBefore);
    EXPECT_FALSE(log.contains("Message not received")) << log.toStdString();
  }
}

// The station's statistics run cyclically and are stopped: the button reads
// "Stop" while it runs and "Cyclic" again after, as when the window opened.
TEST_F(CommandChoices, StatisticsCyclicButtonReadsCyclicAfterItsStop) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Choose(IaB));
  start_ = int(a.requests.size());
  QStringList captions;
  Drive([this] { QTest::mouseClick(Control("butStat"), Qt::LeftButton); },
        {{"diag::TfStat", [this, &captions](QWidget *w) {
            auto *cyclic = w->findChild<QPushButton *>(S("Button1"));
            ASSERT_NE(cyclic, nullptr);
            EXPECT_TRUE(Sent(0x81, 0x04));
            captions << cyclic->text();
            QTest::mouseClick(cyclic, Qt::LeftButton);
            captions << cyclic->text();
            EXPECT_TRUE(Sent(0x81, 0x04, 2));
            QTest::mouseClick(cyclic, Qt::LeftButton);
            captions << cyclic->text();
          }}});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
  EXPECT_EQ(captions, (QStringList{S("Cyclic"), S("Stop"), S("Cyclic")}));
}

// A station whose module type the module table lacks is read: the type is
// asked naming that station, not the record the program worked on last.
TEST_F(CommandChoices, StationTypeIsAskedNamingTheStationRead) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // C is read first: its record is the one worked on last.
  ASSERT_NO_FATAL_FAILURE(Choose(IaC));
  start_ = int(a.requests.size());
  Drive([this] { QTest::mouseClick(Control("butParametry"), Qt::LeftButton); }, {{"fParam"}});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
  // B's module is of a type the table does not know.
  cfgB.basic[47] = char(99);
  b.config.ModuleId = 99;
  ASSERT_NO_FATAL_FAILURE(Choose(IaB));
  start_ = int(a.requests.size());
  QString caption;
  // The user reads the caption and picks the first type: the station's
  // pages then have their description.
  const QStringList came =
      Drive([this] { QTest::mouseClick(Control("butParametry"), Qt::LeftButton); },
            {{"fVybMod", [&caption](QWidget *w) {
                caption = w->windowTitle();
                auto *list = w->findChild<QListWidget *>(S("ListBox1"));
                ASSERT_TRUE(list && list->count() > 0);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(0)).center());
                QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
              }}});
  ASSERT_TRUE(came.contains(S("fVybMod"))) << came.join(u' ').toStdString();
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
  EXPECT_EQ(caption, S("Select station type B"));
}

}  // namespace
