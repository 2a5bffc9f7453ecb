// Cancel in a bulk "Put configuration into station", at any moment of a
// station's installation (its read, the write's repetition, the station's
// restart, the pause before the check, the check and the pause before the
// check is tried again): the window closes at once, the wait under way
// ends, nothing more is sent or logged, and no other station is begun.
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <iostream>

#include "params/installfixture_test.h"
#include "params/ui/tfinstal.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

using namespace paramstest;

namespace {

enum class Moment { Read, RepeatedStore, Restart, PauseBeforeCheck, Check, PauseBeforeRetry };
enum class Way { Cancel, Esc, CloseBox };

class InstallCancel : public InstallFromDb {
 protected:
  // Requests of the configuration: reads and writes of any station.
  int configRequests() const {
    int n = int(reads.size());
    for (const auto &w : writes) n += int(w.size());
    return n;
  }
  void answerWrites(bool confirm, bool restart) {
    link->sim.setHandler(1, 6, [=, this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      writes[r.frame.address.dest] << r.frame.data;
      if (!confirm) return H("0106ff");
      stations[r.frame.address.dest].basic[57] = 7;
      if (restart)
        QTimer::singleShot(100, &link->sim,
                           [this] { link->sim.sendServiceMessage(testsupport::SimTransport::Udp); });
      return H("010600");
    });
  }
  // Station 11 answers its first Answered reads; the later ones it refuses
  // (Refuse) or leaves unanswered.
  void answerReads(int answered, bool refuse) {
    link->sim.setHandler(1, 5, [=, this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      const quint16 ia = r.frame.address.dest;
      reads << ia;
      if (ia != 11) return std::nullopt;
      if (reads.count(11) <= answered) return stations[ia].answer(r.frame.data);
      if (!refuse) return std::nullopt;
      SimConfig refusing = stations[ia];
      refusing.refuseWith = 0x0B;
      return refusing.answer(r.frame.data);
    });
  }
};

TEST_F(InstallCancel, EndsTheRunAtAnyMomentAndClosesTheWindow) {
  const auto memoHas = [](QPlainTextEdit *m, const char *line) {
    return m->toPlainText().split(u'\n').contains(QString::fromLatin1(line));
  };
  struct Case {
    const char *name;
    Moment moment;
    Way way;
  } cases[] = {
      {"read", Moment::Read, Way::Cancel},
      {"repeated store", Moment::RepeatedStore, Way::Cancel},
      {"restart", Moment::Restart, Way::Cancel},
      {"restart, Esc", Moment::Restart, Way::Esc},
      {"restart, close box", Moment::Restart, Way::CloseBox},
      {"pause before the check", Moment::PauseBeforeCheck, Way::Cancel},
      {"check", Moment::Check, Way::Cancel},
      {"pause before the check again", Moment::PauseBeforeRetry, Way::Cancel},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    stations[11] = Qx100(4001, 5);
    reads.clear();
    writes.clear();
    QFile::remove(dir_.filePath(QStringLiteral("NONAME.SCF")));
    dialogs_.messages.clear();
    answerWrites(c.moment != Moment::RepeatedStore, c.moment != Moment::Restart);
    answerReads(c.moment == Moment::Read ? 0 : 1, c.moment == Moment::PauseBeforeRetry);

    int requestsAtCancel = -1;
    QString memoAtCancel, memoAtEnd;
    bool closedAtOnce = false;
    QElapsedTimer sinceCancel;
    dialogs_.answerMessage(core::mbYes);  // configure the selected stations
    testsupport::AnswerModal<params::TfInstal>(
        [&](params::TfInstal *w) {
          auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
          QObject::connect(memo, &QPlainTextEdit::textChanged, memo,
                           [&memoAtEnd, memo] { memoAtEnd = memo->toPlainText(); });
          const auto reached = [&] {
            switch (c.moment) {
              case Moment::Read:
                return reads.count(11) == 1;
              case Moment::RepeatedStore:
                return memoHas(memo, "Waiting for repeated store.");
              case Moment::Restart:
                return memoHas(memo, "Configuration has been stored");
              case Moment::PauseBeforeCheck:
                return memoHas(memo, "Pause befor verification...");
              case Moment::Check:
                return reads.count(11) == 2;
              case Moment::PauseBeforeRetry:
                return reads.count(11) == 2 && !qlink::State().RequestPending;
            }
            return false;
          };
          // The run goes on inside the window's own waits: the stop is given
          // from there, as the user's click comes, once the moment is reached.
          auto *watch = new QTimer(w);
          QObject::connect(watch, &QTimer::timeout, w, [&, w, watch, memo] {
            if (!reached()) return;
            watch->stop();
            requestsAtCancel = configRequests();
            memoAtCancel = memo->toPlainText();
            sinceCancel.start();
            switch (c.way) {
              case Way::Cancel:
                QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
                break;
              case Way::Esc:
                QTest::keyClick(w, Qt::Key_Escape);
                break;
              case Way::CloseBox:
                w->close();
                break;
            }
            closedAtOnce = !w->isVisible();
          });
          watch->start(10);
          ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->isVisible(); }));
          delete watch;
        },
        60000);
    params::ConfigureStationsFromDb();
    const qint64 endedAfter = sinceCancel.elapsed();
    // The figure, for the record; the test holds the state only.
    std::cout << "[ figure ] " << c.name << ": run ended " << endedAfter << " ms after the stop\n";

    EXPECT_TRUE(closedAtOnce);
    EXPECT_EQ(configRequests(), requestsAtCancel) << "requests after the stop";
    EXPECT_EQ(reads.count(12), 0) << "the next station was begun";
    // After the stop only the station's result line comes.
    ASSERT_TRUE(memoAtEnd.startsWith(memoAtCancel));
    for (const QString &line : memoAtEnd.mid(memoAtCancel.size()).split(u'\n', Qt::SkipEmptyParts))
      EXPECT_TRUE(line.startsWith(QStringLiteral("A1: "))) << line.toStdString();
    // The log keeps its pairs: the station's line and its result.
    const QStringList lines = scf();
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ERROR "))) << lines[1].toStdString();
    // Nothing asked after the stop.
    ASSERT_EQ(dialogs_.messages.size(), 1) << dialogs_.messages.last().text.toStdString();
  }
}

}  // namespace
