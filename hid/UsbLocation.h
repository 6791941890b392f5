#pragma once
// The USB port of a device from the location path Windows' setup library
// gives its USB device node, written in the same short form as Linux names a
// USB device: the bus, a dash, then the port on each hub from the root down.
//
//   PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USB(1)         -> 1400-3.1
//   PCIROOT(0)#PCI(1C00)#PCI(0000)#USBROOT(0)#USB(2)      -> 1C00.0000-2
//   PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USBMI(0)       -> 1400-3
//
// The bus is the host controller's place on the PCI tree (PCIROOT(0) left
// out), so two controllers never share a port text; a root hub other than
// the first adds ":N". Kept free of the system's headers so that it is tested
// on every build.
#include <string>
#include <string_view>

namespace ovg {

// The port of one location path; empty when it leads to no USB port.
std::string PortFromLocationPath(std::string_view path);

// The port of the first path of a list of them (REG_MULTI_SZ: each path ends
// with a NUL, an empty one ends the list) that leads to a USB port.
std::string PortFromLocationPaths(std::string_view paths);

// The hub a port is on, written as its own port is: "1-1.3" -> "1-1", and
// the bus's root hub for a port on it: "1-2" -> "1". Empty for no port; a
// text of no known form is its own hub.
std::string HubOfPort(std::string_view port);

}  // namespace ovg
