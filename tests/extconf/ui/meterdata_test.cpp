// Meter data over Modbus through a station: libmodbus answers as a real
// Modbus server, on loopback TCP and as an RTU unit on a pty pair made by
// socat, behind the station simulator, which hands it the request taken
// from the data packet and returns its answer in a data packet. The meter
// tree and its editing.
#include "extconf/meterdata.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDate>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "controls/ui/tnumedit.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/ui/waitwindows.h"
#include "extconf/ui/meterdialogs.h"
#include "extconf/ui/tfextkonfigprot2.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"
#include "support/waitkeys.h"

using namespace extconf;
using namespace Qt::StringLiterals;

namespace {

using testsupport::H;

// The registers of the station's meter data: time, alarm, historical
// records, N and the meter records (type, address, L, state, values).
QByteArray MeterRegisters() {
  QByteArray b =
      H("83aa7e80"
        "8001"
        "0007"
        "0003");
  b += H("0005000100260102");  // EMTR-C, L = 2 + 9 values
  for (int k = 1; k <= 9; ++k) b += k == 5 ? H("3fc00000") : k == 9 ? H("00000010") : H("40490fdb");
  b += H("0009000200060000ffffffff");  // water meter, one value
  b += H("000302110000abcd");          // GRM A, no values
  b.resize(250, '\0');
  return b;
}

// A libmodbus server with 125 holding registers, on its own thread.
class ModbusServer {
 public:
  ~ModbusServer() { stop(); }
  bool startTcp() {
    ctx_ = modbus_new_tcp("127.0.0.1", 0);
    if (!ctx_ || !map()) return false;
    listen_ = modbus_tcp_listen(ctx_, 1);
    if (listen_ < 0) return false;
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &n);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      if (modbus_tcp_accept(ctx_, &listen_) < 0) return;
      serve();
    });
    return true;
  }
  bool startRtu(const QString &device, int unit) {
    ctx_ = modbus_new_rtu(device.toLocal8Bit().constData(), 9600, 'N', 8, 1);
    if (!ctx_ || !map() || modbus_set_slave(ctx_, unit) < 0 || modbus_connect(ctx_) < 0) return false;
    thread_ = std::thread([this] { serve(); });
    return true;
  }
  void stop() {
    stop_ = true;
    if (listen_ >= 0) ::shutdown(listen_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
    listen_ = -1;
    if (ctx_) {
      modbus_close(ctx_);
      modbus_free(ctx_);
    }
    ctx_ = nullptr;
    if (map_) modbus_mapping_free(map_);
    map_ = nullptr;
  }
  quint16 port = 0;
  std::atomic<int> requests{0};

 private:
  bool map() {
    map_ = modbus_mapping_new(0, 0, 125, 0);
    if (!map_) return false;
    const QByteArray b = MeterRegisters();
    for (int i = 0; i < 125; ++i)
      map_->tab_registers[i] = quint16(quint8(b[2 * i]) << 8 | quint8(b[2 * i + 1]));
    modbus_set_indication_timeout(ctx_, 0, 200000);
    return true;
  }
  void serve() {
    uint8_t q[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stop_) {
      const int rc = modbus_receive(ctx_, q);
      if (rc > 0) {
        modbus_reply(ctx_, q, rc, map_);
        ++requests;
      } else if (rc < 0 && errno != ETIMEDOUT) {
        if (modbus_get_socket(ctx_) < 0 || errno == ECONNRESET || stop_) break;
      }
    }
  }
  modbus_t *ctx_ = nullptr;
  modbus_mapping_t *map_ = nullptr;
  int listen_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// CRC-16/MODBUS, low byte first on the wire.
QByteArray ModbusCrc(const QByteArray &bytes) {
  quint16 crc = 0xFFFF;
  for (char c : bytes) {
    crc ^= quint8(c);
    for (int i = 0; i < 8; ++i) crc = crc & 1 ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
  }
  return QByteArray(1, char(crc & 0xFF)) + char(crc >> 8);
}

class MeterData : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_unique<testsupport::LiveLink>();
    ASSERT_TRUE(link->startUdp());
    terminal = std::make_unique<qlink::TMonCom>();
    // The station acknowledges every packet: a late acknowledgement under
    // load must not make the engine send the packet again.
    terminal->DataPacketEngine()->SetACKTimeout(20000);
    ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link->sim.config.IA, qint32(link->sim.config.SN)));
    core::ProgramSwitches.PovolitHlaseni = true;
  }
  void TearDown() override {
    tcp.reset();
    server.stop();
    if (rtuFd >= 0) ::close(rtuFd);
    if (socat.state() != QProcess::NotRunning) {
      socat.terminate();
      socat.waitForFinished(5000);
    }
    terminal.reset();
    link.reset();
  }

  // The station passes the data packet's request to the Modbus TCP server.
  void behindTcp() {
    ASSERT_TRUE(server.startTcp());
    tcp = std::make_unique<QTcpSocket>();
    tcp->connectToHost(u"127.0.0.1"_s, server.port);
    ASSERT_TRUE(tcp->waitForConnected(5000));
    link->sim.setDataPacketHandler([this](const QByteArray &data) -> std::optional<QByteArray> {
      requests << data;
      tcp->write(data.mid(6));  // the Modbus TCP frame after the six leading bytes
      tcp->waitForBytesWritten(2000);
      QByteArray answer;
      while (answer.size() < 6 || answer.size() < 6 + (quint8(answer[4]) << 8 | quint8(answer[5])))
        if (!tcp->waitForReadyRead(3000))
          break;
        else
          answer += tcp->readAll();
      return QByteArray(6, '\0') + answer;
    });
  }

  // ... or to the RTU unit on a pty pair made by socat, with the CRC in place.
  void behindRtu(int unit) {
    const QString a = dir.filePath(u"a"_s), b = dir.filePath(u"b"_s);
    socat.start(u"socat"_s, {u"pty,raw,echo=0,link="_s + a, u"pty,raw,echo=0,link="_s + b});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 30000));
    ASSERT_TRUE(server.startRtu(b, unit));
    rtuFd = ::open(a.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(rtuFd, 0);
    termios t{};
    tcgetattr(rtuFd, &t);
    cfmakeraw(&t);
    tcsetattr(rtuFd, TCSANOW, &t);
    link->sim.setDataPacketHandler([this](const QByteArray &data) -> std::optional<QByteArray> {
      requests << data;
      QByteArray pdu = data.left(6);
      if (rtuUnit >= 0) pdu[0] = char(rtuUnit);
      const QByteArray frame = pdu + ModbusCrc(pdu);
      if (::write(rtuFd, frame.constData(), size_t(frame.size())) != frame.size()) return std::nullopt;
      QByteArray answer;
      pollfd p{rtuFd, POLLIN, 0};
      while (::poll(&p, 1, 3000) > 0) {
        char buf[512];
        const ssize_t n = ::read(rtuFd, buf, sizeof buf);
        if (n <= 0) break;
        answer.append(buf, n);
        if (answer.size() >= 3 && answer.size() >= 5 + quint8(answer[2])) break;
      }
      return answer;
    });
  }

  static QTreeWidgetItem *find(QTreeWidget *tree, const QString &start, QTreeWidgetItem *under = nullptr) {
    QTreeWidgetItemIterator it(under ? under : tree->topLevelItem(0));
    for (; *it; ++it)
      if ((*it)->text(0).startsWith(start)) return *it;
    return nullptr;
  }

  void checkTree(TfExtKonfigProt2 *w) {
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"IA : 1"_s);
    EXPECT_TRUE(find(tree, u"Name of protocol : Rovizoz"_s));
    // 2040-01-01 00:00:00, past what a signed 32-bit count holds.
    QTreeWidgetItem *time = find(tree, u"Time: "_s);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->text(0),
              u"Time: "_s + QLocale::system().toString(QDate(2040, 1, 1), QLocale::ShortFormat));
    EXPECT_TRUE(find(tree, u"Alarm : 8001H"_s));
    EXPECT_TRUE(find(tree, u"Historical records : 7"_s));
    EXPECT_TRUE(find(tree, u"Number of meters : 3"_s));
    QTreeWidgetItem *m1 = find(tree, u"Meter 1"_s);
    ASSERT_TRUE(m1);
    EXPECT_TRUE(find(tree, u"Meter type : EMTR-C"_s, m1));
    EXPECT_TRUE(find(tree, u"State : 0102H"_s, m1));
    EXPECT_EQ(find(tree, u"Value 5 "_s, m1)->text(0), u"Value 5 :    1.500, 1069547520, 0x3FC00000"_s);
    EXPECT_EQ(find(tree, u"Value 9 "_s, m1)->text(0), u"Value 9 : 16"_s);
    EXPECT_EQ(find(tree, u"Value 1 "_s, m1)->text(0), u"Value 1 :    3.142, 1078530011, 0x40490FDB"_s);
    EXPECT_FALSE(find(tree, u"Values"_s, m1)->isExpanded());
    QTreeWidgetItem *m2 = find(tree, u"Meter 2"_s);
    EXPECT_EQ(find(tree, u"Value 1 "_s, m2)->text(0), u"Value 1 : 4294967295"_s);
    EXPECT_EQ(find(tree, u"Counter state"_s, m2)->text(0), u"Counter state (write only )  : -1"_s);
    QTreeWidgetItem *m3 = find(tree, u"Meter 3"_s);
    EXPECT_EQ(find(tree, u"Meter address"_s, m3)->text(0), u"Meter address : 2-17"_s);
    EXPECT_EQ(find(tree, u"OffsetX"_s, m3)->text(0), u"OffsetX (write only )  : 0040H"_s);
    EXPECT_EQ(find(tree, u"Values"_s, m3)->childCount(), 0);
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  std::unique_ptr<testsupport::LiveLink> link;
  std::unique_ptr<qlink::TMonCom> terminal;
  testsupport::ScriptedDialogs dialogs;
  ModbusServer server;
  std::unique_ptr<QTcpSocket> tcp;
  QProcess socat;
  int rtuFd = -1;
  int rtuUnit = -1;  // the unit the request is passed on to, when not its own
  QTemporaryDir dir;
  QList<QByteArray> requests;
};

TEST_F(MeterData, ModbusTcpThroughTheStation) {
  behindTcp();
  bool shown = false;
  testsupport::AnswerModal<TfExtKonfigProt2>([&](TfExtKonfigProt2 *w) {
    shown = true;
    EXPECT_EQ(w->windowTitle(), u"Data of Modbus TCP protocol"_s);
    checkTree(w);
    w->reject();
  });
  CreateMeterDataWindow(true);
  EXPECT_TRUE(shown);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0], H("0000000000000000000000060103000000"
                           "7d"));
  EXPECT_EQ(server.requests, 1);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Edit and Delete act on the current node: a Ctrl+click on it leaves it
// highlighted, so the meter acted on is the one the user sees.
TEST_F(MeterData, ACtrlClickLeavesTheNodeActedOnHighlighted) {
  behindTcp();
  bool shown = false;
  testsupport::AnswerModal<TfExtKonfigProt2>([&](TfExtKonfigProt2 *w) {
    shown = true;
    auto *tree = w->findChild<QTreeWidget *>(u"Tree"_s);
    QTreeWidgetItem *meter = find(tree, u"Meter 2"_s);
    ASSERT_TRUE(meter);
    tree->scrollToItem(meter);
    const QPoint at = tree->visualItemRect(meter).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(tree->currentItem(), meter);
    EXPECT_TRUE(meter->isSelected());
    w->reject();
  });
  CreateMeterDataWindow(true);
  EXPECT_TRUE(shown);
}

TEST_F(MeterData, ModbusRtuThroughTheStation) {
  behindRtu(1);
  bool shown = false;
  testsupport::AnswerModal<TfExtKonfigProt2>([&](TfExtKonfigProt2 *w) {
    shown = true;
    EXPECT_EQ(w->windowTitle(), u"Data of Modbus RTU protocol"_s);
    checkTree(w);
    w->reject();
  });
  CreateMeterDataWindow(false);
  EXPECT_TRUE(shown);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0], H("010300000"
                           "07d0000"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The request goes by IA in a data packet also while the main window
// addresses by serial number; its answer is taken whichever station the
// main window shows.
TEST_F(MeterData, ReadOutWithSerialNumberAddressing) {
  behindTcp();
  testsupport::FakeNetwork network;
  network.setRows({u"A\tOther\t3"_s}, {0x777777});
  network.modifikovany = 1;
  const core::TDruhAdresovani addressing = core::Settings.DruhAdresovani;
  core::Settings.DruhAdresovani = core::Uni;
  bool shown = false;
  testsupport::AnswerModal<TfExtKonfigProt2>([&](TfExtKonfigProt2 *w) {
    shown = true;
    checkTree(w);
    w->reject();
  });
  CreateMeterDataWindow(true);
  core::Settings.DruhAdresovani = addressing;
  EXPECT_TRUE(shown);
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

TEST_F(MeterData, ReplyFromAnotherStationEndsInCommError) {
  behindTcp();
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, 7));  // the station at IA 1 answers, for unit 7
  // The reply's time-out is the event.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
  CreateMeterDataWindow(true);
  EXPECT_EQ(requests.size(), 1);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"Comm. error."_s);
}

// Esc or Enter in the wait window ends the wait for a silent station at
// once: no window, no "Comm. error." for the user's own end.
TEST_F(MeterData, EscOrEnterEndsTheWaitUnreported) {
  // The station takes the data packet; no meter data ever come back.
  link->sim.setDataPacketHandler([this](const QByteArray &data) -> std::optional<QByteArray> {
    requests << data;
    return std::nullopt;
  });
  core::InstallWaitWindows();
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("60000");
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
    requests.clear();
    testsupport::KeyInTheWait press(key, [&] { return !requests.isEmpty(); });
    CreateMeterDataWindow(true);  // shown only for an answer: it would stay open
    EXPECT_TRUE(press.Pressed()) << "the wait ended before the key";
    for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
    EXPECT_FALSE(core::CurrentWaitWindow() && core::CurrentWaitWindow()->isVisible());
  }
  core::HideWait();
  core::SetWaitWindows(nullptr);
}

TEST_F(MeterData, RtuReplyOfAnotherUnitIsIgnored) {
  behindRtu(1);
  // The request names unit 2 (the target's IA); unit 1 answers it.
  link->sim.config.IA = 2;
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, 2));
  rtuUnit = 1;
  // The reply's time-out is the event.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
  CreateMeterDataWindow(false);
  EXPECT_EQ(server.requests, 1);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"Comm. error."_s);
}

// --- the reply and the tree, without a link

QByteArray Reply(int n, const QByteArray &records) {
  QByteArray d = H("010300") + H("00000000"
                                 "0000"
                                 "0000");
  d.append(char(n >> 8)).append(char(n));
  return d + records;
}

TEST(MeterDataReply, CountsAgainstTheReceivedBytes) {
  const auto meter = [](quint16 l, int values) {
    QByteArray m = H("00050001");
    m.append(char(l >> 8)).append(char(l)).append(H("0000"));
    for (int i = 0; i < values; ++i) m += H("3fc00000");
    return m;
  };
  struct Case {
    quint16 l;
    int sent, values;
    bool cut;
  };
  const Case cases[] = {
      {10, 2, 2, false}, {2, 0, 0, false}, {0, 0, 0, false}, {3, 1, 1, false}, {38, 3, 3, true}};
  for (const Case &c : cases) {
    const TMeterDataReply r = ParseMeterDataReply(Reply(1, meter(c.l, c.sent)), false);
    ASSERT_EQ(r.Meters.size(), 1) << c.l;
    EXPECT_EQ(r.Meters[0].Values.size(), c.values) << c.l;
    EXPECT_EQ(r.Cut, c.cut) << c.l;
  }
  QByteArray many;
  for (int i = 0; i < 25; ++i) many += meter(2, 0);
  const TMeterDataReply r = ParseMeterDataReply(Reply(25, many), false);
  EXPECT_EQ(r.Count, 25);
  EXPECT_EQ(r.Meters.size(), 20);
  EXPECT_FALSE(r.Cut);
  const TMeterDataReply cut = ParseMeterDataReply(Reply(3, meter(2, 0)), false);
  EXPECT_EQ(cut.Meters.size(), 1);
  EXPECT_TRUE(cut.Cut);
  EXPECT_TRUE(MeterDataReplyFits(Reply(0, H("0000")), false, 1));
  EXPECT_FALSE(MeterDataReplyFits(Reply(0, H("0000")), false, 2));
  EXPECT_FALSE(MeterDataReplyFits(H("0103"), false, 1));
}

TEST(MeterDataTree, TwentyMetersShownAndEditing) {
  core::ResetState();
  testsupport::ScriptedDialogs dialogs;
  QByteArray many = H("000300010002aaaa");  // a GRM A meter at address 1
  for (int i = 0; i < 24; ++i) many += H("0001000100020000");
  TfExtKonfigProt2 w;
  w.BuildMeterDataTree(ParseMeterDataReply(Reply(25, many), false));
  auto *tree = w.findChild<QTreeWidget *>(u"Tree"_s);
  w.show();
  EXPECT_EQ(tree->topLevelItem(0)->childCount() - 5, 20);
  EXPECT_EQ(tree->topLevelItem(0)->child(4)->text(0), u"Number of meters : 25"_s);
  w.UpdateMenu(tree->topLevelItem(0));
  EXPECT_FALSE(w.findChild<QAction *>(u"MPridatMeric"_s)->isVisible());

  // The GRM address through its dialog.
  QTreeWidgetItem *address = nullptr;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->text(0).startsWith(u"Meter address"_s)) {
      address = *it;
      break;
    }
  ASSERT_TRUE(address);
  EXPECT_EQ(address->text(0), u"Meter address : 0-1"_s);
  testsupport::AnswerModal<TfEditAdrGRM>([](TfEditAdrGRM *d) {
    auto *g = d->findChild<controls::TNumEdit *>(u"eSkupina"_s);
    g->selectAll();
    QTest::keyClicks(g, u"3"_s);
    QTest::keyClick(g, Qt::Key_Return);
  });
  w.EditNode(address);
  EXPECT_EQ(address->text(0), u"Meter address : 3-1"_s);

  // Delete meter 2: the rest renumbered, the count lowered.
  QTreeWidgetItem *root = tree->topLevelItem(0);
  w.DeleteMeter(root->child(6));
  EXPECT_EQ(w.PocetMericu, 24);
  EXPECT_EQ(root->child(6)->text(0), u"Meter 2"_s);
  EXPECT_EQ(root->childCount() - 5, 19);
  EXPECT_EQ(root->child(4)->text(0), u"Number of meters : 24"_s);
  w.close();
}

// A water meter's counter state reads the same in the tree as in the
// dialogs that edit it: signed, the new meter's default -1.
TEST(MeterDataTree, WaterCounterReadsSignedInTheTreeAndItsDialogs) {
  core::ResetState();
  testsupport::ScriptedDialogs dialogs;
  TfExtKonfigProt2 w;
  w.BuildMeterDataTree(ParseMeterDataReply(Reply(1, H("0009000100020000")), false));
  auto *tree = w.findChild<QTreeWidget *>(u"Tree"_s);
  w.show();
  QTreeWidgetItem *root = tree->topLevelItem(0);
  const auto counterOf = [&](int meter) -> QTreeWidgetItem * {
    QTreeWidgetItem *m = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0) == u"Meter %1"_s.arg(meter)) m = root->child(i);
    if (!m) return nullptr;
    for (QTreeWidgetItemIterator it(m); *it; ++it)
      if ((*it)->text(0).startsWith(u"Counter state"_s)) return *it;
    return nullptr;
  };
  const QString minusOne = u"Counter state (write only )  : -1"_s;
  ASSERT_TRUE(counterOf(1));
  EXPECT_EQ(counterOf(1)->text(0), minusOne) << "read from the station";

  // Added by the user: water meter, the ninth type.
  testsupport::AnswerModal<TfVybMeric>([](TfVybMeric *d) {
    auto *list = d->findChild<QListWidget *>(u"List"_s);
    for (int i = 0; i < 8; ++i) QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
  });
  w.AddMeter();
  ASSERT_TRUE(counterOf(2));
  EXPECT_EQ(counterOf(2)->text(0), minusOne) << "added";

  // The value's own dialog shows -1 and, confirmed, leaves -1.
  QString shown;
  testsupport::AnswerModal<TfEdit1>([&shown](TfEdit1 *d) {
    auto *e = d->findChild<controls::TNumEdit *>(u"NumEdit1"_s);
    shown = e->text();
    QTest::keyClick(e, Qt::Key_Return);
  });
  w.EditNode(counterOf(2));
  EXPECT_EQ(shown, u"-1"_s);
  EXPECT_EQ(counterOf(2)->text(0), minusOne) << "after its value dialog";

  // So does the meter's "Edit meter" dialog.
  testsupport::AnswerModal<TfEditMeric>([&shown](TfEditMeric *d) {
    auto *e = d->findChild<controls::TNumEdit *>(u"NumEdit1"_s);
    shown = e->text();
    QTest::keyClick(e, Qt::Key_Return);
  });
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == u"Meter 1"_s) w.EditNode(root->child(i));
  EXPECT_EQ(shown, u"-1"_s);
  EXPECT_EQ(counterOf(1)->text(0), minusOne) << "after the Edit meter dialog";
  w.close();
}

}  // namespace
