#include "params/paramimport.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "network/tdbxml.h"
#include "network/xmltree.h"
#include "params/bcstorage.h"
#include "params/compare.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramformat.h"
#include "params/paramwindowfill.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"
#include "params/stanconfdata.h"

namespace params {

namespace {

using core::Tr;

constexpr int RfSlot = 254;
constexpr int RfMaxFile = 510;
constexpr int OldRfLimit = 255;   // an .rf file below this is a raw basic block
constexpr int OldCioLimit = 224;  // a .cio file up to this is a raw basic block

TImportResult bad(QString *error, const QString &why) {
  if (error) *error = why;
  return TImportResult::Bad;
}

quint8 importModuleId() { return BasicConfigBlock[ModuleTypeIdByte - 1]; }

// A description that stopped at an error would take or give only part of
// the parameters: such a file is refused by name.
bool parFileWhole(int file, const QString &name, QString *error) {
  const TSeznamParametru *f = ParamFile(file);
  if (f && !f->Chyba) return true;
  if (error) *error = f ? ParSyntaxErrorText(f->ErrorAt) : Tr("File not found ") + name + u'.';
  return false;
}

// The module's description file, and the import masks of its parameters
// refreshed from it (the grids leave the same masks).
bool moduleFile(int &file, QString *error) {
  QString name;
  if (!FindOrLoadModuleParFile(ModuleParFile, name, importModuleId(), file, true)) {
    if (error) *error = Tr("File not found ") + name + u'.';
    return false;
  }
  if (!parFileWhole(file, name, error)) return false;
  QList<TGridRow> rows;
  return CollectWindowRows(0, file, rows);
}

bool basicByteAllowed(int p, TRfKind kind) {
  const TFillRecords &rec = FillRecords();
  if (p < 1 || p > BasicConfigBlockSize || rec.BasicPosImport[size_t(p)] == 0) return false;
  const quint8 window = rec.BasicPosWindow[size_t(p)];
  return kind == TRfKind::Basic ? window < oCIO : window == oCIO;
}

int slotOf(int len) { return qMax(RfSlot, len + 3); }

// The serial port header: the id and the seven line bytes; an Ethernet
// port's is the id alone.
int headerLength(int port) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  return port <= com ? 9 : 2;
}

bool portExists(int port, QString *error) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  bool ext = false;
  if (port < 1 || port > com + eth || port > PortConfigBlockCount || GetPortProtocolPos(port, ext) == 0) {
    if (error) *error = Tr("The station has no port ") + QString::number(port) + u'.';
    return false;
  }
  return true;
}

// The header bytes at the port's protocol id position.
quint8 *headerAt(int port) {
  bool ext = false;
  const int pos = GetPortProtocolPos(port, ext);
  return (ext ? ExtendedConfigBlock : BasicConfigBlock).data() + (pos - 1);
}

// A value a file stores outside its limits is taken as stored, as the
// network file's values are: a round trip through a file changes nothing.
class StoredValuesUnchecked {
 public:
  StoredValuesUnchecked() : kept_(core::ProgramSwitches.TestFormatu) {
    core::ProgramSwitches.TestFormatu = false;
  }
  ~StoredValuesUnchecked() { core::ProgramSwitches.TestFormatu = kept_; }
  StoredValuesUnchecked(const StoredValuesUnchecked &) = delete;
  StoredValuesUnchecked &operator=(const StoredValuesUnchecked &) = delete;

 private:
  bool kept_;
};

bool openXml(network::TDBXML &db, const QString &fileName, QString *error) {
  db.SetTableName(fileName);
  db.ZipFileEn(false);
  // The caller's message says why, naming the file for what it is.
  QString why;
  if (!db.Open(&why) || db.Count() == 0) {
    if (error)
      *error = Tr("File ") + QFileInfo(fileName).fileName() + Tr(" is not a configuration file.") +
               (why.isEmpty() ? QString() : u' ' + why);
    return false;
  }
  db.First();
  return true;
}

// A one-record file built in memory; saveXml writes it.
bool newXml(network::TDBXML &db) {
  db.ZipFileEn(false);
  db.SetActive(true);
  db.Add();
  db.First();
  return db.Active();
}

// A file of that name is replaced only once the new one is written in full.
bool saveXml(const network::TDBXML &db, const QString &fileName, QString *error) {
  QString why;
  if (core::WriteFileSafely(fileName, network::WriteXmlText(*db.Root(), true), &why, true)) return true;
  if (error) *error = Tr("File ") + fileName + Tr(" cannot be written: ") + why;
  return false;
}

// Section names listed as "<section>.<name>" written as fields of Section.
void writeList(network::TDBXML &db, const QByteArray &section, const TCompareList &list,
               const QSet<QString> &skip = {}) {
  for (int i = 0; i < list.Names.size(); ++i) {
    QString before, after;
    core::SplitAtDot(list.Names[i], before, after);
    if (after.isEmpty() || skip.contains(after)) continue;
    db.SetPol(section, after.toLatin1(), list.Values[i]);
  }
}

// The names of the module file's parameters of Block outside Window (or
// inside it, when Inside).
QSet<QString> namesOfWindow(int file, TOdkudBuf block, TOknoPar window, bool inside) {
  QSet<QString> names;
  if (const TSeznamParametru *f = ParamFile(file))
    for (const TEditPar &p : f->Par)
      if (p.OdkudBuf == block && ((p.okno == window) == inside)) names.insert(p.JmenoPar);
  return names;
}

// Puts the defaults of one description back into its bytes (masked bits only).
void copyDefault(const TEditPar &par, const TConfigBlockBytes &defaults, TConfigBlockBytes &block) {
  for (int p = par.Pozice; p < par.Pozice + par.Delka && p <= BasicConfigBlockSize; ++p) {
    if (p < 1) continue;
    const quint8 mask = par.BitMaska;
    quint8 &b = block[size_t(p - 1)];
    b = quint8((b & ~mask) | (defaults[size_t(p - 1)] & mask));
  }
}

// Whether Db holds a value of the parameter: a field, and an empty one only
// for a kind whose empty text is a value (an empty number field is no
// number, and the parameter takes its default).
bool fileValue(network::TDBXML &db, const QByteArray &section, const QByteArray &name, const TEditPar &par) {
  return db.PolExist(section, name) &&
         (par.EmptyTextIsValue() || !db.GetPol(section, name).trimmed().isEmpty());
}

// Section VF or EX of Db into its block; parameters of the factory window
// and block configuration items are left alone, and with Only set every
// parameter outside that window too.
void loadVfExSection(network::TDBXML &db, const QByteArray &section, int file, TOdkudBuf block,
                     const TConfigBlockBytes &defaults, QStringList *missing, int only = -1) {
  const TSeznamParametru *f = ParamFile(file);
  if (!f) return;
  for (const TEditPar &par : f->Par) {
    if (par.OdkudBuf != block || par.LabelNode != 0 || par.IsBlockConfig() || par.okno == oVyr) continue;
    if (only >= 0 && par.okno != only) continue;
    const QByteArray name = par.JmenoPar.toLatin1();
    if (fileValue(db, section, name, par)) {
      SetParamFromText(par, file, db.GetPol(section, name));
    } else {
      copyDefault(par, defaults, block == bufE ? ExtendedConfigBlock : BasicConfigBlock);
      if (missing) *missing << QString::fromLatin1(section) + u':' + par.JmenoPar;
    }
  }
}

// Both blocks with every description's default, the image left as it was;
// false when the description cannot give them.
bool blockDefaults(TConfigBlockBytes &basic, TConfigBlockBytes &extended, QString *error) {
  const TImageSnapshot keep = TakeImageSnapshot();
  int last = 0;
  const bool ok = FillBlockDefaults(bufModem, last, false) && FillBlockDefaults(bufE, last, false);
  basic = BasicConfigBlock;
  extended = ExtendedConfigBlock;
  RestoreImageSnapshot(keep);
  if (!ok && error)
    *error = Tr("The defaults of the station's parameters cannot be read; nothing was imported.");
  return ok;
}

// Takes the records (or the raw bytes) of an .rf/.cio file into the
// blocks. Nothing is changed unless the whole file is acceptable.
TImportResult takeRf(const QByteArray &file, TRfKind kind, QString *error) {
  if (file.isEmpty() || file.size() > RfMaxFile)
    return bad(error, Tr("The file has ") + QString::number(file.size()) +
                          Tr(" bytes; a configuration file has 1 to 510."));
  int moduleFileIndex = 0;
  if (!moduleFile(moduleFileIndex, error)) return TImportResult::Bad;
  const int rawLimit = kind == TRfKind::Basic ? OldRfLimit - 1 : OldCioLimit;
  // A basic block too short to hold the module id is of no known station:
  // taken, it would cut the block to its few bytes.
  const auto moduleOk = [&](const QByteArray &basic) {
    if (kind == TRfKind::Cio) return true;
    return basic.size() >= ModuleTypeIdByte && ModuleIdMatches(quint8(basic[ModuleTypeIdByte - 1]));
  };
  const auto refuse = [error] {
    if (error)
      *error = Tr("Station in imported file differentiates from actual parameters. Import is not possible?");
    return TImportResult::ModuleDiffers;
  };
  if (file.size() <= rawLimit) {
    if (!moduleOk(file)) return refuse();
    for (int p = 1; p <= file.size(); ++p)
      if (basicByteAllowed(p, kind)) BasicConfigBlock[size_t(p - 1)] = quint8(file[p - 1]);
    if (kind == TRfKind::Basic) StationImage.BasicLength = quint16(file.size());
    return TImportResult::Imported;
  }
  QByteArray basic, extended;
  if (!UnpackRfRecord(file, 0, basic))
    return bad(error, Tr("The basic configuration record of the file is damaged."));
  if (!moduleOk(basic)) return refuse();
  const int second = basic.size() < 252 ? RfSlot : basic.size() + 3;
  // A file that ends within the first record's slot holds no second record.
  const bool hasSecond = file.size() > qMax(second, OldRfLimit);
  if (hasSecond && !UnpackRfRecord(file, second, extended))
    return bad(error, Tr("The extended configuration record of the file is damaged."));
  for (int p = 1; p <= basic.size(); ++p)
    if (basicByteAllowed(p, kind)) BasicConfigBlock[size_t(p - 1)] = quint8(basic[p - 1]);
  for (int p = 1; p <= extended.size(); ++p)
    if (kind == TRfKind::Basic || FillRecords().ExtPosWindow[size_t(p)] == oCIO)
      ExtendedConfigBlock[size_t(p - 1)] = quint8(extended[p - 1]);
  return TImportResult::Imported;
}

TImportResult takeScc(int port, const QByteArray &file, QString *error) {
  if (!portExists(port, error)) return TImportResult::Bad;
  const int h = headerLength(port);
  if (file.size() < h + 1 || file.size() > 309)
    return bad(error, Tr("The file has ") + QString::number(file.size()) +
                          Tr(" bytes; a port configuration file has ") + QString::number(h + 1) +
                          Tr(" to 309."));
  if (file.size() - h > PortConfigBlockSize)
    return bad(error, Tr("The port configuration in the file is too long."));
  std::copy(file.begin(), file.begin() + h, headerAt(port));
  auto &block = PortConfigBlocks[size_t(port - 1)];
  block.fill(0);
  std::copy(file.begin() + h, file.end(), block.begin());
  StationImage.PortLength[size_t(port)] = quint16(file.size() - h);
  return TImportResult::Imported;
}

// "SOFTFUNKCECOM<n>" or "SOFTFUNKCEEVP<k>" of EcDbf's "VF".
QByteArray protocolKey(int port) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  return port <= com ? "SOFTFUNKCECOM" + QByteArray::number(port)
                     : "SOFTFUNKCEEVP" + QByteArray::number(port - com);
}

}  // namespace

bool ModuleIdMatches(quint8 id) {
  const int entry = FindModuleEntry(importModuleId());
  return entry > 0 && ModuleTable[size_t(entry - 1)].HasId(id);
}

QByteArray PackRfRecord(const TConfigBlockBytes &block, int len) {
  QByteArray r;
  len = qBound(0, len, 255);
  r.append(char(0xAA));
  r.append(char(len));
  r.append(reinterpret_cast<const char *>(block.data()), len);
  quint8 sum = 0;
  for (char c : std::as_const(r)) sum = quint8(sum + quint8(c));
  r.append(char(quint8(-sum)));
  return r;
}

bool UnpackRfRecord(const QByteArray &file, int offset, QByteArray &data) {
  if (offset < 0 || offset + 3 > file.size() || quint8(file[offset]) != 0xAA) return false;
  const int len = quint8(file[offset + 1]);
  if (offset + len + 3 > file.size()) return false;
  quint8 sum = 0;
  for (int i = offset; i < offset + len + 3; ++i) sum = quint8(sum + quint8(file[i]));
  if (sum != 0) return false;
  data = file.mid(offset + 2, len);
  return true;
}

bool BuildRfFile(QByteArray &out, QString *error) {
  const int l1 = StationImage.BasicLength, l2 = StationImage.ExtendedLength;
  if (l1 > 255 || l2 > 255) {
    if (error) *error = Tr("The configuration is too long for this file format; use the XML form.");
    return false;
  }
  out = PackRfRecord(BasicConfigBlock, l1);
  out.append(QByteArray(slotOf(l1) - out.size(), '\0'));
  QByteArray ext = PackRfRecord(ExtendedConfigBlock, l2);
  ext.append(QByteArray(slotOf(l2) - ext.size(), '\0'));
  out += ext;
  return true;
}

TImportResult ImportRfBytes(const QByteArray &file, TRfKind kind, QString *error) {
  return takeRf(file, kind, error);
}

bool BuildSccFile(int port, QByteArray &out, QString *error) {
  if (!portExists(port, error)) return false;
  const int h = headerLength(port);
  out = QByteArray(reinterpret_cast<const char *>(headerAt(port)), h);
  const int len = qMin<int>(StationImage.PortLength[size_t(port)], PortConfigBlockSize);
  out.append(reinterpret_cast<const char *>(PortConfigBlocks[size_t(port - 1)].data()), len);
  return true;
}

int SccMinSize(int port) { return headerLength(port) + 1; }

TImportResult ImportSccBytes(int port, const QByteArray &file, QString *error) {
  const TImportResult r = takeScc(port, file, error);
  if (r == TImportResult::Imported) TakeBlocksAsRead();
  return r;
}

bool ExportVfExXml(const QString &fileName, QString *error) {
  int file = 0;
  if (!moduleFile(file, error)) return false;
  network::TDBXML db;
  if (!newXml(db)) {
    if (error) *error = db.LastError();
    return false;
  }
  TCompareList list;
  ListVfParams(StationImage.BasicLength, list);
  writeList(db, "VF", list, namesOfWindow(file, bufModem, oVyr, true));
  ListExParams(StationImage.ExtendedLength, list);
  writeList(db, "EX", list, namesOfWindow(file, bufE, oVyr, true));
  return saveXml(db, fileName, error);
}

// The "VF" and "EX" sections of a one-record file into the blocks (Only as
// for loadVfExSection); False with Error when the file holds neither.
static bool loadVfExFile(network::TDBXML &db, const QString &fileName, int &file, const QString &what,
                         int only, QStringList *missing, QString *error) {
  if (!moduleFile(file, error)) return false;
  if (!openXml(db, fileName, error)) return false;
  if (!db.PolExist("VF", "DELKA") && !db.PolExist("EX", "DELKA")) {
    bad(error, Tr("File ") + QFileInfo(fileName).fileName() + what);
    return false;
  }
  TConfigBlockBytes basicDefaults{}, extDefaults{};
  if (!blockDefaults(basicDefaults, extDefaults, error)) return false;
  const quint8 section = ParamSection;
  ParamSection = 0;
  {
    const StoredValuesUnchecked unchecked;
    loadVfExSection(db, "VF", file, bufModem, basicDefaults, missing, only);
    loadVfExSection(db, "EX", file, bufE, extDefaults, missing, only);
  }
  ParamSection = section;
  DecodeAddrTable();
  return true;
}

TImportResult ImportVfExXml(const QString &fileName, QStringList *missing, QString *error) {
  int file = 0;
  network::TDBXML db;
  if (!loadVfExFile(db, fileName, file, Tr(" holds no basic configuration."), -1, missing, error))
    return TImportResult::Bad;
  return TImportResult::Imported;
}

bool ExportPortXml(int port, const QString &fileName, network::TDBXML *ecDbf, QString *error) {
  if (!portExists(port, error)) return false;
  // Listed by part of its description, the port would lose the rest.
  QString path, protocol;
  int protoFile = 0;
  if (FindPortProtocolFile(port, path, protocol) && FindOrLoadParFile(path, ProtoParFile, protoFile) &&
      !parFileWhole(protoFile, path, error))
    return false;
  network::TDBXML db;
  if (!newXml(db)) {
    if (error) *error = db.LastError();
    return false;
  }
  TCompareList list;
  ListPortParams(port, StationImage.PortLength[size_t(port)], list);
  const QByteArray section = "P" + QByteArray::number(port);
  writeList(db, section, list);
  // The id as the editor's extended configuration database holds it, else
  // as the block does.
  bool ok = false;
  int id = ecDbf ? ecDbf->GetPol("VF", protocolKey(port)).trimmed().toInt(&ok) : 0;
  if (!ok) id = GetPortProtocolId(port);
  db.SetPol("VF", "IDPROT", QStringLiteral("%1H").arg(id & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper());
  if (ecDbf) {
    const QString ext = ecDbf->GetPol(section, "EXTCONF").trimmed();
    if (!ext.isEmpty()) db.SetPol(section, "EXTCONF", ext);
  }
  return saveXml(db, fileName, error);
}

TImportResult ImportPortXml(int port, const QString &fileName, network::TDBXML *ecDbf, QStringList *missing,
                            QString *error) {
  if (!portExists(port, error)) return TImportResult::Bad;
  network::TDBXML db;
  if (!openXml(db, fileName, error)) return TImportResult::Bad;
  const QByteArray section = "P" + QByteArray::number(port);
  db.RenSekce(PortConfigBlockCount, section);
  const qint32 id =
      db.PolExist("VF", "IDPROT") ? core::HexSuffixToInt(db.GetPol("VF", "IDPROT").trimmed()) : 0;
  if (id < 0 || id > 0xFFFF)
    return bad(error, Tr("File ") + QFileInfo(fileName).fileName() + Tr(" holds no valid protocol id."));
  const TImageSnapshot keep = TakeImageSnapshot();
  quint8 *header = headerAt(port);
  header[0] = quint8(id >> 8);
  header[1] = quint8(id);
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  QString path, name;
  int file = 0;
  if (!FindPortProtocolFile(port, path, name)) {
    RestoreImageSnapshot(keep);
    return bad(error, Tr("File not found ") + QStringLiteral("LISTCOM.PAR") + u'.');
  }
  if (!FindOrLoadParFile(path, ProtoParFile, file)) {
    RestoreImageSnapshot(keep);
    // A description that is not there is named, so that it can be put back.
    return bad(error, QFileInfo(path).size() > 0 ? Tr("Protocol file not found.")
                                                 : Tr("File not found ") + QFileInfo(path).fileName() + u'.');
  }
  if (!parFileWhole(file, path, error)) {
    RestoreImageSnapshot(keep);
    return TImportResult::Bad;
  }
  const quint8 oldSection = ParamSection;
  PortConfigBlocks[size_t(port - 1)].fill(0);
  int lastPos = 0;
  ParamSection = port > com ? 10 : quint8(port);
  if (!FillPortProtocolDefaults(port, lastPos, false)) {
    ParamSection = oldSection;
    RestoreImageSnapshot(keep);
    return bad(error, Tr("Protocol file not found."));
  }
  ParamSection = port > com ? 10 : quint8(port);
  StationImage.CurrentPort = quint8(port);
  const StoredValuesUnchecked unchecked;
  for (const TEditPar &par : ParamFile(file)->Par) {
    if (par.OdkudBuf != bufCom || par.LabelNode != 0 || par.IsBlockConfig()) continue;
    const QByteArray field = par.JmenoPar.toLatin1();
    if (fileValue(db, section, field, par))
      SetParamFromText(par, file, db.GetPol(section, field));
    else if (missing)
      *missing << QString::fromLatin1(section) + u':' + par.JmenoPar;
  }
  ParamSection = oldSection;
  StationImage.PortLength[size_t(port)] = quint16(lastPos);
  if (ecDbf) {
    ecDbf->SetPol("VF", "MODUL", QString::number(importModuleId()));
    ecDbf->SetPol("VF", protocolKey(port), QString::number(GetPortProtocolId(port)));
    const QString ext = db.GetPol(section, "EXTCONF").trimmed();
    if (!ext.isEmpty()) ecDbf->SetPol(section, "EXTCONF", ext);
  }
  TakeBlocksAsRead();
  return TImportResult::Imported;
}

// Whether a field is one of the pairs of the parameter Name (its name and a
// value suffix such as "_M1_S2").
static bool FieldOfParam(const QString &field, const QString &name) {
  const QString f = field.trimmed().toUpper(), n = name.toUpper();
  if (!f.startsWith(n)) return false;
  const QString rest = f.mid(n.size());
  QString suffix;
  TPostfixDesc desc;
  return rest.isEmpty() || (ParsePostfix(rest, suffix, desc) && suffix == rest);
}

// The editor's block of an Ethernet row: the one of the row's type and
// instance, else the first of its type; -1 when there is none.
static int ethBlock(const TEditPar &row) {
  int first = -1;
  for (size_t i = 0; i < BcInfo.DataBC.size(); ++i) {
    const TStanConfData &d = BcInfo.DataBC[i];
    if (d.BcType() != row.BcType) continue;
    if (d.BcMainId() == row.BcMainId) return int(i);
    if (first < 0) first = int(i);
  }
  return first;
}

bool ExportEthXml(const QString &fileName, QString *error) {
  int file = 0;
  if (!moduleFile(file, error)) return false;
  network::TDBXML db;
  if (!newXml(db)) {
    if (error) *error = db.LastError();
    return false;
  }
  db.SetPol("VF", "MODUL", QString::number(importModuleId()));
  TCompareList list;
  ListVfParams(StationImage.BasicLength, list);
  QSet<QString> skip = namesOfWindow(file, bufModem, oETH0, false);
  skip.remove(QStringLiteral("DELKA"));
  writeList(db, "VF", list, skip);
  ListExParams(StationImage.ExtendedLength, list);
  skip = namesOfWindow(file, bufE, oETH0, false);
  skip.remove(QStringLiteral("DELKA"));
  writeList(db, "EX", list, skip);
  // The Ethernet block configurations of the Ethernet page's rows at the
  // parameter level it shows, stored as the network record stores them:
  // every value a field, an empty one too.
  const TSeznamParametru *f = ParamFile(file);
  for (const TEditPar &row : f->Par) {
    if (!row.IsBlockConfig() || !IsWindowRow(row, 3)) continue;
    if (const int i = ethBlock(row); i >= 0) {
      TStanConfData &d = BcInfo.DataBC[size_t(i)];
      if (d.Framed()) d.CutOffFrame();
      StoreBcBlock(db, d, i < int(BcInfo.IdxRam.size()) ? BcInfo.IdxRam[size_t(i)] : file);
      d.AddFrame();
    }
  }
  return saveXml(db, fileName, error);
}

TImportResult ImportEthXml(const QString &fileName, QStringList *missing, QString *error,
                           QStringList *notTaken) {
  int file = 0;
  network::TDBXML db;
  if (!loadVfExFile(db, fileName, file, Tr(" holds no Ethernet configuration."), oETH0, missing, error))
    return TImportResult::Bad;
  const auto leave = [notTaken](const TEditPar &row, const QString &why) {
    if (notTaken) *notTaken << BcBlockName(row) + QStringLiteral(": ") + why;
  };
  // Only the block configurations of the rows the Ethernet page shows at
  // the parameter level set; a hidden one keeps its values.
  const TSeznamParametru *f = ParamFile(file);
  for (const TEditPar &row : f->Par) {
    if (!row.IsBlockConfig() || !IsWindowRow(row, 3)) continue;
    if (const int i = ethBlock(row); i >= 0) {
      TStanConfData &d = BcInfo.DataBC[size_t(i)];
      const int mpf = i < int(BcInfo.IdxRam.size()) ? BcInfo.IdxRam[size_t(i)] : file;
      // A file stored with the marker holds the block whole: it takes the
      // file's values and nothing else, or, when they do not all fit, none.
      TStanConfData fromFile;
      fromFile.SetBcType(d.BcType());
      fromFile.SetBcMainId(d.BcMainId());
      fromFile.SetBcSubsId(d.BcSubsId());
      QString problem;
      if (LoadMarkedBcBlock(db, fromFile, mpf, &problem)) {
        if (problem.isEmpty() && fromFile.IsConsistent()) {
          d = fromFile;
          d.AddFrame();
        } else {
          leave(row, problem.isEmpty() ? BcRefusedText({}) : problem);
        }
        continue;
      }
      if (d.Framed()) d.CutOffFrame();
      if (d.AssignPar(mpf, false)) {
        // The fields the export wrote: the block's own section, each
        // parameter under its name with the value's suffix.
        QString sec;
        d.GetDbSecName(sec);
        QStringList names, values;
        db.VyberSeznam(sec.toLatin1(), names, values);
        for (const TEditPar &p : ParamFile(mpf)->Par) {
          if (p.BcType != row.BcType || p.Funkce != 0) continue;
          QStringList pairs;
          for (qsizetype k = 0; k < names.size(); ++k)
            if (FieldOfParam(names[k], p.JmenoPar)) pairs << names[k].trimmed() + u'=' + values[k].trimmed();
          if (pairs.isEmpty()) pairs << p.JmenoPar + u'=' + db.GetPol("VF", p.JmenoPar.toLatin1()).trimmed();
          d.SetParam1(p.JmenoPar, true, &pairs);
        }
      }
      d.AddFrame();
    }
  }
  return TImportResult::Imported;
}

TImportResult LoadBasicSelective(const QByteArray &file, QStringList &values, QString *error) {
  values.clear();
  const TImageSnapshot keep = TakeImageSnapshot();
  const TImportResult r = takeRf(file, TRfKind::Basic, error);
  if (r != TImportResult::Imported) {
    RestoreImageSnapshot(keep);
    return r;
  }
  int moduleFileIndex = 0;
  QList<TGridRow> rows;
  if (moduleFile(moduleFileIndex, error) && CollectWindowRows(0, moduleFileIndex, rows))
    for (const TGridRow &row : std::as_const(rows)) values << (row.IsLabel ? QString() : row.Value);
  // The old raw form sets the basic length; everything else goes back.
  const quint16 basicLength = StationImage.BasicLength;
  RestoreImageSnapshot(keep);
  StationImage.BasicLength = basicLength;
  return TImportResult::Imported;
}

TImportResult LoadPortSelective(int port, const QByteArray &file, QStringList &values, QString *error) {
  values.clear();
  const TPortConfigBlocks ports = PortConfigBlocks;
  const TImportResult r = takeScc(port, file, error);
  if (r != TImportResult::Imported) return r;
  TakeBlocksAsRead();
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  QString path, name;
  QList<TGridRow> rows;
  const quint8 section = ParamSection;
  // The rows read the block of the current port: this one, whatever page
  // was filled last.
  ParamSection = port > com ? 10 : quint8(port);
  StationImage.CurrentPort = quint8(port);
  if (FindPortProtocolFile(port, path, name) && CollectComPortRows(port, path, name, false, port > com, rows))
    for (const TGridRow &row : std::as_const(rows)) values << (row.IsLabel ? QString() : row.Value);
  ParamSection = section;
  // The protocol header, the length and the reference copies stay as the
  // file gave them; the port blocks go back.
  PortConfigBlocks = ports;
  return TImportResult::Imported;
}

bool ReadImportFile(const QString &path, qint64 minSize, qint64 maxSize, QByteArray &bytes, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = Tr("File ") + path + Tr(" cannot be read: ") + f.errorString();
    return false;
  }
  const qint64 size = f.size();
  if (size < minSize || size > maxSize) {
    if (error)
      *error = Tr("File ") + QFileInfo(path).fileName() + Tr(" has ") + QString::number(size) +
               Tr(" bytes; ") + QString::number(minSize) + u'-' + QString::number(maxSize) +
               Tr(" are expected.");
    return false;
  }
  bytes = f.read(maxSize);
  return true;
}

}  // namespace params
