/*
 * Drives the small network windows through their real widgets and checks what they return, what
 * they say and what they store. A window blocks its caller until it closes, so each test hands
 * AnswerModal a function first and then makes the call that opens the window; the function types
 * and clicks inside, and values it captured are checked afterwards. ScriptedDialogs takes the
 * message boxes and file questions, and its list of messages is what the tests count. Tests that
 * write to the global core::Settings put a default FCFG back at the end, because later tests read
 * the same object.
 */
#include "network/ui/smalldialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "controls/ui/tnumedit.h"
#include "core/fcfg.h"
#include "core/ui/forms.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/tfhleddbf.h"
#include "network/ui/tftrideni.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace network;

namespace {

// Finds a widget by object name and type together. findChild gives null when either does not fit,
// and the helpers below use the result unchecked, so a renamed widget stops the test here.
template <class W>
W *Child(QWidget *w, const char *name) {
  return w->findChild<W *>(QString::fromLatin1(name));
}

// The mouse events are delivered before this returns, so a caller may read the window's state on
// the next line.
void Click(QWidget *w, const char *name) { QTest::mouseClick(Child<QPushButton>(w, name), Qt::LeftButton); }

// Selecting everything first makes the keys replace the old content. In a coordinate field only
// the digits are typed, as the mask supplies the separators.
void Type(QWidget *w, const char *name, const QString &text) {
  auto *e = Child<QLineEdit>(w, name);
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}

TEST(SearchWindow, FindsByNameFragmentAndSaysWhenNothingMatches) {
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  // Tabs part the columns of a row; the search text is meant for the second one, the name.
  net.setRows({QStringLiteral("PH1\tPump HOUSE\t3"), QStringLiteral("TW\tTower\t12")}, {101, 102});
  bool stayedOpen = false;
  testsupport::AnswerModal<TfHledDbf>([&](TfHledDbf *d) {
    Type(d, "eNazev", QStringLiteral("nothing"));
    Click(d, "butHledat");
    // Read between the two searches, since the second one finds a station and closes the window.
    stayedOpen = d->isVisible();
    Type(d, "eNazev", QStringLiteral("house"));
    Click(d, "butHledat");
  });
  // The result is the row counted from 1: "house" matches "Pump HOUSE" in row 1 while the case box
  // is unticked. 0 stands for no station chosen.
  EXPECT_EQ(SearchStation(), 1);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Station did not found"));

  testsupport::AnswerModal<TfHledDbf>([&](TfHledDbf *d) {
    // The property is set by name, so the test need not know the class of the box.
    Child<QWidget>(d, "VelikostPismen")->setProperty("checked", true);
    Type(d, "eNazev", QStringLiteral("house"));
    Click(d, "butHledat");  // only "HOUSE": no match
    Click(d, "butStorno");
  });
  EXPECT_EQ(SearchStation(), 0);

  net.setRows({}, {});
  EXPECT_EQ(SearchStation(), 0);  // no stations: no window
}

TEST(SortWindow, SortsTheOpenNetworkFileAndSaysSo) {
  QTemporaryDir dir;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  // A network file as the program keeps it (zipped): the program's table
  // is never switched to plain XML, and the tests after this one read
  // zipped networks through it.
  const QString path = dir.filePath(QStringLiteral("net.DBR"));
  {
    // The inner scope ends this table before the sort works on the same file.
    TDBXML db;
    db.SetTableName(path);
    db.SetActive(true);
    db.Edit();
    // Written in the wrong order on purpose: with Alpha first, the check at the end would pass
    // without a sort.
    for (const char *n : {"Zulu", "Alpha"}) {
      db.Add();
      db.SetPol("ZM", "NAZEV", n);
    }
    ASSERT_TRUE(db.Save());
  }
  net.setRows({QStringLiteral("Z\tZulu\t1"), QStringLiteral("A\tAlpha\t2")}, {1, 2});
  // SortDatabase gets no path, so the file to sort has to be named in the settings beforehand.
  core::Settings.AktuDbf = path;
  Dbf1.SetActive(false);
  QString label;
  testsupport::AnswerModal<TfTrideni>([&](TfTrideni *d) {
    // The label holds the final text only once the work has ended, hence the wait before reading
    // it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return d->AkceUkoncena; }));
    label = Child<QLabel>(d, "Label1")->text();
    Click(d, "Button1");
  });
  SortDatabase(1);
  EXPECT_EQ(label, QStringLiteral("Sorting by names of stations has been done"));
  // A separate table reads the file anew, so the order is proved on disk and not just in memory.
  TDBXML check;
  check.SetTableName(path);
  check.SetActive(true);
  check.First();
  EXPECT_EQ(check.GetPol("ZM", "NAZEV"), QStringLiteral("Alpha"));
  Dbf1.SetActive(false);
  core::Settings = core::FCFG{};
}

TEST(SmallDialogs, AddStationAndReferencePoint) {
  testsupport::AnswerModal<TfPridatNStanic>([](TfPridatNStanic *d) {
    Type(d, "ePocet", QStringLiteral("3"));
    Click(d, "Button1");
  });
  TfPridatNStanic add;
  core::RunForm(add);
  EXPECT_EQ(add.Vystup, 3);
  // Emptied, the number is refused by name and the window stays.
  testsupport::ScriptedDialogs dialogs;
  bool open = false;
  // The same form object runs a second time, so the 3 from the first run must survive the refusal
  // and the Escape.
  testsupport::AnswerModal<TfPridatNStanic>([&open](TfPridatNStanic *d) {
    auto *count = d->findChild<controls::TNumEdit *>(QStringLiteral("ePocet"));
    QTest::mouseClick(count, Qt::LeftButton);
    // Type() with an empty text would only select the old number, so it is deleted by keys.
    QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(count, Qt::Key_Backspace);
    Click(d, "Button1");
    open = d->isVisible() && d->focusWidget() == count;
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(core::RunForm(add), QDialog::Rejected);
  EXPECT_TRUE(open);
  EXPECT_EQ(add.Vystup, 3);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Number of Stations is empty."));

  core::TSouradniceMapy corners;
  testsupport::AnswerModal<TfZadBod>([](TfZadBod *d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Enter second point"));
    Type(d, "ePoloha_VD1", QStringLiteral("161530"));
    Type(d, "ePoloha_SS1", QStringLiteral("490102"));
    Click(d, "Button1");
  });
  EXPECT_TRUE(EnterReferencePoint(2, corners));
  // Digits pair up as degrees, minutes and seconds: 161530 becomes 16.15.30. Point 2 fills X2 and
  // Y2 although the fields end in 1, and X1 stays empty.
  EXPECT_EQ(QString(corners.X2), QStringLiteral("16.15.30"));
  EXPECT_EQ(QString(corners.Y2), QStringLiteral("49.01.02"));
  EXPECT_EQ(QString(corners.X1), QString());

  testsupport::AnswerModal<TfZadBod>([](TfZadBod *d) { Click(d, "Button2"); });
  EXPECT_FALSE(EnterReferencePoint(1, corners));
}

// A coordinate off the globe keeps the dialog open with the focus on it
// until it is put right.
TEST(SmallDialogs, CoordinateOffTheGlobeIsRefused) {
  testsupport::ScriptedDialogs dialogs;
  // Each value breaks one limit: 147599 has 75 minutes, 910000 is 91 degrees of latitude, 490060
  // has 60 seconds.
  const struct {
    const char *field, *typed;
  } refused[] = {{"ePoloha_VD1", "147599"}, {"ePoloha_SS1", "910000"}, {"ePoloha_SS1", "490060"}};
  for (const auto &c : refused) {
    dialogs.messages.clear();
    QString focused;
    bool stayed = false;
    testsupport::AnswerModal<TfZadBod>([&](TfZadBod *d) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));  // a focus set before is not the application's yet
      // Both fields get good values first, so the one typed next is the sole reason for a refusal.
      Type(d, "ePoloha_VD1", QStringLiteral("161530"));
      Type(d, "ePoloha_SS1", QStringLiteral("490102"));
      Type(d, c.field, QString::fromLatin1(c.typed));
      QTest::keyClick(d->focusWidget(), Qt::Key_Return);
      stayed = d->isVisible();
      focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
      // A good value lets the second confirmation close the dialog; otherwise the call below would
      // not return.
      Type(d, c.field, QStringLiteral("100000"));
      Click(d, "Button1");
    });
    core::TSouradniceMapy corners;
    EXPECT_TRUE(EnterReferencePoint(1, corners)) << c.typed;
    EXPECT_TRUE(stayed) << c.typed;
    ASSERT_EQ(dialogs.messages.size(), 1) << c.typed;
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Value out of range.")) << c.typed;
    EXPECT_EQ(focused, QString::fromLatin1(c.field)) << c.typed;
    // Character 8 of the name is the V of "VD" or the S of "SS", which tells whether the corrected
    // value belongs in X1 or Y1.
    EXPECT_EQ(QString(c.field[8] == 'V' ? corners.X1 : corners.Y1), QStringLiteral("10.00.00")) << c.typed;
  }

  // The typed map corners too, while they are the ones used.
  dialogs.messages.clear();
  QString focusedName;
  testsupport::AnswerModal<TfParMapy>([&](TfParMapy *d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));  // a focus set before is not the application's yet
    QTest::mouseClick(Child<QRadioButton>(d, "TypPouziti2"), Qt::LeftButton);
    // 60 minutes is one too many; 495900 below is the highest whole minute of the same degree.
    Type(d, "ePoloha_SS2", QStringLiteral("496000"));
    Click(d, "Button1");
    focusedName = d->focusWidget() ? d->focusWidget()->objectName() : QString();
    Type(d, "ePoloha_SS2", QStringLiteral("495900"));
    Click(d, "Button1");
  });
  QString picture;
  core::TSouradniceMapy corners;
  ASSERT_TRUE(ChooseMapSettings(picture, corners, {}));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Value out of range."));
  EXPECT_EQ(focusedName, QStringLiteral("ePoloha_SS2"));
  EXPECT_EQ(QString(corners.Y2), QStringLiteral("49.59.00"));
  core::Settings = core::FCFG{};
}

// The minutes "12" replaced by "5" the way a user edits a masked field:
// the cursor put after them, two Backspaces, then the digit. The field
// shows "5 " and the range check reads it as 5.
void EditMinutesToFive(QLineEdit *e) {
  e->setFocus();
  QTest::keyClick(e, Qt::Key_Home);
  // Four steps pass two digits of degrees and two of minutes, because the cursor skips the mask's
  // separator by itself.
  for (int i = 0; i < 4; ++i) QTest::keyClick(e, Qt::Key_Right);
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClicks(e, QStringLiteral("5"));
}

// A field edited to one digit keeps its place: the seconds stay seconds.
TEST(SmallDialogs, CoordinateFieldEditedToOneDigit) {
  testsupport::ScriptedDialogs dialogs;
  QString shown;
  testsupport::AnswerModal<TfParMapy>([&](TfParMapy *d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));  // a focus set before is not the application's yet
    QTest::mouseClick(Child<QRadioButton>(d, "TypPouziti2"), Qt::LeftButton);
    Type(d, "ePoloha_SS1", QStringLiteral("491234"));
    EditMinutesToFive(Child<QLineEdit>(d, "ePoloha_SS1"));
    // displayText() keeps the blank after the 5, which text() would leave out.
    shown = Child<QLineEdit>(d, "ePoloha_SS1")->displayText();
    Click(d, "Button1");
  });
  QString picture;
  core::TSouradniceMapy corners;
  ASSERT_TRUE(ChooseMapSettings(picture, corners, {}));
  ASSERT_EQ(shown, QStringLiteral("49°5 '34''"));
  // The blank counts as a missing digit, so "5 " gives 05. Were the digits simply closed up, 49534
  // would move the 3 into the minutes.
  EXPECT_EQ(QString(corners.Y1), QStringLiteral("49.05.34"));
  EXPECT_EQ(QString(corners.X1), QStringLiteral("00.00.00"));

  testsupport::AnswerModal<TfZadBod>([&](TfZadBod *d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
    Type(d, "ePoloha_VD1", QStringLiteral("161234"));
    EditMinutesToFive(Child<QLineEdit>(d, "ePoloha_VD1"));
    Click(d, "Button1");
  });
  ASSERT_TRUE(EnterReferencePoint(1, corners));
  EXPECT_EQ(QString(corners.X1), QStringLiteral("16.05.34"));
  EXPECT_EQ(QString(corners.Y1), QStringLiteral("00.00.00"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
  core::Settings = core::FCFG{};
}

TEST(SmallDialogs, MapSettingByUse) {
  testsupport::ScriptedDialogs dialogs;
  QTemporaryDir dir;
  const QString bad = dir.filePath(QStringLiteral("bad.bmp"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  // For each use of the map: the button to choose, the X1 expected back and the number expected in
  // the settings.
  struct Case {
    const char *use;
    QString x1;
    int stored;
  } cases[] = {
      {"TypPouziti0", QStringLiteral("00.00.00"), 0},
      {"TypPouziti1", QStringLiteral("14.00.00"), 1},  // from the corner stations
      {"TypPouziti2", QStringLiteral("12.30.00"), 2},
  };
  for (const Case &c : cases) {
    dialogs.answerFile(bad);
    testsupport::AnswerModal<TfParMapy>([&](TfParMapy *d) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));  // a focus set before is not the application's yet
      Click(d, "butMapa");
      Child<QRadioButton>(d, c.use)->setChecked(true);
      // Typed in all three cases, so X1 shows which source won: nothing for use 0, the stations
      // for use 1, this field for use 2.
      Type(d, "ePoloha_VD1", QStringLiteral("123000"));
      Click(d, "Button1");
    });
    QString picture;
    core::TSouradniceMapy corners;
    ASSERT_TRUE(ChooseMapSettings(picture, corners, [](std::array<QString, 4> &p) {
      // The X after the first corner must not reach the result, which is expected as plain
      // 14.00.00.
      p = {QStringLiteral("14.00.00X"), QStringLiteral("50.00.00"), QStringLiteral("15.00.00"),
           QStringLiteral("49.00.00")};
      return true;
    }));
    EXPECT_EQ(picture, bad);  // kept though it cannot be shown
    EXPECT_EQ(QString(corners.X1), c.x1);
    EXPECT_EQ(core::Settings.kPouzitiMapy, c.stored);
  }
  // The list is not cleared between the cases: one message for the unreadable picture in each of
  // the three.
  EXPECT_EQ(dialogs.messages.size(), 3);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Invalid format."));
  core::Settings = core::FCFG{};
}

}  // namespace
