#include "diag/ui/tfstport.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/eventsounds.h"
#include "core/globprom.h"
#include "core/textliterals.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"

namespace diag {

namespace {
using core::S;
}  // namespace

TfStPort::TfStPort(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fStPort"));
  setWindowTitle(QStringLiteral("Port statistics"));
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::Monospace);
  fixed.setPointSize(9);
  const int fieldWidth = QFontMetrics(fixed).horizontalAdvance(QString(13, u'0'));
  for (int p = 1; p <= MaxPorts; ++p) {
    auto *page = new QWidget(PageControl);
    page->setObjectName(S(u"Port") + QString::number(p));
    PortTabSheet[size_t(p)] = page;
    auto *grid = new QGridLayout(page);
    grid->setVerticalSpacing(1);
    const char16_t *days[] = {u"Day", u"Day-1", u"Day-2", u"Day-3"};
    for (int d = 1; d <= 4; ++d) grid->addWidget(new QLabel(S(days[d - 1]), page), 0, d);
    for (int row = 1; row <= PortRows; ++row) {
      grid->addWidget(new QLabel(PortRowLabel(row), page), row, 0);
      for (int d = 1; d <= 4; ++d) {
        auto *e = new QLineEdit(page);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setFont(fixed);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(fieldWidth);
        EditX[size_t(p)][size_t(d)][size_t(row)] = e;
        grid->addWidget(e, row, d);
      }
    }
    // "Port&1".."Port&3", then "Port4".."Port15".
    PageControl->addTab(page, p <= 3 ? S(u"Port&") + QString::number(p) : S(u"Port") + QString::number(p));
  }
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) { LastActivePage = i; });
  tlacOpak->setText(QStringLiteral("&Repeat"));
  Button2->setText(QStringLiteral("&Quit"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(tlacOpak);
  buttons->addWidget(Button2);
  connect(tlacOpak, &QPushButton::clicked, this, &TfStPort::tlacOpakClick);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);
  Timer1->setInterval(55);
  connect(Timer1, &QTimer::timeout, this, &TfStPort::Timer1Timer);
  Timer1->start();
  core::NoDefaultButton(this);
}

TfStPort::~TfStPort() = default;

void TfStPort::setPortVisible(int port, bool visible) {
  // Hiding the shown page moves the current one; that is no choice of the
  // user's and must not replace the page to come back to.
  const QSignalBlocker keepLastPage(PageControl);
  PageControl->setTabVisible(PageControl->indexOf(PortTabSheet[size_t(port)]), visible);
}

bool TfStPort::RequestPortStatisticsShow() {
  for (int p = 1; p <= MaxPorts; ++p)
    for (int d = 1; d <= 4; ++d)
      for (int row = 1; row <= PortRows; ++row) Field(p, d, row)->setText(S(u"?"));
  VyberVsechZprav = false;
  OnLine = true;
  // The station asked, not one chosen on the map while its answers come.
  caption_ = PortStatCaption();
  if (!ReadPortStatistics(PrislaDataPevix)) return false;
  ApplyPortStatAnswer();
  return true;
}

void TfStPort::ApplyPortStatAnswer() {
  const quint8 flags = PrislaDataPevix.Data[2];
  const auto first = FirstAnswerPorts(flags);
  for (int p = 1; p <= 3; ++p) setPortVisible(p, first[size_t(p)]);
  for (int p = 4; p <= MaxPorts; ++p) setPortVisible(p, false);
  if (SeriesMode(flags)) {
    VyberVsechZprav = true;
    // A new series: marks of an earlier one (before Repeat) would hide a
    // group lost this time. The first group counts as received, so a later
    // group missing right after it is asked for again too.
    PrijatyPort.fill(false);
    for (int p = 1; p <= 3; ++p) PrijatyPort[size_t(p)] = true;
  } else {
    core::ProgramSwitches.PlneniObecPrijPovoleno = true;
  }
  PrvniPort = 1;
  ShowPortStatistics();
}

void TfStPort::ShowPortStatistics() {
  const QList<TPortShown> ports = ParsePortBlocks(PrislaDataPevix, PrvniPort);
  for (const TPortShown &port : ports) {
    setPortVisible(port.Port, true);
    for (int d = 1; d <= 4; ++d)
      for (int row = 1; row <= PortRows; ++row)
        Field(port.Port, d, row)->setText(PortFieldText(port.Texts[size_t(d)][size_t(row)]).trimmed());
    if (LastActivePage + 1 == port.Port) PageControl->setCurrentIndex(LastActivePage);
  }
  setWindowTitle(caption_);
  WritePortStatLog(caption_, ports);
}

void TfStPort::Timer1Timer() {
  if (!VyberVsechZprav || !qlink::HasReceivedPacket()) return;
  qlink::PopReceivedPacket(PrislaDataPevix);
  if (!IsPortStatPacket(PrislaDataPevix)) return;
  const quint8 flags = PrislaDataPevix.Data[2];
  if (!SeriesMode(flags)) return;
  PrvniPort = SeriesFirstPort(flags);
  if (PrvniPort > 13) return;
  for (int p = PrvniPort; p <= PrvniPort + 2; ++p) PrijatyPort[size_t(p)] = true;
  ShowPortStatistics();
  // The flag of the answer just taken (the last received message may
  // already be a later one).
  if (LastOfSeries(flags)) {
    int last = 0;
    if (FindPortGap(PrijatyPort, last))
      RequestPortGroup(last / 3);
    else
      VyberVsechZprav = false;
  }
}

void TfStPort::tlacOpakClick() {
  core::WindowWait wait(this);
  // The focus stays off Quit meanwhile, and no button is the default: the
  // disabled Repeat would hand them on, and Enter would then quit the
  // window under the request.
  {
    core::FocusDuringWait focus(this, {tlacOpak});
    tlacOpak->setEnabled(false);
    if (RequestPortStatisticsShow()) core::PlaySoundAnswer();
    tlacOpak->setEnabled(true);
  }
}

void TfStPort::showEvent(QShowEvent *event) {
  tlacOpak->setVisible(OnLine);
  LastActivePage = PageControl->currentIndex();
  QDialog::showEvent(event);
}

void TfStPort::done(int r) {
  VyberVsechZprav = false;
  core::ProgramSwitches.PlneniObecPrijPovoleno = true;
  QDialog::done(r);
}

bool TfStPort::StatistikaPort() {
  if (!RequestPortStatisticsShow()) return false;
  core::PlaySoundAnswer();
  core::RunForm(*this);
  return true;
}

void TfStPort::ZjistiStatPortObecne(const qlink::TBufPevix &answer, const QString &caption) {
  PrislaDataPevix = answer;
  OnLine = false;
  caption_ = caption.isEmpty() ? PortStatCaption() : caption;
  ApplyPortStatAnswer();
  core::RunForm(*this);
}

void StatistikaPort() {
  TfStPort form(core::DialogOwner());
  core::FormBuilt(&form);
  form.StatistikaPort();
}

}  // namespace diag
