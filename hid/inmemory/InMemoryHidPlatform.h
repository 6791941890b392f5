#pragma once
// A HID platform kept in memory: interfaces are plugged and unplugged by
// calls, their feature reports go to a FeatureReportDevice (for example the
// simulated gauge), and device-change notices wait in a queue until the
// owner delivers them with DispatchPending, just as a posted window message
// waits for the message loop. The command line's simulate mode and the tests
// run the real controller over it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/FeatureReports.h"
#include "hid/HidPlatform.h"

namespace ovg {

enum class InMemoryOpen {
  ReadWrite,  // opens with read and write access
  QueryOnly,  // only the open without access rights succeeds
  Never,      // cannot be opened at all
};

// One interface to plug in.
struct InMemoryHidInterface {
  std::uint32_t Instance = 0;
  std::string Path;
  std::uint16_t VendorID = 0;
  std::uint16_t ProductID = 0;
  std::uint16_t VersionNumber = 0;
  // The serial-number string as the device returns it, raw UTF-16 units; the
  // platform adds a terminator only when fewer than 254 units are given.
  std::u16string SerialUnits;
  bool SerialFails = false;
  // String descriptor 0, the list of language IDs; empty means the device
  // returns nothing for it.
  std::u16string LanguageIds = u"\u0409";
  InMemoryOpen Open = InMemoryOpen::ReadWrite;
  bool AttributesFail = false;
  // Receives GetFeature and SetFeature; null makes every feature call fail.
  FeatureReportDevice* Backend = nullptr;
  std::uint16_t InputReportLength = 0;
  // The USB port it is plugged into; empty: none known.
  std::string Port;
};

class InMemoryHidPlatform : public HidPlatform {
 public:
  InMemoryHidPlatform();
  ~InMemoryHidPlatform() override;
  InMemoryHidPlatform(const InMemoryHidPlatform&) = delete;
  InMemoryHidPlatform& operator=(const InMemoryHidPlatform&) = delete;

  // --- Setting the scene --------------------------------------------------
  // Whether BindLibraries succeeds (true by default); set before the
  // controller is built.
  void SetLibrariesAvailable(bool available);
  // Plugs an interface in (at the end of the platform's list) and queues a
  // change notice.
  void Plug(const InMemoryHidInterface& interface);
  // Removes the interface with this instance number and queues a change
  // notice; handles opened on it stop working. False when none is plugged.
  bool Unplug(std::uint32_t instance);
  // Makes the listing of interfaces fail (as an enumeration error would).
  void SetEnumerationFails(bool fails);
  // An input report the next read on that interface completes with.
  void QueueInputReport(std::uint32_t instance, const std::vector<std::uint8_t>& report);
  // Reads on that interface fail to start with this error code (0: they start).
  void SetReadStartError(std::uint32_t instance, std::uint32_t error);
  // Queues a notice as another part of the system would broadcast it.
  void QueueNotice(std::uint32_t eventType, std::int32_t lParam);

  // --- Delivering notices ---------------------------------------------------
  // Delivers queued notices, including those queued while delivering, to the
  // notification target; the number delivered.
  int DispatchPending();
  std::size_t PendingNotices() const;

  // --- Observing ------------------------------------------------------------
  // Names of the platform calls made so far, in order ("Open", "GetFeature",
  // "ListInterfaces", ...), from any thread.
  std::vector<std::string> Calls() const;
  std::size_t CallCount() const;
  std::size_t CallCount(const std::string& name) const;
  void ClearCalls();
  // Whether calls are recorded at all (on by default); a long run turns it
  // off so the record does not grow without end.
  void SetRecordingCalls(bool recording);
  // Handles open now (device handles and read channels).
  int OpenHandles() const;
  bool LibrariesBound() const;
  bool Notifying() const;

  // --- HidPlatform ----------------------------------------------------------
  bool BindLibraries() override;
  void ReleaseLibraries() override;
  bool StartNotifications(HidNoticeTarget& target) override;
  void PostNotice(std::int32_t lParam) override;
  void StopNotifications() override;
  bool ListInterfaces(std::vector<HidInterfaceEntry>& interfaces) override;
  HidHandle Open(const std::string& path, HidOpenAccess access) override;
  void Close(HidHandle handle) override;
  bool GetAttributes(HidHandle handle, THidAttributes& attributes) override;
  bool GetFeature(HidHandle handle, void* buffer, std::int32_t length) override;
  bool SetFeature(HidHandle handle, void* buffer, std::int32_t length) override;
  bool GetSerialNumberString(HidHandle handle, char16_t* buffer, std::uint32_t bytes) override;
  HidStringResult GetIndexedString(HidHandle handle, std::uint32_t index, char16_t* buffer,
                                   std::uint32_t bytes) override;
  bool GetInputReportLength(HidHandle handle, std::uint16_t& length) override;
  std::shared_ptr<HidReadChannel> OpenRead(const std::string& path, std::uint32_t& error) override;
  // The locks are this platform's own: its gauges live in this process only,
  // so two front ends share one exactly when they share the platform.
  HidLockAttempt TryLock(const std::string& path, HidLockMode mode) override;
  HidLockAttempt TryLockGauge(const GaugeLockName& name, HidLockMode mode) override;
  // The locks by a gauge's name cannot be taken at all, as where the lock
  // folder is missing or not writable.
  void SetGaugeNameLocksUnavailable(bool unavailable) { nameLocksUnavailable_ = unavailable; }
  // Locks held now on the interface at path: exclusive ones, shared ones.
  std::pair<int, int> LocksHeld(const std::string& path) const;

 private:
  class Channel;
  class Lock;
  struct LockCount {
    int exclusive = 0;
    int shared = 0;
  };
  struct LockTable {
    std::mutex mutex;
    std::map<std::string, LockCount> counts;
  };
  struct Plugged {
    InMemoryHidInterface config;
    std::uint64_t token = 0;  // distinguishes a replugged interface from its predecessor
    std::uint32_t readStartError = 0;
    std::deque<std::vector<std::uint8_t>> inputReports;
  };
  struct Notice {
    std::uint32_t eventType;
    std::int32_t lParam;
  };

  void Record(const char* call);
  Plugged* FindByToken(std::uint64_t token);
  Plugged* FindByHandle(HidHandle handle);

  mutable std::mutex mutex_;
  std::condition_variable inputChanged_;
  std::vector<Plugged> interfaces_;
  std::map<HidHandle, std::uint64_t> handles_;
  HidHandle nextHandle_ = 1;
  std::uint64_t nextToken_ = 1;
  int openChannels_ = 0;
  bool librariesAvailable_ = true;
  bool librariesBound_ = false;
  bool enumerationFails_ = false;
  HidNoticeTarget* target_ = nullptr;
  std::deque<Notice> notices_;
  std::vector<std::string> calls_;
  bool recordingCalls_ = true;
  // Shared with the locks, which may outlive a platform torn down first.
  std::shared_ptr<LockTable> locks_ = std::make_shared<LockTable>();
  std::atomic<bool> nameLocksUnavailable_{false};
  HidLockAttempt TakeLock(const std::string& key, HidLockMode mode);
};

}  // namespace ovg
