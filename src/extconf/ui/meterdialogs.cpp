/*
 * Builds the small modal dialogs that choose a meter's type or edit its address, offset and
 * values, and the functions that run them. An opener makes a new dialog on the stack, passes in
 * the present values where there are any, runs it and reads the fields back only after Ok. The
 * dialogs with number fields share one Ok handling, which keeps the window open while a visible
 * field is empty. Which fields of the record dialog are visible, and how its address is split,
 * follows from the meter type.
 */
#include "extconf/ui/meterdialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <limits>
#include <vector>

#include "controls/ui/tnumedit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "extconf/meters.h"

namespace extconf {

namespace {
// `ready` may refuse Ok, e.g. while a number field is empty.
void okCancel(QDialog *d, QPushButton *ok, QPushButton *cancel, QBoxLayout *layout,
              std::function<bool()> ready = {}) {
  ok->setText(QStringLiteral("Ok"));
  cancel->setText(QStringLiteral("Cancel"));
  ok->setDefault(true);
  // The check is kept by value and runs at each click, so it sees the fields as they are then.
  // Without a check Ok accepts at once.
  QObject::connect(ok, &QPushButton::clicked, d, [d, ready] {
    if (!ready || ready()) d->accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  auto *h = new QHBoxLayout;
  h->addStretch(1);
  h->addWidget(ok);
  h->addWidget(cancel);
  layout->addLayout(h);
}

// Empty is refused because Results and Value read a number from the field without asking whether
// there is one.
void limits(controls::TNumEdit *e, int lo, int hi, bool hex) {
  e->setMinValue(lo);
  e->setMaxValue(hi);
  e->setHex(hex);
  e->setAllowEmpty(false);
}

// The shown ones of the edits, each named by its caption.
bool ShownFilled(const QDialog *d,
                 const std::vector<std::pair<controls::TNumEdit *, const QLabel *>> &edits) {
  // A field inside a hidden group counts as hidden too. Checking hidden fields would block Ok for
  // good, as the user cannot fill them. The caption is read at the click because Prepare may have
  // changed it.
  std::vector<controls::NamedNumEdit> shown;
  for (const auto &[e, l] : edits)
    if (e->isVisibleTo(d)) shown.push_back({e, l->text()});
  return controls::NoNumEditEmpty(shown);
}

QLabel *hLabel(QWidget *parent, QStringView name) {
  auto *l = core::Named<QLabel>(parent, name);
  l->setText(QStringLiteral("H"));
  return l;
}
}  // namespace

// --- TfVybMeric

TfVybMeric::TfVybMeric(QWidget *parent)
    : QDialog(parent),
      List_(core::Named<QListWidget>(this, u"List")),
      butOk_(core::Named<QPushButton>(this, u"butOk")),
      butCancel_(core::Named<QPushButton>(this, u"butCancel")) {
  setObjectName(QStringLiteral("fVybMeric"));
  setWindowTitle(QStringLiteral("Meter selection"));
  // Types count from 1 and rows from 0, so type t sits in row t - 1; SelectedType relies on this
  // order.
  for (int t = 1; t <= MeterTypeCount; ++t) List_->addItem(MeterTypeNames(t));
  connect(List_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  auto *v = new QVBoxLayout(this);
  v->addWidget(List_);
  okCancel(this, butOk_, butCancel_, v);
  core::FormBuilt(this);
}

void TfVybMeric::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;  // restored from the task bar: the choice stays
  List_->setCurrentRow(0);
  List_->setFocus();
}

int TfVybMeric::SelectedType() const {
  // The current row stays where a Ctrl+click took its highlight away: only
  // a highlighted row is a choice.
  const QList<QListWidgetItem *> chosen = List_->selectedItems();
  // The third row, number 2, gives type 3. No highlight gives 0, the same as Cancel in
  // SelectMeterType.
  return chosen.isEmpty() ? 0 : List_->row(chosen.first()) + 1;
}

// --- TfEditMeric

TfEditMeric::TfEditMeric(QWidget *parent)
    : QDialog(parent),
      labAdresa1_(core::Named<QLabel>(this, u"labAdresa1")),
      labAdresa2_(core::Named<QLabel>(this, u"labAdresa2")),
      labOfset_(core::Named<QLabel>(this, u"labOfset")),
      labOfsetH_(hLabel(this, u"labOfsetH")),
      eAdresa1_(core::Named<controls::TNumEdit>(this, u"eAdresa1")),
      eAdresa2_(core::Named<controls::TNumEdit>(this, u"eAdresa2")),
      eOfset_(core::Named<controls::TNumEdit>(this, u"eOfset")),
      group_(core::Named<QGroupBox>(this, u"GroupBox1")),
      butOk_(core::Named<QPushButton>(this, u"butOk")),
      butCancel_(core::Named<QPushButton>(this, u"butCancel")) {
  setObjectName(QStringLiteral("fEditMeric"));
  setWindowTitle(QStringLiteral("Edit meter"));
  labAdresa1_->setText(QStringLiteral("Group"));
  labAdresa2_->setText(QStringLiteral("Address"));
  labOfset_->setText(QStringLiteral("Offset"));
  group_->setTitle(QStringLiteral("Additional configuration"));
  // Prepare narrows this field to one byte for a GRM meter, where it holds only the group.
  limits(eAdresa1_, 0, 0xFFFF, false);
  limits(eAdresa2_, 0, 0xFF, false);
  limits(eOfset_, 0, 0xFFFF, true);
  auto *grid = new QGridLayout;
  grid->addWidget(labAdresa1_, 0, 0);
  grid->addWidget(eAdresa1_, 0, 1);
  grid->addWidget(labAdresa2_, 1, 0);
  grid->addWidget(eAdresa2_, 1, 1);
  grid->addWidget(labOfset_, 2, 0);
  grid->addWidget(eOfset_, 2, 1);
  grid->addWidget(labOfsetH_, 2, 2);
  auto *g = new QGridLayout(group_);
  // A field, its caption and its H mark share one index, which is also the index into the
  // configuration texts.
  for (int i = 0; i < 6; ++i) {
    labels_[size_t(i)] = core::Named<QLabel>(group_, QStringLiteral("Label%1").arg(i + 1));
    edits_[size_t(i)] = core::Named<controls::TNumEdit>(group_, QStringLiteral("NumEdit%1").arg(i + 1));
    hLabels_[size_t(i)] = hLabel(group_, QStringLiteral("LabelH%1").arg(i + 1));
    g->addWidget(labels_[size_t(i)], i, 0);
    g->addWidget(edits_[size_t(i)], i, 1);
    g->addWidget(hLabels_[size_t(i)], i, 2);
  }
  auto *v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addWidget(group_);
  // All nine number fields are handed over whatever the type; the check itself drops the hidden
  // ones.
  okCancel(this, butOk_, butCancel_, v, [this] {
    std::vector<std::pair<controls::TNumEdit *, const QLabel *>> edits{
        {eAdresa1_, labAdresa1_}, {eAdresa2_, labAdresa2_}, {eOfset_, labOfset_}};
    for (size_t i = 0; i < edits_.size(); ++i) edits.push_back({edits_[i], labels_[i]});
    return ShownFilled(this, edits);
  });
  core::FormBuilt(this);
}

// Has to run before Results, which puts the address together according to the type kept here.
void TfEditMeric::Prepare(int type, quint16 address, quint16 offset, const std::array<QString, 6> &config) {
  type_ = type;
  const bool grm = IsGrmMeter(type);
  eAdresa1_->setMaxValue(grm ? 0xFF : 0xFFFF);
  // A GRM address has the group in its high byte and the address in its low byte: 0x0205 shows as
  // group 2, address 5. Other meters show the 16 bits as one number.
  eAdresa1_->setValue(grm ? address >> 8 : address);
  // Filled for other meters as well, but hidden there and not read back.
  eAdresa2_->setValue(address & 0xFF);
  eOfset_->setValue(offset);
  labAdresa2_->setVisible(grm);
  eAdresa2_->setVisible(grm);
  // A single address field must not be called a group. The text is taken from the other label, so
  // it stays in the language shown there.
  if (!grm) labAdresa1_->setText(labAdresa2_->text());
  // Six extra values for HCALC, one for a water meter; for other types the count stays 0 and the
  // whole group is hidden.
  int shown = 0;
  if (type == MeterHcalc) shown = 6;
  if (type == MeterWater) shown = 1;
  group_->setVisible(shown > 0);
  for (int i = 0; i < 6; ++i) {
    const bool on = i < shown;
    controls::TNumEdit *e = edits_[size_t(i)];
    labels_[size_t(i)]->setVisible(on);
    e->setVisible(on);
    const bool hex = type == MeterHcalc && HcalcValueIsHex(i);
    hLabels_[size_t(i)]->setVisible(on && hex);
    if (!on) continue;
    if (type == MeterWater) {
      labels_[size_t(i)]->setText(core::Tr("Counter state"));
      limits(e, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), false);
      e->setValue(int(MeterDecimalValue(config[0])));
    } else {
      labels_[size_t(i)]->setText(core::Tr(HcalcValueCaption(i)));
      limits(e, 0, 0xFFFF, hex);
      // The base used for reading the text is the one Results writes it in, as both ask
      // HcalcValueIsHex about the same index.
      e->setValue(int(hex ? MeterHexValue(config[size_t(i)]) : MeterDecimalValue(config[size_t(i)])));
    }
  }
}

// Writes only the texts the type uses: a water meter changes the first one, and a type without
// extra values leaves config as it was.
void TfEditMeric::Results(quint16 &address, quint16 &offset, std::array<QString, 6> &config) const {
  // Reverses the split made in Prepare: group 2 and address 5 give 2 * 256 + 5 = 517.
  address = IsGrmMeter(type_) ? quint16(eAdresa1_->Value() * 256 + eAdresa2_->Value())
                              : quint16(eAdresa1_->Value());
  offset = quint16(eOfset_->Value());
  if (type_ == MeterHcalc)
    for (int i = 0; i < 6; ++i) {
      const int v = edits_[size_t(i)]->Value();
      config[size_t(i)] = HcalcValueIsHex(i) ? MeterHexText(quint32(v)) : QString::number(v);
    }
  if (type_ == MeterWater) config[0] = QString::number(edits_[0]->Value());
}

// --- TfEdit1

TfEdit1::TfEdit1(QWidget *parent)
    : QDialog(parent),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      labH_(hLabel(this, u"Label2")),
      NumEdit1_(core::Named<controls::TNumEdit>(this, u"NumEdit1")),
      butOk_(core::Named<QPushButton>(this, u"butOk")),
      butCancel_(core::Named<QPushButton>(this, u"butCancel")) {
  setObjectName(QStringLiteral("fEdit1"));
  setWindowTitle(QStringLiteral("Edit meter"));
  auto *v = new QVBoxLayout(this);
  v->addWidget(Label1_);
  auto *h = new QHBoxLayout;
  h->addWidget(NumEdit1_, 1);
  h->addWidget(labH_);
  v->addLayout(h);
  okCancel(this, butOk_, butCancel_, v, [this] { return ShownFilled(this, {{NumEdit1_, Label1_}}); });
  core::FormBuilt(this);
}

void TfEdit1::Prepare(const QString &caption, bool hex, qint64 value, bool wide) {
  wide_ = wide;
  Label1_->setText(caption);
  if (wide)
    limits(NumEdit1_, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), hex);
  else
    limits(NumEdit1_, 0, 0xFFFF, hex);
  labH_->setVisible(hex);
  // A wide value is cut to its low 32 bits and read as signed: 4294967295 shows as -1, and Value
  // then returns -1.
  NumEdit1_->setValue(int(wide ? qint32(quint32(value)) : value));
}

qint64 TfEdit1::Value() const { return NumEdit1_->Value(); }

// --- TfEditAdrGRM

TfEditAdrGRM::TfEditAdrGRM(QWidget *parent)
    : QDialog(parent),
      eSkupina_(core::Named<controls::TNumEdit>(this, u"eSkupina")),
      eAdresa_(core::Named<controls::TNumEdit>(this, u"eAdresa")),
      butOk_(core::Named<QPushButton>(this, u"butOk")),
      butCancel_(core::Named<QPushButton>(this, u"butCancel")) {
  setObjectName(QStringLiteral("fEditAdrGRM"));
  setWindowTitle(QStringLiteral("Address edit"));
  limits(eSkupina_, 0, 0xFF, false);
  limits(eAdresa_, 0, 0xFF, false);
  auto *grid = new QGridLayout;
  auto *l1 = core::Named<QLabel>(this, u"labSkupina");
  auto *l2 = core::Named<QLabel>(this, u"labAdresa");
  l1->setText(QStringLiteral("Group"));
  l2->setText(QStringLiteral("Address"));
  grid->addWidget(l1, 0, 0);
  grid->addWidget(eSkupina_, 0, 1);
  grid->addWidget(l2, 1, 0);
  grid->addWidget(eAdresa_, 1, 1);
  auto *v = new QVBoxLayout(this);
  v->addLayout(grid);
  okCancel(this, butOk_, butCancel_, v, [this, l1, l2] {
    return ShownFilled(this, {{eSkupina_, l1}, {eAdresa_, l2}});
  });
  core::FormBuilt(this);
}

void TfEditAdrGRM::Prepare(quint16 value) {
  // 0x0A03 shows as group 10, address 3; Value joins them again as 10 * 256 + 3 = 2563.
  eSkupina_->setValue(value >> 8);
  eAdresa_->setValue(value & 0xFF);
}

quint16 TfEditAdrGRM::Value() const { return quint16(eSkupina_->Value() * 256 + eAdresa_->Value()); }

// --- openers

int SelectMeterType() {
  TfVybMeric d;
  return core::RunForm(d) == QDialog::Accepted ? d.SelectedType() : 0;
}

bool EditMeterRecord(int type, quint16 &address, quint16 &offset, std::array<QString, 6> &config) {
  TfEditMeric d;
  d.Prepare(type, address, offset, config);
  if (core::RunForm(d) != QDialog::Accepted) return false;
  d.Results(address, offset, config);
  return true;
}

bool EditMeterValue(const QString &caption, bool hex, qint64 &value, bool wide) {
  TfEdit1 d;
  d.Prepare(caption, hex, value, wide);
  if (core::RunForm(d) != QDialog::Accepted) return false;
  value = d.Value();
  return true;
}

bool EditGrmAddress(quint16 &value) {
  TfEditAdrGRM d;
  d.Prepare(value);
  if (core::RunForm(d) != QDialog::Accepted) return false;
  value = d.Value();
  return true;
}

}  // namespace extconf
