#pragma once
// The sample configuration copied into a folder of the test's own with one
// entry of the module list changed, made the configuration folder and its
// module table loaded. Description files are known by name: the ones read
// before and from the copy are forgotten when it is made and when it goes.

#include <QDir>
#include <QFile>

#include "core/fcfg.h"
#include "params/moduletable.h"
#include "params/seznamparametru.h"
#include "support/sourcedir.h"

namespace paramstest {

class ChangedModuleList {
 public:
  // In the MODUL block of the type whose MODNAME is Module, the first From
  // becomes To. Ok tells whether the copy and the table are there.
  ChangedModuleList(const QString &folder, const char *module, const QByteArray &from, const QByteArray &to) {
    forget();
    const QDir source(qxtest::SourcePath("/data/config"));
    if (!QDir().mkpath(folder)) return;
    for (const QString &name : source.entryList(QDir::Files))
      if (!QFile::copy(source.filePath(name), folder + u'/' + name)) return;
    QFile list(folder + QStringLiteral("/ListMod.PAR"));
    if (!list.open(QIODevice::ReadWrite)) return;
    QByteArray text = list.readAll();
    const qsizetype block = text.indexOf("MODNAME=" + QByteArray(module) + ';');
    const qsizetype at = block < 0 ? -1 : text.indexOf(from, block);
    if (at < 0 || text.indexOf("END", block) < at) return;
    text.replace(at, from.size(), to);
    list.resize(0);
    list.seek(0);
    list.write(text);
    list.close();
    core::Settings.Adresare.KONFIG = folder;
    params::ClearModuleTable();
    params::TVlastnostiPar state;
    ok = params::LoadModuleTable(state);
  }
  ~ChangedModuleList() { forget(); }
  ChangedModuleList(const ChangedModuleList &) = delete;
  ChangedModuleList &operator=(const ChangedModuleList &) = delete;

  bool ok = false;

 private:
  static void forget() {
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
  }
};

// The sample configuration copied into Folder without the description file
// Left, made the configuration folder; the description files read before
// are forgotten. False when the copy is not whole.
inline bool ConfigWithout(const QString &folder, const QString &left) {
  const QDir source(qxtest::SourcePath("/data/config"));
  if (!QDir().mkpath(folder)) return false;
  for (const QString &name : source.entryList(QDir::Files))
    if (name != left && !QFile::copy(source.filePath(name), folder + u'/' + name)) return false;
  core::Settings.Adresare.KONFIG = folder;
  params::ParamFiles.clear();
  params::ParamFileCount = 0;
  return true;
}

}  // namespace paramstest
