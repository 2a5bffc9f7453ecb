/*
 * Turns an ARET file into a list of signal levels, shown in a window and written as a text file.
 * ShowNetworkLevels asks for the file and hands it to the one window that UrovneWindow keeps.
 * CreateLevelsReport then loads it, builds the lines, appends them to the list and writes them
 * out. Since it only appends, the list has to be cleared before each run.
 */
#include "diag/ui/tfurovne.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "core/waits.h"
#include "diag/aretsections.h"
#include "network/networkfiles.h"

namespace diag {

namespace {
using core::S;
}  // namespace

TfUrovne::TfUrovne(QWidget *parent) : QDialog(parent) {
  setObjectName(S(u"fUrovne"));
  setWindowTitle(S(u"RF signal level"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Button1->setText(S(u"&Quit"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  QFont fixed(S(u"Courier New"));
  fixed.setStyleHint(QFont::Monospace);
  Memo1->setFont(fixed);
  auto *g = new QGridLayout(this);
  g->addWidget(new QLabel(S(u"Fm-To"), this), 0, 0);
  g->addWidget(new QLabel(S(u"Levels [-dBm]"), this), 0, 1);
  g->addWidget(Memo1, 1, 0, 1, 2);
  g->addWidget(Button1, 2, 1, Qt::AlignRight);
  g->setColumnMinimumWidth(0, 160);
  g->setColumnStretch(1, 1);
  resize(420, 460);
}

void TfUrovne::addLine(const QString &line) {
  QString shown = line;
  const qsizetype tab = shown.indexOf(u'\t');
  // Only the first tab counts: the part before it is padded to 20 characters so the rest lines up
  // in the fixed font. "AB" gets 18 spaces; a part longer than 20 is kept whole and pushes the
  // rest right.
  if (tab >= 0) shown = shown.left(tab).leftJustified(20) + shown.mid(tab + 1);
  Memo1->addItem(shown);
}

bool TfUrovne::CreateLevelsReport(const QString &aretFile, const QString &reportFile) {
  core::ShowWait(core::TranslateText(S(u"Creating file...")));
  const QFileInfo info(aretFile);
  // These three heading lines go to the file only; the list on screen gets just the report's own
  // lines.
  QStringList lines = {S(u"RF signal level"), S(u"ARET file         :") + info.fileName(),
                       S(u"Create time       :") + network::ShortDateText(info.lastModified().date())};
  TAretSections aret;
  TLevelsReport report;
  if (aret.Load(aretFile))
    report = BuildLevelsReport(
        aret, [](int ia) { return core::GetStationShortcut(core::FindStationByIa(quint16(ia))); });
  else
    report.SyntaxError = true;
  for (const QString &l : report.Lines) addLine(l);
  lines << report.Lines;
  QFile out(reportFile);
  QByteArray bytes;
  for (const QString &l : lines) bytes += core::ToCp1250(l) + "\r\n";
  // A failed open and a write that takes fewer bytes than given both count as not written.
  const bool written =
      out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
  out.close();
  core::HideWait();
  if (!written) core::ShowError(core::TranslateText(S(u"File not written: ")) + reportFile);
  if (report.SyntaxError)
    core::ShowError(core::TranslateText(S(u"Syntactic error in file ")) + info.fileName() + u'.');
  return report.SyntaxError;
}

TfUrovne *UrovneWindow() {
  // QPointer turns null when the window is destroyed, so the next call builds and translates a new
  // one instead of using a dead pointer.
  static QPointer<TfUrovne> window;
  if (!window) {
    window = new TfUrovne;
    core::TranslateForm(window);
  }
  return window;
}

void ShowNetworkLevels() {
  TfUrovne *w = UrovneWindow();
  // Cleared before the file is asked for, so cancelling the dialog leaves an empty list.
  w->Clear();
  const QString pattern = AretFilePattern(core::Settings.AktuDbf);
  core::FileRequest request;
  request.caption = core::TranslateText(S(u"Open"));
  request.folder = core::NormalizeDir(core::Settings.Adresare.ARET);
  request.filter = pattern + S(u" (") + pattern + u')';
  const QString file = core::FileDialog(request);
  if (file.isEmpty()) return;
  if (!core::FileHasData(file)) {
    core::ShowError(core::TranslateText(S(u"Invalid selected file.")));
    return;
  }
  core::BringToFront(w);
  w->CreateLevelsReport(file, QDir(core::ProgramDir).filePath(S(u"Urovne.txt")));
}

}  // namespace diag
