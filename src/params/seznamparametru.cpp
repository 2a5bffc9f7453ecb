/*
 * Keeps the loaded description files in one list, addressed by numbers from 1, and answers lookups
 * by file and parameter name. The FindOrLoad functions search the list first and read from disk
 * when the name is missing. LoadParFile appends an entry, parses block after block into it, then
 * computes the label levels and lastly multiplies the members of block configurations. Pointers
 * from ParamFile and FindParam lead into these lists, so they must not be held across a load or a
 * reset.
 */
#include "params/seznamparametru.h"

#include <QFileInfo>
#include <algorithm>

#include "core/dialoghost.h"
#include "core/fileutils.h"
#include "core/translate.h"
#include "params/moduletable.h"

namespace params {

QList<TSeznamParametru> ParamFiles;
int ParamFileCount = 0;

namespace {

QString fileNamePart(const QString &path) {
  QString p = path;
  p.replace(u'\\', u'/');
  return p.mid(p.lastIndexOf(u'/') + 1);
}

// A label takes the lowest nonzero VyberPar of the unbroken run of descriptions behind it that
// refer to it. Members with 3, 0 and 2 give 2; a label without such a value gets 255. The run ends
// at the next label or at another LabelRef.
void computeLabelLevels(TSeznamParametru &f) {
  const int n = f.PocetParam();
  int k = 0;
  while (k < n) {
    TEditPar &label = f.Par[k];
    if (label.LabelNode == 0) {
      ++k;
      continue;
    }
    int level = 256;
    int j = k + 1;
    for (; j < n && f.Par[j].LabelNode == 0 && f.Par[j].LabelRef == label.LabelNode; ++j)
      if (f.Par[j].VyberPar != 0) level = qMin<int>(level, f.Par[j].VyberPar);
    label.VyberPar = quint8(level == 256 ? 255 : level);
    k = j;
  }
}

QString suffixed(const QString &name, int k) {
  return (name + QStringLiteral("_M") + QString::number(k)).left(30);
}

// Each header of a block configuration type stands for one instance: the
// members of the type are numbered _M1 and copied for every further header.
bool expandBlockConfigs(TSeznamParametru &f) {
  QList<int> headers;
  for (int i = 0; i < f.PocetParam(); ++i)
    if (f.Par[i].IsBlockConfig() && f.Par[i].Funkce == 4) headers.append(i);
  // Sorting brings the headers of one type together, so that a change of type below can restart
  // the numbering. Being stable, it keeps the file's order within a type: the first header there
  // becomes _M1.
  std::stable_sort(headers.begin(), headers.end(),
                   [&f](int a, int b) { return f.Par[a].BcType < f.Par[b].BcType; });
  QList<TEditPar> templates;
  int k = 0;
  for (qsizetype h = 0; h < headers.size(); ++h) {
    // Appending copies moves the descriptions: headers are reached by index.
    const quint16 type = f.Par[headers[h]].BcType;
    if (h == 0 || type != f.Par[headers[h - 1]].BcType) {
      k = 1;
      templates.clear();
      for (int i = 0; i < f.PocetParam(); ++i) {
        TEditPar &m = f.Par[i];
        if (m.BcType != type || m.Funkce == 4) continue;
        // The template is stored before the renaming, so the copies start from the plain name: X
        // becomes X_M1 here, then X_M2 and X_M3 for two further headers.
        templates.append(m);
        m.JmenoPar = suffixed(m.JmenoPar, 1);
        m.BcMainId = 1;
        m.BcSubsId = 0;
      }
    } else {
      ++k;
      for (const TEditPar &t : templates) {
        if (f.PocetParam() >= MaxParamsPerFile) return false;
        TEditPar copy = t;
        copy.JmenoPar = suffixed(t.JmenoPar, k);
        copy.BcMainId = quint16(k);
        copy.BcSubsId = 0;
        f.Par.append(copy);
        // The three lists grow together, so that an index means the same description in each of
        // them.
        f.UPar.append(0);
        f.ParametrChybi.append(false);
      }
    }
    TEditPar &header = f.Par[headers[h]];
    if (header.BcMainId != 65535)
      core::ShowInfo(QStringLiteral("V par souboru neni povolene definovani BcMainId."));
    if (header.BcSubsId != 65535)
      core::ShowInfo(QStringLiteral("V par souboru neni povolene definovani BcSubsId."));
    header.BcMainId = quint16(k);
    header.BcSubsId = 0;
  }
  return true;
}

}  // namespace

TSeznamParametru *ParamFile(int fileIndex) {
  if (fileIndex < 1 || fileIndex > ParamFileCount || fileIndex > ParamFiles.size()) return nullptr;
  return &ParamFiles[fileIndex - 1];
}

bool LoadParFile(TParFileType type, const QString &path, TVlastnostiPar *stateOut) {
  const QString onDisk = core::FindPathCaseInsensitive(path);
  if (!QFileInfo(onDisk).isFile()) return false;
  if (type == UnknownParFile) GetParFileType(fileNamePart(path), type);

  // Entries beyond ParamFileCount are forgotten ones. They go first, so that the new entry's place
  // in the list matches its number.
  ParamFiles.resize(qMin<qsizetype>(ParamFiles.size(), qMax(ParamFileCount, 0)));
  ParamFileCount = int(ParamFiles.size()) + 1;
  ParamFiles.append(TSeznamParametru());
  TSeznamParametru &f = ParamFiles.last();
  f.ParFileType = type;
  f.Soubor = fileNamePart(path);

  const QString upper = f.Soubor.toUpper();
  const QString keyword = upper == u"LISTCOM.PAR"   ? QStringLiteral("PROTOKOL")
                          : upper == u"LISTMOD.PAR" ? QStringLiteral("MODUL")
                                                    : QStringLiteral("PARAMETR");
  const bool checkDuplicates = keyword == u"PARAMETR";

  TVlastnostiPar state;
  OpenParFile(onDisk, state);
  state.JmenoNormal = path;
  while (!ParMainFileEof(state) && !state.chyba) {
    bool found = false;
    FindParBlock(keyword, state, found);
    if (!found || state.chyba) break;
    if (ParFileEof(state)) {
      // A block that was found but has the end of the file right behind it counts as a syntax
      // error.
      state.chyba = true;
      break;
    }
    TEditPar par;
    par.ParFileType = type;
    ParseParBlock(state, par);
    par.IdxRam = ParamFileCount;
    par.ParFileType = type;
    // A description that repeats both name and okno is reported and passed over; the same name
    // under another okno is kept.
    if (checkDuplicates && ParamExistsInList(ParamFileCount, par)) {
      core::ShowInfo(core::TranslateText(QStringLiteral("Duplicate parameter")) + u' ' + par.JmenoPar);
      continue;
    }
    if (f.PocetParam() >= MaxParamsPerFile) {
      state.chyba = true;  // a file holds at most 500 descriptions
      break;
    }
    f.Par.append(par);
    f.UPar.append(f.PocetParam());
    f.ParametrChybi.append(false);
  }
  const bool syntaxError = state.chyba;
  // Where the reading stopped, kept for the report of the error.
  TVlastnostiPar atStop = state;
  CloseParFile(state);
  atStop.LogNormal = TParTextFile();
  atStop.LogInc = TParTextFile();

  computeLabelLevels(f);
  const bool anyBc =
      std::any_of(f.Par.cbegin(), f.Par.cend(), [](const TEditPar &p) { return p.IsBlockConfig(); });
  bool expanded = true;
  if (anyBc) expanded = expandBlockConfigs(f);
  f.Chyba = syntaxError || !expanded;
  f.ErrorAt = atStop;
  if (stateOut) {
    *stateOut = atStop;
    // An expansion that would pass 500 descriptions is an error for the caller too, even if the
    // reading went well. The return value stays true, since false means that there is no such
    // file.
    stateOut->chyba = f.Chyba;
  }
  return true;
}

void FindParFile(const QString &path, bool &found, int &index) {
  const QString name = fileNamePart(path);
  const int count = qMin<int>(ParamFileCount, int(ParamFiles.size()));
  for (int i = 1; i <= count; ++i) {
    // The folder plays no part and case counts: two paths that end in the same file name share one
    // entry.
    if (ParamFiles[i - 1].Soubor == name) {
      found = true;
      index = i;
      return;
    }
  }
  found = false;
}

bool FindOrLoadParFile(const QString &path, TParFileType type, int &index) {
  bool found = false;
  FindParFile(path, found, index);
  if (found) return true;
  LoadParFile(type, path);
  // The second search sets the index. A file with a syntax error is found as well, because its
  // entry stays in the list with Chyba set.
  FindParFile(path, found, index);
  return found;
}

bool FindOrLoadModuleParFile(TParFileType type, QString &name, quint32 moduleId, int &index, bool load) {
  // The name built here goes back to the caller, who can show it in a message when the file is not
  // found.
  if (name.isEmpty()) {
    const int m = FindModuleIndex(moduleId);
    name = ParConfigDir() + ModuleTable[m - 1].RfFile + QStringLiteral(".PAR");
  }
  bool found = false;
  FindParFile(name, found, index);
  if (!found && load) {
    LoadParFile(type, name);
    FindParFile(name, found, index);
  }
  return found;
}

TEditPar *FindParam(int fileIndex, const QString &name) {
  TSeznamParametru *f = ParamFile(fileIndex);
  if (!f) return nullptr;
  for (TEditPar &p : f->Par)
    if (p.JmenoPar == name) return &p;
  return nullptr;
}

bool GetParamPos(int fileIndex, const QString &name, bool reading, quint16 &pos) {
  const TEditPar *p = FindParam(fileIndex, name);
  if (!p) return false;
  pos = reading ? p->Pozice : p->Ulozeni;
  return true;
}

// The list files come first, then the module table, with or without the extension, and last the
// ProtFile names of a loaded LISTCOM.PAR. A protocol file is therefore recognised once that table
// has been read.
void GetParFileType(const QString &fileName, TParFileType &type) {
  const QString upper = fileNamePart(fileName).toUpper();
  if (upper == u"LISTMOD.PAR") return void(type = ListModParFile);
  if (upper == u"LISTCOM.PAR") return void(type = ListComParFile);
  const QString base = upper.left(upper.lastIndexOf(u'.') < 0 ? upper.size() : upper.lastIndexOf(u'.'));
  for (int i = 0; i < qMin(ModuleCount, ModuleTableCapacity); ++i)
    if (ModuleTable[i].RfFile.toUpper() == base || ModuleTable[i].RfFile.toUpper() == upper)
      return void(type = ModuleParFile);
  for (int i = 1; i <= qMin<int>(ParamFileCount, int(ParamFiles.size())); ++i) {
    if (ParamFiles[i - 1].ParFileType != ListComParFile) continue;
    for (const TEditPar &p : ParamFiles[i - 1].Par)
      if (fileNamePart(p.ProtFile).toUpper() == upper) return void(type = ProtoParFile);
  }
  type = UnknownParFile;
}

bool ParamExistsInList(int fileIndex, const TEditPar &par) {
  const TSeznamParametru *f = ParamFile(fileIndex);
  if (!f) return false;
  return std::any_of(f->Par.cbegin(), f->Par.cend(),
                     [&par](const TEditPar &p) { return p.JmenoPar == par.JmenoPar && p.okno == par.okno; });
}

}  // namespace params
