/*
 * Turns the station image into the rows of the parameter grids, and into printed or plain lists,
 * with the help of the module and protocol description files. A fill finds the description, sets
 * the global section (and for a port the current port), collects TGridRow entries and then writes
 * them to the grid. Collecting is not read-only: it records in FillRecords what the bytes belong
 * to, and for a port it stores defaults beyond the block's length. References for later change
 * detection are therefore taken again after collecting. The address page reads protocol names out
 * of the port grids, so those must be filled before it.
 */
#include "params/paramwindowfill.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>

#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramconversions.h"
#include "params/paramformat.h"
#include "params/parfile.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/storeparamvalue.h"

namespace params {

namespace {

QString tr(const char *text) { return core::TranslateText(QString::fromLatin1(text)); }

// This table and the next two are parallel, indexed by window number 0..3, and must keep the same
// order. Window 2, for example, gives GridCio, oCIO and section 7.
const char *const windowGrids[] = {"GridVF", "GridVyr", "GridCio", "GridEthGlobal"};
const TOknoPar windowOkno[] = {oVF, oVyr, oCIO, oETH0};
const quint8 windowSection[] = {0, 8, 7, 9};

// How many TParFileReports objects are alive. While it is above 0, toldParFiles holds the keys of
// messages already shown, so that a repeated one stays silent.
int parFileReportDepth = 0;
QSet<QString> toldParFiles;

// An empty file counts as missing, so callers report it instead of trying to parse it.
bool fileHasData(const QString &path) {
  const QFileInfo info(core::FindPathCaseInsensitive(path));
  return info.isFile() && info.size() > 0;
}

// ModuleTypeIdByte counts from 1 while the array counts from 0, hence the minus one.
quint8 shownModuleId() { return BasicConfigBlock[ModuleTypeIdByte - 1]; }

// Formats not listed here get an empty unit cell. withText is true for the module windows and
// false for port pages, so a text parameter shows its unit in the former alone.
bool unitShown(quint8 format, bool withText) {
  switch (format) {
    case zH:
    case zD:
    case zVycet:
    case zBcd:
    case zsD:
    case zHodMin:
      return true;
    case zText:
      return withText;
    default:
      return false;
  }
}

// A value kept as stored although it lies outside the description's limits
// (a database record may hold one): stored back with the range check on, it
// would be refused. Only the kinds the range check covers; the bytes stay.
bool outOfLimits(TEditPar &par) {
  // Labels, block configurations, hidden parameters and those sharing a byte through a bit mask
  // are not tested and count as within limits.
  if (par.LabelNode != 0 || par.IsBlockConfig() || !par.Zobrazit || par.BitMaska != 255) return false;
  switch (par.Format) {
    case zH:
      // A hexadecimal value longer than three bytes is not tested.
      if (par.Delka > 3) return false;
      break;
    case zD:
    case zB:
    case zsD:
    case zBcd:
      break;
    default:
      return false;
  }
  quint8 *b = ConfigBytes(AdjustedParamPos(par), par.Delka);
  if (!b) return false;
  // The test below really writes into the image, so the bytes are copied first and put back at the
  // end, whatever the outcome.
  const QByteArray kept(reinterpret_cast<const char *>(b), par.Delka);
  QString text;
  ParamStoreText(par, text);
  // A decimal comma in the text becomes a point before it is stored back; BCD text goes back
  // exactly as it came.
  if (par.Format != zBcd) text.replace(u',', u'.');
  bool &check = core::ProgramSwitches.TestFormatu;
  const bool wasOn = check;
  // The switch is global, so it is forced on for this one store and then returned to the user's
  // setting. With it left off, the store would not report the limit.
  check = true;
  bool error = false;
  StoreParamValue(text, par, error);
  check = wasOn;
  std::copy(kept.cbegin(), kept.cend(), b);
  return error;
}

// Rounds Init to the nearest whole number and looks for the enumeration entry with that value, so
// 1.9999 finds the entry for 2. The index found counts from 1. A default that matches no entry
// shows as "(?)".
QString enumDefault(const TEditPar &par) {
  bool found = false;
  int index = 0;
  FindEnumValue(par, std::llround(par.Init), found, index);
  if (!found || index < 1 || index > par.ParVycetZobr.size()) return QStringLiteral("(?)");
  return u'(' + par.ParVycetZobr[index - 1].Popis + u')';
}

// The default of a description into the image; false when the text was refused.
bool storeDefault(const TEditPar &par) {
  switch (par.Format) {
    case zH:
    case zD:
    case zB:
    case zText:
    case zIP:
    case zChar:
    case zBcd:
    case zsD:
    case zMac:
    case zHodMin: {
      bool error = false;
      StoreParamValue(par.StrInit, par, error);
      return !error;
    }
    case zVycet: {
      bool found = false;
      int index = 0;
      FindEnumValue(par, std::llround(par.Init), found, index);
      // When the description's default is not among its values, the first entry is chosen, so an
      // enumeration never counts as refused.
      SetEnumIndex(par, found ? index : 1);
      return true;
    }
    // Formats without a storable default leave the image alone and count as success, so callers go
    // on with the next parameter.
    default:
      return true;
  }
}

// Cut to 60 characters, the same limit the names and the module windows' defaults get.
QString displayText(TEditPar &par) {
  QString text;
  ParamDisplayText(par, text);
  return text.left(60);
}

// The import layout puts two columns, the imported value and its mark, before Init and Unit, which
// move from 2 and 3 to 4 and 5. PutRowsIntoGrid writes its cells by the same column numbers, so
// the two must change together.
void setHeadings(TParamGrid &grid, bool importing) {
  controls::StringGridModel *c = grid.Cells();
  // Row 0 has to exist before the headings are written into it.
  if (c->RowCount() < 1) c->setRowCount(1);
  c->setCell(0, 0, tr("Parameter"));
  c->setCell(1, 0, tr("Value"));
  if (importing) {
    c->setCell(2, 0, tr("Import"));
    c->setCell(3, 0, QString());
    c->setCell(4, 0, tr("Init"));
    c->setCell(5, 0, tr("Unit"));
  } else {
    c->setCell(2, 0, tr("Init"));
    c->setCell(3, 0, tr("Unit"));
  }
}

// The text of the grid's first protocol row.
QString protocolRowText(const TParamGrid &grid) {
  // Bounded by GridMaxRows as well as by the row count, because TypRadku is indexed by the grid
  // row. Without a protocol row the result is empty.
  for (int r = 1; r < grid.Cells()->RowCount() && r < GridMaxRows; ++r)
    if (grid.TypRadku[r] == rgProtokol) return grid.Cells()->Cell(1, r);
  return {};
}

}  // namespace

// One set of records shared by all windows and lists; it is created at the first call and lives to
// the end of the program.
TFillRecords &FillRecords() {
  static TFillRecords records;
  return records;
}

void ResetFillRecords() {
  // The feature descriptions come from a file and not from the station, so they survive the reset;
  // everything else returns to its initial state.
  const auto features = FillRecords().FeatureTable;
  FillRecords() = TFillRecords();
  FillRecords().FeatureTable = features;
}

// Reads lines of the form number, blank, description into the table at that number. "5 Protocol
// ABC" fills entry 5 and then looks up "ABC" in the protocol list to get the protocol's id. Lines
// without a blank, or whose first word is not a number, are skipped.
void LoadFeatures() {
  auto &table = FillRecords().FeatureTable;
  // Cleared before the file is opened, so a missing file leaves an empty table and not the
  // descriptions of the previous language.
  table.fill(TPovoleneVlastnosti{});
  const QString path = core::FindPathCaseInsensitive(
      ParConfigPath(EnglishUi ? QStringLiteral("Features_e.par") : QStringLiteral("Features.par")));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  int listcom = 0;
  const bool haveList =
      FindOrLoadParFile(ParConfigPath(QStringLiteral("LISTCOM.PAR")), ListComParFile, listcom);
  const QStringList lines = core::FromCp1250(file.readAll()).split(u'\n');
  for (QString line : lines) {
    line.remove(u'\r');
    const int blank = line.indexOf(u' ');
    if (blank < 0) continue;
    bool ok = false;
    const int number = line.left(blank).toInt(&ok) & 0xFF;
    if (!ok || number >= 128) continue;
    TPovoleneVlastnosti &entry = table[size_t(number)];
    entry.Popis = line.mid(blank + 1).trimmed();
    if (entry.Popis.startsWith(u"Protocol") || entry.Popis.startsWith(u"Protokol")) {
      // Both spellings of the leading word have eight letters, so one offset serves for the two.
      const QString name = entry.Popis.mid(8).trimmed();
      // Stays 0 when the list cannot be loaded or has no protocol of that name. The comparison
      // ignores the asterisks and outer blanks of the listed name.
      entry.Id = 0;
      if (haveList)
        for (const TEditPar &p : ParamFile(listcom)->Par)
          if (QString(p.ProtJmeno).remove(u'*').trimmed() == name) {
            entry.Id = p.ProtID;
            break;
          }
    }
  }
}

// Flips the feature shown on the row and redraws its mark. It changes the enabled map and not
// FeatureBlock; the next DecodeFeatureBlock of a station with a feature block sets the map from
// that block again.
void ToggleFeatureOfRow(TParamPages &pages, int row) {
  if (row < 1 || row >= pages.IdxVlastnostiNaRadku.size()) return;
  const int feature = pages.IdxVlastnostiNaRadku[row];
  // Row 0 and rows without a feature hold -1 and are ignored.
  if (feature < 0 || feature > 127) return;
  auto &map = FillRecords().EnabledFeatureMap;
  map[size_t(feature)] = !map[size_t(feature)];
  if (TParamGrid *grid = pages.Grid(QStringLiteral("GridVlastnosti")))
    grid->Cells()->setCell(1, row, map[size_t(feature)] ? QStringLiteral("\u2714") : QString());
}

// The user's selection as a bit mask, compared with VyberPar. A mask of 3 shows the parameters
// that have bit 0 or bit 1 set. Text that is not a number gives 1.
int ParamSelectionMask() {
  bool ok = false;
  const int mask = QString(core::Settings.ParObec.VyberStr).trimmed().toInt(&ok);
  return ok ? mask : 1;
}

// These objects may be nested. If a window fill holds one and a page fill inside it holds another,
// the told messages are forgotten when the outer one ends, so the whole action reports each file
// once.
TParFileReports::TParFileReports() { ++parFileReportDepth; }

TParFileReports::~TParFileReports() {
  if (--parFileReportDepth == 0) toldParFiles.clear();
}

// Outside the life of a TParFileReports object nothing is remembered and the message is shown at
// every call.
void TellParFileMissing(const QString &path, const QString &text) {
  // By name: one message gives the folder, another the name alone. A file
  // not known by name is told each time.
  const QString key = QFileInfo(path.trimmed()).fileName().toUpper();
  if (parFileReportDepth > 0 && !key.isEmpty()) {
    if (toldParFiles.contains(key)) return;
    toldParFiles.insert(key);
  }
  core::ShowError(text);
}

void TellParFileNotFound(const QString &path) {
  TellParFileMissing(path, tr("File not found ") + path + u'.');
}

void TellOncePerAction(const QString &text) {
  // Kept apart from the file names by a mark no name starts with.
  const QString key = u'\x01' + text;
  if (parFileReportDepth > 0) {
    if (toldParFiles.contains(key)) return;
    toldParFiles.insert(key);
  }
  core::ShowError(text);
}

// Gives the path of the module's description, or a single blank when the module type is unknown.
// Callers trim before testing for that case. With mayAsk the user may be asked for a type, and the
// answer is written into the basic block, so this call can change the station image.
QString GetModuleParPath(TParamPages *pages, bool mayAsk) {
  int entry = FindModuleEntry(shownModuleId());
  // A refusal is remembered in TypeRefused, so filling several windows in a row asks the question
  // once.
  if (entry == 0 && mayAsk && pages && pages->ChooseModuleType && !pages->TypeRefused) {
    entry = pages->ChooseModuleType();
    if (entry >= 1 && entry <= ModuleCount) {
      // The type byte takes the first id of the chosen entry, and later lookups of the module then
      // find it in the block.
      BasicConfigBlock[ModuleTypeIdByte - 1] = ModuleTable[size_t(entry - 1)].idmod.PoleId[0];
    } else {
      entry = 0;
      pages->TypeRefused = true;
    }
  }
  if (entry == 0) return QStringLiteral(" ");
  return ParConfigPath(ModuleTable[size_t(entry - 1)].RfFile + QStringLiteral(".PAR"));
}

// A parameter belongs to a window when its window code fits and it shares at least one bit with
// the user's selection mask.
bool IsWindowRow(const TEditPar &par, int window) {
  return window >= 0 && window <= 3 && (par.VyberPar & ParamSelectionMask()) &&
         par.okno == windowOkno[window];
}

// Goes through the whole module description and not just the window's share, because the position
// tables in FillRecords must cover the parameters of the other windows too. Rows are built from
// the parameters that pass IsWindowRow. On false, rows may already hold some entries and must not
// be used.
bool CollectWindowRows(int window, int fileIndex, QList<TGridRow> &rows) {
  TFillRecords &rec = FillRecords();
  TSeznamParametru *file = ParamFile(fileIndex);
  rows.clear();
  if (!file || window < 0 || window > 3) return false;
  for (int k = 1; k <= file->PocetParam(); ++k) {
    TEditPar &par = file->Par[k - 1];
    // Positions count from 1, so a parameter at 10 with length 2 ends at 11. If the station's
    // block is 10 bytes long, its last byte is missing and the parameter counts as not supported.
    const int last = par.Pozice + par.Delka - 1;
    const bool notSupported = (par.OdkudBuf == bufModem && last > StationImage.BasicLength) ||
                              (par.OdkudBuf == bufE && last > StationImage.ExtendedLength);
    // Labels own no value worth reporting, and the list keeps each name once even though several
    // windows collect the same description.
    if (notSupported && par.LabelNode == 0 && !rec.UnsupportedParamList.contains(par.Popis))
      rec.UnsupportedParamList << par.Popis;
    QString appendedInit;
    // The default of the appended parameter is joined to this one's own in the Default column. A
    // missing one is reported, and the row is still built without it.
    if (!par.JmenoAppend.isEmpty()) {
      if (const TEditPar *appended = FindParam(fileIndex, par.JmenoAppend.toUpper()))
        appendedInit = appended->StrInit;
      else
        core::ShowError(tr("Appended parameter not found."));
    }
    for (int p = par.Pozice; p <= last; ++p) {
      // Positions outside the block are skipped, since they index the tables below. Where two
      // parameters share a byte, the later one in the description decides its entries.
      if (p < 1 || p > BasicConfigBlockSize) continue;
      if (par.OdkudBuf == bufModem) {
        rec.BasicPosImport[size_t(p)] = par.import;
        rec.BasicPosWindow[size_t(p)] = par.okno;
        rec.BasicPosDuplic[size_t(p)] = par.duplic;
      } else if (par.OdkudBuf == bufE) {
        rec.ExtPosWindow[size_t(p)] = par.okno;
        rec.ExtPosDuplic[size_t(p)] = par.duplic;
      }
    }
    if (window == 1 && par.okno == oVyr) {
      // Position and storage place are kept in one byte each, so a value above 255 cannot be
      // recorded and ends the collection. The callers empty the list before collecting window 1,
      // because this code only appends.
      if (int(rec.FactoryParamList.size()) >= MaxFactoryParams || par.Pozice > 255 || par.Ulozeni > 255) {
        core::ShowError(tr("Too many factory parameters in ") + file->Soubor);
        return false;
      }
      rec.FactoryParamList.push_back({quint8(par.Pozice), par.Delka, quint8(par.Ulozeni)});
    }
    if (!IsWindowRow(par, window)) continue;
    if (rows.size() >= MaxWindowRows) {
      core::ShowError(tr("Too many parameters in ") + file->Soubor);
      return false;
    }
    TGridRow row;
    row.Editable = par.FormaEdit != eNe;
    if (par.Format == zCas) {
      rec.ClockParamPos = par.Pozice;
      // The row is not appended yet and grid row 0 holds the headings, so the coming row number is
      // the present size plus one.
      rec.ClockParamRow = int(rows.size()) + 1;
    }
    row.Name = par.Popis.left(60);
    row.Value = displayText(par);
    // The link is the file index and the parameter's place counted from 1. Readers of the link
    // subtract one to reach Par.
    row.Link = {fileIndex, quint16(k), false};
    row.NotSupported = notSupported;
    // An unsupported parameter lies at least partly beyond the bytes the station has, so its value
    // is not judged against the limits.
    row.OutOfLimits = !notSupported && outOfLimits(par);
    row.UnderLabel = par.LabelRef != 0;
    row.IsLabel = par.LabelNode != 0;
    row.Unit = unitShown(par.Format, true) ? par.Jednotka.left(10) : QString();
    row.Default =
        par.Format == zVycet ? enumDefault(par) : (u'(' + par.StrInit + appendedInit + u')').left(60);
    rows << row;
  }
  return true;
}

// Writes the visible cells and, for the same row number, the parallel arrays that tell editing
// code what the row is. Both must be set for each row, or an edit would act on the parameter shown
// there before.
void PutRowsIntoGrid(TParamGrid &grid, const QList<TGridRow> &rows, bool markUnsupported) {
  controls::StringGridModel *c = grid.Cells();
  // Row 0 holds the headings, so one row fewer than the arrays' size is left for parameters. Rows
  // beyond that are not shown.
  const int count = qMin(int(rows.size()), GridMaxRows - 1);
  c->setRowCount(count + 1);
  const bool importing = grid.ExistImport();
  grid.PovolenaEditace[0] = true;
  for (int i = 0; i < count; ++i) {
    const TGridRow &row = rows[i];
    const int r = i + 1;
    QString name = row.UnderLabel ? QStringLiteral("   ") + row.Name : row.Name;
    bool editable = row.Editable;
    // Address, protocol and port type rows have other kinds and stay as they are. An ordinary
    // parameter the firmware lacks loses its editing and has a remark added to its name.
    if (markUnsupported && row.NotSupported && row.Kind == rgNormal) {
      editable = false;
      name += tr("(Not supported in FW)");
    }
    const bool blank = row.IsLabel;
    c->setCell(0, r, name);
    c->setCell(1, r, blank ? QString() : row.Value);
    if (importing) {
      // The imported value goes with its parameter, whatever row it is on now.
      c->setCell(2, r, grid.ImportedByParam.value({row.Link.IdxRam, row.Link.PosPar}));
      c->setCell(3, r, QString());
    }
    c->setCell(importing ? 4 : 2, r, blank ? QString() : row.Default);
    c->setCell(importing ? 5 : 3, r, blank ? QString() : row.Unit);
    grid.LinePole[size_t(r)] = row.Link;
    grid.PovolenaEditace[size_t(r)] = editable;
    grid.TypRadku[size_t(r)] = row.Kind;
    // The picks for import are cleared at each fill, while the imported values return through
    // ImportedByParam.
    grid.ImportVybran[size_t(r)] = false;
    grid.OutOfLimits[size_t(r)] = row.OutOfLimits && row.Kind == rgNormal && !blank;
  }
}

// Keeps the symbol rate in step with a channel spacing of 12.5 and tells whether it changed the
// image. With spacing 12.5 and rate 10800 it selects 5400, if the enumeration has that entry, and
// returns true. With rate 5400 and another spacing it changes nothing and just sets a status hint.
bool CheckSymbolRate(TParamPages &pages, int fileIndex) {
  // Cleared before the module is checked, so a hint from a previous station does not stay for a
  // module without this rule.
  pages.StatusHint.clear();
  static const QList<int> ids{6, 24, 38, 56, 70, 88};
  if (!ids.contains(shownModuleId())) return false;
  TEditPar *spacing = FindParam(fileIndex, QStringLiteral("KANROZTEC"));
  TEditPar *rate = FindParam(fileIndex, QStringLiteral("SYMRYCHLOST"));
  if (!spacing || !rate) return false;
  QString rateText, spacingText;
  ParamDisplayText(*rate, rateText);
  ParamDisplayText(*spacing, spacingText);
  rateText = rateText.trimmed();
  spacingText = spacingText.trimmed();
  if (rateText != u"5400") {
    bool found = false;
    int index = 0;
    FindEnumText(*rate, QStringLiteral("5400"), found, index);
    if (spacingText == u"12.5" && found) {
      SetEnumIndex(*rate, index);
      return true;
    }
  } else if (spacingText != u"12.5") {
    pages.StatusHint = tr("Symbol rate is low (default is 10800 sym/s)");
  }
  return false;
}

// Lists the supported features in ascending order of number and remembers which feature each row
// shows. With features 3 and 10 supported, the row index becomes -1, 3, 10, where the first entry
// stands for the heading. The index is built even when there is no grid.
void FillFeatureGrid(TParamPages &pages) {
  TFillRecords &rec = FillRecords();
  pages.IdxVlastnostiNaRadku = {-1, -1};
  TParamGrid *grid = pages.Grid(QStringLiteral("GridVlastnosti"));
  controls::StringGridModel *c = grid ? grid->Cells() : nullptr;
  if (c) {
    c->setColCount(2);
    c->setRowCount(2);
    c->setRow(0, {u' ' + tr("Supported feature"), u' ' + tr("On ")});
    c->setRow(1, {});
  }
  int row = 0;
  for (int f = 0; f < 128; ++f) {
    TPovoleneVlastnosti &entry = rec.FeatureTable[size_t(f)];
    entry.Aktivni = rec.SupportedFeatureMap[size_t(f)];
    if (!entry.Aktivni) continue;
    ++row;
    if (row >= pages.IdxVlastnostiNaRadku.size()) pages.IdxVlastnostiNaRadku << -1;
    pages.IdxVlastnostiNaRadku[row] = f;
    if (c) {
      if (row >= c->RowCount()) c->setRowCount(row + 1);
      c->setCell(0, row, entry.Popis);
      // The mark shows what is enabled, while the presence of the row shows what is supported.
      c->setCell(1, row, rec.EnabledFeatureMap[size_t(f)] ? QStringLiteral("\u2714") : QString());
      grid->PovolenaEditace[size_t(row)] = true;
    }
  }
  pages.Visible[QStringLiteral("tlacVlastnosti")] = true;
}

// FeatureBlock holds 16 bytes of enabled bits followed by 16 bytes of supported bits. A length of
// 0 means the station has no such block: the button is hidden and the maps keep their contents.
void DecodeFeatureBlock(TParamPages &pages) {
  TFillRecords &rec = FillRecords();
  if (StationImage.FeatureLength == 0) {
    pages.Visible[QStringLiteral("tlacVlastnosti")] = false;
    return;
  }
  for (int i = 1; i <= 16; ++i)
    for (int b = 7; b >= 0; --b) {
      // Features run downwards through the bytes. Bit 7 of the first byte gives 127 - (0 + 0) =
      // 127, and bit 0 of the sixteenth gives 127 - (120 + 7) = 0.
      const int feature = 127 - ((i - 1) * 8 + (7 - b));
      rec.EnabledFeatureMap[size_t(feature)] = (FeatureBlock[size_t(i - 1)] >> b) & 1;
      // The supported half starts 16 bytes further on, so i = 1 reads index 16.
      rec.SupportedFeatureMap[size_t(feature)] = (FeatureBlock[size_t(i + 15)] >> b) & 1;
    }
  FillFeatureGrid(pages);
  // Kept as the reference with which the map can be compared after the user has switched features.
  rec.EnabledFeatureMapRead = rec.EnabledFeatureMap;
}

namespace {

bool parFileAtHand(const QString &path) {
  if (!fileHasData(path)) {
    TellParFileNotFound(path);
    return false;
  }
  // One that stops at a syntax error would give a station part of its type.
  int file = 0;
  return !FindOrLoadParFile(path, ModuleParFile, file) || ParFileWhole(file);
}

}  // namespace

// Never asks for a module type. With an unknown type the path is a blank, which is reported as a
// file not found.
bool ModuleParFileAtHand(TParamPages *pages) { return parFileAtHand(GetModuleParPath(pages, false)); }

// Tests the description of a table entry, counted from 1, without touching the module type in the
// basic block.
bool TypeParFileAtHand(int entry) {
  if (entry < 1 || entry > ModuleCount) return false;
  return parFileAtHand(ParConfigPath(ModuleTable[size_t(entry - 1)].RfFile + QStringLiteral(".PAR")));
}

// Fills one of the four module windows from the image and returns false when its rows could not be
// shown. storeAsRead matters for window 0 alone, where the basic and extended blocks become the
// reference for changes.
bool FillParamGrid(TParamPages &pages, int window, bool storeAsRead) {
  if (window < 0 || window > 3) return false;
  // The blocks as read are the reference even when nothing can be shown:
  // closing then finds no change that was never made.
  if (window == 0 && storeAsRead) {
    StationImage.ReadBasicBlock = BasicConfigBlock;
    StationImage.ReadExtendedBlock = ExtendedConfigBlock;
  }
  const QString path = GetModuleParPath(&pages, true);
  // A cancelled type question is no missing file.
  if (pages.TypeRefused && path.trimmed().isEmpty()) return false;
  if (!fileHasData(path)) {
    TellParFileNotFound(path);
    return false;
  }
  int fileIndex = 0;
  // A description that stopped at a syntax error is refused here, before the grid is touched.
  if (!FindOrLoadParFile(path, ModuleParFile, fileIndex) || !ParFileWhole(fileIndex)) return false;
  TParamGrid *grid = pages.Grid(QString::fromLatin1(windowGrids[window]));
  if (!grid) return false;
  grid->TFile = path;
  // Set before the values are read, since decoding depends on the current section.
  ParamSection = windowSection[window];
  // Collecting appends to this list, so without clearing it a second fill would hold each factory
  // parameter twice.
  if (window == 1) FillRecords().FactoryParamList.clear();
  // Must come before the rows are collected, or the grid would show the old symbol rate while the
  // image holds the new one.
  const bool rateChanged = window == 0 && CheckSymbolRate(pages, fileIndex);
  QList<TGridRow> rows;
  if (!CollectWindowRows(window, fileIndex, rows)) return false;
  if (window == 0 && storeAsRead) {
    // Taken a second time because CheckSymbolRate may have changed the basic block. With the first
    // copy alone, the automatic 5400 would look like an edit by the user.
    StationImage.ReadBasicBlock = BasicConfigBlock;
    StationImage.ReadExtendedBlock = ExtendedConfigBlock;
  }
  setHeadings(*grid, window == 0 && grid->ExistImport());
  if (window == 3) {
    const int id = shownModuleId();
    pages.Captions[QStringLiteral("tETH")] =
        (id == 6 || id == 38 || id == 70) ? tr("TCP/IP") : tr("Ethernet");
  }
  // The remark about missing firmware support is used in window 0; the other windows show such
  // parameters without it.
  PutRowsIntoGrid(*grid, rows, window == 0);
  DecodeFeatureBlock(pages);
  // Told after the grid is filled, so the user already sees the new rate behind the message.
  if (rateChanged) core::ShowInfo(tr("RF symbol rate is set to 5400 syms/s"));
  return true;
}

namespace {

// Name, value and default each with "," and blanks to its column's width
// plus 2, then the unit.
void printTable(const QString &title, const QList<TGridRow> &rows, QByteArray &out) {
  // The widths start from the untranslated headings and grow with the longest text in each column.
  // Text that is longer still, such as a translated heading, is not cut and merely shifts its own
  // line.
  int w[3] = {int(QStringLiteral("Parameter").size()), int(QStringLiteral("Value").size()),
              int(QStringLiteral("Init").size())};
  for (const TGridRow &r : rows) {
    w[0] = qMax(w[0], int(r.Name.size()));
    w[1] = qMax(w[1], int(r.Value.size()));
    w[2] = qMax(w[2], int(r.Default.size()));
  }
  auto line = [&](const QString &a, const QString &b, const QString &c, const QString &unit) {
    // The comma counts in the padded width: a column 9 wide becomes 12 characters, that is the
    // text, its comma and at least two blanks.
    out += core::ToCp1250((a + u',').leftJustified(w[0] + 3) + (b + u',').leftJustified(w[1] + 3) +
                          (c + u',').leftJustified(w[2] + 3) + unit + QStringLiteral("\r\n"));
  };
  out += core::ToCp1250(title + QStringLiteral("\r\n"));
  line(tr("Parameter"), tr("Value"), tr("Init"), tr("Unit"));
  // Three columns with 3 extra characters each make 9 of the 14; the other 5 run under the unit.
  out += QByteArray(w[0] + w[1] + w[2] + 14, '-') + "\r\n";
  for (const TGridRow &r : rows)
    line(r.Name, r.IsLabel ? QString() : r.Value, r.IsLabel ? QString() : r.Default,
         r.IsLabel ? QString() : r.Unit);
}

// The module file of the station, found or loaded; false after the message.
bool moduleFileForList(int &fileIndex) {
  // Without pages there is nobody to ask, so an unknown module type ends in the message below.
  const QString path = GetModuleParPath(nullptr, false);
  if (!fileHasData(path)) {
    TellParFileNotFound(path);
    return false;
  }
  return FindOrLoadParFile(path, ModuleParFile, fileIndex);
}

}  // namespace

// Gives two lists of equal length for one window: the parameter's key name JmenoPar, not the
// translated text, and its displayed value. Labels stay in the list with an empty value, so the
// positions match the rows of the window.
bool ListWindowParams(int window, QStringList &names, QStringList &values) {
  names.clear();
  values.clear();
  int fileIndex = 0;
  if (window < 0 || window > 3 || !moduleFileForList(fileIndex)) return false;
  if (window == 1) FillRecords().FactoryParamList.clear();
  QList<TGridRow> rows;
  if (!CollectWindowRows(window, fileIndex, rows)) return false;
  for (const TGridRow &r : rows) {
    names << ParamFile(fileIndex)->Par[r.Link.PosPar - 1].JmenoPar;
    values << (r.IsLabel ? QString() : r.Value);
  }
  return true;
}

// Prints windows 0 to 2 and builds its rows itself, so the position tables and lists in
// FillRecords stay as they were.
bool PrintWindowParams(int window, QByteArray &out) {
  static const char *const titles[] = {"RF configuration", "Factory configuration", "CIO configuration"};
  int fileIndex = 0;
  if (window < 0 || window > 2 || !moduleFileForList(fileIndex)) return false;
  ParamSection = windowSection[window];
  TSeznamParametru *file = ParamFile(fileIndex);
  QList<TGridRow> rows;
  for (int k = 1; k <= file->PocetParam(); ++k) {
    TEditPar &par = file->Par[k - 1];
    // The user's selection mask is not applied here: a parameter with a nonzero VyberPar is
    // printed even when the grid hides it.
    if (!par.VyberPar || par.okno != windowOkno[window]) continue;
    TGridRow row;
    row.Name = par.Popis.left(60);
    row.Value = displayText(par);
    row.IsLabel = par.LabelNode != 0;
    row.Unit = unitShown(par.Format, true) ? par.Jednotka.left(10) : QString();
    QString appendedInit;
    if (!par.JmenoAppend.isEmpty())
      if (const TEditPar *appended = FindParam(fileIndex, par.JmenoAppend.toUpper()))
        appendedInit = appended->StrInit;
    row.Default =
        par.Format == zVycet ? enumDefault(par) : (u'(' + par.StrInit + appendedInit + u')').left(60);
    rows << row;
  }
  printTable(tr(titles[window]), rows, out);
  return true;
}

// Uses the same collection as the port pages. Printing may therefore store defaults beyond a short
// block and, for a serial port, raise its length.
bool PrintPortParams(int port, QByteArray &out) {
  StationImage.CurrentPort = quint8(port);
  if (port >= 1 && port <= 6) ParamSection = quint8(port);
  if (!fileHasData(ParConfigPath(QStringLiteral("LISTCOM.PAR")))) {
    TellParFileNotFound(QStringLiteral("LISTCOM.PAR"));
    return false;
  }
  QString path, name;
  if (!FindPortProtocolFile(port, path, name)) {
    TellParFileNotFound(QStringLiteral("LISTCOM.PAR"));
    return false;
  }
  if (!fileHasData(path)) {
    TellParFileNotFound(path);
    return false;
  }
  // Collecting adds to this list, so it is emptied to hold the findings of this port alone.
  FillRecords().UnsupportedPortParamList.clear();
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  QList<TGridRow> rows;
  // Asks for all parameters regardless of the selection mask. Ports numbered above the serial
  // count are Ethernet ports: with two serial ports, port 3 is the first of them.
  if (!CollectComPortRows(port, path, name, true, port > com, rows)) return false;
  printTable(tr("Port protocol configuration") + u' ' + QString::number(port), rows, out);
  return true;
}

// Port pages.

namespace {

// For a serial port the type comes from the module parameter PORTTYPE with the port's number, then
// from the module's own table, and last from the fixed text RS232. The row is not editable, as the
// type is not set on this page.
void addPortTypeRow(QList<TGridRow> &rows, const QString &prefix, int port, int moduleFile, bool ethernet) {
  TGridRow row;
  row.Name = prefix + tr("Port type");
  row.Kind = rgPortType;
  if (ethernet) {
    row.Value =
        (shownModuleId() == 6 || shownModuleId() == 38) ? QStringLiteral("N/A") : QStringLiteral("ETH");
  } else if (TEditPar *par = FindParam(moduleFile, QStringLiteral("PORTTYPE%1").arg(port))) {
    row.Value = displayText(*par);
  } else if (!GetPortTypeName(shownModuleId(), port, row.Value)) {
    row.Value = QStringLiteral("RS232");
  }
  rows << row;
}

}  // namespace

// Writes the protocol's defaults into the port and returns in lastPos the last byte the port's
// parameters need. The caller gets the length in this way; the image's port length is not changed
// here. With all false, parameters kept outside the port block are left alone.
bool FillPortProtocolDefaults(int port, int &lastPos, bool all) {
  lastPos = 0;
  StationImage.CurrentPort = quint8(port);
  if (port >= 1 && port <= 6) ParamSection = quint8(port);
  QString path, name;
  int file = 0;
  // Without the protocol list no port's file can be found.
  if (!FindPortProtocolFile(port, path, name)) {
    TellParFileNotFound(QStringLiteral("LISTCOM.PAR"));
    return false;
  }
  if (!FindOrLoadParFile(path, ProtoParFile, file)) {
    TellParFileMissing(path, tr("Protocol file not found."));
    return false;
  }
  // Defaults from part of a protocol would leave the rest of the port as it was.
  if (!ParFileWhole(file)) return false;
  // The description for an unknown protocol has no defaults to store; this is a success with
  // lastPos 0.
  if (QFileInfo(path).fileName().compare(u"Neznamy.par", Qt::CaseInsensitive) == 0) return true;
  int lastStart = -1;
  for (const TEditPar &par : ParamFile(file)->Par) {
    if (par.IsBlockConfig()) continue;
    // The end is taken from the parameter that starts furthest on. Parameters at 1 with length 2
    // and at 5 with length 4 give 5 + 4 - 1 = 8. Of several with the same start, the first one
    // counts.
    if (par.OdkudBuf == bufCom && par.Pozice > lastStart) {
      lastStart = par.Pozice;
      lastPos = par.Pozice + par.Delka - 1;
    }
    // A refused default ends the loop, and lastPos then covers the parameters up to and including
    // that one.
    if ((all || par.OdkudBuf == bufCom) && !storeDefault(par)) break;
  }
  return true;
}

// Builds the rows of a port page in a fixed order: addresses, protocol, port type, then the
// protocol's parameters. It also fills parameters beyond the block's length with defaults, so it
// changes the image. FillComPortPage takes its reference copy again afterwards for this reason.
bool CollectComPortRows(int port, const QString &protocolFile, const QString &protocolName, bool all,
                        bool ethernet, QList<TGridRow> &rows) {
  TFillRecords &rec = FillRecords();
  rows.clear();
  TAddrFormat format;
  if (!GetAddrFormat(shownModuleId(), format)) return false;
  int found = 0;
  for (int i = 1; i <= MaxAddrEntries; ++i) {
    const quint16 na = StationImage.AddrNa[size_t(i)];
    const quint16 ia = StationImage.AddrIa[size_t(i)];
    // The masked bits of the route hold the port number less one. With a mask of 0x0F, a route of
    // 0x82 gives 2 and so port 3.
    if (!AddrInUse(na, ia) || (StationImage.AddrRoute[size_t(i)] & format.RouteMask) + 1 != port) continue;
    TGridRow row;
    row.Name = tr("NA(HEX)/IA") + u' ' + QString::number(++found);
    // The network address has four hexadecimal digits and the other part is decimal, so 0x1A2B
    // with 5 reads "1A2B/5".
    row.Value = QStringLiteral("%1/%2").arg(na, 4, 16, QLatin1Char('0')).toUpper().arg(ia);
    row.Kind = rgAdresy;
    row.Editable = true;
    rows << row;
  }
  // A port without an address still gets one empty editable row, which gives the user a place to
  // enter one.
  if (found == 0) {
    TGridRow row;
    row.Name = tr("NA(HEX)/IA") + QStringLiteral(" 1");
    row.Kind = rgAdresy;
    row.Editable = true;
    rows << row;
  }
  int protoFile = 0;
  // Part of a protocol would show the rest as unsupported and fill it with defaults.
  if (FindOrLoadParFile(protocolFile, ProtoParFile, protoFile) && !ParFileWhole(protoFile)) return false;
  TGridRow protocol;
  protocol.Name = tr("Protocol");
  protocol.Value = protocolName;
  protocol.Default = ethernet ? QString() : QStringLiteral("(PEVIX)");
  protocol.Kind = rgProtokol;
  protocol.Editable = true;
  rows << protocol;

  QString moduleName;
  int moduleFile = 0;
  if (!FindOrLoadModuleParFile(ModuleParFile, moduleName, shownModuleId(), moduleFile, true)) {
    TellParFileMissing(moduleName, tr("File can not be loaded") + u' ' + QFileInfo(moduleName).fileName());
    return false;
  }
  TSeznamParametru *file = ParamFile(protoFile);
  // A description that begins with label 200 has its own place for the port type. The row then
  // goes below a label inside the loop; otherwise it is put on top here.
  const bool holdPortType = file && !file->Par.isEmpty() && file->Par[0].LabelNode == 200;
  if (!holdPortType) addPortTypeRow(rows, QString(), port, moduleFile, ethernet);
  // Without a protocol description the address, protocol and port type rows are the whole page,
  // and this is no failure.
  if (!file) return true;

  const int mask = ParamSelectionMask();
  bool error = false;
  int last = 0;
  for (int k = 1; k <= file->PocetParam(); ++k) {
    TEditPar &par = file->Par[k - 1];
    // Block configurations do not appear on the page, except those with function 4.
    if (par.IsBlockConfig() && par.Funkce != 4) continue;
    const int end = par.Pozice + par.Delka - 1;
    bool notSupported = false;
    if (par.OdkudBuf == bufCom) {
      for (int p = qMax<int>(par.Pozice, 1); p <= end && p <= PortConfigBlockSize; ++p)
        rec.PortPosDuplic[size_t(port)][size_t(p)] = par.duplic;
      last = qMax(last, end);
      // The end is compared with the length from before this call. With a length of 20, a
      // parameter at 20 to 21 is already unsupported, because its second byte is missing.
      if (end > StationImage.PortLength[size_t(port)]) {
        notSupported = true;
        const QString entry = tr("Port") + QString::number(port) + u':' + par.Popis;
        if (par.LabelNode == 0 && !rec.UnsupportedPortParamList.contains(entry))
          rec.UnsupportedPortParamList << entry;
        // The bytes beyond the length hold nothing from the station, so the default is stored and
        // the row below shows that value. A refused default sets error, which stops further rows
        // and leaves the length as it is.
        if (!storeDefault(par)) error = true;
      }
    }
    // After an error the loop still runs on, so the position marks and the list of unsupported
    // parameters stay complete.
    if (!error && ((par.VyberPar & mask) || (all && par.VyberPar))) {
      if (rows.size() >= MaxWindowRows) break;
      TGridRow row;
      row.Name = par.Popis;
      row.Value = displayText(par);
      row.Link = {protoFile, quint16(k), false};
      row.NotSupported = notSupported;
      row.OutOfLimits = !notSupported && outOfLimits(par);
      row.UnderLabel = par.LabelRef != 0;
      row.IsLabel = par.LabelNode != 0;
      if (par.Funkce == 1) rec.RoutingTableParamShown = true;
      // On a serial port a parameter beyond the block cannot be edited in this pass, whereas an
      // Ethernet port still allows it.
      row.Editable = par.FormaEdit != eNe && par.Funkce != 2 &&
                     (ethernet || par.OdkudBuf != bufCom || end <= StationImage.PortLength[size_t(port)]);
      row.Unit = unitShown(par.Format, false) && (ethernet || !row.IsLabel) ? par.Jednotka : QString();
      row.Default = row.IsLabel            ? QString()
                    : par.Format == zVycet ? enumDefault(par)
                                           : u'(' + par.StrInit + u')';
      rows << row;
    }
    // The port type row follows its label directly: label 204 for an Ethernet port, 200 for a
    // serial one.
    if (holdPortType && par.LabelNode == (ethernet ? 204 : 200))
      addPortTypeRow(rows, QStringLiteral("   "), port, moduleFile, ethernet);
  }
  // The defaults written above now belong to the serial port's block, so a length of 20 with a
  // last byte of 24 becomes 24. The rows just built keep their unsupported mark; the next fill
  // finds them within the length. An Ethernet port keeps its length.
  if (!error && !ethernet && StationImage.PortLength[size_t(port)] < last)
    StationImage.PortLength[size_t(port)] = quint16(last);
  return true;
}

// Fills the page of a serial port, or passes a higher port number on to FillEthPortPage. The
// port's reference copy is taken at the start and again after a successful fill.
bool FillComPortPage(TParamPages &pages, int port, bool storeAsRead) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  // As for the basic block: a port whose description is missing keeps the
  // block as read for its reference.
  if (storeAsRead && port >= 1 && port <= PortConfigBlockCount)
    StationImage.ReadPortBlocks[size_t(port - 1)] = PortConfigBlocks[size_t(port - 1)];
  if (port > com) {
    ParamSection = 10;
    // Rows beyond a short block take their defaults: the page as filled is
    // the reference, as for a serial port.
    const bool filled = FillEthPortPage(pages, port);
    if (filled && storeAsRead && port <= PortConfigBlockCount)
      StationImage.ReadPortBlocks[size_t(port - 1)] = PortConfigBlocks[size_t(port - 1)];
    return filled;
  }
  pages.Visible[QStringLiteral("tETH")] = eth > 0;
  // Hides the tabs of ports the module lacks, and this port's own tab too. It comes back at the
  // end, so a failure on the way leaves it hidden.
  for (int i = 0; i < 6; ++i)
    if (i >= com || i == port - 1) pages.Visible[QStringLiteral("tlacCom%1").arg(i + 1)] = false;
  const int entry = FindModuleEntry(shownModuleId());
  pages.Visible[QStringLiteral("tlacCio")] = entry > 0 && ModuleTable[size_t(entry - 1)].ioport != 0;
  ParamSection = quint8(port);
  StationImage.CurrentPort = quint8(port);
  if (!fileHasData(ParConfigPath(QStringLiteral("LISTCOM.PAR")))) {
    TellParFileNotFound(QStringLiteral("LISTCOM.PAR"));
    return false;
  }
  QString path, name;
  if (!FindPortProtocolFile(port, path, name)) {
    TellParFileNotFound(QStringLiteral("LISTCOM.PAR"));
    return false;
  }
  if (!fileHasData(path)) {
    TellParFileNotFound(path);
    return false;
  }
  TParamGrid *grid = pages.Grid(QStringLiteral("GridCom%1").arg(port));
  // Checked before collecting, so that a page without a grid does not get defaults stored into its
  // block.
  if (!grid) return false;
  QList<TGridRow> rows;
  if (!CollectComPortRows(port, path, name, false, false, rows)) return false;
  setHeadings(*grid, grid->ExistImport());
  PutRowsIntoGrid(*grid, rows, true);
  // Collecting may have stored defaults into the block. Taking the copy again keeps them from
  // being seen as the user's changes.
  if (storeAsRead && port >= 1 && port <= PortConfigBlockCount)
    StationImage.ReadPortBlocks[size_t(port - 1)] = PortConfigBlocks[size_t(port - 1)];
  grid->TFile = path;
  const QString sheet = QStringLiteral("tlacCom%1").arg(port);
  // The protocol name is read back from the grid, so the rows must already be in place.
  pages.Captions[sheet] = QStringLiteral("Port&%1:").arg(port) + protocolRowText(*grid);
  pages.Visible[sheet] = true;
  return true;
}

// Ethernet pages are numbered from 1 after the serial ports: with two serial ports, port 3 uses
// GridEth1 and tlacEth1. The captions keep the station's port number, here 3. Ports the module
// does not have return false.
bool FillEthPortPage(TParamPages &pages, int port) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  if (port <= com || port > com + eth) return false;
  StationImage.CurrentPort = quint8(port);
  ParamSection = 10;
  const int k = port - com;
  QString path, name;
  if (!FindPortProtocolFile(port, path, name)) {
    TellParFileNotFound(QStringLiteral("LISTCOM.PAR"));
    return false;
  }
  for (int i = 0; i < 9; ++i)
    if (i >= eth || i == k - 1) pages.Visible[QStringLiteral("tlacEth%1").arg(i + 1)] = false;
  // A port with no length or with protocol id 0xFFFF is not in use. Its tab is hidden, its grid
  // keeps its old rows, and the call still succeeds.
  const bool shown = StationImage.PortLength[size_t(port)] != 0 && GetPortProtocolId(port) != 0xFFFF;
  TParamGrid *grid = pages.Grid(QStringLiteral("GridEth%1").arg(k));
  if (!grid) return false;
  grid->PovolenaEditace[0] = grid->PovolenaEditace[1] = true;
  if (shown) {
    if (!fileHasData(path)) {
      TellParFileNotFound(path);
      return false;
    }
    QList<TGridRow> rows;
    if (!CollectComPortRows(port, path, name, false, true, rows)) return false;
    setHeadings(*grid, grid->ExistImport());
    PutRowsIntoGrid(*grid, rows, true);
    grid->TFile = path;
  }
  const QString sheet = QStringLiteral("tlacEth%1").arg(k);
  pages.Captions[sheet] = QStringLiteral("EPort%1:").arg(port) + name;
  pages.Visible[sheet] = shown;
  return true;
}

// Address page.

bool AddrInUse(quint16 na, quint16 ia) {
  // These three values mark an empty entry, whatever the other part holds.
  if (na == 0 || na == 0xFFFF || na == 0x8200) return false;
  // With 255 as the other part, an entry counts when the top bit of the network address is clear:
  // 0x0001 with 255 is in use, 0x8001 with 255 is not.
  return ia != 255 || !(na & 0x8000);
}

// While a network is open, an address other than the active one gets a blank, because the relay
// table read below is not shown for it. The flag is looked at when the table has more than three
// entries.
QString AddrRetText(const TParamPages &pages, quint16 na) {
  if (na != pages.ActiveNa && pages.NetworkOpen) return QStringLiteral(" ");
  const TRelayRec &own = StationImage.RelayTables[1];
  if (own.Count <= 3) return tr("f");
  if (own.Flags & 0x10) return QStringLiteral("a");
  return tr("f");
}

// Bit 7 of the route is separate from the port number, which is taken with the format's mask.
QString AddrExistText(quint8 route) { return (route & 0x80) ? tr("Y") : QStringLiteral("N"); }

// Lists the used entries of the address table that point to a port the module has. Headings and
// one empty row are set first, so a module without a known address format still gets a proper
// table.
void FillAddressPage(TParamPages &pages) {
  TParamGrid *grid = pages.Grid(QStringLiteral("GridAdr"));
  if (!grid) return;
  controls::StringGridModel *c = grid->Cells();
  // A module may have more entries than sixteen: each row is an address row.
  for (int r = 0; r <= MaxAddrEntries; ++r) {
    grid->PovolenaEditace[size_t(r)] = true;
    grid->TypRadku[size_t(r)] = rgAdresy;
  }
  c->setColCount(6);
  c->setRowCount(2);
  c->setRow(0, {u' ' + tr("NA"), u' ' + tr("RET"), u' ' + tr("Exist"), u' ' + tr("IA"), u' ' + tr("Port"),
                u' ' + tr("Protocol")});
  c->setRow(1, {});
  TAddrFormat format;
  if (!GetAddrFormat(shownModuleId(), format)) return;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  const int entry = FindModuleEntry(shownModuleId());
  // The module table gives the number of entries, limited to what the image can hold; an unknown
  // module has none.
  const int count = entry > 0 ? qMin<int>(ModuleTable[size_t(entry - 1)].numaddr, MaxAddrEntries) : 0;
  int row = 0;
  for (int i = 1; i <= count; ++i) {
    const quint16 na = StationImage.AddrNa[size_t(i)];
    const quint16 ia = StationImage.AddrIa[size_t(i)];
    const quint8 route = StationImage.AddrRoute[size_t(i)];
    const int port = (route & format.RouteMask) + 1;
    if (port < 1 || port > com + eth || !AddrInUse(na, ia)) continue;
    ++row;
    // Skipped entries make row and entry number differ: if entry 1 is unused, entry 2 stands on
    // row 1 and its link holds 2. An action on a row must go through the link.
    grid->LinePole[size_t(row)] = {};
    grid->LinePole[size_t(row)].PosPar = quint16(i);  // the entry the row shows
    QString protocol;
    const TParamGrid *portGrid = pages.Grid(port <= com ? QStringLiteral("GridCom%1").arg(port)
                                                        : QStringLiteral("GridEth%1").arg(port - com));
    // Comes from the rows of the port's page, so it stays empty if that page has not been filled
    // yet.
    if (portGrid) protocol = protocolRowText(*portGrid);
    if (row >= c->RowCount()) c->setRowCount(row + 1);
    c->setRow(row, {QStringLiteral("%1H").arg(na, 4, 16, QLatin1Char('0')).toUpper(), AddrRetText(pages, na),
                    AddrExistText(route), QString::number(ia), tr("Port") + QString::number(port), protocol});
  }
  c->setRowCount(row + 1 < 2 ? 2 : row + 1);
  // With no address in use, just the headings remain.
  if (row == 0) c->setRowCount(1);
  pages.Captions[QStringLiteral("tlacAdresy")] = tr("&Addresses").left(50);
  // The tab depends on the module type and not on whether an address was found.
  pages.Visible[QStringLiteral("tlacAdresy")] = entry > 0 && ModuleTable[size_t(entry - 1)].ViditelnostAdres;
}

}  // namespace params
