#include "tests/vm/UsbGadgetDevice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <endian.h>
#include <fstream>
#include <stdexcept>

namespace ovg::vm {
namespace {

constexpr const char* kGadgets = "/sys/kernel/config/usb_gadget";
constexpr std::uint8_t kHidDescriptorType = 0x21;
constexpr std::uint8_t kReportDescriptorType = 0x22;
constexpr std::uint8_t kGetReport = 0x01;
constexpr std::uint8_t kSetReport = 0x09;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  if (!out) Fail("cannot write " + path);
}

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot make " + path);
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

std::vector<std::string> Entries(const char* folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder)) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The first gadget controller no other gadget is bound to: dummy_hcd's, when
// its module is loaded. Each of its controllers (num=N) has a host side of
// its own, so each gauge plugged this way gets a USB port of its own.
std::string FreeController() {
  const auto controllers = Entries("/sys/class/udc");
  if (controllers.empty()) Fail("no USB gadget controller in /sys/class/udc (load dummy_hcd)");
  std::vector<std::string> taken;
  for (const auto& gadget : Entries(kGadgets)) {
    std::ifstream udc(std::string(kGadgets) + "/" + gadget + "/UDC");
    std::string name;
    if (std::getline(udc, name) && !name.empty()) taken.push_back(name);
  }
  for (const auto& controller : controllers) {
    if (std::find(taken.begin(), taken.end(), controller) == taken.end()) return controller;
  }
  Fail("every USB gadget controller is taken (load dummy_hcd with num= more)");
}

#pragma pack(push, 1)
struct HidClassDescriptor {
  std::uint8_t bLength = 9;
  std::uint8_t bDescriptorType = kHidDescriptorType;
  std::uint16_t bcdHID = htole16(0x0111);
  std::uint8_t bCountryCode = 0;
  std::uint8_t bNumDescriptors = 1;
  std::uint8_t bReportType = kReportDescriptorType;
  std::uint16_t wReportLength = 0;
};
// One speed's descriptors: the HID interface, its HID descriptor and the
// interrupt IN endpoint every HID interface has (the gauge never sends on it).
struct SpeedDescriptors {
  usb_interface_descriptor interface;
  HidClassDescriptor hid;
  usb_endpoint_descriptor_no_audio in;
};
struct Descriptors {
  usb_functionfs_descs_head_v2 header;
  std::uint32_t fsCount;
  std::uint32_t hsCount;
  SpeedDescriptors fs, hs;
};
#pragma pack(pop)

SpeedDescriptors ForSpeed(std::uint16_t reportLength, std::uint16_t packet, std::uint8_t interval) {
  SpeedDescriptors d{};
  d.interface.bLength = sizeof d.interface;
  d.interface.bDescriptorType = USB_DT_INTERFACE;
  d.interface.bNumEndpoints = 1;
  d.interface.bInterfaceClass = USB_CLASS_HID;
  d.interface.iInterface = 0;
  d.hid.wReportLength = htole16(reportLength);
  d.in.bLength = sizeof d.in;
  d.in.bDescriptorType = USB_DT_ENDPOINT;
  d.in.bEndpointAddress = 1 | USB_DIR_IN;
  d.in.bmAttributes = USB_ENDPOINT_XFER_INT;
  d.in.wMaxPacketSize = htole16(packet);
  d.in.bInterval = interval;
  return d;
}

}  // namespace

UsbGadgetDevice::UsbGadgetDevice(std::string name)
    : name_(std::move(name)),
      udc_(FreeController()),
      gadget_(std::string(kGadgets) + "/" + name_),
      functionfs_("/dev/ffs-" + name_) {}

UsbGadgetDevice::~UsbGadgetDevice() {
  // Undone in the reverse order, whatever state it got to; errors are of no
  // use here.
  if (bound_) Destroy();
  if (ep0_ >= 0) close(ep0_);
  if (mounted_) umount(functionfs_.c_str());
  rmdir(functionfs_.c_str());
  if (!made_) return;
  unlink((gadget_ + "/configs/c.1/ffs." + name_).c_str());
  rmdir((gadget_ + "/configs/c.1/strings/0x409").c_str());
  rmdir((gadget_ + "/configs/c.1").c_str());
  rmdir((gadget_ + "/functions/ffs." + name_).c_str());
  rmdir((gadget_ + "/strings/0x409").c_str());
  rmdir(gadget_.c_str());
}

void UsbGadgetDevice::MakeGadget(const UhidIdentity& identity) {
  struct stat st{};
  if (stat(kGadgets, &st) != 0) Fail(std::string("no ") + kGadgets + " (load libcomposite, mount configfs)");
  MakeFolder(gadget_);
  made_ = true;
  WriteText(gadget_ + "/idVendor", Hex(identity.vendor));
  WriteText(gadget_ + "/idProduct", Hex(identity.product));
  WriteText(gadget_ + "/bcdDevice", Hex(identity.version));
  WriteText(gadget_ + "/bcdUSB", "0x0200");
  MakeFolder(gadget_ + "/strings/0x409");
  WriteText(gadget_ + "/strings/0x409/manufacturer", "Orvane");
  WriteText(gadget_ + "/strings/0x409/product", identity.name);
  MakeFolder(gadget_ + "/configs/c.1");
  MakeFolder(gadget_ + "/configs/c.1/strings/0x409");
  WriteText(gadget_ + "/configs/c.1/strings/0x409/configuration", "gauge");
  WriteText(gadget_ + "/configs/c.1/MaxPower", "100");
  MakeFolder(gadget_ + "/functions/ffs." + name_);
  if (symlink((gadget_ + "/functions/ffs." + name_).c_str(), (gadget_ + "/configs/c.1/ffs." + name_).c_str()) != 0 &&
      errno != EEXIST) {
    Fail("cannot add the function to the configuration");
  }

  MakeFolder(functionfs_);
  if (mount(name_.c_str(), functionfs_.c_str(), "functionfs", 0, nullptr) != 0) Fail("cannot mount FunctionFS");
  mounted_ = true;
  ep0_ = open((functionfs_ + "/ep0").c_str(), O_RDWR | O_CLOEXEC);
  if (ep0_ < 0) Fail("cannot open " + functionfs_ + "/ep0");

  Descriptors d{};
  d.header.magic = htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
  d.header.length = htole32(sizeof d);
  d.header.flags = htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
  d.fsCount = htole32(3);
  d.hsCount = htole32(3);
  const auto reportLength = static_cast<std::uint16_t>(reportDescriptor_.size());
  d.fs = ForSpeed(reportLength, 64, 10);
  d.hs = ForSpeed(reportLength, 64, 4);
  if (write(ep0_, &d, sizeof d) != static_cast<ssize_t>(sizeof d)) Fail("FunctionFS refused the descriptors");
  usb_functionfs_strings_head strings{};
  strings.magic = htole32(FUNCTIONFS_STRINGS_MAGIC);
  strings.length = htole32(sizeof strings);
  if (write(ep0_, &strings, sizeof strings) != static_cast<ssize_t>(sizeof strings)) {
    Fail("FunctionFS refused the strings");
  }
}

void UsbGadgetDevice::Create(const UhidIdentity& identity, std::span<const std::uint8_t> descriptor) {
  reportDescriptor_.assign(descriptor.begin(), descriptor.end());
  if (!made_) MakeGadget(identity);
  // The serial number may differ after a restart; the string can change
  // while the gadget is off the bus.
  WriteText(gadget_ + "/strings/0x409/serialnumber", identity.uniq);
  WriteText(gadget_ + "/UDC", udc_);
  bound_ = true;
}

void UsbGadgetDevice::Destroy() {
  WriteText(gadget_ + "/UDC", "\n");
  bound_ = false;
}

// On ep0 of FunctionFS a read answers an OUT request (its data, or the status
// of one without data) and a write an IN request; the other way round stalls
// the request.
void UsbGadgetDevice::Stall() {
  ssize_t ignored = pendingIn_ ? read(ep0_, nullptr, 0) : write(ep0_, nullptr, 0);
  (void)ignored;
}

void UsbGadgetDevice::Acknowledge() {
  ssize_t ignored = read(ep0_, nullptr, 0);
  (void)ignored;
}

void UsbGadgetDevice::Put(std::span<const std::uint8_t> data) {
  const std::size_t length = std::min<std::size_t>(data.size(), pendingLength_);
  if (write(ep0_, data.data(), length) < 0) {
    // The host gave up on the request (the device left the bus): nothing to
    // answer any more.
  }
}

bool UsbGadgetDevice::Read(uhid_event& event) {
  usb_functionfs_event ffs{};
  ssize_t got;
  do {
    got = read(ep0_, &ffs, sizeof ffs);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof ffs)) return false;
  event = {};
  event.type = UHID_OPEN;  // nothing for the gauge, unless set below
  if (ffs.type != FUNCTIONFS_SETUP) return true;

  const usb_ctrlrequest& setup = ffs.u.setup;
  const std::uint16_t value = le16toh(setup.wValue);
  pendingLength_ = le16toh(setup.wLength);
  pendingIn_ = (setup.bRequestType & USB_DIR_IN) != 0;
  const std::uint8_t kind = setup.bRequestType & USB_TYPE_MASK;
  const auto reportType = [&]() -> std::uint8_t {
    switch (value >> 8) {
      case 1: return UHID_INPUT_REPORT;
      case 2: return UHID_OUTPUT_REPORT;
      default: return UHID_FEATURE_REPORT;
    }
  };

  if (kind == USB_TYPE_STANDARD && setup.bRequest == USB_REQ_GET_DESCRIPTOR && pendingIn_) {
    if (value >> 8 == kReportDescriptorType) {
      Put(reportDescriptor_);
    } else if (value >> 8 == kHidDescriptorType) {
      HidClassDescriptor hid;
      hid.wReportLength = htole16(static_cast<std::uint16_t>(reportDescriptor_.size()));
      Put(std::span(reinterpret_cast<const std::uint8_t*>(&hid), sizeof hid));
    } else {
      Stall();
    }
  } else if (kind == USB_TYPE_CLASS && setup.bRequest == kGetReport && pendingIn_) {
    event.type = UHID_GET_REPORT;
    event.u.get_report.id = ++requests_;
    event.u.get_report.rnum = static_cast<std::uint8_t>(value & 0xFF);
    event.u.get_report.rtype = reportType();
  } else if (kind == USB_TYPE_CLASS && setup.bRequest == kSetReport && !pendingIn_ && pendingLength_ > 0 &&
             pendingLength_ <= sizeof event.u.set_report.data) {
    const ssize_t data = read(ep0_, event.u.set_report.data, pendingLength_);
    if (data <= 0) return true;  // the host gave up on it
    event.type = UHID_SET_REPORT;
    event.u.set_report.id = ++requests_;
    event.u.set_report.rnum = static_cast<std::uint8_t>(value & 0xFF);
    event.u.set_report.rtype = reportType();
    event.u.set_report.size = static_cast<std::uint16_t>(data);
  } else if (!pendingIn_ && pendingLength_ == 0 && kind == USB_TYPE_CLASS) {
    Acknowledge();  // SET_IDLE and the like: nothing to do for the gauge
  } else {
    Stall();
  }
  return true;
}

void UsbGadgetDevice::ReplyGet(std::uint32_t /*id*/, std::uint16_t err, std::span<const std::uint8_t> data) {
  if (err != 0) {
    Stall();
  } else {
    Put(data);
  }
}

void UsbGadgetDevice::ReplySet(std::uint32_t /*id*/, std::uint16_t /*err*/) {
  // Its data was taken and acknowledged as it was read.
}

}  // namespace ovg::vm
