// "text": the configuration the editor shows, as a plain text file for
// reading and printing: the record's data, the address table, then the
// parameter tables of the windows and the serial ports.
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>

#include "controls/stringgridmodel.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "core/waits.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/portprotocol.h"
#include "params/ui/dbpage.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"

namespace params {

namespace {

using core::Tr;

void line(QByteArray &out, const QString &text) { out += core::ToCp1250(text) + "\r\n"; }

}  // namespace

void TfParam::PrintStationBlock(QByteArray &out) {
  const auto text = [this](const char *name) {
    auto *w = dbPage_->findChild<QWidget *>(QString::fromLatin1(name));
    if (auto *label = qobject_cast<QLabel *>(w)) return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
      // A masked field left empty shows only its separators: nothing is printed.
      QString digits = edit->text();
      digits.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
      return !edit->inputMask().isEmpty() && digits.isEmpty() ? QString() : edit->text();
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) return group->title();
    return QString();
  };
  // A caption without its accelerator mark, padded to 12 then ": ".
  const auto labelled = [&](const char *label, const QString &value) {
    line(out, text(label).remove(u'&').leftJustified(12) + QStringLiteral(": ") + value);
  };
  labelled("labNazev", text("eNazev"));
  labelled("labZkratka", text("eZkratka"));
  labelled("labPoloha", text("ePoloha_ss") + u' ' + text("labSevSir") + u' ' + text("ePoloha_vd") + u' ' +
                            text("labVychDel"));
  labelled("labVyska", text("eNadm_vyska"));
  line(out, text("groupAntena").remove(u'&'));
  labelled("labTypAnteny", text("eTYP_ANTENY"));
  labelled("labVyskaAnteny", text("eVYS_ANTENY") + u' ' + text("labMetru"));
  labelled("labSmerAnteny", text("eSMER_ANTEN"));
  labelled("labDatum", text("eDatum"));
  labelled("labPoznamka", text("ePoznamka"));
}

void TfParam::PrintAddressBlock(QByteArray &out) {
  line(out, Tr("Addresses"));
  bool stored = false;
  TStringGrid1 *grid = shownAddressGrid(&stored);
  if (!grid) return;
  const controls::StringGridModel *cells = grid->Model();
  const int last = stored ? cells->ColCount() - 1 : 5;
  for (int r = 0; r < cells->RowCount(); ++r) {
    QString row;
    bool blank = true;
    for (int c = 0; c < last; ++c) {
      row += cells->Cell(c, r).leftJustified(12) + u',';
      blank = blank && cells->Cell(c, r).trimmed().isEmpty();
    }
    row += cells->Cell(last, r);
    blank = blank && cells->Cell(last, r).trimmed().isEmpty();
    // The stored-address page keeps empty rows to type into.
    if (stored && r > 0 && blank) continue;
    line(out, row);
    if (r == 0) line(out, QString(75, u'-'));
  }
}

QByteArray TfParam::BuildPrintOut() {
  QByteArray out;
  const auto visible = [this](const char *sheet) { return pages_.Visible.value(QString::fromLatin1(sheet)); };
  QList<std::function<void(QByteArray &)>> blocks;
  if (visible("tlacObec")) blocks << [this](QByteArray &o) { PrintStationBlock(o); };
  blocks << [this](QByteArray &o) { PrintAddressBlock(o); };
  blocks << [](QByteArray &o) { PrintWindowParams(0, o); };
  if (visible("tlacCio")) blocks << [](QByteArray &o) { PrintWindowParams(2, o); };
  const int entry = FindModuleEntry(BasicConfigBlock[ModuleTypeIdByte - 1]);
  const int com = entry > 0 ? ModuleTable[size_t(entry - 1)].com : 0;
  for (int n = 1; n <= com && n <= 15; ++n) blocks << [n](QByteArray &o) { PrintPortParams(n, o); };
  if (visible("tlacVyr")) blocks << [](QByteArray &o) { PrintWindowParams(1, o); };
  for (int i = 0; i < blocks.size(); ++i) {
    const qsizetype before = out.size();
    blocks[i](out);
    // An empty line after each block that wrote something, not after the last.
    if (i + 1 < blocks.size() && out.size() > before) out += "\r\n";
  }
  return out;
}

void TfParam::butSouborClick() {
  QDir::setCurrent(core::ProgramDir);
  core::FileRequest request;
  request.mode = core::FileRequest::Save;
  request.folder = core::NormalizeDir(core::Settings.Adresare.Sestavy);
  request.filter = QStringLiteral("*.TXT (*.TXT *.txt)");
  request.callerAsksOverwrite = true;
  QString name = core::FileDialog(request);
  QDir::setCurrent(core::ProgramDir);
  if (name.isEmpty()) return;
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".TXT");
  if (core::FileHasData(name) && !core::AskYesNo(Tr("File ") + name + Tr(" exist, overwrite?"))) return;
  QByteArray text;
  {
    // Each table looks for its description files: one print-out names a
    // missing one once.
    const TParFileReports reports;
    text = BuildPrintOut();
  }
  // The print-out lists the station password: the owner's alone.
  QString why;
  if (!core::WriteFileSafely(name, text, &why, true))
    core::ShowError(Tr("File ") + name + Tr(" cannot be written: ") + why);
  QDir::setCurrent(core::ProgramDir);
}

}  // namespace params
