/*
 * Builds a widget with two read-only text panes and an erase button, and creates the TfKomun
 * object that the link works through. Constructing the form installs the connection machinery on
 * that object, and destroying the form removes it. Key presses reach keyPress by two routes, the
 * event filter on the panes and the button and the form's own handler; the first character of the
 * key's text then goes to TfKomun::Memo1KeyPress as one byte.
 */
#include "link/ui/tfkomunform.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/cp1250.h"
#include "link/komun.h"
#include "link/linkmachinery.h"
#include "link/ui/udpmodemlist.h"

namespace qlink {

TfKomunForm::TfKomunForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fKomun"));
  setWindowTitle(QStringLiteral(" "));

  Label4 = new QLabel(QStringLiteral("Received data"), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label5 = new QLabel(QStringLiteral("Transmitted data"), this);
  Label5->setObjectName(QStringLiteral("Label5"));
  Button1 = new QPushButton(QStringLiteral("&Erase"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::TypeWriter);
  auto memo = [&](const char *name, const char *colour) {
    auto *m = new QPlainTextEdit(this);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setFont(mono);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; }").arg(QLatin1String(colour)));
    m->installEventFilter(this);
    return m;
  };
  Memo1 = memo("Memo1", "blue");
  Memo2 = memo("Memo2", "red");
  Button1->installEventFilter(this);

  auto *grid = new QGridLayout(this);
  grid->addWidget(Label4, 0, 0);
  grid->addWidget(Label5, 0, 1);
  grid->addWidget(Memo1, 1, 0);
  grid->addWidget(Memo2, 1, 1);
  grid->addWidget(Button1, 2, 0, 1, 2, Qt::AlignLeft);

  komun_ = new TfKomun(this);
  InstallConnectionMachinery(*komun_);
  InstallServicePortWindow();
  connect(Button1, &QPushButton::clicked, komun_, &TfKomun::Button1Click);
}

// The machinery goes first: it closes the ports and writes the last log line.
TfKomunForm::~TfKomunForm() {
  RemoveConnectionMachinery();
  delete komun_;
}

bool TfKomunForm::keyPress(QKeyEvent *event) {
  const QString text = event->text();
  // Keys without text, such as Shift or the arrows, are left to the normal handling. The null test
  // covers events that arrive before the constructor has created komun_.
  if (text.isEmpty() || !komun_) return false;
  // The station gets the key's byte in the program's code page.
  komun_->Memo1KeyPress(core::ToCp1250(text.left(1)).at(0));
  return true;
}

bool TfKomunForm::eventFilter(QObject *watched, QEvent *event) {
  // Returning true ends the event here, so a key that was sent does not also act on the focused
  // widget: Space on the button goes to the station and does not press it.
  if (event->type() == QEvent::KeyPress && keyPress(static_cast<QKeyEvent *>(event))) return true;
  return QWidget::eventFilter(watched, event);
}

void TfKomunForm::keyPressEvent(QKeyEvent *event) {
  if (!keyPress(event)) QWidget::keyPressEvent(event);
}

}  // namespace qlink
