#pragma once
// The packet posting dialog: every field of one radio packet, encoded into
// a link frame by the dialog's own engine.

#include <QByteArray>
#include <QDialog>
#include <memory>

#include "core/ui/forms.h"
#include "link/bytebuffer.h"
#include "link/packet.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace controls {
class THexEdit;
class TASCIIEdit;
class TNumEdit;
}  // namespace controls

namespace qlink {

class TQel98;

class TFormQel98Packet : public QDialog {
  Q_OBJECT
 public:
  explicit TFormQel98Packet(QWidget *parent = nullptr);
  ~TFormQel98Packet() override;

  // Shows the dialog with the packet Msg decodes to; true with the newly
  // encoded frame in Msg when the operator sent.
  bool Execute(QByteArray &Msg);

  TQel98 *Qel98 = nullptr;
  TByteBuffer ByteBuffer{4096};

 private:
  void FormShow();
  void Qel98ReceivePacket(std::unique_ptr<TPacket> packet);
  void btnSendClick();
  void kindChanged();
  void addressingChanged();

  QGroupBox *gboxType;
  QRadioButton *rbDataPacket, *rbServicePacket, *rbGeneratedPacket, *rbControlPacket;
  QGroupBox *gboxResponse;
  QRadioButton *rbRequest, *rbReply;
  QGroupBox *gboxGenErr;
  QCheckBox *cbGenErrPacket;
  QGroupBox *gboxConfirmation;
  QCheckBox *cbConfirmation;
  QGroupBox *gboxPIN;
  QSpinBox *nedPIN;
  QGroupBox *gboxAddressing;
  QRadioButton *rbNetBase, *rbNetExt, *rbNetLarge, *rbUni;
  controls::TNumEdit *nedSrcLog, *nedDestLog, *nedSrcNet, *nedSrcLogExt, *nedDestNet, *nedDestLogExt,
      *nedSrcLogLarge, *nedDestLogLarge;
  QLineEdit *edUni;
  QGroupBox *gboxData;
  controls::THexEdit *edHex;
  controls::TASCIIEdit *edASCII;
  QPushButton *btnSend, *btnCancel;
  // The code a decoded control packet carried in place of data: no field
  // shows it, and a control packet sent again keeps it.
  quint16 controlCode_ = 0;
};

extern TFormQel98Packet *FormQel98Packet;

}  // namespace qlink
