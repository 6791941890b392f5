#pragma once
// The HID layer: the controller that keeps the pool of present HID interfaces,
// the device object for one interface, its plug-and-play record and its
// optional read thread.
//
// Everything runs on the owning thread (the GUI thread on Windows) except the
// loop of a read thread, which reaches the owner only through the dispatcher.
// The controller owns every device in its list; a claimed device is lent to
// the application, which hands it back with ReleaseDevice.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Event.h"
#include "base/Exception.h"
#include "base/FeatureReports.h"
#include "hid/HidDispatcher.h"
#include "hid/HidPlatform.h"

namespace ovg {

class THidDevice;
class THidDeviceController;

using THidEnumerateEvent = Event<bool(THidDevice* HidDev, std::int32_t Idx)>;
using THidPlugEvent = Event<void(THidDevice* HidDev)>;
using THidDataEvent =
    Event<void(THidDevice* HidDev, std::uint8_t ReportID, const void* Data, std::uint16_t Size)>;
using THidDataErrorEvent = Event<void(THidDevice* HidDev, std::uint32_t Error)>;
// Raised when a pass started by a device-change notice ends with an error;
// the front end shows the message the way it shows any other error.
using THidNoticeErrorEvent = Event<void(THidDeviceController* Sender, const Exception& Error)>;

// A device object could not be built for a present interface.
class EControllerError : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* kDeviceCannotBeOpened = "Device cannot be opened";
inline constexpr const char* kDeviceCannotBeIdentified = "Device cannot be identified";

// Where an interface was found: the identity of its device node, the path
// to open it by and the USB port it is plugged into (empty when unknown).
struct THidPnPInfo {
  std::uint32_t DeviceInstance = 0;
  std::string DevicePath;
  std::string Port;
};

// Reads input reports for one claimed device and hands them, one at a time,
// to the device's data handler on the owning thread.
class THidDeviceReadThread {
 public:
  explicit THidDeviceReadThread(THidDevice& device);
  ~THidDeviceReadThread();  // asks the loop to end and joins it
  THidDeviceReadThread(const THidDeviceReadThread&) = delete;
  THidDeviceReadThread& operator=(const THidDeviceReadThread&) = delete;

  THidDevice& Device() const { return device_; }
  std::uint32_t LastError() const { return lastError_; }
  std::uint32_t BytesRead() const { return bytesRead_; }
  bool Finished() const { return finished_.load(); }

  // Asks the loop to end; it notices within one ThreadSleepTime slice.
  void Terminate();
  // Waits for the loop to end while serving the dispatcher's calls.
  void WaitFor();

 private:
  void Execute();
  void Loop(bool& pending);
  void DeliverData();
  void DeliverError();
  void Pause(std::int32_t ms);

  THidDevice& device_;
  std::vector<std::uint8_t> reportBuffer_;
  std::uint32_t lastError_ = 0;
  std::uint32_t bytesRead_ = 0;
  std::atomic<bool> terminate_{false};
  std::atomic<bool> finished_{false};
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
  std::thread thread_;
};

class THidDevice final : public FeatureReportDevice {
 public:
  // Opens the interface once to read its attributes and closes it again.
  // Raises EControllerError when it cannot be opened or identified.
  THidDevice(std::unique_ptr<THidPnPInfo> info, THidDeviceController* controller);
  // Destroying a device that is still listed and plugged puts an unclaimed
  // twin in its place; an unplugged one leaves the list.
  ~THidDevice();
  THidDevice(const THidDevice&) = delete;
  THidDevice& operator=(const THidDevice&) = delete;

  const THidAttributes& Attributes() const { return attributes_; }
  const THidPnPInfo& PnPInfo() const { return *pnpInfo_; }
  THidDeviceController* Controller() const { return controller_; }

  bool Plugged() const { return plugged_; }
  bool Claimed() const { return claimed_; }
  bool InEvent() const { return inEvent_; }
  bool IsAccessible() const { return plugged_ && (claimed_ || inEvent_); }
  bool HasReadWriteAccess() const { return hasReadWriteAccess_; }

  bool GetFeature(void* buffer, std::int32_t length) override;
  bool SetFeature(void* buffer, std::int32_t length) override;
  // The USB serial number; empty when missing or when it merely repeats the
  // language-ID list. Accepted values are cached, empty ones retried.
  std::u16string SerialNumber();

  bool OpenDeviceHandle();
  void CloseDeviceHandle();
  bool OpenReadHandle();
  void CloseReadHandle();
  bool DeviceHandleOpen() const { return deviceHandle_ != kInvalidHidHandle; }
  bool ReadHandleOpen() const;

  // Length of the largest input report, report ID included; fetched once.
  std::uint16_t InputReportLength();
  bool ReadInputReport(void* buffer, std::int32_t length);
  bool WaitForInputReport(std::int32_t timeoutMs);
  std::uint32_t CompletedReadBytes();
  bool CancelPendingRead();

  std::int32_t ThreadSleepTime() const { return threadSleepTime_.load(); }
  // Accepted only from 10 to 10000 ms; other values are ignored.
  void SetThreadSleepTime(std::int32_t value);

  const THidDataEvent& DataHandler() const { return dataHandler_; }
  // An empty handler stops the read thread; a set one starts it when the
  // device is claimed, plugged and open for reading and writing.
  void SetDataHandler(const THidDataEvent& handler);
  const THidDataErrorEvent& DataErrorHandler() const { return dataErrorHandler_; }
  void SetDataErrorHandler(const THidDataErrorEvent& handler) { dataErrorHandler_ = handler; }
  const THidPlugEvent& UnplugHandler() const { return unplugHandler_; }
  void SetUnplugHandler(const THidPlugEvent& handler) { unplugHandler_ = handler; }

  void StartReadThread();
  void StopReadThread();
  THidDeviceReadThread* ReadThread() const { return readThread_.get(); }

  // The device has vanished: handles closed, Plugged false, the unplug
  // handler called once.
  void Unplug();

 private:
  friend class THidDeviceController;
  friend class THidDeviceReadThread;

  void OpenInterface();
  void CloseHandles();
  std::uint32_t ReadError() const { return readError_.load(); }
  void ReleaseReaderChannel() { readerChannel_.reset(); }

  THidDeviceController* controller_;
  HidPlatform& platform_;
  HidDispatcher* dispatcher_;
  // Written on the owning thread, read by the read thread's accessibility
  // test as well.
  std::atomic<bool> plugged_{true};
  std::atomic<bool> claimed_{false};
  std::atomic<bool> inEvent_{false};
  HidHandle deviceHandle_ = kInvalidHidHandle;
  // The read handle is opened by the read thread and closed by the owning
  // thread; the mutex keeps the two from racing on it.
  mutable std::mutex readMutex_;
  std::shared_ptr<HidReadChannel> readChannel_;
  // The channel of the latest read started; used by the reading thread only,
  // so it survives a close of the read handle by the owning thread.
  std::shared_ptr<HidReadChannel> readerChannel_;
  std::atomic<std::uint32_t> readError_{0};
  THidAttributes attributes_;
  std::unique_ptr<THidPnPInfo> pnpInfo_;
  std::uint16_t inputReportLength_ = 0;
  bool inputReportLengthKnown_ = false;
  std::u16string serialNumber_;
  std::atomic<std::int32_t> threadSleepTime_{100};
  THidDataEvent dataHandler_;
  THidDataErrorEvent dataErrorHandler_;
  THidPlugEvent unplugHandler_;
  bool hasReadWriteAccess_ = false;
  std::unique_ptr<THidDeviceReadThread> readThread_;
};

class THidDeviceController final : private HidNoticeTarget {
 public:
  // Binds the platform's libraries and, when the HID library is bound, starts
  // notifications and posts the forced first notice, which the owner's loop
  // delivers later. dispatcher carries read-thread calls to the owning thread;
  // without one no read thread is started. With loading true the controller
  // starts in the "being loaded" state (see BeginLoading).
  explicit THidDeviceController(HidPlatform& platform, HidDispatcher* dispatcher = nullptr,
                                bool loading = false);
  ~THidDeviceController();
  THidDeviceController(const THidDeviceController&) = delete;
  THidDeviceController& operator=(const THidDeviceController&) = delete;

  // While the owning window is being loaded, assigning OnDeviceChange only
  // stores the handler; the first pass comes from the posted notice.
  void BeginLoading() { loading_ = true; }
  void EndLoading() { loading_ = false; }
  bool Loading() const { return loading_; }

  std::int32_t DevThreadSleepTime() const { return devThreadSleepTime_; }
  void SetDevThreadSleepTime(std::int32_t value);
  std::string Version() const { return "1.0.35"; }
  void SetVersion(const std::string&) {}

  const THidPlugEvent& OnArrival() const { return onArrival_; }
  void SetOnArrival(const THidPlugEvent& handler) { onArrival_ = handler; }
  const THidEnumerateEvent& OnEnumerate() const { return onEnumerate_; }
  void SetOnEnumerate(const THidEnumerateEvent& handler) { onEnumerate_ = handler; }
  const TNotifyEvent& OnDeviceChange() const { return onDeviceChange_; }
  void SetOnDeviceChange(const TNotifyEvent& handler);
  const THidDataEvent& OnDeviceData() const { return onDeviceData_; }
  void SetOnDeviceData(const THidDataEvent& handler);
  const THidDataErrorEvent& OnDeviceDataError() const { return onDeviceDataError_; }
  void SetOnDeviceDataError(const THidDataErrorEvent& handler);
  const THidPlugEvent& OnDeviceUnplug() const { return onDeviceUnplug_; }
  void SetOnDeviceUnplug(const THidPlugEvent& handler);
  const THidPlugEvent& OnRemoval() const { return onRemoval_; }
  void SetOnRemoval(const THidPlugEvent& handler) { onRemoval_ = handler; }
  void SetOnNoticeError(const THidNoticeErrorEvent& handler) { onNoticeError_ = handler; }

  // One scan pass: removals, arrivals, then OnDeviceChange when anything
  // changed. May be called directly; raises EControllerError when a present
  // interface cannot be built into a device, leaving DeviceList unchanged.
  void DeviceChange();
  // Calls OnEnumerate for each plugged device; the number of devices visited.
  std::int32_t EnumerateDevices();
  bool ClaimByIndex(std::int32_t index, THidDevice*& device);
  void ReleaseDevice(THidDevice*& device);

  // The notification logic every platform's notice source runs: starts a
  // pass for a "device nodes changed" notice unless one is running (notices
  // that arrive during a pass are dropped) or the controller is being
  // destroyed. An error of the pass goes to OnNoticeError when set, and is
  // rethrown otherwise. True when a pass ran.
  bool Notify(std::uint32_t eventType, std::int32_t lParam);

  const std::vector<THidDevice*>& DeviceList() const { return deviceList_; }
  bool HidLibraryBound() const { return hidLibraryBound_; }
  bool InDeviceChange() const { return inDeviceChange_; }
  std::int32_t ChangeParam() const { return changeParam_; }
  HidPlatform& Platform() const { return platform_; }
  HidDispatcher* Dispatcher() const { return dispatcher_; }

 private:
  friend class THidDevice;

  void DeviceChangeNotice(std::uint32_t eventType, std::int32_t lParam) override;
  std::vector<std::unique_ptr<THidDevice>> Scan();
  bool EnumerateStep(THidDevice& device, std::int32_t index);
  std::int32_t IndexOf(const THidDevice* device) const;

  HidPlatform& platform_;
  HidDispatcher* dispatcher_;
  THidPlugEvent onArrival_;
  THidEnumerateEvent onEnumerate_;
  TNotifyEvent onDeviceChange_;
  THidDataEvent onDeviceData_;
  THidDataErrorEvent onDeviceDataError_;
  THidPlugEvent onDeviceUnplug_;
  THidPlugEvent onRemoval_;
  THidNoticeErrorEvent onNoticeError_;
  std::int32_t devThreadSleepTime_ = 100;
  std::vector<THidDevice*> deviceList_;
  bool inDeviceChange_ = false;
  std::int32_t changeParam_ = 0;
  bool hidLibraryBound_ = false;
  bool notifying_ = false;
  bool loading_ = false;
  bool destroying_ = false;
};

}  // namespace ovg
