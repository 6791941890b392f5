#include <algorithm>
#include <array>
#include <utility>

#include "hid/HidControllerClass.h"

namespace ovg {

namespace {

constexpr std::int32_t kMinThreadSleepTime = 10;
constexpr std::int32_t kMaxThreadSleepTime = 10000;

// A string reply taken as text: at most 254 units, ending before the first 0.
std::u16string TakeString(const std::array<char16_t, kHidStringUnits>& units) {
  auto end = std::find(units.begin(), units.end(), char16_t{0});
  return std::u16string(units.begin(), end);
}

// Length of a language-ID list in a buffer prefilled with 0xFFFF: up to the
// last unit the device wrote, not counting a terminator.
std::size_t LanguageListLength(const std::array<char16_t, kHidStringUnits>& units) {
  for (std::size_t i = units.size(); i-- > 0;) {
    if (units[i] != 0xFFFF) return units[i] == 0 ? i : i + 1;
  }
  return 0;
}

}  // namespace

THidDevice::THidDevice(std::unique_ptr<THidPnPInfo> info, THidDeviceController* controller)
    : controller_(controller),
      platform_(controller->Platform()),
      dispatcher_(controller->Dispatcher()),
      pnpInfo_(std::move(info)) {
  // The device is not claimed yet, so taking the data handler starts nothing.
  SetDataHandler(controller->OnDeviceData());
  unplugHandler_ = controller->OnDeviceUnplug();

  OpenInterface();
  if (deviceHandle_ == kInvalidHidHandle) throw EControllerError(kDeviceCannotBeOpened);
  if (!platform_.GetAttributes(deviceHandle_, attributes_)) {
    CloseHandles();
    throw EControllerError(kDeviceCannotBeIdentified);
  }
  CloseDeviceHandle();
}

THidDevice::~THidDevice() {
  THidDataEvent dataHandler = dataHandler_;
  THidPlugEvent unplugHandler = unplugHandler_;
  SetDataHandler(THidDataEvent());
  unplugHandler_ = THidPlugEvent();
  CloseHandles();

  if (controller_ == nullptr) return;
  std::int32_t index = controller_->IndexOf(this);
  if (index < 0) return;
  auto& list = controller_->deviceList_;
  if (!plugged_) {
    list.erase(list.begin() + index);
    return;
  }
  // The interface is still present: an unclaimed twin keeps its place, so
  // destroying a device never shrinks the pool. If the twin cannot be built
  // (the interface vanished before a pass noticed), the entry goes instead;
  // the next pass finds the interface again if it is still there.
  try {
    auto twin = new THidDevice(std::move(pnpInfo_), controller_);
    twin->SetDataHandler(dataHandler);
    twin->unplugHandler_ = unplugHandler;
    twin->SetThreadSleepTime(ThreadSleepTime());
    list[static_cast<std::size_t>(index)] = twin;
  } catch (const Exception&) {
    list.erase(list.begin() + index);
  }
}

void THidDevice::OpenInterface() {
  deviceHandle_ = platform_.Open(pnpInfo_->DevicePath, HidOpenAccess::ReadWrite);
  hasReadWriteAccess_ = deviceHandle_ != kInvalidHidHandle;
  if (!hasReadWriteAccess_) deviceHandle_ = platform_.Open(pnpInfo_->DevicePath, HidOpenAccess::QueryOnly);
}

void THidDevice::CloseHandles() {
  CloseDeviceHandle();
  CloseReadHandle();
}

bool THidDevice::OpenDeviceHandle() {
  if (!IsAccessible()) return false;
  if (deviceHandle_ == kInvalidHidHandle) OpenInterface();
  return deviceHandle_ != kInvalidHidHandle;
}

void THidDevice::CloseDeviceHandle() {
  if (deviceHandle_ == kInvalidHidHandle) return;
  platform_.Close(deviceHandle_);
  deviceHandle_ = kInvalidHidHandle;
}

bool THidDevice::OpenReadHandle() {
  if (!IsAccessible()) {
    readError_ = kErrorDeviceNotConnected;
    return false;
  }
  std::lock_guard lock(readMutex_);
  if (readChannel_) return true;
  std::uint32_t error = 0;
  readChannel_ = platform_.OpenRead(pnpInfo_->DevicePath, error);
  if (!readChannel_) readError_ = error;
  return readChannel_ != nullptr;
}

void THidDevice::CloseReadHandle() {
  std::shared_ptr<HidReadChannel> channel;
  {
    std::lock_guard lock(readMutex_);
    channel = std::move(readChannel_);
  }
  // Closing ends a read the read thread may be waiting for.
  if (channel) channel->Close();
}

bool THidDevice::ReadHandleOpen() const {
  std::lock_guard lock(readMutex_);
  return readChannel_ != nullptr;
}

bool THidDevice::GetFeature(void* buffer, std::int32_t length) {
  if (!OpenDeviceHandle()) return false;
  return platform_.GetFeature(deviceHandle_, buffer, length);
}

bool THidDevice::SetFeature(void* buffer, std::int32_t length) {
  if (!OpenDeviceHandle()) return false;
  return platform_.SetFeature(deviceHandle_, buffer, length);
}

std::u16string THidDevice::SerialNumber() {
  if (!serialNumber_.empty()) return serialNumber_;
  if (!OpenDeviceHandle()) return serialNumber_;

  std::array<char16_t, kHidStringUnits> serial{};
  if (platform_.GetSerialNumberString(deviceHandle_, serial.data(), kHidStringBytes)) {
    std::array<char16_t, kHidStringUnits> languages;
    languages.fill(0xFFFF);
    HidStringResult result = platform_.GetIndexedString(deviceHandle_, 0, languages.data(), kHidStringBytes);
    if (result == HidStringResult::Unsupported) {
      // The platform cannot fetch the language list at all, so there is
      // nothing to compare with: the serial number stands as it is.
      serialNumber_ = TakeString(serial);
    } else {
      // A serial number that merely repeats the language list is a device
      // answering the wrong string; so is every answer when the list is empty.
      std::size_t n = LanguageListLength(languages);
      for (std::size_t i = 0; i < n; ++i) {
        if (languages[i] != serial[i]) {
          serialNumber_ = TakeString(serial);
          break;
        }
      }
    }
  }
  CloseDeviceHandle();
  return serialNumber_;
}

std::uint16_t THidDevice::InputReportLength() {
  if (!inputReportLengthKnown_ && OpenDeviceHandle()) {
    inputReportLengthKnown_ = platform_.GetInputReportLength(deviceHandle_, inputReportLength_);
    if (!inputReportLengthKnown_) inputReportLength_ = 0;
    CloseDeviceHandle();
  }
  return inputReportLength_;
}

bool THidDevice::ReadInputReport(void* buffer, std::int32_t length) {
  if (!OpenReadHandle()) return false;
  std::shared_ptr<HidReadChannel> channel;
  {
    std::lock_guard lock(readMutex_);
    channel = readChannel_;
  }
  if (!channel) {
    readError_ = kErrorInvalidHandle;
    return false;
  }
  std::uint32_t error = 0;
  if (!channel->Start(buffer, length, error)) {
    readError_ = error;
    return false;
  }
  readerChannel_ = std::move(channel);
  return true;
}

bool THidDevice::WaitForInputReport(std::int32_t timeoutMs) {
  return readerChannel_ && readerChannel_->Wait(timeoutMs);
}

std::uint32_t THidDevice::CompletedReadBytes() {
  if (!readerChannel_ || !ReadHandleOpen()) return 0;
  return readerChannel_->BytesRead();
}

bool THidDevice::CancelPendingRead() {
  if (!readerChannel_) return false;
  return readerChannel_->Cancel();
}

void THidDevice::SetThreadSleepTime(std::int32_t value) {
  if (value < kMinThreadSleepTime || value > kMaxThreadSleepTime) return;
  threadSleepTime_ = value;
}

void THidDevice::SetDataHandler(const THidDataEvent& handler) {
  if (!handler) StopReadThread();
  dataHandler_ = handler;
  StartReadThread();
}

void THidDevice::StartReadThread() {
  // Without a dispatcher nothing could carry the reports to the owning thread.
  if (!dataHandler_ || !plugged_ || !claimed_ || !hasReadWriteAccess_ || readThread_ || dispatcher_ == nullptr) {
    return;
  }
  readThread_ = std::make_unique<THidDeviceReadThread>(*this);
}

void THidDevice::StopReadThread() {
  if (!readThread_) return;
  readThread_->Terminate();
  readThread_->WaitFor();
  readThread_.reset();
}

void THidDevice::Unplug() {
  CloseHandles();
  plugged_ = false;
  THidPlugEvent handler = unplugHandler_;
  if (handler) handler(this);
  unplugHandler_ = THidPlugEvent();
}

}  // namespace ovg
