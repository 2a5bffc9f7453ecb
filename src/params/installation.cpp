#include "params/installation.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "network/bulkdownload.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/configread.h"
#include "params/dbstore.h"

namespace params {

namespace {

QString Tr(const char16_t *text) { return core::TranslateText(QString::fromUtf16(text)); }

QString DateTimeText(const QDateTime &now) {
  const QLocale locale;
  return locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
         locale.toString(now.time(), QLocale::LongFormat);
}

StationInstaller &Installer() {
  static StationInstaller installer;
  return installer;
}

constexpr qint64 kScfReadCap = 16 * 1024 * 1024;

}  // namespace

QString ScfFileName() {
  const QString folder = core::NormalizeDir(core::Settings.Adresare.STA);
  if (core::FileHasData(core::Settings.AktuDbf))
    return folder + QFileInfo(core::Settings.AktuDbf).completeBaseName() + QStringLiteral(".SCF");
  return folder + QStringLiteral("NONAME.SCF");
}

QString ScfIdLine(int n, const QDateTime &now) {
  const core::NetworkView &v = core::CurrentNetworkView();
  const QString id = QString::number(v.StationSerial(n)) + u' ' + core::GetStationShortcut(n) + u' ' +
                     core::GetStationName(n) + u' ';
  const quint16 ia = core::GetStationIa(n);
  const QString iaText = ia == 0 ? QString(8, u' ') : QString::number(ia).leftJustified(8, u' ');
  return id.leftJustified(47, u' ') + QStringLiteral("AR=") + iaText + u' ' + DateTimeText(now);
}

QString ScfResultLine(bool ok, const QString &text, const QDateTime &now) {
  return (ok ? QStringLiteral(" OK ") : QStringLiteral("ERROR ")) + text + u' ' + DateTimeText(now);
}

bool LoadScfResults(const QString &path, QSet<qint32> &finished, QString *error) {
  finished.clear();
  QFile file(path);
  if (!file.exists()) {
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
    const QString &id = lines[i];
    const qsizetype blank = id.indexOf(u' ');
    bool isNumber = false;
    const qint32 sn = (blank < 0 ? id : id.left(blank)).toInt(&isNumber);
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
  if (!file.open(QIODevice::Append) || file.write(core::ToCp1250(line) + "\r\n") < 0) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

void SetStationInstaller(StationInstaller installer) { Installer() = std::move(installer); }
const StationInstaller &CurrentStationInstaller() { return Installer(); }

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
  return std::max(count, 1);
}

void TInstallation::logScf(const QString &line) {
  if (writeFailed_) return;
  QString error;
  if (!AppendScfLine(LogPath, line, &error)) {
    // The log is what makes a run resumable: without it the run ends.
    writeFailed_ = true;
    StopFunkce = true;
    log(Tr(u"Installation log cannot be written: ") + error);
  }
}

bool TInstallation::NextStationToInstall(int from) {
  const core::NetworkView &v = core::CurrentNetworkView();
  const int count = v.MapStationCount();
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
    logScf(ScfIdLine(n, QDateTime::currentDateTime()));
    logScf(reason);
    log(core::GetStationShortcut(n) + QStringLiteral(": ") + reason);
  }
  return false;
}

bool TInstallation::AdvanceStationToInstall() {
  if (NextStationToInstall(AktuIndexStanice + 1)) return true;
  // A new pass tries again the stations that could not be reached.
  PrvniKolo = false;
  return NextStationToInstall(1);
}

void TInstallation::UpdateBulkProgress() {
  if (!out_.BulkProgress) return;
  const double p = std::min(100.0, HromadneUspechu * 100.0 / std::max(1, SkutecneLadovanych));
  out_.BulkProgress(int(std::lround(p)));
}

bool TInstallation::PrepareBulk(QString *error) {
  const core::NetworkView &v = core::CurrentNetworkView();
  SkutecneLadovanych = CountStationsToInstall();
  HromadneUspechu = 0;
  VysledkyFW.assign(size_t(v.MapStationCount() + 1), 0);
  if (LogPath.isEmpty()) LogPath = ScfFileName();
  QSet<qint32> finished;
  if (!LoadScfResults(LogPath, finished, error)) return false;
  // Stations installed by an earlier run are finished and count as done.
  for (int n = 1; n <= v.MapStationCount(); ++n)
    if (v.StationSelected(n - 1) == 1 && v.StationSerial(n) != 0 && finished.contains(v.StationSerial(n))) {
      VysledkyFW[size_t(n)] = 1;
      if (takeable(n)) ++HromadneUspechu;
    }
  PrvniKolo = true;
  AktuIndexStanice = 0;
  return NextStationToInstall(1);
}

void TInstallation::RunBulk() {
  core::StopRequest = false;
  const core::TDruhAdresovani before = core::Settings.DruhAdresovani;
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  UpdateBulkProgress();
  do {
    const int n = AktuIndexStanice;
    if (out_.Caption)
      out_.Caption(Tr(u"Station installation") + u':' + core::GetStationName(n) + QStringLiteral(" (") +
                   core::GetStationShortcut(n) + u')');
    logScf(ScfIdLine(n, QDateTime::currentDateTime()));
    if (StopFunkce) break;
    TInstallOutcome outcome;
    if (const StationInstaller &install = Installer()) {
      outcome = install(n, true, [this](const QString &t) { log(t); });
    } else {
      outcome.Text = Tr(u"Configuration transfer is not available.");
      outcome.Finished = true;
    }
    logScf(ScfResultLine(outcome.Success, outcome.Text, QDateTime::currentDateTime()));
    log(core::GetStationShortcut(n) + QStringLiteral(": ") + outcome.Text);
    if (outcome.Finished || outcome.Success) {
      VysledkyFW[size_t(n)] = 1;
      ++HromadneUspechu;
      UpdateBulkProgress();
    }
    if (core::StopRequest) StopFunkce = true;
  } while (!StopFunkce && AdvanceStationToInstall());
  core::Settings.DruhAdresovani = before;
}

bool TInstallation::RunOne() {
  core::StopRequest = false;
  const core::TDruhAdresovani before = core::Settings.DruhAdresovani;
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  const int n = core::CurrentNetworkView().StationComboItemIndex() + 1;
  qlink::State().TargetIa = 0;  // the station on the cable
  if (out_.Caption)
    out_.Caption(Tr(u"Station installation") + u':' + core::GetStationName(n) + QStringLiteral(" (") +
                 core::GetStationShortcut(n) + u')');
  TInstallOutcome outcome;
  if (const StationInstaller &install = Installer()) {
    outcome = install(n, false, [this](const QString &t) { log(t); });
  } else {
    outcome.Text = Tr(u"Configuration transfer is not available.");
  }
  log(outcome.Text);
  core::Settings.DruhAdresovani = before;
  return outcome.Success;
}

bool ReadConfigurationIntoRecord(int row, QString &error) {
  // The station's external configurations come with its read.
  network::TDBXML extConf;
  extConf.SetActive(true);
  extConf.Add();
  if (!ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), false, &extConf)) return false;
  if (core::StopRequest) return true;  // read, but the user wants nothing more
  network::TDBXML &db = network::Dbf1;
  if (!db.Active() || row < 1 || row > db.Count()) {
    error = Tr(u"Station is not in database.");
    return false;
  }
  db.First();
  db.MoveBy(row - 1);
  db.Edit();
  QString why;
  if (!SaveImageToDb(false, db, &extConf, &why) || !db.Post()) {
    error = why.isEmpty() ? Tr(u"Network database not saved.") : why;
    core::CoreLog(QStringLiteral("Configuration of record %1 not stored: ").arg(row) + error);
    return false;
  }
  return true;
}

void InstallInstallationServices() {
  network::BulkStationAccess().ReadConfiguration = &ReadConfigurationIntoRecord;
}

}  // namespace params
