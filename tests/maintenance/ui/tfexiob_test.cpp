// The EX-IOB programming window over a live UDP link to a station whose
// board runs a simulated MSP430 bootstrap loader: a file programmed and
// read back equal, a bad file refused before anything is sent, a loader
// it cannot program refused before the erase, a 1.10 loader programmed
// through the patch file the user names once the user agrees to its
// erase, and the board's refusals and silence ending the run.

#include "maintenance/ui/tfexiob.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "support/chosenstation.h"
#include "support/modalanswer.h"
#include "support/recordinggauge.h"
#include "support/scripteddialogs.h"
#include "support/simbsl.h"
#include "support/testutil.h"

using namespace maintenance;
using testsupport::S;

namespace {

QByteArray HexLine(quint16 address, const QByteArray &data, quint8 type = 0) {
  QByteArray b;
  b.append(char(data.size())).append(char(address >> 8)).append(char(address)).append(char(type));
  b += data;
  quint8 sum = 0;
  for (char c : b) sum = quint8(sum + quint8(c));
  b.append(char(quint8(-sum)));
  return ':' + b.toHex().toUpper() + "\r\n";
}

QByteArray Bytes(int n, int seed) {
  QByteArray d;
  for (int i = 0; i < n; ++i) d.append(char((seed * 7 + i * 13) & 0xFF));
  return d;
}

// Address -> data of one line each.
using Image = QList<std::pair<quint16, QByteArray>>;

Image Firmware() {
  Image img;
  for (int i = 0; i < 20; ++i) img.append({quint16(0xC000 + 16 * i), Bytes(16, i)});
  img.append({0xC140, Bytes(10, 50)});   // ends its block
  img.append({0xC14A, Bytes(15, 51)});   // padded with 00
  img.append({0xD000, Bytes(200, 52)});  // split over two blocks
  img.append({0xFFE0, Bytes(32, 53)});   // the vectors
  return img;
}

QByteArray HexText(const Image &img) {
  QByteArray text;
  for (const auto &[a, d] : img) text += HexLine(a, d);
  return text + ":00000001FF\r\n";
}

// A made-up patch for loader 1.10: the published one's first and last ten
// bytes around a filler.
QByteArray MadeUpPatch() {
  return QByteArray::fromHex("31401A020943B0122A0E") + Bytes(174, 90) +
         QByteArray::fromHex("BF23E2B30802BC233041");
}

Image PatchImage(const QByteArray &patch, quint16 address) {
  Image img;
  for (int i = 0; i < patch.size(); i += 16) img.append({quint16(address + i), patch.mid(i, 16)});
  return img;
}

class ExIobWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Long enough for a loaded machine: a board that answers is never
    // waited out, and the test of silence sets a short one of its own. Nor
    // does the link send a frame again while its answer is on the way,
    // which the board would count as a second command.
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    core::Settings.ParObec.TimeOutUDP = S("5000");
    core::Settings.ParObec.ProdlevaZprav = S("100");
    net.setRows({S("A1\tAlpha\t1")}, {qint32(link.sim.config.SN)});
    net.naIa = {link.sim.config.IA};
    ASSERT_TRUE(testsupport::ChooseStation(net, 1));  // the station on the link
    ASSERT_EQ(qlink::State().TargetIa, link.sim.config.IA);
    terminal = std::make_unique<qlink::TMonCom>();
    // The station acknowledges every packet: a late acknowledgement under
    // load must not make the engine send the packet again.
    terminal->DataPacketEngine()->SetACKTimeout(20000);
    bsl.attach(link.sim);
    core::Settings.kSouborPatchEX_IOB.clear();
  }
  void TearDown() override {
    terminal.reset();
    core::Settings.kSouborPatchEX_IOB.clear();
  }

  QString writeHex(const QByteArray &text, const char *name = "board.hex") {
    const QString path = link.dir.filePath(S(name));
    testsupport::WriteFile(path, text);
    return path;
  }

  // Opens the window, starts the run with a click and waits for Until in
  // its progress lines; returns those lines.
  QString run(const QString &file, const QString &until) {
    core::Settings.kSouborEX_IOB = file;
    QString progress;
    testsupport::AnswerModal<TfEX_IOB>(
        [&](TfEX_IOB *w) {
          EXPECT_EQ(w->findChild<QLineEdit *>(S("eSoubor"))->text(), file);
          EXPECT_EQ(w->findChild<QLineEdit *>(S("ePatch110"))->text(), core::Settings.kSouborPatchEX_IOB);
          QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
          EXPECT_TRUE(QTest::qWaitFor([&] { return w->Progress().contains(until); }, 30000))
              << until.toStdString() << " in:\n"
              << w->Progress().toStdString();
          progress = w->Progress();
          EXPECT_EQ(w->State(), 0);
          EXPECT_TRUE(w->findChild<QPushButton *>(S("butStart"))->isEnabled());
          QTest::mouseClick(w->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
        },
        40000);
    ShowExIobProgramming();
    return progress;
  }

  // A loader that refuses the version command cannot be told from 1.10
  // before the erase: the user is asked, with No as the default.
  void expectEraseQuestion(int count) {
    ASSERT_EQ(dialogs.messages.size(), count);
    const core::MessageRequest &m = dialogs.messages.last();
    EXPECT_EQ(m.kind, core::MsgKind::Question);
    EXPECT_EQ(m.buttons, core::mbYes | core::mbNo);
    EXPECT_EQ(m.defaultButton, core::mbNo);
    EXPECT_TRUE(m.text.contains(S("older than version 1.50")) && m.text.contains(S("after the erase")) &&
                m.text.contains(S("only loader 1.10")))
        << m.text.toStdString();
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  std::unique_ptr<qlink::TMonCom> terminal;
  testsupport::SimBsl bsl;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(ExIobWindow, ProgramsTheFileAndItReadsBackEqual) {
  const Image img = Firmware();
  const QString file = writeHex(HexText(img));
  int gauge = -1;
  testsupport::RecordingGauge timeGauge;
  QString timeCaption;
  core::Settings.kSouborEX_IOB = file;
  testsupport::AnswerModal<TfEX_IOB>(
      [&](TfEX_IOB *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->Progress().contains(S("Done.")); }, 30000))
            << w->Progress().toStdString();
        gauge = w->findChild<QProgressBar *>(S("Pravitko"))->value();
        timeCaption = timeGauge.captions.last();
        QTest::keyClick(w, Qt::Key_Escape);
      },
      40000);
  ShowExIobProgramming();

  EXPECT_EQ(gauge, 100);
  // The main window's time gauge counted the run down and is cleared at its end.
  EXPECT_FALSE(timeGauge.captions.filter(QRegularExpression(S("^TimeOut:\\d+$"))).isEmpty());
  EXPECT_EQ(timeCaption, S(" "));
  EXPECT_EQ(timeGauge.progress.last(), 0);
  EXPECT_EQ(bsl.badFrames, 0);
  EXPECT_FALSE(bsl.inLoader);
  EXPECT_EQ(bsl.subs.first(), 1);
  EXPECT_EQ(bsl.subs.last(), 2);
  // Its version, erase, password, version, then every block written and
  // read back:
  // 128 and 128 of the 16-byte lines, their last 64 with the 10-byte line
  // that follows them directly, the padded 15-byte line, 128 + 72 of the
  // long line, the vectors.
  QList<quint8> expected{0x1E, 0x18, 0x10, 0x14};
  for (int i = 0; i < 7; ++i) expected << 0x12 << 0x14;
  EXPECT_EQ(bsl.commands, expected);
  for (const auto &[a, d] : img) EXPECT_EQ(bsl.read(a, int(d.size())), d) << std::hex << a;
  EXPECT_EQ(bsl.read(0xC159, 1), QByteArray(1, 0));           // the padding
  EXPECT_EQ(bsl.read(0xC15A, 2), QByteArray(2, char(0xFF)));  // erased beyond
  EXPECT_EQ(core::Settings.kSouborEX_IOB, file);
  EXPECT_TRUE(dialogs.messages.isEmpty());  // a loader that tells its version is not asked about
}

TEST_F(ExIobWindow, TheFileIsChosenInTheFirmwareFolderAndKept) {
  core::Settings.Adresare.Lad = link.dir.path();
  core::Settings.kSouborEX_IOB.clear();
  const QString chosen = link.dir.filePath(S("new"));
  dialogs.answerFile(chosen);
  testsupport::AnswerModal<TfEX_IOB>([](TfEX_IOB *w) {
    QTest::mouseClick(w->findChild<QPushButton *>(S("butSoubor")), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
  });
  ShowExIobProgramming();
  ASSERT_EQ(dialogs.fileRequests.size(), 1);
  EXPECT_TRUE(dialogs.fileRequests[0].folder.startsWith(link.dir.path()));
  EXPECT_TRUE(dialogs.fileRequests[0].filter.contains(S("*.hex")));
  EXPECT_EQ(core::Settings.kSouborEX_IOB, chosen + S(".hex"));

  // The patch is chosen the same way, and kept as chosen: a raw patch may
  // have any extension.
  const QString patch = link.dir.filePath(S("bsl110.txt"));
  dialogs.answerFile(patch);
  testsupport::AnswerModal<TfEX_IOB>([](TfEX_IOB *w) {
    QTest::mouseClick(w->findChild<QPushButton *>(S("butPatch110")), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
  });
  ShowExIobProgramming();
  ASSERT_EQ(dialogs.fileRequests.size(), 2);
  EXPECT_TRUE(dialogs.fileRequests[1].folder.startsWith(link.dir.path()));
  EXPECT_EQ(core::Settings.kSouborPatchEX_IOB, patch);
  EXPECT_EQ(core::Settings.kSouborEX_IOB, chosen + S(".hex"));

  // A file that is not there is named as missing; nothing is sent.
  dialogs.answerMessage(core::mbOk);
  testsupport::AnswerModal<TfEX_IOB>([](TfEX_IOB *w) {
    QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  ShowExIobProgramming();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Programming file does not exist."));
  EXPECT_TRUE(link.requestsOf(0x37).isEmpty());
}

TEST_F(ExIobWindow, TypedNamesStayWhenTheWindowIsBroughtBackFromTheTaskBar) {
  core::Settings.kSouborEX_IOB = S("old.hex");
  core::Settings.kSouborPatchEX_IOB = S("old.txt");
  testsupport::AnswerModal<TfEX_IOB>([](TfEX_IOB *w) {
    for (const auto &[name, text] :
         {std::pair{"eSoubor", "typed.hex"}, std::pair{"ePatch110", "typed.txt"}}) {
      auto *edit = w->findChild<QLineEdit *>(QString::fromLatin1(name));
      QTest::mouseClick(edit, Qt::LeftButton);
      edit->selectAll();
      QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    w->showMinimized();
    w->showNormal();
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eSoubor"))->text(), S("typed.hex"));
    EXPECT_EQ(w->findChild<QLineEdit *>(S("ePatch110"))->text(), S("typed.txt"));
    QTest::mouseClick(w->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
  });
  ShowExIobProgramming();
  EXPECT_EQ(core::Settings.kSouborEX_IOB, S("typed.hex"));
  EXPECT_EQ(core::Settings.kSouborPatchEX_IOB, S("typed.txt"));
}

TEST_F(ExIobWindow, AFileWithABadLineIsRefusedBeforeAnythingIsSent) {
  QByteArray text = HexText(Firmware());
  const int third = int(text.indexOf('\n', text.indexOf('\n') + 1)) + 1;
  text[third + 9] = text[third + 9] == 'A' ? 'B' : 'A';  // a data digit of line 3
  const QString file = writeHex(text);
  const QString progress = run(file, S("line 3"));
  EXPECT_TRUE(progress.contains(S("wrong checksum"))) << progress.toStdString();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(S("line 3")));
  EXPECT_TRUE(link.requestsOf(0x37).isEmpty());
  EXPECT_FALSE(progress.contains(S("Programming start..")));
}

// The loader is asked for its version before the erase: a board this
// program cannot finish is left as it was, running its own firmware. A 1.10
// loader cannot be finished without a valid patch file.
TEST_F(ExIobWindow, ALoaderItCannotProgramIsRefusedBeforeTheErase) {
  const QByteArray patch = MadeUpPatch();
  const QString shortPatch = writeHex(patch.left(193), "short.bin");
  const QString movedPatch = writeHex(HexText(PatchImage(patch, 0x0240)), "moved.hex");
  struct Case {
    const char *name;
    testsupport::SimBsl::Version version;
    quint8 versionLow;  // the byte at 0x0FFB
    QString patchFile;
    const char *text;
  } cases[] = {
      {"1.10, no patch named", testsupport::SimBsl::V110, 0x10, QString(), "No patch file is named"},
      {"1.10, no patch file", testsupport::SimBsl::V110, 0x10, link.dir.filePath(S("none.bin")),
       "The patch file could not be read"},
      {"1.10, 193 bytes", testsupport::SimBsl::V110, 0x10, shortPatch, "holds 193"},
      {"1.10, HEX at 0240", testsupport::SimBsl::V110, 0x10, movedPatch, "from 0240 to 0301"},
      {"1.30", testsupport::SimBsl::V161, 0x30, QString(), "Unsupported revision 0130"},
  };
  const QString file = writeHex(HexText(Firmware()));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    core::Settings.kSouborPatchEX_IOB = c.patchFile;
    testsupport::SimBsl board(c.version);
    board.memory[0x0FFB] = char(c.versionLow);
    board.attach(link.sim);
    const QByteArray before = board.memory;
    const QString progress = run(file, S("Programming stopped"));
    EXPECT_TRUE(progress.contains(S(c.text))) << progress.toStdString();
    if (c.version == testsupport::SimBsl::V110)
      EXPECT_TRUE(progress.contains(S("needs a patch")) && progress.contains(S("\"Loader 1.10 patch\"")))
          << progress.toStdString();
    EXPECT_FALSE(progress.contains(S("Erase memory.."))) << progress.toStdString();
    EXPECT_FALSE(board.commands.contains(0x18));
    EXPECT_EQ(board.memory, before);
    EXPECT_FALSE(board.inLoader);
  }
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A loader that refuses the version command and is not 1.10 shows its
// version only after the erase: the board is erased only when the user says
// so.
TEST_F(ExIobWindow, AnOldLoaderIsErasedOnlyWhenTheUserAgrees) {
  core::Settings.kSouborPatchEX_IOB = writeHex(MadeUpPatch(), "bsl110.bin");
  const QString file = writeHex(HexText(Firmware()));
  struct Case {
    const char *name;
    int answer;
    const char *until;
  } cases[] = {
      {"No", core::mbNo, "Programming stopped before the erase"},
      {"Yes", core::mbYes, "Unsupported revision 0130"},
  };
  int asked = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SimBsl board(testsupport::SimBsl::V110);
    board.memory[0x0FFB] = char(0x30);
    board.attach(link.sim);
    const QByteArray before = board.memory;
    dialogs.answerMessage(c.answer);
    const QString progress = run(file, S(c.until));
    expectEraseQuestion(++asked);
    EXPECT_TRUE(progress.contains(S("older than version 1.50.")) && progress.contains(S("after the erase")))
        << progress.toStdString();
    if (c.answer == core::mbNo) {
      EXPECT_FALSE(progress.contains(S("Erase memory.."))) << progress.toStdString();
      EXPECT_EQ(board.commands, QList<quint8>{0x1E});
      EXPECT_EQ(board.memory, before);
      EXPECT_EQ(board.subs, (QList<quint8>{1, 3, 2}));  // back to its own firmware
    } else {
      EXPECT_EQ(board.commands, (QList<quint8>{0x1E, 0x18, 0x10, 0x14}));
      EXPECT_EQ(board.read(0x1000, 0xF000), QByteArray(0xF000, char(0xFF)));
      EXPECT_FALSE(board.subs.contains(2));
    }
  }
}

// A 1.10 loader restarts at 0C22, takes the password again, gets the patch
// written to 0220 and read back, and runs it before every block.
TEST_F(ExIobWindow, ALoader110IsProgrammedThroughThePatch) {
  const QByteArray patch = MadeUpPatch();
  const Image img = Firmware();
  const QString file = writeHex(HexText(img));
  struct Case {
    const char *name;
    QString patchFile;
  } cases[] = {
      {"raw", writeHex(patch, "bsl110.bin")},
      {"HEX", writeHex(HexText(PatchImage(patch, 0x0220)), "bsl110.hex")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    core::Settings.kSouborPatchEX_IOB = c.patchFile;
    testsupport::SimBsl board(testsupport::SimBsl::V110);
    board.attach(link.sim);
    dialogs.answerMessage(core::mbYes);
    const QString progress = run(file, S("Done."));
    expectEraseQuestion(int(&c - cases) + 1);
    EXPECT_TRUE(progress.contains(S("BSL ver. : 0110"))) << progress.toStdString();
    EXPECT_EQ(board.badFrames, 0);
    EXPECT_FALSE(board.inLoader);
    // Its version (refused), erase, password, version; restart, password,
    // the patch and its read-back; then the 7 blocks, each after the
    // patch's program counter load.
    QList<quint8> expected{0x1E, 0x18, 0x10, 0x14, 0x1A, 0x10, 0x12, 0x14};
    for (int i = 0; i < 7; ++i) expected << 0x1A << 0x12 << 0x14;
    EXPECT_EQ(board.commands, expected);
    QList<quint16> pcLoads{0x0C22};
    for (int i = 0; i < 7; ++i) pcLoads << 0x0220;
    EXPECT_EQ(board.pcLoads, pcLoads);
    EXPECT_EQ(board.read(0x0220, 194), patch);
    for (const auto &[a, d] : img) EXPECT_EQ(board.read(a, int(d.size())), d) << std::hex << a;
    EXPECT_EQ(board.read(0xC15A, 2), QByteArray(2, char(0xFF)));
  }
  EXPECT_EQ(core::Settings.kSouborPatchEX_IOB, cases[1].patchFile);
}

// The patch that came back is not the one sent: running it could write
// anything, so the run ends with the board erased and nothing programmed.
TEST_F(ExIobWindow, APatchThatReadsBackOtherwiseEndsTheRun) {
  core::Settings.kSouborPatchEX_IOB = writeHex(MadeUpPatch(), "bsl110.bin");
  const QString file = writeHex(HexText(Firmware()));
  testsupport::SimBsl board(testsupport::SimBsl::V110);
  board.corruptRead = 2;  // read 1 is the version
  board.attach(link.sim);
  dialogs.answerMessage(core::mbYes);
  const QString progress = run(file, S("The patch read back differs"));
  EXPECT_FALSE(progress.contains(S("Transfering block.."))) << progress.toStdString();
  EXPECT_FALSE(progress.contains(S("Done."))) << progress.toStdString();
  EXPECT_EQ(board.commands, (QList<quint8>{0x1E, 0x18, 0x10, 0x14, 0x1A, 0x10, 0x12, 0x14}));
  EXPECT_EQ(board.pcLoads, QList<quint16>{0x0C22});
  EXPECT_EQ(board.read(0x1000, 0xF000), QByteArray(0xF000, char(0xFF)));
  EXPECT_FALSE(board.subs.contains(2));
}

TEST_F(ExIobWindow, TheBoardsRefusalsAndSilenceEndTheRun) {
  struct Case {
    const char *name;
    std::function<void(testsupport::SimBsl &)> fault;
    const char *text;
  } cases[] = {
      {"write refused", [](testsupport::SimBsl &b) { b.refuseWrite = 3; }, "Programming command not done."},
      // Read 1 is the version; read 3 the second block.
      {"read back differs", [](testsupport::SimBsl &b) { b.corruptRead = 3; }, "Invalid verification data."},
      {"no answer", [](testsupport::SimBsl &b) { b.silent = true; }, "No answer to programming start."},
  };
  const QString file = writeHex(HexText(Firmware()));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SimBsl board;
    c.fault(board);
    core::Settings.ParObec.TimeOutPrijem = board.silent ? S("700") : S("5000");
    // The board is on the connected station: its wait is the module time-out,
    // the event of the silent case only.
    core::Settings.ParObec.TimeOutInst = board.silent ? S("2000") : S("20000");
    board.attach(link.sim);
    const QString progress = run(file, S(c.text));
    EXPECT_FALSE(progress.contains(S("Done."))) << progress.toStdString();
    EXPECT_FALSE(board.subs.contains(2));
  }
}

}  // namespace
