// The options dialog against Settings.
#include "core/ui/tfnastav.h"

#include <gtest/gtest.h>

#include <QCheckBox>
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

#include "controls/ui/tnumedit.h"
#include "controls/ui/tpasswordedit.h"
#include "core/centraldb.h"
#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace core;

namespace {

class OptionsDialogTest : public ::testing::Test {
 protected:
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
  void TearDown() override {
    SetStationIconsChangedHook({});
    SetModuleTimeoutHook({});
    Settings = saved;
  }
  void Open() {
    d.NaplnOvlPrvky();
    d.show();
  }
  void Ok() { QTest::mouseClick(d.butOk, Qt::LeftButton); }
  QString Bitmap(const char *name, Qt::GlobalColor color) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(color);
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(img.save(path, "BMP"));
    return path;
  }

  QTemporaryDir dir;
  FCFG saved;
  TfNastav d;
  int iconRedraws = 0, timeoutApplied = 0;
};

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
  QString GetErrorText() override { return QStringLiteral("Table 'APN_STATE' doesn't exist"); }
  inline static QString host, query;
  inline static int usedPort = 0;
  inline static bool connects = true, queryOk = true;
  inline static QList<QStringList> rows;
};

}  // namespace

TEST_F(OptionsDialogTest, OkWithoutChangesStoresTheSameSettingsAndRedrawsNoIcon) {
  Settings.ParObec.SitFiltr = QStringLiteral("A1");
  Settings.ParObec.kTridZurnal = 2;
  Settings.ParZaradSim.kHeslo = QStringLiteral("s3cret");
  Settings.Zvuky.Sound2 = QStringLiteral("ding.wav");
  const QByteArray before = FormatIniFile(Settings);
  Open();
  EXPECT_EQ(d.eHesloZarSIM->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.eSvsHeslo->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(d.ListAPN->isVisible());
  Ok();
  EXPECT_TRUE(d.Ok);
  EXPECT_FALSE(d.isVisible());
  const QList<QByteArray> now = FormatIniFile(Settings).split('\n'), was = before.split('\n');
  ASSERT_EQ(now.size(), was.size());
  for (int i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], was[i]);
  EXPECT_EQ(iconRedraws, 0);
  EXPECT_EQ(timeoutApplied, 1);
}

TEST_F(OptionsDialogTest, EditsReachTheirFieldsCutToTheirWidths) {
  Settings.Rastr.Povolen = 1;
  Settings.ParObec.kTridZurnal = 7;  // shown as "by the time"
  Settings.ParObec.PrvekDlePripoj = 5;
  Settings.BarGrafPing.Mez2 = QStringLiteral("x1");
  Open();
  EXPECT_TRUE(d.chPouzitSouradnice->isChecked());
  EXPECT_EQ(d.rTridZurnal->ItemIndex(), 1);
  EXPECT_EQ(d.SpinEdits[1]->value(), 0);
  EXPECT_FALSE(d.eSitFiltr->isEnabled());
  d.checkFiltrovat->click();
  EXPECT_TRUE(d.eSitFiltr->isEnabled());
  d.chPouzitSouradnice->click();
  d.eTimeOutPrij->setText(QStringLiteral("12345678"));
  d.eTimeOutPrip->setText(QStringLiteral("abcdefg"));
  d.eRastrX->setText(QStringLiteral("70000"));
  d.SpinEdits[3]->setValue(77);
  d.eHesloZarSIM->setPassword(QStringLiteral("new-pass"));
  Ok();
  EXPECT_EQ(Settings.Rastr.Povolen, 129);
  EXPECT_EQ(Settings.ParObec.TimeOutPrijem, QStringLiteral("123456"));
  EXPECT_EQ(Settings.ParObec.TimeOutInst, QStringLiteral("abcde"));
  EXPECT_EQ(Settings.Rastr.x, 65535);
  EXPECT_EQ(Settings.ParObec.kTridZurnal, 1);
  EXPECT_EQ(Settings.ParObec.PrvekDlePripoj, 1);
  EXPECT_EQ(Settings.ParObec.FiltrovatSit, 1);
  EXPECT_EQ(Settings.BarGrafPing.Mez4, QStringLiteral("77"));
  EXPECT_EQ(Settings.BarGrafPing.Mez2, QStringLiteral("0"));
  EXPECT_EQ(Settings.ParZaradSim.kHeslo, QStringLiteral("new-pass"));
  Open();
  d.chPouzitSouradnice->click();
  Ok();
  EXPECT_EQ(Settings.Rastr.Povolen, 1);
}

TEST_F(OptionsDialogTest, CancelAndEscStoreNothingAndClearOk) {
  const QString red = Bitmap("red.bmp", Qt::red);
  Settings.IkonaNul = Bitmap("old.bmp", Qt::blue);
  Open();
  testsupport::ScriptedDialogs dialogs;
  dialogs.answerFile(red);
  QTest::mouseClick(d.IconButtons[2], Qt::LeftButton);  // "&Planned"
  EXPECT_EQ(d.Images[2]->pixmap().toImage().pixelColor(4, 4), QColor(Qt::red));
  d.eJmenoSP->setText(QStringLiteral("changed.cap"));
  QTest::mouseClick(d.Button2, Qt::LeftButton);
  EXPECT_FALSE(d.Ok);
  EXPECT_NE(Settings.IkonaNul, red);
  EXPECT_NE(Settings.ParObec.kJmenoSP, QStringLiteral("changed.cap"));
  EXPECT_EQ(d.Images[2]->pixmap().toImage().pixelColor(4, 4), QColor(Qt::red));  // until refilled

  // A picture that cannot be read: "Invalid format.", the name stays chosen.
  Open();
  const QString bad = dir.filePath(QStringLiteral("bad.bmp"));
  testsupport::WriteFile(bad, "not a bitmap");
  dialogs.answerFile(bad);
  QTest::mouseClick(d.IconButtons[0], Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Invalid format."));
  dialogs.answerFile(red);
  QTest::mouseClick(d.IconButtons[2], Qt::LeftButton);
  Ok();
  EXPECT_EQ(Settings.IkonaNul, red);
  EXPECT_EQ(Settings.IkonaNormal, bad);
  EXPECT_EQ(iconRedraws, 1);

  Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.Ok);
  EXPECT_FALSE(d.isVisible());
}

TEST_F(OptionsDialogTest, SoundsOfTheFolderAndFromElsewhere) {
  const QString outside = dir.filePath(QStringLiteral("elsewhere/alarm.wav"));
  Settings.Zvuky.Sound3 = outside;
  Settings.Zvuky.Sound1 = QStringLiteral("beep.wav");
  Open();
  QStringList items;
  for (int i = 0; i < d.Zvuk->count(); ++i) items << d.Zvuk->itemText(i);
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0], QStringLiteral("None"));
  EXPECT_EQ(QSet<QString>(items.begin() + 1, items.begin() + 3),
            (QSet<QString>{QStringLiteral("beep.wav"), QStringLiteral("ding.wav")}));
  EXPECT_EQ(items[3], outside);
  EXPECT_EQ(d.Zvuk->currentText(), QStringLiteral("beep.wav"));
  d.Udalost->setCurrentIndex(2);
  EXPECT_EQ(d.Zvuk->currentText(), outside);
  // Event 1 gets "None", event 4 gets "ding.wav".
  d.Udalost->setCurrentIndex(0);
  d.Zvuk->setCurrentIndex(0);
  emit d.Zvuk->activated(0);
  d.Udalost->setCurrentIndex(3);
  const int ding = d.Zvuk->findText(QStringLiteral("ding.wav"));
  d.Zvuk->setCurrentIndex(ding);
  emit d.Zvuk->activated(ding);
  Ok();
  EXPECT_EQ(Settings.Zvuky.Sound1, QString());
  EXPECT_EQ(Settings.Zvuky.Sound3, outside);
  EXPECT_EQ(Settings.Zvuky.Sound4, QStringLiteral("ding.wav"));
  EXPECT_EQ(Settings.Zvuky.Sound5, QString());
}

TEST_F(OptionsDialogTest, RangeListsTheApnRowsAndEnterTakesOne) {
  SetCentralDbFactory([] { return std::make_unique<FakeApnDb>(); });
  Settings.ParZaradSim.kJmenoHostname = QStringLiteral("db.example");
  FakeApnDb::rows = {{QStringLiteral("1"), QStringLiteral("internet.a")},
                     {QStringLiteral("x"), QStringLiteral("b") + QString(150, u'b')},
                     {QStringLiteral("-3"), QStringLiteral("private.c")}};
  Open();
  d.PageControl1->setCurrentWidget(d.tabEvidSim);
  QTest::mouseClick(d.butVyberAPN, Qt::LeftButton);
  EXPECT_EQ(FakeApnDb::host, QStringLiteral("db.example"));
  EXPECT_EQ(FakeApnDb::usedPort, 3306);
  EXPECT_EQ(FakeApnDb::query, QStringLiteral("SELECT ID,APN FROM APN_STATE "));
  ASSERT_EQ(d.PocetAPN, 3u);
  EXPECT_EQ(d.PoleAPN[1].ID, 0u);
  EXPECT_EQ(d.PoleAPN[1].APN.size(), 100);
  EXPECT_EQ(d.PoleAPN[2].ID, 0u);
  EXPECT_TRUE(d.ListAPN->isVisible());
  EXPECT_FALSE(d.butOk->isDefault());
  QTest::keyClick(d.ListAPN, Qt::Key_Down);
  QTest::keyClick(d.ListAPN, Qt::Key_Down);
  QTest::keyClick(d.ListAPN, Qt::Key_Return);
  EXPECT_EQ(d.eAPNZarSIM->text(), QStringLiteral("private.c"));
  EXPECT_FALSE(d.ListAPN->isVisible());
  EXPECT_TRUE(d.butOk->isDefault());

  // A failed query shows the client's text and leaves the list closed.
  testsupport::ScriptedDialogs dialogs;
  FakeApnDb::queryOk = false;
  QTest::mouseClick(d.butVyberAPN, Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Table 'APN_STATE' doesn't exist"));
  EXPECT_FALSE(d.ListAPN->isVisible());
  FakeApnDb::queryOk = true;
  SetCentralDbFactory({});
}
