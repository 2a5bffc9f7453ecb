#include "params/ui/tfparam.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/fcfg.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "link/linkstate.h"
#include "params/configread.h"

namespace params {

namespace {

QString SectionName(quint8 tag) {
  if (tag == 0x10) return QStringLiteral("Basic");
  if (tag == 0x70) return QStringLiteral("Extended");
  if (tag == 0x80) return QStringLiteral("Features");
  if (tag >= 0x21 && tag <= 0x2F) return QStringLiteral("Port%1").arg(tag - 0x20);
  if (tag >= 0x31 && tag <= 0x3F) return QStringLiteral("Routing table %1").arg(tag - 0x30);
  if (tag >= 0x40 && tag <= 0x4F) return QStringLiteral("Relay table");
  return QStringLiteral("%1").arg(tag, 2, 16, QLatin1Char('0'));
}

}  // namespace

TfParam::TfParam(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fParam"));
  setWindowTitle(QStringLiteral("Configuration"));
  auto *column = new QVBoxLayout(this);
  labModul_ = core::Named<QLabel>(this, u"labModul");
  NazevVF_ = core::Named<QTabWidget>(this, u"NazevVF");
  auto *page = core::Named<QWidget>(NazevVF_, u"tlacVF");
  auto *pageLayout = new QVBoxLayout(page);
  GridVF_ = core::Named<QTableWidget>(page, u"GridVF");
  GridVF_->setColumnCount(3);
  GridVF_->setHorizontalHeaderLabels(
      {QStringLiteral("Block"), QStringLiteral("Length"), QStringLiteral("Data")});
  GridVF_->horizontalHeader()->setStretchLastSection(true);
  GridVF_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridVF_->verticalHeader()->hide();
  pageLayout->addWidget(GridVF_);
  NazevVF_->addTab(page, QStringLiteral("&Basic"));
  auto *close = core::Named<QPushButton>(this, u"butZavrit");
  close->setText(QStringLiteral("&Close"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(labModul_);
  column->addWidget(NazevVF_, 1);
  column->addWidget(close, 0, Qt::AlignRight);
  resize(720, 420);
}

void TfParam::ShowRead(const TConfigRead &read) {
  labModul_->setText(core::TranslateText(QStringLiteral("Module")) + QStringLiteral(": ") +
                     QString::number(read.ModuleId));
  GridVF_->setRowCount(int(read.Sections.size()));
  for (int r = 0; r < read.Sections.size(); ++r) {
    const auto &s = read.Sections[r];
    GridVF_->setItem(r, 0, new QTableWidgetItem(core::TranslateText(SectionName(s.Tag))));
    GridVF_->setItem(r, 1, new QTableWidgetItem(QString::number(s.Data.size())));
    GridVF_->setItem(r, 2, new QTableWidgetItem(QString::fromLatin1(s.Data.toHex(' ').toUpper())));
  }
  GridVF_->resizeColumnToContents(0);
  GridVF_->resizeColumnToContents(1);
}

void OpenParamsFromStation() {
  quint16 ia = 0;
  if (!core::GetTargetIa(ia)) return;
  qlink::State().TargetIa = ia;
  if (!ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), true)) return;
  TfParam form;
  form.ShowRead(LastConfigRead);
  core::RunForm(form);
}

}  // namespace params
