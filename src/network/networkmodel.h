#pragma once
// The open network in memory: one record per station behind one item model
// (the station combo, the station list and the map are views of it), the
// address tables of the active network address and the map picture's
// corners. ReadNetwork fills them from the network database.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace network {

class TDBXML;
class TStation;

constexpr int MaxStations = 4096;
constexpr int MaxAddressEntries = 12288;
constexpr int MaxNaCount = 20;
constexpr int MaxStationPorts = 15;
// Latitudes are stretched by this before any geometry so that one unit is
// about the same distance on both axes.
constexpr double LatLonRatio = 1.585714;
// The shortcut a station without an IA in the active network address shows.
inline const QString NoIaShortcut = QStringLiteral("-------");

struct TDms {
  quint8 Deg = 0, Min = 0, Sec = 0;
  bool IsZero() const { return Deg == 0 && Min == 0 && Sec == 0; }
  // Thousandths of an arc second.
  qint64 Value() const { return qint64(Deg) * 3600000 + qint64(Min) * 60000 + qint64(Sec) * 1000; }
};

struct TStationRecord {
  // The three fields of the station combo row.
  QString Shortcut, Name, IaText;
  QString Kmitocet;  // trimmed VF.KMITOCET
  qint32 Serial = 0;
  TDms Lon, Lat;
  qint32 ShiftX = 0, ShiftY = 0;  // thousandths of the map width and height
  quint8 Module = 0;
  quint8 IaCount = 0;  // IAs in the active network address
  QList<quint16> Ias;  // those IAs, in reading order
  quint8 Selected = 0;

  QString ComboRow() const { return Shortcut + u'\t' + Name + u'\t' + IaText; }
  void SetComboRow(const QString &text);
  bool HasActiveIa() const { return Shortcut != NoIaShortcut; }
};

// The stations of the open network. Rows from 0; station number n is row
// n - 1. Columns: shortcut, name, IA list; Qt::UserRole gives the combo row.
class TNetworkModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { ColShortcut, ColName, ColIa, ColumnCount };
  static constexpr int ComboRowRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : ColumnCount;
  }
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  int Count() const { return int(rows_.size()); }
  // Station n from 1; a number outside the rows gives an empty record.
  const TStationRecord &Station(int n) const;
  // Changes of one station go through here so the views hear of them.
  void Update(int n, const std::function<void(TStationRecord &)> &change);
  void SetAll(std::vector<TStationRecord> rows);
  int Append(const TStationRecord &row);  // its station number
  void Remove(int n);
  void Clear() { SetAll({}); }
  const std::vector<TStationRecord> &Rows() const { return rows_; }

 private:
  std::vector<TStationRecord> rows_;
};

// The program's one model of the open network.
TNetworkModel &Stations();

// What the network reads of the module table and the protocol list, which
// the station parameters subsystem (above this one) keeps. It installs the
// real source at start-up; the default knows no module and no protocol.
class NetworkModuleInfo {
 public:
  virtual ~NetworkModuleInfo() = default;
  // The module table entry's `com` field (1: ports 2 and 3 take port 1's
  // protocol; 2: port 3 does).
  virtual int ModuleCom(int moduleId) const;
  // The route mask of the module's addressing type; False after the message
  // "Unknown type of addressing" for a type the program does not know.
  virtual bool RouteMask(int moduleId, quint8 &mask) const;
  // The port mask used when the addressing type is unknown.
  virtual quint8 PortMask(int moduleId) const;
  // Serial plus Ethernet ports of the module; 0 when no entry lists it.
  virtual int PortCount(int moduleId) const;
  // The descriptions of LISTCOM.PAR of the configuration folder, loaded when
  // needed; False when the file cannot be had.
  struct Protocol {
    quint16 Id = 0;
    QString Name;
    QList<quint16> Forbidden;
  };
  virtual bool ProtocolList(QList<Protocol> &list) const;
  // Reads the module table from ListMod.PAR (start-up): loaded, or a failure
  // the reader has shown itself (a missing file), or one it has not.
  enum class TModuleTableLoad { Loaded, FailureShown, Failed };
  virtual TModuleTableLoad LoadModuleTable() { return TModuleTableLoad::Loaded; }
  // The word partners of Lang.par: read when the main window starts, freed
  // when it goes.
  virtual void LoadLangPar() {}
  virtual void FreeLangPar() {}
};
void SetNetworkModuleInfo(NetworkModuleInfo *info);  // nullptr: the default
NetworkModuleInfo &ModuleInfo();
bool NetworkModuleInfoInstalled();

// Fills the core's protocol table (`ProtocolAddrRules`) from LISTCOM.PAR.
// An entry with more forbidden addresses than a rule holds keeps the first
// ones. The table stays as it was when the file cannot be loaded.
void LoadComFunctionList();

struct TNetworkState {
  quint16 DbStationCount = 0;
  quint16 MapStationCount = 0;
  bool AnyStationPositioned = false;

  int AddressEntryCount() const { return int(AddressEntryIa.size()); }
  QList<quint16> AddressEntryIa, AddressEntryNa, AddressEntryStation;
  QList<quint8> AddressEntryPort;  // 1..15, from the entry's route

  quint16 ActiveNa = 0;
  QList<quint16> ActiveNaIaList;  // NaIaCount is its size

  quint8 ChosenNaIndex = 0;
  QList<quint16> RememberedNaList;
  bool AskNetworkChoice = false;
  bool NaChoiceEnabled = false;  // "&Select net number" enabled: two or more NAs

  QString MapPictureFile;
  qint32 MapCornerLon1 = 0, MapCornerLat1 = 0, MapCornerLon2 = 0, MapCornerLat2 = 0;
  QString MapCornerText[4];
  bool MapValid = false;
  bool MapZeroCorner = false;

  QStringList SeznamKmitocet;
};
TNetworkState &Net();
// Back to no network: model and tables empty (the NA choice is kept).
void ClearNetwork();

// Hooks the windows fill: the network number dialog (returns the chosen row
// from 1) and whether a picture file is one.
using SelectNetworkNumberFn = std::function<int(const QList<quint16> &nas)>;
void SetSelectNetworkNumber(SelectNetworkNumberFn fn);
bool SelectNetworkNumberInstalled();
using PictureCheckFn = std::function<bool(const QString &file)>;
void SetPictureCheck(PictureCheckFn fn);
bool PictureCheckInstalled();
// The map picture a stored name stands for (see networkmodel.cpp).
QString ResolveMapPicture(const QString &stored, const QString &networkFile);

// Loads the database into the model and the tables; the configuration's
// AktuDbf names it when Dbf's table is not yet set. False after "Database
// error." (or for an old DBF table, which is not read here). With Stations,
// the station list's entries are made from the same records as well, on
// another thread meanwhile (see StationsOfRecords, AssignDbfStations).
bool ReadNetwork(TDBXML &dbf, std::vector<std::unique_ptr<TStation>> *stations = nullptr);

// The warnings of an opened network: the first pair of stations sharing a
// serial number, and each repeated IA of the active network address with
// every station that has it.
QStringList DuplicateAddressMessages();
// Another station has station n's serial number: the message for the pair.
bool CheckStationSerialDuplicate(int n, QString *message);

// The field of the current record: section ZM, ZARIZENI from ZP.
QString GetStationField(TDBXML &dbf, const QByteArray &name);
// Writes it where GetStationField reads it.
void SetStationField(TDBXML &dbf, const QByteArray &name, const QString &value);

}  // namespace network
