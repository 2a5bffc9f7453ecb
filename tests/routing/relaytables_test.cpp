/*
 * Checks how a relay table moves between editor text, table bytes, a record with NA and check
 * byte, the in-memory record list and the RT section of the database. The database tests follow
 * that path in both directions: load fills the list, put copies the image table into it, save
 * writes it back. The image, the list and the network are global state, so each of these tests
 * starts and ends with them cleared.
 */
#include "routing/relaytables.h"

#include <gtest/gtest.h>

#include "core/conversions.h"
#include "core/globprom.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/stationimage.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::hex;

// Data is filled from index 1, so the first table byte lands in Data[1]. Bytes beyond Count stay
// as they were, and Exist is not touched.
void setImageTable(quint8 flags, const QByteArray &bytes) {
  params::TRelayRec &t = params::StationImage.RelayTables[1];
  t.Flags = flags;
  t.Count = quint8(bytes.size());
  for (int i = 0; i < bytes.size(); ++i) t.Data[size_t(i + 1)] = quint8(bytes[i]);
}

// Gives each test one empty station record in db and 0x0102 as the active NA, the address under
// which PutRelayTableToList looks for a record to replace.
class RelayRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    params::ResetImageState();
    params::RelayTableList.clear();
    network::ClearNetwork();
    network::Net().ActiveNa = 0x0102;
    db.Add();
  }
  void TearDown() override {
    params::ResetImageState();
    params::RelayTableList.clear();
    network::ClearNetwork();
  }
  network::TDBXML db;
};

}  // namespace

// Token words become FF and a code, numbers one byte. The last check repeats a two-byte token 200
// times: 127 of them fill 254 bytes and the next would need 256, so the result stops on a whole
// token.
TEST(RelayText, ConvertsBetweenEditorTextAndBytes) {
  struct Case {
    const char *text;
    const char *bytes;
  } cases[] = {
      {"Pe 5 Se", "ff8305ff80"},
      {"pe 5", "0005"},  // not a token word: a number
      {"Pe 11 13 Ce 31 40 45 Se", "ff830b0dff821f282dff80"},
      {"  Re 300   De Se ", "ff81ff86ff80"},  // a number a byte cannot hold is left out
  };
  for (const Case &c : cases) {
    bool fits = false;
    EXPECT_EQ(RelayTextToBytes(QString::fromLatin1(c.text), &fits).toHex(), QByteArray(c.bytes)) << c.text;
    // The flag turns false both for the number that is left out and for the unknown word that is
    // stored as 0.
    EXPECT_EQ(fits, !QByteArray(c.text).contains("300") && !QByteArray(c.text).contains("pe")) << c.text;
  }
  struct Back {
    const char *bytes;
    const char *text;
  } backs[] = {
      {"ff830b0dff821f282dff80", "Pe 11 13 Ce 31 40 45 Se"},
      {"05ff8706", "5  6"},  // unknown code: no word, only its blank
      {"ff8706", "6"},       // no blank while the text is still empty
      {"ff87ff8706", "6"},
      {"ff87", ""},
      {"ff8705ff87", "5 "},
  };
  for (const Back &b : backs) EXPECT_EQ(RelayBytesToText(hex(b.bytes)).toStdString(), b.text) << b.bytes;
  EXPECT_EQ(RelayBytesToText(RelayTextToBytes(u"Pe 5 Ae 9 Ve 7 De Se"_qs)), u"Pe 5 Ae 9 Ve 7 De Se");
  // Never more than 255 bytes.
  EXPECT_EQ(RelayTextToBytes(QString(u"Pe "_qs).repeated(200)).size(), 254);
}

TEST(RelayRecord, DefaultTableRecordAndTooLongTable) {
  // The record is the table length 04, the flags 00, the NA 0102, the table and a check byte that
  // brings the sum of all bytes to a multiple of 256: 0x30B + 0xF5 = 0x400.
  EXPECT_EQ(BuildRelayRecord(0x0102, hex("ff86ff80"), 0).toHex(), QByteArray("04000102ff86ff80f5"));
  testsupport::ScriptedDialogs dialogs;
  // Five bytes surround the table, so 249 give 254 and 250 give the largest record, 255.
  EXPECT_EQ(BuildRelayRecord(1, QByteArray(249, 7), 0x10).size(), 254);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  const QByteArray full = BuildRelayRecord(1, QByteArray(250, 7), 0x10);
  EXPECT_EQ(full.size(), 255);  // 250 bytes still fit, with the warning
  EXPECT_TRUE(params::RelayRecordValid(full));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"Relay table too long."_qs);
  // With 251 table bytes the record would need 256; it is cut to 255 and no longer validates.
  const QByteArray cut = BuildRelayRecord(1, QByteArray(251, 7), 0x10);
  EXPECT_EQ(cut.size(), 255);
  EXPECT_FALSE(params::RelayRecordValid(cut));
}

TEST_F(RelayRecords, LoadPutAndSaveRoundTripThroughSectionRt) {
  db.SetPol("RT", "RT1", "0400AAAAFF86FF80A4");  // another NA
  db.SetPol("RT", "RT2", "04000102FF86FF80F5");
  // Records keep the order of their fields, so RT2, the one of the active NA, is at index 1.
  // Loading does not filter by NA.
  LoadRelayTablesFromDb(db);
  ASSERT_EQ(params::RelayTableList.size(), 2);
  EXPECT_EQ(params::RelayTableList[1].toHex(), QByteArray("04000102ff86ff80f5"));

  setImageTable(0x10, hex("ff8305ff80"));
  PutRelayTableToList();  // replaces the record of the active NA
  ASSERT_EQ(params::RelayTableList.size(), 2);
  EXPECT_EQ(params::RelayTableList[1], BuildRelayRecord(0x0102, hex("ff8305ff80"), 0x10));

  // A known old stamp makes a renewal visible: it must change when a record differs from the
  // stored one and stay when none does.
  db.SetTimeStamp(QStringLiteral("2020-01-01 00:00:00"));
  SaveRelayTablesToDb(false, db);
  EXPECT_EQ(db.GetPol("RT", "RT2"), core::BytesToHexText(params::RelayTableList[1]));
  EXPECT_NE(db.GetTimeStamp(), u"2020-01-01 00:00:00");

  // Unchanged: the same fields, the stamp kept.
  db.SetTimeStamp(QStringLiteral("2020-01-01 00:00:00"));
  SaveRelayTablesToDb(true, db);
  EXPECT_EQ(db.GetTimeStamp(), u"2020-01-01 00:00:00");
  QStringList names, values;
  db.VyberSeznam("RT", names, values);
  EXPECT_EQ(names, (QStringList{u"RT1"_qs, u"RT2"_qs}));

  // A new NA is appended; an empty image table changes nothing.
  network::Net().ActiveNa = 0x0200;
  // No record carries 0x0200 yet, so the list grows from 2 to 3 instead of replacing one.
  PutRelayTableToList();
  EXPECT_EQ(params::RelayTableList.size(), 3);
  setImageTable(0, {});
  PutRelayTableToList();
  EXPECT_EQ(params::RelayTableList.size(), 3);
  // With an active NA of 0 even a filled image table is not put into the list.
  network::Net().ActiveNa = 0;
  setImageTable(0, hex("ff86ff80"));
  PutRelayTableToList();
  EXPECT_EQ(params::RelayTableList.size(), 3);
}

// An own table emptied in the editor is no table: the station's stored
// record stays as it was through the save (the time stamp kept, nothing
// changed) and loads back whole, its ARET flag included. A record taken out
// of the list by other means renews the time stamp like a changed one.
TEST_F(RelayRecords, AnEmptiedOwnTableLeavesTheStoredRecordThroughSaveAndLoad) {
  db.SetPol("RT", "RT1", "0400AAAAFF86FF80A4");  // another NA
  const QByteArray own = BuildRelayRecord(0x0102, hex("ff8305ff80"), 0x10);
  db.SetPol("RT", "RT2", core::BytesToHexText(own));
  LoadRelayTablesFromDb(db);
  const QList<QByteArray> stored = params::RelayTableList;
  params::TRelayRec &image = params::StationImage.RelayTables[1];
  for (const bool exist : {false, true}) {
    image = {};
    image.Exist = exist;  // no table read, or one emptied
    image.Flags = 0x10;
    PutRelayTableToList();
    EXPECT_EQ(params::RelayTableList, stored);
  }

  db.SetTimeStamp(QStringLiteral("2020-01-01 00:00:00"));
  SaveRelayTablesToDb(true, db);
  EXPECT_EQ(db.GetTimeStamp(), u"2020-01-01 00:00:00");
  QStringList names, values;
  db.VyberSeznam("RT", names, values);
  EXPECT_EQ(names, (QStringList{u"RT1"_qs, u"RT2"_qs}));
  LoadRelayTablesFromDb(db);
  // Cleared first, so the bytes and flags checked below can only come from the stored record.
  image = {};
  params::LoadRelayTableToImage(0x0102);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(image.Data.data()) + 1, image.Count).toHex(),
            QByteArray("ff8305ff80"));
  EXPECT_EQ(image.Flags, 0x10);

  // The save must also remove the field of a record that is gone from the list, or RT2 would load
  // again.
  params::RelayTableList.removeLast();
  SaveRelayTablesToDb(false, db);
  db.VyberSeznam("RT", names, values);
  EXPECT_EQ(names, QStringList{u"RT1"_qs});
  EXPECT_NE(db.GetTimeStamp(), u"2020-01-01 00:00:00");
}

// Loading accepts the broken record and only ValidateRelayRecords drops it, so a freshly loaded
// list may hold records that are not valid.
TEST_F(RelayRecords, HexWithBadDigitsLoadsAndFailsValidation) {
  db.SetPol("RT", "RT1", "0400010ZFF86FF80F5");
  LoadRelayTablesFromDb(db);
  ASSERT_EQ(params::RelayTableList.size(), 1);
  params::ValidateRelayRecords();
  EXPECT_TRUE(params::RelayTableList.isEmpty());
}

TEST_F(RelayRecords, StationTextForTheHintLeavesTheEditedStationAlone) {
  network::Dbf1.Clear();
  network::Dbf1.SetActive(true);
  network::Dbf1.Add();
  network::Dbf1.SetPol("RT", "RT1",
                       core::BytesToHexText(BuildRelayRecord(0x0102, hex("ff8305ff84 07ff80"), 0)));
  network::Dbf1.Add();  // no table: everything direct
  network::Net().DbStationCount = 2;
  setImageTable(0x10, hex("ff8309ff80"));
  // This one-byte entry is no valid record; finding it unchanged afterwards shows that the list
  // was restored and not rebuilt from the database.
  params::RelayTableList = {QByteArray("x")};

  // Stations count from 1 to DbStationCount; 0 and 3 lie outside and give no text. A valid
  // station's text starts with a line break.
  EXPECT_EQ(GetStationRelayTableText(1), u"\nPe 5 Ve 7 Se");
  EXPECT_EQ(GetStationRelayTableText(2), u"\nDe Se");
  EXPECT_EQ(GetStationRelayTableText(0), QString());
  EXPECT_EQ(GetStationRelayTableText(3), QString());
  EXPECT_EQ(params::StationImage.RelayTables[1].Count, 5);
  EXPECT_EQ(params::StationImage.RelayTables[1].Data[3], 9);
  EXPECT_EQ(params::RelayTableList, QList<QByteArray>{QByteArray("x")});
  // Dbf1 is global and the fixture's TearDown does not clear it.
  network::Dbf1.Clear();
}
