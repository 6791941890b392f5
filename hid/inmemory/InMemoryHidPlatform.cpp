/*
 * Implements HidPlatform in memory behind one mutex. Plug and Unplug edit the interfaces_ list and
 * queue change notices. Each handle maps to a plugged entry's token, so a handle opened before an
 * unplug finds nothing afterwards, even when the same path is plugged again. Feature calls go to
 * the configured backend outside the lock. Read channels sleep on inputChanged_, which plugging,
 * unplugging, queued reports and channel closes all notify. Notices reach the target only when
 * DispatchPending runs. Locks by path or by gauge name are counted in a separate LockTable with
 * its own mutex, shared with each Lock.
 */
#include "hid/inmemory/InMemoryHidPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ovg {

// A read channel over one plugged interface. A read completes with the next
// queued input report, or with nothing when the channel is closed, the read
// is cancelled or the interface is unplugged.
class InMemoryHidPlatform::Channel : public HidReadChannel {
 public:
  // The channel keeps a reference to the platform and its destructor touches the platform's mutex,
  // so the platform must outlive every channel it hands out.
  Channel(InMemoryHidPlatform& platform, std::uint64_t token) : platform_(platform), token_(token) {}
  ~Channel() override { Close(); }

  bool Start(void* buffer, std::int32_t length, std::uint32_t& error) override {
    std::lock_guard lock(platform_.mutex_);
    platform_.Record("ReadStart");
    // The call is recorded before the checks, so failed starts appear in Calls() too.
    Plugged* itf = platform_.FindByToken(token_);
    // A closed channel is checked first and reports an invalid handle even when its interface is
    // also gone.
    if (closed_) {
      error = kErrorInvalidHandle;
      return false;
    }
    if (itf == nullptr) {
      error = kErrorDeviceNotConnected;
      return false;
    }
    if (itf->readStartError != 0) {
      error = itf->readStartError;
      return false;
    }
    buffer_ = buffer;
    length_ = length;
    bytes_ = 0;
    pending_ = true;
    return true;
  }

  bool Wait(std::int32_t timeoutMs) override {
    std::unique_lock lock(platform_.mutex_);
    auto ready = [&] {
      if (!pending_ || closed_) return true;
      Plugged* itf = platform_.FindByToken(token_);
      return itf == nullptr || !itf->inputReports.empty();
    };
    // Wakes early once no read is pending, the channel is closed, the interface is unplugged or a
    // report waits; otherwise it returns after the timeout.
    platform_.inputChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    // With no read pending, for example after Cancel, the wait completes nothing.
    if (!pending_) return false;
    Plugged* itf = platform_.FindByToken(token_);
    if (!closed_ && itf != nullptr && !itf->inputReports.empty()) {
      const std::vector<std::uint8_t>& report = itf->inputReports.front();
      // A report longer than the buffer is cut short: a 64-byte report into an 8-byte buffer
      // copies 8 bytes, and a negative length copies none.
      std::size_t size = std::min(report.size(), static_cast<std::size_t>(std::max(length_, 0)));
      if (size != 0) std::memcpy(buffer_, report.data(), size);
      bytes_ = static_cast<std::uint32_t>(size);
      itf->inputReports.pop_front();
      pending_ = false;
      return true;
    }
    if (closed_ || itf == nullptr) {
      // The read was aborted: it completes without data.
      bytes_ = 0;
      pending_ = false;
      return true;
    }
    // The timeout passed with the interface still plugged and no report queued, so the read stays
    // pending for a later Wait.
    return false;
  }

  std::uint32_t BytesRead() override {
    std::lock_guard lock(platform_.mutex_);
    return bytes_;
  }

  bool Cancel() override {
    std::lock_guard lock(platform_.mutex_);
    platform_.Record("CancelRead");
    // Clearing pending_ makes a later Wait return false instead of completing.
    pending_ = false;
    bytes_ = 0;
    return true;
  }

  void Close() override {
    {
      std::lock_guard lock(platform_.mutex_);
      // Makes Close idempotent, since the destructor calls it again, so openChannels_ drops only
      // once per channel.
      if (closed_) return;
      closed_ = true;
      --platform_.openChannels_;
    }
    // Notified after the lock is released so that a blocked Wait wakes, sees closed_ and completes
    // without data.
    platform_.inputChanged_.notify_all();
  }

 private:
  InMemoryHidPlatform& platform_;
  std::uint64_t token_;
  bool closed_ = false;
  bool pending_ = false;
  void* buffer_ = nullptr;
  std::int32_t length_ = 0;
  std::uint32_t bytes_ = 0;
};

InMemoryHidPlatform::InMemoryHidPlatform() = default;
InMemoryHidPlatform::~InMemoryHidPlatform() = default;

void InMemoryHidPlatform::Record(const char* call) {
  // Callers must already hold mutex_, because this does not lock it itself.
  if (recordingCalls_) calls_.emplace_back(call);
}

void InMemoryHidPlatform::SetRecordingCalls(bool recording) {
  std::lock_guard lock(mutex_);
  recordingCalls_ = recording;
}

InMemoryHidPlatform::Plugged* InMemoryHidPlatform::FindByToken(std::uint64_t token) {
  auto it = std::find_if(interfaces_.begin(), interfaces_.end(), [&](const Plugged& p) { return p.token == token; });
  // The pointer is into interfaces_ and is usable only while mutex_ is held and until the vector
  // changes, since a push_back or erase may move its elements.
  return it == interfaces_.end() ? nullptr : &*it;
}

InMemoryHidPlatform::Plugged* InMemoryHidPlatform::FindByHandle(HidHandle handle) {
  auto it = handles_.find(handle);
  // A handle whose interface was unplugged still appears in handles_ but resolves to null here.
  return it == handles_.end() ? nullptr : FindByToken(it->second);
}

// --- Setting the scene --------------------------------------------------

void InMemoryHidPlatform::SetLibrariesAvailable(bool available) {
  std::lock_guard lock(mutex_);
  librariesAvailable_ = available;
}

void InMemoryHidPlatform::Plug(const InMemoryHidInterface& interface) {
  {
    std::lock_guard lock(mutex_);
    Plugged plugged;
    plugged.config = interface;
    // A fresh token means re-plugging the same instance and path creates a new identity that old
    // handles and channels do not reach.
    plugged.token = nextToken_++;
    interfaces_.push_back(std::move(plugged));
    notices_.push_back({kDbtDevNodesChanged, 0});
  }
  inputChanged_.notify_all();
}

bool InMemoryHidPlatform::Unplug(std::uint32_t instance) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(interfaces_.begin(), interfaces_.end(),
                           [&](const Plugged& p) { return p.config.Instance == instance; });
    if (it == interfaces_.end()) return false;
    // Only the first interface with this instance is removed; its handles stay in handles_ until
    // Close, and the notify below wakes reads so they abort.
    interfaces_.erase(it);
    notices_.push_back({kDbtDevNodesChanged, 0});
  }
  inputChanged_.notify_all();
  return true;
}

void InMemoryHidPlatform::SetEnumerationFails(bool fails) {
  std::lock_guard lock(mutex_);
  enumerationFails_ = fails;
}

void InMemoryHidPlatform::QueueInputReport(std::uint32_t instance, const std::vector<std::uint8_t>& report) {
  {
    std::lock_guard lock(mutex_);
    for (Plugged& p : interfaces_) {
      // Pushes the report to every plugged interface with this instance number; with none plugged,
      // the report is dropped.
      if (p.config.Instance == instance) p.inputReports.push_back(report);
    }
  }
  inputChanged_.notify_all();
}

void InMemoryHidPlatform::SetReadStartError(std::uint32_t instance, std::uint32_t error) {
  std::lock_guard lock(mutex_);
  for (Plugged& p : interfaces_) {
    if (p.config.Instance == instance) p.readStartError = error;
  }
}

void InMemoryHidPlatform::QueueNotice(std::uint32_t eventType, std::int32_t lParam) {
  std::lock_guard lock(mutex_);
  notices_.push_back({eventType, lParam});
}

// --- Delivering notices ---------------------------------------------------

int InMemoryHidPlatform::DispatchPending() {
  int delivered = 0;
  for (;;) {
    Notice notice{};
    HidNoticeTarget* target = nullptr;
    {
      // One notice is taken per lock and the target is called unlocked, so a target that posts or
      // queues notices gets them delivered in this same loop.
      std::lock_guard lock(mutex_);
      if (notices_.empty()) break;
      notice = notices_.front();
      notices_.pop_front();
      target = target_;
    }
    // Without a target (no notification window) the notice goes nowhere.
    if (target == nullptr) continue;
    target->DeviceChangeNotice(notice.eventType, notice.lParam);
    ++delivered;
  }
  return delivered;
}

std::size_t InMemoryHidPlatform::PendingNotices() const {
  std::lock_guard lock(mutex_);
  return notices_.size();
}

// --- Observing ------------------------------------------------------------

std::vector<std::string> InMemoryHidPlatform::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t InMemoryHidPlatform::CallCount() const {
  std::lock_guard lock(mutex_);
  return calls_.size();
}

std::size_t InMemoryHidPlatform::CallCount(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), name));
}

void InMemoryHidPlatform::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

int InMemoryHidPlatform::OpenHandles() const {
  std::lock_guard lock(mutex_);
  // Handles of unplugged interfaces still count until they are closed.
  return static_cast<int>(handles_.size()) + openChannels_;
}

bool InMemoryHidPlatform::LibrariesBound() const {
  std::lock_guard lock(mutex_);
  return librariesBound_;
}

bool InMemoryHidPlatform::Notifying() const {
  std::lock_guard lock(mutex_);
  return target_ != nullptr;
}

// --- HidPlatform ----------------------------------------------------------

bool InMemoryHidPlatform::BindLibraries() {
  std::lock_guard lock(mutex_);
  Record("BindLibraries");
  // Reflects librariesAvailable_ at the moment of the call; a later SetLibrariesAvailable does not
  // change an earlier bind.
  librariesBound_ = librariesAvailable_;
  return librariesBound_;
}

void InMemoryHidPlatform::ReleaseLibraries() {
  std::lock_guard lock(mutex_);
  Record("ReleaseLibraries");
  librariesBound_ = false;
}

bool InMemoryHidPlatform::StartNotifications(HidNoticeTarget& target) {
  std::lock_guard lock(mutex_);
  Record("StartNotifications");
  target_ = &target;
  return true;
}

void InMemoryHidPlatform::PostNotice(std::int32_t lParam) {
  std::lock_guard lock(mutex_);
  Record("PostNotice");
  notices_.push_back({kDbtDevNodesChanged, lParam});
}

void InMemoryHidPlatform::StopNotifications() {
  std::lock_guard lock(mutex_);
  Record("StopNotifications");
  target_ = nullptr;
}

bool InMemoryHidPlatform::ListInterfaces(std::vector<HidInterfaceEntry>& interfaces) {
  std::lock_guard lock(mutex_);
  Record("ListInterfaces");
  // Clearing first means a failing enumeration leaves the caller's list empty.
  interfaces.clear();
  if (enumerationFails_) return false;
  for (const Plugged& p : interfaces_) interfaces.push_back({p.config.Instance, p.config.Path, p.config.Port});
  return true;
}

HidHandle InMemoryHidPlatform::Open(const std::string& path, HidOpenAccess access) {
  std::lock_guard lock(mutex_);
  Record(access == HidOpenAccess::ReadWrite ? "Open" : "OpenQueryOnly");
  // The latest interface plugged under that path is the one a path names.
  auto it = std::find_if(interfaces_.rbegin(), interfaces_.rend(), [&](const Plugged& p) { return p.config.Path == path; });
  if (it == interfaces_.rend()) return kInvalidHidHandle;
  InMemoryOpen mode = it->config.Open;
  if (mode == InMemoryOpen::Never) return kInvalidHidHandle;
  // A QueryOnly interface refuses a read-write open, but a ReadWrite interface accepts either kind
  // of access.
  if (mode == InMemoryOpen::QueryOnly && access == HidOpenAccess::ReadWrite) return kInvalidHidHandle;
  // Handle numbers only increase, so a closed handle's number is never handed out again.
  HidHandle handle = nextHandle_++;
  handles_[handle] = it->token;
  return handle;
}

void InMemoryHidPlatform::Close(HidHandle handle) {
  std::lock_guard lock(mutex_);
  Record("Close");
  // Closing an unknown or already closed handle changes nothing, though the call is still
  // recorded.
  handles_.erase(handle);
}

bool InMemoryHidPlatform::GetAttributes(HidHandle handle, THidAttributes& attributes) {
  std::lock_guard lock(mutex_);
  Record("GetAttributes");
  Plugged* p = FindByHandle(handle);
  if (p == nullptr || p->config.AttributesFail) return false;
  attributes.VendorID = p->config.VendorID;
  attributes.ProductID = p->config.ProductID;
  attributes.VersionNumber = p->config.VersionNumber;
  return true;
}

bool InMemoryHidPlatform::GetFeature(HidHandle handle, void* buffer, std::int32_t length) {
  FeatureReportDevice* backend = nullptr;
  {
    std::lock_guard lock(mutex_);
    Record("GetFeature");
    Plugged* p = FindByHandle(handle);
    if (p == nullptr) return false;
    backend = p->config.Backend;
  }
  // The backend runs unlocked: a simulated device may take its time or call
  // back into the platform (for example to unplug itself).
  return backend != nullptr && backend->GetFeature(buffer, length);
}

bool InMemoryHidPlatform::SetFeature(HidHandle handle, void* buffer, std::int32_t length) {
  FeatureReportDevice* backend = nullptr;
  {
    std::lock_guard lock(mutex_);
    Record("SetFeature");
    Plugged* p = FindByHandle(handle);
    if (p == nullptr) return false;
    backend = p->config.Backend;
  }
  return backend != nullptr && backend->SetFeature(buffer, length);
}

bool InMemoryHidPlatform::GetSerialNumberString(HidHandle handle, char16_t* buffer, std::uint32_t bytes) {
  std::lock_guard lock(mutex_);
  Record("GetSerialNumberString");
  Plugged* p = FindByHandle(handle);
  if (p == nullptr || p->config.SerialFails) return false;
  const std::u16string& units = p->config.SerialUnits;
  // The capacity is counted in UTF-16 units and rounded down: 10 bytes hold 5 units, so a 5-unit
  // serial fills the buffer with no terminator, and 9 bytes hold 4.
  std::size_t capacity = bytes / 2;
  std::size_t n = std::min(units.size(), capacity);
  std::copy_n(units.begin(), n, buffer);
  if (n < capacity) buffer[n] = 0;
  return true;
}

HidStringResult InMemoryHidPlatform::GetIndexedString(HidHandle handle, std::uint32_t index, char16_t* buffer,
                                                      std::uint32_t bytes) {
  std::lock_guard lock(mutex_);
  Record("GetIndexedString");
  Plugged* p = FindByHandle(handle);
  // Only string index 0, the language-ID list, is served; every other index fails.
  if (p == nullptr || index != 0) return HidStringResult::Failed;
  const std::u16string& ids = p->config.LanguageIds;
  if (ids.empty()) return HidStringResult::Failed;
  std::size_t capacity = bytes / 2;
  std::size_t n = std::min(ids.size(), capacity);
  std::copy_n(ids.begin(), n, buffer);
  if (n < capacity) buffer[n] = 0;
  return HidStringResult::Read;
}

bool InMemoryHidPlatform::GetInputReportLength(HidHandle handle, std::uint16_t& length) {
  std::lock_guard lock(mutex_);
  Record("GetInputReportLength");
  Plugged* p = FindByHandle(handle);
  if (p == nullptr) return false;
  length = p->config.InputReportLength;
  return true;
}

std::shared_ptr<HidReadChannel> InMemoryHidPlatform::OpenRead(const std::string& path, std::uint32_t& error) {
  std::lock_guard lock(mutex_);
  Record("OpenRead");
  auto it = std::find_if(interfaces_.rbegin(), interfaces_.rend(), [&](const Plugged& p) { return p.config.Path == path; });
  if (it == interfaces_.rend() || it->config.Open != InMemoryOpen::ReadWrite) {
    error = it == interfaces_.rend() ? kErrorDeviceNotConnected : 5;  // 5: access denied
    return nullptr;
  }
  // Counted here and released in Channel::Close, so OpenHandles includes open channels.
  ++openChannels_;
  return std::make_shared<Channel>(*this, it->token);
}

class InMemoryHidPlatform::Lock final : public HidLock {
 public:
  Lock(std::shared_ptr<LockTable> table, std::string path, HidLockMode mode)
      : table_(std::move(table)), path_(std::move(path)), mode_(mode) {}
  // Undoes the count its TakeLock added and erases the entry once both counts are zero, so
  // LocksHeld then reports {0, 0} and the table does not keep dead keys.
  ~Lock() override {
    std::lock_guard lock(table_->mutex);
    LockCount& count = table_->counts[path_];
    (mode_ == HidLockMode::Exclusive ? count.exclusive : count.shared) -= 1;
    if (count.exclusive == 0 && count.shared == 0) table_->counts.erase(path_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  std::shared_ptr<LockTable> table_;
  std::string path_;
  HidLockMode mode_;
};

HidLockAttempt InMemoryHidPlatform::TryLock(const std::string& path, HidLockMode mode) {
  HidLockAttempt attempt;
  {
    std::lock_guard lock(mutex_);
    const bool plugged =
        std::any_of(interfaces_.begin(), interfaces_.end(), [&](const Plugged& p) { return p.config.Path == path; });
    // For a path with nothing plugged, this returns a default-constructed attempt that carries no
    // lock, without consulting the table.
    if (!plugged) return attempt;
  }
  return TakeLock(path, mode);
}

HidLockAttempt InMemoryHidPlatform::TryLockGauge(const GaugeLockName& name, HidLockMode mode) {
  // When name locks are switched off, this returns a default-constructed attempt with no lock,
  // standing for a lock that cannot be taken at all.
  if (nameLocksUnavailable_) return {};
  // In the table beside the paths, under a key no path has.
  return TakeLock(std::string(name.Use()) + ":" + name.text, mode);
}

HidLockAttempt InMemoryHidPlatform::TakeLock(const std::string& key, HidLockMode mode) {
  HidLockAttempt attempt;
  std::lock_guard lock(locks_->mutex);
  LockCount& count = locks_->counts[key];
  // Any exclusive holder blocks every request, while shared holders block only exclusive ones:
  // with counts {0, 2} a shared request makes {0, 3} and an exclusive request is Busy.
  const bool busy = count.exclusive > 0 || (mode == HidLockMode::Exclusive && count.shared > 0);
  if (busy) {
    attempt.outcome = HidLockAttempt::Outcome::Busy;
    return attempt;
  }
  (mode == HidLockMode::Exclusive ? count.exclusive : count.shared) += 1;
  attempt.outcome = HidLockAttempt::Outcome::Held;
  // The lock shares locks_, so its destructor can still release the count after the platform is
  // destroyed.
  attempt.lock = std::make_unique<Lock>(locks_, key, mode);
  return attempt;
}

std::pair<int, int> InMemoryHidPlatform::LocksHeld(const std::string& path) const {
  std::lock_guard lock(locks_->mutex);
  const auto it = locks_->counts.find(path);
  // Reports {exclusive, shared} for the key, and {0, 0} when no lock is held.
  return it == locks_->counts.end() ? std::pair{0, 0} : std::pair{it->second.exclusive, it->second.shared};
}

}  // namespace ovg
