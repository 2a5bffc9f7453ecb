/*
 * Keeps a network database as an XML tree and works on one record of it at a time. Open fills the
 * tree from a plain or zipped file, the navigation methods set the cursor AktuNode and AktuPos,
 * and the field methods search below that node, so a move must come before a read or write. SetPol
 * escapes values with ReplaceNP, the field readers undo it with RecoverNP, and a change made
 * through SetPol refreshes the record's stamp while DbStampOnChange is set. Save writes the whole
 * tree back by way of a temporary file.
 */
#include "network/tdbxml.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/conversions.h"
#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fileutils.h"
#include "core/textformats.h"
#include "network/dbarchive.h"
#include "network/dbprefetch.h"
#include "network/moduleaddrs.h"
#include "network/stationtables.h"

namespace network {

namespace {

const QByteArray kStation = QByteArrayLiteral("Station");
const QByteArray kId = QByteArrayLiteral("ID");
const QByteArray kTimeStamp = QByteArrayLiteral("TIMESTAMP");
const QByteArray kPendingId = QByteArrayLiteral("PENDING_ID");
const QByteArray kParamGlob = QByteArrayLiteral("PARAM_GLOB");
const QByteArray kVf = QByteArrayLiteral("VF");
const QByteArray kEx = QByteArrayLiteral("EX");

void Message(const char *text) { core::ShowInfo(QString::fromLatin1(text)); }

QByteArray Bytes(const QString &s) { return core::ToCp1250(s); }

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A whole-text integer in the given base (a sign allowed); False otherwise.
bool WholeNumber(QByteArrayView text, int base, qint64 &value) {
  // Plain digits, as nearly every stored number is, are read here: the
  // library reads each through its locale code, thousands at an opening.
  if (!text.isEmpty() && text.size() <= 15) {
    // Fifteen digits are the limit because even fifteen hex digits stay below 2^60, so the sum
    // cannot overflow.
    qint64 v = 0;
    bool plain = true;
    for (const char c : text) {
      const int d = HexNibble(c);
      if (d < 0 || d >= base) {
        plain = false;
        break;
      }
      v = v * base + d;
    }
    if (plain) {
      value = v;
      return true;
    }
  }
  bool ok = false;
  value = text.toLongLong(&ok, base);
  // The library skips blanks around a number, so the end characters are checked here to refuse a
  // text such as " 12".
  return ok && !text.isEmpty() && text.front() > ' ' && text.back() > ' ';
}

// A number that ends in "H"/"h" is hex without the letter, else decimal.
bool HexOrDecimal(QByteArrayView text, qint64 &value) {
  // The suffix decides the base: "10" gives 10, "10H" gives 16, and "1F" without its letter is
  // refused.
  int base = 10;
  if (!text.isEmpty() && (text.back() == 'H' || text.back() == 'h')) {
    text.chop(1);
    base = 16;
  }
  if (base == 16 && (text.startsWith("0x") || text.startsWith("0X"))) return false;
  return WholeNumber(text, base, value);
}

// The bytes of a text of hex pairs; False for an odd length or a non-hex pair.
bool HexBytes(const QByteArray &text, std::vector<quint8> &bytes) {
  // An odd length leaves the caller's bytes as they were, while a bad pair leaves those decoded
  // before it, so the result counts only when this returns True.
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (qsizetype i = 0; i < text.size(); i += 2) {
    const int hi = HexNibble(text[i]);
    const int lo = HexNibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(quint8(hi * 16 + lo));
  }
  return true;
}

QByteArray Numbered(const char *name, int n) { return QByteArray(name) + QByteArray::number(n); }

// The names of the address fields of one slot, made once: they are looked
// up for every address slot of every station while a network opens.
enum AddressField { kAdrField, kLadrField, kRouteField };
QByteArray AddressFieldName(AddressField field, int n) {
  static const char *const kNames[] = {"ADR", "LADR", "ROUTTAB"};
  static const auto table = [] {
    std::array<std::array<QByteArray, MaxStationAddrs + 1>, 3> t;
    for (int f = 0; f < 3; ++f)
      for (int i = 1; i <= MaxStationAddrs; ++i) t[size_t(f)][size_t(i)] = Numbered(kNames[f], i);
    return t;
  }();
  // Numbers outside the table still get a correct name, only built anew on each call.
  if (n >= 1 && n <= MaxStationAddrs) return table[size_t(field)][size_t(n)];
  return Numbered(kNames[field], n);
}

}  // namespace

// Local time in the fixed form YYYY-MM-DD HH:MM:SS. Month, day and time parts are padded to two
// digits, so 9 becomes "09" and stamps compare as text in time order.
QByteArray NowTimeStamp() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  auto two = [](int v) { return QByteArray::number(v).rightJustified(2, '0'); };
  return QByteArray::number(d.year()) + '-' + two(d.month()) + '-' + two(d.day()) + ' ' + two(t.hour()) +
         ':' + two(t.minute()) + ':' + two(t.second());
}

// XML holds a tree from the start, and later replacements put a new one in at once, so the methods
// can use XML->Root() without a check.
TDBXML::TDBXML() : XML(NewSkeleton()) {}

TDBXML::~TDBXML() = default;

void TDBXML::SetTableName(const QString &name) { FFileName = name; }

void TDBXML::Clear() {
  // The cursor points into the old tree, so it has to be reset together with the exchange.
  FreeTreeAside(std::exchange(XML, NewSkeleton()));
  AktuNode = nullptr;
  AktuPos = -1;
  DBOtevrena = false;
  FEditEnable = false;
}

// --- File ---

void TDBXML::SetActive(bool active) {
  if (!active) {
    // Closing drops only the flag. Tree and cursor stay until the next Open, which reads the file
    // again and replaces the tree, edits not saved included.
    DBOtevrena = false;
    return;
  }
  QString why;
  if (!Open(&why)) core::ShowError(why);
}

// A second call on an open database returns True without reading. A missing file counts as an
// empty network and also opens; only a file that is there but cannot be read or parsed gives
// False, with the reason in FLastError and in error when the caller passes one.
bool TDBXML::Open(QString *error) {
  if (DBOtevrena) return true;
  FLastError.clear();
  // The cursor goes before the tree does, so no path below, the failing one included, leaves it
  // pointing into a replaced tree.
  AktuNode = nullptr;
  AktuPos = -1;
  // Opening the network at start tidies after a save that was killed.
  if (!FFileName.isEmpty()) RemoveStaleSaveTemps(FFileName, ChangeFileExt(FFileName, QStringLiteral(".BAK")));
  if (!QFileInfo::exists(FFileName)) {
    FreeTreeAside(std::exchange(XML, NewSkeleton()));
    // The mark that blocks saving is lifted here as well, since there is no longer a file whose
    // contents a save could lose.
    FUnreadableFile.clear();
    DBOtevrena = true;
    FEditEnable = false;
    return true;
  }
  if (FCreateZip) {
    // Read in advance at start-up (see dbprefetch.h).
    if (std::unique_ptr<TXmlDocument> ready = TakePrefetchedNetwork(FFileName)) {
      FreeTreeAside(std::exchange(XML, std::move(ready)));
      FUnreadableFile.clear();
      First();
      DBOtevrena = true;
      FEditEnable = false;
      return true;
    }
  }
  QByteArray text;
  QString why;
  bool read = true;
  bool empty = false;
  if (FCreateZip) {
    bool hasEntry = false;
    read = ReadFirstZipEntry(FFileName, text, hasEntry, why);
    // An archive that reads well but has no entry is an empty network, not an error, so parsing is
    // skipped for it.
    empty = read && !hasEntry;
  } else {
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly)) {
      why = f.errorString();
      read = false;
    } else if (f.size() > MaxXmlTextSize) {
      // The size is checked before readAll, so an overlong file is never loaded into memory.
      why = QStringLiteral("the file is longer than %1 bytes").arg(MaxXmlTextSize);
      read = false;
    } else {
      text = f.readAll();
    }
  }
  // A byte-order mark or the declaration says what another tool's text
  // is, in the archive too; the tree holds 8-bit text.
  if (read && !empty) text = AnsiTextOf(std::move(text));
  XmlParseResult parsed;
  if (read && !empty) {
    parsed = ParseXmlText(text);
    if (!parsed.Ok) why = parsed.Error;
  }
  if (!read || (!empty && !parsed.Ok)) {
    FreeTreeAside(std::exchange(XML, NewSkeleton()));
    // The tree is now an empty skeleton. Remembering the name makes SaveTree refuse to write that
    // skeleton over the file that could not be read.
    FUnreadableFile = FFileName;
    FLastError = QStringLiteral("The network file %1 cannot be opened: %2.").arg(FFileName, why);
    core::CoreLog(FLastError);
    if (error) *error = FLastError;
    return false;
  }
  FreeTreeAside(std::exchange(XML, empty ? NewSkeleton() : std::move(parsed.Doc)));
  FUnreadableFile.clear();
  First();
  DBOtevrena = true;
  FEditEnable = false;
  return true;
}

bool TDBXML::Save() {
  QString why;
  if (SaveTree(*XML->Root(), &why)) return true;
  core::ShowError(why);
  return false;
}

bool TDBXML::Save(QString *error) { return SaveTree(*XML->Root(), error); }

// While held, only the first successful save of a file name makes a backup, so the .BAK keeps the
// state from before the whole series of saves. Calling this again, with either value, forgets the
// name and lets the next save back up.
void TDBXML::HoldBackup(bool hold) {
  FHoldBackup = hold;
  FBackupHeldFor.clear();
}

// The common way out for a failed save: it stores, logs and hands on the reason, and returns False
// so that callers can return its result directly.
bool TDBXML::SaveFailed(const QString &why, QString *error) {
  FLastError = why;
  core::CoreLog(why);
  if (error) *error = why;
  return false;
}

// Saves the tree it is given and not necessarily XML: AddRec passes a changed clone. The whole
// text is made before the file is touched.
bool TDBXML::SaveTree(const TXmlNode &root, QString *error) {
  if (FFileName.isEmpty()) return SaveFailed(QStringLiteral("The network has no file name."), error);
  if (!FUnreadableFile.isEmpty() && FUnreadableFile == FFileName) {
    return SaveFailed(
        QStringLiteral("The network file %1 could not be opened, so it is not saved over.").arg(FFileName),
        error);
  }
  const QByteArray text = WriteXmlText(root, true);
  const bool zip = FCreateZip;
  // The entry inside the archive takes the network file's own name, without its folder, with the
  // extension .xml.
  const QByteArray entryName = Bytes(ChangeFileExt(QFileInfo(FFileName).fileName(), QStringLiteral(".xml")));
  QString why;
  // With the hold on, the name is compared too, so a save under another file name still gets its
  // own backup.
  const bool makeBackup = !FHoldBackup || FBackupHeldFor != FFileName;
  const bool ok = ReplaceFileKeepingBackup(
      FFileName, ChangeFileExt(FFileName, QStringLiteral(".BAK")),
      [&](const QString &tmp, QString &err) {
        if (zip) return WriteSingleEntryZip(tmp, entryName, text, err);
        QFile f(tmp);
        // The flush is part of the test because buffered bytes may fail to reach the disk only at
        // that point, after write has reported the full size.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() ||
            !f.flush()) {
          err = f.errorString();
          return false;
        }
        return true;
      },
      why, makeBackup);
  if (!ok)
    return SaveFailed(QStringLiteral("The network file %1 cannot be saved: %2.").arg(FFileName, why), error);
  // Noted only after success, so a failed first save does not use up the series' one backup.
  if (FHoldBackup) FBackupHeldFor = FFileName;
  FLastError.clear();
  return true;
}

QByteArray TDBXML::XmlText() const { return WriteXmlText(*XML->Root(), false); }

void TDBXML::DisplayXml() const { core::ShowText(XmlText()); }

// --- Navigation ---

TXmlNode *TDBXML::FirstStation() const { return XML->Root()->FindDescendant(kStation); }

// The first station need not be the root's first child, as PARAM_GLOB may stand before it. AktuPos
// therefore counts from the first station and not from the parent.
void TDBXML::First() {
  AktuNode = FirstStation();
  AktuPos = AktuNode ? 0 : -1;
}

// Stepping past the last record leaves AktuNode null. From there Next and Prior do nothing, and
// First or Last is needed to get back to a record.
void TDBXML::Next() {
  if (!AktuNode) return;
  ++AktuPos;
  AktuNode = AktuNode->NextSibling();
}

void TDBXML::Prior() {
  // Without the stop at the first station the cursor would step onto an element before the
  // records, such as PARAM_GLOB.
  if (!AktuNode || AktuNode == FirstStation()) return;
  --AktuPos;
  AktuNode = AktuNode->PriorSibling();
}

void TDBXML::Last() {
  First();
  if (!AktuNode) return;
  TXmlNode *parent = AktuNode->Parent();
  const int first = AktuNode->IndexInParent();
  AktuNode = parent->Child(parent->ChildCount() - 1);
  // With PARAM_GLOB at index 0 and three stations after it, ChildCount is 4 and first is 1, so the
  // last position is 4 - 1 - 1 = 2.
  AktuPos = parent->ChildCount() - 1 - first;
}

void TDBXML::MoveBy(int i) {
  // Only one of the two loops runs, by the sign of i, and 0 moves nothing. Moving forward can end
  // past the last record, moving back stops at the first.
  for (; i > 0; --i) Next();
  for (; i < 0; ++i) Prior();
}

int TDBXML::Count() const {
  TXmlNode *first = FirstStation();
  if (!first) return 0;
  // Everything from the first station to the parent's end counts as a record, so records must stay
  // together as its last children.
  return first->Parent()->ChildCount() - first->IndexInParent();
}

// On success the cursor rests on the first record with this ID; otherwise it has run past the end
// and the former position is lost. GetID gives 0 for a missing or unreadable ID, so looking for 0
// finds such records too.
bool TDBXML::SelDevId(int id) {
  for (First(); !Eof(); Next()) {
    if (GetID() == id) return true;
  }
  return false;
}

// --- Records ---

TXmlNode *TDBXML::NewRecord() {
  TXmlNode *rec = XML->Root()->AppendChild(kStation);
  rec->AppendChild(kId)->Value = QByteArrayLiteral("0");
  rec->AppendChild(kTimeStamp)->Value = NowTimeStamp();
  return rec;
}

void TDBXML::Add() { AktuNode = NewRecord(); }

void TDBXML::Insert() {
  // With no current record there is no place to insert after, so the record goes to the end of the
  // root.
  if (!AktuNode) {
    Add();
    return;
  }
  TXmlNode *parent = AktuNode->Parent();
  // The new record goes behind the current one, which is why the position grows by one along with
  // the cursor.
  TXmlNode *rec = parent->InsertChild(AktuNode->IndexInParent() + 1, kStation);
  rec->AppendChild(kId)->Value = QByteArrayLiteral("0");
  rec->AppendChild(kTimeStamp)->Value = NowTimeStamp();
  AktuNode = rec;
  ++AktuPos;
}

void TDBXML::Append() {
  // On an empty database Last leaves no current record, and Insert then falls back to Add.
  Last();
  Insert();
}

bool TDBXML::Delete() {
  if (!AktuNode) return false;
  TXmlNode *gone = AktuNode;
  // The neighbours are looked up before RemoveChild, while the node is still in the tree. The
  // first station gets no prior, since what stands before it is no record.
  const bool wasFirst = gone == FirstStation();
  TXmlNode *next = gone->NextSibling();
  TXmlNode *prior = wasFirst ? nullptr : gone->PriorSibling();
  gone->Parent()->RemoveChild(gone);
  if (next) {
    // The following record moves into the freed place, so AktuPos stays. Of three records,
    // deleting position 1 leaves the former third at position 1, and deleting position 2 moves the
    // cursor back to 1.
    AktuNode = next;
  } else if (prior) {
    AktuNode = prior;
    --AktuPos;
  } else {
    AktuNode = nullptr;
    AktuPos = -1;
  }
  return true;
}

bool TDBXML::DeleteParam() {
  if (!AktuNode) return false;
  // This empties the whole record, ID and TIMESTAMP included. Only the stamp comes back, and only
  // while stamping is on, so GetID reads 0 until SetID is called.
  AktuNode->ClearChildren();
  if (DbStampOnChange) StampNow();
  return true;
}

bool TDBXML::CopyZaznam(TDBXML &destDbf) {
  if (!AktuNode) return false;
  destDbf.Add();
  TXmlNode *dest = destDbf.AktuNode;
  // Add has already put an ID and a TIMESTAMP into the new record. They are cleared so that the
  // source's own are copied without standing there twice.
  dest->ClearChildren();
  for (int i = 0; i < AktuNode->ChildCount(); ++i) dest->AppendCopy(*AktuNode->Child(i));
  return true;
}

// --- Fields ---

TXmlNode *TDBXML::FindField(const QByteArray &sekce, const QByteArray &name) const {
  if (!AktuNode) return nullptr;
  // Both searches go to any depth and take the first match in document order. A missing record,
  // section or field all give null.
  TXmlNode *sec = AktuNode->FindDescendant(sekce);
  return sec ? sec->FindDescendant(name) : nullptr;
}

void TDBXML::StampNow() {
  // Needs a current record; the callers make sure of one before they get here.
  TXmlNode *ts = AktuNode->FindDescendant(kTimeStamp);
  if (!ts) ts = AktuNode->AppendChild(kTimeStamp);
  ts->Value = NowTimeStamp();
}

// Creates the section and the field as needed, and returns False only when there is no current
// record. Writing the value already stored returns True but leaves the stamp alone, so TIMESTAMP
// tells of real changes only.
bool TDBXML::SetPol(const QByteArray &sekce, const QByteArray &jmenoPol, const QByteArray &hodnota) {
  if (!AktuNode) return false;
  bool changed = false;
  TXmlNode *sec = AktuNode->FindDescendant(sekce);
  if (!sec) {
    sec = AktuNode->AppendChild(sekce);
    changed = true;
  }
  TXmlNode *field = sec->FindDescendant(jmenoPol);
  if (!field) {
    field = sec->AppendChild(jmenoPol);
    changed = true;
  }
  // A lone code 0 is kept as the text "%00".
  QByteArray value =
      hodnota.size() == 1 && hodnota[0] == '\0' ? QByteArrayLiteral("%00") : ReplaceNP(hodnota);
  // The comparison is between escaped texts, because the tree holds values in that form.
  if (field->Value != value) {
    field->Value = std::move(value);
    changed = true;
  }
  if (changed && DbStampOnChange) StampNow();
  return true;
}

bool TDBXML::SetPol(const QByteArray &sekce, const QByteArray &jmenoPol, const QString &hodnota) {
  return SetPol(sekce, jmenoPol, Bytes(hodnota));
}

// Missing and empty fields both give an empty result; PolExist tells them apart.
QByteArray TDBXML::GetPolBytes(const QByteArray &sekce, const QByteArray &s) {
  if (!AktuNode) {
    Message("ERR-XML 478");
    return {};
  }
  const TXmlNode *field = FindField(sekce, s);
  if (!field) return {};
  // A value read from the file refers to the document's text: hand out a copy.
  const QByteArray v = RecoverNP(field->Value);
  return QByteArray(v.constData(), v.size());
}

// Lets a caller find a section once and then read many fields from it through SectionPol,
// SectionByte or TSectionFields. Without a current record it gives null and shows no message.
const TXmlNode *TDBXML::Section(const QByteArray &sekce) const {
  return AktuNode ? AktuNode->FindDescendant(sekce) : nullptr;
}

namespace {

QString FieldText(const TXmlNode *field) {
  return field ? core::FromCp1250(TDBXML::RecoverNP(field->Value)) : QString();
}

quint8 FieldByte(const TXmlNode *field) {
  qint64 v = 0;
  // Only the low 8 bits are kept, so 300 reads as 44. A missing field or a text that is no whole
  // number reads as 0.
  return field && WholeNumber(TDBXML::RecoverNP(field->Value), 10, v) ? quint8(v) : 0;
}

}  // namespace

QString TDBXML::SectionPol(const TXmlNode *section, const QByteArray &name) {
  return FieldText(section ? section->FindDescendant(name) : nullptr);
}

quint8 TDBXML::SectionByte(const TXmlNode *section, const QByteArray &name) {
  return FieldByte(section ? section->FindDescendant(name) : nullptr);
}

unsigned TSectionFields::HashOf(const char *p, size_t n) {
  // A few letters tell the field names apart well enough.
  if (n == 0) return 0;
  // For a name of one letter n - 2 wraps round to a huge value, which is not below n, so index 0
  // is used instead.
  return unsigned(n) * 131u + quint8(p[0]) * 31u + quint8(p[n - 1]) * 7u + quint8(p[n - 2 < n ? n - 2 : 0]);
}

TSectionFields::TSectionFields(const QList<QByteArray> &names) : names_(names), found_(size_t(names.size())) {
  // The table is a power of two, so that the mask can stand for a remainder, and at least eight
  // times the number of names: 20 names need 160 and get 256 slots. The many slots left at -1 keep
  // the probing short and are what ends it.
  size_t size = 16;
  while (size < size_t(names_.size()) * 8) size *= 2;
  table_.assign(size, -1);
  mask_ = unsigned(size - 1);
  for (qsizetype i = 0; i < names_.size(); ++i) {
    if (SlotOf(names_[i]) >= 0) continue;  // the first of equal names
    unsigned h = HashOf(names_[i].constData(), size_t(names_[i].size())) & mask_;
    while (table_[h] >= 0) h = (h + 1) & mask_;
    table_[h] = int(i);
  }
}

// Gives the index in names_, or -1 for an unknown name. Equal hashes are common with so simple a
// function, so size and bytes are compared in full.
int TSectionFields::SlotOf(const QByteArray &name) const {
  for (unsigned h = HashOf(name.constData(), size_t(name.size())) & mask_; table_[h] >= 0;
       h = (h + 1) & mask_) {
    const QByteArray &known = names_[table_[h]];
    if (known.size() == name.size() &&
        std::memcmp(known.constData(), name.constData(), size_t(name.size())) == 0)
      return table_[h];
  }
  return -1;
}

// Has to run for each section before Pol, Byte or View are asked. It keeps pointers to the fields
// and not their values, so the results hold only as long as that part of the tree does.
void TSectionFields::Read(const TXmlNode *section) {
  // The last section's fields are dropped even when the new section is null; otherwise one record
  // would show the values of another.
  std::fill(found_.begin(), found_.end(), nullptr);
  if (!section) return;
  // Depth first in document order, each element before its children: the
  // order FindDescendant searches in.
  const auto walk = [&](const TXmlNode &node, const auto &self) -> void {
    for (int c = 0; c < node.ChildCount(); ++c) {
      const TXmlNode *child = node.Child(c);
      const int slot = SlotOf(child->Name);
      if (slot >= 0 && !found_[size_t(slot)]) found_[size_t(slot)] = child;
      if (child->HasChildren()) self(*child, self);
    }
  };
  walk(*section, walk);
}

QString TSectionFields::Pol(int i) const { return FieldText(found_[size_t(i)]); }

quint8 TSectionFields::Byte(int i) const { return FieldByte(found_[size_t(i)]); }

// The view points into the caller's buffer, so it lasts only until that buffer is used again or
// goes away. Short values need no allocation, as each CP1250 byte becomes exactly one UTF-16 unit
// and fits the fixed array.
QStringView TSectionFields::View(int i, Buffer &buffer) const {
  const TXmlNode *field = found_[size_t(i)];
  if (!field) return {};
  const QByteArray value = TDBXML::RecoverNP(field->Value);
  if (value.size() > qsizetype(std::size(buffer.Short))) {
    buffer.Long = core::FromCp1250(value);
    return buffer.Long;
  }
  for (qsizetype k = 0; k < value.size(); ++k) {
    const quint8 b = quint8(value[k]);
    buffer.Short[k] = b < 0x80 ? char16_t(b) : core::Cp1250ToUnicode(b);
  }
  return QStringView(buffer.Short, value.size());
}

bool TDBXML::SectionHas(const TXmlNode *section, const QByteArray &name) {
  return section && section->FindDescendant(name);
}

// Unlike GetPolBytes this makes no separate copy: a value without escapes may still refer to the
// document's own text. Use the result at once, before the tree can change.
QByteArray TDBXML::FieldView(const QByteArray &sekce, const QByteArray &name) const {
  if (!AktuNode) {
    Message("ERR-XML 478");
    return {};
  }
  const TXmlNode *field = FindField(sekce, name);
  return field ? RecoverNP(field->Value) : QByteArray();
}

QString TDBXML::GetPol(const QByteArray &sekce, const QByteArray &s) {
  if (!AktuNode) {
    Message("ERR-XML 478");
    return {};
  }
  const TXmlNode *field = FindField(sekce, s);
  return field ? core::FromCp1250(RecoverNP(field->Value)) : QString();
}

quint8 TDBXML::GetByte(const QByteArray &sekce, const QByteArray &s) {
  if (!AktuNode) {
    Message("ERR-XML 556");
    return 0;
  }
  const TXmlNode *field = FindField(sekce, s);
  qint64 v = 0;
  return field && WholeNumber(RecoverNP(field->Value), 10, v) ? quint8(v) : 0;
}

bool TDBXML::PolExist(const QByteArray &sekce, const QByteArray &s) {
  if (!AktuNode) {
    Message("ERR-XML 557");
    return false;
  }
  return FindField(sekce, s) != nullptr;
}

// Copies from the source's current record to the current one here. Without copyEmpty, an empty or
// missing source field leaves the value here as it is and still returns True; with it, the field
// here is emptied, or created empty.
bool TDBXML::CopyPol(TDBXML &srcDbf, const QByteArray &sekce, const QByteArray &jmenoPol, bool copyEmpty) {
  const QByteArray value = srcDbf.GetPolBytes(sekce, jmenoPol);
  if (!value.isEmpty() || copyEmpty) return SetPol(sekce, jmenoPol, value);
  return true;
}

// The element itself stays with an empty value, so PolExist still finds it, and the record is not
// stamped. RemovePol is the one that takes the element out.
void TDBXML::DelParam(const QByteArray &klic, const QByteArray &jmenoPar) {
  if (TXmlNode *field = FindField(klic, jmenoPar)) {
    field->Value.clear();
    field->ClearChildren();
  }
}

bool TDBXML::RemovePol(const QByteArray &sekce, const QByteArray &jmenoPol) {
  TXmlNode *field = FindField(sekce, jmenoPol);
  if (!field || !field->Parent()) return false;
  // The search may have found the field below a nested element, so it is removed through its own
  // parent and not through the section.
  field->Parent()->RemoveChild(field);
  if (DbStampOnChange) StampNow();
  return true;
}

bool TDBXML::DelSekce(const QByteArray &klic) {
  if (!AktuNode) return false;
  TXmlNode *sec = AktuNode->FindDescendant(klic);
  if (!sec) return false;
  // The section's element stays, only empty, and VyberSeznamSekci then no longer lists it.
  sec->ClearChildren();
  return true;
}

// Renames only the lowest numbered section present: with P2 and P3 there and maxP 4, P2 gets the
// new name and P3 keeps its own.
void TDBXML::RenSekce(int maxP, const QByteArray &newSekce) {
  if (!AktuNode) return;
  for (int n = 1; n <= maxP; ++n) {
    if (TXmlNode *sec = AktuNode->FindDescendant(Numbered("P", n))) {
      sec->Name = newSekce;
      return;
    }
  }
}

// The two lists run in parallel, a name and its value sharing one index. Only direct children of
// the section are listed, and without a record or section both lists come back empty.
void TDBXML::VyberSeznam(const QByteArray &sekce, QStringList &seznamJmen, QStringList &seznamHodnot) {
  seznamJmen.clear();
  seznamHodnot.clear();
  if (!AktuNode) return;
  const TXmlNode *sec = AktuNode->FindDescendant(sekce);
  if (!sec) return;
  for (int i = 0; i < sec->ChildCount(); ++i) {
    seznamJmen.append(core::FromCp1250(sec->Child(i)->Name));
    seznamHodnot.append(core::FromCp1250(RecoverNP(sec->Child(i)->Value)));
  }
}

void TDBXML::VyberSeznamSekci(QStringList &seznam) {
  seznam.clear();
  if (!AktuNode) return;
  for (int i = 0; i < AktuNode->ChildCount(); ++i) {
    // An element counts as a section by having children, which leaves out plain fields such as ID
    // and TIMESTAMP.
    if (AktuNode->Child(i)->HasChildren()) seznam.append(core::FromCp1250(AktuNode->Child(i)->Name));
  }
}

int TDBXML::GetID() {
  if (!AktuNode) {
    Message("ERR-XML 523");
    return 0;
  }
  const TXmlNode *id = AktuNode->FindDescendant(kId);
  qint64 v = 0;
  // The range test comes before the cast, so a number too large for int reads as 0 and not as some
  // other station's ID.
  return id && WholeNumber(id->Value, 10, v) && v >= INT_MIN && v <= INT_MAX ? int(v) : 0;
}

void TDBXML::SetID(int id) {
  if (!AktuNode) {
    Message("ERR-XML 555");
    return;
  }
  TXmlNode *node = AktuNode->FindDescendant(kId);
  if (!node) node = AktuNode->AppendChild(kId);
  node->Value = QByteArray::number(id);
}

namespace {
// A child of the record itself, never a field of a section.
int RecordChildIndex(const TXmlNode *record, const QByteArray &name) {
  for (int i = 0; i < record->ChildCount(); ++i)
    if (record->Child(i)->Name == name && !record->Child(i)->HasChildren()) return i;
  return -1;
}
}  // namespace

// 0 stands for no pending ID, and a stored value that is unreadable, negative or too large reads
// the same.
int TDBXML::GetPendingID() {
  if (!AktuNode) return 0;
  const int i = RecordChildIndex(AktuNode, kPendingId);
  qint64 v = 0;
  return i >= 0 && WholeNumber(AktuNode->Child(i)->Value, 10, v) && v > 0 && v <= INT_MAX ? int(v) : 0;
}

void TDBXML::SetPendingID(int id) {
  if (!AktuNode) return;
  const int i = RecordChildIndex(AktuNode, kPendingId);
  if (id <= 0) {
    if (i >= 0) AktuNode->RemoveChild(AktuNode->Child(i));
    return;
  }
  TXmlNode *node = i >= 0 ? AktuNode->Child(i) : nullptr;
  if (!node) {
    // Beside ID and TIMESTAMP, ahead of the sections.
    const int ts = RecordChildIndex(AktuNode, kTimeStamp), at = RecordChildIndex(AktuNode, kId);
    // With ID at 0 and TIMESTAMP at 1 the new node goes to index 2. When neither is there both are
    // -1, and it goes to the front.
    node = AktuNode->InsertChild(std::max(ts, at) + 1, kPendingId);
  }
  node->Value = QByteArray::number(id);
}

QString TDBXML::GetTimeStamp() {
  if (!AktuNode) {
    Message("ERR-XML 553");
    return {};
  }
  const TXmlNode *ts = AktuNode->FindDescendant(kTimeStamp);
  return ts ? core::FromCp1250(ts->Value) : QString();
}

// Writes the stamp whatever DbStampOnChange says. While that is set, a later change through SetPol
// replaces it, so a stamp to be kept has to be set last.
bool TDBXML::SetTimeStamp(const QByteArray &s) {
  if (!AktuNode) {
    Message("ERR-XML 553");
    return false;
  }
  TXmlNode *ts = AktuNode->FindDescendant(kTimeStamp);
  if (!ts) ts = AktuNode->AppendChild(kTimeStamp);
  ts->Value = s;
  return true;
}

bool TDBXML::SetTimeStamp(const QString &s) { return SetTimeStamp(Bytes(s)); }

// Makes the stored form of a value: "&" and codes below 32 become escapes, a tab for example
// "&#9;". RecoverNP turns them back.
QByteArray TDBXML::ReplaceNP(const QByteArray &src) {
  // The reader trims a value's line, so blanks at the ends of a value go as
  // escapes: a password that ends in a blank reads back as it was.
  qsizetype lead = 0, trail = src.size();
  while (lead < src.size() && src[lead] == ' ') ++lead;
  while (trail > lead && src[trail - 1] == ' ') --trail;
  // A value of blanks only has lead equal to its size, so it is not plain and each of its blanks
  // is escaped. An empty value is plain and returned as it is.
  bool plain = lead == 0 && trail == src.size();
  for (qsizetype i = 0; plain && i < src.size(); ++i)
    if (src[i] == '&' || quint8(src[i]) < 32) plain = false;
  if (plain) return src;
  QByteArray out;
  out.reserve(src.size() + 16);
  for (qsizetype i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '&') {
      out.append("&amp;");
    } else if (quint8(c) < 32 || (c == ' ' && (i < lead || i >= trail))) {
      out.append("&#");
      out.append(QByteArray::number(int(quint8(c))));
      out.append(';');
    } else {
      out.append(c);
    }
  }
  return out;
}

// Undoes ReplaceNP in a single pass. A character that comes out of an escape is not looked at
// again, so an escaped "&" followed by "#9;" stays that text and does not turn into a tab.
QByteArray TDBXML::RecoverNP(const QByteArray &src) {
  if (!src.contains('&')) return src;
  QByteArray out;
  out.reserve(src.size());
  const qsizetype n = src.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = src[i];
    if (c != '&') {
      out.append(c);
      continue;
    }
    if (src.mid(i, 5) == "&amp;") {
      out.append('&');
      // Four here and one from the loop skip the five characters of the escape.
      i += 4;
      continue;
    }
    if (i + 1 < n && src[i + 1] == '#') {
      const qsizetype semi = src.indexOf(';', i + 2);
      if (semi > 0) {
        qint64 v = 0;
        if (WholeNumber(src.mid(i + 2, semi - i - 2), 10, v) && v >= INT_MIN && v <= INT_MAX) {
          // Codes above 255 keep their low 8 bits, since the result is 8-bit text.
          out.append(char(quint8(v & 0xFF)));
          i = semi;
          continue;
        }
      }
    }
    // An "&" that begins no escape is dropped.
  }
  return out;
}

// --- Global sections ---

QString TDBXML::GetGlob(const QByteArray &sekce, const QByteArray &s) const {
  const TXmlNode *root = XML->Root();
  // Only the root's first child is looked at, so the global section has to stand ahead of the
  // stations.
  if (!root->HasChildren() || root->Child(0)->Name != kParamGlob) return {};
  const TXmlNode *sec = root->Child(0)->FindDescendant(sekce);
  const TXmlNode *field = sec ? sec->FindDescendant(s) : nullptr;
  return field ? core::FromCp1250(field->Value) : QString();
}

void TDBXML::ZapisGlobPar(const QByteArray &sekce, const QByteArray &jmenoPar, const QString &hodnota) {
  TXmlNode *root = XML->Root();
  TXmlNode *glob = nullptr;
  for (int i = 0; i < root->ChildCount() && !glob; ++i) {
    if (root->Child(i)->Name == kParamGlob) glob = root->Child(i);
  }
  // A new global section goes to index 0, where GetGlob looks for it. The stations move on by one,
  // but AktuPos stays right because it counts from the first station.
  if (!glob) glob = root->InsertChild(0, kParamGlob);
  TXmlNode *sec = glob->FindDescendant(sekce);
  if (!sec) sec = glob->AppendChild(sekce);
  TXmlNode *field = sec->FindDescendant(jmenoPar);
  if (!field) field = sec->AppendChild(jmenoPar);
  field->Value = Bytes(hodnota);
}

bool TDBXML::SetGlob(const QByteArray &sekce, const QByteArray &jmenoPol, const QString &hodnota) {
  ZapisGlobPar(sekce, jmenoPol,
               hodnota.size() == 1 && hodnota[0] == QChar(0) ? QStringLiteral("%00") : hodnota);
  return true;
}

// --- Typed fields ---

bool TDBXML::SetSevatAddr(int addrNr, quint16 na, quint16 ia, quint8 route) {
  if (na == 0) na = 0x8200;
  const QByteArray adr = Numbered("ADR", addrNr);
  const QByteArray ladr = Numbered("LADR", addrNr);
  const QByteArray rt = Numbered("ROUTTAB", addrNr);
  if (SetPol(kVf, adr, QByteArray(core::WordToHex(na).toLatin1() + 'H')) &&
      SetPol(kVf, ladr, QByteArray::number(ia)) && SetPol(kVf, rt, QByteArray::number(route))) {
    return true;
  }
  DelParam(kVf, adr);
  DelParam(kVf, ladr);
  DelParam(kVf, rt);
  return false;
}

namespace {

// An address entry's NA text: hex, with or without a trailing "H".
// An ADR text: hex, a last "H"/"h" dropped; False when it is no number.
bool ParseAddrNaNumber(QByteArrayView text, qint64 &v) {
  // The base is 16 with or without the letter, so "10" means 16 here, while HexOrDecimal takes the
  // same text as 10.
  if (!text.isEmpty() && (text.back() == 'H' || text.back() == 'h')) text.chop(1);
  return !text.startsWith("0x") && !text.startsWith("0X") && WholeNumber(text, 16, v);
}

// The same, an NA beyond 16 bits being none.
bool ParseAddrNa(const QByteArray &text, quint16 &na) {
  qint64 v = 0;
  if (!ParseAddrNaNumber(text, v) || v < 0 || v > 0xFFFF) return false;
  na = quint16(v);
  return true;
}

// Which address field a name is: 0 ADR, 1 LADR, 2 ROUTTAB, with its entry
// number written as AddressFieldName writes it; -1 for any other name.
int AddressFieldOf(const QByteArray &name, int &nr) {
  static constexpr std::string_view kPrefixes[] = {"ADR", "LADR", "ROUTTAB"};
  const std::string_view n(name.constData(), size_t(name.size()));
  // Every field of a record is asked about: the first letter rules out
  // most at once.
  if (n.empty() || (n[0] != 'A' && n[0] != 'L' && n[0] != 'R')) return -1;
  for (int f = 0; f < 3; ++f) {
    const std::string_view prefix = kPrefixes[f];
    // A name that begins with one prefix cannot begin with another, so every failed test after
    // this point can answer -1 at once.
    if (n.substr(0, prefix.size()) != prefix) continue;
    const size_t digits = n.size() - prefix.size();
    // The length is tested first, which keeps the look at the first digit inside the name. "ADR12"
    // gives entry 12, while "ADR", "ADR07" and "ADR123" are no address fields. Numbers reach 99,
    // so callers set their own upper limit.
    if (digits < 1 || digits > 2 || n[prefix.size()] == '0') return -1;
    nr = 0;
    for (size_t i = prefix.size(); i < n.size(); ++i) {
      if (n[i] < '0' || n[i] > '9') return -1;
      nr = nr * 10 + (n[i] - '0');
    }
    return f;
  }
  return -1;
}

}  // namespace

// Blanks at the ends are allowed. When the text is refused, na keeps the value it had.
bool ReadAddrNa(const QString &text, quint16 &na) { return ParseAddrNa(text.trimmed().toLatin1(), na); }

bool ReadOpenedNa(QStringView text, quint16 &na) {
  // Blanks after the text were read past before: they stay harmless.
  qsizetype digits = text.size();
  while (digits > 0 && text[digits - 1] == u' ') --digits;
  if (digits > 0 && (text[digits - 1] == u'H' || text[digits - 1] == u'h')) --digits;
  // Every character is checked before the conversion, so a bad text gives False and leaves na
  // untouched.
  for (qsizetype i = 0; i < digits; ++i) {
    const char16_t c = text[i].unicode();
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) return false;
  }
  // Without its "H": a short entry ("99H") is padded on the left as it is.
  na = core::Hex4ToWord(text.left(digits));
  return true;
}

bool ReadOpenedAddrEntry(TDBXML &dbf, int e, quint16 &na, quint16 &ia, quint8 &route) {
  const QByteArray n = QByteArray::number(e);
  if (!dbf.PolExist("VF", "ADR" + n)) return false;
  const qint32 iaValue = core::HexSuffixToInt(dbf.GetPol("VF", "LADR" + n));
  // An IA outside 16 bits rejects the entry, before any output is written. The route is not
  // checked this way and keeps its low 8 bits.
  if (iaValue < 0 || iaValue > 0xFFFF) return false;
  if (!ReadOpenedNa(dbf.GetPol("VF", "ADR" + n), na)) return false;
  ia = quint16(iaValue);
  route = quint8(core::HexSuffixToInt(dbf.GetPol("VF", "ROUTTAB" + n)));
  return true;
}

bool IsAddressEntryField(const QByteArray &name) {
  int nr = 0;
  return AddressFieldOf(name, nr) >= 0 && nr >= 1 && nr <= MaxStationAddrs;
}

// Each output is written as soon as its text is parsed, so after False some may already hold new
// values; use them only after True. An IA of 70000 reads as 4464.
bool TDBXML::GetSevatAddr(int addrNr, quint16 &na, quint16 &ia, quint8 &route) {
  // The texts are read at once: no copies of them out of the document. NA
  // and IA keep their low 16 bits and the route its low 8 bits, as the
  // network files of earlier versions are read.
  qint64 v = 0;
  if (!ParseAddrNaNumber(FieldView(kVf, AddressFieldName(kAdrField, addrNr)), v)) return false;
  na = quint16(v);
  if (!HexOrDecimal(FieldView(kVf, AddressFieldName(kLadrField, addrNr)), v)) return false;
  ia = quint16(v);
  if (!HexOrDecimal(FieldView(kVf, AddressFieldName(kRouteField, addrNr)), v)) return false;
  route = quint8(v);
  return true;
}

void TDBXML::GetSevatAddrs(int count, TSevatAddrRead *out) {
  if (!AktuNode) {
    // The count is clamped as in VfSevatAddrs, so out needs room for at most MaxStationAddrs
    // entries.
    for (int i = 0; i < std::clamp(count, 0, MaxStationAddrs); ++i) {
      out[i] = {};
      Message("ERR-XML 478");  // as GetSevatAddr for each
    }
    return;
  }
  RecordSevatAddrs(AktuNode, count, out);
}

void TDBXML::RecordSevatAddrs(const TXmlNode *record, int count, TSevatAddrRead *out) {
  VfSevatAddrs(record->FindDescendant(kVf), count, out);
}

void TDBXML::VfSevatAddrs(const TXmlNode *vf, int count, TSevatAddrRead *out) {
  count = std::clamp(count, 0, MaxStationAddrs);
  for (int i = 0; i < count; ++i) out[i] = {};
  // The first field of each name in the section, in the order FindField
  // searches (depth first), found in one walk.
  std::array<const TXmlNode *, 3 * MaxStationAddrs> fields{};
  const auto walk = [&](const TXmlNode &node, const auto &self) -> void {
    for (int c = 0; c < node.ChildCount(); ++c) {
      const TXmlNode *child = node.Child(c);
      int nr = 0;
      const int f = AddressFieldOf(child->Name, nr);
      // The names lie in three runs of MaxStationAddrs, so LADR3 goes to index MaxStationAddrs +
      // 2. A place already filled is kept, which makes the first of repeated fields win.
      if (f >= 0 && nr >= 1 && nr <= count && !fields[size_t(f * MaxStationAddrs + nr - 1)])
        fields[size_t(f * MaxStationAddrs + nr - 1)] = child;
      if (child->HasChildren()) self(*child, self);
    }
  };
  if (vf) walk(*vf, walk);
  const auto value = [&](int f, int i) {
    const TXmlNode *field = fields[size_t(f * MaxStationAddrs + i)];
    return field ? RecoverNP(field->Value) : QByteArray();
  };
  for (int i = 0; i < count; ++i) {
    TSevatAddrRead &a = out[i];
    // No ADR field is no entry (an empty text is no NA): most of a module's
    // entries are not there, and nothing is parsed for them.
    if (!fields[size_t(kAdrField * MaxStationAddrs + i)]) continue;
    qint64 na = 0, ia = 0, route = 0;
    // All three numbers must parse before anything is stored. A bad entry therefore stays cleared
    // as a whole, where GetSevatAddr may fill a part.
    if (!ParseAddrNaNumber(value(kAdrField, i), na) || !HexOrDecimal(value(kLadrField, i), ia) ||
        !HexOrDecimal(value(kRouteField, i), route))
      continue;
    a.NA = quint16(na);
    a.IA = quint16(ia);
    a.Route = quint8(route);
    a.Ok = true;
  }
}

// The three fields are emptied and not removed, so the entry's number stays taken and the entries
// after it are not disturbed.
bool TDBXML::DelSevatAddr(int addrNr) {
  DelParam(kVf, Numbered("ADR", addrNr));
  DelParam(kVf, Numbered("LADR", addrNr));
  DelParam(kVf, Numbered("ROUTTAB", addrNr));
  return true;
}

// Fills the holes below the highest entry that has an ADR field. With ADR1 and ADR4 present,
// entries 2 and 3 get three empty fields each, and a missing LADR1 or ROUTTAB1 is added too. True
// means that something was added.
bool TDBXML::CloseAddressGaps() {
  int last = 0;
  for (int i = MaxStationAddrs; i >= 1 && last == 0; --i)
    if (PolExist(kVf, AddressFieldName(kAdrField, i))) last = i;
  bool added = false;
  // In the assignment below SetPol stands before "|| added" on purpose: the other way round, the
  // first field added would keep all later ones from being written.
  for (int i = 1; i < last; ++i)
    for (const AddressField f : {kAdrField, kLadrField, kRouteField})
      if (!PolExist(kVf, AddressFieldName(f, i)))
        added = SetPol(kVf, AddressFieldName(f, i), QByteArray()) || added;
  return added;
}

// The result and not the number tells whether a module is given, as moduleId is 0 after a failure
// and may also be 0 after True.
bool TDBXML::GetModuleId(int &moduleId) {
  moduleId = 0;
  if (!AktuNode) {
    Message("ERR-XML 478");
    return false;
  }
  return RecordModuleId(AktuNode, moduleId);
}

bool TDBXML::RecordModuleId(const TXmlNode *record, int &moduleId) {
  return VfModuleId(record->FindDescendant(kVf), moduleId);
}

bool TDBXML::VfModuleId(const TXmlNode *vf, int &moduleId) {
  moduleId = 0;
  const TXmlNode *field = vf ? vf->FindDescendant(QByteArrayLiteral("MODUL")) : nullptr;
  const QByteArray text = field ? RecoverNP(field->Value) : QByteArray();
  if (text.isEmpty()) return false;
  qint64 v = 0;
  // A damaged record must not stop the caller: no module.
  if (!WholeNumber(text, 10, v) || v < INT_MIN || v > INT_MAX) return false;
  moduleId = int(v);
  return true;
}

// Reads up to the first character that is no digit of the base and keeps the low 16 bits: "1FH"
// gives 31 and "12x" gives 12. A text that starts with no digit gives 0.
quint16 TDBXML::ParseProtoId(const QByteArray &text) {
  if (text.isEmpty()) return 0;
  QByteArray digits = text;
  int base = 10;
  if (digits.back() == 'H' || digits.back() == 'h') {
    digits.chop(1);
    base = 16;
  }
  quint32 v = 0;
  for (char c : digits) {
    const int d = HexNibble(c);
    if (d < 0 || d >= base) break;
    v = v * quint32(base) + quint32(d);
  }
  return quint16(v);
}

// Ports up to nrCom use the COM names and the next nrEvp the EVP names, counted from 1 again. With
// 4 and 2, port 5 reads SOFTFUNKCEEVP1 and port 7 gives False. On False protoId keeps its value.
bool TDBXML::GetProtoId(int portNr, int nrCom, int nrEvp, quint16 &protoId) {
  QByteArray name;
  if (portNr <= nrCom)
    name = Numbered("SOFTFUNKCECOM", portNr);
  else if (portNr <= nrCom + nrEvp)
    name = Numbered("SOFTFUNKCEEVP", portNr - nrCom);
  else
    return false;
  QByteArray text = GetPolBytes(kVf, name);
  // VF goes first, and EX is asked only when VF has no text for the name.
  if (text.isEmpty()) text = GetPolBytes(kEx, name);
  if (text.isEmpty()) return false;
  protoId = ParseProtoId(text);
  return true;
}

bool TDBXML::ProtIdExist(const QByteArray &jmenoIdProt) {
  if (!AktuNode) {
    Message("ERR-XML 1332");
    return false;
  }
  // The field's presence is enough here, even with an empty value, whereas GetProtoId also needs a
  // text.
  return FindField(kVf, jmenoIdProt) || FindField(kEx, jmenoIdProt);
}

bool TDBXML::GetExtConf(int portNr, bool check, bool withSum, QString &ecData) {
  const QByteArray sec = Numbered("P", portNr);
  QByteArray data = GetPolBytes(sec, QByteArrayLiteral("EXTCONF"));
  // Filled before the checks, so after a failed sum the caller still gets the stored text, sum
  // included.
  ecData = QString::fromLatin1(data);
  if (data.isEmpty()) return false;
  if (check && !CheckPolHexSum(sec, QByteArrayLiteral("EXTCONF"))) return false;
  // The checksum is the last byte, so two hex digits go.
  if (!withSum) ecData.chop(2);
  return true;
}

// Appends the byte that brings the sum of all bytes to a multiple of 256: "0102" sums to 3, 256 -
// 3 is 253, and the value becomes "0102FD". Call it once, when the value is final, since a second
// call appends another byte. An empty value stays empty and gives True.
bool TDBXML::AddPolHexSum(const QByteArray &sekce, const QByteArray &s) {
  const QByteArray value = GetPolBytes(sekce, s);
  if (!AktuNode) return false;
  if (value.isEmpty()) return true;
  std::vector<quint8> bytes;
  if (!HexBytes(value, bytes)) return false;
  unsigned sum = 0;
  for (quint8 b : bytes) sum += b;
  // The outer remainder matters when the sum is already a multiple of 256: it turns 256 into 0.
  const quint8 check = quint8((256 - sum % 256) % 256);
  return SetPol(sekce, s, QByteArray(value + core::ByteToHex(check).toLatin1()));
}

bool TDBXML::CheckPolHexSum(const QByteArray &sekce, const QByteArray &s) {
  const QByteArray value = GetPolBytes(sekce, s);
  std::vector<quint8> bytes;
  // An empty value has no sum to check and fails, although AddPolHexSum accepts it.
  if (value.isEmpty() || !HexBytes(value, bytes)) return false;
  unsigned sum = 0;
  for (quint8 b : bytes) sum += b;
  return sum % 256 == 0;
}

namespace {

// "ADR7" with Prefix "ADR" gives 7; 0 for any other name or a number out of
// 1..15.
int EntryNumber(const QByteArray &name, const char *prefix) {
  const qsizetype len = qsizetype(std::strlen(prefix));
  if (!name.startsWith(prefix) || name.size() <= len) return 0;
  bool ok = false;
  const int n = name.mid(len).toInt(&ok);
  return ok && n >= 1 && n <= 15 ? n : 0;
}

// 0x8200 is what SetSevatAddr stores for an NA of 0, so it counts as no address here, like 0
// itself and 0xFFFF.
bool IsRealNa(quint16 na) { return na != 0 && na != 0x8200 && na != 0xFFFF; }

// Walks a record in document order, pairing each LADRn with the ADRn read
// before it; Visit(node, na valid) is called for every LADRn with a positive
// IA up to 65535, and Other(node) for every other element.
template <class LadrFn, class OtherFn>
void WalkRecord(TXmlNode *n, quint16 (&na)[16], LadrFn &&ladr, OtherFn &&other) {
  for (int i = 0; i < n->ChildCount(); ++i) {
    TXmlNode *c = n->Child(i);
    if (int k = EntryNumber(c->Name, "ADR")) {
      // The first four hex digits are read high byte first, so "1A2BH" gives 0x1A2B and the "H" is
      // not looked at.
      na[k] = quint16(core::HexPairToByte(QString::fromLatin1(c->Value.left(2)))) << 8 |
              core::HexPairToByte(QString::fromLatin1(c->Value.mid(2, 2)));
    } else if (int k2 = EntryNumber(c->Name, "LADR")) {
      bool ok = false;
      const int ia = c->Value.toInt(&ok);
      if (ok && ia > 0 && ia <= 65535 && IsRealNa(na[k2])) ladr(c, ia);
    } else {
      other(c);
    }
    // The same na array goes down the recursion, so an ADR read at one level also serves LADR
    // fields nested deeper after it.
    WalkRecord(c, na, ladr, other);
  }
}

}  // namespace

// Appends pocetDupl copies of record idxDupl, counted from 1, and saves the result. The copies go
// into a clone, so the open tree does not show them until the file is read again. With no stations
// or an index out of range nothing is written and the answer is True.
bool TDBXML::AddRec(int idxDupl, int pocetDupl) {
  TXmlNode *first = FirstStation();
  if (!first || idxDupl < 1 || idxDupl > Count()) return true;
  // The IA itself is the index, so 65536 places cover the highest one, 65535.
  std::vector<bool> used(65536, false);
  TXmlNode *parent = first->Parent();
  for (int i = first->IndexInParent(); i < parent->ChildCount(); ++i) {
    quint16 na[16] = {};
    WalkRecord(
        parent->Child(i), na, [&](TXmlNode *, int ia) { used[size_t(ia)] = true; }, [](TXmlNode *) {});
  }
  auto lowestFree = [&]() {
    for (int ia = 1; ia <= 65535; ++ia) {
      if (!used[size_t(ia)]) return ia;
    }
    // When every IA is taken, 1 is handed out again.
    return 1;
  };
  std::unique_ptr<TXmlDocument> doc = XML->Clone();
  const TXmlNode *tmpl = parent->Child(first->IndexInParent() + idxDupl - 1);
  TXmlNode *copyParent = doc->Root();
  // The records' parent in the copy is found by the same path as in the tree.
  std::vector<int> path;
  // Each index is put in at the front while climbing, so the path reads from the root down. For
  // records directly under the root it is empty and copyParent stays the clone's root.
  for (const TXmlNode *p = parent; p != XML->Root(); p = p->Parent())
    path.insert(path.begin(), p->IndexInParent());
  for (int idx : path) copyParent = copyParent->Child(idx);
  for (int k = 0; k < pocetDupl; ++k) {
    TXmlNode *copy = copyParent->AppendCopy(*tmpl);
    quint16 na[16] = {};
    WalkRecord(
        copy, na,
        [&](TXmlNode *node, int) {
          const int ia = lowestFree();
          // Marked at once, so the next address in this copy or in a later one gets another IA.
          used[size_t(ia)] = true;
          node->Value = QByteArray::number(ia);
        },
        [&](TXmlNode *node) {
          // The names take the lowest IA free at that moment without marking it. With 1, 2 and 4
          // in use, a name standing before the first address becomes "3", and that address then
          // takes 3 as well.
          if (node->Name == "NAZEV" || node->Name == "ZKRATKA")
            node->Value = QByteArray::number(lowestFree());
        });
  }
  QString why;
  if (SaveTree(*doc->Root(), &why)) return true;
  core::ShowError(why);
  return false;
}

}  // namespace network
