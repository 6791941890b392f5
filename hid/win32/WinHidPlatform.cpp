#include "hid/win32/WinHidPlatform.h"

#include <dbt.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hid/ProcessHidLock.h"
#include "hid/UsbLocation.h"
#include "hid/win32/HidLibraries.h"

namespace ovg::win32 {

namespace {

constexpr const char* kWindowClass = "OvgHidNotifyWindow";

HANDLE AsHandle(HidHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The state of one overlapped read. It lives apart from its channel because
// the system writes into it until the read has completed: if a cancelled read
// never reports completion, this block is deliberately left allocated.
struct ReadState {
  OVERLAPPED overlapped{};
  DWORD bytes = 0;
  DWORD error = 0;
  bool pending = false;
};

VOID CALLBACK ReadCompleted(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
  // The event member carries the state instead of an event: a completion
  // routine does not use it.
  auto* state = static_cast<ReadState*>(overlapped->hEvent);
  state->error = error;
  state->bytes = bytes;
  state->pending = false;
}

// How far up from a HID interface's node its USB device may be: the HID
// node, the interface of a composite device, the device.
constexpr int kLevelsToUsbDevice = 3;

// The USB port of the device behind a HID node: the first node on the way up
// whose location paths lead to a USB port. Empty where the library gives no
// location (Wine, for one).
std::string UsbPortOf(const SetupApiTable& setup, DEVINST node) {
  if (setup.GetParent == nullptr || setup.GetDevNodeRegistryPropertyA == nullptr) return {};
  for (int level = 0; level < kLevelsToUsbDevice; ++level) {
    ULONG type = 0;
    ULONG size = 0;
    if (setup.GetDevNodeRegistryPropertyA(node, CM_DRP_LOCATION_PATHS, &type, nullptr, &size, 0) ==
            CR_BUFFER_SMALL &&
        size > 0) {
      std::string paths(size, '\0');
      if (setup.GetDevNodeRegistryPropertyA(node, CM_DRP_LOCATION_PATHS, &type, paths.data(), &size, 0) ==
              CR_SUCCESS &&
          type == REG_MULTI_SZ) {
        paths.resize(size < paths.size() ? size : paths.size());
        std::string port = PortFromLocationPaths(paths);
        if (!port.empty()) return port;
      }
    }
    DEVINST parent = 0;
    if (setup.GetParent(&parent, node, 0) != CR_SUCCESS) break;
    node = parent;
  }
  return {};
}

using CancelIoExFunction = BOOL(WINAPI*)(HANDLE, LPOVERLAPPED);

// CancelIoEx exists from Vista on; older systems only have CancelIo, which
// cancels the calling thread's reads (the reading thread is the one asking).
CancelIoExFunction LookupCancelIoEx() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<CancelIoExFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "CancelIoEx")));
}

class WinReadChannel : public HidReadChannel {
 public:
  explicit WinReadChannel(HANDLE handle) : handle_(handle), state_(new ReadState) {}
  ~WinReadChannel() override {
    Close();
    if (!state_->pending) delete state_;
  }

  bool Start(void* buffer, std::int32_t length, std::uint32_t& error) override {
    HANDLE handle = handle_.load();
    if (handle == INVALID_HANDLE_VALUE) {
      error = ERROR_INVALID_HANDLE;
      return false;
    }
    *state_ = ReadState();
    state_->overlapped.hEvent = state_;
    state_->pending = true;
    if (!ReadFileEx(handle, buffer, static_cast<DWORD>(length), &state_->overlapped, &ReadCompleted)) {
      error = GetLastError();
      state_->pending = false;
      return false;
    }
    return true;
  }

  bool Wait(std::int32_t timeoutMs) override {
    DWORD result = SleepEx(static_cast<DWORD>(timeoutMs), TRUE);
    return result == WAIT_IO_COMPLETION && !state_->pending;
  }

  std::uint32_t BytesRead() override { return state_->error == 0 ? state_->bytes : 0; }

  bool Cancel() override {
    if (!state_->pending) return true;
    HANDLE handle = handle_.load();
    if (handle != INVALID_HANDLE_VALUE) {
      static const CancelIoExFunction cancelIoEx = LookupCancelIoEx();
      if (cancelIoEx != nullptr) {
        cancelIoEx(handle, &state_->overlapped);
      } else {
        CancelIo(handle);
      }
    }
    // The completion routine runs in an alertable wait of this thread.
    for (int i = 0; i < 100 && state_->pending; ++i) SleepEx(20, TRUE);
    return !state_->pending;
  }

  void Close() override {
    HANDLE handle = handle_.exchange(INVALID_HANDLE_VALUE);
    // Closing the handle ends an outstanding read, which wakes the reader.
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }

 private:
  std::atomic<HANDLE> handle_;
  ReadState* state_;
};

}  // namespace

WinHidPlatform::~WinHidPlatform() {
  StopNotifications();
  ReleaseLibraries();
}

std::exception_ptr WinHidPlatform::TakeNoticeError() {
  std::exception_ptr error = noticeError_;
  noticeError_ = nullptr;
  return error;
}

bool WinHidPlatform::BindLibraries() {
  if (hidBound_) return true;
  if (!setupBound_) setupBound_ = BindSetupLibrary();
  if (!setupBound_) return false;
  hidBound_ = BindHidLibrary();
  if (hidBound_) Hid().GetHidGuid(&hidClassGuid_);
  return hidBound_;
}

void WinHidPlatform::ReleaseLibraries() {
  if (setupBound_) ReleaseSetupLibrary();
  if (hidBound_) ReleaseHidLibrary();
  setupBound_ = false;
  hidBound_ = false;
}

LRESULT CALLBACK WinHidPlatform::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<WinHidPlatform*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_DEVICECHANGE && self != nullptr && self->target_ != nullptr) {
    // No error may unwind through the system's dispatch code.
    try {
      self->target_->DeviceChangeNotice(static_cast<std::uint32_t>(wParam), static_cast<std::int32_t>(lParam));
    } catch (...) {
      self->noticeError_ = std::current_exception();
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool WinHidPlatform::StartNotifications(HidNoticeTarget& target) {
  if (window_ != nullptr) return true;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  if (!GetClassInfoA(instance, kWindowClass, &windowClass)) {
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassA(&windowClass) == 0) return false;
  }
  // A hidden top-level window, not a message-only one: the device-change
  // broadcast reaches top-level windows only.
  window_ = CreateWindowExA(0, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (window_ == nullptr) return false;
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  target_ = &target;
  return true;
}

void WinHidPlatform::PostNotice(std::int32_t lParam) {
  if (window_ != nullptr) PostMessageA(window_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, static_cast<LPARAM>(lParam));
}

void WinHidPlatform::StopNotifications() {
  target_ = nullptr;
  if (window_ == nullptr) return;
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  window_ = nullptr;
}

bool WinHidPlatform::ListInterfaces(std::vector<HidInterfaceEntry>& interfaces) {
  interfaces.clear();
  if (!hidBound_ || !HidLibraryBound()) return false;
  ++scans_;
  const SetupApiTable& setup = SetupApi();
  HDEVINFO set = setup.GetClassDevsA(&hidClassGuid_, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return false;
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof(interfaceData);
    if (!setup.EnumDeviceInterfaces(set, nullptr, &hidClassGuid_, index, &interfaceData)) break;

    SP_DEVINFO_DATA deviceInfo{};
    deviceInfo.cbSize = sizeof(deviceInfo);
    DWORD needed = 0;
    BOOL sized = setup.GetDeviceInterfaceDetailA(set, &interfaceData, nullptr, 0, &needed, &deviceInfo);
    // An interface whose detail cannot be read is skipped, not retried.
    if (sized || needed == 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) continue;
    std::vector<std::uint8_t> buffer(needed, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!setup.GetDeviceInterfaceDetailA(set, &interfaceData, detail, needed, nullptr, &deviceInfo)) continue;
    interfaces.push_back(
        {static_cast<std::uint32_t>(deviceInfo.DevInst), detail->DevicePath, UsbPortOf(setup, deviceInfo.DevInst)});
  }
  setup.DestroyDeviceInfoList(set);
  return true;
}

HidHandle WinHidPlatform::Open(const std::string& path, HidOpenAccess access) {
  DWORD rights = access == HidOpenAccess::ReadWrite ? GENERIC_READ | GENERIC_WRITE : 0;
  HANDLE handle = CreateFileA(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? kInvalidHidHandle : reinterpret_cast<HidHandle>(handle);
}

void WinHidPlatform::Close(HidHandle handle) {
  if (handle != kInvalidHidHandle) CloseHandle(AsHandle(handle));
}

// Every HID call checks that the library is still bound: another controller
// may have released it (it is not reference counted).
bool WinHidPlatform::GetAttributes(HidHandle handle, THidAttributes& attributes) {
  if (!HidLibraryBound()) return false;
  HIDD_ATTRIBUTES raw{};
  raw.Size = sizeof(raw);
  if (!Hid().GetAttributes(AsHandle(handle), &raw)) return false;
  attributes.VendorID = raw.VendorID;
  attributes.ProductID = raw.ProductID;
  attributes.VersionNumber = raw.VersionNumber;
  return true;
}

bool WinHidPlatform::GetFeature(HidHandle handle, void* buffer, std::int32_t length) {
  return HidLibraryBound() && Hid().GetFeature(AsHandle(handle), buffer, static_cast<ULONG>(length)) != FALSE;
}

bool WinHidPlatform::SetFeature(HidHandle handle, void* buffer, std::int32_t length) {
  return HidLibraryBound() && Hid().SetFeature(AsHandle(handle), buffer, static_cast<ULONG>(length)) != FALSE;
}

bool WinHidPlatform::GetSerialNumberString(HidHandle handle, char16_t* buffer, std::uint32_t bytes) {
  return HidLibraryBound() && Hid().GetSerialNumberString(AsHandle(handle), buffer, bytes) != FALSE;
}

HidStringResult WinHidPlatform::GetIndexedString(HidHandle handle, std::uint32_t index, char16_t* buffer,
                                                 std::uint32_t bytes) {
  if (!HidLibraryBound()) return HidStringResult::Failed;
  return Hid().GetIndexedString(AsHandle(handle), index, buffer, bytes) ? HidStringResult::Read : HidStringResult::Failed;
}

bool WinHidPlatform::GetInputReportLength(HidHandle handle, std::uint16_t& length) {
  if (!HidLibraryBound()) return false;
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (!Hid().GetPreparsedData(AsHandle(handle), &preparsed) || preparsed == nullptr) return false;
  HIDP_CAPS caps{};
  bool ok = Hid().GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS;
  Hid().FreePreparsedData(preparsed);
  if (ok) length = caps.InputReportByteLength;
  return ok;
}

std::shared_ptr<HidReadChannel> WinHidPlatform::OpenRead(const std::string& path, std::uint32_t& error) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return nullptr;
  }
  return std::make_shared<WinReadChannel>(handle);
}

// How long an identification waits for the lock: Windows has no shared form
// of it, so an identification holds it alone for its few reports, and two
// identifications in different programs take turns instead of refusing each
// other. A writer holds it far longer than this.
constexpr int kSharedWaitMs = 500;

// A named mutex per device path in the global namespace: the service bench
// and the user at the desk sit in different sessions.
HidLockAttempt WinHidPlatform::TryLock(const std::string& path, HidLockMode mode) {
  return ToHidLockAttempt(ipc::ProcessLock::Take({path, "gauge", ipc::LockScope::Machine}, ipc::LockMode::Exclusive,
                                                 mode == HidLockMode::Shared ? kSharedWaitMs : 0));
}

namespace {

// A hub's name, or the unnamed gauges', held by several writers at once.
class GroupHidLock final : public HidLock {
 public:
  explicit GroupHidLock(std::vector<ipc::ProcessLock> slots) : slots_(std::move(slots)) {}

 private:
  std::vector<ipc::ProcessLock> slots_;
};

// The mutex has no shared form: a shared holder takes one free mutex of
// kGroupLockSlots, one alone takes them all. A killed holder's mutex is
// abandoned, as the other locks are.
HidLockAttempt TryLockGroup(const GaugeLockName& name, HidLockMode mode) {
  std::vector<ipc::ProcessLock> held;
  bool busy = false;
  for (std::size_t slot = 0; slot < kGroupLockSlots; ++slot) {
    ipc::ProcessLock lock = ipc::ProcessLock::Take(
        {name.text + "#" + std::to_string(slot), name.Use(), ipc::LockScope::Machine}, ipc::LockMode::Exclusive, 0);
    if (lock.Result() == ipc::ProcessLock::Outcome::Held) {
      held.push_back(std::move(lock));
      if (mode == HidLockMode::Shared) break;
    } else if (lock.Result() == ipc::ProcessLock::Outcome::Busy) {
      busy = true;
      if (mode == HidLockMode::Exclusive) break;
    }
  }
  HidLockAttempt attempt;
  const bool complete = mode == HidLockMode::Shared ? !held.empty() : !busy && held.size() == kGroupLockSlots;
  if (complete) {
    attempt.outcome = HidLockAttempt::Outcome::Held;
    attempt.lock = std::make_unique<GroupHidLock>(std::move(held));
  } else if (busy) {
    attempt.outcome = HidLockAttempt::Outcome::Busy;
  }
  return attempt;
}

}  // namespace

HidLockAttempt WinHidPlatform::TryLockGauge(const GaugeLockName& name, HidLockMode mode) {
  if (name.by == GaugeLockName::By::Hub || name.by == GaugeLockName::By::Unnamed) return TryLockGroup(name, mode);
  return ToHidLockAttempt(ipc::ProcessLock::Take(GaugeNameLockTarget(name), ipc::LockMode::Exclusive,
                                                 mode == HidLockMode::Shared ? kSharedWaitMs : 0));
}

}  // namespace ovg::win32
