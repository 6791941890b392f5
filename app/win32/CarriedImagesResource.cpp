// The carried images as resources "BIOS" and "FLASH" of type "BINARY" in the
// executable's own module (resources/OVGauge_Up.rc.in names them). A loaded resource stays
// mapped for the life of the process, so the stream can point into it.
#include <windows.h>

#include <cstdint>
#include <span>

#include "app/CarriedImages.h"
#include "base/Exception.h"

namespace ovg {

std::unique_ptr<ReadOnlyStream> OpenCarriedImage(CarriedImage image) {
  const char* name = image == CarriedImage::Bios ? "BIOS" : "FLASH";
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, name, "BINARY");
  HGLOBAL handle = info != nullptr ? LoadResource(module, info) : nullptr;
  const void* bytes = handle != nullptr ? LockResource(handle) : nullptr;
  if (bytes == nullptr) throw Exception(std::string("Resource ") + name + " not found");
  const DWORD size = SizeofResource(module, info);
  return std::make_unique<MemoryReadStream>(
      std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), size));
}

}  // namespace ovg
