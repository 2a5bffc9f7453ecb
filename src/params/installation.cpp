/*
 * Runs the installation of station configurations from the network database, over many stations or
 * for the one on the cable. TInstallation picks stations and keeps the resumable log, and calls
 * the installer set by SetStationInstaller for the work on each. InstallCurrentStation reads the
 * station into the shared image, compares it with its record and, where they differ, hands over to
 * InstallStation, which loads the record over that image, writes it, reads it back and stores the
 * result. Image, database cursor, link state and stop flags are shared globals, so the order of
 * steps matters. PrepareBulk must succeed before RunBulk.
 */
#include "params/installation.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/requestengine.h"
#include "network/bulkdownload.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/bcstorage.h"
#include "params/compare.h"
#include "params/configread.h"
#include "params/configwrite.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/parfile.h"
#include "params/portprotocol.h"
#include "params/seznamparametru.h"

namespace params {

namespace {

using core::Tr;

// Holds the one installer of the program. It is empty until SetStationInstaller fills it, so the
// runs test it before calling.
StationInstaller &Installer() {
  static StationInstaller installer;
  return installer;
}

// At most 16 * 1024 * 1024 = 16777216 bytes of the log are read into memory by LoadScfResults.
constexpr qint64 kScfReadCap = 16 * 1024 * 1024;

// The window's progress of the current station, while a run calls the
// installer.
std::function<void(int)> &StepHook() {
  static std::function<void(int)> hook;
  return hook;
}
void Step(int percent) {
  // Outside a run, or when the window gave no progress function, the hook is empty and the step is
  // dropped.
  if (StepHook()) StepHook()(percent);
}

// The stop flag of the run that calls the installer (none outside a run).
const bool *&RunStop() {
  // Points at the StopFunkce of the running TInstallation. The pointer is handed out by reference
  // so that CallInstaller can set and clear it.
  static const bool *stop = nullptr;
  return stop;
}

// The user stopped the installation (Stop, Cancel, Esc, the close box). A
// request clears StopRequest when it starts, so the run's own flag keeps
// the stop once given.
bool Stopped() { return core::StopRequest || (RunStop() && *RunStop()); }

// Calls the installer for map station N with the run's progress and stop.
TInstallOutcome CallInstaller(const StationInstaller &install, int n, bool bulk, const bool &stop,
                              const std::function<void(int)> &step,
                              const std::function<void(const QString &)> &log) {
  // Both globals are set before the installer is called, because Step and Stopped reach them from
  // deep inside the installation, where no TInstallation is at hand.
  StepHook() = step;
  RunStop() = &stop;
  // Given back on every way out: the stop flag lives in the caller's frame.
  const auto release = qScopeGuard([] {
    StepHook() = nullptr;
    RunStop() = nullptr;
  });
  return install(n, bulk, log);
}

}  // namespace

QString ScfFileName() {
  const QString folder = core::NormalizeDir(core::Settings.Adresare.STA);
  // The log is tied to the open network by name, so two networks in the same folder keep separate
  // logs.
  if (core::FileHasData(core::Settings.AktuDbf))
    return folder + QFileInfo(core::Settings.AktuDbf).completeBaseName() + QStringLiteral(".SCF");
  return folder + QStringLiteral("NONAME.SCF");
}

QString ScfIdLine(int n, const QDateTime &now) {
  const core::NetworkView &v = core::CurrentNetworkView();
  // The serial number must stay first and be followed by a blank: LoadScfResults reads the station
  // back from exactly that part.
  const QString id = QString::number(v.StationSerial(n)) + u' ' + core::GetStationShortcut(n) + u' ' +
                     core::GetStationName(n) + u' ';
  const quint16 ia = core::GetStationIa(n);
  const QString iaText = ia == 0 ? QString(8, u' ') : QString::number(ia).leftJustified(8, u' ');
  // The first part is filled to 47 characters but never cut, so a long station name pushes "AR="
  // to the right. An address of 0 leaves eight blanks in its place.
  return id.leftJustified(47, u' ') + QStringLiteral("AR=") + iaText + u' ' + core::DateTimeText(now);
}

QString ScfResultLine(bool ok, const QString &text, const QDateTime &now) {
  // The blank before OK does not disturb the reading, since LoadScfResults trims the result line
  // before it looks at its start.
  return (ok ? QStringLiteral(" OK ") : QStringLiteral("ERROR ")) + text + u' ' + core::DateTimeText(now);
}

// Builds the set by replaying the log from top to bottom, so OK followed later by ERROR for the
// same serial number leaves the station out, and the other way round puts it back in.
bool LoadScfResults(const QString &path, QSet<qint32> &finished, QString *error) {
  finished.clear();
  QFile file(path);
  if (!file.exists()) {
    // A log that does not exist yet is a success with an empty set. Creating it here also shows
    // before the run starts that the folder can be written.
    if (file.open(QIODevice::WriteOnly)) return true;
    if (error) *error = file.errorString();
    return false;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  const QString text = core::FromCp1250(file.read(kScfReadCap));
  QStringList lines = text.split(u'\n');
  for (QString &l : lines)
    if (l.endsWith(u'\r')) l.chop(1);
  // Lines in pairs: identification, result.
  for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
    // Pairing goes by position alone, so whoever writes the log must add an identification and a
    // result line together. A single line too many would shift the pairs after it.
    const QString &id = lines[i];
    const qsizetype blank = id.indexOf(u' ');
    bool isNumber = false;
    // For "1234 ST1 Pump ..." the text before the first blank gives 1234. A line without a blank
    // is tried whole.
    const qint32 sn = (blank < 0 ? id : id.left(blank)).toInt(&isNumber);
    // A pair whose first line does not begin with a number is passed over with its result line.
    if (!isNumber) continue;
    const QString result = lines[i + 1].trimmed();
    // The last result of a station counts.
    if (result.startsWith(QStringLiteral("OK"), Qt::CaseInsensitive))
      finished.insert(sn);
    else
      finished.remove(sn);
  }
  return true;
}

bool AppendScfLine(const QString &path, const QString &line, QString *error) {
  QFile file(path);
  // The file is opened and closed for each line, so lines written so far are out of the program's
  // buffers if the run breaks off.
  if (!file.open(QIODevice::Append) || file.write(core::ToCp1250(line) + "\r\n") < 0) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

void SetStationInstaller(StationInstaller installer) { Installer() = std::move(installer); }
const StationInstaller &CurrentStationInstaller() { return Installer(); }

// Map stations count from 1 while the selection counts from 0, hence n - 1. A station that is not
// connected still qualifies unless its shortcut is the separator, which marks the stations outside
// the network.
bool TInstallation::takeable(int n) {
  const core::NetworkView &v = core::CurrentNetworkView();
  return v.StationSelected(n - 1) == 1 && v.StationSerial(n) != 0 && n <= v.DbStationCount() &&
         (core::IsStationConnected(n) ||
          core::GetStationShortcut(n) != QString::fromUtf16(core::kSeparatorShortcut));
}

int TInstallation::CountStationsToInstall() const {
  const core::NetworkView &v = core::CurrentNetworkView();
  int count = 0;
  for (int n = 1; n <= v.MapStationCount(); ++n)
    if (const_cast<TInstallation *>(this)->takeable(n)) ++count;
  // The result is the divisor of the bulk progress, so it does not fall below 1 even when no
  // station qualifies.
  return std::max(count, 1);
}

void TInstallation::logScf(const QString &line) {
  // After the first failure nothing more is written, so the error is told once and the log gets no
  // stray half of a pair from later stations.
  if (writeFailed_) return;
  QString error;
  if (!AppendScfLine(LogPath, line, &error)) {
    // The log is what makes a run resumable: without it the run ends.
    writeFailed_ = true;
    // The run loop looks at this flag before it begins a station and before it moves on to the
    // next one.
    StopFunkce = true;
    log(Tr(u"Installation log cannot be written: ") + error);
  }
}

// Finds the first selected, unfinished station from the given number on and makes it the target of
// the link. A station refused here is not marked finished, so a later pass looks at it again and
// takes it if it has become reachable.
bool TInstallation::NextStationToInstall(int from) {
  const core::NetworkView &v = core::CurrentNetworkView();
  const int count = v.MapStationCount();
  // Results are indexed by the map station number, so 10 stations need 11 entries and entry 0
  // stays unused.
  if (VysledkyFW.size() < size_t(count + 1)) VysledkyFW.resize(size_t(count + 1), 0);
  for (int n = std::max(from, 1); n <= count; ++n) {
    if (v.StationSelected(n - 1) != 1 || VysledkyFW[size_t(n)]) continue;
    if (takeable(n)) {
      AktuIndexStanice = n;
      qlink::State().TargetIa = core::GetStationIa(n);
      return true;
    }
    if (!PrvniKolo) continue;
    // Reported once, on the first pass.
    QString reason;
    if (v.StationSerial(n) == 0)
      reason = Tr(u"Station has invalid serial number.");
    else if (n > v.DbStationCount())
      reason = Tr(u"Station is not in database.");
    else
      reason = Tr(u"Station out of network.");
    // Identification and reason go out as two lines to keep the log in pairs. The reason does not
    // count as OK, so a later run tries the station again.
    logScf(ScfIdLine(n, QDateTime::currentDateTime()));
    logScf(reason);
    log(core::GetStationShortcut(n) + QStringLiteral(": ") + reason);
  }
  return false;
}

bool TInstallation::AdvanceStationToInstall() {
  // The rest of the current pass comes first; only then does the search start again from station
  // 1. False from both searches means that no station is left to take, which ends the run.
  if (NextStationToInstall(AktuIndexStanice + 1)) return true;
  // A new pass tries again the stations that could not be reached.
  PrvniKolo = false;
  return NextStationToInstall(1);
}

void TInstallation::UpdateBulkProgress() {
  if (!out_.BulkProgress) return;
  // With 3 of 8 stations done this gives 37.5, shown as 38. The upper bound keeps the bar at 100
  // if more stations finish than were counted at the start.
  const double p = std::min(100.0, HromadneUspechu * 100.0 / std::max(1, SkutecneLadovanych));
  out_.BulkProgress(int(std::lround(p)));
}

bool TInstallation::PrepareBulk(QString *error) {
  const core::NetworkView &v = core::CurrentNetworkView();
  SkutecneLadovanych = CountStationsToInstall();
  HromadneUspechu = 0;
  // The results of a former run are wiped before the log is read, so only the log decides what is
  // already done.
  VysledkyFW.assign(size_t(v.MapStationCount() + 1), 0);
  if (LogPath.isEmpty()) LogPath = ScfFileName();
  QSet<qint32> finished;
  if (!LoadScfResults(LogPath, finished, error)) return false;
  // Stations installed by an earlier run are finished and count as done.
  for (int n = 1; n <= v.MapStationCount(); ++n)
    if (v.StationSelected(n - 1) == 1 && v.StationSerial(n) != 0 && finished.contains(v.StationSerial(n))) {
      VysledkyFW[size_t(n)] = 1;
      // Only stations that can be taken now are counted, because the total from
      // CountStationsToInstall holds only those too.
      if (takeable(n)) ++HromadneUspechu;
    }
  PrvniKolo = true;
  AktuIndexStanice = 0;
  return NextStationToInstall(1);
}

// Works through the stations until none is left. One whose outcome is neither finished nor
// successful keeps its 0 in VysledkyFW and comes round again in the next pass, with another pair
// of lines in the log.
void TInstallation::RunBulk() {
  core::StopRequest = false;
  const core::TDruhAdresovani before = core::Settings.DruhAdresovani;
  // The stations are addressed through the network by known address during the run. The user's own
  // setting is put back after the loop.
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  UpdateBulkProgress();
  do {
    // A stop given before the station is begun leaves no line of it.
    if (StopFunkce) break;
    const int n = AktuIndexStanice;
    if (out_.Caption)
      out_.Caption(Tr(u"Station installation") + u':' + core::GetStationName(n) + QStringLiteral(" (") +
                   core::GetStationShortcut(n) + u')');
    // The identification goes out before the work and the result after it, whatever the outcome,
    // so a stop during the installation still leaves a complete pair.
    logScf(ScfIdLine(n, QDateTime::currentDateTime()));
    TInstallOutcome outcome;
    if (const StationInstaller &install = Installer()) {
      outcome = CallInstaller(install, n, true, StopFunkce, out_.StepProgress,
                              [this](const QString &t) { log(t); });
    } else {
      outcome.Text = Tr(u"Configuration transfer is not available.");
      // Marked finished because no pass could do better without an installer; otherwise the loop
      // would come back to the same stations without end.
      outcome.Finished = true;
    }
    logScf(ScfResultLine(outcome.Success, outcome.Text, QDateTime::currentDateTime()));
    log(core::GetStationShortcut(n) + QStringLiteral(": ") + outcome.Text);
    if (outcome.Finished || outcome.Success) {
      VysledkyFW[size_t(n)] = 1;
      ++HromadneUspechu;
      UpdateBulkProgress();
    }
    // The request is copied into the run's own flag, because the next request to a station would
    // clear it.
    if (core::StopRequest) StopFunkce = true;
  } while (!StopFunkce && AdvanceStationToInstall());
  core::Settings.DruhAdresovani = before;
}

bool TInstallation::RunOne() {
  core::StopRequest = false;
  const core::TDruhAdresovani before = core::Settings.DruhAdresovani;
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  // The combo counts from 0, the stations from 1.
  const int n = core::CurrentNetworkView().StationComboItemIndex() + 1;
  qlink::State().TargetIa = 0;  // the station on the cable
  if (out_.Caption)
    out_.Caption(Tr(u"Station installation") + u':' + core::GetStationName(n) + QStringLiteral(" (") +
                 core::GetStationShortcut(n) + u')');
  TInstallOutcome outcome;
  if (const StationInstaller &install = Installer()) {
    outcome =
        CallInstaller(install, n, false, StopFunkce, out_.StepProgress, [this](const QString &t) { log(t); });
  } else {
    outcome.Text = Tr(u"Configuration transfer is not available.");
  }
  log(outcome.Text);
  core::Settings.DruhAdresovani = before;
  return outcome.Success;
}

// ------------------------------------------------------------ one station

namespace {

// Station error codes after which a write is not tried again.
bool EndsInstallation(quint16 code) {
  // These codes make WriteOnce show the station's own error text. A code outside the list ends the
  // installation as well, but with the general text; only 0xFF leads to another write.
  static const QList<quint16> codes = {7, 8, 9, 10, 11, 15, 27, 43, 44, 45, 46, 59, 60, 75, 76, 107, 123};
  return codes.contains(code);
}

// Only a text that is no number gives the fallback: "3000" gives 3000 and "0" gives 0, while ""
// and "3 s" give the fallback.
int TimeoutMs(const QString &text, int fallback) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// Waits Ms, or until the user stops (and with UntilConnect until the link
// reports a (re)connection); false when the user stopped.
bool Pause(int ms, bool untilConnect = false) {
  // The delay takes a 16-bit number, so the value is held between 0 and MaxDelayMs before the
  // cast.
  core::DelayMsUntil(quint16(std::clamp(ms, 0, int(core::MaxDelayMs))), [untilConnect] {
    return Stopped() || (untilConnect && core::CurrentDelayClock().ConnectEventSet());
  });
  // True covers both a wait that ran out and one ended by a connection. A caller that needs the
  // difference looks at ConnectEvent, as the restart step does.
  return !Stopped();
}

QString StoppedText() { return Tr(u"Stopped by the user."); }

// Moves the cursor of the one shared database to record n, counted from 1. A reference from an
// earlier call moves along with it, so the record is opened again after any step that went to
// another one.
network::TDBXML &OpenRecord(int n) {
  network::TDBXML &db = network::Dbf1;
  db.First();
  db.MoveBy(n - 1);
  return db;
}

// The GPRS firmware revision the station reported: kept across the write,
// which the station does not take for it.
struct TGprsRevision {
  bool Exists = false;
  bool InExtended = false;
  int Pos = 0;
  quint8 Bytes[2] = {0, 0};

  // Must run while the image still holds what the station sent, since LoadImageFromDb replaces
  // both blocks later.
  void Take() {
    QString name;
    int file = 0;
    Exists = false;
    if (!FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], file, true))
      return;
    const TEditPar *par = FindParam(file, QStringLiteral("GPRSFIRMWAREREVISION"));
    // Positions count from 1 and the value takes two bytes, so the byte after Pozice must lie in
    // the block too. Otherwise Exists stays false and PutBack changes nothing.
    if (!par || par->Pozice < 1 || par->Pozice + 1 > BasicConfigBlockSize) return;
    Exists = true;
    InExtended = par->OdkudBuf == bufE;
    Pos = par->Pozice;
    const TConfigBlockBytes &b = InExtended ? ExtendedConfigBlock : BasicConfigBlock;
    Bytes[0] = b[size_t(Pos - 1)];
    Bytes[1] = b[size_t(Pos)];
  }
  void PutBack() const {
    if (!Exists) return;
    TConfigBlockBytes &b = InExtended ? ExtendedConfigBlock : BasicConfigBlock;
    b[size_t(Pos - 1)] = Bytes[0];
    b[size_t(Pos)] = Bytes[1];
  }
  bool Zero() const { return Exists && Bytes[0] == 0 && Bytes[1] == 0; }
};

// What the steps of one installation share. The external configuration belongs to
// InstallCurrentStation, whose frame outlives the run.
struct TStationRun {
  int n = 0;
  bool bulk = false;
  std::function<void(const QString &)> log;
  network::TDBXML *extConf = nullptr;
  TGprsRevision gprs;
  // The length the station reported, kept because InstallStation loads the record's configuration
  // over the image.
  quint16 stationExtendedLength = 0;
  // True when no record of the database holds the connected station's serial number.
  bool serialCheckDue = false;
  // Set when missing values were added to the record; leads to the question about the complete
  // database at the end.
  bool dbfOpraveno = false;
};

// Finished defaults to true, so a bulk run does not return to the station. Ends worth another try,
// such as a failed first read or a stop, pass false.
TInstallOutcome Ended(bool ok, const QString &text, bool finished = true) {
  return TInstallOutcome{ok, finished, text};
}

// Reads the station; Refusal gets the station's own text when it refused
// this read (an unattended run shows no message box, so only its report
// can say why), empty when it did not.
bool ReadRefused(bool showMessages, network::TDBXML *extConf, QString &refusal) {
  // The shared error text is cleared so that anything in it afterwards surely comes from this
  // read. If nothing came, the earlier text is put back. The result is true when the station was
  // read.
  const QString earlier = LastConfigReadError;
  LastConfigReadError.clear();
  const bool ok = ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), showMessages, extConf);
  refusal = LastConfigReadError;
  if (refusal.isEmpty()) LastConfigReadError = earlier;
  return ok;
}

// Writes the configuration; true when stored. Otherwise Again asks for the
// write to be repeated, or Why holds the text that ends the installation.
bool WriteOnce(TStationRun &r, QString &why, bool &again) {
  quint16 result = 0;
  again = false;
  const int ret = WriteConfigToStation(quint16(r.n), false, !r.bulk, result, false, r.extConf);
  if (ret == WriteOk) return true;
  // Leaves why empty and again false, by which InstallStation tells a stop from a refusal.
  if (Stopped()) return false;  // the user's stop: no verdict of the station
  if (ret == WriteExtConfigFailed) {
    why = Tr(u"Error while saving external configuration");
  } else if (ret == WriteExtConfigSna) {
    why = Tr(u"Serial number can not be used for saving external configuration");
  } else if (result == 0xFF) {
    // The only result that asks for another write: no answer came, so the station has given no
    // verdict.
    r.log(Tr(u"Comm. error."));
    again = true;
  } else if (result == 0xFE) {
    why = Tr(u"Invalid module");
  } else if (EndsInstallation(result)) {
    qlink::GetStationErrorText(quint8(result), why);
    if (why.isEmpty()) why = Tr(u"No writing confirmation.");
  } else {
    // A refused block configuration or another verdict: said by the write.
    why = Tr(u"No writing confirmation.");
  }
  return false;
}

bool VerifyRead(TStationRun &r) {
  if (Stopped()) return false;
  const bool ok = ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), false, r.extConf);
  // After a lost carrier the line gets a second to recover. The read still counts as failed, and
  // the caller decides whether to repeat it.
  if (!ok && !Stopped() && qlink::State().CarrierLost) {
    r.log(Tr(u"CD dropout"));
    Pause(1000);
  }
  return ok;
}

// Expects the image to hold the station's own configuration with its address table decoded. From
// LoadImageFromDb on the image holds the record's, and after the read-back the station's again.
TInstallOutcome InstallStation(TStationRun &r) {
  qlink::TLinkState &link = qlink::State();
  core::NetworkView &view = core::CurrentNetworkView();
  // 1. The station's own addresses, for the question below.
  const TProm98 stationAddresses = StationImage;
  link.ConnectEvent[0] = 0;
  bool serialChanged = false;

  // 2.-4. The record's configuration, with defaults for what it lacks.
  const quint16 stationExtLength = r.stationExtendedLength;
  network::TDBXML &db = OpenRecord(r.n);
  const qint32 recordSerial = view.StationSerial(r.n);
  if (!LoadImageFromDb(db, false, nullptr)) return Ended(false, Tr(u"Invalid module"));
  if (BcInfo.PocetHotovychBc > 0) LoadBcFromDb(BcInfo, db);
  QString why;
  bool changed = false;
  if (!CompleteDbRecordDefaults(db, changed, &why)) return Ended(false, why);
  // Added defaults are stored in the record before the write, so station and database start from
  // the same values.
  if (changed) {
    r.dbfOpraveno = true;
    if (!db.Post()) return Ended(false, Tr(u"Network database not saved."));
    r.log(Tr(u"Missing configuration set to default."));
  }
  // The record was just loaded over the image, so the length the station reported is set again
  // before anything is written.
  StationImage.ExtendedLength = stationExtLength;
  // The address table must follow the record's blocks now, or the comparison of addresses below
  // would not show the record's side.
  DecodeAddrTable();

  // 5. Protocols the station cannot take.
  CheckPortProtocols(r.log);

  // 6. Different addresses: the user decides (bulk).
  if (Stopped()) return Ended(false, StoppedText(), false);
  if (r.bulk) {
    if (core::Settings.ParObec.kVynechatDotazHromadne == 0) {
      const QString station = AddressListText(stationAddresses), database = AddressListText(StationImage);
      if (station != database) {
        const QString head = Tr(u"Different station addresses and database.");
        const QString st = Tr(u"Station IA(NA) : ") + station;
        const QString dbText = Tr(u"Datase IA(NA):   ") + database;
        // Ends as finished, so the same question does not come back in the next pass.
        if (!core::AskYesNo(head + u'\n' + st + u'\n' + dbText + QStringLiteral("\n\n") +
                            Tr(u"Store configuration into station?")))
          return Ended(false, head + st + dbText);
      }
    }
  } else {
    const qint32 connected = qlink::ActiveConnectedStation().SN;
    const quint16 other = core::FindStationBySn(connected);
    // The serial number will change hands when another record holds it or no record does. It is
    // found out here, because the records are altered after the write.
    serialChanged = (other != 0 && other != r.n) || r.serialCheckDue;
    link.TargetIa = 0;
  }

  // 7.-8. Write; a station that does not confirm is written again.
  OpenRecord(r.n);
  CopyForeignRelayTables();
  const bool askModule = core::ProgramSwitches.DotazNaModul;
  // The module question is switched off for the writes and the user's setting returned after the
  // last repeat, so no way out may be put between the two.
  core::ProgramSwitches.DotazNaModul = false;
  bool again = false;
  bool stored = !Stopped() && WriteOnce(r, why, again);
  Step(40);
  // Repeats as long as the station gives no answer; a confirmation, a verdict or the user's stop
  // ends it. Each round waits up to 4 seconds, less if the link reconnects.
  while (!stored && again && !Stopped()) {
    r.log(Tr(u"Waiting for repeated store."));
    link.ConnectEvent[0] = 0;
    if (!Pause(4000, true)) break;
    stored = WriteOnce(r, why, again);
  }
  core::ProgramSwitches.DotazNaModul = askModule;
  // The other networks' tables went with this write only; the next write
  // of any station sends its own table alone.
  StationImage.RelayCount = 1;
  if (!stored && why.isEmpty() && Stopped()) return Ended(false, StoppedText(), false);
  // A text in why is a final verdict and marks the station finished.
  if (!stored) return Ended(false, why.isEmpty() ? Tr(u"No writing confirmation.") : why, !why.isEmpty());

  // 9. Stored: the record belongs to this station. From here every wait
  // ends when the user stops, and nothing follows the stop.
  const TInstallOutcome unconfirmed = Ended(false, Tr(u"No confirmation."), false);
  if (Stopped()) return unconfirmed;
  Step(50);
  r.log(Tr(u"Configuration has been stored"));
  const qint32 connectedSerial = qlink::ActiveConnectedStation().SN;
  DbStoreState().MatchedDbStation = quint16(r.n);
  if (!r.bulk) {
    const quint16 other = core::FindStationBySn(connectedSerial);
    // A serial number may stand in one record only. If record 8 held that of the station now
    // installed from record 5, record 8 and its map entry get 0 before map station 5 takes the
    // number.
    if (other != 0 && other != r.n) {
      network::TDBXML &o = OpenRecord(other);
      o.SetPol("VF", "ADRUNI", "0");
      if (!o.Post()) r.log(Tr(u"Network database not saved."));
      if (other <= network::Stations().Count())
        network::Stations().Update(other, [](network::TStationRecord &s) { s.Serial = 0; });
    }
    if (r.n <= network::Stations().Count() && connectedSerial != 0)
      network::Stations().Update(r.n, [&](network::TStationRecord &s) { s.Serial = connectedSerial; });
  }

  // 10. The station restarts with its new configuration: read it back.
  if (!Pause(14000, true)) return unconfirmed;
  const bool restarted = link.ConnectEvent[0] != 0;
  // The new configuration may have given the station another address, so the one of the fresh
  // connection is used for reading back.
  if (restarted && !r.bulk) link.TargetIa = qlink::ActiveConnectedStation().IA;
  // Cleared so that a connection seen after the first check means a further reconnect during that
  // check.
  link.ConnectEvent[0] = 0;
  r.log(Tr(u"Pause befor verification..."));
  if (!Pause(2000)) return unconfirmed;
  r.log(Tr(u"Check..."));
  // A station that reported a GPRS revision of zero gets 10 seconds more before the check.
  if (r.gprs.Zero() && !Pause(10000)) return unconfirmed;
  // Up to three reads: the first, one at once if the link reconnected meanwhile, and a last one
  // after 10 more seconds.
  bool verified = VerifyRead(r);
  if (!verified && !Stopped() && link.ConnectEvent[0] != 0) {
    link.ConnectEvent[0] = 0;
    verified = VerifyRead(r);
  }
  if (!verified && Pause(10000)) verified = VerifyRead(r);
  if (Stopped()) return unconfirmed;
  Step(verified ? 100 : 70);
  if (verified) core::PlaySoundAnswer();

  // 11. Into the database: what the station now holds, or at least whose
  // record it is.
  network::TDBXML &rec = OpenRecord(r.n);
  if (verified) {
    // The check has read the image anew, so the revision taken before the write is set back into
    // it before it is stored.
    r.gprs.PutBack();
    QString error;
    if (!SaveImageToDb(true, rec, r.extConf, &error)) return Ended(false, error);
  } else {
    // Without a successful check only the owner of the record is noted: the connected serial
    // number, or the record's former one when none is known.
    rec.SetPol("VF", "ADRUNI", QString::number(connectedSerial != 0 ? connectedSerial : recordSerial));
    if (!rec.Post()) r.log(Tr(u"Network database not saved."));
  }
  if (!r.bulk) core::PlaySoundEnd();
  if (serialChanged) {
    const QString text = Tr(u"Serial number changed in database.");
    qlink::WriteLog(text);
    r.log(text);
  }
  if (!verified) {
    qlink::WriteLog(Tr(u"No confirmation.") + qlink::LogContext());
    // Finished although unconfirmed: the station has accepted the write, so this run does not send
    // it again.
    return Ended(false, Tr(u"No confirmation."));
  }
  return Ended(true, Tr(u"Configuration has been stored"));
}

}  // namespace

QString AddressListText(const TProm98 &image) {
  QStringList items;
  // Entries count from 1. Address 12 in network 0x1A gives "12(001A)". The bound keeps a count
  // larger than the table from reading past it.
  for (int i = 1; i <= qMin<int>(image.AddrCount, MaxAddrEntries); ++i)
    items << QString::number(image.AddrIa[size_t(i)]) + u'(' +
                 QString::number(image.AddrNa[size_t(i)], 16).toUpper().rightJustified(4, u'0') + u')';
  return items.join(u',');
}

// Works on the image in memory, so it has to run after the record is loaded and before the write.
void CheckPortProtocols(const std::function<void(const QString &)> &log) {
  int com = 0, eth = 0;
  EditedModulePorts(com, eth);
  int list = 0;
  const bool haveList = FindOrLoadParFile(ParConfigPath(QStringLiteral("LISTCOM.PAR")), ListComParFile, list);
  // Only the low five bits name the module kind here: 0x25 gives 0x05.
  const quint8 kind = ReadModuleId & 0x1F;
  for (int port = 1; port <= qMin(com + eth, PortConfigBlockCount); ++port) {
    bool extended = false;
    const int pos = GetPortProtocolPos(port, extended);
    if (pos < 1 || pos + 1 > BasicConfigBlockSize) continue;
    quint8 *at = (extended ? ExtendedConfigBlock : BasicConfigBlock).data() + pos - 1;
    // The identifier is stored high byte first, so the bytes 00 09 give 0x0009.
    const quint16 id = quint16(at[0] << 8 | at[1]);
    // 0xFFFF is the reset value of an Ethernet port, so there is nothing to check. On a serial
    // port it is looked up like any other.
    if (id == 0xFFFF && port > com) continue;
    const TEditPar *entry = nullptr;
    if (haveList)
      for (const TEditPar &p : std::as_const(ParamFile(list)->Par))
        if (p.ProtID == id) {
          entry = &p;
          break;
        }
    QString text;
    if (entry) {
      // An entry that lists no modules is allowed on every module.
      bool allowed = entry->PocModemuProt == 0;
      for (int i = 0; i < qMin<int>(entry->PocModemuProt, int(entry->SeznamModemuProt.size())); ++i) {
        // The module kind must match; an empty port set then allows all ports, otherwise the port
        // itself must be in it.
        const TModemProt &m = entry->SeznamModemuProt[i];
        if (m.Modul == kind && (m.Porty.none() || m.Porty[size_t(port)])) allowed = true;
      }
      if (allowed) continue;
      text = Tr(u"Protocol") + u' ' + entry->ProtJmeno + u' ' + Tr(u"on port") + u' ' +
             QString::number(port) + u' ' + Tr(u"not supported by selected module.");
    } else {
      text = Tr(u"Error:at port ") + QString::number(port) + Tr(u" is unknown protocol.");
    }
    log(text);
    const quint16 reset = port <= com ? 0x0009 : 0xFFFF;
    // The new identifier must be in the block before the defaults are filled in, since they are
    // those of the protocol found there.
    at[0] = quint8(reset >> 8);
    at[1] = quint8(reset);
    int lastPos = 0;
    if (FillPortProtocolDefaults(port, lastPos, false)) {
      StationImage.PortLength[size_t(port)] = quint16(lastPos);
    } else {
      // The old bytes under the new id would be neither protocol.
      at[0] = quint8(id >> 8);
      at[1] = quint8(id);
    }
  }
}

void CopyForeignRelayTables() {
  int own = 0;
  // Nothing to add when the record has a single table. Without a table for the active network the
  // image is left as it is.
  if (RelayTableList.size() <= 1 || !FindRelayRecord(network::Net().ActiveNa, own)) return;
  StationImage.RelayCount = 1;
  for (int i = 0; i < RelayTableList.size() && StationImage.RelayCount < MaxRelayTables; ++i) {
    const QByteArray &rec = RelayTableList[i];
    if (i == own || rec.size() < 9) continue;
    // The count is raised before it is used as index: table 1 stays the active network's own and
    // the foreign ones follow from 2 until MaxRelayTables is reached.
    TRelayRec &t = StationImage.RelayTables[size_t(++StationImage.RelayCount)];
    t = TRelayRec();
    t.Exist = true;
    t.Flags = quint8(rec[1]) & 0x10;
    t.NetAddr = quint16(quint8(rec[2]) << 8 | quint8(rec[3]));
    // Four bytes of head and one at the end are not data, so a record of 12 bytes gives 7, taken
    // from rec[4] to rec[10]. Data is filled from index 1, hence its size less one as the limit.
    const int count = qMin<int>(int(rec.size()) - 5, int(t.Data.size()) - 1);
    t.Count = quint8(count);
    for (int k = 0; k < count; ++k) t.Data[size_t(k + 1)] = quint8(rec[4 + k]);
  }
}

// Decides whether the station needs a write at all. The read comes first, because the comparison,
// the serial number check and the kept values all rest on what the station sent.
TInstallOutcome InstallCurrentStation(int n, bool bulk, const std::function<void(const QString &)> &log) {
  TStationRun r;
  r.n = n;
  r.bulk = bulk;
  r.log = log;
  network::TDBXML extConf;
  extConf.SetActive(true);
  extConf.Add();
  r.extConf = &extConf;
  // Writing and the station's restart take longer than a read.
  const QString keptTimeout = core::Settings.ParObec.TimeOutPrijem;
  // "3000" in the settings gives 5000 ms for the run; a text that is no number gives 2000 + 2000 =
  // 4000.
  core::Settings.ParObec.TimeOutPrijem =
      QString::number(TimeoutMs(core::Settings.ParObec.TimeOutInst, 2000) + 2000);
  // The destructor puts the timeout back on each of the returns below.
  struct TimeoutBack {
    QString value;
    ~TimeoutBack() { core::Settings.ParObec.TimeOutPrijem = value; }
  } timeoutBack{keptTimeout};

  qlink::TLinkState &link = qlink::State();
  r.serialCheckDue = core::FindStationBySn(qlink::ActiveConnectedStation().SN) == 0;
  log(Tr(u"Getting configuration"));
  if (!bulk) link.TargetIa = 0;
  QString refusal;
  // A failed read is not final, so a bulk run tries the station again in its next pass.
  if (!ReadRefused(!bulk, &extConf, refusal))
    return Ended(false, refusal.isEmpty() ? Tr(u"Comm. error.") : Tr(u"Comm. error.") + u' ' + refusal,
                 false);
  Step(20);
  ReadModuleId = BasicConfigBlock[ModuleTypeIdByte - 1];
  // Taken now, together with the extended length, before the record is loaded over the image.
  r.gprs.Take();
  r.stationExtendedLength = StationImage.ExtendedLength;
  if (!Pause(200)) return Ended(false, StoppedText(), false);
  Step(30);

  TInstallOutcome outcome;
  network::TDBXML &db = network::Dbf1;
  if (!db.Active() || n < 1 || n > db.Count()) return Ended(false, Tr(u"Station is not in database."));
  // A single station whose serial number no record holds is written without comparing, so that the
  // record is tied to it even if the contents agree.
  const bool compare = bulk || !r.serialCheckDue;
  if (compare && !CompareWithDbRecord(db, n, &extConf)) {
    outcome = Ended(true, Tr(u"RF, port, retr. and rout. table are identical."));
    Step(100);
  } else if (bulk && qint64(GetImageSerialNumber()) != qint64(core::CurrentNetworkView().StationSerial(n))) {
    outcome = Ended(false, Tr(u"Different serial number."));
  } else {
    // InstallStation first copies the image for its address question, so the station's own table
    // has to be decoded by then.
    DecodeAddrTable();
    outcome = InstallStation(r);
  }

  // After a stop nothing more is asked.
  if (r.dbfOpraveno && !Stopped() &&
      core::AskYesNo(Tr(u"Number of parameters were fixed. Are you need to do it for complete database?"))) {
    QString error;
    if (CheckConfigurationDatabase(network::Dbf1, &error) < 0) log(error);
  }
  return outcome;
}

bool ReadConfigurationIntoRecord(int row, QString &error) {
  // The run goes on unattended: what a store keeps is only logged.
  const TKeptValuesReport kept(false);
  // The station's external configurations come with its read.
  network::TDBXML extConf;
  extConf.SetActive(true);
  extConf.Add();
  if (!ReadRefused(false, &extConf, error)) return false;
  if (core::StopRequest) return true;  // read, but the user wants nothing more
  network::TDBXML &db = network::Dbf1;
  if (!db.Active() || row < 1 || row > db.Count()) {
    error = Tr(u"Station is not in database.");
    return false;
  }
  // The cursor is placed only after the read, right before the record is edited.
  db.First();
  db.MoveBy(row - 1);
  db.Edit();
  QString why;
  // The record is posted here after the image has gone into it, while the installation passes true
  // and makes no Post of its own. Either failure gives an error text.
  if (!SaveImageToDb(false, db, &extConf, &why) || !db.Post()) {
    error = why.isEmpty() ? Tr(u"Network database not saved.") : why;
    core::CoreLog(QStringLiteral("Configuration of record %1 not stored: ").arg(row) + error);
    return false;
  }
  return true;
}

// Has to run before the first installation; until then a run only reports that the transfer is not
// available.
void InstallInstallationServices() {
  SetStationInstaller(&InstallCurrentStation);
  network::BulkStationAccess().ReadConfiguration = &ReadConfigurationIntoRecord;
}

}  // namespace params
