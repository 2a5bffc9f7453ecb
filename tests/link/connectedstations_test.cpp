/*
 * Checks how stations found on the link are added to the map and the station combo as temporary
 * entries, and how they are removed again. FakeMap stands in for the main window and FakeNetwork
 * reads the same object, so serial lookups see a station as soon as it has been added. The fixture
 * installs both as global hosts and Connect fills the link's station table; a test then calls the
 * add, remove, refresh or restart routine and inspects rows, slots and recorded calls. Combo rows
 * and map slots run in parallel, so row r belongs to slot r, while the index of the typed station
 * counts from 1.
 */
#include "link/connectedstations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "core/fcfg.h"
#include "core/networkview.h"
#include "core/settingsfile.h"
#include "link/connection.h"
#include "link/linkstate.h"

using namespace qlink;

namespace {

// The main window's map and station combo as these routines see them.
struct FakeMap : TStationMapHost {
  struct Station {
    // The tests rely on the 32 by 32 size: an icon centred on a point has its corner 16 pixels to
    // the left of it and above it.
    QRect image{0, 0, 32, 32};
    QRect label{0, 0, 40, 12};
    QString labelText;
    bool imageVisible = false;
    bool labelVisible = false;
    qint32 sn = 0;
    QPoint pixel;
  };
  QStringList combo;
  std::vector<Station> stations;  // slots; MapStationCount of them are used
  int count = 0;
  int dbStations = 0;
  int naIa = 0;
  int tempIndex = 0;
  bool tempConnected = false;
  int width = 400;
  // Records callbacks that have no other effect here, so a test can tell which ones ran.
  QStringList calls;

  // TStationMapHost
  int ComboCount() const override { return int(combo.size()); }
  QString ComboRow(int r) const override { return combo.value(r); }
  void SetComboRow(int r, const QString &t) override { combo[r] = t; }
  int AddComboRow(const QString &t) override {
    combo << t;
    return int(combo.size()) - 1;
  }
  void DeleteComboRow(int r) override { combo.removeAt(r); }
  int StationCount() const override { return count; }
  // Grows the vector but never shrinks it. After a removal takes the count from 2 to 1, slot 1
  // still exists and a test can check that it was emptied.
  void SetStationCount(int c) override {
    count = c;
    if (int(stations.size()) < c) stations.resize(size_t(c));
  }
  int DbCount() const override { return dbStations; }
  int DbNaIaCount() const override { return dbStations; }
  void SetNaIaCount(int c) override { naIa = c; }
  void CreateStationImages() override { calls << QStringLiteral("create"); }
  QRect StationImage(int i) const override { return stations[size_t(i)].image; }
  void SetStationImagePos(int i, int l, int t) override { stations[size_t(i)].image.moveTo(l, t); }
  QRect StationLabel(int i) const override { return stations[size_t(i)].label; }
  void SetStationLabelPos(int i, int l, int t) override { stations[size_t(i)].label.moveTo(l, t); }
  QString StationLabelText(int i) const override { return stations[size_t(i)].labelText; }
  void SetStationLabelText(int i, const QString &t) override { stations[size_t(i)].labelText = t; }
  bool StationImageVisible(int i) const override { return stations[size_t(i)].imageVisible; }
  bool StationLabelVisible(int i) const override { return stations[size_t(i)].labelVisible; }
  void SetStationVisible(int i, bool image, bool label) override {
    stations[size_t(i)].imageVisible = image;
    stations[size_t(i)].labelVisible = label;
  }
  qint32 SerialOf(int i) const override { return stations[size_t(i)].sn; }
  void SetSerialOf(int i, qint32 sn) override { stations[size_t(i)].sn = sn; }
  QPoint StationPixel(int i) const override { return stations[size_t(i)].pixel; }
  void SetStationPixel(int i, QPoint p) override { stations[size_t(i)].pixel = p; }
  int ScrollX() const override { return 0; }
  int ScrollY() const override { return 0; }
  int MapPictureWidth() const override { return width; }
  bool ShowStationLabels() const override { return true; }
  bool TempStationConnected() const override { return tempConnected; }
  int TempStationIndex() const override { return tempIndex; }
  void SetTempStationIndex(int i) override { tempIndex = i; }
  // Recorded without removing anything, so in the restart test the typed station's row is still
  // there to be moved up.
  void ZruseniDocasnePripojeneStanice(bool) override { calls << QStringLiteral("remove own"); }
  void GenerateConnections(bool bySerial) override {
    calls << (bySerial ? QStringLiteral("links by SN") : QStringLiteral("links"));
  }
  void ZpracujStaniciLog() override { calls << QStringLiteral("typed address"); }
  void AktuSeznamIdxUniAdres() override { calls << QStringLiteral("IA lists"); }

  // Adds a row, a slot and a database count together, with the icon centred on the point: {300,
  // 300} puts its corner at (284, 284). Call it before temporary stations are added, or the
  // database rows no longer come first.
  void AddDbStation(qint32 sn, QPoint at) {
    combo << QStringLiteral("S%1\tname\t1").arg(sn);
    // The count is raised before the reference is taken, because the resize may move the slots.
    SetStationCount(count + 1);
    Station &s = stations[size_t(count - 1)];
    s.sn = sn;
    s.image.moveTo(at.x() - 16, at.y() - 16);
    ++dbStations;
  }
};

// The serial numbers of the map stations as the core's lookups read them.
struct FakeNetwork : core::NetworkView {
  // Holds a reference, not a copy, so changes to the map show at once. The map has to outlive this
  // object.
  const FakeMap &map;
  explicit FakeNetwork(const FakeMap &m) : map(m) {}
  int StationComboCount() const override { return map.ComboCount(); }
  QString StationComboItem(int i) const override { return map.ComboRow(i); }
  void SetStationComboItem(int, const QString &) override {}
  int StationComboItemIndex() const override { return -1; }
  quint16 DbStationCount() const override { return quint16(map.dbStations); }
  quint16 MapStationCount() const override { return quint16(map.count); }
  // Stations are numbered from 1 here while slots count from 0, so station 1 is slot 0. Numbers
  // outside the used range give 0, the same value as a slot without a serial number.
  qint32 StationSerial(int n) const override {
    return n >= 1 && n <= map.count ? map.stations[size_t(n - 1)].sn : 0;
  }
  quint8 StationSelected(int) const override { return 0; }
  int NaIaCount() const override { return map.naIa; }
  quint16 ActiveNaIa(int) const override { return 0; }
  quint16 ActiveNa() const override { return 0; }
  std::optional<qint32> ModifikovanyObjekt() const override { return {}; }
  qint32 LogAdrBuf() const override { return 0; }
  bool TypedAddressActive() const override { return false; }
};

// Gives each test an empty map, a cleared link state and a temporary settings folder.
class ConnectedStationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is process-wide, so the old one is kept for TearDown.
    oldConfig = core::ConfigFolder();
    core::SetConfigFolder(dir.path());  // the settings file is written here
    ResetState();
    // The 50 and 40 are the first grid position and also the steps. The next column is at 50 + 50
    // + 5 = 105 and the next row at 40 + 40 = 80.
    core::Settings.Rastr = {0, 50, 40};
    SetStationMapHost(&map);
    core::SetNetworkView(&network);
  }
  void TearDown() override {
    // The hosts are unhooked here because the map and network objects die with the fixture.
    SetStationMapHost(nullptr);
    core::SetNetworkView(nullptr);
    ResetState();
    core::SetConfigFolder(oldConfig);
  }
  // Fills the table from index 1, as entry 0 is not used for a station. The nth station gets
  // interface address 4 + n, so the first one has 5. Entries left by an earlier, longer call are
  // not cleared; the count tells how many apply.
  void Connect(std::initializer_list<qint32> sns) {
    int n = 0;
    for (qint32 sn : sns) {
      ++n;
      State().ConnectedStations[size_t(n)] = {true, 0x12, quint16(4 + n), 0, 7, sn, 0, 0, 0, 0};
    }
    State().ConnectedCount = quint8(n);
  }
  QTemporaryDir dir;
  QString oldConfig;
  // Must stay declared before network, which is constructed with a reference to it and is
  // destroyed first.
  FakeMap map;
  FakeNetwork network{map};
};

}  // namespace

TEST_F(ConnectedStationsTest, KnownStationAddsNothing) {
  // The serial number is already on the map, so there is no reason for a temporary row or for the
  // serial-number path mode.
  map.AddDbStation(4198512, {300, 300});
  Connect({4198512});
  AddConnectedStationsToMap();
  EXPECT_EQ(map.count, 1);
  EXPECT_EQ(map.combo.size(), 1);
  EXPECT_FALSE(SnPathMode);
  EXPECT_FALSE(map.calls.contains(QStringLiteral("links by SN")));
}

TEST_F(ConnectedStationsTest, UnknownStationsBecomeTemporaryAndGoAgain) {
  map.AddDbStation(111, {50, 40});  // covers the first grid position
  Connect({0x400001});
  AddConnectedStationsToMap();
  ASSERT_EQ(map.count, 2);
  // 4194305 is 400001h in decimal, and 5 is the interface address that Connect gave the first
  // station.
  EXPECT_EQ(map.combo[1], QStringLiteral("Self   \tConnected:4194305\t5"));
  // These are combo rows counted from 0, so 1 is the row right behind the single database station.
  EXPECT_EQ(TempConnectedRows, std::vector<int>{1});
  EXPECT_EQ(map.stations[1].labelText, QStringLiteral("Self   "));
  EXPECT_EQ(map.stations[1].pixel, QPoint(105, 40));  // one grid step + 5 to the right
  EXPECT_EQ(map.stations[1].image.topLeft(), QPoint(105 - 16, 40 - 16));
  EXPECT_EQ(map.stations[1].sn, 0x400001);
  EXPECT_TRUE(map.stations[1].imageVisible);
  EXPECT_TRUE(SnPathMode);

  RemoveTemporaryStations();
  EXPECT_EQ(map.count, 1);
  EXPECT_EQ(map.combo.size(), 1);
  // Slot 1 is now beyond the count, but it must be emptied too, or the old serial number and icon
  // would come back when the slot is used again.
  EXPECT_EQ(map.stations[1].sn, 0);
  EXPECT_FALSE(map.stations[1].imageVisible);
  EXPECT_FALSE(SnPathMode);
  // Nothing shown: nothing changes.
  RemoveTemporaryStations();
  EXPECT_EQ(map.count, 1);
}

TEST_F(ConnectedStationsTest, TwoUdpStationsLabelledBySerialWrapAtTheRightEdge) {
  map.width = 160;  // room for two grid steps in a row
  Connect({0x400001, 0x400002, 0x400003});
  AddConnectedStationsToMap();
  ASSERT_EQ(map.count, 3);
  // With several stations connected the label is the serial number, whereas a single one is
  // labelled "Self   ".
  EXPECT_EQ(map.stations[0].labelText, QStringLiteral("4194305"));
  EXPECT_EQ(map.stations[0].pixel, QPoint(50, 40));
  EXPECT_EQ(map.stations[1].pixel, QPoint(105, 40));
  // A third column would be at 105 + 55 = 160, the width of the picture, so the search returns to
  // x = 50 and goes one step down.
  EXPECT_EQ(map.stations[2].pixel, QPoint(50, 80));             // next row
  EXPECT_TRUE(map.calls.contains(QStringLiteral("IA lists")));  // empty network
}

TEST_F(ConnectedStationsTest, FullMapGivesUpAfter255Steps) {
  map.width = 100000;
  // The icons are centred on the grid positions of the first row, so no position the search tries
  // there is free. The great width keeps it from moving to another row.
  for (int i = 0; i < 300; ++i) map.AddDbStation(1000 + i, {50 + 55 * i, 40});
  int x = 50, y = 40, n = 1;
  FindFreeMapPosition(x, y, n);
  // The number starts at 1 and stops at 255, which is 254 moves: x = 50 + 55 * 254 = 14020. The
  // position returned is itself covered, so callers must accept overlapping icons once the limit
  // is reached.
  EXPECT_EQ(n, 255);
  EXPECT_EQ(x, 50 + 55 * 254);
}

TEST_F(ConnectedStationsTest, KnownStationInSerialPathModeRedrawsTheLinks) {
  map.AddDbStation(0x400009, {300, 300});
  SnPathMode = true;  // set while no temporary station is shown
  Connect({0x400009});
  // A non-zero count, so that the reset to 0 below can be seen.
  core::Settings.PocUniCesta = 3;
  AddConnectedStationsToMap();
  EXPECT_TRUE(map.calls.contains(QStringLiteral("links by SN")));
  EXPECT_EQ(core::Settings.PocUniCesta, 0);
  // The emptied path is saved as well. The file lands in the temporary folder set by SetUp.
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Tavrim.ini"))));
  EXPECT_FALSE(SnPathMode);
}

// The serial-number path is the user's: a refresh keeps it while the active
// station stays the same, whatever its interface address.
TEST_F(ConnectedStationsTest, RefreshKeepsThePathOfTheSameActiveStation) {
  // The addresses cover one that fits a byte, one that needs two, and the largest with the top bit
  // clear. The map is not emptied between rounds, so each round adds a station with a serial
  // number of its own.
  for (quint16 ia : {quint16(7), quint16(300), quint16(0x7FFF)}) {
    SCOPED_TRACE(ia);
    map.AddDbStation(0x400009 + ia, {300, 300});
    Connect({0x400009 + ia});
    // Replaces the address 5 that Connect has just written.
    State().ConnectedStations[1].IA = ia;
    core::Settings.PocUniCesta = 3;
    RefreshConnectedStations();
    EXPECT_EQ(core::Settings.PocUniCesta, 3);
  }
}

// A UDP modem list of a database station and an unknown one: only the
// unknown one is added, a second refresh keeps it temporary, and the
// removal takes exactly it and leaves every database row.
TEST_F(ConnectedStationsTest, MixedListRemovesOnlyTheTemporaryStation) {
  map.AddDbStation(0xA, {300, 300});
  map.AddDbStation(0xB, {400, 300});
  map.AddDbStation(0xC, {500, 300});
  const QStringList dbRows = map.combo;
  Connect({0xA, 0x400001});
  AddConnectedStationsToMap();
  ASSERT_EQ(map.count, 4);
  // The three database stations hold rows 0 to 2, and 0Ah is found among them, so the unknown
  // station alone gets a row.
  EXPECT_EQ(TempConnectedRows, std::vector<int>{3});
  EXPECT_TRUE(SnPathMode);
  AddConnectedStationsToMap();  // a second refresh: found by its own serial
  EXPECT_EQ(map.count, 4);
  EXPECT_TRUE(SnPathMode);
  // Had the second refresh taken the temporary station for a known one, it would have left the
  // serial path mode and redrawn the links.
  EXPECT_FALSE(map.calls.contains(QStringLiteral("links by SN")));

  RemoveTemporaryStations();
  EXPECT_EQ(map.count, 3);
  EXPECT_EQ(map.combo, dbRows);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(map.stations[size_t(i)].sn, 0xA + i);
  // The freed slot lies behind the database stations and must not keep a serial number that a
  // lookup could match.
  EXPECT_EQ(map.stations[3].sn, 0);
  EXPECT_FALSE(SnPathMode);
}

TEST_F(ConnectedStationsTest, RestartKeepsTheMainWindowsOwnTemporaryStation) {
  map.AddDbStation(111, {300, 300});
  Connect({0x400001});
  AddConnectedStationsToMap();
  // The main window's own temporary station (typed address) behind it.
  map.combo << QStringLiteral("Typed\t\t9");
  map.SetStationCount(3);
  map.stations[2].sn = 777;
  map.stations[2].labelText = QStringLiteral("777");
  map.stations[2].imageVisible = true;
  map.tempConnected = true;
  // Counted from 1, so 3 means slot 2. When the connected station in slot 1 goes, the typed one
  // moves into its place and the index must become 2.
  map.tempIndex = 3;
  RestartIdentification();
  EXPECT_TRUE(map.calls.contains(QStringLiteral("remove own")));
  EXPECT_TRUE(ReselectPending);
  // State 11 makes the connection machine send a new identification on its next pass.
  EXPECT_EQ(State().ConnectionState, 11);
  EXPECT_EQ(map.count, 2);
  EXPECT_EQ(map.combo, (QStringList{QStringLiteral("S111\tname\t1"), QStringLiteral("Typed\t\t9")}));
  EXPECT_EQ(map.stations[1].sn, 777);
  EXPECT_EQ(map.stations[1].labelText, QStringLiteral("777"));
  EXPECT_EQ(map.tempIndex, 2);
}

// The main window's typed station between two modems found at different
// times: the removal takes the modems' rows wherever they stand, the typed
// station moves up with its icon and label and stays the main window's, and
// the modems come back behind it.
TEST_F(ConnectedStationsTest, TypedStationBetweenConnectedOnesStaysAndIsFollowed) {
  map.AddDbStation(111, {300, 300});
  Connect({0x400001});
  AddConnectedStationsToMap();
  map.combo << QStringLiteral("77\tStation, IA=77\t77");
  map.SetStationCount(3);
  // The serial number is 0, so this station cannot be recognised by one. The pixel (216, 116) is
  // the centre of an icon whose corner is at (200, 100).
  map.stations[2] = {{200, 100, 32, 32}, {200, 132, 40, 12}, QStringLiteral("77"), true, true, 0, {216, 116}};
  map.tempConnected = true;
  map.tempIndex = 3;
  // 400001h is already shown in row 1, so the refresh appends just 400002h, behind the typed
  // station.
  Connect({0x400001, 0x400002});
  AddConnectedStationsToMap();
  ASSERT_EQ(map.combo.size(), 4);
  ASSERT_TRUE(map.combo[3].contains(QStringLiteral("Connected:4194306")));
  EXPECT_EQ(TempConnectedRows, (std::vector<int>{1, 3}));

  // Rows 1 and 3 go while row 2 stays. Deleting row 1 first moves the other one from 3 to 2, so
  // the removal has to allow for the shift.
  RemoveTemporaryStations();
  EXPECT_EQ(map.combo,
            (QStringList{QStringLiteral("S111\tname\t1"), QStringLiteral("77\tStation, IA=77\t77")}));
  EXPECT_EQ(map.count, 2);
  EXPECT_EQ(map.tempIndex, 2);
  // The whole slot has to move up with its row: label, pixel, icon and visibility, not just the
  // combo text.
  const FakeMap::Station &typed = map.stations[1];
  EXPECT_EQ(typed.labelText, QStringLiteral("77"));
  EXPECT_EQ(typed.sn, 0);
  EXPECT_EQ(typed.pixel, QPoint(216, 116));
  EXPECT_EQ(typed.image.topLeft(), QPoint(200, 100));
  EXPECT_EQ(typed.label.topLeft(), QPoint(200, 132));
  EXPECT_TRUE(typed.imageVisible);
  // Two stations went, so two slots at the end are emptied, including the one the typed station
  // moved out of.
  for (int i : {2, 3}) {
    EXPECT_FALSE(map.stations[size_t(i)].imageVisible) << i;
    EXPECT_EQ(map.stations[size_t(i)].sn, 0) << i;
  }
  EXPECT_TRUE(TempConnectedRows.empty());
  EXPECT_FALSE(SnPathMode);

  AddConnectedStationsToMap();
  ASSERT_EQ(map.combo.size(), 4);
  EXPECT_EQ(map.combo[1], QStringLiteral("77\tStation, IA=77\t77"));
  EXPECT_EQ(map.stations[2].sn, 0x400001);
  EXPECT_EQ(map.stations[3].sn, 0x400002);
  EXPECT_EQ(TempConnectedRows, (std::vector<int>{2, 3}));
  // The modems come back behind the typed station, so its index does not change this time.
  EXPECT_EQ(map.tempIndex, 2);
}
