// links: params core
// Block configuration bytes from a station, parsed by the templates of a
// description file: no crash, a parse never keeps more bytes than it was
// given, pairs read back set again, and the transfer frame round-trips.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "core/fcfg.h"
#include "params/seznamparametru.h"

// Compiled in here so that the fuzzer's coverage sees the parser.
#include "params/stanconfdata.cpp"

using namespace params;

namespace {
int fileIndex = 0;
// Kept for the whole run.
QCoreApplication *application = nullptr;
QTemporaryDir *folder = nullptr;

const char *const kDescriptions =
    "PARAMETR ALARM;\r\nFUNKCE=BC; BCTYPE=5;\r\nEND\r\n"
    "PARAMETR TEL;\r\nBCTYPE=5; POZICE=1; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; BCITEMNR=0; "
    "BCITEMNRCHRS=1;\r\nEND\r\n"
    "PARAMETR MASK;\r\nBCTYPE=5; POZICE=2; FORMAT=HEX; LEN=2;\r\nEND\r\n"
    "PARAMETR ROUTES;\r\nFUNKCE=BC; BCTYPE=7;\r\nEND\r\n"
    "PARAMETR R;\r\nBCTYPE=7; POZICE=1; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1;\r\nEND\r\n"
    "PARAMETR DST;\r\nBCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=IP; LEN=4;\r\nEND\r\n"
    "PARAMETR CODE;\r\nBCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=DLMS; LEN=4;\r\nEND\r\n"
    "PARAMETR VALS;\r\nBCTYPE=7; STRUCTREF=1; POZICE=3; FORMAT=DEC; LEN=0; BCITEMLENCHRS=1; BCITEMNR=-1; "
    "BCITEMNRCHRS=2;\r\nEND\r\n";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  application = new QCoreApplication(*argc, *argv);
  folder = new QTemporaryDir;
  core::SetConfigDefaults();
  core::Settings.Adresare.KONFIG = folder->path();
  QFile f(folder->filePath(QStringLiteral("bc.par")));
  if (!f.open(QIODevice::WriteOnly)) std::abort();
  f.write(kDescriptions);
  f.close();
  TVlastnostiPar st;
  if (!LoadParFile(ModuleParFile, folder->filePath(QStringLiteral("bc.par")), &st) || st.chyba) std::abort();
  fileIndex = ParamFileCount;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const quint16 type = (data[0] & 1) ? 7 : 5;
  TStanConfData d;
  d.SetBcType(type);
  d.SetBcMainId(1);
  d.SetBcSubsId(data[0] >> 4);
  d.AssignFromMem(data + 1, quint32(size - 1));
  const QByteArray given = d.Bytes();

  TStanConfData framed = d;
  if (!framed.AddFrame() || !framed.CutOffFrame() || framed.Bytes() != given) std::abort();

  if (!d.AssignPar(fileIndex, false)) {
    if (d.Bytes() != given) std::abort();  // a failed parse changes nothing
    return 0;
  }
  if (!d.Consistent() || !given.startsWith(d.Bytes())) std::abort();
  for (const char *name : {"TEL", "MASK", "DST", "CODE", "VALS"}) {
    QStringList pairs;
    d.GetParam1(QString::fromLatin1(name), true, pairs);
    TStanConfData again;
    again.SetBcType(type);
    again.SetBcMainId(1);
    again.SetBcSubsId(d.BcSubsId());
    again.PreassignPar(fileIndex, false);
    again.SetParam1(QString::fromLatin1(name), true, &pairs);
  }
  return 0;
}
