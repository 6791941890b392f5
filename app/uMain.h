#pragma once
// The main window's logic: start-up and the carried images, the gauge list
// and its selection, identification, the update run, SET, the settings of
// section "CONFIG" and the developer branch. The window owns the controls,
// the HID controller and the settings storage and hands them in; TMain
// reaches the platform through IMainPlatform, so the Windows program and the
// tests drive the same code.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/DevicePass.h"
#include "app/GaugeHost.h"
#include "app/GaugeOrder.h"
#include "app/GaugeRoster.h"
#include "app/GaugeRun.h"
#include "app/GaugeUpdater.h"
#include "app/MainControls.h"
#include "app/MainPlatform.h"
#include "app/MainIniFile.h"
#include "hid/HidControllerClass.h"
#include "storage/AppIniStorage.h"

namespace ovg {

// The debug window's part in the developer branch.
class IDebugWindow {
 public:
  virtual void Show() = 0;
  virtual void AddLine(const std::string& text) = 0;

 protected:
  ~IDebugWindow() = default;
};

class TMain final : private GaugeHost, private RunListener {
 public:
  static constexpr const char* kDeveloperCode = "5203817";
  static constexpr const char* kBuilderWindowClass = "TAPPBUILDER";

  // Binds itself to the controller's OnEnumerate and OnDeviceChange, as
  // loading the window's description does. Everything handed in must
  // outlive the TMain, which hands its gauges back when it goes.
  TMain(MainControls& controls, IMainPlatform& platform, THidDeviceController& hidCtrl,
        TAppIniFileStorage& iniFile);
  ~TMain();
  TMain(const TMain&) = delete;
  TMain& operator=(const TMain&) = delete;

  void SetDebugWindow(IDebugWindow* debug) { debug_ = debug; }

  // --- Window events -----------------------------------------------------------
  void FormCreate(void* Sender);
  void FormShow(void* Sender);
  void FormClose(void* Sender);
  void ButExitClick(void* Sender);
  void ButStartClick(void* Sender);
  // Throws ovg::Exception "Clock set error" for the top-level handler.
  void ButSetClick(void* Sender);

  // --- Gauge list ----------------------------------------------------------------
  void HidCtrlDeviceChange(void* Sender);
  bool HidCtrlEnumerate(THidDevice* HidDev, std::int32_t Idx);
  void cbDevicesChange(void* Sender);
  void ClearDeviceInfo();
  bool IdentifyDevice();

  // The retry timer is the gauge run's clock: each tick moves it on by
  // kBusyRetry. While another program holds the current gauge the run looks
  // once a tick whether it is free; when it is, the gauge is identified
  // again, which enables START UPDATE. After an update the ticks measure the
  // wait for the gauge's return from its restart.
  static constexpr unsigned kBusyRetryMs = static_cast<unsigned>(kBusyRetry.count());
  void RetryTimerTick();
  // An updated gauge is awaited back from its restart.
  bool AwaitingReturn() const { return order_ != nullptr && order_->Awaiting(); }
  // The order of the current gauge's actions: what the last one came to.
  const GaugeOrder* Order() const { return order_.get(); }

  // The framework's top-level handler around one event: an exception of the
  // family that leaves the handler is shown in the error box, with the
  // application title as caption and a point appended where missing.
  void Guarded(const std::function<void()>& handler);

  // --- State ---------------------------------------------------------------------
  THidDevice* CurrentDevice() const { return currentDevice_; }
  const std::string& SavedDeviceName() const { return savedDeviceName_; }
  const std::string& ExeDir() const { return exeDir_; }
  const std::string& ApplicationTitle() const { return applicationTitle_; }
  // A gauge action (update run or SET) is exchanging reports.
  bool Busy() const { return busy_; }

 private:
  // GaugeHost: the controls as the gauge work sees them.
  void SetStatusText(const std::string& text) override;
  void SetBootLabel(const std::string& text) override;
  void SetBiosLabel(const std::string& text) override;
  void SetDatabaseLabel(const std::string& text) override;
  void SetProgressMax(std::int64_t maximum) override;
  void SetProgressPosition(std::int64_t position) override;
  bool ClockChecked() override;
  bool ContrastChecked() override;
  int ContrastValue() override;

  // RunListener: the gauge is taken where the list shows it.
  bool Reopen(const RosterEntry& gauge) override;
  std::string Status() const override;
  // Shown in the status panel once the action's own texts are over.
  void Warn(const std::string& text) override { warning_ = text; }
  void ShowWarning();

  // START UPDATE and EXIT after a run, from what the run did.
  void ApplyRunButtons(const UpdateOutcome& run);

  void DeveloperBranch();
  void SetCurrentDevice(THidDevice* device);
  // Runs what arrived at a message pump while a gauge action was busy.
  void RunDeferred();
  // The current gauge as the last pass listed it.
  RosterEntry CurrentEntry() const;
  // Asks the order for an action on the current gauge; when another
  // program holds it, shows so (the order looks again at the timer's ticks).
  OrderStart Want(GaugeAction action);
  void ShowGaugeBusy();
  void StopWaitingForGauge();
  // The retry timer runs while the run has something to count.
  void KeepRetryTimer();
  // A pass while the gauge is awaited: selects it where it is back.
  void LookForReturn();
  // After the pass's identification, or at the end of the wait: what the
  // wait shows.
  void ShowReturn();

  MainControls& controls_;
  IMainPlatform& platform_;
  THidDeviceController& hidCtrl_;
  TAppIniFileStorage& iniFile_;
  IDebugWindow* debug_ = nullptr;
  std::unique_ptr<GaugeUpdater> updater_;
  // The gauges of the last pass, with the one awaited after its update;
  // it outlives the run, which tells it when the wait ends.
  GaugeRoster roster_;
  DevicePass pass_;
  std::unique_ptr<GaugeOrder> order_;
  // The run's time: the retry timer's ticks.
  std::chrono::steady_clock::time_point timerNow_{};

  THidDevice* currentDevice_ = nullptr;
  std::string savedDeviceName_;
  std::string shownBeforeChange_;
  bool firstSelection_ = false;
  int matchedEntry_ = -1;
  std::string exeDir_;
  std::string titleText_;
  std::string applicationTitle_;

  // A gauge action (update run or SET) is exchanging reports; device-change
  // passes and clicks that arrive at its message pumps wait until it ends.
  bool busy_ = false;
  bool pendingDeviceChange_ = false;
  bool pendingSet_ = false;
  bool pendingStart_ = false;
  // What the order asked to be told, not yet shown.
  std::string warning_;
};

}  // namespace ovg
