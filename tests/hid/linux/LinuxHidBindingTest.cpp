/*
 * Checks the Linux HID binding against the running system. Parameterized cases drive
 * ParseInputReports over report descriptors given as hex text. Other tests run a controller's
 * first pass over LinuxHidPlatform, list the machine's interfaces, and open nodes that are not HID
 * devices. The first-pass test expects the machine to have no device with the gauge's ids
 * attached.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hid/HidControllerClass.h"
#include "hid/linux/LinuxHidPlatform.h"
#include "hid/linux/ReportDescriptor.h"

namespace ovg::test {
namespace {

// Reads whitespace-separated hex numbers and stops at the first token that is not one, so "" gives
// an empty vector.
std::vector<std::uint8_t> Bytes(const std::string& hex) {
  std::istringstream in(hex);
  std::vector<std::uint8_t> out;
  unsigned value = 0;
  while (in >> std::hex >> value) out.push_back(static_cast<std::uint8_t>(value));
  return out;
}

struct DescriptorCase {
  const char* name;
  const char* bytes;
  std::uint16_t length;
  bool usesIds;
};

class ReportDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

// Length is the largest input report in bytes plus one byte for the ID, added even when no IDs are
// used. The boot mouse's three report bytes give 4, and report 1 of NumberedReports gives 8 + 1 =
// 9. Output and feature reports do not count, so FeatureOnly gives 0.
TEST_P(ReportDescriptor, LargestInputReportPlusTheIdByte) {
  std::vector<std::uint8_t> descriptor = Bytes(GetParam().bytes);
  linux_hid::InputReportInfo info = linux_hid::ParseInputReports(descriptor.data(), descriptor.size());
  EXPECT_EQ(info.Length, GetParam().length);
  EXPECT_EQ(info.UsesReportIds, GetParam().usesIds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportDescriptor,
    ::testing::Values(
        // The boot keyboard: modifiers, a reserved byte, six key codes; the
        // LED output report does not count.
        DescriptorCase{"BootKeyboard",
                       "05 01 09 06 A1 01 05 07 19 E0 29 E7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01 95 05 75 01"
                       " 05 08 19 01 29 05 91 02 95 01 75 03 91 01 95 06 75 08 15 00 25 65 05 07 19 00 29 65 81 00 C0",
                       9, false},
        // The boot mouse: three buttons, five bits of padding, X and Y.
        DescriptorCase{"BootMouse",
                       "05 01 09 02 A1 01 09 01 A1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05 81 01"
                       " 05 01 09 30 09 31 15 81 25 7F 75 08 95 02 81 06 C0 C0",
                       4, false},
        // Numbered reports: keyboard report 1 (8 bytes), consumer report 2 (2 bytes).
        DescriptorCase{"NumberedReports",
                       "05 01 09 06 A1 01 85 01 75 08 95 08 81 00 C0 05 0C 09 01 A1 01 85 02 75 10 95 01 81 00 C0", 9,
                       true},
        // Feature reports only, as the gauge has: no input report at all.
        DescriptorCase{"FeatureOnly",
                       "06 00 FF 09 01 A1 01 85 01 75 08 96 00 04 B1 02 85 02 95 07 B1 02 85 03 95 04 B1 02 C0", 0, true},
        // Push and pop restore the sizes; long and four-byte items are skipped over.
        DescriptorCase{"PushPopLongItem", "75 08 95 04 A4 75 10 95 08 B4 FE 02 10 AA BB 27 FF FF 00 00 81 00", 5, false},
        DescriptorCase{"Truncated", "75 08 95 02 81", 0, false}, DescriptorCase{"Empty", "", 0, false}),
    [](const auto& param) { return std::string(param.param.name); });

struct Counter {
  int changes = 0;
  int gauges = 0;
  void Change(void*) { ++changes; }
  bool Enumerate(THidDevice* dev, std::int32_t) {
    // These are the ids the fixture's Interface gives a gauge by default.
    if (dev->Attributes().VendorID == 0x16C0 && dev->Attributes().ProductID == 0x2AA6) ++gauges;
    // Returning true lets the walk go on over every device.
    return true;
  }
};

TEST(LinuxHidBinding, FirstPassComesThroughTheNotificationQueueAndFindsNoGauge) {
  linux_hid::LinuxHidPlatform platform;
  Counter counter;
  {
    THidDeviceController controller(platform, nullptr, true);
    controller.SetOnDeviceChange(TNotifyEvent::Bind<&Counter::Change>(&counter));
    controller.SetOnEnumerate(THidEnumerateEvent::Bind<&Counter::Enumerate>(&counter));
    controller.EndLoading();
    ASSERT_TRUE(controller.HidLibraryBound());
    // The eventfd for posted notices and the udev monitor's socket.
    EXPECT_EQ(platform.PollFds().size(), 2u);
    // EndLoading only posts the first notice, so no change has been delivered yet.
    EXPECT_EQ(counter.changes, 0);

    // The posted notice wakes the poll on the eventfd, and dispatching it raises OnDeviceChange
    // once.
    ASSERT_TRUE(platform.WaitForNotification(1000));
    EXPECT_EQ(platform.DispatchNotifications(), 1);
    EXPECT_EQ(counter.changes, 1);
    // The forced first notice carries -1 as its parameter.
    EXPECT_EQ(controller.ChangeParam(), -1);
    controller.EnumerateDevices();
    EXPECT_EQ(counter.gauges, 0);
    // Nothing else is waiting.
    EXPECT_FALSE(platform.WaitForNotification(50));
  }
  // Destroying the controller closes both descriptors, which leaves the poll list empty.
  EXPECT_TRUE(platform.PollFds().empty());
}

TEST(LinuxHidBinding, ListingTheInterfacesOfThisMachineSucceeds) {
  linux_hid::LinuxHidPlatform platform;
  ASSERT_TRUE(platform.BindLibraries());
  std::vector<HidInterfaceEntry> interfaces;
  EXPECT_TRUE(platform.ListInterfaces(interfaces));
  for (const HidInterfaceEntry& entry : interfaces) {
    // rfind with position 0 matches only at the start, so this checks that every path begins with
    // "/dev/".
    EXPECT_EQ(entry.DevicePath.rfind("/dev/", 0), 0u) << entry.DevicePath;
  }
}

TEST(LinuxHidBinding, NodeThatIsNoHidDeviceCannotBeIdentified) {
  linux_hid::LinuxHidPlatform platform;
  ASSERT_TRUE(platform.BindLibraries());
  // /dev/null opens read-write like any node, but it answers neither the attributes query nor a
  // feature request.
  HidHandle handle = platform.Open("/dev/null", HidOpenAccess::ReadWrite);
  ASSERT_NE(handle, kInvalidHidHandle);
  THidAttributes attributes;
  EXPECT_FALSE(platform.GetAttributes(handle, attributes));
  std::uint8_t report[5] = {3};
  EXPECT_FALSE(platform.GetFeature(handle, report, 5));
  platform.Close(handle);
  // A missing node gives the invalid handle even in query-only mode.
  EXPECT_EQ(platform.Open("/dev/ovg-no-such-node", HidOpenAccess::QueryOnly), kInvalidHidHandle);
}

}  // namespace
}  // namespace ovg::test
