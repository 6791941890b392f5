// The build's image check: runs the tool's own image rule (ImageCheck) on
// the images a build is about to carry, and tells CMake the facts of the
// gauge's flash and the image headers, so the build states none of them
// itself. Built with a host compiler at configure time, also for the
// Windows cross build.
//
//   ovg_image_check bios FILE | flash FILE
//       nothing and status 0 when a gauge can take the image; otherwise the
//       reason on one line (as `ovgauge --bios FILE` gives it) and status 1
//   ovg_image_check facts
//       NAME=VALUE lines for CMake
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ImageCheck.h"

namespace {

void PrintFacts() {
  using namespace ovg;
  std::printf("BIOS_START_ADDRESS=%lu\n", static_cast<unsigned long>(kBiosStartAddress));
  std::printf("BIOS_AREA_END=%lu\n", static_cast<unsigned long>(kBiosAreaEnd));
  std::printf("BIOS_BLOCK_SIZE=%zu\n", kBiosBlockSize);
  std::printf("FLASH_PAGE_SIZE=%zu\n", kFlashPageSize);
  std::printf("DATA_FLASH_PAGES=%zu\n", kDataFlashPages);
  std::printf("SIGNATURE=%s\n", kSignature);
  std::printf("BIOS_VERSION_OFFSET=%zu\n", kBiosVersionOffset);
  std::printf("BIOS_END_ADDRESS_OFFSET=%zu\n", kBiosEndAddressOffset);
  std::printf("FLASH_VERSION_OFFSET=%zu\n", kFlashVersionOffset);
  std::printf("BIOS_HEADER_LENGTH=%zu\n", kBiosHeaderLength);
  std::printf("FLASH_HEADER_LENGTH=%zu\n", kFlashHeaderLength);
}

bool ReadFile(const char* path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "facts") == 0) {
    PrintFacts();
    return 0;
  }
  const bool bios = argc == 3 && std::strcmp(argv[1], "bios") == 0;
  const bool flash = argc == 3 && std::strcmp(argv[1], "flash") == 0;
  if (!bios && !flash) {
    std::fprintf(stderr, "usage: %s bios FILE | flash FILE | facts\n", argv[0]);
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(argv[2], bytes)) {
    std::printf("cannot be read: %s\n", std::strerror(errno));
    return 1;
  }
  const std::string reason = ovg::CheckImage(bios ? ovg::CarriedImage::Bios : ovg::CarriedImage::Flash, bytes);
  if (reason.empty()) return 0;
  std::printf("%s\n", reason.c_str());
  return 1;
}
