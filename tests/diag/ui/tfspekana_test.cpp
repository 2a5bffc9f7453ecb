// The spectral analysis against the station simulator over UDP: the quick
// read of the station's band, a sweep answered step by step, the ".SAN"
// file it saves, and the viewer reading it back.
#include "diag/ui/tfspekana.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "link/livelink.h"
#include "params/moduletable.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/ui/quickrfread.h"
#include "params/ui/tfvybmod.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/waitkeys.h"

namespace {

using testsupport::S;

// The station's answer to step K of a sweep from 435000 kHz by 25 kHz:
// levels A, B, C = 60 + K, 65 + K, 70 + K.
QByteArray Answer(int k, bool last) {
  QByteArray a = QByteArray::fromHex("0126");
  a.append(char(last ? 0 : 1));
  const quint32 f = 435000000u + quint32(k) * 25000u;
  a.append(char(f >> 24)).append(char(f >> 16)).append(char(f >> 8)).append(char(f));
  a.append(char(60 + k)).append(char(65 + k)).append(char(70 + k));
  return a;
}

class SpectralWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    basic[8] = 0x40, basic[9] = 0x01, basic[10] = 0x01;
    basic[47] = 7;
    basic[29] = 2;
    ASSERT_TRUE(link.startUdp());
    // Room for the station's answers on a loaded machine.
    core::Settings.ParObec.TimeOutInst = S("20000");
    core::Settings.BarGrafPing = {S("105"), S("90"), S("80"), S("70"), 0, 1};
    core::Settings.Adresare.KONFIG = dir.path();
    core::Settings.Adresare.STA = dir.path();
    core::Settings.ParSpektAna = {390000, 440000, 12.5, 1, 12.5};
    core::ProgramDir = dir.path();
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ClearModuleTable();
    params::TModuleEntry e;
    e.RfFile = S("SPEK");
    e.idmod.PoleId = {7};
    e.idmod.PocetModulu = 1;
    ASSERT_TRUE(params::AddModuleEntry(e));
    testsupport::WriteFile(
        dir.filePath(S("SPEK.PAR")),
        "PARAMETR ZAKLKMITOCET;\r\n POZICE=20; DELKA=4; MEZE=(430,440);\r\nEND\r\n"
        "PARAMETR KANROZTEC;\r\n POZICE=30; INIT=1; FORMAT=VYCET[12.5(1),25(2)];\r\nEND\r\n");
    link.sim.setAnswer(1, 5, ConfigAnswer());
    link.sim.setHandler(1, 0x26, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      requests << r.frame.data;
      if (r.frame.data.size() > 2 && r.frame.data[2] == 1 && sweep > 0)
        for (int k = 0; k < sweep; ++k)
          QTimer::singleShot(spacingMs * (k + 1), &link.sim, [this, r, k] {
            link.sim.sendRaw(link.sim.buildReply(r, Answer(k, k == sweep - 1)));
          });
      return std::nullopt;
    });
  }
  void TearDown() override {
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ClearModuleTable();
  }
  template <class W>
  static W *child(QWidget *w, const char *name) {
    return w->findChild<W *>(QString::fromLatin1(name));
  }
  static void Type(QAbstractSpinBox *box, const char *text) {
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(text));
    QTest::keyClick(box, Qt::Key_Return);
  }

  QByteArray ConfigAnswer() const {
    return QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) + basic;
  }

  // The basic block: the serial number at 9..11, module 7 at 48, spacing item 2 at 30.
  QByteArray basic = QByteArray(60, '\0');
  QTemporaryDir dir;
  testsupport::LiveLink link;
  testsupport::ScriptedDialogs dialogs;
  QList<QByteArray> requests;
  int sweep = 5;
  int spacingMs = 150;  // between the station's answers
};

// Written from the file's description: Hz, level 1 (A), level 2 (C),
// level 3 (B), CR LF.
const char kGolden[] =
    "435000000,60,70,65\r\n"
    "435025000,61,71,66\r\n"
    "435050000,62,72,67\r\n"
    "435075000,63,73,68\r\n"
    "435100000,64,74,69\r\n";

TEST_F(SpectralWindow, SweepsTheBandAndSavesTheSamples) {
  const QString path = dir.filePath(S("sweep.SAN"));
  bool shown = false;
  testsupport::AnswerModal<diag::TfSpekAna>([&](diag::TfSpekAna *w) {
    shown = true;
    // A stored start below the station's band: the band and its spacing.
    EXPECT_EQ(child<QDoubleSpinBox>(w, "eKmitMin")->value(), 430000);
    EXPECT_EQ(child<QDoubleSpinBox>(w, "eKmitMax")->value(), 440000);
    EXPECT_EQ(child<QDoubleSpinBox>(w, "eKrok")->value(), 25);
    EXPECT_EQ(child<QSpinBox>(w, "ePocVzorku")->value(), 401);
    Type(child<QDoubleSpinBox>(w, "eKmitMin"), "435000");
    Type(child<QDoubleSpinBox>(w, "eKmitMax"), "435100");
    EXPECT_EQ(child<QSpinBox>(w, "ePocVzorku")->value(), 5);
    auto *save = child<QPushButton>(w, "ButUlozit");
    EXPECT_FALSE(save->isEnabled());
    QTest::mouseClick(child<QPushButton>(w, "butStartStop"), Qt::LeftButton);
    EXPECT_TRUE(w->Running());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(w->Samples().size(), 5);
    EXPECT_TRUE(save->isEnabled());
    dialogs.answerFile(path);
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartSpectralAnalysis();
  ASSERT_TRUE(shown);
  ASSERT_FALSE(requests.isEmpty());
  EXPECT_EQ(requests[0], QByteArray::fromHex("0126 01 19ed92c0 19ef1960 000061a8 0001"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray(kGolden));
  EXPECT_EQ(core::Settings.ParSpektAna.PocKmit, 435000);
  EXPECT_EQ(core::Settings.ParSpektAna.KoncKmit, 435100);
  EXPECT_TRUE(dialogs.messages.isEmpty());

  // The viewer reads it back; a line that is no sample is counted once.
  testsupport::WriteFile(path, QByteArray(kGolden) + "435125000;1;2;3\r\n");
  dialogs.answerFile(path);
  shown = false;
  testsupport::AnswerModal<diag::TfSpekAna>([&](diag::TfSpekAna *w) {
    shown = true;
    EXPECT_EQ(child<QSpinBox>(w, "ePocVzorku")->value(), 5);
    EXPECT_EQ(child<QDoubleSpinBox>(w, "eKmitMin")->value(), 435000);
    EXPECT_EQ(child<QDoubleSpinBox>(w, "eKmitMax")->value(), 435100);
    EXPECT_EQ(child<QDoubleSpinBox>(w, "eKrok")->value(), 25);
    EXPECT_TRUE(child<QPushButton>(w, "butStartStop")->isHidden());
    EXPECT_EQ(w->Samples().size(), 5);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ViewSpectralAnalysisFile();
  EXPECT_TRUE(shown);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(S("1 lines"))) << dialogs.messages[0].text.toStdString();
  // Viewing stores nothing.
  EXPECT_EQ(core::Settings.ParSpektAna.KoncKmit, 435100);
}

// A measurement parameter emptied or typed out of the band is refused by
// Start with a word naming it: no sweep is asked for.
TEST_F(SpectralWindow, AnEmptiedOrOutOfBandParameterIsRefusedByStart) {
  const struct {
    const char *spin, *typed, *message, *fixed;
  } cases[] = {{"eKmitMax", "", "Stop frequency is empty.", "440000"},
               {"eDelkaVzorku", "", "Sample length is empty.", "10"},
               {"eKmitMin", "5", "5 is not a valid entry.", "430000"}};
  bool shown = false;
  testsupport::AnswerModal<diag::TfSpekAna>([&](diag::TfSpekAna *w) {
    shown = true;
    auto *start = child<QPushButton>(w, "butStartStop");
    const auto retype = [](QAbstractSpinBox *spin, const char *text) {
      QTest::mouseClick(spin->findChild<QLineEdit *>(), Qt::LeftButton);
      QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(spin, Qt::Key_Backspace);
      QTest::keyClicks(spin, QString::fromLatin1(text));
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.spin);
      dialogs.messages.clear();
      auto *spin = child<QAbstractSpinBox>(w, c.spin);
      retype(spin, c.typed);
      QTest::mouseClick(start, Qt::LeftButton);
      EXPECT_FALSE(w->Running());
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_TRUE(dialogs.messages[0].text.startsWith(QString::fromLatin1(c.message)))
          << dialogs.messages[0].text.toStdString();
      EXPECT_EQ(w->focusWidget(), spin);
      retype(spin, c.fixed);
    }
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartSpectralAnalysis();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(requests.isEmpty());
}

TEST_F(SpectralWindow, TheCountOfAFineSweepIsShownWhole) {
  // 40 MHz in 0.5 kHz steps: more steps than the 50000 samples kept.
  core::Settings.ParSpektAna = {400000, 440000, 0.5, 1, 12.5};
  diag::TfSpekAna w;
  w.PrepareMeasuring(400000, 440000, 25);
  EXPECT_EQ(child<QSpinBox>(&w, "ePocVzorku")->value(), 80001);
  Type(child<QDoubleSpinBox>(&w, "eKrok"), "1");
  EXPECT_EQ(child<QSpinBox>(&w, "ePocVzorku")->value(), 40001);
}

TEST_F(SpectralWindow, StepsThatComeTogetherAreEachTaken) {
  spacingMs = 0;  // all five answers at once, within one look of the window
  core::Settings.ParSpektAna = {435000, 435100, 25, 1, 12.5};
  std::string lines;  // as the file would keep them
  testsupport::AnswerModal<diag::TfSpekAna>([&](diag::TfSpekAna *w) {
    QTest::mouseClick(child<QPushButton>(w, "butStartStop"), Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !w->Running(); }));
    for (const diag::TSpectralSample &s : w->Samples()) lines += diag::SanLine(s).toStdString();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartSpectralAnalysis();
  EXPECT_EQ(lines, kGolden);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SpectralWindow, ASilentStationEndsTheSweepWithTheTimeOut) {
  sweep = 0;
  core::Settings.ParSpektAna = {435000, 435100, 25, 1, 12.5};
  bool shown = false;
  testsupport::AnswerModal<diag::TfSpekAna>([&](diag::TfSpekAna *w) {
    shown = true;
    // The sample's time-out is the event now; the configuration read that
    // opened the window was answered.
    core::Settings.ParObec.TimeOutInst = S("300");
    QTest::mouseClick(child<QPushButton>(w, "butStartStop"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !dialogs.messages.isEmpty(); }));
    EXPECT_FALSE(w->Running());
    EXPECT_TRUE(child<QPushButton>(w, "ButUlozit")->isEnabled());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartSpectralAnalysis();
  ASSERT_TRUE(shown);
  EXPECT_EQ(dialogs.messages[0].text, S("Timemout for receiving sample."));
  // No stop goes out after a time-out; closing an idle window sends none either.
  EXPECT_EQ(requests.size(), 1);
}

TEST_F(SpectralWindow, WithoutAnAnswerTheWindowDoesNotOpen) {
  link.sim.behaviour.silent = true;
  core::Settings.ParObec.TimeOutInst = S("300");
  int min = 1, max = 2;
  double spacing = 3;
  EXPECT_FALSE(params::QuickReadRfChannel(min, max, spacing));
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 2);
  EXPECT_EQ(spacing, 3);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Missing configuration, function is canceled"));

  // Esc or Enter in the wait window ends the wait at once, unreported.
  core::InstallWaitWindows();
  core::Settings.ParObec.TimeOutInst = S("60000");
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
    dialogs.messages.clear();
    testsupport::KeyInTheWait press(key);
    EXPECT_FALSE(params::QuickReadRfChannel(min, max, spacing));
    EXPECT_TRUE(press.Pressed()) << "the wait ended before the key";
    for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  }
  core::HideWait();
  core::SetWaitWindows(nullptr);
}

TEST_F(SpectralWindow, AnUnknownModuleIsAskedForAndCancelEndsTheStart) {
  basic[47] = 9;                        // no module type of the table
  core::Settings.ParObec.kTypSite = 3;  // every module type is offered
  link.sim.setAnswer(1, 5, ConfigAnswer());
  struct Case {
    const char *button;
    bool opens;
  } cases[] = {{"Button2", false}, {"Button1", true}};  // Cancel, Ok
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    dialogs.messages.clear();
    bool asked = false, shown = false;
    testsupport::AnswerModal<params::TfVybMod>([&](params::TfVybMod *d) {
      asked = true;
      auto *list = d->findChild<QListWidget *>(S("ListBox1"));
      ASSERT_EQ(list->count(), 1);
      list->setCurrentRow(0);
      QTest::mouseClick(d->findChild<QPushButton *>(QString::fromLatin1(c.button)), Qt::LeftButton);
    });
    // A window that should not come is still closed, and counted.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto *w = qobject_cast<diag::TfSpekAna *>(QApplication::activeModalWidget());
      if (!w || !w->isVisible()) return;
      shown = true;
      EXPECT_EQ(child<QDoubleSpinBox>(w, "eKmitMin")->value(), 430000);
      EXPECT_EQ(child<QDoubleSpinBox>(w, "eKmitMax")->value(), 440000);
      QTest::keyClick(w, Qt::Key_Escape);
    });
    watch.start(10);
    diag::StartSpectralAnalysis();
    EXPECT_TRUE(asked);
    EXPECT_EQ(shown, c.opens);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
    if (c.opens) EXPECT_EQ(params::BasicConfigBlock[47], 7) << "the chosen type's id";
  }
}

TEST_F(SpectralWindow, ASecondStartWhileTheReadWaitsStartsNothing) {
  // The station holds its answer to the first read until the user has
  // started the analysis a second time from the main window.
  int reads = 0, shown = 0;
  link.sim.setHandler(1, 5, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
    if (++reads > 1) return ConfigAnswer();
    QTimer::singleShot(0, &link.sim, [this, r] {
      diag::StartSpectralAnalysis();
      link.sim.sendRaw(link.sim.buildReply(r, ConfigAnswer()));
    });
    return std::nullopt;
  });
  // Every analysis window that opens is counted and closed.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto *w = qobject_cast<diag::TfSpekAna *>(QApplication::activeModalWidget());
    if (!w || !w->isVisible()) return;
    ++shown;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  watch.start(10);
  diag::StartSpectralAnalysis();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

}  // namespace

// The window is at least as wide as its graph and its parameters: the
// graph's upper frequencies are not drawn under the parameter fields.
TEST_F(SpectralWindow, TheGraphAndTheParametersStandSideBySide) {
  bool shown = false;
  testsupport::AnswerModal<diag::TfSpekAna>([&](diag::TfSpekAna *w) {
    shown = true;
    const QRect graph = child<QWidget>(w, "Okno")->geometry();
    const QRect params = child<QWidget>(w, "grParametry")->geometry();
    EXPECT_LT(graph.right(), params.left()) << graph.right() << " " << params.left();
    EXPECT_GE(w->width(), w->layout()->totalMinimumSize().width());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StartSpectralAnalysis();
  EXPECT_TRUE(shown);
}

// A file without a sample is shown with no samples, not one.
TEST_F(SpectralWindow, AFileWithoutASampleShowsNone) {
  for (const QByteArray &content : {QByteArray(), QByteArray("Frequency;Level\r\n")}) {
    const QString path = dir.filePath(S("none.SAN"));
    testsupport::WriteFile(path, content);
    dialogs.answerFile(path);
    int count = -1;
    testsupport::AnswerModal<diag::TfSpekAna>([&](diag::TfSpekAna *w) {
      count = child<QSpinBox>(w, "ePocVzorku")->value();
      QTest::keyClick(w, Qt::Key_Escape);
    });
    diag::ViewSpectralAnalysisFile();
    EXPECT_EQ(count, 0) << content.constData();
  }
}
