#pragma once
// Parameter descriptions as the rest of the program reads them: one
// described parameter, the reading state of a description file, and the
// loaded description files.

#include <QList>
#include <QString>

#include "core/fileutils.h"

namespace params {

// One parameter description of a .PAR file.
struct TEditPar {
  QString JmenoPar;   // name
  QString Popis;      // description
  QString Jednotka;   // unit
  QString StrInit;    // default text
  quint8 Format = 0;  // display format; 4 = text
};

constexpr quint8 FormatText = 4;

// Reading state of one description file and its include file.
struct TVlastnostiPar : core::ParReadPosition {};

// One loaded description file.
struct TSeznamParametru {
  QString FileName;
  QList<TEditPar> Params;
};

// The loaded description files; emptied (count 0) when new configuration
// files arrive, so each is read again when next needed.
extern QList<TSeznamParametru> ParamFiles;

}  // namespace params
