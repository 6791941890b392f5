// The window's stories (tests/scenarios) told to the Linux window: the real
// widgets under Qt's offscreen platform, clicked through QTest, over the
// in-memory HID platform with simulated gauges behind it and its settings in
// a temp folder named by XDG_CONFIG_HOME. The event loop, its timers and the
// gauges' restarts run on the real clock.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "front/qt/GuiProgram.h"
#include "front/qt/LedWidget.h"
#include "scenarios/InMemoryGauges.h"
#include "scenarios/WindowScenarios.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace ovg::test {
namespace {

using namespace ovg::ui;

class QtWindowDriver final : public IWindowDriver {
 public:
  QtWindowDriver() { setenv("XDG_CONFIG_HOME", folder_.Path().c_str(), 1); }
  ~QtWindowDriver() override { program_.reset(); }

  std::string CannotDrive(const WindowScenario&) const override { return {}; }

  void WriteSettings(const std::string& text) override {
    std::filesystem::create_directories(folder_.Path() / "ovgauge");
    std::ofstream(folder_.File("ovgauge/OVGauge_Up.ini"), std::ios::binary) << text;
  }
  void Start() override {
    program_ = std::make_unique<qt::GuiProgram>(hid_);
    // The in-memory platform's notices arrive where the event loop runs.
    program_->Platform().SetOnPump([this] { hid_.DispatchPending(); });
    program_->Platform().SetOnErrorBox([](const std::string& text, const std::string& caption) {
      ADD_FAILURE() << "error box: " << caption << ": " << text;
    });
    program_->Start();
  }
  void Plug(unsigned gauge, const std::string& description) override { gauges_.Plug(gauge, description); }
  void Unplug(unsigned gauge) override { gauges_.Unplug(gauge); }
  bool Hold(unsigned gauge) override { return gauges_.Hold(gauge); }
  void Release(unsigned gauge) override { gauges_.Release(gauge); }
  void Press(WindowButton button, bool ctrl) override {
    QTest::mouseClick(Window().Control(ControlOf(button)), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier);
  }
  // The close is asked from the event loop, as the close box would while
  // the run goes on.
  CloseDuringAction PressAndCloseDuring(WindowButton button, const std::vector<std::string>& during) override {
    CloseDuringAction answer;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (answer.asked == during.size() || Status() != during[answer.asked]) return;
      ++answer.asked;
      answer.refused = !Window().close() && Window().isVisible() && answer.refused;
      answer.saidWhy = Status() == WindowProgram::kCloseRefusedText && answer.saidWhy;
    });
    watcher.start(0);
    Press(button, false);
    watcher.stop();
    return answer;
  }
  bool Close() override { return Window().close(); }

  WindowView View() override {
    const QComboBox& devices = *static_cast<QComboBox*>(Window().Control(kIdCbDevices));
    std::vector<std::string> list;
    for (int i = 0; i < devices.count(); ++i) list.push_back(devices.itemText(i).toStdString());
    return {.status = Status(),
            .lamp = Window().Lamp().Model().Status(),
            .list = list,
            .selected = devices.currentText().toStdString(),
            .boot = Text(kIdLabSDBoot),
            .bios = Text(kIdLabSDBios),
            .database = Text(kIdLabSDDb),
            .start = Window().Control(kIdButStart)->isEnabled(),
            .set = Window().Control(kIdButSet)->isEnabled(),
            .exit = Window().Control(kIdButExit)->isEnabled(),
            .open = Window().isVisible()};
  }
  GaugeView Gauge(unsigned gauge) override { return gauges_.View(gauge); }

  // What a click left is looked at before the event loop runs on (a
  // person sees the status a run ended with before the pass it held back).
  bool RunUntil(const std::function<bool()>& done, bool) override {
    return WaitFor(
        [&] {
          if (done()) return true;
          QCoreApplication::processEvents();
          gauges_.Serve();
          hid_.DispatchPending();
          QCoreApplication::processEvents();
          return done();
        },
        std::chrono::seconds(30));
  }

 private:
  qt::MainWindow& Window() { return program_->Window(); }
  std::string Status() { return Window().StatusPanel().text().toStdString(); }
  std::string Text(MainControlId id) { return static_cast<QLabel*>(Window().Control(id))->text().toStdString(); }

  TempFolder folder_;
  InMemoryHidPlatform hid_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  InMemoryGauges gauges_{hid_, "/dev/hidraw", [this] {
                           return std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - started_);
                         }};
  std::unique_ptr<qt::GuiProgram> program_;
};

class QtWindowScenario : public ::testing::TestWithParam<WindowScenario> {};

TEST_P(QtWindowScenario, Runs) {
  QtWindowDriver driver;
  RunScenario(driver, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, QtWindowScenario, ::testing::ValuesIn(WindowScenarios()), ScenarioName());

}  // namespace
}  // namespace ovg::test
