// The OpenVPN block editor: filled from a block, the controls the
// authentication mode needs, PEM files, and the block it gives back; and
// the parameter editor opening it for the block's row.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "controls/ui/keychar.h"
#include "controls/ui/tipedit.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "extconf/bcfile.h"
#include "extconf/parfolder_test.h"
#include "extconf/ui/tfopenvpn.h"
#include "link/base64.h"
#include "params/bcblock_test.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using extconf::TfOpenVpn;
using params::TStanConfData;
using testsupport::S;

namespace {

// Description of the block's twenty parameters, one POZICE each, under the OPENVPN row that opens
// the window. The INIT values are what the tests meet as defaults: enabled, port 1194, ping 10 and
// 60, mode 2. A number with LEN=2 holds at most 65535, which the range tests lean on, and the
// CHARSTR items carry a two-byte length. OpenVpnLocalPrivateKey has to stay last, because one test
// cuts the text there to get a description with a parameter missing.
const char kVpnPar[] =
    "PARAMETR OPENVPN;\r\n  TEXT_E=OpenVPN; FUNKCE=BC; BCTYPE=9;\r\nEND\r\n"
    "PARAMETR OpenVpnEnable;\r\n  BCTYPE=9; POZICE=1; FORMAT=DEC; LEN=1; OKNO=OPENVPN; INIT=1;\r\nEND\r\n"
    "PARAMETR OpenVpnProtocol;\r\n  BCTYPE=9; POZICE=2; FORMAT=DEC; LEN=1; OKNO=OPENVPN; INIT=0;\r\nEND\r\n"
    "PARAMETR OpenVpnUdpTcpPort;\r\n  BCTYPE=9; POZICE=3; FORMAT=DEC; LEN=2; OKNO=OPENVPN; "
    "INIT=1194;\r\nEND\r\n"
    "PARAMETR OpenVpnRemoteIpAddr;\r\n  BCTYPE=9; POZICE=4; FORMAT=IP; LEN=4; OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnRemoteSubnet;\r\n  BCTYPE=9; POZICE=5; FORMAT=IP; LEN=4; OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnRemoteSubnetMask;\r\n  BCTYPE=9; POZICE=6; FORMAT=IP; LEN=4; OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnLocalIfcIpAddr;\r\n  BCTYPE=9; POZICE=7; FORMAT=IP; LEN=4; OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnRemoteIfcIpAddr;\r\n  BCTYPE=9; POZICE=8; FORMAT=IP; LEN=4; OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnPingInterval;\r\n  BCTYPE=9; POZICE=9; FORMAT=DEC; LEN=2; OKNO=OPENVPN; "
    "INIT=10;\r\nEND\r\n"
    "PARAMETR OpenVpnPingTimeOut;\r\n  BCTYPE=9; POZICE=10; FORMAT=DEC; LEN=2; OKNO=OPENVPN; "
    "INIT=60;\r\nEND\r\n"
    "PARAMETR OpenVpnRenegotiateInterval;\r\n  BCTYPE=9; POZICE=11; FORMAT=DEC; LEN=2; "
    "OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnMaxFragmentSize;\r\n  BCTYPE=9; POZICE=12; FORMAT=DEC; LEN=2; OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnCompression;\r\n  BCTYPE=9; POZICE=13; FORMAT=DEC; LEN=1; OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnNatRules;\r\n  BCTYPE=9; POZICE=14; FORMAT=DEC; LEN=1; OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnAuthMode;\r\n  BCTYPE=9; POZICE=15; FORMAT=DEC; LEN=1; OKNO=OPENVPN; INIT=2;\r\nEND\r\n"
    "PARAMETR OpenVpnPresharedSecret;\r\n  BCTYPE=9; POZICE=16; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=2; "
    "OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnCaCertificate;\r\n  BCTYPE=9; POZICE=17; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=2; "
    "OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnDhParams;\r\n  BCTYPE=9; POZICE=18; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=2; "
    "OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnLocalCert;\r\n  BCTYPE=9; POZICE=19; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=2; "
    "OKNO=OPENVPN;\r\nEND\r\n"
    "PARAMETR OpenVpnLocalPrivateKey;\r\n  BCTYPE=9; POZICE=20; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=2; "
    "OKNO=OPENVPN;\r\nEND\r\n";

// Gives a test its own folder, a loaded description and a block filled with the defaults. The
// usual order is to hand AnswerModal a function first and then call EditOpenVpnBlock, which
// returns once that function has closed the window; so what the function sees is kept in locals or
// checked on the spot, and the returned block is checked afterwards.
class OpenVpn : public ::testing::Test {
 protected:
  // The order matters: loading fills in the file number, PreassignBcBlock needs that number to lay
  // out block type 9, and AssignPar then parses the block so that its values can be read by name.
  // ASSERT stops a test whose base is missing before it opens a window.
  void SetUp() override {
    extconftest::UseOwnConfigFolder(dir);
    ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("VPN.PAR"), kVpnPar, file));
    ASSERT_TRUE(paramstest::PreassignBcBlock(block, file, 9, 1));
    ASSERT_TRUE(block.AssignPar(file, false));  // the defaults as values
  }
  // Loaded descriptions are held outside the fixture, so they have to be unloaded here or they
  // would still be there for the next test.
  void TearDown() override { extconftest::UnloadParFiles(); }
  // A value as the block's bytes hold it.
  QString value(const TStanConfData &b, const char *name) {
    // Parsing changes the block, so it is done on a copy; that also lets a test read its own given
    // block without touching it. The fixture's description is used even for a block laid out from
    // a longer file, which works because that file begins with the same text.
    TStanConfData parsed = b;
    EXPECT_TRUE(parsed.AssignPar(file, false));
    QString v;
    // EXPECT and not ASSERT, since a gtest ASSERT can't be used in a function that returns a
    // value. A failed read is reported with the parameter's name and the test goes on.
    EXPECT_TRUE(TfOpenVpn::GetParam(parsed, S(name), v)) << name;
    return v;
  }

  // Holds the description files as well as the keys and XML files the tests write, and takes them
  // away with the fixture.
  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  // Number of the loaded description, set by LoadOwnParFile in SetUp and needed wherever a block
  // is laid out or parsed.
  int file = 0;
  // The block handed to the editor. Each test gets a new fixture, so a test may change it freely.
  TStanConfData block;
};

TEST_F(OpenVpn, EditedControlsComeBackAsTheNewBlock) {
  // Written with bare line feeds and no final one, since that is the form in which toPlainText
  // gives a memo's text back.
  const QString key =
      S("-----BEGIN OpenVPN Static key V1-----\n0123abcd\n-----END OpenVPN Static key V1-----");
  // The file differs from the expected memo text in two ways: it has lines before and after the
  // key, and CR LF line ends. Loading has to drop both.
  testsupport::WriteFile(
      dir.filePath(S("static.key")),
      "# comment before\r\n" + key.toLatin1().replace("\n", "\r\n") + "\r\ntrailing text\r\n");
  // Starts as false so that the check after the window fails if the answering function was not
  // run.
  bool tlsClientStates = false;
  testsupport::AnswerModal<TfOpenVpn>([&](TfOpenVpn *f) {
    auto *mode = f->findChild<QComboBox *>(S("kcbAuthMode"));
    EXPECT_EQ(mode->currentIndex(), 2);  // the block's default: TLS client
    EXPECT_TRUE(f->findChild<QCheckBox *>(S("chbEnable"))->isChecked());
    // Mode 2 needs the CA certificate but neither the shared secret nor the DH parameters. The
    // state is taken before the mode is changed below.
    tlsClientStates = !f->findChild<QPlainTextEdit *>(S("memPresharedSecret"))->isEnabled() &&
                      f->findChild<QPlainTextEdit *>(S("memCaCertificate"))->isEnabled() &&
                      !f->findChild<QPlainTextEdit *>(S("memDhParams"))->isEnabled();
    // Setting the index from code raises the same change signal as a user's choice, so the enabled
    // controls swap: the secret's button comes on and the CA button goes off.
    mode->setCurrentIndex(1);  // static key
    EXPECT_TRUE(f->findChild<QPushButton *>(S("btPresharedSecret"))->isEnabled());
    EXPECT_FALSE(f->findChild<QPushButton *>(S("btCaCertificate"))->isEnabled());
    dialogs.answerFile(dir.filePath(S("static.key")));
    QTest::mouseClick(f->findChild<QPushButton *>(S("btPresharedSecret")), Qt::LeftButton);
    EXPECT_EQ(f->findChild<QPlainTextEdit *>(S("memPresharedSecret"))->toPlainText(), key);
    // Saved by an editor that marks UTF-8: the mark is no part of the key.
    testsupport::WriteFile(dir.filePath(S("marked.key")), "\xEF\xBB\xBF" + key.toLatin1());
    dialogs.answerFile(dir.filePath(S("marked.key")));
    QTest::mouseClick(f->findChild<QPushButton *>(S("btPresharedSecret")), Qt::LeftButton);
    EXPECT_EQ(f->findChild<QPlainTextEdit *>(S("memPresharedSecret"))->toPlainText(), key);
    auto *port = f->findChild<QLineEdit *>(S("keUdpPort"));
    // Selecting first makes the typed digits replace 1194; without it they would be added to the
    // old number.
    port->selectAll();
    QTest::keyClicks(port, S("1195"));
    // Switching off greys out everything but the box itself.
    f->findChild<QCheckBox *>(S("chbEnable"))->click();
    EXPECT_FALSE(port->isEnabled());
    EXPECT_TRUE(f->findChild<QCheckBox *>(S("chbEnable"))->isEnabled());
    // The second click puts the box back on, so the block below must hold OpenVpnEnable as 1 and
    // the port typed before the switching, 1195.
    f->findChild<QCheckBox *>(S("chbEnable"))->click();
    QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
  });
  const std::optional<TStanConfData> edited = extconf::EditOpenVpnBlock(block);
  ASSERT_TRUE(edited.has_value());
  EXPECT_TRUE(tlsClientStates);
  EXPECT_EQ(value(*edited, "OpenVpnUdpTcpPort"), S("1195"));
  EXPECT_EQ(value(*edited, "OpenVpnAuthMode"), S("1"));
  EXPECT_EQ(value(*edited, "OpenVpnEnable"), S("1"));
  const QByteArray secret = value(*edited, "OpenVpnPresharedSecret").toLatin1();
  // The block holds the key as Base64 of its text with CR LF line ends and one more at the end:
  // the two line feeds of this three-line key become CR LF, and a third CR LF follows the END
  // line.
  EXPECT_EQ(qlink::DecodeBase64(secret), key.toLatin1().replace("\n", "\r\n") + "\r\n");
  EXPECT_EQ(value(block, "OpenVpnUdpTcpPort"), S("1194"));  // the given block stays
  // Nothing in this run should bring up a message. One that does becomes a failure showing its own
  // text, which tells more than a wrong count.
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

// Keys and certificates go to the station as 8-bit text: a letter that
// code page lacks (Cyrillic zhe) is refused with the beep as it is typed.
TEST_F(OpenVpn, KeyLettersTheCodePageCannotHoldAreRefused) {
  QString typed;
  // A count that can't come from the subtraction below, so a function that was not run doesn't
  // look like one without beeps.
  int beeps = -1;
  testsupport::AnswerModal<TfOpenVpn>([&](TfOpenVpn *f) {
    auto *memo = f->findChild<QPlainTextEdit *>(S("memCaCertificate"));
    memo->clear();
    // The counter runs on across the program, so the difference is what counts.
    const int before = controls::BeepCount();
    // keyClicks narrows its letters to Latin-1 and would lose the zhe, so the key event carries
    // the letter as text and an unknown key code. Of the three letters, a and b stay and the
    // middle one gives the single beep.
    for (QChar ch : S("a\u0436b")) QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QString(ch), {});
    typed = memo->toPlainText();
    beeps = controls::BeepCount() - before;
    // Escape rejects the dialog, hence the empty result expected from EditOpenVpnBlock.
    QTest::keyClick(f, Qt::Key_Escape);
  });
  EXPECT_FALSE(extconf::EditOpenVpnBlock(block).has_value());
  EXPECT_EQ(typed, S("ab"));
  EXPECT_EQ(beeps, 1);
}

// A number its field's two bytes cannot hold is named with its value on
// "&Ok" and on "&Export"; the window stays with what was typed, the focus
// on it, and no file is written; corrected, the block comes back with it.
// No more digits than the field's largest value has can be typed.
TEST_F(OpenVpn, AValueTheBlockCannotHoldIsNamedAndTheWindowStays) {
  // The edit's object name, the parameter its number goes to and the label the message must use.
  // The five parameters have LEN=2, so one limit of 65535 serves them all.
  const struct {
    const char *edit, *param, *label;
  } cases[] = {
      {"keUdpPort", "OpenVpnUdpTcpPort", "UDP port"},
      {"kePingInterval", "OpenVpnPingInterval", "Ping interval"},
      {"kePingTimeOut", "OpenVpnPingTimeOut", "Ping timeout"},
      {"keRenegotiateInterval", "OpenVpnRenegotiateInterval", "Renegotiate interval"},
      {"keMaxFragmentSize", "OpenVpnMaxFragmentSize", "Max fragment size"},
  };
  const QString name = dir.filePath(S("vpn.xml"));
  for (const auto &c : cases) {
    // The dialogs object lives through the whole loop; without clearing, messages of the earlier
    // cases would be counted again.
    dialogs.messages.clear();
    QStringList shown;
    bool stayed = false, focused = false;
    QString sixDigits;
    testsupport::AnswerModal<TfOpenVpn>([&](TfOpenVpn *f) {
      auto *edit = f->findChild<QLineEdit *>(QString::fromLatin1(c.edit));
      edit->setFocus();
      edit->selectAll();
      // Six digits are typed where 65535 has five: the last 1 is dropped and 70000 remains, which
      // fits the field's digits but not its two bytes.
      QTest::keyClicks(edit, S("700001"));
      sixDigits = edit->text();
      // A file name is ready, so if the export went ahead it would write this file and the exists
      // check below would catch it.
      dialogs.answerFile(name);
      // The refused export leaves the window open, so Ok can be tried in the same window. That is
      // why the same message is expected twice.
      QTest::mouseClick(f->findChild<QPushButton *>(S("butExport")), Qt::LeftButton);
      QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
      stayed = f->isVisible() && edit->text() == S("70000");
      focused = f->focusWidget() == edit;  // the window's focus, active or not
      for (const auto &m : dialogs.messages) shown << m.text;
      edit->selectAll();
      // The largest number two bytes hold, so the accepted side of the limit is tested right at
      // its edge.
      QTest::keyClicks(edit, S("65535"));
      QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
    });
    const std::optional<TStanConfData> edited = extconf::EditOpenVpnBlock(block);
    EXPECT_EQ(sixDigits, S("70000")) << c.edit;
    EXPECT_TRUE(stayed) << c.edit;
    EXPECT_TRUE(focused) << c.edit;
    const QString message = S("Value out of range: ") + QString::fromLatin1(c.label) + S(" : 70000");
    EXPECT_EQ(shown.join(u'|').toStdString(), QStringList({message, message}).join(u'|').toStdString())
        << c.edit;
    EXPECT_FALSE(QFileInfo::exists(name)) << c.edit;
    ASSERT_TRUE(edited.has_value()) << c.edit;
    EXPECT_EQ(value(*edited, c.param), S("65535")) << c.edit;
  }
}

// A key whose Base64 is longer than its two length bytes count is named
// on Ok and the window stays, never written with its length cut.
TEST_F(OpenVpn, AKeyPastItsLengthBytesIsNamedAndTheWindowStays) {
  QStringList shown;
  bool stayed = false;
  // About 40 KB, well under the limit once encoded: 40034 letters, 2 more for the CRs and 2 for
  // the final CR LF make 40038 bytes, or 53384 letters of Base64, against the 65535 that two
  // length bytes can count.
  const QString fits = S("-----BEGIN A-----\n") + QString(40000, u'k') + S("\n-----END A-----");
  testsupport::AnswerModal<TfOpenVpn>([&](TfOpenVpn *f) {
    auto *memo = f->findChild<QPlainTextEdit *>(S("memLocalCert"));
    memo->setPlainText(QString(60000, u'k'));  // pasted: 80000 letters of Base64
    QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
    stayed = f->isVisible();
    for (const auto &m : dialogs.messages) shown << m.text;
    memo->setPlainText(fits);
    QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
  });
  const std::optional<TStanConfData> edited = extconf::EditOpenVpnBlock(block);
  EXPECT_TRUE(stayed);
  // For a key the message gives the label alone, without the value that a number's message ends
  // with.
  EXPECT_EQ(shown, QStringList{S("Value out of range: Local certificate")});
  ASSERT_TRUE(edited.has_value());
  // Decoding gives the entire text back, so this also shows that nothing was cut from a long key
  // that fits.
  EXPECT_EQ(QString::fromLatin1(QByteArray::fromBase64(value(*edited, "OpenVpnLocalCert").toLatin1())),
            QString(fits).replace(S("\n"), S("\r\n")) + S("\r\n"));
}

TEST_F(OpenVpn, OutOfRangeValuesShowTheFirstChoiceAndCancelGivesNothing) {
  // SetParam1 wants the name by itself and the whole pair in the list, so the part before "=" is
  // split off. Mode 9 matches no choice and must show as index 0; an enable value of 2 is neither
  // 0 nor 1 and must show as checked.
  for (const QString &pair : {S("OPENVPNAUTHMODE_M1=9"), S("OPENVPNENABLE_M1=2")}) {
    QStringList pairs{pair};
    ASSERT_TRUE(block.SetParam1(pair.section(u'=', 0, 0), true, &pairs));
  }
  testsupport::AnswerModal<TfOpenVpn>([](TfOpenVpn *f) {
    EXPECT_EQ(f->findChild<QComboBox *>(S("kcbAuthMode"))->currentIndex(), 0);
    EXPECT_TRUE(f->findChild<QCheckBox *>(S("chbEnable"))->isChecked());
    QTest::mouseClick(f->findChild<QPushButton *>(S("btCancel")), Qt::LeftButton);
  });
  EXPECT_FALSE(extconf::EditOpenVpnBlock(block).has_value());
}

// A block that lacks a parameter stops the filling; even when the mode
// filled before the gap would enable its controls, nothing is editable
// until "Enable" is clicked.
TEST_F(OpenVpn, AFillThatStopsAtAMissingParameterLeavesEveryControlDisabled) {
  QByteArray par(kVpnPar);
  // The private key's description is the last one, so cutting from its start leaves the nineteen
  // before it intact.
  par.truncate(par.indexOf("PARAMETR OpenVpnLocalPrivateKey"));
  int lacking = 0;
  ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("VPN2.PAR"), par, lacking));
  TStanConfData partial;
  ASSERT_TRUE(paramstest::PreassignBcBlock(partial, lacking, 9, 1));  // enabled, TLS client
  testsupport::AnswerModal<TfOpenVpn>([](TfOpenVpn *f) {
    auto *box = f->findChild<QCheckBox *>(S("chbEnable"));
    QWidget *inner = f->findChild<QScrollArea *>(S("sbOpenVpn"))->widget();
    // Collects names and not a count, so that a failure tells which control was left enabled.
    // Direct children are enough: the inner parts of a memo or an address are not wanted in the
    // list. The enable box is left out because it must stay usable.
    const auto enabled = [inner, box] {
      QStringList on;
      for (QWidget *w : inner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != box && w->isEnabled()) on << w->objectName();
      return on;
    };
    // The mode stands at position 15 and did get filled, which shows that the filling passed it
    // before stopping at the gap. The disabled controls are therefore not just the result of an
    // unset mode.
    EXPECT_EQ(f->findChild<QComboBox *>(S("kcbAuthMode"))->currentIndex(), 2);
    EXPECT_EQ(enabled(), QStringList());
    EXPECT_TRUE(box->isEnabled());
    box->click();  // off: still nothing
    EXPECT_EQ(enabled(), QStringList());
    box->click();  // on: what TLS client needs
    EXPECT_TRUE(f->findChild<QPlainTextEdit *>(S("memCaCertificate"))->isEnabled());
    EXPECT_FALSE(f->findChild<QPlainTextEdit *>(S("memDhParams"))->isEnabled());
    QTest::mouseClick(f->findChild<QPushButton *>(S("btCancel")), Qt::LeftButton);
  });
  EXPECT_FALSE(extconf::EditOpenVpnBlock(partial).has_value());
}

TEST_F(OpenVpn, ExportedValuesComeBackThroughImport) {
  const QString name = dir.filePath(S("vpn.xml"));
  testsupport::AnswerModal<TfOpenVpn>([&](TfOpenVpn *f) {
    auto *port = f->findChild<QLineEdit *>(S("keUdpPort"));
    port->selectAll();
    // The port is typed but not yet confirmed with Ok, so the export has to take it from the
    // control; the given block still says 1194.
    QTest::keyClicks(port, S("1300"));
    dialogs.answerFile(name);
    QTest::mouseClick(f->findChild<QPushButton *>(S("butExport")), Qt::LeftButton);
    // Keys and secrets: readable by the owner only.
    EXPECT_EQ(QFileInfo(name).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    // A different number goes in before the import. Without it, 1300 would be found in the edit
    // even if the import did nothing.
    port->selectAll();
    QTest::keyClicks(port, S("1400"));
    dialogs.answerFile(name);
    QTest::mouseClick(f->findChild<QPushButton *>(S("butImport")), Qt::LeftButton);
    EXPECT_EQ(port->text(), S("1300"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
  });
  const std::optional<TStanConfData> edited = extconf::EditOpenVpnBlock(block);
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(value(*edited, "OpenVpnUdpTcpPort"), S("1300"));
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

// A port protocol's descriptions holding the tunnel and the static routes:
// a file exported from the routes' editor, imported into the tunnel's, is
// refused once by name and leaves what was typed.
TEST_F(OpenVpn, AFileOfAnotherBlockIsRefusedAndTheControlsStay) {
  // One file number for both kinds of block: types 7 and 9 are laid out from the same
  // descriptions, so the refusal can't come from a different description file.
  int both = 0;
  ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("VPNROUTE.PAR"),
                                          QByteArray(kVpnPar) + extconftest::kRoutesPar, both));
  TStanConfData routes;
  ASSERT_TRUE(paramstest::PreassignBcBlock(routes, both, 7, 1, 1));
  // Two route targets give the exported file real values, which an import that ignored the kind of
  // block could try to load.
  QStringList two{S("CIL_M1_S1=0020"), S("CIL_M1_S2=0030")};
  ASSERT_TRUE(routes.SetParam1(S("CIL"), true, &two));
  const QString name = dir.filePath(S("routes.xml"));
  ASSERT_TRUE(extconf::ExportUniBcXml(routes, both, name, nullptr));
  TStanConfData vpn;
  ASSERT_TRUE(paramstest::PreassignBcBlock(vpn, both, 9, 1, 1));
  ASSERT_TRUE(vpn.AssignPar(both, false));
  testsupport::AnswerModal<TfOpenVpn>([&](TfOpenVpn *f) {
    auto *port = f->findChild<QLineEdit *>(S("keUdpPort"));
    port->selectAll();
    QTest::keyClicks(port, S("1300"));
    // The port and the mode are both moved off their defaults first, so an import that refilled
    // the window before refusing would show in either of them.
    f->findChild<QComboBox *>(S("kcbAuthMode"))->setCurrentIndex(1);
    dialogs.answerFile(name);
    QTest::mouseClick(f->findChild<QPushButton *>(S("butImport")), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.value(0).text.contains(name))
        << dialogs.messages.value(0).text.toStdString();
    EXPECT_EQ(port->text(), S("1300"));
    EXPECT_EQ(f->findChild<QComboBox *>(S("kcbAuthMode"))->currentIndex(), 1);
    // A refused file must not leave the controls greyed, as a filling that stops at a missing
    // parameter does.
    EXPECT_TRUE(port->isEnabled());
    QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
  });
  const std::optional<TStanConfData> edited = extconf::EditOpenVpnBlock(vpn);
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(value(*edited, "OpenVpnUdpTcpPort"), S("1300"));
  // Counted again after Ok: closing the window adds no second message.
  EXPECT_EQ(dialogs.messages.size(), 1);
}

// A block file (written with its mark) whose UDP port was made 70000 by
// hand: the import names that field, and the file's other values load.
TEST_F(OpenVpn, AFileValueTheBlockRefusesIsNamedAndTheRestLoads) {
  const QString name = dir.filePath(S("vpn.xml"));
  testsupport::AnswerModal<TfOpenVpn>([&](TfOpenVpn *f) {
    auto *ping = f->findChild<QLineEdit *>(S("kePingInterval"));
    ping->selectAll();
    QTest::keyClicks(ping, S("33"));
    dialogs.answerFile(name);
    QTest::mouseClick(f->findChild<QPushButton *>(S("butExport")), Qt::LeftButton);
    // The text is changed as bytes, so the mark at its start and everything else outside the
    // number stay as exported.
    QByteArray text = testsupport::ReadAll(name);
    // First the field's name, then the next 1194 after it, so that the same digits elsewhere in
    // the file aren't hit. indexOf gives -1 when nothing is found, which the two ASSERTs stop on.
    const qsizetype at = text.indexOf("OPENVPNUDPTCPPORT_M1");
    ASSERT_GT(at, 0);
    const qsizetype value = text.indexOf("1194", at);
    ASSERT_GT(value, at);
    text.replace(value, 4, "70000");
    testsupport::WriteFile(name, text);
    ping->selectAll();
    // The file says 33, so 44 in the edit has to give way if the remaining values are really
    // loaded.
    QTest::keyClicks(ping, S("44"));
    dialogs.answerFile(name);
    QTest::mouseClick(f->findChild<QPushButton *>(S("butImport")), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 1);
    // value(0) gives a default entry when the list is empty, so a missing message fails the
    // comparison and doesn't crash the run.
    EXPECT_EQ(dialogs.messages.value(0).text,
              S("ErrBC: OPENVPNUDPTCPPORT_M1\nThese values of the file were not taken: the block holds its "
                "defaults there."));
    EXPECT_EQ(ping->text(), S("33"));
    EXPECT_NE(f->findChild<QLineEdit *>(S("keUdpPort"))->text(), S("70000"));
    f->reject();
  });
  EXPECT_FALSE(extconf::EditOpenVpnBlock(block).has_value());
}

// Text before the first BEGIN and a second block are dropped, and no line end is kept after END.
// Without a complete block the result is empty: the last case has an END, but it stands before its
// BEGIN and so closes nothing.
TEST(OpenVpnPem, OnlyTheFirstBlockWithItsBoundaries) {
  EXPECT_EQ(TfOpenVpn::PemBlock(S("x\n-----BEGIN A-----\nAAA\n-----END A-----\n-----BEGIN B-----\nB\n")),
            S("-----BEGIN A-----\nAAA\n-----END A-----"));
  EXPECT_EQ(TfOpenVpn::PemBlock(S("no key here\n")), QString());
  EXPECT_EQ(TfOpenVpn::PemBlock(S("-----END A-----\n-----BEGIN A-----\nA\n")), QString());
}

// The parameter editor opens the editor for the block's row and keeps
// what it gives back, framed.
TEST_F(OpenVpn, ParameterEditorKeepsTheEditedBlock) {
  extconf::InstallBcEditors();
  params::TfParam form;
  params::TStringGrid1 *grid = form.GridByName(S("GridVF"));
  grid->setRowCount(2);
  // The double click below is given just the grid, so the row's description, its permission to be
  // edited and the selected cell must be in place before it.
  grid->Rows().LinePole[1] = {file, 1, false};  // the OPENVPN row
  grid->Rows().PovolenaEditace[1] = true;
  grid->setCurrent(1, 1);
  testsupport::AnswerModal<TfOpenVpn>([](TfOpenVpn *f) {
    auto *port = f->findChild<QLineEdit *>(S("keUdpPort"));
    port->selectAll();
    QTest::keyClicks(port, S("2000"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
  });
  form.GridVFDblClick(grid);
  // ASSERT, because the next line reads the first element.
  ASSERT_EQ(params::BcInfo.DataBC.size(), 1u);
  TStanConfData kept = params::BcInfo.DataBC[0];
  EXPECT_TRUE(kept.Framed());
  EXPECT_EQ(kept.BcType(), 9);
  // The kept block is framed, and the parameters can be parsed only once the frame is off. This is
  // done on a copy, so the stored block keeps its frame.
  kept.CutOffFrame();
  ASSERT_TRUE(kept.AssignPar(file, false));
  EXPECT_EQ(value(kept, "OpenVpnUdpTcpPort"), S("2000"));
  EXPECT_TRUE(form.BylaZmena);

  // Cancel on a new block leaves no block behind.
  params::BcInfo = {};
  // BcInfo was emptied just above, so the same row now stands for a block that doesn't exist yet;
  // rejecting the window must not leave a default one in the list.
  testsupport::AnswerModal<TfOpenVpn>([](TfOpenVpn *f) { f->reject(); });
  form.GridVFDblClick(grid);
  EXPECT_TRUE(params::BcInfo.DataBC.empty());
  // The editors are registered in the params namespace and not in the form, so they would outlast
  // this test, and TearDown doesn't remove them.
  params::SetBcEditors({});
}

}  // namespace

// An emptied number or address is named and the window stays, on Ok as on
// Export: the block would take a number as the parameter's initial value, an
// address as 0.0.0.0.
TEST_F(OpenVpn, AnEmptiedNumberOrAddressIsNamedAndTheWindowStays) {
  // As in the range test, with the five addresses added and the text to type afterwards. Numbers
  // and addresses need different text, so it is part of the table.
  const struct {
    const char *edit, *param, *label, *retyped;
  } cases[] = {
      {"keUdpPort", "OpenVpnUdpTcpPort", "UDP port", "1195"},
      {"kePingInterval", "OpenVpnPingInterval", "Ping interval", "1195"},
      {"kePingTimeOut", "OpenVpnPingTimeOut", "Ping timeout", "1195"},
      {"keRenegotiateInterval", "OpenVpnRenegotiateInterval", "Renegotiate interval", "1195"},
      {"keMaxFragmentSize", "OpenVpnMaxFragmentSize", "Max fragment size", "1195"},
      {"ipeRemoteIpAddr", "OpenVpnRemoteIpAddr", "Remote IP address", "10.0.0.7"},
      {"ipeRemoteSubnet", "OpenVpnRemoteSubnet", "Remote subnet", "10.0.0.7"},
      {"ipeRemoteSubnetMask", "OpenVpnRemoteSubnetMask", "Remote subnet mask", "10.0.0.7"},
      {"ipeLocalIfcIpAddr", "OpenVpnLocalIfcIpAddr", "Local interface IP address", "10.0.0.7"},
      {"ipeRemoteIfcIpAddr", "OpenVpnRemoteIfcIpAddr", "Remote interface IP address", "10.0.0.7"},
  };
  const QString name = dir.filePath(S("vpn.xml"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.edit);
    dialogs.messages.clear();
    QStringList shown;
    bool stayed = false, focused = false;
    testsupport::AnswerModal<TfOpenVpn>([&](TfOpenVpn *f) {
      f->findChild<QComboBox *>(S("kcbAuthMode"))->setCurrentIndex(3);  // every number and address enabled
      // Looked up as a plain widget, since the name may belong to a line edit or to an address
      // made of several.
      auto *edit = f->findChild<QWidget *>(QString::fromLatin1(c.edit));
      // A number edit, or each field of an address.
      QList<QLineEdit *> fields = edit->findChildren<QLineEdit *>();
      // A line edit has no line edits inside it, so the list found above is empty for a number and
      // is replaced by the edit itself. For an address the cast fails and its four fields stay.
      if (auto *line = qobject_cast<QLineEdit *>(edit)) fields = {line};
      for (QLineEdit *field : fields) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
      }
      dialogs.answerFile(name);
      QTest::mouseClick(f->findChild<QPushButton *>(S("butExport")), Qt::LeftButton);
      QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
      stayed = f->isVisible();
      QWidget *focus = f->focusWidget();
      // For an address the focus sits in one of its inner fields, not on the address widget.
      focused = focus == edit || edit->isAncestorOf(focus);
      for (const auto &m : dialogs.messages) shown << m.text;
      for (const QChar ch : S(c.retyped)) QTest::keyClicks(f->focusWidget(), QString(ch));
      QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
    });
    const std::optional<TStanConfData> edited = extconf::EditOpenVpnBlock(block);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    const QString message = QString::fromLatin1(c.label) + S(" is empty.");
    EXPECT_EQ(shown, QStringList({message, message}));
    EXPECT_FALSE(QFileInfo::exists(name));
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(value(*edited, c.param), S(c.retyped));
  }
}

// An address with one octet emptied is no address with a 0 in it: Ok names
// it and the window stays until the octet is typed again.
TEST_F(OpenVpn, AnAddressWithAnEmptiedOctetIsNamedAndTheWindowStays) {
  QStringList shown;
  bool stayed = false;
  testsupport::AnswerModal<TfOpenVpn>([&](TfOpenVpn *f) {
    f->findChild<QComboBox *>(S("kcbAuthMode"))->setCurrentIndex(3);
    auto *edit = f->findChild<controls::TIPEdit *>(S("ipeRemoteIpAddr"));
    // Fields count from 0, so this is the last octet, which is why the address must end in .9 once
    // 9 is typed.
    QLineEdit *octet = edit->field(3);
    QTest::mouseClick(octet, Qt::LeftButton);
    octet->selectAll();
    QTest::keyClick(octet, Qt::Key_Delete);
    QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
    stayed = f->isVisible();
    for (const auto &m : dialogs.messages) shown << m.text;
    QTest::mouseClick(octet, Qt::LeftButton);
    QTest::keyClicks(octet, S("9"));
    QTest::mouseClick(f->findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
  });
  const std::optional<TStanConfData> edited = extconf::EditOpenVpnBlock(block);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(shown, QStringList{S("Remote IP address is empty.")});
  ASSERT_TRUE(edited.has_value());
  // Just the ending is compared, since the other three octets are whatever the block's default
  // address holds.
  EXPECT_TRUE(value(*edited, "OpenVpnRemoteIpAddr").endsWith(S(".9")))
      << value(*edited, "OpenVpnRemoteIpAddr").toStdString();
}
