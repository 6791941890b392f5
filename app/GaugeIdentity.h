#pragma once
// What makes a HID interface an Orvane-Gauge, and the texts every front end
// shows for a gauge: its list name, the placeholder of an unknown version, a
// gauge held by another program or denied to this user.
#include <cstdint>
#include <string>

#include "hid/HidControllerClass.h"

namespace ovg::gauge {

constexpr std::uint16_t kVendorId = 0x16C0;
constexpr std::uint16_t kProductId = 0x2AA6;

// The list name of a gauge that reports no serial number.
constexpr const char* kSerialMissing = "SERIAL IS MISSING";
// The status text of a failed identification that gave no reason of its own.
constexpr const char* kWrongData = "Wrong Data";
// A version label when nothing is known.
constexpr const char* kNoVersion = "---";

// A gauge whose node this user may not open: the command line's refusal and
// the window's line on standard error say it in these words.
inline std::string AccessDeniedText(const std::string& path) {
  return path + " cannot be opened for reading and writing (access denied)";
}

// Another program holds the gauge (see HidLock): nothing was sent to it.
inline std::string BusyMessage(const std::string& listName) {
  return listName + ": the gauge is being updated by another program";
}

inline bool IsGauge(const THidAttributes& attributes) {
  return attributes.VendorID == kVendorId && attributes.ProductID == kProductId;
}

// The name a gauge is listed and chosen by: its serial number, or
// kSerialMissing when it has none.
inline std::string ListName(const std::string& serial) { return serial.empty() ? kSerialMissing : serial; }

// A gauge as reports name it: its list name, with the USB port it is plugged
// into where that is known ("OVG-0001 (port 1-1.3)"), so that two gauges
// without a serial number can be told apart.
inline std::string Label(const std::string& listName, const std::string& port) {
  return port.empty() ? listName : listName + " (port " + port + ")";
}

}  // namespace ovg::gauge
