#pragma once
// The seam between the portable HID layer and the operating system.
//
// The controller and its devices see the platform only through HidPlatform:
// list the present HID interfaces, open one by path, query it, exchange
// feature reports, read input reports asynchronously, and receive
// device-change notices. Windows binds its HID and setup libraries behind it
// (hid/win32), Linux uses hidraw nodes and a udev monitor (hid/linux), and
// the in-memory platform (hid/inmemory) stands in for both in tests and in
// the command line's simulate mode.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ovg {

// The USB attributes of an interface, read once when its device is built.
struct THidAttributes {
  std::uint16_t VendorID = 0;
  std::uint16_t ProductID = 0;
  std::uint16_t VersionNumber = 0;
};

// One present HID interface as the platform lists it: the instance number of
// the device node behind it (the identity by which passes match devices), the
// path that Open accepts, and the USB port it is plugged into, written the
// way the kernel names a USB device ("1-1.3": bus 1, port 1, then port 3 of
// the hub there). The port is empty where the platform cannot tell (a gauge
// on no USB bus, a system that gives no location).
struct HidInterfaceEntry {
  std::uint32_t DeviceInstance = 0;
  std::string DevicePath;
  std::string Port;
};

// An open interface. Windows stores its HANDLE here, Linux its descriptor.
using HidHandle = std::intptr_t;
inline constexpr HidHandle kInvalidHidHandle = -1;

enum class HidOpenAccess {
  ReadWrite,  // read and write access, shared read and write
  QueryOnly,  // no access rights: attributes, strings and feature calls only
};

// Outcome of a string-descriptor query. Unsupported means the platform has no
// way to fetch that descriptor at all (as opposed to the device failing it).
enum class HidStringResult { Read, Failed, Unsupported };

// Size of the string buffers the HID layer passes: 254 UTF-16 units.
inline constexpr std::uint32_t kHidStringUnits = 254;
inline constexpr std::uint32_t kHidStringBytes = kHidStringUnits * 2;

// The device-change notice: event type "device nodes changed", and the
// parameter that forces a pass to report a change even when none happened.
inline constexpr std::uint32_t kDbtDevNodesChanged = 7;
inline constexpr std::int32_t kForcedChangeParam = -1;

// Platform error codes the portable code hands on unchanged; these two are
// what a read that cannot start reports on every platform.
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;

// An open read handle with at most one outstanding input-report read.
// Start, Wait, BytesRead and Cancel run on the reading thread only; Close may
// be called from any thread and makes an outstanding read end, so that a
// reader waiting in Wait notices it.
class HidReadChannel {
 public:
  virtual ~HidReadChannel() = default;

  // Starts one read of up to length bytes into buffer, which must stay valid
  // until the read completed or was cancelled. False when the read cannot be
  // started; error then holds the platform's error code.
  virtual bool Start(void* buffer, std::int32_t length, std::uint32_t& error) = 0;
  // Waits up to timeoutMs; true when the outstanding read completed (with data
  // or because it was aborted) during the wait.
  virtual bool Wait(std::int32_t timeoutMs) = 0;
  // Byte count of the completed read; 0 when it failed or was aborted.
  virtual std::uint32_t BytesRead() = 0;
  // Cancels the outstanding read and waits until it is no longer pending.
  virtual bool Cancel() = 0;
  virtual void Close() = 0;
};

// How a program holds a gauge while it exchanges reports with it. A writer
// (an update or SET, from identification to the closing command) holds it
// alone; an identification holds it shared with other identifications, so
// that it never interleaves with a writer's reports.
enum class HidLockMode { Exclusive, Shared };

// A lock held on one interface, across processes on the real platforms;
// destroying it releases it. The system releases it too when the holding
// process ends, however it ends, so a killed program leaves no stale lock.
class HidLock {
 public:
  virtual ~HidLock() = default;
};

// What trying a lock came to.
struct HidLockAttempt {
  // Held: the caller may go on. Busy: another holder has it; nothing may be
  // sent. Unavailable: the lock could not be tried (the interface cannot be
  // opened at all); the caller goes on unlocked and meets the same fault in
  // its first report.
  enum class Outcome { Held, Busy, Unavailable } outcome = Outcome::Unavailable;
  std::unique_ptr<HidLock> lock;

  bool Busy() const { return outcome == Outcome::Busy; }
};

// What a gauge is locked by across its restart: a gauge that restarts after
// its update comes back under a new node path, so a lock on the path alone
// would let another program take the returning gauge. Its serial number
// survives the restart; a gauge without one is named by the USB port it is
// plugged into. A gauge may come back without its serial number, at another
// port of the same hub: the hub its port is on names it too. Where the port
// is not known either, all such gauges share one name (Unnamed).
struct GaugeLockName {
  enum class By { Serial, Port, Hub, Unnamed };
  By by = By::Serial;
  std::string text;

  bool empty() const { return text.empty(); }
  // Part of the lock's system name, so that names of different kinds never
  // meet: "gauge.serial", "gauge.port", "gauge.hub" or "gauge.unnamed".
  const char* Use() const {
    switch (by) {
      case By::Serial:
        return "gauge.serial";
      case By::Port:
        return "gauge.port";
      case By::Hub:
        return "gauge.hub";
      case By::Unnamed:
        break;
    }
    return "gauge.unnamed";
  }
  // The name a gauge is known by first: its serial number, else its port.
  static GaugeLockName Of(const std::string& serial, const std::string& port) {
    return serial.empty() ? GaugeLockName{By::Port, port} : GaugeLockName{By::Serial, serial};
  }
  // The wider name of a gauge at port: its hub's, or the one of gauges whose
  // port is not known.
  static GaugeLockName GroupOf(const std::string& port);
};

// Receives the device-change notices the platform delivers on the owning
// thread: Windows from its hidden window, Linux from the udev monitor when the
// owner dispatches it, the in-memory platform from DispatchPending.
class HidNoticeTarget {
 public:
  virtual void DeviceChangeNotice(std::uint32_t eventType, std::int32_t lParam) = 0;

 protected:
  ~HidNoticeTarget() = default;
};

class HidPlatform {
 public:
  virtual ~HidPlatform() = default;

  // Binds the setup library and, only if that succeeded, the HID library.
  // True when the HID library is bound; false leaves the controller inert.
  virtual bool BindLibraries() = 0;
  virtual void ReleaseLibraries() = 0;

  // Starts delivering device-change notices to target (Windows: creates the
  // hidden notification window). Only called while the libraries are bound.
  virtual bool StartNotifications(HidNoticeTarget& target) = 0;
  // Queues one notice "device nodes changed" with lParam, delivered later on
  // the owning thread like any other notice, never from inside this call.
  virtual void PostNotice(std::int32_t lParam) = 0;
  virtual void StopNotifications() = 0;

  // The present HID interfaces in the platform's order. False when the
  // enumeration itself failed; the list is then empty.
  virtual bool ListInterfaces(std::vector<HidInterfaceEntry>& interfaces) = 0;

  virtual HidHandle Open(const std::string& path, HidOpenAccess access) = 0;
  virtual void Close(HidHandle handle) = 0;
  virtual bool GetAttributes(HidHandle handle, THidAttributes& attributes) = 0;
  // Byte 0 of buffer is the report ID, length includes it; a successful get
  // leaves the device's reply, unchanged, in buffer from byte 0 on.
  virtual bool GetFeature(HidHandle handle, void* buffer, std::int32_t length) = 0;
  virtual bool SetFeature(HidHandle handle, void* buffer, std::int32_t length) = 0;
  virtual bool GetSerialNumberString(HidHandle handle, char16_t* buffer, std::uint32_t bytes) = 0;
  virtual HidStringResult GetIndexedString(HidHandle handle, std::uint32_t index, char16_t* buffer,
                                           std::uint32_t bytes) = 0;
  // Byte length of the interface's largest input report, report ID included.
  virtual bool GetInputReportLength(HidHandle handle, std::uint16_t& length) = 0;

  // Opens path for asynchronous input-report reads. Null when it cannot be
  // opened; error then holds the platform's error code.
  virtual std::shared_ptr<HidReadChannel> OpenRead(const std::string& path, std::uint32_t& error) = 0;

  // Tries, without waiting, to lock the interface at path for mode. Linux:
  // flock on a descriptor of the node; Windows: a named kernel object per
  // device path; in memory: a table of the platform's own, as its gauges
  // exist in one process only.
  virtual HidLockAttempt TryLock(const std::string& path, HidLockMode mode) = 0;
  // The same, on the gauge's name instead of its path (Linux: flock on a
  // file of that name in a folder every user may write; Windows: a named
  // kernel object; in memory: the platform's table). Programs of earlier
  // versions know only the path lock, so a program holds both. A hub's or
  // the unnamed gauges' name is shared truly on every platform, for as long
  // as a writer's gauge restarts: Windows, whose mutex has no shared form,
  // takes one of several mutexes for it (hid/win32).
  virtual HidLockAttempt TryLockGauge(const GaugeLockName& name, HidLockMode mode) = 0;
};

}  // namespace ovg
