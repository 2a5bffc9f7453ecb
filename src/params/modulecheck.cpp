/*
 * Matches parameter values by name when a configuration moves from one module layout to another,
 * and answers which protocols a station's features permit. PrepareCarryTables or
 * ApplyModuleCompatibility first fills the shared tables from CarryTables with the name, position
 * and length of the old layout's parameters. CarryParamsOver or ReinitIncompatibleParams then
 * rewrites the global basic and extended blocks from them. The tables come from the module id
 * stored in the basic block, so they must be built before that id changes. The feature checks read
 * the shared FillRecords, and the last functions word the journal lines of a store.
 */
#include "params/modulecheck.h"

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramformat.h"
#include "params/paramwindowfill.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"

namespace params {

namespace {
using core::Tr;

// Gives the file's index counted from 1, so 0 can stand for failure. The path is handed out in
// both cases because callers name it in their "not found" message.
int moduleFile(quint32 moduleId, QString *path = nullptr) {
  QString name;
  int index = 0;
  const bool found = FindOrLoadModuleParFile(ModuleParFile, name, moduleId, index, true);
  if (path) *path = name;
  return found ? index : 0;
}

const TCarryEntry *findCarry(const QList<TCarryEntry> &table, const QString &name) {
  for (const TCarryEntry &e : table)
    if (e.JmenoPar == name) return &e;
  return nullptr;
}
}  // namespace

TCarryTables &CarryTables() {
  static TCarryTables tables;
  return tables;
}

bool IsStationModuleCompatible(quint8 stationModuleId) {
  // Block bytes are numbered from 1 and the array from 0, hence the -1 here and wherever
  // ModuleTypeIdByte is used.
  const int entry = FindModuleEntry(BasicConfigBlock[ModuleTypeIdByte - 1]);
  return entry >= 1 && ModuleTable[size_t(entry - 1)].HasId(stationModuleId);
}

// The tables are emptied before the index check, so a rejected index or an unlisted module leaves
// nothing from an earlier comparison. With empty tables no parameter is carried.
void PrepareCarryTables(int stationIdx, int editedIdx) {
  CarryTables() = {};
  if (stationIdx < 1 || editedIdx < 1 || stationIdx > ModuleCount || editedIdx > ModuleCount) return;
  const TModuleEntry &station = ModuleTable[size_t(stationIdx - 1)];
  const quint8 firstEdited = ModuleTable[size_t(editedIdx - 1)].idmod.PoleId[0];
  for (int i = 0; i < station.Kompatib.PocetModulu && i < MaxCompatible; ++i)
    if (station.Kompatib.Modul[size_t(i)] == firstEdited) {
      BuildCarryTables();
      return;
    }
}

// Keeps the position and length each parameter has in the edited layout. Parameters of buffers
// other than bufModem and bufE are left out, and a file that cannot be loaded leaves both tables
// empty.
bool BuildCarryTables() {
  TCarryTables &t = CarryTables();
  t = {};
  QString path;
  const int file = moduleFile(BasicConfigBlock[ModuleTypeIdByte - 1], &path);
  if (!file) {
    TellParFileNotFound(path);
    return false;
  }
  for (const TEditPar &p : ParamFile(file)->Par) {
    if (p.OdkudBuf == bufModem)
      t.Basic << TCarryEntry{p.Pozice, p.Delka, p.JmenoPar};
    else if (p.OdkudBuf == bufE)
      t.Extended << TCarryEntry{p.Pozice, p.Delka, p.JmenoPar};
  }
  return true;
}

// Works in place: bytes that no parameter writes keep their old contents, unlike in
// ReinitIncompatibleParams, which clears both blocks first.
bool CarryParamsOver(quint8 moduleId, bool fillDefaults) {
  QString path;
  const int file = moduleFile(moduleId, &path);
  if (!file) {
    TellParFileNotFound(path);
    return false;
  }
  // Values are read from these copies because the blocks are overwritten during the loop. A
  // two-byte value moving from position 5 to 6 would otherwise read byte 6 after it had been
  // replaced.
  const TConfigBlockBytes oldBasic = BasicConfigBlock;
  const TConfigBlockBytes oldExtended = ExtendedConfigBlock;
  // The parameter helpers work with section 0 during the loop; the caller's section is put back at
  // the end.
  const quint8 section = ParamSection;
  ParamSection = 0;
  int basicEnd = 0, extendedEnd = 0;
  QStringList failed;
  for (const TEditPar &p : ParamFile(file)->Par) {
    if (p.OdkudBuf != bufModem && p.OdkudBuf != bufE) continue;
    const bool basic = p.OdkudBuf == bufModem;
    int &end = basic ? basicEnd : extendedEnd;
    // Positions count from 1, so a parameter at 5 with length 2 ends at byte 6. The maximum is
    // taken before the skips below, so parameters that get no value still count towards the block
    // length.
    end = qMax(end, p.Pozice + p.Delka - 1);
    (basic ? StationImage.BasicLength : StationImage.ExtendedLength) = quint16(end);
    TConfigBlockBytes &target = basic ? BasicConfigBlock : ExtendedConfigBlock;
    const TConfigBlockBytes &old = basic ? oldBasic : oldExtended;
    if (const TCarryEntry *e = findCarry(basic ? CarryTables().Basic : CarryTables().Extended, p.JmenoPar)) {
      for (int r = 1; r <= e->Delka && r <= p.Delka; ++r) {
        // Both r and Pozice start at 1, hence the -2: position 5 with r = 1 is array index 4.
        // Bytes falling outside the block are passed over one by one.
        const int to = p.Pozice + r - 2, from = e->Pozice + r - 2;
        if (to >= 0 && to < BasicConfigBlockSize && from >= 0 && from < BasicConfigBlockSize)
          target[size_t(to)] = old[size_t(from)];
      }
      continue;
    }
    if (!fillDefaults || p.IsBlockConfig()) continue;
    switch (p.Format) {
      case zVycet: {
        bool found = false;
        int index = 0;
        FindEnumValue(p, qint64(p.Init), found, index);
        // A default missing from the list leaves this parameter unset and the loop goes on; the
        // names are gathered for a single message at the end, and the result is still true.
        if (!found) {
          failed << p.JmenoPar;
          break;
        }
        SetEnumIndex(p, index);
        break;
      }
      case zH:
      case zD:
      case zB:
      case zsD:
      case zBcd:
        SetParamNumber(p, p.Init);
        break;
      case zText:
      case zIP:
      case zChar:
      case zMac:
      case zHodMin:
        SetParamFromText(p, file, p.StrInit);
        break;
      default:
        break;
    }
  }
  // Set after the loop, since a carried parameter covering this byte would have copied the old
  // module id into it.
  BasicConfigBlock[ModuleTypeIdByte - 1] = moduleId;
  ParamSection = section;
  if (!failed.isEmpty())
    core::ShowError(Tr("Default value is not an item of the list: ") + failed.join(QStringLiteral(", ")));
  return true;
}

// Accepts a match with any id of the new entry, whereas PrepareCarryTables compares with the first
// id alone.
void ApplyModuleCompatibility(int oldIdx, int newIdx) {
  CarryTables() = {};
  if (oldIdx < 1 || newIdx < 1 || oldIdx > ModuleCount || newIdx > ModuleCount) return;
  const TModuleEntry &from = ModuleTable[size_t(oldIdx - 1)];
  const TModuleEntry &to = ModuleTable[size_t(newIdx - 1)];
  for (int i = 0; i < from.Kompatib.PocetModulu && i < MaxCompatible; ++i)
    if (to.HasId(from.Kompatib.Modul[size_t(i)])) {
      BuildCarryTables();
      return;
    }
}

bool ReinitIncompatibleParams(bool keepSerial) {
  const quint8 module = BasicConfigBlock[ModuleTypeIdByte - 1];
  QString path;
  const int file = moduleFile(module, &path);
  if (!file) {
    TellParFileNotFound(path);
    return false;
  }
  const TConfigBlockBytes oldBasic = BasicConfigBlock;
  const TConfigBlockBytes oldExtended = ExtendedConfigBlock;
  // Nothing of the old layout survives unless a parameter carries it.
  BasicConfigBlock.fill(0);
  ExtendedConfigBlock.fill(0);
  // The id is put back at once, so the block names its module while the defaults are being stored.
  BasicConfigBlock[ModuleTypeIdByte - 1] = module;
  const quint8 section = ParamSection;
  ParamSection = 0;
  for (const TEditPar &p : ParamFile(file)->Par) {
    // Parameters skipped here get neither a carried value nor a default, so their bytes stay zero
    // unless another parameter covers them.
    if ((p.OdkudBuf != bufModem && p.OdkudBuf != bufE) || p.IsBlockConfig() || p.LabelNode != 0) continue;
    const bool basic = p.OdkudBuf == bufModem;
    if (const TCarryEntry *e = findCarry(basic ? CarryTables().Basic : CarryTables().Extended, p.JmenoPar)) {
      TConfigBlockBytes &target = basic ? BasicConfigBlock : ExtendedConfigBlock;
      const TConfigBlockBytes &old = basic ? oldBasic : oldExtended;
      for (int r = 1; r <= e->Delka && r <= p.Delka; ++r) {
        const int to = p.Pozice + r - 2, from = e->Pozice + r - 2;
        if (to >= 0 && to < BasicConfigBlockSize && from >= 0 && from < BasicConfigBlockSize)
          target[size_t(to)] = old[size_t(from)];
      }
      continue;
    }
    StoreParamDefault(p);
  }
  // The description's own default for the module type never replaces it.
  BasicConfigBlock[ModuleTypeIdByte - 1] = module;
  // Done after the loop so that neither a default nor a carried value replaces the kept bytes.
  if (keepSerial)
    for (int i = 8; i <= 10; ++i) BasicConfigBlock[size_t(i)] = oldBasic[size_t(i)];
  StationImage.BasicLength = quint16(GetBlockLength(file, bufModem));
  StationImage.ExtendedLength = quint16(GetBlockLength(file, bufE));
  ParamSection = section;
  return true;
}

// A feature refuses only when it is Aktivni and its bit in EnabledFeatureMap is clear. Index 0 is
// also the number of the first feature, so callers must go by the result and not by the index.
bool IsFeatureAllowed(quint16 id, int &index) {
  index = 0;
  const TFillRecords &f = FillRecords();
  if (StationImage.FeatureLength == 0 || id == 0xFFFF) return true;
  for (int i = 0; i < int(f.FeatureTable.size()); ++i) {
    if (f.FeatureTable[size_t(i)].Id != id) continue;
    index = i;
    return !(f.FeatureTable[size_t(i)].Aktivni && !f.EnabledFeatureMap.test(size_t(i)));
  }
  return true;
}

void NoteDisallowedFeature(quint16 id, QString &text) {
  int index = 0;
  if (IsFeatureAllowed(id, index)) return;
  if (!text.isEmpty()) text += QStringLiteral(", ");
  text += FillRecords().FeatureTable[size_t(index)].Popis;
}

namespace {

// The first of the features gating protocol Prot that the station supports
// and has switched off; -1 when none does. Every feature is looked at: a
// protocol may be named by more than one. Without a feature block the
// station reported none, and the marks of an earlier station do not count.
int RefusingFeature(int prot) {
  const TFillRecords &f = FillRecords();
  if (StationImage.FeatureLength == 0 || prot < 0 || prot >= 0xFFFF) return -1;
  // Goes on past a matching feature that is switched on. If features 2 and 7 both name the
  // protocol and only 7 is off, this gives 7, while IsFeatureAllowed stops at 2 and allows it.
  for (size_t i = 0; i < f.FeatureTable.size(); ++i)
    if (f.FeatureTable[i].Id == prot && f.FeatureTable[i].Aktivni && !f.EnabledFeatureMap.test(i))
      return int(i);
  return -1;
}

}  // namespace

bool ProtokolPovolen(int prot, bool fromStation) { return !fromStation || RefusingFeature(prot) < 0; }

QString DisallowedProtocolText(int prot, bool fromStation) {
  const int feature = fromStation ? RefusingFeature(prot) : -1;
  if (feature < 0) return {};
  return FillRecords().FeatureTable[size_t(feature)].Popis + u' ' + Tr("not allowed.") + u' ' +
         Tr(" The protocol must be turned on in \"Modem properties\" tab.");
}

// With Uni addressing the path to the selected station must not be empty, because its last element
// is taken.
QString WriteStartLogText() {
  QString address;
  const core::FCFG &s = core::Settings;
  if (s.DruhAdresovani == core::Uni) {
    // The station the configuration goes to, not the path's last one.
    address = QStringLiteral("SNA:") + QString::number(qlink::SnPathToSelected().back());
  } else {
    address = QStringLiteral("IA:") + QString::number(qlink::State().TargetIa);
  }
  return QStringLiteral("Store configuration to station") + qlink::LogContext() + u',' + address;
}

void LogWriteStart() { qlink::WriteLog(WriteStartLogText()); }

// The journal line is written in either case; showIt governs only the message on screen.
void LogStoreDone(bool showIt) {
  const QString text = Tr("Configuration has been stored to station");
  qlink::WriteLog(text + qlink::LogContext());
  if (showIt) core::ShowTimedMessage(text, 1500);
}

}  // namespace params
