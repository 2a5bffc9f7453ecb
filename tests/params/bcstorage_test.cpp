// Block configuration items, chunks, write results and database storage.
#include "params/bcstorage.h"

#include <QFile>

#include "bcblock_test.h"
#include "core/converterror.h"
#include "link/linkstate.h"
#include "network/tdbxml.h"
#include "sampleconfig_test.h"

using namespace params;
using namespace paramstest;

namespace {

// Both ends are inclusive, matching the way `pos` is used: it is the index of the last byte
// written, not the next free one. So 3 to `pos` covers everything added after a start at 2.
QByteArray requestBytes(const core::Pole2048 &r, int from, int to) {
  return QByteArray(reinterpret_cast<const char *>(r.data() + from), to - from + 1);
}

// Every block takes the next type number starting at 5, an empty one included, so a test can tell
// from the type in a chunk which block it came from. Main id 1 and sub id 2 are the same for all
// and show up as 0102.
TInfoBC blocks(std::initializer_list<QByteArray> framed) {
  TInfoBC info;
  quint16 type = 5;
  for (const QByteArray &b : framed) {
    AddBcBlock(info);
    TStanConfData &d = info.DataBC.back();
    d.SetBcType(type++);
    d.SetBcMainId(1);
    d.SetBcSubsId(2);
    d.AssignFromMem(b.constData(), quint32(b.size()));
  }
  return info;
}

// The chunks of the first write request of `info`, in hex.
QByteArray firstWriteRequest(TInfoBC &info) {
  // With the last used index set to 4, the first chunk starts at byte 5, as it does after
  // InitWriteRequest. Returning bytes 5 to `pos` therefore gives the chunks and the end item
  // without the request header.
  core::Pole2048 r{};
  quint16 pos = 4, offset = 0;
  AddBcWriteChunks(r, pos, info, offset);
  return requestBytes(r, 5, pos).toHex();
}

TEST(BcItems, ReadItemIsNibbleCoded) {
  TInfoBC info = blocks({QByteArray(300, 'x')});
  // Each nibble of the type has its own value, so a swapped or lost nibble would show.
  info.DataBC[0].SetBcType(0x1234);
  core::Pole2048 r{};
  quint16 pos = 2;
  AddBcReadItem(info, r, pos);
  // One 90 byte and 24 nibbles, one per byte, make 25. The nibbles stand for 12 bytes: length (2),
  // 01 00, type (2), main id, sub id, offset (2) and count (2). The length field says 10 because
  // it leaves itself out. The offset is 0 here although the block already holds 300 bytes, as the
  // block is not yet marked as being read.
  EXPECT_EQ(pos, 2 + 25);
  EXPECT_EQ(requestBytes(r, 3, pos).toHex(),
            "90"
            "0000000a"
            "0001"
            "0000"
            "0102"
            "0304"
            "0001"
            "0002"
            "0000"
            "0000"
            "0000"
            "0000");
  // The rest of a block being read continues at its byte count.
  info.PocetZpracovavanychBc = 1;
  pos = 2;
  AddBcReadItem(info, r, pos);
  // Bytes 20 to 23 are the four nibbles of the offset. The block holds 300 bytes, which is 0x012C,
  // hence 00 01 02 0c.
  EXPECT_EQ(requestBytes(r, 20, 23).toHex(), "0001020c");

  // The main id has room for two nibbles, so its largest value is 255. With 300 the item cannot be
  // coded and the call has to throw rather than send a shortened id.
  info.DataBC[0].SetBcMainId(300);
  pos = 2;
  EXPECT_THROW(AddBcReadItem(info, r, pos), core::ConvertError);
}

TEST(BcItems, LargeBlockGoesInThreeWriteRequests) {
  // The frame adds 8 bytes, which brings the block to 2500, more than one 2048-byte request buffer
  // can hold. The block therefore has to be split.
  QByteArray data(2492, '\0');
  // A changing pattern makes a chunk taken from a wrong place visible in the final comparison;
  // equal bytes would hide it.
  for (int i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  TStanConfData d;
  d.SetBcType(5);
  d.SetBcMainId(1);
  d.SetBcSubsId(0);
  d.AssignFromMem(data.constData(), quint32(data.size()));
  ASSERT_TRUE(d.AddFrame());
  ASSERT_EQ(d.Count(), 2500);
  TInfoBC info;
  info.DataBC.push_back(d);
  // IdxRam runs parallel to DataBC, one file index per block. AddBcBlock extends both, so a block
  // pushed by hand needs its own entry here.
  info.IdxRam.push_back(0);

  QByteArray sent;
  // This offset lives across the requests: AddBcWriteChunks takes it by reference and leaves in it
  // the point where the next request goes on. Resetting it inside the loop would send the first
  // part again and again.
  quint16 offset = 0;
  QList<int> counts;
  QList<quint8> ends;
  while (true) {
    core::Pole2048 r{};
    quint16 pos = 0;
    InitWriteRequest(r, pos);
    EXPECT_EQ(pos, 4);
    AddBcWriteChunks(r, pos, info, offset);
    // A full request reaches this bound exactly: the data count is BcChunkLimit - 17 and the last
    // index is 23 plus that count, which gives BcChunkLimit + 6.
    ASSERT_LE(pos, BcChunkLimit + 6);
    // One chunk per request here: 90 length 01 00 type main sub offset count data.
    EXPECT_EQ(r[5], 0x90);
    const int n = r[16] << 8 | r[17];
    // The 10 bytes counted besides the data are 01 00, type, main id with sub id, offset and
    // count, two bytes each. The 90 and the length field itself are not included.
    EXPECT_EQ(r[6] << 8 | r[7], n + 10);
    EXPECT_EQ(r[14] << 8 | r[15], sent.size());  // continues where the last one stopped
    sent += requestBytes(r, 18, 17 + n);
    counts << n;
    // The request closes with an item of its own: a0, length 3, then 01 01 and a flag. The flag is
    // 0 while more requests must follow and 1 in the one that carries the last data.
    EXPECT_EQ(requestBytes(r, 18 + n, 22 + n).toHex(), "a000030101");
    ends << r[23 + n];
    EXPECT_EQ(pos, 23 + n);
    if (r[23 + n] == 0x01) break;
    // Stops the loop if the end flag never comes; three requests are expected.
    ASSERT_LT(counts.size(), 5);
  }
  EXPECT_EQ(counts, (QList<int>{BcChunkLimit - 17, BcChunkLimit - 17, 2500 - 2 * (BcChunkLimit - 17)}));
  EXPECT_EQ(ends, (QList<quint8>{0, 0, 1}));
  // The joined chunks must equal the whole framed block, so the frame bytes travel as part of the
  // data.
  EXPECT_EQ(sent, d.Bytes());
}

TEST(BcItems, SmallBlocksShareOneRequest) {
  // Both blocks fit into one request, so each gets its own chunk and a single end item follows.
  // The chunk lengths are the data plus 10: 5 bytes give 0x0f, 7 bytes give 0x11. Unlike the read
  // item, these fields are coded in whole bytes.
  TInfoBC info = blocks({QByteArray::fromHex("0100000111"), QByteArray::fromHex("01000001222233")});
  EXPECT_EQ(firstWriteRequest(info),
            "90000f"
            "01000005"
            "0102"
            "0000"
            "0005"
            "0100000111"
            "900011"
            "01000006"
            "0102"
            "0000"
            "0007"
            "01000001222233"
            "a000030101"
            "01");
  EXPECT_EQ(info.PocetHotovychBc, 2);
}

// Blocks of no bytes (the station said it has none, nobody edited them)
// are passed over, the last one too: the end flag still says done.
TEST(BcItems, BlocksWithoutDataAreNotSent) {
  // Empty blocks stand at the start, in the middle and at the end. The two with data are second
  // and fourth, so their types are 6 and 8.
  TInfoBC info = blocks({QByteArray(), QByteArray::fromHex("0100000111"), QByteArray(),
                         QByteArray::fromHex("01000001222233"), QByteArray()});
  EXPECT_EQ(firstWriteRequest(info),
            "90000f"
            "01000006"
            "0102"
            "0000"
            "0005"
            "0100000111"
            "900011"
            "01000008"
            "0102"
            "0000"
            "0007"
            "01000001222233"
            "a000030101"
            "01");
  // The passed-over blocks count as finished too. All five are done after one request, although
  // only two were sent.
  EXPECT_EQ(info.PocetHotovychBc, 5);
}

// A result item is 90, a length, the structure byte 01, the status, the type in two bytes, main
// id, sub id and four more bytes. The expected entries list these as type, status, main id, sub
// id: status 0e for type 7 with ids 1 and 3 becomes {7, 14, 1, 3}. The items start after the three
// leading bytes 01 06 00.
TEST(BcItems, WriteResults) {
  const struct {
    const char *reply;
    QList<TVysledkyUlozBc> results;
  } cases[] = {
      {"010600", {}},
      {"010600"
       "90000a"
       "01"
       "00"
       "0005"
       "01"
       "02"
       "00000000"
       "90000a"
       "01"
       "0e"
       "0007"
       "01"
       "03"
       "00000000",
       {{5, 0, 1, 2}, {7, 14, 1, 3}}},
      {"010600"
       "900005"
       "01"
       "02"
       "0005"
       "01",
       {}},  // too short for its ids
      {"010600"
       "90000a"
       "02"
       "00"
       "0005"
       "0102"
       "00000000",
       {}},  // no structure byte
      {"010600"
       "90000a"
       "01"
       "00"
       "0005"
       "0102"
       "00000000"
       "ff",
       {{5, 0, 1, 2}}},
      {"010600"
       "900004"
       "01"
       "00"
       "0005"
       "90000a"
       "01"
       "07"
       "0007"
       "0100"
       "00000000",
       {}},  // an item that ends within its ids: nothing after it is read either
  };
  for (const auto &c : cases) {
    const QByteArray bytes = QByteArray::fromHex(c.reply);
    std::array<quint8, 200> reply{};
    // The reply begins at index 1 of the buffer, and the size passed to the parser does not count
    // the unused byte 0.
    std::copy(bytes.begin(), bytes.end(), reply.begin() + 1);
    // The list starts with an entry that no reply contains, so each case also checks that the
    // parser drops old results, even when it finds nothing new.
    QList<TVysledkyUlozBc> results{{1, 1, 1, 1}};
    ParseBcWriteResults(reply.data(), bytes.size(), results);
    EXPECT_EQ(results, c.results) << c.reply;
  }
  quint8 status = 0;
  const QList<TVysledkyUlozBc> r{{5, 0, 1, 2}, {7, 14, 1, 3}};
  // The search goes by type and sub id; the main id is not part of it. Type 7 with sub id 3 finds
  // status 14, while sub id 2 belongs only to the type 5 entry and must not match.
  EXPECT_TRUE(FindBcResult(r, 7, 3, status));
  EXPECT_EQ(status, 14);
  EXPECT_FALSE(FindBcResult(r, 7, 2, status));

  // The link's reply buffer is read the same way.
  qlink::ResetState();
  const QByteArray bytes = QByteArray::fromHex("01060090000a01000005010200000000");
  std::copy(bytes.begin(), bytes.end(), qlink::State().ReplyBuffer.begin() + 1);
  qlink::State().ReplyLength = quint16(bytes.size());
  QList<TVysledkyUlozBc> fromLink;
  ParseBcWriteResults(fromLink);
  EXPECT_EQ(fromLink.size(), 1);
  // The link state is shared by the whole program, so the reply put into it is cleared again
  // before other tests run.
  qlink::ResetState();
}

TEST(BcItems, ErrorTexts) {
  const struct {
    quint8 code;
    const char *text;
  } cases[] = {{2, "Unknown type of block configuration."},
               {10, "Block configuration: CRC error."},
               {14, "Erroneous value of position in block configuration required."},
               {11, "Unspecified error of block configuration system."},
               {0, "Unspecified error of block configuration system."}};
  // Codes without a text of their own, here 11 and 0, get the general message.
  for (const auto &c : cases) EXPECT_EQ(BcErrorText(c.code), QString::fromLatin1(c.text)) << int(c.code);

  QString name = QStringLiteral("x"), value = QStringLiteral("kept");
  // The split is at the first equals sign, so the value may contain more of them, and the blanks
  // around both parts are dropped. Without an equals sign the name comes back empty and the value
  // keeps what it held before, so callers have to look at the name.
  SplitNameValue(QStringLiteral(" A_S1 = 1=2 "), name, value);
  EXPECT_EQ(name, QStringLiteral("A_S1"));
  EXPECT_EQ(value, QStringLiteral("1=2"));
  SplitNameValue(QStringLiteral("nothing"), name, value);
  EXPECT_TRUE(name.isEmpty());
  EXPECT_EQ(value, QStringLiteral("1=2"));
}

// The record starts out empty for each test, and a test calls db.Add() before it stores or loads.
// BcInfo is not a member here, so tests that fill it call ClearBcInfo first.
class BcDatabase : public SampleConfig {
 protected:
  network::TDBXML db;
};

TEST_F(BcDatabase, StoredBlocksLoadBack) {
  setModule(24);  // QX-300B: alarm blocks (type 5) and routes (type 7) of its own
  db.Add();
  TInfoBC none;
  LoadBcFromDb(none, db);
  EXPECT_TRUE(none.DataBC.empty());  // a record without Bc fields and without ports
  EXPECT_EQ(none.CelkemBCKonfiguraci, 0);

  // Blocks edited here are stored, and built again from the record.
  const int file = fileOf("QX300B.PAR");
  // SaveBcToDb takes its blocks from BcInfo and not from an argument, so leftovers there would end
  // up in the record.
  ClearBcInfo(BcInfo);
  ASSERT_TRUE(AddDescribedBcBlock(file, 5, 1));
  TStanConfData &d = BcInfo.DataBC.back();
  QStringList pairs{QStringLiteral("ALARMVSTUPY_M1=0x0102")};
  ASSERT_TRUE(d.SetParam1(QStringLiteral("ALARMVSTUPY_M1"), true, &pairs));
  ASSERT_TRUE(d.AddFrame());
  const QByteArray framed = d.Bytes();
  SaveBcToDb(db);
  // Saving must leave the block in BcInfo as it was, with its frame on and its bytes unchanged,
  // since the same block may still be written to the station.
  EXPECT_TRUE(BcInfo.DataBC[0].Framed());
  EXPECT_EQ(BcInfo.DataBC[0].Bytes(), framed);
  // The value goes into the record as text, in hex with an H at the end and no leading zeros:
  // 0x0102 becomes 102H.
  EXPECT_EQ(db.GetPol("VF", "ALARMVSTUPY_M1"), QStringLiteral("102H"));

  TInfoBC loaded;
  LoadBcFromDb(loaded, db);
  ASSERT_EQ(loaded.DataBC.size(), 1u);
  EXPECT_EQ(loaded.CelkemBCKonfiguraci, 1);
  EXPECT_EQ(loaded.IdxRam[0], file);
  EXPECT_EQ(loaded.DataBC[0].BcType(), 5);
  EXPECT_EQ(loaded.DataBC[0].Bytes(), framed);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// A block read as absent (no bytes) and never opened: the record gets
// nothing of it and it stays without bytes, so the next write passes it by.
TEST_F(BcDatabase, ABlockWithoutDataIsNeitherStoredNorFramed) {
  setModule(24);
  db.Add();
  const int file = fileOf("QX300B.PAR");
  ClearBcInfo(BcInfo);
  ASSERT_TRUE(AddDescribedBcBlock(file, 5, 1));
  ASSERT_TRUE(BcInfo.DataBC.back().AddFrame());
  AddBcBlock(BcInfo);  // the routes, as the read leaves a block the station lacks
  BcInfo.IdxRam.back() = file;
  // Type 7 is described in the same file and the file index is set, so what sets this block apart
  // from the first one is its lack of bytes.
  BcInfo.DataBC.back().SetBcType(7);
  BcInfo.DataBC.back().SetBcMainId(1);
  BcInfo.DataBC.back().SetBcSubsId(0);
  SaveBcToDb(db);
  // The marker is a field that records a stored block by type and main id. It must exist for the
  // alarm block and not for the routes.
  EXPECT_TRUE(db.PolExist("VF", BcBlockMarker(5, 1)));
  EXPECT_FALSE(db.PolExist("VF", BcBlockMarker(7, 1)));
  EXPECT_EQ(BcInfo.DataBC[1].Count(), 0);
}

// QX-300B describes two SMS alarm groups of one type: each is a block of
// its own, stored and built again with its own values.
TEST_F(BcDatabase, EveryInstanceOfATypeLoadsBack) {
  setModule(24);
  db.Add();
  const int file = fileOf("QX300B.PAR");
  ClearBcInfo(BcInfo);
  QByteArray framed[2];
  for (quint16 id = 1; id <= 2; ++id) {
    ASSERT_TRUE(AddDescribedBcBlock(file, 5, id));
    TStanConfData &d = BcInfo.DataBC.back();
    const QString name = QStringLiteral("ALARMVSTUPY_M%1").arg(id);
    QStringList pairs{name + (id == 1 ? QStringLiteral("=0x0101") : QStringLiteral("=0x0202"))};
    ASSERT_TRUE(d.SetParam1(name, true, &pairs));
    // And a list of phone numbers, stored one field per number.
    const QString tel = QStringLiteral("ALARMTEL_M%1").arg(id);
    QStringList numbers{tel + QStringLiteral("_O1=+42060000000%1").arg(id),
                        tel + QStringLiteral("_O2=+42077700000%1").arg(id)};
    ASSERT_TRUE(d.SetParam1(tel, true, &numbers));
    ASSERT_TRUE(d.AddFrame());
    framed[id - 1] = d.Bytes();
  }
  // If both blocks had the same bytes, the comparison below could not notice the two being mixed
  // up.
  ASSERT_NE(framed[0], framed[1]);
  SaveBcToDb(db);
  EXPECT_EQ(db.GetPol("VF", "ALARMVSTUPY_M2"), QStringLiteral("202H"));
  EXPECT_EQ(db.GetPol("VF", "ALARMTEL_M2_O2"), QStringLiteral("+420777000002"));

  TInfoBC loaded;
  LoadBcFromDb(loaded, db);
  ASSERT_EQ(loaded.DataBC.size(), 2u);
  EXPECT_EQ(loaded.CelkemBCKonfiguraci, 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded.DataBC[size_t(i)].BcMainId(), i + 1);
    EXPECT_EQ(loaded.IdxRam[size_t(i)], file);
    EXPECT_EQ(loaded.DataBC[size_t(i)].Bytes().toHex(), framed[i].toHex());
  }
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();

  // The first group is left with one number: the record no longer holds the
  // second one, and the other group's numbers stay.
  TStanConfData &first = BcInfo.DataBC[0];
  // Parameters are changed on the bare data, so the order matters: take the frame off, attach the
  // parameter descriptions, set the values, put the frame back on. The false given to AssignPar
  // keeps the present contents.
  ASSERT_TRUE(first.CutOffFrame());
  ASSERT_TRUE(first.AssignPar(file, false));
  QStringList one{QStringLiteral("ALARMTEL_M1_O1=+420600000001")};
  // The list given replaces the whole former list, so leaving out _O2 is what removes the second
  // number.
  ASSERT_TRUE(first.SetParam1(QStringLiteral("ALARMTEL_M1"), true, &one));
  ASSERT_TRUE(first.AddFrame());
  SaveBcToDb(db);
  EXPECT_EQ(db.GetPol("VF", "ALARMTEL_M1_O2"), QString());
  EXPECT_EQ(db.GetPol("VF", "ALARMTEL_M1_O1"), QStringLiteral("+420600000001"));
  EXPECT_EQ(db.GetPol("VF", "ALARMTEL_M2_O2"), QStringLiteral("+420777000002"));
  TInfoBC again;
  LoadBcFromDb(again, db);
  ASSERT_EQ(again.DataBC.size(), 2u);
  EXPECT_EQ(again.DataBC[0].Bytes().toHex(), first.Bytes().toHex());
}

// The static routes of QX-300B are structures of the module's own block
// type 7: stored per route, and built again from the record.
TEST_F(BcDatabase, StructuresOfTheModulesOwnBlockLoadBack) {
  setModule(24);
  db.Add();
  const int file = fileOf("QX300B.PAR");
  ClearBcInfo(BcInfo);
  ASSERT_TRUE(AddDescribedBcBlock(file, 7, 1));
  TStanConfData &d = BcInfo.DataBC.back();
  const auto set = [&d](const char *name, const char *first, const char *second) {
    QStringList pairs{QStringLiteral("%1_M1_S1=%2").arg(QLatin1String(name), QLatin1String(first)),
                      QStringLiteral("%1_M1_S2=%2").arg(QLatin1String(name), QLatin1String(second))};
    return d.SetParam1(QLatin1String(name), true, &pairs);
  };
  ASSERT_TRUE(set("CILIP", "10.0.0.0", "192.168.2.0"));
  ASSERT_TRUE(set("CILMASKA", "255.0.0.0", "255.255.255.0"));
  ASSERT_TRUE(set("PRES", "10.1.1.1", "192.168.1.1"));
  ASSERT_TRUE(set("METRIKA", "1", "5"));
  ASSERT_TRUE(d.AddFrame());
  const QByteArray framed = d.Bytes();
  SaveBcToDb(db);
  EXPECT_EQ(db.GetPol("VF", "CILIP_M1_S2"), QStringLiteral("192.168.2.0"));

  TInfoBC loaded;
  LoadBcFromDb(loaded, db);
  ASSERT_EQ(loaded.DataBC.size(), 1u);
  EXPECT_EQ(loaded.DataBC[0].BcType(), 7);
  EXPECT_EQ(loaded.DataBC[0].Bytes().toHex(), framed.toHex());
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
}

TEST_F(BcDatabase, MissingModuleFileGivesNoBlocks) {
  setModule(99);
  ModuleTable[0].RfFile = QStringLiteral("NOFILE");
  db.Add();
  TInfoBC info;
  // The list gets a block beforehand, so an empty result proves that loading clears it even when
  // the module file cannot be found.
  AddBcBlock(info);
  LoadBcFromDb(info, db);
  EXPECT_TRUE(info.DataBC.empty());
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_TRUE(dialogs_.messages.back().text.startsWith(QStringLiteral("File not found")))
      << dialogs_.messages.back().text.toStdString();
}

// A port protocol with a block configuration of routes: a counted list of
// structures, and a list of numbers inside each.
class BcPortDatabase : public BcDatabase {
 protected:
  void SetUp() override {
    BcDatabase::SetUp();
    QFile list(dir_.filePath(QStringLiteral("LISTCOM.PAR")));
    // Opened for appending so that the protocols already in the list stay; the base SetUp has to
    // run first because it prepares the directory.
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write("\r\nPROTOKOL\r\n  NAME=Routes; ID=0x77; FILE=BCPROT.PAR;\r\n  TYPPROT=SERLINE;\r\nEND\r\n");
    list.close();
    // R is the counted structure, and DST, HOPS and NUMS refer to it as its members. NUMS has an
    // item count of its own, so each route carries a list of its own length.
    write(QStringLiteral("BCPROT.PAR"),
          "PARAMETR ROUTES;\nFUNKCE=BC; BCTYPE=7; ZDROJ=C;\nEND\n"
          "PARAMETR R;\nBCTYPE=7; POZICE=1; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1; ZDROJ=C;\nEND\n"
          "PARAMETR DST;\nBCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=IP; LEN=4; ZDROJ=C;\nEND\n"
          "PARAMETR HOPS;\nBCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=DEC; LEN=1; ZDROJ=C;\nEND\n"
          "PARAMETR NUMS;\nBCTYPE=7; STRUCTREF=1; POZICE=3; FORMAT=DEC; LEN=1; BCITEMNR=0; BCITEMNRCHRS=1; "
          "ZDROJ=C;\nEND\n");
    setModule(24);
    BasicConfigBlock[98] = 0x00;  // port 1 runs protocol 0x77
    BasicConfigBlock[99] = 0x77;
    StationImage.PortLength[1] = 5;
    db.Add();
  }
};

TEST_F(BcPortDatabase, StructuresOfAPortBlockRoundTrip) {
  // Nothing stored yet: the port's block is still built, from its defaults.
  TInfoBC empty;
  LoadBcFromDb(empty, db);
  ASSERT_EQ(empty.DataBC.size(), 1u);
  // For a port's block the sub id is the port number.
  EXPECT_EQ(empty.DataBC[0].BcSubsId(), 1);
  EXPECT_TRUE(empty.DataBC[0].Framed());
  const int file = empty.IdxRam[0];
  ASSERT_GT(file, 0);

  ClearBcInfo(BcInfo);
  // The file index comes from the block just loaded. Port blocks pass false where the module's own
  // blocks pass true, and their fields are kept under P1 instead of VF.
  ASSERT_TRUE(AddDescribedBcBlock(file, 7, 1, 1, false));
  TStanConfData &d = BcInfo.DataBC.back();
  QStringList dst{QStringLiteral("DST_M1_S1=10.0.0.0"), QStringLiteral("DST_M1_S2=192.168.2.0")};
  ASSERT_TRUE(d.SetParam1(QStringLiteral("DST"), false, &dst));
  QStringList hops{QStringLiteral("HOPS_M1_S1=1"), QStringLiteral("HOPS_M1_S2=5")};
  ASSERT_TRUE(d.SetParam1(QStringLiteral("HOPS"), false, &hops));
  ASSERT_TRUE(d.AddFrame());
  const QByteArray framed = d.Bytes();
  SaveBcToDb(db);
  EXPECT_EQ(db.GetPol("P1", "DST_M1_S2"), QStringLiteral("192.168.2.0"));
  EXPECT_EQ(db.GetPol("P1", "HOPS_M1_S1"), QStringLiteral("1"));

  TInfoBC loaded;
  LoadBcFromDb(loaded, db);
  ASSERT_EQ(loaded.DataBC.size(), 1u);
  EXPECT_EQ(loaded.DataBC[0].Bytes().toHex(), framed.toHex());
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
}

TEST_F(BcPortDatabase, ItemListsFollowTheStructuresThatExist) {
  // Loads the record afresh and returns the NUMS items as name=value texts. The frame is cut off
  // from a copy of the block before its parameters are read. An ASSERT cannot be used in a lambda
  // that returns a value, so at() is what stops the test if no block was loaded.
  const auto load = [this] {
    TInfoBC info;
    LoadBcFromDb(info, db);
    EXPECT_EQ(info.DataBC.size(), 1u);
    TStanConfData d = info.DataBC.at(0);
    EXPECT_TRUE(d.CutOffFrame());
    EXPECT_TRUE(d.AssignPar(info.IdxRam[0], false));
    QStringList nums;
    d.GetParam1(QStringLiteral("NUMS"), false, nums);
    return nums;
  };
  for (const char *key : {"DST_M1_S1", "HOPS_M1_S1"}) db.SetPol("P1", key, "1");
  db.SetPol("P1", "NUMS_M1_S1_O1", "4");
  db.SetPol("P1", "NUMS_M1_S1_O2", "5");
  db.SetPol("P1", "NUMS_M1_S3_O1", "6");
  // No member of the type has a structure 2: the walk stops before 3.
  EXPECT_EQ(load(), (QStringList{QStringLiteral("NUMS_M1_S1_O1=4"), QStringLiteral("NUMS_M1_S1_O2=5")}));

  // Now structures 2 and 3 exist, so the walk gets as far as 3 and finds its number. Structure 2
  // has no NUMS field and simply adds no item.
  for (const char *key : {"DST_M1_S2", "HOPS_M1_S2", "DST_M1_S3", "HOPS_M1_S3"}) db.SetPol("P1", key, "2");
  EXPECT_EQ(load(), (QStringList{QStringLiteral("NUMS_M1_S1_O1=4"), QStringLiteral("NUMS_M1_S1_O2=5"),
                                 QStringLiteral("NUMS_M1_S3_O1=6")}));
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
}

TEST_F(BcPortDatabase, MissingProtocolFileSkipsThePort) {
  // The protocol list still names the file, so the port's protocol is known but its description
  // cannot be opened. The port then gives no block and the user gets a message.
  QFile::remove(dir_.filePath(QStringLiteral("BCPROT.PAR")));
  TInfoBC info;
  LoadBcFromDb(info, db);
  EXPECT_TRUE(info.DataBC.empty());
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.back().text, QStringLiteral("Protocol file not found."));
}

}  // namespace
