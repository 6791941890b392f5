// ovgauge.exe under Wine, as a new user would run it, over the stand-in HID
// and setup libraries and the device farm: it lists, identifies and updates
// gauges, one or every one at once, and refuses what it must.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "SameEverywhereGauge.h"
#include "app/CarriedImages.h"
#include "base/Sha256.h"
#include "cli/LogRecords.h"
#include "driver/Driver.h"
#include "farm/FarmLayout.h"
#include "support/CarriedFigures.h"
#include "support/Files.h"
#include "support/win32/StartProcess.h"

namespace ovg::e2e {
namespace {

struct ExeRun {
  DWORD status = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

using ovg::test::Lines;

// What the program wrote, with Windows' line ends made plain.
std::string ReadText(const std::string& path) {
  std::string text = ovg::test::ReadBytes(path);
  std::erase(text, '\r');
  return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OvgaugeExe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    root_ = std::string(temp) + "ovg-ovgauge-" + std::to_string(GetCurrentProcessId());
    // The stand-in inside each ovgauge.exe finds the farm by it.
    SetEnvironmentVariableA("OVGSIM_FARM", root_.c_str());
  }

  void SetUp() override {
    const char* program = std::getenv("OVG_E2E_OVGAUGE");
    ASSERT_NE(program, nullptr) << "OVG_E2E_OVGAUGE names ovgauge.exe";
    program_ = WindowsPath(program);
    farm_ = std::make_unique<FarmDriver>(root_);
  }

  // Starts ovgauge.exe with its output in two files; does not wait.
  PROCESS_INFORMATION Start(const std::string& args) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(OutFile().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(ErrFile().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::string command = "\"" + program_ + "\" " + args;
    PROCESS_INFORMATION process{};
    const bool started = test::StartProcess(nullptr, command, true, nullptr, startup, process);
    const DWORD error = GetLastError();
    CloseHandle(out);
    CloseHandle(err);
    EXPECT_TRUE(started) << command << " (error " << error << ")";
    return process;
  }

  ExeRun Finish(PROCESS_INFORMATION process, DWORD timeoutMs = 60000) {
    ExeRun run;
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, 5000);
      ADD_FAILURE() << "ovgauge.exe did not end in time";
    }
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    run.out = ReadText(OutFile());
    run.err = ReadText(ErrFile());
    return run;
  }

  ExeRun Run(const std::string& args) { return Finish(Start(args)); }

  std::string OutFile() const { return root_ + "\\ovgauge-out.txt"; }
  std::string ErrFile() const { return root_ + "\\ovgauge-err.txt"; }

  // A gauge as a real one is: it restarts after its update and is back a
  // moment later, when ovgauge checks what it holds.
  static std::string Gauge(const std::string& serial, const std::string& more = "") {
    return "serial " + serial + "\nneeds-update\nrestart 300\n" + more;
  }

  bool HoldsCarriedImages(const std::string& serial) const {
    const auto bios = CarriedImageBytes(CarriedImage::Bios);
    const auto flash = CarriedImageBytes(CarriedImage::Flash);
    const auto gaugeBios = farm_->Bios(serial);
    const auto gaugeFlash = farm_->Flash(serial);
    return gaugeBios.size() >= bios.size() && std::equal(bios.begin(), bios.end(), gaugeBios.begin()) &&
           gaugeFlash.size() >= flash.size() && std::equal(flash.begin(), flash.end(), gaugeFlash.begin());
  }

  static std::string root_;
  std::string program_;
  std::unique_ptr<FarmDriver> farm_;
};

std::string OvgaugeExe::root_;

TEST_F(OvgaugeExe, ListsIdentifiesAndUpdatesOneGauge) {
  farm_->Plug(1, Gauge("OVG-E2E-0001"));
  ExeRun run = Run("list");
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(run.out, "OVG-E2E-0001\n");

  run = Run("info");
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_TRUE(Contains(run.out, "Bios-Version: v1.4     (carried " + test::Carried().BiosLabel() + ")")) << run.out;
  EXPECT_TRUE(Contains(run.out, "An update writes: BIOS database")) << run.out;

  run = Run("update --no-clock");
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_TRUE(Contains(run.out, "Update complete.")) << run.out;
  EXPECT_TRUE(HoldsCarriedImages("OVG-E2E-0001"));
}

TEST_F(OvgaugeExe, UpdatesEveryGaugeAtOnceAndReportsTheOneThatRefused) {
  farm_->Plug(1, Gauge("OVG-E2E-0001"));
  farm_->Plug(2, Gauge("OVG-E2E-0002", "refuse 4 1 0x4400\n"));
  farm_->Plug(3, Gauge("OVG-E2E-0003"));
  const ExeRun run = Run("--json update --every");
  EXPECT_EQ(run.status, 1u) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  int ok = 0, refused = 0;
  for (const auto& line : lines) {
    ok += Contains(line, "\"result\": \"ok\"");
    refused += Contains(line, "\"serial\": \"OVG-E2E-0002\"") && Contains(line, "\"message\": \"Biosflash Program Error\"");
  }
  EXPECT_EQ(ok, 2) << run.out;
  EXPECT_EQ(refused, 1) << run.out;
  EXPECT_TRUE(Contains(run.err, "SERIAL")) << run.err;
  EXPECT_TRUE(HoldsCarriedImages("OVG-E2E-0001"));
  EXPECT_TRUE(HoldsCarriedImages("OVG-E2E-0003"));
  EXPECT_FALSE(HoldsCarriedImages("OVG-E2E-0002"));
}

// The service record as a Windows bench keeps it: the header written now,
// each line ended with CR LF, a record per gauge with its moment and its
// offset from UTC, the digests of the images written and the bench's name.
TEST_F(OvgaugeExe, LogAppendsARecordPerGaugeUnderTheCurrentHeader) {
  farm_->Plug(1, Gauge("OVG-E2E-0001"));
  farm_->Plug(2, Gauge("OVG-E2E-0002", "refuse 4 1 0x4400\n"));
  const std::string log = root_ + "\\bench.csv";
  DeleteFileA(log.c_str());
  ExeRun run = Run("update --every --no-clock --log \"" + log + "\"");
  EXPECT_EQ(run.status, 1u) << run.err;
  run = Run("info --serial OVG-E2E-0001 --log \"" + log + "\"");
  EXPECT_EQ(run.status, 0u) << run.err;

  const std::string bytes = ovg::test::ReadBytes(log);
  const auto lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 4u) << bytes;
  for (const auto& line : lines) EXPECT_EQ(line.back(), '\r') << "CR LF: " << line;
  EXPECT_EQ(test::CsvFields(lines[0].substr(0, lines[0].size() - 1)), test::CurrentHeader());
  const std::regex moment(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d,.*)");
  std::map<std::string, std::vector<std::string>> bySerialAndCommand;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string line = lines[i].substr(0, lines[i].size() - 1);  // without its CR
    EXPECT_TRUE(std::regex_match(line, moment)) << line;
    const auto fields = test::CsvFields(line);
    ASSERT_EQ(fields.size(), record::kHeaderCurrent.size()) << lines[i];
    bySerialAndCommand[fields[2] + " " + fields[1]] = fields;
  }
  const auto& updated = bySerialAndCommand["OVG-E2E-0001 update"];
  const auto& refused = bySerialAndCommand["OVG-E2E-0002 update"];
  const auto& identified = bySerialAndCommand["OVG-E2E-0001 info"];
  ASSERT_FALSE(updated.empty() || refused.empty() || identified.empty()) << bytes;
  // outcome, bios_sha256, database_sha256, bench, program
  EXPECT_EQ(updated[13], "updated");
  EXPECT_EQ(updated[14], Sha256Hex(CarriedImageBytes(CarriedImage::Bios)));
  EXPECT_EQ(updated[15], Sha256Hex(CarriedImageBytes(CarriedImage::Flash)));
  EXPECT_FALSE(updated[16].empty());
  EXPECT_EQ(updated[17], "ovgauge " + test::Carried().Title());
  EXPECT_EQ(refused[13], "failed");
  EXPECT_EQ(refused[14] + refused[15], "") << "nothing written, no digest";
  EXPECT_EQ(identified[13], "identified");
}

TEST_F(OvgaugeExe, RefusesWhatItMustWithOneLine) {
  ExeRun run = Run("update --every");
  EXPECT_EQ(run.status, 1u);
  EXPECT_TRUE(Contains(run.err, "ovgauge: no gauge is connected")) << run.err;

  farm_->Plug(1, Gauge("OVG-E2E-0001"));
  run = Run("update --bios \"" + root_ + "\"");
  EXPECT_EQ(run.status, 2u);
  EXPECT_EQ(run.err, "ovgauge: BIOS image " + root_ + " is a folder\n");
  EXPECT_TRUE(farm_->Log("OVG-E2E-0001").empty()) << "nothing reached the gauge";

  run = Run("update --every --serial OVG-E2E-0001");
  EXPECT_EQ(run.status, 2u);
  EXPECT_TRUE(Contains(run.err, "--every and --serial exclude each other")) << run.err;
}

// Two gauges on two ports and one whose port the setup library does not
// know: the ports come from the location paths of each gauge's USB device,
// and --port chooses by them with nothing sent to the others.
TEST_F(OvgaugeExe, ShowsAndChoosesGaugesByTheirPorts) {
  farm_->Plug(1, Gauge("OVG-E2E-0001", "port 1-1.3\n"));
  farm_->Plug(2, Gauge("OVG-E2E-0002", "port 2-1\n"));
  farm_->Plug(3, Gauge("OVG-E2E-0003"));
  ExeRun run = Run("list");
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(run.out, "OVG-E2E-0001\t1-1.3\nOVG-E2E-0002\t2-1\nOVG-E2E-0003\n");

  run = Run("--json update --port 2-1 --no-clock");
  EXPECT_EQ(run.status, 0u) << run.err;
  ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
  EXPECT_TRUE(Contains(run.out, "\"serial\": \"OVG-E2E-0002\", \"port\": \"2-1\"")) << run.out;
  EXPECT_TRUE(HoldsCarriedImages("OVG-E2E-0002"));
  EXPECT_TRUE(farm_->Log("OVG-E2E-0001").empty()) << "nothing reached the gauge at another port";
  EXPECT_TRUE(farm_->Log("OVG-E2E-0003").empty()) << "nothing reached the gauge at another port";

  run = Run("update --port 1-9");
  EXPECT_EQ(run.status, 1u) << run.err;
  EXPECT_TRUE(Contains(run.out + run.err, "no gauge is connected at port 1-9")) << run.out << run.err;
  EXPECT_TRUE(farm_->Log("OVG-E2E-0001").empty());
}

// The gauge description that ovgauge --simulate and the VM stage run as
// well: one watch, whose first update the power cut ends; the gauge comes
// back without a BIOS and is brought back whole. (The stand-in's gauges live
// in the program's process, so one program sees the whole story.)
TEST_F(OvgaugeExe, SameEverywhereGauge) {
  farm_->Plug(1, kSameEverywhereGauge);
  PROCESS_INFORMATION watch = Start("--json watch");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Lines(ReadText(OutFile())).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    FarmDriver::AnnounceDeviceChange();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const auto lines = Lines(ReadText(OutFile()));
  TerminateProcess(watch.hProcess, 0);
  const ExeRun run = Finish(watch);
  ASSERT_EQ(lines.size(), 2u) << run.err;
  EXPECT_TRUE(Contains(lines[0], "\"serial\": \"OVG-SAME-0001\"")) << lines[0];
  EXPECT_TRUE(Contains(lines[0], "\"bootloader\": \"v1.3\"")) << lines[0];
  EXPECT_TRUE(Contains(lines[0], "\"message\": \"Biosflash Program Error\"")) << lines[0];
  EXPECT_TRUE(Contains(lines[1], "\"bios\": \"NO BIOS\"")) << lines[1];
  EXPECT_TRUE(Contains(lines[1], "\"result\": \"ok\"")) << lines[1];
  EXPECT_TRUE(HoldsCarriedImages("OVG-SAME-0001"));
}

TEST_F(OvgaugeExe, WatchUpdatesAGaugePluggedInWhileItRuns) {
  PROCESS_INFORMATION watch = Start("--json watch --no-clock");
  // Plugged once the watch has begun.
  const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Contains(ReadText(ErrFile()), "Watching for gauges") && std::chrono::steady_clock::now() < started) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!Contains(ReadText(ErrFile()), "Watching for gauges")) {
    TerminateProcess(watch.hProcess, 0);
    FAIL() << "the watch did not begin: " << Finish(watch).err;
  }
  farm_->Plug(1, Gauge("OVG-E2E-0001"));
  // The platform announces a device change after a plug; so does the test,
  // again until the gauge's result line is there whole.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadText(OutFile()).find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    FarmDriver::AnnounceDeviceChange();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const auto lines = Lines(ReadText(OutFile()));
  TerminateProcess(watch.hProcess, 0);
  const ExeRun run = Finish(watch);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_TRUE(Contains(lines[0], "\"serial\": \"OVG-E2E-0001\"")) << lines[0];
  EXPECT_TRUE(Contains(lines[0], "\"result\": \"ok\"")) << lines[0];
  EXPECT_TRUE(HoldsCarriedImages("OVG-E2E-0001"));
}

}  // namespace
}  // namespace ovg::e2e
