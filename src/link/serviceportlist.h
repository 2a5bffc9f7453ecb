#pragma once
// The routines around the "UDP service port" list window: all are safe to
// call when the window does not exist. The window (link_ui) installs a
// factory that creates it; the logic only sees this interface.

#include <QtGlobal>
#include <functional>
#include <memory>

#include "link/linkstate.h"

namespace qlink {

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class TServicePortList {
 public:
  virtual ~TServicePortList() = default;
  virtual bool ShowStationRow(int row, const TConnectedStation &entry) = 0;
  virtual void ShowInvalidSerialCount() = 0;
  virtual void ClearStationRows() = 0;  // a new round of answers starts
  virtual int SelectedRow() const = 0;
  virtual bool TakeEnrol() = 0;  // returns the request and clears it
  virtual int ModalResult() const = 0;
  virtual void ShowModal() = 0;
};

using TServicePortListFactory = std::function<std::unique_ptr<TServicePortList>()>;
void SetServicePortListFactory(TServicePortListFactory factory);
bool ServicePortListFactoryInstalled();

bool ServicePortWindowOpen();
void CreateServicePortWindow();
void ShowServicePortWindow();
int ServicePortModalResult();
void ReleaseServicePortWindow();
bool AddServicePortStation(int n, const TConnectedStation &entry);
int ServicePortSelectedRow();
void CountInvalidSerial();
// The modems of the previous round go, and with them the chosen row.
void ClearServicePortStations();
bool TakeEnrolRequest();
// The 55 ms tick's look at the list: once it has a modal result, Ok on a
// row above 0 makes that row the active station; the list is released.
void TakeServicePortResult();
// Opens the list in UDP service-port mode and restarts the identification
// (`enrol`: the main window's "Station enrol").
void ShowServicePortStations(const std::function<void()> &clearStatus, const std::function<void()> &enrol);

}  // namespace qlink
