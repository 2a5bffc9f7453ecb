/*
 * Checks the conversions between the relay table's editor text, its separate input fields and a
 * spaced hex form of its bytes. The two directions between text and fields have their own case
 * lists, because separators are normalised on the way: a leading blank typed into a field does not
 * come back.
 */
#include "routing/relayfields.h"

#include <gtest/gtest.h>

#include "routing/relaytables.h"

using namespace routing;

// The first field follows Pe, the second Ce, the third Ve, and a set flag adds De before the
// closing Se. A semicolon starts another Ce.
TEST(RelayFields, FieldsGiveEditorText) {
  struct Case {
    TRelayFields fields;
    const char *text;
  } cases[] = {
      {{u"11,13,20..32"_qs, u"31/40,45"_qs, QString(), true}, "Pe 11 13 20 Ae 32 Ce 31 40 45 De Se"},
      {{u"20..32,50"_qs, QString(), QString(), false}, "Pe 20 Ae 32 50 Se"},
      {{QString(), u" 31/40; 32/50..68"_qs, u"7"_qs, false}, "Ce 31 40 Ce 32 50 Ae 68 Ve 7 Se"},
      {{u"300"_qs, QString(), QString(), false}, "Pe 300 Se"},  // as typed, for the table to refuse
  };
  for (const Case &c : cases) EXPECT_EQ(RelayFieldsToText(c.fields), QString::fromLatin1(c.text)) << c.text;
  EXPECT_EQ(RelayTextToBytes(u"Pe 20 Ae 32 50 Se"_qs).toHex(), QByteArray("ff8314ff852032ff80"));
}

TEST(RelayFields, EditorTextFillsFields) {
  struct Case {
    const char *text;
    TRelayFields fields;
  } cases[] = {
      {"Pe 11 13 20 Ae 32 50 Ce 31 40 45 Ve 7 Se", {u"11,13,20..32,50"_qs, u"31/40,45"_qs, u"7"_qs, false}},
      {"Ce 31 40 Ae 45 50 Se", {QString(), u"31/40..45,50"_qs, QString(), false}},
      {"Ce 31 40 Ce 32 50 De Se", {QString(), u"31/40; 32/50"_qs, QString(), true}},
      {"Pe 5 Se", {u"5"_qs, QString(), QString(), false}},
      {"Ae 9 Re 1 Se", {}},  // a range with no list and numbers without state
  };
  for (const Case &c : cases) EXPECT_EQ(RelayTextToFields(QString::fromLatin1(c.text)), c.fields) << c.text;
}

TEST(RelayFields, HexField) {
  EXPECT_EQ(RelayBytesToHexText(QByteArray::fromHex("ff8305ff80")), u"FF 83 05 FF 80");
  EXPECT_EQ(RelayHexTextToBytes(u"FF 83 05 FF 80"_qs).toHex(), QByteArray("ff8305ff80"));
  // Items are split at each single blank, so two blanks enclose an empty item; 80x still reads as
  // 80.
  EXPECT_EQ(RelayHexTextToBytes(u"FF  5 80x"_qs).toHex(), QByteArray("ff000080"));  // "" and "5" give 0
  EXPECT_TRUE(RelayHexTextToBytes(QString()).isEmpty());
}
