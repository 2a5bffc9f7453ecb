/*
 * Drives the packet dialog as a user would and checks that frames survive the trip through its
 * fields. Packets are built and encoded with TQel98, and the bytes go to Execute, which shows the
 * modal window and hands the result back through the same variable. Because Execute blocks,
 * AnswerModal is given the checks and clicks beforehand and runs them once the window is up.
 * Messages are caught by ScriptedDialogs, so an unexpected one can be detected.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "controls/ui/tasciiedit.h"
#include "controls/ui/thexedit.h"
#include "controls/ui/tnumedit.h"
#include "link/bytebuffer.h"
#include "link/qel98.h"
#include "link/ui/tformqel98packet.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using namespace qlink;

namespace {

// Holds the object names of the radio buttons expected to be checked, plus two flags. The reply
// flag is compared for generated and control packets, the genErr flag for data packets.
struct Shown {
  const char *kind;
  const char *addressing;
  bool reply;
  bool genErr;
};

// The bytes are copied into the returned array, since the buffer they were encoded into ends with
// this function.
QByteArray Encode(TPacket &p) {
  TQel98 engine;
  TByteBuffer buffer(4096);
  EXPECT_EQ(engine.EncodePacket(&p, &buffer), 0);
  return QByteArray(reinterpret_cast<const char *>(buffer.DataPtr()), qsizetype(buffer.Length()));
}

// A widget that is not found counts as unchecked, so a wrong name fails where a check mark is
// expected but passes where none is.
bool Checked(QWidget *d, const char *name) {
  auto *b = d->findChild<QAbstractButton *>(QString::fromLatin1(name));
  return b && b->isChecked();
}

}  // namespace

// A frame of every kind and addressing comes back into the fields it was
// made of, and Send without a change gives the same frame again: a control
// packet keeps its code, which no field shows.
TEST(FormQel98PacketFields, EveryKindAndAddressingShowsAndEncodesAgain) {
  testsupport::ScriptedDialogs dialogs;
  std::vector<std::pair<std::unique_ptr<TPacket>, Shown>> cases;
  {
    auto p = std::make_unique<TDataPacket>();
    p->GenErrPacket = true;
    p->AddressMode = TAddressMode::amNetLarge;
    p->SrcLargeLog = 40000;
    p->DestLargeLog = 65534;
    p->PIN = 7;
    p->Confirmation = false;
    cases.emplace_back(std::move(p), Shown{"rbDataPacket", "rbNetLarge", false, true});
  }
  {
    auto p = std::make_unique<TGeneratedPacket>();
    p->Reply = true;
    p->AddressMode = TAddressMode::amUni;
    for (quint32 sn : {0x400001u, 0x4ABCDEu, 0x5FFFFFu}) p->UniPath.Add(sn);
    p->PIN = 2;
    cases.emplace_back(std::move(p), Shown{"rbGeneratedPacket", "rbUni", true, false});
  }
  {
    auto p = std::make_unique<TControlPacket>();
    p->SetCode(0x123);
    p->AddressMode = TAddressMode::amNetBase;
    p->SrcLog = 254;
    p->DestLog = 0;
    cases.emplace_back(std::move(p), Shown{"rbControlPacket", "rbNetBase", false, false});
  }
  {
    auto p = std::make_unique<TDataPacket>();
    p->AddressMode = TAddressMode::amNetExt;
    p->SrcNet = 0xFFFE;
    p->SrcLog = 1;
    p->DestNet = 0x8002;
    p->DestLog = 200;
    p->Confirmation = true;
    p->PIN = 5;
    cases.emplace_back(std::move(p), Shown{"rbDataPacket", "rbNetExt", false, false});
  }
  // One dialog serves all the cases in turn, so each frame must also overwrite what the previous
  // one left in the fields.
  TFormQel98Packet dialog;
  for (auto &one : cases) {
    TPacket *packet = one.first.get();
    const Shown shown = one.second;
    // A control packet carries a code in place of data.
    const bool control = dynamic_cast<TControlPacket *>(packet) != nullptr;
    if (!control)
      for (quint8 b : {0x00, 0x24, 0xFF}) packet->PutByte(b);
    const QByteArray frame = Encode(*packet);
    // Execute replaces this copy with the frame built from the fields, while the original stays
    // for the comparison.
    QByteArray msg = frame;
    testsupport::AnswerModal<TFormQel98Packet>(
        [&, packet, shown, control, kind = shown.kind](TFormQel98Packet *d) {
          EXPECT_TRUE(Checked(d, shown.addressing)) << kind;
          EXPECT_EQ(d->focusWidget(), d->findChild<QWidget *>(QString::fromLatin1(kind)));
          // The std::string makes this compare the text; two plain character pointers would be
          // compared by address.
          if (shown.kind != std::string("rbDataPacket")) {
            EXPECT_EQ(Checked(d, "rbReply"), shown.reply) << kind;
          } else {
            EXPECT_EQ(Checked(d, "cbGenErrPacket"), shown.genErr) << kind;
          }
          EXPECT_EQ(Checked(d, "cbConfirmation"), packet->Confirmation) << kind;
          EXPECT_EQ(d->findChild<QSpinBox *>(QStringLiteral("nedPIN"))->value(), packet->PIN) << kind;
          EXPECT_EQ(d->findChild<controls::THexEdit *>(QStringLiteral("edHex"))->text(),
                    control ? QString() : QStringLiteral("0024FF"))
              << kind;
          QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
        },
        60000, [shown](TFormQel98Packet *d) { return Checked(d, shown.kind); });
    ASSERT_TRUE(dialog.Execute(msg)) << shown.kind;
    EXPECT_EQ(msg.toHex(' ').toStdString(), frame.toHex(' ').toStdString()) << shown.kind;
  }
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// An emptied PIN is refused by Send with a word: the window stays and no
// frame is given back.
TEST(FormQel98PacketFields, AnEmptiedPinIsRefusedBySend) {
  testsupport::ScriptedDialogs dialogs;
  TFormQel98Packet dialog;
  QByteArray msg;
  bool stayed = false;
  testsupport::AnswerModal<TFormQel98Packet>([&](TFormQel98Packet *d) {
    auto *pin = d->findChild<QSpinBox *>(QStringLiteral("nedPIN"));
    // The click puts the focus into the spin box's inner editor, so that select-all and Backspace
    // empty the text as typing would.
    QTest::mouseClick(pin->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(pin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pin, Qt::Key_Backspace);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
    // Noted right after the click, while the window would already be hidden had Send accepted the
    // input. It also stays false if this answer never runs, so the check at the end covers both.
    stayed = d->isVisible();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("PIN is empty."));
    EXPECT_EQ(d->focusWidget(), pin);
    // Send has left the window open, so it must be closed here for Execute to return, and with
    // false.
    d->reject();
  });
  EXPECT_FALSE(dialog.Execute(msg));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(msg.isEmpty());
}
