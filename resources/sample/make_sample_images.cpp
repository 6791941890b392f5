// Writes the two sample firmware images the build carries when no real
// images are named. The contents are deterministic pseudo-random bytes with
// the header fields the updater reads, so that an offset or scrambling fault
// shows up as a byte difference instead of hiding behind zeros.
//
// usage: make_sample_images BIOS_OUT FLASH_OUT
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr std::size_t kBiosSize = 52856;
constexpr std::size_t kFlashSize = 349358;
constexpr std::uint32_t kBiosStartAddress = 0x4000;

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
  image[0] = 'E';
  image[1] = 'R';
  image[2] = '1';
  image[3] = '4';
}

bool WriteFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BIOS_OUT FLASH_OUT\n", argv[0]);
    return 2;
  }
  auto bios = NoiseBytes(kBiosSize, 0x42494F53u);  // "BIOS"
  PutSignature(bios);
  bios[12] = 1;  // major
  bios[13] = 5;  // minor
  bios[14] = 0;  // third version byte
  const std::uint32_t end = kBiosStartAddress + static_cast<std::uint32_t>(kBiosSize);
  for (int i = 0; i < 4; ++i) bios[48 + i] = static_cast<std::uint8_t>(end >> (8 * i));

  auto flash = NoiseBytes(kFlashSize, 0x464C4153u);  // "FLAS"
  PutSignature(flash);
  flash[4] = 1;
  flash[5] = 0;

  if (!WriteFile(argv[1], bios) || !WriteFile(argv[2], flash)) {
    std::perror("make_sample_images");
    return 1;
  }
  return 0;
}
