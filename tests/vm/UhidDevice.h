#pragma once
// A HID device made by the kernel from this process through /dev/uhid: the
// kernel builds a real hid_device from the report descriptor, binds
// hid-generic to it and creates a /dev/hidrawN node with its udev events, as
// for a plugged USB device. Feature-report requests from the node's users
// arrive here as events and are answered with Reply*.
#include "tests/vm/HidTransport.h"

namespace ovg::vm {

class UhidDevice : public HidTransport {
 public:
  // Opens /dev/uhid; throws std::runtime_error when it cannot.
  UhidDevice();
  ~UhidDevice() override;
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  int Fd() const override { return fd_; }
  bool Created() const override { return created_; }
  // Plugs the device in (UHID_CREATE2) / pulls it out (UHID_DESTROY).
  void Create(const UhidIdentity& identity, std::span<const std::uint8_t> descriptor) override;
  void Destroy() override;
  // Reads one event; false when none could be read.
  bool Read(uhid_event& event) override;
  void ReplyGet(std::uint32_t id, std::uint16_t err, std::span<const std::uint8_t> data) override;
  void ReplySet(std::uint32_t id, std::uint16_t err) override;

 private:
  void Write(const uhid_event& event);
  int fd_ = -1;
  bool created_ = false;
};

}  // namespace ovg::vm
