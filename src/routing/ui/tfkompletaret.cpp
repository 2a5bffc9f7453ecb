/*
 * Reads the complete ARET of the selected station over the link and lists it in a read-only memo
 * that can be saved as text. ShowCompleteAret sets Stav to 1 before running the window; the first
 * timer tick then resets it and calls ReadCompleteAret, so the window is already running when the
 * request goes out. Button1Click saves whatever lines the memo holds at that moment.
 */
#include "routing/ui/tfkompletaret.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "network/ui/kestun.h"
#include "routing/aretdownload.h"
#include "routing/completearet.h"

namespace routing {

namespace {
using core::Tr;
}  // namespace

TfKompletARET::TfKompletARET(QWidget *parent)
    : QDialog(parent),
      Memo1_(core::Named<QPlainTextEdit>(this, u"Memo1")),
      Button4_(core::Named<QPushButton>(this, u"Button4")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Timer1_(core::Named<QTimer>(this, u"Timer1")) {
  setObjectName(QStringLiteral("fKompletARET"));
  setWindowTitle(QStringLiteral("complete ARET"));
  Memo1_->setReadOnly(true);
  Memo1_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Button4_->setText(QStringLiteral("&Quit"));
  Button1_->setText(QStringLiteral("&Save"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton *b : {Button1_, Button4_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto *main = new QVBoxLayout(this);
  main->addWidget(Memo1_, 1);
  main->addLayout(buttons);
  QFontMetrics fm(Memo1_->font());
  // Wide enough for 86 characters of the fixed font plus 60 pixels. The height follows the map
  // window but is at least 300, or 480 when there is no map window.
  resize(fm.horizontalAdvance(QString(86, u'0')) + 60,
         network::Kestun ? qMax(300, network::Kestun->height()) : 480);
  connect(Button4_, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  Timer1_->setInterval(100);
  // The timer keeps ticking every 100 ms as long as the window lives; a tick does something only
  // while Stav is 1.
  connect(Timer1_, &QTimer::timeout, this, [this] {
    if (Stav != 1) return;
    // Reset before the read, not after it, so that a tick arriving while the reply is awaited
    // cannot send a second request.
    Stav = 0;
    core::WindowWait wait(this);
    ReadCompleteAret();
  });
  Timer1_->start();
}

// Writes the station's heading first, so it stays in the memo even if the request fails; with no
// station selected the heading is an empty line.
bool TfKompletARET::ReadCompleteAret() {
  const int current = core::CurrentNetworkView().ModifikovanyObjekt().value_or(0);
  Memo1_->appendPlainText(current > 0 ? core::GetStationShortcutIaText(current) : QString());
  core::Pole2048 request{};
  const quint16 na = core::CurrentNetworkView().ActiveNa();
  // The request is filled from index 1 and its length of 4 is passed to SendRequest. The address
  // goes high byte first: 0x1234 gives request[3] = 0x12 and request[4] = 0x34.
  request[1] = 0x01;
  request[2] = 0x36;
  request[3] = quint8(na >> 8);
  request[4] = quint8(na);
  const qlink::TLinkState &st = qlink::State();
  if (qlink::SendRequest(true, core::Settings.DruhAdresovani, st.TargetIa, request, 4, AretControl) != 0) {
    // A wait the user broke off fails without a message; other failures are reported.
    if (!qlink::LastWaitEndedByUser()) core::ShowError(Tr("Comm. error."));
    return false;
  }
  // Caps the reported length at the buffer size before copying; the reply, like the request,
  // starts at index 1.
  const int length = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
  const QByteArray reply(reinterpret_cast<const char *>(st.ReplyBuffer.data() + 1), length);
  for (const QString &line : CompleteAretLines(reply)) Memo1_->appendPlainText(line);
  return true;
}

void TfKompletARET::Button1Click() {
  core::FileRequest request;
  request.mode = core::FileRequest::Save;
  request.folder = core::NormalizeDir(core::Settings.Adresare.ARET);
  request.filter = QStringLiteral("*.txt (*.txt)");
  request.callerAsksOverwrite = true;
  QString file = core::FileDialog(request);
  if (file.isEmpty()) return;
  // The suffix is added before the overwrite question, so the question concerns the file really
  // written: for "list" it checks "list.txt". That is why the file dialog is told to leave the
  // question to this method.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".txt");
  if (QFile::exists(file) && !core::AskYesNo(Tr("File ") + file + Tr(" exist, overwrite?"))) return;
  QFile f(file);
  // The whole text is built before the file is opened. Each memo line, the last included, ends in
  // CR LF.
  QByteArray out;
  for (QTextBlock b = Memo1_->document()->begin(); b.isValid(); b = b.next())
    out += core::ToCp1250(b.text()) + "\r\n";
  // A failed open and an incomplete write end in the same message.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size())
    core::ShowError(file + QStringLiteral(": ") + f.errorString());
}

void ShowCompleteAret() {
  TfKompletARET window(network::Kestun);
  // Stav is 0 by default, and without this line the window would open and never send its request.
  // Setting it after the constructor has started the timer is in time, since ticks are delivered
  // only once RunForm runs the event loop.
  window.Stav = 1;
  core::RunForm(window);
}

}  // namespace routing
