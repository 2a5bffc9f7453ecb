#pragma once
// The texts of parameter values by their display kind, read from the
// station image at the description's (port-adjusted) position, and the
// enumeration items of a value.

#include <QString>

#include "params/editpar.h"

namespace params {

// Grid and print-out text.
void ParamDisplayText(TEditPar &par, QString &text);
// Text stored in the network database and compared with it.
void ParamStoreText(TEditPar &par, QString &text);
// The value text followed by that of the appended parameter.
void ParamValueText(TEditPar &par, QString &text, int &width);
// The value text by Format; Width is the editor's field length (0 where the
// kind gives none). May lower Max of 1- and 2-byte unscaled values.
void FormatParamValue(TEditPar &par, QString &text, int &width);
void SpecialParamText(const TEditPar &par, QString &text);

// Index 0 when the stored value is no item.
void GetEnumIndex(const TEditPar &par, int &index, qint64 &value);
void FindEnumValue(const TEditPar &par, qint64 value, bool &found, int &index);
void FindEnumText(const TEditPar &par, const QString &text, bool &found, int &index);
// Writes the value of item Index (1..100) into the station image.
void SetEnumIndex(const TEditPar &par, int index);

int DecimalsForMulti(double multiplier);

}  // namespace params
