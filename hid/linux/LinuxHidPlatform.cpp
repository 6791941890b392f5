#include "hid/linux/LinuxHidPlatform.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "hid/ProcessHidLock.h"
#include "hid/linux/ReportDescriptor.h"

namespace ovg::linux_hid {

namespace {

struct UdevDeviceDeleter {
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
using UdevDevice = std::unique_ptr<udev_device, UdevDeviceDeleter>;

// Whether the udev daemon runs on this system: it answers on its control
// socket.
bool UdevRuns() { return ::access("/run/udev/control", F_OK) == 0; }

// The udev record of a device node, found by its device number.
UdevDevice DeviceOfNode(udev* context, const std::string& path) {
  struct stat info {};
  if (context == nullptr || stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return nullptr;
  return UdevDevice(udev_device_new_from_devnum(context, 'c', info.st_rdev));
}

// Parents are owned by their child; these return borrowed pointers.
udev_device* HidParent(udev_device* node) {
  return node == nullptr ? nullptr : udev_device_get_parent_with_subsystem_devtype(node, "hid", nullptr);
}
udev_device* UsbDeviceParent(udev_device* node) {
  return node == nullptr ? nullptr : udev_device_get_parent_with_subsystem_devtype(node, "usb", "usb_device");
}

// A stable 32-bit identity for the HID device behind a node: the same device
// keeps its sysfs path for as long as it stays plugged in.
std::uint32_t Fnv1a(const char* text) {
  std::uint32_t hash = 2166136261u;
  for (; *text != 0; ++text) {
    hash ^= static_cast<unsigned char>(*text);
    hash *= 16777619u;
  }
  return hash;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0;
    std::size_t extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, extra = 2;
    } else {
      cp = c & 0x07, extra = 3;
    }
    for (std::size_t k = 1; k <= extra && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Copies units into a string buffer the way the HID string calls fill it:
// as many units as fit, a terminator only when there is room for one.
void FillStringBuffer(const std::u16string& units, char16_t* buffer, std::uint32_t bytes) {
  std::size_t capacity = bytes / 2;
  std::size_t n = std::min(units.size(), capacity);
  std::copy_n(units.begin(), n, buffer);
  if (n < capacity) buffer[n] = 0;
}

bool ReadSysfsAttributes(udev_device* node, THidAttributes& attributes) {
  // HID_ID of the hid parent reads "bus:vendor:product" in hex.
  const char* id = udev_device_get_property_value(HidParent(node), "HID_ID");
  if (id == nullptr) return false;
  unsigned bus = 0, vendor = 0, product = 0;
  if (std::sscanf(id, "%x:%x:%x", &bus, &vendor, &product) != 3) return false;
  attributes.VendorID = static_cast<std::uint16_t>(vendor);
  attributes.ProductID = static_cast<std::uint16_t>(product);
  return true;
}

std::uint16_t ReadVersion(udev_device* node) {
  const char* bcd = udev_device_get_sysattr_value(UsbDeviceParent(node), "bcdDevice");
  return bcd == nullptr ? 0 : static_cast<std::uint16_t>(std::strtoul(bcd, nullptr, 16));
}

// Reads input reports from a hidraw node. Close only signals: the descriptor
// itself is closed with the channel, so a reader still polling it never sees
// a descriptor number that was reused meanwhile.
class HidrawReadChannel : public HidReadChannel {
 public:
  HidrawReadChannel(int fd, bool usesReportIds)
      : fd_(fd), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), usesReportIds_(usesReportIds) {}
  ~HidrawReadChannel() override {
    ::close(fd_);
    if (wake_ >= 0) ::close(wake_);
  }

  bool Start(void* buffer, std::int32_t length, std::uint32_t& error) override {
    if (closed_) {
      error = EBADF;
      return false;
    }
    buffer_ = static_cast<std::uint8_t*>(buffer);
    length_ = length;
    bytes_ = 0;
    pending_ = true;
    return true;
  }

  bool Wait(std::int32_t timeoutMs) override {
    if (!pending_) return false;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int ready = poll(fds, wake_ >= 0 ? 2 : 1, timeoutMs);
    if (ready <= 0) return false;
    if (closed_ || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      // Closed or unplugged: the read ends without data.
      pending_ = false;
      bytes_ = 0;
      return true;
    }
    if ((fds[0].revents & POLLIN) == 0) return false;
    // Unnumbered reports arrive without an ID byte; put a 0 in its place so
    // byte 0 is the report ID everywhere.
    std::size_t offset = usesReportIds_ ? 0 : 1;
    if (length_ <= static_cast<std::int32_t>(offset)) {
      pending_ = false;
      return true;
    }
    ssize_t n = ::read(fd_, buffer_ + offset, static_cast<std::size_t>(length_) - offset);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    pending_ = false;
    if (n <= 0) {
      bytes_ = 0;
    } else {
      if (offset == 1) buffer_[0] = 0;
      bytes_ = static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(offset);
    }
    return true;
  }

  std::uint32_t BytesRead() override { return bytes_; }

  bool Cancel() override {
    pending_ = false;
    return true;
  }

  void Close() override {
    closed_ = true;
    if (wake_ >= 0) {
      std::uint64_t one = 1;
      // A full counter still wakes the poll, so the result does not matter.
      [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof(one));
    }
  }

 private:
  int fd_;
  int wake_;
  bool usesReportIds_;
  std::atomic<bool> closed_{false};
  bool pending_ = false;
  std::uint8_t* buffer_ = nullptr;
  std::int32_t length_ = 0;
  std::uint32_t bytes_ = 0;
};

bool ReadDescriptor(int fd, std::vector<std::uint8_t>& descriptor) {
  int size = 0;
  if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0) return false;
  hidraw_report_descriptor raw{};
  raw.size = static_cast<std::uint32_t>(std::min(size, HID_MAX_DESCRIPTOR_SIZE));
  if (ioctl(fd, HIDIOCGRDESC, &raw) < 0) return false;
  descriptor.assign(raw.value, raw.value + raw.size);
  return true;
}

// The same descriptor from sysfs, readable without access to the node.
bool ReadDescriptor(udev_device* node, std::vector<std::uint8_t>& descriptor) {
  udev_device* hid = HidParent(node);
  if (hid == nullptr) return false;
  std::ifstream file(std::string(udev_device_get_syspath(hid)) + "/report_descriptor", std::ios::binary);
  if (!file) return false;
  descriptor.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !descriptor.empty();
}

}  // namespace

LinuxHidPlatform::~LinuxHidPlatform() {
  StopNotifications();
  for (auto& [handle, node] : nodes_) {
    if (node.fd >= 0) ::close(node.fd);
  }
  ReleaseLibraries();
}

bool LinuxHidPlatform::BindLibraries() {
  if (udev_ == nullptr) udev_ = udev_new();
  return udev_ != nullptr;
}

void LinuxHidPlatform::ReleaseLibraries() {
  if (udev_ != nullptr) udev_unref(udev_);
  udev_ = nullptr;
}

bool LinuxHidPlatform::StartNotifications(HidNoticeTarget& target) {
  target_ = &target;
  if (wakeFd_ < 0) wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (monitor_ == nullptr && udev_ != nullptr) {
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ != nullptr &&
        (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
         udev_monitor_enable_receiving(monitor_) < 0)) {
      udev_monitor_unref(monitor_);
      monitor_ = nullptr;
    }
  }
  // Without a monitor the posted notices still work; hot-plug does not.
  return wakeFd_ >= 0 && monitor_ != nullptr;
}

void LinuxHidPlatform::PostNotice(std::int32_t lParam) {
  posted_.push_back(lParam);
  if (wakeFd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof(one));
  }
}

void LinuxHidPlatform::StopNotifications() {
  target_ = nullptr;
  posted_.clear();
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  monitor_ = nullptr;
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
}

std::vector<int> LinuxHidPlatform::PollFds() const {
  std::vector<int> fds;
  if (wakeFd_ >= 0) fds.push_back(wakeFd_);
  if (monitor_ != nullptr) fds.push_back(udev_monitor_get_fd(monitor_));
  return fds;
}

bool LinuxHidPlatform::WaitForNotification(int timeoutMs) {
  if (!posted_.empty()) return true;
  std::vector<pollfd> fds;
  for (int fd : PollFds()) fds.push_back({fd, POLLIN, 0});
  if (fds.empty()) return false;
  return poll(fds.data(), fds.size(), timeoutMs) > 0;
}

int LinuxHidPlatform::DispatchNotifications() {
  if (wakeFd_ >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t drained = ::read(wakeFd_, &count, sizeof(count));
  }
  bool hotPlug = false;
  if (monitor_ != nullptr) {
    while (udev_device* event = udev_monitor_receive_device(monitor_)) {
      udev_device_unref(event);
      hotPlug = true;
    }
  }
  int delivered = 0;
  std::deque<std::int32_t> posted;
  posted.swap(posted_);
  for (std::int32_t lParam : posted) {
    if (target_ == nullptr) break;
    target_->DeviceChangeNotice(kDbtDevNodesChanged, lParam);
    ++delivered;
  }
  if (hotPlug && target_ != nullptr) {
    target_->DeviceChangeNotice(kDbtDevNodesChanged, 0);
    ++delivered;
  }
  return delivered;
}

bool LinuxHidPlatform::ListInterfaces(std::vector<HidInterfaceEntry>& interfaces) {
  interfaces.clear();
  if (udev_ == nullptr) return false;
  udev_enumerate* enumerate = udev_enumerate_new(udev_);
  if (enumerate == nullptr) return false;
  bool ok = udev_enumerate_add_match_subsystem(enumerate, "hidraw") >= 0;
  // A node udev has not finished with yet may still lack the owner, group
  // and mode its rules give it, so opening it now would be refused although
  // it will be open to us a moment later. Where udev runs, such a node is
  // left for the pass its "add" event brings; without udev (a container, a
  // chroot) no node is ever marked finished, so every node is taken.
  if (ok && UdevRuns()) ok = udev_enumerate_add_match_is_initialized(enumerate) >= 0;
  ok = ok && udev_enumerate_scan_devices(enumerate) >= 0;
  if (ok) {
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
      UdevDevice node(udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry)));
      if (!node) continue;
      const char* devnode = udev_device_get_devnode(node.get());
      udev_device* hid = HidParent(node.get());
      if (devnode == nullptr || hid == nullptr) continue;
      // The USB device's own name is its port path; a gauge on no USB bus
      // (UHID) has none.
      udev_device* usb = UsbDeviceParent(node.get());
      const char* port = usb == nullptr ? nullptr : udev_device_get_sysname(usb);
      interfaces.push_back({Fnv1a(udev_device_get_syspath(hid)), devnode, port == nullptr ? "" : port});
    }
  }
  udev_enumerate_unref(enumerate);
  return ok;
}

// flock on a descriptor of the node itself, shared between
// identifications and held alone by a writer.
HidLockAttempt LinuxHidPlatform::TryLock(const std::string& path, HidLockMode mode) {
  const auto lockMode = mode == HidLockMode::Exclusive ? ipc::LockMode::Exclusive : ipc::LockMode::Shared;
  return ToHidLockAttempt(ipc::ProcessLock::Take({path, "gauge", ipc::LockScope::Machine}, lockMode, 0));
}

HidLockAttempt LinuxHidPlatform::TryLockGauge(const GaugeLockName& name, HidLockMode mode) {
  const auto lockMode = mode == HidLockMode::Exclusive ? ipc::LockMode::Exclusive : ipc::LockMode::Shared;
  return ToHidLockAttempt(ipc::ProcessLock::Take(GaugeNameLockFile(name, gaugeLockFolder_), lockMode, 0));
}

HidHandle LinuxHidPlatform::Open(const std::string& path, HidOpenAccess access) {
  int fd = ::open(path.c_str(), (access == HidOpenAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    // A node that exists but may not be opened still yields a query-only
    // handle; sysfs answers for it.
    struct stat info {};
    if (access == HidOpenAccess::ReadWrite || stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
      return kInvalidHidHandle;
    }
  }
  std::lock_guard lock(mutex_);
  HidHandle handle = nextHandle_++;
  nodes_[handle] = Node{fd, path};
  return handle;
}

void LinuxHidPlatform::Close(HidHandle handle) {
  std::lock_guard lock(mutex_);
  auto it = nodes_.find(handle);
  if (it == nodes_.end()) return;
  if (it->second.fd >= 0) ::close(it->second.fd);
  nodes_.erase(it);
}

const LinuxHidPlatform::Node* LinuxHidPlatform::Find(HidHandle handle) const {
  std::lock_guard lock(mutex_);
  auto it = nodes_.find(handle);
  return it == nodes_.end() ? nullptr : &it->second;
}

int LinuxHidPlatform::FdOf(HidHandle handle) const {
  const Node* node = Find(handle);
  return node == nullptr ? -1 : node->fd;
}

bool LinuxHidPlatform::GetAttributes(HidHandle handle, THidAttributes& attributes) {
  const Node* node = Find(handle);
  if (node == nullptr) return false;
  UdevDevice device = DeviceOfNode(udev_, node->path);
  if (node->fd >= 0) {
    hidraw_devinfo info{};
    if (ioctl(node->fd, HIDIOCGRAWINFO, &info) < 0) return false;
    attributes.VendorID = static_cast<std::uint16_t>(info.vendor);
    attributes.ProductID = static_cast<std::uint16_t>(info.product);
  } else if (!ReadSysfsAttributes(device.get(), attributes)) {
    return false;
  }
  attributes.VersionNumber = ReadVersion(device.get());
  return true;
}

bool LinuxHidPlatform::GetFeature(HidHandle handle, void* buffer, std::int32_t length) {
  int fd = FdOf(handle);
  if (fd < 0 || length <= 0) return false;
  // The kernel fills the buffer from byte 0 with the device's reply.
  return ioctl(fd, HIDIOCGFEATURE(static_cast<unsigned>(length)), buffer) >= 0;
}

bool LinuxHidPlatform::SetFeature(HidHandle handle, void* buffer, std::int32_t length) {
  int fd = FdOf(handle);
  if (fd < 0 || length <= 0) return false;
  return ioctl(fd, HIDIOCSFEATURE(static_cast<unsigned>(length)), buffer) >= 0;
}

// The serial number comes from the USB device's sysfs attribute (the kernel
// read it in the device's first language); a device on another bus offers
// its unique ID instead.
bool LinuxHidPlatform::GetSerialNumberString(HidHandle handle, char16_t* buffer, std::uint32_t bytes) {
  const Node* node = Find(handle);
  if (node == nullptr) return false;
  UdevDevice device = DeviceOfNode(udev_, node->path);
  const char* serial = udev_device_get_sysattr_value(UsbDeviceParent(device.get()), "serial");
  if (serial == nullptr) serial = udev_device_get_property_value(HidParent(device.get()), "HID_UNIQ");
  if (serial == nullptr) return false;
  FillStringBuffer(Utf8ToUtf16(serial), buffer, bytes);
  return true;
}

// String descriptor 0 is not in sysfs. It is fetched with a control request
// through the USB device's usbfs node when the user may open that node;
// otherwise the platform reports it cannot read the list at all, and the
// serial number is taken as it stands.
HidStringResult LinuxHidPlatform::GetIndexedString(HidHandle handle, std::uint32_t index, char16_t* buffer,
                                                   std::uint32_t bytes) {
  const Node* node = Find(handle);
  if (node == nullptr) return HidStringResult::Failed;
  if (index != 0) return HidStringResult::Unsupported;
  UdevDevice device = DeviceOfNode(udev_, node->path);
  const char* usbNode = udev_device_get_devnode(UsbDeviceParent(device.get()));
  if (usbNode == nullptr) return HidStringResult::Unsupported;
  int fd = ::open(usbNode, O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(usbNode, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return HidStringResult::Unsupported;
  std::uint8_t reply[255] = {};
  usbdevfs_ctrltransfer request{};
  request.bRequestType = 0x80;  // device to host, standard, device
  request.bRequest = 6;         // GET_DESCRIPTOR
  request.wValue = 0x0300;      // string descriptor 0
  request.wIndex = 0;
  request.wLength = sizeof(reply);
  request.timeout = 1000;
  request.data = reply;
  int got = ioctl(fd, USBDEVFS_CONTROL, &request);
  ::close(fd);
  if (got < 2 || reply[1] != 3) return HidStringResult::Unsupported;
  std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(got), reply[0]);
  std::u16string languages;
  for (std::size_t i = 2; i + 1 < length; i += 2) {
    languages.push_back(static_cast<char16_t>(reply[i] | (reply[i + 1] << 8)));
  }
  if (languages.empty()) return HidStringResult::Failed;
  FillStringBuffer(languages, buffer, bytes);
  return HidStringResult::Read;
}

bool LinuxHidPlatform::GetInputReportLength(HidHandle handle, std::uint16_t& length) {
  const Node* node = Find(handle);
  if (node == nullptr) return false;
  std::vector<std::uint8_t> descriptor;
  bool read = node->fd >= 0 && ReadDescriptor(node->fd, descriptor);
  if (!read) read = ReadDescriptor(DeviceOfNode(udev_, node->path).get(), descriptor);
  if (!read) return false;
  length = ParseInputReports(descriptor.data(), descriptor.size()).Length;
  return true;
}

std::shared_ptr<HidReadChannel> LinuxHidPlatform::OpenRead(const std::string& path, std::uint32_t& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = static_cast<std::uint32_t>(errno);
    return nullptr;
  }
  std::vector<std::uint8_t> descriptor;
  bool usesReportIds = ReadDescriptor(fd, descriptor) && ParseInputReports(descriptor.data(), descriptor.size()).UsesReportIds;
  return std::make_shared<HidrawReadChannel>(fd, usesReportIds);
}

}  // namespace ovg::linux_hid
