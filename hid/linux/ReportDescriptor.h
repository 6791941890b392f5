#pragma once
// Reading a HID report descriptor for what the read thread needs: the byte
// length of the largest input report and whether reports carry an ID byte.
#include <cstddef>
#include <cstdint>

namespace ovg::linux_hid {

struct InputReportInfo {
  // Length of the largest input report plus one byte for the report ID,
  // which is counted even when the device does not number its reports (the
  // read then puts a 0 there), so the length means the same on every
  // platform.
  std::uint16_t Length = 0;
  bool UsesReportIds = false;
};

InputReportInfo ParseInputReports(const std::uint8_t* descriptor, std::size_t size);

}  // namespace ovg::linux_hid
