/*
 * Reads the version bytes and the BIOS end address at fixed offsets in the two carried image
 * streams, and turns them into the texts the window shows. ReadCarriedVersions gets each field
 * through ReadAt, which seeks, reads and seeks back to 0, so the order of the reads does not
 * matter and both streams end rewound.
 */
#include "app/ImageHeader.h"

#include <cstdio>

namespace ovg {
namespace {

// Reads count bytes at offset; bytes past the end of a short image read as 0.
template <std::size_t N>
std::array<std::uint8_t, N> ReadAt(ReadOnlyStream& stream, std::int64_t offset) {
  std::array<std::uint8_t, N> bytes{};
  stream.SetPosition(offset);
  stream.Read(bytes.data(), N);
  stream.SetPosition(0);
  return bytes;
}

}  // namespace

std::string FormatVersion(unsigned major, unsigned minor) {
  char text[32];
  std::snprintf(text, sizeof text, "v%u.%u", major, minor);
  return text;
}

std::string FormatVersionHex(unsigned major, unsigned minor) {
  char text[32];
  std::snprintf(text, sizeof text, "%X.%X", major, minor);
  return text;
}

CarriedVersions ReadCarriedVersions(ReadOnlyStream& bios, ReadOnlyStream& flash) {
  CarriedVersions v;
  const auto biosVersion = ReadAt<2>(bios, kBiosVersionOffset);
  v.BiosImageVersion = {biosVersion[0], biosVersion[1], 0};
  v.BiosEndAddress = ReadLittleEndian32(ReadAt<4>(bios, kBiosEndAddressOffset).data());
  v.ToolLevel = kToolLevel;
  const auto flashVersion = ReadAt<2>(flash, kFlashVersionOffset);
  v.FlashImageVersion = {flashVersion[0], flashVersion[1]};
  // Hexadecimal from the BIOS bytes: 1 and 12 give "1.C", so the title ends in "v1.C".
  v.VersionText = FormatVersionHex(biosVersion[0], biosVersion[1]);
  v.TitleText = "Orvane-Gauge Update v" + v.VersionText;
  return v;
}

}  // namespace ovg
