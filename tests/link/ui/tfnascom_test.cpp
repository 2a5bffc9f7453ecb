#include "link/ui/tfnascom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "controls/ui/keychar.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "controls/ui/tpasswordedit.h"
#include "core/conversions.h"
#include "core/fcfg.h"
#include "link/ui/aeskeydialog.h"
#include "link/ui/tfpridprofil.h"
#include "support/paintedpixels.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace qlink;

namespace {

template <class D>
void whenShown(std::function<void(D *)> act) {
  auto *timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto *d = dynamic_cast<D *>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(d);
    }
  });
  timer->start();
}

void answerName(const QString &name) {
  whenShown<TfPridProfil>([name](TfPridProfil *d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Adding new name of profile"));
    QTest::keyClicks(d->eJmeno, name);
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  });
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class NasComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Settings = core::FCFG{};
    core::TParPrenos &pp = core::Settings.ParPrenos;
    pp = {0, 7, 9, 3, 0, 2, 0x0A000009, 30294, 0x0A000002, 30295, 0};  // COM10 38400 8N1
    core::Settings.ParObec.TimeOutUDP = QStringLiteral("500");
    path = dir.filePath(QStringLiteral("ProfPort.cfg"));
    testsupport::WriteFile(path, "A\t0\t1\t7\t3\t0\t2\t0\r\nB\t1\t10.0.0.1\t30294\t1000\r\n");
  }
  void TearDown() override { core::Settings = core::FCFG{}; }
  std::unique_ptr<TfNasCom> open() {
    auto d = std::make_unique<TfNasCom>();
    d->JmenoProfily = path;
    d->FillComPortList({QStringLiteral("COM1"), QStringLiteral("COM10"), QStringLiteral("COM2")});
    d->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
  }
  QTemporaryDir dir;
  QString path;
  testsupport::ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(NasComTest, ShowsTheStoredSettingsAndTheMatchingProfile) {
  auto d = open();
  EXPECT_EQ(d->rTypPortuGroup->checkedId(), 0);
  EXPECT_TRUE(d->pCom->isVisible());
  EXPECT_FALSE(d->pUDP->isVisible());
  EXPECT_EQ(d->cCisloCom->currentText(), QStringLiteral("COM10"));
  EXPECT_EQ(d->eTimeOutUDP->text(), QStringLiteral("500"));
  EXPECT_EQ(d->eUDPIP->Text(), QStringLiteral("10.0.0.9"));
  EXPECT_EQ(d->cProfil->count(), 2);
  EXPECT_EQ(d->cProfil->currentIndex(), 0);  // A holds exactly these values
  EXPECT_EQ(d->IdxPuvodniProfil, -1);

  // The radio group switches the panels.
  QAbstractButton *tcp = d->rTypPortuGroup->button(2);
  QTest::mouseClick(tcp, Qt::LeftButton, {}, QPoint(8, tcp->height() / 2));  // on the indicator
  EXPECT_EQ(d->rTypPortuGroup->checkedId(), 2);
  EXPECT_TRUE(d->pTCP->isVisible());
  EXPECT_FALSE(d->pCom->isVisible());

  // A stored profile that differs from the settings is not preselected.
  core::Settings.ParPrenos.BOX0 = 5;
  auto other = open();
  EXPECT_EQ(other->cProfil->currentIndex(), -1);
}

// A click on UDP hands the keys to its address, the first octet selected;
// an octet looks ready for typing only where the keys go. Moving through the
// port types with the arrow keys leaves the focus on them.
TEST_F(NasComTest, ClickingAnAddressTypeHandsTheKeysToItsAddress) {
  auto d = open();
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
  QAbstractButton *udp = d->rTypPortuGroup->button(1);
  QTest::mouseClick(udp, Qt::LeftButton, {}, QPoint(8, udp->height() / 2));
  ASSERT_TRUE(d->pUDP->isVisible());
  QLineEdit *f0 = d->eUDPIP->field(0);
  ASSERT_TRUE(f0->hasFocus());
  EXPECT_GT(testsupport::SelectionPixels(f0), 0);
  for (int i = 1; i < d->eUDPIP->fieldCount(); ++i)
    EXPECT_EQ(testsupport::SelectionPixels(d->eUDPIP->field(i)), 0) << "octet " << i;
  for (QChar c : QStringLiteral("127.0.0.2")) QTest::keyClick(d->focusWidget(), c.toLatin1());
  EXPECT_EQ(d->eUDPIP->Text(), QStringLiteral("127.0.0.2"));

  QAbstractButton *com = d->rTypPortuGroup->button(0);
  QTest::mouseClick(com, Qt::LeftButton, {}, QPoint(8, com->height() / 2));
  ASSERT_TRUE(com->hasFocus());
  for (int i = 0; i < d->eUDPIP->fieldCount(); ++i)
    EXPECT_EQ(testsupport::SelectionPixels(d->eUDPIP->field(i)), 0) << "octet " << i;
  QTest::keyClick(com, Qt::Key_Right);
  EXPECT_TRUE(d->pUDP->isVisible());
  EXPECT_TRUE(udp->hasFocus());
  QTest::keyClick(udp, Qt::Key_Right);
  EXPECT_TRUE(d->pTCP->isVisible());
  EXPECT_TRUE(d->rTypPortuGroup->button(2)->hasFocus());
}

// The address typed after select all is the address, wherever in the field
// the click left the caret; a drag across the fields selects it all too.
TEST_F(NasComTest, AnAddressTypedAfterSelectAllReplacesTheWholeAddress) {
  auto d = open();
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
  QAbstractButton *udp = d->rTypPortuGroup->button(1);
  QTest::mouseClick(udp, Qt::LeftButton, {}, QPoint(8, udp->height() / 2));
  auto type = [&](const QString &keys) {
    for (QChar c : keys) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  };
  QLineEdit *f1 = d->eUDPIP->field(1), *f3 = d->eUDPIP->field(3);
  QTest::mouseClick(f1, Qt::LeftButton, {}, QPoint(f1->width() / 2, f1->height() / 2));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  type(QStringLiteral("127.0.0.1"));
  EXPECT_EQ(d->eUDPIP->Text(), QStringLiteral("127.0.0.1"));
  // Again, with the caret left in the last field.
  ASSERT_TRUE(f3->hasFocus());
  QTest::keyClick(f3, Qt::Key_A, Qt::ControlModifier);
  type(QStringLiteral("10.0.0.2"));
  EXPECT_EQ(d->eUDPIP->Text(), QStringLiteral("10.0.0.2"));

  // A drag from the second field to the last.
  const QPoint end = f1->mapFromGlobal(f3->mapToGlobal(QPoint(f3->width() - 2, f3->height() / 2)));
  QTest::mousePress(f1, Qt::LeftButton, {}, QPoint(2, f1->height() / 2));
  QTest::mouseMove(f1, end);
  QTest::mouseRelease(f1, Qt::LeftButton, {}, end);
  for (int i = 0; i < d->eUDPIP->fieldCount(); ++i)
    EXPECT_GT(testsupport::SelectionPixels(d->eUDPIP->field(i)), 0) << "octet " << i;
  type(QStringLiteral("192.168.1.20"));
  EXPECT_EQ(d->eUDPIP->Text(), QStringLiteral("192.168.1.20"));
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_EQ(core::Settings.ParPrenos.UdpIP, 0xC0A80114u);
}

TEST_F(NasComTest, ProfilesSwitchAddDeleteAndCancel) {
  const QByteArray before = fileBytes(path);
  {
    auto d = open();
    // The first selection stores nothing; B's values come in.
    d->cProfil->setCurrentIndex(1);
    EXPECT_TRUE(d->pUDP->isVisible());
    EXPECT_EQ(d->eUDPIP->Text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(d->eTimeOutUDP->Value(), 1000);
    EXPECT_EQ(d->SeznamProf[0], QStringLiteral("A\t0\t1\t7\t3\t0\t2\t0"));
    // Changing and switching away stores into the profile shown before.
    d->eUDPPort->setValue(40000);
    d->cProfil->setCurrentIndex(0);
    EXPECT_EQ(d->SeznamProf[1], QStringLiteral("B\t1\t10.0.0.1\t40000\t1000"));
    EXPECT_EQ(d->cCisloCom->currentIndex(), 1);

    // Add: the new last item is selected, the former profile stays the one
    // that receives the values.
    answerName(QStringLiteral("C"));
    QTest::mouseClick(d->Navig, Qt::LeftButton);
    ASSERT_EQ(d->SeznamProf.size(), 3);
    EXPECT_EQ(d->cProfil->currentIndex(), 2);
    EXPECT_EQ(d->IdxPuvodniProfil, 0);
    d->cRychlost->setCurrentIndex(5);
    d->cProfil->setCurrentIndex(1);
    EXPECT_EQ(d->SeznamProf[0], QStringLiteral("A\t0\t1\t5\t3\t0\t2\t0"));
    EXPECT_EQ(d->SeznamProf[2], QStringLiteral("C\t0\t1\t7\t3\t0\t2\t0"));

    // A name that exists is refused.
    answerName(QStringLiteral("A"));
    QTest::mouseClick(d->Navig, Qt::LeftButton);
    EXPECT_EQ(d->SeznamProf.size(), 3);
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages.last().text, QStringLiteral("Jméno A already exists."));

    // Delete B: the item at its place (C) is selected and loaded.
    QTest::mouseClick(d->Smaz, Qt::LeftButton);
    EXPECT_EQ(d->SeznamProf.size(), 2);
    EXPECT_EQ(d->cProfil->currentText(), QStringLiteral("C"));
    EXPECT_EQ(d->IdxPuvodniProfil, 1);
    EXPECT_TRUE(d->pCom->isVisible());

    // Cancel: nothing of it reaches the file or the settings.
    QTest::mouseClick(d->Button2, Qt::LeftButton);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(core::Settings.ParPrenos.BOX0, 7);
  }
  {
    auto d = open();
    d->cProfil->setCurrentIndex(1);
    d->eUDPPort->setValue(1234);
    QTest::mouseClick(d->Post, Qt::LeftButton);  // store into the selected one
    QTest::keyClicks(d->eTimeOutUDP, QString());
    QTest::mouseClick(d->Button1, Qt::LeftButton);
    EXPECT_EQ(fileBytes(path), QByteArray("A\t0\t1\t7\t3\t0\t2\t0\r\nB\t1\t10.0.0.1\t1234\t1000\r\n"));
    const core::TParPrenos &pp = core::Settings.ParPrenos;
    EXPECT_EQ(pp.TypPortu, 1);
    EXPECT_EQ(pp.UdpIP, 0x0A000001u);
    EXPECT_EQ(pp.UdpPort, 1234u);
    EXPECT_EQ(pp.kSelProfil, 1);
    EXPECT_EQ(core::Settings.ParObec.TimeOutUDP.str(), QStringLiteral("1000"));
  }
}

// A fresh install's UDP time-out (kept with a leading blank) is the one the
// dialog shows, and the one a profile made from it and Ok store.
TEST_F(NasComTest, AFreshInstallsUdpTimeOutIsShownAndStoredAsItIs) {
  core::SetConfigDefaults(core::Settings);
  ASSERT_EQ(core::Settings.ParObec.TimeOutUDP.str(), QStringLiteral(" 1000"));
  core::Settings.ParPrenos.TypPortu = 1;
  auto d = open();
  EXPECT_EQ(d->eTimeOutUDP->Value(), 1000);
  answerName(QStringLiteral("U1"));
  QTest::mouseClick(d->Navig, Qt::LeftButton);
  d->cProfil->setCurrentIndex(0);  // away from U1, which stores it
  ASSERT_EQ(d->SeznamProf.size(), 3);
  EXPECT_TRUE(d->SeznamProf[2].endsWith(QStringLiteral("\t1000"))) << d->SeznamProf[2].toStdString();
  d->cProfil->setCurrentIndex(2);
  EXPECT_EQ(d->eTimeOutUDP->Value(), 1000);
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_EQ(core::TextToInt(core::Settings.ParObec.TimeOutUDP.str()), 1000);
}

TEST_F(NasComTest, DeletingTheOnlyProfileAndOkWriteAnEmptyFile) {
  testsupport::WriteFile(path, "only\t2\t1.2.3.4\t99\r\n");
  auto d = open();
  d->cProfil->setCurrentIndex(0);
  EXPECT_EQ(d->eTCPIP->Text(), QStringLiteral("1.2.3.4"));
  QTest::mouseClick(d->Smaz, Qt::LeftButton);
  EXPECT_EQ(d->cProfil->count(), 0);
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_EQ(fileBytes(path), QByteArray());
  EXPECT_EQ(core::Settings.ParPrenos.TypPortu, 2);
  EXPECT_EQ(core::Settings.ParPrenos.TcpPort, 99u);
  EXPECT_EQ(core::Settings.ParPrenos.kSelProfil, -1);
}

// Read only to its first megabyte, a larger profile file lost the profiles
// past it at Ok. It is said and left as it is; the port settings are taken.
TEST_F(NasComTest, AProfileFileTooLargeToReadWholeIsLeftAsItIs) {
  QByteArray big;
  for (int i = 0; big.size() <= 1 << 20; ++i)
    big += "P" + QByteArray::number(i) + "\t1\t10.0.0.1\t30294\t1000\r\n";
  big += "Last\t2\t1.2.3.4\t99\r\n";
  testsupport::WriteFile(path, big);
  auto d = open();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("could not be read")))
      << dialogs.messages[0].text.toStdString();
  EXPECT_EQ(d->cProfil->count(), 0);
  EXPECT_FALSE(d->cProfil->isEnabled());
  EXPECT_FALSE(d->Navig->isEnabled());
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_EQ(fileBytes(path), big);
  EXPECT_EQ(core::Settings.ParPrenos.BOX1, 9);  // COM10 stays chosen
}

// An emptied port or time-out of the chosen transport is no 0: Ok and
// "Uložit profil" name the field, keep the dialog with the focus on it, and
// neither the settings nor the profile take a value.
TEST_F(NasComTest, AnEmptiedNumberOfTheChosenTransportIsRefusedByName) {
  const QByteArray before = fileBytes(path);
  auto d = open();
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
  d->cProfil->setCurrentIndex(1);  // B, a UDP profile
  ASSERT_TRUE(d->pUDP->isVisible());
  auto empty = [&](controls::TNumEdit *e) {
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
  };
  empty(d->eUDPPort);
  QTest::mouseClick(d->Post, Qt::LeftButton);
  EXPECT_EQ(d->focusWidget(), d->eUDPPort);
  // Switching to another profile would store the emptied port into B.
  QTest::keyClick(d->cProfil, Qt::Key_Up);
  EXPECT_EQ(d->cProfil->currentIndex(), 1);
  EXPECT_EQ(d->eUDPPort->text(), QString());
  EXPECT_EQ(d->focusWidget(), d->eUDPPort);
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->focusWidget(), d->eUDPPort);
  QTest::keyClicks(d->eUDPPort, QStringLiteral("40000"));
  empty(d->eTimeOutUDP);
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->focusWidget(), d->eTimeOutUDP);
  ASSERT_EQ(dialogs.messages.size(), 4);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Port is empty."));
  EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("Port is empty."));
  EXPECT_EQ(dialogs.messages[2].text, QStringLiteral("Port is empty."));
  EXPECT_EQ(dialogs.messages[3].text, QStringLiteral("Timeout  [ms] is empty."));
  EXPECT_EQ(core::Settings.ParPrenos.TypPortu, 0);
  EXPECT_EQ(core::Settings.ParPrenos.UdpPort, 30294u);
  EXPECT_EQ(core::Settings.ParObec.TimeOutUDP, QStringLiteral("500"));
  EXPECT_EQ(fileBytes(path), before);
  EXPECT_EQ(d->SeznamProf.value(1), QStringLiteral("B\t1\t10.0.0.1\t30294\t1000"));
}

// An address emptied with the keys is no 0.0.0.0, nor is an octet left
// empty a 0: Ok names the address, keeps the dialog with the focus on it and
// the settings as they were. An emptied address of the transport not chosen
// keeps the stored one.
TEST_F(NasComTest, AnEmptiedAddressOfTheChosenTransportIsRefusedByName) {
  core::Settings.ParPrenos.TypPortu = 1;
  auto d = open();
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
  ASSERT_TRUE(d->pUDP->isVisible());
  QLineEdit *f1 = d->eUDPIP->field(1), *f2 = d->eUDPIP->field(2);
  QTest::mouseClick(f1, Qt::LeftButton, {}, QPoint(f1->width() / 2, f1->height() / 2));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  ASSERT_EQ(d->eUDPIP->Text(), QString());
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("IP address is empty."));
  EXPECT_TRUE(d->eUDPIP->isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(core::Settings.ParPrenos.UdpIP, 0x0A000009u);

  // One octet left empty.
  for (QChar c : QStringLiteral("10.0.0.7")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  QTest::mouseClick(f2, Qt::LeftButton, {}, QPoint(f2->width() - 2, f2->height() / 2));
  QTest::keyClick(f2, Qt::Key_Backspace);
  ASSERT_EQ(f2->text(), QString());
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("IP address is empty."));
  EXPECT_EQ(core::Settings.ParPrenos.UdpIP, 0x0A000009u);
  EXPECT_EQ(core::Settings.ParPrenos.TypPortu, 1);

  // Emptied, then TCP chosen: the UDP address stays.
  QTest::mouseClick(f1, Qt::LeftButton, {}, QPoint(f1->width() / 2, f1->height() / 2));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  QAbstractButton *tcp = d->rTypPortuGroup->button(2);
  QTest::mouseClick(tcp, Qt::LeftButton, {}, QPoint(8, tcp->height() / 2));
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(core::Settings.ParPrenos.TypPortu, 2);
  EXPECT_EQ(core::Settings.ParPrenos.UdpIP, 0x0A000009u);
  EXPECT_EQ(core::Settings.ParPrenos.TcpIp, 0x0A000002u);
}

// The profile file keeps a profile a line with tabs between its fields: a
// pasted name holding a tab or a line end is refused where it is typed and
// the dialog stays for another name; blanks at a name's ends come back.
TEST_F(NasComTest, ANameWithATabOrALineEndIsRefusedBlanksAtItsEndsComeBack) {
  {
    auto d = open();
    int refused = 0;
    whenShown<TfPridProfil>([&](TfPridProfil *p) {
      for (const QString &pasted :
           {QStringLiteral("a\tb"), QStringLiteral("x\r\ny"), QStringLiteral("z\n")}) {
        p->eJmeno->clear();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(p->eJmeno, Qt::Key_V, Qt::ControlModifier);
        if (p->eJmeno->text() != pasted) ADD_FAILURE() << "pasted as " << p->eJmeno->text().toStdString();
        QTest::mouseClick(p->Button1, Qt::LeftButton);
        if (p->isVisible()) ++refused;
      }
      p->eJmeno->clear();
      QTest::keyClicks(p->eJmeno, QStringLiteral(" C "));
      QTest::mouseClick(p->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(d->Navig, Qt::LeftButton);
    EXPECT_EQ(refused, 3);
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("A profile name may not hold a tab or a line end."));
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  }
  EXPECT_EQ(fileBytes(path), QByteArray("A\t0\t1\t7\t3\t0\t2\t0\r\nB\t1\t10.0.0.1\t30294\t1000\r\n"
                                        " C \t0\t1\t7\t3\t0\t2\t0\r\n"));
  auto d = open();
  ASSERT_EQ(d->cProfil->count(), 3);
  EXPECT_EQ(d->cProfil->itemText(2), QStringLiteral(" C "));
}

// The profile file keeps 8-bit text: a letter it cannot hold (Cyrillic zhe)
// is refused with the beep as it is typed and with a box as it is pasted,
// never written as "?".
TEST_F(NasComTest, ANameLetterTheProfileFileCannotHoldIsRefused) {
  {
    auto d = open();
    int beeps = -1;
    whenShown<TfPridProfil>([&](TfPridProfil *p) {
      QGuiApplication::clipboard()->setText(QStringLiteral("x\u0436"));
      QTest::keyClick(p->eJmeno, Qt::Key_V, Qt::ControlModifier);
      beeps = controls::BeepCount();
      for (QChar c : QStringLiteral("Ko\u0436")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(p->eJmeno, &press);
      }
      QTest::mouseClick(p->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(d->Navig, Qt::LeftButton);
    EXPECT_EQ(controls::BeepCount(), beeps + 1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("x\u0436 is not a valid entry for this field."));
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  }
  EXPECT_EQ(fileBytes(path), QByteArray("A\t0\t1\t7\t3\t0\t2\t0\r\nB\t1\t10.0.0.1\t30294\t1000\r\n"
                                        "Ko\t0\t1\t7\t3\t0\t2\t0\r\n"));
}

TEST(AskProfileName, OkTakesTheTextCancelKeepsTheName) {
  whenShown<TfPridProfil>([](TfPridProfil *d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(d->eJmeno->text(), QStringLiteral("old"));
    d->eJmeno->setText(QStringLiteral("new"));
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  });
  EXPECT_EQ(AskProfileName(QStringLiteral("Title"), QStringLiteral("old")), QStringLiteral("new"));
  whenShown<TfPridProfil>([](TfPridProfil *d) {
    d->eJmeno->setText(QStringLiteral("new"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(AskProfileName(QStringLiteral("Title"), QStringLiteral("old")), QStringLiteral("old"));
}

TEST(EditAesKey, MaskedEntryPaddedToSixteenBytes) {
  QString key;
  whenShown<TfAesKey>([](TfAesKey *d) {
    EXPECT_EQ(d->eHodnota->echoMode(), QLineEdit::Password);
    QTest::keyClicks(d->eHodnota, QStringLiteral("secret"));
    EXPECT_NE(d->eHodnota->text(), QStringLiteral("secret"));  // not even the widget holds it in clear
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  });
  EXPECT_TRUE(EditAesKey(key));
  EXPECT_EQ(key, QStringLiteral("73656372657400000000000000000000"));

  // The current key is offered again (selected, so typing replaces it);
  // more than 16 characters are cut.
  whenShown<TfAesKey>([](TfAesKey *d) {
    EXPECT_EQ(d->eHodnota->Password(), QStringLiteral("secret"));
    QTest::keyClicks(d->eHodnota, QStringLiteral("0123456789abcdefXYZ"));
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  });
  EXPECT_TRUE(EditAesKey(key));
  EXPECT_EQ(key, QStringLiteral("30313233343536373839616263646566"));

  whenShown<TfAesKey>([](TfAesKey *d) { QTest::mouseClick(d->Button2, Qt::LeftButton); });
  EXPECT_FALSE(EditAesKey(key));
  EXPECT_EQ(key, QStringLiteral("30313233343536373839616263646566"));

  whenShown<TfAesKey>([](TfAesKey *d) {
    d->eHodnota->clear();
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  });
  EXPECT_TRUE(EditAesKey(key));
  EXPECT_TRUE(key.isEmpty());
}

// The key is kept as 8-bit text: a character that code page cannot hold is
// refused with the beep as it is typed, not turned into "?" (which would give
// two different entries the same key).
TEST(EditAesKey, CharactersTheCodePageCannotHoldAreRefused) {
  QString key;
  const int beeps = controls::BeepCount();
  whenShown<TfAesKey>([](TfAesKey *d) {
    for (QChar c : QStringLiteral("\u0436a\u20ACb")) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(d->eHodnota, &press);
    }
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  });
  EXPECT_TRUE(EditAesKey(key));
  EXPECT_EQ(key, QStringLiteral("61806200000000000000000000000000"));
  EXPECT_EQ(controls::BeepCount(), beeps + 1);
}

// A key pasted with the mouse (Paste of the field's context menu, chosen with
// a right click) is stored as the same key pasted with the keys; a key too
// long for the field is refused with a box that names the field and never
// shows the key.
TEST(EditAesKey, KeyPastedWithTheMouseIsStoredAsPastedWithTheKeys) {
  const QString tooLong = QStringLiteral("0123456789ABCDEF-secret");
  struct Case {
    const char *name;
    bool menu;
    QString clip;
    QString key;  // stored afterwards
  };
  const QString k3y = QStringLiteral("6B337900000000000000000000000000");
  const Case cases[] = {
      {"keys", false, QStringLiteral("k3y"), k3y},
      {"context menu", true, QStringLiteral("k3y"), k3y},
      {"keys, too long", false, tooLong, QString()},
      {"context menu, too long", true, tooLong, QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScriptedDialogs dialogs;
    QGuiApplication::clipboard()->setText(c.clip);
    bool pasted = false;
    whenShown<TfAesKey>([&c, &pasted](TfAesKey *d) {
      if (c.menu) {
        const QPoint at = d->eHodnota->mapTo(d, d->eHodnota->rect().center());
        QTest::mouseClick(d->windowHandle(), Qt::RightButton, {}, at);
        QMenu *menu = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 30000);
        EXPECT_TRUE(shown) << "no context menu";
        QAction *paste = nullptr;
        for (QAction *a : shown ? menu->actions() : QList<QAction *>())
          if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) paste = a;
        if (paste) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        pasted = paste && paste->isEnabled();
      } else {
        QTest::keyClick(d->eHodnota, Qt::Key_V, Qt::ControlModifier);
        pasted = true;
      }
      QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    QString key;
    EXPECT_TRUE(EditAesKey(key));
    EXPECT_TRUE(pasted);
    EXPECT_EQ(key.toStdString(), c.key.toStdString());
    if (c.key.isEmpty()) {
      ASSERT_EQ(dialogs.messages.size(), 1);
      const QString text = dialogs.messages[0].text;
      EXPECT_TRUE(text.contains(QStringLiteral("\"AES cipher key\""))) << text.toStdString();
      EXPECT_FALSE(text.contains(QStringLiteral("secret")) || text.contains(QStringLiteral("0123")))
          << text.toStdString();
    } else {
      EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
    }
  }
}
