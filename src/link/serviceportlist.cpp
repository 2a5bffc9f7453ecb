/*
 * Keeps at most one service port window, built by an installed factory, and forwards calls to it.
 * Without a window the calls do nothing or return a neutral value such as mrCancel, -1 or false.
 * The window is created, shown, and then released once its result is taken.
 */
#include "link/serviceportlist.h"

#include "link/udpserviceports.h"

namespace qlink {

namespace {
TServicePortListFactory &Factory() {
  static TServicePortListFactory f;
  return f;
}
std::unique_ptr<TServicePortList> &Window() {
  static std::unique_ptr<TServicePortList> w;
  return w;
}
}  // namespace

bool ServicePortListFactoryInstalled() { return bool(Factory()); }
void SetServicePortListFactory(TServicePortListFactory factory) { Factory() = std::move(factory); }

bool ServicePortWindowOpen() { return Window() != nullptr; }

void CreateServicePortWindow() {
  if (!Window() && Factory()) Window() = Factory()();
}

void ShowServicePortWindow() {
  if (Window()) Window()->ShowModal();
}

int ServicePortModalResult() { return Window() ? Window()->ModalResult() : mrCancel; }

void ReleaseServicePortWindow() { Window().reset(); }

bool AddServicePortStation(int n, const TConnectedStation &entry) {
  return Window() && Window()->ShowStationRow(n, entry);
}

int ServicePortSelectedRow() { return Window() ? Window()->SelectedRow() : -1; }

void CountInvalidSerial() {
  if (Window()) Window()->ShowInvalidSerialCount();
}

void ClearServicePortStations() {
  if (Window()) Window()->ClearStationRows();
}

bool TakeEnrolRequest() { return Window() && Window()->TakeEnrol(); }

// Does nothing while the result is still mrNone. Otherwise the window is released, and only mrOk
// with a row above 0 changes the active station.
void TakeServicePortResult() {
  if (!Window() || Window()->ModalResult() == mrNone) return;
  if (Window()->ModalResult() == mrOk && Window()->SelectedRow() > 0)
    State().ActiveStationIndex = quint32(Window()->SelectedRow());
  ReleaseServicePortWindow();
}

void ShowServicePortStations(const std::function<void()> &clearStatus, const std::function<void()> &enrol) {
  if (!IsUdpServicePortMode()) return;
  if (clearStatus) clearStatus();
  CreateServicePortWindow();
  // Runs after creation and before showing, so station rows added in it reach the window.
  if (enrol) enrol();
  ShowServicePortWindow();
}

}  // namespace qlink
