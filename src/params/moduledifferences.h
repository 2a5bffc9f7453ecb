#pragma once
// What the module-differences question lists: the parameters carried over
// to the station's module type and those that are not, and the answer the
// write gets from it.

#include <QList>
#include <QString>
#include <array>
#include <functional>

namespace params {

enum TVystupRozdilMod { rmDoplnitImplic = 0, rmPonechatPuvodni = 1, rmStorno = 2 };

constexpr int MaxDifferenceRows = 240;

struct TDifferenceRow {
  std::array<QString, 4> Cells;  // description, value, "(initial)", unit
  int File = 0;                  // ParamFiles index and parameter (from 1)
  int Param = 0;
  bool Editable = false;
};

// Kind 0: parameters carried over (known to the carry tables), with their
// current values; kind 1: the others, with the values last written. The
// module file of ModuleId is used; False with Path when it is missing.
bool CollectModuleDifferences(int kind, quint8 moduleId, QList<TDifferenceRow> &rows, QString &path);

// The question itself, installed by the windows; without it the answer
// comes from a Yes/No/Cancel message.
using ModuleDifferencesDialog = std::function<TVystupRozdilMod(quint8 moduleId)>;
void SetModuleDifferencesDialog(ModuleDifferencesDialog dialog);
bool ModuleDifferencesDialogInstalled();
TVystupRozdilMod ShowModuleDifferences(quint8 moduleId);

}  // namespace params
