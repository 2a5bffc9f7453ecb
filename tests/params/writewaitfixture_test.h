#pragma once
// A bulk installation whose station, the one on the UDP link, answers the
// write and then never comes back: the write's waits for the station's
// reset and for its connection are up, with the program's own wait windows.

#include "core/linkview.h"
#include "core/ui/waitwindows.h"
#include "link/linkviewimpl.h"
#include "params/installfixture_test.h"
#include "params/ui/writewaits.h"

namespace paramstest {

class StationGoneAfterWrite : public InstallFromDb {
 protected:
  void SetUp() override {
    // Alpha is the station on the link.
    linkSn = 4001;
    linkIa = 11;
    InstallFromDb::SetUp();
    core::InstallWaitWindows();
    params::InstallWriteWaits();
    qlink::InstallLinkView();  // the stations connected on the link
    // The main window keeps another station than the one written: the
    // write over UDP waits for the reset of the station it wrote, the one
    // the link is on.
    net.setRows(
        {testsupport::S("A1\tAlpha\t11"), testsupport::S("B2\tBravo\t12"), testsupport::S("C3\tCharlie\t1")},
        {4001, 4002, 0x400101});
    net.modifikovany = 3;
    stopOnSilence = false;
    // After the write the station is gone: its identification goes
    // unanswered.
    link->sim.setFrameHook([this](const testsupport::SimRequest &r, QByteArray &) {
      return gone && r.cls() == 1 && r.code() == 25;
    });
    link->sim.setHandler(1, 6, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      writes[r.frame.address.dest] << r.frame.data;
      gone = true;
      return testsupport::H("010600");
    });
  }
  void TearDown() override {
    link->sim.setFrameHook({});
    params::SetWriteWaitHooks({});
    core::SetWaitWindows(nullptr);
    core::SetLinkView(nullptr);
    InstallFromDb::TearDown();
  }
  // Requests of stations other than the link's own identification.
  int requests() const {
    int n = 0;
    for (const testsupport::SimRequest &r : link->sim.requests) n += !(r.cls() == 1 && r.code() == 25);
    return n;
  }
  bool gone = false;
};

}  // namespace paramstest
