/*
 * Compares the hop counts of an ARET file with the project's link matrix for one source station,
 * lists the differences and writes them to a report. CheckNetworkPaths picks the station and the
 * file, KonSitWindow supplies the window, and Check does the work before it returns. During the
 * comparison a progress callback lets window messages through, so the button, Escape or closing
 * can set stop_. The callback hands that flag to the comparison as the order to end. running_ must
 * be true for just this stretch, because the button and closeEvent choose their action by it.
 */
#include "diag/ui/tfkonsit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QTextStream>

#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "diag/aretsections.h"
#include "network/linkmatrix.h"
#include "network/networkfiles.h"

namespace diag {

namespace {
using core::S;
}  // namespace

TfKonSit::TfKonSit(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(S(u"fKonSit"));
  setWindowTitle(S(u"Network check"));
  for (QLineEdit *e : {Edit1, Edit2, Edit3}) e->setReadOnly(true);
  Button1->setText(S(u"&Quit"));
  // During a check the button only raises stop_, since Check is still on the call stack and puts
  // the caption back itself when the comparison returns.
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (running_)
      stop_ = true;
    else
      close();
  });
  ProgressBar1->hide();
  auto *g = new QGridLayout(this);
  g->addWidget(new QLabel(S(u"ARET file"), this), 0, 0);
  g->addWidget(Edit1, 0, 1, 1, 2);
  g->addWidget(new QLabel(S(u"Create date"), this), 1, 0);
  g->addWidget(Edit2, 1, 1);
  g->addWidget(new QLabel(S(u"Source station"), this), 2, 0);
  g->addWidget(Edit3, 2, 1);
  g->addWidget(new QLabel(S(u"Fm-To"), this), 3, 0);
  g->addWidget(new QLabel(S(u"Project/ARET"), this), 3, 1);
  g->addWidget(Okno, 4, 0, 1, 3);
  g->addWidget(ProgressBar1, 5, 0, 1, 2);
  g->addWidget(Button1, 5, 2, Qt::AlignRight);
  g->setColumnStretch(2, 1);
  // The list's tab stop sits at 200 pixels, under "Project/ARET".
  QFont fixed(S(u"Courier New"));
  fixed.setStyleHint(QFont::Monospace);
  Okno->setFont(fixed);
  g->setColumnMinimumWidth(0, 200);
  resize(480, 420);
}

void TfKonSit::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfKonSit::closeEvent(QCloseEvent *event) {
  // Closing in mid-check is a cancel too: Check goes on behind the closed window until its
  // callback next returns False. The "or" keeps a stop already asked for, and an idle window asks
  // for none.
  stop_ = stop_ || running_;
  QWidget::closeEvent(event);
}

void TfKonSit::addLine(const QString &line) {
  // A tab shows as the blanks up to the next column of the list.
  QString shown = line;
  const qsizetype tab = shown.indexOf(u'\t');
  // Only the first tab is replaced. With the tab at index 9, the nine characters before it are
  // padded to 24 and the rest follows from column 24; a left part longer than 24 is not cut.
  if (tab >= 0) shown = shown.left(tab).leftJustified(24) + shown.mid(tab + 1);
  Okno->addItem(shown);
  Okno->setCurrentRow(Okno->count() - 1);
}

// False means that the ARET file could not be used. Exceeded station limits, a report that fails
// and a cancelled check all return True.
bool TfKonSit::Check(const QString &aretFile, int source) {
  Okno->clear();
  // Beyond 255 stations no path can be searched: refuse rather than report
  // every path as planned.
  if (!core::CheckStationLimits(false)) return true;
  TAretSections aret;
  if (!core::FileHasData(aretFile) || !aret.Load(aretFile)) return false;
  core::BringToFront(this);
  const QFileInfo info(aretFile);
  const QString name = info.fileName();
  const QString date = network::ShortDateText(info.lastModified().date());
  const QString shortcut = core::GetStationShortcut(source);
  Edit1->setText(name);
  Edit2->setText(date);
  Edit3->setText(shortcut);

  // The report replaces the old one only when the check runs to its end.
  QSaveFile report(NetworkCheckReportName(aretFile));
  // A chosen file whose name gives itself as the report is never replaced
  // by it.
  if (QFileInfo(report.fileName()) == info || !report.open(QIODevice::WriteOnly)) {
    core::ShowError(core::TranslateText(S(u"File not written: ")) + report.fileName());
    return true;
  }
  QStringList lines = {S(u"Network path checking ") + name, S(u"ARET file         : ") + name,
                       S(u"Create time       :") + date, S(u"Source station   :") + shortcut, QString()};

  const int count = core::CurrentNetworkView().DbStationCount();
  // Slot 0 stays empty so that database positions, which start at 1, index the vector directly:
  // three stations need four elements.
  std::vector<TCheckStation> stations(size_t(count) + 1);
  for (int p = 1; p <= count; ++p) stations[size_t(p)] = {core::GetStationIa(p), core::GetStationShortcut(p)};
  // Both flags are set before the comparison because its callback already serves clicks. stop_ may
  // still be True from an earlier cancelled check and would end this one at its first step.
  running_ = true;
  stop_ = false;
  Button1->setText(core::TranslateText(S(u"&Cancel")));
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  QElapsedTimer served;
  served.start();
  bool cancelled = false;
  const QStringList diff = NetworkCheckDifferences(
      network::ActiveLinkMatrix(), stations, source, aret,
      [&](int done, int total) {
        // Window messages a few times a second, and once at the start.
        if (done == 0 || served.elapsed() >= 40) {
          // Step 3 of 12 shows 25; a total of 0 shows 100 instead of dividing by zero.
          ProgressBar1->setValue(total > 0 ? done * 100 / total : 100);
          QCoreApplication::processEvents();
          served.restart();
        }
        return !stop_;
      },
      &cancelled);
  running_ = false;
  ProgressBar1->hide();
  Button1->setText(core::TranslateText(S(u"&Quit")));
  // The differences found so far are shown, but cancelWriting discards the temporary file, so an
  // earlier report stays as it was.
  if (cancelled) {
    for (const QString &l : diff) addLine(l);
    addLine(QString());
    addLine(S(u"  network checking cancelled"));
    report.cancelWriting();
    return true;
  }
  for (const QString &l : diff) addLine(l);
  if (diff.isEmpty()) addLine(S(u"All path is as from project"));
  lines << (diff.isEmpty() ? QStringList{S(u"All path is as from project")} : diff);
  addLine(QString());
  addLine(S(u"  network checking done"));

  QByteArray bytes;
  for (const QString &l : lines) bytes += core::ToCp1250(l) + "\r\n";
  // A short write skips the commit, and the QSaveFile then drops its temporary file when it goes
  // out of scope, leaving the old report in place.
  if (report.write(bytes) != bytes.size() || !report.commit())
    core::ShowError(core::TranslateText(S(u"File not written: ")) + report.fileName());
  return true;
}

TfKonSit *KonSitWindow() {
  // The QPointer turns null if the window is ever destroyed, so the next call builds a new one
  // instead of returning a dangling pointer.
  static QPointer<TfKonSit> window;
  if (!window) {
    window = new TfKonSit;
    core::TranslateForm(window);
  }
  return window;
}

void CheckNetworkPaths() {
  // The combo box counts from 0 and the database from 1. With nothing selected an index of -1
  // becomes 0, which the range test refuses.
  const int source = core::CurrentNetworkView().StationComboItemIndex() + 1;
  if (source < 1 || source > core::CurrentNetworkView().DbStationCount()) return;
  if (!core::CheckStationLimits(false)) return;
  const QString pattern = AretFilePattern(core::Settings.AktuDbf);
  core::FileRequest request;
  request.caption = core::TranslateText(S(u"Open"));
  request.folder = core::NormalizeDir(core::Settings.Adresare.ARET);
  request.filter = pattern + S(u" (") + pattern + u')';
  const QString file = core::FileDialog(request);
  if (file.isEmpty()) return;
  KonSitWindow()->Check(file, source);
}

}  // namespace diag
