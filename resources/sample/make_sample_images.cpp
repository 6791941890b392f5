// Writes the two sample firmware images the build carries when no real
// images are named. The contents are deterministic pseudo-random bytes with
// the header fields the updater reads, so that an offset or scrambling fault
// shows up as a byte difference instead of hiding behind zeros.
//
// usage: make_sample_images BIOS_OUT FLASH_OUT [BIOS_SIZE BIOS_VERSION FLASH_SIZE FLASH_VERSION]
//
// Without the four optional arguments it writes the committed samples. With
// them it writes images of other sizes and versions (e.g. 40000 1.6 200001
// 1.1), so that a build can be checked against images unlike the samples.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/ImageLayout.h"

namespace {

using namespace ovg;

struct ImageSpec {
  std::size_t size;
  std::uint8_t major, minor;
};

// The committed samples: BIOS v1.5, database v1.0.
constexpr ImageSpec kSampleBios{52856, 1, 5};
constexpr ImageSpec kSampleFlash{349358, 1, 0};

std::vector<std::uint8_t> NoiseBytes(std::size_t size, std::uint64_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint64_t state = seed;
  for (auto& b : bytes) {
    // xorshift64*: cheap, portable and the same on every compiler.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    b = static_cast<std::uint8_t>((state * 0x2545F4914F6CDD1DULL) >> 56);
  }
  return bytes;
}

void PutSignature(std::vector<std::uint8_t>& image) {
  std::copy_n(kSignature, kSignatureLength, image.begin());
}

bool WriteFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Reads "SIZE" and "MAJOR.MINOR" (each part 0 to 9, as a gauge shows them)
// into spec; false when either is not such a text or the size cannot hold
// the header.
bool ParseSpec(const char* sizeText, const char* versionText, std::size_t headerSize, ImageSpec& spec) {
  char* end = nullptr;
  const unsigned long long size = std::strtoull(sizeText, &end, 10);
  if (end == sizeText || *end != '\0' || size < headerSize || size > 0x1000000) return false;
  const std::string version = versionText;
  if (version.size() != 3 || version[1] != '.' || version[0] < '0' || version[0] > '9' || version[2] < '0' ||
      version[2] > '9') {
    return false;
  }
  spec = {static_cast<std::size_t>(size), static_cast<std::uint8_t>(version[0] - '0'),
          static_cast<std::uint8_t>(version[2] - '0')};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ImageSpec biosSpec = kSampleBios, flashSpec = kSampleFlash;
  const bool usage = argc != 3 && argc != 7;
  if (usage || (argc == 7 && (!ParseSpec(argv[3], argv[4], kBiosHeaderLength, biosSpec) ||
                      !ParseSpec(argv[5], argv[6], kFlashHeaderLength, flashSpec)))) {
    std::fprintf(stderr,
                 "usage: %s BIOS_OUT FLASH_OUT [BIOS_SIZE BIOS_VERSION FLASH_SIZE FLASH_VERSION]\n"
                 "  sizes in bytes (BIOS at least %zu, FLASH at least %zu), versions as MAJOR.MINOR, e.g. 1.6\n",
                 argv[0], kBiosHeaderLength, kFlashHeaderLength);
    return 2;
  }
  auto bios = NoiseBytes(biosSpec.size, 0x42494F53u);  // "BIOS"
  PutSignature(bios);
  bios[kBiosVersionOffset] = biosSpec.major;
  bios[kBiosVersionOffset + 1] = biosSpec.minor;
  bios[kBiosVersionOffset + 2] = 0;  // third version byte
  WriteLittleEndian32(bios.data() + kBiosEndAddressOffset,
                      kBiosStartAddress + static_cast<std::uint32_t>(biosSpec.size));

  auto flash = NoiseBytes(flashSpec.size, 0x464C4153u);  // "FLAS"
  PutSignature(flash);
  flash[kFlashVersionOffset] = flashSpec.major;
  flash[kFlashVersionOffset + 1] = flashSpec.minor;

  if (!WriteFile(argv[1], bios) || !WriteFile(argv[2], flash)) {
    std::perror("make_sample_images");
    return 1;
  }
  return 0;
}
