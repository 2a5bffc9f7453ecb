#pragma once
// Filling the parameter editor's pages from the station image: the basic,
// factory, CIO and global Ethernet windows from the module's description
// file, the port pages from each port's protocol file, the address page
// from the address table and the features page from the feature block.
// The pages are reached by name through TParamPages, which the editor
// window fills with its grids (tests fill it with bare grids).

#include <QHash>
#include <QList>
#include <QStringList>
#include <array>
#include <bitset>
#include <functional>
#include <vector>

#include "params/paramgrid.h"
#include "params/stationimage.h"

namespace params {

// The pages of one editor: grids by name, and the page states the fills set.
class TParamPages {
 public:
  QHash<QString, TParamGrid *> Grids;
  QHash<QString, bool> Visible;      // by sheet name
  QHash<QString, QString> Captions;  // by sheet name
  QString StatusHint;                // third panel of the status bar
  // The network address of the edited station and whether a network file is
  // open (the relay column of the address page).
  quint16 ActiveNa = 0;
  bool NetworkOpen = false;
  // Asked when no module entry has the station's id; the chosen entry
  // (from 1) or 0. Without it nothing is asked.
  std::function<int()> ChooseModuleType;
  // The question was answered with no type: the opening ends there, and
  // nothing more is asked or told.
  bool TypeRefused = false;
  // Feature number of each row of the features grid.
  QList<int> IdxVlastnostiNaRadku;
  // The record's address entry each row of the database address grid shows
  // (by row; 0 for a row that shows none).
  QList<int> DbAddrRowEntry;

  TParamGrid *Grid(const QString &name) const { return Grids.value(name); }
};

// One row of a fill before it goes into its grid.
struct TGridRow {
  QString Name, Value, Default, Unit;
  TInfoParRAM Link;
  TypRadkuGrid Kind = rgNormal;
  bool Editable = false;
  bool NotSupported = false;
  bool OutOfLimits = false;  // the value lies outside the description's limits
  bool UnderLabel = false;   // the description has a LabelRef
  bool IsLabel = false;
};

struct TPovoleneVlastnosti {
  QString Popis;
  quint16 Id = 0xFFFF;
  bool Aktivni = false;
};

constexpr int MaxWindowRows = 240;
constexpr int MaxFactoryParams = 100;

// What the fills record across fills for the write and the comparison.
struct TFillRecords {
  std::array<quint8, BasicConfigBlockSize + 1> BasicPosImport{}, BasicPosWindow{}, BasicPosDuplic{};
  std::array<quint8, ExtendedConfigBlockSize + 1> ExtPosWindow{}, ExtPosDuplic{};
  struct Factory {
    quint8 Pozice, Delka, Ulozeni;
  };
  std::vector<Factory> FactoryParamList;
  quint16 ClockParamPos = 0;
  int ClockParamRow = 0;
  QStringList UnsupportedParamList;
  QStringList UnsupportedPortParamList;
  std::array<std::array<quint8, PortConfigBlockSize + 1>, PortConfigBlockCount + 1> PortPosDuplic{};
  bool RoutingTableParamShown = false;
  std::bitset<128> EnabledFeatureMap, SupportedFeatureMap, EnabledFeatureMapRead;
  std::array<TPovoleneVlastnosti, 128> FeatureTable{};
};
TFillRecords &FillRecords();
// Everything but the feature table, which LoadFeatures fills once per editor.
void ResetFillRecords();
// The feature table from "Features_e.par" (English) or "Features.par" in the
// configuration folder: "<number> <text>" per line; a text "Protocol <name>"
// takes the id of that protocol in LISTCOM.PAR. No file: an empty table.
void LoadFeatures();
// Switches a feature of the features grid's row on or off.
void ToggleFeatureOfRow(TParamPages &pages, int row);

// The selection mask of the parameter level setting (1 when it is no number).
int ParamSelectionMask();
// The module file of the station's module id (byte 48); a single blank
// when there is none and nothing (or no answer) was chosen.
QString GetModuleParPath(TParamPages *pages, bool mayAsk);
// The shown type's description file is there to fill from; told otherwise.
bool ModuleParFileAtHand(TParamPages *pages);
// The same for the type of module table entry Entry (from 1).
bool TypeParFileAtHand(int entry);

// One user action of the editor (opening it, "&Init", a step to another
// record, a refill of its pages) in which a description file that cannot
// be had is told once: its fills each look for the file and would each say
// so. Actions nest; when the outermost ends, what was told is forgotten, so
// the next action tells it again.
class TParFileReports {
 public:
  TParFileReports();
  ~TParFileReports();
  TParFileReports(const TParFileReports &) = delete;
  TParFileReports &operator=(const TParFileReports &) = delete;
};
// Shows Text, the message that the file Path cannot be had, unless the
// running action has told of that file already (another file is told all
// the same). Outside an action it is always shown.
void TellParFileMissing(const QString &path, const QString &text);
// The same with "File not found <path>.".
void TellParFileNotFound(const QString &path);
// Text, unless the running action has shown it already.
void TellOncePerAction(const QString &text);

// Window 0 basic, 1 factory, 2 CIO, 3 global Ethernet.
// Whether the description is a row of the window at the parameter level set.
bool IsWindowRow(const TEditPar &par, int window);
bool FillParamGrid(TParamPages &pages, int window, bool storeAsRead);
// False (with the message) for more rows or factory parameters than the
// tables hold.
bool CollectWindowRows(int window, int fileIndex, QList<TGridRow> &rows);
void PutRowsIntoGrid(TParamGrid &grid, const QList<TGridRow> &rows, bool markUnsupported);
bool CheckSymbolRate(TParamPages &pages, int fileIndex);
void DecodeFeatureBlock(TParamPages &pages);
void FillFeatureGrid(TParamPages &pages);

// The names and value texts of a window's selected parameters (labels with
// an empty value), for the print-out of parameter lists.
bool ListWindowParams(int window, QStringList &names, QStringList &values);
// The text table of window 0, 1 or 2 ("RF configuration", …) and of a
// port's protocol parameters, appended to Out as Windows-1250 lines.
bool PrintWindowParams(int window, QByteArray &out);
bool PrintPortParams(int port, QByteArray &out);

// Port pages.
bool FillPortProtocolDefaults(int port, int &lastPos, bool all);
bool FillComPortPage(TParamPages &pages, int port, bool storeAsRead);
bool FillEthPortPage(TParamPages &pages, int port);
bool CollectComPortRows(int port, const QString &protocolFile, const QString &protocolName, bool all,
                        bool ethernet, QList<TGridRow> &rows);

// Address page.
bool AddrInUse(quint16 na, quint16 ia);
QString AddrRetText(const TParamPages &pages, quint16 na);
QString AddrExistText(quint8 route);
void FillAddressPage(TParamPages &pages);

}  // namespace params
