// The synchronisation window over the main window's network and the real
// MariaDB server, and its two small dialogs.
#include "maintenance/ui/tfnetsynchro.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "core/fcfg.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "maintenance/centralnetworks.h"
#include "maintenance/centralregistry.h"
#include "maintenance/ui/stalledserver.h"
#include "maintenance/ui/syncdialogs.h"
#include "maintenance/ui/tfqelevid.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using namespace maintenance;
using testsupport::S;

namespace {

class NetSynchroWindow : public centraltest::CentralDbTest<kestuntest::NetworkWindowTest> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CentralDbTest::SetUp());
    for (const char *q :
         {"DROP TABLE IF EXISTS parametry", "DROP TABLE IF EXISTS stanice",
          "DROP TABLE IF EXISTS synchro_log",
          "CREATE TABLE parametry (ID INT NOT NULL, nazev VARCHAR(64) NOT NULL, hodnota TEXT) ENGINE=InnoDB",
          "CREATE TABLE stanice (ID INT AUTO_INCREMENT PRIMARY KEY) ENGINE=InnoDB",
          "CREATE TABLE synchro_log (autor VARCHAR(40), kod INT, sit_cislo VARCHAR(10), "
          "sit_jmeno VARCHAR(64), popis VARCHAR(128), datum DATETIME) ENGINE=InnoDB",
          "INSERT INTO parametry VALUES (40,'TIMESTAMP','2025-05-05 05:05:05'),(40,'ZM.NAZEV','Omega'),"
          "(40,'VF.ADR1','1234H'),(40,'VF.LADR1','9'),(40,'VF.MODUL','0')"})
      ASSERT_TRUE(db.ExecQuery(QByteArray(q))) << q << db.GetErrorText().toStdString();
    const QString extra =
        QStringLiteral("QelEvidHostname=%1:%2\nQelEvidUzivatel=%3\nQelEvidHeslo=%4\nQelEvidJmenoSQLDB=%5\n")
            .arg(server->host)
            .arg(server->port)
            .arg(server->user, server->password, server->db);
    ASSERT_NO_FATAL_FAILURE(
        WriteNetworkAndSettings(S("Local.DBR"), kestuntest::RadioAndCableNetwork(), extra));
    // The local records carry IDs 31, 32, ...
    {
      network::TDBXML net;
      net.SetTableName(this->net);
      net.SetActive(true);
      int id = 31;
      for (net.First(); !net.Eof(); net.Next()) net.SetID(id++);
      ASSERT_TRUE(net.Save());
      localCount = net.Count();
    }
    ASSERT_NO_FATAL_FAILURE(StartWindow(w));
    ASSERT_TRUE(w->NetworkOpen());
  }
  void TearDown() override {
    window.reset();
    w.reset();
    lock.reset();
    NetworkWindowTest::TearDown();
  }
  void Open() {
    window = std::make_unique<TfNetSynchro>(w.get());
    window->show();
    grid = window->findChild<QTableWidget *>(S("GridSynchro"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Status().contains(S("Done")); }, 30000))
        << Status().toStdString();
  }
  QString Status(const char *list = "ListZarad") const {
    QStringList lines;
    auto *l = window->findChild<QListWidget *>(S(list));
    for (int i = 0; i < l->count(); ++i) lines.append(l->item(i)->text());
    return lines.join(u'\n');
  }
  QString Cell(int r, int c) const { return grid->item(r, c) ? grid->item(r, c)->text() : QString(); }
  void PressCell(int r, int c) {
    const QRect rect = grid->visualRect(grid->model()->index(r, c));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, rect.center());
  }
  int FileRecords() {
    network::TDBXML f;
    f.SetTableName(net);
    f.SetActive(true);
    return f.Count();
  }
  // The first record takes station 40's ID through its ID cell.
  void TieFirstRecordTo40() {
    testsupport::AnswerModal<TfIdSynchro>([](TfIdSynchro *d) {
      QTest::keyClicks(d->findChild<QLineEdit *>(S("eId")), S("40"));
      QTest::mouseClick(d->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
    });
    PressCell(0, 8);
  }
  // Enter on the first record opens its detail page.
  void OpenFirstRecordDetails() {
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_Return);
    auto *pages = window->findChild<QStackedWidget *>(S("PageControl1"));
    ASSERT_EQ(pages->currentWidget()->objectName(), S("DetailSynchroTabSheet")) << Status().toStdString();
  }
  // Station 40's detail run, started while another client holds the tables:
  // Leave runs once the run's lock request waits on the server. The holder
  // keeps the lock until the caller lets it go.
  void StallDetailRunOnLock(TMyDB &holder, const std::function<void()> &leave) {
    TieFirstRecordTo40();
    ASSERT_NO_FATAL_FAILURE(OpenFirstRecordDetails());
    ASSERT_TRUE(centraltest::Connect(holder, *server));
    ASSERT_TRUE(
        holder.ExecQuery(QByteArray("LOCK TABLES parametry WRITE, stanice WRITE, synchro_log WRITE")));
    bool left = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (left || centraltest::Rows(db,
                                    "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                    "'LOCK TABLES%' AND ID<>CONNECTION_ID()")
                      .isEmpty())
        return;
      left = true;
      leave();
    });
    watch.start();
    QTest::mouseClick(window->findChild<QPushButton *>(S("DetailSynchroButton")), Qt::LeftButton);
    watch.stop();
    ASSERT_TRUE(left);
  }

  // The server ends the window's session (a restart, its idle time-out).
  void DropWindowSession() {
    QList<QList<QByteArray>> mine;
    ASSERT_TRUE(SelectRows(window->Db(), "SELECT CONNECTION_ID()", mine, [](const QString &) {}));
    ASSERT_EQ(mine.size(), 1);
    ASSERT_TRUE(db.ExecQuery("KILL " + mine.first().value(0))) << db.GetErrorText().toStdString();
  }

  std::unique_ptr<network::TKestun> w;
  std::unique_ptr<TfNetSynchro> window;
  QTableWidget *grid = nullptr;
  int localCount = 0;
};

TEST_F(NetSynchroWindow, QuitEscOrTheCloseBoxEndTheCompareThatWaitsForTheServer) {
  testsupport::ScriptedDialogs dialogs;
  for (const char *way : {"Quit", "Esc", "close box"}) {
    SCOPED_TRACE(way);
    testsupport::StalledServer stalled;
    core::Settings.ParQelEvid.kQelEvidHostname = stalled.Host();
    window = std::make_unique<TfNetSynchro>(w.get());
    // The compare starts as the window shows; the way out is taken while
    // it waits for the server.
    bool left = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (left || !stalled.Connected()) return;
      left = true;
      if (QByteArray(way) == "Quit")
        QTest::mouseClick(window->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
      else if (QByteArray(way) == "Esc")
        QTest::keyClick(window.get(), Qt::Key_Escape);
      else
        window->close();
    });
    watch.start();
    window->show();
    // The main window is given back once the compare has unwound.
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return left && !core::WaitLeft(); }, testsupport::kBackFromStallMs));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(Status().contains(S("Done")));
    window.reset();
  }
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(NetSynchroWindow, ComparesWhenShownAndSynchronisesOnlyTheMarkedStation) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Every local station is unknown centrally; Omega is new there.
  ASSERT_EQ(grid->rowCount(), localCount + 1);
  const int last = localCount;
  EXPECT_EQ(Cell(last, 6), S("Omega"));
  EXPECT_EQ(Cell(last, 5), S("9"));
  EXPECT_EQ(Cell(last, 8), S("40"));
  EXPECT_EQ(Cell(last, 3), S("\u2190"));
  EXPECT_EQ(Cell(last, 9), S("\u2610"));
  EXPECT_EQ(Cell(0, 8), S("31"));
  EXPECT_TRUE(Cell(0, 6).isEmpty());
  EXPECT_TRUE(window->findChild<QPushButton *>(S("butSynchro"))->isEnabled());

  PressCell(last, 9);
  EXPECT_EQ(Cell(last, 9), S("\u2611"));
  QTest::mouseClick(window->findChild<QPushButton *>(S("butSynchro")), Qt::LeftButton);
  // Omega is in the saved network; the unmarked local stations are kept.
  EXPECT_EQ(FileRecords(), localCount + 1);
  ASSERT_TRUE(network::Dbf1.SelDevId(40));
  EXPECT_EQ(network::Dbf1.GetPol("ZM", "NAZEV"), S("Omega"));
  ASSERT_EQ(grid->rowCount(), localCount);
  for (int r = 0; r < grid->rowCount(); ++r) EXPECT_NE(Cell(r, 8), S("40"));
}

// Details act on the current row: a Ctrl+click on it leaves it highlighted,
// so the station whose details open is the one the user sees.
TEST_F(NetSynchroWindow, ACtrlClickLeavesTheRowDetailsActOnHighlighted) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const QRect cell = grid->visualRect(grid->model()->index(1, 0));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
  EXPECT_EQ(grid->currentRow(), 1);
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(1, {}));
}

TEST_F(NetSynchroWindow, APressAfterTheServerDroppedTheSessionConnectsAgainAndRuns) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const auto done = [this] { return Status().count(S("\nDone")); };
  for (const char *button : {"butPorovnat", "butSynchro"}) {
    SCOPED_TRACE(button);
    const int before = done();
    ASSERT_NO_FATAL_FAILURE(DropWindowSession());
    // One press finds the line gone, opens a new one and does its work.
    QTest::mouseClick(window->findChild<QPushButton *>(S(button)), Qt::LeftButton);
    EXPECT_EQ(done(), before + 1) << Status().toStdString();
    EXPECT_TRUE(window->PripojenoSQL);
    EXPECT_EQ(grid->rowCount(), localCount + 1);
  }
}

TEST_F(NetSynchroWindow, DetailsAndTheirSynchronisationAfterTheServerDroppedTheSessionConnectAgain) {
  ASSERT_NO_FATAL_FAILURE(Open());
  TieFirstRecordTo40();
  ASSERT_EQ(Cell(0, 8), S("40"));
  ASSERT_NO_FATAL_FAILURE(DropWindowSession());
  ASSERT_NO_FATAL_FAILURE(OpenFirstRecordDetails());
  ASSERT_NO_FATAL_FAILURE(DropWindowSession());
  auto *run = window->findChild<QPushButton *>(S("DetailSynchroButton"));
  QTest::mouseClick(run, Qt::LeftButton);
  const QString lines = Status("DetailSynchroList");
  EXPECT_TRUE(lines.endsWith(S("Done"))) << lines.toStdString();
  EXPECT_FALSE(run->isEnabled());
  EXPECT_EQ(Cell(0, 3), S("="));
}

TEST_F(NetSynchroWindow, AfterASynchronisationTheMainWindowKeepsItsCurrentStationAndEnrolsAgain) {
  QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);
  ASSERT_EQ(network::StationTables.ModifikovanyObjekt, 3);
  auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
  ASSERT_EQ(combo->currentIndex(), 2);
  qlink::State().CarrierLost = false;
  ASSERT_NO_FATAL_FAILURE(Open());
  PressCell(localCount, 9);  // Omega, new in the centre
  QTest::mouseClick(window->findChild<QPushButton *>(S("butSynchro")), Qt::LeftButton);
  ASSERT_EQ(FileRecords(), localCount + 1);
  // The network was read again: Omega is on the map, station 3 still current.
  EXPECT_EQ(network::Stations().Count(), localCount + 1);
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt, 3);
  EXPECT_EQ(combo->currentIndex(), 2);
  // The link enrols its station again on the reloaded network.
  EXPECT_TRUE(qlink::State().CarrierLost);
}

TEST_F(NetSynchroWindow, ChangingAnIdTiesTheRecordToItsCentralStationAndShowsItsDetails) {
  ASSERT_NO_FATAL_FAILURE(Open());
  testsupport::AnswerModal<TfIdSynchro>([](TfIdSynchro *d) {
    auto *edit = d->findChild<QLineEdit *>(S("eId"));
    EXPECT_EQ(edit->text(), S("31"));
    QTest::keyClicks(edit, S("40"));  // the whole text was selected
    QTest::mouseClick(d->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
  });
  PressCell(0, 8);
  // The file holds the new ID; the compare ran again and pairs the two.
  {
    network::TDBXML f;
    f.SetTableName(net);
    f.SetActive(true);
    EXPECT_TRUE(f.SelDevId(40));
  }
  ASSERT_EQ(grid->rowCount(), localCount);
  EXPECT_EQ(Cell(0, 8), S("40"));
  EXPECT_EQ(Cell(0, 6), S("Omega"));
  const QString localName = Cell(0, 0);

  ASSERT_NO_FATAL_FAILURE(OpenFirstRecordDetails());
  auto *pages = window->findChild<QStackedWidget *>(S("PageControl1"));
  EXPECT_EQ(window->findChild<QLabel *>(S("lbStationNames"))->text(),
            S("Local name: ") + localName + S(" / Central name: Omega"));
  auto *detail = window->findChild<QTableWidget *>(S("DetailSynchroGrid"));
  bool nameRow = false;
  for (int r = 0; r < detail->rowCount(); ++r)
    if (detail->item(r, 0) && detail->item(r, 0)->text() == S("NAZEV")) {
      nameRow = true;
      EXPECT_EQ(detail->item(r, 1)->text(), localName);
      EXPECT_EQ(detail->item(r, 3)->text(), S("Omega"));
    }
  EXPECT_TRUE(nameRow);
  // Lines now go to the page's own list.
  window->AddStatusLine(S("on the detail page"));
  EXPECT_TRUE(Status("DetailSynchroList").contains(S("on the detail page")));
  EXPECT_FALSE(Status().contains(S("on the detail page")));
  QTest::keyClick(detail, Qt::Key_Return);
  EXPECT_EQ(pages->currentWidget()->objectName(), S("TabSynchro"));
}

TEST_F(NetSynchroWindow, AFailedDetailSynchronisationLeavesTheStationMarkedAndDifferent) {
  ASSERT_NO_FATAL_FAILURE(Open());
  TieFirstRecordTo40();
  ASSERT_EQ(Cell(0, 8), S("40"));
  const QString direction = Cell(0, 3);
  PressCell(0, 9);
  ASSERT_EQ(Cell(0, 9), S("\u2611"));
  ASSERT_NO_FATAL_FAILURE(OpenFirstRecordDetails());
  // The central rows refuse every change from here on.
  for (const char *q : {"CREATE TRIGGER refuse_insert BEFORE INSERT ON parametry FOR EACH ROW "
                        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'",
                        "CREATE TRIGGER refuse_delete BEFORE DELETE ON parametry FOR EACH ROW "
                        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"})
    ASSERT_TRUE(db.ExecQuery(QByteArray(q))) << db.GetErrorText().toStdString();
  QTest::mouseClick(window->findChild<QPushButton *>(S("DetailSynchroButton")), Qt::LeftButton);
  const QString lines = Status("DetailSynchroList");
  EXPECT_FALSE(lines.endsWith(S("Done"))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(S("Synchronization not finished"))) << lines.toStdString();
  EXPECT_TRUE(window->findChild<QPushButton *>(S("DetailSynchroButton"))->isEnabled());
  QTest::mouseClick(window->findChild<QPushButton *>(S("CloseDetailSynchroButton")), Qt::LeftButton);
  // Still marked, still the same way apart.
  EXPECT_EQ(Cell(0, 9), S("\u2611"));
  EXPECT_EQ(Cell(0, 3), direction);
  EXPECT_EQ(centraltest::Rows(db, "SELECT hodnota FROM parametry WHERE ID=40 AND nazev='ZM.NAZEV'"),
            (QList<QList<QByteArray>>{{"Omega"}}));
}

TEST_F(NetSynchroWindow, AServerClockFarOffAsksAndNoStopsTheCompare) {
  window = std::make_unique<TfNetSynchro>(w.get());
  ASSERT_TRUE(window->ConnectCentral());
  ASSERT_TRUE(window->Db().ExecQuery(QByteArray("SET timestamp=UNIX_TIMESTAMP()+700")));
  dialogs.answerMessage(core::mbNo);
  const int before = int(dialogs.messages.size());
  EXPECT_FALSE(window->CheckServerTime());
  ASSERT_EQ(dialogs.messages.size(), before + 1);
  EXPECT_TRUE(dialogs.messages.last().text.startsWith(S("Čas vašeho počítače se liší od času na serveru")));
  const qint64 pcBefore = QDateTime::currentSecsSinceEpoch();
  ASSERT_TRUE(window->Db().ExecQuery(QByteArray("SET timestamp=DEFAULT")));
  EXPECT_TRUE(window->CheckServerTime());
  EXPECT_TRUE(Status().endsWith(S("Čas ok")));
  // The PC clock was left alone.
  EXPECT_LE(std::llabs(QDateTime::currentSecsSinceEpoch() - pcBefore), 60);
}

TEST(SyncDialogs, ChangeIdAndSaveForAllAnswer) {
  int id = 12;
  testsupport::ScriptedDialogs dialogs;
  testsupport::AnswerModal<TfIdSynchro>([](TfIdSynchro *d) {
    auto *edit = d->findChild<QLineEdit *>(S("eId"));
    QTest::keyClick(edit, Qt::Key_Backspace);  // the ID comes selected
    QTest::mouseClick(d->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
    // An empty ID is refused by name, with the focus back on it.
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->focusWidget(), edit);
    QTest::keyClicks(edit, S("700"));
    QTest::keyClick(edit, Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowChangeIdDialog(id));
  EXPECT_EQ(id, 12);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("ID is empty."));
  // Past 65535 the digit is refused as it is typed, never kept to make
  // Ok do nothing.
  QString typed;
  testsupport::AnswerModal<TfIdSynchro>([&](TfIdSynchro *d) {
    auto *edit = d->findChild<QLineEdit *>(S("eId"));
    edit->selectAll();
    QTest::keyClicks(edit, S("70000"));
    typed = edit->text();
    edit->selectAll();
    QTest::keyClicks(edit, S("65535"));
    QTest::mouseClick(d->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
  });
  EXPECT_TRUE(ShowChangeIdDialog(id));
  EXPECT_EQ(typed, S("7000"));
  EXPECT_EQ(id, 65535);

  bool forAll = true;
  testsupport::AnswerModal<TfDotazVse>([](TfDotazVse *d) {
    EXPECT_EQ(d->findChild<QLabel *>(S("Label1"))->text(), S("Save?"));
    QTest::mouseClick(d->findChild<QCheckBox *>(S("chVse")), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QPushButton *>(S("butNeukladat")), Qt::LeftButton);
  });
  EXPECT_FALSE(AskSaveForAll(S("Save?"), S("For all"), forAll));
  EXPECT_FALSE(forAll);  // the box's state also with "Neukládat"
  testsupport::AnswerModal<TfDotazVse>([](TfDotazVse *d) {
    EXPECT_FALSE(d->findChild<QCheckBox *>(S("chVse"))->isChecked());
    QTest::mouseClick(d->findChild<QPushButton *>(S("butUlozit")), Qt::LeftButton);
  });
  EXPECT_TRUE(AskSaveForAll(S("Save?"), S("For all"), forAll));
}

// The synchronisation's own check box caption is read whole in the
// question's window of its given size, not cut off by the buttons.
TEST(SyncDialogs, SaveForAllShowsTheWholeCheckBoxCaption) {
  bool forAll = true;
  testsupport::AnswerModal<TfDotazVse>([](TfDotazVse *d) {
    auto *box = d->findChild<QCheckBox *>(S("chVse"));
    EXPECT_GE(box->width(), box->sizeHint().width());
    EXPECT_EQ(d->size(), QSize(419, 144));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(AskSaveForAll(
      S("Projekční údaje v lokální a centrální databázi jsou odlišné. Chcete je přepsat v lokální databázi?"),
      S("Provést pro všechny následující stanice"), forAll));
  EXPECT_TRUE(forAll);
}

// The overwrite question shows a question picture beside its text, keeps
// its size and offers only the system menu; closing it there answers
// Cancel.
TEST(SyncDialogs, OverwriteQuestionHasItsPictureAndClosesAsCancel) {
  testsupport::AnswerModal<QDialog>([](QDialog *d) {
    EXPECT_EQ(d->objectName(), S("fDialPrepis"));
    auto *image = d->findChild<QLabel *>(S("Image1"));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->pixmap().isNull());
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(d->size(), QSize(455, 120));
    const Qt::WindowFlags flags = d->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    for (const Qt::WindowType other :
         {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
      EXPECT_FALSE(flags.testFlag(other)) << other;
    d->close();
  });
  EXPECT_EQ(AskOverwriteFile(S("File x.DBR exist, overwrite?")), oDialSouborStorno);
}

}  // namespace

TEST_F(NetSynchroWindow, CloseOnTheDetailPageGivesUpARunStalledOnTheLock) {
  ASSERT_NO_FATAL_FAILURE(Open());
  TMyDB holder;
  ASSERT_NO_FATAL_FAILURE(StallDetailRunOnLock(holder, [this] {
    QTest::mouseClick(window->findChild<QPushButton *>(S("CloseDetailSynchroButton")), Qt::LeftButton);
  }));
  auto *pages = window->findChild<QStackedWidget *>(S("PageControl1"));
  // Back on the stations' page at once, the window open and the lock free.
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(pages->currentWidget()->objectName(), S("TabSynchro"));
  EXPECT_FALSE(core::WaitLeft());
  ASSERT_TRUE(holder.ExecQuery(QByteArray("UNLOCK TABLES")));
  ASSERT_TRUE(testsupport::WaitUntil([] { return CentralDbCallsUnderWay() == 0; }, 30000));
  EXPECT_EQ(centraltest::Rows(db, "SELECT hodnota FROM parametry WHERE ID=40 AND nazev='ZM.NAZEV'"),
            (QList<QList<QByteArray>>{{"Omega"}}));
  // The window works on: a compare connects afresh.
  QTest::mouseClick(window->findChild<QPushButton *>(S("butPorovnat")), Qt::LeftButton);
  EXPECT_TRUE(Status().endsWith(S("Done"))) << Status().toStdString();
}

TEST_F(NetSynchroWindow, LeavingADetailRunStalledOnTheLockTellsOfNoStoredData) {
  ASSERT_NO_FATAL_FAILURE(Open());
  TMyDB holder;
  ASSERT_NO_FATAL_FAILURE(
      StallDetailRunOnLock(holder, [this] { QTest::keyClick(window.get(), Qt::Key_Escape); }));
  EXPECT_FALSE(window->isVisible());
  // The lock comes free; whatever became of the request, nothing was stored.
  ASSERT_TRUE(holder.ExecQuery(QByteArray("UNLOCK TABLES")));
  ASSERT_TRUE(testsupport::WaitUntil([] { return CentralDbCallsUnderWay() == 0; }, 30000));
  QCoreApplication::sendPostedEvents();
  for (const auto &m : dialogs.messages)
    EXPECT_FALSE(m.text.contains(S("stored after all"))) << m.text.toStdString();
  EXPECT_EQ(centraltest::Rows(db, "SELECT hodnota FROM parametry WHERE ID=40 AND nazev='ZM.NAZEV'"),
            (QList<QList<QByteArray>>{{"Omega"}}));
}

// An ID typed by mistake that another record holds, then put right on the
// same row: the record on that row takes it back, not the first record that
// holds the ID.
TEST_F(NetSynchroWindow, AnIdPutRightOnItsRowGoesToThatRowsRecord) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const auto typeId = [this](int row, const char *id) {
    testsupport::AnswerModal<TfIdSynchro>([id](TfIdSynchro *d) {
      QTest::keyClicks(d->findChild<QLineEdit *>(S("eId")), S(id));
      QTest::mouseClick(d->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
    });
    PressCell(row, 8);
  };
  typeId(1, "31");
  ASSERT_EQ(Cell(0, 8), S("31"));
  ASSERT_EQ(Cell(1, 8), S("31"));
  const QString first = Cell(0, 0), second = Cell(1, 0);
  ASSERT_NE(first, second);
  typeId(1, "32");
  network::TDBXML f;
  f.SetTableName(net);
  f.SetActive(true);
  ASSERT_TRUE(f.SelDevId(31));
  EXPECT_EQ(network::GetStationField(f, "NAZEV"), first);
  ASSERT_TRUE(f.SelDevId(32));
  EXPECT_EQ(network::GetStationField(f, "NAZEV"), second);
  EXPECT_EQ(Cell(0, 8), S("31"));
  EXPECT_EQ(Cell(1, 8), S("32"));
  EXPECT_EQ(Cell(1, 0), second);
}

// A pass that fails lists some stations or none; it is not reported done.
TEST_F(NetSynchroWindow, APassThatFailsIsNotReportedDone) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(db.ExecQuery(QByteArray("RENAME TABLE synchro_log TO synchro_log_gone")));
  for (const auto &[button, line] : {std::pair{"butPorovnat", "Comparison not finished"},
                                     std::pair{"butSynchro", "Synchronization not finished"}}) {
    SCOPED_TRACE(button);
    window->findChild<QListWidget *>(S("ListZarad"))->clear();
    QTest::mouseClick(window->findChild<QPushButton *>(S(button)), Qt::LeftButton);
    const QString lines = Status();
    EXPECT_TRUE(lines.endsWith(S(line))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(S("Done"))) << lines.toStdString();
  }
  ASSERT_TRUE(db.ExecQuery(QByteArray("RENAME TABLE synchro_log_gone TO synchro_log")));
}
