#pragma once
// A simulated station's configuration and its answers to the configuration
// read 01 05: the sections asked for, in the order asked, and block
// configurations in records of at most MaxChunk data bytes. Built from the
// byte layouts on its own (its CRC-32 included), sharing no code with the
// program.
//
//   SimConfig cfg;
//   cfg.basic = ...; cfg.ports[1] = {0x0009, portBytes};
//   cfg.blocks << SimConfig::Block{5, 1, 0, SimConfig::Frame(data)};
//   cfg.attach(sim);   // the station answers 01 05 from cfg from now on
//   cfg.attachWrites(sim);  // and acknowledges 01 06 block by block

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

namespace testsupport {

class StationSim;

struct SimConfig {
  QByteArray stamp = QByteArray("\x5A\xA5", 2);
  QByteArray basic;                             // section 0x10 (byte 48 the module id)
  QByteArray extended;                          // 0x70; empty: not sent
  QByteArray feature;                           // 0x80; empty: not sent
  QMap<int, QPair<quint16, QByteArray>> ports;  // port n: protocol id, block bytes
  QMap<int, QByteArray> routes;                 // 0x3n: table bytes
  // Relay table sent for 40 NA: flags, table NA, bytes (no section when absent).
  struct Relay {
    quint8 flags = 0;
    quint16 na = 0;
    QByteArray bytes;
  };
  QMap<quint16, Relay> relays;
  struct Block {
    quint16 type = 0;
    quint8 mainId = 0;
    quint8 subId = 0;
    QByteArray framed;  // as the station keeps it (01 00 length data CRC)
    quint8 status = 0;  // non-zero: every record of it reports this status
  };
  QList<Block> blocks;
  int maxChunk = 1000;
  quint8 refuseWith = 0;  // non-zero: byte 5 of every reply is this error code

  // The reply data (01 05 stamp sections) to a read request's data.
  QByteArray answer(const QByteArray &request) const;
  // The block configuration items asked for so far: type, main id, sub id, offset.
  struct Item {
    quint16 type;
    quint8 mainId, subId;
    quint16 offset;
  };
  mutable QList<Item> itemsAsked;

  void attach(StationSim &sim);

  // The acknowledgement of a configuration write's data (01 06 stamp
  // sections): status 0 and, for each block configuration chunk it
  // carried, the chunk's header echoed as that block's result (90 00 0A 01
  // status type main sub offset count), the status 0 or the block's own.
  QByteArray writeAnswer(const QByteArray &request) const;
  // The station acknowledges configuration writes so from now on too.
  void attachWrites(StationSim &sim);

  // 01 00 length data CRC-32 (0x04C11DB7 from all ones, augmented).
  static QByteArray Frame(const QByteArray &data);
  static quint32 Crc32(const QByteArray &bytes);
};

}  // namespace testsupport
