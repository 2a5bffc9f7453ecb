// The upload window over a live UDP link to the simulated loader: started
// with its button, the display record copied into the controls, the link
// handed back on closing; the settings dialog within a definition's limits.

#include "maintenance/ui/tfladovac.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/connection.h"
#include "link/linktick.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "maintenance/loaderdefinitions.h"
#include "maintenance/maintenancestate.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/sentframes.h"
#include "support/simloader.h"
#include "support/testutil.h"

using namespace maintenance;
using testsupport::S;

namespace {

template <class W>
W *child(QWidget *w, const char *name) {
  W *c = w->findChild<W *>(QString::fromLatin1(name));
  EXPECT_TRUE(c) << name;
  return c;
}

class UploadWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    maintenance::ResetState();
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParLadovani = {1, S("4"), 0, S("600"), S("0"), 1};
    network.setRows({S("A1\tPump house\t1")}, {0x400101});
    network.naIa = {1};
    ASSERT_TRUE(testsupport::ChooseStation(network, 1));
    QByteArray img;
    for (int i = 0; i < 700; ++i) img.append(char(i));
    image = img;
    testsupport::WriteFile(link.dir.filePath(S("M21.BIN")), img);
    testsupport::WriteFile(link.dir.filePath(S("L21.BIN")), "loader");
    core::Settings.Adresare.KONFIG = link.dir.path();
    const QString defs = link.dir.filePath(S("DefFile.LDR"));
    testsupport::WriteFile(defs,
                           "21 M21.BIN 8000 40000 L21.BIN 1000 8000 TYPE21 CONFIRM=N MINTIMEOUT=3000\n");
    ASSERT_TRUE(ReadLoaderDefinitionsFrom(defs, link.dir.path() + u'/'));
  }
  void TearDown() override { maintenance::ResetState(); }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork network;
  testsupport::ScriptedDialogs dialogs;
  testsupport::LiveLink link;
  qlink::TMonCom terminal;
  testsupport::SimLoader loader{link.sim};
  QByteArray image;
};

}  // namespace

TEST_F(UploadWindow, StartUploadsAndQuitHandsTheLinkBack) {
  core::FirmwareVersions = {{22, S("9.9")}, {21, S("2.19")}, {21, S("2.18")}};
  TfLadovac window;
  bool ownedWhileShown = false;
  QString panel, type, partialVisible, available;
  testsupport::AnswerModal<TfLadovac>([&](TfLadovac *w) {
    ownedWhileShown = qlink::State().LoaderOwnsPort;
    auto *start = child<QPushButton>(w, "tlacStart");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return start->isEnabled(); }));
    QTest::mouseClick(start, Qt::LeftButton);
    auto *panel1 = child<QLabel>(w, "Panel1");
    testsupport::WaitUntil([&] { return panel1->text() == S("Upload OK."); });
    panel = panel1->text();
    type = child<QLineEdit>(w, "eTypStanice")->text();
    available = child<QLineEdit>(w, "eOkVerzeFW")->text();
    partialVisible = child<QWidget>(w, "pDilci")->isVisible() ? S("yes") : S("no");
    QTest::mouseClick(child<QPushButton>(w, "tlacKonec"), Qt::LeftButton);
  });
  // Closing enrols the connected station again, once the link is back.
  QList<bool> enrolledWhileOwned;
  qlink::ConnectionHooks.StationEnrol = [&] { enrolledWhileOwned << qlink::State().LoaderOwnsPort; };
  window.Ladovani();
  EXPECT_EQ(enrolledWhileOwned, QList<bool>{false});
  EXPECT_TRUE(ownedWhileShown);
  EXPECT_EQ(panel, S("Upload OK."));
  EXPECT_EQ(type, S("TYPE21"));
  EXPECT_EQ(available, S("2.19"));     // the first the table lists for the type
  EXPECT_EQ(partialVisible, S("no"));  // "MAIN" alone has no partial bar
  EXPECT_EQ(loader.flash(0x8000, image.size()), image);
  EXPECT_FALSE(qlink::State().LoaderOwnsPort);
  EXPECT_EQ(terminal.Qel98Rec->Confirmation(), qlink::coByPacket);
}

TEST_F(UploadWindow, SilentStationIsReportedAndTheWindowCloses) {
  loader.silentFrom = 0;
  dialogs.answerMessage(core::mbOk);
  TfLadovac window;
  testsupport::AnswerModal<TfLadovac>([&](TfLadovac *w) {
    testsupport::WaitUntil([&] { return !dialogs.messages.isEmpty(); });
    w->reject();
  });
  window.Ladovani();
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.first().text, S("No answer to status request"));
  EXPECT_FALSE(qlink::State().LoaderOwnsPort);
}

// An emptied setting is refused by Ok, by Enter as by the mouse, with a
// word naming it: the settings and the type's limit are kept.
TEST_F(UploadWindow, AnEmptiedSettingIsRefusedByOk) {
  TfNasLad dialog;
  const TDataLdr d = LoaderDefinitions[1];
  const int limit = LoaderDefinitions[1].MinTimeOut;
  const struct {
    const char *spin, *message;
    bool enter;
  } cases[] = {{"ePocetBloku", "Nr. of blocks is empty.", true},
               {"eTimeOut", "Timeout [ms] is empty.", false},
               {"eMaxOpak", "Max. retries is empty.", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spin);
    core::Settings.ParLadovani = {0, S("8"), 0, S("900"), S("1"), 4};
    dialogs.messages.clear();
    bool stayed = false;
    testsupport::AnswerModal<TfNasLad>([&](TfNasLad *w) {
      auto *spin = child<QSpinBox>(w, c.spin);
      QTest::mouseClick(spin->findChild<QLineEdit *>(), Qt::LeftButton);
      QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(spin, Qt::Key_Backspace);
      if (c.enter)
        QTest::keyClick(spin, Qt::Key_Return);
      else
        QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
      stayed = w->isVisible();
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, S(c.message));
      EXPECT_EQ(w->focusWidget(), spin);
      QTest::mouseClick(child<QPushButton>(w, "Button2"), Qt::LeftButton);
    });
    dialog.DialogNasLad(LimitsOf(d), 1);
    EXPECT_TRUE(stayed);
    const auto &p = core::Settings.ParLadovani;
    EXPECT_EQ(p.LadPocBloku.str(), S("8"));
    EXPECT_EQ(p.TimeOutLad.str(), S("900"));
    EXPECT_EQ(p.MaxOpak, 4);
  }
  LoaderDefinitions[1].MinTimeOut = limit;
}

TEST_F(UploadWindow, SettingsDialogKeepsToTheDefinition) {
  TfNasLad dialog;
  TDataLdr d = LoaderDefinitions[1];
  d.MaxBloku = 16;
  core::Settings.ParLadovani = {0, S("32"), 0, S("5000"), S("1"), 1};
  // Only MAIN, CONFIRM=N, at most 16 blocks; Cancel after typing 2000.
  d.PocAdrLoad = d.KoncAdrLoad = 0;
  d.LoadPovolen = false;
  testsupport::AnswerModal<TfNasLad>([&](TfNasLad *w) {
    EXPECT_FALSE(child<QGroupBox>(w, "rZdroj")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(w, "chPotvrdLad")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(w, "chPotvrdLad")->isChecked());
    EXPECT_EQ(child<QSpinBox>(w, "ePocetBloku")->value(), 16);
    EXPECT_EQ(child<QSpinBox>(w, "ePocetBloku")->maximum(), 16);
    auto *timeout = child<QSpinBox>(w, "eTimeOut");
    EXPECT_EQ(timeout->value(), 3000);  // the type's limit is the most it waits
    timeout->setValue(2000);
    QTest::mouseClick(child<QPushButton>(w, "Button2"), Qt::LeftButton);
  });
  dialog.DialogNasLad(LimitsOf(d), 1);
  // Cancel changes nothing: neither the settings nor the type's limit.
  EXPECT_EQ(core::Settings.ParLadovani.TimeOutLad.str(), S("5000"));
  EXPECT_EQ(core::Settings.ParLadovani.PotvrdLad.str(), S("1"));
  EXPECT_EQ(core::Settings.ParLadovani.LadPocBloku.str(), S("32"));
  EXPECT_EQ(LoaderDefinitions[1].MinTimeOut, 3000);
  // A type without a time-out limit (99999) shows the time-out the user
  // had, and Ok keeps it or what was typed: never the limit itself.
  TDataLdr open = d;
  open.MinTimeOut = 99999;
  for (const QString &typed : {QString(), S("7000")}) {
    testsupport::AnswerModal<TfNasLad>([&](TfNasLad *w) {
      auto *timeout = child<QSpinBox>(w, "eTimeOut");
      EXPECT_EQ(timeout->value(), 5000);
      if (!typed.isEmpty()) {
        timeout->selectAll();
        QTest::keyClicks(timeout, typed);
      }
      QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    });
    dialog.DialogNasLad(LimitsOf(open), 2);
    EXPECT_EQ(core::Settings.ParLadovani.TimeOutLad.str(), typed.isEmpty() ? S("5000") : typed);
  }
  core::Settings.ParLadovani.TimeOutLad = S("5000");
  // Ok stores the choices.
  d = LoaderDefinitions[1];
  testsupport::AnswerModal<TfNasLad>([&](TfNasLad *w) {
    child<QSpinBox>(w, "eMaxOpak")->setValue(3);
    child<QSpinBox>(w, "ePocetBloku")->setValue(8);
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
  });
  dialog.DialogNasLad(LimitsOf(d), 1);
  EXPECT_EQ(core::Settings.ParLadovani.MaxOpak, 3);
  EXPECT_EQ(core::Settings.ParLadovani.LadPocBloku.str(), S("8"));
}

TEST_F(UploadWindow, DispatcherFunctionRestoresTheCarrierWatch) {
  // The watch is off while the window is open and on again afterwards.
  qlink::CarrierWatch = true;
  link.sim.config.SN = 0x400101;
  network.setRows({S("A1\tPump house\t1")}, {0x400101});
  network.modifikovany = 1;
  bool watchWhileOpen = true;
  testsupport::AnswerModal<TfLadovac>([&](TfLadovac *w) {
    watchWhileOpen = qlink::CarrierWatch;
    w->reject();
  });
  RunFirmwareUpload();
  EXPECT_FALSE(watchWhileOpen);
  EXPECT_TRUE(qlink::CarrierWatch);
}

// Closing the window while a batch goes out: the block the upload was
// handing over at that moment must not reach the station once the window
// has handed the link back.
TEST_F(UploadWindow, ClosingDuringABatchSendsNothingAfterwards) {
  QByteArray big;
  for (int i = 0; i < 60000; ++i) big.append(char(i * 7));
  testsupport::WriteFile(link.dir.filePath(S("M21.BIN")), big);
  core::Settings.ParLadovani.LadPocBloku = S("255");
  testsupport::SentFrames sent;
  auto loaderFrames = [&] {
    int n = 0;
    for (const testsupport::simcodec::Frame &f : sent.frames)
      n += f.data.size() > 2 && quint8(f.data[0]) == 1 && quint8(f.data[1]) == 0x0A;
    return n;
  };
  testsupport::AnswerModal<TfLadovac>([&](TfLadovac *w) {
    auto *start = child<QPushButton>(w, "tlacStart");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return start->isEnabled(); }));
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return loader.blockAddresses.size() >= 20; }));
    QTest::mouseClick(child<QPushButton>(w, "tlacKonec"), Qt::LeftButton);
  });
  int afterClose = 0;
  {
    TfLadovac window;
    window.Ladovani();
    afterClose = loaderFrames();
  }  // the window and its upload thread end here
  EXPECT_EQ(loaderFrames(), afterClose);
  EXPECT_LT(loader.blockAddresses.size(), 400);  // closed well before the end
}

// Start clicked twice before the window shows the run under way (a double
// click) runs the upload once: the station gets what one click sends,
// request for request. The station answers every request and the upload's
// time-out lies beyond the test's own wait, so no request is repeated.
TEST_F(UploadWindow, SecondClickOnStartRunsTheUploadOnce) {
  testsupport::WriteFile(link.dir.filePath(S("DefFile.LDR")),
                         "21 M21.BIN 8000 40000 L21.BIN 1000 8000 TYPE21 CONFIRM=N MINTIMEOUT=60000\n");
  ASSERT_TRUE(ReadLoaderDefinitionsFrom(link.dir.filePath(S("DefFile.LDR")), link.dir.path() + u'/'));
  core::Settings.ParLadovani.TimeOutLad = S("60000");
  QList<QList<QByteArray>> sent;
  for (int clicks : {1, 2}) {
    SCOPED_TRACE(clicks);
    // The station as it was before the first upload.
    loader.runsLoader = false;
    loader.phase = 0;
    loader.address = 0;
    const qsizetype from = link.sim.requests.size();
    QString errors;
    TfLadovac window;
    testsupport::AnswerModal<TfLadovac>([&](TfLadovac *w) {
      auto *start = child<QPushButton>(w, "tlacStart");
      ASSERT_TRUE(testsupport::WaitUntil([&] { return start->isEnabled(); }));
      for (int i = 0; i < clicks; ++i) QTest::mouseClick(start, Qt::LeftButton);
      auto *panel1 = child<QLabel>(w, "Panel1");
      EXPECT_TRUE(testsupport::WaitUntil([&] { return panel1->text() == S("Upload OK."); }));
      errors = child<QLineEdit>(w, "ePocetChyb")->text().trimmed();
      QTest::mouseClick(child<QPushButton>(w, "tlacKonec"), Qt::LeftButton);
    });
    window.Ladovani();
    EXPECT_EQ(errors, S("0"));  // nothing repeated
    QList<QByteArray> uploads;  // the loader's requests, by their content
    for (qsizetype i = from; i < link.sim.requests.size(); ++i)
      if (link.sim.requests[i].cls() == 1 && link.sim.requests[i].code() == 0x0A)
        uploads << link.sim.requests[i].frame.data;
    sent << uploads;
    EXPECT_EQ(loader.flash(0x8000, image.size()), image);
  }
  ASSERT_EQ(sent.size(), 2);
  EXPECT_GT(sent[0].size(), 3);
  EXPECT_EQ(sent[1], sent[0]);
}

// While the upload runs, the start and settings buttons stay disabled: a
// click on Start in the middle of it does not begin it again.
TEST_F(UploadWindow, StartStaysDisabledWhileTheUploadRuns) {
  QByteArray big;
  for (int i = 0; i < 60000; ++i) big.append(char(i * 7));
  testsupport::WriteFile(link.dir.filePath(S("M21.BIN")), big);
  QList<bool> enabledMidway;
  testsupport::AnswerModal<TfLadovac>([&](TfLadovac *w) {
    auto *start = child<QPushButton>(w, "tlacStart");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return start->isEnabled(); }));
    QTest::mouseClick(start, Qt::LeftButton);
    auto *total = child<QProgressBar>(w, "pCelkova");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return total->value() > 0 && total->value() < 100; }));
    for (const char *name : {"tlacStart", "tlacOdZac", "tlacNastav"})
      enabledMidway << child<QPushButton>(w, name)->isEnabled();
    QTest::mouseClick(start, Qt::LeftButton);
    auto *panel1 = child<QLabel>(w, "Panel1");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return panel1->text() == S("Upload OK."); }));
    QTest::mouseClick(child<QPushButton>(w, "tlacKonec"), Qt::LeftButton);
  });
  TfLadovac window;
  window.Ladovani();
  EXPECT_EQ(enabledMidway, (QList<bool>{false, false, false}));
  EXPECT_EQ(loader.erases, 1);
  EXPECT_EQ(loader.subCommands.count(0xA2), 1);
}

// A message shown for the second station of a run names that station in its
// title, not the one before it.
TEST_F(UploadWindow, AMessageOfAMultiStationRunNamesItsStation) {
  network.setRows({S("A1\tPump house\t1"), S("A2\tWell\t2")}, {0x400101, 0x400202});
  network.naIa = {1, 2};
  network.selected = {1, 1};
  core::Settings.Adresare.STA = link.dir.path();  // the run's log, none done yet
  loader.answerAsAddressed = true;
  link.sim.setFrameHook([&](const testsupport::SimRequest &r, QByteArray &) {
    if (testsupport::SimLoader::IsStatusRequestTo(r, 2)) QFile::remove(link.dir.filePath(S("DefFile.LDR")));
    return false;
  });
  dialogs.answerMessage(core::mbOk);
  TfLadovac window;
  testsupport::AnswerModal<TfLadovac>([&](TfLadovac *w) {
    auto *start = child<QPushButton>(w, "tlacStart");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return start->isEnabled(); }));
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !dialogs.messages.isEmpty(); }));
    QTest::mouseClick(child<QPushButton>(w, "tlacKonec"), Qt::LeftButton);
  });
  window.Ladovani();
  link.sim.setFrameHook({});
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("File not found DEFFILE.LDR"));
  EXPECT_TRUE(dialogs.messages[0].caption.contains(S("Well"))) << dialogs.messages[0].caption.toStdString();
}

// The window minimised and restored after a station did not answer keeps
// the run's log: the line that says why.
TEST_F(UploadWindow, MinimisedAndRestoredWindowKeepsTheRunsLog) {
  loader.silentFrom = 0;
  dialogs.answerMessage(core::mbOk);
  TfLadovac window;
  QString before, after;
  testsupport::AnswerModal<TfLadovac>([&](TfLadovac *w) {
    auto *memo = child<QPlainTextEdit>(w, "Memo1");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !memo->toPlainText().isEmpty(); }));
    before = memo->toPlainText();
    ASSERT_TRUE(testsupport::MinimiseAndRestore(w));
    after = memo->toPlainText();
    w->reject();
  });
  window.Ladovani();
  EXPECT_EQ(before, S("No answer to status request"));
  EXPECT_EQ(after, before);
}

// A block count or time-out the settings hold as no number (read as 0) or
// below 1 showed as the box's lowest, 1, and Ok wrote "1" over it. The box starts empty with a
// note naming the text; left empty, Ok keeps the text (and the type's
// limit), and a number typed there is taken.
TEST_F(UploadWindow, StoredSettingsThatAreNoNumberAreKept) {
  TfNasLad dialog;
  const TDataLdr d = LoaderDefinitions[1];
  const int limit = LoaderDefinitions[1].MinTimeOut;
  for (const QString &typed : {QString(), S("7")}) {
    SCOPED_TRACE(typed.toStdString());
    core::Settings.ParLadovani = {0, S("x"), 0, S("-1"), S("1"), 4};
    testsupport::AnswerModal<TfNasLad>([&](TfNasLad *w) {
      auto *blocks = child<QSpinBox>(w, "ePocetBloku");
      EXPECT_EQ(blocks->text(), QString());
      EXPECT_EQ(child<QSpinBox>(w, "eTimeOut")->text(), QString());
      auto *note = child<QLabel>(w, "labKept");
      EXPECT_TRUE(note->isVisible());
      EXPECT_TRUE(note->text().contains(u"\"x\", \"-1\"")) << note->text().toStdString();
      if (!typed.isEmpty()) {
        QTest::mouseClick(blocks->findChild<QLineEdit *>(), Qt::LeftButton);
        QTest::keyClicks(blocks, typed);
      }
      QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    });
    dialog.DialogNasLad(LimitsOf(d), 1);
    const auto &p = core::Settings.ParLadovani;
    EXPECT_EQ(p.LadPocBloku.str(), typed.isEmpty() ? S("x") : typed);
    EXPECT_EQ(p.TimeOutLad.str(), S("-1"));
    EXPECT_EQ(LoaderDefinitions[1].MinTimeOut, limit);
  }
  LoaderDefinitions[1].MinTimeOut = limit;
}
