#pragma once
// Run-time translation of user texts through the dictionary beside the
// program ("<program>.dct"). Texts the dictionary does not know are collected
// in "<program>.unk", from which a translator completes the dictionary.
//
// Both files are pairs of lines in Windows-1250: the first line holds the
// quoted source text, the second the quoted translation; whatever lies
// outside the quotes is ignored.

#include <QList>
#include <QString>

namespace core {

struct TDictionary {
  QString L1;  // source text (folded key in the dictionary)
  QString L2;  // its translation
  bool operator==(const TDictionary &) const = default;
};

// The translation of Text, or Text itself when the dictionary has none (a
// text met for the first time is then noted in the untranslated-text list).
// An empty translation in the dictionary turns the text into an empty text.
QString TranslateText(const QString &text);

// The translation of a text written in the source.
inline QString Tr(const char *utf8) { return TranslateText(QString::fromUtf8(utf8)); }
inline QString Tr(const char16_t *text) { return TranslateText(QString::fromUtf16(text)); }
inline QString Tr(const QString &text) { return TranslateText(text); }

// Key folding: one character for each character (the length never changes);
// plain ASCII stays, the Czech accented letters become their base letters,
// other accented Latin letters become "_".
QString NormalizeKey(const QString &text);

// The text of one file line: what follows the first double quote (the whole
// line when it has none) up to the next unescaped double quote, with \t \n
// \r \" \\ decoded; a backslash before any other character drops both.
QString UnquoteText(const QString &line);
// Text in double quotes with tab, line feed, carriage return, double quote
// and backslash escaped.
QString QuoteText(const QString &text);

// The two files beside the program file: its name with the extension
// replaced (or appended when it has none). An existing file whose name
// differs only in letter case is taken.
QString DictionaryFilePath();
QString UnknownTextsFilePath();

// Fill the dictionary / the untranslated-text list from a file, replacing
// what they held. A file that cannot be read leaves the list empty and gives
// False.
bool LoadDictionary(const QString &path);
bool LoadUnknownTexts(const QString &path);
// Writes the untranslated-text list (also when empty). A file that cannot be
// written is logged and gives False; nothing else happens.
bool SaveUnknownTexts(const QString &path);

// The untranslated-text list as it stands.
QList<TDictionary> UnknownTexts();

// A text of the string table, translated. An unknown number gives an empty
// text.
QString LoadTranslatedResString(int id);
// From now on every text loaded from the string table (LoadResString), and
// every text Qt itself translates, comes back translated.
void HookLoadResString();

// Empties both lists and removes the hook.
void ReleaseTranslation();

// Start and end of the run: load both files beside the program and hook the
// loader; write the untranslated-text file and release.
void InitTranslation();
void DoneTranslation();

}  // namespace core
