#pragma once
// The values the updater derives from the headers of the carried images.
#include <array>
#include <cstdint>
#include <string>

#include "app/ImageLayout.h"
#include "app/ReadOnlyStream.h"

namespace ovg {

// The updater's own tool level, major * 16 + minor: version 1.0.
constexpr std::int32_t kToolLevel = 16;

struct CarriedVersions {
  // BIOS image bytes 12 and 13; the third byte stays 0 (the carried image
  // holds 0 at byte 14 too, so the comparison with a gauge is the same).
  std::array<std::uint8_t, 3> BiosImageVersion{};
  // FLASH image bytes 4 and 5.
  std::array<std::uint8_t, 2> FlashImageVersion{};
  // Exclusive end of the BIOS write in the gauge's address space.
  std::uint32_t BiosEndAddress = 0;
  std::int32_t ToolLevel = kToolLevel;
  // The carried BIOS version in hexadecimal, e.g. "1.5" or "1.C".
  std::string VersionText;
  // "Orvane-Gauge Update v" + VersionText.
  std::string TitleText;
};

// Reads the header fields of both images; both streams are left at
// position 0.
CarriedVersions ReadCarriedVersions(ReadOnlyStream& bios, ReadOnlyStream& flash);

// "v%1d.%1d": a version pair in decimal, as the labels show it ("v1.12").
std::string FormatVersion(unsigned major, unsigned minor);
// "%1x.%1x": a version pair in upper-case hexadecimal ("1.C").
std::string FormatVersionHex(unsigned major, unsigned minor);

}  // namespace ovg
