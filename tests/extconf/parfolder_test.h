#pragma once
// Description files of a test's own, in a configuration folder of its own,
// for the block editors' tests.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "params/editpar.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "support/testutil.h"

namespace extconftest {

// Static routes of a port: a destination of two bytes in hex and a metric.
inline constexpr char kRoutesPar[] =
    "PARAMETR TRASY;\r\n  TEXT_E=Static routes; FUNKCE=BC; BCTYPE=7;\r\nEND\r\n"
    "PARAMETR TRASA;\r\n  TEXT_E=Route; BCTYPE=7; POZICE=1; STRUCTNODE=1; BCITEMNR=0; "
    "BCITEMNRCHRS=1;\r\nEND\r\n"
    "PARAMETR CIL;\r\n  TEXT_E=Destination; BCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=HEX; LEN=2; "
    "INIT=0x10;\r\nEND\r\n"
    "PARAMETR METRIKA;\r\n  TEXT_E=Metric; BCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=DEC; LEN=1; "
    "INIT=1;\r\nEND\r\n";

// The settings at their defaults with Dir as the configuration folder, and
// no description file loaded.
inline void UseOwnConfigFolder(const QTemporaryDir &dir) {
  core::SetConfigDefaults();
  core::Settings.Adresare.KONFIG = dir.path();
  params::ParamFiles.clear();
  params::ParamFileCount = 0;
}

// Text written into Dir as Name and loaded as a module's description file;
// File is its index.
inline bool LoadOwnParFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text, int &file) {
  testsupport::WriteFile(dir.filePath(name), text);
  return params::FindOrLoadParFile(dir.filePath(name), params::ModuleParFile, file);
}

// Nothing of the description files or the station image left for the next
// test.
inline void UnloadParFiles() {
  params::ParamFiles.clear();
  params::ParamFileCount = 0;
  params::ResetImageState();
}

}  // namespace extconftest
