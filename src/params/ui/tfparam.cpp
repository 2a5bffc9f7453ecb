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
#include "params/configblocks.h"
#include "params/configread.h"
#include "params/stationimage.h"

namespace params {

namespace {

QString Hex(const quint8 *bytes, int length) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), length).toHex(' ').toUpper());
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

void TfParam::ShowRead() {
  labModul_->setText(core::TranslateText(QStringLiteral("Module")) + QStringLiteral(": ") +
                     QString::number(ReadModuleId));
  struct Row {
    QString name;
    const quint8 *bytes;
    int length;
  };
  QList<Row> rows;
  const TProm98 &image = StationImage;
  rows.append({QStringLiteral("Basic"), BasicConfigBlock.data(), image.BasicLength});
  if (image.ExtendedLength)
    rows.append({QStringLiteral("Extended"), ExtendedConfigBlock.data(), image.ExtendedLength});
  if (image.FeatureLength)
    rows.append({QStringLiteral("Features"), FeatureBlock.data(), image.FeatureLength});
  for (int n = 1; n <= PortConfigBlockCount; ++n)
    if (image.PortPresent[size_t(n)])
      rows.append({QStringLiteral("Port%1").arg(n), PortConfigBlocks[size_t(n - 1)].data(),
                   image.PortLength[size_t(n)]});
  GridVF_->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r) {
    const int length = std::clamp(rows[r].length, 0, BasicConfigBlockSize);
    GridVF_->setItem(r, 0, new QTableWidgetItem(core::TranslateText(rows[r].name)));
    GridVF_->setItem(r, 1, new QTableWidgetItem(QString::number(length)));
    GridVF_->setItem(r, 2, new QTableWidgetItem(Hex(rows[r].bytes, length)));
  }
  GridVF_->resizeColumnToContents(0);
  GridVF_->resizeColumnToContents(1);
}

void OpenParamsFromStation() {
  quint16 ia = 0;
  if (!core::GetTargetIa(ia)) return;
  qlink::State().TargetIa = ia;
  if (!ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), true, nullptr)) return;
  TfParam form;
  form.ShowRead();
  core::RunForm(form);
}

}  // namespace params
