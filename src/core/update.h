#pragma once
// The program update: where it looks, what it offers and the small rules
// the update window follows. The window itself is in ui/tfaktualizace.h.

#include <QString>
#include <QStringList>

#include "core/versionfile.h"

namespace core {

// The English edition is the one without a dictionary beside the program.
bool EnglishUi();
// "_E" in the English edition, "" otherwise.
QString EditionSuffix();
// "instal_e.zip" in the English edition, "instal.zip" otherwise.
QString GetInstallerName();

inline constexpr char16_t ConfigPackageName[] = u"KestunPar.zip";
inline constexpr char16_t VersionFileName[] = u"version.htm";
inline constexpr char16_t UpdateTempFolderName[] = u"TempTavrimWWW";

// The program folder with a trailing "/" (ProgramDir once set).
QString UpdateProgramFolder();
// The configuration folder (KONFIG of Adresare, relative to the program
// folder unless absolute) with a trailing "/".
QString UpdateConfigFolder();

// Base address + "/files/" + file name; empty when no base address is set.
QString UpdateUrl(const QString &baseAddress, const QString &fileName);

// The size a HEAD response announces: the number after "/" of a
// "Content-Range:" line or the number after ":" of a "Content-Length:"
// line, a later matching line overriding an earlier one; 0 when none.
quint32 HeadResponseSize(const QStringList &headerLines);

// What the check found.
struct TUpdateDecision {
  bool NovejsiVerzeTavrimu = false;  // newer program
  bool NovejsiVerzeParu = false;     // newer configuration files
  bool ProvestAktuTavrimu = false;   // the program must be updated for them
  quint32 MinTavrimServer = 0;
};
// Server: the downloaded "version.htm"; Local: the installed one (Valid
// False when missing); Running: VersionToInt of the running program.
TUpdateDecision DecideUpdate(const TVersionInfo &server, const TVersionInfo &local, quint32 running);

// The question of the configuration offer, with the "needed" line when the
// running program is below the server's minimum.
QString ConfigOfferText(bool programNeeded);
QString ProgramOfferText();

// Lower-case hex SHA-256 of the file, empty when it cannot be read.
QString FileSha256(const QString &fileName);

}  // namespace core
