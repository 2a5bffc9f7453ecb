#include "params/bcstorage.h"

#include <QSet>
#include <QStringList>
#include <set>

#include "core/converterror.h"
#include "core/dialoghost.h"
#include "core/fileutils.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/moduletable.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"

namespace params {

namespace {
QByteArray B(const QString &s) { return s.toLatin1(); }
using core::Tr;

// A value, list item or structure field of a block configuration. A save
// empties the fields of values a block no longer holds (the record keeps
// no way to remove a field): an empty one is not there.
bool held(network::TDBXML &db, const QByteArray &section, const QByteArray &name) {
  return db.PolExist(section, name) && !db.GetPol(section, name).isEmpty();
}
}  // namespace

void ClearBcInfo(TInfoBC &info) {
  info.DataBC.clear();
  info.IdxRam.clear();
}

void AddBcBlock(TInfoBC &info) {
  info.DataBC.emplace_back();
  info.IdxRam.push_back(0);
}

bool BcStructureInDb(network::TDBXML &db, const QByteArray &section, int fileIdx, quint16 bcType, int s) {
  const TSeznamParametru *file = ParamFile(fileIdx);
  if (!file) return false;
  const QByteArray suffix = "_S" + QByteArray::number(s);
  for (const TEditPar &p : file->Par) {
    if (p.BcType != bcType) continue;
    const QByteArray name = B(p.JmenoPar) + suffix;
    if (held(db, section, name) || held(db, section, name + "_O1")) return true;
  }
  return false;
}

void LoadBcFromDb(TInfoBC &info) { LoadBcFromDb(info, network::Dbf1); }

namespace {
// "<port> <type> <main id> <file> <name>[ S][ O]", ordered as text and
// kept once.
struct TBcLine {
  int port = 0, type = 0, mainId = 0, file = 0;
  QString name;
  bool s = false, o = false;
};

TBcLine parseLine(const QString &line) {
  const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
  TBcLine l;
  if (w.size() < 5) return l;
  l.port = w[0].toInt();
  l.type = w[1].toInt();
  l.mainId = w[2].toInt();
  l.file = w[3].toInt();
  l.name = w[4];
  for (int i = 5; i < w.size(); ++i) {
    if (w[i].startsWith(u'S')) l.s = true;
    if (w[i].startsWith(u'O')) l.o = true;
  }
  return l;
}
}  // namespace

void LoadBcFromDb(TInfoBC &info, network::TDBXML &db) {
  ClearBcInfo(info);
  info.PocetHotovychBc = 0;
  info.CelkemBCKonfiguraci = 0;
  std::set<QString> lines;

  QString moduleFile;
  int moduleIdx = 0;
  if (!FindOrLoadModuleParFile(ModuleParFile, moduleFile, BasicConfigBlock[ModuleTypeIdByte - 1], moduleIdx,
                               true)) {
    core::ShowFileNotFound(moduleFile);
    return;
  }
  for (const TEditPar &p : ParamFile(moduleIdx)->Par) {
    if (p.BcSubsId != 0 || p.BcType == 0xFFFF || p.Funkce != 0 || p.StructNode != 0) continue;
    const QByteArray name = B(p.JmenoPar);
    QString line =
        QStringLiteral("0 %1 %2 %3 %4").arg(p.BcType).arg(p.BcMainId).arg(moduleIdx).arg(p.JmenoPar);
    // A member of a structure is stored once per instance, a list once per
    // value: the record holds the parameter when it holds its first one.
    if (p.StructRef >= 1) {
      if (!held(db, "VF", name + "_S1") && !held(db, "VF", name + "_S1_O1")) continue;
      line += QStringLiteral(" S");
      if (p.BcItemNr == 0) line += QStringLiteral(" O");
    } else if (!db.PolExist("VF", name) && !held(db, "VF", name + "_O1")) {
      continue;
    }
    lines.insert(line);
  }

  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int n = 1; n <= qMin(com + eth, PortConfigBlockCount); ++n) {
    if (StationImage.PortLength[size_t(n)] == 0) continue;
    QString path, name;
    int fileIdx = 0;
    if (!FindPortProtocolFile(n, path, name) || !core::FileHasData(path) ||
        !FindOrLoadParFile(path, ProtoParFile, fileIdx)) {
      core::ShowInfo(Tr("Protocol file not found."));
      continue;
    }
    TSeznamParametru *file = ParamFile(fileIdx);
    if (file->Chyba) {
      core::ShowParSyntaxError(file->ErrorAt);
      continue;
    }
    for (TEditPar &p : file->Par) {
      if (p.BcType == 0xFFFF || p.Funkce != 0) continue;
      // Later operations rely on the loaded descriptions knowing their port.
      p.BcSubsId = quint16(n);
      if (p.StructNode != 0) continue;
      QString line =
          QStringLiteral("%1 %2 %3 %4 %5").arg(n).arg(p.BcType).arg(p.BcMainId).arg(fileIdx).arg(p.JmenoPar);
      if (p.StructRef >= 1) line += QStringLiteral(" S");
      if (p.BcItemNr == 0) line += QStringLiteral(" O");
      lines.insert(line);
    }
  }

  int prevType = 0, prevPort = 255, prevMainId = -1;
  for (const QString &text : lines) {
    const TBcLine l = parseLine(text);
    if (l.name.isEmpty()) continue;
    // Each instance of a type is a block of its own: the values of a
    // further instance would not fit the block of the first.
    if (l.type != prevType || l.port != prevPort || l.mainId != prevMainId) {
      AddBcBlock(info);
      TStanConfData &d = info.DataBC.back();
      d.SetBcMainId(quint16(l.mainId));
      d.SetBcSubsId(quint16(l.port));
      d.SetBcType(quint16(l.type));
      d.PreassignPar(l.file, true);
      info.IdxRam[size_t(info.PocetHotovychBc)] = l.file;
      ++info.PocetHotovychBc;
      ++info.CelkemBCKonfiguraci;
      prevType = l.type;
      prevPort = l.port;
      prevMainId = l.mainId;
    }
    TStanConfData &block = info.DataBC.back();
    const QByteArray section = l.port > 0 ? "P" + QByteArray::number(l.port) : QByteArray("VF");
    const QByteArray name = B(l.name);
    QStringList pairs{QString()};
    if (!l.s && !held(db, section, name) && held(db, section, name + "_O1")) {
      // A list of values, one field each.
      pairs.clear();
      for (int k = 1;; ++k) {
        const QByteArray key = name + "_O" + QByteArray::number(k);
        if (!held(db, section, key)) break;
        pairs << QString::fromLatin1(key) + u'=' + db.GetPol(section, key);
      }
      block.SetParam1(l.name, true, &pairs);
    } else if (!l.s) {
      pairs[0] = l.name + u'=' + db.GetPol(section, name);
      block.SetParam1(l.name, true, &pairs);
    } else if (!l.o) {
      for (int s = 1;; ++s) {
        const QByteArray key = name + "_S" + QByteArray::number(s);
        if (!held(db, section, key)) break;
        pairs[0] = QString::fromLatin1(key) + u'=' + db.GetPol(section, key);
        // Only the first structure clears the parameter's values: clearing
        // again would drop the structures set before it.
        if (!block.SetParam1(l.name, s == 1, &pairs)) core::ShowInfo(QStringLiteral("ErrBC"));
      }
    } else {
      pairs.clear();
      int s = 1, k = 1;
      for (;;) {
        const QByteArray key = name + "_S" + QByteArray::number(s) + "_O" + QByteArray::number(k);
        if (held(db, section, key)) {
          pairs << QString::fromLatin1(key) + u'=' + db.GetPol(section, key);
          ++k;
        } else {
          k = 1;
          ++s;
          if (!BcStructureInDb(db, section, l.file, quint16(l.type), s)) break;
        }
      }
      if (!pairs.isEmpty() && !block.SetParam1(l.name, true, &pairs)) core::ShowInfo(QStringLiteral("ErrBC"));
    }
  }
  for (TStanConfData &d : info.DataBC) d.AddFrame();
}

void SaveBcToDb() { SaveBcToDb(network::Dbf1); }

void SaveBcToDb(network::TDBXML &db) {
  for (size_t i = 0; i < BcInfo.DataBC.size(); ++i) {
    TStanConfData &d = BcInfo.DataBC[i];
    if (d.Framed()) d.CutOffFrame();
    const int file = BcInfo.IdxRam[i];
    const bool parsed = d.AssignPar(file, false);
    const QByteArray section =
        (d.BcSubsId() & 0xFF) != 0 ? "P" + QByteArray::number(d.BcSubsId()) : QByteArray("VF");
    const TSeznamParametru *f = ParamFile(file);
    QSet<QString> written;
    if (f)
      for (const TEditPar &p : f->Par) {
        if (p.BcType != d.BcType() || p.Funkce != 0) continue;
        QStringList pairs;
        d.GetParam1(p.JmenoPar, false, pairs);
        for (const QString &line : pairs) {
          QString name, value;
          SplitNameValue(line, name, value);
          if (name.isEmpty()) continue;
          db.SetPol(section, B(name), value);
          written.insert(name);
        }
      }
    // A value, list item or structure the block no longer holds is emptied
    // in the record: else the next load would bring it back. Only a block
    // that was read whole can tell.
    if (f && parsed) {
      QStringList names, values;
      db.VyberSeznam(section, names, values);
      for (int n = 0; n < names.size(); ++n) {
        const QString &name = names[n];
        if (written.contains(name) || values[n].isEmpty()) continue;
        for (const TEditPar &p : f->Par) {
          if (p.BcType != d.BcType() || p.BcMainId != d.BcMainId() || p.Funkce != 0) continue;
          if (name == p.JmenoPar || name.startsWith(p.JmenoPar + QStringLiteral("_S")) ||
              name.startsWith(p.JmenoPar + QStringLiteral("_O"))) {
            db.DelParam(section, B(name));
            break;
          }
        }
      }
    }
    d.AddFrame();
  }
}

void SplitNameValue(const QString &line, QString &name, QString &value) {
  const int at = line.indexOf(u'=');
  if (at < 0) {
    name.clear();
    return;
  }
  name = line.left(at).trimmed();
  value = line.mid(at + 1).trimmed();
}

void PutByte(core::Pole2048 &request, quint16 &pos, quint8 value) {
  if (pos + 1 >= int(request.size()))
    throw core::ConvertError(core::ConvertError::Range, QStringLiteral("Request buffer overflow"));
  request[++pos] = value;
}

void PutNibbles(core::Pole2048 &request, quint16 &pos, quint8 value) {
  PutByte(request, pos, value >> 4);
  PutByte(request, pos, value & 0x0F);
}

namespace {
quint8 idByte(quint16 v) {
  if (v > 255) throw core::ConvertError(core::ConvertError::Range, QStringLiteral("Block id out of range"));
  return quint8(v);
}
}  // namespace

void AddBcReadItem(const TInfoBC &info, core::Pole2048 &request, quint16 &pos) {
  const size_t i = size_t(info.PocetHotovychBc);
  if (i >= info.DataBC.size())
    throw core::ConvertError(core::ConvertError::Range, QStringLiteral("No block configuration to read"));
  const TStanConfData &d = info.DataBC[i];
  const quint16 offset =
      info.PocetZpracovavanychBc == info.PocetHotovychBc ? 0 : quint16(qMin(d.Count(), 0xFFFF));
  PutByte(request, pos, 0x90);
  constexpr quint16 length = 10;
  for (int shift = 12; shift >= 0; shift -= 4) PutByte(request, pos, quint8((length >> shift) & 0x0F));
  const quint8 item[10] = {0x01,
                           0x00,
                           quint8(d.BcType() >> 8),
                           quint8(d.BcType()),
                           idByte(d.BcMainId()),
                           idByte(d.BcSubsId()),
                           quint8(offset >> 8),
                           quint8(offset),
                           0x00,
                           0x00};
  for (quint8 b : item) PutNibbles(request, pos, b);
}

void AddBcWriteHeader(core::Pole2048 &request, quint16 &pos, const TInfoBC &info, quint16 offset,
                      quint16 &countPos, quint16 &lengthPos) {
  const TStanConfData &d = info.DataBC[size_t(info.PocetHotovychBc)];
  PutByte(request, pos, 0x90);
  lengthPos = quint16(pos + 1);
  PutByte(request, pos, 0);
  PutByte(request, pos, 0);
  for (quint8 b : {quint8(0x01), quint8(0x00), quint8(d.BcType() >> 8), quint8(d.BcType()),
                   idByte(d.BcMainId()), idByte(d.BcSubsId()), quint8(offset >> 8), quint8(offset)})
    PutByte(request, pos, b);
  countPos = quint16(pos + 1);
  PutByte(request, pos, 0);
  PutByte(request, pos, 0);
}

void AddBcWriteChunks(core::Pole2048 &request, quint16 &pos, TInfoBC &info, quint16 &offset) {
  const int blocks = int(info.DataBC.size());
  while (info.PocetHotovychBc < blocks && pos < BcChunkLimit) {
    quint16 countPos = 0, lengthPos = 0;
    AddBcWriteHeader(request, pos, info, offset, countPos, lengthPos);
    const TStanConfData &d = info.DataBC[size_t(info.PocetHotovychBc)];
    quint16 n = 0;
    while (offset < d.Count() && pos <= BcChunkLimit - 1) {
      PutByte(request, pos, d.GetItem(offset));
      ++offset;
      ++n;
    }
    request[countPos] = quint8(n >> 8);
    request[countPos + 1] = quint8(n);
    request[lengthPos] = quint8((n + 10) >> 8);
    request[lengthPos + 1] = quint8(n + 10);
    if (offset >= d.Count()) {
      ++info.PocetHotovychBc;
      offset = 0;
    }
  }
  for (quint8 b : {quint8(0xA0), quint8(0x00), quint8(0x03), quint8(0x01), quint8(0x01)})
    PutByte(request, pos, b);
  PutByte(request, pos, info.PocetHotovychBc >= blocks ? 0x01 : 0x00);
}

void InitWriteRequest(core::Pole2048 &request, quint16 &pos) {
  request[1] = 0x01;
  request[2] = 0x06;
  request[3] = StationImage.ReadStamp[0];
  request[4] = StationImage.ReadStamp[1];
  pos = 4;
}

void ParseBcWriteResults(QList<TVysledkyUlozBc> &results) {
  const qlink::TLinkState &st = qlink::State();
  ParseBcWriteResults(st.ReplyBuffer.data(), qMin<int>(st.ReplyLength, qlink::ReplyBufferSize), results);
}

void ParseBcWriteResults(const quint8 *reply, int replyLength, QList<TVysledkyUlozBc> &results) {
  results.clear();
  int step = 1, left = 0;
  TVysledkyUlozBc r;
  for (int p = 4; p <= replyLength; ++p) {
    const quint8 b = reply[p];
    switch (step) {
      case 1:
        if (b != 0x90) return;
        step = 2;
        break;
      case 2:
        left = b << 8;
        step = 3;
        break;
      case 3:
        left |= b;
        step = 4;
        break;
      case 4:
        if (b != 0x01) return;
        --left;
        step = 5;
        break;
      case 5:
        r = {};
        r.Status = b;
        --left;
        step = 6;
        break;
      case 6:
        r.BcType = quint16(b << 8);
        --left;
        step = 7;
        break;
      case 7:
        r.BcType |= b;
        --left;
        step = 8;
        break;
      case 8:
        r.MainId = b;
        --left;
        step = 9;
        break;
      case 9:
        r.BcSubsId = b;
        --left;
        results << r;
        step = left > 0 ? 10 : 1;
        break;
      case 10:
        if (--left <= 0) step = 1;
        break;
    }
  }
}

bool FindBcResult(const QList<TVysledkyUlozBc> &results, quint16 bcType, quint8 subsId, quint8 &status) {
  for (const TVysledkyUlozBc &r : results)
    if (r.BcType == bcType && r.BcSubsId == subsId) {
      status = r.Status;
      return true;
    }
  return false;
}

QString BcErrorText(quint8 code) {
  switch (code) {
    case 2:
      return Tr("Unknown type of block configuration.");
    case 3:
      return Tr("Block configuration: memory allocation error.");
    case 4:
      return Tr("Block configuration: file open error.");
    case 5:
      return Tr("Block configuration: file status error.");
    case 6:
      return Tr("Block configuration: file read error.");
    case 7:
      return Tr("Block configuration: file write error.");
    case 8:
      return Tr("Block configuration: not enough space for operation.");
    case 9:
      return Tr("Block configuration: parameter value conversion error.");
    case 10:
      return Tr("Block configuration: CRC error.");
    case 14:
      return Tr("Erroneous value of position in block configuration required.");
    default:
      return Tr("Unspecified error of block configuration system.");
  }
}

}  // namespace params
