/*
 * Drives a kernel HID device through /dev/uhid, whose descriptor is opened on construction and
 * closed on destruction, after UHID_DESTROY while created_ is set. Create and Destroy plug the
 * device in and out with one event each, and the Reply methods answer events from Read by their
 * id. Every outgoing event is a zeroed uhid_event written whole by Write, which retries on EINTR
 * and throws on failure.
 */
#include "tests/vm/UhidDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace ovg::vm {

UhidDevice::UhidDevice() {
  fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(std::string("cannot open /dev/uhid: ") + std::strerror(errno));
}

UhidDevice::~UhidDevice() {
  if (created_) Destroy();
  close(fd_);
}

void UhidDevice::Create(const UhidIdentity& identity, std::span<const std::uint8_t> descriptor) {
  uhid_event event{};
  event.type = UHID_CREATE2;
  auto& req = event.u.create2;
  if (descriptor.size() > sizeof req.rd_data) throw std::runtime_error("report descriptor too long");
  // The event was zeroed, and strncpy copies at most one byte less than the field, so the name and
  // serial stay NUL-terminated.
  std::strncpy(reinterpret_cast<char*>(req.name), identity.name.c_str(), sizeof req.name - 1);
  std::strncpy(reinterpret_cast<char*>(req.uniq), identity.uniq.c_str(), sizeof req.uniq - 1);
  std::memcpy(req.rd_data, descriptor.data(), descriptor.size());
  req.rd_size = static_cast<std::uint16_t>(descriptor.size());
  req.bus = identity.bus;
  req.vendor = identity.vendor;
  req.product = identity.product;
  req.version = identity.version;
  Write(event);
  // This is set only after Write returns, since Write throws when the kernel did not take the
  // event.
  created_ = true;
}

void UhidDevice::Destroy() {
  uhid_event event{};
  event.type = UHID_DESTROY;
  Write(event);
  created_ = false;
}

bool UhidDevice::Read(uhid_event& event) {
  ssize_t got;
  do {
    got = read(fd_, &event, sizeof event);
  } while (got < 0 && errno == EINTR);
  // An error other than EINTR and a zero-byte read both count as no event.
  return got > 0;
}

void UhidDevice::ReplyGet(std::uint32_t id, std::uint16_t err, std::span<const std::uint8_t> data) {
  uhid_event event{};
  event.type = UHID_GET_REPORT_REPLY;
  auto& reply = event.u.get_report_reply;
  reply.id = id;
  reply.err = err;
  // Data longer than the reply's buffer is cut to the buffer's size.
  reply.size = static_cast<std::uint16_t>(std::min(data.size(), sizeof reply.data));
  std::memcpy(reply.data, data.data(), reply.size);
  Write(event);
}

void UhidDevice::ReplySet(std::uint32_t id, std::uint16_t err) {
  uhid_event event{};
  event.type = UHID_SET_REPORT_REPLY;
  event.u.set_report_reply.id = id;
  event.u.set_report_reply.err = err;
  Write(event);
}

void UhidDevice::Write(const uhid_event& event) {
  ssize_t put;
  do {
    put = write(fd_, &event, sizeof event);
  } while (put < 0 && errno == EINTR);
  if (put != static_cast<ssize_t>(sizeof event)) {
    throw std::runtime_error(std::string("writing to /dev/uhid failed: ") + std::strerror(errno));
  }
}

}  // namespace ovg::vm
