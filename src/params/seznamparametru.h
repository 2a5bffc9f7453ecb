#pragma once
// The loaded parameter description files: each file once, its descriptions
// finished, label levels computed and block configurations expanded.

#include <QList>
#include <QString>

#include "core/fileutils.h"
#include "params/editpar.h"
#include "params/parfile.h"

namespace params {

constexpr int MaxParamsPerFile = 500;

// One loaded description file.
struct TSeznamParametru {
  TParFileType ParFileType = UnknownParFile;
  QString Soubor;       // file name without folder, as requested
  QList<TEditPar> Par;  // description k is Par[k - 1]
  QList<qint32> UPar;   // k for descriptions read from the file, 0 for expanded ones
  QList<bool> ParametrChybi;
  // A syntax error stopped the reading; where it stood.
  bool Chyba = false;
  core::ParReadPosition ErrorAt;

  qint32 PocetParam() const { return qint32(Par.size()); }
};

// Files 1..ParamFileCount are in use (file n is ParamFiles[n - 1]).
// Setting ParamFileCount to 0 forgets them all: each is read again when
// next needed.
extern QList<TSeznamParametru> ParamFiles;
extern int ParamFileCount;

// Loads the file into a new entry. False, with nothing added, when the file
// does not exist. State, when given, is the reading state afterwards.
bool LoadParFile(TParFileType type, const QString &path, TVlastnostiPar *state = nullptr);
void FindParFile(const QString &path, bool &found, int &index);
bool FindOrLoadParFile(const QString &path, TParFileType type, int &index);
// Name empty: the configuration folder's file of the module type of
// ModuleId (its RFFILE + ".PAR").
bool FindOrLoadModuleParFile(TParFileType type, QString &name, quint32 moduleId, int &index, bool load);
// The first description of that exact name; nullptr when none.
TEditPar *FindParam(int fileIndex, const QString &name);
bool GetParamPos(int fileIndex, const QString &name, bool reading, quint16 &pos);
void GetParFileType(const QString &fileName, TParFileType &type);
bool ParamExistsInList(int fileIndex, const TEditPar &par);
// The entry of a 1-based file index in use; nullptr otherwise.
TSeznamParametru *ParamFile(int fileIndex);

}  // namespace params
