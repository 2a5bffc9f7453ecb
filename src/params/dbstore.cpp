#include "params/dbstore.h"

#include <QCoreApplication>
#include <algorithm>

#include "core/translate.h"
#include "core/waits.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/bcstorage.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramformat.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"

namespace params {

namespace {
QString T(const char *text) { return core::TranslateText(QString::fromUtf8(text)); }

void fail(QString *error, const QString &text) {
  if (error) *error = text;
}

// One field per description of the block, its value as stored text.
void writeSection(network::TDBXML &db, const QByteArray &section, int file, TOdkudBuf block, quint16 len) {
  db.DelSekce(section);
  db.SetPol(section, "DELKA", QString::number(len));
  for (TEditPar &par : ParamFile(file)->Par) {
    if (par.OdkudBuf != block || par.LabelNode != 0 || par.IsBlockConfig()) continue;
    QString text;
    ParamStoreText(par, text);
    db.SetPol(section, par.JmenoPar.toLatin1(), text);
  }
}
}  // namespace

TDbStoreState &DbStoreState() {
  static TDbStoreState state;
  return state;
}

bool SaveVfExToDb(network::TDBXML &db, quint16 lenVf, quint16 lenEx, QString *error) {
  QString name;
  int file = 0;
  const bool found =
      FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], file, true);
  if (!found) {
    fail(error, T("File not found ") + name + u'.');
    return false;
  }
  if (ParamFile(file)->Chyba) {
    fail(error, T("Syntax error in file ") + name + u'.');
    return false;
  }
  const quint8 section = ParamSection;
  ParamSection = 0;
  writeSection(db, "VF", file, bufModem, lenVf);
  writeSection(db, "EX", file, bufE, lenEx);
  ParamSection = section;
  network::DbStampOnChange = true;
  return true;
}

bool SavePortParamsToDb(network::TDBXML &db, int port, quint16 len, QString *error) {
  if (port < 1 || port > PortConfigBlockCount) return false;
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  QString path, protocol;
  if (!FindPortProtocolFile(port, path, protocol)) {
    fail(error, T("File not found ") + path + u'.');
    return false;
  }
  int file = 0;
  if (!FindOrLoadParFile(path, ProtoParFile, file)) {
    fail(error, T("Protocol file not found."));
    return false;
  }
  const quint8 section = ParamSection;
  ParamSection = port > com ? 10 : quint8(port);
  StationImage.CurrentPort = quint8(port);
  writeSection(db, "P" + QByteArray::number(port), file, bufCom, len);
  ParamSection = section;
  return true;
}

bool SaveImageToDb(bool postIt, network::TDBXML &target, network::TDBXML *extConf, QString *error) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  for (int n = 1; n <= qMin(com + eth, PortConfigBlockCount); ++n) {
    const QByteArray section = "P" + QByteArray::number(n);
    if (extConf && extConf->GetPol(section, "EXTCONF").isEmpty()) {
      const QString kept = target.GetPol(section, "EXTCONF");
      if (!kept.isEmpty()) extConf->SetPol(section, "EXTCONF", kept);
    }
    const QString keptHere = target.GetPol(section, "EXTCONF");
    if (!SavePortParamsToDb(target, n, StationImage.PortLength[size_t(n)], error)) return false;
    const QString ext = extConf ? extConf->GetPol(section, "EXTCONF") : keptHere;
    if (!ext.isEmpty()) target.SetPol(section, "EXTCONF", ext);
  }
  if (!SaveVfExToDb(target, StationImage.BasicLength, StationImage.ExtendedLength, error)) return false;
  SaveBcToDb(target);
  if (postIt && !target.Post()) {
    fail(error, T("Network database not saved."));
    return false;
  }
  return true;
}

bool SaveVfExToMatchedRecord(QString *error) {
  const quint16 rec = DbStoreState().MatchedDbStation;
  if (rec == 0) return true;
  network::TDBXML &db = network::Dbf1;
  db.First();
  db.MoveBy(rec - 1);
  if (!SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, error)) return false;
  if (!db.Post()) {
    fail(error, T("Network database not saved."));
    return false;
  }
  return true;
}

bool CompleteDbRecordDefaults(network::TDBXML &db, bool &changed, QString *error) {
  changed = false;
  int module = 0;
  if (!db.GetModuleId(module) || module == 0) return true;
  QStringList missing;
  const TImageSnapshot kept = TakeImageSnapshot();
  if (!LoadImageFromDb(db, false, &missing)) {
    RestoreImageSnapshot(kept);
    return true;  // the loader has said why; the record is left as it is
  }
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  // Only the basic, extended and serial-port sections are completed here.
  const auto completedHere = [com](const QString &m) {
    if (m.startsWith(u"VF:") || m.startsWith(u"EX:")) return true;
    const int port = m.mid(1, m.indexOf(u':') - 1).toInt();
    return m.startsWith(u'P') && port >= 1 && port <= com;
  };
  bool ok = true;
  if (std::any_of(missing.cbegin(), missing.cend(), completedHere)) {
    changed = true;
    for (int n = 1; n <= qMin(com, PortConfigBlockCount) && ok; ++n) {
      const QByteArray section = "P" + QByteArray::number(n);
      const QString ext = db.GetPol(section, "EXTCONF");
      ok = SavePortParamsToDb(db, n, StationImage.PortLength[size_t(n)], error);
      if (!ext.isEmpty()) db.SetPol(section, "EXTCONF", ext);
    }
    ok = ok && SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, error);
  }
  RestoreImageSnapshot(kept);
  return ok;
}

int CheckConfigurationDatabase(network::TDBXML &db, QString *error) {
  core::ShowWait(T("Configuration database checking..."));
  int completed = 0;
  for (db.First(); !db.Eof(); db.Next()) {
    bool changed = false;
    if (!CompleteDbRecordDefaults(db, changed, error) || !changed) continue;
    if (!db.Post()) {
      core::HideWait();
      fail(error, T("Network database not saved."));
      return -1;
    }
    ++completed;
    QCoreApplication::processEvents();
  }
  core::HideWait();
  return completed;
}

}  // namespace params
