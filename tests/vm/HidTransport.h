#pragma once
// How the virtual gauge reaches the kernel: a device through /dev/uhid, or a
// USB device through the USB gadget stack. Either way the kernel makes a real
// hidraw node with its udev events, and the gauge's requests arrive as UHID
// events, answered with Reply*.
#include <cstdint>
#include <span>
#include <string>

#include <linux/uhid.h>

namespace ovg::vm {

struct UhidIdentity {
  std::string name;
  std::string uniq;  // the serial number the kernel reports; may be empty
  std::uint16_t bus = 0;
  std::uint32_t vendor = 0;
  std::uint32_t product = 0;
  std::uint32_t version = 0;
};

class HidTransport {
 public:
  virtual ~HidTransport() = default;
  // The descriptor to poll for requests.
  virtual int Fd() const = 0;
  // Whether the device is on the bus.
  virtual bool Created() const = 0;
  // Plugs the device in / pulls it out.
  virtual void Create(const UhidIdentity& identity, std::span<const std::uint8_t> descriptor) = 0;
  virtual void Destroy() = 0;
  // Reads one event; false when none could be read. Events other than
  // UHID_GET_REPORT and UHID_SET_REPORT are to be ignored.
  virtual bool Read(uhid_event& event) = 0;
  virtual void ReplyGet(std::uint32_t id, std::uint16_t err, std::span<const std::uint8_t> data) = 0;
  virtual void ReplySet(std::uint32_t id, std::uint16_t err) = 0;
};

}  // namespace ovg::vm
