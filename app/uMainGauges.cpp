// TMain's gauges: the list and its selection, identification, the update
// run and SET. The order of one gauge's run is GaugeOrder's; TMain asks it
// for an action at a click or a selection, forwards the window's device
// passes and timer ticks, and shows what it says.
#include "app/uMain.h"

#include <limits>
#include <utility>

#include "app/GaugeClaim.h"
#include "app/GaugeIdentity.h"
#include "base/FlagScope.h"
#include "base/Text.h"

namespace ovg {
namespace {

std::int32_t ToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

// --- Gauge actions ------------------------------------------------------------

void TMain::ButStartClick(void*) {
  if (updater_ == nullptr) return;
  if (busy_) {
    pendingStart_ = true;
    return;
  }
  {
    FlagScope busy(busy_);
    // No second run and no closing of the window while reports are going
    // out, whichever parts run.
    controls_.ButStart->SetEnabled(false);
    controls_.ButExit->SetEnabled(false);
    // The order holds the gauge from its first report to the closing
    // command, and after it until the check of the gauge back from its
    // restart.
    OrderStart start = OrderStart::Running;
    try {
      start = Want(GaugeAction::Update);
    } catch (...) {
      ApplyRunButtons(updater_->LastUpdateOutcome());
      throw;
    }
    if (start != OrderStart::Done) {
      // Nothing was sent; START UPDATE waits until the gauge is free.
      controls_.ButExit->SetEnabled(true);
      platform_.Beep(kBeepError);
    } else {
      ApplyRunButtons(order_->LastUpdate());
      KeepRetryTimer();
    }
    ShowWarning();
  }
  RunDeferred();
}

void TMain::ApplyRunButtons(const UpdateOutcome& run) {
  // After a BIOS write START UPDATE waits for the next identification, and
  // EXIT comes back only when the run completed. Otherwise both return to
  // how they were before the run.
  if (!run.biosPart) {
    controls_.ButStart->SetEnabled(true);
    controls_.ButExit->SetEnabled(true);
  } else if (run.end == RunEnd::Completed) {
    controls_.ButExit->SetEnabled(true);
  }
}

void TMain::ButSetClick(void*) {
  if (busy_) {
    pendingSet_ = true;
    return;
  }
  try {
    FlagScope busy(busy_);
    if (order_ != nullptr && Want(GaugeAction::Set) != OrderStart::Done) platform_.Beep(kBeepError);
    ShowWarning();
  } catch (...) {
    RunDeferred();
    throw;
  }
  RunDeferred();
}

void TMain::RunDeferred() {
  while (!busy_ && (pendingDeviceChange_ || pendingSet_ || pendingStart_)) {
    if (pendingDeviceChange_) {
      pendingDeviceChange_ = false;
      Guarded([this] { HidCtrlDeviceChange(&hidCtrl_); });
    } else if (pendingSet_) {
      pendingSet_ = false;
      // A pass that ran in between may have disabled the action.
      if (controls_.ButSet->Enabled()) Guarded([this] { ButSetClick(controls_.ButSet); });
    } else {
      pendingStart_ = false;
      if (controls_.ButStart->Enabled()) Guarded([this] { ButStartClick(controls_.ButStart); });
    }
  }
}

RosterEntry TMain::CurrentEntry() const {
  const std::string& path = currentDevice_->PnPInfo().DevicePath;
  for (const RosterEntry& entry : roster_.Entries()) {
    if (entry.path == path) return entry;
  }
  return EntryOf(DescribeGauge(*currentDevice_), currentDevice_->HasReadWriteAccess());
}

OrderStart TMain::Want(GaugeAction action) {
  RunRequest request;
  request.action = action;
  // Without a gauge the updater sends nothing.
  if (currentDevice_ != nullptr) {
    request.gauge = CurrentEntry();
    request.gauge.readWrite = currentDevice_->HasReadWriteAccess();
  }
  request.contrast = ContrastValue();
  request.checkWhenStayed = false;
  const OrderStart start = order_->Want(request);
  if (start == OrderStart::Busy) ShowGaugeBusy();
  return start;
}

bool TMain::Reopen(const RosterEntry& gauge) {
  // The list shows the gauges of the last pass: the one listed there is
  // selected and worked on.
  IDeviceList& list = *controls_.cbDevices;
  for (int i = 0; i < list.Count(); ++i) {
    auto* device = static_cast<THidDevice*>(list.ItemObject(i));
    if (device != nullptr && device->PnPInfo().DevicePath == gauge.path) {
      list.SetItemIndex(i);
      SetCurrentDevice(device);
      return true;
    }
  }
  return false;
}

std::string TMain::Status() const { return controls_.StatusPanel->Text(); }

void TMain::ShowWarning() {
  if (warning_.empty()) return;
  controls_.StatusPanel->SetText(Sentence(std::exchange(warning_, {})));
}

void TMain::ShowGaugeBusy() {
  // What the labels show may change under the other program: the gauge is
  // identified afresh once it is free.
  ClearDeviceInfo();
  controls_.Led->SetStatus(false);
  controls_.StatusPanel->SetText(gauge::BusyMessage(controls_.cbDevices->Text()));
  KeepRetryTimer();
}

void TMain::StopWaitingForGauge() {
  if (order_ == nullptr || !order_->WaitingForFree()) return;
  order_->StopWaitingForFree();
  KeepRetryTimer();
}

void TMain::KeepRetryTimer() {
  if (order_ != nullptr && (order_->WaitingForFree() || order_->Awaiting())) {
    platform_.StartRetryTimer(kBusyRetryMs);
  } else {
    platform_.StopRetryTimer();
  }
}

void TMain::RetryTimerTick() {
  if (busy_ || order_ == nullptr) return;
  timerNow_ += kBusyRetry;
  const RunTick tick = order_->Tick();
  if (tick.returnEnded) ShowReturn();
  if (tick.gaugeFree) {
    controls_.StatusPanel->SetText("");
    cbDevicesChange(this);
  }
  KeepRetryTimer();
}

// --- After an update --------------------------------------------------------------

void TMain::LookForReturn() {
  const auto listed = order_ != nullptr ? order_->Pass() : std::nullopt;
  if (!listed) return;
  // The gauge back from its update is the one shown, whichever entry the
  // list showed while it was away.
  IDeviceList& list = *controls_.cbDevices;
  for (int i = 0; i < list.Count(); ++i) {
    const auto* device = static_cast<const THidDevice*>(list.ItemObject(i));
    if (device != nullptr && device->PnPInfo().DevicePath == listed->path) list.SetItemIndex(i);
  }
}

void TMain::ShowReturn() {
  if (order_ == nullptr) return;
  // A wait that went on beside a later update may end while that one's
  // goes on: its outcome is shown all the same.
  const bool ended = order_->TakeEnded();
  if (order_->Awaiting() && !ended) {
    if (order_->Away()) controls_.StatusPanel->SetText(Sentence(kRestarting));
    return;
  }
  // Back with the images written, the identification has said so.
  if (!order_->BackMessage().empty()) controls_.StatusPanel->SetText(Sentence(order_->BackMessage()));
  KeepRetryTimer();
}

// --- Gauge list -----------------------------------------------------------------

void TMain::SetCurrentDevice(THidDevice* device) {
  currentDevice_ = device;
  if (updater_ == nullptr) return;
  updater_->SetCurrentDevice(device);
  updater_->SetPowerGuard(platform_.Power(), device != nullptr ? gauge::ListName(NarrowText(device->SerialNumber())) : "");
}

void TMain::HidCtrlDeviceChange(void*) {
  if (busy_) {
    pendingDeviceChange_ = true;
    return;
  }
  StopWaitingForGauge();
  controls_.Led->SetStatus(false);
  controls_.StatusPanel->SetText("");
  shownBeforeChange_ = controls_.cbDevices->Text();
  IDeviceList& list = *controls_.cbDevices;
  // Every listed gauge goes back; a released device that is gone is
  // destroyed: nothing may use it later.
  pass_.Release([this](THidDevice* device) {
    if (device == currentDevice_) SetCurrentDevice(nullptr);
  });
  for (int i = 0; i < list.Count(); ++i) list.SetItemObject(i, nullptr);
  list.Clear();
  matchedEntry_ = -1;
  pass_.Run();
  roster_.Publish(pass_.Take());
  // The window rebuilds its list from each pass as it comes: what left
  // between two passes is nothing it keeps.
  roster_.TakeDepartures();
  list.SetItemIndex(matchedEntry_ >= 0 ? matchedEntry_ : (list.Count() > 0 ? 0 : -1));
  const bool awaiting = AwaitingReturn();
  LookForReturn();
  cbDevicesChange(this);
  if (awaiting) ShowReturn();
}

bool TMain::HidCtrlEnumerate(THidDevice* HidDev, std::int32_t Idx) {
  if (const ListedGauge* gauge = pass_.Enumerate(*HidDev, Idx)) {
    const int entry = controls_.cbDevices->Add(gauge->text, gauge->device);
    if (gauge->serial == shownBeforeChange_) matchedEntry_ = entry;
  }
  return true;
}

void TMain::cbDevicesChange(void*) {
  ClearDeviceInfo();
  controls_.Led->SetStatus(false);
  IDeviceList& list = *controls_.cbDevices;
  if (firstSelection_) {
    int selected = list.Count() > 0 ? 0 : -1;
    for (int i = 0; i < list.Count(); ++i) {
      if (SameTextIgnoringCase(list.ItemText(i), savedDeviceName_)) {
        selected = i;
        break;
      }
    }
    list.SetItemIndex(selected);
    firstSelection_ = false;
  }
  if (list.Count() == 0) {
    SetCurrentDevice(nullptr);
    return;
  }
  const int index = list.ItemIndex() >= 0 ? list.ItemIndex() : 0;
  SetCurrentDevice(static_cast<THidDevice*>(list.ItemObject(index)));
  platform_.PumpMessages();
  platform_.Sleep(200);

  // Identification is not held between passes.
  bool identified = false;
  std::string noAccess;
  switch (order_ != nullptr ? Want(GaugeAction::Identify) : OrderStart::Done) {
    case OrderStart::Busy:
    case OrderStart::Running:
      platform_.PumpMessages();
      return;
    case OrderStart::NoAccess:
      // A node the user may not open answers nothing: the status says why.
      noAccess = platform_.NoAccessMessage(currentDevice_->PnPInfo().DevicePath);
      break;
    case OrderStart::Done:
      identified = order_ != nullptr && order_->Identified();
      break;
  }
  if (identified) {
    controls_.Led->SetStatus(true);
    savedDeviceName_ = list.Text();
    controls_.ButStart->SetEnabled(true);
    controls_.ButSet->SetEnabled(true);
    // Not out of the contrast field while someone types in it: the next
    // digits would be lost and Enter would start an update with half a value.
    if (!controls_.spinContrast->HasFocus()) controls_.ButStart->SetFocus();
    if (InterruptedUpdateShown(updater_->Shown())) {
      controls_.StatusPanel->SetText(kUpdateAgain);
    } else if (order_ != nullptr && !order_->LateCheckMessage().empty()) {
      // Back after the window stopped waiting for it, with other images
      // than the update wrote.
      controls_.StatusPanel->SetText(Sentence(order_->LateCheckMessage()));
    }
  } else {
    ClearDeviceInfo();
    platform_.Beep(kBeepError);
    if (!noAccess.empty()) controls_.StatusPanel->SetText(noAccess);
    controls_.StatusPanel->SetText(IdentifyFailure(controls_.StatusPanel->Text()));
  }
  platform_.PumpMessages();
}

void TMain::ClearDeviceInfo() {
  controls_.LabSDBios->SetText(gauge::kNoVersion);
  controls_.LabSDDb->SetText(gauge::kNoVersion);
  controls_.LabSDBoot->SetText(gauge::kNoVersion);
  controls_.ButStart->SetEnabled(false);
  controls_.ButSet->SetEnabled(false);
  controls_.pBar->SetPosition(0);
  platform_.PumpMessages();
}

bool TMain::IdentifyDevice() {
  return order_ != nullptr && Want(GaugeAction::Identify) == OrderStart::Done && order_->Identified();
}

// --- GaugeHost --------------------------------------------------------------------

void TMain::SetStatusText(const std::string& text) { controls_.StatusPanel->SetText(text); }
void TMain::SetBootLabel(const std::string& text) { controls_.LabSDBoot->SetText(text); }
void TMain::SetBiosLabel(const std::string& text) { controls_.LabSDBios->SetText(text); }
void TMain::SetDatabaseLabel(const std::string& text) { controls_.LabSDDb->SetText(text); }
void TMain::SetProgressMax(std::int64_t maximum) { controls_.pBar->SetMaximum(ToInt32(maximum)); }
void TMain::SetProgressPosition(std::int64_t position) { controls_.pBar->SetPosition(ToInt32(position)); }
bool TMain::ClockChecked() { return controls_.chkClockSet->Checked(); }
bool TMain::ContrastChecked() { return controls_.chkContrast->Checked(); }
int TMain::ContrastValue() { return controls_.spinContrast->AsInteger(); }

}  // namespace ovg
