// The time analysis against the station simulator over UDP: test mode is
// entered through the installed access (a fake here), the station streams
// raw level bytes once it gets 0x10 0x35, the sampler thread takes them from
// the receive queue, and the run's ".ANA" file is read back by the viewer.
#include "diag/ui/tfcasana.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "cabletestmode.h"
#include "diag/rfcalibration.h"
#include "link/connection.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "link/portsettings.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

namespace {

using testsupport::S;

class TimeAnalysisWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(link.startUdp());
    qlink::InstallLinkView();
    core::Settings.BarGrafPing = {S("105"), S("90"), S("80"), S("70"), 0, 1};
    core::Settings.Adresare.STA = dir.path();
    core::ProgramDir = dir.path();
    diag::TTestModeRoutines tm;
    tm.ReadStationEeprom = [this] {
      qlink::State().TestModeLink = true;
      return eepromRead;
    };
    eeprom[23] = 130;
    eeprom[24] = 100;
    tm.Eeprom = [this]() -> std::array<quint8, 128> & { return eeprom; };
    tm.NavratZTestModu = [this] { ++leftTestMode; };
    saved = diag::TestModeRoutines();
    diag::SetTestModeRoutines(tm);
    // The station in test mode: 0x10 0x35 starts the level stream (raw 0,
    // 1, 2... one byte per sample), 0x0D stops it.
    link.sim.setRawHook([this](testsupport::SimTransport, const QByteArray &bytes, QByteArray &) {
      if (bytes.startsWith('\x6D')) return false;  // link frames go on as usual
      received += bytes;
      if (bytes.contains("\x10\x35")) stream.start(20);
      if (bytes.contains('\x0D')) stream.stop();
      return true;
    });
    QObject::connect(&stream, &QTimer::timeout, [this] {
      QByteArray chunk;
      for (int i = 0; i < 25; ++i) chunk.append(char(next++ % 90));
      link.sim.sendRaw(testsupport::SimTransport::Udp, chunk);
    });
  }
  void TearDown() override { diag::SetTestModeRoutines(saved); }
  std::array<quint8, 128> eeprom{};
  diag::TTestModeRoutines saved;
  template <class W>
  static W *child(QWidget *w, const char *name) {
    return w->findChild<W *>(QString::fromLatin1(name));
  }

  QTemporaryDir dir;
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::ScriptedDialogs dialogs;
  QTimer stream;
  int next = 0;
  QByteArray received;
  bool eepromRead = true;
  int leftTestMode = 0;
};

TEST_F(TimeAnalysisWindow, ATenSecondRunIsSavedAndViewedAgain) {
  const QString path = dir.filePath(S("run.ANA"));
  QByteArray saved;
  bool shown = false;
  testsupport::AnswerModal<diag::TfCasAna>([&](diag::TfCasAna *w) {
    shown = true;
    EXPECT_TRUE(child<QRadioButton>(w, "rDobaMereni0")->isChecked());  // 10 s
    auto *start = child<QPushButton>(w, "butStart");
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_FALSE(child<QGroupBox>(w, "rDobaMereni")->isEnabled());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Sampler()->Rezim() == 0; }));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return start->text() == S("Sta&rt"); }));
    EXPECT_EQ(child<QLineEdit>(w, "ePocVzorku")->text(), S("500"));
    EXPECT_EQ(child<QLabel>(w, "labTime")->text(), S("0:10"));
    saved = w->Samples();
    dialogs.answerFile(path);
    QTest::mouseClick(child<QPushButton>(w, "butUlozit"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "butKonec"), Qt::LeftButton);
  });
  diag::StartTimeAnalysis();
  ASSERT_TRUE(shown);
  EXPECT_EQ(leftTestMode, 1);
  EXPECT_FALSE(qlink::State().TestModeLink);
  // Stream start, the keep-alive byte, the stop at the end and after closing.
  EXPECT_TRUE(received.startsWith(QByteArray("\x10\x35\x00", 3))) << received.toHex().toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return received.endsWith("\x0D\x0D"); }))
      << received.toHex().toStdString();
  ASSERT_EQ(saved.size(), 500);
  for (int i = 0; i < 500; ++i) {
    const int level = 130 - i % 90;  // raw b: 130 - b, above 120 counts as 120
    ASSERT_EQ(quint8(saved[i]), level > 120 ? 120 : level) << i;
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), saved);
  f.close();
  EXPECT_EQ(core::Settings.CasAna.Doba, 0);

  // The viewer shows the file; two bytes that are no level are counted.
  testsupport::WriteFile(path, saved + QByteArray::fromHex("ff80"));
  dialogs.answerFile(path);
  shown = false;
  testsupport::AnswerModal<diag::TfCasAna>([&](diag::TfCasAna *w) {
    shown = true;
    EXPECT_EQ(child<QLineEdit>(w, "ePocVzorku")->text(), S("500"));
    EXPECT_TRUE(child<QRadioButton>(w, "rDobaMereni0")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(w, "rDobaMereni")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(w, "butStart")->isHidden());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ViewTimeAnalysisFile();
  EXPECT_TRUE(shown);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(S("2 bytes"))) << dialogs.messages[0].text.toStdString();
}

// A file longer than a run can be is shown as far as a run goes, and the
// user is told that the rest is not shown.
TEST_F(TimeAnalysisWindow, TheViewerSaysWhenAFileIsLongerThanARun) {
  const QString path = dir.filePath(S("LONG.ANA"));
  testsupport::WriteFile(path, QByteArray(70000, char(80)));
  dialogs.answerFile(path);
  bool shown = false;
  testsupport::AnswerModal<diag::TfCasAna>([&](diag::TfCasAna *w) {
    shown = true;
    EXPECT_EQ(child<QLineEdit>(w, "ePocVzorku")->text(), S("64000"));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ViewTimeAnalysisFile();
  EXPECT_TRUE(shown);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text,
            S("File ") + path +
                S(" holds 70000 bytes; a time analysis holds at most 64000 samples: "
                  "only the first 64000 are shown."));
}

// The thumb of a horizontal scroll bar dragged as far right as it goes.
void DragToEnd(QScrollBar *bar) {
  QStyleOptionSlider o;
  o.initFrom(bar);
  o.orientation = Qt::Horizontal;
  o.minimum = bar->minimum();
  o.maximum = bar->maximum();
  o.sliderPosition = o.sliderValue = bar->value();
  o.pageStep = bar->pageStep();
  o.singleStep = bar->singleStep();
  const QPoint thumb =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, bar).center();
  const QPoint past(bar->width() + 200, thumb.y());
  QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
  QTest::mouseMove(bar, past);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, past);
}

// A file of as many samples as a run can hold: scrolling to the end shows
// the last samples at a pixel each and the last second's bar at its step.
TEST_F(TimeAnalysisWindow, TheLastSecondsOfAFullFileAreReachedByScrolling) {
  const QString path = dir.filePath(S("FULL.ANA"));
  // -80 dBm throughout, the last second at -100 dBm.
  testsupport::WriteFile(path, QByteArray(63950, char(80)) + QByteArray(50, char(100)));
  dialogs.answerFile(path);
  bool shown = false;
  testsupport::AnswerModal<diag::TfCasAna>([&](diag::TfCasAna *w) {
    shown = true;
    // Whether the pixel of Box's content at X (unscrolled), Y is red once
    // its bar is dragged to the end.
    const auto redAtEnd = [](QScrollArea *box, const QList<QPoint> &points) {
      QScrollBar *bar = box->horizontalScrollBar();
      DragToEnd(bar);
      EXPECT_EQ(bar->value(), bar->maximum());
      const QImage shot = box->viewport()->grab().toImage();
      for (const QPoint &p : points) {
        const int x = p.x() - bar->value();
        EXPECT_TRUE(x >= 0 && x < shot.width() && shot.pixelColor(x, p.y()) == QColor(Qt::red))
            << "x " << p.x() << " shown from " << bar->value() << " to " << bar->value() + shot.width();
      }
    };
    QTest::mouseClick(child<QRadioButton>(w, "rRezim0"), Qt::LeftButton);  // the scrolling trace
    auto *trace = child<QScrollArea>(w, "Scrol");
    ASSERT_TRUE(trace->isVisible());
    // Sample n at x = n, level L at y = 35 + (L - 50) * 3.
    redAtEnd(trace, {{63999, 185}, {63960, 185}, {63940, 125}});

    QTest::mouseClick(child<QRadioButton>(w, "rRezim1"), Qt::LeftButton);  // the averages, 550 s
    auto *bars = child<QScrollArea>(w, "ScrolOkno");
    ASSERT_NE(bars, nullptr);
    ASSERT_TRUE(bars->isVisible());
    // Second k's average dot at x = 40 + k, y = 45 + (L - 50) * 3.
    redAtEnd(bars, {{1320, 195}, {1319, 135}});
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ViewTimeAnalysisFile();
  EXPECT_TRUE(shown);
}

TEST_F(TimeAnalysisWindow, NoWindowWhenTestModeCannotBeEntered) {
  eepromRead = false;
  diag::StartTimeAnalysis();  // a window would fail the test: nothing answers it
  EXPECT_EQ(leftTestMode, 0);
  EXPECT_TRUE(received.isEmpty());
  diag::SetTestModeRoutines({});
  diag::StartTimeAnalysis();
  ASSERT_EQ(dialogs.messages.size(), 1);
}

// On the serial port: the cable's test mode resets the station and ends on
// the user's port with "Station is not connected". The routines stand in for
// the cable.
class TimeAnalysisOnTheCable : public diagtest::CableTestMode {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startPty());
    saved = diag::TestModeRoutines();
    diag::TTestModeRoutines tm;
    tm.ReadStationEeprom = [this] { return enterTestMode(); };
    tm.Eeprom = [this]() -> std::array<quint8, 128> & { return eeprom; };
    tm.NavratZTestModu = [this] { backOnUserPort(); };
    diag::SetTestModeRoutines(tm);
  }
  void TearDown() override { diag::SetTestModeRoutines(saved); }

  diag::TTestModeRoutines saved;
  std::array<quint8, 128> eeprom{};
};

// After the reset the link asks the station who it is, once and only on the
// user's port; the analysis returns with the station connected.
TEST_F(TimeAnalysisOnTheCable, TheResetStationIsIdentifiedAgain) {
  for (const bool entered : {true, false}) {
    SCOPED_TRACE(entered ? "analysis window shown" : "test mode not entered");
    enters = entered;
    askedInTestMode = 0;
    link.sim.requests.clear();
    bool shown = false;
    if (entered)
      testsupport::AnswerModal<diag::TfCasAna>([&](diag::TfCasAna *w) {
        shown = true;
        QTest::mouseClick(w->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
      });
    diag::StartTimeAnalysis();
    EXPECT_EQ(shown, entered);
    EXPECT_EQ(askedInTestMode, 0) << "asked while the port was the test mode's";
    EXPECT_EQ(link.requestsOf(0x19).size(), 1);
    EXPECT_EQ(qlink::State().ConnectionState, 3);
    EXPECT_TRUE(testsupport::WaitUntil([] { return qlink::StatusPanel3().contains(S(" IA:")); }, 30000))
        << qlink::StatusPanel3().toStdString();
    testsupport::Pump(1000);
    EXPECT_EQ(link.requestsOf(0x19).size(), 1) << "nothing more asked afterwards";
  }
}

}  // namespace
