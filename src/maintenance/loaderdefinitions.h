#pragma once
// The loader definition file "DefFile.LDR": for every station type the
// firmware image files (MAIN and LOADER part), their flash addresses and the
// upload options the type permits. The program only reads it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace maintenance {

// Permitted block lengths: entries 1..Pocet of Blok, in file order.
struct TSeznamPovBloku {
  quint8 Pocet = 0;
  std::array<int, 5> Blok{};  // 1-based; [0] unused
};

struct TDataLdr {
  quint16 TypStanice = 0;
  QString JmenoMain;
  QString JmenoLoad;
  quint32 PocAdrMain = 0;
  quint32 KoncAdrMain = 0;  // the first address outside the part
  quint32 PocAdrLoad = 0;
  quint32 KoncAdrLoad = 0;
  QString JmenoStanice;
  TSeznamPovBloku SeznamPovBloku;
  int MaxBloku = 0;
  int MinTimeOut = 0;
  QByteArray Potvrzovani;  // "Y", "N" or "YN"
  bool LoadPovolen = false;
  bool MainPovolen = false;
  int CheckTimeOut = 0;
};

constexpr int MaxLoaderDefinitions = 100;

// Sets the record's options to their defaults and reads one line into it.
// Type, files, addresses and name keep what the record held where the line
// has no token for them. Files are joined to `firmwareFolder` (with its
// trailing "/"; empty: the bare name). A file name that would leave that
// folder (absolute or with "..") is dropped, its part disabled, and the name
// added to `refused`. A station type past a Word (or negative) is no type:
// False, and the line is to be left out.
bool ParseLoaderLine(const QByteArray &line, const QString &firmwareFolder, TDataLdr &record,
                     QStringList *refused = nullptr);

// "DefFile.LDR" of the configuration folder.
QString LoaderDefinitionFile();

// Rebuilds LoaderDefinitions from "DefFile.LDR" in the configuration
// folder; firmware files lie in the firmware folder. A missing or empty file
// leaves the table empty and is no error; a file that cannot be read is
// logged and shown, and gives False with the reason.
bool ReadLoaderDefinitions(QString *error = nullptr);
// The same from a named file, without a message; refused firmware names go
// to `refused`, the first token of each line left out for its station type
// to `badTypes`.
bool ReadLoaderDefinitionsFrom(const QString &file, const QString &firmwareFolder, QString *error = nullptr,
                               QStringList *refused = nullptr, QStringList *badTypes = nullptr);

// The first definition of the station type. `typeName` is "Unknown" unless
// one is found; `found` receives a copy and `index` its 1-based place.
bool FindLoaderDefinition(quint16 type, QString &typeName, TDataLdr *found = nullptr, int *index = nullptr);

}  // namespace maintenance
