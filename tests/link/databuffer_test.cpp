/*
 * Checks a queue of byte blocks that each carry a type and an IP address: what it answers when
 * empty, and how reads move from one block to the next.
 */
#include "link/databuffer.h"

#include <gtest/gtest.h>

using namespace qlink;

TEST(TDataBuffer, EmptyQueue) {
  TDataBuffer q;
  EXPECT_EQ(q.GetChar(), 0);
  EXPECT_EQ(q.NrChar(), 0);
  EXPECT_EQ(q.GetRdBlockType(), dbtUnspecfied);
  EXPECT_EQ(q.GetRdBlockIp(), 0u);
  q.SetWrBlockIp(5);  // nothing to set
  // A block of no bytes is accepted but not stored, so BlockCount stays 0.
  EXPECT_TRUE(q.AddBlock("x", 0, 1, dbtGeneral));
  EXPECT_EQ(q.BlockCount(), 0);
}

TEST(TDataBuffer, BlocksKeepTheirOriginUntilTheNextRead) {
  TDataBuffer q;
  q.AddBlock("ab", 2, 0x0A000001, dbtGeneral);
  q.AddBlock("c", 1, 0, dbtQel98);
  // Only "c" changes its address; "ab" still reports 0x0A000001 below.
  q.SetWrBlockIp(0x0A000002);  // the last block
  EXPECT_EQ(q.NrChar(), 3);

  EXPECT_EQ(q.GetChar(), 'a');
  EXPECT_EQ(q.GetChar(), 'b');
  // The block just read to its end still answers for its byte.
  EXPECT_EQ(q.GetRdBlockIp(), 0x0A000001u);
  EXPECT_EQ(q.GetRdBlockType(), dbtGeneral);
  EXPECT_EQ(q.NrChar(), 1);

  EXPECT_EQ(q.GetChar(), 'c');
  EXPECT_EQ(q.GetRdBlockIp(), 0x0A000002u);
  EXPECT_EQ(q.GetRdBlockType(), dbtQel98);
  EXPECT_EQ(q.GetChar(), 0);
  EXPECT_EQ(q.BlockCount(), 0);
}
