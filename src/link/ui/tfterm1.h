#pragma once
// The general-message window: a message typed as hex (or as escaped text),
// completed by the terminal's message type with a Qel92 checksum, a link
// frame CRC or a MODBUS CRC; "&Detail" hands a PEVIX frame to the packet
// posting dialog.

#include <QByteArray>
#include <QDialog>

#include "core/arrayofbyte.h"
#include "core/ui/forms.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace controls {
class THexComboBox;
class TASCIIComboBox;
}  // namespace controls

namespace qlink {

class TfTerm1 : public QDialog {
  Q_OBJECT
 public:
  explicit TfTerm1(QWidget *parent = nullptr);
  ~TfTerm1() override;

  // Shows the window for message type Type; true with the frame in
  // Frame[1..Length] when the operator sent.
  bool Akce(quint8 type, core::Pole2048 &frame, quint16 &length);

  bool Vystup = false;
  QByteArray APole;
  QString PuvodniZprava;

  void ShowFrameIndicators();

 private:
  void prepare(quint8 type);
  void butOkClick();
  void butPodrobneClick();
  // False, with a word, when the hex text holds a character that is no hex
  // digit.
  bool hexSendable();
  void hexChanged();
  void asciiChanged();

  quint8 type_ = 0;
  bool syncing_ = false;
  controls::THexComboBox *eHex;
  controls::TASCIIComboBox *eAscii;
  QGroupBox *GroupBox1;
  QLabel *KontrolkaFormatu;
  QLabel *KontrolkaCrc;
  QPushButton *butOk;
  QPushButton *butCancel;
  QPushButton *butPodrobne;
};

extern TfTerm1 *fTerm1;

}  // namespace qlink
