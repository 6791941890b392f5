// The USB port of a gauge from the location paths Windows gives its USB
// device node, in the form Linux names a USB device.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "hid/UsbLocation.h"

namespace ovg {
namespace {

TEST(UsbLocation, PortFromOneLocationPath) {
  struct Case {
    const char* path;
    const char* port;  // "": no port
  };
  const Case cases[] = {
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)", "1400-3"},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USB(1)", "1400-3.1"},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USB(1)#USB(4)", "1400-3.1.4"},
      // An interface of a composite device is at its device's port.
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USBMI(0)", "1400-2"},
      // A controller behind a bridge, and a second root hub: still told apart.
      {"PCIROOT(0)#PCI(1C00)#PCI(0000)#USBROOT(0)#USB(2)", "1C00.0000-2"},
      {"PCIROOT(1)#PCI(1400)#USBROOT(0)#USB(2)", "1.1400-2"},
      {"PCIROOT(0)#PCI(1400)#USBROOT(1)#USB(2)", "1400:1-2"},
      {"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#USBROOT(0)#USB(5)", "_SB_.PCI0.XHC_-5"},
      // No USB port on the way: nothing.
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)", ""},
      {"PCIROOT(0)#PCI(1F02)", ""},
      {"USBROOT(0)#USB(1)", ""},
      {"", ""},
      // Shapes it cannot read are no port, rather than a wrong one.
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(x)", ""},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USBMI(0)#USB(1)", ""},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3", ""},
      {"PCIROOT(0)##USBROOT(0)#USB(3)", ""},
      {"PCIROOT(0)#PCI(1400)#USBROOT(z)#USB(3)", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortFromLocationPath(c.path), c.port) << c.path;
  }
}

TEST(UsbLocation, TheFirstPathOfTheListThatLeadsToAPort) {
  using namespace std::string_literals;
  EXPECT_EQ(PortFromLocationPaths("ACPI(_SB_)#ACPI(PCI0)\0PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USB(1)\0\0"s),
            "1400-3.1");
  EXPECT_EQ(PortFromLocationPaths("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)\0PCIROOT(0)#PCI(0D00)#USBROOT(0)#USB(9)\0\0"s),
            "1400-2");
  // Without its closing NULs (a value cut short) the last path still counts.
  EXPECT_EQ(PortFromLocationPaths("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)"s), "1400-2");
  // An empty path ends the list.
  EXPECT_EQ(PortFromLocationPaths("\0PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)\0\0"s), "");
  EXPECT_EQ(PortFromLocationPaths(""s), "");
}

// The hub a port is on, in the forms of both systems: a gauge back from its
// restart at another port of it is held by its name.
TEST(UsbLocation, TheHubOfAPort) {
  const std::pair<const char*, const char*> cases[] = {
      {"1-1.3", "1-1"},       {"1-2", "1"},      {"3-1.4.2", "3-1.4"}, {"1400-3.1", "1400-3"},
      {"1C00.0000-2", "1C00.0000"}, {"1400:1-2", "1400:1"}, {"odd", "odd"}, {"", ""},
  };
  for (const auto& [port, hub] : cases) EXPECT_EQ(HubOfPort(port), hub) << port;
}

}  // namespace
}  // namespace ovg
