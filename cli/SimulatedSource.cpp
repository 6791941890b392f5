// The gauges of --simulate: simulated gauges plugged into an in-memory HID
// platform, at start or after --simulate-delay.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "base/Text.h"
#include "cli/GaugeSource.h"
#include "hid/inmemory/InMemoryHidPlatform.h"
#include "sim/SimulatedGauge.h"

namespace ovg::cli {
namespace {

// Index 0 gives "OVG-SIM-0001", index 1 "OVG-SIM-0002"; the text is widened because the HID serial
// field holds UTF-16 units.
std::u16string SimulatedSerial(std::size_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "OVG-SIM-%04u", static_cast<unsigned>(index + 1));
  return WidenText(text);
}

class SimulatedSource final : public GaugeSource {
 public:
  // Each --simulate entry becomes one gauge, in order; any kind other than "up-to-date" and
  // "no-bios", "refuses-block" and "vanishes" among them, starts needing both images.
  explicit SimulatedSource(const Options& options) {
    const auto bios = CarriedImageBytes(CarriedImage::Bios);
    const auto flash = CarriedImageBytes(CarriedImage::Flash);
    for (std::size_t i = 0; i < options.simulate.size(); ++i) {
      const std::string& kind = options.simulate[i];
      auto gauge = std::make_unique<SimulatedGauge>(SimulatedSerial(i));
      if (kind == "up-to-date") {
        SimulatedGauge::MakeUpToDate(*gauge, bios, flash);
      } else if (kind == "no-bios") {
        SimulatedGauge::MakeWithoutBios(*gauge, flash);
      } else {
        SimulatedGauge::MakeNeedingBothImages(*gauge);
      }
      // Instances count from 1000, so the third gauge is 1002; the vanish callback unplugs by this
      // number.
      const std::uint32_t instance = static_cast<std::uint32_t>(1000 + i);
      if (kind == "refuses-block") {
        // The third BIOS block is refused by the gauge.
        gauge->RefuseCommand({4, 1, 0x4400});
      } else if (kind == "vanishes") {
        // The gauge is pulled out half-way through the BIOS.
        gauge->VanishAtCommand({4, 1, std::nullopt}, 50);
        gauge->OnVanish = [this, instance] { platform_.Unplug(instance); };
      }
      InMemoryHidInterface hid;
      hid.Instance = instance;
      hid.Path = "sim:" + kind + ":" + std::to_string(i + 1);
      hid.VendorID = gauge::kVendorId;
      hid.ProductID = gauge::kProductId;
      hid.VersionNumber = 0x0100;
      hid.SerialUnits = gauge->SerialNumber();
      // The gauge object stays at its address when its unique_ptr moves into gauges_, so this
      // pointer still reaches it.
      hid.Backend = gauge.get();
      interfaces_.push_back(hid);
      gauges_.push_back(std::move(gauge));
    }
    // With a delay of 0 the gauges are plugged here and plugged_ is set, so WaitForNotice never
    // plugs them again.
    plugAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.simulateDelayMs);
    if (options.simulateDelayMs == 0) PlugAll();
  }

  HidPlatform& Platform() override { return platform_; }

  void DispatchPending() override { platform_.DispatchPending(); }

  // With a 50 ms delay and 20 ms ticks, the first two calls sleep their full 20 ms and return
  // false; the third sees plugAt_ before its deadline, sleeps only until then, plugs and delivers.
  bool WaitForNotice(int timeoutMs) override {
    if (platform_.PendingNotices() > 0) {
      platform_.DispatchPending();
      return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!plugged_ && plugAt_ <= deadline) {
      // Nothing else can happen to simulated gauges before they are plugged.
      std::this_thread::sleep_until(plugAt_);
      PlugAll();
      platform_.DispatchPending();
      return true;
    }
    // Notices posted during this sleep, such as a vanished gauge's unplug, are delivered at the
    // start of the next call.
    std::this_thread::sleep_until(deadline);
    return false;
  }

 private:
  void PlugAll() {
    for (const auto& hid : interfaces_) platform_.Plug(hid);
    plugged_ = true;
  }

  InMemoryHidPlatform platform_;
  std::vector<std::unique_ptr<SimulatedGauge>> gauges_;
  std::vector<InMemoryHidInterface> interfaces_;
  std::chrono::steady_clock::time_point plugAt_;
  bool plugged_ = false;
};

}  // namespace

// The source owns the platform and the gauges.
std::unique_ptr<GaugeSource> MakeSimulatedSource(const Options& options) {
  return std::make_unique<SimulatedSource>(options);
}

}  // namespace ovg::cli
