// ovg_virtual_gauge: a simulated gauge plugged into the running kernel
// through /dev/uhid, so that programs reach it through a real /dev/hidrawN
// node, the kernel's HID core and udev, exactly as they reach a USB gauge.
//
//   ovg_virtual_gauge [--serial S] [--state needs-update|up-to-date|no-bios]
//                     [--refuse C[,V16[,V32]][@N]] [--fail-command C[,V16[,V32]][@N]]
//                     [--fail-report KIND[@N]] [--vanish-command C[,V16[,V32]][@N]]
//                     [--withhold-get N] [--restart-after MS]
//                     [--restart-fault never|old-versions|no-serial] [--log FILE] [--dump DIR]
//                     [--transport uhid|usb]
//
// --transport usb plugs it as a USB device through the USB gadget stack
// (UsbGadgetDevice.h) instead of /dev/uhid.
//
// KIND is command, data-write, data-read or status-read. --vanish-command
// pulls the device out (UHID_DESTROY) at that command; SIGUSR1 plugs it in
// again (the gauge keeps its flash, as after a power cycle).
// Like the device, the gauge restarts after the closing command 1/5 (the
// simulated gauge's restart plan): it answers nothing more, leaves the bus
// 50 ms later and comes back --restart-after MS after that (1500 unless told)
// as a new device with the same serial number, reporting what it now holds.
// --restart-fault never stays away; old-versions comes back reporting what it
// held before the update (the new images did not take); no-serial comes back
// without its serial number. --withhold-get N leaves the N-th GetFeature request unanswered, as a stalled gauge would,
// and answers the later ones. SIGUSR2 writes what the gauge holds into DIR
// (bios.bin, flash.bin, state.txt); SIGTERM does the same, then unplugs and
// ends. Every request is noted in the log with the time since boot.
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
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeProtocol.h"
#include "base/Text.h"
#include "app/GaugeIdentity.h"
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
  std::string serial = "OVG-VM-0001";
  std::string state = "needs-update";
  std::vector<std::pair<CommandMatch, int>> refuse, failCommand, vanishCommand;
  std::vector<std::pair<ReportKind, int>> failReport;
  int withholdGet = 0;
  int restartAfterMs = 1500;
  RestartFault restartFault = RestartFault::None;
  std::string logPath;
  std::string dumpDir;
  std::string transport = "uhid";
};

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "ovg_virtual_gauge: %s\n", why.c_str());
  std::exit(2);
}

std::uint32_t Number(const std::string& text) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0') Usage("not a number: " + text);
  return static_cast<std::uint32_t>(value);
}

// "C[,V16[,V32]][@N]"
std::pair<CommandMatch, int> ParseCommand(const std::string& text) {
  std::string body = text;
  int nth = 1;
  if (auto at = body.find('@'); at != std::string::npos) {
    nth = static_cast<int>(Number(body.substr(at + 1)));
    body.resize(at);
  }
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    auto comma = body.find(',', start);
    parts.push_back(body.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  CommandMatch match;
  match.code = static_cast<std::uint8_t>(Number(parts[0]));
  if (parts.size() > 1) match.value16 = static_cast<std::uint16_t>(Number(parts[1]));
  if (parts.size() > 2) match.value32 = Number(parts[2]);
  return {match, nth};
}

std::pair<ReportKind, int> ParseReport(const std::string& text) {
  std::string kind = text.substr(0, text.find('@'));
  int nth = text.find('@') == std::string::npos ? 1 : static_cast<int>(Number(text.substr(text.find('@') + 1)));
  if (kind == "command") return {ReportKind::Command, nth};
  if (kind == "data-write") return {ReportKind::DataWrite, nth};
  if (kind == "data-read") return {ReportKind::DataRead, nth};
  if (kind == "status-read") return {ReportKind::StatusRead, nth};
  Usage("unknown report kind: " + kind);
}

RestartFault ParseRestartFault(const std::string& text) {
  if (text == "never") return RestartFault::NeverReturns;
  if (text == "old-versions") return RestartFault::KeepsOldVersions;
  if (text == "no-serial") return RestartFault::LosesSerial;
  Usage("unknown restart fault: " + text);
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--serial") options.serial = value();
    else if (arg == "--state") options.state = value();
    else if (arg == "--refuse") options.refuse.push_back(ParseCommand(value()));
    else if (arg == "--fail-command") options.failCommand.push_back(ParseCommand(value()));
    else if (arg == "--vanish-command") options.vanishCommand.push_back(ParseCommand(value()));
    else if (arg == "--fail-report") options.failReport.push_back(ParseReport(value()));
    else if (arg == "--withhold-get") options.withholdGet = static_cast<int>(Number(value()));
    else if (arg == "--restart-after") options.restartAfterMs = static_cast<int>(Number(value()));
    else if (arg == "--restart-fault") options.restartFault = ParseRestartFault(value());
    else if (arg == "--log") options.logPath = value();
    else if (arg == "--dump") options.dumpDir = value();
    else if (arg == "--transport") options.transport = value();
    else Usage("unknown option " + arg);
  }
  if (options.state != "needs-update" && options.state != "up-to-date" && options.state != "no-bios") {
    Usage("unknown state " + options.state);
  }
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
  SimulatedGauge gauge(WidenText(options.serial));
  if (options.state == "up-to-date") {
    SimulatedGauge::MakeUpToDate(gauge, CarriedImageBytes(CarriedImage::Bios), CarriedImageBytes(CarriedImage::Flash));
  } else if (options.state == "no-bios") {
    SimulatedGauge::MakeWithoutBios(gauge, CarriedImageBytes(CarriedImage::Flash));
  } else {
    SimulatedGauge::MakeNeedingBothImages(gauge);
  }
  for (const auto& [match, nth] : options.refuse) gauge.RefuseCommand(match, SimulatedGauge::kRefused, nth);
  for (const auto& [match, nth] : options.failCommand) gauge.FailCommand(match, nth);
  for (const auto& [match, nth] : options.vanishCommand) gauge.VanishAtCommand(match, nth);
  for (const auto& [kind, nth] : options.failReport) gauge.FailReport(kind, nth);
  bool vanished = false;
  gauge.OnVanish = [&] { vanished = true; };
  gauge.PlannedRestart().returnAfter = std::chrono::milliseconds(options.restartAfterMs);
  gauge.PlannedRestart().fault = options.restartFault;
  RestartSchedule restart(gauge.PlannedRestart());
  gauge.OnRestart = [&] { restart.Begin(); };

  Log log(options.logPath);
  UhidIdentity identity{"Orvane-Gauge (virtual)", options.serial, BUS_USB, ovg::gauge::kVendorId,
                        ovg::gauge::kProductId, 0x0100};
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

  int getRequests = 0;
  for (;;) {
    pollfd fds[2] = {{device.Fd(), POLLIN, 0}, {signalFd, POLLIN, 0}};
    if (poll(fds, 2, restart.PollTimeout()) < 0) continue;
    if (restart.LeaveDue()) {
      if (device.Created()) device.Destroy();
      log.Line("restarting");
    }
    if (restart.ReturnDue()) {
      if (gauge.FinishRestart()) {
        identity.uniq = NarrowText(gauge.SerialNumber());
        device.Create(identity, kReportDescriptor);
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
    if (event.type == UHID_GET_REPORT) {
      const auto& req = event.u.get_report;
      ++getRequests;
      if (getRequests == options.withholdGet) {
        log.Line("withheld get %u", req.rnum);
        continue;
      }
      std::array<std::uint8_t, kDataReportLength> buffer{};
      buffer[0] = req.rnum;
      std::int32_t length = req.rnum == kDataReportId     ? kDataReportLength
                            : req.rnum == kStatusReportId ? kStatusReportLength
                                                          : 0;
      const bool ok = req.rtype == UHID_FEATURE_REPORT && length > 0 && gauge.GetFeature(buffer.data(), length);
      log.Line("get %u %s", req.rnum, ok ? "ok" : "fail");
      device.ReplyGet(req.id, ok ? 0 : EIO, std::span(buffer.data(), ok ? static_cast<std::size_t>(length) : 0));
    } else if (event.type == UHID_SET_REPORT) {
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
    } else {
      continue;
    }
    if (vanished && device.Created()) {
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
