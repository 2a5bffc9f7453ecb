// The options dialog against Settings.
#include "core/ui/tfnastav.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "controls/ui/keychar.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "controls/ui/tpasswordedit.h"
#include "core/centraldb.h"
#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "support/minimiserestore.h"
#include "support/recordingwaits.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace core;

namespace {

// Looks a widget up by object name and type at once, so one that exists under the name but has
// another class is reported as missing too. The check is an EXPECT because gtest's ASSERT macros
// work only in functions returning void; after a failed lookup the caller still gets null.
template <class W>
W *Find(QObject *form, const QString &name) {
  W *w = form->findChild<W *>(name);
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}

// The tests work on the global Settings. The dialog is constructed before SetUp runs, so what a
// test puts into Settings reaches the widgets only through Open(), and has to be set before that
// call.
class OptionsDialogTest : public ::testing::Test {
 protected:
  // The copy of Settings has to be taken before the defaults overwrite it. The sound folder is
  // moved into the temporary directory so that the sound list holds two known files; their content
  // is a stub, as the tests compare names alone.
  void SetUp() override {
    saved = Settings;
    SetConfigDefaults();
    Settings.Adresare.Zvuky = dir.filePath(QStringLiteral("SOUND"));
    QDir().mkpath(Settings.Adresare.Zvuky);
    testsupport::WriteFile(Settings.Adresare.Zvuky + QStringLiteral("/beep.wav"), "RIFF");
    testsupport::WriteFile(Settings.Adresare.Zvuky + QStringLiteral("/ding.wav"), "RIFF");
    SetStationIconsChangedHook([this] { ++iconRedraws; });
    SetModuleTimeoutHook([this] { ++timeoutApplied; });
  }
  // Both hooks capture this fixture, so they are emptied here before it is destroyed; a later call
  // would otherwise count into a dead object.
  void TearDown() override {
    SetStationIconsChangedHook({});
    SetModuleTimeoutHook({});
    Settings = saved;
  }
  // Fills the widgets from Settings, then shows the dialog. Several tests call it again on the
  // same object, which checks that nothing from an earlier showing leaks into the next one.
  void Open() {
    d.NaplnOvlPrvky();
    d.show();
  }
  // Presses the button as a user would. The outcome is read from the dialog's own Ok flag and its
  // visibility: after a refusal the flag is false and the dialog is still shown.
  void Ok() { QTest::mouseClick(W<QPushButton>("butOk"), Qt::LeftButton); }
  template <class T>
  T *W(const char *name) {
    return Find<T>(&d, QString::fromLatin1(name));
  }
  // Writes a picture of one colour, so that testing a single pixel of a preview is enough to tell
  // which file it shows. The returned path lies in the temporary directory and goes away with it.
  QString Bitmap(const char *name, Qt::GlobalColor color) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(color);
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(img.save(path, "BMP"));
    return path;
  }

  // Declared before the dialog, so it is destroyed after it: the files exist for as long as the
  // dialog does.
  QTemporaryDir dir;
  FCFG saved;
  TfNastav d;
  // Running totals for the whole test. Open() does not reset them, so an expected count covers all
  // the Ok clicks made so far.
  int iconRedraws = 0, timeoutApplied = 0;
};

// Stands in for the database server. The factory builds a new client for each request and the test
// never holds that object, so what it was asked and what it shall answer are kept in static
// members. These outlive a test, which therefore puts changed answers back.
class FakeApnDb : public CentralDbClient {
 public:
  bool Connect(const QString &h, int port, int, const QString &, const QString &, bool,
               const QString &) override {
    host = h;
    usedPort = port;
    return connects;
  }
  bool ExecQuery(const QString &q) override {
    query = q;
    return queryOk;
  }
  bool StoreRows(QList<QStringList> &r) override {
    r = rows;
    return true;
  }
  // The same text whatever failed, so a test can recognise that the dialog passes on the client's
  // words and not some of its own.
  QString GetErrorText() override { return QStringLiteral("Table 'APN_STATE' doesn't exist"); }
  inline static QString host, query;
  inline static int usedPort = 0;
  inline static bool connects = true, queryOk = true;
  inline static QList<QStringList> rows;
};

}  // namespace

// Compares the whole settings in their file form before and after Ok, so a field that the dialog
// loads and stores differently shows up even if no test names it. A few fields get values of their
// own first, to have more than defaults make the trip.
TEST_F(OptionsDialogTest, OkWithoutChangesStoresTheSameSettingsAndRedrawsNoIcon) {
  Settings.ParObec.SitFiltr = QStringLiteral("A1");
  Settings.ParObec.kTridZurnal = 2;
  Settings.ParZaradSim.kHeslo = QStringLiteral("s3cret");
  Settings.Zvuky.Sound2 = QStringLiteral("ding.wav");
  const QByteArray before = FormatIniFile(Settings);
  Open();
  EXPECT_EQ(W<QLineEdit>("eHesloZarSIM")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(W<QLineEdit>("eSvsHeslo")->echoMode(), QLineEdit::Password);
  // The list of access points starts closed; it opens on request from its button.
  EXPECT_FALSE(W<QListWidget>("ListAPN")->isVisible());
  Ok();
  EXPECT_TRUE(d.Ok);
  EXPECT_FALSE(d.isVisible());
  // Compared line by line so that a failure prints the one setting that differs. The sizes are
  // asserted first because the loop indexes both lists.
  const QList<QByteArray> now = FormatIniFile(Settings).split('\n'), was = before.split('\n');
  ASSERT_EQ(now.size(), was.size());
  for (int i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], was[i]);
  EXPECT_EQ(iconRedraws, 0);
  // The time-out hook runs on an accepted Ok even when nothing was edited, unlike the icon redraw,
  // which needs a changed icon.
  EXPECT_EQ(timeoutApplied, 1);
}

// A number that none of a radio group's items stands for (a settings file
// edited by hand) shows no item and is stored back as it was; so is one of
// the next showing, whatever was chosen in the one before.
TEST_F(OptionsDialogTest, AValueNoRadioItemStandsForIsKeptByOk) {
  // One number above the items and one below zero, so both ends are covered. Index -1 means that
  // no item of the group is chosen.
  Settings.ParObec.kAdrDlePripoj = 7;
  Settings.kKalibraceVF = -3;
  Open();
  for (const char *group : {"AdrPripStan", "gKalibrace"})
    EXPECT_EQ(W<TRadioGroup>(group)->ItemIndex(), -1) << group;
  Ok();
  EXPECT_EQ(Settings.ParObec.kAdrDlePripoj, 7);
  EXPECT_EQ(Settings.kKalibraceVF, -3);

  // The second part uses one dialog for three showings: -3 was kept in the first, 1 is a real item
  // in the second, and 9 in the third has no item. Storing -3 or 1 at the end would mean that an
  // earlier showing's value was remembered.
  Settings.kKalibraceVF = 1;
  Open();
  Ok();
  ASSERT_EQ(Settings.kKalibraceVF, 1);
  Settings.kKalibraceVF = 9;
  Open();
  EXPECT_EQ(W<TRadioGroup>("gKalibrace")->ItemIndex(), -1);
  Ok();
  EXPECT_EQ(Settings.kKalibraceVF, 9);
}

// Edits one field of each kind and looks at what is stored: flags, texts, a number beyond its
// range, a spin box and a password. It also holds two settings whose odd values are brought to a
// proper one by Ok without being edited.
TEST_F(OptionsDialogTest, EditsReachTheirFieldsCutToTheirWidths) {
  Settings.Rastr.Povolen = 1;
  Settings.ParObec.kTridZurnal = 7;  // shown as "by the time"
  // Not touched below, yet Ok stores it as 1: a setting of this kind does not keep an odd number,
  // in contrast to the radio groups that show no item.
  Settings.ParObec.PrvekDlePripoj = 5;
  Open();
  EXPECT_TRUE(W<QCheckBox>("chPouzitSouradnice")->isChecked());
  EXPECT_EQ(W<TRadioGroup>("rTridZurnal")->ItemIndex(), 1);
  // The filter text can be edited only while filtering is switched on; the click on the check box
  // enables it at once, without waiting for Ok.
  EXPECT_FALSE(W<QLineEdit>("eSitFiltr")->isEnabled());
  W<QCheckBox>("checkFiltrovat")->click();
  EXPECT_TRUE(W<QLineEdit>("eSitFiltr")->isEnabled());
  W<QCheckBox>("chPouzitSouradnice")->click();
  W<QLineEdit>("eTimeOutPrij")->setText(QStringLiteral("123456"));
  W<QLineEdit>("eTimeOutPrip")->setText(QStringLiteral(" 4000"));
  W<QLineEdit>("eRastrX")->setText(QStringLiteral("70000"));
  W<QSpinBox>("SpinEdit4")->setValue(77);
  W<controls::TPasswordEdit>("eHesloZarSIM")->setPassword(QStringLiteral("new-pass"));
  Ok();
  // Unchecking the box adds 128 and leaves the rest of the value alone: 1 becomes 129. The flag is
  // thus inverted, set while the box is off. Checking it again at the end of the test takes 129
  // back to 1.
  EXPECT_EQ(Settings.Rastr.Povolen, 129);
  EXPECT_EQ(Settings.ParObec.TimeOutPrijem, QStringLiteral("123456"));
  // The leading blank is part of the stored text and must survive, though the value is otherwise
  // treated as a number.
  EXPECT_EQ(Settings.ParObec.TimeOutInst, QStringLiteral(" 4000"));
  // 70000 is held at the 16-bit maximum. Merely cutting off the upper bits would have stored 70000
  // - 65536 = 4464.
  EXPECT_EQ(Settings.Rastr.x, 65535);
  EXPECT_EQ(Settings.ParObec.kTridZurnal, 1);
  EXPECT_EQ(Settings.ParObec.PrvekDlePripoj, 1);
  EXPECT_EQ(Settings.ParObec.FiltrovatSit, 1);
  EXPECT_EQ(Settings.BarGrafPing.Mez4, QStringLiteral("77"));
  EXPECT_EQ(Settings.ParZaradSim.kHeslo, QStringLiteral("new-pass"));
  Open();
  W<QCheckBox>("chPouzitSouradnice")->click();
  Ok();
  EXPECT_EQ(Settings.Rastr.Povolen, 1);
}

// A limit the settings file holds as no number showed 0 and Ok wrote 0
// over it. Its edit starts empty with a word, Ok keeps the file's text, and
// a number typed there is taken.
TEST_F(OptionsDialogTest, ALimitTheFileHoldsAsNoNumberIsLeftEmptyAndKept) {
  // One unreadable limit next to a readable one, to show that the kept text concerns its own edit
  // and the neighbour is still filled with its number.
  Settings.BarGrafPing.Mez2 = QStringLiteral("x1");
  Settings.BarGrafPing.Mez3 = QStringLiteral("80");
  Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  testsupport::ScriptedDialogs dialogs;
  auto *spin = W<QSpinBox>("SpinEdit2");
  auto *note = W<QLabel>("labLimitKept");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(spin->text(), QString());
  EXPECT_EQ(W<QSpinBox>("SpinEdit3")->text(), QStringLiteral("80"));
  // isHidden() and not isVisible(): a label on a page that is not in front is invisible even
  // though nobody hid it.
  EXPECT_FALSE(note->isHidden());
  EXPECT_TRUE(note->text().contains(QStringLiteral("\"x1\""))) << note->text().toStdString();
  Ok();
  EXPECT_TRUE(d.Ok);
  // An edit that started empty and was not touched is accepted silently. The same empty edit after
  // the user cleared a number is refused, as a later test checks.
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(Settings.BarGrafPing.Mez2.str(), QStringLiteral("x1"));
  EXPECT_EQ(Settings.BarGrafPing.Mez3.str(), QStringLiteral("80"));

  Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // The page has to be in front, or the click would not put the focus into the spin box. The click
  // goes to the line edit inside it, where the text cursor lives.
  W<QTabWidget>("PageControl1")->setCurrentWidget(W<QWidget>("TabSheet1"));
  QTest::mouseClick(spin->findChild<QLineEdit *>(), Qt::LeftButton);
  QTest::keyClicks(spin, QStringLiteral("95"));
  Ok();
  EXPECT_EQ(Settings.BarGrafPing.Mez2.str(), QStringLiteral("95"));
  // Once the setting holds a number there is nothing left to explain, so refilling the dialog
  // takes the note away.
  Open();
  EXPECT_TRUE(note->isHidden());
}

// Goes through three showings: one cancelled by its button, one accepted with a broken picture,
// one left by Esc. The pixel checks show that a chosen picture appears in the preview straight
// away, before it is stored.
TEST_F(OptionsDialogTest, CancelAndEscStoreNothingAndClearOk) {
  const QString red = Bitmap("red.bmp", Qt::red);
  Settings.IkonaNul = Bitmap("old.bmp", Qt::blue);
  Open();
  testsupport::ScriptedDialogs dialogs;
  // The answer has to be queued before the click, because the file dialog runs inside the click
  // and asks for it there.
  dialogs.answerFile(red);
  QTest::mouseClick(W<QPushButton>("butIkoNul"), Qt::LeftButton);  // "&Planned"
  EXPECT_EQ(W<QLabel>("Image3")->pixmap().toImage().pixelColor(4, 4), QColor(Qt::red));
  W<QLineEdit>("eJmenoSP")->setText(QStringLiteral("changed.cap"));
  QTest::mouseClick(W<QPushButton>("Button2"), Qt::LeftButton);
  EXPECT_FALSE(d.Ok);
  EXPECT_NE(Settings.IkonaNul, red);
  EXPECT_NE(Settings.ParObec.kJmenoSP, QStringLiteral("changed.cap"));
  EXPECT_EQ(W<QLabel>("Image3")->pixmap().toImage().pixelColor(4, 4), QColor(Qt::red));  // until refilled

  // A picture that cannot be read: "Invalid format.", the name stays chosen.
  Open();
  const QString bad = dir.filePath(QStringLiteral("bad.bmp"));
  testsupport::WriteFile(bad, "not a bitmap");
  dialogs.answerFile(bad);
  QTest::mouseClick(W<QPushButton>("butIkoNormal"), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Invalid format."));
  dialogs.answerFile(red);
  QTest::mouseClick(W<QPushButton>("butIkoNul"), Qt::LeftButton);
  Ok();
  EXPECT_EQ(Settings.IkonaNul, red);
  // The message about the unreadable picture is a notice, not a refusal: Ok still goes through and
  // stores the name.
  EXPECT_EQ(Settings.IkonaNormal, bad);
  // Two icons changed in one Ok, yet the redraw is asked for once; the cancelled showing before it
  // added nothing.
  EXPECT_EQ(iconRedraws, 1);

  Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // The flag was left true by the Ok before, so finding it false proves that it does not carry
  // over to a dismissed dialog.
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.Ok);
  EXPECT_FALSE(d.isVisible());
}

// A grid step emptied by the user is no step 0: Ok brings its page back,
// names it, leaves the focus on it and stores nothing.
TEST_F(OptionsDialogTest, AnEmptiedGridStepIsRefusedByNameOnItsPage) {
  Settings.Rastr.y = 40;
  Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  testsupport::ScriptedDialogs dialogs;
  auto *pages = W<QTabWidget>("PageControl1");
  pages->setCurrentIndex(0);
  auto *gridY = W<controls::TNumEdit>("eRastrY");
  // The field is emptied by keys, as a user does it, because setText() would skip the handling of
  // typed input.
  QTest::mouseClick(gridY, Qt::LeftButton);
  QTest::keyClick(gridY, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(gridY, Qt::Key_Backspace);
  auto *name = W<QLineEdit>("eJmenoSP");
  QTest::mouseClick(name, Qt::LeftButton);
  QTest::keyClick(name, Qt::Key_End);
  QTest::keyClicks(name, QStringLiteral("x"));
  const QString typedName = name->text();
  // Another page is brought to the front so that the refusal has to switch back by itself.
  pages->setCurrentIndex(1);
  Ok();
  EXPECT_FALSE(d.Ok);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(pages->currentIndex(), 0);
  // Asks the dialog which of its widgets holds the focus, which works even if the test window is
  // not the active one.
  EXPECT_EQ(d.focusWidget(), gridY);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Grid Y is empty."));
  EXPECT_EQ(Settings.Rastr.y, 40);
  // The name was a valid edit, but it is not stored either: one refused field holds back the whole
  // Ok.
  EXPECT_NE(Settings.ParObec.kJmenoSP, typedName);
}

// A DNS address with an octet emptied is named on its page; one emptied
// whole is no address, and Ok keeps it so.
TEST_F(OptionsDialogTest, AnAddressWithAnEmptiedOctetIsRefusedAnEmptiedOneKept) {
  Settings.ParZaradSim.kJmenoIpGlobal = QStringLiteral("10.0.0.1");
  Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  testsupport::ScriptedDialogs dialogs;
  auto *pages = W<QTabWidget>("PageControl1");
  auto *ip = W<controls::TIPEdit>("eIpGlobalZarSIM");
  pages->setCurrentWidget(W<QWidget>("tabEvidSim"));
  QLineEdit *last = ip->field(3);
  QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() - 2, last->height() / 2));
  QTest::keyClick(last, Qt::Key_Backspace);
  ASSERT_EQ(ip->field(0)->text(), QStringLiteral("10"));
  ASSERT_EQ(last->text(), QString());
  pages->setCurrentIndex(0);
  Ok();
  EXPECT_FALSE(d.Ok);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(pages->currentWidget(), W<QWidget>("tabEvidSim"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Global DNS IP address is empty."));
  EXPECT_EQ(Settings.ParZaradSim.kJmenoIpGlobal, QStringLiteral("10.0.0.1"));

  // Select all takes the whole address.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  // The keys go to whatever has the focus, so this step relies on the refusal having left it
  // inside the address.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  ASSERT_EQ(ip->field(0)->text(), QString());
  Ok();
  EXPECT_TRUE(d.Ok);
  // Still the one message from the first attempt: an address with all octets empty passes without
  // a word and is stored as empty text, not as zeros.
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(Settings.ParZaradSim.kJmenoIpGlobal, QString());
}

// A time-out emptied or with letters would be read as 0 ms and let no
// station answer; a longer one would be cut to another number: each is
// refused by name, its field keeps the focus, nothing is stored.
TEST_F(OptionsDialogTest, ATimeOutEmptiedNoNumberOrTooLongIsRefusedByName) {
  // The upper limit follows the width of the field: six digits for the first, five for the other
  // two. So 1234567 is one digit too long, 5s is no number, and -100 is a number but lies below 0.
  // An empty entry has a message of its own.
  const struct {
    const char *edit, *typed, *message;
  } cases[] = {
      {"eTimeOutPrij", "", "Rx timeout [ms] is empty."},
      {"eTimeOutPrip", "", "Conn. timeout [ms] is empty."},
      {"eTimeOutPrij", "1234567",
       "Rx timeout [ms]: 1234567 is not a valid entry. Please specify a value between 0 and 999999 for this "
       "field."},
      {"eTimeOutPrip", "5s",
       "Conn. timeout [ms]: 5s is not a valid entry. Please specify a value between 0 and 99999 for this "
       "field."},
      {"eTimeOpak", "-100",
       "Rep. period [ms]: -100 is not a valid entry. Please specify a value between 0 and 99999 for this "
       "field."}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " '" + c.typed + "'");
    // Set afresh for each case and compared afterwards as text, so the leading blanks must come
    // through a refusal unchanged as well.
    Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    Settings.ParObec.TimeOutInst = QStringLiteral(" 3000");
    Settings.ParObec.ProdlevaZprav = QStringLiteral(" 1000");
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    testsupport::ScriptedDialogs dialogs;
    auto *edit = W<QLineEdit>(c.edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // With an empty entry this sends no keys, so the field stays as Backspace left it.
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    Ok();
    EXPECT_FALSE(d.Ok);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.message));
    EXPECT_EQ(Settings.ParObec.TimeOutPrijem.str(), QStringLiteral("20000"));
    EXPECT_EQ(Settings.ParObec.TimeOutInst.str(), QStringLiteral(" 3000"));
    EXPECT_EQ(Settings.ParObec.ProdlevaZprav.str(), QStringLiteral(" 1000"));
    // The refused dialog is still open; it is closed here so that the next case starts with a new
    // showing.
    d.reject();
  }
}

// A limit or port emptied or typed out of range is refused with a word on
// its page, by Enter as by the mouse, and stays as typed; nothing is stored.
TEST_F(OptionsDialogTest, AnEmptiedOrOutOfRangeSpinValueIsRefusedOnItsPage) {
  // The flag picks how Ok is reached: by Return inside the spin box, or by the mouse after leaving
  // the page. The port 0 is the case below the range; the others are empty.
  const struct {
    const char *page, *spin, *typed;
    bool enter;
    const char *message;
  } cases[] = {
      {"TabSheet1", "SpinEdit2", "", true, "Lev 2 is empty."},
      {"TabSheet1", "SpinEdit4", "", false, "Limit 4 (strongest level) is empty."},
      {"TabStanSvs", "eSvsPort", "0", false,
       "0 is not a valid entry. Please specify a value between 1 and 65535 for this field."},
      {"tabEvidSim", "ePortZarSIM", "", true, "Port is empty."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spin);
    // The four limits in order, so the second is 100 and the fourth is 60, the two values checked
    // after the refusal. The two hosts differ in that one carries a port and the other has none.
    Settings.BarGrafPing = {QStringLiteral("120"), QStringLiteral("100"), QStringLiteral("80"),
                            QStringLiteral("60")};
    Settings.ParEvidServis.kEvSvsHostname = QStringLiteral("svs.example");
    Settings.ParZaradSim.kJmenoHostname = QStringLiteral("sim.example:3307");
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    testsupport::ScriptedDialogs dialogs;
    auto *pages = W<QTabWidget>("PageControl1");
    QWidget *page = W<QWidget>(c.page);
    pages->setCurrentWidget(page);
    auto *spin = W<QSpinBox>(c.spin);
    QTest::mouseClick(spin->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_Backspace);
    QTest::keyClicks(spin, QString::fromLatin1(c.typed));
    if (c.enter) {
      QTest::keyClick(spin, Qt::Key_Return);
    } else {
      // Leaving the page takes the focus out of the spin box, so here the refusal must also find
      // its way back to the right page.
      pages->setCurrentIndex(0);  // the page is left before Ok
      Ok();
    }
    EXPECT_FALSE(d.Ok);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(pages->currentWidget(), page);
    EXPECT_EQ(d.focusWidget(), spin);
    // A plain QSpinBox goes back to its last valid value when it loses the focus with bad text.
    // Here the bad entry has to survive that, or Ok would accept a number the user had removed.
    EXPECT_EQ(spin->text(), QString::fromLatin1(c.typed));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.message));
    EXPECT_EQ(Settings.BarGrafPing.Mez2.str(), QStringLiteral("100"));
    EXPECT_EQ(Settings.BarGrafPing.Mez4.str(), QStringLiteral("60"));
    EXPECT_EQ(Settings.ParEvidServis.kEvSvsHostname, QStringLiteral("svs.example"));
    EXPECT_EQ(Settings.ParZaradSim.kJmenoHostname, QStringLiteral("sim.example:3307"));
    d.reject();
  }
}

// The list is made of "None", the files of the sound folder and, at the end, a sound that a
// setting names from elsewhere. The file in question is never created: it is listed because it is
// configured.
TEST_F(OptionsDialogTest, SoundsOfTheFolderAndFromElsewhere) {
  const QString outside = dir.filePath(QStringLiteral("elsewhere/alarm.wav"));
  Settings.Zvuky.Sound3 = outside;
  Settings.Zvuky.Sound1 = QStringLiteral("beep.wav");
  Open();
  QStringList items;
  for (int i = 0; i < W<QComboBox>("Zvuk")->count(); ++i) items << W<QComboBox>("Zvuk")->itemText(i);
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0], QStringLiteral("None"));
  // Compared as a set, because the order of the two files within the folder is not part of what is
  // tested.
  EXPECT_EQ(QSet<QString>(items.begin() + 1, items.begin() + 3),
            (QSet<QString>{QStringLiteral("beep.wav"), QStringLiteral("ding.wav")}));
  EXPECT_EQ(items[3], outside);
  EXPECT_EQ(W<QComboBox>("Zvuk")->currentText(), QStringLiteral("beep.wav"));
  // The events count from 0 here and the settings from 1, so index 2 shows Sound3.
  W<QComboBox>("Udalost")->setCurrentIndex(2);
  EXPECT_EQ(W<QComboBox>("Zvuk")->currentText(), outside);
  // Event 1 gets "None", event 4 gets "ding.wav".
  W<QComboBox>("Udalost")->setCurrentIndex(0);
  W<QComboBox>("Zvuk")->setCurrentIndex(0);
  // Setting the index from code does not emit activated(), which Qt keeps for a choice made by the
  // user, so the test emits it to have the choice taken over.
  emit W<QComboBox>("Zvuk")->activated(0);
  W<QComboBox>("Udalost")->setCurrentIndex(3);
  const int ding = W<QComboBox>("Zvuk")->findText(QStringLiteral("ding.wav"));
  W<QComboBox>("Zvuk")->setCurrentIndex(ding);
  emit W<QComboBox>("Zvuk")->activated(ding);
  Ok();
  // "None" is stored as an empty text, not as the word from the list.
  EXPECT_EQ(Settings.Zvuky.Sound1, QString());
  EXPECT_EQ(Settings.Zvuky.Sound3, outside);
  EXPECT_EQ(Settings.Zvuky.Sound4, QStringLiteral("ding.wav"));
  EXPECT_EQ(Settings.Zvuky.Sound5, QString());
}

TEST_F(OptionsDialogTest, RangeListsTheApnRowsAndEnterTakesOne) {
  SetCentralDbFactory([] { return std::make_unique<FakeApnDb>(); });
  Settings.ParZaradSim.kJmenoHostname = QStringLiteral("db.example");
  // The odd rows test the conversion: an ID that is no number and a negative one both become 0,
  // and the name of 151 characters is cut to 100.
  FakeApnDb::rows = {{QStringLiteral("1"), QStringLiteral("internet.a")},
                     {QStringLiteral("x"), QStringLiteral("b") + QString(150, u'b')},
                     {QStringLiteral("-3"), QStringLiteral("private.c")}};
  Open();
  W<QTabWidget>("PageControl1")->setCurrentIndex(1);
  testsupport::RecordingWaits waits;
  QTest::mouseClick(W<QPushButton>("butVyberAPN"), Qt::LeftButton);
  EXPECT_EQ(waits.events, (QStringList{QStringLiteral("Connecting to SQL server..."), QStringLiteral("-")}));
  EXPECT_EQ(FakeApnDb::host, QStringLiteral("db.example"));
  // The host setting names no port, so the connection falls back to 3306.
  EXPECT_EQ(FakeApnDb::usedPort, 3306);
  EXPECT_EQ(FakeApnDb::query, QStringLiteral("SELECT ID,APN FROM APN_STATE "));
  ASSERT_EQ(d.PocetAPN, 3u);
  EXPECT_EQ(d.PoleAPN[1].ID, 0u);
  EXPECT_EQ(d.PoleAPN[1].APN.size(), 100);
  EXPECT_EQ(d.PoleAPN[2].ID, 0u);
  EXPECT_TRUE(W<QListWidget>("ListAPN")->isVisible());
  // While the list is open, Ok must not be the default button, or Return would close the dialog
  // instead of taking the row. It becomes the default again once a row is taken.
  EXPECT_FALSE(W<QPushButton>("butOk")->isDefault());
  // Restored from the task bar, the list stays open and Enter still takes a row.
  ASSERT_TRUE(testsupport::MinimiseAndRestore(&d));
  EXPECT_TRUE(W<QListWidget>("ListAPN")->isVisible());
  EXPECT_FALSE(W<QPushButton>("butOk")->isDefault());
  // Two steps down from the first row reach the third, private.c. Return then puts its name into
  // the edit and closes the list.
  QTest::keyClick(W<QListWidget>("ListAPN"), Qt::Key_Down);
  QTest::keyClick(W<QListWidget>("ListAPN"), Qt::Key_Down);
  QTest::keyClick(W<QListWidget>("ListAPN"), Qt::Key_Return);
  EXPECT_EQ(W<QLineEdit>("eAPNZarSIM")->text(), QStringLiteral("private.c"));
  EXPECT_FALSE(W<QListWidget>("ListAPN")->isVisible());
  EXPECT_TRUE(W<QPushButton>("butOk")->isDefault());

  // A failed query shows the client's text and leaves the list closed.
  testsupport::ScriptedDialogs dialogs;
  // The connection still succeeds and only the query fails, so the error comes after the wait
  // notice has been shown.
  FakeApnDb::queryOk = false;
  waits.events.clear();
  QTest::mouseClick(W<QPushButton>("butVyberAPN"), Qt::LeftButton);
  EXPECT_FALSE(waits.visible);  // closed on the error's way out too
  EXPECT_EQ(waits.events.value(0), QStringLiteral("Connecting to SQL server..."));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Table 'APN_STATE' doesn't exist"));
  EXPECT_FALSE(W<QListWidget>("ListAPN")->isVisible());
  FakeApnDb::queryOk = true;
  // The factory is global like the fake's answers, so it is emptied to keep later tests from
  // getting this client.
  SetCentralDbFactory({});
}

// The settings file keeps its texts as 8-bit (Windows-1250) text: a
// character it cannot hold is refused with the beep as it is typed and with
// a box as it is pasted, never stored as "?".
TEST_F(OptionsDialogTest, CharactersTheSettingsFileCannotHoldAreRefused) {
  // Emptied first, so that the texts compared below consist of nothing but the characters typed
  // here.
  Settings.ParZaradSim.kJmenoAPN = QString();
  Settings.ParQelEvid.kQelEvidHostname = QString();
  Settings.ParObec.TimeOutPrijem = QString();
  Settings.ParObec.TimeOutInst = QString();
  Settings.ParObec.ProdlevaZprav = QString();
  Open();
  d.activateWindow();
  testsupport::ScriptedDialogs dialogs;
  struct Case {
    int page;
    const char *field;
  } cases[] = {
      {0, "eTimeOutPrij"}, {0, "eTimeOutPrip"}, {0, "eTimeOpak"}, {1, "eAPNZarSIM"}, {3, "eQelEvidHostname"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    W<QTabWidget>("PageControl1")->setCurrentIndex(c.page);
    auto *e = W<QLineEdit>(c.field);
    QTest::mouseClick(e, Qt::LeftButton);
    // The counter runs on over all fields, so each round compares with its own starting point.
    const int beeps = controls::BeepCount();
    for (QChar ch : QStringLiteral("a\u0436\u010Db")) {  // zhe refused, c-caron held
      // The event is built by hand because QTest::keyClicks() passes characters on as Latin-1,
      // which holds neither of the two special letters.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(e, &press);
    }
    EXPECT_EQ(e->text(), QStringLiteral("a\u010Db"));
    EXPECT_GT(controls::BeepCount(), beeps);
    dialogs.messages.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("x\u0436y"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    QTest::keyRelease(e, Qt::Key_Control);
    // The paste is refused as a whole: the x and y around the bad character are not inserted
    // either.
    EXPECT_EQ(e->text(), QStringLiteral("a\u010Db"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("x\u0436y is not a valid entry for this field."));
  }
  // Time-outs are numbers: Ok takes them only as such.
  W<QTabWidget>("PageControl1")->setCurrentIndex(0);
  // The letters typed above would make Ok refuse the time-outs, so they are replaced by numbers to
  // let the other two fields be stored. Typing over the selection deletes the old text.
  for (const char *t : {"eTimeOutPrij", "eTimeOutPrip", "eTimeOpak"}) {
    auto *e = W<QLineEdit>(t);
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, QStringLiteral("1000"));
  }
  Ok();
  EXPECT_EQ(Settings.ParZaradSim.kJmenoAPN, QStringLiteral("a\u010Db"));
  EXPECT_EQ(Settings.ParQelEvid.kQelEvidHostname, QStringLiteral("a\u010Db"));
}

// Each database server as host and port: an IPv6 address keeps its port, a
// port typed with the host goes to the port field, and what older files
// hold reads as before. The central and login accounts are edited here too.
TEST_F(OptionsDialogTest, DatabaseServersKeepTheirPortsAndTheCentralAccountsAreEdited) {
  Settings.ParEvidServis.kEvSvsHostname = QStringLiteral("fe80::5");  // as an older file holds it
  Settings.ParQelEvid.kQelEvidHeslo = QStringLiteral("old-central");
  Open();
  d.activateWindow();  // Tab moves the focus only in the active window
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  auto *pages = W<QTabWidget>("PageControl1");
  // Edits a field the way a user would. It brings the field's page to the front, since a widget on
  // a hidden page gets no focus, and clears the old text with more Backspaces than it has
  // characters. The final Tab matters for hosts: on leaving the field, a typed port moves to the
  // port field.
  auto type = [&](const char *name, const QString &text) {
    QWidget *w = W<QWidget>(name);
    pages->setCurrentWidget(w->parentWidget());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_End);
    for (int i = 0; i < 40; ++i) QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Tab);  // leaves the field
  };
  EXPECT_EQ(W<QLineEdit>("eSvsHostname")->text(), QStringLiteral("fe80::5"));
  // The 5 after the last colon belongs to the address and must not be taken for a port, so the
  // default is shown.
  EXPECT_EQ(W<QSpinBox>("eSvsPort")->value(), 3306);
  type("eQelEvidHostname", QStringLiteral("::1"));
  type("eQelEvidPort", QStringLiteral("3307"));
  type("eLoginSqlHostname", QStringLiteral("db.example:3310"));
  EXPECT_EQ(W<QLineEdit>("eLoginSqlHostname")->text(), QStringLiteral("db.example"));
  EXPECT_EQ(W<QSpinBox>("eLoginSqlPort")->value(), 3310);
  for (const char *name : {"eQelEvidHeslo", "eLoginSqlHeslo"})
    EXPECT_EQ(W<QLineEdit>(name)->echoMode(), QLineEdit::Password) << name;
  // The field shows a mask, so the real password is read through Password().
  EXPECT_EQ(W<controls::TPasswordEdit>("eQelEvidHeslo")->Password(), QStringLiteral("old-central"));
  type("eQelEvidJmenoSQL", QStringLiteral("registry"));
  type("eQelEvidUzivJmeno", QStringLiteral("operator"));
  type("eQelEvidHeslo", QStringLiteral("c3ntral pass"));
  type("eLoginSqlJmenoSQL", QStringLiteral("people"));
  type("eLoginSqlUzivJmeno", QStringLiteral("reader"));
  type("eLoginSqlHeslo", QStringLiteral("l0gin"));
  // Return in a host field holding a port: Ok, with that port.
  QWidget *sim = W<QWidget>("eHostnameZarSIM");
  pages->setCurrentWidget(sim->parentWidget());
  sim->setFocus();
  QTest::keyClick(sim, Qt::Key_End);
  for (int i = 0; i < 40; ++i) QTest::keyClick(sim, Qt::Key_Backspace);
  QTest::keyClicks(sim, QStringLiteral("[fd00::7]:3320"));
  // Return reaches Ok without the field being left, so the port has to be split off on this path
  // too.
  QTest::keyClick(sim, Qt::Key_Return);
  ASSERT_TRUE(d.Ok);

  const TParQelEvid &q = Settings.ParQelEvid;
  // An IPv6 address with a port is stored in brackets, because its own colons would otherwise hide
  // where the port starts.
  EXPECT_EQ(q.kQelEvidHostname, QStringLiteral("[::1]:3307"));
  EXPECT_EQ(q.kLoginSqlHostname, QStringLiteral("db.example:3310"));
  // With the default port nothing is added, neither port nor brackets, so an entry from an older
  // file is stored exactly as it was.
  EXPECT_EQ(Settings.ParEvidServis.kEvSvsHostname, QStringLiteral("fe80::5"));
  EXPECT_EQ(Settings.ParZaradSim.kJmenoHostname, QStringLiteral("[fd00::7]:3320"));
  EXPECT_EQ(q.kQelEvidJmenoSQLDB, QStringLiteral("registry"));
  EXPECT_EQ(q.kQelEvidUzivatel, QStringLiteral("operator"));
  EXPECT_EQ(q.kQelEvidHeslo, QStringLiteral("c3ntral pass"));
  EXPECT_EQ(q.kLoginSqlJmenoDB, QStringLiteral("people"));
  EXPECT_EQ(q.kLoginSqlUzivatel, QStringLiteral("reader"));
  EXPECT_EQ(q.kLoginSqlHeslo, QStringLiteral("l0gin"));

  // Through the settings file and into the dialog again.
  const FCFG stored = Settings;
  // Back to defaults before reading, so that the values found below can have come only from the
  // formatted text.
  SetConfigDefaults();
  ParseIniFile(Settings, FormatIniFile(stored));
  Open();
  // The brackets belong to the stored form; the host field shows the bare address and the port
  // stands in its own field.
  EXPECT_EQ(W<QLineEdit>("eQelEvidHostname")->text(), QStringLiteral("::1"));
  EXPECT_EQ(W<QSpinBox>("eQelEvidPort")->value(), 3307);
  EXPECT_EQ(W<QLineEdit>("eHostnameZarSIM")->text(), QStringLiteral("fd00::7"));
  EXPECT_EQ(W<QSpinBox>("ePortZarSIM")->value(), 3320);
  EXPECT_EQ(W<controls::TPasswordEdit>("eLoginSqlHeslo")->Password(), QStringLiteral("l0gin"));
  EXPECT_EQ(W<QLineEdit>("eLoginSqlJmenoSQL")->text(), QStringLiteral("people"));
}
