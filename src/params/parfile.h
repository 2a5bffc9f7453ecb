#pragma once
// The reader of parameter description files (.PAR): blocks of KEY=value;
// pairs between a header line and END, with one level of INCLUDE.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/fileutils.h"
#include "params/editpar.h"

namespace params {

// The lines of one open text file.
struct TParTextFile {
  QStringList Lines;
  int Next = 0;
  bool Open = false;
  bool AtEnd() const { return !Open || Next >= Lines.size(); }
};

// Reading state of one description file and its include file.
struct TVlastnostiPar : core::ParReadPosition {
  quint16 StartLine = 0;
  QString JmenoParametru;
  TParTextFile LogNormal;
  TParTextFile LogInc;
  // The files included since the main file was last read: one that comes
  // again would be read forever.
  QStringList IncludeChain;
  bool chyba = false;
  // The defaults reader of old records: the keys it does not use, and
  // unknown ones, are skipped without a note.
  bool Restricted = false;
};

// A file larger than this is read up to it.
constexpr qint64 MaxParFileBytes = 16 * 1024 * 1024;

// The configuration folder (KONFIG of the settings) with a trailing "/", or
// empty when it does not exist.
QString ParConfigDir();
// An existing file of that name in the configuration folder, whatever its
// letter case; the plain path when none exists.
QString ParConfigPath(const QString &fileName);

// True while the program runs in English: the "_E" variants of texts are
// preferred. Set by the main window at start-up.
extern bool EnglishUi;

void OpenParFile(const QString &name, TVlastnostiPar &state);
void CloseParFile(TVlastnostiPar &state);
// The file currently read (included or main) is at its end.
bool ParFileEof(const TVlastnostiPar &state);
// The main file is at its end (false while an included file is read).
bool ParMainFileEof(const TVlastnostiPar &state);

void FindParBlock(const QString &keyword, TVlastnostiPar &state, bool &found);
// Reads the body of the block just found, up to END, into Par, and finishes
// the description.
void ParseParBlock(TVlastnostiPar &state, TEditPar &par);
QString ParBlockName(const QString &keyword, const QString &line);
void ParIncludeLine(const QString &line, QString &path, bool &ok);
// Notes an unknown key at the current line in ParSyntaxErrors.
void AddParSyntaxError(const TVlastnostiPar &state);

// Unknown keys met while reading ("<file> <line>"); only collected while
// the parameter editor has created the list.
extern std::optional<QStringList> ParSyntaxErrors;
// Writes the list as "SyntaxErr.txt" (Windows-1250, CRLF) into Folder.
bool SaveParSyntaxErrors(const QString &folder);

// A number of a description file: decimal, "0x"/"...H" hexadecimal (the
// first six digits), "0b" binary (eight digits). Empty when it is none.
std::optional<double> StrToNumber(const QString &text);
std::optional<double> StrToNumberA(const QByteArray &text);
// The first eight digits, the first one bit 7; any digit but "0" is 1.
std::optional<quint8> BinTextToByte(const QString &text);

// Word partners of Lang.par.
extern QStringList LangParKeys;
extern QStringList LangParTexts;
void LoadLangPar();
void FreeLangPar();
QString LangParWord(const QString &word);

}  // namespace params
