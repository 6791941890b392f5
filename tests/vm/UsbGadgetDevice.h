#pragma once
// A USB HID device made through the kernel's USB gadget stack: a gadget in
// configfs (the gauge's vendor and product IDs, its serial number string) with
// one FunctionFS function whose interface is a HID interface, bound to a
// dummy_hcd controller of the same machine. The kernel enumerates it as a
// plugged USB device: usbhid binds to it and makes a hidraw node whose udev
// events carry the USB device's attributes, so the package's rule matches it
// as it matches a real gauge. Every control request of the interface comes to
// this process: the report descriptor, and the feature reports, handed on as
// UHID events.
//
// Needs root, configfs on /sys/kernel/config and the modules dummy_hcd,
// libcomposite and usb_f_fs loaded. A set request's data is taken before the
// gauge sees it, so a set the gauge fails cannot be refused on the bus: it
// is only logged.
#include <string>
#include <vector>

#include "tests/vm/HidTransport.h"

namespace ovg::vm {

class UsbGadgetDevice : public HidTransport {
 public:
  // NAME names the gadget in configfs and its FunctionFS instance. Throws
  // std::runtime_error when no gadget controller is there.
  explicit UsbGadgetDevice(std::string name);
  ~UsbGadgetDevice() override;
  UsbGadgetDevice(const UsbGadgetDevice&) = delete;
  UsbGadgetDevice& operator=(const UsbGadgetDevice&) = delete;

  int Fd() const override { return ep0_; }
  bool Created() const override { return bound_; }
  // The first call makes the gadget; each binds it to the controller.
  void Create(const UhidIdentity& identity, std::span<const std::uint8_t> descriptor) override;
  // Unbinds it: the device leaves the bus.
  void Destroy() override;
  bool Read(uhid_event& event) override;
  void ReplyGet(std::uint32_t id, std::uint16_t err, std::span<const std::uint8_t> data) override;
  void ReplySet(std::uint32_t id, std::uint16_t err) override;

 private:
  void MakeGadget(const UhidIdentity& identity);
  void Stall();
  void Acknowledge();
  void Put(std::span<const std::uint8_t> data);

  std::string name_;
  std::string udc_;
  std::string gadget_;      // its configfs folder
  std::string functionfs_;  // where its FunctionFS is mounted
  std::vector<std::uint8_t> reportDescriptor_;
  int ep0_ = -1;
  bool made_ = false;
  bool mounted_ = false;
  bool bound_ = false;
  std::uint32_t requests_ = 0;
  std::uint16_t pendingLength_ = 0;  // wLength of the IN request awaiting its reply
  bool pendingIn_ = false;
};

}  // namespace ovg::vm
