#pragma once
// The HID platform of the system the tests run on, for the tests of its
// gauge lock.
#ifdef _WIN32
#include "hid/win32/WinHidPlatform.h"
namespace ovg::test {
using SystemHidPlatform = win32::WinHidPlatform;
}
#else
#include "hid/linux/LinuxHidPlatform.h"
namespace ovg::test {
using SystemHidPlatform = linux_hid::LinuxHidPlatform;
}
#endif
