#pragma once
// What the conversion of old DBF networks needs of the station parameters
// subsystem (above the network): the module table, the protocol list, the
// defaults of the parameter files and the storing of the blocks in the
// network database. The parameters subsystem installs the real view at
// start-up; without one no module is known and no defaults can be read.

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace network {

class TDBXML;

struct TOldModule {
  quint8 FirstId = 0;  // the first module id of the entry
  quint8 com = 0;
  quint8 eth = 0;
  quint8 typaddr = 0;
  quint8 numaddr = 0;
  quint8 TypNet = 0;
  bool AutoRelay = false;  // `TypRetrTab` says automatic
};

struct TOldAddr {
  quint16 Na = 0;
  quint16 Ia = 0;
  quint8 Route = 0;
};

// The blocks of one old record and the parts of the station image the
// decoding fills. Block arrays hold positions 1.. at index 0..
struct TOldBlocks {
  static constexpr int BlockSize = 1000;
  static constexpr int PortCount = 15;
  static constexpr int PortSize = 300;
  std::array<quint8, BlockSize> Basic{};
  std::array<quint8, BlockSize> Extended{};
  std::array<std::array<quint8, PortSize>, PortCount> Ports{};
  quint16 BasicLength = 0;
  quint16 ExtendedLength = 0;
  std::array<quint16, PortCount> PortLength{};

  std::array<TOldAddr, 20> Addresses{};
  int AddressCount = 0;
  quint8 RelayFlags = 0;
  int RelayLength = 0;
  QByteArray RelayTable;
  std::array<QByteArray, PortCount> RoutingTables;
  // The record's shortcut: the question for its station type names it.
  QString Shortcut;

  quint8 ModuleId() const { return Basic[47]; }  // byte 48
};

class OldParamsView {
 public:
  virtual ~OldParamsView() = default;
  // The first module table entry listing the id.
  virtual std::optional<TOldModule> FindModule(quint8 /*id*/) const { return std::nullopt; }
  // The entry an unknown module id stands for (the table's first).
  virtual TOldModule FirstModule() const { return {}; }
  virtual bool ProtocolNeedsRoutingTable(quint16 /*protocolId*/) const { return false; }
  // Defaults of the basic (or extended) block from the module's parameter
  // file; Ask lets the user choose the station type first. Sets the block's
  // length and, for the basic block, the default relay table. The view
  // shows its own messages; false when the defaults could not be read.
  virtual bool LoadBlockDefaults(TOldBlocks & /*blocks*/, bool /*extended*/, bool /*ask*/) { return false; }
  // Defaults of COM port Port's protocol block (1..15); sets its length.
  virtual bool LoadPortDefaults(TOldBlocks & /*blocks*/, int /*port*/) { return false; }
  // Writes sections VF, EX and P1.. of the current record of db.
  virtual bool SaveBlocks(TDBXML & /*db*/, const TOldBlocks & /*blocks*/, QString *error) {
    if (error) *error = QStringLiteral("The station parameters are not available.");
    return false;
  }
};

void SetOldParamsView(OldParamsView *view);
OldParamsView &CurrentOldParamsView();

}  // namespace network
