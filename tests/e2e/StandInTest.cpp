// The stand-in libraries on their own, loaded from the system folder of the
// test prefix the way the program loads them: the setup calls list the farm's
// devices, and the HID calls reach the simulated gauges behind them.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>

#include "app/GaugeProtocol.h"
#include "driver/Driver.h"
#include "farm/FarmLayout.h"
#include "hid/win32/WinHidPlatform.h"
#include "sim/SimulatedGauge.h"

namespace ovg::e2e {
namespace {

constexpr GUID kHidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

struct InterfaceData {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;
};
struct DevInfoData {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};
struct Attributes {
  ULONG Size;
  USHORT VendorID, ProductID, VersionNumber;
};

using GetClassDevsA = HANDLE(WINAPI*)(const GUID*, const char*, HWND, DWORD);
using EnumDeviceInterfaces = BOOL(WINAPI*)(HANDLE, void*, const GUID*, DWORD, InterfaceData*);
using GetDeviceInterfaceDetailA = BOOL(WINAPI*)(HANDLE, InterfaceData*, void*, DWORD, DWORD*, DevInfoData*);
using DestroyDeviceInfoList = BOOL(WINAPI*)(HANDLE);
using HidGetAttributes = BOOLEAN(WINAPI*)(HANDLE, Attributes*);
using HidFeature = BOOLEAN(WINAPI*)(HANDLE, void*, ULONG);
using HidString = BOOLEAN(WINAPI*)(HANDLE, void*, ULONG);
using HidIndexedString = BOOLEAN(WINAPI*)(HANDLE, ULONG, void*, ULONG);

template <typename F>
F Entry(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

struct Found {
  DWORD instance;
  std::string path;
};

// A FeatureReportDevice over a handle and the stand-in's calls.
class HandleDevice final : public FeatureReportDevice {
 public:
  HandleDevice(HMODULE hid, HANDLE handle)
      : get_(Entry<HidFeature>(hid, "HidD_GetFeature")), set_(Entry<HidFeature>(hid, "HidD_SetFeature")),
        handle_(handle) {}
  bool GetFeature(void* buffer, std::int32_t length) override {
    return get_(handle_, buffer, static_cast<ULONG>(length));
  }
  bool SetFeature(void* buffer, std::int32_t length) override {
    return set_(handle_, buffer, static_cast<ULONG>(length));
  }

 private:
  HidFeature get_, set_;
  HANDLE handle_;
};

class StandInTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    root_ = std::string(temp) + "ovg-standin-" + std::to_string(GetCurrentProcessId());
    // Read by the HID stand-in once, when it first needs the farm.
    SetEnvironmentVariableA("OVGSIM_FARM", root_.c_str());
    setup_ = LoadLibraryExA("setupapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    hid_ = LoadLibraryExA("hid.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }

  void SetUp() override {
    ASSERT_NE(setup_, nullptr);
    ASSERT_NE(hid_, nullptr);
    farm_ = std::make_unique<FarmDriver>(root_);
  }

  void TearDown() override {
    for (HANDLE h : handles_) CloseHandle(h);
  }

  // One scan as the program makes it.
  std::vector<Found> Scan(DWORD detailSize = 8, DWORD devInfoSize = sizeof(DevInfoData)) {
    auto getClassDevs = Entry<GetClassDevsA>(setup_, "SetupDiGetClassDevsA");
    auto enumInterfaces = Entry<EnumDeviceInterfaces>(setup_, "SetupDiEnumDeviceInterfaces");
    auto detail = Entry<GetDeviceInterfaceDetailA>(setup_, "SetupDiGetDeviceInterfaceDetailA");
    auto destroy = Entry<DestroyDeviceInfoList>(setup_, "SetupDiDestroyDeviceInfoList");
    std::vector<Found> found;
    HANDLE set = getClassDevs(&kHidGuid, nullptr, nullptr, 0x12);
    if (set == INVALID_HANDLE_VALUE) return found;
    for (DWORD k = 0;; ++k) {
      InterfaceData iface{sizeof iface, {}, 0, 0};
      if (!enumInterfaces(set, nullptr, &kHidGuid, k, &iface)) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
        break;
      }
      DWORD needed = 0;
      DevInfoData info{devInfoSize, {}, 0, 0};
      EXPECT_FALSE(detail(set, &iface, nullptr, 0, &needed, &info));
      lastError_ = GetLastError();
      if (lastError_ != ERROR_INSUFFICIENT_BUFFER) continue;
      std::vector<char> buffer(needed, '\0');
      *reinterpret_cast<DWORD*>(buffer.data()) = detailSize;
      if (detail(set, &iface, buffer.data(), needed, nullptr, &info)) {
        found.push_back({info.DevInst, std::string(buffer.data() + 4)});
      } else {
        lastError_ = GetLastError();
      }
    }
    destroy(set);
    return found;
  }

  HANDLE Open(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) handles_.push_back(h);
    return h;
  }

  std::string Serial(HANDLE h) {
    std::array<char16_t, 254> text{};
    if (!Entry<HidString>(hid_, "HidD_GetSerialNumberString")(h, text.data(), 508)) return "<none>";
    std::string out;
    for (char16_t c : text) {
      if (c == 0) break;
      out += static_cast<char>(c);
    }
    return out;
  }

  // Plugs the one gauge of a test and opens it as the program does: the
  // protocol returned talks to it (null when the scan does not list it).
  GaugeProtocol* Connect(unsigned instance, const std::string& description) {
    farm_->Plug(instance, description);
    const auto found = Scan();
    if (found.size() != 1) return nullptr;
    device_ = std::make_unique<HandleDevice>(hid_, Open(found[0].path));
    protocol_.SetDevice(device_.get());
    return &protocol_;
  }

  static inline std::string root_;
  static inline HMODULE setup_ = nullptr;
  static inline HMODULE hid_ = nullptr;
  std::unique_ptr<FarmDriver> farm_;
  std::vector<HANDLE> handles_;
  DWORD lastError_ = 0;
  std::unique_ptr<HandleDevice> device_;
  GaugeProtocol protocol_;
};

TEST_F(StandInTest, ScanListsThePluggedDevicesByInstanceWithOpenablePaths) {
  EXPECT_TRUE(Scan().empty());
  farm_->Plug(12, "serial SCAN-B\n");
  farm_->Plug(3, "serial SCAN-A\nvid 0x046D\npid 0xC31C\n");
  const auto found = Scan();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].instance, 3u);
  EXPECT_EQ(found[1].instance, 12u);

  HANDLE other = Open(found[0].path);
  HANDLE gauge = Open(found[1].path);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  ASSERT_NE(gauge, INVALID_HANDLE_VALUE);
  auto getAttributes = Entry<HidGetAttributes>(hid_, "HidD_GetAttributes");
  Attributes a{sizeof a, 0, 0, 0};
  ASSERT_TRUE(getAttributes(other, &a));
  EXPECT_EQ(a.VendorID, 0x046D);
  EXPECT_EQ(a.ProductID, 0xC31C);
  ASSERT_TRUE(getAttributes(gauge, &a));
  EXPECT_EQ(a.VendorID, 0x16C0);
  EXPECT_EQ(a.ProductID, 0x2AA6);
  EXPECT_EQ(Serial(gauge), "SCAN-B");

  farm_->Unplug(3);
  const auto after = Scan();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].instance, 12u);
  // The handle of the unplugged device stays open but the device is gone.
  EXPECT_FALSE(getAttributes(other, &a));
}

TEST_F(StandInTest, RecordSizesOfTheWrongLayoutAreRefused) {
  farm_->Plug(1, "serial SIZES\n");
  struct Case {
    DWORD detailSize, devInfoSize;
  } cases[] = {{5, sizeof(DevInfoData)}, {8, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.detailSize) + "/" + std::to_string(c.devInfoSize));
    EXPECT_TRUE(Scan(c.detailSize, c.devInfoSize).empty());
    EXPECT_EQ(lastError_, static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  }
}

TEST_F(StandInTest, SerialNumberAndLanguageList) {
  farm_->Plug(1, "serial  OVG 42 \n");
  farm_->Plug(2, "no-serial\n");
  const auto found = Scan();
  ASSERT_EQ(found.size(), 2u);
  HANDLE named = Open(found[0].path);
  HANDLE unnamed = Open(found[1].path);
  EXPECT_EQ(Serial(named), "OVG 42 ");
  EXPECT_EQ(Serial(unnamed), "<none>");
  std::array<char16_t, 254> languages;
  languages.fill(0xFFFF);
  ASSERT_TRUE(Entry<HidIndexedString>(hid_, "HidD_GetIndexedString")(named, 0, languages.data(), 508));
  EXPECT_EQ(languages[0], 0x0409);
  EXPECT_EQ(languages[1], 0);
  EXPECT_EQ(languages[2], 0xFFFF);
}

TEST_F(StandInTest, FeatureReportsReachTheGaugeAndAreRecorded) {
  GaugeProtocol* protocol = Connect(7, "serial FEATURES\nneeds-update\nboot 2.3\n");
  ASSERT_NE(protocol, nullptr);

  ASSERT_EQ(protocol->ExecCommand(cmd::kInfo, 0, 0), 0);
  Payload info{};
  ASSERT_TRUE(protocol->ReadDataReport(info.data()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data()), 4), "ER14");
  EXPECT_EQ(info[32], 2);
  EXPECT_EQ(info[33], 3);
  ASSERT_EQ(protocol->ExecCommand(cmd::kContrast, 17, 0), 0);

  const auto state = farm_->Info("FEATURES");
  EXPECT_EQ(state.at("present"), "1");
  EXPECT_EQ(state.at("bios_version"), "1.4");
  EXPECT_EQ(state.at("database_version"), "0.9");
  EXPECT_EQ(state.at("boot_version"), "2.3");
  EXPECT_EQ(state.at("contrast"), "17");
  const auto log = farm_->Log("FEATURES");
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "set 2 0201000000000000 ok");
  EXPECT_EQ(log[1].substr(0, 6), "get 3 ");
}

// The test reads a gauge's state while the gauge saves it: a file cannot be
// replaced while it is open, so the save waits for the reader instead of
// being lost (which once left a finished update's count unwritten).
TEST_F(StandInTest, AStateSavedWhileTheTestReadsItIsNotLost) {
  GaugeProtocol* protocol = Connect(8, "serial READ-AT-ONCE\nup-to-date\n");
  ASSERT_NE(protocol, nullptr);
  ASSERT_EQ(protocol->ExecCommand(cmd::kContrast, 17, 0), 0);
  ASSERT_EQ(farm_->Info("READ-AT-ONCE").at("contrast"), "17");

  // Open as ReadWholeFile opens it. The next save, from a thread of its own,
  // waits with its new contents under their temporary name until the reader
  // lets go, and then lands.
  const std::string info = StatePath(root_, "READ-AT-ONCE", "info");
  HANDLE reader = CreateFileA(info.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::int16_t answer = -2;
  std::thread command([&] { answer = protocol->ExecCommand(cmd::kContrast, 29, 0); });
  const bool waited = WaitUntil(
      [&] { return GetFileAttributesA(PendingWritePath(info).c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
  CloseHandle(reader);
  command.join();
  EXPECT_TRUE(waited) << "the save did not wait for the reader";
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(farm_->Info("READ-AT-ONCE").at("contrast"), "29");
}

TEST_F(StandInTest, FaultLinesAndVanishing) {
  GaugeProtocol* protocol = Connect(4, "serial FAULTS\nrefuse 20\nvanish command 3\n");
  ASSERT_NE(protocol, nullptr);

  EXPECT_EQ(protocol->ExecCommand(cmd::kContrast, 5, 0), static_cast<std::int16_t>(SimulatedGauge::kRefused));
  EXPECT_EQ(protocol->ExecCommand(cmd::kInfo, 0, 0), 0);
  EXPECT_EQ(protocol->ExecCommand(cmd::kInfo, 0, 0), -1);  // the third command: gone
  // The vanished gauge left the bus: its file is gone and the scan misses it.
  EXPECT_FALSE(farm_->IsPlugged(4));
  EXPECT_TRUE(Scan().empty());
  EXPECT_EQ(farm_->Info("FAULTS").at("present"), "0");
  EXPECT_EQ(farm_->Log("FAULTS").back().substr(0, 6), "set 2 ");
  EXPECT_EQ(farm_->Log("FAULTS").back().substr(farm_->Log("FAULTS").back().size() - 4), "fail");

  // Plugged in again: it answers, and it kept what it held.
  farm_->Plug(4, "serial FAULTS\n");
  ASSERT_EQ(Scan().size(), 1u);
  EXPECT_EQ(protocol->ExecCommand(cmd::kInfo, 0, 0), 0);
  EXPECT_EQ(farm_->Info("FAULTS").at("present"), "1");
}

// The program's own binding of the two libraries takes the stand-ins: every
// entry point it looks up is there, and it sees the farm's devices.
TEST_F(StandInTest, ProgramBindingUsesTheStandIns) {
  farm_->Plug(21, "serial BOUND\nup-to-date\n");
  win32::WinHidPlatform platform;
  ASSERT_TRUE(platform.BindLibraries());
  std::vector<HidInterfaceEntry> interfaces;
  ASSERT_TRUE(platform.ListInterfaces(interfaces));
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_EQ(interfaces[0].DeviceInstance, 21u);
  const HidHandle handle = platform.Open(interfaces[0].DevicePath, HidOpenAccess::ReadWrite);
  ASSERT_NE(handle, kInvalidHidHandle);
  THidAttributes attributes{};
  EXPECT_TRUE(platform.GetAttributes(handle, attributes));
  EXPECT_EQ(attributes.VendorID, 0x16C0);
  auto command = MakeCommandReport(cmd::kInfo, 0, 0);
  EXPECT_TRUE(platform.SetFeature(handle, command.data(), kCommandReportLength));
  farm_->Unplug(21);
  EXPECT_FALSE(platform.SetFeature(handle, command.data(), kCommandReportLength));
  platform.Close(handle);
  platform.ReleaseLibraries();
}

}  // namespace
}  // namespace ovg::e2e
