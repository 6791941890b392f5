#pragma once
// Where the firmware images land in the gauge and what their headers hold:
// the one statement of these facts. The updater, the image check, the
// simulated gauge, the tests and the build (through the image check tool,
// which prints them for CMake) all take them from here.
//
// Standard headers only: the build compiles this with a host compiler too.
#include <cstddef>
#include <cstdint>

namespace ovg {

// --- The gauge's flash ---------------------------------------------------------
// The BIOS area runs from kBiosStartAddress up to (not including)
// kBiosAreaEnd and is programmed in blocks of kBiosBlockSize bytes. The data
// flash holds kDataFlashPages pages of kFlashPageSize bytes.
constexpr std::uint32_t kBiosStartAddress = 0x4000;
constexpr std::uint32_t kBiosAreaEnd = 0x20000;
constexpr std::uint32_t kBiosCapacity = kBiosAreaEnd - kBiosStartAddress;
constexpr std::size_t kBiosBlockSize = 512;
constexpr std::size_t kFlashPageSize = 528;
constexpr std::size_t kDataFlashPages = 1024;
constexpr std::size_t kDataFlashCapacity = kDataFlashPages * kFlashPageSize;

// --- The image headers ------------------------------------------------------
// Both images begin with the signature the gauge's info block carries too.
inline constexpr char kSignature[] = "ER14";
constexpr std::size_t kSignatureLength = sizeof kSignature - 1;
// BIOS image: version (major, minor, third byte) at 12-14 and, little-endian
// at 48-51, BiosEndAddress, the exclusive end of the BIOS write in the
// gauge's address space: kBiosStartAddress plus the image's size.
constexpr std::size_t kBiosVersionOffset = 12;
constexpr std::size_t kBiosEndAddressOffset = 48;
// FLASH image: database version (major, minor) at 4-5.
constexpr std::size_t kFlashVersionOffset = 4;
// Header bytes an image must have: the BIOS up to and including its end
// address, the FLASH image up to its version bytes.
constexpr std::size_t kBiosHeaderLength = kBiosEndAddressOffset + 4;
constexpr std::size_t kFlashHeaderLength = kFlashVersionOffset + 2;

// The 32-bit little-endian value at bytes[0..3].
constexpr std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

constexpr void WriteLittleEndian32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace ovg
