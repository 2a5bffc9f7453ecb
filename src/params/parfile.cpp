/*
 * Reads the line-based description files, Windows-1250 text with blocks of KEY=value; pairs, into
 * TEditPar records. OpenParFile loads the main file into memory, FindParBlock moves forward to the
 * next heading with the wanted keyword and keeps its name, and ParseParBlock then reads the body
 * up to END and finishes the record. They share one TVlastnostiPar, a cursor that can step into an
 * included file and back, and whose chyba flag stops further reading once something is wrong.
 * Keywords and value words are matched through the Lang.par lists, so LoadLangPar has to run
 * before any block is read that relies on them.
 */
#include "params/parfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <cmath>

#include "core/conversions.h"
#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/translate.h"
#include "params/configblocks.h"

namespace params {

// Decides which language variant Variant::chosen prefers; the other one is the fallback.
bool EnglishUi = true;
// Collecting is on while this holds a list, even an empty one. Without a value AddParSyntaxError
// does nothing and SaveParSyntaxErrors returns false.
std::optional<QStringList> ParSyntaxErrors;
// Parallel to LangParTexts: entry i of one belongs to entry i of the other, both in upper case, so
// the two have to change together.
QStringList LangParKeys;
QStringList LangParTexts;

namespace {

// Cuts characters up to code 32 from both ends. This also removes the carriage return that stays
// on a line after a split at the line feed.
QString trimLow(const QString &s) {
  int b = 0, e = int(s.size());
  while (b < e && s[b].unicode() <= 32) ++b;
  while (e > b && s[e - 1].unicode() <= 32) --e;
  return s.mid(b, e - b);
}

// A value word of a description file stands for a word of the program when
// it is that word, when Lang.par gives the program's word as its partner
// (a line "file word, program word"), or, in files written the other way
// round, when it is the partner Lang.par gives for the program's word.
bool IsParWord(const QString &fileWord, const QString &programWord) {
  // With a Lang.par line "AB CD", the file's AB matches the program's CD by the second test, and
  // the file's CD matches the program's AB by the third. A word without an entry is its own
  // partner, which leaves the plain comparison.
  return fileWord == programWord || LangParWord(fileWord) == programWord ||
         fileWord == LangParWord(programWord);
}

// The value of the first entry whose word the file's word stands for: the
// program's own words first, then the partner of the file's word, then a
// word whose partner the file wrote.
template <class T, size_t N>
const T *FindParWord(const QString &fileWord, const std::pair<QStringView, T> (&words)[N]) {
  // Three separate passes, so an exact match anywhere in the table wins over a translated one and
  // Lang.par cannot redirect a word the program knows itself. The result points into the caller's
  // table, which therefore has to outlive its use.
  for (const auto &[word, value] : words)
    if (fileWord == word) return &value;
  const QString partner = LangParWord(fileWord);
  for (const auto &[word, value] : words)
    if (partner == word) return &value;
  for (const auto &[word, value] : words)
    if (fileWord == LangParWord(word.toString())) return &value;
  return nullptr;
}

// Room for what the file holds, not for the cap: read() sizes its buffer
// to the count it is given.
QByteArray readCapped(QFile &f) { return f.read(qBound<qint64>(0, f.size(), MaxParFileBytes)); }

// The old content is replaced before the file is opened, so a failed open leaves an empty file
// state and not the lines of the file read before.
bool readTextFile(const QString &path, TParTextFile &file) {
  file = TParTextFile();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = readCapped(f);
  // "A\nB\n" splits into three pieces, the last one empty; dropping it leaves two lines and keeps
  // the line count right.
  file.Lines = core::FromCp1250(bytes).split(u'\n');
  // A final line end does not start another line.
  if (!file.Lines.isEmpty() && file.Lines.last().isEmpty()) file.Lines.removeLast();
  file.Open = true;
  return true;
}

// The next line of the file being read, counted in its file; an included
// file that ends gives way to the main file. False at the end of the main
// file.
bool nextLine(TVlastnostiPar &st, QString &line) {
  // The end is tested before reading, so after the last included line the next call goes straight
  // on with the main line behind the INCLUDE. An empty included file is left the same way.
  if (st.JeInclude && st.LogInc.AtEnd()) {
    st.LogInc = TParTextFile();
    st.JeInclude = false;
  }
  if (st.JeInclude) {
    line = st.LogInc.Lines[st.LogInc.Next++];
    // Counted after the read, so the counter is the number, from 1, of the line just returned.
    ++st.NumLineInc;
    return true;
  }
  if (st.LogNormal.AtEnd()) return false;
  line = st.LogNormal.Lines[st.LogNormal.Next++];
  ++st.NumLineNormal;
  return true;
}

// Apostrophes are dropped wherever they stand in the line, inside values too.
QString bodyLine(const QString &raw) {
  QString s = raw;
  s.remove(u'\'');
  return trimLow(s);
}

std::optional<qint64> roundedNumber(const QString &text) {
  const std::optional<double> v = StrToNumber(text);
  if (!v || !std::isfinite(*v) || std::fabs(*v) >= 9.0e18) return std::nullopt;
  return qint64(std::nearbyint(*v));
}

// One value per meaning; the spellings that share it are listed in keyTable. A new key needs an
// entry there and a case in BlockReader::apply, or it is refused.
enum Key {
  kName,
  kText,
  kTextE,
  kUnit,
  kUnitE,
  kLen,
  kPos,
  kStorage,
  kSource,
  kBits,
  kMulti,
  kFormat,
  kFormatE,
  kEdit,
  kFunction,
  kLimits,
  kInit,
  kCheck,
  kSelect,
  kVisible,
  kSelMask,
  kWindow,
  kLocation,
  kAppend,
  kGroupMax,
  kProtSel,
  kLabelNode,
  kLabelRef,
  kHelpCnt,
  kStructNode,
  kStructRef,
  kBcType,
  kBcMainId,
  kBcItemPos,
  kBcItemLenChrs,
  kBcItemNr,
  kBcItemNrChrs,
  kFile,
  kId,
  kModemType,
  kTypProt,
  kIdMod,
  kCompat,
  kRfFile,
  kModName,
  kRadName,
  kCom,
  kEth,
  kIoPort,
  kPortType,
  kTypAddr,
  kNumAddr,
  kTypNet,
  kTypRet,
  kTimeout,
  kImport,
  kDuplic,
  kDisIa,
  kDoc
};

// Built once, at the first call. Keys are looked up after conversion to upper case, so a spelling
// added here has to be in upper case to be found.
const QHash<QString, Key> &keyTable() {
  static const QHash<QString, Key> table = [] {
    QHash<QString, Key> t;
    const auto add = [&t](std::initializer_list<const char *> names, Key k) {
      for (const char *n : names) t.insert(QString::fromLatin1(n), k);
    };
    add({"NAME", "NAZEV"}, kName);
    add({"TEXT"}, kText);
    add({"TEXT_E"}, kTextE);
    add({"UNIT", "JEDNOTKA"}, kUnit);
    add({"UNIT_E", "JEDNOTKA_E"}, kUnitE);
    add({"LEN", "DELKA"}, kLen);
    add({"POSITION", "POZICE"}, kPos);
    add({"STORAGE", "ULOZENI"}, kStorage);
    add({"SOURCE", "ZDROJ"}, kSource);
    add({"BITS", "BITY"}, kBits);
    add({"MULTI"}, kMulti);
    add({"FORMAT"}, kFormat);
    add({"FORMAT_E"}, kFormatE);
    add({"EDIT"}, kEdit);
    add({"FUNCTION", "FUNKCE"}, kFunction);
    add({"LIMITS", "MEZE"}, kLimits);
    add({"INIT"}, kInit);
    add({"CHECK", "KONTROLA"}, kCheck);
    add({"SELECT", "VYBER"}, kSelect);
    add({"VISIBLE", "ZOBRAZIT"}, kVisible);
    add({"SELMASK", "VYBERPAR"}, kSelMask);
    add({"OKNO", "WINDOW"}, kWindow);
    add({"LOCATION", "POLOHA"}, kLocation);
    add({"APPEND"}, kAppend);
    add({"GROUPMAX"}, kGroupMax);
    add({"PROTSEL"}, kProtSel);
    add({"LABELNODE"}, kLabelNode);
    add({"LABELREF"}, kLabelRef);
    add({"HELPCNT"}, kHelpCnt);
    add({"STRUCTNODE"}, kStructNode);
    add({"STRUCTREF"}, kStructRef);
    add({"BCTYPE"}, kBcType);
    add({"BCMAINID"}, kBcMainId);
    add({"BCITEMPOS"}, kBcItemPos);
    add({"BCITEMLENCHRS"}, kBcItemLenChrs);
    add({"BCITEMNR"}, kBcItemNr);
    add({"BCITEMNRCHRS"}, kBcItemNrChrs);
    add({"FILE"}, kFile);
    add({"ID"}, kId);
    add({"MODEMTYPE", "MODEMTYP"}, kModemType);
    add({"TYPPROT"}, kTypProt);
    add({"IDMOD"}, kIdMod);
    add({"COMPATIBILITY", "KOMPATIBILITA"}, kCompat);
    add({"RFFILE"}, kRfFile);
    add({"MODNAME"}, kModName);
    add({"RADNAME"}, kRadName);
    add({"COM"}, kCom);
    add({"ETH"}, kEth);
    add({"IOPORT"}, kIoPort);
    add({"PORTTYPE"}, kPortType);
    add({"TYPADDR"}, kTypAddr);
    add({"NUMADDR"}, kNumAddr);
    add({"TYPNET"}, kTypNet);
    add({"TYPRET", "TYPRETRTAB"}, kTypRet);
    add({"TIMEOUT"}, kTimeout);
    add({"IMPORT"}, kImport);
    add({"DUPLIC"}, kDuplic);
    add({"DISIA", "DISLC"}, kDisIa);
    add({"DOKUMENTACE", "PRIKLAD", "POZNAMKA"}, kDoc);
    return t;
  }();
  return table;
}

// One language variant of a text or enumeration, noted while a block is
// read and chosen at its end.
template <class T>
struct Variant {
  // Optional and not just empty: a TEXT_E given with an empty value still counts as given and
  // beats TEXT in the English interface.
  std::optional<T> plain, english;
  void set(bool isEnglish, const T &v) { (isEnglish ? english : plain) = v; }
  std::optional<T> chosen() const {
    return EnglishUi ? (english ? english : plain) : (plain ? plain : english);
  }
};

// Reads the body of one block into par_, which the caller has set to defaults. run() comes first
// and finishVariants() after it, since the texts, units and enumerations stay in the variants
// until both languages had their chance. It holds references, so the state and the record must
// outlive it.
class BlockReader {
 public:
  BlockReader(TVlastnostiPar &st, TEditPar &par) : st_(st), par_(par) {}

  void run() {
    QString line;
    while (!st_.chyba) {
      // nextLine may leave an included file here, so a block begun there can go on in the main
      // file.
      if (!nextLine(st_, line)) return fail();  // end of file inside the block
      line = bodyLine(line);
      if (line.isEmpty() || line.startsWith(u'#')) continue;
      // Three letters decide, in any case, so "END;" and "EndOfBlock" both close the block. A key
      // that starts with END could not stand first on a line.
      if (line.left(3).compare(u"END", Qt::CaseInsensitive) == 0) break;
      pairs(line);
    }
  }

  // Where neither variant was given, the field keeps its default. The item count is set together
  // with the list so the two agree.
  void finishVariants() {
    if (auto t = text_.chosen()) par_.Popis = t->left(70);
    if (auto u = unit_.chosen()) par_.Jednotka = u->left(10);
    if (auto e = enum_.chosen()) {
      par_.ParVycetZobr = *e;
      par_.PrvkuVyctu = quint16(e->size());
    }
  }

  // Set as soon as a LIMITS key is met. ParseParBlock derives a maximum from the length and the
  // factor only when there was none.
  bool hadLimits = false;

 private:
  void fail() { st_.chyba = true; }

  // One or more KEY=value; pairs of a line.
  void pairs(QString rest) {
    // Each turn takes one pair from the front: of "LEN=2;POSITION=5;" the first turn applies LEN
    // with "2" and leaves "POSITION=5;" for the next. It ends at an empty rest, at a comment or at
    // an error.
    while (!st_.chyba) {
      rest = trimLow(rest);
      if (rest.isEmpty() || rest.startsWith(u'#')) return;
      const qsizetype eq = rest.indexOf(u'=');
      if (eq < 0) return fail();
      const QString key = trimLow(rest.left(eq)).toUpper();
      if (key.isEmpty()) return fail();
      QString after = rest.mid(eq + 1);
      auto it = keyTable().constFind(key);
      // The key is turned into an unknown one before the special forms below are tried, so its
      // value is skipped up to the semicolon like that of any unknown key.
      if (st_.Restricted && it != keyTable().cend() && unknownWhenRestricted(it.value()))
        it = keyTable().cend();
      if (it != keyTable().cend()) {
        const Key k = it.value();
        if (k == kName) {
          // A "<" ahead of the first semicolon ends the name: "NAME=AB<x;y>;" gives "AB". The
          // ordinary cut at the semicolon would give "AB<x".
          const qsizetype lt = after.indexOf(u'<');
          const qsizetype semi = after.indexOf(u';');
          if (lt >= 0 && (semi < 0 || lt < semi)) {
            par_.ProtJmeno = trimLow(after.left(lt)).left(32);
            return;  // the rest of the line is dropped
          }
        }
        // Taken before the search for a semicolon, because item texts may contain one and the list
        // may run over several lines. enumeration() itself sets rest to what follows the list.
        if ((k == kFormat || k == kFormatE) && isEnumeration(after)) {
          if (!enumeration(k == kFormatE, after, rest)) return fail();
          continue;
        }
        // The one key whose closing semicolon may be missing; other known keys without one fail
        // the block.
        if (k == kDisIa) {
          const qsizetype semi = after.indexOf(u';');
          disabledAddresses(trimLow(semi < 0 ? after : after.left(semi)));
          return;  // the rest of the line is dropped
        }
      }
      const qsizetype semi = after.indexOf(u';');
      if (semi < 0) return fail();
      const QString value = trimLow(after.left(semi));
      rest = after.mid(semi + 1);
      if (it == keyTable().cend()) {
        // An unknown key does not fail the block. It is noted for the error list, and reading goes
        // on behind its semicolon.
        if (!st_.Restricted) AddParSyntaxError(st_);
        continue;
      }
      if (!apply(it.value(), value)) return fail();
    }
  }

  // Keys the defaults reader of old records does not know: skipped there
  // without a note. The words of newer module files (MAC, ETH0, BC...) stay
  // readable, since the module files in use have them.
  static bool unknownWhenRestricted(Key k) {
    switch (k) {
      case kBcType:
      case kBcMainId:
      case kBcItemPos:
      case kBcItemLenChrs:
      case kBcItemNr:
      case kBcItemNrChrs:
      case kEth:
      case kHelpCnt:
      case kLabelNode:
      case kLabelRef:
      case kPortType:
      case kStructNode:
      case kStructRef:
      case kTypProt:
      case kTimeout:
        return true;
      default:
        return false;
    }
  }
  // On failure out is left as it was, and so is the field of a caller that returns at once.
  bool number(const QString &v, qint64 &out) {
    const auto n = roundedNumber(v);
    if (!n) return false;
    out = *n;
    return true;
  }

  // Rounds before converting to the type of the field, so "2.6" gives 3. Text that is no number
  // leaves the field alone and fails the block.
  template <class T>
  bool setInt(const QString &v, T &field) {
    qint64 n = 0;
    if (!number(v, n)) return false;
    field = T(n);
    return true;
  }

  // Just the value 1 switches the flag on. Any other number, such as 2 or -1, switches it off
  // without an error.
  bool setFlag(const QString &v, bool &field) {
    qint64 n = 0;
    if (!number(v, n)) return false;
    field = n == 1;
    return true;
  }

  // Stores one trimmed value. False makes pairs() fail the whole block; fields set by earlier keys
  // keep their values, so the record is of no use once chyba is set.
  bool apply(Key k, const QString &v) {
    switch (k) {
      case kName:
        par_.ProtJmeno = v.left(32);
        return true;
      case kText:
        // Held back and not written to the record, because TEXT and TEXT_E may come in either
        // order and the choice is made at the end of the block.
        text_.set(false, v);
        return true;
      case kTextE:
        text_.set(true, v);
        return true;
      case kUnit:
        unit_.set(false, v);
        return true;
      case kUnitE:
        unit_.set(true, v);
        return true;
      case kLen:
        return setInt(v, par_.Delka);
      case kPos:
        return setInt(v, par_.Pozice);
      case kStorage:
        return setInt(v, par_.Ulozeni);
      case kSource: {
        const QString u = v.toUpper();
        if (u == u"M")
          par_.OdkudBuf = bufModem;
        else if (u == u"C")
          par_.OdkudBuf = bufCom;
        else if (u == u"N")
          par_.OdkudBuf = bufE;
        else
          return false;
        return true;
      }
      // Exactly eight characters, the highest bit first: "00000101" gives 4 + 1 = 5. Here just "1"
      // sets a bit, whereas BinTextToByte counts everything but "0".
      case kBits: {
        if (v.size() != 8) return false;
        quint8 m = 0;
        for (int i = 0; i < 8; ++i)
          if (v[i] == u'1') m |= quint8(0x80 >> i);
        par_.BitMaska = m;
        return true;
      }
      case kMulti: {
        const auto n = StrToNumber(v);
        // The factor stays finite and different from zero; a value that breaks this fails the
        // block.
        if (!n || *n == 0 || !std::isfinite(*n)) return false;
        par_.Multi = *n;
        return true;
      }
      case kFormat:
      case kFormatE:
        return format(v);
      case kEdit:
        return edit(v);
      // Also sets the edit form and the format to the special ones. Keys apply in file order, so
      // an EDIT or FORMAT further down in the block replaces them.
      case kFunction: {
        static const std::pair<QStringView, quint8> words[] = {
            {u"ROUTETAB", 1}, {u"IDROUTETAB", 2}, {u"EXTCONF", 3}, {u"BC", 4}};
        const quint8 *funkce = FindParWord(v.toUpper(), words);
        if (!funkce) return false;
        par_.Funkce = *funkce;
        par_.FormaEdit = eSpec;
        par_.Format = zSpec;
        return true;
      }
      // Both texts are kept, cut to 16 characters, but a number is stored only where the text is
      // one. Limits written as IP addresses therefore leave Min and Max at their defaults.
      case kLimits: {
        hadLimits = true;
        QString a, b;
        if (!pair(v, a, b)) return false;
        par_.StrMin = a.left(16);
        par_.StrMax = b.left(16);
        if (const auto n = StrToNumber(a)) par_.Min = *n;
        if (const auto n = StrToNumber(b)) par_.Max = *n;
        return true;
      }
      case kInit: {
        par_.StrInit = v.left(32);
        // An address or other text default is kept as written only.
        if (const auto n = StrToNumber(v)) par_.Init = *n;
        return true;
      }
      case kCheck:
        return setFlag(v, par_.Kontrola);
      case kSelect:
        return setFlag(v, par_.Vyber);
      case kVisible:
        return setFlag(v, par_.Zobrazit);
      case kSelMask:
        return setInt(v, par_.VyberPar);
      // Not final: for block configuration members ParseParBlock may replace the window once the
      // block is read.
      case kWindow: {
        static const std::pair<QStringView, TOknoPar> words[] = {{u"MAN", oVyr},         {u"RF", oVF},
                                                                 {u"CIO", oCIO},         {u"ETH0", oETH0},
                                                                 {u"OPENVPN", oOpenVpn}, {u"UNI", oUni}};
        const TOknoPar *okno = FindParWord(v.toUpper(), words);
        if (!okno) return false;
        par_.okno = *okno;
        return true;
      }
      case kLocation: {
        QString a, b;
        if (!pair(v, a, b)) return false;
        return setInt(trimLow(a), par_.Xpol) && setInt(trimLow(b), par_.Ypol);
      }
      case kAppend:
        par_.JmenoAppend = v.left(70);
        return true;
      // Read through a byte, so the low eight bits count: 300 would be stored as 44.
      case kGroupMax: {
        quint8 low = 0;
        if (!setInt(v, low)) return false;
        par_.GroupMax = low;
        return true;
      }
      case kProtSel: {
        quint8 low = 0;
        if (!setInt(v, low)) return false;
        par_.ProtPovolen = low != 0;
        return true;
      }
      case kLabelNode:
        return setInt(v, par_.LabelNode);
      case kLabelRef:
        return setInt(v, par_.LabelRef);
      case kHelpCnt:
        return setInt(v, par_.HelpCnt);
      case kStructNode:
        return setInt(v, par_.StructNode);
      case kStructRef:
        return setInt(v, par_.StructRef);
      case kBcType:
        return setInt(v, par_.BcType);
      case kBcMainId:
        return setInt(v, par_.BcMainId);
      case kBcItemPos:
        return setInt(v, par_.BcItemPos);
      case kBcItemLenChrs:
        return setInt(v, par_.BcItemLenChrs);
      case kBcItemNr:
        return setInt(v, par_.BcItemNr);
      case kBcItemNrChrs:
        return setInt(v, par_.BcItemNrChrs);
      case kFile:
        par_.ProtFile = v;
        return true;
      case kId:
        return setInt(v, par_.ProtID);
      case kModemType:
        return modemTypes(v);
      case kTypProt: {
        const QString u = v.toUpper();
        if (u.startsWith(u"SERLINE"))
          par_.TypProt = protSerLine;
        else if (u.startsWith(u"ETH"))
          par_.TypProt = protEth;
        else
          return false;
        return true;
      }
      // Ids are separated by "|" here but by commas in COMPATIBILITY. idList returns no more ids
      // than the cap it is given, which keeps the copy within that bound.
      case kIdMod: {
        QList<quint8> ids;
        if (!idList(v, u'|', MaxModuleIds, ids)) return false;
        // With every id left out the block stands for no module at all.
        par_.idmod.PoleId.fill(0);
        std::copy(ids.begin(), ids.end(), par_.idmod.PoleId.begin());
        par_.idmod.PocetModulu = quint8(ids.size());
        return true;
      }
      case kCompat: {
        QList<quint8> ids;
        if (!idList(v, u',', MaxCompatible, ids)) return false;
        par_.Kompatib.Modul.fill(0);
        std::copy(ids.begin(), ids.end(), par_.Kompatib.Modul.begin());
        par_.Kompatib.PocetModulu = quint8(ids.size());
        return true;
      }
      // Keeps the bare name: "C:\DATA\ABCD.DAT" loses its folders, is cut to the eight characters
      // "ABCD.DAT" and then loses the extension, giving "ABCD". The cut comes before the extension
      // is removed.
      case kRfFile: {
        QString name = v;
        name.replace(u'\\', u'/');
        name = name.mid(name.lastIndexOf(u'/') + 1).left(8);
        const qsizetype dot = name.indexOf(u'.');
        par_.RfFile = dot < 0 ? name : name.left(dot);
        return true;
      }
      case kModName:
        par_.modname = v.left(20);
        return true;
      case kRadName:
        par_.radname = v.left(20);
        return true;
      case kCom:
        return setInt(v, par_.com);
      case kEth:
        return setInt(v, par_.eth);
      case kIoPort:
        return setInt(v, par_.ioport);
      case kPortType: {
        // Read into a list of its own, so a malformed value leaves the record's port types as they
        // were.
        core::TArrayOfByte list;
        if (!list.AssignFromString(v, QStringLiteral(","), QString())) return false;
        par_.PortType = list;
        return true;
      }
      // Two facts in one byte: the low seven bits are the type and a set top bit hides the
      // addresses. 130 gives type 2, not visible.
      case kTypAddr: {
        quint8 t = 0;
        if (!setInt(v, t)) return false;
        par_.typaddr = t & 0x7F;
        par_.ViditelnostAdres = (t & 0x80) == 0;
        return true;
      }
      case kNumAddr:
        return setInt(v, par_.numaddr);
      case kTypNet:
        return setInt(v, par_.TypNet);
      // The first letter decides, in either case. Any letter but A or P, and an empty value too,
      // means tabZadna and is no error.
      case kTypRet: {
        const QChar c = v.isEmpty() ? QChar() : v[0].toUpper();
        par_.TypRetrTab = c == u'A' ? tabAuto : c == u'P' ? tabPevna : tabZadna;
        return true;
      }
      case kTimeout:
        if (!setInt(v, par_.Timeout)) return false;
        // Tells a timeout given as 0 from a block that has no TIMEOUT at all.
        par_.TimeOutExist = true;
        return true;
      case kImport:
        return setInt(v, par_.import);
      case kDuplic:
        return setInt(v, par_.duplic);
      case kDisIa:
        disabledAddresses(v);
        return true;
      // Accepted and dropped, so documentation in a block is not listed as a syntax error.
      case kDoc:
        return true;
    }
    return false;
  }

  // "(" a "," b ")"
  static bool pair(const QString &v, QString &a, QString &b) {
    // Each search starts behind the previous hit and passes a miss on as -1, so the single test of
    // close covers all three. Text before "(" and after ")" is ignored.
    const qsizetype open = v.indexOf(u'(');
    const qsizetype comma = open < 0 ? -1 : v.indexOf(u',', open + 1);
    const qsizetype close = comma < 0 ? -1 : v.indexOf(u')', comma + 1);
    if (close < 0) return false;
    a = trimLow(v.mid(open + 1, comma - open - 1));
    b = trimLow(v.mid(comma + 1, close - comma - 1));
    return true;
  }

  // A module id past a byte would name another module: it is left out,
  // with the line in the file's error list and the log.
  bool moduleId(const QString &piece, qint64 n) {
    if (n >= 0 && n <= 255) return true;
    if (!st_.Restricted) AddParSyntaxError(st_);
    core::CoreLog(QStringLiteral("Module id out of range: ") + piece);
    return false;
  }

  // An empty piece fails the list, at its end as well: "1|2|" is refused. Once the cap is reached,
  // a further id overwrites the last one; with a cap of 3, "1|2|3|4" gives 1, 2, 4. Numbers may be
  // written in any form StrToNumber reads.
  bool idList(const QString &v, QChar sep, int cap, QList<quint8> &ids) {
    const QStringList pieces = v.split(sep);
    if (v.isEmpty() || trimLow(pieces.last()).isEmpty()) return false;
    for (const QString &p : pieces) {
      const auto n = StrToNumberA(core::ToCp1250(trimLow(p)));
      if (!n || !std::isfinite(*n) || std::fabs(*n) > 1e18) return false;
      const qint64 whole = qint64(std::nearbyint(*n));
      if (!moduleId(trimLow(p), whole)) continue;
      const quint8 id = quint8(whole);
      if (ids.size() < cap)
        ids.append(id);
      else
        ids.last() = id;
    }
    return true;
  }

  // "5:1|2,7" gives module 5 with ports 1 and 2 and module 7 with no port set. Items beyond
  // MaxModemProt are not even parsed.
  bool modemTypes(const QString &v) {
    par_.SeznamModemuProt.clear();
    for (const QString &item : v.split(u',')) {
      if (par_.SeznamModemuProt.size() >= MaxModemProt) break;
      const qsizetype colon = item.indexOf(u':');
      TModemProt m;
      const QString idText = trimLow(colon < 0 ? item : item.left(colon));
      qint64 id = 0;
      if (!number(idText, id)) return false;
      // The ports of an id out of range are still read, so a malformed port fails the block even
      // where the entry itself is left out.
      const bool known = moduleId(idText, id);
      m.Modul = quint8(id);
      if (colon >= 0) {
        for (const QString &port : item.mid(colon + 1).split(u'|')) {
          qint64 n = 0;
          if (!number(trimLow(port), n)) return false;
          // Port numbers outside 1 to 255 are passed over without an error.
          if (n >= 1 && n <= 255) m.Porty.set(size_t(n));
        }
      }
      if (known) par_.SeznamModemuProt.append(m);
    }
    par_.PocModemuProt = quint8(par_.SeznamModemuProt.size());
    return true;
  }

  // Starts from an empty list, so a second DISIA in a block replaces the first. An address outside
  // 0 to 65535 is logged and left out, and the list ends at MaxDisabledAddr.
  void disabledAddresses(const QString &v) {
    par_.PocetZakAdr = 0;
    par_.ZakAdresy.fill(0);
    for (const QString &p : v.split(u',')) {
      if (par_.PocetZakAdr >= MaxDisabledAddr) break;
      const qint32 ia = core::TextToInt(trimLow(p));
      if (ia < 0 || ia > 0xFFFF) {
        core::CoreLog(QStringLiteral("Forbidden address out of range: ") + p);
        continue;
      }
      par_.ZakAdresy[par_.PocetZakAdr++] = quint16(ia);
    }
  }

  // Enumerations do not get this far: pairs() recognises them first. The words stand in upper case
  // because the value is converted before the comparison.
  bool format(const QString &v) {
    static const std::pair<QStringView, TZobrazeni> words[] = {
        {u"DEC", zD},        {u"SDEC", zsD},         {u"BCD", zBcd},
        {u"ASCII", zText},   {u"CHARSTR", zCharStr}, {u"DLMS", zDLMS},
        {u"CHAR", zChar},    {u"FLOAT", zFloat},     {u"UNIXTIME", zTimeUnix},
        {u"DATETIME", zCas}, {u"GROUP", zGroup},     {u"IP", zIP},
        {u"MAC", zMac},      {u"HODMIN", zHodMin},   {u"HEX", zH}};
    const TZobrazeni *format = FindParWord(v.toUpper(), words);
    if (!format) return false;
    par_.Format = *format;
    return true;
  }

  // Without a bracket left(-1) returns the whole text, so "LISTING;" still counts as an
  // enumeration. enumeration() then misses its list and the block fails.
  static bool isEnumeration(const QString &after) {
    const QString head = trimLow(after.left(after.indexOf(u'['))).toUpper();
    const QString partner = LangParWord(head);
    for (const QString &word : {QStringLiteral("LISTING"), QStringLiteral("VYCET")})
      if (head.startsWith(word) || partner.startsWith(word) || head.startsWith(LangParWord(word)))
        return true;
    return false;
  }

  // An enumeration list; Rest becomes what follows it on the line it ended.
  bool enumeration(bool english, const QString &after, QString &rest) {
    // From "[Off(0),On(1)]; LEN=1;" come the items Off = 0 and On = 1, and " LEN=1;" is left for
    // pairs(). An item text ends at the first "(", so it cannot contain one, and blanks around it
    // are kept.
    const qsizetype open = after.indexOf(u'[');
    if (open < 0) return false;
    QList<TVycetItem> items;
    QString text = after.mid(open + 1);
    bool continued = false;
    for (;;) {
      const qsizetype lp = text.indexOf(u'(');
      if (lp < 0) return false;
      const qsizetype rp = text.indexOf(u')', lp + 1);
      if (rp < 0) return false;
      qint64 value = 0;
      if (!number(trimLow(text.mid(lp + 1, rp - lp - 1)), value)) return false;
      // Items past the cap are read but not stored, so the end of the list is still found and
      // reading goes on in the right place.
      if (items.size() < MaxEnumItems) items.append({text.left(lp), qint32(value)});
      const QString left = trimLow(text.mid(rp + 1));
      if (left.startsWith(u']')) {
        // A list ending on a continuation line uses the line up.
        rest = continued ? QString() : left.mid(left.startsWith(u"];") ? 2 : 1);
        break;
      }
      if (!left.startsWith(u',')) return false;
      // A comma at the end of the line carries the list on to the next line. The break has to come
      // after the comma, and a blank line there fails the block because it has no "(".
      if (left.size() > 1) {
        text = left.mid(1);
        continue;
      }
      QString next;
      if (!nextLine(st_, next)) return false;
      text = bodyLine(next);
      continued = true;
    }
    // Stored only when the closing bracket was reached, so half a list is not used.
    enum_.set(english, items);
    par_.Format = zVycet;
    return true;
  }

  // LINE and NO must match as whole words, the others by their beginning, since more text may
  // follow them. The first prefix that fits wins, so a longer word whose kind differs from that of
  // its own beginning has to stand before the shorter one.
  bool edit(const QString &v) {
    const QString u = v.toUpper();
    if (IsParWord(u, QStringLiteral("LINE"))) return par_.FormaEdit = eRadek, true;
    if (IsParWord(u, QStringLiteral("NO"))) return par_.FormaEdit = eNe, true;
    if (u.startsWith(u"CHECKBOX") || u.startsWith(u"KRIZEK")) {
      const qsizetype open = v.indexOf(u'[');
      if (open < 1) return false;
      // "CHECKBOX[On,1,0]" gives the text "On" and the active value 1. The second comma is
      // required, and the text itself cannot contain a comma.
      const qsizetype c1 = v.indexOf(u',', open + 1);
      const qsizetype c2 = c1 < 0 ? -1 : v.indexOf(u',', c1 + 1);
      if (c2 < 0) return false;
      const QString active = trimLow(v.mid(c1 + 1, c2 - c1 - 1));
      if (active.isEmpty()) return false;
      par_.KrizekText = v.mid(open + 1, c1 - open - 1).left(60);
      par_.KrizekAktiv = active == u"1" ? 1 : 0;
      par_.FormaEdit = eKrizek;
      return true;
    }
    static const std::pair<const char *, TFormaEdit> prefixes[] = {
        {"ASCII", eText},  {"CHAR", eChar},    {"IP", eIP},        {"MAC", eMac}, {"HODMIN", eHodMin},
        {"FLOAT", eFloat}, {"GROUP", eGroup},  {"DATETIME", eCas}, {"CAS", eCas}, {"RADIOGROUP", eTecka},
        {"TECKA", eTecka}, {"LISTBOX", eList}, {"LIST", eList}};
    for (const auto &[word, kind] : prefixes)
      if (u.startsWith(QLatin1String(word))) return par_.FormaEdit = kind, true;
    return false;
  }

  TVlastnostiPar &st_;
  TEditPar &par_;
  Variant<QString> text_, unit_;
  Variant<QList<TVycetItem>> enum_;
};

// Brings hexadecimal texts to one spelling: "0x1F" becomes "1FH" and "1Fh" becomes "1FH". Other
// texts pass unchanged.
QString normalizeHexSuffix(QString s) {
  if (s.endsWith(u'h')) s[s.size() - 1] = u'H';
  if (s.size() >= 2 && (s[1] == u'x' || s[1] == u'X')) s = s.mid(2) + u'H';
  return s;
}

}  // namespace

// Taken from the settings at each call, so a changed folder counts from the next file on.
QString ParConfigDir() { return core::NormalizeDir(core::Settings.Adresare.KONFIG); }

QString ParConfigPath(const QString &fileName) {
  return core::FindPathCaseInsensitive(ParConfigDir() + fileName);
}

// A file that cannot be opened is told to the user, but chyba stays false. The name is kept as
// passed, because ParseParBlock recognises the two list files by it. IncludeChain is not cleared
// here; FindParBlock does that at the first INCLUDE of the main file.
void OpenParFile(const QString &name, TVlastnostiPar &state) {
  state.chyba = false;
  state.JeInclude = false;
  state.JmenoNormal = name;
  state.NumLineNormal = 0;
  state.NumLineInc = 0;
  state.LogInc = TParTextFile();
  if (!readTextFile(core::FindPathCaseInsensitive(name), state.LogNormal))
    core::ShowFileNotFound(QStringLiteral(" ") + name);
}

// Drops the lines but keeps names, counters and chyba, so the outcome can still be asked after
// closing.
void CloseParFile(TVlastnostiPar &state) {
  state.LogInc = TParTextFile();
  state.JeInclude = false;
  state.LogNormal = TParTextFile();
}

// Speaks of the file being read now. It is true at the end of an included file even though lines
// of the main file may follow.
bool ParFileEof(const TVlastnostiPar &state) {
  return state.JeInclude ? state.LogInc.AtEnd() : state.LogNormal.AtEnd();
}

// False as long as an included file is current, even if both are used up, since nextLine is what
// switches back. A loop on this has to check found as well.
bool ParMainFileEof(const TVlastnostiPar &state) { return !state.JeInclude && state.LogNormal.AtEnd(); }

// Returns the upper-case name between the keyword and the semicolon, at most 30 characters:
// "PARAMETER Baud rate; # note" gives "BAUD RATE". Without a semicolon ahead of any comment the
// result is empty, which ParseParBlock treats as an error in files with named blocks.
QString ParBlockName(const QString &keyword, const QString &line) {
  const QString upper = line.toUpper();
  const QString key = keyword.toUpper();
  qsizetype at = -1;
  qsizetype len = 0;
  if (key == u"PARAMETR" || key == u"PARAMETER") {
    // PARAMETR is not contained in PARAMETER, whose eighth letter is an E, so both have to be
    // searched, each with its own length.
    at = upper.indexOf(u"PARAMETR");
    len = 8;
    if (at < 0) {
      at = upper.indexOf(u"PARAMETER");
      len = 9;
    }
  } else {
    at = upper.indexOf(key);
    len = key.size();
  }
  if (at < 0) return QString();
  QString rest = upper.mid(at + len);
  const qsizetype hash = rest.indexOf(u'#');
  if (hash >= 0) rest.truncate(hash);
  const qsizetype semi = rest.indexOf(u';');
  if (semi < 0) return QString();
  return trimLow(rest.left(semi)).left(30);
}

// "INCLUDE 'abc.par';" gives ABC.PAR in the configuration folder, and the search that ignores case
// then finds the real file. path is filled on failure too, so the caller can name the file it
// missed.
void ParIncludeLine(const QString &line, QString &path, bool &ok) {
  const QString upper = line.toUpper();
  const qsizetype at = upper.indexOf(u"INCLUDE");
  // Steps over the seven letters of the keyword and the one character that separates it from the
  // name.
  QString name = at < 0 ? QString() : upper.mid(at + 7 + 1);
  name.remove(u'\'');
  name = trimLow(name);
  const qsizetype semi = name.indexOf(u';');
  if (semi >= 0) name = trimLow(name.left(semi));
  path = ParConfigDir() + name;
  const QString found = core::FindPathCaseInsensitive(path);
  ok = !name.isEmpty() && QFileInfo(found).isFile();
  if (ok) path = found;
}

// Searches forward from the cursor and skips what lies between. When found, the cursor stands on
// the first body line, ready for ParseParBlock. found is false both at the end of the main file
// and after an error; chyba tells the two apart.
void FindParBlock(const QString &keyword, TVlastnostiPar &state, bool &found) {
  found = false;
  const QString key = keyword.toUpper();
  const QString partner = LangParWord(key);
  QString line;
  while (!state.chyba && nextLine(state, line)) {
    // The comment is cut off first, so a keyword or an INCLUDE mentioned in it does not count.
    const qsizetype hash = line.indexOf(u'#');
    const QString head = trimLow((hash < 0 ? line : line.left(hash)).toUpper());
    if (head.contains(u"INCLUDE")) {
      QString path;
      bool ok = false;
      ParIncludeLine(head, path, ok);
      if (!ok) {
        core::ShowFileNotFound(path);
        state.chyba = true;
        return;
      }
      // Inclusion has one level: an include inside an included file
      // replaces it.
      if (!state.JeInclude) state.IncludeChain.clear();
      // Files that include one another would be read without end, so a path already in the chain
      // is an error. The chain restarts at each INCLUDE of the main file, which may therefore
      // include the same file twice.
      if (state.IncludeChain.contains(path)) {
        state.chyba = true;
        return;
      }
      state.IncludeChain.append(path);
      state.JmenoInc = path;
      readTextFile(path, state.LogInc);
      state.JeInclude = true;
      state.NumLineInc = 0;
      continue;
    }
    // Description files may head their blocks with either spelling.
    const bool otherSpelling = key == u"PARAMETR" && head.contains(u"PARAMETER");
    // The keyword may stand anywhere in the line. An empty partner is ruled out because every line
    // contains the empty text.
    if (head.contains(key) || otherSpelling || (!partner.isEmpty() && head.contains(partner))) {
      found = true;
      state.JmenoParametru = ParBlockName(key, head);
      // A heading written with the partner word gives no name under the program's keyword, so the
      // name is sought once more behind the partner.
      if (state.JmenoParametru.isEmpty() && partner != key)
        state.JmenoParametru = ParBlockName(partner, head);
      return;
    }
  }
}

// Call it right after FindParBlock has found a block. Everything in par but ParFileType is reset
// to defaults first, and the record is complete only if chyba is still false afterwards.
void ParseParBlock(TVlastnostiPar &state, TEditPar &par) {
  const TParFileType fileType = par.ParFileType;
  par = TEditPar::Defaults();
  par.ParFileType = fileType;
  // The counter stands on the heading, so one more is the first line of the body.
  state.StartLine = quint16((state.JeInclude ? state.NumLineInc : state.NumLineNormal) + 1);
  // Only the two list files have blocks without names.
  const QString file = QFileInfo(state.JmenoNormal).fileName();
  const bool named = file.compare(u"ListMod.PAR", Qt::CaseInsensitive) != 0 &&
                     file.compare(u"LISTCOM.PAR", Qt::CaseInsensitive) != 0;
  if (named && state.JmenoParametru.isEmpty()) state.chyba = true;

  BlockReader reader(state, par);
  if (!state.chyba) reader.run();

  // Finishing the description.
  if (par.Pozice == 0) {
    // Positions count from 1, so 0 names no place in a block.
    state.chyba = true;
  } else {
    // Conversions that depend on several keys wait until here, because the keys of a block may
    // come in any order.
    par.StrMin = normalizeHexSuffix(par.StrMin).left(16);
    par.StrMax = normalizeHexSuffix(par.StrMax).left(16);
    par.StrInit = normalizeHexSuffix(par.StrInit).left(32);
    if (par.Format == zIP) {
      quint32 ip = 0;
      // An address is no plain number, so its default is worked out from the text once the format
      // is known. Text that is no address gives 0.
      par.Init = core::StrToIp(par.StrInit, ip) ? double(ip) : 0.0;
    }
    if (par.IsBlockConfig() && par.Funkce != 4 && par.okno != oOpenVpn) par.okno = oUni;
    // A value must lie inside its block; block configuration members use
    // the position only to order themselves.
    const int size = par.OdkudBuf == bufCom ? PortConfigBlockSize
                     : par.OdkudBuf == bufE ? ExtendedConfigBlockSize
                                            : BasicConfigBlockSize;
    // The last byte the value uses: position 10 with length 2 ends at 11. A length of 0 counts as
    // one byte.
    const int last = par.IsBlockConfig() ? par.Pozice : par.Pozice + qMax<int>(par.Delka, 1) - 1;
    if (last > size) {
      state.chyba = true;
    } else {
      // The same position is noted twice, once for the station image and once for the database
      // copy of the block.
      switch (par.OdkudBuf) {
        case bufModem:
          par.PPozice = {TConfigBlock::Basic, par.Pozice};
          par.PoziceDBF = {TConfigBlock::DbBasic, par.Pozice};
          break;
        case bufE:
          par.PPozice = {TConfigBlock::Extended, par.Pozice};
          par.PoziceDBF = {TConfigBlock::DbExtended, par.Pozice};
          break;
        case bufCom:
          par.PPozice = {TConfigBlock::Port, par.Pozice};
          par.PoziceDBF = {TConfigBlock::DbPort, par.Pozice};
          break;
      }
    }
    reader.finishVariants();
  }
  par.JmenoPar = state.JmenoParametru.left(30);
  if (!reader.hadLimits && par.Multi > 1 && !par.IsBlockConfig() && (par.Format == zH || par.Format == zD) &&
      (par.Delka == 1 || par.Delka == 2)) {
    // Without LIMITS the maximum is the largest raw value times the factor: one byte with MULTI=10
    // gives 2550. The text form gets the decimal sign of the current locale.
    par.Max = par.Multi * (par.Delka == 1 ? 255 : 65535);
    par.StrMax = QString::number(par.Max, 'f', 6).replace(u'.', QLocale().decimalPoint()).left(16);
  }
}

// An entry is the file name and line number, so a place is listed once however often its block is
// read, and several unknown keys on one line make one entry.
void AddParSyntaxError(const TVlastnostiPar &state) {
  if (!ParSyntaxErrors) return;
  const QString text = state.JeInclude ? state.JmenoInc + u' ' + QString::number(state.NumLineInc)
                                       : state.JmenoNormal + u' ' + QString::number(state.NumLineNormal);
  // A set beside the list keeps a file full of unknown keys linear; it is
  // rebuilt whenever the list was changed elsewhere.
  static QSet<QString> listed;
  if (listed.size() != ParSyntaxErrors->size())
    listed = QSet<QString>(ParSyntaxErrors->cbegin(), ParSyntaxErrors->cend());
  if (listed.contains(text)) return;
  listed.insert(text);
  ParSyntaxErrors->append(text);
}

// False without a list or when the file cannot be written in full. An empty list writes an empty
// file and counts as success.
bool SaveParSyntaxErrors(const QString &folder) {
  if (!ParSyntaxErrors) return false;
  QFile f(QDir(folder).filePath(QStringLiteral("SyntaxErr.txt")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray out;
  for (const QString &line : *ParSyntaxErrors) out += core::ToCp1250(line) + "\r\n";
  return f.write(out) == out.size();
}

// The first eight characters count, the highest bit first, and anything but "0" sets its bit:
// "10000001" gives 129. Shorter text has no value.
std::optional<quint8> BinTextToByte(const QString &text) {
  if (text.size() < 8) return std::nullopt;
  quint8 b = 0;
  for (int i = 0; i < 8; ++i)
    if (text[i] != u'0') b |= quint8(0x80 >> i);
  return b;
}

// Reads hexadecimal as 0x1F or 1FH, binary as 0b and eight digits, and otherwise a decimal number.
// The H suffix is tested first, so "0B1H" is hexadecimal 177 and not binary.
std::optional<double> StrToNumber(const QString &input) {
  QString text = input;
  if (text.endsWith(u'H') || text.endsWith(u'h')) text = QStringLiteral("0x") + text.chopped(1);
  if (text.size() >= 2 && (text[1] == u'x' || text[1] == u'X')) {
    QString digits = text.mid(2);
    // Padded to six digits, "1F" becoming "00001F", and read as six, so the largest value is
    // FFFFFF, 16777215.
    if (digits.size() < 6) digits = QString(6 - digits.size(), u'0') + digits;
    bool ok = false;
    const uint v = digits.left(6).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return double(v);
  }
  if (text.size() >= 2 && (text[1] == u'b' || text[1] == u'B')) {
    const auto b = BinTextToByte(text.mid(2));
    if (!b) return std::nullopt;
    return double(*b);
  }
  bool ok = false;
  // The C locale keeps the point as decimal sign whatever the language of the computer.
  const double v = QLocale::c().toDouble(text, &ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<double> StrToNumberA(const QByteArray &text) { return StrToNumber(core::FromCp1250(text)); }

// Clears the lists first, so a missing file leaves no translations. Each line holds a word, a
// blank and its partner; lines without a blank are skipped, and "#" starts a comment.
void LoadLangPar() {
  LangParKeys.clear();
  LangParTexts.clear();
  QFile f(ParConfigPath(QStringLiteral("Lang.par")));
  if (!f.open(QIODevice::ReadOnly)) return;
  QStringList lines = core::FromCp1250(readCapped(f)).split(u'\n');
  // Where a word has several lines, the first in sorted order counts, since LangParWord takes the
  // first match, and not the first in the file.
  lines.sort(Qt::CaseInsensitive);
  for (QString line : lines) {
    line.truncate(255);
    const qsizetype hash = line.indexOf(u'#');
    if (hash >= 0) line.truncate(hash);
    line = trimLow(line);
    const qsizetype blank = line.indexOf(u' ');
    if (blank < 0) continue;
    LangParKeys.append(line.left(blank).toUpper());
    LangParTexts.append(trimLow(line.mid(blank + 1)).toUpper());
  }
}

// Afterwards a word stands for itself alone, as without a Lang.par.
void FreeLangPar() {
  LangParKeys.clear();
  LangParTexts.clear();
}

// The comparison is exact and the keys are in upper case, so the word has to be passed in upper
// case. It translates one way, from first word to second, and returns an unlisted word unchanged.
QString LangParWord(const QString &word) {
  const qsizetype i = LangParKeys.indexOf(word);
  return i >= 0 && i < LangParTexts.size() ? LangParTexts[i] : word;
}

}  // namespace params
