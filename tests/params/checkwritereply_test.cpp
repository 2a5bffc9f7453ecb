#include "params/checkwritereply.h"

#include <gtest/gtest.h>

#include "core/waits.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "params/moduletable.h"
#include "support/scripteddialogs.h"

namespace {

class Timed : public core::WaitWindows {
 public:
  Timed() { core::SetWaitWindows(this); }
  ~Timed() override { core::SetWaitWindows(nullptr); }
  void ShowWait(const QString &) override {}
  void HideWait() override {}
  bool WaitShown() const override { return false; }
  void ShowTimedMessageWindow(const QString &t) override { shown << t; }
  void HideTimedMessageWindow() override {}
  QStringList shown;
};

// A clock that is always past the delay.
class Elapsed : public core::DelayClock {
 public:
  Elapsed() { core::SetDelayClock(this); }
  ~Elapsed() override { core::SetDelayClock(nullptr); }
  quint16 DelayTimer() const override { return core::MaxDelayMs; }
  // Does nothing, so a reset cannot start the delay again and no test waits in real time.
  void ResetDelayTimer() override {}
};

TEST(CheckWriteReply, StatusDecidesTheMessage) {
  testsupport::ScriptedDialogs dialogs;
  Timed timed;
  Elapsed clock;
  // A null box or timedText means that no such message may appear. An unlisted status is shown in
  // hexadecimal: 0x63 gives "63", not 99.
  const struct {
    quint8 status;
    bool showSaved;
    bool ok;
    quint16 code;
    const char *box;
    const char *timedText;
  } cases[] = {
      {0, true, true, 0, nullptr, "Data is saved into station."},
      {0, false, true, 0, nullptr, nullptr},
      {255, true, false, 255, "No writing confirmation.", nullptr},
      {8, true, false, 8, "Invalid password.", nullptr},
      {0x63, true, false, 0x63, "Unknown error 63.", nullptr},
  };
  for (const auto &c : cases) {
    // Both recorders outlive the loop, so without clearing, the box from status 255 would still be
    // counted at status 8.
    dialogs.messages.clear();
    timed.shown.clear();
    bool ok = false;
    quint16 code = 0;
    params::CheckWriteReply(c.status, ok, c.showSaved, code, false);
    SCOPED_TRACE(int(c.status));
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(code, c.code);
    if (c.box) {
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.box));
    } else {
      EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    EXPECT_EQ(timed.shown, c.timedText ? QStringList{QString::fromLatin1(c.timedText)} : QStringList{});
  }
}

TEST(CheckWriteReply, LinkGetsTheModuleTimeouts) {
  params::ClearModuleTable();
  params::TModuleEntry e;
  e.idmod.PoleId[0] = 42;
  e.idmod.PocetModulu = 1;
  e.Timeout = 12345;
  ASSERT_TRUE(params::AddModuleEntry(e));
  params::InstallLinkReplyServices();
  qlink::ResetState();
  qlink::State().ConnectedCount = 1;
  // The entry's 42 matches PoleId[0] above and its 9 the address asked for below, which leads to
  // 12345.
  qlink::State().ConnectedStations[1] = {true, 0x8001, 9, 0, 42, 0x400101, 0, 0, 0, 0};
  EXPECT_EQ(qlink::GetReplyTimeout(0, 9), 12345);
  // The hooks and tables are global and would otherwise carry over into later tests.
  qlink::SetModuleTimeoutLookup(nullptr);
  qlink::SetWriteReplyChecker(nullptr);
  params::ClearModuleTable();
  qlink::ResetState();
}

}  // namespace
