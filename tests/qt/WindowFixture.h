#pragma once
// The Linux window as the program assembles it, over the in-memory HID
// platform with simulated gauges behind it and its settings in a temp
// folder named by XDG_CONFIG_HOME. Only the operating system's HID stack is
// a stand-in; the event loop, the widgets and the window's logic are real.
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "hid/inmemory/InMemoryHidPlatform.h"
#include "front/qt/GuiProgram.h"
#include "sim/SimulatedGauge.h"
#include "support/TempFolder.h"

namespace ovg::test {

class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture() { setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1); }
  ~WindowFixture() override { program.reset(); }

  // A gauge as an interface of the platform; it unplugs itself when it vanishes.
  SimulatedGauge& AddGauge(std::u16string serial, std::uint32_t instance) {
    auto gauge = std::make_unique<SimulatedGauge>(serial);
    gauge->OnVanish = [this, instance] { hid.Unplug(instance); };
    gauges[instance] = std::move(gauge);
    return *gauges[instance];
  }
  void Plug(std::uint32_t instance, InMemoryOpen open = InMemoryOpen::ReadWrite) {
    InMemoryHidInterface itf;
    itf.Instance = instance;
    itf.Path = "/dev/hidraw" + std::to_string(instance);
    itf.VendorID = gauge::kVendorId;
    itf.ProductID = gauge::kProductId;
    SimulatedGauge* gauge = gauges.count(instance) ? gauges[instance].get() : nullptr;
    if (gauge != nullptr) itf.SerialUnits = gauge->SerialNumber();
    // A node the user may not open for reading and writing answers no
    // feature report, as the Linux platform's handle without descriptor.
    itf.Backend = open == InMemoryOpen::ReadWrite ? gauge : nullptr;
    itf.Open = open;
    hid.Plug(itf);
  }

  void Start() {
    program = std::make_unique<qt::GuiProgram>(hid);
    // The in-memory platform's notices arrive where the event loop runs.
    program->Platform().SetOnPump([this] { hid.DispatchPending(); });
    program->Platform().SetOnErrorBox([this](const std::string& text, const std::string& caption) {
      errorBoxes.push_back(caption + ": " + text);
      boxOverShownWindow.push_back(Window().isVisible());
    });
    program->Start();
    Deliver();
  }
  // A turn of the event loop: the events waiting, then the HID notices.
  void Deliver() {
    QCoreApplication::processEvents();
    hid.DispatchPending();
    QCoreApplication::processEvents();
  }

  qt::MainWindow& Window() { return program->Window(); }
  template <class T>
  T& Control(ui::MainControlId id) {
    return *static_cast<T*>(Window().Control(id));
  }
  std::string Text(ui::MainControlId id) { return Control<QLabel>(id).text().toStdString(); }
  std::string Status() { return Window().StatusPanel().text().toStdString(); }
  void Click(ui::MainControlId id, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(Window().Control(id), Qt::LeftButton, modifiers);
  }

  std::string SettingsPath() const { return folder.File("ovgauge/OVGauge_Up.ini"); }
  std::string SettingsFile() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteSettings(const std::string& text) {
    std::filesystem::create_directories(folder.Path() / "ovgauge");
    std::ofstream(SettingsPath(), std::ios::binary) << text;
  }

  ovg::test::TempFolder folder;
  InMemoryHidPlatform hid;
  std::map<std::uint32_t, std::unique_ptr<SimulatedGauge>> gauges;
  std::vector<std::string> errorBoxes;
  // For each error box: whether the window was on the screen to stand under it.
  std::vector<bool> boxOverShownWindow;
  std::unique_ptr<qt::GuiProgram> program;
};

}  // namespace ovg::test
