#include "network/ui/tfstazpar.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include "controls/ui/tenhgauge.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/livelink.h"
#include "link/packetring.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using namespace network;

namespace {

// The radio network behind the connected station: a statistics request
// that reached the station comes back as a packet from the addressed IA,
// except from the silent ones. The packet goes into the link's ring as the
// terminal's receive decoder would put it there.
class RadioAnswers {
 public:
  explicit RadioAnswers(testsupport::StationSim &sim) {
    QObject::connect(&sim, &testsupport::StationSim::requestReceived, &sim,
                     [this](const testsupport::SimRequest &r) {
                       if (r.cls() != 0x81 || r.code() != 0x04) return;
                       asked << r.frame.address.dest;
                       requests << r.frame.data;
                       if (silent.contains(r.frame.address.dest)) return;
                       qlink::TBufPevix p;
                       p.PIN = r.frame.number;
                       p.SrcLog = quint8(r.frame.address.dest);
                       p.Delka = 400;
                       p.Data[0] = 0x81;
                       p.Data[1] = 0x04;
                       qToBigEndian<quint32>(1000 + r.frame.address.dest, p.Data.data() + 3);  // A of block 1
                       p.Data[400 - 7] = 9;                                                    // P
                       qlink::PushReceivedPacket(p);
                     });
  }
  QList<quint16> silent, asked;
  QList<QByteArray> requests;
};

// Alpha, Bravo and Charlie at IAs 1 to 3, all selected, Alpha current.
void SelectThreeStations(testsupport::FakeNetwork &net) {
  net.setRows(
      {QStringLiteral("A1\tAlpha\t1"), QStringLiteral("B2\tBravo\t2"), QStringLiteral("C3\tCharlie\t3")},
      {0x400101, 0x400102, 0x400103});
  net.naIa = {1, 2, 3};
  net.selected[0] = net.selected[1] = net.selected[2] = 1;
  net.itemIndex = 0;
}

TEST(BulkDownloadWindow, StatisticsOfThreeStationsOverTheLinkOneSilent) {
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  core::Settings.Adresare.STA = link.dir.path();
  testsupport::FakeNetwork net;
  SelectThreeStations(net);
  RadioAnswers radio(link.sim);
  radio.silent = {2};
  // Only the silent station's attempts wait a short time-out: set as the
  // station before it is asked, taken back as its last attempt goes out
  // (each request's wait is fixed as it is sent).
  QObject::connect(&link.sim, &testsupport::StationSim::requestReceived, &link.sim,
                   [&radio](const testsupport::SimRequest &r) {
                     if (r.cls() != 0x81 || r.code() != 0x04) return;
                     const quint16 ia = r.frame.address.dest;
                     if (ia != 1 && !(ia == 2 && radio.asked.count(2) == 3)) return;
                     const QString ms = ia == 1 ? QStringLiteral("2000") : QStringLiteral("20000");
                     core::Settings.ParObec.TimeOutPrijem = ms;
                     core::Settings.ParObec.TimeOutInst = ms;
                   });

  QStringList memo;
  bool headsShown = false;
  testsupport::AnswerModal<TfStazPar>(
      [&](TfStazPar *w) {
        headsShown = w->findChild<QLabel *>(QStringLiteral("l1"))->isVisibleTo(w);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Test of all stations"));
        auto *next = w->findChild<QPushButton *>(QStringLiteral("Button3"));
        EXPECT_FALSE(next->isEnabled());
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
        auto *list = w->findChild<QListWidget *>(QStringLiteral("Memo1"));
        for (int i = 0; i < list->count(); ++i) memo << list->item(i)->text();
        EXPECT_EQ(w->findChild<controls::TEnhGauge *>(QStringLiteral("StavPovedenych"))->Progress(), 67);
        auto *quit = w->findChild<QPushButton *>(QStringLiteral("Button4"));
        EXPECT_EQ(quit->text(), QStringLiteral("&Quit"));
        QTest::mouseClick(quit, Qt::LeftButton);
      },
      30000);
  TfStazPar form;
  form.Spustit(stazStat);

  EXPECT_TRUE(headsShown);
  EXPECT_EQ(radio.asked, QList<quint16>({1, 2, 2, 2, 3}));
  for (const QByteArray &r : std::as_const(radio.requests)) EXPECT_EQ(r, QByteArray::fromHex("810404"));
  QFile mer(QDir(link.dir.path()).filePath(QStringLiteral("NENI.MER")));
  ASSERT_TRUE(mer.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = mer.readAll().split('\n');
  ASSERT_GE(lines.size(), 14);
  EXPECT_EQ(lines[2], QByteArray("Alpha (A1, IA=1)/-------    1001          0            0\r"));
  EXPECT_EQ(lines[3], QByteArray("      9/    ---       0          0            0\r"));
  EXPECT_EQ(lines[7], QByteArray("Bravo (B2, IA=2)    statistics do not received\r"));
  EXPECT_EQ(lines[9], QByteArray("Charlie (C3, IA=3)/-------    1003          0            0\r"));
  ASSERT_GE(memo.size(), 3);
  EXPECT_EQ(memo.mid(memo.size() - 3),
            QStringList({QStringLiteral("Statistics have not received from "),
                         QStringLiteral("Bravo (B2, IA=2)"), QStringLiteral("Done")}));
}

// Next during a silent station's wait ends that station at once: the next
// station is asked without waiting out the time-out or the remaining tries.
TEST(BulkDownloadWindow, NextEndsTheSilentStationsWaitAtOnce) {
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  core::Settings.Adresare.STA = link.dir.path();
  // Far longer than the test may take: only Next can end station 2.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600000");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("600000");
  testsupport::FakeNetwork net;
  SelectThreeStations(net);
  RadioAnswers radio(link.sim);
  radio.silent = {2};
  QPointer<QPushButton> next;
  QObject::connect(&link.sim, &testsupport::StationSim::requestReceived, &link.sim,
                   [&](const testsupport::SimRequest &r) {
                     if (r.cls() == 0x81 && r.frame.address.dest == 2 && next)
                       QTimer::singleShot(0, next, [&] { QTest::mouseClick(next, Qt::LeftButton); });
                   });
  testsupport::AnswerModal<TfStazPar>(
      [&](TfStazPar *w) {
        next = w->findChild<QPushButton *>(QStringLiteral("Button3"));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Button4")), Qt::LeftButton);
      },
      120000);
  TfStazPar form;
  form.Spustit(stazStat);
  EXPECT_EQ(radio.asked, QList<quint16>({1, 2, 3}));
}

}  // namespace
