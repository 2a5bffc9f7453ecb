/*
 * Runs the bulk download for the neighbour table against a simulated station on UDP, then compares
 * the one request sent and the text file it leaves in the link's directory.
 */
#include "diag/neighbourtable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "link/livelink.h"
#include "network/bulkdownload.h"
#include "support/fakeviews.h"

namespace {

TEST(NeighbourTable, BulkRunWritesTheAnswerOfTheStationToTheSouFile) {
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
  core::Settings.Adresare.STA = link.dir.path();
  testsupport::FakeNetwork net;
  net.setRows({QStringLiteral("A1\tAlpha\t1")}, {0x400101});
  net.naIa = {1};
  net.itemIndex = 0;
  // One entry of eight bytes after class and code.
  link.sim.setAnswer(1, 0x25,
                     QByteArray::fromHex("0125"
                                         "80010700ab0cff10"));
  // The reader has to be installed before the download below, which is given only the kind of run
  // and the output.
  diag::InstallBulkNeighbourReader();

  network::TBulkOutput out;
  const network::TBulkResult r = network::TBulkDownload(network::stazSousedi, out).StahniPar(false);
  network::SetBulkStationAccess({});
  EXPECT_EQ(r.Successes, 1);
  const auto sent = link.requestsOf(0x25);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].frame.data, QByteArray::fromHex("0125"));
  QFile sou(QDir(link.dir.path()).filePath(QStringLiteral("NENI.SOU")));
  ASSERT_TRUE(sou.open(QIODevice::ReadOnly));
  // Entry traced: 80 01 gives 0x8001, 07 is printed in decimal as 7, 00 ab gives 0x00AB, and the
  // last three bytes follow one by one in hex.
  EXPECT_EQ(sou.readAll(), QByteArray("LOG   1\r\n0x8001   7 0x00AB 0x0C 0xFF 0x10\r\n"));
}

}  // namespace
