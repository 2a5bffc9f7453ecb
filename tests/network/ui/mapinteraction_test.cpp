#include "network/ui/mapinteraction.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStaticText>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <random>

#include "controls/ui/tlinecontainer.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "core/ui/tfnastav.h"
#include "link/linkstate.h"
#include "link/linkviewimpl.h"
#include "network/bulkdownload.h"
#include "network/dbarchive.h"
#include "network/linkmatrix.h"
#include "network/networkfiles.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/linklayer.h"
#include "network/ui/networkfiles.h"
#include "network/ui/smalldialogs.h"
#include "network/ui/stationlayer.h"
#include "network/ui/tfdialkab.h"
#include "network/ui/tfhleddbf.h"
#include "network/ui/tfstazpar.h"
#include "network/ui/vybsit.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using namespace network;
using testnet::Ias;
using testnet::Station;
using testnet::Tok;
using testsupport::S;

namespace {

// The radio and cable network on the map.
class MapTest : public kestuntest::NetworkWindowTest {
 protected:
  void SetUp() override {
    NetworkWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        WriteNetworkAndSettings(S("Map.DBR"), kestuntest::RadioAndCableNetwork(),
                                S("AdresarKONFIG=") + qxtest::SourcePath("/data/config\n")));
    ASSERT_NO_FATAL_FAILURE(StartWindow(w));
    ASSERT_TRUE(w->NetworkOpen());
    map = w->Interaction();
    content = w->Cont()->Content();
  }
  void TearDown() override {
    w.reset();
    TNetworkFiles::SetOpenParamsFromDatabase({});
    NetworkWindowTest::TearDown();
  }
  QPoint Centre(int n) const { return map->StationPixelNow(n); }
  QString Posun(int record) {
    TDBXML db;
    db.SetTableName(net);
    db.SetActive(true);
    db.First();
    db.MoveBy(record - 1);
    return GetStationField(db, "POSUN");
  }
  // The field in the open network, as written.
  QString PosunOpen(int record) {
    Dbf1.First();
    Dbf1.MoveBy(record - 1);
    return GetStationField(Dbf1, "POSUN");
  }
  void ChooseFunction(int id) {
    auto *functions = w->findChild<QComboBox *>(S("CSeznamFunkci"));
    const int i = functions->findData(id);
    ASSERT_GE(i, 0);
    functions->setCurrentIndex(i);
  }
  QAction *Action(const char *name) { return w->findChild<QAction *>(QString::fromLatin1(name)); }

  std::unique_ptr<TKestun> w;
  TMapInteraction *map = nullptr;
  QWidget *content = nullptr;
};

TEST_F(MapTest, ClicksMakeStationsCurrentAndCtrlClicksSelect) {
  auto selected = [] {
    QList<int> s;
    for (int n = 1; n <= Stations().Count(); ++n)
      if (Stations().Station(n).Selected) s.append(n);
    return s;
  };
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 2);
  QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);  // another station: no flag stays
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 3);
  EXPECT_EQ(selected(), QList<int>{});
  QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);  // the current one again
  EXPECT_EQ(selected(), QList<int>{3});
  QTest::mouseClick(w->StationIcon(3), Qt::LeftButton, Qt::ControlModifier);  // the only one stays
  EXPECT_EQ(selected(), QList<int>{3});
  QTest::mouseClick(w->StationIcon(5), Qt::LeftButton, Qt::ControlModifier);
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(selected(), (QList<int>{1, 3, 5}));
  QTest::mouseClick(w->StationIcon(5), Qt::LeftButton,
                    Qt::ControlModifier);  // unselect: lowest other current
  EXPECT_EQ(selected(), (QList<int>{1, 3}));
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 1);
  EXPECT_EQ(w->findChild<QComboBox *>(S("ZaklPopis"))->currentIndex(), 0);
}

// Another station made current, whichever way, leaves no station selected
// from before: "From selected" of a bulk function would otherwise run over
// stations the map no longer shows as chosen.
TEST_F(MapTest, EveryWayOfChoosingAnotherStationEndsTheSelection) {
  testsupport::ViewsRemovedAtEnd views;
  InstallStationTablesView();  // the search window reads the network through it
  auto selected = [] {
    QList<int> s;
    for (int n = 1; n <= Stations().Count(); ++n)
      if (Stations().Station(n).Selected) s.append(n);
    return s;
  };
  auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
  auto *number = w->findChild<QLineEdit *>(S("ModifikovanyObjekt"));
  struct Way {
    const char *name;
    std::function<void()> chooseStation5;
  } ways[] = {
      {"station combo",
       [&] {
         combo->setFocus();
         QTest::keyClick(combo, Qt::Key_Down);  // from station 3 to 4, then 5
         QTest::keyClick(combo, Qt::Key_Down);
       }},
      {"number edit",
       [&] {
         number->setFocus();
         number->selectAll();
         QTest::keyClicks(number, S("5"));
       }},
      {"typed address",
       [&] {
         combo->setFocus();
         QTest::keyClick(combo, Qt::Key_5);
         for (int i = 0; i < 16; ++i) w->ProcLogAdr();
       }},
      {"station search",
       [&] {
         testsupport::AnswerModal<TfHledDbf>([](TfHledDbf *d) {
           auto *name = d->findChild<QLineEdit *>(S("eNazev"));
           name->setFocus();
           QTest::keyClicks(name, S("Epsilon"));
           QTest::mouseClick(d->findChild<QPushButton *>(S("butHledat")), Qt::LeftButton);
         });
         Action("MenuHledatStanici")->trigger();
       }},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
    QTest::mouseClick(w->StationIcon(3), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(selected(), (QList<int>{1, 3}));
    ASSERT_EQ(StationTables.ModifikovanyObjekt, 3);
    way.chooseStation5();
    EXPECT_EQ(StationTables.ModifikovanyObjekt, 5);
    EXPECT_EQ(combo->currentIndex(), 4);
    EXPECT_EQ(selected(), QList<int>{});
    EXPECT_EQ(w->StationLayer()->Station(1).Shape, 1) << "drawn as not selected";
  }
}

// The search window keeps what the user typed and chose: with "From next
// item" a second search from the menu finds the next station that matches.
TEST_F(MapTest, SearchingAgainFromTheNextItemFindsTheNextMatch) {
  InstallStationTablesView();  // as the program's start does
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  testsupport::AnswerModal<TfHledDbf>([](TfHledDbf *d) {
    auto *name = d->findChild<QLineEdit *>(S("eNazev"));
    name->setFocus();
    QTest::keyClicks(name, S("ta"));
    // On its circle: the button takes clicks on its circle and caption only.
    auto *next = d->findChild<QRadioButton *>(S("VyberOd1"));
    QTest::mouseClick(next, Qt::LeftButton, {}, QPoint(8, next->height() / 2));
    ASSERT_TRUE(next->isChecked());
    QTest::mouseClick(d->findChild<QPushButton *>(S("butHledat")), Qt::LeftButton);
  });
  Action("MenuHledatStanici")->trigger();
  ASSERT_EQ(StationTables.ModifikovanyObjekt, 2) << "Beta";
  QString shown;
  testsupport::AnswerModal<TfHledDbf>([&](TfHledDbf *d) {
    shown = d->findChild<QLineEdit *>(S("eNazev"))->text();
    QTest::mouseClick(d->findChild<QPushButton *>(S("butHledat")), Qt::LeftButton);
    if (d->isVisible()) QTest::mouseClick(d->findChild<QPushButton *>(S("butStorno")), Qt::LeftButton);
  });
  Action("MenuHledatStanici")->trigger();
  EXPECT_EQ(shown, S("ta"));
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 4) << "Delta";
}

// Every way out of the search window keeps the station the user chose
// since; the window lives on with the station of its last search.
TEST_F(MapTest, LeavingTheSearchWindowChoosesNoStation) {
  InstallStationTablesView();  // as the program's start does
  testsupport::AnswerModal<TfHledDbf>([](TfHledDbf *d) {
    auto *name = d->findChild<QLineEdit *>(S("eNazev"));
    name->setFocus();
    QTest::keyClicks(name, S("Delta"));
    QTest::mouseClick(d->findChild<QPushButton *>(S("butHledat")), Qt::LeftButton);
  });
  Action("MenuHledatStanici")->trigger();
  ASSERT_EQ(StationTables.ModifikovanyObjekt, 4);
  const std::pair<const char *, std::function<void(TfHledDbf *)>> ways[] = {
      {"Esc", [](TfHledDbf *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); }},
      {"close box", [](TfHledDbf *d) { d->close(); }},
      {"Cancel",
       [](TfHledDbf *d) { QTest::mouseClick(d->findChild<QPushButton *>(S("butStorno")), Qt::LeftButton); }},
  };
  for (const auto &way : ways) {
    SCOPED_TRACE(way.first);
    const auto &leave = way.second;
    QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
    ASSERT_EQ(StationTables.ModifikovanyObjekt, 2);
    testsupport::AnswerModal<TfHledDbf>([&leave](TfHledDbf *d) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
      leave(d);
    });
    Action("MenuHledatStanici")->trigger();
    EXPECT_EQ(StationTables.ModifikovanyObjekt, 2);
  }
}

// The canvas draws the stations; where one is drawn, the canvas answers for
// it: clicks on its icon or label, the hint, the station popup.
TEST_F(MapTest, CanvasDrawsTheStationsAndAnswersForThem) {
  EXPECT_TRUE(
      content->findChildren<QLabel *>(QRegularExpression(S("^(ObrazStanice|LabelStanice)"))).isEmpty())
      << "no widget per station";
  TStationLayer *layer = w->StationLayer();
  ASSERT_EQ(layer->Count(), 5);
  EXPECT_EQ(layer->StationAt(Centre(4)), 4);
  EXPECT_EQ(layer->StationAt({-5, -5}), 0);
  QTest::mouseClick(content, Qt::LeftButton, {}, Centre(4));
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 4);
  QTest::mouseClick(content, Qt::LeftButton, {}, layer->Station(3).LabelRect().center());
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 3);
  EXPECT_EQ(layer->Station(3).Shape, 2) << "current";

  QHelpEvent help(QEvent::ToolTip, Centre(1), content->mapToGlobal(Centre(1)));
  QApplication::sendEvent(content, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), S("Alpha (A,SN=11)"));
  QToolTip::hideText();

  QContextMenuEvent menu(QContextMenuEvent::Mouse, Centre(2), content->mapToGlobal(Centre(2)));
  QApplication::sendEvent(content, &menu);
  EXPECT_TRUE(map->MenuStanice()->isVisible());
  EXPECT_FALSE(map->MenuPlocha()->isVisible());
  map->MenuStanice()->hide();

  // A double click starts the selected function on that station (which
  // is not connected here).
  ChooseFunction(1);
  QTest::mouseDClick(content, Qt::LeftButton, {}, Centre(5));
  QTest::mouseRelease(content, Qt::LeftButton, {}, Centre(5));
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 5);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, S("Station is not connected."));
}

// A label's box is measured when first needed, from the layout that is
// drawn: it must be the box a full layout of the text gives, whatever the
// text, a last letter that reaches past its advance (K, ť) included.
TEST(StationLayerLabels, BoxesAreThoseOfAFullLayout) {
  QWidget canvas;
  canvas.resize(400, 300);
  TStationLayer layer(&canvas);
  QFont font = canvas.font();
  font.setPointSize(8);
  const QFontMetrics full(font);
  QStringList texts = {
      S("S1"),           S("IA:1,22,333"),  S("W.A.M."),  S("fi ff Tj"),   S("a b"),
      S(" lead"),        S("&x"),           S("a\tb"),    S("two\nlines"), S("\u0160\u0165\u011b\u017e"),
      S("\u2020\u20ac"), S("\u05d0\u05d1"), S("x\u0301"), S("-------"),    S("IA:---")};
  // Last letters that reach past their advance.
  texts << S("K") << S("SO\u0165") << S("IA:7,K");
  layer.SetCount(int(texts.size()));
  for (int i = 0; i < texts.size(); ++i) {
    layer.SetLabelText(i + 1, texts[i]);
    layer.SetLabelPos(i + 1, QPoint(3, 4 + i));
  }
  for (int i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].toStdString());
    EXPECT_EQ(layer.Station(i + 1).LabelRect(), QRect(QPoint(3, 4 + i), full.size(0, texts[i])));
  }
  // A new text is measured anew, and a text that comes back (Space shows
  // the addresses, its release the shortcuts) is measured and drawn as a
  // label that always had it; no text, no box.
  auto drawn = [&](TStationLayer &l) {
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    l.PaintIcons(p, image.rect());
    return image;
  };
  layer.SetLabelVisible(1, true);
  for (const QString &text : {S("S1000"), S("IA:7"), S("S1000"), S("IA:7"), S("S1")}) {
    SCOPED_TRACE(text.toStdString());
    layer.SetLabelText(1, text);
    EXPECT_EQ(layer.Station(1).LabelSize(), full.size(0, text));
    QWidget other;
    TStationLayer fresh(&other);
    fresh.SetCount(1);
    fresh.SetLabelText(1, text);
    fresh.SetLabelPos(1, QPoint(3, 4));
    fresh.SetLabelVisible(1, true);
    EXPECT_EQ(drawn(layer), drawn(fresh));
  }
  layer.SetLabelText(1, QString());
  EXPECT_TRUE(layer.Station(1).LabelSize().isEmpty());
}

// Each label is drawn as the full layout of its text draws it, on its box,
// whatever the text: plain shortcuts and addresses, pairs that kern or join
// (AV, To, fi), letters of other fonts and scripts, and a run of random
// Latin-1 texts.
TEST(StationLayerLabels, AreDrawnAsTheFullLayoutDrawsThem) {
  QWidget canvas;
  QFont font = canvas.font();
  font.setPointSize(8);
  const QFontMetrics full(font);
  QStringList texts = {S("S1"),  S("S4000"), S("ST01"), S("IA:1,22,333"), S("AV"),  S("To"),  S("Wa.y"),
                       S("fi"),  S("ff"),    S("LT'"),  S("r."),          S("f)j"), S("K"),   S("W.A.M"),
                       S("a b"), S("x-y_z"), S("äöü©"), S("¿Q¿"),         S("Šť"),  S("SOť"), S("אב"),
                       S("x́")};
  std::mt19937 random(7);
  for (int i = 0; i < 600; ++i) {
    QString t;
    for (int k = int(random() % 8) + 1; k > 0; --k) {
      const int c = int(random() % 190) + 0x21;  // printable ASCII, then Latin-1
      t += QChar(c < 0x7F ? c : c + 0x22);
    }
    texts << t;
  }
  TStationLayer layer(&canvas);
  layer.SetCount(1);
  layer.SetLabelVisible(1, true);
  layer.SetLabelPos(1, QPoint(3, 4));
  layer.SetLabelColours(1, Qt::red, Qt::yellow);
  for (const QString &text : texts) {
    SCOPED_TRACE(text.toStdString());
    layer.SetLabelText(1, text);
    const QRect box = layer.Station(1).LabelRect();
    ASSERT_EQ(box, QRect(QPoint(3, 4), full.size(0, text)));
    QImage drawn(100, 30, QImage::Format_ARGB32_Premultiplied), expected = drawn;
    drawn.fill(Qt::white);
    expected.fill(Qt::white);
    {
      QPainter p(&drawn);
      layer.PaintIcons(p, drawn.rect());
    }
    QPainter p(&expected);
    p.setFont(font);
    p.fillRect(box, Qt::red);
    p.setPen(QColor(Qt::yellow));
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), font);
    p.drawStaticText(QPointF(3, 4), laid);
    p.end();
    ASSERT_EQ(drawn, expected);
  }
}

// Where stations crowd, the labels and icons hidden under later labels are
// left out; the map looks as if each station were drawn in turn, icon then
// label, whatever part of it is painted, and whichever way later stations
// lie from earlier ones (to the right and below, or to the left and above).
TEST(StationLayerLabels, CrowdedStationsLookAsIfEachWereDrawnInTurn) {
  QWidget canvas;
  QFont font = canvas.font();
  font.setPointSize(8);
  QPixmap icon(9, 12);
  icon.fill(Qt::blue);
  {
    QPainter p(&icon);
    p.fillRect(2, 3, 4, 5, Qt::green);
  }
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards);
    TStationLayer layer(&canvas);
    const int count = 600;
    layer.SetCount(count);
    std::mt19937 random(11);
    const QStringList words = {S("S"), S("IA:"), S("Wy"), S("AV"), S("Šť"), S("fj"), S("é"), S("7")};
    for (int n = 1; n <= count; ++n) {
      // Closer than a label is wide or tall, a little off a grid.
      const int place = backwards ? count - n : n - 1;
      const QPoint at(4 + place % 30 * 9 + int(random() % 3), 4 + place / 30 * 11 + int(random() % 3));
      layer.SetIconRect(n, QRect(at, icon.size()));
      if (n % 3) layer.SetPicture(n, icon, 1);
      layer.SetIconVisible(n, n % 7 != 0);
      layer.SetLabelText(n, words[int(random() % words.size())] + QString::number(n));
      layer.SetLabelPos(n, at + QPoint(int(random() % 5), 6));
      layer.SetLabelVisible(n, n % 11 != 0);
      const QColor background = n % 13 == 0 ? QColor(0, 0, 255, 90)
                                : n % 2     ? QColor(Qt::white)
                                            : QColor(Qt::red);
      layer.SetLabelColours(n, background, n % 2 ? QColor(Qt::black) : QColor(Qt::yellow));
    }
    for (const QRect &part : {QRect(0, 0, 300, 260), QRect(37, 51, 120, 77)}) {
      SCOPED_TRACE(part.x());
      QImage drawn(300, 260, QImage::Format_ARGB32_Premultiplied), expected = drawn;
      drawn.fill(Qt::lightGray);
      expected.fill(Qt::lightGray);
      {
        QPainter p(&drawn);
        p.setClipRect(part);
        layer.PaintIcons(p, part);
      }
      QPainter p(&expected);
      p.setClipRect(part);
      p.setFont(font);
      for (int n = 1; n <= count; ++n) {
        const TMapStationView &s = layer.Station(n);
        if (s.IconVisible && s.HasPicture) p.drawPixmap(s.Icon.topLeft(), s.Picture);
        if (!s.LabelVisible) continue;
        p.fillRect(s.LabelRect(), s.LabelBg);
        p.setPen(s.LabelFg);
        QStaticText laid(s.LabelText);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        p.drawStaticText(s.LabelPos, laid);
      }
      p.end();
      EXPECT_EQ(drawn, expected);
    }
  }
}

TEST_F(MapTest, MovingAStationByAQuarterOfTheMapStoresItsShift) {
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  const QPoint start = Centre(2);
  const int quarter = w->findChild<QLabel *>(S("Image1"))->width() / 4;
  // Esc puts it back and stores nothing.
  Action("stMove")->trigger();
  QTest::mouseMove(content, start + QPoint(40, 40));
  EXPECT_EQ(Centre(2), start + QPoint(40, 40));
  EXPECT_FALSE(w->findChild<QComboBox *>(S("ZaklPopis"))->isEnabled());
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_EQ(Centre(2), start);
  EXPECT_EQ(map->MapMouseMode, mmNormal);
  EXPECT_TRUE(Posun(2).isEmpty());

  Action("stMove")->trigger();
  const QPoint target = start + QPoint(quarter, 0);
  QTest::mouseMove(content, target);
  QTest::mouseClick(content, Qt::LeftButton, {}, target);
  EXPECT_EQ(map->MapMouseMode, mmNormal);
  EXPECT_EQ(Centre(2), target);
  EXPECT_EQ(PosunOpen(2), S(" 250/   0"));
  EXPECT_EQ(Posun(2), S(" 250/   0"));  // read back as written
  EXPECT_EQ(Stations().Station(2).ShiftX, 250);
  EXPECT_TRUE(w->StationIcon(1)->isEnabled());
  EXPECT_TRUE(w->findChild<QComboBox *>(S("ZaklPopis"))->isEnabled());

  Action("stVratit")->trigger();  // "Restore" puts it back and stores zeros
  EXPECT_EQ(Centre(2), start);
  EXPECT_EQ(PosunOpen(2), S("   0/   0"));
}

// The closed station combo shows its row in the columns of its list: the
// name stands beside the shortcut.
TEST_F(MapTest, ClosedStationComboShowsTheNameBesideTheShortcut) {
  auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
  ASSERT_EQ(combo->currentIndex(), 0);
  ASSERT_EQ(Stations().Station(1).ComboRow().section(u'\t', 1, 1), S("Alpha"));
  auto ink = [combo](int from, int to) {
    const QImage face = combo->grab().toImage();
    int n = 0;
    for (int y = 0; y < face.height(); ++y)
      for (int x = from; x < to; ++x) n += qGray(face.pixel(x, y)) < 100;
    return n;
  };
  EXPECT_GT(ink(60, 300), 0) << "the name's column";
  Stations().Update(1, [](TStationRecord &r) { r.SetComboRow(S("A\t\t1")); });
  EXPECT_EQ(ink(60, 300), 0) << "no name, nothing there";
}

// A typed station stays on the map through a change of scale, in its place
// at the new scale, and stays the current station.
TEST_F(MapTest, ScaleChangeKeepsTheTypedStation) {
  map->ZpracujStaniciLog(99);
  ASSERT_EQ(Stations().Count(), 6);
  const QPoint before = Centre(6);
  auto *scale = w->findChild<QComboBox *>(S("Velikost"));
  ASSERT_EQ(scale->itemText(4), S("150%"));
  scale->setCurrentIndex(4);
  ASSERT_EQ(Stations().Count(), 6);
  EXPECT_TRUE(w->TempStationConnected());
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 6);
  EXPECT_LE((Centre(6) - before * 1.5).manhattanLength(), 2);
  EXPECT_EQ(w->StationLayer()->Station(6).Shape, 4) << "current, no serial number";
}

// The closed scale combo steps with the arrow keys as any combo does, and
// the map follows; a typed character changes nothing.
TEST_F(MapTest, ScaleComboStepsWithArrowsAndIgnoresTypedKeys) {
  auto *scale = w->findChild<QComboBox *>(S("Velikost"));
  ASSERT_EQ(scale->currentText(), S("100%"));
  // A click opens its list and Esc closes it: the focus stays on the combo.
  w->activateWindow();
  QTest::mouseClick(scale, Qt::LeftButton);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return scale->view()->isVisible(); }));
  QTest::keyClick(scale->view(), Qt::Key_Escape);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !scale->view()->isVisible(); }));
  ASSERT_EQ(QApplication::focusWidget(), scale);
  const QPoint at100 = Centre(1);

  for (const char *typed : {"1", "7", "u", " "}) {
    QTest::keyClicks(scale, QString::fromLatin1(typed));
    EXPECT_EQ(scale->currentText(), S("100%")) << typed;
  }
  QTest::keyClick(scale, Qt::Key_Down);
  EXPECT_EQ(scale->currentText(), S("150%"));
  EXPECT_DOUBLE_EQ(map->MapScale, 1.5);
  EXPECT_LE((Centre(1) - at100 * 1.5).manhattanLength(), 2) << "the icons follow the scale";
  QTest::keyClick(scale, Qt::Key_Up);
  QTest::keyClick(scale, Qt::Key_Up);
  EXPECT_EQ(scale->currentText(), S("70%"));
  EXPECT_DOUBLE_EQ(map->MapScale, 0.7);
  EXPECT_FALSE(scale->view()->isVisible());
}

TEST_F(MapTest, RestoreAllStationsWritesZeroShiftsEverywhere) {
  map->PopupAt({10, 10});
  ASSERT_TRUE(Action("MNavratVsech")->isEnabled());
  Action("MNavratVsech")->trigger();
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(PosunOpen(n), S(" 000/ 000")) << n;
  EXPECT_EQ(Posun(5), S(" 000/ 000"));  // saved, and read back as written
}

// At a scale that needs scroll bars, "Restore all station" lays the map out
// for the whole canvas as at 100 %: the map keeps its size and every icon
// its place.
TEST_F(MapTest, RestoreAllAtALargerScaleKeepsTheMapAndItsIcons) {
  map->PopupAt({10, 10});
  Action("MNavratVsech")->trigger();  // no shifts from here on
  const QSize at100 = content->size();
  auto *scale = w->findChild<QComboBox *>(S("Velikost"));
  scale->setCurrentIndex(4);  // 150%
  ASSERT_TRUE(w->Cont()->horizontalScrollBar()->isVisible() || w->Cont()->verticalScrollBar()->isVisible());
  const QSize at150 = content->size();
  EXPECT_LE(std::abs(at150.width() - at100.width() * 3 / 2), 1);
  EXPECT_LE(std::abs(at150.height() - at100.height() * 3 / 2), 1);
  std::vector<QPoint> before;
  for (int n = 1; n <= 5; ++n) before.push_back(Centre(n));

  map->PopupAt({10, 10});
  Action("MNavratVsech")->trigger();
  EXPECT_EQ(scale->currentIndex(), 4);
  EXPECT_EQ(content->size(), at150);
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Centre(n), before[size_t(n - 1)]) << "station " << n;
  scale->setCurrentIndex(ScaleItem100);
  EXPECT_EQ(content->size(), at100);
}

// Whatever places the stations anew keeps the scale the combo shows and the
// part of the map the view shows: each station stands where that scale puts
// it, and the view's corner on the same point of the map.
TEST_F(MapTest, PlacingTheMapAnewKeepsTheShownScaleAndView) {
  auto *scale = w->findChild<QComboBox *>(S("Velikost"));
  QScrollBar *h = w->Cont()->horizontalScrollBar();
  QScrollBar *v = w->Cont()->verticalScrollBar();
  const auto cornerShare = [&] {
    return QPointF(double(h->value()) / content->width(), double(v->value()) / content->height());
  };
  int grid = core::Settings.Rastr.x;
  const std::pair<const char *, std::function<void()>> entries[] = {
      {"map popup, Restore all station",
       [&] {
         map->PopupAt({10, 10});
         Action("MNavratVsech")->trigger();
       }},
      {"Program > Properties with another grid",
       [&] {
         testsupport::AnswerModal<core::TfNastav>([&](core::TfNastav *d) {
           auto *edit = d->findChild<QLineEdit *>(S("eRastrX"));
           ASSERT_NE(edit, nullptr);
           QTest::mouseClick(edit, Qt::LeftButton);
           edit->selectAll();
           QTest::keyClicks(edit, QString::number(++grid));
           QTest::mouseClick(d->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
         });
         w->menuCinnostProgAction->trigger();
         ASSERT_EQ(core::Settings.Rastr.x, grid);
       }},
  };
  for (const int item : {2, 4}) {
    for (const auto &[what, run] : entries) {
      SCOPED_TRACE(std::string(what) + " at " + scale->itemText(item).toStdString());
      scale->setCurrentIndex(ScaleItem100);
      scale->setCurrentIndex(item);
      const double s = ScaleTable[size_t(item)];
      h->setValue(h->maximum() / 2);
      v->setValue(v->maximum() / 3);
      const QPointF before = cornerShare();
      run();
      EXPECT_EQ(scale->currentIndex(), item);
      EXPECT_EQ(map->MapScale, s);
      for (int n = 1; n <= 5; ++n)
        EXPECT_LE((Centre(n) - w->StationPixel(n - 1) * s).manhattanLength(), 2) << "station " << n;
      const QPointF after = cornerShare();
      EXPECT_NEAR(after.x(), before.x(), 0.005);
      EXPECT_NEAR(after.y(), before.y(), 0.005);
    }
  }
}

// A window of another size places the map anew at the same scale; the view
// stays on the part of the map it showed, its corner on the same map point.
TEST_F(MapTest, ResizedWindowKeepsTheScaleAndThePartOfTheMapInView) {
  auto *scale = w->findChild<QComboBox *>(S("Velikost"));
  QScrollBar *h = w->Cont()->horizontalScrollBar();
  QScrollBar *v = w->Cont()->verticalScrollBar();
  const auto cornerShare = [&] {
    return QPointF(double(h->value()) / content->width(), double(v->value()) / content->height());
  };
  scale->setCurrentIndex(4);  // 150%
  const double s = map->MapScale;
  ASSERT_EQ(s, 1.5);
  for (const QSize size : {QSize(1300, 760), QSize(1100, 600), QSize(1200, 720)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    h->setValue(h->maximum() * 2 / 3);
    v->setValue(v->maximum() / 2);
    ASSERT_GT(h->value(), 0);
    ASSERT_GT(v->value(), 0);
    const QPointF before = cornerShare();
    w->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->size() == size; })) << w->width() << "x" << w->height();
    EXPECT_EQ(scale->currentIndex(), 4);
    EXPECT_EQ(map->MapScale, s);
    EXPECT_LE((Centre(1) - w->StationPixel(0) * s).manhattanLength(), 2);
    const QPointF after = cornerShare();
    EXPECT_NEAR(after.x(), before.x(), 0.005);
    EXPECT_NEAR(after.y(), before.y(), 0.005);
  }
}

TEST_F(MapTest, AddressingComboSwitchesTheAddressingKind) {
  auto *kind = w->findChild<QComboBox *>(S("CDruhAdr"));
  QTest::mouseDClick(kind, Qt::LeftButton);
  EXPECT_EQ(core::Settings.DruhAdresovani, core::Uni);
  EXPECT_EQ(kind->currentIndex(), 1);
  QTest::mouseDClick(kind, Qt::LeftButton);
  EXPECT_NE(core::Settings.DruhAdresovani, core::Uni);
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  EXPECT_EQ(w->findChild<QComboBox *>(S("ZaklPopis"))->toolTip(),
            S("Shortcut:B, NameBeta, Modem Interface address (IA):2"));
}

// The mouse position shows both coordinates with their labels, whole.
TEST_F(MapTest, MousePositionFitsItsField) {
  QTest::mouseMove(content, {60, 60});
  auto *panel = w->findChild<QLabel *>(S("StatusPanel0"));
  ASSERT_NE(panel, nullptr);
  const QString text = panel->text();
  ASSERT_TRUE(text.contains(S("lat ")) && text.endsWith(S("lon "))) << text.toStdString();
  EXPECT_LE(panel->fontMetrics().horizontalAdvance(text), panel->contentsRect().width())
      << text.toStdString();
}

TEST_F(MapTest, ZoomRectangleFillsTheViewAndDragsPanOnlyWhenZoomed) {
  QScrollBar *h = w->Cont()->horizontalScrollBar();
  // At 100% a drag on the empty canvas does nothing.
  QTest::mousePress(content, Qt::LeftButton, {}, {5, 5});
  QTest::mouseMove(content, {60, 60});
  QTest::mouseRelease(content, Qt::LeftButton, {}, {60, 60});
  EXPECT_EQ(map->MapMouseMode, mmNormal);
  EXPECT_EQ(h->value(), 0);

  const QSize view = w->Cont()->viewport()->size();
  const QPoint a(300, 200), b(500, 260);  // wide: its width fills the view
  const QPoint centre = (a + b) / 2;
  map->PopupAt(a);
  ASSERT_TRUE(Action("Oblast1")->isEnabled());
  Action("Oblast1")->trigger();
  QTest::mousePress(content, Qt::LeftButton, {}, a);
  QTest::mouseMove(content, b);
  QTest::mouseRelease(content, Qt::LeftButton, {}, b);
  EXPECT_EQ(map->MapMouseMode, mmNormal);
  const double s = map->MapScale;
  EXPECT_NEAR(s, double(view.width()) / 200, 0.01);
  EXPECT_EQ(w->findChild<QComboBox *>(S("Velikost"))->currentText(), S("User"));
  // The rectangle's centre is the centre of the view across, its top the view's top.
  const QPoint inView = QPoint(int(centre.x() * s), int(centre.y() * s)) -
                        QPoint(h->value(), w->Cont()->verticalScrollBar()->value());
  EXPECT_NEAR(inView.x(), view.width() / 2, 2);
  EXPECT_NEAR(inView.y(), int((centre.y() - a.y()) * s), 2);
  // Icons follow the scale, and the lines the icons.
  EXPECT_NEAR(Centre(1).x(), w->StationPixel(0).x() * s, 1);
  const network::TMapLine *ab = w->LinkLine(S("spoj00010002"));
  ASSERT_NE(ab, nullptr);
  auto centreOf = [](QWidget *icon) {
    const QRect r = icon->geometry();
    return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2);
  };
  EXPECT_EQ(ab->P1, centreOf(w->StationIcon(1)));
  EXPECT_EQ(ab->P2, centreOf(w->StationIcon(2)));

  // Zoomed, a drag pans.
  const int before = h->value();
  QTest::mousePress(w->Cont()->viewport(), Qt::LeftButton, {}, {200, 200});
  EXPECT_EQ(map->MapMouseMode, mmPan);
  QTest::mouseMove(w->Cont()->viewport(), {150, 200});
  QTest::mouseRelease(w->Cont()->viewport(), Qt::LeftButton, {}, {150, 200});
  EXPECT_EQ(h->value(), before + 50);
  EXPECT_EQ(map->MapMouseMode, mmNormal);

  // Back at 100% the view keeps its centre and the icons their places.
  w->findChild<QComboBox *>(S("Velikost"))->setCurrentIndex(ScaleItem100);
  EXPECT_EQ(map->MapScale, 1.0);
  EXPECT_EQ(Centre(1), w->StationPixel(0));
  EXPECT_EQ(ab->P1, centreOf(w->StationIcon(1)));
  EXPECT_EQ(ab->P2, centreOf(w->StationIcon(2)));
  EXPECT_TRUE(ab->Bounds.contains(QRect(ab->P1, ab->P2).normalized()));
}

// Esc gives up "ZOOM map", armed or half drawn: the next click on a
// station chooses it and the scale stays.
TEST_F(MapTest, EscGivesUpTheZoomRectangle) {
  auto *scale = w->findChild<QComboBox *>(S("Velikost"));
  const QPoint a(300, 200);
  for (const bool drawing : {false, true}) {
    SCOPED_TRACE(drawing ? "drawn" : "armed");
    map->PopupAt(a);
    Action("Oblast1")->trigger();
    if (drawing) {
      QTest::mousePress(content, Qt::LeftButton, {}, a);
      QTest::mouseMove(content, a + QPoint(200, 60));
    }
    QTest::keyClick(w.get(), Qt::Key_Escape);
    if (drawing) QTest::mouseRelease(content, Qt::LeftButton, {}, a + QPoint(200, 60));
    EXPECT_EQ(map->MapMouseMode, mmNormal);
    QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
    EXPECT_EQ(map->MapScale, 1.0);
    EXPECT_EQ(scale->currentIndex(), ScaleItem100);
    EXPECT_EQ(StationTables.ModifikovanyObjekt, 2);
    EXPECT_FALSE(w->Cont()->viewport()->testAttribute(Qt::WA_SetCursor));
    QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  }
}

TEST_F(MapTest, StationLabelsShowTheirStateInColour) {
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);  // current: red with yellow text
  QApplication::processEvents();
  // What the canvas shows where the label is.
  auto colours = [this](int n) {
    const QImage im = content->grab(w->StationLayer()->Station(n).LabelRect()).toImage();
    QSet<QRgb> seen;
    for (int y = 0; y < im.height(); ++y)
      for (int x = 0; x < im.width(); ++x) seen.insert(im.pixel(x, y) & 0xFFFFFF);
    return seen;
  };
  // The text's small letters are smoothed: yellow is any strong yellow.
  auto yellow = [](const QSet<QRgb> &c) {
    return std::any_of(c.begin(), c.end(),
                       [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 160 && qBlue(p) < 90; });
  };
  ASSERT_FALSE(w->StationLabelText(1).isEmpty());
  QSet<QRgb> c = colours(2);
  EXPECT_TRUE(c.contains(0xFF0000));
  EXPECT_TRUE(yellow(c)) << "text";
  c = colours(3);  // plain: white
  EXPECT_TRUE(c.contains(0xFFFFFF));
  EXPECT_FALSE(c.contains(0xFF0000));
  EXPECT_FALSE(yellow(c));
}

TEST_F(MapTest, DrawingALinkAsksAndEntersBothMatrices) {
  ChooseFunction(7);
  EXPECT_EQ(map->MapMouseMode, mmLink);
  EXPECT_EQ(RelayLinkMatrix(1, 3), 0);
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  EXPECT_EQ(map->MapMouseMode, mmLinkFirstChosen);
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);  // the first station again: still waiting
  EXPECT_EQ(map->MapMouseMode, mmLinkFirstChosen);
  QTest::mouseClick(w->StationIcon(3), Qt::RightButton);  // a station's popup: still waiting
  EXPECT_EQ(map->MapMouseMode, mmLinkFirstChosen);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  dialogs.answerMessage(core::mbYes);
  QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Link from A do C?"));
  EXPECT_EQ(map->MapMouseMode, mmLink);
  for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix}) {
    EXPECT_EQ((*m)(1, 3), 1);
    EXPECT_EQ((*m)(3, 1), 1);
  }
  EXPECT_NE(w->LinkLine(S("spoj00010003")), nullptr);

  // No: nothing changes, the mode goes back to drawing.
  dialogs.answerMessage(core::mbNo);
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  QTest::mouseClick(w->StationIcon(4), Qt::LeftButton);
  EXPECT_EQ(RelayPathMatrix(2, 4), 0);
  EXPECT_EQ(map->MapMouseMode, mmLink);

  // "Delete link" at the middle of the new line.
  map->PopupAt((Centre(1) + Centre(3)) / 2);
  ASSERT_TRUE(Action("Smazatspoj1")->isEnabled());
  dialogs.answerMessage(core::mbYes);
  Action("Smazatspoj1")->trigger();
  EXPECT_EQ(dialogs.messages.last().text, S("Delete link A - C ?"));
  EXPECT_EQ(RelayPathMatrix(1, 3), 0);
  EXPECT_EQ(RelayLinkMatrix(3, 1), 0);
  EXPECT_EQ(w->LinkLine(S("spoj00010003")), nullptr);
}

TEST_F(MapTest, DeletingAsymmetricLinksLeavesNone) {
  ASSERT_EQ(RelayPathMatrix(2, 3), 1);
  ASSERT_EQ(RelayPathMatrix(3, 2), 0);
  ASSERT_NE(w->LinkLine(S("spoj00020003")), nullptr);
  map->PopupAt({10, 10});
  ASSERT_TRUE(Action("MSmazVseNesymSpoje")->isEnabled());
  dialogs.answerMessage(core::mbNo);
  Action("MSmazVseNesymSpoje")->trigger();
  EXPECT_EQ(RelayPathMatrix(2, 3), 1);
  dialogs.answerMessage(core::mbYes);
  Action("MSmazVseNesymSpoje")->trigger();
  EXPECT_EQ(dialogs.messages.last().text, S("Are you sure to delete all asymmetric connection?"));
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j)
      for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix})
        EXPECT_FALSE(((*m)(i, j) == 1) != ((*m)(j, i) == 1)) << i << "," << j;
  EXPECT_EQ(w->LinkLine(S("spoj00020003")), nullptr);
  EXPECT_NE(w->LinkLine(S("spoj00010002")), nullptr);
  EXPECT_TRUE(SeznamChybSpoju.isEmpty());
  EXPECT_TRUE(w->findChild<QWidget *>(S("butChyby"))->isHidden());
}

TEST_F(MapTest, CableOnALinkStoresTheChosenPorts) {
  ChooseFunction(7);
  map->PopupAt((Centre(1) + Centre(2)) / 2);
  dialogs.answerMessage(core::mbYes);
  testsupport::AnswerModal<TfDialKab>([](TfDialKab *d) {
    EXPECT_EQ(d->findChild<QWidget *>(S("RadioGroup1"))->property("title").toString(), S("A"));
    auto *port = d->findChild<QRadioButton *>(S("RadioGroup1Port1"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->text(), S("COM1 : 1"));
    QTest::mouseClick(port, Qt::LeftButton, {}, {5, port->height() / 2});
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
  });
  Action("Kabel1")->trigger();
  EXPECT_EQ(dialogs.messages.last().text, S("Cable link :A - B ?"));
  for (TLinkMatrix *m : {&RelayLinkMatrix, &RelayPathMatrix}) {
    EXPECT_EQ((*m)(1, 2), 0x12);
    EXPECT_EQ((*m)(2, 1), 0x12);  // B has nothing checked: port 1
  }
  const network::TMapLine *line = w->LinkLine(S("spoj00010002"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Thick, 3);

  // Opened again, the stored ports are preselected; Cancel changes nothing.
  dialogs.answerMessage(core::mbYes);
  testsupport::AnswerModal<TfDialKab>([](TfDialKab *d) {
    EXPECT_TRUE(d->findChild<QRadioButton *>(S("RadioGroup1Port1"))->isChecked());
    EXPECT_TRUE(d->findChild<QRadioButton *>(S("RadioGroup2Port1"))->isChecked());
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  Action("Kabel1")->trigger();
  EXPECT_EQ(RelayLinkMatrix(1, 2), 0x12);
}

// The cable dialog translates its own texts, never the shortcuts of the
// stations or the port texts it shows: a dictionary holding them as keys
// changes none of them, and none is noted as untranslated.
TEST_F(MapTest, CableDialogTranslatesItsOwnTextsNotTheStationsOrPorts) {
  QTemporaryDir dir;
  const QString dct = dir.filePath(S("q.dct"));
  testsupport::WriteFile(dct,
                         "\"A\"\r\n \"Alfa\"\r\n\"COM1 : 1\"\r\n \"Port jedna\"\r\n"
                         "\"Cable connection definition\"\r\n \"Kabel\"\r\n");
  core::ReleaseTranslation();
  ASSERT_TRUE(core::LoadDictionary(dct));
  struct Release {
    ~Release() { core::ReleaseTranslation(); }
  } release;
  ChooseFunction(7);
  map->PopupAt((Centre(1) + Centre(2)) / 2);
  dialogs.answerMessage(core::mbYes);
  QString caption, group1, group2, port;
  testsupport::AnswerModal<TfDialKab>([&](TfDialKab *d) {
    caption = d->windowTitle();
    group1 = d->findChild<QWidget *>(S("RadioGroup1"))->property("title").toString();
    group2 = d->findChild<QWidget *>(S("RadioGroup2"))->property("title").toString();
    port = d->findChild<QRadioButton *>(S("RadioGroup1Port1"))->text();
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  Action("Kabel1")->trigger();
  EXPECT_EQ(caption, S("Kabel"));
  EXPECT_EQ(group1, S("A"));
  EXPECT_EQ(group2, S("B"));
  EXPECT_EQ(port, S("COM1 : 1"));
  for (const core::TDictionary &e : core::UnknownTexts())
    EXPECT_FALSE(e.L1 == S("A") || e.L1 == S("B") || e.L1.startsWith(S("COM"))) << e.L1.toStdString();
}

TEST_F(MapTest, AntennaLobesForStationsWithAKnownType) {
  {
    TDBXML db;
    db.SetTableName(net);
    db.SetActive(true);
    db.First();
    SetStationField(db, "TYP_ANTENY", S("YAGI5-X"));  // listed as YAGI5
    SetStationField(db, "SMER_ANTEN", S("90/270"));
    db.Next();
    SetStationField(db, "TYP_ANTENY", S("UNKNOWN"));
    db.Save();
  }
  Dbf1.SetActive(false);
  Dbf1.SetActive(true);
  Action("MAnteny")->setChecked(true);
  TStationLayer *layer = w->StationLayer();
  const TMapStationView &one = layer->Station(1);
  ASSERT_FALSE(one.Lobe.isNull());
  EXPECT_EQ(one.LobeRect().center() + QPoint(1, 1), Centre(1));
  EXPECT_TRUE(layer->Station(2).Lobe.isNull());
  const QImage pie = one.Lobe.toImage();
  EXPECT_GT(qAlpha(pie.pixel(28, 16)), 0) << "east lobe";
  EXPECT_GT(qAlpha(pie.pixel(3, 16)), 0) << "west lobe";
  EXPECT_EQ(qAlpha(pie.pixel(16, 3)), 0) << "nothing north";
  // The canvas shows it east of the icon, and no more once the lobes go.
  const QRect around = one.LobeRect();
  auto blueEast = [&] {
    QApplication::processEvents();
    const QImage im = content->grab(around).toImage();
    int n = 0;
    for (int y = 4; y < 28; ++y)
      for (int x = 29; x < 32; ++x) {
        const QRgb p = im.pixel(x, y);
        if (qBlue(p) > qRed(p) + 20 && qBlue(p) > qGreen(p) + 20) ++n;
      }
    return n;
  };
  const int withLobe = blueEast();
  EXPECT_GT(withLobe, 10);
  // Stacking, back to front: the lobes, the link lines, the icons.
  ASSERT_NE(w->LinkLine(S("spoj00010002")), nullptr);
  EXPECT_EQ(w->LinkLine(S("SPOJ00010002")), nullptr);  // names match exactly
  QWidget *lines = w->LinkLayer()->Layer();
  const QObjectList order = content->children();
  EXPECT_LT(order.indexOf(layer->LobeLayer()), order.indexOf(lines));
  EXPECT_LT(order.indexOf(lines), order.indexOf(layer->IconLayer()));
  Action("MAnteny")->setChecked(false);
  EXPECT_TRUE(layer->Station(1).Lobe.isNull());
  EXPECT_LT(blueEast(), withLobe);
}

TEST_F(MapTest, InfoShowsTheCurrentStationsRecord) {
  {
    TDBXML db;
    db.SetTableName(net);
    db.SetActive(true);
    db.First();
    db.MoveBy(1);  // B: IA 2 in 1234, and two more entries
    db.SetSevatAddr(2, 0x4321, 7, 0);
    db.SetSevatAddr(3, 0x1234, 9, 0);
    db.SetPol("VF", "KMITOCET", S("3"));
    SetStationField(db, "NADM_VYSKA", S("350"));
    SetStationField(db, "TYP_ANTENY", S("YAGI5"));
    SetStationField(db, "VYS_ANTENY", S("12"));
    SetStationField(db, "SMER_ANTEN", S("90"));
    SetStationField(db, "POSUN", S(" 250/ -10"));
    db.Save();
  }
  Dbf1.SetActive(false);
  Dbf1.SetActive(true);
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  bool shown = false;
  testsupport::AnswerModal<TFormInfoStanice>([&](TFormInfoStanice *d) {
    shown = true;
    auto value = [d](const char *name) { return d->findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(d->windowTitle(), S("Station info : B"));
    EXPECT_EQ(value("UNI_ADR"), S("12"));
    EXPECT_EQ(value("NAZEV"), S("Beta"));
    EXPECT_EQ(value("ZKRATKA"), S("B"));
    EXPECT_EQ(value("ADRESY"), S("2,9"));  // not the IA of network 4321
    EXPECT_EQ(value("KMITOCET"), S("3"));
    EXPECT_EQ(value("POLOHA_VD"), S("16.10.00"));
    EXPECT_EQ(value("POLOHA_SS"), S("49.05.00"));
    EXPECT_EQ(value("NADM_VYSKA"), S("350"));
    EXPECT_EQ(value("TYP_ANTENY"), S("YAGI5"));
    EXPECT_EQ(value("VYS_ANTENY"), S("12"));
    EXPECT_EQ(value("SMER_ANTEN"), S("90"));
    EXPECT_EQ(value("POSUN"), S("X=250 Y=-10"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  Action("stInfo")->trigger();
  EXPECT_TRUE(shown);
}

TEST_F(MapTest, StationPopupNamesTheStationAndOffersInfoForDatabaseStationsOnly) {
  auto popupOn = [this](int n) {
    QLabel *icon = w->StationIcon(n);
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(4, 4), icon->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(icon, &e);
    auto *menu = w->findChild<QMenu *>(S("MenuStanice"));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    return std::make_pair(Action("stInfo")->text(), Action("stInfo")->isEnabled());
  };
  EXPECT_EQ(popupOn(2), std::make_pair(S("Station info B"), true));
  map->ZpracujStaniciLog(77);  // no station has IA 77: a temporary one
  ASSERT_EQ(w->TempStationIndex(), 6);
  EXPECT_EQ(popupOn(6), std::make_pair(S("Station info 77"), false));
}

TEST_F(MapTest, ReferencePointsWriteTheMapCorners) {
  const QPoint p1(100, 100), p2(300, 200);
  auto answer = [](const char *lon, const char *lat) {
    testsupport::AnswerModal<QDialog>([lon, lat](QDialog *d) {
      auto *eLon = d->findChild<QLineEdit *>(S("eLon"));
      auto *eLat = d->findChild<QLineEdit *>(S("eLat"));
      eLon->setText(QString::fromLatin1(lon));
      eLat->setText(QString::fromLatin1(lat));
      QTest::mouseClick(d->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
    });
  };
  map->PopupAt(p1);
  answer("16.00.00", "49.10.00");
  Action("Info2")->trigger();
  EXPECT_EQ(Action("Info2")->text(), S("Second map point"));
  EXPECT_FALSE(map->FirstMapPointNext);
  // A second point on the same row is refused; the next try asks for it again.
  map->PopupAt({300, 100});
  answer("16.10.00", "49.05.00");
  Action("Info2")->trigger();
  EXPECT_EQ(dialogs.messages.last().text, S("Invalid coordinates"));
  EXPECT_FALSE(map->FirstMapPointNext);
  map->PopupAt(p2);
  answer("16.10.00", "49.05.00");
  Action("Info2")->trigger();
  EXPECT_TRUE(map->FirstMapPointNext);
  TDBXML db;
  db.SetTableName(net);
  db.SetActive(true);
  // 600 s across 200 pixels, 300 s down 100 pixels.
  EXPECT_EQ(db.GetGlob("MAPA", "Mapa1"), S("15.55.00"));
  EXPECT_EQ(db.GetGlob("MAPA", "Mapa2"), S("49.15.00"));
}

// A field edited to one digit, as a user does it in the masked edit (the
// cursor after the minutes, two Backspaces, the digit), keeps its place.
TEST_F(MapTest, ReferencePointFieldEditedToOneDigit) {
  QString shown;
  auto answer = [&shown](const char *lon, const char *lat, bool edit) {
    testsupport::AnswerModal<QDialog>([&shown, lon, lat, edit](QDialog *d) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));  // a focus set before is not the application's yet
      auto *eLon = d->findChild<QLineEdit *>(S("eLon"));
      auto *eLat = d->findChild<QLineEdit *>(S("eLat"));
      for (auto [e, text] : {std::pair{eLon, lon}, std::pair{eLat, lat}}) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QString::fromLatin1(text));
      }
      if (edit) {
        QTest::keyClick(eLat, Qt::Key_Home);
        for (int i = 0; i < 4; ++i) QTest::keyClick(eLat, Qt::Key_Right);
        QTest::keyClick(eLat, Qt::Key_Backspace);
        QTest::keyClick(eLat, Qt::Key_Backspace);
        QTest::keyClicks(eLat, S("5"));
        shown = eLat->displayText();
      }
      QTest::mouseClick(d->findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
    });
  };
  map->PopupAt({100, 100});
  answer("160000", "491000", true);  // edited to 49 5 00
  Action("Info2")->trigger();
  ASSERT_EQ(shown, S("49.5 .00"));
  map->PopupAt({300, 200});
  answer("161000", "490000", false);
  Action("Info2")->trigger();
  EXPECT_TRUE(map->FirstMapPointNext) << "the points were taken";
  TDBXML db;
  db.SetTableName(net);
  db.SetActive(true);
  // 600 s across 200 pixels, 300 s down 100 pixels.
  EXPECT_EQ(db.GetGlob("MAPA", "Mapa1"), S("15.55.00"));
  EXPECT_EQ(db.GetGlob("MAPA", "Mapa2"), S("49.10.00"));
}

// A reference point off the globe keeps the dialog open with the focus on
// the field; only the point put right is taken.
TEST_F(MapTest, ReferencePointOffTheGlobeIsRefused) {
  QString focused;
  bool stayed = false;
  testsupport::AnswerModal<QDialog>([&](QDialog *d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));  // a focus set before is not the application's yet
    auto *eLon = d->findChild<QLineEdit *>(S("eLon"));
    auto *eLat = d->findChild<QLineEdit *>(S("eLat"));
    eLon->setFocus();
    eLon->selectAll();
    QTest::keyClicks(eLon, S("160000"));
    eLat->setFocus();
    eLat->selectAll();
    QTest::keyClicks(eLat, S("497599"));
    QTest::keyClick(eLat, Qt::Key_Return);
    stayed = d->isVisible();
    focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
    eLat->selectAll();
    QTest::keyClicks(eLat, S("491000"));
    QTest::keyClick(eLat, Qt::Key_Return);
  });
  map->PopupAt({100, 100});
  Action("Info2")->trigger();
  EXPECT_TRUE(stayed);
  EXPECT_EQ(focused, S("eLat"));
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, S("Value out of range."));
  EXPECT_EQ(Action("Info2")->text(), S("Second map point"));
}

TEST_F(MapTest, SerialNumberPathGrowsFromTheConnectedStationAndShrinksFromItsEnd) {
  auto &link = qlink::State();
  link.ConnectedStations[1] = qlink::TConnectedStation{true, 0x1234, 1, 0, 0, 11};  // A is connected
  link.ConnectedCount = 1;
  link.ActiveStationIndex = 1;
  auto path = [] {
    const auto &s = core::Settings;
    return QList<qint32>(s.UniCesta.begin(), s.UniCesta.begin() + s.PocUniCesta);
  };
  QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);
  Action("Unicesta1")->trigger();
  EXPECT_EQ(core::Settings.DruhAdresovani, core::Uni);
  EXPECT_EQ(path(), (QList<qint32>{11, 13}));
  QTest::mouseClick(w->StationIcon(5), Qt::LeftButton);
  Action("Unicesta1")->trigger();
  Action("Unicesta1")->trigger();  // already in the path
  EXPECT_EQ(path(), (QList<qint32>{11, 13, 15}));
  EXPECT_NE(w->LinkLine(S("uni00030005")), nullptr);

  Stations().Update(4, [](TStationRecord &r) { r.Serial = 0; });
  QTest::mouseClick(w->StationIcon(4), Qt::LeftButton);
  Action("Unicesta1")->trigger();
  EXPECT_EQ(dialogs.messages.last().text, S("Station has invalid serial number."));
  EXPECT_EQ(path().size(), 3);

  map->PopupAt({10, 10});
  ASSERT_TRUE(Action("MZrusitPosledniUNI")->isEnabled());
  Action("MZrusitPosledniUNI")->trigger();
  EXPECT_EQ(path(), (QList<qint32>{11, 13}));
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 3);
  EXPECT_EQ(w->LinkLine(S("uni00030005")), nullptr);
  Action("MZrusitUNI")->trigger();
  EXPECT_TRUE(path().isEmpty());
  EXPECT_EQ(w->LinkLine(S("uni00010003")), nullptr);
}

// The records keep the serial numbers as the stations send them (11); the
// link reports them in the form shown to the user (0x40000B).
TEST_F(MapTest, AStationOnTheLinkIsItsMapStationInEitherSerialForm) {
  testsupport::ViewsRemovedAtEnd views;
  qlink::InstallLinkView();
  InstallStationTablesView();
  auto &link = qlink::State();
  link.ConnectedStations[1] = qlink::TConnectedStation{true, 0x1234, 1, 0, 0, 0x40000B};  // A
  link.ConnectedStations[2] = qlink::TConnectedStation{true, 0x1234, 2, 0, 0, 0x40000C};  // B
  link.ConnectedCount = 2;
  link.ActiveStationIndex = 1;
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  EXPECT_EQ(link.ActiveStationIndex, 2u);  // requests go through the modem clicked
  QTest::mouseClick(w->StationIcon(1), Qt::LeftButton);
  EXPECT_EQ(link.ActiveStationIndex, 1u);
  Action("Unicesta1")->trigger();  // the connected station starts every path
  EXPECT_EQ(core::Settings.PocUniCesta, 0);
  QTest::mouseClick(w->StationIcon(3), Qt::LeftButton);
  Action("Unicesta1")->trigger();
  const auto &s = core::Settings;
  EXPECT_EQ(QList<qint32>(s.UniCesta.begin(), s.UniCesta.begin() + s.PocUniCesta),
            (QList<qint32>{0x40000B, 13}));
}

// With two stations on the link, the connected station that was current
// when a station off the link is clicked keeps a shape of its own; a click
// on a connected station forgets it.
TEST_F(MapTest, ConnectedStationLeftForAnotherHasItsOwnShape) {
  testsupport::ViewsRemovedAtEnd views;
  qlink::InstallLinkView();
  InstallStationTablesView();
  auto &link = qlink::State();
  link.ConnectedStations[1] = qlink::TConnectedStation{true, 0x1234, 1, 0, 0, 11};  // A
  link.ConnectedStations[2] = qlink::TConnectedStation{true, 0x1234, 2, 0, 0, 12};  // B
  link.ConnectedCount = 2;
  link.ActiveStationIndex = 1;
  TStationLayer *layer = w->StationLayer();
  struct Step {
    int click, a, b, c;  // the shapes of A, B and C after the click
  };
  const Step steps[] = {{1, 6, 5, 1}, {3, 7, 5, 2}, {2, 5, 6, 1}};
  for (const Step &s : steps) {
    QTest::mouseClick(w->StationIcon(s.click), Qt::LeftButton);
    EXPECT_EQ(layer->Station(1).Shape, s.a) << s.click;
    EXPECT_EQ(layer->Station(2).Shape, s.b) << s.click;
    EXPECT_EQ(layer->Station(3).Shape, s.c) << s.click;
  }
}

// A configuration download that stored something reads the network again:
// the station on the link that the network lacks stays on the map, and the
// selection, the current station and the links are as before.
TEST_F(MapTest, DownloadedConfigurationKeepsTheLinksStationOnTheMap) {
  testsupport::ViewsRemovedAtEnd views;
  qlink::InstallLinkView();
  InstallStationTablesView();
  auto &link = qlink::State();
  link.ConnectedStations[1] = qlink::TConnectedStation{true, 0x1234, 7, 0, 0, 4242};
  link.ConnectedCount = 1;
  link.ActiveStationIndex = 1;
  qlink::AddConnectedStationsToMap();
  ASSERT_EQ(Stations().Count(), 6);
  QTest::mouseClick(w->StationIcon(4), Qt::LeftButton);
  // One station selected besides: "From selected" reads the current one.
  Stations().Update(2, [](TStationRecord &r) { r.Selected = 1; });
  const QStringList lines = w->LinkLineNames();
  ASSERT_FALSE(lines.isEmpty());

  const TBulkStationAccess kept = BulkStationAccess();
  QList<int> read;
  SetBulkStationAccess({{}, [&](int row, QString &) { return read << row, true; }, {}});
  testsupport::AnswerModal<TfStazPar>([](TfStazPar *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);  // "From selected"
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button4")), Qt::LeftButton);
  });
  RunBulkDownload(stazPar);
  SetBulkStationAccess(kept);

  EXPECT_EQ(read, QList<int>{4});
  ASSERT_EQ(Stations().Count(), 6);
  EXPECT_EQ(Stations().Station(6).Serial, 4242);
  EXPECT_TRUE(w->StationLayer()->Station(6).IconVisible);
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 4);
  EXPECT_EQ(Stations().Station(2).Selected, 1);
  EXPECT_EQ(Stations().Station(1).Selected, 0);
  QStringList after = w->LinkLineNames();
  after.sort();
  QStringList before = lines;
  before.sort();
  EXPECT_EQ(after, before);
}

// The serial-number path lies over the relay links, also when these are
// drawn after it.
TEST_F(MapTest, SerialNumberPathLiesOverTheRelayLinks) {
  auto &link = qlink::State();
  link.ConnectedStations[1] = qlink::TConnectedStation{true, 0x1234, 1, 0, 0, 11};  // A is connected
  link.ConnectedCount = 1;
  link.ActiveStationIndex = 1;
  Action("MZobrNic")->trigger();
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  Action("Unicesta1")->trigger();
  ASSERT_NE(w->LinkLine(S("uni00010002")), nullptr);
  Action("MZobrPevne")->trigger();  // the radio line A-B comes after the path's leg
  ASSERT_NE(w->LinkLine(S("spoj00010002")), nullptr);
  const QImage picture = w->LinkLayer()->Layer()->grab().toImage();
  const QPoint mid = (Centre(1) + Centre(2)) / 2;
  int green = 0, red = 0;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      const QColor c = picture.pixelColor(mid + QPoint(dx, dy));
      green += c == QColor(Qt::green);
      red += c == QColor(Qt::red);
    }
  EXPECT_GT(green, 0);
  EXPECT_EQ(red, 0);
}

// "Next station" of the canvas popup in serial-number addressing: a serial
// number no station has shows one temporary station, a known one selects
// its station and removes the temporary one; either way the path runs from
// the connected station to it.
TEST_F(MapTest, NextStationSelectsBySerialNumber) {
  auto &link = qlink::State();
  link.ConnectedStations[1] = qlink::TConnectedStation{true, 0x1234, 1, 0, 0, 11};  // A is connected
  link.ConnectedCount = 1;
  link.ActiveStationIndex = 1;
  auto path = [] {
    const auto &s = core::Settings;
    return QList<qint32>(s.UniCesta.begin(), s.UniCesta.begin() + s.PocUniCesta);
  };
  auto next = [&](const char *ia, const char *sn) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), content->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(content, &e);
    QAction *item = Action("ZadStan1");
    const bool enabled = item->isEnabled();
    map->MenuPlocha()->hide();
    if (!enabled) return false;
    testsupport::AnswerModal<TfZadStan>([ia, sn](TfZadStan *d) {
      auto *log = d->findChild<QLineEdit *>(S("EditLog"));
      auto *uni = d->findChild<QLineEdit *>(S("EditUni"));
      for (auto [edit, text] : {std::pair{log, ia}, std::pair{uni, sn}}) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(text));
      }
      QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    });
    item->trigger();
    return true;
  };
  EXPECT_FALSE(next("9", "70001"));  // IA addressing: not offered
  QTest::mouseDClick(w->findChild<QComboBox *>(S("CDruhAdr")), Qt::LeftButton);
  ASSERT_EQ(core::Settings.DruhAdresovani, core::Uni);

  ASSERT_TRUE(next("9", "70001"));
  ASSERT_EQ(Stations().Count(), 6);
  EXPECT_EQ(Net().MapStationCount, 6);
  EXPECT_EQ(Stations().Station(6).ComboRow(), S("70001\tStation, SN=70001\t9"));
  EXPECT_EQ(Stations().Station(6).Serial, 70001);
  EXPECT_EQ(w->StationLabelText(5), S("70001"));
  EXPECT_TRUE(w->StationIcon(6)->isVisible());
  EXPECT_EQ(Centre(6), QPoint(200, 200));
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 6);
  EXPECT_EQ(w->findChild<QComboBox *>(S("ZaklPopis"))->currentIndex(), 5);
  EXPECT_TRUE(Net().ActiveNaIaList.contains(9));
  EXPECT_EQ(path(), (QList<qint32>{11, 70001}));

  ASSERT_TRUE(next("", "70002"));  // another one: the same temporary station
  ASSERT_EQ(Stations().Count(), 6);
  EXPECT_EQ(Stations().Station(6).ComboRow(), S("70002\tStation, SN=70002\t0"));
  EXPECT_EQ(path(), (QList<qint32>{11, 70002}));

  ASSERT_TRUE(next("", "13"));  // C's serial number: C, and the temporary station goes
  EXPECT_EQ(Stations().Count(), 5);
  EXPECT_EQ(Net().MapStationCount, 5);
  EXPECT_FALSE(w->StationIcon(6) && w->StationIcon(6)->isVisible());
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 3);
  EXPECT_EQ(path(), (QList<qint32>{11, 13}));
  EXPECT_NE(w->LinkLine(S("uni00010003")), nullptr);

  ASSERT_TRUE(next("", ""));  // no serial number
  EXPECT_EQ(dialogs.messages.last().text, S("Station has invalid serial number."));
  EXPECT_EQ(Stations().Count(), 5);
}

// An IA past 16 bits typed in "Next station" is refused where it is typed:
// the dialog stays open on the IA, and nothing reaches the map until the
// IA is put right.
TEST_F(MapTest, NextStationRefusesAnIaPastSixteenBits) {
  QTest::mouseDClick(w->findChild<QComboBox *>(S("CDruhAdr")), Qt::LeftButton);
  ASSERT_EQ(core::Settings.DruhAdresovani, core::Uni);
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), content->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(content, &e);
  QAction *item = Action("ZadStan1");
  map->MenuPlocha()->hide();
  ASSERT_TRUE(item->isEnabled());
  testsupport::AnswerModal<TfZadStan>([this](TfZadStan *d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));  // a focus set before is not the application's yet
    auto *log = d->findChild<QLineEdit *>(S("EditLog"));
    auto *uni = d->findChild<QLineEdit *>(S("EditUni"));
    for (auto [edit, text] : {std::pair{log, "70000"}, std::pair{uni, "70001"}}) {
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Backspace);
      QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.last().text, S("Interface address out of range."));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->focusWidget(), log);
    EXPECT_EQ(Stations().Count(), 5);  // nothing added yet
    log->selectAll();
    QTest::keyClick(log, Qt::Key_Backspace);
    QTest::keyClicks(log, S("65535"));
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  item->trigger();
  EXPECT_EQ(dialogs.messages.size(), 1);  // the corrected IA is taken without a word
  ASSERT_EQ(Stations().Count(), 6);
  EXPECT_EQ(Stations().Station(6).ComboRow(), S("70001\tStation, SN=70001\t65535"));
  EXPECT_TRUE(Net().ActiveNaIaList.contains(65535));
}

TEST_F(MapTest, TypedAddressesSelectOrAddOneTemporaryStation) {
  auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
  map->ZpracujStaniciLog(77);  // no station has IA 77
  ASSERT_EQ(Stations().Count(), 6);
  EXPECT_EQ(Net().MapStationCount, 6);
  EXPECT_EQ(Stations().Station(6).ComboRow(), S("77\tStation, IA=77\t77"));
  EXPECT_EQ(w->StationLabelText(5), S("77"));
  EXPECT_TRUE(w->StationIcon(6)->isVisible());
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 6);
  EXPECT_EQ(combo->currentIndex(), 5);
  map->ZpracujStaniciLog(88);  // the same temporary station, rewritten
  ASSERT_EQ(Stations().Count(), 6);
  EXPECT_EQ(Stations().Station(6).ComboRow(), S("88\tStation, IA=88\t88"));
  EXPECT_EQ(w->StationLabelText(5), S("88"));
  // A serial number nobody has rewrites it as a station of that serial
  // number, never as an IA; an IA after it makes it a station of an IA again.
  map->ZpracujStaniciLog(70005);
  ASSERT_EQ(Stations().Count(), 6);
  EXPECT_EQ(Stations().Station(6).ComboRow(), S("70005\tStation, SN=70005\t0"));
  EXPECT_EQ(Stations().Station(6).Serial, 70005);
  map->ZpracujStaniciLog(88);
  EXPECT_EQ(Stations().Station(6).ComboRow(), S("88\tStation, IA=88\t88"));
  EXPECT_EQ(Stations().Station(6).Serial, 0);
  map->ZpracujStaniciLog(2);  // B's IA: B, the temporary one stays
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 2);
  EXPECT_TRUE(w->StationIcon(6)->isVisible());
  map->ZpracujStaniciLog(13);  // an IA nobody has
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 6);
  Stations().Update(3, [](TStationRecord &r) { r.Serial = 70000; });
  map->ZpracujStaniciLog(70000);  // above 65535: a serial number
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 3);
}

// A known IA typed after an unknown one leaves the temporary station, which
// a reopened network brings back; the current station stays.
TEST_F(MapTest, ReopenedNetworkBringsBackTheTypedStationAfterAKnownIa) {
  map->ZpracujStaniciLog(77);
  map->ZpracujStaniciLog(2);
  ASSERT_EQ(StationTables.ModifikovanyObjekt, 2);
  w->ReopenNetworkKeepingTemporaries();
  ASSERT_EQ(Stations().Count(), 6);
  EXPECT_EQ(Stations().Station(6).ComboRow(), S("77\tStation, IA=77\t77"));
  EXPECT_TRUE(w->StationIcon(6)->isVisible());
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 2);
}

TEST_F(MapTest, NewIconFilesFromTheOptionsRedrawEveryIcon) {
  auto colourOf = [&](int n) { return w->StationIcon(n)->pixmap().toImage().pixelColor(4, 4); };
  QList<int> plain;  // not current, not selected, not connected: the "normal" picture
  for (int n = 1; n <= 5; ++n)
    if (w->StationIcon(n)->property("shape").toInt() == 1) plain << n;
  ASSERT_FALSE(plain.isEmpty());
  ASSERT_NE(colourOf(plain[0]), QColor(Qt::red));
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  const QString red = dir.filePath(S("red.bmp"));
  ASSERT_TRUE(img.save(red, "BMP"));

  core::TfNastav options;
  options.NaplnOvlPrvky();
  options.JmenoBmp[0] = red;
  options.show();
  QTest::mouseClick(options.findChild<QPushButton *>(S("butOk")), Qt::LeftButton);
  ASSERT_TRUE(options.Ok);
  for (int n : plain) EXPECT_EQ(colourOf(n), QColor(Qt::red)) << n;
  EXPECT_EQ(w->StationIcon(plain[0])->size(), QSize(20, 20));
}

// --- network files

class NetworkFilesTest : public MapTest {};

TEST_F(NetworkFilesTest, NetworkFromTheCentralDatabaseStaysInTheDatabaseFolder) {
  core::Settings.Adresare.DBF = dir.path();
  for (const char *bad : {"../Out", "a/b", "a\\b", "/tmp/Abs", "C:Net", ".."}) {
    EXPECT_FALSE(w->Files()->ZalozeniSiteZQELEVID(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(dialogs.messages.last().text, S("Invalid network name: ") + QString::fromLatin1(bad));
    EXPECT_EQ(core::Settings.AktuDbf, net);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(S("../Out.DBR"))));
  EXPECT_FALSE(QFile::exists(S("/tmp/Abs.DBR")));

  ASSERT_TRUE(w->Files()->ZalozeniSiteZQELEVID(S("Central")));
  const QString central = QDir(dir.path()).filePath(S("Central.DBR"));
  EXPECT_EQ(QFileInfo(core::Settings.AktuDbf), QFileInfo(central));
  EXPECT_TRUE(Dbf1.Active());
  EXPECT_EQ(Dbf1.Count(), 0);
  EXPECT_TRUE(QFile::exists(central));
  // Taken again: empty again, the earlier file kept as the backup.
  Dbf1.Append();
  SetStationField(Dbf1, "ZKRATKA", S("X"));
  Dbf1.Save();
  ASSERT_TRUE(w->Files()->ZalozeniSiteZQELEVID(S("Central")));
  EXPECT_EQ(Dbf1.Count(), 0);
  TDBXML bak;
  bak.SetTableName(QDir(dir.path()).filePath(S("Central.BAK")));
  bak.SetActive(true);
  EXPECT_EQ(bak.Count(), 1);
}

TEST_F(NetworkFilesTest, CreateNewNetworkGivesOneDatedRecordAndOpensTheEditor) {
  QList<std::pair<int, bool>> opened;
  TNetworkFiles::SetOpenParamsFromDatabase([&](int record, bool fresh) { opened.append({record, fresh}); });
  // An existing file is refused.
  dialogs.answerFile(net);
  Action("Nov2")->trigger();
  EXPECT_EQ(dialogs.messages.last().text, S("File ") + net + S(" exist yet."));
  EXPECT_EQ(core::Settings.AktuDbf, net);
  // ...without the dialog first offering to replace it.
  ASSERT_FALSE(dialogs.fileRequests.isEmpty());
  EXPECT_TRUE(dialogs.fileRequests.last().callerAsksOverwrite);

  const QString fresh = dir.filePath(S("Fresh"));
  dialogs.answerFile(fresh);
  Action("Nov2")->trigger();
  EXPECT_EQ(core::Settings.AktuDbf, fresh + S(".DBR"));
  EXPECT_EQ(Stations().Count(), 1);
  EXPECT_EQ((opened), (QList<std::pair<int, bool>>{{1, true}}));
  TDBXML db;
  db.SetTableName(fresh + S(".DBR"));
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 1);
  db.First();
  EXPECT_EQ(GetStationField(db, "DATUM"), RecordDateText(QDate::currentDate()));
  EXPECT_EQ(core::Settings.Hist[0], net);  // the old network is the newest entry
  EXPECT_EQ(Action("MOt0")->text(), S("&0 ") + net);
  EXPECT_TRUE(Action("MOt0")->isVisible());
  EXPECT_FALSE(Action("MOt1")->isVisible());
}

// A file the network database refuses leaves the open network as it was,
// whether it is chosen with "Open" or from the history.
TEST_F(NetworkFilesTest, RefusedNetworkFileLeavesTheOpenNetwork) {
  // Another network of 20 records with relay tables was open before: it is
  // in the history, then damaged.
  const QString other = dir.filePath(S("Other.DBR"));
  QList<testnet::Station> twenty;
  for (int i = 1; i <= 20; ++i)
    twenty.append(
        {S("X%1").arg(i), S("Xray %1").arg(i), 50000 + i, {}, {}, {}, {}, 0, testnet::Ias({1, 2}), 1234});
  ASSERT_TRUE(testnet::WriteNetwork(other, twenty));
  for (const QString &file : {other, net}) {
    dialogs.answerFile(file);
    Action("OtevriExist")->trigger();
    ASSERT_EQ(core::Settings.AktuDbf, file);
  }
  ASSERT_EQ(core::Settings.Hist[0], other);
  // Edited by hand, the eighth record lost the start tag of its relay
  // section: the rest of the network was dropped unseen on opening.
  QByteArray xml;
  bool hasEntry = false;
  QString why;
  ASSERT_TRUE(network::ReadFirstZipEntry(other, xml, hasEntry, why));
  qsizetype at = -1;
  for (int i = 0; i < 8; ++i) at = xml.indexOf("      <RT>\r\n", at + 1);
  ASSERT_GT(at, 0);
  const qsizetype line = xml.left(at).count('\n') + 1;
  xml.remove(at, 12);
  for (const QByteArray &damaged : {QByteArray("not a network"), xml}) {
    if (damaged == xml)
      ASSERT_TRUE(network::WriteSingleEntryZip(other, "Other.xml", damaged, why));
    else
      testsupport::WriteFile(other, damaged);
    const QByteArray bytes = testsupport::ReadAll(other);
    const QString title = w->windowTitle();
    const auto history = core::Settings.Hist;
    for (const bool viaHistory : {false, true}) {
      SCOPED_TRACE(viaHistory);
      const qsizetype shown = dialogs.messages.size();
      if (viaHistory) {
        Action("MOt0")->trigger();
      } else {
        dialogs.answerFile(other);
        Action("OtevriExist")->trigger();
      }
      // Why it was refused, naming the file, and for the text where.
      ASSERT_GT(dialogs.messages.size(), shown);
      EXPECT_TRUE(dialogs.messages[shown].text.contains(other)) << dialogs.messages[shown].text.toStdString();
      if (damaged == xml) {
        EXPECT_TRUE(dialogs.messages[shown].text.contains(S("<Station> on line %1 follows").arg(line + 5)))
            << dialogs.messages[shown].text.toStdString();
      }
      EXPECT_EQ(core::Settings.AktuDbf, net);
      EXPECT_EQ(w->windowTitle(), title);
      ASSERT_EQ(Stations().Count(), 5);
      EXPECT_EQ(Stations().Station(2).Shortcut.trimmed(), S("B"));
      EXPECT_TRUE(w->NetworkOpen());
      EXPECT_EQ(core::Settings.Hist, history);
      EXPECT_EQ(testsupport::ReadAll(other), bytes);
    }
  }
  // The network is the open one still: a station moved is stored in it.
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  const QPoint target = Centre(2) + QPoint(w->findChild<QLabel *>(S("Image1"))->width() / 4, 0);
  Action("stMove")->trigger();
  QTest::mouseMove(content, target);
  QTest::mouseClick(content, Qt::LeftButton, {}, target);
  EXPECT_EQ(Posun(2), S(" 250/   0"));
}

// With no network open, a refused file leaves none open: the next start does
// not try it again, and a network opened afterwards does not put it in the
// history as the one that was left.
TEST_F(NetworkFilesTest, RefusedFileAfterCloseLeavesNoNetworkOpen) {
  Action("MZavrit")->trigger();
  ASSERT_EQ(core::Settings.AktuDbf, S(" "));
  const QString bad = dir.filePath(S("Bad.DBR"));
  testsupport::WriteFile(bad, "not a network\r\n");
  const qsizetype shown = dialogs.messages.size();
  dialogs.answerFile(bad);
  Action("OtevriExist")->trigger();
  EXPECT_GT(dialogs.messages.size(), shown);  // why it was refused
  EXPECT_EQ(core::Settings.AktuDbf, S(" "));
  EXPECT_EQ(w->windowTitle(), S("Quendrax"));
  EXPECT_FALSE(w->NetworkOpen());
  EXPECT_FALSE(Action("MUlozitJako")->isEnabled());
  EXPECT_FALSE(Action("MZavrit")->isEnabled());

  dialogs.answerFile(net);
  Action("OtevriExist")->trigger();
  ASSERT_EQ(core::Settings.AktuDbf, net);
  EXPECT_EQ(std::count(core::Settings.Hist.begin(), core::Settings.Hist.end(), bad), 0)
      << core::Settings.Hist[0].toStdString();
  EXPECT_EQ(testsupport::ReadAll(bad), QByteArray("not a network\r\n"));

  // Chosen from the history likewise; its entry stays for the file to be mended.
  const QString other = dir.filePath(S("Other.DBR"));
  ASSERT_TRUE(testnet::WriteNetwork(other, {{S("X"), S("Xray"), 99}}));
  for (const QString &file : {other, net}) {
    dialogs.answerFile(file);
    Action("OtevriExist")->trigger();
  }
  Action("MZavrit")->trigger();
  ASSERT_EQ(core::Settings.Hist[1], other);
  testsupport::WriteFile(other, "not a network");
  const auto history = core::Settings.Hist;
  Action("MOt1")->trigger();
  EXPECT_EQ(core::Settings.AktuDbf, S(" "));
  EXPECT_EQ(w->windowTitle(), S("Quendrax"));
  EXPECT_EQ(core::Settings.Hist, history);
}

// The network the settings name could not be read at start: no network is
// open. A file refused afterwards says why once, about itself; the start's
// file is neither read again nor taken for the network that was left.
using StartWithoutNetworkTest = kestuntest::NetworkWindowTest;

TEST_F(StartWithoutNetworkTest, RefusedFileSaysWhyOnlyOfItself) {
  ASSERT_NO_FATAL_FAILURE(WriteNetworkAndSettings(S("Start.DBR"), kestuntest::RadioAndCableNetwork()));
  testsupport::WriteFile(net, "damaged");
  std::unique_ptr<TKestun> w;
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  ASSERT_FALSE(w->NetworkOpen());
  ASSERT_EQ(dialogs.messages.size(), 1);
  auto *open = w->findChild<QAction *>(S("OtevriExist"));
  const QString bad = dir.filePath(S("Bad.DBR"));
  testsupport::WriteFile(bad, "not a network");
  dialogs.answerFile(bad);
  open->trigger();
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_TRUE(dialogs.messages[1].text.contains(bad)) << dialogs.messages[1].text.toStdString();
  EXPECT_FALSE(w->NetworkOpen());
  EXPECT_EQ(w->windowTitle(), S("Quendrax"));
  EXPECT_EQ(Stations().Count(), 0);

  // Nor is it taken for the one left when a network is made.
  dialogs.answerFile(dir.filePath(S("Fresh")));
  w->findChild<QAction *>(S("Nov2"))->trigger();
  ASSERT_EQ(core::Settings.AktuDbf, dir.filePath(S("Fresh.DBR")));
  EXPECT_EQ(std::count(core::Settings.Hist.begin(), core::Settings.Hist.end(), net), 0);

  const QString good = dir.filePath(S("Good.DBR"));
  ASSERT_TRUE(testnet::WriteNetwork(good, {{S("X"), S("Xray"), 99}}));
  dialogs.answerFile(good);
  open->trigger();
  EXPECT_EQ(dialogs.messages.size(), 2);
  EXPECT_TRUE(w->NetworkOpen());
  EXPECT_EQ(core::Settings.AktuDbf, good);
  EXPECT_EQ(std::count(core::Settings.Hist.begin(), core::Settings.Hist.end(), net), 0);
  EXPECT_EQ(testsupport::ReadAll(net), QByteArray("damaged"));
}

// An empty file chosen with "Open" holds no network: it is refused with its
// name, and nothing is made, saved or forgotten.
TEST_F(NetworkFilesTest, EmptyFileChosenWithOpenMakesNothing) {
  const QString title = w->windowTitle();
  const auto history = core::Settings.Hist;
  const QByteArray stored = testsupport::ReadAll(net);
  for (const char *name : {"NETZERO.DBF", "netzero.dbf", "Empty.DBR"}) {
    SCOPED_TRACE(name);
    const QString empty = dir.filePath(QString::fromLatin1(name));
    testsupport::WriteFile(empty, "");
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    dialogs.answerFile(empty);
    Action("OtevriExist")->trigger();
    EXPECT_EQ(dialogs.messages.isEmpty() ? QString() : dialogs.messages.last().text,
              S("File ") + empty + S(" is empty."));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    EXPECT_EQ(testsupport::ReadAll(net), stored);
    EXPECT_EQ(core::Settings.AktuDbf, net);
    EXPECT_EQ(core::Settings.Hist, history);
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_TRUE(w->NetworkOpen());
    ASSERT_EQ(Stations().Count(), 5);
    EXPECT_EQ(Stations().Station(2).Shortcut.trimmed(), S("B"));
    QFile::remove(empty);
  }
  // The network is the open one still: a station moved is stored in it.
  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  const QPoint target = Centre(2) + QPoint(w->findChild<QLabel *>(S("Image1"))->width() / 4, 0);
  Action("stMove")->trigger();
  QTest::mouseMove(content, target);
  QTest::mouseClick(content, Qt::LeftButton, {}, target);
  EXPECT_EQ(Posun(2), S(" 250/   0"));
}

// A new network that cannot be made leaves the open one as it was: what is
// changed on its map afterwards goes into its own file.
TEST_F(NetworkFilesTest, NewNetworkThatCannotBeMadeLeavesTheOpenOneInItsFile) {
  const QString plainFile = dir.filePath(S("plain"));
  testsupport::WriteFile(plainFile, "x");
  dialogs.answerFile(plainFile + S("/Fresh.DBR"));  // a folder that is a file
  Action("Nov2")->trigger();
  ASSERT_FALSE(dialogs.messages.isEmpty());  // why it was not made
  EXPECT_EQ(core::Settings.AktuDbf, net);
  EXPECT_EQ(Stations().Count(), 5);

  QTest::mouseClick(w->StationIcon(2), Qt::LeftButton);
  const QPoint target = Centre(2) + QPoint(w->findChild<QLabel *>(S("Image1"))->width() / 4, 0);
  const qsizetype shown = dialogs.messages.size();
  Action("stMove")->trigger();
  QTest::mouseMove(content, target);
  QTest::mouseClick(content, Qt::LeftButton, {}, target);
  EXPECT_EQ(dialogs.messages.size(), shown);
  EXPECT_EQ(Posun(2), S(" 250/   0"));
}

TEST_F(NetworkFilesTest, SaveAsAsksBeforeOverwritingAndKeepsTheHistoryOrder) {
  const QString other = dir.filePath(S("Other.DBR"));
  ASSERT_TRUE(testnet::WriteNetwork(other, {{S("X"), S("Xray"), 99}}));
  dialogs.answerFile(other);
  dialogs.answerMessage(core::mbNo);
  Action("MUlozitJako")->trigger();
  EXPECT_EQ(dialogs.messages.last().text, S("File ") + other + S(" exists. Overwrite anyway?"));
  EXPECT_EQ(core::Settings.AktuDbf, net);
  {
    TDBXML db;
    db.SetTableName(other);
    db.SetActive(true);
    EXPECT_EQ(db.Count(), 1);
  }
  dialogs.answerFile(other);
  dialogs.answerMessage(core::mbYes);
  Action("MUlozitJako")->trigger();
  EXPECT_EQ(core::Settings.AktuDbf, other);
  EXPECT_EQ(Dbf1.TableName(), other);
  EXPECT_EQ(core::Settings.Hist[0], net);
  TDBXML db;
  db.SetTableName(other);
  db.SetActive(true);
  EXPECT_EQ(db.Count(), 5);

  // Opening the first one again from the history: it leaves the list, the
  // copy becomes the newest entry.
  Action("MOt0")->trigger();
  EXPECT_EQ(core::Settings.AktuDbf, net);
  EXPECT_EQ(core::Settings.Hist[0], other);
  EXPECT_NE(core::Settings.Hist[1], net);
  EXPECT_TRUE(w->NetworkOpen());

  // "&Close" puts the open network at the top and leaves no network.
  Action("MZavrit")->trigger();
  EXPECT_EQ(core::Settings.AktuDbf, S(" "));
  EXPECT_EQ(core::Settings.Hist[0], net);
  EXPECT_EQ(core::Settings.Hist[1], other);
  EXPECT_EQ(w->windowTitle(), S("Quendrax"));
  EXPECT_FALSE(Action("MUlozitJako")->isEnabled());
  EXPECT_EQ(Stations().Count(), 0);
}

// A name typed without ".DBR", or with a dot of its own: saved with it, so
// that Open lists the file.
TEST_F(NetworkFilesTest, SaveAsGivesATypedNameTheNetworkEnding) {
  for (const QString &name : {S("Walk2"), S("walk.v2")}) {
    const QString typed = dir.filePath(name);
    dialogs.answerFile(typed);
    Action("MUlozitJako")->trigger();
    const QString saved = typed + S(".DBR");
    EXPECT_EQ(core::Settings.AktuDbf, saved);
    EXPECT_FALSE(QFile::exists(typed));
    EXPECT_TRUE(w->windowTitle().startsWith(S("Quendrax - ") + name + S(".DBR (")))
        << w->windowTitle().toStdString();
    TDBXML db;
    db.SetTableName(saved);
    db.SetActive(true);
    EXPECT_EQ(db.Count(), 5);
  }
  // Closed, then Open: its filter lists the files.
  Action("MZavrit")->trigger();
  Action("OtevriExist")->trigger();  // cancelled
  ASSERT_FALSE(dialogs.fileRequests.isEmpty());
  const QString filter = dialogs.fileRequests.last().filter.section(S(";;"), 0, 0);
  const QStringList patterns = filter.mid(filter.indexOf(u'(') + 1).chopped(1).split(u' ');
  const QStringList listed = QDir(dir.path()).entryList(patterns, QDir::Files);
  EXPECT_TRUE(listed.contains(S("Walk2.DBR")) && listed.contains(S("walk.v2.DBR")))
      << filter.toStdString() << ": " << listed.join(u' ').toStdString();
}

// After "&Close" and opening the network again its first station is the
// current one, as the combo shows.
TEST_F(NetworkFilesTest, ReopenedNetworkHasACurrentStation) {
  Action("MZavrit")->trigger();
  EXPECT_FALSE(StationTables.ModifikovanyObjekt.value_or(0) >= 1);
  dialogs.answerFile(net);
  Action("OtevriExist")->trigger();
  ASSERT_TRUE(w->NetworkOpen());
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 1);
  EXPECT_EQ(w->findChild<QComboBox *>(S("ZaklPopis"))->currentIndex(), 0);
}

TEST_F(NetworkFilesTest, TheHistoryHoldsOneFormOfEachPath) {
  // The open network under a name relative to the program folder, as the
  // default settings give it, and already known by its absolute path.
  const QString oldCurrent = QDir::currentPath();
  core::ProgramDir = dir.path() + u'/';
  QDir::setCurrent(dir.path());
  core::Settings.AktuDbf = QFileInfo(net).fileName();
  core::Settings.Hist[0] = net;
  Action("MZavrit")->trigger();
  QDir::setCurrent(oldCurrent);
  EXPECT_EQ(core::Settings.Hist[0], net);
  EXPECT_TRUE(core::Settings.Hist[1].isEmpty()) << core::Settings.Hist[1].toStdString();
}

TEST_F(NetworkFilesTest, MissingHistoryEntryOffersItsRemoval) {
  const QString gone = dir.filePath(S("Gone.DBR"));
  core::Settings.Hist[0] = gone;
  w->Files()->NaplnMenuHistorii();
  dialogs.answerMessage(core::mbYes);
  Action("MOt0")->trigger();
  EXPECT_EQ(dialogs.messages.last().text,
            S("File not found ") + gone + S(". Remove from recent file history?"));
  EXPECT_TRUE(core::Settings.Hist[0].isEmpty());
  EXPECT_FALSE(Action("MOt0")->isVisible());
  EXPECT_EQ(core::Settings.AktuDbf, net);
}

// On a network of more than a thousand stations the stations at the end
// change shape as those at the start do: current, selected, connected and the
// second connected station.
using BigMapTest = kestuntest::NetworkWindowTest;
TEST_F(BigMapTest, StationsAboveAThousandChangeShape) {
  QList<Station> big;
  for (int n = 1; n <= 1500; ++n)
    big << Station{S("S%1").arg(n),
                   S("Station %1").arg(n),
                   100000 + n,
                   {{0x1234, quint16(n), 0}},
                   S("16.%1.00").arg(n % 60, 2, 10, QLatin1Char('0')),
                   S("49.%1.00").arg(n / 60, 2, 10, QLatin1Char('0'))};
  ASSERT_NO_FATAL_FAILURE(WriteNetworkAndSettings(S("Big.DBR"), big));
  std::unique_ptr<TKestun> w;
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  TStationLayer *layer = w->StationLayer();
  ASSERT_EQ(layer->Count(), 1500);
  testsupport::ViewsRemovedAtEnd views;
  qlink::InstallLinkView();
  InstallStationTablesView();
  auto &link = qlink::State();
  link.ConnectedStations[1] = qlink::TConnectedStation{true, 0x1234, 1300, 0, 0, 101300};
  link.ConnectedStations[2] = qlink::TConnectedStation{true, 0x1234, 1400, 0, 0, 101400};
  link.ConnectedCount = 2;
  link.ActiveStationIndex = 1;
  auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
  const auto choose = [combo](int n) {
    combo->setCurrentIndex(n - 1);
    emit combo->activated(n - 1);
  };
  choose(1200);
  Stations().Update(1100, [](TStationRecord &r) { r.Selected = 1; });
  w->Interaction()->SecondConnectedStation = 1400;  // as a click leaves it
  w->Interaction()->RefreshStationIcons();
  EXPECT_EQ(layer->Station(1200).Shape, 2) << "current";
  EXPECT_EQ(layer->Station(1100).Shape, 2) << "selected";
  EXPECT_EQ(layer->Station(1300).Shape, 5) << "connected";
  EXPECT_EQ(layer->Station(1400).Shape, 7) << "second connected";
  EXPECT_EQ(layer->Station(1499).Shape, 1);
  Stations().Update(1100, [](TStationRecord &r) { r.Selected = 0; });
  choose(1300);
  EXPECT_EQ(layer->Station(1300).Shape, 6) << "current and connected";
  EXPECT_EQ(layer->Station(1200).Shape, 1);
  w->Interaction()->SecondConnectedStation = 0;
  w->Interaction()->RefreshStationIcons();
  EXPECT_EQ(layer->Station(1400).Shape, 5) << "no longer the second one";
  // A click on such a station makes it current and draws it so (the last
  // one lies on top of its neighbours).
  QTest::mouseClick(w->Cont()->Content(), Qt::LeftButton, {}, w->Interaction()->StationPixelNow(1500));
  EXPECT_EQ(StationTables.ModifikovanyObjekt, 1500);
  EXPECT_EQ(layer->Station(1500).Shape, 2);
}

}  // namespace
