#pragma once
// Storing the station being edited into its record of the network
// database: sections "VF" and "EX", the ports' "P<n>" sections (keeping
// their external configuration), and the block configurations.

#include <QString>
#include <QtGlobal>

namespace network {
class TDBXML;
}

namespace params {

struct TDbStoreState {
  quint16 MatchedDbStation = 0;  // record of the station read last; 0 none
  bool DifferencesFound = false;
  bool RoutingDifferencesFound = false;
};
TDbStoreState &DbStoreState();

// Rewrites "VF" and "EX" of the current record: "DELKA" and one field per
// parameter of the module's file. False (nothing stored) when the file is
// missing or broken.
bool SaveVfExToDb(network::TDBXML &db, quint16 lenVf, quint16 lenEx, QString *error);
// Rewrites "P<port>" from the port's block by its protocol's file.
bool SavePortParamsToDb(network::TDBXML &db, int port, quint16 len, QString *error);
// The whole image into the current record; ExtConf keeps the ports'
// "EXTCONF" across the rewrite. Saves the file when PostIt.
bool SaveImageToDb(bool postIt, network::TDBXML &target, network::TDBXML *extConf, QString *error);
// "VF" and "EX" into the record MatchedDbStation, saved.
bool SaveVfExToMatchedRecord(QString *error);

// Fills the parameters the current record lacks with their defaults and
// stores its basic, extended and serial-port sections; Changed when
// anything was missing.
bool CompleteDbRecordDefaults(network::TDBXML &db, bool &changed, QString *error);
// The same for every record with a module; each completed record is saved.
// The number of records completed, -1 when saving failed.
int CheckConfigurationDatabase(network::TDBXML &db, QString *error);

}  // namespace params
