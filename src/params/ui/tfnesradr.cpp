/*
 * Asks the user which of one or two database records belongs to the station whose configuration
 * image is loaded. ResolveSerialInconsistency drives it: Prepare fills the list and the station
 * line, the dialog runs modally, and Chosen turns the selected row into the record that the shared
 * store state then names as matched. Prepare has to come before the showing, because the
 * constructor leaves both the list and the station line empty. The station's side is not passed in
 * but taken from the image and the active NA, so both must already be those of the station in
 * question.
 */
#include "params/ui/tfnesradr.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/obecunit.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "network/networkmodel.h"
#include "params/compare.h"
#include "params/dbstore.h"

namespace params {

namespace {
QString joinIas(const QList<quint16> &ias) {
  QStringList parts;
  for (quint16 ia : ias) parts << QString::number(ia);
  return parts.join(u',');
}
}  // namespace

TfNesrAdr::TfNesrAdr(QWidget *parent)
    : QDialog(parent),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      ListBox1_(core::Named<QListWidget>(this, u"ListBox1")),
      GroupBox1_(core::Named<QGroupBox>(this, u"GroupBox1")),
      Label2_(core::Named<QLabel>(GroupBox1_, u"Label2")),
      Label3_(core::Named<QLabel>(GroupBox1_, u"Label3")),
      Label4_(core::Named<QLabel>(this, u"Label4")),
      ButSDBF_(core::Named<QPushButton>(this, u"ButSDBF")),
      Button1_(core::Named<QPushButton>(this, u"Button1")) {
  setObjectName(QStringLiteral("fNesrAdr"));
  setWindowTitle(QStringLiteral("Inconsistency in serial numbers between station and database"));
  // The columns line up only in a fixed-pitch font.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The casts give the braced list a single element type; with labels and a list widget mixed, the
  // loop would not compile.
  for (QWidget *w : {static_cast<QWidget *>(Label1_), static_cast<QWidget *>(ListBox1_),
                     static_cast<QWidget *>(Label2_), static_cast<QWidget *>(Label3_)})
    w->setFont(fixed);
  Label1_->setText(QStringLiteral("SN              IA          Shortcut  Name "));
  GroupBox1_->setTitle(QStringLiteral("Data received from station"));
  Label2_->setText(QStringLiteral("SN           IA"));
  Label4_->setText(QStringLiteral("Use data from station and selected database record"));
  ButSDBF_->setText(QStringLiteral("Continue"));
  Button1_->setText(QStringLiteral("Quit"));
  ButSDBF_->setDefault(true);
  connect(ButSDBF_, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button1_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBox1_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  core::KeepCurrentRowHighlighted(ListBox1_);  // Continue takes a record

  auto *station = new QVBoxLayout(GroupBox1_);
  station->addWidget(Label2_);
  station->addWidget(Label3_);
  auto *cont = new QHBoxLayout;
  cont->addWidget(Label4_, 1);
  cont->addWidget(ButSDBF_);
  auto *quit = new QHBoxLayout;
  quit->addStretch(1);
  quit->addWidget(Button1_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1_);
  layout->addWidget(ListBox1_, 1);
  layout->addWidget(GroupBox1_);
  layout->addLayout(cont);
  layout->addLayout(quit);
  // A padded record line takes 8+8+11+1+7+1+30 = 66 characters, so 72 show it whole with some to
  // spare.
  const int width = QFontMetrics(fixed).horizontalAdvance(QString(72, u'M'));
  ListBox1_->setMinimumWidth(width);
  ListBox1_->setMinimumHeight(QFontMetrics(fixed).height() * 3 + 12);
  core::FormBuilt(this);
}

// Padding never cuts: the IAs start at column 16, the shortcut at 28 and the name at 36, but a
// longer value pushes the rest of its line to the right. Empty IA parts are dropped, so "5,,12,"
// shows as "5,12".
QString TfNesrAdr::RecordLine(int rec) {
  const QString ias = core::GetStationIaText(rec).split(u',', Qt::SkipEmptyParts).join(u',');
  return QString::number(network::Stations().Station(rec).Serial).rightJustified(8) + QString(8, u' ') +
         ias.leftJustified(11) + u' ' + core::GetStationShortcut(rec).leftJustified(7) + u' ' +
         core::GetStationName(rec).leftJustified(30);
}

QString TfNesrAdr::StationLine() {
  return QString::number(GetImageSerialNumber()).rightJustified(7) + QString(6, u' ') +
         joinIas(ImageIasOfNa(network::Net().ActiveNa));
}

void TfNesrAdr::Prepare(int count, int rec1, int rec2) {
  ListBox1_->clear();
  ListBox1_->addItem(RecordLine(rec1));
  if (count >= 2) ListBox1_->addItem(RecordLine(rec2));
  // With the first row preselected, "Continue" without a click takes rec1.
  ListBox1_->setCurrentRow(0);
  Label3_->setText(StationLine());
}

// Only the second row gives 2; no selection counts as the first record, so with one record listed
// the answer is 1.
int TfNesrAdr::Chosen() const {
  const QList<QListWidgetItem *> sel = ListBox1_->selectedItems();
  return !sel.isEmpty() && ListBox1_->row(sel.first()) == 1 ? 2 : 1;
}

// With rec1 = 7 and rec2 = 12, accepting the second row sets chosen to 2 and the matched station
// to 12. After a refusal chosen keeps the caller's value.
int ResolveSerialInconsistency(int count, int rec1, int rec2, int &chosen) {
  TfNesrAdr dialog;
  dialog.Prepare(count, rec1, rec2);
  if (core::RunForm(dialog) != QDialog::Accepted) return 0;
  chosen = dialog.Chosen();
  DbStoreState().MatchedDbStation = quint16(chosen == 2 ? rec2 : rec1);
  return 1;
}

}  // namespace params
