// The serial number of a plugged interface, from whatever UTF-16 units the
// device returns for it and for its language list, read through the real
// controller and device on the in-memory platform.
//
// Input layout:
//   flags byte: bit 0 the serial-number query fails, bit 1 the interface
//               opens for queries only
//   language-list length in units (one byte), then that many 16-bit units
//   the rest: the serial number's 16-bit units (beyond 254 is cut by the
//             platform, as the real one does)
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/Text.h"
#include "fuzz/FuzzInput.h"
#include "hid/HidControllerClass.h"
#include "hid/inmemory/InMemoryHidPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovg;
  using namespace ovg::fuzz;
  FuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  InMemoryHidInterface itf;
  itf.Instance = 1;
  itf.Path = "\\\\?\\hid#gauge1";
  itf.VendorID = 0x16C0;
  itf.ProductID = 0x2AA6;
  itf.SerialFails = (flags & 1) != 0;
  itf.Open = (flags & 2) != 0 ? InMemoryOpen::QueryOnly : InMemoryOpen::ReadWrite;
  itf.LanguageIds.clear();
  for (std::size_t n = input.Byte(); n > 0; --n) itf.LanguageIds.push_back(input.Word());
  while (!input.Empty() && itf.SerialUnits.size() < 400) itf.SerialUnits.push_back(input.Word());

  InMemoryHidPlatform platform;
  THidDeviceController controller(platform);
  platform.Plug(itf);
  platform.DispatchPending();
  Check(controller.DeviceList().size() == 1, "plugged interface not listed");
  THidDevice* device = nullptr;
  Check(controller.ClaimByIndex(0, device), "claim failed");

  const std::u16string serial = device->SerialNumber();
  Check(!device->DeviceHandleOpen(), "query handle left open");
  Check(serial.size() <= kHidStringUnits, "serial number longer than the string buffer");
  Check(serial.find(char16_t{0}) == std::u16string::npos, "serial number holds a terminator");
  if (!serial.empty()) {
    // An accepted serial number is the device's units up to the first
    // terminator, cut to the buffer.
    std::u16string sent = itf.SerialUnits.substr(0, kHidStringUnits);
    sent = sent.substr(0, sent.find(char16_t{0}));
    Check(serial == sent, "serial number differs from what the device sent");
    Check(!itf.SerialFails, "serial number from a failed query");
  }
  Check(device->SerialNumber() == serial, "second query gives another answer");
  Check(NarrowText(serial).size() == serial.size(), "list text of another length");
  controller.ReleaseDevice(device);
  return 0;
}
