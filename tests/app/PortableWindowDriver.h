#pragma once
// The portable window program as a driver of the window's stories: over
// in-memory controls, an in-memory operating system and simulated gauges on
// the in-memory HID platform. Time is the test's own: each turn of the
// message loop is a tenth of a second, and the retry timer ticks every ten.
#include <chrono>
#include <memory>
#include <string>

#include "app/WindowProgram.h"
#include "scenarios/InMemoryGauges.h"
#include "scenarios/WindowScenarios.h"
#include "storage/FakeScreen.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "tests/app/MainFakes.h"

namespace ovg::test {

using namespace std::chrono_literals;

class PortableWindowDriver final : public IWindowDriver, private IWindowShell {
 public:
  PortableWindowDriver() { os.hid = &hid; os.exePath = folder.File("OVGauge_Up.exe"); }
  ~PortableWindowDriver() override { program_.reset(); }

  std::string CannotDrive(const WindowScenario&) const override { return {}; }

  void WriteSettings(const std::string& text) override { WriteBytes(folder.File("OVGauge_Up.ini"), text); }
  void Start() override {
    program_ = std::make_unique<WindowProgram>(static_cast<IWindowShell&>(*this), os, hid, nullptr, window_, screen_);
    os.onClose = [this] { CloseWindow(); };
    program_->Start();
  }
  void Plug(unsigned gauge, const std::string& description) override { gauges_.Plug(gauge, description); }
  void Unplug(unsigned gauge) override { gauges_.Unplug(gauge); }
  bool Hold(unsigned gauge) override { return gauges_.Hold(gauge); }
  void Release(unsigned gauge) override { gauges_.Release(gauge); }
  void Press(WindowButton button, bool ctrl) override {
    os.ctrl = ctrl;
    switch (button) {
      case WindowButton::Start:
        program_->ButStartClick();
        break;
      case WindowButton::Set:
        program_->ButSetClick();
        break;
      case WindowButton::Exit:
        program_->ButExitClick();
        break;
    }
    os.ctrl = false;
  }
  CloseDuringAction PressAndCloseDuring(WindowButton button, const std::vector<std::string>& during) override {
    CloseDuringAction answer;
    os.onPump = [&] {
      if (answer.asked == during.size() || screen.status.value != during[answer.asked]) return;
      ++answer.asked;
      answer.refused = !CloseWindow() && answer.refused;
      answer.saidWhy = screen.status.value == WindowProgram::kCloseRefusedText && answer.saidWhy;
    };
    Press(button, false);
    os.onPump = nullptr;
    return answer;
  }
  bool Close() override { return CloseWindow(); }

  WindowView View() override {
    std::vector<std::string> list;
    for (const auto& item : screen.devices.items) list.push_back(item.first);
    return {.status = screen.status.value,
            .lamp = screen.led.lit,
            .list = list,
            .selected = screen.devices.Text(),
            .boot = screen.labBoot.value,
            .bios = screen.labSDBios.value,
            .database = screen.labSDDb.value,
            .start = screen.butStart.on,
            .set = screen.butSet.on,
            .exit = screen.butExit.on,
            .open = window_.visible};
  }
  GaugeView Gauge(unsigned gauge) override { return gauges_.View(gauge); }
  // The platform the gauges are plugged into.
  InMemoryHidPlatform& Hid() { return hid; }
  // The order of the window's gauge actions, once the window has started.
  const GaugeOrder* Order() { return program_ != nullptr ? program_->Main().Order() : nullptr; }

  // Turns of the message loop, each a tenth of a second of the test's
  // clock: what the gauges' restarts bring, the HID notices, the retry
  // timer's ticks.
  bool RunUntil(const std::function<bool()>& done, bool) override {
    for (int turn = 0; turn < 1200; ++turn) {
      if (done()) return true;
      now_ += 100ms;
      gauges_.Serve();
      hid.DispatchPending();
      if (os.retryTimerMs != 0 && now_ - lastTick_ >= std::chrono::milliseconds(os.retryTimerMs)) {
        lastTick_ = now_;
        program_->RetryTimerTick();
      }
    }
    return done();
  }

 private:
  // IWindowShell
  MainControls& MakeWindow() override { return screen.controls; }
  void Created(const std::string&) override {}
  void ShowMainWindow() override { window_.visible = true; }

  // As the window's close box: the close is asked first.
  bool CloseWindow() {
    if (!window_.visible || !program_->CloseQuery()) return false;
    program_->Close();
    program_->Destroy();
    window_.visible = false;
    return true;
  }

  TempFolder folder;
  InMemoryHidPlatform hid;
  std::chrono::milliseconds now_{0}, lastTick_{0};
  InMemoryGauges gauges_{hid, "hid#", [this] { return now_; }};
  Screen screen;
  Os os;
  FakeScreen screen_;
  FakeWindow window_;
  std::unique_ptr<WindowProgram> program_;
};

}  // namespace ovg::test
