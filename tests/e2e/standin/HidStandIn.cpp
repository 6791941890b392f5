// Stand-in for the platform's HID library. A handle the program opened on
// nodes\N.hid stands for farm device N; while devices\N.gauge exists the
// device answers through an ovg::SimulatedGauge, one per serial number for
// the life of the process (so a gauge that is unplugged and plugged again
// keeps what was written into it). Once the gauge file is gone every call
// fails, like a device that has left the bus.
//
// What each gauge holds and the reports it saw go to state\<serial>.* (a gauge
// without a serial number is filed as no-serial-<instance>):
//   .info   key=value lines (versions, clock fields, contrast, runs ended)
//   .log    one line per report: set|get, report ID, first bytes in hex, ok|fail
//   .bios   the BIOS area, .flash the data flash
// The small files are rewritten after every command that is not a block
// write; the large ones when a run ends, a fault fires, the gauge vanishes,
// a report is held back, and when the process ends. With state\<serial>.carry
// present, a program meets the gauge as these files left it, not afresh.
//
// After the closing command a gauge restarts as its file's restart line says:
// its file goes (it leaves the bus), and later comes back as devices\M.gauge,
// M = N + 100, a new device with the same gauge behind it; each time the
// stand-in announces the change to every window, as the system does.
#include <windows.h>

#include <dbt.h>

#include <cstdio>
#include <cstring>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeProtocol.h"
#include "base/Text.h"
#include "farm/FarmLayout.h"
#include "sim/GaugeDescription.h"
#include "sim/SimulatedGauge.h"

namespace {

using ovg::SimulatedGauge;
namespace e2e = ovg::e2e;

constexpr GUID kHidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
constexpr LONG kHidpStatusSuccess = 0x00110000;
constexpr LONG kHidpStatusInvalidPreparsedData = static_cast<LONG>(0xC0110001);
constexpr std::uint32_t kPreparsedMagic = 0x9A125ED0;
// The serial number of a gauge whose file names none.
constexpr char kDefaultSerial[] = "OVG-SIM-0001";

struct Attributes {
  ULONG Size;
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
};

struct Caps {
  USHORT Usage;
  USHORT UsagePage;
  USHORT InputReportByteLength;
  USHORT OutputReportByteLength;
  USHORT FeatureReportByteLength;
  USHORT Reserved[17];
  USHORT NumberLinkCollectionNodes;
  USHORT NumberInputButtonCaps;
  USHORT NumberInputValueCaps;
  USHORT NumberInputDataIndices;
  USHORT NumberOutputButtonCaps;
  USHORT NumberOutputValueCaps;
  USHORT NumberOutputDataIndices;
  USHORT NumberFeatureButtonCaps;
  USHORT NumberFeatureValueCaps;
  USHORT NumberFeatureDataIndices;
};
static_assert(sizeof(Caps) == 64);

struct Preparsed {
  std::uint32_t magic = kPreparsedMagic;
  std::uint16_t featureLength = 1025;
};

std::vector<std::uint8_t> CarriedBytes(ovg::CarriedImage which) {
  auto stream = ovg::OpenCarriedImage(which);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
  stream->Read(bytes.data(), bytes.size());
  return bytes;
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string VersionText(std::uint8_t major, std::uint8_t minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

// A serial number made safe for a file name.
std::string FileKey(const std::string& serial) {
  std::string key;
  for (char c : serial) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                       c == '_' || c == '.';
    key += plain ? c : '_';
  }
  return key.empty() ? std::string("_") : key;
}

struct Unit {
  std::string serial;  // 8-bit, as the file key
  std::unique_ptr<SimulatedGauge> gauge;
  std::size_t reportsSeen = 0;  // logged and cleared from the gauge's records
  bool dataSinceCommand = false;
  unsigned instance = 0;  // the device it was last seen as
  // The stalled and withheld reports, counted since they were armed.
  ovg::ReportDelays delays;
  // How long its power stays off after a cut.
  std::chrono::milliseconds powerBack{1000};
};

struct Device {
  FILETIME written{};
  ULONGLONG size = ~0ull;
  ovg::GaugeDescription file;  // always with a serial number, empty for none
  Unit* unit = nullptr;
};

class Farm {
 public:
  std::recursive_mutex lock;

  const std::string& Root() const { return root_; }

  // The device behind a handle, refreshed from its gauge file; null (with the
  // last error set) when the handle is not a farm node or the device is gone.
  Device* DeviceOf(HANDLE handle) {
    const unsigned instance = InstanceOf(handle);
    if (instance == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(e2e::GaugeFilePath(root_, instance).c_str(), GetFileExInfoStandard, &data)) {
      SetLastError(ERROR_DEVICE_NOT_CONNECTED);
      return nullptr;
    }
    Device& device = devices_[instance];
    const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size != device.size || CompareFileTime(&data.ftLastWriteTime, &device.written) != 0) {
      if (!Reload(instance, device)) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return nullptr;
      }
      device.size = size;
      device.written = data.ftLastWriteTime;
    }
    return &device;
  }

  // A report went to or came from the gauge: log it, and save what is worth
  // reading back.
  void AfterReport(Unit& unit, bool set, std::uint8_t reportId, const std::uint8_t* bytes, bool ok) {
    bool full = !ok;
    bool small = full;
    if (set && reportId == ovg::kCommandReportId && ok) {
      const std::uint8_t code = bytes[1];
      const std::uint16_t value16 = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
      const bool blockWrite = (code == ovg::cmd::kBios && value16 == ovg::cmd::kBiosProgram) ||
                              (code == ovg::cmd::kDataFlash && unit.dataSinceCommand);
      small = !blockWrite;
      if (code == ovg::cmd::kInfo && value16 == ovg::cmd::kEndOfUpdate) full = true;
      unit.dataSinceCommand = false;
    } else if (set && reportId == ovg::kDataReportId) {
      unit.dataSinceCommand = true;
    } else if (!set && reportId == ovg::kStatusReportId && ok && (bytes[0] | bytes[1]) != 0) {
      full = true;  // the gauge refused something
    }
    if (full || small) Save(unit, full);
  }

  void Save(Unit& unit, bool withContents) {
    SimulatedGauge& g = *unit.gauge;
    const auto& records = g.Records();
    if (!records.empty()) {
      std::string lines;
      for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        lines += r.set ? "set " : "get ";
        lines += std::to_string(r.reportId) + " ";
        lines += Hex(r.bytes.data(), r.bytes.size() < 16 ? r.bytes.size() : 16);
        lines += r.ok ? " ok\n" : " fail\n";
      }
      AppendFile(e2e::StatePath(root_, unit.serial, "log"), lines);
      // Logged records go: a program left running for days would otherwise
      // carry every report it ever sent in its stand-in.
      unit.reportsSeen += records.size();
      g.ClearRecords();
    }
    std::string info;
    auto put = [&info](const std::string& key, const std::string& value) { info += key + "=" + value + "\n"; };
    put("serial", unit.serial);
    put("instance", std::to_string(unit.instance));
    put("present", g.Present() ? "1" : "0");
    put("restarts", std::to_string(g.Restarts()));
    put("bios_installed", g.BiosInstalled() ? "1" : "0");
    put("database_installed", g.DatabaseInstalled() ? "1" : "0");
    const auto bios = g.Bios();
    put("bios_version", g.BiosInstalled() ? VersionText(bios[12], bios[13]) : "none");
    const auto flash = g.DataFlash();
    put("database_version", g.DatabaseInstalled() ? VersionText(flash[4], flash[5]) : "none");
    put("boot_version", VersionText(g.InfoBlock()[32], g.InfoBlock()[33]));
    static const char* clockNames[8] = {"second", "minute", "hour", "day", "field4", "field5", "month", "year"};
    for (std::size_t i = 0; i < 8; ++i) {
      const auto field = g.ClockField(i);
      put(std::string("clock_") + clockNames[i], field ? std::to_string(*field) : "-");
    }
    const auto contrast = g.DisplayContrast();
    put("contrast", contrast ? std::to_string(*contrast) : "-");
    const auto contrastArgument = g.DisplayContrastArgument();
    put("contrast_argument", contrastArgument ? std::to_string(*contrastArgument) : "-");
    const auto stored = g.StoredContrast();
    put("stored_contrast", stored ? std::to_string(*stored) : "-");
    put("updates_ended", std::to_string(g.UpdateRunsEnded()));
    put("reports", std::to_string(unit.reportsSeen));
    if (withContents) {
      e2e::WriteFileAtomically(e2e::StatePath(root_, unit.serial, "bios"), bios.data(), bios.size());
      e2e::WriteFileAtomically(e2e::StatePath(root_, unit.serial, "flash"), flash.data(), flash.size());
    }
    e2e::WriteFileAtomically(e2e::StatePath(root_, unit.serial, "info"), info.data(), info.size());
  }

  void SaveAll() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (auto& [serial, unit] : units_) Save(*unit, true);
  }

 private:
  unsigned InstanceOf(HANDLE handle) {
    char path[MAX_PATH * 2];
    const DWORD n = GetFinalPathNameByHandleA(handle, path, sizeof path, FILE_NAME_NORMALIZED);
    if (n == 0 || n >= sizeof path) return 0;
    std::string full(path, n);
    const auto slash = full.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash);
    if (folder.size() < 6 || _stricmp(folder.c_str() + folder.size() - 6, "\\nodes") != 0) return 0;
    return e2e::InstanceOfFileName(name, "hid");
  }

  bool Reload(unsigned instance, Device& device) {
    std::string text;
    if (!e2e::ReadWholeFile(e2e::GaugeFilePath(root_, instance), text)) return false;
    try {
      device.file = ovg::ParseGaugeDescription(text);
    } catch (const std::exception& error) {
      OutputDebugStringA(error.what());
      return false;
    }
    // A gauge without a serial number is kept by its instance number instead;
    // one back from its restart is the gauge it was.
    if (!device.file.serial) device.file.serial = kDefaultSerial;
    const std::string serial =
        device.file.serial->empty() ? "no-serial-" + std::to_string(instance) : *device.file.serial;
    const auto back = returning_.find(instance);
    const bool returning = back != returning_.end();
    Unit& unit = returning ? *back->second : UnitFor(serial, device.file);
    if (returning) returning_.erase(back);
    unit.instance = instance;
    // Written again: the device was plugged in (again) or its faults changed.
    if (!unit.gauge->Present()) unit.gauge->Reconnect();
    // Without a restart line the gauge stays on the bus after an update.
    if (const auto restart = device.file.RestartOr(std::nullopt)) {
      unit.gauge->PlannedRestart() = *restart;
      unit.gauge->OnRestart = [this, &unit] { BeginRestart(unit); };
    } else {
      unit.gauge->OnRestart = nullptr;
    }
    // A gauge back from a restart or a power cut keeps the faults it has
    // left; the test's own writes arm them afresh.
    if (!returning) {
      device.file.ArmFaults(*unit.gauge);
      unit.delays = ovg::ReportDelays(device.file.delays);
    }
    unit.powerBack = device.file.powerBack;
    device.unit = &unit;
    Save(unit, false);
    return true;
  }

  Unit& UnitFor(const std::string& serial, const ovg::GaugeDescription& file) {
    const std::string key = FileKey(serial);
    auto found = units_.find(key);
    if (found != units_.end()) return *found->second;
    auto unit = std::make_unique<Unit>();
    unit->serial = key;
    unit->gauge = std::make_unique<SimulatedGauge>(ovg::WidenText(*file.serial));
    SimulatedGauge& g = *unit->gauge;
    file.Prepare(g, Carried(ovg::CarriedImage::Bios), Carried(ovg::CarriedImage::Flash));
    CarryOver(key, g);
    Unit* raw = unit.get();
    // A gauge that vanishes leaves the bus: its file goes, so the next scan
    // no longer lists it.
    g.OnVanish = [this, raw] {
      DeleteFileA(e2e::GaugeFilePath(root_, raw->instance).c_str());
      Save(*raw, true);
    };
    // Without power it leaves the bus as a vanished gauge does, and comes
    // back with the power as a new device.
    g.OnPowerCut = [this, raw] {
      std::string text;
      const std::string path = e2e::GaugeFilePath(root_, raw->instance);
      e2e::ReadWholeFile(path, text);
      DeleteFileA(path.c_str());
      Save(*raw, true);
      OnThread(&Farm::PowerBack, *raw, std::move(text));
    };
    Save(*raw, true);
    return *units_.emplace(key, std::move(unit)).first->second;
  }

  // A gauge whose serial number has a .carry file in the state folder is the
  // gauge an earlier program of the farm left: its flash as that program last
  // saw it (its state files), its RAM lost, as after a time without power.
  void CarryOver(const std::string& key, SimulatedGauge& g) {
    std::string marker, info, bios, flash;
    if (!e2e::ReadWholeFile(e2e::StatePath(root_, key, "carry"), marker) ||
        !e2e::ReadWholeFile(e2e::StatePath(root_, key, "info"), info) ||
        !e2e::ReadWholeFile(e2e::StatePath(root_, key, "bios"), bios) ||
        !e2e::ReadWholeFile(e2e::StatePath(root_, key, "flash"), flash)) {
      return;
    }
    auto installed = [&info](const std::string& name) { return info.find("\n" + name + "=1\n") != std::string::npos; };
    const auto* biosBytes = reinterpret_cast<const std::uint8_t*>(bios.data());
    const auto* flashBytes = reinterpret_cast<const std::uint8_t*>(flash.data());
    g.RestoreFlash({biosBytes, bios.size()}, installed("bios_installed"), {flashBytes, flash.size()},
                   installed("database_installed"));
  }

  // The gauge has answered the closing command: from a thread of its own,
  // it leaves the bus and comes back as its plan says.
  void BeginRestart(Unit& unit) {
    OnThread([](Farm& farm, Unit& u, std::string) { farm.Restart(u); }, unit, std::string());
  }

  // Runs step(farm, unit, text) on a thread of its own.
  using Step = void (*)(Farm&, Unit&, std::string);
  void OnThread(Step step, Unit& unit, std::string text) {
    struct Job {
      Step step;
      Farm* farm;
      Unit* unit;
      std::string text;
    };
    auto* job = new Job{step, this, &unit, std::move(text)};
    const HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
          std::unique_ptr<Job> j(static_cast<Job*>(param));
          j->step(*j->farm, *j->unit, std::move(j->text));
          return 0;
        },
        job, 0, nullptr);
    if (thread == nullptr) delete job;
    else CloseHandle(thread);
  }

  // The power is back after the gauge's time without it: the same gauge is
  // plugged in again as a new device, from the file it was plugged with.
  static void PowerBack(Farm& farm, Unit& unit, std::string text) {
    AnnounceDeviceChange();
    Sleep(static_cast<DWORD>(unit.powerBack.count()));
    {
      std::lock_guard<std::recursive_mutex> guard(farm.lock);
      unit.gauge->RestorePower();
      farm.Save(unit, true);
      const unsigned instance = unit.instance + 100;
      farm.returning_[instance] = &unit;
      e2e::WriteFileAtomically(e2e::GaugeFilePath(farm.root_, instance), text.data(), text.size());
    }
    AnnounceDeviceChange();
  }

  void Restart(Unit& unit) {
    const ovg::RestartPlan plan = unit.gauge->PlannedRestart();
    Sleep(static_cast<DWORD>(plan.leaveAfter.count()));
    std::string text;
    {
      std::lock_guard<std::recursive_mutex> guard(lock);
      const std::string file = e2e::GaugeFilePath(root_, unit.instance);
      e2e::ReadWholeFile(file, text);
      DeleteFileA(file.c_str());
    }
    AnnounceDeviceChange();
    Sleep(static_cast<DWORD>(plan.returnAfter.count()));
    {
      std::lock_guard<std::recursive_mutex> guard(lock);
      const bool back = unit.gauge->FinishRestart();
      Save(unit, true);
      if (!back) return;
      const unsigned instance = unit.instance + 100;
      returning_[instance] = &unit;
      // Under the serial number it is back with (the last said counts).
      const std::string serial = ovg::NarrowText(unit.gauge->SerialNumber());
      text += serial.empty() ? "\nno-serial\n" : "\nserial " + serial + "\n";
      e2e::WriteFileAtomically(e2e::GaugeFilePath(root_, instance), text.data(), text.size());
    }
    AnnounceDeviceChange();
  }

  static void AnnounceDeviceChange() {
    PostMessageA(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  }

  const std::vector<std::uint8_t>& Carried(ovg::CarriedImage which) {
    auto& bytes = which == ovg::CarriedImage::Bios ? bios_ : flash_;
    if (bytes.empty()) bytes = CarriedBytes(which);
    return bytes;
  }

  static void AppendFile(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }

  std::string root_ = [] {
    std::string root = e2e::FarmRoot();
    e2e::EnsureFarmFolders(root);
    return root;
  }();
  std::map<unsigned, Device> devices_;
  std::map<std::string, std::unique_ptr<Unit>> units_;
  std::map<unsigned, Unit*> returning_;  // devices that are gauges back from their restart
  std::vector<std::uint8_t> bios_, flash_;
};

Farm& TheFarm() {
  static Farm* farm = new Farm;  // never destroyed: DLL detach still saves through it
  return *farm;
}

// Holds the report back as long as a stall or withhold line says, with the
// gauge's .stall file present meanwhile; false when it is withheld.
bool HoldBack(Farm& farm, Unit& unit, bool set, std::uint8_t reportId) {
  const auto kind = ovg::KindOfReport(set, reportId);
  const auto delay = kind ? unit.delays.Next(*kind) : std::nullopt;
  if (!delay) return true;
  // What the gauge holds is on file while the report is held back: a test
  // may end the program meanwhile.
  farm.Save(unit, true);
  const std::string marker = e2e::StatePath(farm.Root(), unit.serial, "stall");
  e2e::WriteFileAtomically(marker, delay->withhold ? "withhold" : "stall", delay->withhold ? 8 : 5);
  Sleep(static_cast<DWORD>(delay->time.count()));
  DeleteFileA(marker.c_str());
  return !delay->withhold;
}

bool Exchange(HANDLE handle, void* buffer, ULONG length, bool set) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  Device* device = farm.DeviceOf(handle);
  if (device == nullptr) return false;
  if (buffer == nullptr || length == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Unit& unit = *device->unit;
  // A real device takes its time over each report; the window's progress
  // is only visible when the run does too.
  if (device->file.latency.count() > 0) Sleep(static_cast<DWORD>(device->file.latency.count()));
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  const std::uint8_t reportId = bytes[0];
  if (!HoldBack(farm, unit, set, reportId)) {
    // Withheld: the system's timeout ends the request; the gauge never saw it.
    SetLastError(ERROR_SEM_TIMEOUT);
    return false;
  }
  const auto length32 = static_cast<std::int32_t>(length);
  const bool ok = set ? unit.gauge->SetFeature(buffer, length32) : unit.gauge->GetFeature(buffer, length32);
  farm.AfterReport(unit, set, reportId, bytes, ok);
  if (!ok) SetLastError(ERROR_GEN_FAILURE);
  return ok;
}

// Copies a string into a caller's buffer of size bytes, with a terminator
// when it fits; fails when not even the characters fit.
bool PutString(const std::u16string& text, void* buffer, ULONG size) {
  if (buffer == nullptr || size < text.size() * 2) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::memcpy(buffer, text.data(), text.size() * 2);
  if (size >= (text.size() + 1) * 2) std::memset(static_cast<char*>(buffer) + text.size() * 2, 0, 2);
  return true;
}

}  // namespace

extern "C" {

__declspec(dllexport) void WINAPI HidD_GetHidGuid(GUID* guid) {
  if (guid != nullptr) *guid = kHidGuid;
}

__declspec(dllexport) BOOLEAN WINAPI HidD_GetAttributes(HANDLE handle, Attributes* attributes) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  Device* device = farm.DeviceOf(handle);
  if (device == nullptr || attributes == nullptr) return FALSE;
  attributes->Size = sizeof(Attributes);
  attributes->VendorID = device->file.vendorId;
  attributes->ProductID = device->file.productId;
  attributes->VersionNumber = device->file.versionNumber;
  return TRUE;
}

__declspec(dllexport) BOOLEAN WINAPI HidD_GetFeature(HANDLE handle, void* buffer, ULONG length) {
  return Exchange(handle, buffer, length, false);
}
__declspec(dllexport) BOOLEAN WINAPI HidD_SetFeature(HANDLE handle, void* buffer, ULONG length) {
  return Exchange(handle, buffer, length, true);
}

__declspec(dllexport) BOOLEAN WINAPI HidD_GetSerialNumberString(HANDLE handle, void* buffer, ULONG size) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  Device* device = farm.DeviceOf(handle);
  if (device == nullptr) return FALSE;
  if (device->file.serial->empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the device has no serial-number string
    return FALSE;
  }
  return PutString(ovg::WidenText(*device->file.serial), buffer, size);
}

// String 0 is the list of language IDs: US English only.
__declspec(dllexport) BOOLEAN WINAPI HidD_GetIndexedString(HANDLE handle, ULONG index, void* buffer, ULONG size) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  if (farm.DeviceOf(handle) == nullptr) return FALSE;
  if (index != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return PutString(u"\x0409", buffer, size);
}

__declspec(dllexport) BOOLEAN WINAPI HidD_GetManufacturerString(HANDLE handle, void* buffer, ULONG size) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  if (farm.DeviceOf(handle) == nullptr) return FALSE;
  return PutString(u"Orvane", buffer, size);
}
__declspec(dllexport) BOOLEAN WINAPI HidD_GetProductString(HANDLE handle, void* buffer, ULONG size) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  if (farm.DeviceOf(handle) == nullptr) return FALSE;
  return PutString(u"Orvane-Gauge", buffer, size);
}

__declspec(dllexport) BOOLEAN WINAPI HidD_GetPreparsedData(HANDLE handle, void** preparsed) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  if (preparsed == nullptr || farm.DeviceOf(handle) == nullptr) return FALSE;
  *preparsed = new Preparsed;
  return TRUE;
}
__declspec(dllexport) BOOLEAN WINAPI HidD_FreePreparsedData(void* preparsed) {
  auto* p = static_cast<Preparsed*>(preparsed);
  if (p == nullptr || p->magic != kPreparsedMagic) return FALSE;
  p->magic = 0;
  delete p;
  return TRUE;
}

// The gauge has feature reports only: no input or output reports.
__declspec(dllexport) LONG WINAPI HidP_GetCaps(void* preparsed, Caps* caps) {
  auto* p = static_cast<Preparsed*>(preparsed);
  if (p == nullptr || p->magic != kPreparsedMagic || caps == nullptr) return kHidpStatusInvalidPreparsedData;
  std::memset(caps, 0, sizeof *caps);
  caps->UsagePage = 0xFF00;
  caps->Usage = 1;
  caps->FeatureReportByteLength = p->featureLength;
  caps->NumberLinkCollectionNodes = 1;
  return kHidpStatusSuccess;
}

__declspec(dllexport) BOOLEAN WINAPI HidD_GetNumInputBuffers(HANDLE handle, ULONG* count) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  if (count == nullptr || farm.DeviceOf(handle) == nullptr) return FALSE;
  *count = 32;
  return TRUE;
}
__declspec(dllexport) BOOLEAN WINAPI HidD_SetNumInputBuffers(HANDLE handle, ULONG count) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  if (farm.DeviceOf(handle) == nullptr) return FALSE;
  if (count < 2 || count > 512) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
__declspec(dllexport) BOOLEAN WINAPI HidD_FlushQueue(HANDLE handle) {
  Farm& farm = TheFarm();
  std::lock_guard<std::recursive_mutex> guard(farm.lock);
  return farm.DeviceOf(handle) != nullptr;
}

__declspec(dllexport) BOOLEAN WINAPI HidD_GetInputReport(HANDLE, void*, ULONG) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
__declspec(dllexport) BOOLEAN WINAPI HidD_SetOutputReport(HANDLE, void*, ULONG) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) TheFarm().SaveAll();
  return TRUE;
}

}  // extern "C"
