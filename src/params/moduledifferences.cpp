/*
 * Lists the parameters that differ between two module layouts and obtains the user's decision
 * about them. CollectModuleDifferences sorts the parameters of a module file by whether the carry
 * tables of modulecheck name them, so those tables must be filled beforehand.
 * ShowModuleDifferences asks through the installed dialog, or through a plain message when there
 * is none.
 */
#include "params/moduledifferences.h"

#include "core/translate.h"
#include "core/waits.h"
#include "params/modulecheck.h"
#include "params/paramformat.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"

namespace params {

namespace {
// Holds an empty function until a dialog is set; setting an empty one brings the plain message
// back.
ModuleDifferencesDialog &dialogHook() {
  static ModuleDifferencesDialog dialog;
  return dialog;
}

// Anything but bufModem is looked up in the extended table, so the caller must first drop
// parameters of other buffers.
bool known(const TEditPar &p) {
  const QList<TCarryEntry> &t = p.OdkudBuf == bufModem ? CarryTables().Basic : CarryTables().Extended;
  for (const TCarryEntry &e : t)
    if (e.JmenoPar == p.JmenoPar) return true;
  return false;
}
}  // namespace

bool CollectModuleDifferences(int kind, quint8 moduleId, QList<TDifferenceRow> &rows, QString &path) {
  rows.clear();
  path.clear();
  int file = 0;
  if (!FindOrLoadModuleParFile(ModuleParFile, path, moduleId, file, true) || !ParamFile(file) ||
      ParamFile(file)->Par.isEmpty())
    return false;
  const quint8 section = ParamSection;
  ParamSection = 0;
  QList<TEditPar> &pars = ParamFile(file)->Par;
  for (int i = 0; i < pars.size(); ++i) {
    TEditPar &p = pars[i];
    if (p.okno != oVF && p.okno != oCIO) continue;
    // Byte 9 starts the serial number and byte 48 is the module type, which the write handles
    // apart from the other values.
    if (p.Pozice == 9 || p.Pozice == 48) continue;
    if (p.OdkudBuf != bufModem && p.OdkudBuf != bufE) continue;
    // Kind 0 keeps the parameters named in the tables; any other kind keeps the rest.
    if ((kind == 0) != known(p)) continue;
    TDifferenceRow row;
    row.File = file;
    row.Param = i + 1;
    row.Editable = p.FormaEdit != eNe;
    row.Cells[0] = p.Popis.left(60);
    if (kind == 0) {
      ParamDisplayText(p, row.Cells[1]);
    } else {
      // ParamDisplayText takes its value from the global blocks, so the last written ones are
      // swapped in for the call. They must be swapped back before the next row, or the edited
      // configuration would be lost to the other pair.
      std::swap(BasicConfigBlock, LastWrittenBasicBlock);
      std::swap(ExtendedConfigBlock, LastWrittenExtendedBlock);
      ParamDisplayText(p, row.Cells[1]);
      std::swap(BasicConfigBlock, LastWrittenBasicBlock);
      std::swap(ExtendedConfigBlock, LastWrittenExtendedBlock);
    }
    if (p.Format == zVycet) {
      bool found = false;
      int index = 0;
      FindEnumValue(p, qRound64(p.Init), found, index);
      // The index counts from 1, so index 1 shows item 0 of the list.
      row.Cells[2] = found && index >= 1 && index <= p.ParVycetZobr.size()
                         ? u'(' + p.ParVycetZobr[index - 1].Popis + u')'
                         : QStringLiteral("(?)");
    } else {
      row.Cells[2] = u'(' + p.StrInit + u')';
    }
    switch (p.Format) {
      case zH:
      case zD:
      case zVycet:
      case zText:
      case zBcd:
      case zsD:
        row.Cells[3] = p.Jednotka;
        break;
      default:
        break;
    }
    if (rows.size() < MaxDifferenceRows)
      rows << row;
    else
      rows.last() = row;  // the last row keeps the last parameter met
  }
  ParamSection = section;
  return true;
}

bool ModuleDifferencesDialogInstalled() { return bool(dialogHook()); }
void SetModuleDifferencesDialog(ModuleDifferencesDialog dialog) { dialogHook() = std::move(dialog); }

TVystupRozdilMod ShowModuleDifferences(quint8 moduleId) {
  if (dialogHook()) return dialogHook()(moduleId);
  bool cancelled = false;
  const bool yes =
      core::AskYesNoCancel(core::TranslateText(QStringLiteral("Different value(s)")) + u'\n' +
                               core::TranslateText(QStringLiteral("Set to initiate values")) + u'?',
                           cancelled);
  // Cancel is tested before the yes/no result, as otherwise it would pass for one of the two
  // answers.
  if (cancelled) return rmStorno;
  return yes ? rmDoplnitImplic : rmPonechatPuvodni;
}

}  // namespace params
