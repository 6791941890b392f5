/*
 * Walks the short items of a HID report descriptor and tracks the global Report Size, Report Count
 * and Report ID, which Push and Pop save and restore. For each Input item it adds the bits to that
 * item's report ID. It then returns the largest report's byte length plus one ID byte, and whether
 * any Report ID item appeared.
 */
#include "hid/linux/ReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ovg::linux_hid {

namespace {

// Item tags of the short items that matter here.
constexpr std::uint8_t kTypeMain = 0;
constexpr std::uint8_t kTypeGlobal = 1;
constexpr std::uint8_t kMainInput = 0x8;
constexpr std::uint8_t kGlobalReportSize = 0x7;
constexpr std::uint8_t kGlobalReportId = 0x8;
constexpr std::uint8_t kGlobalReportCount = 0x9;
constexpr std::uint8_t kGlobalPush = 0xA;
constexpr std::uint8_t kGlobalPop = 0xB;
constexpr std::uint8_t kLongItem = 0xFE;

// Only these three globals are tracked, so Push and Pop save and restore only these.
struct Globals {
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

}  // namespace

InputReportInfo ParseInputReports(const std::uint8_t* descriptor, std::size_t size) {
  InputReportInfo info;
  std::map<std::uint32_t, std::uint64_t> bitsPerReport;
  std::vector<Globals> stack;
  Globals globals;
  std::size_t i = 0;
  while (i < size) {
    std::uint8_t prefix = descriptor[i];
    if (prefix == kLongItem) {
      // Long items carry their own data size; none of them matters here.
      if (i + 1 >= size) break;
      // A long item is a prefix byte, a data-size byte and a tag byte followed by its data. If the
      // skip runs past the end, the loop simply stops.
      i += 3 + descriptor[i + 1];
      continue;
    }
    // Size code 3 means four bytes. For example, prefix 0x75 has size code 1, type 1 (global) and
    // tag 7 (Report Size), so one data byte follows.
    std::size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (i + 1 + dataSize > size) break;  // a truncated item ends the walk
    std::uint32_t value = 0;
    // Data is little-endian and is never sign-extended.
    for (std::size_t b = 0; b < dataSize; ++b) value |= static_cast<std::uint32_t>(descriptor[i + 1 + b]) << (8 * b);
    auto type = static_cast<std::uint8_t>((prefix >> 2) & 3);
    auto tag = static_cast<std::uint8_t>(prefix >> 4);
    if (type == kTypeGlobal) {
      switch (tag) {
        case kGlobalReportSize: globals.reportSize = value; break;
        case kGlobalReportCount: globals.reportCount = value; break;
        case kGlobalReportId:
          globals.reportId = value;
          info.UsesReportIds = true;
          break;
        case kGlobalPush: stack.push_back(globals); break;
        case kGlobalPop:
          if (!stack.empty()) {
            globals = stack.back();
            stack.pop_back();
          }
          break;
        default: break;
      }
    } else if (type == kTypeMain && tag == kMainInput) {
      // Input items that come before any Report ID are counted under ID 0. For example, Report
      // Size 8 with Report Count 3 adds 24 bits.
      bitsPerReport[globals.reportId] += static_cast<std::uint64_t>(globals.reportSize) * globals.reportCount;
    }
    i += 1 + dataSize;
  }
  std::uint64_t largest = 0;
  for (const auto& [id, bits] : bitsPerReport) {
    // 24 bits become 3 bytes plus 1 ID byte, giving 4. 12 bits round up to 2 bytes, giving 3. With
    // no Input bits at all, Length stays 0.
    if (bits > 0) largest = std::max(largest, (bits + 7) / 8 + 1);
  }
  info.Length = static_cast<std::uint16_t>(std::min<std::uint64_t>(largest, 0xFFFF));
  return info;
}

}  // namespace ovg::linux_hid
