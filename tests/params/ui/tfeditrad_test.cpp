#include "params/ui/tfeditrad.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "controls/ui/keychar.h"
#include "params/paramformat.h"
#include "params/samplestation_test.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "support/modalanswer.h"

using namespace params;

namespace {

void whenDialogShows(std::function<void(TfEditRad *)> act) { testsupport::AnswerModal<TfEditRad>(act); }

// A part of the dialog, found by its name.
template <class W>
W *part(QWidget *d, const char *name) {
  W *w = d->findChild<W *>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

TEditPar keyParam() {
  TEditPar p;
  p.JmenoPar = QStringLiteral("AES cipher key");
  p.Popis = QStringLiteral("AES cipher key");
  p.StrInit = QStringLiteral("N/A");
  p.Format = FormatText;
  return p;
}

TEST(EditParamValue, ShowsTheDescriptionAndTakesTheTypedTextUpToItsLimit) {
  TEditPar par = keyParam();
  par.Jednotka = QStringLiteral("ms");
  QString text = QStringLiteral("  old\t");
  whenDialogShows([](TfEditRad *d) {
    EXPECT_EQ(d->objectName(), QStringLiteral("fEditRad"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit configuration"));
    EXPECT_EQ(part<QGroupBox>(d, "Hlavicka")->title(), QStringLiteral("AES cipher key [ms]"));
    EXPECT_EQ(part<QLabel>(d, "Implic")->text(), QStringLiteral("N/A ms"));
    EXPECT_EQ(part<QLineEdit>(d, "eHodnota")->text(), QStringLiteral("old"));  // without surrounding blanks
    EXPECT_EQ(d->AIdxRam, -1);
    part<QLineEdit>(d, "eHodnota")->clear();
    QTest::keyClicks(part<QLineEdit>(d, "eHodnota"), QStringLiteral("0123456789abcdefXYZ"));
    QTest::mouseClick(part<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_EQ(text, QStringLiteral("0123456789abcdef"));
}

TEST(EditParamValue, EmptyEntryIsAcceptedAndCancelOrEscKeepTheText) {
  TEditPar par = keyParam();
  QString text = QStringLiteral("key");
  whenDialogShows([](TfEditRad *d) {
    EXPECT_EQ(part<QGroupBox>(d, "Hlavicka")->title(),
              QStringLiteral("AES cipher key"));  // no unit, no brackets
    part<QLineEdit>(d, "eHodnota")->clear();
    QTest::keyClick(part<QLineEdit>(d, "eHodnota"), Qt::Key_Return);  // Enter is Ok
  });
  EXPECT_TRUE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_TRUE(text.isEmpty());

  text = QStringLiteral("key");
  whenDialogShows([](TfEditRad *d) {
    QTest::keyClicks(part<QLineEdit>(d, "eHodnota"), QStringLiteral("more"));
    QTest::mouseClick(part<QPushButton>(d, "Button2"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_EQ(text, QStringLiteral("key"));

  whenDialogShows([](TfEditRad *d) {
    QTest::keyClicks(part<QLineEdit>(d, "eHodnota"), QStringLiteral("more"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(EditParamValue(par, -1, 0, 16, text));
  EXPECT_EQ(text, QStringLiteral("key"));
}

class EditStoredValue : public paramstest::SampleModules {};

// A number of the basic block at 201, of the given kind and length.
TEditPar numberParam(quint8 format, int len) {
  TEditPar p;
  p.JmenoPar = QStringLiteral("X");
  p.Popis = QStringLiteral("Value");
  p.Format = format;
  p.Delka = quint8(len);
  p.Pozice = 201;
  p.PPozice = {TConfigBlock::Basic, 201};
  p.Min = 0;
  p.Max = 1e12;
  p.StrMin = QStringLiteral("0");
  p.StrMax = QStringLiteral("999999999999");
  return p;
}

QByteArray storedAt201(int len) {
  return QByteArray(reinterpret_cast<const char *>(BasicConfigBlock.data() + 200), len).toHex(' ');
}

// Types into the emptied value edit and presses Ok; what the edit showed
// first and what it held when Ok was pressed.
struct Typed {
  QString shown, entered;
};
Typed typeAndOk(const TEditPar &par, QString text, const QString &keys, int maxLen = 16) {
  Typed t;
  whenDialogShows([&](TfEditRad *d) {
    QLineEdit *value = part<QLineEdit>(d, "eHodnota");
    t.shown = value->text();
    value->selectAll();
    QTest::keyClick(value, Qt::Key_Delete);
    QTest::keyClicks(value, keys);
    t.entered = value->text();
    QTest::keyClick(value, Qt::Key_Return);
  });
  EXPECT_TRUE(EditParamValue(par, 1, 0, maxLen, text)) << keys.toStdString();
  return t;
}

TEST_F(EditStoredValue, NumbersAreStoredFromTheirTypedText) {
  struct Case {
    quint8 format;
    int len;
    const char *shown;  // as the grid gives it
    const char *keys;
    const char *showsAs;
    const char *bytes;
  } cases[] = {
      // Hexadecimal: filled with zeros on the left to two digits a byte.
      {zH, 2, "0001", "A", "0001", "00 0a"},
      {zH, 2, "0001", "1234", "0001", "12 34"},
      {zH, 4, "00000001", "abc", "00000001", "00 00 0a bc"},
      {zH, 1, "00", "F", "00", "0f"},
      // Long BCD: shown without its "F" padding, stored with it.
      {zBcd, 6, "12345", "12345", "12345", "12 34 5f ff ff ff"},
      {zBcd, 6, "999FFFFFFFFF", "7", "999", "7f ff ff ff ff ff"},
      // Decimals as the value shows them; more are not taken.
      {zFloat, 4, "   2.500", "2.75", "2.500", "40 30 00 00"},
      {zFloat, 4, "   2.500", "1.23456", "2.500", "3f 9d f3 b6"},
      {zD, 2, "10", "300", "10", "01 2c"},
      {zD, 2, "10", "3.5", "10", "00 23"},  // no decimals shown: the point is refused
      // A value that is no number is shown as 0.
      {zD, 2, "?", "7", "0", "00 07"},
  };
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  for (const Case &c : cases) {
    BasicConfigBlock.fill(0);
    const Typed t =
        typeAndOk(numberParam(c.format, c.len), QString::fromLatin1(c.shown), QString::fromLatin1(c.keys));
    EXPECT_EQ(t.shown, QString::fromLatin1(c.showsAs)) << c.keys;
    EXPECT_EQ(storedAt201(c.len), QByteArray(c.bytes)) << c.keys;
  }
  QLocale::setDefault(before);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(EditStoredValue, DecimalCommaLocaleShowsAndTakesACommaAndStoresThePoint) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  BasicConfigBlock.fill(0);
  const Typed t = typeAndOk(numberParam(zFloat, 4), QStringLiteral("2.5"), QStringLiteral("2,75"));
  QLocale::setDefault(before);
  EXPECT_EQ(t.shown, QStringLiteral("2,5"));
  EXPECT_EQ(t.entered, QStringLiteral("2,7"));           // one decimal, as shown
  EXPECT_EQ(storedAt201(4), QByteArray("40 2c cc cd"));  // 2.7 as a single
}

// A station's texts are Windows-1250 bytes: what the station holds is shown
// letter for letter, and typed Czech letters are stored as their bytes
// (from the code page's table: Z caron 8E, t caron 9D, s caron 9A, c caron
// E8, r caron F8).
TEST_F(EditStoredValue, TextsAreShownAndStoredAsWindows1250Bytes) {
  const TEditPar par = numberParam(zText, 8);
  BasicConfigBlock.fill(0);
  const QByteArray held = QByteArray::fromHex("03f8619a20202020");
  std::copy(held.begin(), held.end(), BasicConfigBlock.begin() + 200);
  TEditPar shownPar = par;
  QString grid;
  int width = 0;
  FormatParamValue(shownPar, grid, width);
  EXPECT_EQ(grid, QString::fromUtf16(u"\u0159a\u0161"));

  // A letter the code page lacks (Cyrillic zhe, an emoji) is refused with
  // the beep, never stored as "?".
  struct Case {
    const char16_t *keys;
    const char16_t *entered;  // the keys themselves when null
    const char *bytes;
    int beeps;
  } cases[] = {
      {u"\u0159ad", nullptr, "03 f8 61 64 20 20 20 20", 0},
      {u"Ko\u010dka", nullptr, "05 4b 6f e8 6b 61 20 20", 0},
      {u"\u017dlu\u0165ou\u010dk\u00fd", u"\u017dlu\u0165ou\u010d", "07 8e 6c 75 9d 6f 75 e8",
       0},  // cut to 7
      {u"A\u0416B", u"AB", "02 41 42 20 20 20 20 20", 1},
      {u"a\U0001F600b", u"ab", "02 61 62 20 20 20 20 20", 1},
  };
  for (const Case &c : cases) {
    const QString keys = QString::fromUtf16(c.keys);
    QString text = grid;
    QString entered;
    const int beeps = controls::BeepCount();
    whenDialogShows([&](TfEditRad *d) {
      QLineEdit *value = part<QLineEdit>(d, "eHodnota");
      EXPECT_EQ(value->text(), grid);
      value->selectAll();
      QTest::keyClick(value, Qt::Key_Delete);
      for (const char32_t ch : keys.toUcs4())
        QTest::sendKeyEvent(QTest::Click, value, Qt::Key_unknown, QString::fromUcs4(&ch, 1), {});
      entered = value->text();
      QTest::keyClick(value, Qt::Key_Return);
    });
    EXPECT_TRUE(EditParamValue(par, 1, 0, 7, text));
    EXPECT_EQ(entered, c.entered ? QString::fromUtf16(c.entered) : keys);
    EXPECT_EQ(storedAt201(8), QByteArray(c.bytes)) << entered.toStdString();
    EXPECT_EQ(controls::BeepCount() - beeps, c.beeps) << entered.toStdString();
    std::copy(held.begin(), held.end(), BasicConfigBlock.begin() + 200);
  }
}

TEST_F(EditStoredValue, OutOfRangeKeepsTheDialogOpenUntilAValueFits) {
  BasicConfigBlock[ModuleTypeIdByte - 1] = 24;
  int file = 0;
  QString name;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 24, file, true));
  const TEditPar *gap = FindParam(file, QStringLiteral("MEZERACOM1"));  // 0..5000, two bytes at 105
  ASSERT_NE(gap, nullptr);
  QString text = QStringLiteral("10");
  bool stayedOpen = false;
  whenDialogShows([&](TfEditRad *d) {
    QLineEdit *value = part<QLineEdit>(d, "eHodnota");
    value->clear();
    QTest::keyClicks(value, QStringLiteral("6000"));
    QTest::mouseClick(part<QPushButton>(d, "Button1"), Qt::LeftButton);
    stayedOpen = d->isVisible();
    EXPECT_EQ(BasicConfigBlock[104], 0);  // nothing stored
    EXPECT_EQ(BasicConfigBlock[105], 0);
    value->clear();
    QTest::keyClicks(value, QStringLiteral("4000"));
    QTest::mouseClick(part<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditParamValue(*gap, file, 0, 8, text));
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Valid range is 0..5000"));
  EXPECT_EQ(BasicConfigBlock[104], 4000 >> 8);
  EXPECT_EQ(BasicConfigBlock[105], 4000 & 0xFF);
}

// A value the parameter's bytes cannot hold, or hex digits that are none,
// keep the dialog open and store nothing: never wrapped nor cut.
TEST_F(EditStoredValue, ValuesTheBytesCannotHoldAreRefused) {
  struct Case {
    quint8 format;
    int len;
    const char *keys;
  } cases[] = {{zD, 2, "70000"}, {zD, 1, "256"}, {zH, 2, "12345"}, {zH, 2, "XYZ"}, {zH, 1, "G"}};
  for (const Case &c : cases) {
    BasicConfigBlock.fill(0);
    QString text = QStringLiteral("0");
    bool stayedOpen = false;
    whenDialogShows([&](TfEditRad *d) {
      QLineEdit *value = part<QLineEdit>(d, "eHodnota");
      value->selectAll();
      QTest::keyClick(value, Qt::Key_Delete);
      QTest::keyClicks(value, QString::fromLatin1(c.keys));
      QTest::keyClick(value, Qt::Key_Return);
      stayedOpen = d->isVisible();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditParamValue(numberParam(c.format, c.len), 1, 0, 16, text)) << c.keys;
    EXPECT_TRUE(stayedOpen) << c.keys;
    EXPECT_EQ(storedAt201(c.len), QByteArray(c.len == 1 ? "00" : "00 00")) << c.keys;
  }
}

// A key a number or an address cannot take is not dropped without a sign.
TEST_F(EditStoredValue, KeysANumberCannotTakeBeep) {
  struct Case {
    quint8 format;
    int len;
    const char *keys, *entered;
  } cases[] = {{zD, 2, "3.5", "35"}, {zBcd, 6, "12A4", "124"}, {zD, 2, "1x", "1"}};
  for (const Case &c : cases) {
    const int beeps = controls::BeepCount();
    const Typed t =
        typeAndOk(numberParam(c.format, c.len), QStringLiteral("10"), QString::fromLatin1(c.keys));
    EXPECT_EQ(t.entered, QString::fromLatin1(c.entered)) << c.keys;
    EXPECT_EQ(controls::BeepCount(), beeps + 1) << c.keys;
  }
}

TEST_F(EditStoredValue, AddressIsShownThreeDigitsAPartAndStoredAsTyped) {
  BasicConfigBlock[ModuleTypeIdByte - 1] = 6;
  int file = 0;
  QString name;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 6, file, true));
  const TEditPar *ip = FindParam(file, QStringLiteral("IPADR"));  // four bytes at 11 of the extended block
  ASSERT_NE(ip, nullptr);
  QString text = QStringLiteral("192.168.1.5");
  QString shown;
  whenDialogShows([&](TfEditRad *d) {
    QLineEdit *value = part<QLineEdit>(d, "eHodnota");
    shown = value->text();
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("010002003004"));
    QTest::mouseClick(part<QPushButton>(d, "Button1"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditParamValue(*ip, file, 0, 15, text));
  EXPECT_EQ(shown, QStringLiteral("192.168.001.005"));
  EXPECT_EQ(text, QStringLiteral("010.002.003.004"));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(ExtendedConfigBlock.data() + ip->Pozice - 1), 4),
            QByteArray::fromHex("0a020304"));
}

}  // namespace
