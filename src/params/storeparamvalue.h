#pragma once
// Value texts of the editor's dialogs back into the station image, and the
// comma list of a group parameter.

#include <QString>

#include "params/editpar.h"

namespace params {

// Stores the text into the parameter's bytes at its port-adjusted position.
// Error is set, and nothing is written, when the text is no value of the
// parameter's kind or lies outside its limits while the range check is on.
// A label stores nothing.
void StoreParamValue(const QString &text, const TEditPar &par, bool &error);
// The same for a text that was stored before (a record's or a file's
// value): a one-character text gets the pad blank as a typed one does, but
// an empty text of a text kind stays empty instead of becoming a blank.
void StoreStoredText(const QString &text, const TEditPar &par, bool &error);

// Up to GroupMax items of Delka / GroupMax bytes, most significant first,
// in decimal, separated by ","; the first zero item ends the list.
QString GroupValuesToText(const TEditPar &par);
// Zeroes the parameter's bytes and writes the pieces of the comma list one
// after another (a piece that is no number is 0). False, with nothing
// written, when GroupMax is 0, the item width is not 1 to 4 bytes, there
// are more pieces than GroupMax or a number is negative or too large for
// its item.
bool TextToGroupValues(const QString &text, const TEditPar &par);

}  // namespace params
