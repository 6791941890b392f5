// The window's stories (tests/scenarios) told to the shipped program under
// Wine, worked from outside: each story starts the program once, in a
// folder of its own, with gauges of the stand-in's farm described in the
// same words as everywhere else; the window is read and clicked, and what
// each gauge holds is read back from the farm.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/WindowProgram.h"
#include "base/ProcessLock.h"
#include "driver/Driver.h"
#include "farm/FarmLayout.h"
#include "front/win32/MainWindow.h"
#include "scenarios/WindowScenarios.h"
#include "sim/GaugeDescription.h"

namespace ovg::test {
namespace {

using namespace ovg::win32;
using e2e::FarmDriver;
using e2e::ProgramDriver;
using e2e::WaitUntil;

// A step waits at most this long: a whole update with slow reports, or a
// gauge's return after the wait for it has ended.
constexpr int kStepMs = 120000;

bool StartsWith(const std::vector<std::uint8_t>& area, const std::vector<std::uint8_t>& image) {
  return area.size() >= image.size() && std::equal(image.begin(), image.end(), area.begin());
}

class WineWindowDriver final : public IWindowDriver {
 public:
  WineWindowDriver() {
    e2e::ScenarioPlace place = e2e::MakeScenarioPlace("ovg-e2e-story");
    farm_ = std::move(place.farm);
    work_ = place.work;
    program_ = place.program;
  }
  ~WineWindowDriver() override {
    if (::testing::Test::HasFailure() && app_ != nullptr && app_->Running()) {
      std::cout << "status panel at the end: \"" << app_->StatusText() << "\"\n";
    }
  }

  std::string CannotDrive(const WindowScenario& scenario) const override {
    (void)scenario;
    if (program_.empty()) return "OVG_E2E_PROGRAM is not set";
    return {};
  }

  void WriteSettings(const std::string& text) override { WriteBytesTo(work_ + "\\OVGauge_Up.ini", text); }
  void Start() override {
    app_ = std::make_unique<ProgramDriver>(ProgramDriver::Options{program_, work_, farm_->Root(), {}});
    ASSERT_TRUE(app_->Start()) << app_->Error();
  }
  void Plug(unsigned gauge, const std::string& description) override {
    serials_[gauge] = ParseGaugeDescription(description).serial.value_or("OVG-SIM-0001");
    farm_->Plug(gauge, description);
    Announce();
  }
  void Unplug(unsigned gauge) override {
    farm_->Unplug(gauge);
    Announce();
  }
  // This process holds the gauge's lock as another program of the tool
  // would: the lock is named after the device path the program opens. A
  // gauge away for its restart comes back as device number + 100.
  bool Hold(unsigned gauge) override {
    unsigned node = gauge;
    const auto info = farm_->Info(serials_.at(gauge));
    if (const auto instance = info.find("instance"); instance != info.end()) node = std::stoul(instance->second);
    if (!farm_->IsPlugged(node)) node += 100;
    holds_[gauge] = ipc::ProcessLock::Take({e2e::NodePath(farm_->Root(), node), "gauge", ipc::LockScope::Machine},
                                           ipc::LockMode::Exclusive, 0);
    return holds_[gauge].Held();
  }
  void Release(unsigned gauge) override { holds_.erase(gauge); }
  // With Ctrl, the key is held until the click's handler has shown that it
  // began (its status changed).
  void Press(WindowButton button, bool ctrl) override {
    if (!ctrl) {
      EXPECT_TRUE(app_->Click(ControlOf(button))) << app_->Error();
      return;
    }
    const std::string before = app_->StatusText();
    EXPECT_TRUE(app_->ClickWithCtrl(ControlOf(button), [&] { return app_->StatusText() != before; })) << app_->Error();
  }
  CloseDuringAction PressAndCloseDuring(WindowButton button, const std::vector<std::string>& during) override {
    CloseDuringAction answer;
    if (!app_->Click(ControlOf(button))) {
      ADD_FAILURE() << app_->Error();
      return answer;
    }
    const std::string refused = WindowProgram::kCloseRefusedText;
    for (const std::string& text : during) {
      if (!WaitUntil([&] { return app_->StatusText() == text; }, kStepMs)) return answer;
      ++answer.asked;
      // As the close box asks.
      PostMessageA(app_->Window(), WM_CLOSE, 0, 0);
      answer.saidWhy = WaitUntil([&] { return app_->StatusText() == refused || !Open(); }, 10000) && Open() &&
                       answer.saidWhy;
      answer.refused = Open() && answer.refused;
      if (!answer.refused) return answer;
    }
    return answer;
  }
  bool Close() override { return app_->Close(); }

  WindowView View() override {
    const std::vector<std::string> list = app_->ListEntries(kIdCbDevices);
    const int selected = app_->ListSelection(kIdCbDevices);
    return {.status = app_->StatusText(),
            .lamp = Lamp(),
            .list = list,
            .selected = selected >= 0 && selected < static_cast<int>(list.size()) ? list[selected] : std::string(),
            .boot = app_->Text(kIdLabSDBoot),
            .bios = app_->Text(kIdLabSDBios),
            .database = app_->Text(kIdLabSDDb),
            .start = app_->Enabled(kIdButStart),
            .set = app_->Enabled(kIdButSet),
            .exit = app_->Enabled(kIdButExit),
            .open = Open()};
  }
  GaugeView Gauge(unsigned gauge) override {
    const std::string& serial = serials_.at(gauge);
    auto info = farm_->Info(serial);
    const auto number = [&](const char* key) {
      const std::string value = info[key];
      return value.empty() || value == "-" ? -1 : std::stoi(value);
    };
    return {.carriedBios = StartsWith(farm_->Bios(serial), CarriedImageBytes(CarriedImage::Bios)),
            .carriedDatabase = StartsWith(farm_->Flash(serial), CarriedImageBytes(CarriedImage::Flash)),
            .updatesEnded = std::max(number("updates_ended"), 0),
            .dataWrites = DataWrites(serial),
            .contrast = number("stored_contrast"),
            .clockSet = number("clock_second") >= 0,
            .restarts = std::max(number("restarts"), 0)};
  }

  // The change is announced again only where the window is to show the bus
  // or a plug is not yet shown: not while a run may still be going on.
  bool RunUntil(const std::function<bool()>& done, bool listing) override {
    const bool shown = listing || changed_ ? e2e::WaitForDeviceChange(done, kStepMs) : WaitUntil(done, kStepMs);
    if (shown) changed_ = false;
    return shown;
  }

 private:
  static void WriteBytesTo(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  // A plug or unplug once the program runs is told to it, as the system does.
  void Announce() {
    if (app_ == nullptr) return;
    changed_ = true;
    FarmDriver::AnnounceDeviceChange();
  }
  // The data reports in the gauge's log: "set 1 ..." lines.
  int DataWrites(const std::string& serial) const {
    int count = 0;
    for (const std::string& line : farm_->Log(serial)) count += line.rfind("set 1 ", 0) == 0 ? 1 : 0;
    return count;
  }
  bool Open() const { return app_->Running() && IsWindowVisible(app_->Window()); }
  // The lamp as it is painted: green when a gauge is identified, red when
  // not; neither while it is being painted.
  std::optional<bool> Lamp() const {
    const e2e::Image shot = e2e::CaptureScreen(app_->ControlRect(kIdLed));
    int green = 0, red = 0;
    for (int y = 0; y < shot.Height(); ++y) {
      for (int x = 0; x < shot.Width(); ++x) {
        const e2e::Rgb c = shot.At(x, y);
        if (c.g > c.r + 60 && c.g > c.b + 60) ++green;
        if (c.r > c.g + 60 && c.r > c.b + 60) ++red;
      }
    }
    if (green > 20 && red == 0) return true;
    if (red > 20 && green == 0) return false;
    return std::nullopt;
  }

  std::unique_ptr<FarmDriver> farm_;
  std::unique_ptr<ProgramDriver> app_;
  std::string work_, program_;
  std::map<unsigned, std::string> serials_;
  std::map<unsigned, ipc::ProcessLock> holds_;
  bool changed_ = false;
};

class WineWindowScenario : public ::testing::TestWithParam<WindowScenario> {};

TEST_P(WineWindowScenario, Runs) {
  WineWindowDriver driver;
  RunScenario(driver, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, WineWindowScenario, ::testing::ValuesIn(WindowScenarios()), ScenarioName());

}  // namespace
}  // namespace ovg::test
