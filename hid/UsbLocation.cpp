/*
 * Builds a short port text from a Windows USB location path by splitting it at '#' into
 * NAME(VALUE) segments, joining the values before USBROOT into a bus, then appending a dash and
 * the hub ports that follow. Any segment of another shape, a missing USBROOT or an unexpected
 * trailing segment gives an empty string, which callers take as "no port". PortFromLocationPaths
 * tries each path of a NUL-separated list in turn, and HubOfPort trims such a text back to its
 * hub.
 */
#include "hid/UsbLocation.h"

#include <vector>

#include "hid/HidPlatform.h"

namespace ovg {
namespace {

struct Segment {
  std::string_view name;   // "USB"
  std::string_view value;  // "3"
};

// "USB(3)" -> {USB, 3}; false for a segment of another shape.
bool ReadSegment(std::string_view text, Segment& segment) {
  const auto open = text.find('(');
  // Needs a name of at least one character, a value of at least one character and a closing
  // parenthesis at the very end, so "A()" (size 3, open 1, 3 < 4) is rejected.
  if (open == std::string_view::npos || open == 0 || text.size() < open + 3 || text.back() != ')') return false;
  segment.name = text.substr(0, open);
  segment.value = text.substr(open + 1, text.size() - open - 2);
  return segment.value.find_first_of("()") == std::string_view::npos;
}

bool Digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string PortFromLocationPath(std::string_view path) {
  std::vector<Segment> segments;
  while (!path.empty()) {
    const auto hash = path.find('#');
    Segment segment;
    if (!ReadSegment(path.substr(0, hash), segment)) return {};
    segments.push_back(segment);
    path = hash == std::string_view::npos ? std::string_view() : path.substr(hash + 1);
  }
  std::string bus;
  std::size_t at = 0;
  for (; at < segments.size() && segments[at].name != "USBROOT"; ++at) {
    // Only PCIROOT(0) is dropped; a PCIROOT with another value stays part of the bus.
    if (segments[at].name == "PCIROOT" && segments[at].value == "0") continue;
    bus += (bus.empty() ? "" : ".") + std::string(segments[at].value);
  }
  // A non-first root hub extends the bus, so "PCIROOT(0)#PCI(1400)#USBROOT(1)#USB(2)" gives
  // "1400:1-2".
  if (at == segments.size() || bus.empty() || !Digits(segments[at].value)) return {};
  if (segments[at].value != "0") bus += ":" + std::string(segments[at].value);
  std::string ports;
  // The hubs' ports down to the device; an interface of a composite device
  // (USBMI) is the device's own port.
  for (++at; at < segments.size() && segments[at].name == "USB"; ++at) {
    if (!Digits(segments[at].value)) return {};
    ports += (ports.empty() ? "" : ".") + std::string(segments[at].value);
  }
  if (ports.empty()) return {};
  // Only a single USBMI segment, and only as the last one, may follow the USB ports; anything else
  // rejects the path.
  if (at < segments.size() && !(segments[at].name == "USBMI" && at + 1 == segments.size())) return {};
  return bus + "-" + ports;
}

std::string PortFromLocationPaths(std::string_view paths) {
  // An empty entry (a NUL where a path would begin) ends the list, as in a registry multi-string.
  while (!paths.empty() && paths.front() != '\0') {
    const auto end = paths.find('\0');
    std::string port = PortFromLocationPath(paths.substr(0, end));
    if (!port.empty()) return port;
    if (end == std::string_view::npos) break;
    paths = paths.substr(end + 1);
  }
  return {};
}

std::string HubOfPort(std::string_view port) {
  // The bus holds no dash, the ports below it are joined by dots.
  const auto dash = port.find('-');
  if (dash == std::string_view::npos) return std::string(port);
  const auto dot = port.rfind('.');
  // The cut falls at the last dot only when it lies after the dash: "1-1.3" gives "1-1", "1-2"
  // gives "1", and "1.2-3" (dot before dash) gives "1.2".
  return std::string(port.substr(0, dot != std::string_view::npos && dot > dash ? dot : dash));
}

GaugeLockName GaugeLockName::GroupOf(const std::string& port) {
  // Every device without a known port falls into one shared group, named "-".
  if (port.empty()) return {By::Unnamed, "-"};
  return {By::Hub, HubOfPort(port)};
}

}  // namespace ovg
