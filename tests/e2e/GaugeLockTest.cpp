// Two programs on one gauge under Wine: the window and ovgauge.exe, each
// with its own stand-in HID library over the same farm gauge. Whichever
// starts writing first completes; the other is refused as busy and sends
// nothing, and the gauge ends holding exactly the carried images, written
// by one run.
//
// Each stand-in keeps its own model of the gauge in its process and files
// what it holds when a run ends and when the process ends, and every
// process appends the reports it sent to the gauge's one log. So the log
// shows what both programs sent, and the images are read from the files
// right after the writer's process has filed them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/CarriedImages.h"
#include "driver/Driver.h"
#include "support/CarriedFigures.h"
#include "support/win32/StartProcess.h"
#include "front/win32/MainWindow.h"

namespace ovg::e2e {
namespace {

using namespace ovg::win32;

constexpr int kIdentifyMs = 20000;
constexpr int kUpdateMs = 240000;

std::string ReadText(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  std::erase(text, '\r');
  return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ovgauge.exe started in the background, its output in two files.
class OvgaugeProcess {
 public:
  OvgaugeProcess(const std::string& program, const std::string& folder, const std::string& args)
      : out_(folder + "\\ovgauge-out.txt"), err_(folder + "\\ovgauge-err.txt") {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(out_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                             0, nullptr);
    HANDLE err = CreateFileA(err_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                             0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::string command = "\"" + program + "\" " + args;
    started_ = test::StartProcess(nullptr, command, true, nullptr, startup, process_);
    CloseHandle(out);
    CloseHandle(err);
  }
  ~OvgaugeProcess() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  OvgaugeProcess(const OvgaugeProcess&) = delete;
  OvgaugeProcess& operator=(const OvgaugeProcess&) = delete;

  bool Started() const { return started_; }
  // Its exit status, or 0xFFFFFFFF when it did not end in time.
  DWORD Wait(DWORD timeoutMs) {
    if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return 0xFFFFFFFF;
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }
  std::string Out() const { return ReadText(out_); }
  std::string Err() const { return ReadText(err_); }

 private:
  std::string out_, err_;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

class GaugeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScenarioPlace place = MakeScenarioPlace("ovg-lock");
    farm_ = std::move(place.farm);
    work_ = place.work;
    program_ = place.program;
    ASSERT_FALSE(program_.empty()) << "OVG_E2E_PROGRAM is not set";
    const char* ovgauge = std::getenv("OVG_E2E_OVGAUGE");
    ASSERT_NE(ovgauge, nullptr) << "OVG_E2E_OVGAUGE names ovgauge.exe";
    ovgauge_ = WindowsPath(ovgauge);
    // The stand-in inside ovgauge.exe finds the farm by it.
    SetEnvironmentVariableA("OVGSIM_FARM", farm_->Root().c_str());
    // Reports that take their time: an update lasts some seconds, long
    // enough for the other program to come in the middle of it.
    farm_->Plug(1, "serial " + std::string(kSerial) + "\nneeds-update\nlatency 5\n");
    app_ = std::make_unique<ProgramDriver>(ProgramDriver::Options{program_, work_, farm_->Root(), {}});
    ASSERT_TRUE(app_->Start()) << app_->Error();
    ASSERT_TRUE(WaitIdentified()) << app_->StatusText();
  }

  bool WaitIdentified() {
    return WaitForDeviceChange([&] { return app_->Enabled(kIdButStart) && app_->Text(kIdLabSDBios) != "---"; },
                               kIdentifyMs);
  }

  int LogCount(const std::string& prefix) const {
    const auto log = farm_->Log(kSerial);
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.rfind(prefix, 0) == 0;
    }));
  }
  // Exactly one run wrote the gauge: every BIOS block once, one closing
  // command, and the carried images in place.
  void ExpectOneRunWroteTheImages() {
    EXPECT_EQ(LogCount("set 2 020401"), static_cast<int>(test::Carried().biosBlocks));
    EXPECT_EQ(LogCount("set 2 020105"), 1);
    const auto bios = CarriedImageBytes(CarriedImage::Bios);
    const auto flash = CarriedImageBytes(CarriedImage::Flash);
    const auto gaugeBios = farm_->Bios(kSerial);
    const auto gaugeFlash = farm_->Flash(kSerial);
    EXPECT_TRUE(gaugeBios.size() >= bios.size() && std::equal(bios.begin(), bios.end(), gaugeBios.begin()));
    EXPECT_TRUE(gaugeFlash.size() >= flash.size() && std::equal(flash.begin(), flash.end(), gaugeFlash.begin()));
  }

  static constexpr const char* kSerial = "OVG-LOCK-1";
  const std::string busy_ = std::string(kSerial) + ": the gauge is being updated by another program";
  std::unique_ptr<FarmDriver> farm_;
  std::unique_ptr<ProgramDriver> app_;
  std::string work_, program_, ovgauge_;
};

TEST_F(GaugeLockTest, OvgaugeIsRefusedWhileTheWindowWrites) {
  ASSERT_TRUE(app_->Click(kIdButStart)) << app_->Error();
  ASSERT_TRUE(WaitUntil([&] { return app_->StatusText() == "Writing Database"; }, kUpdateMs)) << app_->StatusText();
  {
    OvgaugeProcess update(ovgauge_, work_, "--json update");
    ASSERT_TRUE(update.Started());
    EXPECT_EQ(update.Wait(60000), 1u) << update.Err();
    EXPECT_TRUE(Contains(update.Err(), busy_)) << update.Err();
    EXPECT_TRUE(Contains(update.Out(), "\"result\": \"busy\"")) << update.Out();
  }
  {
    OvgaugeProcess info(ovgauge_, work_, "info");
    EXPECT_EQ(info.Wait(60000), 1u) << info.Err();
    EXPECT_TRUE(Contains(info.Err(), busy_)) << info.Err();
  }
  EXPECT_EQ(app_->StatusText(), "Writing Database") << "the window's run was still going";
  ASSERT_TRUE(WaitUntil([&] { return app_->Enabled(kIdButExit); }, kUpdateMs)) << app_->StatusText();
  EXPECT_EQ(app_->StatusText(), "OK");
  // The window files what its gauge holds when it ends.
  ASSERT_TRUE(app_->Close());
  ExpectOneRunWroteTheImages();
}

TEST_F(GaugeLockTest, TheWindowWaitsWhileOvgaugeWritesAndThenTakesTheGaugeUpAgain) {
  OvgaugeProcess update(ovgauge_, work_, "--json update --no-clock");
  ASSERT_TRUE(update.Started());
  ASSERT_TRUE(WaitUntil([&] { return Contains(update.Err(), "Writing Database"); }, kUpdateMs)) << update.Err();
  ASSERT_TRUE(app_->Click(kIdButStart)) << app_->Error();
  EXPECT_TRUE(WaitUntil([&] { return app_->StatusText() == busy_; }, 10000)) << app_->StatusText();
  EXPECT_FALSE(app_->Enabled(kIdButStart));
  EXPECT_EQ(update.Wait(kUpdateMs), 0u) << update.Err();
  EXPECT_TRUE(Contains(update.Out(), "\"result\": \"ok\"")) << update.Out();
  ExpectOneRunWroteTheImages();
  // Free again: the window's retry timer finds it so and identifies it.
  EXPECT_TRUE(WaitUntil([&] { return app_->Enabled(kIdButStart); }, kIdentifyMs)) << app_->StatusText();
  EXPECT_NE(app_->StatusText(), busy_);
  EXPECT_EQ(LogCount("set 2 020105"), 1) << "the window wrote nothing";
}

}  // namespace
}  // namespace ovg::e2e
