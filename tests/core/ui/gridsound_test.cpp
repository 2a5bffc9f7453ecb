/*
 * Checks grid reset and sound playback through what a user would notice. The grid test sets a
 * table to values opposite to the expected ones, resets it, then clicks a cell to see selection
 * and editing at work. The sound test writes a WAV file, collects critical log messages through an
 * installed handler while sounds are played, and puts the handler and the player back before it
 * judges what was collected.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/ui/gridoptions.h"
#include "core/ui/soundplayer.h"
#include "support/scripteddialogs.h"

using namespace core;

namespace {

TEST(GridOptions, ResetGivesPlainRowSelectingGrid) {
  QTableWidget grid(3, 3);
  grid.setEditTriggers(QAbstractItemView::AllEditTriggers);
  grid.setSelectionMode(QAbstractItemView::MultiSelection);
  grid.setSelectionBehavior(QAbstractItemView::SelectItems);
  grid.setShowGrid(false);
  grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid.horizontalHeader()->setSectionsMovable(true);
  grid.verticalHeader()->setSectionsMovable(true);
  grid.show();
  // The clicks below use cell rectangles, which are settled once the window has been laid out and
  // shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

  ResetGridOptions(&grid);
  // A null grid must be accepted and do nothing.
  ResetGridOptions(nullptr);
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(grid.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_TRUE(grid.showGrid());
  EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_FALSE(grid.horizontalHeader()->sectionsMovable());
  EXPECT_FALSE(grid.verticalHeader()->sectionsMovable());

  // A click selects the whole row, and a double click does not edit.
  const QRect cell = grid.visualRect(grid.model()->index(1, 1));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  // One click on cell (1, 1) in a grid of three columns gives three selected indexes.
  EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 3);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  for (const QLineEdit *editor : grid.findChildren<QLineEdit *>()) EXPECT_FALSE(editor->isVisible());
}

// The message handler is a plain function pointer, so its lambda can capture nothing; it reaches
// the list through this function instead.
QList<QString> &criticalMessages() {
  static QList<QString> messages;
  return messages;
}

// Offscreen there is usually no audio output: playing must stay silent and
// harmless, and the call must not wait for the sound, which lasts twenty
// seconds here.
TEST(SoundPlayer, PlaysWithoutBlockingOrFailingWithoutAudio) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString wav = dir.filePath(QStringLiteral("beep.wav"));
  {
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte per sample at 8000 samples a second: 160000 bytes for twenty seconds.
    const quint32 samples = 20 * 8000;
    auto le32 = [&](quint32 v) { f.write(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [&](quint16 v) { f.write(reinterpret_cast<const char *>(&v), 2); };
    f.write("RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, plus the samples.
    le32(36 + samples);
    f.write("WAVEfmt ");
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    le32(8000);
    le16(1);
    le16(8);
    f.write("data");
    le32(samples);
    // Unsigned 8-bit sound rests at 0x80, so the file plays as silence.
    f.write(QByteArray(int(samples), '\x80'));
  }
  testsupport::ScriptedDialogs dialogs;
  criticalMessages().clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) criticalMessages() << text;
      });
  InstallSoundPlayer();

  QElapsedTimer clock;
  clock.start();
  EXPECT_NO_THROW(PlaySoundFile(wav));
  EXPECT_NO_THROW(PlaySoundFile(wav));  // stops the first and starts again
  EXPECT_NO_THROW(PlaySoundFile(dir.filePath(QStringLiteral("missing.wav"))));
  // Half the length of one sound: a call that waited for its end would exceed it.
  EXPECT_LT(clock.elapsed(), 10000) << "playing waited for the sound";
  // What the player does later happens as the last sound has loaded or
  // failed to (where the machine has an audio output at all).
  for (const QObject *effect : QCoreApplication::instance()->findChildren<QObject *>()) {
    const QMetaObject *meta = effect->metaObject();
    // Found by class name and read by property name, so the test needs no multimedia header.
    if (qstrcmp(meta->className(), "QSoundEffect") != 0) continue;
    const QMetaProperty status = meta->property(meta->indexOfProperty("status"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return qstrcmp(status.enumerator().valueToKey(status.read(effect).toInt()), "Loading") != 0; },
        30000));
  }

  qInstallMessageHandler(previous);
  SetSoundPlayer({});
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(criticalMessages().isEmpty()) << criticalMessages().join(u'\n').toStdString();
}

}  // namespace
