#pragma once
// What an update with the carried images amounts to, worked out from the
// images' own bytes, so that the tests hold for whichever images the build
// carries (the samples or a maker's real ones).
#include <cstdint>
#include <string>
#include <vector>

#include "app/BiosScrambler.h"
#include "app/CarriedImages.h"
#include "app/ImageHeader.h"
#include "app/ImageLayout.h"

namespace ovg::test {

struct CarriedFigures {
  std::vector<std::uint8_t> bios, flash;
  std::uint8_t biosMajor = 0, biosMinor = 0;    // the BIOS image's version bytes
  std::uint8_t flashMajor = 0, flashMinor = 0;  // the FLASH image's version bytes
  std::uint32_t biosEndAddress = 0;             // the BIOS image's BiosEndAddress
  // Blocks of the BIOS write (from 0x4000 while below the end address) and
  // pages of the database write.
  std::uint32_t biosBlocks = 0;
  std::uint32_t flashPages = 0;

  std::uint32_t BlockAddress(std::uint32_t index) const {
    return kBiosStartAddress + index * static_cast<std::uint32_t>(kBiosBlockSize);
  }
  // "v1.5": the labels of the carried and of an up-to-date gauge's versions.
  std::string BiosLabel() const { return FormatVersion(biosMajor, biosMinor); }
  std::string DatabaseLabel() const { return FormatVersion(flashMajor, flashMinor); }
  // "1.5": the BIOS version in the title and in the developer copy's name.
  std::string VersionText() const { return FormatVersionHex(biosMajor, biosMinor); }
  std::string Title() const { return "Orvane-Gauge Update v" + VersionText(); }
};

inline const CarriedFigures& Carried() {
  static const CarriedFigures figures = [] {
    CarriedFigures f;
    f.bios = CarriedImageBytes(CarriedImage::Bios);
    f.flash = CarriedImageBytes(CarriedImage::Flash);
    f.biosMajor = f.bios.at(kBiosVersionOffset);
    f.biosMinor = f.bios.at(kBiosVersionOffset + 1);
    f.flashMajor = f.flash.at(kFlashVersionOffset);
    f.flashMinor = f.flash.at(kFlashVersionOffset + 1);
    // The build refuses an image shorter than its header.
    f.biosEndAddress = ReadLittleEndian32(f.bios.data() + kBiosEndAddressOffset);
    if (f.biosEndAddress > kBiosStartAddress) {
      f.biosBlocks = static_cast<std::uint32_t>((f.biosEndAddress - kBiosStartAddress + kBiosBlockSize - 1) / kBiosBlockSize);
    }
    f.flashPages = static_cast<std::uint32_t>((f.flash.size() + kFlashPageSize - 1) / kFlashPageSize);
    return f;
  }();
  return figures;
}

}  // namespace ovg::test
