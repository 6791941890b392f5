// The carried images as read-only arrays linked into the binary. The bytes
// are pulled in by the assembler (.incbin), so a 350 KB image costs no
// compile time and the array is exactly the file.
#include <cstdint>
#include <span>

#include "app/CarriedImages.h"

#define OVG_STRINGIFY2(x) #x
#define OVG_STRINGIFY(x) OVG_STRINGIFY2(x)

#ifdef _WIN32
#define OVG_RODATA_SECTION ".section .rdata,\"dr\"\n"
#else
#define OVG_RODATA_SECTION ".section .rodata\n"
#endif

// Top-level assembly ends by switching back to .text; the compiler names the
// section of everything it emits itself.
#define OVG_INCBIN(name, path)                                  \
  __asm__(OVG_RODATA_SECTION                                    \
          ".global " #name "\n"                                 \
          ".balign 16\n" #name ":\n"                            \
          ".incbin \"" path "\"\n"                              \
          ".global " #name "_end\n" #name "_end:\n"             \
          ".byte 0\n"                                           \
          ".text\n")

OVG_INCBIN(ovg_bios_image, OVG_STRINGIFY(OVG_BIOS_IMAGE_PATH));
OVG_INCBIN(ovg_flash_image, OVG_STRINGIFY(OVG_FLASH_IMAGE_PATH));

extern "C" const std::uint8_t ovg_bios_image[];
extern "C" const std::uint8_t ovg_bios_image_end[];
extern "C" const std::uint8_t ovg_flash_image[];
extern "C" const std::uint8_t ovg_flash_image_end[];

namespace ovg {

std::unique_ptr<ReadOnlyStream> OpenCarriedImage(CarriedImage image) {
  const std::uint8_t* begin = image == CarriedImage::Bios ? ovg_bios_image : ovg_flash_image;
  const std::uint8_t* end = image == CarriedImage::Bios ? ovg_bios_image_end : ovg_flash_image_end;
  return std::make_unique<MemoryReadStream>(
      std::span<const std::uint8_t>(begin, static_cast<std::size_t>(end - begin)));
}

}  // namespace ovg
