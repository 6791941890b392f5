// ovg_virtual_gauge: a simulated gauge plugged into the running kernel
// through /dev/uhid, so that programs reach it through a real /dev/hidrawN
// node, the kernel's HID core and udev, exactly as they reach a USB gauge.
//
//   ovg_virtual_gauge [--log FILE] [--dump DIR] [--transport uhid|usb] [DESCRIPTION...]
//
// --transport usb plugs it as a USB device through the USB gadget stack
// (UsbGadgetDevice.h) instead of /dev/uhid.
//
// DESCRIPTION is the gauge in the language of every fake gauge
// (docs/fake-gauges.md); several arguments are read as lines of one text, so
// a word it cannot take is named by argument (line) and column. Unless told
// otherwise the gauge is OVG-VM-0001 and needs an update.
// A vanishing gauge is pulled out (UHID_DESTROY); SIGUSR1 plugs it in again
// (the gauge keeps its flash, as after a power cycle).
// Like the device, the gauge restarts after the closing command 1/5 (the
// simulated gauge's restart plan): it answers nothing more, leaves the bus
// 50 ms later and comes back 1500 ms after that (unless the description's
// restart line says otherwise) as a new device with the same serial number,
// reporting what it now holds; it does so too when nobody reads the status
// after the closing command (its host killed), once 2 s have passed without a
// report. A stalled report is answered late; a withheld
// one is never answered, and the kernel gives up on it after its own
// time-out. A gauge whose power is cut leaves the bus and comes back as a
// new device when the power is back (power-back MS, 1 s unless told), with
// what its flash holds. SIGUSR2 writes what the gauge holds into DIR (bios.bin,
// flash.bin, state.txt); SIGTERM does the same, then unplugs and ends. Every
// request is noted in the log with the time since boot.
#include <poll.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <linux/input.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeProtocol.h"
#include "base/Text.h"
#include "app/GaugeIdentity.h"
#include "sim/GaugeDescription.h"
#include "sim/SimulatedGauge.h"
#include "tests/vm/UhidDevice.h"
#include "tests/vm/UsbGadgetDevice.h"

namespace ovg::vm {
namespace {

// Vendor-defined feature reports only: 1 (1024 data bytes), 2 (7, a command)
// and 3 (4, the status), each byte 0 to 255.
constexpr std::uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page (vendor 0xFF00)
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8
    0x85, 0x01,        //   report ID 1
    0x96, 0x00, 0x04,  //   report count 1024
    0x09, 0x01,        //   usage 1
    0xB1, 0x02,        //   feature (data, variable, absolute)
    0x85, 0x02,        //   report ID 2
    0x95, 0x07,        //   report count 7
    0x09, 0x02,        //   usage 2
    0xB1, 0x02,        //   feature
    0x85, 0x03,        //   report ID 3
    0x95, 0x04,        //   report count 4
    0x09, 0x03,        //   usage 3
    0xB1, 0x02,        //   feature
    0xC0,              // end collection
};

struct Options {
  GaugeDescription gauge;
  std::string logPath;
  std::string dumpDir;
  std::string transport = "uhid";
};

constexpr char kDefaultSerial[] = "OVG-VM-0001";
constexpr std::chrono::milliseconds kDefaultReturnAfter{1500};

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "ovg_virtual_gauge: %s\n", why.c_str());
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options options;
  std::string description;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--log") {
      options.logPath = value();
    } else if (arg == "--dump") {
      options.dumpDir = value();
    } else if (arg == "--transport") {
      options.transport = value();
    } else if (arg.starts_with("--")) {
      Usage("unknown option " + arg);
    } else {
      // One line per argument, so a place in the text names the argument.
      description += arg + "\n";
    }
  }
  try {
    options.gauge = ParseGaugeDescription(description);
  } catch (const GaugeDescriptionError& error) {
    Usage("gauge description: " + std::string(error.what()));
  }
  if (!options.gauge.serial) options.gauge.serial = kDefaultSerial;
  if (options.transport != "uhid" && options.transport != "usb") Usage("unknown transport " + options.transport);
  return options;
}

double SecondsSinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class Log {
 public:
  explicit Log(const std::string& path) : file_(path.empty() ? nullptr : std::fopen(path.c_str(), "a")) {
    if (!path.empty() && file_ == nullptr) Usage("cannot write the log " + path);
  }
  ~Log() {
    if (file_) std::fclose(file_);
  }
  template <class... Args>
  void Line(const char* format, Args... args) {
    if (!file_) return;
    std::fprintf(file_, "%.3f ", SecondsSinceBoot());
    if constexpr (sizeof...(args) == 0) {
      std::fputs(format, file_);
    } else {
      std::fprintf(file_, format, args...);
    }
    std::fputc('\n', file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <class T>
std::string OrUnset(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "unset";
}

void Dump(const SimulatedGauge& gauge, const std::string& dir) {
  if (dir.empty()) return;
  std::filesystem::create_directories(dir);
  WriteBytes(std::filesystem::path(dir) / "bios.bin", gauge.Bios());
  WriteBytes(std::filesystem::path(dir) / "flash.bin", gauge.DataFlash());
  std::ofstream state(std::filesystem::path(dir) / "state.txt", std::ios::trunc);
  state << "bios-installed " << gauge.BiosInstalled() << "\n"
        << "database-installed " << gauge.DatabaseInstalled() << "\n";
  for (std::size_t index : {0u, 1u, 2u, 3u, 6u, 7u}) {
    state << "clock-" << index << " " << OrUnset(gauge.ClockField(index)) << "\n";
  }
  state << "display-contrast " << OrUnset(gauge.DisplayContrast()) << "\n"
        << "display-contrast-argument " << OrUnset(gauge.DisplayContrastArgument()) << "\n"
        << "stored-contrast " << OrUnset(gauge.StoredContrast()) << "\n"
        << "update-runs-ended " << gauge.UpdateRunsEnded() << "\n";
}

using Clock = std::chrono::steady_clock;
// How long the gauge waits without a report before it lets time pass, and
// how often it looks.
constexpr auto kIdleBeforeRestart = std::chrono::seconds(2);
constexpr int kIdleTick = 500;

// The gauge's restart on the bus: when the device leaves it and when it comes
// back, as the gauge's restart plan says.
class RestartSchedule {
 public:
  explicit RestartSchedule(const RestartPlan& plan) : plan_(plan) {}
  void Begin() { leaveAt_ = Clock::now() + plan_.leaveAfter; }
  // Milliseconds until the next step, -1 when none is due.
  int PollTimeout() const {
    const auto next = leaveAt_ ? leaveAt_ : returnAt_;
    if (!next) return -1;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, ms + 1));
  }
  bool LeaveDue() {
    if (!leaveAt_ || Clock::now() < *leaveAt_) return false;
    leaveAt_.reset();
    returnAt_ = Clock::now() + plan_.returnAfter;
    return true;
  }
  bool ReturnDue() {
    if (!returnAt_ || Clock::now() < *returnAt_) return false;
    returnAt_.reset();
    return true;
  }

 private:
  const RestartPlan& plan_;
  std::optional<Clock::time_point> leaveAt_, returnAt_;
};

int Run(const Options& options) {
  const GaugeDescription& description = options.gauge;
  SimulatedGauge gauge(WidenText(*description.serial));
  description.Prepare(gauge, CarriedImageBytes(CarriedImage::Bios), CarriedImageBytes(CarriedImage::Flash));
  description.ArmFaults(gauge);
  ReportDelays delays(description.delays);
  bool vanished = false;
  gauge.OnVanish = [&] { vanished = true; };
  // Without power the device leaves the bus (UHID_DESTROY) and is made again
  // when the power is back.
  std::optional<Clock::time_point> powerBackAt;
  auto lastReportAt = Clock::now();
  gauge.OnPowerCut = [&] { powerBackAt = Clock::now() + description.powerBack; };
  RestartPlan transportRestart;
  transportRestart.returnAfter = kDefaultReturnAfter;
  const std::optional<RestartPlan> restartPlan = description.RestartOr(transportRestart);
  if (restartPlan) gauge.PlannedRestart() = *restartPlan;
  RestartSchedule restart(gauge.PlannedRestart());
  if (restartPlan) gauge.OnRestart = [&] { restart.Begin(); };

  Log log(options.logPath);
  UhidIdentity identity{"Orvane-Gauge (virtual)", *description.serial, BUS_USB, description.vendorId,
                        description.productId, description.versionNumber};
  std::unique_ptr<HidTransport> transport;
  if (options.transport == "usb") {
    transport = std::make_unique<UsbGadgetDevice>("ovg" + std::to_string(getpid()));
  } else {
    transport = std::make_unique<UhidDevice>();
  }
  HidTransport& device = *transport;
  device.Create(identity, kReportDescriptor);
  log.Line("plugged");

  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) sigaddset(&signals, s);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signalFd < 0) throw std::runtime_error("signalfd failed");

  for (;;) {
    pollfd fds[2] = {{device.Fd(), POLLIN, 0}, {signalFd, POLLIN, 0}};
    int timeout = restart.PollTimeout();
    if (powerBackAt) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*powerBackAt - Clock::now()).count();
      const int powerMs = static_cast<int>(std::max<long long>(0, ms + 1));
      timeout = timeout < 0 ? powerMs : std::min(timeout, powerMs);
    }
    // A gauge left alone restarts on its own after the closing command even
    // when nobody reads the status after it (its host was killed): time is
    // let pass once no report has come for a while.
    timeout = timeout < 0 ? kIdleTick : std::min(timeout, kIdleTick);
    if (poll(fds, 2, timeout) < 0) continue;
    if (device.Created() && Clock::now() - lastReportAt >= kIdleBeforeRestart) gauge.LetTimePass();
    if (powerBackAt && Clock::now() >= *powerBackAt) {
      powerBackAt.reset();
      gauge.RestorePower();
      vanished = false;
      if (!device.Created()) device.Create(identity, kReportDescriptor);
      log.Line("plugged with the power back");
    }
    if (restart.LeaveDue()) {
      if (device.Created()) device.Destroy();
      log.Line("restarting");
    }
    if (restart.ReturnDue()) {
      if (gauge.FinishRestart()) {
        identity.uniq = NarrowText(gauge.SerialNumber());
        if (!device.Created()) device.Create(identity, kReportDescriptor);
        log.Line("plugged after the restart");
      } else {
        log.Line("stays off the bus after the restart");
      }
    }
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signalFd, &info, sizeof info) != sizeof info) continue;
      if (info.ssi_signo == SIGUSR2) {
        Dump(gauge, options.dumpDir);
        log.Line("dumped");
      } else if (info.ssi_signo == SIGUSR1) {
        if (!device.Created()) {
          gauge.Reconnect();
          vanished = false;
          device.Create(identity, kReportDescriptor);
          log.Line("plugged");
        }
      } else {
        Dump(gauge, options.dumpDir);
        log.Line("ended");
        return 0;
      }
    }
    if (!(fds[0].revents & POLLIN)) continue;
    uhid_event event{};
    if (!device.Read(event)) continue;
    // A request left over from before the device left the bus gets no
    // answer: the kernel takes none for a device it no longer has.
    if (!device.Created()) continue;
    const bool set = event.type == UHID_SET_REPORT;
    if (!set && event.type != UHID_GET_REPORT) continue;
    if (description.latency.count() > 0) std::this_thread::sleep_for(description.latency);
    const std::uint8_t reportId = set ? event.u.set_report.rnum : event.u.get_report.rnum;
    const auto kind = KindOfReport(set, reportId);
    if (const auto delay = kind ? delays.Next(*kind) : std::nullopt) {
      if (delay->withhold) {
        // Never answered: the kernel gives up after its own time-out.
        log.Line("withheld %s %u", set ? "set" : "get", reportId);
        continue;
      }
      log.Line("stalled %s %u for %lld ms", set ? "set" : "get", reportId,
               static_cast<long long>(delay->time.count()));
      std::this_thread::sleep_for(delay->time);
    }
    if (!set) {
      const auto& req = event.u.get_report;
      std::array<std::uint8_t, kDataReportLength> buffer{};
      buffer[0] = req.rnum;
      std::int32_t length = req.rnum == kDataReportId     ? kDataReportLength
                            : req.rnum == kStatusReportId ? kStatusReportLength
                                                          : 0;
      const bool ok = req.rtype == UHID_FEATURE_REPORT && length > 0 && gauge.GetFeature(buffer.data(), length);
      log.Line("get %u %s", req.rnum, ok ? "ok" : "fail");
      device.ReplyGet(req.id, ok ? 0 : EIO, std::span(buffer.data(), ok ? static_cast<std::size_t>(length) : 0));
    } else {
      auto& req = event.u.set_report;
      const bool ok = req.rtype == UHID_FEATURE_REPORT && req.size > 0 && req.data[0] == req.rnum &&
                      gauge.SetFeature(req.data, req.size);
      if (req.rnum == kCommandReportId && req.size == kCommandReportLength) {
        const std::uint8_t* b = req.data;
        log.Line("set 2 %s %u %u 0x%X", ok ? "ok" : "fail", b[1], b[2] | b[3] << 8,
                 static_cast<unsigned>(b[4] | b[5] << 8 | b[6] << 16 | static_cast<unsigned>(b[7]) << 24));
      } else {
        log.Line("set %u %s size %u", req.rnum, ok ? "ok" : "fail", req.size);
      }
      device.ReplySet(req.id, ok ? 0 : EIO);
    }
    lastReportAt = Clock::now();  // after a stall too: the answer is what the host waits on
    if (powerBackAt && device.Created()) {
      device.Destroy();
      log.Line("power cut");
    } else if (vanished && device.Created()) {
      device.Destroy();
      log.Line("vanished");
    }
  }
}

}  // namespace
}  // namespace ovg::vm

int main(int argc, char** argv) {
  try {
    return ovg::vm::Run(ovg::vm::Parse(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ovg_virtual_gauge: %s\n", error.what());
    return 1;
  }
}
